#pragma once
// Salespeople from a workbook or tab-separated file into v_ta_vendedores: thirteen cells
// per line, created when missing and updated when present.
#include "masterdata_import/ImportacionMaestros.h"

// The IdVendedor of the salesperson whose NumeroDocumento is the number, tried as given,
// without separators, and (more than six characters) as 12-3456-7 with each separator
// "-", "/", "\", "." and blank; "" when none. When the plain lookup fails the number is
// rewritten without its separators.
QString CodigoDelCuitVendedor(QString& Numero);

// The IdVendedor as stored of the salesperson whose code is `codigo` in any width it may
// be stored in (" 008", "   8", "0008" for 8); "" when none.
QString IdVendedorGuardado(const QString& codigo);

class ImportacionVendedores : public ImportacionMaestros {
public:
    ImportacionVendedores();

protected:
    int CeldasRequeridas() const override { return 13; }
    int CeldasTotales() const override { return 13; }
    void ProgresoLinea(const QStringList&) override {}
    void ProcesarLinea(QStringList& celdas) override;
};
