// A 20,000-line hotel-system cash export imported into demo databases whose ledger already
// holds 100,000 and 1,000,000 lines (on other dates): lines per second of the movement lookup
// (the duplicate test of every line of the file) and of the whole import, and how they hold
// up between the two ledger sizes. Run by hand: bench_pxsol_caja [lines of the export].
#include "data/Conexion.h"
#include "data/CrearBase.h"
#include "data/DB_Dll.h"
#include "platform/ui/UserInteraction.h"
#include "voucher_import/readers/LectorPxSolCaja.h"
#include "voucher_import/run/MotorImportacion.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// Measures how the cash import slows down as the ledger grows. For each ledger size Medir creates
// a database, Prellenar fills its ledger through a connection of its own, and Exportacion writes
// the same export file again. The movement lookup is then timed alone, followed by the whole
// import. That order matters: the import writes vouchers for the same movements, so a lookup after
// it would meet a different ledger. Main divides the speeds of the large ledger by those of the
// small one, and both ratios must reach 0.5 for exit code 0.
QTextStream out(stdout);

const char* kCabecera =
    "ID de Cuenta|Fecha|Descripcion|Reserva|Cargos|Creditos|Saldo|Tipo de cambio|Moneda Original de la Cuenta";

QString Exportacion(const QString& carpeta, int lineas)
{
    const QString ruta = QDir(carpeta).filePath(QStringLiteral("caja.txt"));
    QFile f(ruta);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray b = QByteArray(kCabecera) + "\r\n";
    const char* cuentas[] = {"27563", "85808", "40001", "27563"};
    for (int i = 0; i < lineas; ++i) {
        const int dia = 1 + i % 31;
        const QString desc = i % 10 == 0 ? QStringLiteral("Cobro echeq %1").arg(900000 + i)
                                         : QStringLiteral("Pago reserva %1 huesped %2").arg(i).arg(i * 7 % 1000);
        b += QStringLiteral("%1|%2/03/2024|%3|%4|0|%5.%6|%7|1|ARS\r\n")
                 .arg(QString::fromLatin1(cuentas[i % 4]))
                 .arg(dia, 2, 10, QLatin1Char('0'))
                 .arg(desc)
                 .arg(50000 + i)
                 .arg(100 + i % 900)
                 .arg(i % 100, 2, 10, QLatin1Char('0'))
                 .arg(i * 3)
                 .toUtf8();
    }
    b += "Total||||0|0|||\r\n";
    f.write(b);
    return ruta;
}

