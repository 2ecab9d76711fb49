// The voucher write against what the database itself allows, and how it holds up:
//  1. a 3,000-voucher custom sales import through the engine, then its rows (control row,
//     voucher lines and header, audit row) replayed by a bare writer into a fresh demo
//     database with the same settings (WAL, the engine's synchronous level, page cache and
//     journal folding interval, KT_CI), one transaction per voucher, prepared once and bound,
//     no lookups: vouchers/s of
//     each (best of five runs) and their ratio, on the databases' disk (goal >= 0.8);
//  2. the same on a memory-backed folder, where no sync waits: the processor's work only
//     (goal >= 0.6);
//  3. commits per booked voucher of the engine's run, each one fdatasync of the journal with
//     synchronous FULL (goal 1.0);
//  4. the same vouchers imported into ledgers pre-filled to 10,000 and to 1,000,000 lines:
//     per-voucher cost of each (best of five runs on copies of each ledger) and their
//     ratio (goal <= 1.2);
//  5. peak resident memory of importing a 1,000,000-line file (goal < 100 MB).
// Run by hand: bench_escritura [folder for the databases [figures, e.g. 135]] (default: the
// temporary folder and every figure; figure 2 uses /dev/shm, or says it has none).
#include "data/Conexion.h"
#include "data/CrearBase.h"
#include "data/DB_Dll.h"
#include "platform/os/LocalTimeZone.h"
#include "platform/ui/UserInteraction.h"
#include "voucher_import/run/MotorImportacion.h"
#include "voucher_import/run/ProgresoConsola.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextStream>
#include <sqlite3.h>
#include <algorithm>
#include <ctime>
#include <sys/resource.h>

namespace {

QTextStream out(stdout);

// Processor time of this process, in seconds: under a loaded machine it tells the work
// done apart from the time spent waiting for a processor.
double Procesador()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

QString Coma(double v) { return QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')); }

// A custom sales file: `vouchers` invoices of the demo customer, and `relleno` subtotal
// lines (no date: the reader passes over them) spread between them.
QString Archivo(const QString& ruta, int vouchers, qint64 relleno = 0)
{
    QFile f(ruta);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write("Cuenta\tNombre\tCUIT\tDomicilio\tImputacion\tFh Subdiario\tNro Factura\tLetra\tFh Comprobante\tImp. Gravado\t"
            "Imp. No Gravado\tImp. Iva 21\tImp. Iva 10.5\tPercepcion IVA\tPercepcion IIBB\tLocalidad\tTotal\tTC\t"
            "Vencimiento\r\n");
    const qint64 cada = vouchers > 0 ? relleno / vouchers : 0;
    for (int i = 1; i <= vouchers; ++i) {
        const double neto = 100 + i % 97, iva = qRound(neto * 21) / 100.0, perc = i % 5;
        const double total = neto + iva + perc + (i % 7 == 0 ? 0.01 : 0);
        const bool porCodigo = i % 2;
        const QString linea =
            QStringList{porCodigo ? "112010002" : "", "CLIENTE DEMO UNO S.R.L.", porCodigo ? "30711111118" : "30-71111111-8",
                        "", "", "", QStringLiteral("0005-%1").arg(i, 8, 10, QLatin1Char('0')), "A",
                        QStringLiteral("%1/%2/2024").arg(1 + i % 28, 2, 10, QLatin1Char('0')).arg(1 + i % 12, 2, 10, QLatin1Char('0')),
                        Coma(neto), "0", Coma(iva), "0", QString::number(perc), "0", "", Coma(total), "FC", ""}
                .join(QLatin1Char('\t'));
        f.write(linea.toLatin1() + "\r\n");
        for (qint64 k = 0; k < cada; ++k)
            f.write("\tSubtotal de la hoja\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r\n");
    }
    return ruta;
}

bool CrearDemo(const QString& archivo)
{
    const QString esquema = CarpetaEsquema();
    QString error;
    if (!CrearBaseSqlite(archivo, {QDir(esquema).filePath(QStringLiteral("schema.sql")),
                                   QDir(esquema).filePath(QStringLiteral("demo.sql"))},
                         &error)) {
        out << "base: " << error << Qt::endl;
        return false;
    }
    return true;
}

// Ledger lines of other vouchers (branch 0009), three per voucher, over 2024's months.
bool Prellenar(const QString& archivo, int filas)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("prellenado"));
        db.setDatabaseName(archivo);
        ok = db.open() && registrarColaciones(db);
        QSqlQuery q(db);
        ok = ok && q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) && db.transaction();
        ok = ok && q.prepare(QStringLiteral(
                       "INSERT INTO MV_ASIENTOS (Fecha, MES_OPERATIVO, [NUMERO ASIENTO], CUENTA, Secuencia, CabImporte, "
                       "FechaSubdiario, [DEBE-HABER], Importe, Periodo, TC, Sucursal, Numero, Letra, Tipo_Reg, Detalle, "
                       "Moneda, Cotizacion, IdCajas, UNegocio, USUARIO_LOGEADO, Transmision) VALUES (?, ?, ?, ?, ?, 121, ?, "
                       "?, ?, 2024, 'FC', '0009', ?, 'A', '  VE', 'CLIENTE', '   1', 1, '   1', '   1', 'IMPORTACION', 1)"));
        const char* cuentas[] = {"112010002", "411010001", "213010001"};
        const char* lados[] = {"D", "H", "H"};
        const int importes[] = {121, 100, 21};
        for (int i = 0; ok && i < filas; ++i) {
            const int v = i / 3, s = i % 3, mes = 1 + v % 12;
            const QString fecha = QStringLiteral("2024-%1-%2 00:00:00")
                                      .arg(mes, 2, 10, QLatin1Char('0'))
                                      .arg(1 + v % 28, 2, 10, QLatin1Char('0'));
            q.addBindValue(fecha);
            q.addBindValue(mes);
            q.addBindValue(v / 12 + 1);
            q.addBindValue(QString::fromLatin1(cuentas[s]));
            q.addBindValue(s + 1);
            q.addBindValue(fecha);
            q.addBindValue(QString::fromLatin1(lados[s]));
            q.addBindValue(importes[s]);
            q.addBindValue(QStringLiteral("%1").arg(v, 8, 10, QLatin1Char('0')));
            ok = q.exec();
        }
        ok = ok && db.commit();
        if (!ok)
            out << "prellenado: " << q.lastError().text() << Qt::endl;
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("prellenado"));
    return ok;
}

