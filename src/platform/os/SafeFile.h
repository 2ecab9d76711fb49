#pragma once
// Files in private folders: opened without following a symlink, created with
// owner-only permissions.
#include <QFile>
#include <QString>
#include <functional>
#include <sys/types.h>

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

// Putting a file in place in a folder others may write too. Every step works on a
// descriptor of the destination folder, and a name that holds anything (a file, a link,
// dangling or not) is never followed; it is replaced only where the caller says the user
// chose so.
enum class Replace { Never, Chosen };
// Renames `from` to `to` (one file system) without ever taking an existing name: false
// with *why saying what holds the name, or why the rename failed.
bool renameNoReplace(const QString& from, const QString& to, QString* why = nullptr);
// Copies `from` (a file of the program's private folders) into the folder of `to`: written
// whole under a hidden name of its own created exclusively, then renamed to `to`. False with
// *why when anything fails, the hidden file then removed; `to` is never left half written.
bool placeCopy(const QString& from, const QString& to, Replace replace, QString* why = nullptr);
// What holds `path` as seen without following a link: "" when nothing does.
QString whatHoldsName(const QString& path);

// Why `path` may not be trusted to be what its user put there: walked from the root down
// (its real path), every folder and the file itself must belong to `user` or to root, and
// the file and its own folder be closed to group and other writing; a folder above them
// may be open only when sticky (others cannot move what is not theirs). "" when it holds.
QString untrustedPathReason(const QString& path, uid_t user);

// A folder of the program's own found open to others (made by an earlier version, or under
// umask 000) is closed to 0700, and the folders between the home folder and it lose group
// and other writing; each change is logged.
void tightenOwnFolder(const QString& dir);
}
