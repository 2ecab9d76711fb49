#pragma once
// A decimal number as the JSON reader keeps it: a 96-bit magnitude, a sign and a
// scale of 0 to 28 decimals. Read and written invariantly, whatever the locale.
#include <QString>
#include <QtGlobal>

class Decimal96 {
public:
    Decimal96() = default;

    // Reads an optional "+" or "-", digits with at most one ".", and an optional
    // "e"/"E" exponent with its own optional sign. More than 28 decimals (or more
    // digits than 96 bits hold) are rounded half to even. Throws KtError 13
    // ("Type mismatch") for a text that is no number and KtError 6 ("Overflow")
    // for a value beyond the range.
    static Decimal96 parse(QStringView text);

    // Plain decimal text with "." and without trailing zeros: "1.5", "1000", "-0.25".
    QString toString() const;

    bool isNegative() const { return negative_; }
    int scale() const { return scale_; }
    quint32 lo() const { return lo_; }
    quint32 mid() const { return mid_; }
    quint32 hi() const { return hi_; }

    bool operator==(const Decimal96& o) const;

private:
    quint32 lo_ = 0, mid_ = 0, hi_ = 0;
    int scale_ = 0;
    bool negative_ = false;
};
