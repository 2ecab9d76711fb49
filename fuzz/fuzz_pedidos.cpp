// An orders workbook through the real orders import on a fresh copy of the demo database (the
// converter named by KT_FUZZ_LEER_LIBRO reads it; the status cells are written as the
// product writes them). After the run no order line stands without its order, no order
// without a line, and the database file passes its integrity check. A broken rule aborts.
#include "FuzzBaseDemo.h"
#include "data/Conexion.h"
#include "voucher_import/orders/ImportacionPedidos.h"
#include "voucher_import/run/MotorImportacion.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

fuzzdemo::BaseDemo& Base()
{
    static fuzzdemo::BaseDemo b("fuzz_pedidos");
    return b;
}

QStringList Faltas(const QString& archivo)
{
    return fuzzdemo::Faltas("fuzz_pedidos", archivo, {
        {QStringLiteral("linea de pedido sin su pedido"),
         QStringLiteral("SELECT i.TC || ' ' || i.IDCOMPROBANTE FROM V_MV_CPTEINSUMOS i WHERE NOT EXISTS (SELECT 1 "
                             "FROM V_MV_CPTE c WHERE TRIM(c.TC) = TRIM(i.TC) AND c.IDCOMPROBANTE = i.IDCOMPROBANTE)")},
        {QStringLiteral("pedido sin lineas"),
         QStringLiteral("SELECT c.IDCOMPROBANTE FROM V_MV_CPTE c WHERE TRIM(c.TC) = 'NP' AND NOT EXISTS (SELECT 1 "
                             "FROM V_MV_CPTEINSUMOS i WHERE TRIM(i.TC) = TRIM(c.TC) AND i.IDCOMPROBANTE = "
                             "c.IDCOMPROBANTE)")}});
}

QStringList& FaltasDemo()
{
    static QStringList f;
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzdemo::BaseDemo& b = Base();
    if (platform::xlsReaderProgram().isEmpty())
        fuzzdemo::Fallo("fuzz_pedidos", QStringLiteral("falta el lector de libros: KT_FUZZ_LEER_LIBRO"));
    pedidos::FijarFechaLocal(QDate(2024, 3, 5));
    b.Renovar();
    FaltasDemo() = Faltas(gDB().gDBName);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzdemo::BaseDemo& b = Base();
    b.Renovar();
    // A folder of its own: the imported workbook is renamed beside itself.
    const QString carpeta = b.carpeta(QStringLiteral("pedidos"));
    QDir(carpeta).removeRecursively();
    QDir().mkpath(carpeta);
    const QString ruta = b.Escribir(QStringLiteral("pedidos/pedidos.xls"), data, size);
    OpcionesImportacion o;
    o.tipo = TipoImportacion::Pedidos;
    o.ImpBrumas = true;
    o.ruta = ruta;
    ResultadoImportacion r;
    try {
        MotorImportacion m(o);
        r = m.ControlImportacion();
    } catch (const KtError&) {
    }
    if (!r.ArchivoInforme.isEmpty())
        QFile::remove(r.ArchivoInforme);
    if (qEnvironmentVariableIsSet("KT_FUZZ_VERBOSO"))
        std::fprintf(stderr, "fuzz_pedidos: fin %d, altas %lld, %s\n", int(r.fin), r.Altas, qPrintable(r.mensaje));
    QStringList nuevas = Faltas(gDB().gDBName);
    for (const QString& f : FaltasDemo())
        nuevas.removeOne(f);
    if (!nuevas.isEmpty())
        fuzzdemo::Fallo("fuzz_pedidos", nuevas.mid(0, 10).join(u'\n'));
    return 0;
}
