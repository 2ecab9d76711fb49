// The file-against-system reconciliation at the end of a run.
#include "voucher_import/MotorImportacion.h"

void MotorImportacion::GrabaControlSistema(const QString& NroTransmision, const QString& LIVA) {}
