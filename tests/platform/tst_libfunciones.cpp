/*
 * Checks the conversions and text helpers of LibFunciones against expected results: reading
 * amounts, cutting and padding text, aligning codes, replacing nulls, preparing text and dates for
 * SQL, the error dialog and the busy state. The larger groups are table driven: Qt Test calls the
 * slot ending in _data first, then runs the slot of the same name once per row, which fetches its
 * columns by name. The dialog is answered from a queued script, so no window is needed and the
 * program runs without a GUI. The slots do not depend on each other's results.
 */
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"

#include <QObject>
#include <QTest>

class TestLibFunciones : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the text, the amount as toString() writes it, and whether the text counts as
    // a number. A separator that appears once and alone is the decimal one, one that repeats alone
    // marks thousands, and with both kinds the rightmost is decimal. Thousands groups must have
    // three digits, except the first, which may have one to three. Text that breaks these rules
    // gives 0 and false.
    void textoAMoneda_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("isNumber");
        QTest::newRow("point decimal") << "1234.5" << "1234.5" << true;
        QTest::newRow("comma decimal") << "1234,5" << "1234.5" << true;
        // Three digits after a lone separator do not make it a thousands mark: "1.075" is a little
        // over one, not 1075. The comma in the next row is read the same way.
        QTest::newRow("point once is decimal") << "1.075" << "1.075" << true;
        QTest::newRow("comma once is decimal") << "1,075" << "1.075" << true;
        // The comma comes last, so it is decimal and the points are grouping: 1 | 234 | 567 and
        // then 89 give 1234567.89. The next row swaps the two signs and must give the same amount.
        QTest::newRow("thousands point, decimal comma") << "1.234.567,89" << "1234567.89" << true;
        QTest::newRow("thousands comma, decimal point") << "1,234,567.89" << "1234567.89" << true;
        QTest::newRow("one of each, comma rightmost") << "1.234,5" << "1234.5" << true;
        QTest::newRow("one of each, point rightmost") << "1,234.5" << "1234.5" << true;
        // A number has one decimal separator at most, so two equal ones can only group.
        QTest::newRow("repeated points group") << "1.234.567" << "1234567" << true;
        QTest::newRow("repeated commas group") << "1,234,567" << "1234567" << true;
        QTest::newRow("negative") << "-12,5" << "-12.5" << true;
        QTest::newRow("plus") << "+7" << "7" << true;
        // The sign may also follow the number, and parentheses mean a negative amount too, as the
        // next row shows.
        QTest::newRow("trailing minus") << "12.5-" << "-12.5" << true;
        QTest::newRow("parentheses") << "(3,25)" << "-3.25" << true;
        // Blanks at the ends are dropped, and the expected text has no trailing decimal zero:
        // 42.10 comes back as 42.1.
        QTest::newRow("blanks around") << "   42.10  " << "42.1" << true;
        QTest::newRow("leading zeros") << "0001" << "1" << true;
        QTest::newRow("minus and blank") << "- 5" << "-5" << true;
        // The sign and the blank after it are skipped, then the point groups and the comma is
        // decimal: 1.500,00 is 1500.
        QTest::newRow("currency sign") << "$ 1.500,00" << "1500" << true;
        QTest::newRow("leading separator") << ",5" << "0.5" << true;
        // Four decimals are kept. 0.00005 lies exactly between 0.0000 and 0.0001, and the tie goes
        // to the even last digit, 0; the 0.00006 of the next row is past the middle and goes up to
        // 0.0001.
        QTest::newRow("more than four decimals, half even") << "0.00005" << "0" << true;
        QTest::newRow("more than four decimals, up") << "0.00006" << "0.0001" << true;
        // The amount is 0 here as it is for a real zero, so the flag alone tells the two apart:
        // "-0" below gives 0 and true.
        QTest::newRow("empty") << "" << "0" << false;
        QTest::newRow("blank") << "   " << "0" << false;
        QTest::newRow("word") << "abc" << "0" << false;
        // The whole text must be a number; the digits at its start are not taken on their own.
        QTest::newRow("partly number") << "12abc" << "0" << false;
        // Both separators repeat, so neither can be the decimal one.
        QTest::newRow("two decimal commas") << "1,2,3.4.5" << "0" << false;
        QTest::newRow("group after decimal") << "1.234,5.6" << "0" << false;
        QTest::newRow("just a point") << "." << "0" << false;
        QTest::newRow("just a sign") << "-" << "0" << false;
        QTest::newRow("groups of three, point") << "12.345.678" << "12345678" << true;
        // The comma groups 12 and 345, and the three digit rule does not reach past the decimal
        // point, so four decimals are fine.
        QTest::newRow("groups of three, comma and decimal") << "12,345.6789" << "12345.6789" << true;
        // Blanks are accepted around the number and after a sign, but between digits they would
        // join two numbers into one, so the text is refused.
        QTest::newRow("blank inside") << "12 34" << "0" << false;
        QTest::newRow("blank between digits") << "5 6" << "0" << false;
        QTest::newRow("blank inside groups") << "1.234 567" << "0" << false;
        QTest::newRow("doubled point") << "1..2" << "0" << false;
        QTest::newRow("groups of one") << "1,2,3" << "0" << false;
        QTest::newRow("group of two") << "1.23.456" << "0" << false;
        QTest::newRow("group of four") << "1.2345.678" << "0" << false;
        // The two points make this a grouped number, and its first group has four digits.
        QTest::newRow("first group of four") << "1234.567.890" << "0" << false;
        QTest::newRow("empty first group") << ".234.567" << "0" << false;
        // The comma is rightmost and so decimal, which leaves the point as a grouping mark; 1234
        // before it is too long for a first group.
        QTest::newRow("ungrouped before grouping") << "1234.567,5" << "0" << false;
        QTest::newRow("short group before decimal") << "1.23,5" << "0" << false;
        // Two points mean grouping, so the last one opens a group that has no digits. A lone
        // trailing point is different: "5." below is read as 5.
        QTest::newRow("trailing group separator") << "1.234." << "0" << false;
        QTest::newRow("two decimal separators") << "1,234.5.6" << "0" << false;
        // The plain forms read directly, next to those that only look like them.
        QTest::newRow("fourteen digits, four decimals") << "12345678901234,5678" << "12345678901234.5678" << true;
        // Large amounts must come out digit by digit. The row before this one has eighteen
        // significant digits, more than a double can hold exactly, so a reading that passed
        // through a double would change its last decimals.
        QTest::newRow("fifteen digits") << "123456789012345" << "123456789012345" << true;
        // The whole part is zero and cannot carry the sign, so the minus has to be kept apart
        // until the decimals are added.
        QTest::newRow("smallest negative") << "-0,0001" << "-0.0001" << true;
        // Rounding to four decimals applies to the comma form too: the fifth digit, 6, lifts
        // 1.2345 to 1.2346.
        QTest::newRow("five decimals after a comma") << "1,23456" << "1.2346" << true;
        // Zero is written without a sign.
        QTest::newRow("minus zero") << "-0" << "0" << true;
        QTest::newRow("trailing comma") << "12," << "12" << true;
        QTest::newRow("trailing point") << "5." << "5" << true;
        QTest::newRow("minus and separator") << "-,5" << "-0.5" << true;
        QTest::newRow("tabs around") << "\t7,5\t" << "7.5" << true;
        // One sign is accepted, at either end, but not one at each.
        QTest::newRow("minus at both ends") << "-5-" << "0" << false;
        QTest::newRow("letter after separator") << "5,a" << "0" << false;
        // This is the Arabic-Indic digit three. Unicode classes it as a digit, so a test such as
        // QChar::isDigit would let it through; just 0 to 9 count here.
        QTest::newRow("other script digits") << QString::fromUtf8("\u0663") << "0" << false;
        QTest::newRow("decimals then a sign") << "1,5+" << "1.5" << true;
    }
    void textoAMoneda()
    {
        QFETCH(QString, text);
        QFETCH(QString, amount);
        QFETCH(bool, isNumber);
        // Starts as the opposite of the expected flag, so a call that never writes it fails the
        // comparison below.
        bool got = !isNumber;
        QCOMPARE(LibFunciones::TextoAMoneda(text, &got).toString(), amount);
        QCOMPARE(got, isNumber);
        // The flag is optional, and leaving it out must not change the amount.
        QCOMPARE(LibFunciones::TextoAMoneda(text).toString(), amount);
    }

    // The result is a double, but the separators are read as in the amounts above: "1.234,5" is
    // 1234.5. Text that is no number gives 0.
    void textoANumero()
    {
        QCOMPARE(LibFunciones::TextoANumero(QStringLiteral("0001")), 1.0);
        QCOMPARE(LibFunciones::TextoANumero(QStringLiteral("1.234,5")), 1234.5);
        QCOMPARE(LibFunciones::TextoANumero(QStringLiteral("x")), 0.0);
    }

    // Two results for one width: "padded" is filled with blanks at the right to the exact width,
    // "maximum" is just cut when too long. "AB" at 5 gives "AB" and three blanks in the first, and
    // "AB" in the second.
    void cortarTexto_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("padded");
        QTest::addColumn<QString>("maximum");
        QTest::newRow("longer") << "ABCDEFGH" << 5 << "ABCDE" << "ABCDE";
        QTest::newRow("shorter") << "AB" << 5 << "AB   " << "AB";
        QTest::newRow("exact") << "ABCDE" << 5 << "ABCDE" << "ABCDE";
        QTest::newRow("empty") << "" << 3 << "   " << "";
        QTest::newRow("zero width") << "ABC" << 0 << "" << "";
        QTest::newRow("date mask") << "01/02/2024xx" << 10 << "01/02/2024" << "01/02/2024";
        QTest::newRow("date mask short") << "01/02" << 10 << "01/02     " << "01/02";
    }
    void cortarTexto()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, padded);
        QFETCH(QString, maximum);
        QCOMPARE(LibFunciones::CortarTexto(text, width), padded);
        // The padded form has exactly the width asked for, which fixed columns rely on; qMax makes
        // 0 the expected length for a negative width.
        QCOMPARE(LibFunciones::CortarTexto(text, width).size(), qMax(width, 0));
        QCOMPARE(LibFunciones::CortarTextoMaximo(text, width), maximum);
        QCOMPARE(LibFunciones::Cortar(text, width), maximum);
    }

    // Here the blanks go to the left, so amounts line up at the right: the 8 characters of
    // "1.234,50" at width 15 get 7 blanks. Text that is too long keeps its left part.
    void ajustarTexto_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("result");
        QTest::newRow("letter") << "A" << 1 << "A";
        QTest::newRow("amount") << "1.234,50" << 15 << "       1.234,50";
        QTest::newRow("longer") << "ABCDEF" << 3 << "ABC";
        QTest::newRow("zero") << "A" << 0 << "";
    }
    void ajustarTexto()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, result);
        QCOMPARE(LibFunciones::AjustarTexto(text, width), result);
        QCOMPARE(LibFunciones::AjustarAncho(text, width), result);
    }

    // A code is trimmed first and then aligned to the right: " 12 " at 4 becomes two blanks and
    // "12". Unlike AjustarTexto, a code that is too long keeps its right end, so "123456" at 4
    // gives "3456".
    void alinearCodigo_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("result");
        QTest::newRow("1 at 4") << "1" << 4 << "   1";
        QTest::newRow("FC at 4") << "FC" << 4 << "  FC";
        QTest::newRow("trimmed") << " 12 " << 4 << "  12";
        QTest::newRow("exact") << "ABCD" << 4 << "ABCD";
        QTest::newRow("article at 25") << "ART1" << 25 << QString(21, QLatin1Char(' ')) + "ART1";
        QTest::newRow("15") << "7" << 15 << QString(14, QLatin1Char(' ')) + "7";
        QTest::newRow("empty") << "" << 4 << "    ";
        QTest::newRow("longer keeps the right") << "123456" << 4 << "3456";
    }
    void alinearCodigo()
    {
        QFETCH(QString, code);
        QFETCH(int, width);
        QFETCH(QString, result);
        QCOMPARE(LibFunciones::AlinearCodigo(code, width), result);
    }

    // Without a width the code is aligned to 4. Numbers and nulls can be passed as they come in a
    // QVariant; a null gives four blanks, not an empty text.
    void alinearCodigoDefault()
    {
        QCOMPARE(LibFunciones::AlinearCodigo(QStringLiteral("1")), QStringLiteral("   1"));
        QCOMPARE(LibFunciones::AlinearCodigo(QVariant(3)), QStringLiteral("   3"));
        QCOMPARE(LibFunciones::AlinearCodigo(QVariant()), QStringLiteral("    "));
    }

    void nullsAndLists()
    {
        QCOMPARE(LibFunciones::ValorNoNulo(QVariant()), QString());
        // This variant has a type but was given no value, and it must read as empty text like the
        // untyped one above.
        QCOMPARE(LibFunciones::ValorNoNulo(QVariant(QMetaType::fromType<QString>())), QString());
        QCOMPARE(LibFunciones::ValorSinNulo(QVariant(12)), QStringLiteral("12"));
        // NuloAVacio gives back a variant: a null turns into an empty text, and 5 stays 5.
        QCOMPARE(LibFunciones::NuloAVacio(QVariant()), QVariant(QString()));
        QCOMPARE(LibFunciones::NuloAVacio(QVariant(5)), QVariant(5));
        const QStringList letras = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        QVERIFY(LibFunciones::EstaEnLista(QStringLiteral("B"), letras));
        // The search ignores case and outer blanks, so "b " finds "B". A text of blanks alone
        // matches none of the letters.
        QVERIFY(LibFunciones::EstaEnLista(QStringLiteral("b "), letras));
        QVERIFY(!LibFunciones::EstaEnLista(QStringLiteral(" "), letras));
        QVERIFY(LibFunciones::ValorEnLista(QStringLiteral("NCC"), {QStringLiteral("FCC"), QStringLiteral("NDC"), QStringLiteral("NCC")}));
    }

    void textHelpers()
    {
        // Each further argument names a text to take out; the point stays because it is not among
        // them.
        QCOMPARE(LibFunciones::QuitarCaracteres(QStringLiteral("a,b'c.d"), QStringLiteral(","), QStringLiteral("'")),
                 QStringLiteral("abc.d"));
        QCOMPARE(LibFunciones::QuitarCaracteres(QStringLiteral("20-12345678-9"), QStringLiteral("-")),
                 QStringLiteral("20123456789"));
        QCOMPARE(LibFunciones::Reemplazar(QStringLiteral("a;b;c"), QStringLiteral(";"), QStringLiteral(",")),
                 QStringLiteral("a,b,c"));
        QCOMPARE(LibFunciones::Reemplazar(QStringLiteral("a;b"), QStringLiteral(";"), QString()), QStringLiteral("ab"));
        QCOMPARE(LibFunciones::ComaAPunto(QStringLiteral("1,5")), QStringLiteral("1.5"));
        // A run of blanks separates once and blanks at the ends add nothing: SELECT, *, FROM and T
        // make 4.
        QCOMPARE(LibFunciones::CantidadPalabras(QStringLiteral("  SELECT  * FROM T ")), 4);
        QCOMPARE(LibFunciones::CantidadPalabras(QStringLiteral("TABLA")), 1);
        // The quote is doubled so that it stays inside the SQL literal instead of ending it. The
        // outer quotes are not added here, while FechaSQL below does include them.
        QCOMPARE(LibFunciones::TextoSQL(QStringLiteral("O'Brien")), QStringLiteral("O''Brien"));
        QCOMPARE(LibFunciones::AgregarBarra(QStringLiteral("/tmp/x")), QStringLiteral("/tmp/x/"));
        QCOMPARE(LibFunciones::AgregarBarra(QStringLiteral("/tmp/x/")), QStringLiteral("/tmp/x/"));
        // The result ends in exactly one slash however many there were, and a final backslash is
        // turned into a slash too.
        QCOMPARE(LibFunciones::AgregarBarra(QStringLiteral("/tmp/x//")), QStringLiteral("/tmp/x/"));
        QCOMPARE(LibFunciones::AgregarBarra(QStringLiteral("dir\\")), QStringLiteral("dir/"));
        QCOMPARE(LibFunciones::BarraFinal(QStringLiteral("/")), QStringLiteral("/"));
        // The day comes first in this form, so 5/3/2024 is 5 March; the ISO form of the next check
        // must give the same literal.
        QCOMPARE(LibFunciones::FechaSQL(QStringLiteral("5/3/2024")), QStringLiteral("'05/03/2024'"));
        QCOMPARE(LibFunciones::FechaSQL(QStringLiteral("2024-03-05")), QStringLiteral("'05/03/2024'"));
        QCOMPARE(LibFunciones::FechaSQL(QDate(2024, 12, 31)), QStringLiteral("'31/12/2024'"));
        // A day that the calendar lacks is an error; it must not roll over into March.
        QVERIFY_THROWS_EXCEPTION(KtError, LibFunciones::FechaSQL(QStringLiteral("31/02/2024")));
    }

    void arregloControl()
    {
        QObject a, b;
        // QObject accepts a property its class does not declare and keeps it as a dynamic one.
        // Having "Index" is what marks the object as part of a control array; a null pointer
        // counts as not being one.
        a.setProperty("Index", 2);
        QVERIFY(LibFunciones::EsArregloControl(&a));
        QVERIFY(!LibFunciones::EsArregloControl(&b));
        QVERIFY(!LibFunciones::EsArregloControl(nullptr));
    }

    void dialogoError()
    {
        platform::ScopedScript script;
        // The answer is queued before the dialog is asked for, since the call returns as soon as
        // it has one. The first call uses it up, so the second finds the queue empty.
        script->push(platform::vbRetry);
        const KtError err(3021, QStringLiteral("No hay registro actual"), QStringLiteral("ADODB"));
        QCOMPARE(LibFunciones::DialogoError(err, QStringLiteral("CargarGrid")), int(platform::vbRetry));
        QCOMPARE(script->shown.size(), 1);
        const auto& s = script->shown.first();
        QCOMPARE(s.kind, QStringLiteral("message"));
        QCOMPARE(s.style, 18);
        QVERIFY(s.text.contains(QStringLiteral("3021")));
        QVERIFY(s.text.contains(QStringLiteral("No hay registro actual")));
        // The name of the place may stand in the text or in the title; the test accepts either.
        QVERIFY(s.text.contains(QStringLiteral("CargarGrid")) || s.title.contains(QStringLiteral("CargarGrid")));
        // No answer queued: the safe default of abort/retry/ignore is abort.
        QCOMPARE(LibFunciones::DialogoError(err), int(platform::vbAbort));
    }

    // The state is turned on and off again, so the slot leaves it as not busy. It has to work with
    // no GUI application present.
    void ocupado()
    {
        LibFunciones::Ocupado(true);
        QVERIFY(LibFunciones::EstaOcupado());
        LibFunciones::Ocupado(false);
        QVERIFY(!LibFunciones::EstaOcupado());
    }
};

// Makes a QCoreApplication, so no display is needed. The moc output is included below because the
// class with Q_OBJECT is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(TestLibFunciones)
#include "tst_libfunciones.moc"
