/*
 * Answers questions about the machine, the user and the program's folders, opens documents, and
 * clears leftover work files from the private temporary folder. CarpetaTemporal ties much of it
 * together: it picks the base folder, has the per-user folder checked or created, and on its first
 * success in the process sends that folder through the orphan sweep. The sweep filters by age,
 * then scans /proc for open files, then deletes. The settings of LibConsultas and the temporary
 * base are process-wide variables, read and written under one mutex.
 */
#include "platform/util/LibSistema.h"

#include "platform/core/KtError.h"
#include "platform/os/SafeFile.h"
#include "platform/ui/UserInteraction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QSysInfo>

#include <QDateTime>
#include <QFile>
#include <QSet>

#include <mutex>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Guards the four variables below; it is not recursive, so code holding it must not call another
// function here that locks it.
QMutex gMutex;
QString gBaseTemporal;
QString gCadenaConexion;
bool gHabilitada = false;
QString gArchivoConsultas;

// "/tmp" becomes "/tmp/" and "/tmp/" stays as it is; an empty text would become the root "/".
QString conBarra(QString s)
{
    if (!s.endsWith(QLatin1Char('/')))
        s += QLatin1Char('/');
    return s;
}
}  // namespace

QString LibSistema::NombreMaquina()
{
    const QString h = QSysInfo::machineHostName();
    if (!h.isEmpty())
        return h;
    // One byte less than the buffer is offered, so the text stays zero-terminated even when the
    // name is cut.
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) == 0)
        return QString::fromLocal8Bit(buf);
    return QString();
}

