// The run's statistics row on the remote statistics server.
#include "voucher_import/MotorImportacion.h"

void MotorImportacion::InformarEstadisticaImportacion() {}
