/*
 * Checks number formatting, leading-number reading, yes/no texts, date patterns, file tests and
 * copies, waiting, child processes and progress texts, largely through Qt Test data tables. A slot
 * ending in _data fills the rows; Qt Test then runs the slot of the same name once per row, and
 * QFETCH takes the columns by name and type, so both must agree. The file slots write into one
 * shared temporary folder, so their file names must not clash. The FIFO, hard link and process
 * checks use Unix calls and paths.
 */
#include "data/ModGeneral.h"
#include "platform/core/KtError.h"
#include "platform/ui/UserInteraction.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

class TestGeneral : public QObject {
    Q_OBJECT
private:
    // Lives as long as the test object and is deleted with its contents at the end. Files made by
    // one slot are still there for the next.
    QTemporaryDir dir_;

private slots:
    void fmtMoneda_data()
    {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<int>("decimales");
        QTest::addColumn<bool>("miles");
        QTest::addColumn<QString>("expected");
        QTest::newRow("1234.5, 2, miles") << "1234.5" << 2 << true << "1.234,50";
        QTest::newRow("no miles") << "1234.5" << 2 << false << "1234,50";
        // 2.125 lies exactly between 2.12 and 2.13 and goes to the even last digit, 2. The next
        // row goes up for the same reason, 2.375 to 2.38, so plain half-up rounding would pass
        // that row but fail this one.
        QTest::newRow("half even down") << "2.125" << 2 << false << "2,12";
        QTest::newRow("half even up") << "2.375" << 2 << false << "2,38";
        QTest::newRow("half even negative") << "-2.125" << 2 << false << "-2,12";
        QTest::newRow("millions") << "1234567.891" << 2 << true << "1.234.567,89";
        QTest::newRow("hundreds no separator") << "999" << 2 << true << "999,00";
        QTest::newRow("thousand") << "1000" << 0 << true << "1.000,00";  // 0: regional digits (2)
        QTest::newRow("negative miles") << "-1234567" << 2 << true << "-1.234.567,00";
        // 1234.5 is a tie that goes to the even 1234. As miles is set, the point between thousands
        // is still expected.
        QTest::newRow("-2: no decimals, no separator") << "1234.5" << -2 << true << "1.234";
        QTest::newRow("-2 rounds half even") << "2.5" << -2 << false << "2";
        QTest::newRow("-2 rounds 3.5") << "3.5" << -2 << false << "4";
        // With -3 the text comes back untouched, even when it is no number; with 2 decimals a text
        // such as abc gives 0,00.
        QTest::newRow("-3: unchanged") << "abc 1.5" << -3 << true << "abc 1.5";
        QTest::newRow("three decimals") << "1.0755" << 3 << false << "1,076";
        QTest::newRow("four decimals") << "1.07555" << 4 << false << "1,0756";
        QTest::newRow("six decimals padded") << "1.5" << 6 << false << "1,500000";
        // With both separators present the comma marks the decimals, so this is 1234.5 and not
        // 1.2345.
        QTest::newRow("comma input") << "1.234,5" << 2 << true << "1.234,50";
        QTest::newRow("zero") << "0" << 2 << true << "0,00";
        // The sign must go once the rounded value is zero; -0,00 would be wrong.
        QTest::newRow("small negative rounds to zero") << "-0.001" << 2 << false << "0,00";
        QTest::newRow("not a number gives 0") << "abc" << 2 << false << "0,00";
        // Both one-decimal rows are ties in decimal: 0.05 goes to the even 0.0 and 0.15 to the
        // even 0.2. As binary doubles they lie just above and just below the tie, so rounding the
        // double's exact value would give 0,1 in both.
        QTest::newRow("one decimal") << "0.05" << 1 << false << "0,0";
        QTest::newRow("one decimal up") << "0.15" << 1 << false << "0,2";
    }
    void fmtMoneda()
    {
        QFETCH(QString, valor);
        QFETCH(int, decimales);
        QFETCH(bool, miles);
        QFETCH(QString, expected);
        QCOMPARE(FmtMoneda(valor, decimales, miles), expected);
    }

