/*
 * Does exact decimal arithmetic on amounts held as 64-bit counts of ten-thousandths. Operations
 * widen to 128 bits, round where digits are lost, and pass through checked(), which throws instead
 * of wrapping. Doubles and texts both enter through parse(), so they share one rounding rule, half
 * to even. parse() reports failure through its flag, while the arithmetic and the numeric
 * conversions throw.
 */
#include "platform/util/Moneda.h"

#include "platform/core/KtError.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace {
using i128 = __int128;

const qint64 kMax = std::numeric_limits<qint64>::max();
const qint64 kMin = std::numeric_limits<qint64>::min();

[[noreturn]] void overflow()
{
    throw KtError(6, QStringLiteral("Desbordamiento"), QStringLiteral("Moneda"));
}

// The way back from 128 to 64 bits: results must be computed wide and narrowed here, because a
// 64-bit overflow would already have happened before the test.
qint64 checked(i128 v)
{
    if (v > i128(kMax) || v < i128(kMin))
        overflow();
    return qint64(v);
}

// n / d rounded half to even (d > 0).
i128 divHalfEven(i128 n, i128 d)
{
    // operator/ can pass a negative divisor; moving its sign to the numerator keeps the comparison
    // with d below valid.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    i128 q = n / d;
    i128 r = n % d;  // same sign as n
    if (r == 0)
        return q;
    const i128 twice = (r < 0 ? -r : r) * 2;
    // The sign comes from n because q may be 0: -7/10 has q = 0 and must become -1. Ties look at
    // q: 25/10 stays 2, 35/10 goes to 4, -35/10 to -4.
    const int sign = n < 0 ? -1 : 1;
    if (twice > d || (twice == d && (q % 2) != 0))
        q += sign;
    return q;
}

// n / d rounded half away from zero (d > 0).
i128 divHalfUp(i128 n, i128 d)
{
    i128 q = n / d;
    i128 r = n % d;
    if (r == 0)
        return q;
    const i128 twice = (r < 0 ? -r : r) * 2;
    // A tie always moves outward: 25/10 gives 3 and -25/10 gives -3.
    if (twice >= d)
        q += n < 0 ? -1 : 1;
    return q;
}

qint64 pow10(int e)
{
    qint64 p = 1;
    while (e-- > 0)
        p *= 10;
    return p;
}
}  // namespace

Moneda Moneda::fromInt(qint64 whole)
{
    return fromUnits(checked(i128(whole) * Escala));
}

Moneda Moneda::fromDouble(double value)
{
    // Infinity and NaN have no decimal text that parse() could read.
    if (!std::isfinite(value))
        overflow();
    // The shortest decimal text that reads back as the same double, then an exact
    // decimal rounding: 2.675 is rounded as the decimal 2.675, not as its binary neighbour.
    const QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    bool ok = false;
    // The 'f' format has no exponent, so a finite value can fail here only by being out of range.
    // 0.00015 arrives as that very text and gives 0.0002; 0.00005 gives 0.
    const Moneda m = parse(text, &ok);
    if (!ok)
        overflow();
    return m;
}

Moneda Moneda::parse(const QString& input, bool* ok)
{
    if (ok)
        *ok = false;
    const QString t = input.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    QString intDigits, fracDigits;
    // isDigit() also accepts digits of other scripts, whose codes would break the subtraction of
    // '0' further down.
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128)
        intDigits += t[i++];
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        ++i;
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128)
            fracDigits += t[i++];
    }
    // Anything left unread is an error, so "1,234" fails; so does a lone sign or point.
    if (i != t.size() || (intDigits.isEmpty() && fracDigits.isEmpty()))
        return Moneda();
    // Integer part.
    i128 units = 0;
    for (QChar c : intDigits) {
        units = units * 10 + (c.unicode() - '0');
        // Stopping inside the loop keeps a very long run of digits from overflowing even the
        // 128-bit total; the exact range test comes after scaling.
        if (units > i128(kMax))
            return Moneda();
    }
    units *= Escala;
    // Fraction: the first four digits, the rest decides the rounding (half to even).
    qint64 frac = 0;
    for (int k = 0; k < 4; ++k)
        frac = frac * 10 + (k < fracDigits.size() ? fracDigits[k].unicode() - '0' : 0);
    units += frac;
    if (fracDigits.size() > 4) {
        const QString rest = fracDigits.mid(4);
        const int first = rest[0].unicode() - '0';
        bool moreAfter = false;
        for (int k = 1; k < rest.size(); ++k)
            if (rest[k] != QLatin1Char('0'))
                moreAfter = true;
        // "1.00005" is a tie on an even count and stays 1; "1.000051" has more after the 5 and
        // becomes 1.0001.
        if (first > 5 || (first == 5 && (moreAfter || (units % 2) != 0)))
            units += 1;
    }
    // The sign goes on after rounding, so both signs round alike, and the most negative amount,
    // whose magnitude exceeds kMax, still gets through.
    if (negative)
        units = -units;
    if (units > i128(kMax) || units < i128(kMin))
        return Moneda();
    if (ok)
        *ok = true;
    return fromUnits(qint64(units));
}

