// The ledger-entry lines of an imported voucher.
#include "voucher_import/MotorImportacion.h"

void MotorImportacion::ArmarAsiento() {}
void MotorImportacion::AgregarLineaAsiento(const QString& CuentaLinea, const QString& DebeHaber,
                                           const Moneda& ImporteLinea) {}
