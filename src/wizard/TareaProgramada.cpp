/*
 * Schedules a single unattended import by having the user's own task manager start this program
 * with a prepared command line. ProgramarTareaArca leads: it checks that the run could work, asks
 * whether the run books or only compares, stores the secret in an encrypted file and picks the
 * moment. It then registers a systemd user timer when a user manager answers, or a crontab line
 * otherwise. Both ways return a Registro, whose code and reason decide the final message and what
 * is removed. Each external tool call is limited by EsperaTarea().
 */
#include "wizard/TareaProgramada.h"

#include "data/DB_Dll.h"
#include "data/GlobalesDatos.h"
#include "data/ModGeneral.h"
#include "platform/core/KtError.h"
#include "platform/core/Log.h"
#include "platform/os/Process.h"
#include "platform/os/SafeFile.h"
#include "platform/os/TareaUsuario.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"
#include "platform/util/LibSistema.h"
#include "startup/Configuracion.h"
#include "startup/Globales.h"
#include "startup/InstalacionConfig.h"
#include "startup/ModInicio.h"
#include "wizard/PreProcesoArca.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>


namespace {

const QString Titulo = QStringLiteral("Tarea Programada");

struct Registro {
    // 0 when the task was registered and -9999 when a tool gave no answer in time; any other value
    // is a failure.
    int codigo = 0;
    QString archivo;   // what is opened afterwards: the timer file or the crontab text
    QString motivo;    // why it failed, when it did
    // Stays empty for crontab, which leaves no file of its own behind.
    QStringList creados;  // the files it wrote, removed when it failed
    // Names the tool in the messages and selects which instructions the user reads after a
    // success.
    QString herramienta;
};

// systemctl --user works here (a user manager is running).
bool HaySystemdUsuario()
{
    const QString systemctl = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    if (systemctl.isEmpty())
        return false;
    // Finding the systemctl program is not enough: it may be installed where this user has no
    // manager running. This query changes nothing and fails in that case.
    const platform::ProcessResult r =
        platform::runProcess(systemctl, {QStringLiteral("--user"), QStringLiteral("show-environment")}, EsperaTarea());
    return r.started && !r.timedOut && r.exitCode == 0;
}

// Runs a tool of the user's task manager; a failure leaves why in *motivo (the tool's own
// words when it gave some).
int Correr(const QString& programa, const QStringList& argumentos, QString* motivo)
{
    const QString ruta = QStandardPaths::findExecutable(programa);
    if (ruta.isEmpty()) {
        *motivo = QStringLiteral("no se encuentra el programa ") + programa;
        return -1;
    }
    const platform::ProcessResult r = platform::runProcess(ruta, argumentos, EsperaTarea());
    // *motivo is left untouched, since ProgramarTareaArca has its own message for -9999 and tells
    // the user to check by hand.
    if (r.timedOut)
        return -9999;
    if (!r.started) {
        *motivo = QStringLiteral("no se pudo ejecutar ") + programa;
        return -1;
    }
    if (r.exitCode != 0) {
        // The tool's error text is cut to 300 characters below so that it fits a message box.
        const QString dicho = QString::fromLocal8Bit(r.standardError).trimmed();
        *motivo = QStringLiteral("'%1 %2' termino con el codigo %3").arg(programa, argumentos.join(QLatin1Char(' ')))
                      .arg(r.exitCode)
                  + (dicho.isEmpty() ? QString() : QStringLiteral(": ") + dicho.left(300));
    }
    return r.exitCode;
}

// Writes a service unit, which says what to run, and a timer unit of the same base name, which
// says when. A file that cannot be written throws, while a systemctl failure comes back as a code.
Registro RegistrarSystemd(const QString& tarea, const QString& programa, const QString& linea,
                          const QString& archivoClave, const QDateTime& cuando)
{
    Registro r;
    r.herramienta = QStringLiteral("systemctl");
    const QString carpeta = platform::systemdUserDir();
    if (!platform::makePrivatePath(carpeta))
        throw KtError(76, QStringLiteral("No se pudo crear la carpeta: ") + carpeta);
    // The user's units run as the user: nobody else may put one there.
    platform::tightenOwnFolder(carpeta);
    const QString servicio = carpeta + QLatin1Char('/') + tarea + QStringLiteral(".service");
    r.archivo = carpeta + QLatin1Char('/') + tarea + QStringLiteral(".timer");
    // Only the path of the key file goes into the unit, not the secret. Without a key file no
    // variable is set.
    const QString entorno = archivoClave.isEmpty() ? QString() : QStringLiteral("KT_ARCHIVO_CLAVE=") + archivoClave;
    if (!platform::writePrivateFile(servicio, platform::systemdServiceText(tarea, programa, linea, entorno).toUtf8()) ||
        !platform::writePrivateFile(r.archivo, platform::systemdTimerText(tarea, cuando).toUtf8()))
        throw KtError(75, QStringLiteral("No se pudo escribir: ") + servicio);
    // From here on a tool's failure is returned and not thrown, and the caller uses this list to
    // delete both units.
    r.creados << servicio << r.archivo;
    // The manager has to reload its unit files before it knows the new timer, so enabling comes
    // second and only if the reload worked.
    r.codigo = Correr(QStringLiteral("systemctl"), {QStringLiteral("--user"), QStringLiteral("daemon-reload")}, &r.motivo);
    // "--now" starts the timer at once; enabling alone would leave it waiting until the manager
    // next starts its enabled units.
    if (r.codigo == 0)
        r.codigo = Correr(QStringLiteral("systemctl"),
                          {QStringLiteral("--user"), QStringLiteral("enable"), QStringLiteral("--now"),
                           tarea + QStringLiteral(".timer")},
                          &r.motivo);
    return r;
}

// crontab can only replace the whole table, so this reads the current one, changes the line of
// this task and writes everything back.
Registro RegistrarCrontab(const QString& tarea, const QString& programa, const QString& linea,
                          const QString& archivoClave, const QDateTime& cuando)
{
    Registro r;
    r.herramienta = QStringLiteral("crontab");
    const QString crontab = QStandardPaths::findExecutable(QStringLiteral("crontab"));
    if (crontab.isEmpty()) {
        r.codigo = -1;
        r.motivo = QStringLiteral("no hay un administrador de tareas del usuario (systemd --user) ni el programa crontab");
        return r;
    }
    // "crontab -l" fails when the user has none yet: that is an empty table.
    const platform::ProcessResult actual = platform::runProcess(crontab, {QStringLiteral("-l")}, EsperaTarea());
    // Stops before writing: going on with a table that was not read would erase the user's other
    // lines.
    if (actual.timedOut) {
        r.codigo = -9999;
        return r;
    }
    const QString previo = actual.exitCode == 0 ? QString::fromUtf8(actual.standardOutput) : QString();
    // cron passes the line to a shell. A variable set in front of the command holds for that
    // command alone, and the quoting keeps paths with blanks whole and delivers `linea` to the
    // program as one argument.
    QString comando;
    if (!archivoClave.isEmpty())
        comando = QStringLiteral("KT_ARCHIVO_CLAVE=") + platform::shellQuote(archivoClave) + QLatin1Char(' ');
    comando += platform::shellQuote(programa) + QLatin1Char(' ') + platform::shellQuote(linea);
    // `tarea` is what identifies the line, so scheduling the same kind again is meant for the same
    // entry and not for another one.
    const QString nuevo =
        platform::replaceCrontabLine(previo, tarea, platform::crontabLine(cuando, comando, tarea));
    // The user's crontab itself is what runs: "crontab -e" changes it, no copy is kept.
    r.archivo.clear();
    // With "-" crontab takes the new table from standard input, and what it reads replaces the old
    // one entirely.
    const platform::ProcessResult escrito =
        platform::runProcess(crontab, {QStringLiteral("-")}, EsperaTarea(), QString(), nuevo.toUtf8());
    // The start is tested first, because the exit code means nothing for a process that never ran.
    r.codigo = !escrito.started ? -1 : escrito.timedOut ? -9999 : escrito.exitCode;
    if (r.codigo != 0 && r.codigo != -9999)
        r.motivo = QStringLiteral("crontab no acepto la linea")
                   + (escrito.standardError.trimmed().isEmpty()
                          ? QString()
                          : QStringLiteral(": ") + QString::fromLocal8Bit(escrito.standardError).trimmed().left(300));
    return r;
}

}  // namespace