    // The one reading of a leading number that every layer uses.
    void numeroInicial_data()
    {
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<double>("esperado");
        QTest::newRow("blanks, tab and line break first") << QVariant(" \t\r\n 12") << 12.0;
        QTest::newRow("sign and decimals") << QVariant("-3.25") << -3.25;
        QTest::newRow("plus sign, point first") << QVariant("+.5") << 0.5;
        QTest::newRow("stops at the second point") << QVariant("1.5.3") << 1.5;
        // Reading ends at the A, so the digits after it are not joined to the 9.
        QTest::newRow("stops at a letter or a comma") << QVariant("9A1,5") << 9.0;
        QTest::newRow("a blank inside ends it") << QVariant("12 3") << 12.0;
        QTest::newRow("no number") << QVariant("abc") << 0.0;
        QTest::newRow("sign or point alone") << QVariant("-.") << 0.0;
        // U+0663 is a digit to Unicode, and QChar::isDigit accepts it. A reader built on that test
        // would run past the 4.
        QTest::newRow("other digits are no digits") << QVariant(QStringLiteral("4\u0663")) << 4.0;
        QTest::newRow("exact decimals") << QVariant("0.3") << 0.3;
        QTest::newRow("Null") << QVariant() << 0.0;
        QTest::newRow("a number as it is") << QVariant(2.75) << 2.75;
        // True counts as 1 here, whereas SQLValue writes it as -1 for kind "@".
        QTest::newRow("a Boolean") << QVariant(true) << 1.0;
    }
    void numeroInicial()
    {
        QFETCH(QVariant, valor);
        QFETCH(double, esperado);
        // QCOMPARE allows doubles a tiny relative difference, but an expected 0.0 matches nothing
        // except zero.
        QCOMPARE(NumeroInicial(valor), esperado);
        // A QVariant made from a C string holds a QString, so the text rows run a second time with
        // the bare string and must give the same number.
        if (valor.typeId() == QMetaType::QString)
            QCOMPARE(NumeroInicial(valor.toString()), esperado);
    }

    // With -1 the number of decimals comes from the global gCantidadDecimales, read from the
    // digits it starts with: "3 decimales" gives 3, so 1.5 becomes 1,500. An empty setting falls
    // back to two decimals.
    void fmtMonedaConfigured()
    {
        const QString saved = gCantidadDecimales;
        gCantidadDecimales = QStringLiteral("3 decimales");
        QCOMPARE(FmtMoneda(QStringLiteral("1.5"), -1, false), QStringLiteral("1,500"));
        gCantidadDecimales = QStringLiteral(" 3");  // a blank first: 0, then regional (2)
        QCOMPARE(FmtMoneda(QStringLiteral("1.5"), -1, false), QStringLiteral("1,50"));
        gCantidadDecimales = QString();
        QCOMPARE(FmtMoneda(QStringLiteral("1.5"), -1, false), QStringLiteral("1,50"));
        // The setting is global, so the slots that follow would otherwise format with the empty
        // value.
        gCantidadDecimales = saved;
    }

    void fmtMonedaWidth()
    {
        // The fourth argument is a width filled with blanks on the left: 1.234,50 has 8
        // characters, so 7 blanks make 15.
        QCOMPARE(FmtMoneda(QStringLiteral("1234.5"), 2, true, 15), QStringLiteral("       1.234,50"));
        // The width is capped: 40 is asked for, 25 characters come back.
        QCOMPARE(FmtMoneda(QStringLiteral("1"), 2, false, 40).size(), 25);
        QCOMPARE(FmtMoneda(Moneda::fromInt(5), 2, false), QStringLiteral("5,00"));
    }

