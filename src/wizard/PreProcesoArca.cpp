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
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Aviso = QStringLiteral("Aviso al Usuario");

QString SinBarraFinal(QString ruta)
{
    while (ruta.size() > 1 && ruta.endsWith(QLatin1Char('/')))
        ruta.chop(1);
    return ruta;
}

QString ConBarraFinal(const QString& ruta)
{
    const QString r = SinBarraFinal(ruta);
    return r.endsWith(QLatin1Char('/')) ? r : r + QLatin1Char('/');
}

// The script's last lines for the log, with the password blanked should it print it.
QString UltimasLineas(const QByteArray& salida, const QString& clave, int cuantas = 20)
{
    QString t = QString::fromUtf8(salida);
    if (!clave.trimmed().isEmpty())
        t.replace(clave.trimmed(), QStringLiteral("****"));
    QStringList l = t.split(QLatin1Char('\n'));
    while (!l.isEmpty() && l.last().trimmed().isEmpty())
        l.removeLast();
    return l.mid(qMax(0, int(l.size()) - cuantas)).join(QLatin1Char('\n'));
}

}  // namespace

// The script receives the tax password: it and its folder must belong to the user or to root
// (an administrator's install) and be closed to group and other writing.
QString PermisosInseguros(const QString& script, uid_t usuario)
{
    const QString real = QFileInfo(script.trimmed()).canonicalFilePath();
    for (const QString& ruta : {real, QFileInfo(real).absolutePath()}) {
        struct stat st {};
        if (real.isEmpty() || ::stat(QFile::encodeName(ruta).constData(), &st) != 0)
            return QStringLiteral("no se puede leer ") + ruta;
        if ((st.st_uid != usuario && st.st_uid != 0) || (st.st_mode & 022) != 0)
            return ruta + QStringLiteral(" debe ser del usuario (o de root) y no poder ser modificado por otros");
    }
    return QString();
}

QString ClaveArca(int indice)
{
    if (indice == 2)
        return QStringLiteral("ARCA_RECIBIDOS");
    if (indice == 3)
        return QStringLiteral("ARCA_EMITIDOS");
    return QString();
}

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

QString SoloDigitos(const QString& texto)
{
    QString r;
    for (const QChar c : texto)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            r += c;
    return r;
}

