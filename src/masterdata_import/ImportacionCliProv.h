#pragma once
// Customer or supplier accounts from a workbook or tab-separated file: 23 optional cells per
// line, each line an account of MA_CUENTAS with its row of MA_CUENTASADIC, optionally
// completed from the taxpayer registry by its CUIT.
#include "masterdata_import/ImportacionMaestros.h"

#include <QVector>

class ImportacionCliProv : public ImportacionMaestros {
public:
    // What the form holds when a run starts (read once per run).
    struct Opciones {
        bool proveedores = false;
        QString tituloClientes;
        QString tituloProveedores;
    };
    ImportacionCliProv();

    void setLeerOpciones(std::function<Opciones()> fn) { leerOpciones_ = std::move(fn); }
    // The "Prioridad: Datos del CUIT segun AFIP" box, read at each line.
    void setPorCuit(std::function<bool()> fn) { porCuit_ = std::move(fn); }

protected:
    int CeldasRequeridas() const override { return 0; }
    int CeldasTotales() const override { return 23; }
    bool EsTitulo(const QString& primeraCelda) const override;
    bool AntesDelBucle() override;
    void ProgresoLinea(const QStringList& celdas) override;
    void ProcesarLinea(QStringList& celdas) override;

private:
    QString ClaseDe(const QStringList& c) const;
    void CompletarPorCuit(QStringList& c, const QString& cuenta);
    void GrabarCuenta(QStringList& c, QString cuenta, bool existe, const QVector<bool>& dada);
    bool Lote(QStringList& sentencias, const QString& cuenta, bool ignoraIntegridad, bool mensaje);

    std::function<Opciones()> leerOpciones_;
    std::function<bool()> porCuit_;
    bool proveedores_ = false;
    QString titulo_;
    QString tablaMotivo_;
    QString campoMotivo_;
};
