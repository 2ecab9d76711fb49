// The run viewer's paging against the size of the run: runs of 10,000, 100,000 and
// 1,000,000 control rows in one embedded database. Per run: the count, Cargar and the peak
// resident memory after a walk through it. Then, at 10,000 and at 1,000,000 rows, for every column the viewer lets
// the user sort, both ways: the sort itself, next into the middle page, previous out of it,
// last (compared per row: the last page of 10,000 rows holds half a page), first from there
// and a jump from the first page to the middle one through the page box; and each of the
// viewer's six filters (compared per row of the first page it shows). Every figure is the
// best of two, in milliseconds, each move at 1,000,000 rows against the same move at 10,000
// made just before it (goal: within 2x; a difference under 5 ms is noise). Not run by ctest.
//
//   visor_paginado [folder]      (QT_QPA_PLATFORM=offscreen when there is no display)
#include "BaseDeBench.h"
#include "data/Conexion.h"
#include "data/CrearBase.h"
#include "data/DB_Dll.h"
#include "data/Recordset.h"
#include "grid/QzDbGrid.h"
#include "platform/ui/UserInteraction.h"
#include "wizard/FrmControl.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

QTextStream out(stdout);

const char* const kColumnas[] = {"TC", "SUCURSAL", "NUMERO", "LETRA", "IMPORTE", "CUENTA",
                                 "FECHA", "TRANSMISION", "MENSAJE", "NOMBRE", "id"};
constexpr int kNumColumnas = int(sizeof(kColumnas) / sizeof(kColumnas[0]));
const char* const kMovidas[] = {"sort", "next", "prev", "first", "last", "jump"};
constexpr int kNumMovidas = 6;
const char* const kFiltros[] = {"Ver todos", "errores", "correctos", "Solo Altas", "ARCHIVO:SI Sistema:NO",
                                "ARCHIVO:NO Sistema:SI"};

long RssMaxKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

double Mejor(const std::function<void()>& f)
{
    double m = 1e18;
    for (int vez = 0; vez < 2; ++vez)
        m = std::min(m, Ms(f));
    return m;
}

// A page of 4000 rows takes a few milliseconds whatever the run: noise under 5 ms is not
// counted against the bar.
bool Dentro(double grande, double chico)
{
    return grande <= std::max(2 * chico, chico + 5.0);
}

struct Movidas {
    double v[kNumMovidas] = {};
    qint64 filasUltima = 0;
};

struct Corrida {
    qint64 filas = 0;
    double conteo = 0, cargar = 0;
    long rssKiB = 0;
};

// The figures of one run for the comparison.
struct Medidas {
    Movidas columnas[kNumColumnas][2];
    double filtros[6] = {};
    qint64 filasFiltro[6] = {};
    double conteoFiltro[6] = {};  // the filter's count statement alone
    double siguienteDb[2] = {};  // next on the date, the page statement alone: ascending, descending (toward the Nulls)
};

// Sorts on `columna` as a user does (a cell of it current, then the sort image) and moves
// through the pages.
Movidas MedirColumna(grid::QzDbGrid& g, const QString& columna, bool desc)
{
    Movidas m;
    g.cmdPrimero_Click();
    g.MsFlexGrid()->setRow(1);
    g.MsFlexGrid()->setCol(g.IndexColGrid(columna));
    m.v[0] = Ms([&] { desc ? g.ImgOrdenDesc_Click() : g.ImgOrdenAsc_Click(); });
    const qint64 medio = std::max<qint64>(2, (g.UltimaPagina() + 1) / 2);
    m.filasUltima = g.TotalRegistros() - (g.UltimaPagina() - 1) * g.consulta().PageSize;
    for (int i = 1; i < kNumMovidas; ++i)
        m.v[i] = 1e18;
    for (int vez = 0; vez < 2; ++vez) {
        g.CargarPagina(medio - 1);
        m.v[1] = std::min(m.v[1], Ms([&] { g.cmdSiguiente_Click(); }));
        m.v[2] = std::min(m.v[2], Ms([&] { g.cmdAnterior_Click(); }));
        m.v[4] = std::min(m.v[4], Ms([&] { g.cmdUltimo_Click(); }));
        m.v[3] = std::min(m.v[3], Ms([&] { g.cmdPrimero_Click(); }));
        m.v[5] = std::min(m.v[5], Ms([&] { g.cboPagSelect()->setCurrentIndex(int(medio - 1)); }));
    }
    return m;
}

// The page statement of "next" alone, from the kept keys of the middle page.
double SiguienteDb(grid::QzDbGrid& g, bool desc)
{
    g.cmdPrimero_Click();
    g.MsFlexGrid()->setRow(1);
    g.MsFlexGrid()->setCol(g.IndexColGrid(QStringLiteral("FECHA")));
    desc ? g.ImgOrdenDesc_Click() : g.ImgOrdenAsc_Click();
    const qint64 medio = std::max<qint64>(2, (g.UltimaPagina() + 1) / 2);
    return Mejor([&] {
        g.CargarPagina(medio - 1);
        grid::ConsultaPaginada copia = g.consulta();
        const grid::Sentencia s = copia.SentenciaPagina(medio, grid::Movimiento::Siguiente);
        Recordset rs;
        gDB().AbrirRecordset(s.texto, s.valores, rs);
    });
}

