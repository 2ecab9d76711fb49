#include "data/SelloSqlite.h"

#include <QFile>
#include <QtEndian>

#include <sqlite3.h>

#include <mutex>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

constexpr char kAtributo[] = "user.kt.escritura";
constexpr int kLargoSello = 24;
// The log's checkpoint lock among the shared index's locks: a checkpoint writes the file
// while it holds it, and the connections that compare the file with its stamp take it too.
constexpr int kBloqueoPuntoDeControl = 1;

sqlite3_vfs* gReal = nullptr;

// A file of the engine, with the platform's own file after it.
struct Archivo {
    sqlite3_file base;
    sqlite3_file* real;
    const char* ruta;  // valid until the file closes
    bool principal;
    bool escrito;  // written since its last stamp
    bool ajeno;    // changed by something else: this fold writes nothing into it
    dev_t dispositivo;
    ino_t nodo;
    SelloSqlite alAbrir;  // the file as this connection found it
};

Archivo* de(sqlite3_file* f)
{
    return reinterpret_cast<Archivo*>(f);
}

const sqlite3_io_methods* m(sqlite3_file* f)
{
    return de(f)->real->pMethods;
}

// What a stamp of the file as it stands would hold.
SelloSqlite selloDe(const struct stat& st)
{
    return {qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, qint64(st.st_size), quint64(st.st_ino)};
}

bool leerSello(const char* ruta, SelloSqlite& sello)
{
    uchar b[kLargoSello];
    if (::getxattr(ruta, kAtributo, b, sizeof b) != kLargoSello)
        return false;
    sello.modificado = qFromLittleEndian<qint64>(b);
    sello.longitud = qFromLittleEndian<qint64>(b + 8);
    sello.nodo = qFromLittleEndian<quint64>(b + 16);
    return true;
}

void sellar(Archivo* a)
{
    a->escrito = false;
    if (a->ajeno)
        return;  // its old stamp keeps telling every connection
    struct stat st {};
    // The path, checked to be still this file: a file moved away keeps no stamp of ours
    // at the path, and whatever is there now is not stamped in its name.
    if (!a->ruta || ::stat(a->ruta, &st) != 0 || st.st_dev != a->dispositivo || st.st_ino != a->nodo)
        return;
    const SelloSqlite sello = selloDe(st);
    uchar b[kLargoSello];
    qToLittleEndian<qint64>(sello.modificado, b);
    qToLittleEndian<qint64>(sello.longitud, b + 8);
    qToLittleEndian<quint64>(sello.nodo, b + 16);
    if (::setxattr(a->ruta, kAtributo, b, sizeof b, 0) != 0)
        ::removexattr(a->ruta, kAtributo);  // an old stamp would call the file rewritten
}

// Whether the file at the path, still this one, was written since by something else: it
// matches neither its stamp nor what this connection found when it opened it (a file
// changed between runs by another program is taken as it was then).
bool esAjeno(const Archivo* a)
{
    struct stat st {};
    SelloSqlite sello;
    if (!a->ruta || ::stat(a->ruta, &st) != 0 || st.st_dev != a->dispositivo || st.st_ino != a->nodo
        || !leerSello(a->ruta, sello))
        return false;
    const SelloSqlite ahora = selloDe(st);
    return ahora != sello && ahora != a->alAbrir;
}

bool cubrePuntoDeControl(int desde, int n)
{
    return desde <= kBloqueoPuntoDeControl && kBloqueoPuntoDeControl < desde + n;
}

void marcarEscrito(sqlite3_file* f)
{
    if (de(f)->principal)
        de(f)->escrito = true;
}

