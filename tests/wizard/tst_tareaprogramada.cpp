// "Tarea Programada": the systemd user units (or the crontab line) with fake systemctl and
// crontab on PATH, the private credentials file, the outcomes, and the built program started
// as the unit says.
#include "support/BaseDePrueba.h"
#include "platform/core/Log.h"

#include "data/DB_Dll.h"
#include "data/GlobalesDatos.h"
#include "platform/ui/UserInteraction.h"
#include "forms_support/WidgetInteraction.h"
#include "platform/util/LibFunciones.h"
#include "platform/util/LibSistema.h"
#include "startup/Configuracion.h"
#include "startup/Globales.h"
#include "startup/ModConsultas.h"
#include "startup/ModInicio.h"
#include "wizard/PreProcesoArca.h"
#include "wizard/TareaProgramada.h"
#include "wizard/frmKTImportarComprobantes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Gives empty bytes when the file cannot be opened, just as for an empty file, so a missing file
// shows up as a failed comparison in the caller. Where absence itself matters the tests ask
// QFile::exists.
QByteArray Leer(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A QVERIFY that fails here records the failure but returns from this helper alone; the calling
// test carries on with its next line.
void Escribir(const QString& ruta, const QByteArray& datos, QFile::Permissions permisos = {})
{
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(datos);
    f.close();
    // The default is an empty set of flags, which counts as false, so the file then keeps the mode
    // it got from the umask.
    if (permisos)
        QVERIFY(f.setPermissions(permisos));
}

// A home folder of the test's own, with the default configuration and data folders under
// it, for as long as it lives.
struct CasaPropia {
    QTemporaryDir dir;
    // Member initialisers run before the constructor body, so these hold the values from before
    // the environment is changed.
    const QByteArray antesCasa = qgetenv("HOME"), antesConfig = qgetenv("XDG_CONFIG_HOME"),
                     antesDatos = qgetenv("XDG_DATA_HOME");
    CasaPropia()
    {
        qputenv("HOME", dir.path().toUtf8());
        // With both XDG variables gone the folders follow from HOME, as .config and .local/share.
        // Left alone, XDG_CONFIG_HOME would still point to the folder shared by the other tests,
        // set in initTestCase.
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
    }
    // The body runs before the member dir is destroyed, so the environment no longer points into
    // the folder by the time it is deleted.
    ~CasaPropia()
    {
        qputenv("HOME", antesCasa);
        qputenv("XDG_CONFIG_HOME", antesConfig);
        qputenv("XDG_DATA_HOME", antesDatos);
    }
};

// The words of an ExecStart= line, undoing systemd's quoting.
QStringList PalabrasSystemd(const QString& linea)
{
    QStringList r;
    int i = 0;
    while (i < linea.size()) {
        // Blanks between words are skipped one at a time, so a run of them gives no empty word.
        if (linea[i] == QLatin1Char(' ')) {
            ++i;
            continue;
        }
        QString w;
        // Inside quotes a blank belongs to the word, and a backslash is dropped while the
        // character after it is taken as it is: "base \"x\"" gives the single word base "x".
        if (linea[i] == QLatin1Char('"')) {
            for (++i; i < linea.size() && linea[i] != QLatin1Char('"'); ++i) {
                if (linea[i] == QLatin1Char('\\'))
                    ++i;
                w += linea[i];
            }
            // Steps over the closing quote. If the quote was missing, i is already past the end
            // and the outer loop simply stops.
            ++i;
        } else {
            while (i < linea.size() && linea[i] != QLatin1Char(' '))
                w += linea[i++];
        }
        // Doubling is undone last, on the finished word: 100%% becomes 100% and $$ becomes $. A
        // single "$" or "%" passes through unchanged, so this function alone cannot tell whether a
        // value had been doubled; unidades checks the raw line for that.
        r << w.replace(QStringLiteral("%%"), QStringLiteral("%")).replace(QStringLiteral("$$"), QStringLiteral("$"));
    }
    return r;
}

// The command cron runs for a crontab line: from the sixth field on, ended by a "%" (what
// follows is its input) unless written "\%", which gives "%"; a backslash before anything
// else stays and escapes that one character.
QString ComandoCron(const QString& linea)
{
    // Each round steps over one time field and the blanks after it. For "0 1 * * * /bin/true" five
    // rounds leave i on the slash of /bin/true.
    int i = 0;
    for (int campo = 0; campo < 5; ++campo) {
        while (i < linea.size() && linea[i] != QLatin1Char(' '))
            ++i;
        while (i < linea.size() && linea[i] == QLatin1Char(' '))
            ++i;
    }
    QString r;
    // True when the previous character was a backslash that still has to act on the next one.
    bool escapado = false;
    for (; i < linea.size(); ++i) {
        const QChar c = linea[i];
        // The backslash is already in r at this point. Before a "%" it is taken out again, so \%
        // gives %. Before anything else both stay, and the flag is cleared, so in \\% the second
        // backslash is the escaped one and the "%" ends the command.
        if (escapado) {
            escapado = false;
            if (c == QLatin1Char('%'))
                r.chop(1);
            r += c;
        } else if (c == QLatin1Char('\\')) {
            escapado = true;
            r += c;
        } else if (c == QLatin1Char('%')) {
            break;
        } else {
            r += c;
        }
    }
    return r;
}

// systemd's own check of a unit, where systemd-analyze is at hand.
void VerificarConSystemd(const QString& unidad)
{
    // Without the tool the check is skipped quietly and the calling test goes on with its own
    // comparisons.
    const QString analizar = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (analizar.isEmpty())
        return;
    QProcess p;
    // Joins standard error to standard output, so complaints land in dicho whichever stream they
    // are written to.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(analizar, {QStringLiteral("verify"), unidad});
    QVERIFY(p.waitForFinished(30000));
    const QByteArray dicho = p.readAll();
    // A zero exit code is not enough, because systemd-analyze can warn about a unit and still
    // succeed. The output must therefore not mention this unit's file name, while remarks about
    // other units on the machine are tolerated.
    QVERIFY2(p.exitCode() == 0 && !dicho.contains(QFileInfo(unidad).fileName().toUtf8()), dicho.constData());
}

// Returns what follows the key on the first line that starts with it, or a null string if no line
// does. Callers include the "=" in the key, so that ExecStart= yields the bare value.
QString Linea(const QString& texto, const QString& clave)
{
    for (const QString& l : texto.split(QLatin1Char('\n')))
        if (l.startsWith(clave))
            return l.mid(clave.size());
    return QString();
}

}  // namespace

