// The orders import of one customer firm.
#include "voucher_import/MotorImportacion.h"

void MotorImportacion::ImportarNotasPedidos() {}
