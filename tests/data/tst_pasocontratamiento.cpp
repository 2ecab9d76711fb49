/*
 * Exercises a runner that executes a step given as a lambda, catches what it throws, asks the
 * operator through a scripted dialog and repeats, skips or leaves according to the answer. Single
 * steps go through EjecutarPaso, which returns a Desenlace; chained steps go through
 * RutinaConTratamiento, which remembers that the operator left and refuses later steps. Answers
 * must be pushed to the ScopedScript before the step runs, and the dialogs shown are read back
 * from it afterwards. The general log file is shared by the tests, so it is deleted before each of
 * them and then read as raw bytes.
 */
#include "data/PasoConTratamiento.h"
#include "platform/text/Windows1252.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibSistema.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

// QTest data columns are stored by meta type, so Desenlace must be declared here before addColumn
// and QFETCH can use it in answers.
Q_DECLARE_METATYPE(Desenlace)

namespace {
// A file that cannot be opened reads as empty bytes, so a missing log makes the contains and
// endsWith checks fail instead of stopping the program.
QByteArray leer(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The third argument, the error's source, becomes the first part of the dialog title checked in
// retryThenSuccess.
const KtError kSinRegistro(3021, QStringLiteral("No hay registro actual"), QStringLiteral("ADODB.Recordset"));
}  // namespace

class TestPasoConTratamiento : public QObject {
    Q_OBJECT
private:
    QTemporaryDir base_;

private slots:
    void initTestCase()
    {
        // base_ is a member, so the folder outlives every test; a local one would be deleted as
        // soon as this slot returned.
        QVERIFY(base_.isValid());
        // The general log goes to the private temporary folder, kept inside the test's own.
        LibSistema::EstablecerBaseTemporal(base_.path());
        for (const char* v : {"temp", "TEMP", "tmp", "TMP"})
            qunsetenv(v);
    }
    // QtTest calls init before each test and before each data row. Without the removal, the line
    // counts in answers would add up across rows, and customTreatment could not show that the
    // general log stays absent.
    void init() { QFile::remove(ErroresRutaLogGeneral()); }

    void retryThenSuccess()
    {
        platform::ScopedScript script;
        script->push(platform::vbRetry);
        int veces = 0;
        // The same lambda is run again on retry, and the counter is captured by reference: run 1
        // throws, the scripted answer is retry, run 2 returns normally, so the outcome is Hecho
        // with two runs and one dialog.
        const Desenlace d = EjecutarPaso(QStringLiteral("Cfg"), [&] {
            if (++veces == 1)
                throw kSinRegistro;
        });
        QCOMPARE(d, Desenlace::Hecho);
        QCOMPARE(veces, 2);
        QCOMPARE(script->shown.size(), 1);
        QCOMPARE(script->shown.first().style, 18);
        // The title joins source, routine name, a fixed text and a number. That number is 2 with
        // the default buttons and 5 in customTreatment, which passes vbRetryCancel.
        QCOMPARE(script->shown.first().title, QStringLiteral("ADODB.Recordset - Cfg Aviso al operador!!! - 2 "));
        QVERIFY(leer(ErroresRutaLogGeneral())
                    .endsWith("Rutina: - Cfg Mensaje Ha ocurrido el Siguiente Error (3021) No hay registro actual "
                              "Respondio : Reintentar\r\n"));
    }

    void answers_data()
    {
        QTest::addColumn<QList<int>>("respuestas");
        QTest::addColumn<Desenlace>("esperado");
        QTest::addColumn<int>("veces");
        QTest::newRow("ignore") << QList<int>{platform::vbIgnore} << Desenlace::Omitido << 1;
        QTest::newRow("abort") << QList<int>{platform::vbAbort} << Desenlace::Abandonado << 1;
        QTest::newRow("cancel leaves too") << QList<int>{platform::vbCancel} << Desenlace::Abandonado << 1;
        // Run 1 fails and is retried, run 2 fails and is retried, run 3 fails and is ignored:
        // three runs for three answers, ending in Omitido.
        QTest::newRow("retry twice, then ignore")
            << QList<int>{platform::vbRetry, platform::vbRetry, platform::vbIgnore} << Desenlace::Omitido << 3;
        // An unattended run takes abort: a step that always fails cannot loop.
        QTest::newRow("no answer given") << QList<int>{} << Desenlace::Abandonado << 1;
    }
    void answers()
    {
        QFETCH(QList<int>, respuestas);
        QFETCH(Desenlace, esperado);
        QFETCH(int, veces);
        platform::ScopedScript script;
        for (int r : respuestas)
            script->push(r);
        int corridas = 0;
        // The step never succeeds, so the outcome depends on the scripted answers alone.
        QCOMPARE(EjecutarPaso(QStringLiteral("R"), [&] {
                     ++corridas;
                     throw kSinRegistro;
                 }),
                 esperado);
        QCOMPARE(corridas, veces);
        // Nothing pending means that every scripted answer was asked for, so the runner did not
        // stop early.
        QCOMPARE(script->pending(), 0);
        // Each failed run writes one log line ended by CR LF, so the number of line ends must
        // equal the number of runs.
        QCOMPARE(leer(ErroresRutaLogGeneral()).count("\r\n"), veces);
    }

