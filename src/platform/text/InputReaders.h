#pragma once
// Readers of the fields of outside files: amounts, voucher numbers and points of sale.
// Each answers a status instead of guessing, so that the caller can refuse the line with
// a clear reason. They run for every field of every voucher line: no patterns, no lists,
// at most the texts they hand back. Dates are read by platform::regional::parseDate.
#include "platform/util/Moneda.h"

#include <QString>
#include <QStringView>

namespace platform {

// ---- amounts ----

enum class AmountStatus {
    Ok,
    Empty,       // blank text
    NotANumber,  // holds no amount in any accepted form
    OutOfRange,  // a well-formed amount too large for Moneda
    Ambiguous,   // "12.100" under AmountPolicy::CustomFile: thousands or decimals
};

enum class AmountPolicy {
    // One "." or one "," with any number of digits after it is the decimal separator.
    Default,
    // The policy of every text file the program reads: as Default, except that one separator
    // ("." or ",") with exactly three digits after it, one to three before it (not starting
    // with 0) and no other separator ("12.100", "12,100", "-1.500") is Ambiguous: a thousands
    // separator is as likely as a decimal one. AmountConvention decides it by the file's other
    // amounts.
    File,
};

struct AmountReading {
    AmountStatus status = AmountStatus::Empty;
    // Ok: the amount. Any other status: 0.
    Moneda value;
    // Ambiguous: the amount with the point read as the decimal separator (12.100 -> 12.1)
    // and as a thousands separator (12.100 -> 12100); 0 otherwise.
    Moneda valueAsDecimal;
    Moneda valueAsThousands;
    // Ok: the separator read as decimal and the one read as grouping ('.' or ','), null
    // when the text had none. Ambiguous: decimalSeparator is the one separator the text has.
    QChar decimalSeparator;
    QChar groupSeparator;
    // readLeadingAmount: what follows the number, trimmed ("USD" of "100.00 USD").
    QString rest;

    bool ok() const { return status == AmountStatus::Ok; }
};

// The amount of an outside file's field. Accepted: blanks at the ends; a leading "+", "-"
// or "$" in any order (blanks may follow each), a trailing "-" or "+", or parentheses for
// a negative amount; digits, with one "." or "," as the decimal separator; with both, the
// rightmost kind is the decimal separator (once) and the other groups thousands; one kind
// repeated groups thousands. Thousands groups: a first group of one to three digits, then
// groups of exactly three. Leading zeros allowed; beyond four decimals rounded half to
// even. Examples: "1234", "-5", "21701,36", "42877.78", "1.234,56", "1,234.56", "(3,25)",
// "12.5-", "$ 1.500,00", ",5".
AmountReading readAmount(QStringView text, AmountPolicy policy = AmountPolicy::Default);

// The amount a text starts with, as hotel-system exports write them: blanks, an optional
// sign, then digits, "." and ","; whatever follows ("USD", "ARS 12") is not read, and is
// handed back in `rest`. The leading number is read as readAmount reads it. Empty for a blank text, NotANumber when
// the text does not start with a number.
AmountReading readLeadingAmount(QStringView text, AmountPolicy policy = AmountPolicy::Default);

// How one file writes its amounts: which separator is the decimal one, as its unambiguous
// amounts show it ("121,00" and "1.210" say ","; "121.00" and "1,210,000" say "."). A file
// whose amounts show both, or neither, decides nothing.
class AmountConvention {
public:
    // Learns from one amount field of the file (under AmountPolicy::File); blanks, texts that
    // hold no amount and ambiguous amounts teach nothing.
    void observe(QStringView text);
    // The decimal separator the file's amounts agree on; null when they do not decide.
    QChar decimal() const;
    // The field under AmountPolicy::File, an Ambiguous amount read by the file's decimal
    // separator when the file decides it (and left Ambiguous when it does not).
    AmountReading read(QStringView text) const;
    // The leading amount of the field (readLeadingAmount), decided the same way.
    AmountReading readLeading(QStringView text) const;

private:
    AmountReading decide(AmountReading r) const;
    bool point_ = false, comma_ = false;
};

// A short Spanish phrase for a status that is not Ok, for the run's report
// ("no es un importe", "fuera de rango"...).
QString amountStatusText(AmountStatus status);

// ---- voucher numbers and points of sale ----

enum class VoucherNumberStatus {
    Ok,
    Empty,
    NotDigits,      // a part is empty or holds other than digits
    BranchTooLong,  // the branch has more than 4 significant digits
    NumberTooLong,  // the number has more than 8 significant digits
};

struct VoucherNumberReading {
    VoucherNumberStatus status = VoucherNumberStatus::Empty;
    QString branch;  // four digits; empty when the text gives none
    QString number;  // eight digits; empty for a point of sale
    QString reason;  // why it was refused (Spanish, with the text); empty when Ok
    bool ok() const { return status == VoucherNumberStatus::Ok; }
};

// A voucher number as files write it. Blanks at the ends are ignored. A part written as a
// spreadsheet writes a whole number when the list was saved with a number format ("7001.0",
// "7001,00", "7.001", "1,234,567") is read as that whole number; any other separator refuses it.
// - With a hyphen: branch before it, number after it, whatever their lengths
//   ("1-1234" -> 0001 / 00001234); each side digits only (blanks around them allowed).
// - Without one: up to 8 digits are the number alone (branch empty: the caller decides);
//   more are the branch followed by an 8-digit number ("000800000401" -> 0008 / 00000401).
// Leading zeros do not count: a branch of more than 4 significant digits or a number of
// more than 8 is refused, never cut.
VoucherNumberReading splitVoucherNumber(QStringView text);

// A point of sale of the tax site's lists and the hotel exports: digits (or a spreadsheet's
// whole number, as above), at most 4 significant ones, given as
// 4 digits ("3" -> 0003, "00003" -> 0003, "02345" -> 2345; "12345" refused). In the
// cell form "00003-1" the point of sale is the part before the hyphen; what follows it is
// not read. `number` stays empty.
VoucherNumberReading readPointOfSale(QStringView text);

}  // namespace platform