    // Known words are paired with the opposite default, so such a row passes when the word itself
    // was recognised and not when the default was merely returned. A text such as x is unknown and
    // gives back whichever default was passed.
    void textoABooleano_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("porDefecto");
        QTest::addColumn<bool>("expected");
        QTest::newRow("si lower, false default") << "si" << false << true;
        QTest::newRow("S") << "S" << false << true;
        QTest::newRow("TRUE") << "true" << false << true;
        QTest::newRow("Verdadero") << "Verdadero" << false << true;
        QTest::newRow("-1") << "-1" << false << true;
        QTest::newRow("1") << "1" << false << true;
        QTest::newRow("x false default") << "x" << false << false;
        QTest::newRow("2 false default") << "2" << false << false;
        QTest::newRow("x true default") << "x" << true << true;
        QTest::newRow("no") << "no" << true << false;
        QTest::newRow("N") << "N" << true << false;
        QTest::newRow("Falso") << "Falso" << true << false;
        QTest::newRow("FALSE") << "FALSE" << true << false;
        QTest::newRow("0 true default") << "0" << true << false;
        // Empty text counts as false even against a true default; it is not treated as unknown.
        QTest::newRow("empty true default") << "" << true << false;
        QTest::newRow("empty false default") << "" << false << false;
        // The text is not trimmed, so the blank makes it unknown and the default decides.
        QTest::newRow("si with blank") << "si " << false << false;
    }
    void textoABooleano()
    {
        QFETCH(QString, texto);
        QFETCH(bool, porDefecto);
        QFETCH(bool, expected);
        // as_const makes the argument read-only, so this call cannot rewrite it. The call below
        // passes a variable that can be changed.
        QCOMPARE(TextoABooleano(std::as_const(texto), porDefecto), expected);
        QString changed = texto;
        QCOMPARE(TextoABooleano(changed, porDefecto), expected);
        // An empty variable is rewritten to "0" by the call; a text with content must stay as it
        // was.
        QCOMPARE(changed, texto.isEmpty() ? QStringLiteral("0") : texto);
    }

    void compactAndPatterns()
    {
        const QDateTime dt(QDate(2024, 3, 5), QTime(7, 8, 9));
        // Day, month, year, hour, minute and second follow each other with two digits apiece: 05
        // 03 24 07 08 09.
        QCOMPARE(FechaHoraCompacta(dt), QStringLiteral("050324070809"));
        // No date is passed, so there is no fixed text to compare with; six fields of two digits
        // make 12 characters.
        QCOMPARE(FechaHoraCompacta().size(), 12);
        QCOMPARE(dt.toString(FormatoFechaHora()), QStringLiteral("05/03/24 07:08"));
        QCOMPARE(dt.toString(FormatoFecha()), QStringLiteral("05/03/24"));
        QCOMPARE(dt.toString(FormatoHora()), QStringLiteral("07:08"));
        // An afternoon hour tells a 24-hour pattern from a 12-hour one, which 07:08 cannot.
        QCOMPARE(QDateTime(QDate(2024, 3, 5), QTime(23, 0)).toString(FormatoHora()), QStringLiteral("23:00"));
    }

    void files()
    {
        const QString path = dir_.filePath(QStringLiteral("a b.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("hola");
        f.close();
        QVERIFY(ArchivoLegible(path));
        QVERIFY(ExisteArchivo(path));
        const QString quoted = QLatin1Char('"') + path + QLatin1Char('"');
        // ExisteArchivo accepts a path wrapped in double quotes, while ArchivoLegible takes the
        // quotes as part of the name and finds nothing.
        QVERIFY(ExisteArchivo(quoted));
        QVERIFY(!ArchivoLegible(quoted));
        QVERIFY(!ExisteArchivo(dir_.filePath(QStringLiteral("none"))));
        QVERIFY(!ArchivoLegible(QString()));
        // A FIFO is no file, and is answered at once (a writer ends a wait, should there be one).
        const QString fifo = dir_.filePath(QStringLiteral("fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        std::atomic<bool> hecho{false};
        // Opening a FIFO for reading blocks until a writer comes. This thread waits up to 60 times
        // 50 ms, about 3 s, and then opens the writing end, so a blocked ExisteArchivo is released
        // and fails the 2000 ms limit below instead of hanging the run.
        std::thread escritor([&] {
            for (int i = 0; i < 60 && !hecho; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // With O_NONBLOCK the open fails at once when nobody is reading, so the thread ends
            // and join returns.
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        });
        QElapsedTimer reloj;
        reloj.start();
        const bool existe = ExisteArchivo(fifo);
        const qint64 ms = reloj.elapsed();
        // The flag and the join come before the checks because a failed QVERIFY returns from the
        // slot, and destroying a std::thread that was not joined terminates the program.
        hecho = true;
        escritor.join();
        QVERIFY(!existe);
        QVERIFY2(ms < 2000, qPrintable(QString::number(ms)));
    }

    void copiaArchivo()
    {
        const QString empty = dir_.filePath(QStringLiteral("empty.bin"));
        QFile e(empty);
        QVERIFY(e.open(QIODevice::WriteOnly));
        e.close();
        const QString dest = dir_.filePath(QStringLiteral("empty.copy"));
        // A source without bytes must still produce a destination file.
        QVERIFY(CopiaArchivo(empty, dest));
        QVERIFY(QFile::exists(dest));
        QCOMPARE(QFileInfo(dest).size(), 0);

        QByteArray data;
        // The cast keeps the low byte. As 7 and 256 share no factor, every run of 256 bytes holds
        // each byte value once, zero included, so a copy that stops at a zero or alters line ends
        // would differ.
        for (int i = 0; i < 100000; ++i)
            data.append(char(i * 7));
        const QString big = dir_.filePath(QStringLiteral("big.bin"));
        QFile b(big);
        QVERIFY(b.open(QIODevice::WriteOnly));
        b.write(data);
        b.close();
        const QString bigCopy = dir_.filePath(QStringLiteral("big.copy"));
        QVERIFY(CopiaArchivo(big, bigCopy));
        QFile c(bigCopy);
        QVERIFY(c.open(QIODevice::ReadOnly));
        QCOMPARE(c.readAll(), data);

        // Missing source: false, destination untouched.
        QVERIFY(!CopiaArchivo(dir_.filePath(QStringLiteral("missing")), bigCopy));
        QCOMPARE(QFileInfo(bigCopy).size(), qint64(data.size()));
    }

    void copiaArchivoSobreSiMismo_data()
    {
        QTest::addColumn<QString>("destino");  // relative to the test folder; the source is "a.bin"
        QTest::newRow("same path") << "a.bin";
        QTest::newRow("dot folder") << "./a.bin";
        QTest::newRow("folder and back") << "sub/../a.bin";
        QTest::newRow("symlink") << "enlace.bin";
        // A hard link has a path of its own that resolves to nothing else, so comparing resolved
        // paths cannot reveal it; the file's identity on disk has to be compared.
        QTest::newRow("hard link") << "duro.bin";
    }
    // Copying a file onto itself must be refused before the destination is opened for writing,
    // since truncating it would empty the source.
    void copiaArchivoSobreSiMismo()
    {
        QFETCH(QString, destino);
        QDir d(dir_.filePath(QStringLiteral("mismo")));
        // The folder is rebuilt for each row because making either link fails when its name
        // already exists.
        d.removeRecursively();
        // mkpath creates the parent folder too, and sub must exist for sub/../a.bin to resolve.
        QVERIFY(d.mkpath(QStringLiteral("sub")));
        const QString a = d.filePath(QStringLiteral("a.bin"));
        QFile f(a);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("contenido");
        f.close();
        QVERIFY(QFile::link(a, d.filePath(QStringLiteral("enlace.bin"))));
        QCOMPARE(::link(QFile::encodeName(a).constData(), QFile::encodeName(d.filePath(QStringLiteral("duro.bin"))).constData()), 0);
        QVERIFY(!CopiaArchivo(a, d.path() + QLatin1Char('/') + destino));
        // "contenido" has nine bytes; 0 here would mean the source was truncated.
        QCOMPARE(QFileInfo(a).size(), qint64(9));
    }

    void espera()
    {
        QElapsedTimer t;
        t.start();
        EsperaMilisegundos(100);
        // Five milliseconds are allowed for timer coarseness.
        QVERIFY(t.elapsed() >= 95);
        QVERIFY(t.elapsed() < 1000);
    }

    void ejecutarYEsperar_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("msecs");
        QTest::addColumn<int>("expected");
        QTest::newRow("exit 3") << "/bin/sh" << QStringList{QStringLiteral("-c"), QStringLiteral("exit 3")} << 5000 << 3;
        QTest::newRow("exit 0") << "/bin/true" << QStringList{} << 5000 << 0;
        // The child would run for 10 s but gets 1000 ms, and -9999 is the result for a time-out.
        QTest::newRow("outlives its time-out") << "/bin/sleep" << QStringList{QStringLiteral("10")} << 1000 << -9999;
    }
    void ejecutarYEsperar()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(int, msecs);
        QFETCH(int, expected);
        QElapsedTimer t;
        t.start();
        QCOMPARE(EjecutarYEsperar(program, args, msecs), expected);
        // The limit is below the 10 s of the sleep row, so waiting for that child to finish by
        // itself would fail.
        QVERIFY(t.elapsed() < 8000);
    }

    // /bin/test with one nonempty argument exits with 0. A shell would split the text at the
    // semicolon and end with 7.
    void ejecutarNoShell()
    {
        // The argument is one argument, not a command line.
        QCOMPARE(EjecutarYEsperar(QStringLiteral("/bin/test"), {QStringLiteral("a; exit 7")}, 5000), 0);
        // A program that cannot be started raises an error and does not return a code.
        QVERIFY_THROWS_EXCEPTION(KtError, EjecutarYEsperar(QStringLiteral("/nonexistent/program"), {}, 1000));
    }

    void abrirDocumento()
    {
        // The script must exist before the calls, as it records the requests that are then read
        // back in order.
        platform::ScopedScript script;
        AbrirDocumento(QStringLiteral("/tmp/reporte de hoy.txt"), true);
        AbrirDocumento(QStringLiteral("https://example.invalid/x"), true);
        const auto opened = script->ofKind(QStringLiteral("open"));
        // A failed comparison leaves the slot here, so the two indexes below are in range.
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened[0].text, QStringLiteral("/tmp/reporte de hoy.txt"));
        QCOMPARE(opened[1].text, QStringLiteral("https://example.invalid/x"));
    }

    void barraProgreso()
    {
        // Zero is shown as no number at all, leaving just the percent sign.
        QCOMPARE(TextoBarraProgreso(0, QStringLiteral("Exportando")), QStringLiteral("Exportando %"));
        QCOMPARE(TextoBarraProgreso(42, QStringLiteral("Exportando")), QStringLiteral("Exportando 42%"));
        // The percentage is rounded to a whole number, so 99.6 shows as 100.
        QCOMPARE(TextoBarraProgreso(99.6, QStringLiteral("X")), QStringLiteral("X 100%"));
    }

    // There is no result to compare; the slot fails if the call throws.
    void registraPerf() { RegistraPerf(QStringLiteral("paso"), QDateTime::currentDateTime(), QStringLiteral("x")); }
};

QTEST_GUILESS_MAIN(TestGeneral)
#include "tst_general.moc"
