/*
 * Checks how values become SQL literals, how column type codes are sorted into kinds, and how
 * table and file names are taken apart. The kind passed to SQLValue steers the result: an
 * apostrophe quotes the value, "@" writes a number, and an empty or other kind writes it bare.
 * Accepted and refused values have separate tables, since a refusal is a KtError and not a text.
 * The checks compare strings and flags and need no database.
 */
#include "data/ModSqlLiterales.h"
#include "platform/core/KtError.h"
#include "platform/util/Moneda.h"

#include <QDate>
#include <QTest>

class TestLiterales : public QObject {
    Q_OBJECT
private slots:
    void sqlValue_data()
    {
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("apostrophe doubled") << QVariant(QStringLiteral("O'Brien")) << "'" << "'O''Brien'";
        // Each of the two apostrophes is doubled, which makes four, and the enclosing pair brings
        // it to six.
        QTest::newRow("two apostrophes") << QVariant(QStringLiteral("''")) << "'" << "''''''";
        // In Qt 6 a QVariant holding a null QString is not itself null, so this is empty text. The
        // typed null row further down is built from a type without a value and gives NULL.
        QTest::newRow("empty text") << QVariant(QString()) << "'" << "''";
        QTest::newRow("plain text") << QVariant(QStringLiteral("ABC")) << "'" << "'ABC'";
        QTest::newRow("null text") << QVariant() << "'" << "NULL";
        // A missing number is written as 0, while the quoted and bare kinds write NULL.
        QTest::newRow("null number") << QVariant() << "@" << "0";
        QTest::newRow("null bare") << QVariant() << "" << "NULL";
        QTest::newRow("typed null text") << QVariant(QMetaType::fromType<QString>()) << "'" << "NULL";
        QTest::newRow("number point") << QVariant(QStringLiteral("1234.5")) << "@" << "1234.5";
        QTest::newRow("number comma") << QVariant(QStringLiteral("1234,50")) << "@" << "1234.5";
        // The comma after the point marks the decimals and the point is dropped as a thousands
        // separator; the trailing zero goes too.
        QTest::newRow("number thousands") << QVariant(QStringLiteral("1.234,50")) << "@" << "1234.5";
        QTest::newRow("negative") << QVariant(QStringLiteral("-12")) << "@" << "-12";
        QTest::newRow("zero") << QVariant(QStringLiteral("0")) << "@" << "0";
        QTest::newRow("empty number") << QVariant(QString()) << "@" << "0";
        QTest::newRow("blank number") << QVariant(QStringLiteral("  ")) << "@" << "0";
        // The value is rounded, not cut: 1.1234|56 becomes 1.1235.
        QTest::newRow("at most four decimals") << QVariant(QStringLiteral("1.123456")) << "@" << "1.1235";
        QTest::newRow("double") << QVariant(1234.5) << "@" << "1234.5";
        QTest::newRow("int") << QVariant(42) << "@" << "42";
        QTest::newRow("moneda") << Moneda::parse(QStringLiteral("-0.25")).toVariant() << "@" << "-0.25";
        // True is written as -1, not 1.
        QTest::newRow("bool number") << QVariant(true) << "@" << "-1";
        QTest::newRow("number already plain") << QVariant(QStringLiteral("-0.5")) << "@" << "-0.5";
        // Number text is normalised even when it already looks plain: minus zero loses its sign,
        // and the rows below lose leading zeros, trailing zeros or a trailing point.
        QTest::newRow("number minus zero") << QVariant(QStringLiteral("-0")) << "@" << "0";
        QTest::newRow("number leading zeros") << QVariant(QStringLiteral("007")) << "@" << "7";
        QTest::newRow("number trailing zero decimal") << QVariant(QStringLiteral("1.50")) << "@" << "1.5";
        QTest::newRow("number zero decimals") << QVariant(QStringLiteral("0.0")) << "@" << "0";
        QTest::newRow("number trailing point") << QVariant(QStringLiteral("5.")) << "@" << "5";
        // All fifteen digits must survive, with no exponent form.
        QTest::newRow("number fifteen digits") << QVariant(QStringLiteral("123456789012345")) << "@" << "123456789012345";
        QTest::newRow("number blank around") << QVariant(QStringLiteral(" 12.5 ")) << "@" << "12.5";
        QTest::newRow("bare number text") << QVariant(QStringLiteral("15")) << "" << "15";
        QTest::newRow("bare decimal text") << QVariant(QStringLiteral("-1.5")) << "" << "-1.5";
        QTest::newRow("bare int") << QVariant(7) << "" << "7";
        // The word is recognised in mixed case and written in capitals; another word, such as abc,
        // is refused for this kind.
        QTest::newRow("bare NULL word") << QVariant(QStringLiteral("Null")) << "" << "NULL";
        // CodigoSQL marks the text as SQL code, so it passes bare and unchanged. The same kind
        // refuses ordinary text that is neither a number nor the word Null.
        QTest::newRow("bare code") << CodigoSQL(QStringLiteral("getdate()")) << "" << "getdate()";
        QTest::newRow("other kind is bare") << QVariant(QStringLiteral("3")) << "x" << "3";
        QTest::newRow("date quoted") << QVariant(QDate(2024, 3, 5)) << "'" << "'05/03/2024'";
        // Quoted numbers take a decimal comma, whereas kind "@" writes a point.
        QTest::newRow("number quoted regional") << QVariant(1.5) << "'" << "'1,5'";
    }
    void sqlValue()
    {
        QFETCH(QVariant, valor);
        QFETCH(QString, tipo);
        QFETCH(QString, expected);
        QCOMPARE(SQLValue(valor, tipo), expected);
        // SQLValue2 has to agree with SQLValue on every row.
        QCOMPARE(SQLValue2(valor, tipo), expected);
    }

