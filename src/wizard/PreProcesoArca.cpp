/*
 * Runs the python script that downloads a month's vouchers and returns the path of the workbook it
 * left. PrepararPreProcesoArca reads the settings and stops at the first requirement that is not
 * met; EjecutarPreProcesoArca calls it first and goes on only when nothing is missing. It then
 * works out the workbook's name, moves an earlier one aside and starts the interpreter with the
 * password on standard input. A run counts as good only when the exit code is 0 and that workbook
 * exists. Folders, interpreter and time limit come from the shared Lugares() object.
 */
#include "wizard/PreProcesoArca.h"

#include "data/ModGeneral.h"
#include "platform/core/KtError.h"
#include "platform/core/Log.h"
#include "platform/os/Process.h"
#include "platform/os/SafeFile.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"
#include "platform/util/LibSistema.h"
#include "startup/Configuracion.h"
#include "startup/ModConsultas.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Aviso = QStringLiteral("Aviso al Usuario");

// Stops at one character, so the root "/" stays as it is while "/a//" becomes "/a".
QString SinBarraFinal(QString ruta)
{
    while (ruta.size() > 1 && ruta.endsWith(QLatin1Char('/')))
        ruta.chop(1);
    return ruta;
}

// Ends the path in exactly one slash: "/a" and "/a//" both give "/a/", and "/" stays "/".
// ScriptReal's prefix test depends on this.
QString ConBarraFinal(const QString& ruta)
{
    const QString r = SinBarraFinal(ruta);
    return r.endsWith(QLatin1Char('/')) ? r : r + QLatin1Char('/');
}

// The script's last lines for the log, with the password blanked should it print it.
QString UltimasLineas(const QByteArray& salida, const QString& clave, int cuantas = 20)
{
    QString t = QString::fromUtf8(salida);
    // An empty search text would make QString::replace put the asterisks around every character,
    // hence the test before it.
    if (!clave.trimmed().isEmpty())
        t.replace(clave.trimmed(), QStringLiteral("****"));
    QStringList l = t.split(QLatin1Char('\n'));
    while (!l.isEmpty() && l.last().trimmed().isEmpty())
        l.removeLast();
    return l.mid(qMax(0, int(l.size()) - cuantas)).join(QLatin1Char('\n'));
}

// Runs the script as `python3 script args` would, with the folder given first (or nothing)
// as its module path.
const char kArranque[] = "import runpy, sys\n"
                         "carpeta = sys.argv[1]\n"
                         "del sys.argv[:2]\n"
                         "if carpeta:\n"
                         "    sys.path.insert(0, carpeta)\n"
                         "runpy.run_path(sys.argv[0], run_name='__main__')\n";

