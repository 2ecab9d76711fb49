#pragma once
// In log mode the engine writes a database file only when it folds the log into it. Every
// such write by this program is followed, before any other connection may look, by a stamp
// on the file (an extended attribute): its time of change, length and inode as the engine
// left them. A file that no longer matches its stamp was written by something else, such as
// a backup copied over it.
#include <QString>
#include <QtGlobal>

struct SelloSqlite {
    qint64 modificado = -1;  // time of change, ns
    qint64 longitud = -1;
    quint64 nodo = 0;
    bool operator==(const SelloSqlite&) const = default;
};

// Makes every database this process opens from here on stamp its writes (idempotent).
void instalarSelloSqlite();

// The stamp on the file at `ruta`; false when it has none or the file system keeps none.
bool leerSelloSqlite(const QString& ruta, SelloSqlite& sello);

// Whether another process holds one of the engine's locks on the log's shared index open
// as `fd` (this process's own never show; true when it cannot be told).
bool otroProcesoEnElIndice(int fd);
