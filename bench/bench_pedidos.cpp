// The orders import of a workbook of 1,000 orders of 5 rows each, booked and their statuses
// written back into the workbook: total seconds beside the goal (under 10 s), the booking
// and the write-back apart. Run by hand: bench_pedidos [orders].
#include "platform/workbook/XlsWorkbook.h"
#include "data/CrearBase.h"
#include "data/DB_Dll.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibSistema.h"
#include "startup/Globales.h"
#include "voucher_import/orders/ImportacionPedidos.h"
#include "voucher_import/run/MotorImportacion.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// Imports a generated orders workbook into a new demo database and checks the outcome as well as
// the time. Libro writes the workbook with python3, main opens the global gDB() connection on the
// new database, and MotorImportacion runs the import while a status callback notes when the
// reading ended. Afterwards the vouchers are counted in the database and the marked rows in the
// processed workbook, and both must equal the number of orders that the generator put in. The exit
// code depends on those counts and on the run finishing; the time goal is only printed.
QTextStream out(stdout);

// The workbook, written by xlwt: the header, then per order a first row with account and
// date and four more article rows.
bool Libro(const QString& ruta, int pedidos)
{
    // Each order takes five rows. The row k = 0 carries account and date; in odd orders the row k
    // = 2 carries branch 5 and a date again, which starts a second order inside the first. Order 0
    // is thus one voucher and order 1 two. Quantities run from 1 to 4 and days from 1 to 28, valid
    // in March.
    const char* programa = R"PY(
import datetime, sys, xlwt
ruta, pedidos = sys.argv[1], int(sys.argv[2])
wb = xlwt.Workbook()
ws = wb.add_sheet("Datos")
fecha = xlwt.easyxf(num_format_str="DD/MM/YYYY")
for c, h in enumerate(["cuenta", "sucursal", "razon social", "fecha", "codigo", "descripcion", "cantidad", "Verificar"]):
    ws.write(0, c, h)
articulos = ["7", "8", "9", "8", "7"]
f = 1
for p in range(pedidos):
    for k, a in enumerate(articulos):
        if k == 0:
            ws.write(f, 0, "112010002")
            ws.write(f, 2, "CLIENTE DEMO UNO S.R.L.")
            ws.write(f, 3, datetime.date(2024, 3, 1 + p % 28), fecha)
        if k == 2 and p % 2:
            ws.write(f, 1, "5")
            ws.write(f, 3, datetime.date(2024, 3, 1 + p % 28), fecha)
        ws.write(f, 4, a)
        ws.write(f, 5, "articulo %d" % k)
        ws.write(f, 6, 1 + (p + k) % 4)
        f += 1
wb.save(ruta)
)PY";
    return QProcess::execute(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral("-c"), QString::fromUtf8(programa), ruta, QString::number(pedidos)})
        == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    platform::setXlsReaderProgram(QStringLiteral(KT_BUILD_DIR "/KTLeerLibro"));
    // A folder already given in the environment wins over the source tree's own.
    if (qEnvironmentVariableIsEmpty("KT_DB_DIR"))
        qputenv("KT_DB_DIR", KT_SOURCE_DIR "/db");
    platform::setUserInteraction(std::make_shared<platform::HeadlessInteraction>());
    const int pedidos = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    QTemporaryDir dir;
    LibSistema::EstablecerBaseTemporal(dir.path());
    const QString archivo = dir.filePath(QStringLiteral("pedidos.db"));
    const QString esquema = CarpetaEsquema();
    QString error;
    if (!CrearBaseSqlite(archivo, {QDir(esquema).filePath(QStringLiteral("schema.sql")),
                                   QDir(esquema).filePath(QStringLiteral("demo.sql"))},
                         &error)) {
        out << "no se pudo crear la base: " << error << Qt::endl;
        return 1;
    }
    DB_Dll& g = gDB();
    g.gServidor = QStringLiteral("sqlite");
    g.gDBName = archivo;
    g.OpenServerADODB(false, 3, QString(), false, false);
    g.gEsAdmin = true;
    gUsuarioLogeado = QStringLiteral("DEMO");

    const QString libro = dir.filePath(QStringLiteral("pedidos.xls"));
    if (!Libro(libro, pedidos)) {
        out << "no se pudo escribir el libro (python3 con xlwt)" << Qt::endl;
        return 1;
    }
    OpcionesImportacion o;
    o.tipo = TipoImportacion::Pedidos;
    o.ImpBrumas = true;
    o.ruta = libro;
    MotorImportacion m(o);
    QElapsedTimer t;
    // The write-back starts after the last line read: the last status shown before the end.
    qint64 finPasada = -1;
    bool fin = false;
    // Each status before the FIN. text overwrites finPasada, so the last one stays. Once fin is
    // set it never goes back, and statuses of the write-back cannot move the mark. The lambda
    // holds t, fin and finPasada by reference, so they must outlive the run.
    m.alMostrarEstado = [&](const QString& texto, bool) {
        fin = fin || texto.contains(QLatin1String(" FIN."));
        if (!fin)
            finPasada = t.elapsed();
    };
    t.start();
    const ResultadoImportacion r = m.ControlImportacion();
    // Taken before the checks below, so that counting vouchers and reading the workbook again do
    // not add to the time.
    const double total = t.elapsed() / 1000.0;

    // Orders: one per order, and one per branch order started inside it.
    const int esperados = pedidos + pedidos / 2;
    Recordset rs;
    // This counts the whole view and not just this run, which works because the database was
    // created new for it.
    g.AbrirRecordset(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE WHERE TC = 'NP'"), rs);
    const qint64 comprobantes = rs.Eof() ? 0 : rs.value(0).toLongLong();
    int marcadas = 0;
    {
        // The result is looked for under the processed name and not under libro. Row 0 is the
        // heading and column 7 the Verificar column. A workbook that does not open leaves marcadas
        // at 0, and the comparison at the end then fails.
        platform::XlsWorkbook libroFinal;
        if (libroFinal.open(pedidos::NombreProcesado(libro, pedidos::FechaLocal())) == platform::XlsWorkbook::OpenResult::Ok
            && libroFinal.selectSheet(QStringLiteral("Datos")))
            for (quint32 f = 1; f < libroFinal.rowCount(); ++f)
                marcadas += libroFinal.cellText(f, 7).contains(QLatin1String(" TR: N ")) ? 1 : 0;
    }
    out << "pedidos: " << pedidos << " filas: " << pedidos * 5 << " comprobantes: " << comprobantes << " de "
        << esperados << " filas marcadas: " << marcadas << " fin: "
        << (r.fin == FinImportacion::Finalizada ? "finalizada" : "no finalizada") << Qt::endl;
    out << "total: " << QString::number(total, 'f', 2) << " s (objetivo < 10 s para 1000 pedidos)" << Qt::endl;
    if (finPasada >= 0)
        out << "  lectura y grabacion: " << QString::number(finPasada / 1000.0, 'f', 2)
            << " s, escritura del libro y cambio de nombre: " << QString::number(total - finPasada / 1000.0, 'f', 2)
            << " s" << Qt::endl;
    LiberarGDB();
    return r.fin == FinImportacion::Finalizada && comprobantes == esperados && marcadas == esperados ? 0 : 1;
}
