// The readers of outside files' fields: amounts, voucher numbers, points of sale, dates.
#include "platform/core/KtError.h"
#include "platform/text/InputReaders.h"
#include "platform/text/Regional.h"
#include "platform/util/LibFunciones.h"

#include <QObject>
#include <QTest>

using platform::AmountPolicy;
using platform::AmountStatus;
using platform::VoucherNumberStatus;

// Lets the two enums travel through the test tables, where addColumn and QFETCH handle values by
// their meta type.
Q_DECLARE_METATYPE(AmountStatus)
Q_DECLARE_METATYPE(VoucherNumberStatus)

namespace {

// What the general amount reading answers for a text, as a status and an amount.
AmountStatus generalReading(const QString& text, Moneda* value)
{
    // Stays false unless the conversion recognises a number. If the conversion throws, the
    // assignment never happens and the caller's amount keeps its earlier value.
    bool isNumber = false;
    try {
        *value = LibFunciones::TextoAMoneda(text, &isNumber);
    } catch (const KtError&) {
        // A KtError is taken to mean a number too large for Moneda; text that is no number is
        // reported through the flag instead.
        return AmountStatus::OutOfRange;
    }
    if (isNumber)
        return AmountStatus::Ok;
    // The general reading has one answer for blank and for wrong text, so the two are told apart
    // here to match the reader's statuses.
    return text.trimmed().isEmpty() ? AmountStatus::Empty : AmountStatus::NotANumber;
}

// Every text of `alphabet` up to `maxLength` characters.
QStringList allTexts(const QString& alphabet, int maxLength)
{
    // Starts with the empty text, which is part of the result. For "ab" and 2 the list is: empty,
    // a, b, aa, ab, ba, bb.
    QStringList texts{QString()};
    QStringList last{QString()};
    for (int len = 1; len <= maxLength; ++len) {
        // Each text of the new length is one of the previous length plus one character, so only
        // the last generation is kept for extending. The total grows as a power of the alphabet's
        // size; raise maxLength with care.
        QStringList next;
        next.reserve(last.size() * alphabet.size());
        for (const QString& t : last)
            for (QChar c : alphabet)
                next << t + c;
        texts << next;
        last = next;
    }
    return texts;
}

}  // namespace

// Table-driven tests: each "_data" slot fills the rows for the slot of the same name, which runs
// once per row. Amounts come first, from single fields to the convention of a whole file, then
// voucher numbers and points of sale, then dates. Most rows differ from a neighbour in one detail,
// so a pair of rows marks where a rule changes.
class TestInputReaders : public QObject {
    Q_OBJECT
private slots:
    // ---- amounts ----

