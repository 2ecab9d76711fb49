#pragma once
// The readers of the values outside files carry: amounts and voucher numbers. Every import
// reader goes through these, so one file's rules are every file's.
#include "platform/util/Moneda.h"

#include <QString>
#include <QStringView>

namespace platform {

enum class AmountStatus { Ok, Empty, NotANumber, OutOfRange, Ambiguous };
enum class AmountPolicy {
    Default,     // as the program reads any amount text
    CustomFile,  // one point and exactly three digits after it may be a thousands point
};
struct Amount {
    AmountStatus status = AmountStatus::Empty;
    Moneda value;
};
Amount readAmount(QStringView text, AmountPolicy policy = AmountPolicy::Default);
// The amount a text starts with: leading blanks, an optional sign, then digits, "." and ",";
// what follows ("100,50 USD") is ignored. Empty when it starts with no digit.
Amount readLeadingAmount(QStringView text);

// A voucher number as branch (4 digits) and number (8 digits).
struct VoucherNumber {
    bool ok = false;
    QString branch;   // "" when the text gives none
    QString number;
    QString reason;   // why it was refused
};
// "0001-1234" splits at the hyphen; without one, up to 8 digits are the number alone and
// more are branch and number (the last 8 digits).
VoucherNumber readVoucherNumber(QStringView text);
// A branch alone: digits, at most 4 of them significant.
VoucherNumber readBranch(QStringView text);
// The tax site's point of sale: a branch, the cell's "-suffix" ("00003-1") ignored.
VoucherNumber readPointOfSale(QStringView text);

}  // namespace platform
