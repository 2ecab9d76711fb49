/*
 * Opens, creates, copies and renames files through system calls whose flags decide what happens to
 * links and taken names, and checks or narrows folder permissions. The QFile openers go through
 * openRegularFd, which hands over a descriptor already checked. New names come from firstFreeName,
 * which createUnique and placeCopy drive with a create callback of their own. Renames and copies
 * work from a FolderEntry descriptor, so the folder's path is resolved once and later steps cannot
 * land in another folder. Most functions report failure as false or an empty string;
 * untrustedPathReason is the reverse, since its empty string means the path passed.
 */
#include "platform/os/SafeFile.h"

#include "platform/core/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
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
    // The mode 0600 counts only when `flags` carries O_CREAT; for a file that exists it changes
    // nothing.
    const int fd = ::open(path.constData(), flags | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (why)
            *why = QString::fromLocal8Bit(::strerror(errno));
        return -1;
    }
    // The type is read from the descriptor and not from the path, so the file checked is the very
    // one that will be read or written.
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

// Translates a Qt open mode into open(2) flags, because QFile's own open by name offers no
// O_NOFOLLOW. `extraFlags` is added as it comes; createExclusive passes O_EXCL there.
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
    // WriteOnly alone gives O_WRONLY, O_CREAT and O_TRUNC. ReadWrite gives O_RDWR and O_CREAT and
    // keeps the contents, and so does Append, which writes at the end. With O_EXCL there is
    // nothing to truncate, as the file is new.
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
    // Once this succeeds the QFile owns the descriptor and closes it; until then closing it is up
    // to this function.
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

// WriteOnly is forced in because openFd adds O_CREAT only for write modes, and O_EXCL has its
// meaning only together with O_CREAT.
bool createExclusive(QFile& file, QIODevice::OpenMode mode)
{
    return openFd(file, mode | QIODevice::WriteOnly, O_EXCL);
}

// With stem "acta" and suffix ".pdf" the names tried are acta.pdf, acta_2.pdf, acta_3.pdf and so
// on up to acta_10000.pdf. `e` starts as EEXIST so that the first turn runs, and it still holds
// EEXIST when every name was taken. *error is written only on failure.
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

// The callback makes the file itself, so no gap is left between finding a name free and taking it.
// `reuse` is asked only about names that exist; when it accepts one, the callback answers 0 to end
// the search, and `reused` records that nothing was created.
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
            // A failure that set no errno becomes EIO: a 0 here would tell firstFreeName that the
            // file had been made.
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

// Reads pieces of 64 KiB from the current position. An empty piece before the end counts as a
// failure, otherwise a read error would keep the loop turning. The flush is part of the result
// because a write may so far have reached only QFile's buffer.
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
        // EEXIST is accepted because another process may have made the folder since the first
        // lstat. The second lstat then puts whatever stands there through the same checks as a
        // folder that was found.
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
    // 0077 covers every group and other permission: a folder at 0750 leaves 0050 here and is
    // narrowed to 0700. tightenOwnFolder returns nothing, so the mode is read again to learn
    // whether it worked.
    if ((st.st_mode & 0077) != 0) {
        tightenOwnFolder(dir);
        if (::lstat(path.constData(), &st) != 0 || (st.st_mode & 0077) != 0) {
            if (why)
                *why = QStringLiteral("otros usuarios pueden entrar");
            return false;
        }
    }
    return true;
}

