#include "data/SelloSqlite.h"

#include "platform/core/Log.h"

#include <QFile>
#include <QtEndian>

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr char kAtributo[] = "user.kt.escritura";
constexpr int kLargoSello = 24;
// The log's checkpoint lock among the shared index's locks: a checkpoint writes the file
// while it holds it, and the connections that compare the file with its stamp take it too.
constexpr int kBloqueoPuntoDeControl = 1;
// Where the engine's locks of the shared index begin, and how many bytes they take (the
// last one held by every connection as long as it uses the log).
constexpr off_t kInicioBloqueosIndice = 120;
constexpr off_t kBloqueosIndice = 9;

sqlite3_vfs* gReal = nullptr;

// The database files this process has open, by (device, inode), and how many times.
std::mutex gMutexAbiertos;
std::map<std::pair<dev_t, ino_t>, int> gAbiertos;

// A file of the engine, with the platform's own file after it.
struct Archivo {
    sqlite3_file base;
    sqlite3_file* real;
    const char* ruta;  // valid until the file closes
    bool principal;
    bool escrito;  // written since its last stamp
    bool ajeno;    // changed by something else: this fold writes nothing into it
    bool contado;  // counted among the files this process has open
    bool indiceVisto;  // its shared index already mapped once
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

void escribirSello(const char* ruta, const SelloSqlite& sello)
{
    uchar b[kLargoSello];
    qToLittleEndian<qint64>(sello.modificado, b);
    qToLittleEndian<qint64>(sello.longitud, b + 8);
    qToLittleEndian<quint64>(sello.nodo, b + 16);
    if (::setxattr(ruta, kAtributo, b, sizeof b, 0) != 0)
        ::removexattr(ruta, kAtributo);  // an old stamp would call the file rewritten
}

// The path, checked to be still this file: a file moved away keeps no stamp of ours at the
// path, and whatever is there now is not stamped in its name.
bool enSuRuta(const Archivo* a, struct stat& st)
{
    return a->ruta && ::stat(a->ruta, &st) == 0 && st.st_dev == a->dispositivo && st.st_ino == a->nodo;
}

void sellar(Archivo* a)
{
    a->escrito = false;
    if (a->ajeno)
        return;  // its old stamp keeps telling every connection
    struct stat st {};
    if (enSuRuta(a, st))
        escribirSello(a->ruta, selloDe(st));
}

// Whether this connection is about to be the only one on the file: no other of this
// process, none of another process on the log's shared index.
bool primeraEnElArchivo(const Archivo* a)
{
    {
        const std::lock_guard<std::mutex> l(gMutexAbiertos);
        const auto it = gAbiertos.find({a->dispositivo, a->nodo});
        if (it != gAbiertos.end() && it->second > 1)
            return false;
    }
    // No connection of this process uses the index: a descriptor of it opened and closed
    // here drops no lock of ours.
    const QByteArray indice = QByteArray(a->ruta) + "-shm";
    const int fd = ::open(indice.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    const bool otro = otroProcesoEnElIndice(fd);
    ::close(fd);
    return !otro;
}

// The first connection on a file finds it as the user left it between runs (a backup
// restored, the file moved back): it is taken as found and stamped anew, so no look of a
// later run calls it rewritten. Done while no fold can run.
void tomarComoEsta(Archivo* a)
{
    sqlite3_file* f = a->real;
    if (f->pMethods->xShmLock(f, kBloqueoPuntoDeControl, 1, SQLITE_SHM_LOCK | SQLITE_SHM_EXCLUSIVE) != SQLITE_OK)
        return;
    struct stat st {};
    if (enSuRuta(a, st)) {
        const SelloSqlite ahora = selloDe(st);
        SelloSqlite antes;
        const bool conSello = leerSello(a->ruta, antes);
        if (!conSello || antes != ahora)
            escribirSello(a->ruta, ahora);
        if (conSello && antes != ahora)
            platform::logLine(QStringLiteral("La base de datos \"%1\" no esta como la dejo la ultima escritura del "
                                             "programa (restaurada, copiada o movida entre corridas): se toma como esta.")
                                  .arg(QFile::decodeName(a->ruta)));
        a->alAbrir = ahora;
    }
    f->pMethods->xShmLock(f, kBloqueoPuntoDeControl, 1, SQLITE_SHM_UNLOCK | SQLITE_SHM_EXCLUSIVE);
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
    Archivo* a = de(f);
    if (a->escrito)
        sellar(a);
    if (a->contado) {
        a->contado = false;
        const std::lock_guard<std::mutex> l(gMutexAbiertos);
        if (--gAbiertos[{a->dispositivo, a->nodo}] <= 0)
            gAbiertos.erase({a->dispositivo, a->nodo});
    }
    return m(f)->xClose(a->real);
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
    if (m(f)->iVersion < 2 || !m(f)->xShmMap)
        return SQLITE_IOERR_SHMMAP;
    Archivo* a = de(f);
    // Whether it is the first is known only before it joins the others.
    const bool primera = a->principal && !a->indiceVisto && primeraEnElArchivo(a);
    a->indiceVisto = true;
    const int rc = m(f)->xShmMap(a->real, region, tam, extender, p);
    if (rc == SQLITE_OK && primera)
        tomarComoEsta(a);
    return rc;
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
    a->contado = false;
    a->indiceVisto = false;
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
            a->contado = true;
            const std::lock_guard<std::mutex> l(gMutexAbiertos);
            ++gAbiertos[{st.st_dev, st.st_ino}];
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

bool otroProcesoEnElIndice(int fd)
{
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = kInicioBloqueosIndice;
    l.l_len = kBloqueosIndice;
    if (::fcntl(fd, F_GETLK, &l) != 0)
        return true;  // cannot tell: as if one did
    return l.l_type != F_UNLCK;
}

namespace {
// Every program of the data layer stamps from its start, before any database opens.
[[maybe_unused]] const bool gInstalado = (instalarSelloSqlite(), true);
}  // namespace
