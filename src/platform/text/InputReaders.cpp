#include "platform/text/InputReaders.h"

#include "platform/core/KtError.h"
#include "platform/util/LibFunciones.h"

namespace platform {

namespace {

bool allDigits(QStringView t)
{
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// The digits without their leading zeros ("0" for all zeros).
QStringView significant(QStringView t)
{
    qsizetype i = 0;
    while (i < t.size() - 1 && t[i] == u'0')
        ++i;
    return t.mid(i);
}

QString padded(QStringView digits, int width)
{
    const QStringView s = significant(digits);
    return s.size() < width ? QString(width - s.size(), u'0') + s.toString() : s.toString();
}

}  // namespace

Amount readAmount(QStringView text, AmountPolicy policy)
{
    Amount a;
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return a;
    if (policy == AmountPolicy::CustomFile) {
        const qsizetype point = t.indexOf(u'.');
        if (point >= 0 && t.indexOf(u'.', point + 1) < 0 && t.indexOf(u',') < 0 && t.size() - point - 1 == 3
            && allDigits(t.mid(point + 1)) && point > 0) {
            a.status = AmountStatus::Ambiguous;
            return a;
        }
    }
    bool number = false;
    try {
        a.value = LibFunciones::TextoAMoneda(t.toString(), &number);
    } catch (const KtError&) {
        a.status = AmountStatus::OutOfRange;
        return a;
    }
    a.status = number ? AmountStatus::Ok : AmountStatus::NotANumber;
    if (!number)
        a.value = Moneda();
    return a;
}

Amount readLeadingAmount(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i].isSpace())
        ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    while (i < n && ((text[i] >= u'0' && text[i] <= u'9') || text[i] == u'.' || text[i] == u','))
        ++i;
    Amount a = readAmount(text.mid(start, i - start));
    if (a.status == AmountStatus::NotANumber) {
        a.status = AmountStatus::Empty;
        a.value = Moneda();
    }
    return a;
}

VoucherNumber readBranch(QStringView text)
{
    VoucherNumber v;
    const QStringView t = text.trimmed();
    if (!allDigits(t)) {
        v.reason = QStringLiteral("no es un numero");
        return v;
    }
    if (significant(t).size() > 4) {
        v.reason = QStringLiteral("de mas de 4 digitos");
        return v;
    }
    v.ok = true;
    v.branch = padded(t, 4);
    return v;
}

VoucherNumber readVoucherNumber(QStringView text)
{
    VoucherNumber v;
    const QStringView t = text.trimmed();
    const qsizetype hyphen = t.indexOf(u'-');
    QStringView branch, number;
    if (hyphen >= 0) {
        branch = t.left(hyphen).trimmed();
        number = t.mid(hyphen + 1).trimmed();
        if (!allDigits(branch) || !allDigits(number)) {
            v.reason = QStringLiteral("no es un numero");
            return v;
        }
    } else {
        if (!allDigits(t)) {
            v.reason = QStringLiteral("no es un numero");
            return v;
        }
        if (t.size() > 8) {
            branch = t.left(t.size() - 8);
            number = t.right(8);
            // A number padded with zeros to a few more digits names no branch.
            if (t.size() <= 11 && significant(branch) == u"0")
                branch = QStringView();
        } else {
            number = t;
        }
    }
    if (significant(branch).size() > 4 && !branch.isEmpty()) {
        v.reason = QStringLiteral("con sucursal de mas de 4 digitos");
        return v;
    }
    if (significant(number).size() > 8) {
        v.reason = QStringLiteral("con numero de mas de 8 digitos");
        return v;
    }
    v.ok = true;
    v.branch = branch.isEmpty() ? QString() : padded(branch, 4);
    v.number = padded(number, 8);
    return v;
}

}  // namespace platform

namespace platform {

VoucherNumber readPointOfSale(QStringView text)
{
    const qsizetype hyphen = text.indexOf(u'-');
    return readBranch(hyphen > 0 ? text.left(hyphen) : text);
}

}  // namespace platform
