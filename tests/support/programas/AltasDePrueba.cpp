// Another program on the same database file: books rows of TA_CONDIVA one transaction each,
// as an import books its vouchers; then folds the log into the file ("punto-de-control"), or
// says "plegando" and folds it slowly, as a large fold on a slow disk does: seven seconds
// pass between its first page written and the end of the fold ("punto-de-control-lento"), or
// says "pausa" and, after a line on its input, books one row more ("<PREFIJO>999") as a run
// paused between two vouchers does ("pausa"); and ends.
//   kt_altas_prueba ARCHIVO FILAS PREFIJO [punto-de-control|punto-de-control-lento|pausa]
// Exit status 0 when every row was booked, 1 when one was refused, 2 for a wrong usage.
#include "data/Conexion.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>

#include <sqlite3.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {
ino_t gNodoBase = 0;
sqlite3_syscall_ptr gEscribirReal = nullptr;

// The engine's positioned write: after the first page written into the database file, the
// fold stalls.
ssize_t escribirDespacio(int fd, const void* b, size_t n, off_t o)
{
    const ssize_t r = reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(gEscribirReal)(fd, b, n, o);
    struct stat st {};
    static bool dormido = false;
    if (!dormido && ::fstat(fd, &st) == 0 && st.st_ino == gNodoBase) {
        dormido = true;
        ::sleep(7);
    }
    return r;
}

bool plegarDespacio(const QString& archivo)
{
    struct stat st {};
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    if (::stat(QFile::encodeName(archivo).constData(), &st) != 0 || !vfs || vfs->iVersion < 3)
        return false;
    gNodoBase = st.st_ino;
    for (const char* nombre : {"pwrite64", "pwrite"}) {
        if (sqlite3_syscall_ptr real = vfs->xGetSystemCall(vfs, nombre)) {
            gEscribirReal = real;
            return vfs->xSetSystemCall(vfs, nombre, reinterpret_cast<sqlite3_syscall_ptr>(escribirDespacio))
                   == SQLITE_OK;
        }
    }
    return false;
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    bool ok = false;
    const int filas = a.value(2).toInt(&ok);
    if (a.size() < 4 || !ok || a.at(3).isEmpty() || a.at(3).size() > 1)
        return 2;
    int salida = 0;
    {
        Conexion c;
        try {
            c.Open(QStringLiteral("Server=sqlite;Database=") + a.at(1) + u';');
            for (int i = 0; i < filas; ++i) {
                c.BeginTrans();
                c.consultar(QStringLiteral("INSERT INTO TA_CONDIVA (Codigo, Descripcion) VALUES (?, ?)"),
                            {a.at(3) + QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')),
                             QStringLiteral("fila de otro proceso ").repeated(4)});
                c.CommitTrans();
            }
            if (a.value(4) == u"punto-de-control")
                QSqlQuery(c.baseQt()).exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
            if (a.value(4) == u"punto-de-control-lento") {
                if (!plegarDespacio(a.at(1)))
                    return 2;
                std::printf("plegando\n");
                std::fflush(stdout);
                QSqlQuery(c.baseQt()).exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
            }
            if (a.value(4) == u"pausa") {
                std::printf("pausa\n");
                std::fflush(stdout);
                char linea[8];
                if (!std::fgets(linea, sizeof linea, stdin))
                    return 2;
                c.BeginTrans();
                c.consultar(QStringLiteral("INSERT INTO TA_CONDIVA (Codigo, Descripcion) VALUES (?, 'tras la pausa')"),
                            {a.at(3) + QStringLiteral("999")});
                c.CommitTrans();
            }
        } catch (const KtError& e) {
            std::fprintf(stderr, "%s\n", e.description.toLocal8Bit().constData());
            salida = 1;
        }
        c.Close();
    }
    return salida;
}