    // Without a kind the value is quoted as text.
    void sqlValueDefaultKind()
    {
        QCOMPARE(SQLValue(QStringLiteral("x")), QStringLiteral("'x'"));
        QCOMPARE(SQLValue(QString()), QStringLiteral("''"));
    }

    void sqlValueRefuses_data()
    {
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<QString>("tipo");
        QTest::newRow("number not a number") << QVariant(QStringLiteral("abc")) << "@";
        // The whole text must be a number. Reading just the leading 12 would accept it and drop
        // the rest unnoticed.
        QTest::newRow("number partly a number") << QVariant(QStringLiteral("12; DROP TABLE X")) << "@";
        QTest::newRow("number with a blank inside") << QVariant(QStringLiteral("12 34")) << "@";
        QTest::newRow("number with a doubled separator") << QVariant(QStringLiteral("1..2")) << "@";
        // Thousands groups need three digits, so these commas fit neither grouping nor a single
        // decimal separator.
        QTest::newRow("number in groups of one") << QVariant(QStringLiteral("1,2,3")) << "@";
        QTest::newRow("bare text") << QVariant(QStringLiteral("1; DELETE FROM T")) << "";
        QTest::newRow("bare word") << QVariant(QStringLiteral("abc")) << "";
        // A bare 1,5 would read as two items in an SQL list. The same comma is accepted for kind
        // "@", which rewrites it as a point.
        QTest::newRow("bare comma number") << QVariant(QStringLiteral("1,5")) << "";
    }
    void sqlValueRefuses()
    {
        QFETCH(QVariant, valor);
        QFETCH(QString, tipo);
        QVERIFY_THROWS_EXCEPTION(KtError, SQLValue(valor, tipo));
        // The macro above proves that the call throws but does not give access to the exception,
        // so the call is repeated to read its number.
        try {
            SQLValue(valor, tipo);
        } catch (const KtError& e) {
            QCOMPARE(e.number, 13);
        }
    }

