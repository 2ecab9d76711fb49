// The master-data imports as the data grows: 10,000 customer lines into a demo database
// holding 2,000 and then 200,000 customer accounts, and 10,000 article lines into 1,000 and
// then 100,000 articles. Prints lines per second for each size and the ratio between the
// sizes beside its goal (the large database at least half as fast as the small: at most 2).
// The databases are not analyzed, as the program never analyzes its own.
//   bench_maestros [lines]
#include "data/CrearBase.h"
#include "data/DB_Dll.h"
#include "masterdata_import/ImportacionArticulos.h"
#include "masterdata_import/ImportacionCliProv.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibSistema.h"
#include "startup/Globales.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

namespace {

// Times the customer and article imports against a small and a large table and compares the two
// speeds. For each size, Clientes or Articulos creates a fresh SQLite database, seeds it with one
// recursive INSERT per table, writes a tab-separated file whose lines partly match the seeded
// rows, and lets Correr time the import from its progress texts. The seeding and the file writers
// must agree on kPrimerCodigo and on the document format, or the lines meant as updates would
// match nothing. All of it works on the global gDB() connection, so the sizes run one after
// another. A speed of 0 means failure.
constexpr int kPrimerCodigo = 100000;  // seeded codes run from here, all of one width

// Customers: half the lines name an existing account by its document (updated), half a
// document nobody has (a new account numbered after the last one). Provinces by name.
void EscribirClientes(const QString& ruta, int lineas, int existentes)
{
    QFile f(ruta);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write("Codigo\tRazon Social\tIVA\r\n");
    for (int i = 0; i < lineas; ++i) {
        QStringList c(23, QString());
        c[0] = QStringLiteral("0");
        c[1] = QStringLiteral("CLIENTE %1").arg(i);
        c[2] = QStringLiteral("1");
        c[4] = QStringLiteral("80");
        c[5] = i % 2 == 0 ? QStringLiteral("30%1").arg(qint64(i * 7919LL % existentes), 9, 10, QLatin1Char('0'))
                          : QStringLiteral("27%1").arg(qint64(500000000 + i), 9, 10, QLatin1Char('0'));
        c[6] = QStringLiteral("CALLE %1").arg(i % 300);
        c[7] = QString::number(i % 2000);
        c[8] = QStringLiteral("1824");
        c[10] = QStringLiteral("LANUS");
        c[11] = i % 3 == 0 ? QStringLiteral("BUENOS AIRES") : QStringLiteral("1");
        c[12] = QStringLiteral("1");
        c[13] = QStringLiteral("cliente%1@example.com").arg(i);
        c[15] = QStringLiteral("CONTACTO %1").arg(i);
        c[18] = QStringLiteral("importado");
        c[21] = QStringLiteral("Z%1").arg(i % 10);
        f.write(c.join(QLatin1Char('\t')).toUtf8() + "\r\n");
    }
}

// Articles: 40% update a seeded code, 40% create a new code, 20% have no code (looked up by
// description, else numbered after the greatest). Rubros and units by description.
void EscribirArticulos(const QString& ruta, int lineas, int existentes)
{
    QFile f(ruta);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write("Codigo\tDescripcion\r\n");
    for (int i = 0; i < lineas; ++i) {
        QStringList c(16, QString());
        switch (i % 5) {
        case 0:
        case 1: c[0] = QString::number(kPrimerCodigo + qint64(i * 7919LL % existentes)); break;
        case 2:
        case 3: c[0] = QStringLiteral("N%1").arg(i); break;
        default: break;
        }
        c[1] = QStringLiteral("ARTICULO IMPORTADO %1").arg(i);
        c[2] = QStringLiteral("PRV-%1").arg(i);
        c[3] = QStringLiteral("RUBRO %1").arg(i % 20);
        c[4] = QStringLiteral("%1.25").arg(10 + i % 500);
        c[6] = i % 2 ? QStringLiteral("KILOGRAMO") : QStringLiteral("UNIDAD");
        c[7] = QStringLiteral("%1.50").arg(20 + i % 500);
        c[8] = QStringLiteral("1");
        c[9] = QStringLiteral("779%1").arg(i, 8, 10, QLatin1Char('0'));
        c[10] = QStringLiteral("21");
        c[15] = QStringLiteral("17/05/2024");
        f.write(c.join(QLatin1Char('\t')).toUtf8() + "\r\n");
    }
}

// Runs on the connection that AbrirBase opened, so it must come after it. The database's own
// message goes to stderr, as the callers only pass on false.
bool Sembrar(const QString& sql)
{
    QSqlQuery q(gDB().gCnn->baseQt());
    if (!q.exec(sql)) {
        std::fprintf(stderr, "sembrado: %s\n", qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

// Account i gets the code 11201 followed by 100000 + i and the document 30 followed by i in nine
// digits, the same i in both tables, so that each account has its additional data. The series
// yields 0 to n - 1; its first row does not depend on n, so n = 0 would still insert one.
bool SembrarCuentas(int n)
{
    const QString serie = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %1) ")
                              .arg(n);
    // The WITH clause belongs to a single statement, hence the same prefix on both. Each arg()
    // binds to its own literal before the + joins them, and it replaces just the lowest-numbered
    // marker: %1 is filled and the %09d of printf stays for SQLite.
    return Sembrar(serie
                   + QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DV, DESCRIPCION, TITULO, AJUSTE, INDICE, BLOQUEO, "
                                    "Libro_Iva_Compras, Libro_Iva_Ventas, Bienes, Dada_De_Baja, TipoVista, PideVencimiento, "
                                    "CajaYBanco, Moneda, NoPideDatosTarjeta, Terceros, usaCCostos) "
                                    "SELECT '11201' || (%1 + i), '0', 'CUENTA ' || i, 0, 0, '0', 0, 0, 1, 0, 0, 'CL', 1, "
                                    "0, '   1', 0, 0, 0 FROM n")
                         .arg(kPrimerCodigo))
           && Sembrar(serie
                      + QStringLiteral("INSERT INTO MA_CUENTASADIC (CODIGO, CONTACTO, CALLE, NUMERO, CPOSTAL, LOCALIDAD, "
                                       "PROVINCIA, PAIS, DOCUMENTO_TIPO, NUMERO_DOCUMENTO, IVA, idCond_Cpra_Vta, Clase, "
                                       "IdVendedor, IdMotivoVta, IdMotivoCpra) "
                                       "SELECT '11201' || (%1 + i), 'C', 'CALLE', '1', '1000', 'CABA', '   1', '   1', "
                                       "'  80', printf('30%09d', i), '   1', '   1', 1, '   1', '   1', '   1' FROM n")
                            .arg(kPrimerCodigo));
}

bool SembrarArticulos(int n)
{
    // The first arg() fills %1 and the second %2. Qt would also take the %25 of printf('%25d') for
    // a marker, but it is higher than those two and so survives; a third arg() would overwrite it.
    // The codes are stored right-aligned in 25 characters, while the import file carries them
    // without padding.
    return Sembrar(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %1) "
                                  "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, codigobarra, IDUNIDAD, UsaSerie, "
                                  "UsaLote, Exento, Suspendido, Moneda, Costo, Precio1, TasaIVa, CodigoArtProveedor) "
                                  "SELECT printf('%25d', %2 + i), 'ARTICULO ' || i, printf('%25d', 7000000 + i), '  UD', "
                                  "0, 0, 0, 0, '   1', 10, 20, 21, printf('P%d', i) FROM n")
                       .arg(n)
                       .arg(kPrimerCodigo));
}

