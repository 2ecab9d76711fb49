/*
 * Turns a value into the text that stands for it in a SQL statement, and holds small tests on ADO
 * type numbers and on object names. SQLValue settles null first, then sends the value down one of
 * three paths: numeroPlano for numbers, textoRegional plus apostrophe doubling for text, and a
 * strict check for the bare kind. A text that cannot be read as the number asked for ends in an
 * exception, so no statement is built from it. The functions share no changing state, but two of
 * the name helpers can rewrite the caller's variable.
 */
#include "data/ModSqlLiterales.h"

#include "platform/core/KtError.h"
#include "platform/text/Regional.h"
#include "platform/util/LibFunciones.h"
#include "platform/util/Moneda.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

namespace {

[[noreturn]] void noEsNumero(const QString& texto)
{
    throw KtError(13, QStringLiteral("No coinciden los tipos: '%1' no es un número").arg(texto), QString(),
                  QStringLiteral("SQLValue"));
}

// Booleans and numeric texts do not count here. Callers deal with a Boolean apart, because it is
// written as -1 or 0, or as a word, and not as an amount.
bool esNumerico(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return v.metaType() == QMetaType::fromType<Moneda>();
    }
}

// Whether the text is the numeral numeroPlano would write for it: an optional minus (not
// before zero), digits without leading zeros, and one to four decimals after a point, the
// last not a zero.
bool enFormaPlana(const QString& t)
{
    const qsizetype n = t.size();
    qsizetype i = 0;
    if (n > 0 && t[0] == u'-')
        ++i;
    const qsizetype inicio = i;
    while (i < n && t[i] >= u'0' && t[i] <= u'9')
        ++i;
    const qsizetype digitos = i - inicio;
    // Numerals of more than fourteen digits and those with leading zeros, such as "007", are left
    // to TextoAMoneda.
    if (digitos == 0 || digitos > 14 || (digitos > 1 && t[inicio] == u'0'))
        return false;
    const bool cero = digitos == 1 && t[inicio] == u'0';
    // "0" is accepted here and "-0" is not; "-0.5" goes on to the decimals.
    if (i == n)
        return !(cero && inicio > 0);
    if (t[i] != u'.')
        return false;
    const qsizetype punto = i++;
    while (i < n && t[i] >= u'0' && t[i] <= u'9')
        ++i;
    const qsizetype decimales = i - punto - 1;
    // "12.5" passes, while "12.50", "12." and "1.23456" do not and must be parsed.
    return i == n && decimales >= 1 && decimales <= 4 && t[n - 1] != u'0';
}

// The value as a plain decimal numeral with a point (at most four decimals).
QString numeroPlano(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    if (esNumerico(v))
        return Moneda::fromVariant(v).toString();
    // This test comes before the parser, so "1.234" is kept as one unit and 234 thousandths,
    // whatever the parser would make of its point.
    const QString t = v.toString();
    // A numeral already in the plain form (what Moneda writes) stands as it is.
    if (enFormaPlana(t))
        return t;
    if (t.trimmed().isEmpty())
        return QStringLiteral("0");
    bool esNumero = false;
    const Moneda m = LibFunciones::TextoAMoneda(t, &esNumero);
    if (!esNumero)
        noEsNumero(t);
    return m.toString();
}

// The value's text form for the "'" kind: dates and numbers in the regional form.
QString textoRegional(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        return platform::regional::formatDate(v.toDate());
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // A date-time at exactly midnight is written as a date alone, so the text does not tell
        // the two apart.
        if (dt.time() == QTime(0, 0))
            return platform::regional::formatDate(dt.date());
        return platform::regional::formatDateTime(dt);
    }
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("Verdadero") : QStringLiteral("Falso");
    default:
        break;
    }
    if (esNumerico(v)) {
        QString s = Moneda::fromVariant(v).toString();
        // Floating values replace the Moneda text with the shortest form that reads back to the
        // same double, without an exponent, so 0.123456 keeps its six decimals.
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            s = QString::number(v.toDouble(), 'f', QLocale::FloatingPointShortest);
        return s.replace(QLatin1Char('.'), platform::regional::decimalSeparator());
    }
    if (v.metaType() == QMetaType::fromType<SqlCodigo>())
        return v.value<SqlCodigo>().texto;
    return v.toString();
}

// Accepts "5", "+5", "5." and ".5", with blanks around them, but no comma, exponent or thousands
// mark. There is no limit on digits or decimals, unlike in enFormaPlana.
bool esNumeroPlano(const QString& t)
{
    static const QRegularExpression re(QStringLiteral("^\\s*[-+]?(\\d+(\\.\\d*)?|\\.\\d+)\\s*$"));
    return re.match(t).hasMatch();
}

bool enGrupo(int code, std::initializer_list<int> grupo)
{
    for (int c : grupo)
        if (c == code)
            return true;
    return false;
}

[[noreturn]] void argumentoInvalido(const QString& rutina)
{
    throw KtError(5, QStringLiteral("Llamada a procedimiento o argumento no válido"), QString(), rutina);
}

}  // namespace

