#pragma once
// The run register (MV_TRANSMISIONES) for any kind of run: the voucher runs reach it
// through the engine's routines, the orders run directly.
#include <QString>

namespace registro {

// Takes a new run number of type `Tipo` ("R" vouchers, "N" orders) and registers the run
// with the chosen path and the kind's caption; the number, even when its row could not be
// written.
QString NuevaTransmision(const QString& Tipo, const QString& ruta, const QString& observaciones);
// Stores the run's counts on its row of type `Tipo`; errors are dropped.
void ContarTransmision(qint64 Nro, const QString& Tipo, qint64 grabados, qint64 enviados);
// The row of a run stopped before its end says so where the run list shows it.
void MarcarTransmisionDetenida(qint64 Nro, const QString& Tipo, const QString& observaciones);
// Stores `observaciones` (cut to its column) on the run's row of type `Tipo`; errors are
// dropped.
void AnotarTransmision(qint64 Nro, const QString& Tipo, const QString& observaciones);

}  // namespace registro
