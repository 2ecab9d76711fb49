#pragma once
// Run-wide values of the voucher numbering.
#include <QtGlobal>

// The current voucher series ("talonario"): set by ValidaNumeroTalonario and by
// Lbc_Asiento::DatosComprobante, read by ConsultaComprobante. 0 at start; it keeps its
// value when a call finds no series.
extern qint16 gTalonario;
