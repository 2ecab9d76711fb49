// A 5,000-voucher received list from the tax site imported in create mode and reconciled,
// on a demo database whose ledger holds 100,000 and then 1,000,000 further lines in earlier
// months. Prints vouchers per second and the reconciliation's seconds for each size, and
// the ratio between the sizes beside its goal (at most 2).
//   bench_arca [vouchers]
#include "data/CrearBase.h"
#include "data/DB_Dll.h"
#include "platform/ui/UserInteraction.h"
#include "voucher_import/booking/CuentasPorOmision.h"
#include "voucher_import/run/MotorImportacion.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// The received list (30 columns, ";", UTF-8): October 2025, the demo supplier, distinct numbers.
void EscribirLista(const QString& ruta, int n)
{
    QFile f(ruta);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The list's own titles: the reader knows the layout by them.
    f.write(QStringLiteral("\"Fecha de Emisión\";\"Tipo de Comprobante\";\"Punto de Venta\";\"Número Desde\";\"Número Hasta\";"
                           "\"Cód. Autorización\";\"Tipo Doc. Emisor\";\"Nro. Doc. Emisor\";\"Denominación Emisor\";"
                           "\"Tipo Doc. Receptor\";\"Nro. Doc. Receptor\";\"Tipo Cambio\";\"Moneda\";"
                           "\"Imp. Neto Gravado IVA 0%\";\"IVA 2,5%\";\"Imp. Neto Gravado IVA 2,5%\";\"IVA 5%\";"
                           "\"Imp. Neto Gravado IVA 5%\";\"IVA 10,5%\";\"Imp. Neto Gravado IVA 10,5%\";\"IVA 21%\";"
                           "\"Imp. Neto Gravado IVA 21%\";\"IVA 27%\";\"Imp. Neto Gravado IVA 27%\";"
                           "\"Imp. Neto Gravado Total\";\"Imp. Neto No Gravado\";\"Imp. Op. Exentas\";\"Otros Tributos\";"
                           "\"Total IVA\";\"Imp. Total\"\r\n")
                .toUtf8());
    for (int i = 1; i <= n; ++i) {
        QStringList c(30, QString());
        // The day cycles from 1 to 28, valid in any month: i = 27 gives 28 and i = 28 gives 01.
        c[0] = QStringLiteral("2025-10-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        c[1] = QStringLiteral("1");
        c[2] = QStringLiteral("00002");
        // Equal first and last numbers make the row a single voucher; i = 1 gives 100001.
        c[3] = c[4] = QString::number(100000 + i);
        // Fourteen digits do not fit in an int, hence the LL.
        c[5] = QString::number(76000000000000LL + i);
        c[6] = QStringLiteral("80");
        c[7] = QStringLiteral("30722222229");
        c[8] = QStringLiteral("PROVEEDOR DEMO S.A.");
        c[9] = QStringLiteral("80");
        c[10] = QStringLiteral("30712345671");
        c[11] = QStringLiteral("1");
        c[12] = QStringLiteral("$");
        // The amounts must agree with each other: 21 % of the 1000 net is 210, repeated as the VAT
        // total, and the voucher total is 1210. Columns not set here stay empty but keep their
        // separators.
        c[20] = QStringLiteral("210");
        c[24] = QStringLiteral("1000");
        c[28] = QStringLiteral("210");
        c[29] = QStringLiteral("1210");
        f.write(c.join(QLatin1Char(';')).toUtf8() + "\r\n");
    }
}

// `lineas` ledger lines, three per entry, the first of each a purchase VAT-book line, dated
// from January to September 2025.
bool SembrarLibro(qint64 lineas)
{
    QSqlQuery q(gDB().gCnn->baseQt());
    // i runs from 0 to lineas - 1, and i / 3 is the entry, so its three lines share number, month
    // and day. For i = 30 to 32 the entry is 10: number 900010, month 2, day 2. Only the line with
    // i % 3 = 0 gets the VAT-book values; the others get NULL there. Branch 0009 keeps these
    // vouchers apart from those of the list.
    const QString sql = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %1) "
        "INSERT INTO MV_ASIENTOS (Fecha, MES_OPERATIVO, [NUMERO ASIENTO], CUENTA, Secuencia, [DEBE-HABER], Importe, "
        "Periodo, TC, Sucursal, Numero, Letra, Tipo_Reg, Detalle, Transmision, LIVA_TIPO, LIVA_TOTAL) "
        "SELECT printf('2025-%02d-%02d 00:00:00', 1 + (i / 3) % 9, 1 + (i / 27) % 28), 1 + (i / 3) % 9, 900000 + i / 3, "
        "CASE i % 3 WHEN 0 THEN '211010002' WHEN 1 THEN '511010001' ELSE '113010001' END, 1 + i % 3, "
        "CASE i % 3 WHEN 0 THEN 'H' ELSE 'D' END, 100, 2025, 'FCC', '0009', printf('%08d', i / 3), 'A', '  CO', "
        "'HISTORICO', 1, CASE i % 3 WHEN 0 THEN 'Compras' END, CASE i % 3 WHEN 0 THEN 121 END FROM n");
    // A single arg() call fills only the lowest marker, %1, and leaves printf's %02d and %08d
    // alone. Being one statement, the insert is also one transaction, not one per row.
    if (!q.exec(sql.arg(lineas))) {
        std::fprintf(stderr, "sembrado: %s\n", qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

// `ok` turns true only at the end of a complete run; until then the figures mean nothing.
struct Medida {
    double vouchersPorSegundo = 0, conciliacion = 0;
    bool ok = false;
};

// Builds a database of its own for this ledger size, seeds it, runs the engine once and splits the
// elapsed time into reading and reconciling by the status texts the engine reports.
Medida Medir(const QString& carpeta, qint64 lineas, int vouchers, const QString& lista)
{
    Medida r;
    const QString base = QDir(carpeta).filePath(QStringLiteral("bench_%1.db").arg(lineas));
    QString error;
    const QString db = CarpetaEsquema();
    if (!CrearBaseSqlite(base, {QDir(db).filePath(QStringLiteral("schema.sql")), QDir(db).filePath(QStringLiteral("demo.sql"))},
                         &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return r;
    }
    // gDB is shared by the whole process, so whatever an earlier call left open is released before
    // the new file is set.
    LiberarGDB();
    DB_Dll& g = gDB();
    g.gServidor = QStringLiteral("sqlite");
    g.gDBName = base;
    g.OpenServerADODB(false, 3, QString(), false, false);
    if (!g.gOpenFlag || !SembrarLibro(lineas))
        return r;
    {
        QSqlQuery q(g.gCnn->baseQt());
        // Run after the seeding so that SQLite's planner has statistics for the filled ledger. The
        // block ends the query before the import begins.
        q.exec(QStringLiteral("ANALYZE"));
    }

    OpcionesImportacion o;
    o.tipo = TipoImportacion::ArcaRecibidos;
    o.ruta = lista;
    o.soloComparar = false;
    o.unegocioCombo = QStringLiteral("   1");
    // With no default accounts for this type, the options keep their own initial values.
    if (const auto c = CuentasPorOmision(TipoImportacion::ArcaRecibidos)) {
        o.ctaCompra = c->ctaCompra;
        o.ctaIva = c->ctaIva;
        o.ctaPercIva = c->ctaPercIva;
        o.ctaPercIibb = c->ctaPercIibb;
    }
    MotorImportacion m(o);
    QElapsedTimer reloj;
    // -1 means the moment has not been seen yet.
    qint64 inicioLectura = -1, inicioConciliacion = -1, fin = -1;
    // The phases are recognised by the exact wording of the engine's status texts, so a change of
    // wording there must be made here too. The blank after the 1 keeps "10 de" or "11 de" from
    // matching. The two start times keep their first sighting, while the end keeps its last.
    m.alMostrarEstado = [&](const QString& t, bool) {
        if (inicioLectura < 0 && t.startsWith(QLatin1String("Procesando...1 de")))
            inicioLectura = reloj.elapsed();
        if (inicioConciliacion < 0 && t == QLatin1String("Generando informe"))
            inicioConciliacion = reloj.elapsed();
        if (t == QLatin1String("Finalizado"))
            fin = reloj.elapsed();
    };
    reloj.start();
    const ResultadoImportacion res = m.ControlImportacion();
    if (fin < 0)
        fin = reloj.elapsed();
    // Without the report's start the two phases cannot be told apart, so such a run counts as
    // failed even if the engine finished.
    if (res.fin != FinImportacion::Finalizada || inicioConciliacion < 0) {
        std::fprintf(stderr, "la corrida no termino (%s)\n", qPrintable(res.mensaje));
        return r;
    }
    // If the first voucher's text was never seen, reading is counted from the start of the run,
    // preparation included.
    if (inicioLectura < 0)
        inicioLectura = 0;
    const double lectura = (inicioConciliacion - inicioLectura) / 1000.0;
    // The rate uses the vouchers asked for; those really written are printed beside it. For 5000
    // read between 400 ms and 10,400 ms it is 500 per second. The 1 ms floor avoids dividing by
    // zero.
    r.vouchersPorSegundo = vouchers / qMax(lectura, 0.001);
    r.conciliacion = (fin - inicioConciliacion) / 1000.0;
    std::printf("ledger %8lld lines: %lld vouchers written, %.0f vouchers/s (read loop %.2f s), reconciliation %.2f s\n",
                lineas, res.Altas, r.vouchersPorSegundo, lectura, r.conciliacion);
    // Shows the small ledger's line before the long run on the large one, even when the output
    // goes to a pipe.
    std::fflush(stdout);
    r.ok = true;
    LiberarGDB();
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qputenv("KT_SOURCE_DIR", KT_SOURCE_DIR);
    platform::setUserInteraction(std::make_shared<platform::HeadlessInteraction>());
    const int vouchers = argc > 1 ? QByteArray(argv[1]).toInt() : 5000;
    QTemporaryDir dir;
    const QString lista = dir.filePath(QStringLiteral("recibidos.csv"));
    EscribirLista(lista, vouchers);

    // Both runs read the same list, but each has its own database, so the second does not meet
    // vouchers the first one booked.
    const Medida chica = Medir(dir.path(), 100000, vouchers, lista);
    const Medida grande = Medir(dir.path(), 1000000, vouchers, lista);
    if (!chica.ok || !grande.ok)
        return 1;
    // Both ratios are turned so that above 1 means the large ledger is slower: speed is small over
    // large, seconds are large over small. 500 against 250 vouchers per second gives 2.00, still
    // within the goal.
    const double r1 = chica.vouchersPorSegundo / qMax(grande.vouchersPorSegundo, 0.001);
    const double r2 = grande.conciliacion / qMax(chica.conciliacion, 0.001);
    std::printf("vouchers/s, 100,000 over 1,000,000 lines: %.2fx (goal <= 2x) %s\n", r1, r1 <= 2 ? "ok" : "MISSED");
    std::printf("reconciliation, 1,000,000 over 100,000 lines: %.2fx (goal <= 2x) %s\n", r2, r2 <= 2 ? "ok" : "MISSED");
    // A missed goal is only printed; the exit code is 1 just when a run failed.
    return 0;
}