Corrida Resumen(int run)
{
    Corrida c;
    c.conteo = Ms([&] {
        Recordset rs;
        gDB().AbrirRecordset(QStringLiteral("SELECT COUNT(*) FROM (SELECT * FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION =")
                                 + QString::number(run) + QStringLiteral(") AS Conteo"),
                             QVariantList{}, rs);
        c.filas = rs.value(0).toLongLong();
    });
    FrmControl f;
    c.cargar = Ms([&] { f.Cargar(QString::number(run)); });
    // A walk through the run, then the process's peak: the engine's page cache stays small
    // however large the run.
    grid::QzDbGrid& g = *f.QzDbGrid1;
    g.cmdUltimo_Click();
    g.cmdPrimero_Click();
    g.cmdSiguiente_Click();
    g.MsFlexGrid()->setRow(1);
    g.MsFlexGrid()->setCol(g.IndexColGrid(QStringLiteral("NOMBRE")));
    g.ImgOrdenDesc_Click();
    g.cmdSiguiente_Click();
    c.rssKiB = RssMaxKiB();
    return c;
}

double Min(double a, double b)
{
    return a == 0 ? b : std::min(a, b);
}

// Each move and filter on the small run and then at once on the large one, twice, the best
// of each kept: the machine's other work weighs alike on both.
void Comparar(FrmControl& fa, FrmControl& fb, Medidas& a, Medidas& b)
{
    grid::QzDbGrid& ga = *fa.QzDbGrid1;
    grid::QzDbGrid& gb = *fb.QzDbGrid1;
    for (int vez = 0; vez < 2; ++vez)
        for (int i = 0; i < kNumColumnas; ++i)
            for (int d = 0; d < 2; ++d) {
                const QString col = QString::fromLatin1(kColumnas[i]);
                for (auto [g, m] : {std::pair{&ga, &a}, std::pair{&gb, &b}}) {
                    const Movidas x = MedirColumna(*g, col, d == 1);
                    Movidas& y = m->columnas[i][d];
                    for (int k = 0; k < kNumMovidas; ++k)
                        y.v[k] = vez == 0 ? x.v[k] : std::min(y.v[k], x.v[k]);
                    y.filasUltima = x.filasUltima;
                }
            }
    for (auto [g, m] : {std::pair{&ga, &a}, std::pair{&gb, &b}}) {
        m->siguienteDb[0] = SiguienteDb(*g, false);
        m->siguienteDb[1] = SiguienteDb(*g, true);
    }
    for (int vez = 0; vez < 2; ++vez)
        for (int i = 0; i < 6; ++i)
            for (auto [f, m] : {std::pair{&fa, &a}, std::pair{&fb, &b}}) {
                auto* form = f;  // a structured binding is not captured by clang before 16
                m->filtros[i] = Min(m->filtros[i], Ms([&] { form->OptTipo_Click(i); }));
                grid::QzDbGrid& g = *f->QzDbGrid1;
                m->filasFiltro[i] = g.TotalRegistros();
                grid::ConsultaPaginada copia = g.consulta();
                const grid::Sentencia s = copia.SentenciaConteo();
                m->conteoFiltro[i] = Min(m->conteoFiltro[i], Ms([&] {
                                             Recordset rs;
                                             gDB().AbrirRecordset(s.texto, s.valores, rs);
                                         }));
            }
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::ScopedScript guion;  // no dialog waits for a person
    QTemporaryDir tmp;
    const QString carpeta = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    const QString archivo = QDir(carpeta).filePath(QStringLiteral("visor.db"));
    QString error;
    if (!CrearBaseDemo(archivo, &error)) {
        out << "base: " << error << Qt::endl;
        return 1;
    }
    const int tamanos[] = {10000, 100000, 1000000};
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        if (!LlenarControl(archivo, tamanos[i], i + 1, QStringLiteral("ERROR - CUIT INVALIDO"),
                           QStringLiteral("CORRECTO - SE DIO DE ALTA EN EL SISTEMA"), out))
            return 1;
        out << "run " << i + 1 << ": " << tamanos[i] << " control rows written in " << t.elapsed() << " ms" << Qt::endl;
    }
    if (!AbrirGDB(archivo)) {
        out << "no connection" << Qt::endl;
        return 1;
    }

    QList<Corrida> corridas;
    out << Qt::endl << "rows       count  Cargar  peak RSS" << Qt::endl;
    for (int i = 0; i < 3; ++i) {
        const Corrida c = Resumen(i + 1);
        corridas << c;
        out << QStringLiteral("%1 %2 %3 %4 MiB")
                   .arg(c.filas, -8)
                   .arg(c.conteo, 7, 'f', 1)
                   .arg(c.cargar, 7, 'f', 1)
                   .arg(c.rssKiB / 1024.0, 7, 'f', 1)
            << Qt::endl;
    }
    // The comparison keeps two forms open: the peak memory was taken before it.
    Medidas a, b;
    {
        FrmControl fa, fb;
        fa.Cargar(QStringLiteral("1"));
        fb.Cargar(QStringLiteral("3"));
        Comparar(fa, fb, a, b);
    }
    const Corrida& ca = corridas.first();
    const Corrida& cb = corridas.last();
    bool todo = true;

    out << Qt::endl
        << "each move, 10,000 rows -> 1,000,000 rows (ms), goal within 2x (last compared per row):" << Qt::endl;
    out << QStringLiteral("%1").arg(QStringLiteral("column"), -17);
    for (const char* m : kMovidas)
        out << QStringLiteral("%1").arg(QString::fromLatin1(m), -19);
    out << Qt::endl;
    for (int i = 0; i < kNumColumnas; ++i) {
        for (int d = 0; d < 2; ++d) {
            const Movidas& x = a.columnas[i][d];
            const Movidas& y = b.columnas[i][d];
            out << QStringLiteral("%1 %2").arg(QString::fromLatin1(kColumnas[i]), -12).arg(d ? "desc" : "asc ");
            for (int k = 0; k < kNumMovidas; ++k) {
                double base = x.v[k];
                if (k == 4 && x.filasUltima > 0)
                    base *= double(y.filasUltima) / double(x.filasUltima);
                const bool ok = Dentro(y.v[k], base);
                todo = todo && ok;
                out << QStringLiteral("%1->%2 %3 ")
                           .arg(x.v[k], 6, 'f', 1)
                           .arg(y.v[k], 6, 'f', 1)
                           .arg(ok ? QStringLiteral("  ") : QStringLiteral("!!"));
            }
            out << Qt::endl;
        }
    }
    // A filter shows its first page: at 10,000 rows some show only a few rows, so the figure
    // is compared per row shown, as the last page is.
    out << Qt::endl << "each filter, 10,000 rows -> 1,000,000 rows (ms), goal within 2x per row of its first page:" << Qt::endl;
    for (int i = 0; i < 6; ++i) {
        const auto pagina = [](qint64 filas) { return double(std::clamp<qint64>(filas, 1, 4000)); };
        const bool ok = Dentro(b.filtros[i], a.filtros[i] * pagina(b.filasFiltro[i]) / pagina(a.filasFiltro[i]));
        todo = todo && ok;
        out << QStringLiteral("  %1 %2 -> %3 ms  (%4 -> %5 rows; its count alone %6 -> %7 ms)  %8")
                   .arg(QString::fromUtf8(kFiltros[i]), -22)
                   .arg(a.filtros[i], 7, 'f', 1)
                   .arg(b.filtros[i], 7, 'f', 1)
                   .arg(a.filasFiltro[i])
                   .arg(b.filasFiltro[i])
                   .arg(a.conteoFiltro[i], 0, 'f', 1)
                   .arg(b.conteoFiltro[i], 0, 'f', 1)
                   .arg(ok ? "ok" : "OVER")
            << Qt::endl;
    }
    // Toward the Nulls the page reads the Nulls by a seek of their own: no dearer than the
    // other way.
    const bool nulos = Dentro(b.siguienteDb[1], b.siguienteDb[0]);
    todo = todo && nulos;
    out << Qt::endl
        << QStringLiteral("next on the date, page statement alone at 1,000,000 rows: ascending %1 ms, descending "
                          "(toward the Nulls) %2 ms  (goal: no dearer)  %3")
               .arg(b.siguienteDb[0], 0, 'f', 1)
               .arg(b.siguienteDb[1], 0, 'f', 1)
               .arg(nulos ? "ok" : "OVER")
        << Qt::endl;
    const bool cargar = Dentro(cb.cargar - cb.conteo, ca.cargar - ca.conteo);
    todo = todo && cargar;
    out << QStringLiteral("Cargar - count: %1 ms against %2 ms  (goal: grows only by the count)  %3")
               .arg(cb.cargar - cb.conteo, 0, 'f', 1)
               .arg(ca.cargar - ca.conteo, 0, 'f', 1)
               .arg(cargar ? "ok" : "OVER")
        << Qt::endl;
    // The process itself (Qt, the form) is about 75 MiB: browsing a larger run adds nothing.
    const bool memoria = cb.rssKiB <= ca.rssKiB + 2 * 1024;
    out << QStringLiteral("peak RSS: %1 MiB after 10,000, %2 MiB after 1,000,000  (goal: within 2 MiB of the first)  %3")
               .arg(ca.rssKiB / 1024.0, 0, 'f', 1)
               .arg(cb.rssKiB / 1024.0, 0, 'f', 1)
               .arg(memoria ? "ok" : "OVER")
        << Qt::endl;
    out << (todo ? "all figures within their goals" : "some figures over their goals (marked !! or OVER)") << Qt::endl;
    LiberarGDB();
    return 0;
}
