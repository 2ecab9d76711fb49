// The order procedures' stand-ins on the embedded engine, and the orders file's form and
// new name.
#include "voucher_import/orders/ImportacionPedidos.h"

#include "platform/core/KtError.h"
#include "platform/sql/SqliteDialect.h"
#include "platform/util/LibFunciones.h"

#include <QFileInfo>
#include <mutex>

namespace pedidos {

namespace {
// Shared by FechaLocal and FijarFechaLocal, which is why it hands out a reference. The date starts
// invalid, and an invalid date means that none is fixed.
QDate& fechaFija()
{
    static QDate d;
    return d;
}

// The argument at `i`, or a failure of the procedure's call as the server reports one.
QString Argumento(Conexion& cn, const QStringList& args, int i, const QString& procedimiento)
{
    // `i` counts from 0 and the message from 1: a call with four arguments that needs args[4]
    // reports parameter 5.
    if (i >= args.size()) {
        const ErrorADO e{ErrAdo::Command,
                         QStringLiteral("Procedure or function '%1' expects parameter %2, which was not supplied.")
                             .arg(procedimiento)
                             .arg(i + 1),
                         QStringLiteral("42000"), 201, QStringLiteral("SQLite")};
        // The error is added to the connection before the throw, so a caller finds the same number
        // and text in cn.Errors and in the exception.
        cn.Errors.Add(e);
        throw KtError(e.Number, e.Description, e.Source, procedimiento);
    }
    return args[i];
}

// Never returns, so callers go on after it as if their check had passed, with no else or return of
// their own.
[[noreturn]] void Fallar(Conexion& cn, const QString& texto, const QString& procedimiento)
{
    const ErrorADO e{ErrAdo::Command, texto, QStringLiteral("42000"), 50000, QStringLiteral("SQLite")};
    cn.Errors.Add(e);
    throw KtError(e.Number, e.Description, e.Source, procedimiento);
}

// The voucher header both order procedures insert.
Conexion::Filas AltaCabecera(Conexion& cn, const QString& procedimiento, const QString& cuenta, const QString& fecha,
                             const QStringList& args, int desde)
{
    // `desde` is the position of TC, from which the rest is counted: with 6, branch is 7, number 8
    // and identifier 11. The letter (9) and the blank after it (10) are not read.
    const QString tc = Argumento(cn, args, desde, procedimiento);
    const QString sucursal = Argumento(cn, args, desde + 1, procedimiento);
    const QString numero = Argumento(cn, args, desde + 2, procedimiento);
    const QString id = Argumento(cn, args, desde + 5, procedimiento);
    // The procedure's date parameter takes the text as the server converts it. A null date
    // comes as a blank text here: no order goes in dated 1900.
    bool esFecha = false;
    const QString dia = platform::sql::sqlite::isoDate(fecha, platform::sql::sqlite::DateTime, &esFecha);
    if (!esFecha || fecha.trimmed().isEmpty())
        Fallar(cn, QStringLiteral("Conversion failed when converting date from character string '%1'.").arg(fecha),
               procedimiento);
    const Conexion::Filas nombre = cn.consultar(
        QStringLiteral("SELECT DESCRIPCION FROM MA_CUENTAS WHERE CODIGO = ?"), {cuenta.trimmed()});
    // An account missing from MA_CUENTAS does not stop the voucher: its header goes in with an
    // empty name.
    const QVariant razon = nombre.filas.isEmpty() ? QVariant(QStringLiteral("")) : nombre.filas.first().value(0);
    return cn.consultar(QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, CUENTA, NOMBRE, FECHA, SUCURSAL, "
                                       "NUMERO, IMPORTE) VALUES (?, ?, ?, ?, ?, ?, ?, 0)"),
                        {tc, id, cuenta.trimmed(), razon, dia,
                         sucursal, numero});
}

}  // namespace

// The whole path is searched, folders included, and ".csv" is tried first: "lista.csv.xls" is read
// as CSV. ".xlsx" holds ".xls", so it counts as a workbook.
FormaPedidos FormaDeArchivo(const QString& ruta)
{
    if (ruta.contains(QLatin1String(".csv"), Qt::CaseInsensitive))
        return FormaPedidos::Csv;
    if (ruta.contains(QLatin1String(".xls"), Qt::CaseInsensitive))
        return FormaPedidos::Libro;
    return FormaPedidos::Texto;
}