QString SQLValue(const QVariant& valor, const QString& Tipo)
{
    // Only a variant without a value counts as null. An empty QString is a text: it gives two
    // apostrophes under "'", 0 under "@", and an error under the bare kind.
    const bool nulo = !valor.isValid() || valor.isNull();
    if (Tipo == QLatin1String("@")) {
        if (nulo)
            return QStringLiteral("0");
        return numeroPlano(valor);
    }
    if (Tipo == QLatin1String("'")) {
        if (nulo)
            return QStringLiteral("NULL");
        QString body = textoRegional(valor);
        // Doubling keeps an apostrophe in the data from closing the literal: O'Higgins becomes
        // 'O''Higgins'.
        body.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + body + QLatin1Char('\'');
    }
    // Bare kind: only numbers, code-written SQL, or NULL.
    if (nulo)
        return QStringLiteral("NULL");
    // This must come before the text checks below, which would refuse a SqlCodigo such as
    // getdate().
    if (valor.metaType() == QMetaType::fromType<SqlCodigo>())
        return valor.value<SqlCodigo>().texto;
    if (valor.typeId() == QMetaType::Bool || esNumerico(valor))
        return numeroPlano(valor);
    const QString t = valor.toString();
    if (t.trimmed().compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("NULL");
    // The text is only trimmed, not rewritten: " 1.50 " is written as 1.50, where the "@" kind
    // would parse it and write Moneda's form.
    if (esNumeroPlano(t))
        return t.trimmed();
    noEsNumero(t);
}

QString SQLValue2(const QVariant& valor, const QString& Tipo) { return SQLValue(valor, Tipo); }

bool adodate(int Qtype) { return enGrupo(Qtype, {7, 64, 133, 134, 135, 137}); }
bool ADOText(int Qtype) { return enGrupo(Qtype, {8, 129, 130, 200, 201, 202, 203}); }
// Types 6 and 11 are left to ADOCurrency and ADOBoolean, so code that wants amounts as well has to
// ask both tests.
bool ADONumeric(int Qtype) { return enGrupo(Qtype, {2, 3, 4, 5, 14, 16, 17, 18, 19, 20, 21, 131}); }
bool ADOCurrency(int Qtype) { return Qtype == 6; }
bool ADOBoolean(int Qtype) { return Qtype == 11; }

QString ADOComilla(int Qtype) { return (adodate(Qtype) || ADOText(Qtype)) ? QStringLiteral("'") : QString(); }

// Cuts at the first point only: "bd.dbo.T" becomes "dbo.T", in the caller's variable as well as in
// the result.
QString StripOwner(QString& rsTblName)
{
    const int p = rsTblName.indexOf(QLatin1Char('.'));
    if (p < 0)
        return rsTblName;
    rsTblName = rsTblName.mid(p + 1);
    return rsTblName;
}

// Works on a copy, so the caller's name stays as it was.
QString StripOwner(const QString& rsTblName)
{
    QString copia = rsTblName;
    return StripOwner(copia);
}

QString stSTF(QString& rsName, int rnPart)
{
    const int p = rsName.indexOf(QLatin1Char('.'));
    if (p < 0)
        return rsName;
    // With two points or more rnPart is ignored and the caller's variable is rewritten by
    // StripOwner. With one point the variable is untouched: "dbo.T" gives "dbo" for part 0 and "T"
    // for any other.
    if (rsName.indexOf(QLatin1Char('.'), p + 1) >= 0)
        return StripOwner(rsName);
    return rnPart == 0 ? rsName.left(p) : rsName.mid(p + 1);
}

QString stSTF(const QString& rsName, int rnPart)
{
    QString copia = rsName;
    return stSTF(copia, rnPart);
}

QString AddBrackets(const QString& rObjName)
{
    if (!rObjName.startsWith(QLatin1Char('[')) && rObjName.contains(QLatin1Char(' ')))
        return QLatin1Char('[') + rObjName + QLatin1Char(']');
    return rObjName;
}

QString StripConnect(const QString& rsTblName)
{
    const int p = rsTblName.indexOf(QStringLiteral("->"));
    if (p < 0)
        return rsTblName;
    // With the arrow at the start the length below would be -1, which QString::left takes as the
    // whole text.
    if (p == 0)
        argumentoInvalido(QStringLiteral("StripConnect"));
    // The character just before the arrow is dropped too: "Ventas ->X" gives "Ventas".
    return rsTblName.left(p - 1);
}

QString StripBrackets(const QString& rsObjName)
{
    if (!rsObjName.startsWith(QLatin1Char('[')))
        return rsObjName;
    if (rsObjName.size() < 2)
        argumentoInvalido(QStringLiteral("StripBrackets"));
    // The last character goes without a check that it is a closing bracket.
    return rsObjName.mid(1, rsObjName.size() - 2);
}

QString StripFileName(const QString& rsFileName)
{
    // Whichever separator comes last decides, so paths that mix both kinds work.
    const int p = qMax(rsFileName.lastIndexOf(QLatin1Char('\\')), rsFileName.lastIndexOf(QLatin1Char('/')));
    if (p < 0)
        return QString();
    return rsFileName.left(p);
}
