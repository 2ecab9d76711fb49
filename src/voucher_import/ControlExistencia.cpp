// The duplicate test and compare-only mode.
#include "voucher_import/MotorImportacion.h"

ResultadoExistencia MotorImportacion::ControlarExistencia() { return ResultadoExistencia::Continuar; }