// Walks down from the root, so "/a/b/c" tries /a, then /a/b, then /a/b/c, and each parent exists
// before its child is made.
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
    // mkdir also answers EEXIST for a plain file, so this last stat decides. It follows links: a
    // link to a folder is accepted.
    struct stat st {};
    return ::stat(QFile::encodeName(clean).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// QSaveFile writes to a temporary file and commit renames it over `path`, so an earlier file stays
// whole until then. The mode is set before the data is written, so the contents do not wait under
// wider permissions.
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
namespace {
QString errnoText(int e) { return QString::fromLocal8Bit(::strerror(e)); }

// The folder that holds a path, as a descriptor (the folder's own path may pass through
// links the user made), and the name in it.
struct FolderEntry {
    // -1 while no folder is held: the path ended in no usable name, or the open failed. Callers
    // must test it before using `name`.
    int dir = -1;
    QByteArray name;
    explicit FolderEntry(const QString& path)
    {
        const QFileInfo fi(path);
        name = QFile::encodeName(fi.fileName());
        // An empty name (a path ending in "/"), "." and ".." name folders and not entries that
        // could be renamed or created. O_PATH is enough for the *at calls and needs no read
        // permission on the folder.
        if (!name.isEmpty() && name != "." && name != "..")
            dir = ::open(QFile::encodeName(fi.absolutePath()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    ~FolderEntry()
    {
        if (dir >= 0)
            ::close(dir);
    }
    // The destructor closes `dir`, so a copy would close the same descriptor twice.
    FolderEntry(const FolderEntry&) = delete;
    FolderEntry& operator=(const FolderEntry&) = delete;
};

// Without following links, a dangling link is reported as a link and not as a free name. A failed
// look also answers "", and callers with an errno then show its text instead.
QString heldBy(int dir, const char* name)
{
    struct stat st {};
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return QString();
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("ya existe un enlace simbolico con ese nombre");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("ya existe una carpeta con ese nombre");
    return QStringLiteral("ya existe un archivo con ese nombre");
}

// 0, or the errno that kept `from` from taking `to`. An existing `to` is never replaced.
int moveNoReplace(int fromDir, const char* from, int toDir, const char* to)
{
    if (::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0)
        return 0;
    // Only these three errors mean that the rename itself is unsupported; others, such as EEXIST
    // or EXDEV, are the real answer and go back to the caller. In the fallback the file has both
    // names for a moment and is never without one.
    const int e = errno;
    if (e != EINVAL && e != ENOSYS && e != EOPNOTSUPP)
        return e;
    // A file system without that rename (NFS): a new link never takes an existing name.
    if (::linkat(fromDir, from, toDir, to, 0) != 0)
        return errno;
    ::unlinkat(fromDir, from, 0);
    return 0;
}

// Inode numbers repeat from one file system to another, so the device must match too.
bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes `name` from `dir` only while it is still the file `mine`.
void unlinkIfSame(int dir, const char* name, const struct stat& mine)
{
    struct stat st {};
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(st, mine))
        ::unlinkat(dir, name, 0);
}

// Lets a failing branch set the reason and return false in one statement.
bool fail(QString* why, const QString& text)
{
    if (why)
        *why = text;
    return false;
}
}  // namespace

QString whatHoldsName(const QString& path)
{
    const FolderEntry e(path);
    return e.dir < 0 ? QString() : heldBy(e.dir, e.name.constData());
}

bool renameNoReplace(const QString& from, const QString& to, QString* why)
{
    const FolderEntry a(from), b(to);
    if (a.dir < 0 || b.dir < 0)
        return fail(why, QStringLiteral("no se puede abrir la carpeta"));
    const int e = moveNoReplace(a.dir, a.name.constData(), b.dir, b.name.constData());
    if (e == 0)
        return true;
    // The name may have been freed since the rename failed; heldBy then answers "" and the errno
    // text is used.
    const QString held = e == EEXIST ? heldBy(b.dir, b.name.constData()) : QString();
    return fail(why, held.isEmpty() ? errnoText(e) : held);
}

// Copies into the hidden file, syncs it, renames it and then checks the result. `fd` stays open
// until the rename is done, and `mine` keeps its device and inode, by which both the cleanup and
// the final check recognise the file.
bool placeCopy(const QString& from, const QString& to, Replace replace, QString* why)
{
    QFile source(from);
    if (!openNoFollow(source, QIODevice::ReadOnly))
        return fail(why, QStringLiteral("no se puede leer ") + from);
    const FolderEntry dest(to);
    if (dest.dir < 0)
        return fail(why, QStringLiteral("no se puede abrir la carpeta: ") + errnoText(errno ? errno : ENOENT));
    // The hidden name is made beside the destination (one file system, so the rename is
    // atomic) and created exclusively: a name held by anything is passed over.
    int fd = -1;
    // Set by the callback on each try, so it ends as the name really created. For acta.pdf and
    // process 412 that is .acta.pdf.412.parcial, then .acta.pdf.412_2.parcial if the first is
    // taken.
    QByteArray hidden;
    int error = 0;
    firstFreeName(QStringLiteral(".") + QFile::decodeName(dest.name) + QLatin1Char('.')
                      + QString::number(QCoreApplication::applicationPid()),
                  QStringLiteral(".parcial"),
                  [&](const QString& name) {
                      hidden = QFile::encodeName(name);
                      // 0666 is narrowed by the umask, so the placed file gets the permissions of
                      // any ordinary new file and not the 0600 used elsewhere here.
                      fd = ::openat(dest.dir, hidden.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                    0666);
                      return fd >= 0 ? 0 : errno;
                  },
                  &error);
    if (fd < 0)
        return fail(why, errnoText(error));
    struct stat mine {};
    bool ok = ::fstat(fd, &mine) == 0;
    while (ok && !source.atEnd()) {
        const QByteArray piece = source.read(1 << 20);
        qsizetype done = 0;
        // write(2) may take only part of a piece: if 4096 bytes of 1048576 go through, the next
        // turn goes on from byte 4096. An interrupted call (EINTR) is repeated with `done`
        // unchanged, and a write of 0 bytes counts as a failure.
        while (ok && done < piece.size()) {
            const ssize_t n = ::write(fd, piece.constData() + done, size_t(piece.size() - done));
            ok = n > 0 || (n < 0 && errno == EINTR);
            done += n > 0 ? n : 0;
        }
        ok = ok && !piece.isEmpty();
    }
    // The sync comes before the rename so that the final name does not appear before its data is
    // on disk; it also brings out write errors the system had put off.
    ok = ok && source.error() == QFileDevice::NoError && ::fsync(fd) == 0;
    QString failure = ok ? QString() : errnoText(errno ? errno : EIO);
    if (ok) {
        // renameat takes over an existing name, which is what Chosen allows. Never goes through
        // moveNoReplace and ends in EEXIST when the name is held.
        const int e = replace == Replace::Chosen
                          ? (::renameat(dest.dir, hidden.constData(), dest.dir, dest.name.constData()) == 0 ? 0 : errno)
                          : moveNoReplace(dest.dir, hidden.constData(), dest.dir, dest.name.constData());
        if (e != 0) {
            ok = false;
            const QString held = e == EEXIST ? heldBy(dest.dir, dest.name.constData()) : QString();
            failure = held.isEmpty() ? errnoText(e) : held;
        }
    }
    if (!ok) {
        // Done before the close: while `fd` is open its inode cannot pass to another file, so the
        // comparison with `mine` holds.
        unlinkIfSame(dest.dir, hidden.constData(), mine);
        ::close(fd);
        return fail(why, failure);
    }
    ::close(fd);
    // The hidden file could be swapped by another user of the folder before the rename.
    struct stat placed {};
    // By now the rename has happened. A mismatch means the name holds a file this call did not
    // write, so it is reported and left in place.
    if (::fstatat(dest.dir, dest.name.constData(), &placed, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(placed, mine))
        return fail(why, QStringLiteral("otro usuario cambio el archivo mientras se escribia"));
    return true;
}

// For /srv/app/run.sh the loop visits "/", /srv, /srv/app and the file, with i from 0 to 3; `near`
// is true for the last two. The first entry that breaks a rule ends the walk and is named in the
// answer.
QString untrustedPathReason(const QString& path, uid_t user)
{
    const QString real = QFileInfo(path.trimmed()).canonicalFilePath();
    if (real.isEmpty())
        return QStringLiteral("no se puede leer ") + path.trimmed();
    const QStringList parts = real.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString walked = QStringLiteral("/");
    for (qsizetype i = 0; i <= parts.size(); ++i) {
        if (i > 0)
            walked += (i > 1 ? QStringLiteral("/") : QString()) + parts[i - 1];
        struct stat st {};
        if (::lstat(QFile::encodeName(walked).constData(), &st) != 0)
            return QStringLiteral("no se puede leer ") + walked;
        const bool file = i == parts.size();
        const bool near = i >= parts.size() - 1;  // the file or its own folder
        // The canonical path has no links and its last part was there when resolved, so a link or
        // a wrong type found now means that something changed in between.
        if (S_ISLNK(st.st_mode) || (file ? !S_ISREG(st.st_mode) : !S_ISDIR(st.st_mode)))
            return walked + QStringLiteral(" cambio mientras se verificaba");
        // A folder with mode 01777, as /tmp usually has, passes higher up because it is sticky,
        // but is refused as the file's own folder, where the sticky bit does not count.
        const bool open = (st.st_mode & 022) != 0 && (near || !(st.st_mode & S_ISVTX));
        if ((st.st_uid != user && st.st_uid != 0) || open)
            return walked + QStringLiteral(" debe ser del usuario (o de root) y no poder ser modificado por otros");
    }
    return QString();
}

void tightenOwnFolder(const QString& dir)
{
    const QString clean = QDir::cleanPath(QDir(dir).absolutePath());
    const QString home = QDir::cleanPath(QDir::homePath());
    // `keep` is the mask of the bits that may stay: 07755 turns 0775 into 0755, and 0700 turns
    // 0755 into 0700. Links and folders of other users are skipped, which matters because chmod
    // would follow a link.
    const auto tighten = [](const QString& path, mode_t keep) {
        struct stat st {};
        const QByteArray p = QFile::encodeName(path);
        if (::lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            return;
        const mode_t mode = st.st_mode & 07777;
        // Nothing to remove means no chmod and no log line. A sticky folder on the way is left as
        // it is, being shared on purpose; the final folder, with 0700, gets no such exception.
        if ((mode & ~keep) == 0 || (keep != 0700 && (mode & S_ISVTX)))
            return;
        if (::chmod(p.constData(), mode & keep) == 0)
            logLine(QStringLiteral("La carpeta %1 estaba abierta a otros usuarios (permisos %2): quedo con %3")
                        .arg(path)
                        .arg(mode, 3, 8, QLatin1Char('0'))
                        .arg(mode & keep, 3, 8, QLatin1Char('0')));
    };
    // The added slash keeps /home/ab from passing as a folder inside /home/a. A folder outside the
    // home has only itself narrowed, not its parents.
    if (clean.startsWith(home + QLatin1Char('/'))) {
        const QStringList below = clean.mid(home.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        QString path = home;
        // Stops before the last part, which the 0700 call below handles. For .local/share/x in the
        // home folder, .local and .local/share lose group and other writing, x is closed, and the
        // home folder itself is not touched.
        for (qsizetype i = 0; i + 1 < below.size(); ++i) {
            path += QLatin1Char('/') + below[i];
            tighten(path, mode_t(07755));
        }
    }
    tighten(clean, mode_t(0700));
}
}  // namespace platform
