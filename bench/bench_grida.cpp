// The alternate paged grid over 100,000 rows: the count, and the first, middle and last
// page at page sizes 50 and 4,000; the print preview of 500 and 4,000 rows of 10 columns
// (the file written, then the document laid out in pages). Milliseconds, each the best of
// three, beside their goals. Not run by ctest.
//
//   bench_grida [folder]      (QT_QPA_PLATFORM=offscreen when there is no display)
#include "BaseDeBench.h"
#include "data/Conexion.h"
#include "data/CrearBase.h"
#include "data/DB_Dll.h"
#include "data/Recordset.h"
#include "grid_variant/QzDbGridA.h"
#include "grid_variant/VistaPrevia.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibSistema.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPageSize>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace {

QTextStream out(stdout);

const int kFilas = 100000;

// Runs f three times and keeps the lowest time, since other load on the machine can only add to
// it: 12, 9 and 10 ms give 9. The work must therefore bear repeating.
double Mejor(const std::function<void()>& f)
{
    double m = 1e18;
    for (int vez = 0; vez < 3; ++vez)
        m = std::min(m, Ms(f));
    return m;
}

// The limit itself counts as within the goal. It serves for milliseconds and for the plain ratio
// in main.
const char* Dentro(double v, double meta)
{
    return v <= meta ? "ok" : "OVER";
}

// Results for one page size. The times are in milliseconds; filasPagina counts the data rows of
// the middle page.
struct Paginas {
    double conteo = 0, primera = 0, medio = 0, ultima = 0;
    double medioDb = 0;  // the middle page's statement alone
    qint64 paginas = 0;
    int filasPagina = 0;
};

// Times the count by itself, then loads one grid and moves it between pages, and last runs the
// middle page's statement without the grid. The gap between medio and medioDb shows roughly what
// the grid adds.
Paginas MedirPaginas(qint64 tamano)
{
    Paginas p;
    p.conteo = Mejor([&] {
        Recordset rs;
        gDB().AbrirRecordset(QStringLiteral("SELECT COUNT(*) FROM (SELECT NUMERO, NOMBRE, FECHA, IMPORTE, MENSAJE, ID "
                                            "FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION =1 ) AS Conteo"),
                             QVariantList{}, rs);
    });
    grid_variant::QzDbGridA g;
    g.resize(1200, 600);
    g.setSql(QStringLiteral("SELECT NUMERO, NOMBRE, FECHA, IMPORTE, MENSAJE, ID FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION =1"));
    g.setPageSize(tamano);
    g.LoadQzDBGrid();
    // The page count is read after the load, and the middle page is worked out from it.
    p.paginas = g.UltimaPagina();
    // Rounds up and never goes below 1: 2,000 pages give 1,000, 25 give 13, and 0 gives 1.
    const qint64 medio = std::max<qint64>(1, (p.paginas + 1) / 2);
    // Each page reached as the user reaches it (the first and last keys, the page list for
    // the middle one), from another page each time.
    auto desde = [&](qint64 otra, const std::function<void()>& ir) {
        double m = 1e18;
        for (int vez = 0; vez < 3; ++vez) {
            // Going to the other page happens outside the timed call, so only the move under test
            // is measured.
            g.CargarPagina(otra);
            m = std::min(m, Ms(ir));
        }
        return m;
    };
    p.ultima = desde(medio, [&] { g.cmdUltimo_Click(); });
    p.primera = desde(medio, [&] { g.cmdPrimero_Click(); });
    // Kept as the last of the three moves, because the next line reads the row count from whatever
    // page the grid then shows.
    p.medio = desde(1, [&] { g.CargarPagina(medio); });
    // Takes off the heading row.
    p.filasPagina = g.MsFlexGrid()->Rows() - 1;
    p.medioDb = Mejor([&] {
        grid::ConsultaPaginada copia = g.consulta();
        const grid::Sentencia s = copia.SentenciaPagina(medio, grid::Movimiento::Salto);
        Recordset rs;
        gDB().AbrirRecordset(s.texto, s.valores, rs);
        // Walks to the end so that the time includes fetching the rows, not just opening the
        // statement.
        while (!rs.Eof())
            rs.MoveNext();
    });
    return p;
}

struct Previa {
    double archivo = 0, paginado = 0;
    int hojas = 0;
};

