/*
 * Checks how an error is turned into a prompt, a title, a log line and a return value, and where
 * its log file ends up. The message box is scripted: a test queues an answer, calls a routine,
 * then reads back what was shown and the bytes that were logged. The tests share one temporary
 * base folder and so one general log path, which is cleared before each test so that line counts
 * and existence checks start from nothing.
 */
#include "data/ModErrores.h"
#include "platform/text/Windows1252.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibSistema.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class TestErrores : public QObject {
    Q_OBJECT
private:
    // Lives as long as the test object, because the temporary folder under test is based on it and
    // QTemporaryDir deletes its directory on destruction.
    QTemporaryDir base_;

    // A file that can't be opened reads as empty, so a missing log and an empty one look alike
    // here; tests that must tell them apart use QFile::exists.
    static QByteArray readAll(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray();
        return f.readAll();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(base_.isValid());
        LibSistema::EstablecerBaseTemporal(base_.path());
        // The environment can redirect the general log, as generalRoutineTempTmp shows. Variable
        // names are case-sensitive on Unix, so both spellings are cleared.
        qunsetenv("temp");
        qunsetenv("TEMP");
        qunsetenv("tmp");
        qunsetenv("TMP");
    }
    // Runs before each test function and each data row. Removing a file that isn't there merely
    // returns false, which is ignored.
    void init() { QFile::remove(ErroresRutaLogGeneral()); }

    void texts()
    {
        // The blanks around the description must be gone from the prompt, which puts a single one
        // after the number.
        const KtError err(-2147217900, QStringLiteral("  Sintaxis incorrecta  "), QStringLiteral("Microsoft OLE DB"));
        QCOMPARE(ErroresPrompt(err), QStringLiteral("Ha ocurrido el Siguiente Error (-2147217900) Sintaxis incorrecta"));
        QCOMPARE(ErroresParteRutina(QStringLiteral("Cfg")), QStringLiteral(" - Cfg"));
        QCOMPARE(ErroresParteRutina(QString()), QString());
        // The title joins source, routine part and a fixed ending whose number follows the
        // variant: 2 for General, 5 for Clase. The trailing blank is part of the text.
        QCOMPARE(ErroresTitulo(err, QStringLiteral("Cfg"), VarianteErrores::General),
                 QStringLiteral("Microsoft OLE DB - Cfg Aviso al operador!!! - 2 "));
        QCOMPARE(ErroresTitulo(err, QString(), VarianteErrores::Clase),
                 QStringLiteral("Microsoft OLE DB Aviso al operador!!! - 5 "));
    }

    // The two variants differ only for answer 6, where Clase writes the accent. Answers 1 and 0
    // give an empty word.
    void words_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("general");
        QTest::addColumn<QString>("clase");
        QTest::newRow("4") << 4 << "Reintentar" << "Reintentar";
        QTest::newRow("5") << 5 << "Ignorar" << "Ignorar";
        QTest::newRow("3") << 3 << "Abortar" << "Abortar";
        QTest::newRow("2") << 2 << "Cancelar" << "Cancelar";
        QTest::newRow("6") << 6 << "Si" << QStringLiteral("Sí");
        QTest::newRow("7") << 7 << "No" << "No";
        QTest::newRow("1") << 1 << "" << "";
        QTest::newRow("0") << 0 << "" << "";
    }
    void words()
    {
        QFETCH(int, answer);
        QFETCH(QString, general);
        QFETCH(QString, clase);
        QCOMPARE(ErroresPalabraRespuesta(answer, VarianteErrores::General), general);
        QCOMPARE(ErroresPalabraRespuesta(answer, VarianteErrores::Clase), clase);
    }

    // In the variant column 0 selects General and 1 selects Clase.
    void logLine_data()
    {
        QTest::addColumn<QString>("rutina");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("expected");
        QTest::newRow("general, Cfg, retry")
            << "Cfg" << 3021 << " No hay registro actual " << 4 << 0
            << "03-05-2024 07:08:09 Rutina: - Cfg Mensaje Ha ocurrido el Siguiente Error (3021) No hay registro actual Respondio : Reintentar";
        // An empty routine adds nothing, so the blanks on either side of it meet.
        QTest::newRow("general, no routine: two blanks")
            << "" << 5 << "x" << 3 << 0
            << "03-05-2024 07:08:09 Rutina:  Mensaje Ha ocurrido el Siguiente Error (5) x Respondio : Abortar";
        QTest::newRow("general, OK answer: label and trailing blank")
            << "R" << 5 << "x" << 1 << 0
            << "03-05-2024 07:08:09 Rutina: - R Mensaje Ha ocurrido el Siguiente Error (5) x Respondio : ";
        // Clase accents the label as well as the word, unlike the General row below.
        QTest::newRow("class, yes")
            << "AbrirRecordset" << -2147467259 << "Error" << 6 << 1
            << QStringLiteral("03-05-2024 07:08:09 Rutina: - AbrirRecordset Mensaje Ha ocurrido el Siguiente Error (-2147467259) Error Respondió : Sí");
        QTest::newRow("general, yes") << "Cfg" << 1 << "e" << 6 << 0
                                      << "03-05-2024 07:08:09 Rutina: - Cfg Mensaje Ha ocurrido el Siguiente Error (1) e Respondio : Si";
    }
    void logLine()
    {
        QFETCH(QString, rutina);
        QFETCH(int, number);
        QFETCH(QString, description);
        QFETCH(int, answer);
        QFETCH(int, variant);
        QFETCH(QString, expected);
        // Day and month differ on purpose: 5 March must come out as 03-05, so a swapped order
        // would fail.
        const QDateTime when(QDate(2024, 3, 5), QTime(7, 8, 9));
        const KtError err(number, description, QStringLiteral("src"));
        QCOMPARE(ErroresLineaLog(when, rutina, err, answer, variant ? VarianteErrores::Clase : VarianteErrores::General),
                 expected);
    }

    void generalRoutine()
    {
        platform::ScopedScript script;
        // The answer has to be queued before the call that shows the box.
        script->push(platform::vbIgnore);
        const KtError err(3021, QStringLiteral("No hay registro actual"), QStringLiteral("ADODB.Recordset"));
        QCOMPARE(TratamientoErroresGeneral(err, 18, QStringLiteral("Cfg")), int(platform::vbIgnore));
        QCOMPARE(script->shown.size(), 1);
        const auto s = script->shown.first();
        QCOMPARE(s.style, 18);
        QCOMPARE(s.title, QStringLiteral("ADODB.Recordset - Cfg Aviso al operador!!! - 2 "));
        QCOMPARE(s.text, QStringLiteral("Ha ocurrido el Siguiente Error (3021) No hay registro actual"));

        const QString path = ErroresRutaLogGeneral();
        QVERIFY(path.startsWith(LibSistema::CarpetaTemporal()));
        QVERIFY(path.endsWith(QStringLiteral("/QZERR.LOG")));
        const QByteArray log = readAll(path);
        // Only the end is compared, since the line starts with the current time.
        QVERIFY(log.endsWith("Rutina: - Cfg Mensaje Ha ocurrido el Siguiente Error (3021) No hay registro actual Respondio : Ignorar\r\n"));
        // mm-dd-yyyy hh:mm:ss at the start.
        const QString line = QString::fromLatin1(log);
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d Rutina: ")).match(line).hasMatch());
        // The pattern above would also accept the day first; comparing with today's date settles
        // the order.
        QCOMPARE(line.left(10), QDate::currentDate().toString(QStringLiteral("MM-dd-yyyy")));

        // A second error appends.
        TratamientoErroresGeneral(err);
        // Two line ends mean the first entry survived the second call.
        QCOMPARE(readAll(path).count("\r\n"), 2);
    }

    void generalRoutineZero()
    {
        platform::ScopedScript script;
        const QString path = ErroresRutaLogGeneral();
        // Confirms the file is absent first, so its later existence can only come from the call.
        // Error number 0 shows no box and returns 0, yet still leaves an empty log.
        QVERIFY(!QFile::exists(path));
        QCOMPARE(TratamientoErroresGeneral(KtError(0, QStringLiteral("nada"))), 0);
        QVERIFY(script->shown.isEmpty());
        QVERIFY(QFile::exists(path));
        QCOMPARE(QFileInfo(path).size(), 0);
    }

    void generalRoutineTempTmp()
    {
        platform::ScopedScript script;
        QTemporaryDir tmp;
        // "temp" set and "tmp" set: a private folder under tmp's folder.
        qputenv("temp", "x");
        // The folder comes from "tmp"; "temp" only has to be set, and its value "x" appears
        // nowhere in the path.
        qputenv("tmp", tmp.path().toUtf8());
        const QString inTmp = ErroresRutaLogGeneral();
        // The user id in the folder name keeps users who share one temporary directory apart.
        QCOMPARE(inTmp, QDir(tmp.path()).filePath(QStringLiteral("KTImportarComprobantes-%1/QZERR.LOG").arg(::getuid())));
        TratamientoErroresGeneral(KtError(1, QStringLiteral("e")));
        QVERIFY(QFile::exists(inTmp));
        // None of the masked bits may be set: mode 0700 passes, 0755 fails.
        QCOMPARE(QFileInfo(QFileInfo(inTmp).absolutePath()).permissions() & (QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup),
                 QFileDevice::Permissions());
        // "temp" set and "tmp" not set: the private temporary folder.
        qunsetenv("tmp");
        QCOMPARE(ErroresRutaLogGeneral(), LibSistema::CarpetaTemporal() + QStringLiteral("QZERR.LOG"));
        // Environment changes last for the whole process, and init computes the log path from them
        // before the next test.
        qunsetenv("temp");
        QCOMPARE(ErroresRutaLogGeneral(), LibSistema::CarpetaTemporal() + QStringLiteral("QZERR.LOG"));
    }

    void symlinkedLogNotFollowed()
    {
        platform::ScopedScript script;
        QTemporaryDir other;
        const QString target = QDir(other.path()).filePath(QStringLiteral("victim"));
        QFile t(target);
        QVERIFY(t.open(QIODevice::WriteOnly));
        // The target is left empty, so a size of 0 afterwards shows that nothing was written
        // through the link.
        t.close();
        const QString path = ErroresRutaLogGeneral();
        QVERIFY(QFile::link(target, path));
        script->push(platform::vbAbort);
        QCOMPARE(TratamientoErroresGeneral(KtError(9, QStringLiteral("x"))), int(platform::vbAbort));
        QCOMPARE(QFileInfo(target).size(), 0);
        // Deletes the link itself, not the file it points to.
        QFile::remove(path);
    }

    void classRoutine()
    {
        platform::ScopedScript script;
        QTemporaryDir d;
        const QString file = QDir(d.path()).filePath(QStringLiteral("mi.log"));
        // With error number 0 the class routine creates no file, unlike the general one.
        QCOMPARE(TratamientoErroresClase(KtError(0, QStringLiteral("x")), 18, QString(), file), 0);
        QVERIFY(!QFile::exists(file));
        QVERIFY(script->shown.isEmpty());

        script->push(platform::vbYes);
        const KtError err(-5, QStringLiteral(" Caída "), QStringLiteral("DB_Dll"));
        QCOMPARE(TratamientoErroresClase(err, platform::vbYesNo, QStringLiteral("OpenServerADODB"), file),
                 int(platform::vbYes));
        QCOMPARE(script->shown.first().title, QStringLiteral("DB_Dll - OpenServerADODB Aviso al operador!!! - 5 "));
        const QByteArray log = readAll(file);
        const QString expected = QStringLiteral(
            " Rutina: - OpenServerADODB Mensaje Ha ocurrido el Siguiente Error (-5) Caída Respondió : Sí\r\n");
        // The accented letters must be single Windows-1252 bytes, so the expected text is
        // converted before comparing.
        QVERIFY(log.endsWith(platform::toWindows1252(expected)));
        QCOMPARE(ErroresRutaLogClase(file), file);
    }

    void classLogFallbacks()
    {
        // An unwritable ArchivoErrores falls back beside the program or the private folder.
        const QString r = ErroresRutaLogClase(QStringLiteral("/nonexistent-dir/x/QZERR.LOG"));
        // Either folder is accepted, because whether the program's own folder is writable depends
        // on where the tests run.
        QVERIFY(r == LibSistema::CarpetaPrograma() + QStringLiteral("QZERR.LOG")
                || r == LibSistema::CarpetaTemporal() + QStringLiteral("QZERR.LOG"));
        QVERIFY(ErroresRutaLogClase(QString()).endsWith(QStringLiteral("/QZERR.LOG")));
        QVERIFY(ErroresAgregarLinea(QDir(base_.path()).filePath(QStringLiteral("l.log")), QStringLiteral("línea")));
        // Five letters give five bytes, with í as 0xED, and then CR LF. The escape ends at "n",
        // which is not a hex digit.
        QCOMPARE(readAll(QDir(base_.path()).filePath(QStringLiteral("l.log"))), QByteArray("l\xEDnea\r\n"));
        QVERIFY(!ErroresAgregarLinea(QString(), QStringLiteral("x")));
    }
};

// No GUI application is created; the scripted answers stand in for real message boxes.
QTEST_GUILESS_MAIN(TestErrores)
#include "tst_errores.moc"
