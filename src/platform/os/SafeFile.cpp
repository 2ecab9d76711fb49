#include "platform/os/SafeFile.h"

#include <QDir>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {
QString notRegularWhy(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("es una carpeta, no un archivo");
    if (S_ISFIFO(mode))
        return QStringLiteral("es una tuberia (FIFO), no un archivo comun");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("es un dispositivo, no un archivo comun");
    if (S_ISSOCK(mode))
        return QStringLiteral("es un socket, no un archivo comun");
    return QStringLiteral("no es un archivo comun");
}

// The descriptor of a regular file only. O_NONBLOCK keeps open(2) from waiting on a FIFO
// for a writer (no signal would end that wait); it is cleared again for the reads.
int openRegularFd(const QByteArray& path, int flags, QString* why)
{
    const int fd = ::open(path.constData(), flags | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (why)
            *why = QString::fromLocal8Bit(::strerror(errno));
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (why)
            *why = notRegularWhy(st.st_mode);
        ::close(fd);
        return -1;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool openFd(QFile& file, QIODevice::OpenMode mode, int extraFlags)
{
    int flags = O_NOFOLLOW | extraFlags;
    const bool write = mode & QIODevice::WriteOnly;
    const bool read = mode & QIODevice::ReadOnly;
    if (read && write)
        flags |= O_RDWR;
    else if (write)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    if (write) {
        flags |= O_CREAT;
        if (mode & QIODevice::Append)
            flags |= O_APPEND;
        if (mode & QIODevice::Truncate)
            flags |= O_TRUNC;
        else if (!(mode & QIODevice::Append) && !read && !(mode & QIODevice::ExistingOnly) && !(extraFlags & O_EXCL))
            flags |= O_TRUNC;  // QFile's WriteOnly truncates
    }
    const int fd = openRegularFd(QFile::encodeName(file.fileName()), flags, nullptr);
    if (fd < 0)
        return false;
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}
}  // namespace

bool openNoFollow(QFile& file, QIODevice::OpenMode mode) { return openFd(file, mode, 0); }

bool openRegularFile(QFile& file, QString* why)
{
    const int fd = openRegularFd(QFile::encodeName(file.fileName()), O_RDONLY, why);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool createExclusive(QFile& file, QIODevice::OpenMode mode)
{
    return openFd(file, mode | QIODevice::WriteOnly, O_EXCL);
}

QString firstFreeName(const QString& stem, const QString& suffix, const std::function<int(const QString&)>& create,
                      int* error)
{
    int e = EEXIST;
    for (int n = 1; n <= kUniqueNames && e == EEXIST; ++n) {
        const QString name = n == 1 ? stem + suffix : stem + QLatin1Char('_') + QString::number(n) + suffix;
        e = create(name);
        if (e == 0)
            return name;
    }
    if (error)
        *error = e;
    return QString();
}

QString createUnique(QFile& file, const QString& stem, const QString& suffix, int* error,
                     const std::function<bool(const QString&)>& reuse)
{
    bool reused = false;
    const QString name = firstFreeName(
        stem, suffix,
        [&](const QString& candidate) {
            file.setFileName(candidate);
            errno = 0;
            if (createExclusive(file))
                return 0;
            const int e = errno ? errno : EIO;
            if (e == EEXIST && reuse && reuse(candidate)) {
                reused = true;
                return 0;
            }
            return e;
        },
        error);
    if (name.isEmpty() || reused)
        file.close();
    return name;
}

bool copyRest(QFile& from, QFile& to)
{
    bool ok = true;
    while (ok && !from.atEnd()) {
        const QByteArray piece = from.read(1 << 16);
        ok = !piece.isEmpty() && to.write(piece) == piece.size();
    }
    return ok && from.error() == QFileDevice::NoError && to.flush();
}

bool ensurePrivateDir(const QString& dir, QString* why)
{
    const QByteArray path = QFile::encodeName(dir);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) {
        if (errno != ENOENT) {
            if (why)
                *why = QStringLiteral("no se puede examinar");
            return false;
        }
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
            if (why)
                *why = QStringLiteral("no se puede crear");
            return false;
        }
        if (::lstat(path.constData(), &st) != 0) {
            if (why)
                *why = QStringLiteral("no se puede examinar");
            return false;
        }
    }
    if (S_ISLNK(st.st_mode)) {
        if (why)
            *why = QStringLiteral("es un enlace simbólico");
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (why)
            *why = QStringLiteral("no es una carpeta");
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        if (why)
            *why = QStringLiteral("pertenece a otro usuario");
        return false;
    }
    if ((st.st_mode & 0077) != 0 && ::chmod(path.constData(), 0700) != 0) {
        if (why)
            *why = QStringLiteral("otros usuarios pueden entrar");
        return false;
    }
    return true;
}

bool makePrivatePath(const QString& dir)
{
    const QString clean = QDir::cleanPath(QDir(dir).absolutePath());
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path;
    for (const QString& part : parts) {
        path += QLatin1Char('/') + part;
        const QByteArray p = QFile::encodeName(path);
        // The mode asked of mkdir is only narrowed by the umask: 0700 stays private under any.
        if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    return ::stat(QFile::encodeName(clean).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool writePrivateFile(const QString& path, const QByteArray& data)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (f.write(data) != data.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}
}  // namespace platform