// Fills a grid by hand, with no query, then times writing the preview file apart from laying it
// out.
Previa MedirPrevia(int filas)
{
    grid_variant::QzDbGridA g;
    grid::MsFlexGrid& m = *g.MsFlexGrid();
    // Row 0 holds the headings and column 0 is left unfilled, hence one more of each than the data
    // needs.
    m.setCols(11);
    m.setRows(filas + 1);
    for (int c = 1; c <= 10; ++c)
        m.setTextMatrix(0, c, QStringLiteral("Columna %1").arg(c));
    for (int r = 1; r <= filas; ++r) {
        // Columns 3, 6 and 9 get numbers and the others text: row 2 has "Cliente 2 & Co" in column
        // 1 and "25.00" in column 3.
        for (int c = 1; c <= 10; ++c)
            m.setTextMatrix(r, c, c % 3 ? QStringLiteral("Cliente %1 & Co").arg(r * c) : QString::number(r * 12.5, 'f', 2));
        // Every second row is shaded, so the preview also carries cell colours.
        if (r % 2 == 0)
            for (int c = 1; c <= 10; ++c)
                m.pintar(r, c, QColor(240, 240, 240));
    }
    Previa p;
    QString ruta;
    // Must run before the layout step, which loads the file whose path is left in ruta.
    p.archivo = Mejor([&] { ruta = grid_variant::EscribirPrevia(m); });
    p.paginado = Mejor([&] {
        // A new document in each pass, so no pass profits from an earlier layout.
        QTextDocument doc;
        grid_variant::CargarDocumento(doc, ruta);
        doc.setPageSize(QPageSize(QPageSize::A4).size(QPageSize::Point));
        // Asking for the page count makes Qt finish the whole layout; without this call the time
        // would leave out most of the work.
        p.hojas = doc.documentLayout()->pageCount();
    });
    return p;
}

}  // namespace

// Returns 0 when all goals are met, 1 when the database can't be prepared or opened, and 2 when a
// goal is missed.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::ScopedScript guion;  // no dialog waits for a person
    QTemporaryDir tmp;
    // With a folder argument grida.db stays there after the run; otherwise it goes away with tmp.
    const QString carpeta = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    const QString archivo = QDir(carpeta).filePath(QStringLiteral("grida.db"));
    QString error;
    if (!CrearBaseDemo(archivo, &error)) {
        out << "base: " << error << Qt::endl;
        return 1;
    }
    if (!LlenarControl(archivo, kFilas, 1, QStringLiteral("ERROR"), QStringLiteral("CORRECTO"), out))
        return 1;
    if (!AbrirGDB(archivo)) {
        out << "no connection" << Qt::endl;
        return 1;
    }
    LibSistema::EstablecerBaseTemporal(carpeta);

    out << kFilas << " rows" << Qt::endl;
    out << "page size  pages   count   first  middle    last  rows  (ms)" << Qt::endl;
    bool bien = true;
    for (const qint64 tamano : {qint64(50), qint64(4000)}) {
        const Paginas p = MedirPaginas(tamano);
        const double meta = tamano == 50 ? 500 : 3000;
        // The slowest of the three pages decides; the count and the bare statement are printed but
        // not judged.
        const double peor = std::max({p.primera, p.medio, p.ultima});
        // Each arg call fills the lowest marker left, so the calls must keep the order of the
        // numbers, up to %10.
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7   goal: every page under %8 ms  %9  (middle page statement alone: %10 ms)")
                   .arg(tamano, -10)
                   .arg(p.paginas, 6)
                   .arg(p.conteo, 7, 'f', 1)
                   .arg(p.primera, 7, 'f', 1)
                   .arg(p.medio, 7, 'f', 1)
                   .arg(p.ultima, 7, 'f', 1)
                   .arg(p.filasPagina, 5)
                   .arg(meta, 0, 'f', 0)
                   .arg(Dentro(peor, meta))
                   .arg(p.medioDb, 0, 'f', 1)
            << Qt::endl;
        // One miss keeps bien false to the end, yet the run goes on so that every figure is
        // printed.
        bien = bien && peor <= meta;
    }

    out << Qt::endl << "preview, 10 columns: rows    file  layout   total  pages  (ms)" << Qt::endl;
    const Previa chica = MedirPrevia(500);
    const Previa grande = MedirPrevia(4000);
    for (const auto& [filas, p] : {std::pair<int, Previa>{500, chica}, std::pair<int, Previa>{4000, grande}})
        out << QStringLiteral("                     %1 %2 %3 %4 %5")
                   .arg(filas, 4)
                   .arg(p.archivo, 7, 'f', 1)
                   .arg(p.paginado, 7, 'f', 1)
                   .arg(p.archivo + p.paginado, 7, 'f', 1)
                   .arg(p.hojas, 6)
            << Qt::endl;
    const double total = grande.archivo + grande.paginado;
    // There are eight times as many rows, so linear growth gives about 8x, and 12x leaves half as
    // much again: 100 ms for the small one allows 1,200 ms. The lower bound avoids dividing by
    // zero.
    const double razon = total / std::max(1e-3, chica.archivo + chica.paginado);
    out << QStringLiteral("  4,000 rows: %1 ms  (goal < 15000 ms)  %2").arg(total, 0, 'f', 1).arg(Dentro(total, 15000))
        << Qt::endl;
    out << QStringLiteral("  4,000 against 500 rows: %1x  (goal <= 12x)  %2").arg(razon, 0, 'f', 2).arg(Dentro(razon, 12))
        << Qt::endl;
    bien = bien && total <= 15000 && razon <= 12;
    // Cleared before main returns, since tmp deletes its folder on the way out.
    LibSistema::EstablecerBaseTemporal(QString());
    LiberarGDB();
    return bien ? 0 : 2;
}
