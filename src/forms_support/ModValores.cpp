/*
 * Turns loosely written text into numbers and rounds doubles to 16 bits. ValTexto reads the number
 * at the start of the text and ignores what follows, giving 0 when there is none;
 * RedondearEntero16 reports failure as nullopt instead.
 */
#include "forms_support/ModValores.h"

#include <cmath>

namespace forms {

double ValTexto(const QString& texto)
{
    QString s;
    s.reserve(texto.size());
    // Blanks are dropped even between digits, so "1 234 abc" reads as 1234.
    for (QChar c : texto)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n'))
            s.append(c);

    // "&H1F" gives 31 and "&O17" gives 15; reading stops at the first character that is not a
    // digit of the base.
    if (s.size() >= 2 && s[0] == QLatin1Char('&')) {
        const QChar base = s[1].toUpper();
        int radix = base == QLatin1Char('H') ? 16 : base == QLatin1Char('O') ? 8 : 0;
        if (radix == 0)
            return 0;
        qint64 v = 0;
        int i = 2;
        for (; i < s.size(); ++i) {
            const char16_t u = s[i].toUpper().unicode();
            const int d = (u >= u'0' && u <= u'9') ? u - u'0' : (u >= u'A' && u <= u'F') ? u - u'A' + 10 : -1;
            if (d < 0 || d >= radix)
                break;
            v = v * radix + d;
        }
        return double(v);
    }

    int i = 0;
    QString num;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        num.append(s[i++]);
    bool digitos = false;
    while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128) {
        num.append(s[i++]);
        digitos = true;
    }
    if (i < s.size() && s[i] == QLatin1Char('.')) {
        num.append(s[i++]);
        while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128) {
            num.append(s[i++]);
            digitos = true;
        }
    }
    if (!digitos)
        return 0;
    // D marks an exponent as E does: "1D3" is 1000. Without digits after it the mark is ignored,
    // so "5E" is 5.
    if (i < s.size() && (s[i].toUpper() == QLatin1Char('E') || s[i].toUpper() == QLatin1Char('D'))) {
        QString exp = QStringLiteral("e");
        int j = i + 1;
        if (j < s.size() && (s[j] == QLatin1Char('-') || s[j] == QLatin1Char('+')))
            exp.append(s[j++]);
        bool expDig = false;
        while (j < s.size() && s[j].isDigit() && s[j].unicode() < 128) {
            exp.append(s[j++]);
            expDig = true;
        }
        if (expDig)
            num.append(exp);
    }
    bool ok = false;
    const double v = num.toDouble(&ok);
    return ok ? v : 0;
}

std::optional<qint16> RedondearEntero16(double valor)
{
    if (!std::isfinite(valor))
        return std::nullopt;
    const double r = std::nearbyint(valor);  // the default rounding mode: halves to even
    // The range is tested after rounding: 32767.4 passes as 32767, while 32767.5 rounds to 32768
    // and is refused.
    if (r < -32768.0 || r > 32767.0)
        return std::nullopt;
    return qint16(r);
}

}  // namespace forms
