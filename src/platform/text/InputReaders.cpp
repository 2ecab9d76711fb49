/*
 * Reads amounts and voucher numbers from text and reports a status instead of guessing. For an
 * amount, scanNumeral tells signs, digits and separators apart, numeralUnits computes the value in
 * integers, and readAmount decides whether a lone separator is ambiguous. AmountConvention learns
 * the decimal separator from the clear amounts it observes and then settles the ambiguous ones, so
 * observing has to come before reading. Voucher numbers are reduced to plain digits, split into
 * branch and number, and padded with zeros to fixed widths.
 */
#include "platform/text/InputReaders.h"

#include <limits>

namespace platform {

namespace {

// ASCII digits only. QChar::isDigit also accepts the digits of other scripts, for which the
// subtraction of '0' used below would give wrong values.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// An empty text is not a number, so callers need no separate test for it.
bool digitsOnly(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (!isDigit(c))
            return false;
    return true;
}

QStringView withoutLeadingBlanks(QStringView t)
{
    qsizetype i = 0;
    while (i < t.size() && t[i].isSpace())
        ++i;
    return t.mid(i);
}

// ---- amounts ----

// The parts of an amount's text once its signs and separators are told apart.
struct Numeral {
    // The views point into the scanned text, which has to outlive the Numeral.
    bool negative = false;
    QStringView whole;  // digits, with `group` between thousands groups
    QStringView frac;   // digits
    // Null when the text has no separator in that role.
    QChar decimal, group;
};

// A whole part grouped by `sep`: a first group of one to three characters, then groups of
// exactly three.
bool thousandsGroups(QStringView whole, QChar sep)
{
    // Only lengths are compared; callers check that the rest are digits. "1.234.567" has groups of
    // 1, 3 and 3 and passes; "1234.567" fails on its first group and "12.34" on its second. A text
    // without the separator passes when it has one to three characters.
    qsizetype start = 0;
    for (bool first = true;; first = false) {
        const qsizetype at = whole.indexOf(sep, start);
        const qsizetype len = (at < 0 ? whole.size() : at) - start;
        if (first ? (len < 1 || len > 3) : len != 3)
            return false;
        if (at < 0)
            return true;
        start = at + 1;
    }
}

bool scanNumeral(QStringView input, Numeral* n)
{
    QStringView t = input.trimmed();
    bool negative = false;
    // Accounting style: "(12.50)" is -12.50. The parentheses use up the sign, so in "(-5)" the
    // minus stays in the text and fails the digit check.
    if (t.size() > 2 && t.front() == u'(' && t.back() == u')') {
        negative = true;
        t = t.mid(1, t.size() - 2).trimmed();
    }
    bool signSeen = false;
    // Takes currency signs and at most one sign, in any order: "-$ 5" and "$-5" both give -5. A
    // second sign ends the loop and is refused later as no digit.
    while (!t.isEmpty()) {
        const QChar c = t.front();
        if (c == u'$') {
            t = withoutLeadingBlanks(t.mid(1));
        } else if ((c == u'-' || c == u'+') && !signSeen && !negative) {
            negative = c == u'-';
            signSeen = true;
            t = withoutLeadingBlanks(t.mid(1));
        } else {
            break;
        }
    }
    // A sign at the end, as in "5-", counts only when none came before; "-5-" is refused.
    if (!signSeen && !negative && !t.isEmpty() && (t.back() == u'-' || t.back() == u'+')) {
        negative = t.back() == u'-';
        t.chop(1);
        t = t.trimmed();
    }
    if (t.isEmpty())
        return false;
    const qsizetype points = t.count(u'.');
    const qsizetype commas = t.count(u',');
    QChar decimal, group;
    // With both characters present the last one is the decimal separator and may occur only once:
    // "1.234,56" has decimal comma and grouping point, while "1,234.567,8" is refused.
    if (points > 0 && commas > 0) {
        decimal = t.lastIndexOf(u'.') > t.lastIndexOf(u',') ? u'.' : u',';
        group = decimal == u'.' ? u',' : u'.';
        if ((decimal == u'.' ? points : commas) > 1)
            return false;
    } else if (points == 1) {
        // A lone separator is taken as decimal for now, even in "12.100";
        // separatorMayGroupThousands questions that later. One that repeats can only be grouping.
        decimal = u'.';
    } else if (commas == 1) {
        decimal = u',';
    } else if (points > 1) {
        group = u'.';
    } else if (commas > 1) {
        group = u',';
    }
    QStringView whole = t, frac;
    if (!decimal.isNull()) {
        const qsizetype at = t.indexOf(decimal);
        whole = t.left(at);
        frac = t.mid(at + 1);
        for (QChar c : frac)
            if (!isDigit(c))
                return false;
    }
    if (!group.isNull() && !thousandsGroups(whole, group))
        return false;
    for (QChar c : whole)
        if (!isDigit(c) && c != group)
            return false;
    // One side may be empty: ".5" and "5." are accepted, a lone "." is not.
    if (whole.isEmpty() && frac.isEmpty())
        return false;
    n->negative = negative;
    n->whole = whole;
    n->frac = frac;
    n->decimal = decimal;
    n->group = group;
    return true;
}

constexpr qint64 kMaxUnits = std::numeric_limits<qint64>::max();

// The numeral's value in ten-thousandths, beyond four decimals rounded half to even;
// false when it does not fit in a Moneda.
bool numeralUnits(const Numeral& n, qint64* units)
{
    // 128 bits, so that neither the next digit nor the scaling below can overflow before the limit
    // is tested. The test inside the loop keeps v bounded however long the text is.
    __int128 v = 0;
    for (QChar c : n.whole) {
        if (c == n.group)
            continue;
        v = v * 10 + (c.unicode() - u'0');
        if (v > kMaxUnits)
            return false;
    }
    qint64 frac = 0;
    // Missing decimals count as zeros: "1.5" gives 5000 and so 15000 units.
    for (int k = 0; k < 4; ++k)
        frac = frac * 10 + (k < n.frac.size() ? n.frac[k].unicode() - u'0' : 0);
    v = v * Moneda::Escala + frac;
    if (n.frac.size() > 4) {
        const int first = n.frac[4].unicode() - u'0';
        bool moreAfter = false;
        for (qsizetype k = 5; k < n.frac.size() && !moreAfter; ++k)
            moreAfter = n.frac[k] != u'0';
        // 1.00005 is a tie over the even 10000 and stays; 1.00015 is a tie over the odd 10001 and
        // becomes 10002; 1.000051 is above a tie and becomes 10001. The sign is applied
        // afterwards, so negative amounts round alike.
        if (first > 5 || (first == 5 && (moreAfter || v % 2 != 0)))
            v += 1;
    }
    // Tested again, as scaling and rounding may have passed the limit. The limit is the same for
    // both signs.
    if (v > kMaxUnits)
        return false;
    *units = qint64(n.negative ? -v : v);
    return true;
}

// "12.100" or "12,100": one separator, three digits after it, one to three before (a
// thousands group never starts with 0), nothing else.
bool separatorMayGroupThousands(const Numeral& n)
{
    // "0.100", "1234.500" and "12.10" therefore remain plain decimals.
    return !n.decimal.isNull() && n.group.isNull() && n.frac.size() == 3 && !n.whole.isEmpty()
           && n.whole.size() <= 3 && n.whole.front() != u'0';
}

AmountReading refused(AmountStatus status)
{
    AmountReading r;
    r.status = status;
    return r;
}

// ---- voucher numbers ----

// Digits without their leading zeros, keeping one digit.
QStringView significant(QStringView digits)
{
    // "0012" gives "12" and "0000" gives "0"; an empty view comes back empty.
    qsizetype i = 0;
    while (i < digits.size() - 1 && digits[i] == u'0')
        ++i;
    return digits.mid(i);
}

// The digits must not be longer than width, or the first index would be negative; callers check
// the length first.
QString zeroPadded(QStringView digits, int width)
{
    QString r(width, u'0');
    const qsizetype from = width - digits.size();
    for (qsizetype i = 0; i < digits.size(); ++i)
        r[from + i] = digits[i];
    return r;
}

// A whole number as a spreadsheet writes it with a number format: "7001.0", "7001,00" (a
// separator followed by zeros only) or "7.001", "1,234,567" (thousands groups of three).
// The digits alone, or an empty view when the text is no such number. `buffer` holds them.
QStringView spreadsheetWhole(QStringView t, QString& buffer)
{
    // The result is a view of either the text or buffer, so both have to outlive it.
    if (digitsOnly(t))
        return t;
    const qsizetype points = t.count(u'.'), commas = t.count(u',');
    if (points + commas == 0 || (points > 0 && commas > 0))
        return {};
    const QChar sep = points > 0 ? u'.' : u',';
    const qsizetype at = t.indexOf(sep);
    // "7001.0" gives "7001". "7001.5" is not taken here and then fails as thousands groups, so it
    // is refused, not rounded.
    if (points + commas == 1) {
        const QStringView whole = t.left(at), frac = t.mid(at + 1);
        // Three digits after it are a thousands group ("7.000" is 7000).
        if (frac.size() != 3 && digitsOnly(whole) && digitsOnly(frac) && frac.count(u'0') == frac.size())
            return whole;
    }
    if (!thousandsGroups(t, sep))
        return {};
    buffer.clear();
    for (QChar c : t)
        if (c != sep)
            buffer.append(c);
    // thousandsGroups looked at lengths only, so letters are caught here.
    return digitsOnly(buffer) ? QStringView(buffer) : QStringView();
}

// Refused, the reason naming the text read.
VoucherNumberReading refusedNumber(VoucherNumberStatus status, const char* reason, QStringView text)
{
    VoucherNumberReading r;
    r.status = status;
    r.reason = QLatin1String(reason);
    if (!text.isEmpty())
        r.reason.append(QLatin1String(": ")).append(text);
    return r;
}

}  // namespace

AmountReading readAmount(QStringView text, AmountPolicy policy)
{
    if (text.trimmed().isEmpty())
        return refused(AmountStatus::Empty);
    Numeral n;
    if (!scanNumeral(text, &n))
        return refused(AmountStatus::NotANumber);
    qint64 units = 0;
    if (!numeralUnits(n, &units))
        return refused(AmountStatus::OutOfRange);
    AmountReading r;
    // For "12.100" units is 121000, which is 12.1, while the joined digits give 12100. Both
    // readings are returned and value is not set. At most six digits are involved, so the scaling
    // cannot overflow. Under another policy the separator is read as decimal.
    if (policy == AmountPolicy::File && separatorMayGroupThousands(n)) {
        qint64 thousands = 0;
        for (QChar c : n.whole)
            thousands = thousands * 10 + (c.unicode() - u'0');
        for (QChar c : n.frac)
            thousands = thousands * 10 + (c.unicode() - u'0');
        r.status = AmountStatus::Ambiguous;
        r.valueAsDecimal = Moneda::fromUnits(units);
        r.valueAsThousands = Moneda::fromUnits((n.negative ? -thousands : thousands) * Moneda::Escala);
        r.decimalSeparator = n.decimal;
        return r;
    }
    r.status = AmountStatus::Ok;
    r.value = Moneda::fromUnits(units);
    r.decimalSeparator = n.decimal;
    r.groupSeparator = n.group;
    return r;
}

// Takes an optional sign and the run of digits, points and commas after it: "12,50 USD" gives
// 12,50 with "USD" as rest. A currency sign or parenthesis in front is not part of that run. The
// rest is filled in on a failed reading too, except for a blank text.
AmountReading readLeadingAmount(QStringView text, AmountPolicy policy)
{
    const QStringView t = withoutLeadingBlanks(text);
    if (t.isEmpty())
        return refused(AmountStatus::Empty);
    qsizetype i = 0;
    if (t[0] == u'-' || t[0] == u'+')
        ++i;
    while (i < t.size() && (isDigit(t[i]) || t[i] == u'.' || t[i] == u','))
        ++i;
    AmountReading r = readAmount(t.left(i), policy);
    if (r.status == AmountStatus::Empty)
        r.status = AmountStatus::NotANumber;  // "USD 12": no number where it should start
    r.rest = t.mid(i).trimmed().toString();
    return r;
}

void AmountConvention::observe(QStringView text)
{
    const AmountReading r = readAmount(text, AmountPolicy::File);
    // Ambiguous and unreadable texts teach nothing about the separator.
    if (r.status != AmountStatus::Ok)
        return;
    QChar decimal = r.decimalSeparator;
    // Grouping reveals the decimal separator as the other character: "1.234.567" speaks for the
    // comma.
    if (decimal.isNull() && !r.groupSeparator.isNull())
        decimal = r.groupSeparator == u'.' ? u',' : u'.';
    if (decimal == u'.')
        point_ = true;
    else if (decimal == u',')
        comma_ = true;
}

QChar AmountConvention::decimal() const
{
    // Equal flags mean that nothing was observed or that both separators were; in either case
    // there is no convention and ambiguous amounts stay so.
    if (point_ == comma_)
        return QChar();
    return point_ ? QChar(u'.') : QChar(u',');
}

// Only ambiguous readings are changed. With a decimal comma "12.100" becomes 12100 and its point
// the group separator; with a decimal point it becomes 12.1. A clear "5.25" is kept even where the
// convention is the comma.
AmountReading AmountConvention::decide(AmountReading r) const
{
    const QChar d = decimal();
    if (r.status != AmountStatus::Ambiguous || d.isNull())
        return r;
    const bool asDecimal = r.decimalSeparator == d;
    r.status = AmountStatus::Ok;
    r.value = asDecimal ? r.valueAsDecimal : r.valueAsThousands;
    r.groupSeparator = asDecimal ? QChar() : r.decimalSeparator;
    r.decimalSeparator = asDecimal ? d : QChar();
    r.valueAsDecimal = r.valueAsThousands = Moneda();
    return r;
}

AmountReading AmountConvention::read(QStringView text) const
{
    return decide(readAmount(text, AmountPolicy::File));
}

AmountReading AmountConvention::readLeading(QStringView text) const
{
    return decide(readLeadingAmount(text, AmountPolicy::File));
}

QString amountStatusText(AmountStatus status)
{
    switch (status) {
    case AmountStatus::Ok:
        return QString();
    case AmountStatus::Empty:
        return QStringLiteral("vacio");
    case AmountStatus::NotANumber:
        return QStringLiteral("no es un importe");
    case AmountStatus::OutOfRange:
        return QStringLiteral("fuera de rango");
    case AmountStatus::Ambiguous:
        return QStringLiteral("importe ambiguo: el separador puede ser de miles o decimal");
    }
    // Reached only by a value outside the enumerators.
    return QString();
}

VoucherNumberReading splitVoucherNumber(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return refusedNumber(VoucherNumberStatus::Empty, "numero de comprobante vacio", t);
    QStringView branch, number;
    QString buffer;
    const qsizetype hyphen = t.indexOf(u'-');
    // Split at the first hyphen; a second one stays in number and fails the digit check, so
    // "1-2-3" is refused. In this form separators such as "7.001" are not accepted.
    if (hyphen >= 0) {
        branch = t.left(hyphen).trimmed();
        number = t.mid(hyphen + 1).trimmed();
        if (!digitsOnly(branch) || !digitsOnly(number))
            return refusedNumber(VoucherNumberStatus::NotDigits, "numero de comprobante no numerico", t);
    } else {
        // The last eight digits are the number and what precedes them the branch: "100001234"
        // gives branch "0001" and number "00001234". With eight digits or fewer the branch stays
        // empty.
        const QStringView digits = spreadsheetWhole(t, buffer);
        if (digits.isEmpty())
            return refusedNumber(VoucherNumberStatus::NotDigits, "numero de comprobante no numerico", t);
        // Longer than a number: the branch comes first.
        number = digits.size() > 8 ? digits.right(8) : digits;
        branch = digits.size() > 8 ? digits.left(digits.size() - 8) : QStringView();
    }
    VoucherNumberReading r;
    if (!branch.isEmpty()) {
        // Leading zeros go before the length is judged, so "00012" is a valid branch and becomes
        // "0012".
        const QStringView b = significant(branch);
        if (b.size() > 4)
            return refusedNumber(VoucherNumberStatus::BranchTooLong, "sucursal de mas de 4 digitos", t);
        r.branch = zeroPadded(b, 4);
    }
    const QStringView n = significant(number);
    // Only the hyphen form can get here with more than eight digits.
    if (n.size() > 8)
        return refusedNumber(VoucherNumberStatus::NumberTooLong, "numero de mas de 8 digitos", t);
    r.number = zeroPadded(n, 8);
    r.status = VoucherNumberStatus::Ok;
    return r;
}

VoucherNumberReading readPointOfSale(QStringView text)
{
    QStringView t = text.trimmed();
    if (t.isEmpty())
        return refusedNumber(VoucherNumberStatus::Empty, "punto de venta vacio", t);
    // What follows the hyphen is dropped without being checked: "3-00001234" gives "0003".
    if (const qsizetype hyphen = t.indexOf(u'-'); hyphen >= 0)
        t = t.left(hyphen).trimmed();
    QString buffer;
    t = spreadsheetWhole(t, buffer);
    // Also the case of a text that starts with a hyphen. The message shows the whole text, since t
    // has been cut by now.
    if (t.isEmpty())
        return refusedNumber(VoucherNumberStatus::NotDigits, "punto de venta no numerico", text.trimmed());
    const QStringView s = significant(t);
    if (s.size() > 4)
        return refusedNumber(VoucherNumberStatus::BranchTooLong, "punto de venta de mas de 4 digitos", text.trimmed());
    VoucherNumberReading r;
    r.status = VoucherNumberStatus::Ok;
    r.branch = zeroPadded(s, 4);
    return r;
}

}  // namespace platform