// initTestCase builds the lasting surroundings once: folders, fake tools, a program and a script.
// prepararBase puts the settings back and deletes what a registration leaves behind. Most tests
// then change one condition, press the button through Programar, and look at the recorded
// messages, the files made and the calls the fake tools wrote down.
class TstTareaProgramada : public PruebaSobreBaseDemo {
    Q_OBJECT

    QTemporaryDir temporal_;
    // Paths under temporal_, filled in by initTestCase. registro_ is where the fake tools append
    // their calls, and crontab_ is the file that stands for the user's crontab; both are absent
    // until something writes them, which several tests rely on.
    QString config_, bin_, programa_, registro_, crontab_, scripts_;

    // What the task's run needs: a script in the folder, closed to others, and the access data.
    void ConfigurarPreProceso()
    {
        // Starts from default places so that a change made by an earlier test does not carry over,
        // then sets the script folder alone.
        Lugares() = LugaresPreProceso{};
        Lugares().carpetaScripts = scripts_;
        GrabarDatoArca(QStringLiteral("PreProceso_ARCA_EMITIDOS"), scripts_ + QStringLiteral("/bajar.py"));
        GrabarDatoArca(QStringLiteral("ARCA_CUIT_LOGIN"), QStringLiteral("20-11111111-2"));
        GrabarClaveArca(QStringLiteral("clave"));
        GrabarDatoArca(QStringLiteral("ARCA_CUIT_REPRESENTADO"), QStringLiteral("30-71234567-9"));
    }

    void prepararBase() override
    {
        // Fills in all the data a run needs, so a test that wants something missing has to blank
        // it afterwards, as faltaLoNecesario does.
        ConfigurarPreProceso();
        gUsuarioLogeado = QStringLiteral("DEMO");
        // Lower case on purpose of the checks: the tests search units and crontab for "demo"
        // case-sensitively, while the user name DEMO may appear there.
        gClaveUsuario = QStringLiteral("demo");
        gAccesoPorInstalacion = false;
        ServidorArranque() = QStringLiteral("#ORCL");
        // The blank, the quotes and the percent sign each need care in both formats. In a unit the
        // percent has to be written %%, in a crontab line \%, and the program must still receive
        // 100%.
        gDB().gDBName = QStringLiteral("base \"x\" 100%");
        ProgramaTarea() = programa_;
        // Has to run out before the fake systemctl's thirty second sleep; otherwise that sleep
        // would end with code 0 and the "tiempo" row of resultados would see a plain success.
        EsperaTarea() = 2000;
        // Units and credentials files are removed because many tests assert that a refused
        // registration left none.
        QDir(config_ + QStringLiteral("/systemd")).removeRecursively();
        QDir(LibSistema::CarpetaConfiguracion() + QStringLiteral("tareas")).removeRecursively();
        // The fake tools append to this file, so it must go before a test compares the whole list
        // of calls or asserts that no tool was called.
        QFile::remove(registro_);
        QFile::remove(crontab_);
        // By default the fake systemctl is present and its calls succeed; a test that wants
        // another behaviour sets the variable itself.
        qputenv("FAKE_SYSTEMCTL", "0");
    }

    // The extension is given without its dot, "service" or "timer". The folder matches
    // XDG_CONFIG_HOME as set in initTestCase, so it does not hold for tests that use CasaPropia.
    QString Unidad(const QString& ext) const
    {
        return config_ + QStringLiteral("/systemd/user/KT_ImportacionComprobantes_ARCA_EMITIDOS.") + ext;
    }

