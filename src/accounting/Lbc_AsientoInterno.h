#pragma once
// Helpers shared by the files of the rules class.
#include "platform/core/KtError.h"

#include <QDate>
#include <QString>
#include <QVariant>

namespace lbc {

// A caller's text that goes into a statement as a number: trimmed and parsed, bound as a
// value. A text that is no whole number is a type mismatch (13), never pasted into SQL.
inline qint64 EnteroDeTexto(const QString& texto, const QString& rutina)
{
    bool ok = false;
    const qint64 n = texto.trimmed().toLongLong(&ok);
    if (!ok)
        throw KtError(13, QStringLiteral("Type mismatch: '%1' no es un número").arg(texto), QStringLiteral("Lbc_Asiento"),
                      rutina);
    return n;
}

inline qint64 EnteroDeValor(const QVariant& v, const QString& rutina)
{
    if (v.isNull() || !v.isValid())
        throw KtError(94, QStringLiteral("Invalid use of Null"), QStringLiteral("Lbc_Asiento"), rutina);
    return EnteroDeTexto(v.toString(), rutina);
}

// A date typed as dd/mm/yyyy (or read from a column); a text that is no date is 13.
QDate FechaDeTexto(const QVariant& valor, const QString& rutina);

// A flag column as a truth value: Null false, numbers non-zero, texts as the suite reads them.
bool Verdadero(const QVariant& v);

// A number written as the suite writes one: whole numbers without decimals.
QString NumeroComoTexto(double d);

}  // namespace lbc