// Milliseconds for each tool call, not for the whole operation: the systemd way makes three calls,
// so at 15000 it can take up to 45 seconds. The reference lets a caller change the limit for the
// process.
int& EsperaTarea()
{
    static int ms = 15000;
    return ms;
}

// Empty stands for the running executable; a path set here is what the task will start instead.
QString& ProgramaTarea()
{
    static QString p;
    return p;
}

// Carries the server, database, user and kind, but no password: that reaches the task through the
// file named in KT_ARCHIVO_CLAVE. For the received vouchers the part before the closing mark is
// "@ParametroAdicional=ARCA_RECIBIDOS".
QString LineaComandoTarea(const QString& modo)
{
    return QStringLiteral("@server=") + ServidorArranque() + QStringLiteral("; @dbname=") + gDB().gDBName +
           QStringLiteral("; @usuario=") + gUsuarioLogeado + QStringLiteral("; @ParametroAdicional=") + modo +
           QStringLiteral("; orbe@");
}

// The name depends on the task alone, so the two kinds keep separate key files and scheduling a
// kind again overwrites its own.
QString ArchivoClaveTarea(const QString& tarea)
{
    return LibSistema::CarpetaConfiguracion() + QStringLiteral("tareas/") + tarea + QStringLiteral(".clave");
}