// An earlier download moved to "<libro>.anterior": an earlier one there, a file of the
// user's, gives way; anything else holding that name (a link) stops the run.
void ApartarDescarga(const QString& libro)
{
    const QString aparte = libro + QStringLiteral(".anterior");
    struct stat st {};
    const QByteArray a = QFile::encodeName(aparte);
    // lstat describes the name itself, not what a link points to, so only a regular file owned by
    // the current user is deleted here.
    if (::lstat(a.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
        ::unlink(a.constData());
    QString porque;
    if (!platform::renameNoReplace(libro, aparte, &porque))
        throw KtError(75, QStringLiteral("No se pudo apartar la descarga anterior: %1 (%2: %3)").arg(libro, aparte, porque),
                      QString(), QStringLiteral("EjecutarPreProcesoArca"));
}

}  // namespace

// What Python could import from the script's folder (every file and folder under it) must
// pass the script's own rule.
QString VecinosInseguros(const QString& carpeta, uid_t usuario)
{
    // Without the FollowSymlinks flag a linked folder is listed but not entered; it reaches the
    // loop as one entry and is judged by the rule for non-folders.
    QDirIterator it(carpeta, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString ruta = it.next();
        struct stat st {};
        if (::lstat(QFile::encodeName(ruta).constData(), &st) != 0)
            return QStringLiteral("no se puede leer ") + ruta;
        if (S_ISDIR(st.st_mode)) {
            // 022 covers the write bits of group and others: a folder with mode 0755 passes, one
            // with 0775 is refused.
            if ((st.st_uid != usuario && st.st_uid != 0) || (st.st_mode & 022) != 0)
                return ruta + QStringLiteral(" debe ser del usuario (o de root) y no poder ser modificado por otros");
            continue;
        }
        if (const QString motivo = platform::untrustedPathReason(ruta, usuario); !motivo.isEmpty())
            return motivo;
    }
    return QString();
}

// The script receives the tax password: the file checked must be the file that runs.
QString PermisosInseguros(const QString& script, uid_t usuario)
{
    return platform::untrustedPathReason(script, usuario);
}

// The answer serves as `modo` in the rest of the code and as the ending of setting names such as
// PreProceso_ARCA_RECIBIDOS. An empty answer makes ProgramarTareaArca decline.
QString ClaveArca(int indice)
{
    if (indice == 2)
        return QStringLiteral("ARCA_RECIBIDOS");
    if (indice == 3)
        return QStringLiteral("ARCA_EMITIDOS");
    return QString();
}

// One object for the whole process, built on the first call and returned by reference: a field
// changed by a caller holds for the runs that follow.
LugaresPreProceso& Lugares()
{
    static LugaresPreProceso l;
    return l;
}

QString CarpetaScripts()
{
    if (!Lugares().carpetaScripts.isEmpty())
        return ConBarraFinal(Lugares().carpetaScripts);
    return ConBarraFinal(LibSistema::CarpetaPrograma()) + QStringLiteral("scripts_preproceso/");
}

// Compares with the ASCII digits because QChar::isDigit also accepts those of other scripts.
// "20-111-3" gives "201113", which can go into a file name.
QString SoloDigitos(const QString& texto)
{
    QString r;
    for (const QChar c : texto)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            r += c;
    return r;
}

// canonicalFilePath answers empty for a path that does not exist, so a missing folder or script
// gives "". Both sides are resolved before they are compared, and the folder gets its slash so
// that "/x/scripts2/a.py" does not count as inside "/x/scripts".
QString ScriptReal(const QString& script, const QString& carpeta)
{
    const QString base = QFileInfo(carpeta.isEmpty() ? CarpetaScripts() : carpeta).canonicalFilePath();
    const QString real = QFileInfo(script.trimmed()).canonicalFilePath();
    if (base.isEmpty() || real.isEmpty() || !real.startsWith(ConBarraFinal(base)))
        return QString();
    return real;
}

bool ScriptEnCarpeta(const QString& script, const QString& carpeta)
{
    return !ScriptReal(script, carpeta).isEmpty();
}

QString LeerClaveArca()
{
    const QString guardada = Cfg(QStringLiteral("ARCA_CLAVE"));
    if (guardada.isEmpty())
        return QString();
    try {
        return LibFunciones::DecodificarClave(guardada);
    } catch (const KtError& e) {
        platform::logLine(QStringLiteral("ARCA_CLAVE no se pudo descifrar con la clave del sitio (error %1); se toma vacia")
                              .arg(e.number));
        // An empty password makes PrepararPreProcesoArca list "Clave Fiscal" among the missing
        // data, so the user is asked to enter it again instead of getting a decoding error.
        return QString();
    }
}

void GrabarClaveArca(const QString& clave)
{
    // Encoded whole: blanks around the password belong to it.
    GrabaDfg(QStringLiteral("ARCA_CLAVE"), LibFunciones::CodificarClave(clave), QString(), false, QStringLiteral("DATOS"),
             true, false);
}

void GrabarDatoArca(const QString& clave, const QString& valor)
{
    GrabaDfg(clave, valor.trimmed(), QString(), false, QStringLiteral("DATOS"), true, false);
}

// "3" and "2024" give "202403". A month of "0", "13" or plain text falls back to the current month
// without notice, and so does a year that is no number: it reads as 0, which QDate does not
// accept.
QString PeriodoArca(const QString& mes, const QString& anio)
{
    bool ok = false;
    const int m = mes.trimmed().toInt(&ok);
    if (ok && m > 0) {
        const QDate d(anio.trimmed().toInt(), m, 1);
        if (d.isValid())
            return d.toString(QStringLiteral("yyyyMM"));
    }
    return QDate::currentDate().toString(QStringLiteral("yyyyMM"));
}

// PeriodoArca replaces unusable input by the current month, so a caller that wants to reject it
// has to ask here first.
bool PeriodoValido(const QString& mes, const QString& anio)
{
    bool okM = false, okA = false;
    const int m = mes.trimmed().toInt(&okM);
    const int a = anio.trimmed().toInt(&okA);
    return okM && okA && m > 0 && m <= 12 && a > 1970 && a <= 2100;
}

// The checks run in order and the first failure returns, so the fields of later steps are still
// empty in a result that is not ready. The access data are read only after the script and the
// interpreter have passed.
PreparacionPreProceso PrepararPreProcesoArca(const QString& modo)
{
    PreparacionPreProceso p;
    // Fills the shared `p` and returns a copy. The non-empty `aviso` is what makes lista() false,
    // so each refusal must carry a message for the user.
    const auto falta = [&p](const QString& aviso, int estilo, const QString& motivo) {
        p.aviso = aviso;
        p.estilo = estilo;
        p.motivo = motivo;
        return p;
    };
    const LugaresPreProceso& lugares = Lugares();
    const QString carpeta = CarpetaScripts();
    p.interprete = lugares.interprete.isEmpty() ? QStringLiteral("/usr/bin/python3") : lugares.interprete;

    const QString sinScript = QStringLiteral("No hay un script de pre-proceso valido configurado para esta opcion.\r\n"
                                             "Use el boton 'Buscar >' para seleccionarlo.");
    const QString configurado = Cfg(QStringLiteral("PreProceso_") + modo).trimmed();
    if (configurado.isEmpty())
        return falta(sinScript, platform::vbExclamation,
                     QStringLiteral("no hay un script configurado (PreProceso_") + modo + QLatin1Char(')'));
    if (!ExisteArchivo(configurado))
        return falta(sinScript, platform::vbExclamation, QStringLiteral("no existe el script ") + configurado);
    // Resolved once: the checks and the run use this path, never the configured one again.
    p.script = ScriptReal(configurado, carpeta);
    if (p.script.isEmpty())
        return falta(sinScript, platform::vbExclamation,
                     QStringLiteral("el script ") + configurado + QStringLiteral(" no esta dentro de ") + carpeta);
    const QString inseguro = PermisosInseguros(p.script, ::geteuid());
    if (!inseguro.isEmpty())
        return falta(QStringLiteral("El script de pre-proceso no se ejecuta porque recibe la clave fiscal y ") + inseguro
                         + QStringLiteral(".\r\nCorrija sus permisos (por ejemplo chmod go-w) y vuelva a intentar."),
                     platform::vbExclamation, QStringLiteral("script rechazado: ") + inseguro);
    if (!QFileInfo(p.interprete).isFile())
        return falta(QStringLiteral("No se encuentra python3 en:\r\n") + p.interprete, platform::vbCritical,
                     QStringLiteral("no se encuentra el interprete ") + p.interprete);

    p.cuitLogin = Cfg(QStringLiteral("ARCA_CUIT_LOGIN")).trimmed();
    p.clave = LeerClaveArca();
    p.cuitRepresentado = Cfg(QStringLiteral("ARCA_CUIT_REPRESENTADO")).trimmed();
    p.destino = Cfg(QStringLiteral("ARCA_CARPETA_DESTINO")).trimmed();
    // An unset destination is no failure: it falls back to the place in Lugares(), then to the
    // program's data folder.
    if (p.destino.isEmpty())
        p.destino = lugares.destinoPorOmision.isEmpty() ? CarpetaDatosPrograma() + QStringLiteral("ARCA_Descargas/")
                                                        : lugares.destinoPorOmision;
    // Gathers every missing field for the log, while the user gets one general message that covers
    // the three.
    QStringList faltan;
    if (p.cuitLogin.isEmpty())
        faltan << QStringLiteral("CUIT Login");
    if (p.clave.isEmpty())
        faltan << QStringLiteral("Clave Fiscal");
    if (p.cuitRepresentado.isEmpty())
        faltan << QStringLiteral("CUIT Representado");
    if (!faltan.isEmpty())
        return falta(QStringLiteral("Faltan datos de acceso a ARCA (CUIT Login, Clave Fiscal o CUIT Representado).\r\n"
                                    "Completelos en 'Datos de acceso ARCA' antes de continuar."),
                     platform::vbExclamation, QStringLiteral("faltan datos de acceso: ") + faltan.join(QStringLiteral(", ")));
    return p;
}

QString EjecutarPreProcesoArca(const QString& modo, qint64& codigo, bool interactivo, const QString& mes,
                               const QString& anio, bool* noCorrio)
{
    // Set before anything can return or throw, so a run that was refused or interrupted early
    // leaves -1 with the caller.
    codigo = -1;
    if (noCorrio)
        *noCorrio = false;
    const PreparacionPreProceso p = PrepararPreProcesoArca(modo);
    if (!p.lista()) {
        platform::logLine(QStringLiteral("Pre-proceso %1: no se ejecuto el script: %2").arg(modo, p.motivo));
        if (interactivo)
            platform::ui().messageBox(p.aviso, p.estilo, Aviso);
        if (noCorrio)
            *noCorrio = true;
        return QString();
    }
    const QString& script = p.script;
    const QString& cuitLogin = p.cuitLogin;
    const QString& clave = p.clave;
    const QString& cuitRepresentado = p.cuitRepresentado;
    const QString& destino = p.destino;

    // The script receives the folder without its final slash; the workbook's name below is built
    // with one.
    const QString sinBarra = SinBarraFinal(destino);
    // The downloads are the company's vouchers: a new folder is the user's alone.
    if (!QFileInfo(sinBarra).isDir() && !platform::ensurePrivateDir(sinBarra))
        throw KtError(76, QStringLiteral("No se encontró la ruta de acceso: %1").arg(sinBarra), QString(),
                      QStringLiteral("EjecutarPreProcesoArca"));

    const QString periodo = PeriodoArca(mes, anio);
    const QString palabra = modo == QLatin1String("ARCA_RECIBIDOS") ? QStringLiteral("RECIBIDOS") : QStringLiteral("EMITIDOS");
    // For "20-111-3" and March 2024 the name is ARCA_RECIBIDOS_201113_202403.xls. The script is
    // given only the parts (CUIT, period, word and folder), so it has to build the same name; a
    // change here must be made there too.
    const QString libro = ConBarraFinal(destino) + QStringLiteral("ARCA_") + palabra + QLatin1Char('_') +
                          SoloDigitos(cuitRepresentado) + QLatin1Char('_') + periodo + QStringLiteral(".xls");
    // Only a workbook this run writes counts: an earlier download of the period is moved
    // aside first, and the run stops when that cannot be done.
    if (!platform::whatHoldsName(libro).isEmpty())
        ApartarDescarga(libro);
    // The password goes on standard input ("-" in its place), never on the command line.
    // Python runs isolated (no environment paths, no user site, no bytecode written); the
    // script's folder is its module path only when every file there passes the script's rule.
    const QString vecinos = VecinosInseguros(QFileInfo(script).absolutePath(), ::geteuid());
    // A neighbour that fails the rule does not stop the run. The script only loses its folder as
    // module path, and an import of a module kept there will then fail.
    if (!vecinos.isEmpty())
        platform::logLine(QStringLiteral("Script de pre-proceso %1: su carpeta no se usa para importar modulos: %2")
                              .arg(script, vecinos));
    // After "-c", python's sys.argv[1] is the module folder and [2] the script; kArranque deletes
    // the first two entries, so the script finds itself at [0]. It then sees the login CUIT at
    // [1], "-" at [2], the represented CUIT at [3], the period, the word, the folder, and SI or NO
    // at [7]. The empty folder argument must stay in the list, or the rest would shift by one.
    const QStringList argumentos{QStringLiteral("-I"), QStringLiteral("-B"), QStringLiteral("-c"), QLatin1String(kArranque),
                                 vecinos.isEmpty() ? QFileInfo(script).absolutePath() : QString(), script, cuitLogin,
                                 QStringLiteral("-"), cuitRepresentado, periodo, palabra, sinBarra,
                                 interactivo ? QStringLiteral("SI") : QStringLiteral("NO")};
    // The newline ends the password, so a script that reads one line gets it without waiting for
    // the end of the input.
    const platform::ProcessResult r =
        platform::runProcessGroup(p.interprete, argumentos, Lugares().milisegundos, clave.toUtf8() + '\n');
    // A process that could not be started and one that ran out of time share -9999; -1 remains for
    // the runs that ended before this point.
    if (!r.started || r.timedOut)
        codigo = -9999;
    else
        codigo = r.exitCode;
    if (codigo != 0) {
        const QString ultimas = UltimasLineas(r.standardOutput, clave);
        platform::logLine(QStringLiteral("Script de pre-proceso %1: codigo %2%3")
                              .arg(script)
                              .arg(codigo)
                              .arg(ultimas.isEmpty() ? QString() : QStringLiteral(", ultimas lineas:\n") + ultimas));
        return QString();
    }
    const QFileInfo escrito(libro);
    // isFile follows links, so a link to a regular file would pass without the second test.
    if (escrito.isFile() && !escrito.isSymLink())
        return libro;
    // `codigo` is 0 here although no path is returned: a caller must look at the path as well as
    // the code.
    platform::logLine(QStringLiteral("Script de pre-proceso %1: termino bien pero no dejo el libro %2").arg(script, libro));
    return QString();
}
