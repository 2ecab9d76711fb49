#pragma once
// The hotel-system sales export (import kind 4): one sales voucher per line, on the hotel's
// customer account, columns found by their header name (line 1).
#include "voucher_import/MotorImportacion.h"

// The voucher type of the export's voucher name: "Factura" FC, "Nota de Credito" NC,
// "Nota de Debito" ND (any case, the whole text), anything else FP.
QString ObtenerTcPxSol(const QString& nombreCpte);

// One line of the export: fills the voucher record, resolves the account, writes the
// control row; ready or skip.
ResultadoLectura LeerFilaPxSolVentas(MotorImportacion& motor);

class LectorPxSolVentas : public LectorComprobantes {
public:
    ResultadoLectura leer(MotorImportacion& motor) override { return LeerFilaPxSolVentas(motor); }
    // Line 1 of the work file must name every column the reader and the entry lines read.
    bool verificarFormato(MotorImportacion& motor, const QString& primeraLinea, QString* mensaje) override;
};