sqlite3* Manejador(const QSqlDatabase& db) { return *static_cast<sqlite3* const*>(db.driver()->handle().data()); }

int ContarConfirmacion(void* n)
{
    ++*static_cast<qint64*>(n);
    return 0;
}

// One engine run of a custom sales file on `base`; seconds, or -1 (and its processor
// seconds, its commits and the connection's synchronous level).
double Importar(const QString& base, const QString& ruta, qint64* altas = nullptr, double* cpu = nullptr,
                qint64* confirmaciones = nullptr, int* sincronico = nullptr, int* cache = nullptr,
                int* pliegue = nullptr)
{
    LiberarGDB();
    DB_Dll& g = gDB();
    g.gServidor = QStringLiteral("sqlite");
    g.gDBName = base;
    g.OpenServerADODB(false, 3, QString(), false, false);
    g.gEsAdmin = true;
    if (!g.gOpenFlag)
        return -1;
    qint64 cuenta = 0;
    sqlite3* h = Manejador(g.gCnn->baseQt());
    sqlite3_commit_hook(h, &ContarConfirmacion, &cuenta);
    if (sincronico) {
        QSqlQuery q(g.gCnn->baseQt());
        *sincronico = q.exec(QStringLiteral("PRAGMA synchronous")) && q.next() ? q.value(0).toInt() : -1;
    }
    if (cache) {
        // What the run takes while it runs.
        const CacheDeImportacion durante(g.gCnn);
        QSqlQuery q(g.gCnn->baseQt());
        *cache = q.exec(QStringLiteral("PRAGMA cache_size")) && q.next() ? q.value(0).toInt() : 0;
    }
    if (pliegue) {
        QSqlQuery q(g.gCnn->baseQt());
        *pliegue = q.exec(QStringLiteral("PRAGMA wal_autocheckpoint")) && q.next() ? q.value(0).toInt() : 0;
    }
    OpcionesImportacion o;
    o.tipo = TipoImportacion::VentasPersonalizado;
    o.ruta = ruta;
    o.soloComparar = false;
    o.ctaCompra = QStringLiteral("411010001");
    o.ctaIva = o.ctaPercIva = o.ctaPercIibb = QStringLiteral("213010001");
    MotorImportacion m(o);
    // Progress as the command-line tool shows it.
    ProgresoConsola progreso;
    m.alMostrarEstado = [&progreso](const QString& texto, bool) { progreso.mostrar(texto); };
    QElapsedTimer t;
    t.start();
    const double p0 = Procesador();
    const ResultadoImportacion r = m.ControlImportacion();
    progreso.terminar();
    const double s = t.nsecsElapsed() / 1e9;
    if (cpu)
        *cpu = Procesador() - p0;
    if (altas)
        *altas = r.Altas;
    sqlite3_commit_hook(h, nullptr, nullptr);
    if (confirmaciones)
        *confirmaciones = cuenta;
    LiberarGDB();
    return r.fin == FinImportacion::Finalizada ? s : -1;
}