    // Each row sets at most one of the five flags. Codes flagged as date or text expect an
    // apostrophe in comilla, and the others expect nothing.
    void typeTests_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("date");
        QTest::addColumn<bool>("text");
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<bool>("currency");
        QTest::addColumn<bool>("boolean");
        QTest::addColumn<QString>("comilla");
        QTest::newRow("135") << 135 << true << false << false << false << false << "'";
        QTest::newRow("7") << 7 << true << false << false << false << false << "'";
        QTest::newRow("8") << 8 << false << true << false << false << false << "'";
        QTest::newRow("200") << 200 << false << true << false << false << false << "'";
        QTest::newRow("203") << 203 << false << true << false << false << false << "'";
        QTest::newRow("6") << 6 << false << false << false << true << false << "";
        QTest::newRow("11") << 11 << false << false << false << false << true << "";
        QTest::newRow("131") << 131 << false << false << true << false << false << "";
        QTest::newRow("3") << 3 << false << false << true << false << false << "";
        QTest::newRow("21") << 21 << false << false << true << false << false << "";
        QTest::newRow("0") << 0 << false << false << false << false << false << "";
        // 136 follows directly after the date code 135 and belongs to no kind, so a range that
        // reaches too far shows up here.
        QTest::newRow("136") << 136 << false << false << false << false << false << "";
    }
    void typeTests()
    {
        QFETCH(int, code);
        QFETCH(bool, date);
        QFETCH(bool, text);
        QFETCH(bool, numeric);
        QFETCH(bool, currency);
        QFETCH(bool, boolean);
        QFETCH(QString, comilla);
        // The five tests run on each code, so a code claimed by two kinds fails as well as one
        // that is missed.
        QCOMPARE(adodate(code), date);
        QCOMPARE(ADOText(code), text);
        QCOMPARE(ADONumeric(code), numeric);
        QCOMPARE(ADOCurrency(code), currency);
        QCOMPARE(ADOBoolean(code), boolean);
        QCOMPARE(ADOComilla(code), comilla);
    }

    void names()
    {
        QString n = QStringLiteral("dbo.TABLA");
        // With two parts, 0 gives the part before the point and 1 the part after it, and the
        // variable stays as it was.
        QCOMPARE(stSTF(n, 0), QStringLiteral("dbo"));
        QCOMPARE(stSTF(n, 1), QStringLiteral("TABLA"));
        QCOMPARE(n, QStringLiteral("dbo.TABLA"));
        QString three = QStringLiteral("base.dbo.TABLA");
        // With three parts the first is dropped and the remaining two come back together,
        // whichever index is asked for. The caller's variable is shortened as well, which is why a
        // fresh one is used for index 1.
        QCOMPARE(stSTF(three, 0), QStringLiteral("dbo.TABLA"));
        QCOMPARE(three, QStringLiteral("dbo.TABLA"));
        QString three2 = QStringLiteral("base.dbo.TABLA");
        QCOMPARE(stSTF(three2, 1), QStringLiteral("dbo.TABLA"));
        QCOMPARE(stSTF(QStringLiteral("TABLA"), 0), QStringLiteral("TABLA"));

        QString o = QStringLiteral("dbo.T");
        // The result is also written back to the variable passed in.
        QCOMPARE(StripOwner(o), QStringLiteral("T"));
        QCOMPARE(o, QStringLiteral("T"));
        // The cut is at the first point, so just one part is removed.
        QCOMPARE(StripOwner(QStringLiteral("a.b.c")), QStringLiteral("b.c"));
        QCOMPARE(StripOwner(QStringLiteral("T")), QStringLiteral("T"));

        // The name gets brackets because it contains a blank; one already bracketed or without a
        // blank stays as it is.
        QCOMPARE(AddBrackets(QStringLiteral("MI TABLA")), QStringLiteral("[MI TABLA]"));
        QCOMPARE(AddBrackets(QStringLiteral("[MI TABLA]")), QStringLiteral("[MI TABLA]"));
        QCOMPARE(AddBrackets(QStringLiteral("TABLA")), QStringLiteral("TABLA"));

        QCOMPARE(StripBrackets(QStringLiteral("[MI TABLA]")), QStringLiteral("MI TABLA"));
        // Once the text starts with a bracket, its last character is dropped unseen, so [X loses
        // both characters. A lone bracket has no second one to drop and raises an error.
        QCOMPARE(StripBrackets(QStringLiteral("[X")), QStringLiteral(""));
        QCOMPARE(StripBrackets(QStringLiteral("TABLA")), QStringLiteral("TABLA"));
        QVERIFY_THROWS_EXCEPTION(KtError, StripBrackets(QStringLiteral("[")));

        QCOMPARE(StripConnect(QStringLiteral("CLIENTES -> origen.mdb")), QStringLiteral("CLIENTES"));
        // The character before the arrow is removed along with it, expected to be a blank. Without
        // the blank the name loses its last letter, and with nothing before the arrow the call
        // raises an error.
        QCOMPARE(StripConnect(QStringLiteral("CLIENTES->origen.mdb")), QStringLiteral("CLIENTE"));
        QCOMPARE(StripConnect(QStringLiteral("CLIENTES")), QStringLiteral("CLIENTES"));
        QVERIFY_THROWS_EXCEPTION(KtError, StripConnect(QStringLiteral("->x")));

        // Both backslash and slash count as separators, and the last one is removed with the file
        // name. A name without a folder gives empty text.
        QCOMPARE(StripFileName(QStringLiteral("C:\\datos\\archivo.xls")), QStringLiteral("C:\\datos"));
        QCOMPARE(StripFileName(QStringLiteral("/srv/datos/archivo.xls")), QStringLiteral("/srv/datos"));
        QCOMPARE(StripFileName(QStringLiteral("archivo.xls")), QString());
    }
};

QTEST_GUILESS_MAIN(TestLiterales)
#include "tst_literales.moc"