QString NombreProcesado(const QString& ruta, const QDate& fecha)
{
    // The dot is looked for in the file name alone, so one in a folder never splits the path:
    // "/a.b/pedidos" has no extension and gets only the date and "_procesado".
    const QString nombre = QFileInfo(ruta).fileName();
    const QString carpeta = ruta.left(ruta.size() - nombre.size());
    const qsizetype punto = nombre.lastIndexOf(QLatin1Char('.'));
    const QString base = punto >= 0 ? nombre.left(punto) : nombre;
    const QString extension = punto >= 0 ? nombre.mid(punto) : QString();
    return carpeta + base + fecha.toString(QStringLiteral("ddMMyyyy")) + QStringLiteral("_procesado") + extension;
}

QDate FechaLocal()
{
    return fechaFija().isValid() ? fechaFija() : QDate::currentDate();
}

void FijarFechaLocal(const QDate& fecha)
{
    fechaFija() = fecha;
}

Conexion::Filas AltaComprobante(Conexion& cn, const QStringList& args)
{
    const QString p = QStringLiteral("sp_web_Alta_Comprobante");
    return AltaCabecera(cn, p, Argumento(cn, args, 0, p), Argumento(cn, args, 2, p), args, 6);
}

// The customer's branch at position 1 pushes the date to 3 and TC to 7, one place after those of
// sp_web_Alta_Comprobante. That branch itself is not stored.
Conexion::Filas AltaComprobantePorSuc(Conexion& cn, const QStringList& args)
{
    const QString p = QStringLiteral("sp_web_Alta_Comprobante_PorSuc");
    return AltaCabecera(cn, p, Argumento(cn, args, 0, p), Argumento(cn, args, 3, p), args, 7);
}

Conexion::Filas CpteInsumosV2(Conexion& cn, const QStringList& args)
{
    const QString p = QStringLiteral("sp_web_CpteInsumosV2");
    const QString id = Argumento(cn, args, 0, p);
    const QString articulo = Argumento(cn, args, 1, p);
    // Both amounts must parse before anything is looked up or inserted, so a bad quantity or price
    // leaves no line behind.
    bool okCantidad = false, okPrecio = false;
    const Moneda cantidad = Moneda::parse(Argumento(cn, args, 2, p), &okCantidad);
    const Moneda precio = Moneda::parse(Argumento(cn, args, 4, p), &okPrecio);
    if (!okCantidad || !okPrecio)
        Fallar(cn, QStringLiteral("Error converting data type varchar to numeric."), p);
    // `id` is the header's numeric ID, not its IDCOMPROBANTE. Text that is no number turns into 0
    // and is looked up as such.
    const Conexion::Filas cpte =
        cn.consultar(QStringLiteral("SELECT IDCOMPROBANTE, TC FROM V_MV_CPTE WHERE ID = ?"), {id.toLongLong()});
    if (cpte.filas.isEmpty())
        Fallar(cn, QStringLiteral("No existe el comprobante %1.").arg(id), p);
    // IDCOMPROBANTE and TC are copied from the header just found, so a line always carries its
    // voucher's own key. The header's IMPORTE is not updated here.
    return cn.consultar(QStringLiteral("INSERT INTO V_MV_CPTEINSUMOS (IDCOMPROBANTE, TC, idarticulo, Cantidad, Precio) "
                                       "VALUES (?, ?, ?, ?, ?)"),
                        {cpte.filas.first().value(0), cpte.filas.first().value(1),
                         LibFunciones::AlinearCodigo(articulo.trimmed(), 25), cantidad.toDouble(), precio.toDouble()});
}

void RegistrarProcedimientos()
{
    static std::once_flag una;
    // Repeated or simultaneous calls register once; a concurrent caller waits until the first has
    // finished. If registering throws, the flag stays unset and the next call tries again.
    std::call_once(una, [] {
        Conexion::registrarProcedimiento(QStringLiteral("sp_web_Alta_Comprobante"), AltaComprobante);
        Conexion::registrarProcedimiento(QStringLiteral("sp_web_Alta_Comprobante_PorSuc"), AltaComprobantePorSuc);
        Conexion::registrarProcedimiento(QStringLiteral("sp_web_CpteInsumosV2"), CpteInsumosV2);
    });
}

}  // namespace pedidos