QString LibSistema::UsuarioWindows()
{
    for (const char* var : {"USER", "LOGNAME"}) {
        const QString v = qEnvironmentVariable(var).trimmed();
        if (!v.isEmpty())
            return v;
    }
    // A uid with no account entry falls through to its number as text, for example "1000".
    if (const passwd* pw = ::getpwuid(::getuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(::getuid());
}

QString LibSistema::CarpetaDocumentos()
{
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt can name a documents folder that does not exist, hence the check on disk before it is
    // accepted.
    if (!documentos.isEmpty() && QFileInfo(documentos).isDir())
        return QDir::cleanPath(documentos);
    return QDir::cleanPath(QDir::homePath());
}

QString LibSistema::CarpetaTemporal()
{
    QString base;
    {
        // The lock covers only the copy, so the disk work and the sweep below run without holding
        // it.
        QMutexLocker lock(&gMutex);
        base = gBaseTemporal;
    }
    if (base.isEmpty())
        base = QDir::tempPath();
    const QString dir = QDir(base).absoluteFilePath(QStringLiteral("KTImportarComprobantes-%1").arg(::getuid()));
    QString why;
    // Must come before the sweep: when the folder is refused the throw leaves here, and nothing in
    // it is listed or deleted.
    if (!platform::ensurePrivateDir(dir, &why))
        throw KtError(75, QStringLiteral("Error de acceso a la ruta/archivo: %1 (%2)").arg(dir, why),
                      QStringLiteral("LibSistema"), QStringLiteral("CarpetaTemporal"));
    // A killed run leaves its work files; the first run after it clears them.
    static std::once_flag limpiada;
    // Runs once per process, for whichever folder is asked for first; a base set later with
    // EstablecerBaseTemporal is not swept from here.
    std::call_once(limpiada, [&dir] { LimpiarTrabajosHuerfanos(dir); });
    return conBarra(dir);
}

namespace {
// The first few kilobytes of a small file of /proc ("" when it cannot be read).
QByteArray leerPequeno(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? f.read(4096) : QByteArray();
}

// Every file some process of this user has open (device, inode); none when a program of
// this suite runs that cannot be looked into (its memory kept private, its open files
// hidden): any file may then be one of its own.
std::optional<QSet<QPair<quint64, quint64>>> archivosAbiertos()
{
    QSet<QPair<quint64, quint64>> abiertos;
    const uid_t yo = ::getuid();
    const QStringList procesos = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : procesos) {
        // Only the numeric entries of /proc are processes.
        bool ok = false;
        pid.toInt(&ok);
        if (!ok)
            continue;
        const QString fds = QStringLiteral("/proc/") + pid + QStringLiteral("/fd/");
        const QByteArray estado = leerPequeno(QStringLiteral("/proc/") + pid + QStringLiteral("/status"));
        // The leading line break ties the match to the start of a line. Of the ids that follow,
        // the first is the real uid, the one compared with getuid().
        const qsizetype uid = estado.indexOf("\nUid:");
        if (uid < 0 || estado.mid(uid + 5, 32).simplified().split(' ').value(0).toUInt() != yo)
            continue;
        // A process that ended meanwhile also fails here, but then its name reads as empty and it
        // is merely skipped. Only a live one whose name starts with "KT" makes the whole answer
        // unknown.
        if (::access(QFile::encodeName(fds).constData(), R_OK | X_OK) != 0) {
            if (leerPequeno(QStringLiteral("/proc/") + pid + QStringLiteral("/comm")).startsWith("KT"))
                return std::nullopt;
            continue;
        }
        for (const QString& fd : QDir(fds).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            struct stat st {};
            // stat follows the link to the open file itself, so pipes, sockets and devices drop
            // out. Device and inode identify the file whatever path it was opened by.
            if (::stat(QFile::encodeName(fds + fd).constData(), &st) == 0 && S_ISREG(st.st_mode))
                abiertos.insert({quint64(st.st_dev), quint64(st.st_ino)});
        }
    }
    return abiertos;
}
}  // namespace

int LibSistema::LimpiarTrabajosHuerfanos(const QString& carpeta, int minutos)
{
    static const QStringList patrones{QStringLiteral("importar_*.txt"), QStringLiteral("QVR_PXSOL_*.txt"),
                                      QStringLiteral("fila_*.txt"), QStringLiteral("escritura_*.xls"),
                                      QStringLiteral("exportacion_*.xlsx")};
    return LimpiarHuerfanos(carpeta, patrones, minutos);
}

int LibSistema::LimpiarHuerfanos(const QString& carpeta, const QStringList& patrones, int minutos)
{
    const QFileInfoList candidatos = QDir(carpeta).entryInfoList(patrones, QDir::Files | QDir::Hidden, QDir::Name);
    // With minutos = 10 the limit lies 600 seconds back; a file modified exactly then is still
    // kept.
    const QDateTime limite = QDateTime::currentDateTime().addSecs(-60LL * minutos);
    QFileInfoList viejos;
    for (const QFileInfo& f : candidatos)
        if (!f.isSymLink() && f.lastModified() < limite)
            viejos.append(f);
    // Leaves before the scan of /proc, which is the costly step, when no file is old enough.
    if (viejos.isEmpty())
        return 0;
    const auto abiertos = archivosAbiertos();
    // No value means the open files could not be fully known, which differs from an empty set:
    // nothing is deleted.
    if (!abiertos)
        return 0;
    int quitados = 0;
    for (const QFileInfo& f : viejos) {
        struct stat st {};
        // Looks at the entry again just before deleting, without following links, since it may
        // have changed after the listing. The device and inode read here are what is matched
        // against the open files.
        if (::lstat(QFile::encodeName(f.absoluteFilePath()).constData(), &st) != 0 || !S_ISREG(st.st_mode)
            || st.st_uid != ::getuid() || abiertos->contains({quint64(st.st_dev), quint64(st.st_ino)}))
            continue;
        if (QFile::remove(f.absoluteFilePath()))
            ++quitados;
    }
    return quitados;
}

void LibSistema::EstablecerBaseTemporal(const QString& carpeta)
{
    QMutexLocker lock(&gMutex);
    gBaseTemporal = carpeta;
}

bool LibSistema::AbrirConShell(int, const QString&, const QString& ruta, const QString&, const QString&, int)
{
    return AbrirConShell(ruta);
}

bool LibSistema::AbrirConShell(const QString& ruta)
{
    QString r = ruta.trimmed();
    r.remove(QLatin1Char('"'));
    // A text made only of blanks or only of quotes ends here and never reaches the seam.
    if (r.isEmpty())
        return false;
    return platform::ui().openDocument(r);
}

QString LibSistema::CarpetaPrograma()
{
    QString d;
    // applicationDirPath needs the application object; before it exists the path comes from /proc,
    // and the current folder is the last resort.
    if (QCoreApplication::instance())
        d = QCoreApplication::applicationDirPath();
    if (d.isEmpty()) {
        char buf[4096] = {};
        const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        // readlink adds no terminator, so its returned length sets the end of the text.
        if (n > 0)
            d = QFileInfo(QString::fromLocal8Bit(buf, int(n))).absolutePath();
    }
    if (d.isEmpty())
        d = QDir::currentPath();
    return conBarra(d);
}

QString LibSistema::NombreEjecutable()
{
    // Only the last extension is dropped: "a.b.bin" gives "a.b".
    if (QCoreApplication::instance())
        return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return QStringLiteral("KTImportarComprobantes");
}

void LibSistema::IdentificarPrograma()
{
    // Both setters are static and work before the application object is created.
    QCoreApplication::setApplicationName(QStringLiteral("KTImportarComprobantes"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KT_VERSION));
}

QString LibSistema::CarpetaConfiguracion()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is treated as unset, so the result does not depend on the current
    // folder.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return conBarra(base) + QStringLiteral("KTImportarComprobantes/");
}

QString LibConsultas::CadenaConexion()
{
    // The lock covers one value per call and the caller gets its own copy; nothing ties the three
    // settings together.
    QMutexLocker lock(&gMutex);
    return gCadenaConexion;
}
void LibConsultas::CadenaConexion(const QString& valor)
{
    QMutexLocker lock(&gMutex);
    gCadenaConexion = valor;
}
bool LibConsultas::Habilitada()
{
    QMutexLocker lock(&gMutex);
    return gHabilitada;
}
void LibConsultas::Habilitada(bool valor)
{
    QMutexLocker lock(&gMutex);
    gHabilitada = valor;
}
QString LibConsultas::ArchivoConsultas()
{
    QMutexLocker lock(&gMutex);
    return gArchivoConsultas;
}
void LibConsultas::ArchivoConsultas(const QString& valor)
{
    QMutexLocker lock(&gMutex);
    gArchivoConsultas = valor;
}
