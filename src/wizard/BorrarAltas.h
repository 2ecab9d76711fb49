#pragma once
// "Borrar Altas" of the run viewer, without widgets: takes back what an import run booked.
// Each voucher goes in one transaction of its own (its headers, its electronic row, its
// entry's ledger lines and a "B" audit row), so a voucher is taken back whole or kept
// whole; the run-wide sweep of the remaining lines runs only when none failed.
#include <QString>
#include <functional>

struct ResultadoBorrarAltas {
    bool confirmado = false;  // the user answered Yes
    int comprobantes = 0;     // vouchers found (first lines of the run's entries)
    int borrados = 0;
    int fallidos = 0;         // kept whole after a failure
};

// Reads what the run booked first: nothing booked is said so and nothing is asked; else asks
// "ESTA SEGURO ..." naming the count, then works through the run's entries and says how
// many went. `alAvanzar` is told QString() once before the first voucher and then each
// voucher's number.
ResultadoBorrarAltas BorrarAltas(const QString& NroTrans,
                                 const std::function<void(const QString& numero)>& alAvanzar = {});
