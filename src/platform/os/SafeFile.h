#pragma once
// Files in private folders: opened without following a symlink, created with
// owner-only permissions.
#include <QFile>
#include <QString>
#include <functional>

namespace platform {
// Opens `file` (its fileName()) with O_NOFOLLOW (and O_CREAT for write modes, mode 0600
// for new files). Append and Truncate are honoured. False when the path is a symlink, is
// not a regular file or cannot be opened.
bool openNoFollow(QFile& file, QIODevice::OpenMode mode);
// Opens an outside input file (its fileName(), symlinks followed) for reading. A FIFO, a
// device or a folder is refused at once, before open(2) could wait on it; *why then says so.
bool openRegularFile(QFile& file, QString* why = nullptr);
// Creates `path` exclusively (fails when it exists, symlinks included), mode 0600.
bool createExclusive(QFile& file, QIODevice::OpenMode mode = QIODevice::WriteOnly);

// How many names a new file of its own may try before its folder counts as full.
constexpr int kUniqueNames = 10000;
// The first name `create` makes of stem + suffix, stem_2 + suffix ... stem_<kUniqueNames> +
// suffix. `create` answers 0 when it made the file under the name, EEXIST when the name is
// taken (the next one is tried), any other errno to stop. "" when none was made; *error is
// then the errno that stopped it (EEXIST when every name was taken).
QString firstFreeName(const QString& stem, const QString& suffix, const std::function<int(const QString&)>& create,
                      int* error = nullptr);
// A new file under the first free name of firstFreeName, created exclusively (never through
// a link) with mode 0600 and left open for writing in `file`. A name held by a file that
// `reuse` accepts is answered instead, `file` then left closed. "" as firstFreeName.
QString createUnique(QFile& file, const QString& stem, const QString& suffix, int* error = nullptr,
                     const std::function<bool(const QString&)>& reuse = {});
// Copies what remains of `from` into `to` piece by piece (never held whole) and flushes it.
// False when a read or a write fails.
bool copyRest(QFile& from, QFile& to);
// Makes sure `dir` is a real folder owned by the current user with mode 0700, creating
// it when missing (the parent must exist). False (with *why set) for a symlink, another
// owner, or a folder that others may enter.
bool ensurePrivateDir(const QString& dir, QString* why = nullptr);
// Creates `dir` and every missing folder above it with mode 0700, whatever the umask;
// folders that exist are left as they are. False when it is not a folder at the end.
bool makePrivatePath(const QString& dir);
// Writes a file atomically with mode 0600 (QSaveFile plus permissions).
bool writePrivateFile(const QString& path, const QByteArray& data);
}
