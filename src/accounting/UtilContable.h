#pragma once
// Small helpers shared by the numbering routines: voucher-type codes in every stored form,
// the letter columns of a series, numbers read as the suite reads them, the read hint that
// makes numbering safe inside a write transaction, and the retry/ignore/abort loop.
#include "data/PasoConTratamiento.h"
#include "platform/core/KtError.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class DB_Dll;

namespace contable {

// Letters a voucher may carry.
inline constexpr const char* kLetras = "A,B,C,E,R,X,M";

// The code trimmed and padded on the left with 0..(ancho - length) blanks: every form in
// which the suite or the import may have stored it. Compared with "IN" against the column
// (whose collation ignores trailing blanks) it finds "  FC", " FC" and "FC" alike and still
// uses the column's index.
QStringList VariantesCodigo(const QString& codigo, int ancho = 4);
// "?, ?, ?" for n values.
QString Marcadores(int n);

// The column of a series for a letter, e.g. ("x", "_ULTIMO_NRO") -> "X_ULTIMO_NRO"; the
// letter must be exactly one of kLetras (case ignored), else KtError 3265 as for a field
// that does not exist. Column names never come from anything else.
QString ColumnaLetra(const QString& letra, const char* sufijo);
bool EsLetraValida(const QString& letra);

// A whole number written with at least `ancho` digits ("0000" masks: never cut).
QString FormatoCeros(qint64 valor, int ancho);
// A date from a column (date, date-time, ISO or dd/mm/yyyy text); invalid when none.
QDate FechaDeValor(const QVariant& valor);

// " WITH(NOLOCK) " for plain reads; inside a transaction on SQL Server the reads that a
// number is taken from hold their range until the commit instead.
QString SugerenciaLectura(DB_Dll& db);
// The same for reads written without a hint: nothing, or the range lock inside a
// transaction on SQL Server.
QString SugerenciaBloqueo(DB_Dll& db);

// A step under the error treatment whose "leave" answer must reach the caller: it throws
// the step's error instead of returning Desenlace::Abandonado. A template: the entry-number
// reads of every voucher run through it.
template <class F>
Desenlace PasoOFalla(const TratamientoErroresFn& tratar, const QString& rutina, F&& paso)
{
    KtError ultimo;
    const Desenlace d = EjecutarPasoCon(
        [&](const KtError& e, int botones, const QString& r) {
            ultimo = e;
            return tratar(e, botones, r);
        },
        rutina, 18, paso);
    if (d == Desenlace::Abandonado)
        throw ultimo;
    return d;
}

}  // namespace contable
