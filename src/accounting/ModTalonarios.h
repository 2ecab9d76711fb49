#pragma once
// Voucher series ("talonarios"): the series that holds a number, and the advance of a
// series' last number after a voucher has been booked.
#include "accounting/GlobalesContables.h"

#include <QString>

// The voucher type whose series `TC` uses (configuration key "NUM_" + TC), or TC itself.
QString TCNumeracion(const QString& TC);

// Finds the series of TC whose range holds `Numero` for the branch and letter (it becomes
// gTalonario; the last such series wins; none leaves gTalonario alone) and checks letter,
// range and, when `Fecha` is given, expiry. An empty letter comes back as "X". On refusal
// `Mensaje` holds the reason; on success it is emptied. Database failures are thrown.
bool ValidaNumeroTalonario(const QString& TC, const QString& Sucursal, const QString& Numero, QString& Letra,
                           QString& Mensaje, const QString& Fecha);

// Moves the series of TC on to `Numero` (the number the next voucher takes) for the letter,
// when the series' default branch is `Sucursal`.
//
// Direct mode (SoloSQL false): one conditional UPDATE of V_TA_CPTE that only moves the
// number up, compared in the statement, so it is safe beside another importer and runs
// inside the caller's transaction when one is open (the import books the cash voucher and
// advances its series in the same transaction). Without a V_TA_CPTE row of the current
// series the TA_Comprobantes row of `Sistema` takes `Numero` as it is. No series at all
// shows "Error en grabacion del Comprobante, no se ha encontrado el comprobante configurado".
//
// Text mode (SoloSQL true): nothing is written; `SQL` receives the UPDATE text and, for
// controlled vouchers (system "Contable", `ForzarControl`, or type "OC"), the INSERT of the
// voucher control row. Failures go to gDB's error treatment ("ConsultaComprobante").
void ConsultaComprobante(const QString& TC, const QString& Sistema, const QString& Sucursal, const QString& Numero,
                         QString& Letra, bool SoloSQL, QString& SQL, bool ForzarControl, bool SinUpdate);