QDateTime MomentoTarea(const QDateTime& ahora)
{
    // The task runs at a whole minute: the first one at least a whole minute ahead, so one
    // made in the last moment of a minute is not set to a moment already gone.
    QDateTime t = ahora.addSecs(60);
    const QTime h = t.time();
    // 10:00:30.500 has become 10:01:30.500; it drops to 10:01:00 and ends at 10:02:00. Exactly
    // 10:00:00 gives 10:01:00 and skips this step. The lead is therefore at least one minute and
    // less than two.
    if (h.second() != 0 || h.msec() != 0)
        t = t.addMSecs(-(h.second() * 1000 + h.msec())).addSecs(60);
    return t;
}

void ProgramarTareaArca(const QString& modo)
{
    // ClaveArca gives an empty `modo` for any kind other than 2 and 3.
    if (modo.isEmpty()) {
        platform::ui().messageBox(QStringLiteral("Esta opcion solo esta disponible para 'Compras ARCA Mis Comprobantes "
                                                 "Recibidos' o 'Ventas ARCA Mis Comprobantes Emitidos'."),
                                  platform::vbInformation, QStringLiteral("Aviso al Usuario"));
        return;
    }
    try {
        // A task whose run can only fail is not made: the script, the interpreter and the
        // access data it needs must be there now.
        const PreparacionPreProceso falta = PrepararPreProcesoArca(modo);
        if (!falta.lista()) {
            platform::ui().messageBox(QStringLiteral("No se crea la tarea programada: su corrida no podria descargar los "
                                                     "comprobantes.\r\n\r\n")
                                          + falta.aviso,
                                      falta.estilo, Titulo);
            return;
        }
        // The second button is the default, so pressing Enter without reading chooses to compare
        // only, which writes no vouchers.
        const int respuesta = platform::ui().messageBox(
            QStringLiteral("Esta tarea programada para '") + modo +
                QStringLiteral("', al correr sola, debe DAR DE ALTA los comprobantes nuevos que encuentre,\r\n"
                               "o solo COMPARAR y dejar constancia sin grabar nada (mas seguro para desatendido)?\r\n\r\n"
                               "Si = Dar de alta automaticamente\r\nNo = Solo comparar (no graba nada)\r\n"
                               "Cancelar = no crear la tarea"),
            platform::vbYesNoCancel | platform::vbQuestion | platform::vbDefaultButton2,
            QStringLiteral("Tarea Programada - Modo de importacion"));
        // Cancel, or any other answer, leaves before a setting or file has been touched.
        if (respuesta != platform::vbYes && respuesta != platform::vbNo)
            return;
        const bool alta = respuesta == platform::vbYes;
        // The choice is kept as a setting for each kind because the command line carries only
        // `modo`. A later answer for the same kind replaces it.
        GrabaDfg(QStringLiteral("ARCA_MODO_") + modo, alta ? QStringLiteral("ALTA") : QStringLiteral("COMPARAR"), QString(),
                 false, QStringLiteral("DATOS"), true, false);

        const QString programa =
            ProgramaTarea().isEmpty() ? QCoreApplication::applicationFilePath() : ProgramaTarea();
        if (!ExisteArchivo(programa)) {
            platform::ui().messageBox(QStringLiteral("No se encuentra el ejecutable:\r\n") + programa, platform::vbCritical,
                                      QStringLiteral("Aviso al Usuario"));
            return;
        }
        // One fixed name for each kind: unit files, crontab line and key file all derive from it,
        // so at most one task of a kind is kept.
        const QString tarea = QStringLiteral("KT_ImportacionComprobantes_") + modo;
        const QString linea = LineaComandoTarea(modo);
        // A line break would end the unit's line or the crontab line and start another.
        for (const QString& v : {linea, programa, ArchivoClaveTarea(tarea)})
            if (v.contains(QLatin1Char('\n')) || v.contains(QLatin1Char('\r'))) {
                platform::ui().messageBox(QStringLiteral("No se puede crear la tarea programada: el servidor, la base de "
                                                         "datos, el usuario o la ruta del programa contienen un salto "
                                                         "de linea."),
                                          platform::vbCritical, Titulo);
                return;
            }
        // Decided before anything is written, because the limits on the program's path tested next
        // apply to systemd units and not to a crontab line.
        const bool systemd = HaySystemdUsuario();
        QString noAdmitida;
        if (systemd && platform::systemdExecutable(programa, &noAdmitida).isEmpty()) {
            platform::ui().messageBox(QStringLiteral("No se puede crear la tarea programada: ") + noAdmitida
                                          + QStringLiteral(":\r\n") + programa
                                          + QStringLiteral("\r\nInstale el programa en una carpeta sin esos caracteres."),
                                      platform::vbCritical, Titulo);
            return;
        }
        // The accepted secret goes encrypted into a private file, never into the task.
        const QString secreto = gAccesoPorInstalacion ? InstalacionConfig::ClaveBase() : gClaveUsuario;
        // Stays empty when there is no secret; the task then gets no KT_ARCHIVO_CLAVE and there is
        // no key file to remove after a failure.
        QString archivoClave;
        if (!secreto.isEmpty()) {
            archivoClave = ArchivoClaveTarea(tarea);
            QString porque;
            // The configuration folder comes first, since the folder for the key files lies inside
            // it.
            if (platform::makePrivatePath(LibSistema::CarpetaConfiguracion()))
                platform::tightenOwnFolder(LibSistema::CarpetaConfiguracion());
            if (!platform::ensurePrivateDir(QFileInfo(archivoClave).absolutePath(), &porque) ||
                !platform::writePrivateFile(archivoClave, LibFunciones::CodificarClave(secreto).toUtf8()))
                throw KtError(75, QStringLiteral("No se pudo escribir el archivo de la clave: ") + archivoClave +
                                      (porque.isEmpty() ? QString() : QStringLiteral(" (") + porque + QLatin1Char(')')));
        }
        // Taken after the question and the checks, so the time the user spends on them does not
        // use up the lead. Either way of registering makes two tool calls from here, at most 30
        // seconds at the default limit, within the minute that MomentoTarea guarantees.
        const QDateTime cuando = MomentoTarea(QDateTime::currentDateTime());
        const Registro r = systemd ? RegistrarSystemd(tarea, programa, linea, archivoClave, cuando)
                                   : RegistrarCrontab(tarea, programa, linea, archivoClave, cuando);
        if (r.codigo == 0) {
            const QString modoTexto = alta ? QStringLiteral("DAR DE ALTA los comprobantes nuevos automaticamente.")
                                           : QStringLiteral("SOLO COMPARAR (no graba nada).");
            const QString hora = cuando.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
            const QString como =
                r.herramienta == u"systemctl"
                    ? QStringLiteral("\r\n\r\nSe abre ") + r.archivo
                          + QStringLiteral(" para que revise o ajuste el horario/frecuencia (por defecto quedo 'Una vez', el ")
                          + hora
                          + QStringLiteral(").\r\nDespues de modificarlo, aplique el cambio con:\r\n"
                                           "systemctl --user daemon-reload\r\nsystemctl --user restart ")
                          + tarea
                          + QStringLiteral(".timer\r\n\r\nUna tarea de usuario solo se ejecuta mientras su sesion esta "
                                           "iniciada. Para que se ejecute aunque no haya iniciado sesion, habilite la "
                                           "permanencia de su usuario con:\r\nloginctl enable-linger")
                    : QStringLiteral("\r\n\r\nSe agrego una linea a su crontab para una sola vez, el ") + hora
                          + QStringLiteral(".\r\nPara revisar o ajustar el horario/frecuencia ejecute 'crontab -e' y "
                                           "modifique la linea que termina en # ")
                          + tarea + QLatin1Char('.');
            platform::ui().messageBox(QStringLiteral("Se creo la tarea programada '") + tarea
                                          + QStringLiteral("'.\r\nModo configurado: ") + modoTexto + como,
                                      platform::vbInformation, Titulo);
        } else if (r.codigo == -9999) {
            // After a timeout it is unknown whether the task was registered, so nothing is deleted
            // and the user is told where to look.
            platform::ui().messageBox(r.herramienta + QStringLiteral(" no respondio a tiempo. Verifique manualmente en ") +
                                          (r.archivo.isEmpty() ? QStringLiteral("'crontab -l'") : r.archivo) + QLatin1Char('.'),
                                      platform::vbExclamation, Titulo);
        } else {
            // Nothing of a task that does not run stays behind: its units and its key file go.
            for (const QString& f : r.creados)
                QFile::remove(f);
            if (!archivoClave.isEmpty())
                QFile::remove(archivoClave);
            platform::ui().messageBox(QStringLiteral("No se pudo crear la tarea programada: ")
                                          + (r.motivo.isEmpty() ? QStringLiteral("codigo %1").arg(r.codigo) : r.motivo)
                                          + QStringLiteral(".\r\nNo quedo nada de ella; puede crearla a mano con "
                                                           "'crontab -e' o con una unidad de 'systemctl --user'."),
                                      platform::vbExclamation, Titulo);
            // Leaves before the open below, since the timer file has just been removed.
            return;
        }
        // Reached after a success and after a timeout. crontab leaves `archivo` empty, so only the
        // systemd way opens its timer file.
        if (!r.archivo.isEmpty())
            platform::ui().openDocument(r.archivo);
    } catch (const KtError& e) {
        // A folder, unit or key file that could not be written arrives here as a KtError whose
        // description names the path.
        platform::ui().messageBox(e.description, platform::vbCritical, Titulo);
    } catch (const std::exception& e) {
        platform::ui().messageBox(QString::fromLocal8Bit(e.what()), platform::vbCritical, Titulo);
    }
}
