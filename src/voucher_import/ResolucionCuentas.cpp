// Account resolution and creation, and the run report's line writer.
#include "voucher_import/MotorImportacion.h"

// Placeholder until account resolution lands: the code as given.
QString MotorImportacion::VerificarCuenta(QString& Cuenta, const QString& Cuit, QString& Razon, const QString& Calle,
                                          const QString& TablaActiva, bool Ventas, bool altaCuentaAuto,
                                          bool& hayCtaInexistente) {
    hayCtaInexistente = false;
    Cuenta = Cuenta.trimmed();
    return Cuenta;
}

void MotorImportacion::grabarInexistentes(const QString& texto, const QString& Archivo) {}
