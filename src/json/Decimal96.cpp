/*
 * Converts between decimal text and a 96-bit whole number with a sign and a count of decimals.
 * Reading collects the digits and the exponent first, then looks for the largest number of
 * decimals whose rounded value still fits; writing puts the point back and strips the zeros after
 * it. Comparison goes through the written text. The work is done in 128-bit integers, so no binary
 * fraction enters the result.
 */
#include "json/Decimal96.h"

#include "platform/core/KtError.h"

namespace {

using u128 = unsigned __int128;

const u128 kLimite = u128(1) << 96;  // first magnitude that does not fit

[[noreturn]] void noEsNumero()
{
    throw KtError(13, QStringLiteral("Type mismatch"), QStringLiteral("JSON"));
}

[[noreturn]] void desborde()
{
    throw KtError(6, QStringLiteral("Overflow"), QStringLiteral("JSON"));
}

bool esDigito(QChar c) { return c >= u'0' && c <= u'9'; }

// Takes digits only. The caller passes at most 29 of them, which stay far below 2^128, so the sum
// cannot wrap.
u128 aEntero(const QString& digitos)
{
    u128 v = 0;
    for (QChar c : digitos)
        v = v * 10 + u128(c.unicode() - u'0');
    return v;
}

}  // namespace

Decimal96 Decimal96::parse(QStringView text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool negativo = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        negativo = text[i++] == u'-';

    QString digitos;       // mantissa without the point
    digitos.reserve(32);
    qint64 decimales = 0;  // digits after the point
    bool punto = false, alguno = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (esDigito(c)) {
            alguno = true;
            if (!(digitos.isEmpty() && c == u'0'))  // leading zeros add nothing
                digitos.append(c);
            if (punto)
                ++decimales;
        } else if (c == u'.' && !punto) {
            punto = true;
        } else {
            break;
        }
    }
    // An empty digitos cannot tell "0" from ".", since leading zeros are not stored; this flag
    // can. "5." and ".5" both pass.
    if (!alguno)
        noEsNumero();

    qint64 exponente = 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool expNegativo = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            expNegativo = text[i++] == u'-';
        bool expDigitos = false;
        for (; i < n && esDigito(text[i]); ++i) {
            expDigitos = true;
            if (exponente < 100000000)  // beyond this only the direction matters
                exponente = exponente * 10 + (text[i].unicode() - u'0');
        }
        if (!expDigitos)
            noEsNumero();
        if (expNegativo)
            exponente = -exponente;
    }
    // Leftover text makes the whole text invalid, as with "1.2.3", where reading stops at the
    // second point.
    if (i != n)
        noEsNumero();

    // The leading zeros dropped above that stood after the point still count as decimals.
    Decimal96 d;
    d.negative_ = false;
    // Leaves before the range check, so "0e999" is zero and not an overflow, and "-0" loses its
    // sign.
    if (digitos.isEmpty())
        return d;  // zero

    // "1.5e3" has digits "15" and scale 1 - 3 = -2, so it has 4 whole digits and is padded to
    // "1500". "0.05" has digits "5", scale 2 and -1 whole digits.
    qint64 escala = decimales - exponente;
    const qint64 enteros = digitos.size() - escala;  // digits before the point
    // Must come before the padding: a huge exponent would otherwise build a huge string of zeros.
    if (enteros > 29)
        desborde();
    if (escala < 0) {
        digitos.append(QString(int(-escala), u'0'));
        escala = 0;
    }
    // Keep as many decimals as fit: at most 28, and at most 29 significant digits.
    qint64 t = qMin<qint64>(escala, 28);
    t = qMin<qint64>(t, 29 - enteros);
    if (t < 0)
        t = 0;
    // Each pass rounds the original digits afresh, so no rounding is applied to an already rounded
    // value. An 8 with 28 decimals needs at least 8 x 10^28, above 2^96 (about 7.9 x 10^28), so
    // the next pass keeps 27.
    for (;; --t) {
        const qsizetype quitar = qsizetype(escala - t);
        const qsizetype quedan = digitos.size() - quitar;
        u128 v = quedan > 0 ? aEntero(digitos.left(quedan)) : 0;
        const QStringView resto = quedan > 0 ? QStringView(digitos).mid(quedan) : QStringView(digitos);
        // When whole leading digits are dropped (quedan < 0) the tail is below one half.
        if (quedan >= 0 && !resto.isEmpty()) {
            const char16_t primero = resto[0].unicode();
            bool masDeMitad = primero > u'5';
            if (primero == u'5')
                for (qsizetype k = 1; k < resto.size() && !masDeMitad; ++k)
                    masDeMitad = resto[k] != u'0';
            if (masDeMitad || (primero == u'5' && (v & 1)))
                ++v;
        }
        if (v < kLimite) {
            d.lo_ = quint32(v);
            d.mid_ = quint32(v >> 32);
            d.hi_ = quint32(v >> 64);
            // Zero is stored with scale 0 and no sign, even when it comes from rounding: "-1e-30"
            // ends as plain zero.
            d.scale_ = v == 0 ? 0 : int(t);
            d.negative_ = negativo && v != 0;
            return d;
        }
        if (t == 0)
            desborde();
    }
}

QString Decimal96::toString() const
{
    u128 v = (u128(hi_) << 64) | (u128(mid_) << 32) | u128(lo_);
    QString digitos;
    do {
        digitos.prepend(QChar(u'0' + int(v % 10)));
        v /= 10;
    } while (v != 0);
    if (scale_ > 0) {
        // Ensures a digit before the point: magnitude 5 with scale 2 becomes "005", then "0.05".
        if (digitos.size() <= scale_)
            digitos.prepend(QString(scale_ - digitos.size() + 1, u'0'));
        digitos.insert(digitos.size() - scale_, u'.');
        while (digitos.endsWith(u'0'))
            digitos.chop(1);
        if (digitos.endsWith(u'.'))
            digitos.chop(1);
    }
    if (negative_ && digitos != QLatin1String("0"))
        digitos.prepend(u'-');
    return digitos;
}

bool Decimal96::operator==(const Decimal96& o) const
{
    // Values with different scales compare equal: 1.50 and 1.5 both read "1.5".
    return toString() == o.toString();
}
