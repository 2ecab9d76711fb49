// The tax-site pre-processing: the python script run (with fake scripts that record what
// they receive), its messages, the unattended run's audit rows and the frames' handlers.
#include "support/BaseDePrueba.h"

#include "data/GlobalesDatos.h"
#include "data/GlobalesProceso.h"
#include "platform/core/KtError.h"
#include "platform/core/Log.h"
#include "platform/os/Process.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"
#include "platform/util/LibSistema.h"
#include "startup/Configuracion.h"
#include "wizard/ArranqueImportacion.h"
#include "wizard/PreProcesoArca.h"
#include "wizard/frmKTImportarComprobantes.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns an empty array both for a file that cannot be opened and for one that is empty. Callers
// that must tell the two apart check QFile::exists as well.
QByteArray Leer(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The outer spaces and the inner quotes are there on purpose: storing, loading into the form and
// handing over to the script must all give back this exact text, so trimming or requoting on any
// of those paths shows up as a difference.
const QString Clave = QStringLiteral("  mi clave \"fiscal\" ");
// Year and month of today, for example 202403 in March 2024. Runs that are given no month and year
// are expected to name their workbook with it.
const QString Periodo = QDate::currentDate().toString(QStringLiteral("yyyyMM"));

// Processes whose command line names `texto`.
int ProcesosCon(const QString& texto)
{
    // Walks the numeric entries of /proc, one per process, and looks for the text in each command
    // line.
    int n = 0;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        // Names such as "self" or "sys" convert to 0 and are skipped.
        if (pid.toInt() <= 0)
            continue;
        // The kernel separates arguments with NUL bytes here, so the text has to lie within a
        // single argument to match. A process that ended after the listing, or a zombie, reads as
        // empty and is not counted.
        if (Leer(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline")).contains(texto.toUtf8()))
            ++n;
    }
    return n;
}

}  // namespace

// Runs the pre-processing against a small tree in a temporary folder: a scripts folder, a folder
// outside it and a destination. initTestCase builds the tree and the paths, and prepararBase,
// which needs those paths, puts the settings and the fake script's mode back to a working state.
// The tests then spoil one thing and look at the returned path, the code, the messages, the audit
// row and the file the fake script writes. The fake script is steered through environment
// variables, which the child process inherits.
class TstPreProceso : public PruebaSobreBaseDemo {
    Q_OBJECT

    QTemporaryDir temporal_;
    // registro_ is written by the fake script itself, so its existence is the proof that the
    // script ran; log_ is the application's log, read to see the reason of an unattended failure.
    QString scripts_, fuera_, destino_, registro_, script_, log_;

    // Gives a test a known start: every setting that some test changes on purpose and that is
    // listed here is written again, so no test depends on what an earlier one left.
    void prepararBase() override
    {
        gUsuarioLogeado = QStringLiteral("DEMO");
        gParametroAdicional.clear();
        // The fixed false makes runs through this hook non-interactive: they show no message, and
        // the caller learns of a failure from the code, which is passed by reference.
        InstalarPreProcesoArca([](const QString& modo, qint64& codigo, const QString& mes, const QString& anio) {
            return EjecutarPreProcesoArca(modo, codigo, false, mes, anio);
        });
        // Assigning a fresh value also drops the interpreter path that the "interprete" case puts
        // here; the lines below then set what the tests need.
        Lugares() = LugaresPreProceso{};
        Lugares().carpetaScripts = scripts_;
        // The trailing slash is deliberate: Libro() expects a single separator between the folder
        // and the file name.
        Lugares().destinoPorOmision = destino_ + QLatin1Char('/');
        // Two seconds is the limit that the sleeping script and the script with a child must run
        // into, so those tests stay short.
        Lugares().milisegundos = 2000;
        // Without this a record left by an earlier test would pass for a run of the script.
        QFile::remove(registro_);
        // The destination is absent at the start, so a run has to create it, and no earlier
        // workbook is found there unless the test puts one.
        QDir(destino_).removeRecursively();
        qputenv("KT_FAKE_MODO", "ok");
        qunsetenv("KT_FAKE_MUESTRA");
        // The login has spaces around it and the represented number has dashes: the script must
        // get the login trimmed, while the workbook's name carries the digits alone.
        Configurar(script_, QStringLiteral(" 20-11111111-2 "), Clave, QStringLiteral("30-71234567-9"));
    }

    static void Configurar(const QString& script, const QString& login, const QString& clave, const QString& repr)
    {
        // Both kinds point to the same script, so a test can run either one and tell them apart by
        // the word the script receives.
        GrabarDatoArca(QStringLiteral("PreProceso_ARCA_EMITIDOS"), script);
        GrabarDatoArca(QStringLiteral("PreProceso_ARCA_RECIBIDOS"), script);
        GrabaDfg(QStringLiteral("ARCA_CUIT_LOGIN"), login, QString(), false, QStringLiteral("DATOS"), false);
        GrabarClaveArca(clave);
        GrabarDatoArca(QStringLiteral("ARCA_CUIT_REPRESENTADO"), repr);
    }

    // The path a run must return, rebuilt here independently. For the issued kind in March 2024 it
    // ends in /ARCA_EMITIDOS_30712345679_202403.xls, with the dashes of 30-71234567-9 gone.
    QString Libro(const QString& palabra = QStringLiteral("EMITIDOS")) const
    {
        return destino_ + QStringLiteral("/ARCA_") + palabra + QStringLiteral("_30712345679_") + Periodo +
               QStringLiteral(".xls");
    }

    // Reads one column of the audit row that a run leaves under PSYN. The column name goes into
    // the SQL text as it stands, so it must be a literal from this file and not outside data.
    static QString Auditoria(const QString& campo)
    {
        return Valor(QStringLiteral("SELECT %1 FROM V_MV_CPTEACCIONES WHERE TC = 'PSYN'").arg(campo)).toString();
    }

private slots:
    // Prepares what lasts for the whole program: folders, environment, scripts and links. Any
    // failed QVERIFY here makes Qt Test skip the test functions, since none of them can work
    // without the tree.
    void initTestCase()
    {
        QVERIFY(temporal_.isValid());
        // Temporary files are sent to a folder of their own, which lets later tests search it for
        // traces of the password.
        LibSistema::EstablecerBaseTemporal(temporal_.filePath(QStringLiteral("tmp")));
        QDir().mkpath(temporal_.filePath(QStringLiteral("tmp")));
        // These two variables move the user's data and configuration folders into the temporary
        // tree, so the tests neither read nor change the real ones.
        qputenv("XDG_DATA_HOME", temporal_.filePath(QStringLiteral("datos")).toUtf8());
        qputenv("XDG_CONFIG_HOME", temporal_.filePath(QStringLiteral("config")).toUtf8());
        LibFunciones::EstablecerArchivoClave(temporal_.filePath(QStringLiteral("clave-sitio.key")));
        scripts_ = temporal_.filePath(QStringLiteral("scripts_preproceso"));
        fuera_ = temporal_.filePath(QStringLiteral("fuera"));
        destino_ = temporal_.filePath(QStringLiteral("destino"));
        registro_ = temporal_.filePath(QStringLiteral("registro.txt"));
        QVERIFY(QDir().mkpath(scripts_) && QDir().mkpath(fuera_));
        // Closed to others' writing whatever the umask: the script receives the password.
        QVERIFY(QFile::setPermissions(scripts_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // KT_FIXTURES must name the fixtures folder. If it is unset the path starts at /wizard,
        // and the copy below is what fails.
        const QString fuente = qEnvironmentVariable("KT_FIXTURES") + QStringLiteral("/wizard/fake_arca.py");
        script_ = scripts_ + QStringLiteral("/fake_arca.py");
        QVERIFY(QFile::copy(fuente, script_));
        // Owner read and write, with no execute bit: the script can only be run by handing it to
        // an interpreter. Setting it here also replaces the mode copied from the fixture.
        QVERIFY(QFile::setPermissions(script_, QFile::ReadOwner | QFile::WriteOwner));
        // The same contents outside the scripts folder, so that a refusal of this copy can come
        // from its place and not from what it holds.
        QVERIFY(QFile::copy(fuente, fuera_ + QStringLiteral("/fake_arca.py")));
        // Lies inside the scripts folder but resolves outside it, so it must be refused.
        QVERIFY(QFile::link(fuera_ + QStringLiteral("/fake_arca.py"), scripts_ + QStringLiteral("/enlace.py")));
        // Lies inside and resolves inside, so it is accepted; what gets saved for it is the path
        // of the script it leads to.
        QVERIFY(QFile::link(script_, scripts_ + QStringLiteral("/alias.py")));
        qputenv("KT_FAKE_REGISTRO", registro_.toUtf8());
        log_ = temporal_.filePath(QStringLiteral("corrida.log"));
        platform::setLogFile(log_);
    }

    // One row per way a run can end. The code is 0 when the script ended well, the script's own
    // exit code when it failed, -9999 when it ran out of time and -1 when it did not start. The
    // expected messages are compared as beginnings, the log text as a part.
    void corrida_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<qint64>("codigo");
        QTest::addColumn<bool>("libro");
        QTest::addColumn<QString>("aviso");    // the routine's own message in an interactive run
        QTest::addColumn<QString>("resultado");// the message of "Ejecutar >>>" (start); "" none
        QTest::addColumn<QString>("registro"); // what the unattended run's log says of a failure
        const QString sinScript = QStringLiteral("No hay un script de pre-proceso valido configurado");
        const QString error = QStringLiteral("El script termino con error (codigo %1).");
        // The only row that yields a workbook. The generated path follows the text given here,
        // which is why the comparison stops at the beginning.
        QTest::newRow("libro") << "ok" << qint64(0) << true << "" << "Pre-proceso OK.\r\nArchivo generado:\r\n" << "";
        // Exit code 0 alone is not success: with no workbook the outcome is still an error, shown
        // with code 0, and the log names the file that was expected.
        QTest::newRow("sin libro") << "sin_libro" << qint64(0) << false << "" << error.arg(0)
                                   << "termino bien pero no dejo el libro " + Libro();
        QTest::newRow("codigo 3") << "error" << qint64(3) << false << "" << error.arg(3) << "codigo 3";
        QTest::newRow("tiempo") << "dormir" << qint64(-9999) << false << ""
                                << "El script se excedio del tiempo maximo permitido (15 minutos) y se cancelo."
                                << "codigo -9999";
        // Not started: the routine's message alone, no "codigo -1" after it.
        QTest::newRow("sin script") << "sin script" << qint64(-1) << false << sinScript << ""
                                    << "no se ejecuto el script: no hay un script configurado (PreProceso_ARCA_EMITIDOS)";
        QTest::newRow("no existe") << "no existe" << qint64(-1) << false << sinScript << ""
                                   << "no existe el script " + scripts_ + "/otro.py";
        // The configured text begins with the scripts folder, yet ".." leads out of it; a
        // comparison of the plain texts would let it through.
        QTest::newRow("fuera por ..") << "puntos" << qint64(-1) << false << sinScript << "" << "no esta dentro de";
        QTest::newRow("fuera por enlace") << "enlace" << qint64(-1) << false << sinScript << "" << "no esta dentro de";
        QTest::newRow("sin interprete") << "interprete" << qint64(-1) << false
                                        << "No se encuentra python3 en:\r\n/no/existe/python3" << ""
                                        << "no se encuentra el interprete /no/existe/python3";
        QTest::newRow("sin clave") << "sin clave" << qint64(-1) << false << "Faltan datos de acceso a ARCA" << ""
                                   << "faltan datos de acceso: Clave Fiscal";
        QTest::newRow("sin login") << "sin login" << qint64(-1) << false << "Faltan datos de acceso a ARCA" << ""
                                   << "faltan datos de acceso: CUIT Login";
        // The destination is no/hay under the temporary folder, and "no" does not exist either.
        // This is the one case in which the routine throws instead of returning, so its code of -1
        // is not compared in the direct call.
        QTest::newRow("destino sin padre") << "sin padre" << qint64(-1) << false << "" << "No se encontr"
                                           << "No se encontr";
    }
    // Each case three ways: the routine, "Ejecutar >>>" through the seam, the unattended run.
    void corrida()
    {
        // Applies one change according to the case, then runs three blocks that share it. Each of
        // the first two removes the record file at its end, so the next block cannot mistake it
        // for its own.
        QFETCH(QString, caso);
        QFETCH(qint64, codigo);
        QFETCH(bool, libro);
        QFETCH(QString, aviso);
        QFETCH(QString, resultado);
        QFETCH(QString, registro);
        // These four names are modes of the fake script and go to it unchanged; the rest alter a
        // setting or the interpreter path, and "ok" stays as the script's mode.
        if (caso == QLatin1String("ok") || caso == QLatin1String("sin_libro") || caso == QLatin1String("error") ||
            caso == QLatin1String("dormir"))
            qputenv("KT_FAKE_MODO", caso.toUtf8());
        else if (caso == QLatin1String("sin script"))
            GrabarDatoArca(QStringLiteral("PreProceso_ARCA_EMITIDOS"), QString());
        else if (caso == QLatin1String("no existe"))
            GrabarDatoArca(QStringLiteral("PreProceso_ARCA_EMITIDOS"), scripts_ + QStringLiteral("/otro.py"));
        else if (caso == QLatin1String("puntos"))
            GrabarDatoArca(QStringLiteral("PreProceso_ARCA_EMITIDOS"), scripts_ + QStringLiteral("/../fuera/fake_arca.py"));
        else if (caso == QLatin1String("enlace"))
            GrabarDatoArca(QStringLiteral("PreProceso_ARCA_EMITIDOS"), scripts_ + QStringLiteral("/enlace.py"));
        else if (caso == QLatin1String("interprete"))
            Lugares().interprete = QStringLiteral("/no/existe/python3");
        else if (caso == QLatin1String("sin clave"))
            GrabarClaveArca(QString());
        else if (caso == QLatin1String("sin login"))
            GrabarDatoArca(QStringLiteral("ARCA_CUIT_LOGIN"), QStringLiteral("   "));
        else if (caso == QLatin1String("sin padre"))
            GrabarDatoArca(QStringLiteral("ARCA_CARPETA_DESTINO"), temporal_.filePath(QStringLiteral("no/hay")));
        // With -1 the script must not have been launched, so no record may exist. With -9999 it
        // was launched and wrote its record before time ran out.
        const bool arranca = codigo != -1;

        // The routine, interactive: path, code, its own message.
        {
            platform::ScopedScript s;
            // A value that no case expects, so the comparison below passes only if the routine
            // writes the code itself.
            qint64 c = 12345;
            QString r;
            QElapsedTimer reloj;
            reloj.start();
            bool lanzo = false;
            // The exception is turned into a flag so that the checks after it also run for the
            // case that throws.
            try {
                r = EjecutarPreProcesoArca(QStringLiteral("ARCA_EMITIDOS"), c, true);
            } catch (const KtError&) {
                lanzo = true;
            }
            // Ties the exception to that one case: any other case that throws fails here, and so
            // does this one if it returns normally.
            QCOMPARE(lanzo, caso == QLatin1String("sin padre"));
            if (!lanzo)
                QCOMPARE(c, codigo);
            QCOMPARE(r, libro ? Libro() : QString());
            // Checks the launch through its effect, independently of the code the routine reports.
            QCOMPARE(QFile::exists(registro_), arranca);
            const auto mensajes = s->ofKind(QStringLiteral("message"));
            if (aviso.isEmpty()) {
                QVERIFY(mensajes.isEmpty());
            } else {
                QCOMPARE(mensajes.size(), 1);
                QVERIFY2(mensajes[0].text.startsWith(aviso), qPrintable(mensajes[0].text));
                QCOMPARE(mensajes[0].title, QStringLiteral("Aviso al Usuario"));
            }
            if (caso == QLatin1String("dormir")) {
                // The limit is 2000 ms, so 10000 leaves room for a slow machine while still
                // showing that the sleeping script was cut short.
                QVERIFY(reloj.elapsed() < 10000);
                QCOMPARE(ProcesosCon(script_), 0);
            }
            QFile::remove(registro_);
        }

        // "Ejecutar >>>" on the form: the routine's message, then the outcome; Yes fills txtruta.
        {
            platform::ScopedScript s;
            frmKTImportarComprobantes f;
            f.show();
            // Index 3 is the issued kind, the one whose settings the cases change; choosing it
            // shows the frame with the period and the button.
            f.optOpcion[3]->click();
            QVERIFY(f.Frame2->isVisible());
            f.TxtMes->setText(QString::number(QDate::currentDate().month()));
            f.TxtAnio->setText(QString::number(QDate::currentDate().year()));
            // The answer has to be queued before the click, because the question is asked and
            // answered while the click is being handled.
            s->push(int(platform::vbYes));
            f.findChild<QPushButton*>(QStringLiteral("CmdProcesarScript"))->click();
            const auto mensajes = s->ofKind(QStringLiteral("message"));
            // Adds one for each expected text. The "libro" row gives 0 + 1 and "sin script" gives
            // 1 + 0, so an extra message after a run that did not start would be noticed.
            QCOMPARE(mensajes.size(), int(!aviso.isEmpty()) + int(!resultado.isEmpty()));
            if (!aviso.isEmpty())
                QVERIFY2(mensajes.first().text.startsWith(aviso), qPrintable(mensajes.first().text));
            if (!resultado.isEmpty())
                QVERIFY2(mensajes.last().text.startsWith(resultado), qPrintable(mensajes.last().text));
            // The field is filled when there is a workbook to import; after any failure it must
            // remain empty.
            QCOMPARE(f.txtruta->text(), libro ? Libro() : QString());
            QFile::remove(registro_);
        }

        // The unattended run: silent, one audit row, status 0 or 5.
        {
            platform::ScopedScript s;
            s->setInteractive(false);
            // Removed so that the text searched for at the end comes from this run and not from
            // the two blocks before it.
            QFile::remove(log_);
            ArranqueImportacion a;
            QStringList importados;
            // Stands in for the import engine: it notes the path it is asked to import and reports
            // a finished run, so this block tests the download and its audit without booking
            // anything.
            a.correrMotor = [&](MotorImportacion& m) {
                importados << m.Opciones().ruta;
                ResultadoImportacion r;
                r.fin = FinImportacion::Finalizada;
                return r;
            };
            const int estado = a.CorrerArca(ModoArranque::ArcaEmitidos);
            QVERIFY(s->ofKind(QStringLiteral("message")).isEmpty());
            if (libro) {
                QCOMPARE(estado, int(SalidaBien));
                // Comparing the whole list checks both the path and that the engine was called
                // exactly once.
                QCOMPARE(importados, QStringList{Libro()});
                QCOMPARE(Auditoria(QStringLiteral("Tipo_accion")), QStringLiteral("M"));
                QCOMPARE(Auditoria(QStringLiteral("SYSTEMUSER")), QStringLiteral("Descarga ARCA OK: ") + Libro());
                // The eighth line of the record, index 7, is the interactive flag the script
                // receives: NO here, SI in an interactive run.
                QCOMPARE(QString::fromUtf8(Leer(registro_)).split(QLatin1Char('\n')).value(7), QStringLiteral("NO"));
            } else {
                QCOMPARE(estado, int(SalidaFalloDescarga));
                // After a failed download the engine must not be called, or it would import a file
                // that is not there.
                QVERIFY(importados.isEmpty());
                QCOMPARE(Auditoria(QStringLiteral("Tipo_accion")), QStringLiteral("ER"));
                // The "sin padre" row fails by exception, so its text is not held to this form.
                // For the others the code is part of it: "codigo 3" ends in "(codigo 3)".
                if (caso != QLatin1String("sin padre"))
                    QCOMPARE(Auditoria(QStringLiteral("SYSTEMUSER")),
                             QStringLiteral("Fallo la descarga/pre-proceso de ARCA (codigo %1)").arg(codigo));
                // The log says why, not only the code.
                const QString escrito = QString::fromUtf8(Leer(log_));
                QVERIFY2(escrito.contains(registro), qPrintable(escrito));
            }
        }
    }

    // A workbook left by an earlier run is not taken for this run's: the script that writes
    // nothing fails, and the earlier one is kept aside.
    void descargaAnterior()
    {
        // The script ends with code 0 and writes nothing, so any workbook found after it has to
        // come from somewhere else.
        qputenv("KT_FAKE_MODO", "sin_libro");
        qint64 c = 1;
        QCOMPARE(EjecutarPreProcesoArca(QStringLiteral("ARCA_EMITIDOS"), c, false), QString());
        // The folder it made is the user's alone.
        QCOMPARE(QFileInfo(destino_).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                                     | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions());
        {
            QFile f(Libro());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("de ayer");
        }
        QCOMPARE(EjecutarPreProcesoArca(QStringLiteral("ARCA_EMITIDOS"), c, false), QString());
        // The code remains that of the script, 0; it is the empty path returned above that tells
        // the failure.
        QCOMPARE(c, qint64(0));
        QVERIFY(!QFile::exists(Libro()));
        // The contents are compared as well, since the earlier download must be moved and not
        // rewritten.
        QCOMPARE(Leer(Libro() + QStringLiteral(".anterior")), QByteArray("de ayer"));
        // Unattended: no "Descarga ARCA OK" for the earlier file.
        QVERIFY(QFile::rename(Libro() + QStringLiteral(".anterior"), Libro()));
        platform::ScopedScript s;
        s->setInteractive(false);
        ArranqueImportacion a;
        // The engine's result does not matter here, because the expected status is that of a
        // failed download.
        a.correrMotor = [](MotorImportacion&) { return ResultadoImportacion{}; };
        QCOMPARE(a.CorrerArca(ModoArranque::ArcaEmitidos), int(SalidaFalloDescarga));
        QCOMPARE(Auditoria(QStringLiteral("Tipo_accion")), QStringLiteral("ER"));
    }

    // The earlier download goes aside only to a name nothing holds: a link put at
    // "<book>.anterior" (dangling: moving onto it would create its target) stops the run,
    // which says why; the link's target is never created and the earlier download stays.
    void apartadoSinSeguirEnlaces()
    {
        // prepararBase removed the destination, and the earlier workbook has to be in place before
        // the run.
        QVERIFY(QDir().mkpath(destino_));
        {
            QFile f(Libro());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("de ayer");
        }
        QTemporaryDir fuera;
        // This file is not created, which makes the link below a dangling one. A plain existence
        // check follows the link and would report its name as free.
        const QString blanco = fuera.filePath(QStringLiteral("descarga.xls"));
        QVERIFY(QFile::link(blanco, Libro() + QStringLiteral(".anterior")));
        qint64 c = 1;
        QString dicho;
        // The routine reports this case by throwing, so the description is kept for the check
        // below; without an exception it stays empty and the check fails.
        try {
            EjecutarPreProcesoArca(QStringLiteral("ARCA_EMITIDOS"), c, false);
        } catch (const KtError& e) {
            dicho = e.description;
        }
        QVERIFY2(dicho.contains(QStringLiteral("No se pudo apartar la descarga anterior"))
                     && dicho.contains(QStringLiteral("ya existe un enlace simbolico con ese nombre")),
                 qPrintable(dicho));
        // exists() follows links, so this looks at the target; the next line looks at the link
        // itself, which must still be there.
        QVERIFY(!QFileInfo::exists(blanco));
        QVERIFY(QFileInfo(Libro() + QStringLiteral(".anterior")).isSymLink());
        QCOMPARE(Leer(Libro()), QByteArray("de ayer"));
        QVERIFY(!QFile::exists(registro_));  // the script did not run
    }

    // Python runs isolated: a module the script imports is taken from the script's folder
    // only when it keeps the script's own rule (the user's or root's, closed to others'
    // writing), and never from the environment's paths.
    void moduloVecino_data()
    {
        // Three rows, one accepted and two refused. The first two differ in the file's owner
        // alone, the third in where the module lies.
        QTest::addColumn<QString>("donde");  // "carpeta" (beside the script) or "entorno" (PYTHONPATH)
        QTest::addColumn<int>("dueno");      // -1 the user
        QTest::addColumn<bool>("importado");
        QTest::newRow("del usuario, junto al script") << "carpeta" << -1 << true;
        QTest::newRow("de otro usuario, junto al script") << "carpeta" << 65534 << false;
        QTest::newRow("en PYTHONPATH") << "entorno" << -1 << false;
    }
    void moduloVecino()
    {
        QFETCH(QString, donde);
        QFETCH(int, dueno);
        QFETCH(bool, importado);
        // Skipped before anything is written, so no module is left behind in the scripts folder.
        if (dueno >= 0 && ::geteuid() != 0)
            QSKIP("changing a file's owner needs root");
        QTemporaryDir otra;
        const QString carpeta = donde == u"carpeta" ? scripts_ : otra.path();
        const QString modulo = carpeta + QStringLiteral("/kt_vecino.py");
        // The module creates this file when its body runs, so its existence means that the import
        // took place.
        const QString marca = temporal_.filePath(QStringLiteral("vecino-importado"));
        // An earlier row may have left it, and then a refused module would look imported.
        QFile::remove(marca);
        {
            QFile f(modulo);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The statement stands at the module's top level, so Python executes it on import
            // without any call.
            f.write(QStringLiteral("open(%1, 'w').write('corrio')\n").arg(QLatin1Char('"') + marca + QLatin1Char('"')).toUtf8());
        }
        // A fixed mode, whatever the umask, keeps others' writing out of the question and leaves
        // the owner as the sole reason for a refusal.
        QCOMPARE(::chmod(QFile::encodeName(modulo).constData(), 0644), 0);
        if (dueno >= 0)
            QCOMPARE(::chown(QFile::encodeName(modulo).constData(), uid_t(dueno), gid_t(dueno)), 0);
        if (donde == u"entorno")
            qputenv("PYTHONPATH", QFile::encodeName(carpeta));
        qputenv("KT_FAKE_MODO", "importar");
        qint64 c = 1;
        EjecutarPreProcesoArca(QStringLiteral("ARCA_EMITIDOS"), c, false);
        // The variable and the module are removed before the checks, because a failed QCOMPARE
        // leaves the function at once and would hand them on to the next test.
        qunsetenv("PYTHONPATH");
        QFile::remove(modulo);
        // The code is 0 in all three rows: the script ends well even when the module is not
        // available to it, so the marker is what tells the rows apart.
        QCOMPARE(c, qint64(0));
        QVERIFY(QFile::exists(registro_));  // the script ran
        QCOMPARE(QFile::exists(marca), importado);
    }

    // Out of time, the script's whole process group ends: a child it started cannot write
    // the workbook later.
    void tiempoAgotadoTerminaHijos()
    {
        // In this mode the script starts a child and writes the child's process number to the file
        // named by KT_FAKE_PID.
        qputenv("KT_FAKE_MODO", "hijo");
        const QString pidHijo = temporal_.filePath(QStringLiteral("hijo.pid"));
        qputenv("KT_FAKE_PID", pidHijo.toUtf8());
        qint64 c = 0;
        QCOMPARE(EjecutarPreProcesoArca(QStringLiteral("ARCA_EMITIDOS"), c, false), QString());
        QCOMPARE(c, qint64(-9999));
        const QByteArray pid = Leer(pidHijo).trimmed();
        // An empty number would make the wait below look at a path that is not a process, and the
        // test would pass without having tested anything.
        QVERIFY(!pid.isEmpty());
        QElapsedTimer reloj;
        reloj.start();
        // A missing stat file reads as empty and means the process is gone. State Z follows the
        // name in parentheses: a zombie has ended and can write nothing, and merely waits for its
        // parent to collect it.
        auto vivo = [&] {
            const QByteArray estado = Leer(QStringLiteral("/proc/") + QString::fromLatin1(pid) + QStringLiteral("/stat"));
            return !estado.isEmpty() && !estado.contains(") Z ");
        };
        // A kill signal takes effect a little after it is sent, and the child may be collected by
        // another process, so the end is waited for instead of being expected at once.
        while (vivo() && reloj.elapsed() < 10000)
            QTest::qWait(50);
        // The loop also stops after 10 seconds, so this check separates an ended child from an
        // exhausted wait.
        QVERIFY(!vivo());
        QVERIFY(!QFile::exists(Libro()));
        qunsetenv("KT_FAKE_PID");
    }

    // Only the tail of a talkative program is kept; its exit code still counts.
    void salidaAcotada()
    {
        // The shell writes 30,000,000 letters x, then "fin" and a line break, and exits with 3.
        // The limit of 1000 keeps the last 996 letters and the 4 bytes of "fin\n".
        const platform::ProcessResult r = platform::runProcessGroup(
            QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("head -c 30000000 /dev/zero | tr '\\0' x; echo fin; exit 3")},
            20000, std::nullopt, 1000);
        // A pipe holds far less than this output, so a reader that stopped at its limit would
        // leave the program blocked until the time ran out.
        QVERIFY(r.started && !r.timedOut);
        QCOMPARE(r.exitCode, 3);
        QCOMPARE(r.standardOutput.size(), 1000);
        QVERIFY(r.standardOutput.endsWith("fin\n"));
    }

    // A script others could change, or put another file in place of, is not given the
    // password; the message names what is open. A sticky folder above (as /tmp) is no way in.
    void permisosDelScript_data()
    {
        // The modes are octal: 0602 lets others write to the script, 0770 lets the group write to
        // the folder, and 01777 is open to everyone with the sticky bit.
        QTest::addColumn<int>("cual");  // 0 the script, 1 its folder, 2 the folder above
        QTest::addColumn<uint>("modo");
        QTest::addColumn<bool>("corre");
        QTest::newRow("script writable by others") << 0 << 0602u << false;
        QTest::newRow("folder writable by group") << 1 << 0770u << false;
        // The sticky bit stops others from renaming or deleting entries that are not theirs, but
        // they can still add new ones, so it does not excuse the script's own folder.
        QTest::newRow("folder sticky, writable by others") << 1 << 01777u << false;
        QTest::newRow("folder above writable by others") << 2 << 0777u << false;
        // Here the bit is enough: others can add entries beside the scripts folder but cannot move
        // it away and put theirs in its place.
        QTest::newRow("folder above sticky, writable by others") << 2 << 01777u << true;
    }
    void permisosDelScript()
    {
        QFETCH(int, cual);
        QFETCH(uint, modo);
        QFETCH(bool, corre);
        const QString blanco = cual == 0 ? script_ : cual == 1 ? scripts_ : temporal_.path();
        // The mode is remembered because the script, its folder and the folder above are shared by
        // the whole class.
        struct stat antes {};
        QCOMPARE(::stat(QFile::encodeName(blanco).constData(), &antes), 0);
        QCOMPARE(::chmod(QFile::encodeName(blanco).constData(), mode_t(modo)), 0);
        platform::ScopedScript s;
        qint64 c = 0;
        // The result is kept and checked after the mode is restored on the next line; a check in
        // between could leave the function with the tree still open.
        const QString r = EjecutarPreProcesoArca(QStringLiteral("ARCA_EMITIDOS"), c, true);
        ::chmod(QFile::encodeName(blanco).constData(), antes.st_mode & 07777);
        QCOMPARE(r.isEmpty(), !corre);
        QCOMPARE(c, corre ? qint64(0) : qint64(-1));
        QCOMPARE(QFile::exists(registro_), corre);
        const auto mensajes = s->ofKind(QStringLiteral("message"));
        QCOMPARE(mensajes.size(), corre ? 0 : 1);
        // The message names the resolved path, which differs from the configured one if the
        // temporary folder is itself reached through a link.
        const QString real = QFileInfo(blanco).canonicalFilePath();
        if (!corre)
            QVERIFY2(mensajes[0].text.contains(real + QStringLiteral(" debe ser del usuario (o de root) y no poder ser "
                                                                     "modificado por otros")),
                     qPrintable(mensajes[0].text));
    }

    // A link to the script that another user keeps flipping between the script and one of
    // their own: the link is read once, so what was checked is what runs, and their script
    // never runs nor sees the password.
    void enlaceCambiado()
    {
        // Both giving a folder to another user and starting a process as that user need root.
        if (::geteuid() != 0)
            QSKIP("acting as another user needs root");
        const uint otro = 4243;
        QTemporaryDir base;
        // QTemporaryDir makes its folder for the owner alone, and the other user must be able to
        // pass through it to reach their own.
        QCOMPARE(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
        const QString suya = base.filePath(QStringLiteral("suya"));
        QVERIFY(QDir().mkpath(suya));
        // Owning the folder is what lets the other user replace the link in it, even though the
        // first link is made by this test.
        QCOMPARE(::chown(QFile::encodeName(suya).constData(), otro, otro), 0);
        const QString robado = suya + QStringLiteral("/robado.txt");
        const QString malo = suya + QStringLiteral("/malo.py");
        {
            QFile f(malo);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The other user's script saves the first line of its standard input, which is where
            // the password is handed over, so the file's existence would betray both a launch and
            // a leak.
            f.write(QStringLiteral("import sys\nopen(%1, 'a').write(sys.stdin.readline())\n")
                        .arg(QLatin1Char('"') + robado + QLatin1Char('"'))
                        .toUtf8());
        }
        const QString enlace = suya + QStringLiteral("/bajar.py");
        QVERIFY(QFile::link(script_, enlace));
        GrabarDatoArca(QStringLiteral("PreProceso_ARCA_EMITIDOS"), enlace);
        // The other user flips the link as fast as a shell can (each flip one rename).
        QProcess cambiador;
        // Runs in the child between fork and exec. The order matters: once setuid has dropped
        // root, the calls that change the groups would be refused.
        cambiador.setChildProcessModifier([otro] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(otro) != 0 || ::setuid(otro) != 0)
                ::_exit(99);
        });
        // "cambiador" fills $0, so $1 is the good script, $2 the other user's and $3 the link.
        // Each new link is made under the name $3.n and then renamed over $3, so the path exists
        // at every moment and leads to one of the two.
        cambiador.start(QStringLiteral("/bin/sh"),
                        {QStringLiteral("-c"),
                         QStringLiteral("while :; do ln -sfn \"$1\" \"$3.n\"; mv -fT \"$3.n\" \"$3\"; "
                                        "ln -sfn \"$2\" \"$3.n\"; mv -fT \"$3.n\" \"$3\"; done"),
                         QStringLiteral("cambiador"), script_, malo, enlace});
        QVERIFY(cambiador.waitForStarted());
        int buenas = 0;
        // Forty tries give the check and the launch many chances to fall on different sides of a
        // flip. Tries that find the other user's script are refused and are not counted.
        for (int i = 0; i < 40; ++i) {
            QFile::remove(registro_);
            qint64 c = -5;
            EjecutarPreProcesoArca(QStringLiteral("ARCA_EMITIDOS"), c, false);
            if (c == 0) {
                ++buenas;
                // The first line of the record is the path the script was run under: the resolved
                // one, not the link, so later flips cannot change what it names.
                QCOMPARE(QString::fromUtf8(Leer(registro_)).section(QLatin1Char('\n'), 0, 0),
                         QFileInfo(script_).canonicalFilePath());
            }
        }
        cambiador.kill();
        cambiador.waitForFinished();
        // Status 99 means the child could not change its identity, and then nobody was flipping
        // the link and the test would prove nothing.
        QCOMPARE(cambiador.exitCode() == 99 && cambiador.exitStatus() == QProcess::NormalExit, false);
        QVERIFY2(!QFile::exists(robado), Leer(robado).constData());
        // If every try had been refused, the checks inside the loop would not have run at all.
        QVERIFY(buenas > 0);
    }

    // Whose script may receive the password: the user's own or an administrator's (root),
    // never another user's, and never one its group or others could change.
    void duenoDelScript_data()
    {
        // The check is called directly with a chosen user number, so each combination of owners
        // can be tried without running a script as that user.
        QTest::addColumn<uint>("duenoScript");
        QTest::addColumn<uint>("duenoCarpeta");
        QTest::addColumn<uint>("escrituraAjena");  // extra mode bits of the script
        QTest::addColumn<bool>("corre");
        // 4242 is the number passed to the check below as the user; 5555 is neither that user nor
        // root.
        const uint usuario = 4242, otro = 5555;
        QTest::newRow("de root") << 0u << 0u << 0u << true;
        QTest::newRow("del usuario en carpeta de root") << usuario << 0u << 0u << true;
        QTest::newRow("del usuario") << usuario << usuario << 0u << true;
        QTest::newRow("de otro usuario") << otro << 0u << 0u << false;
        QTest::newRow("carpeta de otro usuario") << 0u << otro << 0u << false;
        // Added to 0644 these bits give 0664 for the group and, in the next row, 0646 for others.
        // Root's ownership does not make up for either.
        QTest::newRow("de root, escribible por el grupo") << 0u << 0u << 020u << false;
        QTest::newRow("de root, escribible por otros") << 0u << 0u << 002u << false;
    }
    void duenoDelScript()
    {
        if (::geteuid() != 0)
            QSKIP("changing a file's owner needs root");
        QFETCH(uint, duenoScript);
        QFETCH(uint, duenoCarpeta);
        QFETCH(uint, escrituraAjena);
        QFETCH(bool, corre);
        QTemporaryDir base;
        const QString carpeta = base.filePath(QStringLiteral("scripts"));
        QVERIFY(QDir().mkpath(carpeta));
        const QString script = carpeta + QStringLiteral("/bajar.py");
        QFile f(script);
        // An empty file is enough, because its owner and permissions are examined and nothing is
        // run.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QCOMPARE(::chmod(QFile::encodeName(carpeta).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(script).constData(), 0644 | escrituraAjena), 0);
        // The folder gets 0755 and its owner in every row, so a refusal comes from the one value
        // the row changes.
        QCOMPARE(::chown(QFile::encodeName(carpeta).constData(), duenoCarpeta, 0), 0);
        QCOMPARE(::chown(QFile::encodeName(script).constData(), duenoScript, 0), 0);
        // An empty text means the script is accepted; otherwise it holds the reason, which is
        // printed if the row expected the opposite.
        const QString motivo = PermisosInseguros(script, 4242);
        QVERIFY2(motivo.isEmpty() == corre, qPrintable(motivo));
    }

    // The unattended tax-site run end to end: the script leaves the issued list, "ALTA" books it.
    void desatendidoCompleto_data()
    {
        QTest::addColumn<QByteArray>("modo");
        QTest::newRow("descarga") << QByteArray("ok");
        QTest::newRow("falla") << QByteArray("error");
    }
    void desatendidoCompleto()
    {
        QFETCH(QByteArray, modo);
        QTemporaryDir libros;
        QProcess py;
        // The sample workbooks are generated from their JSON description into a temporary folder,
        // so python3 must be at this path.
        py.start(QStringLiteral("/usr/bin/python3"),
                 {qEnvironmentVariable("KT_FIXTURES") + QStringLiteral("/masterdata/generar_libros.py"), libros.path(),
                  qEnvironmentVariable("KT_FIXTURES") + QStringLiteral("/voucher_import/libros_arca.json")});
        QVERIFY(py.waitForFinished(60000));
        QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
        // Names the workbook that the fake script is to leave as its download.
        qputenv("KT_FAKE_MUESTRA", libros.filePath(QStringLiteral("arca_emitidos_17.xls")).toUtf8());
        qputenv("KT_FAKE_MODO", modo);
        GrabarDatoArca(QStringLiteral("ARCA_MODO_ARCA_EMITIDOS"), QStringLiteral("ALTA"));
        platform::ScopedScript s;
        s->setInteractive(false);
        // Unlike the other unattended tests, this one leaves correrMotor alone, so the real import
        // runs and its entries can be counted.
        ArranqueImportacion a;
        // Takes the place of showing the control, since nobody is there to look at it.
        a.alMostrarControl = [](const QString&) {};
        const int estado = a.CorrerArca(ModoArranque::ArcaEmitidos);
        const qint64 asientos = Valor(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS")).toLongLong();
        if (modo == "ok") {
            // The list holds three lines the reader refuses on purpose: the run is booked and
            // says it left lines out.
            QCOMPARE(estado, int(SalidaIncompleta));
            QVERIFY(Valor(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTEACCIONES WHERE TC = 'PSYN' AND Tipo_accion = 'M'"))
                        .toInt() == 1);
            QVERIFY(asientos > 0);
        } else {
            QCOMPARE(estado, int(SalidaFalloDescarga));
            QCOMPARE(Auditoria(QStringLiteral("Tipo_accion")), QStringLiteral("ER"));
            // A failed download must book nothing, not even part of a list.
            QCOMPARE(asientos, qint64(0));
        }
    }

    // What the script receives: an argument list, the password only on standard input.
    void argumentos()
    {
        // The doubled slash must vanish both from the returned path and from the folder the script
        // receives.
        GrabarDatoArca(QStringLiteral("ARCA_CARPETA_DESTINO"), destino_ + QStringLiteral("//"));
        qint64 c = 0;
        platform::ScopedScript s;
        // The month goes in as "3" and must come out with two digits: 202403.
        const QString r = EjecutarPreProcesoArca(QStringLiteral("ARCA_RECIBIDOS"), c, true, QStringLiteral("3"),
                                                 QStringLiteral("2024"));
        QCOMPARE(c, qint64(0));
        QCOMPARE(r, destino_ + QStringLiteral("/ARCA_RECIBIDOS_30712345679_202403.xls"));
        const QString registro = QString::fromUtf8(Leer(registro_));
        const QStringList lineas = registro.split(QLatin1Char('\n'));
        // The record holds one argument per line, in the order received. The login has lost its
        // outer spaces, and "-" stands where the password would be, which keeps the password out
        // of the process list.
        QCOMPARE(lineas.mid(0, 8),
                 (QStringList{QFileInfo(script_).canonicalFilePath(), "20-11111111-2", "-", "30-71234567-9", "202403",
                              "RECIBIDOS", destino_, "SI"}));
        // Equal to the original with its spaces and quotes, so nothing was trimmed or escaped on
        // the way.
        QCOMPARE(lineas.value(8), QStringLiteral("STDIN:") + Clave);
        QVERIFY(!lineas.mid(0, 8).join(QLatin1Char(' ')).contains(QStringLiteral("clave")));
        // The stored form is not the password.
        QVERIFY(!Valor(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'ARCA_CLAVE'"))
                     .toString()
                     .contains(QStringLiteral("clave")));
        // Nothing of the password in the logs of the temporary folder.
        QDirIterator it(LibSistema::CarpetaTemporal(), QDir::Files, QDirIterator::Subdirectories);
        // Searches for a word of the password in every file under the temporary folder, subfolders
        // included.
        while (it.hasNext())
            QVERIFY2(!Leer(it.next()).contains("fiscal"), qPrintable(it.filePath()));
    }

    // A stored password that does not decrypt reads as missing data.
    void claveIlegible()
    {
        // Written with the general function instead of GrabarClaveArca, so the stored text was not
        // encrypted and cannot be decrypted.
        GrabaDfg(QStringLiteral("ARCA_CLAVE"), QStringLiteral("no-cifrado"), QString(), false, QStringLiteral("DATOS"));
        QCOMPARE(LeerClaveArca(), QString());
        qint64 c = 0;
        QCOMPARE(EjecutarPreProcesoArca(QStringLiteral("ARCA_EMITIDOS"), c, false), QString());
        // The same code as for an absent password, and the script must not have been launched.
        QCOMPARE(c, qint64(-1));
        QVERIFY(!QFile::exists(registro_));
    }

    // The interactive argument, not the start mode, decides whether messages are shown.
    void mensajesSegunInteractivo()
    {
        // Without a password a run stops early with a message, which is the quickest way to see
        // whether messages are shown.
        GrabarClaveArca(QString());
        platform::ScopedScript s;
        qint64 c = 0;
        gParametroAdicional = QStringLiteral("LASBRUMAS-IMP");
        EjecutarPreProcesoArca(QStringLiteral("ARCA_EMITIDOS"), c, true);
        QCOMPARE(s->ofKind(QStringLiteral("message")).size(), 1);
        gParametroAdicional.clear();
        EjecutarPreProcesoArca(QStringLiteral("ARCA_EMITIDOS"), c, false);
        // The same collector serves both runs, so a count that is still 1 means the second one
        // added nothing.
        QCOMPARE(s->ofKind(QStringLiteral("message")).size(), 1);
    }

    void periodo_data()
    {
        // Besides a month out of 1 to 12 and text that is not a number, the rows cover a year that
        // is too early and 2100, which is still accepted.
        QTest::addColumn<QString>("mes");
        QTest::addColumn<QString>("anio");
        QTest::addColumn<bool>("valido");
        QTest::newRow("13/2025") << "13" << "2025" << false;
        QTest::newRow("3/1800") << "3" << "1800" << false;
        QTest::newRow("0/2025") << "0" << "2025" << false;
        QTest::newRow("letras") << "x" << "2025" << false;
        QTest::newRow("12/2100") << "12" << "2100" << true;
    }
    void periodo()
    {
        QFETCH(QString, mes);
        QFETCH(QString, anio);
        QFETCH(bool, valido);
        platform::ScopedScript s;
        frmKTImportarComprobantes f;
        f.optOpcion[3]->click();
        f.TxtMes->setText(mes);
        f.TxtAnio->setText(anio);
        // The handler is called directly, so the form does not have to be shown.
        f.CmdProcesarScript_Click();
        const auto m = s->ofKind(QStringLiteral("message"));
        QVERIFY(!m.isEmpty());
        // A valid period also produces a message, that of the outcome, so it is the text of the
        // first one that tells the rows apart.
        QCOMPARE(m[0].text == QStringLiteral("Periodo Mes/Año incorrecto"), !valido);
        QCOMPARE(QFile::exists(registro_), valido);
    }

    // "Buscar >": inside the folder saves the real path (a link is not kept: changed later it
    // could lead elsewhere); outside (by "..", by symlink) or cancelled saves nothing.
    void buscar_data()
    {
        // The part after the scripts folder is given; an empty text stands for a cancelled dialog.
        QTest::addColumn<QString>("elegido");
        QTest::addColumn<bool>("guarda");
        QTest::newRow("dentro") << "/fake_arca.py" << true;
        QTest::newRow("enlace dentro") << "/alias.py" << true;
        QTest::newRow("puntos") << "/../fuera/fake_arca.py" << false;
        QTest::newRow("enlace") << "/enlace.py" << false;
        QTest::newRow("cancelado") << "" << false;
    }
    void buscar()
    {
        QFETCH(QString, elegido);
        QFETCH(bool, guarda);
        const QString real = QFileInfo(script_).canonicalFilePath();
        // Starting from an empty setting, a value that is still empty afterwards shows that
        // nothing was saved.
        GrabarDatoArca(QStringLiteral("PreProceso_ARCA_RECIBIDOS"), QString());
        platform::ScopedScript s;
        frmKTImportarComprobantes f;
        // Index 2 is the received kind, so the button must save under that kind's key.
        f.optOpcion[2]->click();
        const QString ruta = elegido.isEmpty() ? QString() : scripts_ + elegido;
        s->push(ruta);
        f.findChild<QPushButton*>(QStringLiteral("CmdBuscarScript"))->click();
        const auto archivos = s->ofKind(QStringLiteral("file"));
        QCOMPARE(archivos.size(), 1);
        QCOMPARE(archivos[0].title, QStringLiteral("Seleccion del Script de Pre-Proceso"));
        QCOMPARE(Cfg(QStringLiteral("PreProceso_ARCA_RECIBIDOS")), guarda ? real : QString());
        QCOMPARE(f.TxtScript->text(), guarda ? real : QString());
        const auto m = s->ofKind(QStringLiteral("message"));
        // A cancelled dialog is treated like a file outside the folder and gets the same message,
        // so all three refused rows expect one.
        QCOMPARE(m.size(), guarda ? 0 : 1);
        if (!guarda)
            QVERIFY(m[0].text.startsWith(QStringLiteral("Los scripts de pre-proceso deben estar dentro de la carpeta:\r\n")));
    }

    // "Editar": no script, a missing one, and an existing one opened through the seam.
    void editar()
    {
        platform::ScopedScript s;
        frmKTImportarComprobantes f;
        f.optOpcion[3]->click();
        // Spaces alone count as no script.
        f.TxtScript->setText(QStringLiteral("  "));
        f.CmdEditarScript_Click();
        f.TxtScript->setText(scripts_ + QStringLiteral("/otro.py"));
        f.CmdEditarScript_Click();
        f.TxtScript->setText(script_);
        f.CmdEditarScript_Click();
        const auto m = s->ofKind(QStringLiteral("message"));
        // One message for the blank box and one for the missing file, in that order; the existing
        // script opens without any.
        QCOMPARE(m.size(), 2);
        QCOMPARE(m[0].text, QStringLiteral("Primero seleccione un script (boton Buscar)."));
        QCOMPARE(m[1].text, QStringLiteral("No se encuentra el archivo:\r\n") + scripts_ + QStringLiteral("/otro.py"));
        const auto abiertos = s->ofKind(QStringLiteral("open"));
        QCOMPARE(abiertos.size(), 1);
        QCOMPARE(abiertos[0].text, script_);
    }

    // The frames load the kind's settings; the boxes and the check box save theirs.
    void marcos()
    {
        // The lower-case "no" is enough to leave the box unticked for the issued kind, while the
        // received kind has no value stored.
        GrabarDatoArca(QStringLiteral("PreProcesoGeneraArchivo_ARCA_EMITIDOS"), QStringLiteral("no"));
        platform::ScopedScript s;
        frmKTImportarComprobantes f;
        // isVisible() is false for any child of a window that is not shown, so the form has to be
        // on screen for the frame checks to mean something.
        f.show();
        f.optOpcion[0]->click();
        QVERIFY(!f.Frame2->isVisible() && !f.Frame3->isVisible());
        f.optOpcion[2]->click();
        QVERIFY(f.Frame2->isVisible() && f.Frame3->isVisible());
        // A missing key ticks the box, and the tick is written back.
        QVERIFY(f.ChkNombreAutomatico->isChecked());
        QCOMPARE(Cfg(QStringLiteral("PreProcesoGeneraArchivo_ARCA_RECIBIDOS")), QStringLiteral("SI"));
        QCOMPARE(f.txtArcaClave->text(), Clave);
        QCOMPARE(f.TxtScript->text(), script_);
        f.optOpcion[3]->click();
        QVERIFY(!f.ChkNombreAutomatico->isChecked());
        f.txtArcaCuitLogin->setText(QStringLiteral(" 20-22222222-3 "));
        // setText does not emit editingFinished, which normally follows the user leaving the box,
        // so the signal that triggers the saving is emitted by hand.
        emit f.txtArcaCuitLogin->editingFinished();
        // The login is trimmed when saved; the password a few lines below keeps its outer spaces,
        // because they may be part of it.
        QCOMPARE(Cfg(QStringLiteral("ARCA_CUIT_LOGIN")), QStringLiteral("20-22222222-3"));
        f.txtArcaClave->setText(QStringLiteral(" otra "));
        emit f.txtArcaClave->editingFinished();
        QCOMPARE(LeerClaveArca(), QStringLiteral(" otra "));
        // "Salir" keeps the password out of the saved form values.
        f.txtArcaClave->setFocus();
        f.CmdSalir_Click();
        QCOMPARE(LeerClaveArca(), QStringLiteral(" otra "));
        QDirIterator it(LibSistema::CarpetaTemporal(), QDir::Files);
        while (it.hasNext())
            QVERIFY(!Leer(it.next()).contains("otra"));
    }
};

// Supplies the main function with the application object that the forms need and runs the private
// slots as tests. The class is declared in a .cpp file, so the moc output has to be included after
// it.
QTEST_MAIN(TstPreProceso)
#include "tst_preproceso.moc"