Moneda Moneda::fromVariant(const QVariant& v, bool* ok)
{
    if (ok)
        *ok = true;
    if (v.isNull() || !v.isValid())
        return Moneda();
    if (v.canConvert<Moneda>() && v.metaType() == QMetaType::fromType<Moneda>())
        return v.value<Moneda>();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return fromInt(v.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        // Tested while still unsigned, since a value above the signed range would turn negative in
        // the cast. The limit is 922337203685477 whole units.
        if (v.toULongLong() > quint64(kMax / Escala))
            overflow();
        return fromInt(qint64(v.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(v.toDouble());
    case QMetaType::Bool:
        // True counts as -1, not 1.
        return fromInt(v.toBool() ? -1 : 0);
    default:
        break;
    }
    const QString s = v.toString();
    if (s.trimmed().isEmpty())
        return Moneda();
    return parse(s, ok);
}

QString Moneda::toString() const
{
    // Written into one buffer: every amount of every voucher line passes here.
    const bool neg = units_ < 0;
    // Negating as unsigned is defined even for the lowest value, which has no positive 64-bit
    // counterpart.
    quint64 a = neg ? quint64(0) - quint64(units_) : quint64(units_);
    quint64 frac = a % Escala;
    a /= Escala;
    char b[32];
    int fin = int(sizeof b);
    int dec = 4;
    // Digits are then written from the end of the buffer backwards. For 1.005 the fraction 50
    // becomes 5 with dec = 3, and the loop below restores its leading zeros as "005".
    while (dec > 0 && frac % 10 == 0) {
        frac /= 10;
        --dec;
    }
    if (dec > 0) {
        for (int k = 0; k < dec; ++k, frac /= 10)
            b[--fin] = char('0' + frac % 10);
        b[--fin] = '.';
    }
    do {
        b[--fin] = char('0' + a % 10);
        a /= 10;
    } while (a > 0);
    if (neg)
        b[--fin] = '-';
    return QString::fromLatin1(b + fin, qsizetype(sizeof b) - fin);
}

QString Moneda::toString(int decimals, QChar decimalPoint) const
{
    decimals = qBound(0, decimals, 4);
    // Rounding comes first and the sign is taken from its result, so -0.004 with two decimals is
    // "0.00" without a minus. Near the range limits it can throw.
    const Moneda r = round(decimals);
    const i128 u = r.units_;
    const bool neg = u < 0;
    const i128 a = neg ? -u : u;
    const qint64 whole = qint64(a / Escala);
    const qint64 frac = qint64(a % Escala);
    QString s = QString::number(quint64(whole));
    if (decimals > 0) {
        // The four decimal digits, zero-padded (on every amount written: kept off QString::arg).
        char f[4];
        qint64 resto = frac;
        for (int i = 3; i >= 0; --i, resto /= 10)
            f[i] = char('0' + resto % 10);
        s += decimalPoint;
        s += QLatin1String(f, decimals);
    }
    if (neg)
        s.prepend(QLatin1Char('-'));
    return s;
}

Moneda Moneda::abs() const
{
    if (units_ == kMin)
        overflow();
    return fromUnits(units_ < 0 ? -units_ : units_);
}

Moneda Moneda::round(int decimals) const
{
    if (decimals >= 4)
        return *this;
    decimals = qMax(decimals, 0);
    // For two decimals f is 100: 1.0050 is 10050 units, a tie at 100.5, and goes back to 100 *
    // 100, that is 1.00. roundHalfUp gives 1.01. Multiplying back can pass the 64-bit range, hence
    // checked().
    const qint64 f = pow10(4 - decimals);
    return fromUnits(checked(divHalfEven(units_, f) * f));
}

Moneda Moneda::roundHalfUp(int decimals) const
{
    if (decimals >= 4)
        return *this;
    decimals = qMax(decimals, 0);
    const qint64 f = pow10(4 - decimals);
    return fromUnits(checked(divHalfUp(units_, f) * f));
}

Moneda Moneda::operator+(Moneda o) const { return fromUnits(checked(i128(units_) + o.units_)); }
Moneda Moneda::operator-(Moneda o) const { return fromUnits(checked(i128(units_) - o.units_)); }
// Widened before negating, so the lowest value raises the overflow error.
Moneda Moneda::operator-() const { return fromUnits(checked(-i128(units_))); }

Moneda Moneda::operator*(Moneda o) const
{
    // The raw product carries the scale twice, so one factor is divided out: 1.5 * 2 is 15000 *
    // 20000 / 10000 = 30000 units.
    return fromUnits(checked(divHalfEven(i128(units_) * o.units_, Escala)));
}

Moneda Moneda::operator/(Moneda o) const
{
    if (o.units_ == 0)
        throw KtError(11, QStringLiteral("División por cero"), QStringLiteral("Moneda"));
    // The dividend is scaled up first, since the two scales cancel: 1 / 3 is 100000000 / 30000,
    // giving 3333 units.
    return fromUnits(checked(divHalfEven(i128(units_) * Escala, o.units_)));
}

Moneda Moneda::operator*(qint64 k) const { return fromUnits(checked(i128(units_) * k)); }

Moneda Moneda::operator/(qint64 k) const
{
    if (k == 0)
        throw KtError(11, QStringLiteral("División por cero"), QStringLiteral("Moneda"));
    // k is a plain count without scale, so the units are divided directly.
    return fromUnits(checked(divHalfEven(units_, k)));
}