// Creates the database from schema.sql and demo.sql, in that order because the demo rows need the
// tables, and leaves it open as the global connection. False means that it was not created or not
// opened.
bool AbrirBase(const QString& carpeta, const QString& nombre)
{
    const QString base = QDir(carpeta).filePath(nombre);
    QString error;
    const QString db = CarpetaEsquema();
    if (!CrearBaseSqlite(base, {QDir(db).filePath(QStringLiteral("schema.sql")), QDir(db).filePath(QStringLiteral("demo.sql"))},
                         &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    // Let go of the previous size's connection before gDB() is asked for again; the reference g is
    // taken after this. Server and file name are set before the open call, which does not receive
    // them.
    LiberarGDB();
    DB_Dll& g = gDB();
    g.gServidor = QStringLiteral("sqlite");
    g.gDBName = base;
    g.OpenServerADODB(false, 3, QString(), false, false);
    g.gEsAdmin = true;
    return g.gOpenFlag;
}

// Lines per second of one run of `imp` over `archivo`, timed from the first line's progress
// text to "Finalizado"; 0 when the run did not finish.
double Correr(ImportacionMaestros& imp, const QString& archivo, int lineas, const char* que, int existentes)
{
    QElapsedTimer reloj;
    // -1 stands for a text not seen yet: the first one starting with Procesando fixes the start
    // and later ones leave it, while a missing Finalizado makes the run count as failed.
    qint64 inicio = -1, fin = -1;
    std::clock_t cpuInicio = 0, cpuFin = 0;
    imp.setProgreso([&](const QString& t) {
        if (inicio < 0 && t.startsWith(QLatin1String("Procesando..."))) {
            inicio = reloj.elapsed();
            cpuInicio = std::clock();
        }
        if (t == QLatin1String("Finalizado")) {
            fin = reloj.elapsed();
            cpuFin = std::clock();
        }
    });
    reloj.start();
    if (!imp.Importar(archivo) || fin < 0) {
        std::fprintf(stderr, "%s: la corrida no termino\n", que);
        return 0;
    }
    // Without a Procesando text the time counts from the call itself. The floor of one millisecond
    // below keeps a tiny file from dividing by zero; 10,000 lines in 2.5 s give 4,000 lines/s.
    const double seg = (fin - qMax<qint64>(inicio, 0)) / 1000.0;
    const double porSegundo = lineas / qMax(seg, 0.001);
    // The processor time too: on a busy machine the wall clock also holds other programs'
    // turns and disk waits.
    const double cpu = double(cpuFin - cpuInicio) / CLOCKS_PER_SEC;
    std::printf("%-9s into %7d existing: %d lines in %.2f s (%.2f s processor), %.0f lines/s%s\n", que, existentes,
                lineas, seg, cpu, porSegundo, imp.HuboErrores() ? " (error file written: check it)" : "");
    std::fflush(stdout);
    return porSegundo;
}

// The row count is part of both file names, so the two sizes share the folder without touching
// each other's database. Seeding and writing the file happen before Correr and stay out of the
// time.
double Clientes(const QString& carpeta, int existentes, int lineas)
{
    if (!AbrirBase(carpeta, QStringLiteral("clientes_%1.db").arg(existentes)) || !SembrarCuentas(existentes))
        return 0;
    const QString archivo = QDir(carpeta).filePath(QStringLiteral("clientes_%1.txt").arg(existentes));
    EscribirClientes(archivo, lineas, existentes);
    ImportacionCliProv imp;
    // The options are supplied here in code; 11201 is the prefix that SembrarCuentas puts on its
    // account codes.
    imp.setLeerOpciones([] { return ImportacionCliProv::Opciones{false, QStringLiteral("11201"), QStringLiteral("21101")}; });
    const double r = Correr(imp, archivo, lineas, "customers", existentes);
    LiberarGDB();
    return r;
}

double Articulos(const QString& carpeta, int existentes, int lineas)
{
    if (!AbrirBase(carpeta, QStringLiteral("articulos_%1.db").arg(existentes)) || !SembrarArticulos(existentes))
        return 0;
    const QString archivo = QDir(carpeta).filePath(QStringLiteral("articulos_%1.txt").arg(existentes));
    EscribirArticulos(archivo, lineas, existentes);
    ImportacionArticulos imp;
    const double r = Correr(imp, archivo, lineas, "articles", existentes);
    LiberarGDB();
    return r;
}

// The ratio is small over large, so 8,000 against 5,000 lines/s prints 1.60x and ok. False means
// that a run gave no figure; a missed goal changes the printed word and not the result.
bool Comparar(const char* que, double chica, double grande, const char* tamanos)
{
    if (chica <= 0 || grande <= 0)
        return false;
    const double r = chica / grande;
    std::printf("%s lines/s, %s: %.2fx slower (goal <= 2x) %s\n", que, tamanos, r, r <= 2 ? "ok" : "MISSED");
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qputenv("KT_SOURCE_DIR", KT_SOURCE_DIR);
    platform::setUserInteraction(std::make_shared<platform::HeadlessInteraction>());
    const int lineas = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    QTemporaryDir dir;
    LibSistema::EstablecerBaseTemporal(dir.path());
    gAsignaLoteING = gAsignaLoteINGOP = false;

    // KT_BENCH_SOLO=articulos or clientes runs only that kind (for profiling one path).
    const QByteArray solo = qgetenv("KT_BENCH_SOLO");
    const bool clientes = solo.isEmpty() || solo == "clientes";
    const bool articulos = solo.isEmpty() || solo == "articulos";
    const double c1 = clientes ? Clientes(dir.path(), 2000, lineas) : 0;
    const double c2 = clientes ? Clientes(dir.path(), 200000, lineas) : 0;
    const double a1 = articulos ? Articulos(dir.path(), 1000, lineas) : 0;
    const double a2 = articulos ? Articulos(dir.path(), 100000, lineas) : 0;
    // The single & evaluates both sides, so the article line is printed even when the customer
    // comparison returned false; && would skip it.
    const bool ok = Comparar("customers", c1, c2, "200,000 over 2,000 accounts")
                    & Comparar("articles", a1, a2, "100,000 over 1,000 articles");
    LibSistema::EstablecerBaseTemporal(QString());
    return ok ? 0 : 1;
}
