#pragma once
// The pure data-access helpers: SQL literals, ADO type tests and object-name helpers.
// DB_Dll's methods of the same names call these.
#include <QMetaType>
#include <QString>
#include <QVariant>

// A piece of SQL written by the program's code (never from data), that SQLValue with a
// bare kind writes unchanged, e.g. SQLValue(CodigoSQL("getdate()"), "").
struct SqlCodigo {
    QString texto;
};
Q_DECLARE_METATYPE(SqlCodigo)
inline QVariant CodigoSQL(const QString& texto) { return QVariant::fromValue(SqlCodigo{texto}); }

// The SQL literal for a value. Kinds (compared without case):
//  "'"  text between apostrophes, inner apostrophes doubled; Null gives NULL. Dates are
//       written dd/mm/yyyy (date-times dd/mm/yyyy hh:mm:ss), numbers in the regional form.
//  "@"  a plain decimal numeral with a point (at most four decimals): Null and an empty or
//       blank text give 0; a text is read with LibFunciones::TextoAMoneda's rules; a text
//       that holds no number throws KtError 13 (type mismatch). Never NULL.
//  other (bare): Null gives NULL; a number, a Moneda, a Boolean (-1/0), a SqlCodigo, or a
//       text that is a plain number (or the word NULL) is written; any other text throws
//       KtError 13: raw text is never pasted.
QString SQLValue(const QVariant& valor, const QString& Tipo = QStringLiteral("'"));
QString SQLValue2(const QVariant& valor, const QString& Tipo = QStringLiteral("'"));

// ADO data type groups.
bool adodate(int Qtype);
bool ADOText(int Qtype);
bool ADONumeric(int Qtype);
bool ADOCurrency(int Qtype);
bool ADOBoolean(int Qtype);
// "'" for the date and text groups, "" otherwise.
QString ADOComilla(int Qtype);

// Name helpers.
QString stSTF(QString& rsName, int rnPart);
QString stSTF(const QString& rsName, int rnPart);
QString AddBrackets(const QString& rObjName);
// Throws KtError 5 (invalid argument) for a name that begins with "->".
QString StripConnect(const QString& rsTblName);
// Throws KtError 5 for the single character "[".
QString StripBrackets(const QString& rsObjName);
// Rewrites its argument to the part after the first point (when there is one).
QString StripOwner(QString& rsTblName);
QString StripOwner(const QString& rsTblName);
// Everything before the last backslash (or "/"); "" without one.
QString StripFileName(const QString& rsFileName);