    void foreignExceptions_data()
    {
        QTest::addColumn<int>("numero");
        QTest::addColumn<QString>("texto");
        QTest::newRow("runtime_error, UTF-8 text") << 5 << QStringLiteral("Año fuera de rango");
        // The empty text skips the check on the end of the message, because the wording of
        // bad_alloc's what() is left to the implementation.
        QTest::newRow("bad_alloc") << 7 << QString();
    }
    void foreignExceptions()
    {
        QFETCH(int, numero);
        QFETCH(QString, texto);
        platform::ScopedScript script;
        script->push(platform::vbIgnore);
        const Desenlace d = EjecutarPaso(QStringLiteral("CargarGrid"), [&] {
            // The expected number also selects the exception: 7 throws bad_alloc, any other value
            // throws a runtime_error.
            if (numero == 7)
                throw std::bad_alloc();
            // toStdString encodes as UTF-8, so the ñ of "Año" travels as two bytes and must be
            // decoded back for the endsWith check to hold.
            throw std::runtime_error(texto.toStdString());
        });
        QCOMPARE(d, Desenlace::Omitido);
        QCOMPARE(script->shown.size(), 1);
        const QString prompt = script->shown.first().text;
        QVERIFY2(prompt.startsWith(QStringLiteral("Ha ocurrido el Siguiente Error (%1) ").arg(numero)), qPrintable(prompt));
        if (!texto.isEmpty())
            QVERIFY(prompt.endsWith(texto));
        QVERIFY(leer(ErroresRutaLogGeneral()).contains("Rutina: - CargarGrid Mensaje"));
    }

    // A routine of five steps: the second fails and is skipped, the fourth fails and the
    // answer leaves, so the fifth never runs and later steps are refused.
    void routineRunsUntilLeft()
    {
        platform::ScopedScript script;
        script->push(platform::vbIgnore);
        script->push(platform::vbAbort);
        QStringList hechos;
        auto falla = [] { throw KtError(94, QStringLiteral("Uso no válido de Null")); };
        RutinaConTratamiento r(QStringLiteral("FormLoad"));
        QVERIFY(r.paso([&] { hechos << "1"; }));
        // A failed step that is ignored still returns true: the result says whether the routine
        // may go on, not whether the step worked.
        QVERIFY(r.paso(falla));
        QVERIFY(r.paso([&] { hechos << "3"; }));
        QVERIFY(!r.abandonada());
        QVERIFY(!r.paso(falla));
        // No third answer is scripted and only two dialogs are expected, so this step is refused
        // without being run or asked about.
        QVERIFY(!r.paso([&] { hechos << "5"; }));
        QVERIFY(r.abandonada());
        QCOMPARE(hechos, QStringList({"1", "3"}));
        QCOMPARE(script->shown.size(), 2);
        const QByteArray log = leer(ErroresRutaLogGeneral());
        QVERIFY(log.contains("Respondio : Ignorar\r\n"));
        QVERIFY(log.endsWith("Respondio : Abortar\r\n"));
    }

    // Another treatment with its own buttons: the class routine logging to its own file,
    // behind a filter that lets error 3704 go on without asking.
    void customTreatment()
    {
        platform::ScopedScript script;
        QTemporaryDir d;
        const QString archivo = QDir(d.path()).filePath(QStringLiteral("errores.log"));
        auto tratar = [&](const KtError& e, int botones, const QString& rutina) {
            // Both returns must have the same type for the lambda's return type to be deduced,
            // hence the int conversion. Returning here also skips the class routine, so error 3704
            // leaves neither a dialog nor a log line.
            if (e.number == 3704)
                return int(platform::vbIgnore);
            return TratamientoErroresClase(e, botones, rutina, archivo);
        };
        RutinaConTratamiento r(QStringLiteral("Conexion Base Remota"), platform::vbRetryCancel, tratar);
        QVERIFY(r.paso([] { throw KtError(3704, QStringLiteral("Objeto cerrado")); }));
        QVERIFY(script->shown.isEmpty());

        script->push(platform::vbRetry);
        script->push(platform::vbCancel);
        int intentos = 0;
        // The first failure is answered with retry and the second with cancel, so the step runs
        // twice and paso returns false.
        QVERIFY(!r.paso([&] {
            ++intentos;
            throw KtError(-2147467259, QStringLiteral("Sin conexión"), QStringLiteral("DB_Dll"));
        }));
        QCOMPARE(intentos, 2);
        QCOMPARE(script->shown.size(), 2);
        QCOMPARE(script->shown.first().style, int(platform::vbRetryCancel));
        QCOMPARE(script->shown.first().title, QStringLiteral("DB_Dll - Conexion Base Remota Aviso al operador!!! - 5 "));
        const QByteArray log = leer(archivo);
        QCOMPARE(log.count("\r\n"), 2);
        // The log is written in Windows-1252, where ó is a single byte, so the expected text is
        // converted before the bytes are compared.
        QVERIFY(log.contains(platform::toWindows1252(QStringLiteral("Sin conexión Respondió : Reintentar\r\n"))));
        QVERIFY(log.endsWith(platform::toWindows1252(QStringLiteral("Respondió : Cancelar\r\n"))));
        // The general log is not touched by another treatment.
        QVERIFY(!QFile::exists(ErroresRutaLogGeneral()));
    }
};

QTEST_GUILESS_MAIN(TestPasoConTratamiento)
#include "tst_pasocontratamiento.moc"