int cerrar(sqlite3_file* f)
{
    if (de(f)->escrito)
        sellar(de(f));
    return m(f)->xClose(de(f)->real);
}
int leer(sqlite3_file* f, void* b, int n, sqlite3_int64 o)
{
    return m(f)->xRead(de(f)->real, b, n, o);
}
int escribir(sqlite3_file* f, const void* b, int n, sqlite3_int64 o)
{
    if (de(f)->ajeno)
        return SQLITE_IOERR_WRITE;
    marcarEscrito(f);
    return m(f)->xWrite(de(f)->real, b, n, o);
}
int truncar(sqlite3_file* f, sqlite3_int64 n)
{
    if (de(f)->ajeno)
        return SQLITE_IOERR_TRUNCATE;
    marcarEscrito(f);
    return m(f)->xTruncate(de(f)->real, n);
}
int sincronizar(sqlite3_file* f, int flags)
{
    return m(f)->xSync(de(f)->real, flags);
}
int tamano(sqlite3_file* f, sqlite3_int64* n)
{
    return m(f)->xFileSize(de(f)->real, n);
}
int bloquear(sqlite3_file* f, int nivel)
{
    return m(f)->xLock(de(f)->real, nivel);
}
int desbloquear(sqlite3_file* f, int nivel)
{
    // A write outside the log's checkpoints (a file not in log mode, or the last
    // connection's fold at its close) is stamped before its lock goes.
    if (de(f)->escrito)
        sellar(de(f));
    return m(f)->xUnlock(de(f)->real, nivel);
}
int reservado(sqlite3_file* f, int* r)
{
    return m(f)->xCheckReservedLock(de(f)->real, r);
}
int controlar(sqlite3_file* f, int op, void* arg)
{
    // A fold about to write the log's pages into a file copied over since: they belong to
    // the content that is gone, and would spoil the copy.
    if (op == SQLITE_FCNTL_CKPT_START && de(f)->principal)
        de(f)->ajeno = esAjeno(de(f));
    if (op == SQLITE_FCNTL_SIZE_HINT)
        marcarEscrito(f);  // may grow the file
    return m(f)->xFileControl(de(f)->real, op, arg);
}
int sector(sqlite3_file* f)
{
    return m(f)->xSectorSize(de(f)->real);
}
int caracteristicas(sqlite3_file* f)
{
    return m(f)->xDeviceCharacteristics(de(f)->real);
}
int mapearIndice(sqlite3_file* f, int region, int tam, int extender, void volatile** p)
{
    return m(f)->iVersion >= 2 && m(f)->xShmMap ? m(f)->xShmMap(de(f)->real, region, tam, extender, p)
                                                : SQLITE_IOERR_SHMMAP;
}
int bloquearIndice(sqlite3_file* f, int desde, int n, int flags)
{
    if (m(f)->iVersion < 2 || !m(f)->xShmLock)
        return SQLITE_IOERR_SHMLOCK;
    // The checkpoint's writes are stamped while it still holds its lock.
    if ((flags & SQLITE_SHM_UNLOCK) && cubrePuntoDeControl(desde, n)) {
        if (de(f)->escrito)
            sellar(de(f));
        de(f)->ajeno = false;
    }
    return m(f)->xShmLock(de(f)->real, desde, n, flags);
}
void barreraIndice(sqlite3_file* f)
{
    if (m(f)->iVersion >= 2 && m(f)->xShmBarrier)
        m(f)->xShmBarrier(de(f)->real);
}
int soltarIndice(sqlite3_file* f, int borrar)
{
    return m(f)->iVersion >= 2 && m(f)->xShmUnmap ? m(f)->xShmUnmap(de(f)->real, borrar) : SQLITE_OK;
}
int traer(sqlite3_file* f, sqlite3_int64 o, int n, void** p)
{
    if (m(f)->iVersion >= 3 && m(f)->xFetch)
        return m(f)->xFetch(de(f)->real, o, n, p);
    *p = nullptr;
    return SQLITE_OK;
}
int devolver(sqlite3_file* f, sqlite3_int64 o, void* p)
{
    return m(f)->iVersion >= 3 && m(f)->xUnfetch ? m(f)->xUnfetch(de(f)->real, o, p) : SQLITE_OK;
}

const sqlite3_io_methods kMetodos = {3,           cerrar,         leer,           escribir,      truncar,
                                     sincronizar, tamano,         bloquear,       desbloquear,   reservado,
                                     controlar,   sector,         caracteristicas, mapearIndice, bloquearIndice,
                                     barreraIndice, soltarIndice, traer,          devolver};
