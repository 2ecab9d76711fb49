#pragma once
// Articles from a workbook or tab-separated file into V_MA_ARTICULOS: eleven required and
// five optional cells per line, created when missing and updated when present.
#include "masterdata_import/ImportacionMaestros.h"

class ImportacionArticulos : public ImportacionMaestros {
public:
    ImportacionArticulos();

    // Makes sure the units UD, KG, M3 and BL exist.
    static void altaUnidadesDefault();
    // The last-cost date cell as written: "dd/mm/yyyy hh:mm:ss" for a date the regional reader
    // reads (platform::regional), else the text unchanged.
    static QString FechaUltimoCosto(const QString& celda);
    // The unit cell as V_TA_UNIDAD's code: looked up as a code, then as a description
    // (empty: UD), else added by its description.
    static QString CodigoUnidad(const QString& celda);

protected:
    int CeldasRequeridas() const override { return 11; }
    int CeldasTotales() const override { return 16; }
    bool AntesDelBucle() override;
    void ProcesarLinea(QStringList& celdas) override;
    void ObservarImportes(const QStringList& celdas) override;

private:
    int clase_ = 1;
};
