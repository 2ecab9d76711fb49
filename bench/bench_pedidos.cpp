// The orders import of a workbook of 200 orders of 5 rows each (one status written per
// order, each a rewrite of the whole workbook by python3): total seconds and seconds per
// status write. Run by hand: bench_pedidos [orders].
#include "platform/workbook/XlsWorkbook.h"
#include "data/CrearBase.h"
#include "data/DB_Dll.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibSistema.h"
#include "startup/Globales.h"
#include "voucher_import/ImportacionPedidos.h"
#include "voucher_import/MotorImportacion.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

QTextStream out(stdout);

// The workbook, written by xlwt: the header, then per order a first row with account and
// date and four more article rows.
bool Libro(const QString& ruta, int pedidos)
{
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
    if (qEnvironmentVariableIsEmpty("KT_DB_DIR"))
        qputenv("KT_DB_DIR", KT_SOURCE_DIR "/db");
    platform::setUserInteraction(std::make_shared<platform::HeadlessInteraction>());
    const int pedidos = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200;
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
    o.tipo = 6;
    o.ImpBrumas = true;
    o.ruta = libro;
    MotorImportacion m(o);
    m.alMostrarEstado = [](const QString&, bool) {};
    QElapsedTimer t;
    t.start();
    const ResultadoImportacion r = m.ControlImportacion();
    const double total = t.elapsed() / 1000.0;

    // Status writes: one per order, and one per branch order started inside it.
    const int escrituras = pedidos + pedidos / 2;
    Recordset rs;
    g.AbrirRecordset(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE WHERE TC = 'NP'"), rs);
    const qint64 comprobantes = rs.Eof() ? 0 : rs.value(0).toLongLong();
    out << "pedidos: " << pedidos << " filas: " << pedidos * 5 << " comprobantes: " << comprobantes
        << " fin: " << (r.fin == FinImportacion::Finalizada ? "finalizada" : "no finalizada") << Qt::endl;
    out << "total: " << QString::number(total, 'f', 2) << " s" << Qt::endl;
    out << "por escritura de estado: " << QString::number(total / escrituras, 'f', 3)
        << " s (objetivo < 1 s en 2 nucleos)" << Qt::endl;
    LiberarGDB();
    return r.fin == FinImportacion::Finalizada ? 0 : 1;
}