    void amounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("customFile");
        QTest::addColumn<AmountStatus>("status");
        QTest::addColumn<QString>("value");        // Ok
        QTest::addColumn<QString>("asDecimal");    // Ambiguous
        QTest::addColumn<QString>("asThousands");  // Ambiguous
        // The amounts not expected are "0", the text of a default Moneda, because amounts()
        // compares all three values in every row. The last argument switches from the default
        // policy to the custom-file one.
        const auto ok = [](const char* name, const char* text, const char* value, bool custom = false) {
            QTest::newRow(name) << QString::fromUtf8(text) << custom << AmountStatus::Ok << QString::fromLatin1(value)
                                << "0" << "0";
        };
        // A refused text must leave all three amounts at zero, so a caller that overlooks the
        // status gets no half-read number.
        const auto no = [](const char* name, const char* text, AmountStatus status, bool custom = false) {
            QTest::newRow(name) << QString::fromUtf8(text) << custom << status << "0" << "0" << "0";
        };
        // Ambiguity arises only under the custom-file policy, hence the fixed true. The main value
        // stays zero and the two candidate readings are given instead.
        const auto ambiguous = [](const char* name, const char* text, const char* dec, const char* thou) {
            QTest::newRow(name) << QString::fromUtf8(text) << true << AmountStatus::Ambiguous << "0"
                                << QString::fromLatin1(dec) << QString::fromLatin1(thou);
        };
        // The forms files use.
        ok("whole", "1234", "1234");
        ok("negative", "-5", "-5");
        ok("decimal comma", "21701,36", "21701.36");
        ok("decimal point", "42877.78", "42877.78");
        // When both separators appear, the last one is the decimal: in "1.234,56" the point groups
        // and the comma starts the decimals. The next row is the mirror case.
        ok("thousands point, decimal comma", "1.234,56", "1234.56");
        ok("thousands comma, decimal point", "1,234.56", "1234.56");
        // A separator that appears twice cannot be a decimal one, so both points group thousands.
        ok("repeated points group", "1.234.567", "1234567");
        ok("parentheses", "(3,25)", "-3.25");
        ok("trailing minus", "12.5-", "-12.5");
        ok("currency sign", "$ 1.500,00", "1500");
        ok("blanks around", " \t42.10 ", "42.1");
        ok("leading separator", ",5", "0.5");
        ok("leading zeros", "0001", "1");
        // Four decimals are kept. 0.00005 lies halfway between 0 and 0.0001, and the tie goes to
        // the even last digit, 0.
        ok("five decimals, half to even down", "0.00005", "0");
        // Halfway between 0.0001 and 0.0002; the even digit is 2, so this tie goes up.
        ok("five decimals, half to even up", "0.00015", "0.0002");
        // Just past the half, so it is no tie and rounds up to 0.0001.
        ok("a half and more", "0.000051", "0.0001");
        // Refusals.
        no("empty", "", AmountStatus::Empty);
        no("blank", "  \t ", AmountStatus::Empty);
        no("word", "abc", AmountStatus::NotANumber);
        no("number and word", "12abc", AmountStatus::NotANumber);
        no("blank inside", "12 34", AmountStatus::NotANumber);
        // Each group after the first needs exactly three digits. This row and the next break that
        // rule, with groups of one digit and a last group of two.
        no("groups of one", "1,2,3", AmountStatus::NotANumber);
        no("short last group", "1.234.56", AmountStatus::NotANumber);
        no("two decimal points", "1,234.5.6", AmountStatus::NotANumber);
        no("only a sign", "-", AmountStatus::NotANumber);
        no("empty parentheses", "( )", AmountStatus::NotANumber);
        no("scientific", "2,01235E+10", AmountStatus::NotANumber);
        // The limits of an amount.
        ok("largest", "922337203685477.5807", "922337203685477.5807");
        ok("most negative", "-922.337.203.685.477,5807", "-922337203685477.5807");
        // The digits past the fourth decimal, 4999, are below half, so the amount falls back to
        // ...5807 and still fits.
        ok("rounded down to the largest", "922337203685477,58074999", "922337203685477.5807");
        no("one unit more", "922337203685477.5808", AmountStatus::OutOfRange);
        // The tie between ...5807 and ...5808 goes to the even 8, one unit above the largest
        // amount. The range therefore has to be checked after rounding, not before.
        no("rounded half to even past the largest", "922.337.203.685.477,58075", AmountStatus::OutOfRange);
        no("twenty digits", "99999999999999999999", AmountStatus::OutOfRange);
        no("twenty digits negative", "-99999999999999999999", AmountStatus::OutOfRange);
        // A point and three digits: one reading under the default, none chosen for custom files.
        ok("default: point and three digits is decimal", "12.100", "12.1");
        // "12.100" may be 12.1 or twelve thousand one hundred. The file policy reports both
        // readings and picks neither, while the default policy in the row above takes the decimal
        // one.
        ambiguous("custom: 12.100", "12.100", "12.1", "12100");
        ambiguous("custom: 15.000", "15.000", "15", "15000");
        ambiguous("custom: 2.000", "2.000", "2", "2000");
        ambiguous("custom: -1.500", "-1.500", "-1.5", "-1500");
        // The sign of the parentheses applies to both candidate readings.
        ambiguous("custom: parentheses", "(999.999)", "-999.999", "-999999");
        ambiguous("custom: currency sign", "$ 1.500", "1.5", "1500");
        // From here on, rows that miss one condition for ambiguity: a single separator, exactly
        // three digits after it, and one to three digits before it that do not start with zero.
        ok("custom: two decimals", "12.10", "12.1", true);
        ok("custom: four decimals", "12.1000", "12.1", true);
        // A thousands group has at most three digits in front, so with four the point can only be
        // decimal.
        ok("custom: four digits before", "1234.500", "1234.5", true);
        // No one writes thousands with a leading zero, so "0.500" is decimal; the same goes for
        // "012.100" below.
        ok("custom: zero before", "0.500", "0.5", true);
        ok("custom: leading zero before", "012.100", "12.1", true);
        ok("custom: nothing before", ".100", "0.1", true);
        ambiguous("custom: comma and three digits", "12,100", "12.1", "12100");
        ok("custom: comma and two digits", "12,10", "12.1", true);
        ok("custom: two points group", "1.234.567", "1234567", true);
        // The comma comes last and takes the decimal role, which leaves the point of "12.100" as a
        // group separator: 12100.5.
        ok("custom: point and comma", "12.100,5", "12100.5", true);
        no("custom: word", "x12.100", AmountStatus::NotANumber, true);
    }
    void amounts()
    {
        QFETCH(QString, text);
        QFETCH(bool, customFile);
        QFETCH(AmountStatus, status);
        QFETCH(QString, value);
        QFETCH(QString, asDecimal);
        QFETCH(QString, asThousands);
        const platform::AmountReading r =
            platform::readAmount(text, customFile ? AmountPolicy::File : AmountPolicy::Default);
        QCOMPARE(r.status, status);
        // Compared in refused rows as well, where the expected text is "0".
        QCOMPARE(r.value.toString(), value);
        QCOMPARE(r.valueAsDecimal.toString(), asDecimal);
        QCOMPARE(r.valueAsThousands.toString(), asThousands);
        QCOMPARE(r.ok(), status == AmountStatus::Ok);
        // The status has an explanatory text exactly when the reading is not Ok.
        QCOMPARE(platform::amountStatusText(r.status).isEmpty(), status == AmountStatus::Ok);
    }

    // The separators an amount showed, from which a caller can tell a file's convention.
    void amountSeparators_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("group");
        QTest::newRow("comma decimal, point groups") << "1.234,56" << "," << ".";
        QTest::newRow("point decimal, comma groups") << "1,234.56" << "." << ",";
        QTest::newRow("point decimal") << "42877.78" << "." << "";
        // Repeated points prove grouping but say nothing direct about the decimal separator, so
        // that one stays unset.
        QTest::newRow("points group") << "1.234.567" << "" << ".";
        QTest::newRow("none") << "1234" << "" << "";
    }
    void amountSeparators()
    {
        QFETCH(QString, text);
        QFETCH(QString, decimal);
        QFETCH(QString, group);
        const platform::AmountReading r = platform::readAmount(text, AmountPolicy::File);
        QVERIFY(r.ok());
        // An unset separator is a null QChar. Turned straight into a QString it would be one
        // character long and differ from the empty text expected, so it is mapped first.
        QCOMPARE(r.decimalSeparator.isNull() ? QString() : QString(r.decimalSeparator), decimal);
        QCOMPARE(r.groupSeparator.isNull() ? QString() : QString(r.groupSeparator), group);
    }

    // Under the default policy the reader accepts exactly what the general amount reading
    // accepts, with the same amount; under the custom-file policy it only sets aside the
    // ambiguous ones, whose decimal reading is the general one. Every short text of signs,
    // separators and digits, then longer ones of digits and separators only.
    void amountsAsTheGeneralReading()
    {
        // Twelve characters up to length 5 give 271,453 texts, the empty one included.
        QStringList texts = allTexts(QStringLiteral("059.,-+$() a"), 5);
        // Four characters up to length 9 give another 349,525, long enough for several groups in
        // one text, such as "1.000.000".
        texts << allTexts(QStringLiteral("10.,"), 9);
        // Limits that the short texts cannot reach: the largest amount, values that round to
        // either side of it, and a long run of leading zeros that is still only 1.5.
        texts << QStringLiteral("922337203685477.5807") << QStringLiteral("922337203685477.5808")
              << QStringLiteral("-922.337.203.685.477,58075") << QStringLiteral("922,337,203,685,477.58074")
              << QStringLiteral("(922337203685477.58075)") << QStringLiteral("$ 99999999999999999999-")
              << QStringLiteral("000000000000000000000000000001,5");
        // Counts the ambiguous texts so that the check after the loop fails if the file policy
        // never set one aside; without it, the ambiguous branch might go untested.
        int ambiguous = 0;
        for (const QString& text : std::as_const(texts)) {
            // Declared inside the loop so that each text starts from zero and no amount carries
            // over from the one before.
            Moneda expected;
            const AmountStatus general = generalReading(text, &expected);
            const platform::AmountReading d = platform::readAmount(text);
            // When the general reading refuses a text, the reader must refuse it with the same
            // status and also leave a zero amount.
            if (d.status != general || d.value != (general == AmountStatus::Ok ? expected : Moneda()))
                QFAIL(qPrintable(QStringLiteral("\"%1\": %2 %3, general %4 %5")
                                     .arg(text)
                                     .arg(int(d.status))
                                     .arg(d.value.toString())
                                     .arg(int(general))
                                     .arg(expected.toString())));
            const platform::AmountReading c = platform::readAmount(text, AmountPolicy::File);
            if (c.status == AmountStatus::Ambiguous) {
                ++ambiguous;
                // A text may be ambiguous only if the general reading accepts it, and its decimal
                // candidate must be that same amount.
                QVERIFY2(general == AmountStatus::Ok && c.valueAsDecimal == expected, qPrintable(text));
            } else {
                // Any text that is not ambiguous must read alike under both policies, refusals
                // included.
                QVERIFY2(c.status == d.status && c.value == d.value, qPrintable(text));
            }
        }
        QVERIFY(ambiguous > 0);
    }

    // Hotel exports: the number a field starts with.
    void leadingAmounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("customFile");
        QTest::addColumn<AmountStatus>("status");
        QTest::addColumn<QString>("value");
        // Leading blanks are skipped and the number runs up to the first character that cannot
        // belong to it, here the blank before USD.
        QTest::newRow("currency after") << " 1.234,56 USD" << false << AmountStatus::Ok << "1234.56";
        QTest::newRow("currency joined") << "-5USD" << false << AmountStatus::Ok << "-5";
        QTest::newRow("plus sign") << "+7,5 ARS" << false << AmountStatus::Ok << "7.5";
        QTest::newRow("number alone") << "12" << false << AmountStatus::Ok << "12";
        // Here a hyphen after the digits stops the number, whereas readAmount takes the one in
        // "12.5-" as a minus sign.
        QTest::newRow("a hyphen ends it") << "12-3" << false << AmountStatus::Ok << "12";
        QTest::newRow("empty") << "" << false << AmountStatus::Empty << "0";
        QTest::newRow("blank") << "   " << false << AmountStatus::Empty << "0";
        QTest::newRow("currency before") << "USD 5" << false << AmountStatus::NotANumber << "0";
        QTest::newRow("sign alone") << "- USD" << false << AmountStatus::NotANumber << "0";
        // Unlike readAmount, which reads parentheses as a negative amount, this reader refuses a
        // field that opens with one.
        QTest::newRow("parentheses are not read") << "(5)" << false << AmountStatus::NotANumber << "0";
        // The whole run "1,2,3" is judged, and its bad grouping refuses the field; the reader does
        // not fall back to the leading 1.
        QTest::newRow("bad grouping") << "1,2,3 x" << false << AmountStatus::NotANumber << "0";
        QTest::newRow("too large") << "99999999999999999999 USD" << false << AmountStatus::OutOfRange << "0";
        // The policy works here as for whole fields: "12.100" is ambiguous for a custom file and
        // 12.1 by default.
        QTest::newRow("custom: point and three digits") << "12.100 ARS" << true << AmountStatus::Ambiguous << "0";
        QTest::newRow("default: point and three digits") << "12.100 ARS" << false << AmountStatus::Ok << "12.1";
    }
    void leadingAmounts()
    {
        QFETCH(QString, text);
        QFETCH(bool, customFile);
        QFETCH(AmountStatus, status);
        QFETCH(QString, value);
        const platform::AmountReading r =
            platform::readLeadingAmount(text, customFile ? AmountPolicy::File : AmountPolicy::Default);
        QCOMPARE(r.status, status);
        QCOMPARE(r.value.toString(), value);
    }

    // A file's ambiguous amounts read by what its other amounts show: one table for every
    // text file the program reads.
    void convention_data()
    {
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<QString>("text");
        QTest::addColumn<AmountStatus>("status");
        QTest::addColumn<QString>("value");
        // Two digits after the comma in "121,00" show that the comma is decimal. The point must
        // then group, and "12.100" becomes 12100.
        QTest::newRow("comma decimals: point groups") << QStringList{"121,00", "21,50"} << "12.100" << AmountStatus::Ok
                                                      << "12100";
        QTest::newRow("comma decimals: comma decimal") << QStringList{"121,00"} << "12,100" << AmountStatus::Ok << "12.1";
        QTest::newRow("point decimals: point decimal") << QStringList{"121.00"} << "1.050" << AmountStatus::Ok << "1.05";
        // The reverse case: "121.00" makes the point decimal, so the comma in "12,100" groups.
        QTest::newRow("point decimals: comma groups") << QStringList{"121.00"} << "12,100" << AmountStatus::Ok << "12100";
        // No decimals were seen, but repeated points can only group, which leaves the comma as the
        // decimal separator: "1.050" is 1050.
        QTest::newRow("point groups say comma") << QStringList{"1.234.567"} << "1.050" << AmountStatus::Ok << "1050";
        QTest::newRow("whole amounts decide nothing") << QStringList{"121", "0", ""} << "12.100"
                                                      << AmountStatus::Ambiguous << "0";
        // One amount speaks for each convention. The contradiction cancels both, whatever the
        // order, and the text stays ambiguous.
        QTest::newRow("both conventions decide nothing") << QStringList{"121,00", "121.00"} << "12.100"
                                                         << AmountStatus::Ambiguous << "0";
        // Amounts that are ambiguous themselves are no evidence, or one guess would decide the
        // next.
        QTest::newRow("ambiguous ones decide nothing") << QStringList{"1.500", "2,000"} << "12.100"
                                                       << AmountStatus::Ambiguous << "0";
        QTest::newRow("no file at all") << QStringList{} << "12.100" << AmountStatus::Ambiguous << "0";
        // The convention settles only ambiguous texts. "42.5" has one possible reading and keeps
        // it, even in a file with decimal commas.
        QTest::newRow("plain amounts as they stand") << QStringList{"121,00"} << "42.5" << AmountStatus::Ok << "42.5";
    }
    void convention()
    {
        QFETCH(QStringList, others);
        QFETCH(QString, text);
        QFETCH(AmountStatus, status);
        QFETCH(QString, value);
        // A fresh convention for each row. Every other amount is observed before the text is read,
        // since the answer depends on what has been seen so far.
        platform::AmountConvention c;
        for (const QString& o : others)
            c.observe(o);
        const platform::AmountReading r = c.read(text);
        QCOMPARE(r.status, status);
        QCOMPARE(r.value.toString(), value);
        // The leading amount of a hotel field reads the same way.
        const platform::AmountReading l = c.readLeading(text + QStringLiteral(" USD"));
        // The same status and amount are expected with a currency behind the number, so both ways
        // of reading must consult the same evidence.
        QCOMPARE(l.status, status);
        QCOMPARE(l.value.toString(), value);
    }

    // ---- voucher numbers ----

    void voucherNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<VoucherNumberStatus>("status");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("number");
        // Accepted parts come back padded with zeros, the branch to four digits and the number to
        // eight. An empty branch means the text gave none.
        const auto ok = [](const char* name, const char* text, const char* branch, const char* number) {
            QTest::newRow(name) << QString::fromLatin1(text) << VoucherNumberStatus::Ok << QString::fromLatin1(branch)
                                << QString::fromLatin1(number);
        };
        // A refusal returns neither part, even if one of them was readable.
        const auto no = [](const char* name, const char* text, VoucherNumberStatus status) {
            QTest::newRow(name) << QString::fromLatin1(text) << status << QString() << QString();
        };
        // With a hyphen: split there whatever the lengths.
        ok("branch and number", "0001-1234", "0001", "00001234");
        ok("short branch", "1-1234", "0001", "00001234");
        ok("full lengths", "0002-00001234", "0002", "00001234");
        ok("blanks around the parts", " 0001 - 00001234 ", "0001", "00001234");
        // Length is judged without surplus leading zeros: "00001" fits as 0001, while "12345"
        // below has five significant digits and is refused.
        ok("branch with a fifth zero", "00001-1", "0001", "00000001");
        ok("number with extra zeros", "0001-000000001234", "0001", "00001234");
        no("branch of five digits", "12345-1", VoucherNumberStatus::BranchTooLong);
        no("number of nine digits", "0001-123456789", VoucherNumberStatus::NumberTooLong);
        no("letter in the number", "0001-12A4", VoucherNumberStatus::NotDigits);
        no("letter in the branch", "A001-1", VoucherNumberStatus::NotDigits);
        // The hyphen is a separator here, never a minus sign, so the part before it is missing and
        // the text is refused.
        no("no branch", "-1234", VoucherNumberStatus::NotDigits);
        no("no number", "0001-", VoucherNumberStatus::NotDigits);
        no("two hyphens", "0001-0000-1234", VoucherNumberStatus::NotDigits);
        // Without one: the number alone, or the branch before the last eight digits.
        ok("number alone", "1234", "", "00001234");
        ok("eight digits", "12345678", "", "12345678");
        ok("zero", "0", "", "00000000");
        // Twelve digits split from the right: the last eight, 00000401, are the number and the
        // 0008 before them is the branch.
        ok("branch 8, number 401", "000800000401", "0008", "00000401");
        ok("branch 8, number 402", "000800000402", "0008", "00000402");
        // One digit more than a number holds: the last eight are 23456789 and the remaining 1
        // becomes branch 0001.
        ok("nine digits", "123456789", "0001", "23456789");
        // The leading digits are a branch even when all are zero, unlike the short texts above,
        // which leave it empty.
        ok("zero branch", "000000001234", "0000", "00001234");
        ok("four-digit branch", "123456789012", "1234", "56789012");
        ok("branch with extra zeros", "0000123456789012", "1234", "56789012");
        // Taking the last eight digits leaves 12345 in front, which does not fit in four.
        no("five-digit branch", "1234567890123", VoucherNumberStatus::BranchTooLong);
        no("blank inside", "12 34", VoucherNumberStatus::NotDigits);
        no("sign", "+123", VoucherNumberStatus::NotDigits);
        // A spreadsheet's whole number: decimals of zeros, or thousands groups.
        ok("zero decimal", "7001.0", "", "00007001");
        ok("zero decimals, comma", "7001,00", "", "00007001");
        ok("thousands point", "7.001", "", "00007001");
        ok("thousands comma", "7,001", "", "00007001");
        ok("thousands groups", "1.234.567", "", "01234567");
        // Exactly three digits after the separator make a group even when all are zeros, so this
        // is 7000 and not 7. Two zeros, as in "7001,00", are decimals and are dropped.
        ok("three zeros are a group", "7.000", "", "00007000");
        // Decimals other than zeros cannot belong to a whole number, and they are refused rather
        // than cut off.
        no("decimals", "7001.5", VoucherNumberStatus::NotDigits);
        no("short group", "1.23", VoucherNumberStatus::NotDigits);
        no("both separators", "1.234,0", VoucherNumberStatus::NotDigits);
        no("other script digits", "\xd9\xa3", VoucherNumberStatus::NotDigits);
        no("empty", "", VoucherNumberStatus::Empty);
        no("blank", "   ", VoucherNumberStatus::Empty);
    }
    void voucherNumbers()
    {
        QFETCH(QString, text);
        QFETCH(VoucherNumberStatus, status);
        QFETCH(QString, branch);
        QFETCH(QString, number);
        const platform::VoucherNumberReading r = platform::splitVoucherNumber(text);
        QCOMPARE(r.status, status);
        QCOMPARE(r.branch, branch);
        QCOMPARE(r.number, number);
        QCOMPARE(r.ok(), status == VoucherNumberStatus::Ok);
        // A refusal says why and which text.
        QCOMPARE(r.reason.isEmpty(), r.ok());
        // A blank text has nothing to quote, so only the other refusals must name the text,
        // without its outer blanks.
        if (!r.ok() && !text.trimmed().isEmpty())
            QVERIFY2(r.reason.contains(text.trimmed()), qPrintable(r.reason));
    }

    void pointsOfSale_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<VoucherNumberStatus>("status");
        QTest::addColumn<QString>("branch");
        QTest::newRow("one digit") << "3" << VoucherNumberStatus::Ok << "0003";
        QTest::newRow("four digits") << "1234" << VoucherNumberStatus::Ok << "1234";
        QTest::newRow("zero") << "0" << VoucherNumberStatus::Ok << "0000";
        // Surplus leading zeros are dropped before the length is judged: 00003 fits as 0003, while
        // 12345 below cannot be shortened.
        QTest::newRow("five, leading zeros") << "00003" << VoucherNumberStatus::Ok << "0003";
        QTest::newRow("five, one leading zero") << "02345" << VoucherNumberStatus::Ok << "2345";
        QTest::newRow("five significant") << "12345" << VoucherNumberStatus::BranchTooLong << "";
        QTest::newRow("six, leading zeros") << "000003" << VoucherNumberStatus::Ok << "0003";
        // In the form with a hyphen the point of sale is the part before it. What follows is not
        // returned, as the check for an empty number confirms.
        QTest::newRow("cell form") << "00003-1" << VoucherNumberStatus::Ok << "0003";
        QTest::newRow("cell form, blanks") << " 00003-1 " << VoucherNumberStatus::Ok << "0003";
        QTest::newRow("cell form, four digits") << "0003-1" << VoucherNumberStatus::Ok << "0003";
        QTest::newRow("cell form, one digit") << "3-1" << VoucherNumberStatus::Ok << "0003";
        QTest::newRow("cell form, five significant") << "12345-1" << VoucherNumberStatus::BranchTooLong << "";
        QTest::newRow("nothing before the hyphen") << "-1" << VoucherNumberStatus::NotDigits << "";
        QTest::newRow("letter") << "A1" << VoucherNumberStatus::NotDigits << "";
        QTest::newRow("spreadsheet decimal") << "12.0" << VoucherNumberStatus::Ok << "0012";
        // The point groups thousands, which makes 12345, five significant digits. Read as a
        // decimal it would have been refused as NotDigits instead.
        QTest::newRow("spreadsheet thousands") << "12.345" << VoucherNumberStatus::BranchTooLong << "";
        QTest::newRow("decimals") << "12.5" << VoucherNumberStatus::NotDigits << "";
        QTest::newRow("empty") << "" << VoucherNumberStatus::Empty << "";
    }
    void pointsOfSale()
    {
        QFETCH(QString, text);
        QFETCH(VoucherNumberStatus, status);
        QFETCH(QString, branch);
        const platform::VoucherNumberReading r = platform::readPointOfSale(text);
        QCOMPARE(r.status, status);
        QCOMPARE(r.branch, branch);
        QVERIFY(r.number.isEmpty());
        QCOMPARE(r.reason.isEmpty(), r.ok());
    }

    // ---- dates ----

    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        // Day and month are both below 13, so reading them in the wrong order would give 3 May and
        // fail the rows that expect this date.
        const QDate mar5(2024, 3, 5);
        QTest::newRow("points") << "05.03.2024" << mar5;
        QTest::newRow("slashes, one digit") << "5/3/2024" << mar5;
        QTest::newRow("slashes") << "05/03/2024" << mar5;
        QTest::newRow("hyphens") << "05-03-2024" << mar5;
        QTest::newRow("iso") << "2024-03-05" << mar5;
        QTest::newRow("iso, one digit") << "2024-3-5" << mar5;
        // A time after the date is accepted but does not affect the result. It must still be
        // valid: hour 25 further down refuses the whole text.
        QTest::newRow("iso with time") << "2024-03-05 10:00:00" << mar5;
        QTest::newRow("iso with T") << "2024-03-05T10:00:00" << mar5;
        QTest::newRow("with hours and minutes") << "05.03.2024 10:00" << mar5;
        QTest::newRow("with p.m.") << "5/3/24 10:00 p.m." << mar5;
        QTest::newRow("compact") << "20240305" << mar5;
        QTest::newRow("blanks around") << " \t05/03/2024  " << mar5;
        QTest::newRow("leap day") << "29/02/2024" << QDate(2024, 2, 29);
        QTest::newRow("two-digit year 24") << "05/03/24" << mar5;
        // Two-digit years turn at 50: 49 is read as 2049, and 50 in the next row as 1950.
        QTest::newRow("two-digit year 49") << "05-03-49" << QDate(2049, 3, 5);
        QTest::newRow("two-digit year 50") << "05.03.50" << QDate(1950, 3, 5);
        QTest::newRow("two-digit year 00") << "1/1/00" << QDate(2000, 1, 1);
        // An invalid QDate stands for a refusal. Days that do not exist are refused, not carried
        // over into the next month.
        QTest::newRow("april 31") << "31/04/2024" << QDate();
        // The day always comes first in this form. The text is not retried as 13 April, since such
        // a retry would hide swapped fields.
        QTest::newRow("month 13") << "4/13/2024" << QDate();
        QTest::newRow("no leap day") << "29/02/2023" << QDate();
        QTest::newRow("compact, no day") << "20240230" << QDate();
        // The compact form must stand alone: with a time behind it the text is refused, unlike the
        // forms with separators.
        QTest::newRow("compact with time") << "20240305 10:00" << QDate();
        QTest::newRow("invalid time") << "2024-03-05 25:00:00" << QDate();
        QTest::newRow("text after") << "05/03/2024 abc" << QDate();
        QTest::newRow("text joined") << "05/03/2024abc" << QDate();
        QTest::newRow("iso, text after") << "2024-03-05 x" << QDate();
        QTest::newRow("mixed separators") << "05/03-2024" << QDate();
        QTest::newRow("three-digit year") << "05/03/202" << QDate();
        // Year first is accepted with hyphens only.
        QTest::newRow("year first with slashes") << "2024/03/05" << QDate();
        QTest::newRow("nine digits") << "202403051" << QDate();
        QTest::newRow("word") << "hoy" << QDate();
        QTest::newRow("empty") << "" << QDate();
        QTest::newRow("blank") << "  " << QDate();
    }
    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        // Checked for refused texts too: the invalid date expected there must come back from both
        // readers.
        QCOMPARE(platform::regional::parseDate(text), date);
        // The date-and-time reader agrees on the day.
        QCOMPARE(platform::regional::parseDateTime(text).date(), date);
    }
};

// Runs the tests with a core application only, so no display is needed. The moc file is included
// below because the Q_OBJECT class lives in this source file and not in a header.
QTEST_GUILESS_MAIN(TestInputReaders)
#include "tst_inputreaders.moc"
