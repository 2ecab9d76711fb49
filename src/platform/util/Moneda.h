#pragma once
// A currency amount: a 64-bit count of ten-thousandths (four decimals), like the
// server's money columns. Never holds a double.
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QtGlobal>

class Moneda {
public:
    static constexpr qint64 Escala = 10000;  // units per 1

    constexpr Moneda() = default;
    // From a count of ten-thousandths.
    static constexpr Moneda fromUnits(qint64 units) { Moneda m; m.units_ = units; return m; }
    // From a whole number.
    static Moneda fromInt(qint64 whole);
    // From a double (values read from a database driver); rounded half to even to four
    // decimals. Throws KtError 6 (overflow) when out of range or not finite.
    static Moneda fromDouble(double value);
    // Strict plain text: optional blanks, optional sign, digits, optional "." and digits,
    // optional blanks ("1234.5", "-0.25", ".5", "12."). More than four decimals are
    // rounded half to even. *ok false (and 0 returned) for anything else or an overflow.
    // For texts in any separator convention use LibFunciones::TextoAMoneda.
    static Moneda parse(const QString& text, bool* ok = nullptr);
    // A QVariant holding a Moneda, an integer, a double, or a text that parse() reads.
    // Null or an empty text gives 0 with *ok true.
    static Moneda fromVariant(const QVariant& v, bool* ok = nullptr);

    constexpr qint64 units() const { return units_; }
    double toDouble() const { return double(units_) / double(Escala); }
    QVariant toVariant() const { return QVariant::fromValue(*this); }

    // Plain decimal numeral with a point: no grouping, no trailing zeros ("1234.5", "-12", "0").
    QString toString() const;
    // Exactly `decimals` decimals (0..4) after rounding half to even, with `decimalPoint`
    // as separator ("1234.50"); no grouping.
    QString toString(int decimals, QChar decimalPoint = QLatin1Char('.')) const;

    Moneda abs() const;
    bool isZero() const { return units_ == 0; }
    bool isNegative() const { return units_ < 0; }
    // Rounded to `decimals` (0..4) decimals, a half going to the even neighbour.
    Moneda round(int decimals) const;
    // Rounded to `decimals` decimals, a half going away from zero.
    Moneda roundHalfUp(int decimals) const;

    // Arithmetic; overflow throws KtError 6, division by zero KtError 11.
    Moneda operator+(Moneda o) const;
    Moneda operator-(Moneda o) const;
    Moneda operator-() const;
    Moneda operator*(Moneda o) const;   // product rounded half to even to four decimals
    Moneda operator/(Moneda o) const;   // quotient rounded half to even to four decimals
    Moneda operator*(qint64 k) const;
    Moneda operator/(qint64 k) const;   // rounded half to even
    Moneda& operator+=(Moneda o) { return *this = *this + o; }
    Moneda& operator-=(Moneda o) { return *this = *this - o; }
    Moneda& operator*=(Moneda o) { return *this = *this * o; }
    Moneda& operator/=(Moneda o) { return *this = *this / o; }

    friend constexpr bool operator==(Moneda a, Moneda b) { return a.units_ == b.units_; }
    friend constexpr bool operator!=(Moneda a, Moneda b) { return a.units_ != b.units_; }
    friend constexpr bool operator<(Moneda a, Moneda b) { return a.units_ < b.units_; }
    friend constexpr bool operator<=(Moneda a, Moneda b) { return a.units_ <= b.units_; }
    friend constexpr bool operator>(Moneda a, Moneda b) { return a.units_ > b.units_; }
    friend constexpr bool operator>=(Moneda a, Moneda b) { return a.units_ >= b.units_; }

private:
    qint64 units_ = 0;
};

Q_DECLARE_METATYPE(Moneda)