// ---- the bare writer ----

struct Fila {
    QStringList columnas;
    QVariantList valores;
};

// Every row of a table in the order written, without its key column.
QList<Fila> Filas(QSqlDatabase& db, const QString& tabla, const QString& clave)
{
    QList<Fila> r;
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(tabla, clave));
    while (q.next()) {
        Fila f;
        for (int i = 0; i < q.record().count(); ++i)
            if (q.record().fieldName(i).compare(clave, Qt::CaseInsensitive) != 0 && !q.value(i).isNull()) {
                f.columnas << q.record().fieldName(i);
                f.valores << q.value(i);
            }
        r << f;
    }
    return r;
}

class Escritor {
public:
    explicit Escritor(sqlite3* h) : h_(h) {}
    ~Escritor()
    {
        for (sqlite3_stmt* s : std::as_const(sentencias_))
            sqlite3_finalize(s);
    }
    bool control(const char* sql) { return sqlite3_exec(h_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    // Prepared once per table and column list.
    bool insertar(const QString& tabla, const Fila& f)
    {
        const QString clave = tabla + QLatin1Char('|') + f.columnas.join(QLatin1Char(','));
        sqlite3_stmt* s = sentencias_.value(clave);
        if (!s) {
            const QString sql = QStringLiteral("INSERT INTO %1 ([%2]) VALUES (%3)")
                                    .arg(tabla, f.columnas.join(QStringLiteral("],[")),
                                         QStringList(f.columnas.size(), QStringLiteral("?")).join(QLatin1Char(',')));
            if (sqlite3_prepare_v2(h_, sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK)
                return false;
            sentencias_.insert(clave, s);
        }
        for (int i = 0; i < f.valores.size(); ++i) {
            const QVariant& v = f.valores.at(i);
            switch (v.typeId()) {
            case QMetaType::LongLong:
            case QMetaType::Int: sqlite3_bind_int64(s, i + 1, v.toLongLong()); break;
            case QMetaType::Double: sqlite3_bind_double(s, i + 1, v.toDouble()); break;
            default: {
                const QByteArray t = v.toString().toUtf8();
                sqlite3_bind_text(s, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
            }
        }
        const bool ok = sqlite3_step(s) == SQLITE_DONE;
        sqlite3_reset(s);
        return ok;
    }

private:
    sqlite3* h_;
    QHash<QString, sqlite3_stmt*> sentencias_;
};

QString ClaveComprobante(const Fila& f, const char* tc, const char* suc, const char* nro, const char* letra)
{
    auto v = [&f](const char* c) {
        const int i = f.columnas.indexOf(QString::fromLatin1(c), 0);
        return i < 0 ? QString() : f.valores.at(i).toString().trimmed();
    };
    return v(tc) + QLatin1Char('|') + v(suc) + v(nro) + v(letra);
}

// Replays the engine's rows into `destino`, one transaction per voucher, at the engine's
// synchronous level, page cache and journal folding; vouchers per second, or -1 (and its
// processor seconds).
double Replicar(const QString& origen, const QString& destino, int sincronico, int cache, int pliegue, double* cpu)
{
    double r = -1;
    {
        QSqlDatabase a = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("origen"));
        a.setDatabaseName(origen);
        QSqlDatabase b = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("destino"));
        b.setDatabaseName(destino);
        if (a.open() && b.open() && registrarColaciones(a) && registrarColaciones(b)) {
            const QList<Fila> controles = Filas(a, QStringLiteral("AUX_MV_CTROL_CPTE"), QStringLiteral("id"));
            const QList<Fila> lineas = Filas(a, QStringLiteral("MV_ASIENTOS"), QStringLiteral("ID"));
            const QList<Fila> cabeceras = Filas(a, QStringLiteral("V_MV_CPTE"), QStringLiteral("ID"));
            const QList<Fila> auditoria = Filas(a, QStringLiteral("V_MV_CPTEACCIONES"), QStringLiteral("id"));
            QHash<QString, QList<Fila>> porCpte;
            for (const Fila& f : lineas)
                porCpte[ClaveComprobante(f, "TC", "Sucursal", "Numero", "Letra")] << f;
            QHash<QString, Fila> control;
            for (const Fila& f : controles)
                control.insert(ClaveComprobante(f, "TC", "SUCURSAL", "NUMERO", "LETRA"), f);
            // The same connection settings as the engine's.
            QSqlQuery q(b);
            q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            q.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
            if (sincronico >= 0)
                q.exec(QStringLiteral("PRAGMA synchronous=%1").arg(sincronico));
            if (cache != 0)
                q.exec(QStringLiteral("PRAGMA cache_size=%1").arg(cache));
            if (pliegue > 0)
                q.exec(QStringLiteral("PRAGMA wal_autocheckpoint=%1").arg(pliegue));
            sqlite3* h = Manejador(b);
            Escritor w(h);
            bool ok = cabeceras.size() == auditoria.size() && control.size() == cabeceras.size();
            QElapsedTimer t;
            t.start();
            const double p0 = Procesador();
            for (int i = 0; ok && i < cabeceras.size(); ++i) {
                const Fila& cab = cabeceras.at(i);
                auto v = [&cab](const char* c) { return cab.valores.at(cab.columnas.indexOf(QString::fromLatin1(c))).toString(); };
                const QString id = v("IDCOMPROBANTE");
                const QString clave = v("TC").trimmed() + QLatin1Char('|') + id;
                ok = w.control("BEGIN IMMEDIATE") && w.insertar(QStringLiteral("AUX_MV_CTROL_CPTE"), control.value(clave));
                for (const Fila& l : porCpte.value(clave))
                    ok = ok && w.insertar(QStringLiteral("MV_ASIENTOS"), l);
                ok = ok && w.insertar(QStringLiteral("V_MV_CPTE"), cab)
                     && w.insertar(QStringLiteral("V_MV_CPTEACCIONES"), auditoria.at(i)) && w.control("COMMIT");
                if (!ok)
                    out << "replica: " << QString::fromUtf8(sqlite3_errmsg(h)) << Qt::endl;
            }
            if (ok)
                r = cabeceras.size() / (t.nsecsElapsed() / 1e9);
            *cpu = Procesador() - p0;
        }
        a.close();
        b.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("origen"));
    QSqlDatabase::removeDatabase(QStringLiteral("destino"));
    return r;
}

// The child of figure 3: imports the file and prints its peak resident memory in KB.
int HijoMemoria(const QString& base, const QString& ruta)
{
    qint64 altas = 0;
    if (Importar(base, ruta, &altas) < 0)
        return 1;
    // The peak of this program's own memory (VmHWM): getrusage's maximum also holds what the
    // parent had when it started this process (Linux keeps it across the fork and exec), so
    // after figures 1 and 2 it told the bench's size, not the import's.
    qint64 kb = -1;
    QFile estado(QStringLiteral("/proc/self/status"));
    if (estado.open(QIODevice::ReadOnly)) {
        for (const QByteArray& l : estado.readAll().split('\n'))
            if (l.startsWith("VmHWM:"))
                kb = l.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    if (kb < 0) {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        kb = u.ru_maxrss;
    }
    out << kb << ' ' << altas << Qt::endl;
    return 0;
}

// What a figure ends in: 0 goal met, 2 goal missed, 1 the run failed.
enum { Cumplida = 0, Fallida = 1, NoCumplida = 2 };

// 1 and 2. Engine against the bare writer in folder `d`, each run five times on fresh
//    databases: the best run of each (the least disturbed by other work on the machine) and
//    the spread. The engine's first run gives figure 3's commits.
int Figura12(int numero, const QString& lugar, double meta, const QDir& d, const QString& archivo, int vouchers,
             qint64* confirmaciones)
{
    constexpr int kVeces = 5;
    double vMotor = 0, vBare = 0, peorMotor = 1e18, peorBare = 1e18, cpuMotor = 1e18, cpuBare = 1e18;
    for (int i = 0; i < kVeces; ++i) {
        const QString base = d.filePath(QStringLiteral("motor_%1.db").arg(i));
        const QString bare = d.filePath(QStringLiteral("bare_%1.db").arg(i));
        qint64 altas = 0, commits = 0;
        int sincronico = -1, cache = 0, pliegue = 0;
        double cpuM = 0, cpuB = 0;
        const double s =
            CrearDemo(base) ? Importar(base, archivo, &altas, &cpuM, &commits, &sincronico, &cache, &pliegue) : -1;
        const double b = CrearDemo(bare) && s > 0 ? Replicar(base, bare, sincronico, cache, pliegue, &cpuB) : -1;
        if (s < 0 || b < 0 || altas != vouchers) {
            out << numero << ". engine or bare writer failed (" << altas << " vouchers written)" << Qt::endl;
            return Fallida;
        }
        if (i == 0 && confirmaciones)
            *confirmaciones = commits;
        if (i == 0)
            out << numero << ". " << lugar << " " << d.path() << ", synchronous " << sincronico << ", cache_size "
                << cache << ", wal_autocheckpoint " << pliegue << Qt::endl;
        vMotor = std::max(vMotor, altas / s);
        peorMotor = std::min(peorMotor, altas / s);
        vBare = std::max(vBare, b);
        peorBare = std::min(peorBare, b);
        cpuMotor = std::min(cpuMotor, cpuM);
        cpuBare = std::min(cpuBare, cpuB);
        QFile::remove(base);
        QFile::remove(bare);
    }
    const double ratio = vMotor / vBare;
    out << numero << ". engine " << qRound(vMotor) << " vouchers/s (runs " << qRound(peorMotor) << "-" << qRound(vMotor)
        << "), bare writer " << qRound(vBare) << " vouchers/s (runs " << qRound(peorBare) << "-" << qRound(vBare)
        << "), ratio " << QString::number(ratio, 'f', 2) << " (goal >= " << QString::number(meta, 'f', 2) << ")" << Qt::endl;
    out << "   processor time per voucher: engine " << QString::number(cpuMotor * 1000 / vouchers, 'f', 3)
        << " ms, bare writer " << QString::number(cpuBare * 1000 / vouchers, 'f', 3) << " ms, ratio "
        << QString::number(cpuBare / cpuMotor, 'f', 2) << Qt::endl;
    return ratio >= meta ? Cumplida : NoCumplida;
}

// 3. Commits of the engine's run per booked voucher: each commit is one sync of the journal.
int Figura3(qint64 confirmaciones, int vouchers)
{
    const double porVoucher = double(confirmaciones) / vouchers;
    out << "3. commits (fdatasync) per booked voucher: " << QString::number(porVoucher, 'f', 3) << " (" << confirmaciones
        << " for " << vouchers << "; goal 1.0)" << Qt::endl;
    return porVoucher < 1.005 ? Cumplida : NoCumplida;
}

// 4. Per-voucher cost against the ledger's size.
int Figura4(const QDir& d, const QString& archivo, int vouchers)
{
    // Each ledger is filled once; every run imports into a fresh copy of it, the runs of the
    // two ledgers taking turns (a passing load weighs on both alike); the best run counts.
    constexpr int kVeces = 5;
    double costo[2] = {1e18, 1e18}, cpu[2] = {1e18, 1e18};
    const int filas[2] = {10000, 1000000};
    QString plantilla[2];
    for (int k = 0; k < 2; ++k) {
        plantilla[k] = d.filePath(QStringLiteral("libro_%1.db").arg(filas[k]));
        if (!CrearDemo(plantilla[k]) || !Prellenar(plantilla[k], filas[k])) {
            out << "4. the ledger of " << filas[k] << " lines could not be filled" << Qt::endl;
            return Fallida;
        }
    }
    for (int i = 0; i < kVeces; ++i) {
        for (int k = 0; k < 2; ++k) {
            const QString base = d.filePath(QStringLiteral("corrida_%1.db").arg(filas[k]));
            QFile::remove(base);
            qint64 altas = 0;
            double c = 0;
            const double s = QFile::copy(plantilla[k], base) ? Importar(base, archivo, &altas, &c) : -1;
            QFile::remove(base);
            if (s < 0 || altas != vouchers) {
                out << "4. import on a ledger of " << filas[k] << " lines failed" << Qt::endl;
                return Fallida;
            }
            costo[k] = std::min(costo[k], s * 1000 / vouchers);
            cpu[k] = std::min(cpu[k], c * 1000 / vouchers);
        }
    }
    for (int k = 0; k < 2; ++k) {
        QFile::remove(plantilla[k]);
        out << "4. ledger of " << filas[k] << " lines: " << QString::number(costo[k], 'f', 2)
            << " ms per voucher (processor " << QString::number(cpu[k], 'f', 2) << " ms; best of " << kVeces << ")"
            << Qt::endl;
    }
    const double crece = costo[1] / costo[0];
    out << "4. 1,000,000 vs 10,000 lines: " << QString::number(crece, 'f', 2) << " (goal <= 1.20; processor time "
        << QString::number(cpu[1] / cpu[0], 'f', 2) << ")" << Qt::endl;
    return crece <= 1.2 ? Cumplida : NoCumplida;
}

// 5. Peak memory of a 1,000,000-line file (the vouchers among subtotal lines), in a process
//    of its own.
int Figura5(const QDir& d, int vouchers)
{
    const QString grande = Archivo(d.filePath(QStringLiteral("millon.txt")), vouchers, 1000000 - vouchers - 1);
    const QString base3 = d.filePath(QStringLiteral("memoria.db"));
    QProcess hijo;
    hijo.setStandardErrorFile(QProcess::nullDevice());
    if (CrearDemo(base3))
        hijo.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memoria"), base3, grande});
    if (!hijo.waitForFinished(-1) || hijo.exitCode() != 0) {
        out << "5. the import of the 1,000,000-line file failed" << Qt::endl;
        return Fallida;
    }
    const QStringList r = QString::fromLatin1(hijo.readAllStandardOutput()).split(QLatin1Char(' '));
    const double mb = r.value(0).toDouble() / 1024.0;
    out << "5. 1,000,000-line file (" << r.value(1).trimmed() << " vouchers): peak RSS " << QString::number(mb, 'f', 1)
        << " MB (goal < 100 MB)" << Qt::endl;
    return mb < 100 ? Cumplida : NoCumplida;
}

}  // namespace

int main(int argc, char** argv)
{
    // As the command-line tool starts.
    platform::settleLocalTimeZone();
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("KT_SOURCE_DIR"))
        qputenv("KT_SOURCE_DIR", KT_SOURCE_DIR);
    const QStringList args = app.arguments();
    // The child runs headless, as the command-line tool does (the scripted seam would keep
    // every progress line shown).
    if (args.size() == 4 && args.at(1) == QLatin1String("--memoria"))
        return HijoMemoria(args.at(2), args.at(3));
    platform::ScopedScript guion;

    QTemporaryDir dir(QDir(args.size() > 1 ? args.at(1) : QDir::tempPath()).filePath(QStringLiteral("bench-XXXXXX")));
    const QDir d(dir.path());
    const int vouchers = 3000;
    const QString archivo = Archivo(d.filePath(QStringLiteral("ventas.txt")), vouchers);
    const QString figuras = args.value(2, QStringLiteral("12345"));
    int r = Cumplida;
    qint64 confirmaciones = -1;
    if (figuras.contains(QLatin1Char('1')) || figuras.contains(QLatin1Char('3')))
        r = std::max(r, Figura12(1, QStringLiteral("disk:"), 0.8, d, archivo, vouchers, &confirmaciones));
    if (r != Fallida && figuras.contains(QLatin1Char('2'))) {
        const QString shm = QStringLiteral("/dev/shm");
        if (QFileInfo(shm).isDir() && QFileInfo(shm).isWritable()) {
            QTemporaryDir memoria(QDir(shm).filePath(QStringLiteral("bench-XXXXXX")));
            r = std::max(r, Figura12(2, QStringLiteral("memory:"), 0.6, QDir(memoria.path()), archivo, vouchers, nullptr));
        } else {
            out << "2. no memory-backed folder (/dev/shm)" << Qt::endl;
        }
    }
    if (r != Fallida && confirmaciones >= 0)
        r = std::max(r, Figura3(confirmaciones, vouchers));
    if (r != Fallida && figuras.contains(QLatin1Char('4')))
        r = std::max(r, Figura4(d, archivo, vouchers));
    if (r != Fallida && figuras.contains(QLatin1Char('5')))
        r = std::max(r, Figura5(d, vouchers));
    return r == Fallida ? 1 : r;
}
