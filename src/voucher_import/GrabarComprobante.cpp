// The voucher write transaction.
#include "voucher_import/MotorImportacion.h"

void MotorImportacion::GrabarComprobante() {}