// For a file of the platform's layer that shares no index (no log mode on it).
const sqlite3_io_methods kMetodos1 = {1,           cerrar, leer,     escribir,        truncar,  sincronizar,
                                      tamano,      bloquear, desbloquear, reservado, controlar, sector,
                                      caracteristicas, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

int abrir(sqlite3_vfs*, const char* ruta, sqlite3_file* f, int flags, int* salida)
{
    Archivo* a = de(f);
    a->real = reinterpret_cast<sqlite3_file*>(a + 1);
    a->ruta = ruta;
    a->principal = (flags & SQLITE_OPEN_MAIN_DB) != 0 && ruta;
    a->escrito = false;
    a->ajeno = false;
    a->dispositivo = 0;
    a->nodo = 0;
    a->alAbrir = SelloSqlite();
    const int rc = gReal->xOpen(gReal, ruta, a->real, flags, salida);
    // The engine calls the close of any file whose methods are set, even after a failure.
    a->base.pMethods = !a->real->pMethods ? nullptr : a->real->pMethods->iVersion >= 3 ? &kMetodos : &kMetodos1;
    if (rc == SQLITE_OK && a->principal) {
        struct stat st {};
        if (::stat(ruta, &st) == 0) {
            a->dispositivo = st.st_dev;
            a->nodo = st.st_ino;
            a->alAbrir = selloDe(st);
        } else {
            a->principal = false;
        }
    }
    return rc;
}

int borrar(sqlite3_vfs*, const char* ruta, int sincronizar)
{
    return gReal->xDelete(gReal, ruta, sincronizar);
}
int acceder(sqlite3_vfs*, const char* ruta, int flags, int* r)
{
    return gReal->xAccess(gReal, ruta, flags, r);
}
int rutaCompleta(sqlite3_vfs*, const char* ruta, int n, char* salida)
{
    return gReal->xFullPathname(gReal, ruta, n, salida);
}
void* abrirBiblioteca(sqlite3_vfs*, const char* ruta)
{
    return gReal->xDlOpen(gReal, ruta);
}
void errorBiblioteca(sqlite3_vfs*, int n, char* texto)
{
    gReal->xDlError(gReal, n, texto);
}
void (*simbolo(sqlite3_vfs*, void* b, const char* s))(void)
{
    return gReal->xDlSym(gReal, b, s);
}
void cerrarBiblioteca(sqlite3_vfs*, void* b)
{
    gReal->xDlClose(gReal, b);
}
int azar(sqlite3_vfs*, int n, char* b)
{
    return gReal->xRandomness(gReal, n, b);
}
int dormir(sqlite3_vfs*, int us)
{
    return gReal->xSleep(gReal, us);
}
int hora(sqlite3_vfs*, double* t)
{
    return gReal->xCurrentTime(gReal, t);
}
int ultimoError(sqlite3_vfs*, int n, char* texto)
{
    return gReal->xGetLastError ? gReal->xGetLastError(gReal, n, texto) : 0;
}
int hora64(sqlite3_vfs*, sqlite3_int64* t)
{
    return gReal->xCurrentTimeInt64(gReal, t);
}
int ponerLlamada(sqlite3_vfs*, const char* n, sqlite3_syscall_ptr p)
{
    return gReal->xSetSystemCall(gReal, n, p);
}
sqlite3_syscall_ptr tomarLlamada(sqlite3_vfs*, const char* n)
{
    return gReal->xGetSystemCall(gReal, n);
}
const char* siguienteLlamada(sqlite3_vfs*, const char* n)
{
    return gReal->xNextSystemCall(gReal, n);
}

sqlite3_vfs gSellado;

}  // namespace

void instalarSelloSqlite()
{
    static std::once_flag una;
    std::call_once(una, [] {
        sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
        // Without the version-3 calls of the platform's own layer nothing is wrapped.
        if (!real || real->iVersion < 3)
            return;
        gReal = real;
        gSellado = *real;
        gSellado.szOsFile = int(sizeof(Archivo)) + real->szOsFile;
        gSellado.pNext = nullptr;
        gSellado.zName = "kt-sellado";
        gSellado.pAppData = nullptr;
        gSellado.xOpen = abrir;
        gSellado.xDelete = borrar;
        gSellado.xAccess = acceder;
        gSellado.xFullPathname = rutaCompleta;
        gSellado.xDlOpen = abrirBiblioteca;
        gSellado.xDlError = errorBiblioteca;
        gSellado.xDlSym = simbolo;
        gSellado.xDlClose = cerrarBiblioteca;
        gSellado.xRandomness = azar;
        gSellado.xSleep = dormir;
        gSellado.xCurrentTime = hora;
        gSellado.xGetLastError = ultimoError;
        gSellado.xCurrentTimeInt64 = hora64;
        gSellado.xSetSystemCall = ponerLlamada;
        gSellado.xGetSystemCall = tomarLlamada;
        gSellado.xNextSystemCall = siguienteLlamada;
        sqlite3_vfs_register(&gSellado, 1);
    });
}

bool leerSelloSqlite(const QString& ruta, SelloSqlite& sello)
{
    return leerSello(QFile::encodeName(ruta).constData(), sello);
}

namespace {
// Every program of the data layer stamps from its start, before any database opens.
[[maybe_unused]] const bool gInstalado = (instalarSelloSqlite(), true);
}  // namespace