    // The handler as the button runs it, with the question answered.
    void Programar(int respuesta, platform::ScopedScript& s)
    {
        // A new form each time, so no choice is carried over between registrations. Its option 3
        // is the one that leads to the ARCA_EMITIDOS task name.
        frmKTImportarComprobantes f;
        f.optOpcion[3]->click();
        // The answer has to be queued before the click, because the handler asks its question
        // while click() is still running. That question is recorded as message 0 and the outcome
        // as message 1, which is why the tests read value(1).
        s->push(respuesta);
        f.findChild<QPushButton*>(QStringLiteral("CmdProgramar"))->click();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(temporal_.isValid());
        config_ = temporal_.filePath(QStringLiteral("config"));
        // Keeps units, credentials and configuration out of the real user's folders. Processes
        // started later inherit it too.
        qputenv("XDG_CONFIG_HOME", config_.toUtf8());
        // The site key stays the default one under that folder: the started program shares it.
        LibSistema::EstablecerBaseTemporal(temporal_.filePath(QStringLiteral("tmp")));
        QDir().mkpath(temporal_.filePath(QStringLiteral("tmp")));
        bin_ = temporal_.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin_);
        registro_ = temporal_.filePath(QStringLiteral("llamadas.txt"));
        crontab_ = temporal_.filePath(QStringLiteral("crontab.txt"));
        // The fakes are separate processes and learn through the environment where to write.
        qputenv("FAKE_REGISTRO", registro_.toUtf8());
        qputenv("FAKE_CRONTAB", crontab_.toUtf8());
        const auto ejecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        // Each call is logged before anything else. The test for "show-environment" looks at $2
        // because $1 is --user. With "sin" that probe fails, which stands for having no user
        // systemd. With "dormir" or a number the probe succeeds and the later calls sleep or exit
        // with that number. The exec makes sleep take the shell's place, so ending the process
        // ends the sleep as well.
        Escribir(bin_ + QStringLiteral("/systemctl"),
                 "#!/bin/sh\n"
                 "echo \"systemctl $*\" >> \"$FAKE_REGISTRO\"\n"
                 "if [ \"$2\" = show-environment ]; then [ \"$FAKE_SYSTEMCTL\" = sin ] && exit 1; exit 0; fi\n"
                 "[ \"$FAKE_SYSTEMCTL\" = dormir ] && exec sleep 30\n"
                 "[ \"$FAKE_SYSTEMCTL\" = sin ] && exit 0\n"
                 "exit $FAKE_SYSTEMCTL\n",
                 ejecutable);
        // With -l it prints the stored file, or exits with 1 when there is none, like a user with
        // no crontab. Any other call replaces the whole file with its standard input.
        Escribir(bin_ + QStringLiteral("/crontab"),
                 "#!/bin/sh\n"
                 "echo \"crontab $*\" >> \"$FAKE_REGISTRO\"\n"
                 "if [ \"$1\" = -l ]; then [ -f \"$FAKE_CRONTAB\" ] || exit 1; cat \"$FAKE_CRONTAB\"; exit 0; fi\n"
                 "cat > \"$FAKE_CRONTAB\"\n",
                 ejecutable);
        // The fakes' folder comes first so that they are found ahead of the real tools; the rest
        // of PATH stays because the scripts need cat and sleep.
        qputenv("PATH", (bin_ + QStringLiteral(":") + qEnvironmentVariable("PATH")).toUtf8());
        QDir().mkpath(temporal_.filePath(QStringLiteral("con blanco")));
        // The blank forces the path to be quoted in the unit, and the "$" shows whether the path
        // is wrongly doubled like an argument.
        programa_ = temporal_.filePath(QStringLiteral("con blanco/KT$prog"));
        // An executable must exist at this path, since systemd-analyze verify looks for the
        // command named in ExecStart=.
        Escribir(programa_, "#!/bin/sh\n", ejecutable);
        scripts_ = temporal_.filePath(QStringLiteral("scripts_preproceso"));
        QDir().mkpath(scripts_);
        QVERIFY(QFile::setPermissions(scripts_, ejecutable));
        Escribir(scripts_ + QStringLiteral("/bajar.py"), "import sys\n", QFile::ReadOwner | QFile::WriteOwner);
    }

    // The unit and the timer: no password, the server as received, every value quoted.
    void unidades()
    {
        platform::ScopedScript s;
        Programar(platform::vbYes, s);
        // Answering Yes stores ALTA; cancelarYPrograma shows that No stores COMPARAR.
        QCOMPARE(Cfg(QStringLiteral("ARCA_MODO_ARCA_EMITIDOS")), QStringLiteral("ALTA"));
        const QString servicio = QString::fromUtf8(Leer(Unidad(QStringLiteral("service"))));
        const QString timer = QString::fromUtf8(Leer(Unidad(QStringLiteral("timer"))));
        QVERIFY(servicio.contains(QStringLiteral("Type=oneshot\n")));
        QVERIFY(!servicio.contains(QStringLiteral("demo")) && !servicio.contains(QStringLiteral("Password")));
        const QStringList palabras = PalabrasSystemd(Linea(servicio, QStringLiteral("ExecStart=")));
        // The whole command line must come back as one argument despite its blanks, quotes and
        // semicolons, so the list has exactly two words.
        QCOMPARE(palabras, (QStringList{programa_, QStringLiteral("@server=#ORCL; @dbname=base \"x\" 100%; @usuario=DEMO; "
                                                                  "@ParametroAdicional=ARCA_EMITIDOS; orbe@")}));
        // Looks at the raw line, because PalabrasSystemd would give 100% for both 100% and 100%%.
        QVERIFY(Linea(servicio, QStringLiteral("ExecStart=")).contains(QStringLiteral("100%%")));
        // The program's path is not expanded: its "$" stays single.
        QVERIFY(Linea(servicio, QStringLiteral("ExecStart=")).startsWith(QLatin1Char('"') + programa_ + QLatin1Char('"')));
        VerificarConSystemd(Unidad(QStringLiteral("service")));
        const QString clave = ArchivoClaveTarea(QStringLiteral("KT_ImportacionComprobantes_ARCA_EMITIDOS"));
        QCOMPARE(Linea(servicio, QStringLiteral("Environment=")), QStringLiteral("\"KT_ARCHIVO_CLAVE=") + clave + "\"");
        // Qt keeps permissions in hexadecimal digits, and 0x0077 selects those of the group and of
        // others. None of them may be set.
        QCOMPARE(QFile(clave).permissions() & 0x0077, QFileDevice::Permissions());
        // The stored text is encoded: decoding gives the password back, while the raw bytes must
        // not contain it.
        QCOMPARE(LibFunciones::DecodificarClave(QString::fromUtf8(Leer(clave))), QStringLiteral("demo"));
        QVERIFY(!Leer(clave).contains("demo"));
        // The first run lies ahead (a moment already past would never come), and a missed one
        // is caught up.
        const QDateTime primera =
            QDateTime::fromString(Linea(timer, QStringLiteral("OnCalendar=")), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // A date written in any other format parses as invalid and stops the test here.
        QVERIFY(primera.isValid());
        QVERIFY(primera > QDateTime::currentDateTime());
        // The moment is less than two minutes ahead when it is chosen, and time has only passed
        // since then.
        QVERIFY(primera <= QDateTime::currentDateTime().addSecs(120));
        QCOMPARE(Linea(timer, QStringLiteral("Persistent=")), QStringLiteral("true"));
        // The message says how an edit of the timer is applied.
        const QString aviso = s->ofKind(QStringLiteral("message")).value(1).text;
        QVERIFY2(aviso.contains(QStringLiteral("systemctl --user daemon-reload\r\nsystemctl --user restart "
                                               "KT_ImportacionComprobantes_ARCA_EMITIDOS.timer")),
                 qPrintable(aviso));
        // ... and that the timer runs only while the user is logged in unless lingering is on.
        QVERIFY2(aviso.contains(QStringLiteral("loginctl enable-linger")), qPrintable(aviso));
        QCOMPARE(primera.time().second(), 0);
        // Compares the complete log, so an extra call fails as well. The probe comes first, then
        // daemon-reload so that systemd reads the new files, and then the timer can be enabled.
        QCOMPARE(QString::fromUtf8(Leer(registro_)),
                 QStringLiteral("systemctl --user show-environment\nsystemctl --user daemon-reload\n"
                                "systemctl --user enable --now KT_ImportacionComprobantes_ARCA_EMITIDOS.timer\n"));
        QCOMPARE(s->ofKind(QStringLiteral("open")).value(0).text, Unidad(QStringLiteral("timer")));
    }

    // The one run falls on a whole minute at least a minute ahead, whatever second it is made.
    void momento_data()
    {
        QTest::addColumn<QTime>("ahora");
        QTest::addColumn<QTime>("esperado");
        // The next whole minute, 10:16, is 0.1 seconds away and thus too near, so 10:17 is taken,
        // 60.1 seconds ahead.
        QTest::newRow("last moment of a minute") << QTime(10, 15, 59, 900) << QTime(10, 17);
        // One millisecond past the minute already rules out 10:16, which is 59.999 seconds away.
        // The result is 119.999 seconds ahead, close to the upper limit.
        QTest::newRow("first second") << QTime(10, 15, 0, 1) << QTime(10, 17);
        // Exactly sixty seconds is enough, so nothing is added beyond the next minute.
        QTest::newRow("on the minute") << QTime(10, 15) << QTime(10, 16);
        // Midnight is thirty seconds away, so the moment is 00:01 of the following day; the
        // distance checks in momento would fail if the date did not move along.
        QTest::newRow("past midnight") << QTime(23, 59, 30) << QTime(0, 1);
    }
    void momento()
    {
        QFETCH(QTime, ahora);
        QFETCH(QTime, esperado);
        // A fixed date keeps the result independent of the day on which the test runs.
        const QDateTime a(QDate(2026, 12, 17), ahora);
        const QDateTime m = MomentoTarea(a);
        QCOMPARE(m.time(), esperado);
        QVERIFY(a.secsTo(m) >= 60);
        // Counted in milliseconds because secsTo drops fractions: the limit is strictly below two
        // minutes.
        QVERIFY(a.msecsTo(m) < 120000);
    }

    void resultados_data()
    {
        // The value goes into FAKE_SYSTEMCTL, and the message column holds only the beginning of
        // the expected text.
        QTest::addColumn<QByteArray>("herramienta");
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<int>("estilo");
        QTest::newRow("0") << QByteArray("0") << "Se creo la tarea programada 'KT_ImportacionComprobantes_ARCA_EMITIDOS'.\r\n"
                                                "Modo configurado: SOLO COMPARAR (no graba nada)."
                           << int(platform::vbInformation);
        // The probe is answered at once and it is the next call that sleeps, so the time runs out
        // after systemd has already been chosen.
        QTest::newRow("tiempo") << QByteArray("dormir") << "systemctl no respondio a tiempo." << int(platform::vbExclamation);
        // A task that does not run says why, and leaves nothing behind.
        QTest::newRow("1") << QByteArray("1")
                           << "No se pudo crear la tarea programada: 'systemctl --user daemon-reload' termino con el codigo 1."
                           << int(platform::vbExclamation);
    }
    void resultados()
    {
        QFETCH(QByteArray, herramienta);
        QFETCH(QString, mensaje);
        QFETCH(int, estilo);
        qputenv("FAKE_SYSTEMCTL", herramienta);
        platform::ScopedScript s;
        Programar(platform::vbNo, s);
        const auto m = s->ofKind(QStringLiteral("message"));
        // The question about the mode and then the outcome, with nothing else shown in between.
        QCOMPARE(m.size(), 2);
        QCOMPARE(m[0].title, QStringLiteral("Tarea Programada - Modo de importacion"));
        // A task that books is not the default answer.
        QVERIFY(m[0].style & platform::vbDefaultButton2);
        QVERIFY2(m[1].text.startsWith(mensaje), qPrintable(m[1].text));
        QCOMPARE(m[1].style, estilo);
        QCOMPARE(m[1].title, QStringLiteral("Tarea Programada"));
        // A timeout does not count as a failure here: the "tiempo" row warns, yet keeps unit,
        // timer and credentials file and opens the timer. The exit code 1 leads to everything
        // being removed.
        const bool fallo = herramienta == "1";
        QCOMPARE(m[1].text.contains(Unidad(QStringLiteral("timer"))), !fallo);
        QCOMPARE(s->ofKind(QStringLiteral("open")).size(), fallo ? 0 : 1);
        QCOMPARE(QFile::exists(Unidad(QStringLiteral("timer"))), !fallo);
        QCOMPARE(QFile::exists(Unidad(QStringLiteral("service"))), !fallo);
        QCOMPARE(QFile::exists(ArchivoClaveTarea(QStringLiteral("KT_ImportacionComprobantes_ARCA_EMITIDOS"))), !fallo);
    }

    // Without a user systemd: a crontab line, replaced by a second registration.
    void crontab()
    {
        qputenv("FAKE_SYSTEMCTL", "sin");
        // A comment and a job of the user's own, both of which must survive the registrations
        // unchanged and in place.
        Escribir(crontab_, "# propio\n0 1 * * * /bin/true\n");
        // Registering twice must still leave one line for the task, so the final count is three:
        // two of the user's and one of the program's.
        for (int i = 0; i < 2; ++i) {
            platform::ScopedScript s;
            Programar(platform::vbYes, s);
            QVERIFY2(s->ofKind(QStringLiteral("message")).value(1).text.startsWith(QStringLiteral("Se creo")),
                     qPrintable(s->ofKind(QStringLiteral("message")).value(1).text));
        }
        const QStringList lineas = QString::fromUtf8(Leer(crontab_)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lineas.size(), 3);
        QCOMPARE(lineas.mid(0, 2), (QStringList{"# propio", "0 1 * * * /bin/true"}));
        QVERIFY(lineas[2].endsWith(QStringLiteral(" # KT_ImportacionComprobantes_ARCA_EMITIDOS")));
        QVERIFY(lineas[2].contains(QStringLiteral(" KT_ARCHIVO_CLAVE='")));
        // The percent is taken out of the single quotes and put in double quotes as \%. Cron turns
        // that into %, leaving 100'"%"' inside the quoted text, and the shell joins the pieces
        // back to 100%.
        QVERIFY(lineas[2].contains(QStringLiteral("100'\"\\%\"'")));
        QVERIFY(!lineas[2].contains(QStringLiteral("demo")));
        QVERIFY(!QFile::exists(Unidad(QStringLiteral("service"))));
        // This year only: cron has no year of its own.
        QVERIFY2(lineas[2].contains(QStringLiteral(" [ \"$(date +\\%Y)\" = \"%1\" ] && ").arg(QDate::currentDate().year())),
                 qPrintable(lineas[2]));
    }

    // The crontab itself is what runs: no private copy is opened, the message says how to
    // change the line.
    void crontabSinCopia()
    {
        qputenv("FAKE_SYSTEMCTL", "sin");
        platform::ScopedScript s;
        Programar(platform::vbYes, s);
        QVERIFY(s->ofKind(QStringLiteral("open")).isEmpty());
        const QString aviso = s->ofKind(QStringLiteral("message")).value(1).text;
        QVERIFY2(aviso.contains(QStringLiteral("'crontab -e'")), qPrintable(aviso));
        QVERIFY(QDir(LibSistema::CarpetaConfiguracion() + QStringLiteral("tareas"))
                    .entryList({QStringLiteral("*.crontab")}, QDir::Files)
                    .isEmpty());
    }

    // A line break in a value would start a line of its own in the unit or the crontab.
    void saltoDeLinea_data()
    {
        QTest::addColumn<QByteArray>("systemctl");
        QTest::newRow("systemd") << QByteArray("0");
        QTest::newRow("crontab") << QByteArray("sin");
    }
    void saltoDeLinea()
    {
        QFETCH(QByteArray, systemctl);
        qputenv("FAKE_SYSTEMCTL", systemctl);
        // Written out as it is, the part after the break would be a complete crontab entry, with
        // five time fields and a command.
        gDB().gDBName = QStringLiteral("base\n* * * * * touch /tmp/kt_inyectado");
        platform::ScopedScript s;
        Programar(platform::vbYes, s);
        const auto m = s->ofKind(QStringLiteral("message"));
        QCOMPARE(m.size(), 2);
        QVERIFY2(m[1].text.contains(QStringLiteral("salto de linea")), qPrintable(m[1].text));
        QCOMPARE(m[1].style, int(platform::vbCritical));
        // prepararBase removed the file, so its absence shows that crontab was not given anything
        // to store.
        QVERIFY(!QFile::exists(crontab_));
        QVERIFY(!QFile::exists(Unidad(QStringLiteral("timer"))));
        QVERIFY(!QFile::exists(ArchivoClaveTarea(QStringLiteral("KT_ImportacionComprobantes_ARCA_EMITIDOS"))));
    }

    // A task whose run could only fail is not made: nothing is asked, written or registered.
    void faltaLoNecesario_data()
    {
        // The key to blank after prepararBase has filled in all of them, so each row lacks exactly
        // one thing.
        QTest::addColumn<QString>("falta");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("no script") << "PreProceso_ARCA_EMITIDOS" << "No hay un script de pre-proceso valido configurado";
        QTest::newRow("no password") << "ARCA_CLAVE" << "Faltan datos de acceso a ARCA";
        QTest::newRow("no login CUIT") << "ARCA_CUIT_LOGIN" << "Faltan datos de acceso a ARCA";
        QTest::newRow("no represented CUIT") << "ARCA_CUIT_REPRESENTADO" << "Faltan datos de acceso a ARCA";
    }
    void faltaLoNecesario()
    {
        QFETCH(QString, falta);
        QFETCH(QString, aviso);
        GrabaDfg(falta, QString(), QString(), false, QStringLiteral("DATOS"));
        platform::ScopedScript s;
        Programar(platform::vbYes, s);
        const auto m = s->ofKind(QStringLiteral("message"));
        // A single message means the refusal comes before the question about the mode; the queued
        // Yes is left unused.
        QCOMPARE(m.size(), 1);
        QCOMPARE(m[0].title, QStringLiteral("Tarea Programada"));
        QVERIFY2(m[0].text.startsWith(QStringLiteral("No se crea la tarea programada: su corrida no podria descargar los "
                                                     "comprobantes.\r\n\r\n")
                                      + aviso),
                 qPrintable(m[0].text));
        // The mode must not be stored either, as the user was not asked for one.
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM TA_CONFIGURACION WHERE CLAVE = 'ARCA_MODO_ARCA_EMITIDOS'"))
                     .toInt(),
                 0);
        QVERIFY(!QFile::exists(Unidad(QStringLiteral("service"))));
        // The fakes log even the show-environment probe, so a missing log means no tool was
        // started.
        QVERIFY(!QFile::exists(registro_));
    }

    // The real form and message box, offscreen, with nothing configured: one box that says
    // why, nothing else. With KT_CAPTURAS set the box is saved as a picture.
    void sinNadaConfiguradoEnPantalla()
    {
        // With all four blank the message about the script is the one shown, not the one about
        // access data.
        for (const char* clave : {"PreProceso_ARCA_EMITIDOS", "ARCA_CUIT_LOGIN", "ARCA_CLAVE", "ARCA_CUIT_REPRESENTADO"})
            GrabaDfg(QString::fromLatin1(clave), QString(), QString(), false, QStringLiteral("DATOS"));
        platform::ScopedScript anterior;
        // Replaces the scripted answers with real widgets, so a QMessageBox does appear and
        // somebody has to close it.
        platform::setUserInteraction(std::make_shared<platform::WidgetInteraction>());
        frmKTImportarComprobantes f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.optOpcion[3]->click();
        QStringList vistos;
        QTimer reloj;
        reloj.setInterval(50);
        // The box is modal and holds up the mouse click further down until it is closed. The timer
        // still fires inside the box's own event loop, so it can read the text and press the
        // button from there.
        QObject::connect(&reloj, &QTimer::timeout, [&] {
            auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!caja || !caja->isVisible())
                return;
            vistos << caja->windowTitle() + QStringLiteral(" | ") + caja->text();
            const QString carpeta = qEnvironmentVariable("KT_CAPTURAS");
            if (!carpeta.isEmpty()) {
                // Lets events run for a moment so that the box is painted before the picture is
                // taken.
                QTest::qWait(300);
                QScreen* pantalla = QGuiApplication::primaryScreen();
                // Under xcb the whole screen is captured, with the form behind the box; on other
                // platforms the box draws itself into the picture.
                const QPixmap todo = QGuiApplication::platformName() == QLatin1String("xcb") && pantalla
                                         ? pantalla->grabWindow(0)
                                         : caja->grab();
                todo.save(carpeta + QStringLiteral("/tarea-programada-sin-configurar.png"));
            }
            // Closing the box lets the held click return, after which the timer is stopped.
            caja->buttons().value(0)->click();
        });
        reloj.start();
        QTest::mouseClick(f.findChild<QPushButton*>(QStringLiteral("CmdProgramar")), Qt::LeftButton);
        reloj.stop();
        QCOMPARE(vistos.size(), 1);
        QVERIFY2(vistos[0].startsWith(QStringLiteral("Tarea Programada | No se crea la tarea programada: su corrida no "
                                                     "podria descargar los comprobantes.\r\n\r\nNo hay un script de "
                                                     "pre-proceso valido configurado para esta opcion.")),
                 qPrintable(vistos[0]));
        QVERIFY(!QFile::exists(Unidad(QStringLiteral("service"))));
        QVERIFY(!QFile::exists(registro_));
    }

    // A program path systemd cannot take in its unit is refused with the reason; crontab
    // takes it, and the line cron runs gives the program exactly its path and command line.
    void rutasRaras()
    {
        // The folder name holds a blank, a backslash, a percent, a single quote and a dollar,
        // which the shell, cron and systemd each treat in their own way.
        const QString carpeta = temporal_.filePath(QStringLiteral("raro \\%'$x %d"));
        QVERIFY(QDir().mkpath(carpeta));
        const QString salida = temporal_.filePath(QStringLiteral("recibido.txt"));
        ProgramaTarea() = carpeta + QStringLiteral("/KT\\%prog");
        Escribir(ProgramaTarea(),
                 "#!/bin/sh\n{ printf '%s\\n' \"$0\" \"$@\"; printf '%s\\n' \"$KT_ARCHIVO_CLAVE\"; } > \"" + QFile::encodeName(salida)
                     + "\"\n",
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        {
            qputenv("FAKE_SYSTEMCTL", "0");
            platform::ScopedScript s;
            Programar(platform::vbNo, s);
            const auto m = s->ofKind(QStringLiteral("message"));
            QCOMPARE(m.size(), 2);
            QVERIFY2(m[1].text.startsWith(QStringLiteral("No se puede crear la tarea programada: systemd no admite comillas, "
                                                         "barras invertidas ni caracteres de control en la ruta de un "
                                                         "programa:\r\n")
                                          + ProgramaTarea()),
                     qPrintable(m[1].text));
            QVERIFY(!QFile::exists(Unidad(QStringLiteral("service"))));
            QVERIFY(!QFile::exists(ArchivoClaveTarea(QStringLiteral("KT_ImportacionComprobantes_ARCA_EMITIDOS"))));
            // The probe alone was made: the path is refused once systemd has been chosen, before
            // any reload, and no file stays behind.
            QCOMPARE(QString::fromUtf8(Leer(registro_)), QStringLiteral("systemctl --user show-environment\n"));
        }
        // The same path is now registered through crontab, where it has to be accepted.
        qputenv("FAKE_SYSTEMCTL", "sin");
        platform::ScopedScript s;
        Programar(platform::vbNo, s);
        QVERIFY2(s->ofKind(QStringLiteral("message")).value(1).text.startsWith(QStringLiteral("Se creo")),
                 qPrintable(s->ofKind(QStringLiteral("message")).value(1).text));
        const QStringList lineas = QString::fromUtf8(Leer(crontab_)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lineas.size(), 1);
        QProcess sh;
        // ComandoCron does cron's share of the work and /bin/sh the rest, so quoting is tested by
        // running it rather than by comparing text.
        sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), ComandoCron(lineas[0])});
        QVERIFY(sh.waitForFinished(10000));
        QCOMPARE(sh.exitCode(), 0);
        // Three pieces are taken because the final newline leaves an empty fourth one. An argument
        // split at a blank would push the credentials path out of the third place.
        QCOMPARE(QString::fromUtf8(Leer(salida)).split(QLatin1Char('\n')).mid(0, 3),
                 (QStringList{ProgramaTarea(),
                              QStringLiteral("@server=#ORCL; @dbname=base \"x\" 100%; @usuario=DEMO; "
                                             "@ParametroAdicional=ARCA_EMITIDOS; orbe@"),
                              ArchivoClaveTarea(QStringLiteral("KT_ImportacionComprobantes_ARCA_EMITIDOS"))}));
    }

    // The folders the task needs are made the user's alone, whatever the umask: ~/.config,
    // its systemd and program folders, and the program's data folder.
    void carpetasConUmask000()
    {
        const CasaPropia casa;
        // With a umask of 0 a plain mkdir gives 0777, so a folder can end up as 0700 only if the
        // program asks for it.
        const mode_t antes = ::umask(0);
        GrabarClaveArca(QStringLiteral("clave"));  // under the new folder's site key
        {
            platform::ScopedScript s;
            Programar(platform::vbNo, s);
            QVERIFY2(s->ofKind(QStringLiteral("message")).value(1).text.startsWith(QStringLiteral("Se creo")),
                     qPrintable(s->ofKind(QStringLiteral("message")).value(1).text));
        }
        // Called for its effect, since the result is not used: the data folder under .local/share
        // is checked below.
        CarpetaDatosPrograma();
        ::umask(antes);
        for (const char* sub : {"/.config", "/.config/systemd", "/.config/systemd/user", "/.config/KTImportarComprobantes",
                                "/.config/KTImportarComprobantes/tareas", "/.local", "/.local/share",
                                "/.local/share/KTImportarComprobantes"}) {
            struct stat st {};
            QVERIFY2(::stat(QFile::encodeName(casa.dir.path() + QLatin1String(sub)).constData(), &st) == 0, sub);
            // Shows the mode in octal when the check fails, next to the folder it belongs to.
            QVERIFY2((st.st_mode & 0777) == 0700, qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(sub)).arg(st.st_mode & 0777, 0, 8)));
        }
    }

    // Folders an earlier version left open to everyone are closed again when the program
    // finds them, and the log says so: its own folders to 0700, the folders between the home
    // folder and them to no writing by others.
    void carpetasAbiertasDeAntes()
    {
        const CasaPropia casa;
        // The number is the mode expected afterwards. Starting from 0777, taking away writing by
        // group and others gives 0755; the program's own folders and systemd/user go down to 0700.
        const QList<std::pair<const char*, int>> carpetas{
            {"/.config", 0755}, {"/.config/systemd", 0755}, {"/.config/systemd/user", 0700},
            {"/.config/KTImportarComprobantes", 0700}, {"/.config/KTImportarComprobantes/tareas", 0700},
            {"/.local", 0755}, {"/.local/share", 0755}, {"/.local/share/KTImportarComprobantes", 0700}};
        for (const auto& [sub, modo] : carpetas) {
            QVERIFY(QDir().mkpath(casa.dir.path() + QLatin1String(sub)));
            // Set explicitly because the mode given by mkpath depends on the umask.
            QCOMPARE(::chmod(QFile::encodeName(casa.dir.path() + QLatin1String(sub)).constData(), 0777), 0);
        }
        const QString log = casa.dir.filePath(QStringLiteral("corrida.log"));
        // Sends the log to a file inside the temporary home, so the notices can be read back
        // below.
        platform::setLogFile(log);
        GrabarClaveArca(QStringLiteral("clave"));
        {
            platform::ScopedScript s;
            Programar(platform::vbNo, s);
        }
        CarpetaDatosPrograma();
        platform::setLogFile(QString());
        for (const auto& [sub, modo] : carpetas) {
            struct stat st {};
            QVERIFY2(::stat(QFile::encodeName(casa.dir.path() + QLatin1String(sub)).constData(), &st) == 0, sub);
            QVERIFY2(int(st.st_mode & 0777) == modo,
                     qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(sub)).arg(st.st_mode & 0777, 0, 8)));
        }
        const QString dicho = QString::fromUtf8(Leer(log));
        QVERIFY2(dicho.contains(casa.dir.path() + QStringLiteral("/.config/systemd/user estaba abierta a otros usuarios")),
                 qPrintable(dicho));
        // One notice for each folder in the list: a folder closed once must not be reported again
        // when a later step comes across it.
        QCOMPARE(dicho.count(QStringLiteral("estaba abierta a otros usuarios")), carpetas.size());
    }

    // Cancel writes nothing; No writes COMPARAR even when the program is missing.
    void cancelarYPrograma()
    {
        {
            platform::ScopedScript s;
            Programar(platform::vbCancel, s);
            QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM TA_CONFIGURACION WHERE CLAVE = 'ARCA_MODO_ARCA_EMITIDOS'"))
                         .toInt(),
                     0);
            QVERIFY(!QFile::exists(Unidad(QStringLiteral("service"))));
        }
        // The mode is stored before the program is looked for, so COMPARAR is kept although no
        // task comes of it.
        ProgramaTarea() = temporal_.filePath(QStringLiteral("no-esta"));
        platform::ScopedScript s;
        Programar(platform::vbNo, s);
        QCOMPARE(Cfg(QStringLiteral("ARCA_MODO_ARCA_EMITIDOS")), QStringLiteral("COMPARAR"));
        QCOMPARE(s->ofKind(QStringLiteral("message")).value(1).text,
                 QStringLiteral("No se encuentra el ejecutable:\r\n") + ProgramaTarea());
        QVERIFY(!QFile::exists(Unidad(QStringLiteral("service"))));
        // The missing program is noticed before systemctl is even probed.
        QVERIFY(!QFile::exists(registro_));
        // By code with no tax-site kind: the availability message.
        ProgramarTareaArca(QString());
        QVERIFY(s->ofKind(QStringLiteral("message")).last().text.startsWith(QStringLiteral("Esta opcion solo esta")));
    }

    // The built program started as the unit says logs in with the credentials file only.
    void programa()
    {
        const QString bin = qEnvironmentVariable("KT_BUILD_DIR");
        if (bin.isEmpty() || !QFile::exists(bin + QStringLiteral("/KTImportarComprobantes")))
            QSKIP("the built program is not at hand");
        QTemporaryDir enviar;
        GrabaDfg(QStringLiteral("RUTA_DESCARGAS_PXSOL"), enviar.path());
        ProgramaTarea() = bin + QStringLiteral("/KTImportarComprobantes");
        // Together with the database file below, this gives the started program the same base as
        // the test, reached from its own process.
        ServidorArranque() = QStringLiteral("sqlite");
        const QString base = base_->archivo();
        gDB().gDBName = base;
        {
            platform::ScopedScript s;
            frmKTImportarComprobantes f;
            f.optOpcion[3]->click();
            s->push(int(platform::vbNo));
            f.CmdProgramar_Click();
        }
        const QString servicio = QString::fromUtf8(Leer(Unidad(QStringLiteral("service"))));
        QStringList palabras = PalabrasSystemd(Linea(servicio, QStringLiteral("ExecStart=")));
        // The program and a single argument; the later steps edit and pass on these two.
        QCOMPARE(palabras.size(), 2);
        // A hotel-folder run in place of the tax-site one: the login is what is checked.
        palabras[1].replace(QStringLiteral("ARCA_EMITIDOS"), QStringLiteral("PXSOL_VENTAS"));
        const QString entorno = PalabrasSystemd(Linea(servicio, QStringLiteral("Environment="))).value(0);
        QVERIFY(entorno.startsWith(QStringLiteral("KT_ARCHIVO_CLAVE=")));
        // Drops KT_ARCHIVO_CLAVE= from the front, which is 17 characters long, and leaves the
        // path.
        const QString clave = entorno.mid(17);
        // Comes before the two programs started below work on the same database file.
        LiberarGDB();
        QProcess fijar;
        // Gives DEMO the password "demo", the same one the registration put in the credentials
        // file. It is read from standard input, and closing the channel marks its end.
        fijar.start(bin + QStringLiteral("/KTClaveUsuario"),
                    {QStringLiteral("--base"), base, QStringLiteral("--usuario"), QStringLiteral("DEMO")});
        fijar.write("demo\n");
        fijar.closeWriteChannel();
        QVERIFY(fijar.waitForFinished(60000));
        QCOMPARE(fijar.exitCode(), 0);
        // Starts the program with the words of ExecStart= and the variable of Environment=, as
        // systemd would, and returns its exit code.
        const auto correr = [&] {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("TMPDIR"), temporal_.path());
            env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":97"));
            env.insert(QStringLiteral("KT_ARCHIVO_CLAVE"), clave);
            // Drops the platform plugin chosen for the test, so the program picks its own.
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
            p.setProcessEnvironment(env);
            p.start(palabras[0], palabras.mid(1));
            // A run that does not end in time gives -100, which cannot be mistaken for the 0 or 2
            // expected below.
            if (!p.waitForFinished(120000))
                return -100;
            return p.exitCode();
        };
        QCOMPARE(correr(), 0);
        // Nothing but the file's mode changes between the two runs, so the exit code 2 comes from
        // the file being readable by others and not from its content.
        QVERIFY(QFile(clave).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        QCOMPARE(correr(), 2);
    }
};

QTEST_MAIN(TstTareaProgramada)
#include "tst_tareaprogramada.moc"