bool ScriptEnCarpeta(const QString& script, const QString& carpeta)
{
    const QString base = QFileInfo(carpeta.isEmpty() ? CarpetaScripts() : carpeta).canonicalFilePath();
    const QString real = QFileInfo(script.trimmed()).canonicalFilePath();
    if (base.isEmpty() || real.isEmpty())
        return false;
    return real.startsWith(ConBarraFinal(base));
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

bool PeriodoValido(const QString& mes, const QString& anio)
{
    bool okM = false, okA = false;
    const int m = mes.trimmed().toInt(&okM);
    const int a = anio.trimmed().toInt(&okA);
    return okM && okA && m > 0 && m <= 12 && a > 1970 && a <= 2100;
}

QString EjecutarPreProcesoArca(const QString& modo, qint64& codigo, bool interactivo, const QString& mes,
                               const QString& anio)
{
    codigo = -1;
    auto avisar = [&](const QString& texto, int estilo) {
        if (interactivo)
            platform::ui().messageBox(texto, estilo, Aviso);
    };
    const LugaresPreProceso& lugares = Lugares();
    const QString carpeta = CarpetaScripts();
    const QString interprete = lugares.interprete.isEmpty() ? QStringLiteral("/usr/bin/python3") : lugares.interprete;

    const QString script = Cfg(QStringLiteral("PreProceso_") + modo).trimmed();
    // The folder rule is checked before every run, on the script's real path.
    if (script.isEmpty() || !ExisteArchivo(script) || !ScriptEnCarpeta(script, carpeta)) {
        avisar(QStringLiteral("No hay un script de pre-proceso valido configurado para esta opcion.\r\n"
                              "Use el boton 'Buscar >' para seleccionarlo."),
               platform::vbExclamation);
        return QString();
    }
    const QString inseguro = PermisosInseguros(script, ::geteuid());
    if (!inseguro.isEmpty()) {
        platform::logLine(QStringLiteral("Script de pre-proceso rechazado: ") + inseguro);
        avisar(QStringLiteral("El script de pre-proceso no se ejecuta porque recibe la clave fiscal y ") + inseguro
                   + QStringLiteral(".\r\nCorrija sus permisos (por ejemplo chmod go-w) y vuelva a intentar."),
               platform::vbExclamation);
        return QString();
    }
    if (!QFileInfo(interprete).isFile()) {
        avisar(QStringLiteral("No se encuentra python.exe en:\r\n") + interprete, platform::vbCritical);
        return QString();
    }

    const QString cuitLogin = Cfg(QStringLiteral("ARCA_CUIT_LOGIN")).trimmed();
    const QString clave = LeerClaveArca();
    const QString cuitRepresentado = Cfg(QStringLiteral("ARCA_CUIT_REPRESENTADO")).trimmed();
    QString destino = Cfg(QStringLiteral("ARCA_CARPETA_DESTINO")).trimmed();
    if (destino.isEmpty())
        destino = lugares.destinoPorOmision.isEmpty() ? CarpetaDatosPrograma() + QStringLiteral("ARCA_Descargas/")
                                                      : lugares.destinoPorOmision;

    if (clave.isEmpty() || cuitLogin.isEmpty() || cuitRepresentado.isEmpty()) {
        avisar(QStringLiteral("Faltan datos de acceso a ARCA (CUIT Login, Clave Fiscal o CUIT Representado).\r\n"
                              "Completelos en 'Datos de acceso ARCA' antes de continuar."),
               platform::vbExclamation);
        return QString();
    }

    const QString sinBarra = SinBarraFinal(destino);
    // The downloads are the company's vouchers: a new folder is the user's alone.
    if (!QFileInfo(sinBarra).isDir() && !platform::ensurePrivateDir(sinBarra))
        throw KtError(76, QStringLiteral("No se encontró la ruta de acceso: %1").arg(sinBarra), QString(),
                      QStringLiteral("EjecutarPreProcesoArca"));

    const QString periodo = PeriodoArca(mes, anio);
    const QString palabra = modo == QLatin1String("ARCA_RECIBIDOS") ? QStringLiteral("RECIBIDOS") : QStringLiteral("EMITIDOS");
    const QString libro = ConBarraFinal(destino) + QStringLiteral("ARCA_") + palabra + QLatin1Char('_') +
                          SoloDigitos(cuitRepresentado) + QLatin1Char('_') + periodo + QStringLiteral(".xls");
    // Only a workbook this run writes counts: an earlier download of the period is moved
    // aside first, and the run stops when that cannot be done.
    const QFileInfo previo(libro);
    if (previo.exists() || previo.isSymLink()) {
        const QString aparte = libro + QStringLiteral(".anterior");
        QFile::remove(aparte);
        if (!QFile::rename(libro, aparte))
            throw KtError(75, QStringLiteral("No se pudo apartar la descarga anterior: %1").arg(libro), QString(),
                          QStringLiteral("EjecutarPreProcesoArca"));
    }
    // The password goes on standard input ("-" in its place), never on the command line.
    const QStringList argumentos{script, cuitLogin, QStringLiteral("-"), cuitRepresentado, periodo, palabra, sinBarra,
                                 interactivo ? QStringLiteral("SI") : QStringLiteral("NO")};
    const platform::ProcessResult r =
        platform::runProcessGroup(interprete, argumentos, lugares.milisegundos, clave.toUtf8() + '\n');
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
    return escrito.isFile() && !escrito.isSymLink() ? libro : QString();
}