// Ledger lines of cash entries on the same accounts, every one on a date of 2023: loaded in
// one statement with the table's indexes and checks set aside, then put back.
bool Prellenar(const QString& archivo, int filas)
{
    // A named connection apart from the global one, closed again before Medir opens the file
    // through gDB(). Collations belong to a connection in SQLite, so they are registered here
    // after opening.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("prellenado"));
    db.setDatabaseName(archivo);
    bool ok = db.open() && registrarColaciones(db);
    if (ok) {
        QSqlQuery q(db);
        // Set before the transaction begins, because SQLite does not change to or from WAL inside
        // one.
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        QStringList volver;
        // Indexes that SQLite makes for UNIQUE or PRIMARY KEY have no sql text and cannot be
        // dropped, so the query leaves them out. The names and texts are copied to lists first,
        // since the same q runs the DROP statements.
        q.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE tbl_name = 'MV_ASIENTOS' "
                              "AND type IN ('index', 'trigger') AND sql IS NOT NULL"));
        QStringList quitar;
        while (q.next()) {
            quitar << q.value(0).toString();
            volver << q.value(1).toString();
        }
        // Dropping, filling and rebuilding form one transaction: if a step fails, ok stays false,
        // the commit is skipped and closing the connection rolls everything back.
        db.transaction();
        // The list does not keep whether a name is an index or a trigger; with IF EXISTS the
        // statement of the other kind does nothing.
        for (const QString& n : quitar) {
            ok = ok && (q.exec(QStringLiteral("DROP INDEX IF EXISTS [%1]").arg(n))
                        && q.exec(QStringLiteral("DROP TRIGGER IF EXISTS [%1]").arg(n)));
        }
        // The row count is joined with + because arg() would take the %02d and %08d of printf for
        // its own markers. Two consecutive rows make one entry, i / 2: rows 10 and 11 are entry 5,
        // a credit on 112010001 and a debit on 21205 (5 % 4 = 1), both for 105. All dates fall in
        // 2023 while the export is of March 2024, so the filler adds bulk without matching a line
        // of the file.
        ok = ok && q.exec(QString(
            "INSERT INTO MV_ASIENTOS (Fecha, MES_OPERATIVO, [NUMERO ASIENTO], CUENTA, Secuencia, CabImporte, "
            "FechaSubdiario, [DEBE-HABER], Importe, Periodo, TC, Sucursal, Numero, Letra, Tipo_Reg, Detalle, Moneda, "
            "Cotizacion, NroCAI, Cpte_Origen, IdCajas, UNegocio, USUARIO_LOGEADO, Transmision) "
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " + QString::number(filas) + ") "
            "SELECT printf('2023-%02d-%02d 00:00:00', 1 + i % 12, 1 + i % 28), 1 + i % 12, i / 2, "
            "CASE WHEN i % 2 = 0 THEN '112010001' ELSE "
            "  CASE (i / 2) % 4 WHEN 0 THEN '111010001' WHEN 1 THEN '21205' WHEN 2 THEN '111010003' "
            "  ELSE '111010002' END END, "
            "1 + i % 2, 100 + (i / 2) % 1000, printf('2023-%02d-%02d 00:00:00', 1 + i % 12, 1 + i % 28), "
            "CASE WHEN i % 2 = 0 THEN 'H' ELSE 'D' END, 100 + (i / 2) % 1000, 2023, 'CJA', '0001', "
            "printf('%08d', i / 2), 'X', '    ', 'Pago reserva ' || (i / 2) || ' huesped ' || ((i / 2) % 1000), "
            "'   1', 1, CAST((i / 2) % 5000 AS TEXT), CAST(i / 2 AS TEXT), '   1', '   1', 'IMPORTACION', 1 FROM n"));
        for (const QString& sql : volver)
            ok = ok && q.exec(sql);
        ok = ok && db.commit();
        if (!ok)
            out << "prellenado: " << q.lastError().text() << Qt::endl;
    }
    db.close();
    // removeDatabase wants no handle left on the connection: q ended with its block above, and
    // this assignment drops the last copy.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("prellenado"));
    return ok;
}

struct Cifras {
    double conteo = 0;      // lines/s of the movement lookup
    double importacion = 0; // lines/s of the whole run
    // Vouchers written by the whole run, printed beside the speeds.
    qint64 altas = 0;
};

