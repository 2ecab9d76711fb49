#pragma once
// Ledger-entry numbering and the lookups of one voucher in the ledger.
//
// Numbering inside the voucher's write transaction. The import takes the entry number,
// writes the entry and commits as one step, so that two imports never book two vouchers
// under one number:
//
//     gDB().gCnn->BeginTrans();          // SQLite: BEGIN IMMEDIATE, the one writer from here
//     const QString reg = ObtieneTipoRegCont(tc);
//     const qint32 n = ProximoNumeroAsiento(mes, periodo, reg);   // throws on failure
//     ... INSERT the entry's lines (and, for cash movements, DatosComprobante and
//         ConsultaComprobante in this same transaction) ...
//     gDB().gCnn->CommitTrans();         // RollbackTrans() on any failure
//
// On SQL Server the reads that give the number hold their key range (UPDLOCK, HOLDLOCK)
// while a transaction is open, so a second importer waits until the first commits.
// Outside a transaction the routines read without locks, as the suite's other programs do.
#include "platform/util/Moneda.h"

#include <QString>

#include <functional>

// The subdiary of a voucher type, exactly as stored (untrimmed; Null gives ""), or four
// blanks when the type has none or its subdiary does not exist. A failure is shown through
// gDB's error treatment ("ObtieneTipoRegCont$"): retry reads again, ignore counts as "no
// subdiary", any other answer throws the error to the caller. *leida, when given, tells
// whether the answer is the tables' (no read was ignored), so that a caller may keep it.
QString ObtieneTipoRegCont(const QString& TC, bool* leida = nullptr);

// The next entry number of the month, period and register (blank or missing register:
// the entries with an empty TIPO_REG or the "ÿRS" marker), moved past the cost-centre
// entries when those already hold it. Always 1 or more: a failure is shown through gDB's
// error treatment ("ProximoNumeroAsiento") and, unless retried, thrown to the caller.
qint32 ProximoNumeroAsiento(int MesOperativo, int Periodo, const QString& TipoReg = QString());

// The highest number the cost-centre entries of the month, period and register hold (0 when
// none): a number past it is never moved by them. A failed read is thrown, unshown.
qint64 TechoNumeroCentrosCosto(int MesOperativo, int Periodo, const QString& TipoReg);

// The maximum behind both entry-number routines: the next number past the ledger's and,
// when a cost-centre entry holds it, past theirs. `hint` follows each table name (the read
// or range-lock hint of the caller); each of the two reads runs through `paso`, whose false
// stops the routine with 0.
qint64 NumeroLibreAsiento(int MesOperativo, int Periodo, const QString& TipoReg, const QString& hint,
                          const std::function<bool(const std::function<void()>&)>& paso);

// The voucher's first ledger line on a customer account ('CL'). ImpNeto is set to 0 first;
// on true also ImpTotal and ImpIva (Liva_ImpIva + Liva_ImpIva2, a Null counting 0). A Null
// net or total, and any database failure, are thrown to the caller.
bool ImportesIvaCliente(const QString& TC, const QString& Sucursal, const QString& Numero, const QString& Letra,
                        Moneda& ImpNeto, Moneda& ImpTotal, Moneda& ImpIva);

// The voucher's first ledger line on the given supplier account ('PR'): Importe in `Importe`
// (set to 0 first). A Null Importe and any database failure are thrown to the caller.
bool ImporteCuentaProveedor(const QString& Cuenta, const QString& TC, const QString& Sucursal, const QString& Numero,
                            const QString& Letra, Moneda& Importe);

// True when the purchase vouchers' detail (c_mv_cpte) holds the voucher for the account.
bool ExisteCuentaEnComprobante(const QString& Cuenta, const QString& TC, const QString& Sucursal,
                               const QString& Numero, const QString& Letra);

// "0001-00000123A": branch "0000", "-", number "00000000", the letter fitted to one character.
QString FormatoNumeroComprobante(QString Sucursal, QString Numero, QString Letra);
