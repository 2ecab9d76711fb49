/*
 * Checks the conversion between Windows-1252 bytes and QString, and the parsing and formatting of
 * regional dates. The encoding tests run both ways, so the two conversions must undo one another,
 * and text that cannot be encoded must show in the lossless flag. Input of unknown encoding is
 * read as UTF-8 when it is valid and as Windows-1252 otherwise. The date tests are driven by a
 * table in which a null QDate stands for refused text.
 */
#include "platform/text/Regional.h"
#include "platform/text/Windows1252.h"

#include <QTest>

class TestWindows1252 : public QObject {
    Q_OBJECT
private slots:
    void table_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("unicode");
        QTest::newRow("euro") << 0x80 << 0x20AC;
        QTest::newRow("ellipsis") << 0x85 << 0x2026;
        QTest::newRow("S caron") << 0x8A << 0x0160;
        QTest::newRow("left quote") << 0x93 << 0x201C;
        QTest::newRow("en dash") << 0x96 << 0x2013;
        QTest::newRow("trade mark") << 0x99 << 0x2122;
        QTest::newRow("Y diaeresis") << 0x9F << 0x0178;
        // Windows-1252 assigns no character to 0x81. It maps to the code point of equal value;
        // without that, everyByteRoundTrips() would lose the byte.
        QTest::newRow("undefined 81") << 0x81 << 0x81;
        QTest::newRow("nbsp") << 0xA0 << 0xA0;
        QTest::newRow("n tilde") << 0xF1 << 0xF1;
        QTest::newRow("ascii") << 0x41 << 0x41;
    }
    void table()
    {
        QFETCH(int, byte);
        QFETCH(int, unicode);
        // The explicit length makes a one-byte array, and the cast keeps the low eight bits, even
        // where char is signed.
        const QByteArray b(1, char(byte));
        const QString s = platform::fromWindows1252(b);
        QCOMPARE(s.size(), 1);
        QCOMPARE(int(s[0].unicode()), unicode);
        // Starts at the opposite of the expected value, so a call that left the flag untouched
        // would fail the test.
        bool lossless = false;
        QCOMPARE(platform::toWindows1252(s, &lossless), b);
        QVERIFY(lossless);
    }

    void everyByteRoundTrips()
    {
        // The run includes byte 0, so the conversions must go by the array's length and not stop
        // at a terminator.
        QByteArray all;
        for (int i = 0; i < 256; ++i)
            all.append(char(i));
        QCOMPARE(platform::toWindows1252(platform::fromWindows1252(all)), all);
    }

    void textRoundTrip()
    {
        const QString text = QStringLiteral("Señor Núñez – “Compañía” € 1.234,50 …");
        bool lossless = false;
        const QByteArray enc = platform::toWindows1252(text, &lossless);
        QVERIFY(lossless);
        // Accents, dashes, curly quotes, the euro sign and the ellipsis take one byte apiece, so
        // the lengths agree.
        QCOMPARE(enc.size(), text.size());
        QCOMPARE(platform::fromWindows1252(enc), text);
    }

    void unmappable()
    {
        bool lossless = true;
        // The emoji is two UTF-16 units yet yields one question mark: replacement goes by code
        // point, not by unit.
        QCOMPARE(platform::toWindows1252(QStringLiteral("a\u4E2Db😀c"), &lossless), QByteArray("a?b?c"));
        QVERIFY(!lossless);
    }

    void crlf()
    {
        // A lone line feed gains a carriage return; the pair already present after b must not
        // become two returns and a feed.
        QCOMPARE(platform::toWindowsText(QStringLiteral("a\nb\r\nc\n")), QByteArray("a\r\nb\r\nc\r\n"));
    }

    void inputDetection()
    {
        // The three leading bytes are the UTF-8 byte order mark, which must not appear in the
        // decoded text.
        QCOMPARE(platform::decodeInputText(QByteArray("\xEF\xBB\xBF") + QStringLiteral("ñ").toUtf8()), QStringLiteral("ñ"));
        QCOMPARE(platform::decodeInputText(QStringLiteral("Año").toUtf8()), QStringLiteral("Año"));
        // 0xF1 would open a four-byte UTF-8 sequence, but the letter o cannot continue it, so the
        // bytes are read as Windows-1252.
        QCOMPARE(platform::decodeInputText(QByteArray("A\xF1o")), QStringLiteral("Año"));
        // 0xC3 calls for one continuation byte, and the input ends before it.
        QVERIFY(!platform::isValidUtf8(QByteArray("\xC3")));
        QVERIFY(!platform::isValidUtf8(QByteArray("\xED\xA0\x80")));  // surrogate
        QVERIFY(!platform::isValidUtf8(QByteArray("\xC0\xAF")));      // overlong
        QVERIFY(platform::isValidUtf8(QByteArray("\xF0\x9F\x98\x80")));
    }

    void regionalDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("dd/mm/yyyy") << "05/03/2024" << QDate(2024, 3, 5);
        QTest::newRow("d/m/yy") << "5/3/24" << QDate(2024, 3, 5);
        QTest::newRow("yy 99") << "31/12/99" << QDate(1999, 12, 31);
        // Two-digit years turn at 50: 49 gives 2049, while 50 gives 1950.
        QTest::newRow("yy below the cut-off") << "31/12/49" << QDate(2049, 12, 31);
        QTest::newRow("yy at the cut-off") << "1/1/50" << QDate(1950, 1, 1);
        QTest::newRow("dots") << "5.3.2024" << QDate(2024, 3, 5);
        QTest::newRow("p.m. time") << "5/3/2024 1:02:03 p.m." << QDate(2024, 3, 5);
        QTest::newRow("iso with T and fraction") << "2024-03-05T10:00:00.997" << QDate(2024, 3, 5);
        // What follows the date must be a valid time; otherwise the date is refused with it, as in
        // the next row, where hour 25 spoils a good date.
        QTest::newRow("a word after the date") << "05/03/2024 hoy" << QDate();
        QTest::newRow("no time after the date") << "05/03/2024 25:00" << QDate();
        QTest::newRow("mixed separators") << "05/03-2024" << QDate();
        QTest::newRow("dashes") << "05-03-2024" << QDate(2024, 3, 5);
        QTest::newRow("iso") << "2024-03-05" << QDate(2024, 3, 5);
        QTest::newRow("with time") << "05/03/2024 10:20:30" << QDate(2024, 3, 5);
        QTest::newRow("compact") << "20240305" << QDate(2024, 3, 5);
        QTest::newRow("invalid day") << "31/02/2024" << QDate();
        QTest::newRow("leap day") << "29/02/2024" << QDate(2024, 2, 29);
        QTest::newRow("no leap day") << "29/02/2023" << QDate();
        QTest::newRow("month 13") << "01/13/2024" << QDate();
        // QDate has no year 0, so the text is refused although day and month are in range.
        QTest::newRow("year zero") << "01/01/0000" << QDate();
        QTest::newRow("blanks around") << " 05/03/2024\t" << QDate(2024, 3, 5);
        QTest::newRow("letter for a digit") << "05/03/2O24" << QDate();
        QTest::newRow("iso, one-digit day") << "2024-03-5" << QDate(2024, 3, 5);
        QTest::newRow("iso invalid") << "2024-02-30" << QDate();
        QTest::newRow("iso with time") << "2024-03-05 23:59:59" << QDate(2024, 3, 5);
        QTest::newRow("iso with T") << "2024-03-05T10:20:30" << QDate(2024, 3, 5);
        QTest::newRow("iso with hour 24") << "2024-03-05 24:00:00" << QDate();
        QTest::newRow("with minute 60") << "05/03/2024 10:60:00" << QDate();
        QTest::newRow("with time and T") << "05/03/2024T10:20:30" << QDate(2024, 3, 5);
        // A blank inside the hour is not skipped, unlike blanks around the whole text.
        QTest::newRow("with a blank for a digit") << "05/03/2024 1 :20:30" << QDate();
        QTest::newRow("word") << "hoy" << QDate();
        QTest::newRow("blank") << " " << QDate();
    }
    void regionalDates()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(platform::regional::parseDate(text), date);
    }

    void regionalDateTime()
    {
        const QDateTime dt = platform::regional::parseDateTime(QStringLiteral("05/03/2024 10:20:30"));
        QCOMPARE(dt, QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30)));
        // Twelve a.m. is hour 0, so 12:05 becomes 00:05; in the next check 1:05 PM adds twelve and
        // becomes 13:05.
        QCOMPARE(platform::regional::parseDateTime(QStringLiteral("5/3/24 12:05 a.m.")),
                 QDateTime(QDate(2024, 3, 5), QTime(0, 5)));
        QCOMPARE(platform::regional::parseDateTime(QStringLiteral("5/3/24 1:05 PM")),
                 QDateTime(QDate(2024, 3, 5), QTime(13, 5)));
        QCOMPARE(platform::regional::formatDateTime(dt), QStringLiteral("05/03/2024 10:20:30"));
        QCOMPARE(platform::regional::parseDateTime(QStringLiteral("2024-03-05 10:20:30")), dt);
        // A date without a time is taken as midnight, not as an invalid value.
        QCOMPARE(platform::regional::parseDateTime(QStringLiteral("2024-03-05")), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
        QCOMPARE(platform::regional::parseDateTime(QStringLiteral(" 05/03/2024 00:00:01 ")),
                 QDateTime(QDate(2024, 3, 5), QTime(0, 0, 1)));
        QCOMPARE(platform::regional::formatDate(QDate(2024, 3, 5)), QStringLiteral("05/03/2024"));
    }
};

QTEST_GUILESS_MAIN(TestWindows1252)
#include "tst_windows1252.moc"