bool Medir(const QString& carpeta, int filasLibro, int lineas, Cifras& c)
{
    const QString archivo = QDir(carpeta).filePath(QStringLiteral("libro_%1.db").arg(filasLibro));
    const QString esquema = CarpetaEsquema();
    QString error;
    if (!CrearBaseSqlite(archivo, {QDir(esquema).filePath(QStringLiteral("schema.sql")),
                                   QDir(esquema).filePath(QStringLiteral("demo.sql"))},
                         &error)) {
        out << "base: " << error << Qt::endl;
        return false;
    }
    if (!Prellenar(archivo, filasLibro))
        return false;
    LiberarGDB();
    DB_Dll& g = gDB();
    g.gServidor = QStringLiteral("sqlite");
    g.gDBName = archivo;
    g.OpenServerADODB(false, 3, QString(), false, false);
    g.gEsAdmin = true;
    if (!g.gOpenFlag)
        return false;
    const QString ruta = Exportacion(carpeta, lineas);

    OpcionesImportacion o;
    o.tipo = TipoImportacion::PxSolCaja;
    o.ruta = ruta;
    o.soloComparar = false;
    o.ctaCompra = QStringLiteral("411010001");
    o.ctaIva = QStringLiteral("213010001");

    // The movement lookup alone, for every movement of the file as the run reads it.
    {
        MotorImportacion m(o);
        // LeerLinea is called here without ControlImportacion, so the state of the run is set by
        // hand, the line number included.
        m.Estado().Tipo = TipoImportacion::PxSolCaja;
        // A line the reader refuses gets its control row, which names a run.
        m.Estado().NroTransmision = QStringLiteral("0");
        LectorPxSolCaja lector;
        QFile f(ruta);
        f.open(QIODevice::ReadOnly);
        const QStringList todas = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QList<CpteImportado> movimientos;
        for (int i = 0; i < todas.size(); ++i) {
            m.Estado().Linea = i + 1;
            if (m.LeerLinea(lector, todas.at(i)))
                movimientos << m.Cpte();
        }
        if (movimientos.size() + 1 < todas.size())
            out << (todas.size() - 1 - movimientos.size()) << " lines refused by the reader" << Qt::endl;
        // The clock starts once the movements are all in memory, so reading and parsing stay out
        // of the lookup's figure.
        QElapsedTimer t;
        t.start();
        // Inside the loop c is a movement and hides the Cifras parameter, which is c again after
        // it. The answers are dropped, as only the time counts.
        for (const CpteImportado& c : std::as_const(movimientos))
            MotorImportacion::MovimientosRegistrados(c.CuentaContrapartida, c.Fecha,
                                                     MotorImportacion::DetalleMovimiento(c.Razon, c.Cuenta), c.TC, c.Total,
                                                     c.Reserva, c.EsDevolucion, c.CodigoMoneda, c.Cotizacion);
        c.conteo = todas.size() / (t.nsecsElapsed() / 1e9);
    }
    // The whole run: count pass, read loop, a voucher per line.
    MotorImportacion m(o);
    QElapsedTimer t;
    t.start();
    const ResultadoImportacion r = m.ControlImportacion();
    c.importacion = r.TotalLineas / (t.nsecsElapsed() / 1e9);
    c.altas = r.Altas;
    LiberarGDB();
    return r.fin == FinImportacion::Finalizada;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("KT_SOURCE_DIR"))
        qputenv("KT_SOURCE_DIR", KT_SOURCE_DIR);
    const int lineas = argc > 1 ? QByteArray(argv[1]).toInt() : 20000;
    platform::ScopedScript guion;
    QTemporaryDir dir;
    Cifras chico, grande;
    out << "cash export of " << lineas << " lines" << Qt::endl;
    // The pointers let Medir fill chico and grande themselves, which are compared after the loop.
    // A failed size ends the program before any ratio is formed.
    for (auto [filas, c] : {std::pair<int, Cifras*>{100000, &chico}, {1000000, &grande}}) {
        if (!Medir(dir.path(), filas, lineas, *c)) {
            out << "run against " << filas << " ledger lines failed" << Qt::endl;
            return 1;
        }
        out << "ledger " << filas << " lines: movement lookup " << qRound(c->conteo) << " lines/s, import "
            << qRound(c->importacion) << " lines/s (" << c->altas << " vouchers written)" << Qt::endl;
    }
    // Large over small: 3,000 against 4,000 lines/s gives 0.75, and 0.50 means half the speed on a
    // ledger ten times as long.
    const double rConteo = grande.conteo / chico.conteo;
    const double rImporte = grande.importacion / chico.importacion;
    out << "lookup     1,000,000 vs 100,000: " << QString::number(rConteo, 'f', 2) << " (goal >= 0.50, within 2x)"
        << Qt::endl;
    out << "import     1,000,000 vs 100,000: " << QString::number(rImporte, 'f', 2) << " (goal >= 0.50, within 2x)"
        << Qt::endl;
    return rConteo >= 0.5 && rImporte >= 0.5 ? 0 : 1;
}
