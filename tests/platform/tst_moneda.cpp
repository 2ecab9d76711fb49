/*
 * Checks an amount type that holds its value as a whole number of ten-thousandths in a qint64, so
 * 12 is 120000 units. Qt Test runs each test once per row of the _data slot that shares its name;
 * the tests without one run once. Text, integers, doubles and variants are turned into amounts,
 * then rounded, combined and written back as text. The ends of the qint64 range are covered too.
 * Unusable text is reported through a flag, while a division by zero or an overflowing sum throws
 * KtError.
 */
#include "platform/core/KtError.h"
#include "platform/util/Moneda.h"

#include <QTest>
#include <limits>

class TestMoneda : public QObject {
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("units");
        QTest::newRow("int") << "12" << true << qint64(120000);
        QTest::newRow("dec") << "1234.5" << true << qint64(12345000);
        QTest::newRow("neg") << " -0.25 " << true << qint64(-2500);
        QTest::newRow("leading point") << ".5" << true << qint64(5000);
        QTest::newRow("trailing point") << "12." << true << qint64(120000);
        QTest::newRow("plus") << "+3" << true << qint64(30000);
        // Half a unit lies between 0 and 1 and goes to the even 0; the next row's 1.5 units go to
        // the even 2. With 0.51 units there is no tie, so the row after that gives 1.
        QTest::newRow("5 decimals half even down") << "0.00005" << true << qint64(0);
        QTest::newRow("5 decimals half even up") << "0.00015" << true << qint64(2);
        QTest::newRow("above half") << "0.000051" << true << qint64(1);
        // Refused text must also give zero units, so a caller that ignores the flag gets 0 and not
        // a partial number such as 1.
        QTest::newRow("comma") << "1,5" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("word") << "abc" << false << qint64(0);
        QTest::newRow("sign only") << "-" << false << qint64(0);
        QTest::newRow("max") << "922337203685477.5807" << true << qint64(9223372036854775807LL);
        // As units this would be 9223372036854780000, above the qint64 maximum of
        // 9223372036854775807. It must be refused, not wrapped to a negative amount.
        QTest::newRow("overflow") << "922337203685478" << false << qint64(0);
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, units);
        // Starts as the opposite of the expected flag, so a parse that never writes it fails in
        // either case.
        bool got = !ok;
        const Moneda m = Moneda::parse(text, &got);
        QCOMPARE(got, ok);
        QCOMPARE(m.units(), units);
    }

    void toText_data()
    {
        QTest::addColumn<qint64>("units");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("two");
        QTest::newRow("zero") << qint64(0) << "0" << "0.00";
        QTest::newRow("1234.5") << qint64(12345000) << "1234.5" << "1234.50";
        QTest::newRow("-12") << qint64(-120000) << "-12" << "-12.00";
        QTest::newRow("small") << qint64(1) << "0.0001" << "0.00";
        QTest::newRow("neg small") << qint64(-50) << "-0.005" << "0.00";  // half to even: 0
        // 2.125 is a tie between 212 and 213 hundredths and takes the even 212; 2.375 in the next
        // row ties between 237 and 238 and takes 238.
        QTest::newRow("2.125") << qint64(21250) << "2.125" << "2.12";
        QTest::newRow("2.375") << qint64(23750) << "2.375" << "2.38";
        QTest::newRow("-1") << qint64(-10000) << "-1" << "-1.00";
        QTest::newRow("0.01") << qint64(100) << "0.01" << "0.01";
        QTest::newRow("10.1") << qint64(101000) << "10.1" << "10.10";
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "922337203685477.5807" << "922337203685477.58";
        // The minimum has no positive counterpart in qint64, so text made by negating the units
        // first would overflow here.
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "-922337203685477.5808" << "-922337203685477.58";
    }
    void toText()
    {
        QFETCH(qint64, units);
        QFETCH(QString, plain);
        QFETCH(QString, two);
        const Moneda m = Moneda::fromUnits(units);
        QCOMPARE(m.toString(), plain);
        QCOMPARE(m.toString(2), two);
    }

    void rounding_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("even");
        QTest::addColumn<QString>("up");
        QTest::newRow("2.125") << "2.125" << 2 << "2.12" << "2.13";
        QTest::newRow("2.375") << "2.375" << 2 << "2.38" << "2.38";
        // On a tie, roundHalfUp goes away from zero: -2.125 becomes -2.13, not -2.12.
        QTest::newRow("-2.125") << "-2.125" << 2 << "-2.12" << "-2.13";
        QTest::newRow("0.5") << "0.5" << 0 << "0" << "1";
        QTest::newRow("1.5") << "1.5" << 0 << "2" << "2";
        QTest::newRow("2.5") << "2.5" << 0 << "2" << "3";
        QTest::newRow("none needed") << "2.1" << 2 << "2.1" << "2.1";
    }
    void rounding()
    {
        QFETCH(QString, value);
        QFETCH(int, decimals);
        QFETCH(QString, even);
        QFETCH(QString, up);
        const Moneda m = Moneda::parse(value);
        QCOMPARE(m.round(decimals).toString(), even);
        QCOMPARE(m.roundHalfUp(decimals).toString(), up);
    }

    void arithmetic()
    {
        const Moneda a = Moneda::parse(QStringLiteral("10.5"));
        const Moneda b = Moneda::parse(QStringLiteral("0.25"));
        QCOMPARE((a + b).toString(), QStringLiteral("10.75"));
        QCOMPARE((a - b).toString(), QStringLiteral("10.25"));
        QCOMPARE((b - a).toString(), QStringLiteral("-10.25"));
        // Both factors carry the scale of 10000, so the product must lose one: 105000 * 2500 /
        // 10000 = 26250 units, which is 2.625.
        QCOMPARE((a * b).toString(), QStringLiteral("2.625"));
        QCOMPARE((a / b).toString(), QStringLiteral("42"));
        QCOMPARE((Moneda::fromInt(1) / Moneda::fromInt(3)).toString(), QStringLiteral("0.3333"));
        // Rounded, not cut: 6666.67 units become 6667.
        QCOMPARE((Moneda::fromInt(2) / Moneda::fromInt(3)).toString(), QStringLiteral("0.6667"));
        QCOMPARE((a * qint64(3)).toString(), QStringLiteral("31.5"));
        QCOMPARE((a / qint64(4)).toString(), QStringLiteral("2.625"));
        QCOMPARE((-a).abs(), a);
        QVERIFY(b < a);
        QVERIFY(a >= a);
        QVERIFY(a != b);
        Moneda c;
        c += a;
        c -= b;
        QCOMPARE(c.toString(), QStringLiteral("10.25"));
        // A default Moneda is zero, which the sum built up from c above relies on as well.
        QVERIFY_THROWS_EXCEPTION(KtError, a / Moneda());
        QVERIFY_THROWS_EXCEPTION(KtError, Moneda::fromUnits(std::numeric_limits<qint64>::max()) + b);
    }

    void doublesAndVariants()
    {
        QCOMPARE(Moneda::fromDouble(0.1).units(), qint64(1000));
        QCOMPARE(Moneda::fromDouble(2.675).toString(), QStringLiteral("2.675"));
        // The fifth decimal is rounded by magnitude: 12345678.9 units become 12345679, with the
        // sign kept.
        QCOMPARE(Moneda::fromDouble(-1234.56789).toString(), QStringLiteral("-1234.5679"));
        QCOMPARE(Moneda::fromVariant(QVariant(42)).toString(), QStringLiteral("42"));
        QCOMPARE(Moneda::fromVariant(QVariant(QStringLiteral("1.5"))).toString(), QStringLiteral("1.5"));
        QCOMPARE(Moneda::fromVariant(QVariant()).units(), qint64(0));
        const QVariant v = Moneda::fromInt(7).toVariant();
        QCOMPARE(Moneda::fromVariant(v), Moneda::fromInt(7));
        // Set to true beforehand, so the false checked below can only come from fromVariant.
        bool ok = true;
        Moneda::fromVariant(QVariant(QStringLiteral("x")), &ok);
        QVERIFY(!ok);
    }
};

QTEST_GUILESS_MAIN(TestMoneda)
#include "tst_moneda.moc"
