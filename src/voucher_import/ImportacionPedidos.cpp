// The orders import of one customer firm: each order of the workbook's sheet "Datos" becomes
// an order voucher NP 9997-nnnnnnnn-X, created by the database's procedures, with one line
// per article priced by the customer's class. Each order leaves a mark in the database, in
// the transaction that creates it, so that a rerun never books it twice; the first row of
// each order gets its outcome in column H, written once at the end of the run.
#include "voucher_import/ImportacionPedidos.h"
#include "voucher_import/MotorImportacion.h"

#include "accounting/UtilContable.h"
#include "data/DB_Dll.h"
#include "data/Recordset.h"
#include "data/SentenciaParametros.h"
#include "masterdata/KT_ImportacionMaestros.h"
#include "platform/core/KtError.h"
#include "platform/core/Log.h"
#include "platform/text/LineReader.h"
#include "platform/text/Regional.h"
#include "platform/ui/PendingEvents.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"
#include "platform/workbook/XlsWorkbook.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <mutex>

namespace pedidos {

namespace {
// The date is static inside the function, so it exists from the first use on. A default QDate is
// not valid, and FechaLocal reads that as "no date fixed".
QDate& fechaFija()
{
    static QDate d;
    return d;
}

// The argument at `i`, or a failure of the procedure's call as the server reports one.
QString Argumento(Conexion& cn, const QStringList& args, int i, const QString& procedimiento)
{
    if (i >= args.size()) {
        // The index counts from zero but the message from one: index 6 is reported as parameter 7.
        // The error is both added to the connection's list and thrown, so a caller notices it
        // whichever of the two it looks at.
        const ErrorADO e{ErrAdo::Command,
                         QStringLiteral("Procedure or function '%1' expects parameter %2, which was not supplied.")
                             .arg(procedimiento)
                             .arg(i + 1),
                         QStringLiteral("42000"), 201, QStringLiteral("SQLite")};
        cn.Errors.Add(e);
        throw KtError(e.Number, e.Description, e.Source, procedimiento);
    }
    return args[i];
}

// Reports a failure in the same two ways as Argumento and never returns, so the code after a call
// may rely on the condition that was tested.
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
    // desde is the position of the voucher type; branch, number and identifier sit 1, 2 and 5
    // places further on. With desde 6 they are read at 6, 7, 8 and 11, with desde 7 at 7, 8, 9 and
    // 12. The arguments are read before the insert, so a missing one leaves no row.
    const QString tc = Argumento(cn, args, desde, procedimiento);
    const QString sucursal = Argumento(cn, args, desde + 1, procedimiento);
    const QString numero = Argumento(cn, args, desde + 2, procedimiento);
    const QString id = Argumento(cn, args, desde + 5, procedimiento);
    // The date arrives as text and is checked before anything is written; it is stored in one
    // fixed form with the time at midnight.
    const QDate dia = platform::regional::parseDate(fecha);
    if (!dia.isValid())
        Fallar(cn, QStringLiteral("Conversion failed when converting date from character string '%1'.").arg(fecha),
               procedimiento);
    // An account that is not found gives an empty name and does not stop the voucher.
    const Conexion::Filas nombre = cn.consultar(
        QStringLiteral("SELECT DESCRIPCION FROM MA_CUENTAS WHERE CODIGO = ?"), {cuenta.trimmed()});
    const QVariant razon = nombre.filas.isEmpty() ? QVariant(QStringLiteral("")) : nombre.filas.first().value(0);
    // The amount starts at 0; the import writes the total when it closes the order.
    return cn.consultar(QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, CUENTA, NOMBRE, FECHA, SUCURSAL, "
                                       "NUMERO, IMPORTE) VALUES (?, ?, ?, ?, ?, ?, ?, 0)"),
                        {tc, id, cuenta.trimmed(), razon, dia.toString(QStringLiteral("yyyy-MM-dd 00:00:00")),
                         sucursal, numero});
}

}  // namespace

// Puts the date and "_procesado" between the base name and the extension, in the same folder.
// "datos.v2.xls" is split at its last dot, so "datos.v2" comes before the date and ".xls" stays at
// the end.
QString NombreProcesado(const QString& ruta, const QDate& fecha)
{
    const QString nombre = QFileInfo(ruta).fileName();
    // Cutting the name's length off the path keeps the folder and its separators just as they were
    // given.
    const QString carpeta = ruta.left(ruta.size() - nombre.size());
    // A name without a dot gives -1: the whole name is then the base and the extension is empty.
    const qsizetype punto = nombre.lastIndexOf(QLatin1Char('.'));
    const QString base = punto >= 0 ? nombre.left(punto) : nombre;
    const QString extension = punto >= 0 ? nombre.mid(punto) : QString();
    return carpeta + base + fecha.toString(QStringLiteral("ddMMyyyy")) + QStringLiteral("_procesado") + extension;
}

// The fixed date wins while it is valid; otherwise the computer's current date is used.
QDate FechaLocal()
{
    return fechaFija().isValid() ? fechaFija() : QDate::currentDate();
}

// Passing an invalid QDate takes the fixed date away, and FechaLocal goes back to the current day.
void FijarFechaLocal(const QDate& fecha)
{
    fechaFija() = fecha;
}

// Builds the mark that recognises an order on a rerun, from its sheet row, account, branch, date,
// first article and quantity. Trimming and upper case make spacing and letter case irrelevant, and
// the date enters parsed, so its spelling does not matter. Moving the order to another row or
// changing its first quantity gives a different key, and so a new order.
QString ClavePedido(int fila, const QStringList& celdas, const QDate& fecha)
{
    // The separator keeps neighbouring cells apart: "1" and "23" must not give the same text as
    // "12" and "3". A cell beyond the end of the list counts as empty.
    const QString texto = QString::number(fila) + QLatin1Char('|') + celdas.value(0).trimmed().toUpper()
        + QLatin1Char('|') + celdas.value(1).trimmed().toUpper() + QLatin1Char('|')
        + fecha.toString(Qt::ISODate) + QLatin1Char('|') + celdas.value(4).trimmed().toUpper() + QLatin1Char('|')
        + celdas.value(6).trimmed();
    // SHA-1 in hexadecimal is 40 characters long, the width of the CLAVE column.
    return QString::fromLatin1(QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha1).toHex());
}

Conexion::Filas AltaComprobante(Conexion& cn, const QStringList& args)
{
    const QString p = QStringLiteral("sp_web_Alta_Comprobante");
    // The account is argument 0, the date argument 2, and the voucher's fields start at 6. The
    // EXEC in ImportarNotasPedidos must keep this order.
    return AltaCabecera(cn, p, Argumento(cn, args, 0, p), Argumento(cn, args, 2, p), args, 6);
}

Conexion::Filas AltaComprobantePorSuc(Conexion& cn, const QStringList& args)
{
    const QString p = QStringLiteral("sp_web_Alta_Comprobante_PorSuc");
    // The customer's branch takes argument 1 and moves the rest on by one: the date is argument 3
    // and the voucher's fields start at 7.
    return AltaCabecera(cn, p, Argumento(cn, args, 0, p), Argumento(cn, args, 3, p), args, 7);
}

// Adds one article line to a voucher given by its ID. It reads arguments 0, 1, 2 and 4, that is
// voucher, article, quantity and price; the caller passes more, which are not used here.
Conexion::Filas CpteInsumosV2(Conexion& cn, const QStringList& args)
{
    const QString p = QStringLiteral("sp_web_CpteInsumosV2");
    const QString id = Argumento(cn, args, 0, p);
    const QString articulo = Argumento(cn, args, 1, p);
    bool okCantidad = false, okPrecio = false;
    // Both figures are converted first and checked together, so a bad one is refused before any
    // row is touched.
    const Moneda cantidad = Moneda::parse(Argumento(cn, args, 2, p), &okCantidad);
    const Moneda precio = Moneda::parse(Argumento(cn, args, 4, p), &okPrecio);
    if (!okCantidad || !okPrecio)
        Fallar(cn, QStringLiteral("Error converting data type varchar to numeric."), p);
    // The caller knows the voucher by its ID, but the lines are tied to it by identifier and type,
    // so these are looked up first. An ID that is not a number becomes 0 here.
    const Conexion::Filas cpte =
        cn.consultar(QStringLiteral("SELECT IDCOMPROBANTE, TC FROM V_MV_CPTE WHERE ID = ?"), {id.toLongLong()});
    if (cpte.filas.isEmpty())
        Fallar(cn, QStringLiteral("No existe el comprobante %1.").arg(id), p);
    // The code is stored aligned to 25 characters, which is why the import compares it with its
    // blanks trimmed.
    return cn.consultar(QStringLiteral("INSERT INTO V_MV_CPTEINSUMOS (IDCOMPROBANTE, TC, idarticulo, Cantidad, Precio) "
                                       "VALUES (?, ?, ?, ?, ?)"),
                        {cpte.filas.first().value(0), cpte.filas.first().value(1),
                         LibFunciones::AlinearCodigo(articulo.trimmed(), 25), cantidad.toDouble(), precio.toDouble()});
}

void RegistrarProcedimientos()
{
    // Each orders run calls this function; the flag lets the registration happen once per process.
    static std::once_flag una;
    std::call_once(una, [] {
        Conexion::registrarProcedimiento(QStringLiteral("sp_web_Alta_Comprobante"), AltaComprobante);
        Conexion::registrarProcedimiento(QStringLiteral("sp_web_Alta_Comprobante_PorSuc"), AltaComprobantePorSuc);
        Conexion::registrarProcedimiento(QStringLiteral("sp_web_CpteInsumosV2"), CpteInsumosV2);
    });
}

}  // namespace pedidos

namespace {

const QString kTitulo = QStringLiteral("KTImportarComprobantes");
// Has two uses: it is the heading required in cell H1, and in the second pass it is the starting
// value of estadoFila, meaning that the row has no status to write.
const QString kVerificar = QStringLiteral("Verificar");
// Stored in the Usuario column of the order headers, so the text is data and not only a label.
const QString kUsuarioPedidos = QStringLiteral("Importarcion de pedidos");

// The work file's lines, read as a stream of bounded lines (platform::LineReader).
class LineasTrabajo {
public:
    // Throws when the file cannot be opened, so an object that exists has an open reader and the
    // passes need not test it.
    explicit LineasTrabajo(const QString& ruta)
    {
        if (!lector_.open(ruta))
            throw KtError(53, QStringLiteral("No se encontró el archivo ") + ruta, QString(),
                          QStringLiteral("ImportarNotasPedidos"));
    }
    bool fin() { return lector_.atEnd(); }
    // The next line; *larga tells a line over the limit (handed back empty).
    QString leer(bool* larga = nullptr)
    {
        platform::LineReader::Line l;
        lector_.next(l);
        // The pointer is optional. The first pass leaves it out, since an overlong line comes back
        // empty and is simply not counted; the second pass needs it to report the row.
        if (larga)
            *larga = l.tooLong;
        return l.text;
    }

private:
    platform::LineReader lector_;
};

}  // namespace

// Checks the sheet from the outside in: readable, number of columns, then the headings. It shows
// its own message before returning false, so the caller just stops. The one write, cell H1, comes
// last, so a workbook refused by the earlier checks is left as it was.
bool MotorImportacion::ValidarModeloPedidos(const QString& ruta)
{
    using platform::ui;
    // Returns false so that each case below can show its reason and leave in one statement.
    const auto noValida = [&](const QString& detalle) {
        ui().messageBox(QStringLiteral("? No se pudo validar el archivo. Verifique que exista la hoja 'Datos' y que sea "
                                       "un archivo Excel valido.")
                            + QStringLiteral("\r\n") + QStringLiteral("Detalle: ") + detalle,
                        platform::vbCritical, kTitulo);
        return false;
    };
    // The header row, read by the converter: a damaged workbook ends that process only.
    QStringList encabezado;
    const platform::XlsSheetCopy c = platform::readXlsRow(ruta, QStringLiteral("Datos"), 0, &encabezado);
    switch (c.result) {
    case platform::XlsSheetCopy::Result::Ok: break;
    case platform::XlsSheetCopy::Result::NotFound: return noValida(QStringLiteral("No se encontró el archivo ") + ruta);
    case platform::XlsSheetCopy::Result::NotXls:
        return noValida(QStringLiteral("El archivo no es un libro de Excel 97-2003 (.xls)."));
    case platform::XlsSheetCopy::Result::Unreadable: return noValida(c.why);
    case platform::XlsSheetCopy::Result::NoSheet: return noValida(QStringLiteral("No se encontró la hoja \"Datos\"."));
    case platform::XlsSheetCopy::Result::WriteFailed:
        return noValida(QStringLiteral("no se pudo escribir en la carpeta temporal"));
    }
    // A sheet without rows counts as having no columns and is refused by the next test.
    const int columnas = c.rows == 0 ? 0 : c.columns;
    // Seven columns are accepted as well as eight: the sheet may come without column H, whose
    // heading is then written below.
    if (columnas != 7 && columnas != 8) {
        ui().messageBox(QStringLiteral("? El archivo no cumple con el modelo: deben existir exactamente 8 columnas en la "
                                       "hoja 'Datos'."),
                        platform::vbCritical, kTitulo);
        return false;
    }
    static const char* const kEncabezados[] = {"cuenta", "sucursal", "razon social", "fecha",
                                               "codigo", "descripcion", "cantidad"};
    for (int i = 0; i < 7; ++i) {
        // Blanks and letter case are forgiven. A missing cell reads as empty and fails the
        // comparison.
        const QString hallado = encabezado.value(i).trimmed().toLower();
        const QString esperado = QString::fromLatin1(kEncabezados[i]);
        if (hallado.compare(esperado, Qt::CaseInsensitive) != 0) {
            ui().messageBox(QStringLiteral("? Error en el encabezado de la columna ") + QString::number(i + 1)
                                + QStringLiteral("\r\n") + QStringLiteral("Se esperaba: '") + esperado
                                + QStringLiteral("' pero se encontro: '") + hallado + QStringLiteral("'"),
                            platform::vbCritical, kTitulo);
            return false;
        }
    }
    // With seven columns this is empty and so differs from the heading; any other text found in H1
    // is replaced too.
    const QString octava = columnas == 8 ? encabezado.value(7).trimmed() : QString();
    if (octava.compare(kVerificar, Qt::CaseInsensitive) != 0) {
        QString detalle;
        // A workbook that refuses this cell would refuse the statuses as well, so the run stops
        // before any order is created.
        if (!ModificarCeldaExcel(ruta, 1, kVerificar, &detalle)) {
            ui().messageBox(QStringLiteral("No se pudo escribir \"Verificar\" en la celda H1 del libro ") + ruta
                                + QStringLiteral(": ") + detalle + QStringLiteral(". No se importo nada."),
                            platform::vbCritical, kTitulo);
            return false;
        }
    }
    return true;
}

namespace pedidos {

// Also shown to the user when the table cannot be created, so it must stay a statement that can be
// run as it is. The primary key keeps one order from being marked twice. CERRADO is 0 while an
// order is being built and 1 once it is complete.
const QString kTablaDeMarcas = QStringLiteral(
    "CREATE TABLE AUX_PEDIDOS_IMPORTADOS (CLAVE CHAR(40) NOT NULL PRIMARY KEY, TC CHAR(4), IDCOMPROBANTE VARCHAR(13), "
    "FILA INT, TRANSMISION INT, CERRADO INT NOT NULL DEFAULT 0)");

// Looks for the table, tries to create it if it is absent, and looks again. The answer comes from
// the last look, not from the CREATE.
bool TablaDeMarcas(DB_Dll& db)
{
    // What counts is whether the query runs, not whether it finds a row. The errors are cleared so
    // that a failed look does not stay on the connection for later statements.
    const auto existe = [&db] {
        try {
            Recordset rs;
            AbrirRecordsetParametros(db, QStringLiteral("SELECT CLAVE FROM AUX_PEDIDOS_IMPORTADOS WHERE CLAVE = ?"),
                                     {QString()}, rs);
            return true;
        } catch (const KtError&) {
            db.gCnn->Errors.Clear();
            return false;
        }
    };
    if (existe())
        return true;
    // On SQLite no creation is tried: a missing table there means the run is refused.
    if (db.gCnn->esSqlite())
        return false;
    // The error is dropped because the look that follows decides; the table also counts if another
    // run created it in between.
    try {
        EjecutaSentenciaParametros(db, kTablaDeMarcas, {});
    } catch (const KtError&) {
        db.gCnn->Errors.Clear();
    }
    return existe();
}

}  // namespace pedidos

// Runs in two passes over a text copy of the sheet. The first counts lines for the progress text;
// the second drives three steps that share the variables declared between the passes: abrir starts
// an order, agregar adds an article to it, and cerrar finishes it. The statuses gather in
// pendientes and reach the workbook after the pass, and the workbook is renamed last, only if they
// could be written.
void MotorImportacion::ImportarNotasPedidos()
{
    using platform::ui;
    DB_Dll& db = gDB();
    EstadoImportacion& e = estado_;

    // The progress line: line, count of the first pass and the status text.
    const auto progreso = [&] {
        const QString t = QStringLiteral("Procesando...") + QString::number(e.Linea) + QStringLiteral(" de ")
            + QString::number(e.TotalLineas) + e.TextoEstado;
        textoProgreso_ = t;
        if (alMostrarEstado)
            alMostrarEstado(t, false);
        else
            ui().progressShow({t});
    };

    // 1. The path.
    const QString ruta = opciones_.ruta.trimmed();
    if (ruta.isEmpty()) {
        ui().messageBox(QStringLiteral("Debe seleccionar un archivo a importar"), platform::vbInformation,
                        QStringLiteral("Aviso"));
        return;
    }
    // Only a workbook can take the statuses; without them a rerun would create its orders again.
    const QFileInfo info(ruta);
    if (info.suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) != 0) {
        ui().messageBox(QStringLiteral("El archivo de pedidos debe ser un libro de Excel 97-2003 (.xls): el estado de "
                                       "cada pedido se escribe en su columna H. No se importo nada."),
                        platform::vbExclamation, QStringLiteral("Aviso"));
        return;
    }
    if (!info.isFile()) {
        ui().messageBox(QStringLiteral("No se encontró el archivo ") + ruta, platform::vbExclamation,
                        QStringLiteral("Aviso"));
        return;
    }
    // The folder counts as well as the file because the run ends by renaming the workbook inside
    // it.
    if (!info.isWritable() || !QFileInfo(info.absolutePath()).isWritable()) {
        ui().messageBox(QStringLiteral("No se puede escribir en el libro ") + ruta
                            + QStringLiteral(" o en su carpeta: el estado de cada pedido se escribe en el libro. No se "
                                             "importo nada."),
                        platform::vbExclamation, QStringLiteral("Aviso"));
        return;
    }

    // The marks of booked orders: a suite's server made before them lacks their table, which
    // is created there once; without it a rerun could book an order twice, so nothing runs.
    if (!pedidos::TablaDeMarcas(db)) {
        ui().messageBox(QStringLiteral("La base de datos no tiene la tabla AUX_PEDIDOS_IMPORTADOS, con la que cada "
                                       "pedido importado queda marcado para no grabarlo dos veces, y no se pudo crear. "
                                       "Pida al administrador que la cree:\r\n")
                            + pedidos::kTablaDeMarcas + QStringLiteral("\r\nNo se importo nada."),
                        platform::vbCritical, QStringLiteral("Atencion"));
        return;
    }

    // 2. The layout, then the sheet as a work file (deleted at the end of the run).
    if (!ValidarModeloPedidos(ruta))
        return;
    // Goes in as the workbook's path and comes back as the work file's. ruta keeps the original,
    // which is needed for the statuses and the new name.
    QString trabajo = ruta;
    ConvertirArchivoATexto(trabajo, QStringLiteral("Datos$"));
    // Registered straight after the conversion, so the copy is known for deletion even if a later
    // step throws.
    copias_ << trabajo;
    e.ArchivoTrabajo = trabajo;

    // 3. The run.
    pedidos::RegistrarProcedimientos();
    e.NroTransmision = ObtenerNroTransmision(false, QStringLiteral("N"));
    // The number form is bound in the statements; the text form goes into the column H statuses.
    const qint64 run = e.NroTransmision.toLongLong();
    try {
        // Clears control rows stored under this run's number. A failure does not stop the import,
        // but its errors are cleared so they do not stay on the connection.
        EjecutaSentenciaParametros(db, QStringLiteral("DELETE AUX_MV_CTROL_CPTE where TRANSMISION = ?"), {run});
    } catch (const KtError&) {
        db.gCnn->Errors.Clear();
    }

    // 4. First pass: the lines that carry an article.
    e.Linea = 0;
    e.TotalLineas = 0;
    {
        LineasTrabajo lt(trabajo);
        while (!lt.fin()) {
            const QStringList c = lt.leer().split(QLatin1Char('\t'));
            // Cells count from zero, so 4 is column E, the article. Blank rows are left out of the
            // total.
            if (c.value(4).trimmed().isEmpty())
                continue;
            ++e.TotalLineas;
            platform::processPendingEvents();
            e.TextoEstado = QStringLiteral("Contando...  ") + QString::number(e.TotalLineas);
            progreso();
        }
    }

    // The order being built.
    QString cuenta, sucursalActual, clase, numeroPedido, idPedido, estadoFila;
    QString trFila;  // the run number the row's status names
    QDate fechaPedido;
    // 0 means that no order is open. agregar and cerrar test it and do nothing then.
    qint64 id = 0;
    Moneda totalPedido;
    int filaPedido = 0;          // the sheet row (from 1) of the open order's header
    QString clavePedido;         // the open order's mark in AUX_PEDIDOS_IMPORTADOS
    // Column H statuses, written into the workbook together once the orders are booked.
    QList<QPair<int, QString>> pendientes;
    // Together with the next counter this decides the fate of an order when it closes: no lines
    // means it is deleted, and refused lines among none added mean its row is left to be read
    // again.
    int lineasPedido = 0;        // lines the open order holds
    int lineasRefusadas = 0;     // lines of the open order refused
    // Rows the database refused, for the closing message: those left without a status are
    // read again by the next run; a line of an order already marked is not.
    QStringList fallas, fallasLineas;
    QStringList columnasPrecio;  // V_MA_ARTICULOS's columns, read once
    // Counts, logs and keeps a failure for one of the two closing messages. releida says whether
    // the next run will read the row again; pass false when the order's row gets a status, since
    // that row is then skipped.
    const auto fallo = [&](const QString& texto, bool releida = true) {
        ++e.Rechazados;
        (releida ? fallas : fallasLineas) << QStringLiteral("Fila %1: %2").arg(e.Linea + 1).arg(texto);
        platform::logLine(QStringLiteral("ImportarNotasPedidos: fila %1: %2").arg(e.Linea + 1).arg(texto));
    };

    // Statuses that could not be written: the run is not clean and the workbook keeps its
    // name; the orders are marked in the database, so the next run writes them and books
    // none again. Its text, for the closing message.
    QString detencion;
    const auto noEscrita = [&](int filas, const QString& detalle) {
        // Counted as refused: the run did not reach its end whole (exit status 4, not 0).
        ++e.Rechazados;
        // A text here also works as a flag: escribirPendientes writes nothing more, and the run
        // ends before the renaming.
        detencion = QStringLiteral("No se pudieron escribir los estados de %1 filas del libro: %2.\r\n"
                                   "Los pedidos grabados quedaron marcados en la base de datos: la proxima "
                                   "importacion del libro no los graba otra vez y escribe sus estados. El libro no "
                                   "se renombro.")
                        .arg(filas)
                        .arg(detalle);
        e.TextoEstado = QStringLiteral(" No se pudieron escribir los estados del libro");
        progreso();
    };
    // The statuses gathered so far, in as few rewrites as the command line allows.
    const auto escribirPendientes = [&] {
        if (!detencion.isEmpty())
            return;
        // If the limit were 50, 120 statuses would go as 50, 50 and 20. A failure in the second
        // batch finds i at 50 and reports 70 rows as unwritten; the first 50 are already in the
        // workbook.
        for (qsizetype i = 0; i < pendientes.size(); i += pedidos::kCeldasPorEscritura) {
            const QList<QPair<int, QString>> tanda = pendientes.mid(i, pedidos::kCeldasPorEscritura);
            QString detalle;
            if (!pedidos::EscribirColumnaH(ruta, tanda, &detalle)) {
                noEscrita(int(pendientes.size() - i), detalle);
                break;
            }
        }
        pendientes.clear();
    };

    // The order's row is marked when the order is closed, with what became of it.
    const auto cerrar = [&] {
        // Makes the call harmless when nothing is open, so abrir and both ends of the pass call it
        // without checking.
        if (id == 0)
            return;
        Conexion& cn = *db.gCnn;
        // The order's number is the default status and also stays after a failed close or
        // deletion. The row is then marked and not read again, which is why those failures are
        // reported with releida false.
        QString estado = idPedido;
        if (lineasPedido == 0) {
            // No line went in (every quantity 0, or each refused): an order without lines is
            // no order. It goes; its row says so, or, when a line was refused, keeps no status
            // so that the order is read again once the line is mended.
            try {
                // Voucher and mark go together: a mark left alone would speak for a voucher that
                // is no longer there.
                cn.BeginTrans();
                EjecutaSentenciaParametros(db, QStringLiteral("DELETE FROM V_MV_CPTE WHERE ID = ?"), {id});
                EjecutaSentenciaParametros(db, QStringLiteral("DELETE FROM AUX_PEDIDOS_IMPORTADOS WHERE CLAVE = ?"),
                                           {clavePedido});
                cn.CommitTrans();
                if (lineasRefusadas > 0)
                    fallo(QStringLiteral("el pedido %1 quedo sin articulos y se borro; su fila se leera otra vez")
                              .arg(idPedido));
                // Set only after the commit, so the row never claims a deletion that was undone.
                estado = lineasRefusadas > 0 ? QString() : QStringLiteral("PEDIDO SIN ARTICULOS, NO SE GRABO");
            } catch (const KtError& err) {
                cn.RollbackSiAbierta();
                fallo(QStringLiteral("el pedido %1 quedo sin articulos y no se pudo borrar: %2").arg(idPedido, err.description),
                      false);
            }
        } else {
            try {
                // The lines' run number, the total and the closed mark stand or fall together.
                // abrir relies on this: a mark with CERRADO 1 means a complete order that must not
                // be made again.
                cn.BeginTrans();
                EjecutaSentenciaParametros(
                    db, QStringLiteral("UPDATE V_mV_CPTEInsumos SET TRANSMISION = ? WHERE TC = ? AND IDCOMPROBANTE = ?"),
                    {run, pedidos::kTC, idPedido});
                // The total is a number the import computed, written as a numeral.
                EjecutaSentenciaParametros(db,
                                           QStringLiteral("UPDATE V_mV_CPTE SET Importe = ") + totalPedido.toString()
                                               + QStringLiteral(" WHERE TC = ? AND IDCOMPROBANTE = ?"),
                                           {pedidos::kTC, idPedido});
                EjecutaSentenciaParametros(
                    db, QStringLiteral("UPDATE AUX_PEDIDOS_IMPORTADOS SET CERRADO = 1 WHERE CLAVE = ?"), {clavePedido});
                cn.CommitTrans();
                ++e.Altas;  // orders booked
            } catch (const KtError& err) {
                cn.RollbackSiAbierta();
                fallo(QStringLiteral("el pedido %1 no se pudo cerrar: %2").arg(idPedido, err.description), false);
            }
        }
        // The order ends here even when closing failed, so later article rows cannot be added to
        // it.
        id = 0;
        if (!estado.isEmpty())
            pendientes << qMakePair(filaPedido, estado + QStringLiteral(" TR: N ") + e.NroTransmision);
    };

    // Closes the previous order, then checks the customer and the date before touching the
    // database. id stays 0 on every way out except a newly created header, so the articles under a
    // refused or already booked order are skipped by agregar. The result for the row is left in
    // estadoFila; an empty one means no status, so the next run reads the row again.
    const auto abrir = [&](const QStringList& c) {
        cerrar();
        totalPedido = Moneda();
        id = 0;
        const QString sucursal = c.value(1);
        const QString textoFecha = c.value(3).trimmed();
        fechaPedido = platform::regional::parseDate(textoFecha);
        // Kept even when the order is refused below, so the following rows of the same branch do
        // not try to open it again.
        sucursalActual = sucursal;
        const QString codigo = cuenta.trimmed();
        bool existe = false;
        Recordset rs;
        // Without a branch the price class comes from the customer; with one it comes from that
        // branch of the account.
        if (sucursal.trimmed().isEmpty()) {
            AbrirRecordsetParametros(
                db, QStringLiteral("SELECT TOP 1 CLASE FROM VT_CLIENTES WITH(NOLOCK) WHERE LTRIM(RTRIM(CODIGO)) = ?"),
                {codigo}, rs);
            existe = !rs.Eof();
            if (!existe)
                estadoFila = QStringLiteral("NO EXISTE LA CUENTA");
        } else {
            // A branch that is not a whole number never reaches the query and is reported as not
            // existing.
            bool entero = false;
            const qint64 numeroSucursal = sucursal.trimmed().toLongLong(&entero);
            if (entero) {
                AbrirRecordsetParametros(db,
                                         QStringLiteral("SELECT TOP 1 CLASE FROM MA_CUENTASSUC WITH(NOLOCK) WHERE "
                                                        "CODIGO = ? AND SUCURSAL = ?"),
                                         {codigo, numeroSucursal}, rs);
                existe = !rs.Eof();
            }
            if (!existe)
                estadoFila = QStringLiteral("NO EXISTE LA CUENTA O SUCURSAL  ");
        }
        // An unknown customer does get a status. The pass skips rows with text in column H, so
        // this order is tried again only after that cell is emptied.
        if (!existe) {
            e.TextoEstado = estadoFila;
            progreso();
            return;
        }
        // A blank class counts as 1 and leads to the column Precio1.
        clase = rs.texto(QStringLiteral("CLASE")).trimmed();
        if (clase.isEmpty())
            clase = QStringLiteral("1");
        rs.Close();
        // The status is cleared, so the row stays open for the next run once its date has been
        // mended.
        if (!fechaPedido.isValid()) {
            estadoFila.clear();
            fallo(QStringLiteral("la fecha \"%1\" del pedido no es una fecha").arg(textoFecha));
            e.TextoEstado = estadoFila;
            progreso();
            return;
        }

        // Number, header and its ID in one transaction: two runs never take one number, and
        // a header that fails leaves nothing.
        Conexion& cn = *db.gCnn;
        const int fila = int(e.Linea + 1);
        const QString clave = pedidos::ClavePedido(fila, c, fechaPedido);
        try {
            cn.BeginTrans();
            // An order this row already created (its statuses were never written): not
            // again. One left half made by a run that died is removed and made anew.
            AbrirRecordsetParametros(db,
                                     QStringLiteral("SELECT IDCOMPROBANTE, TRANSMISION, CERRADO FROM "
                                                    "AUX_PEDIDOS_IMPORTADOS WHERE CLAVE = ?"),
                                     {clave}, rs);
            // The fields are read out before the recordset is closed, because the same recordset
            // serves the queries that follow.
            const bool marcado = !rs.Eof();
            const QString hecho = marcado ? rs.texto(QStringLiteral("IDCOMPROBANTE")).trimmed() : QString();
            const QString corrida = marcado ? rs.texto(QStringLiteral("TRANSMISION")).trimmed() : QString();
            const bool cerrado = marcado && rs.value(QStringLiteral("CERRADO")).toInt() != 0;
            rs.Close();
            if (marcado) {
                if (cerrado) {
                    // Nothing has been written at this point; the commit just ends the
                    // transaction. The row gets the order's number and, through trFila, the number
                    // of the run that booked it instead of this one's.
                    cn.CommitTrans();
                    ++e.YaExiste;
                    estadoFila = hecho;
                    trFila = corrida;
                    e.TextoEstado = QStringLiteral("Pedido ya grabado : ") + hecho;
                    progreso();
                    return;
                }
                // Only a mark with CERRADO 0 gets here. The old lines, header and mark go before
                // the highest number is read, so the removed order no longer counts in it.
                EjecutaSentenciaParametros(
                    db, QStringLiteral("DELETE FROM V_MV_CPTEinsumos WHERE TC = ? AND IDCOMPROBANTE = ?"),
                    {pedidos::kTC, hecho});
                EjecutaSentenciaParametros(db, QStringLiteral("DELETE FROM V_MV_CPTE WHERE TC = ? AND IDCOMPROBANTE = ?"),
                                           {pedidos::kTC, hecho});
                EjecutaSentenciaParametros(db, QStringLiteral("DELETE FROM AUX_PEDIDOS_IMPORTADOS WHERE CLAVE = ?"),
                                           {clave});
            }
            AbrirRecordsetParametros(db,
                                     QStringLiteral("SELECT MAX(NUMERO) AS NRO FROM V_MV_CPTE")
                                         + contable::SugerenciaLectura(db)
                                         + QStringLiteral("WHERE TC = ? AND SUCURSAL = ?"),
                                     {pedidos::kTC, pedidos::kSucursal}, rs);
            // The highest number is turned into a whole one: "00000041" gives 41, and the new
            // order is "00000042". A result without rows starts the series at 1.
            const qint64 ultimo =
                rs.Eof() ? 0 : LibFunciones::TextoAMoneda(rs.texto(QStringLiteral("NRO"))).round(0).units() / Moneda::Escala;
            rs.Close();
            numeroPedido = contable::FormatoCeros(ultimo + 1, 8);
            // Branch, eight digits and letter, as in 999700000042X. Later statements find the
            // order by this text together with its type.
            idPedido = pedidos::kSucursal + numeroPedido + pedidos::kLetra;
            // While the order is open the main loop compares estadoFila with idPedido and holds
            // the status back; cerrar adds it once the outcome is known.
            estadoFila = idPedido;
            // The two procedures differ by the customer's branch in second place. Their arguments
            // go by position, and the empty ones must stay, or the voucher's fields would shift
            // from 6 and 7, where they are read.
            if (sucursal.trimmed().isEmpty())
                EjecutaConParametros(db,
                                     QStringLiteral("EXEC sp_web_Alta_Comprobante ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?"),
                                     {codigo, QStringLiteral(""), fechaPedido, QStringLiteral(""), QStringLiteral(""),
                                      QStringLiteral(""), pedidos::kTC, pedidos::kSucursal, numeroPedido,
                                      pedidos::kLetra, QStringLiteral(""), idPedido});
            else
                EjecutaConParametros(
                    db, QStringLiteral("EXEC sp_web_Alta_Comprobante_PorSuc ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?"),
                    {codigo, sucursal, QStringLiteral(""), fechaPedido, QStringLiteral(""), QStringLiteral(""),
                     QStringLiteral(""), pedidos::kTC, pedidos::kSucursal, numeroPedido, pedidos::kLetra,
                     QStringLiteral(""), idPedido});
            AbrirRecordsetParametros(db,
                                     QStringLiteral("SELECT ID FROM V_MV_CPTE WHERE IDCOMPROBANTE = ? AND TC = ?"),
                                     {idPedido, pedidos::kTC}, rs);
            // The procedure's success is proved by reading the header back. Without a row the
            // value is 0, and the exception below undoes the transaction.
            const qint64 leido = rs.Eof() ? 0 : rs.value(QStringLiteral("ID")).toLongLong();
            rs.Close();
            if (leido == 0)
                throw KtError(ErrAdo::AppDefined,
                              QStringLiteral("el procedimiento no grabo el comprobante ") + idPedido);
            // The header was created without the run, the user and the time, so they are filled in
            // here; the time is midnight of the order's date.
            EjecutaSentenciaParametros(db,
                                       QStringLiteral("UPDATE V_MV_CPTE SET TRANSMISION = ?, Usuario = ?, "
                                                      "FechaHora_Grabacion = ? WHERE ID = ?"),
                                       {run, kUsuarioPedidos, QDateTime(fechaPedido, QTime(0, 0)), leido});
            // Written in the same transaction as the header and with CERRADO 0. If the run dies
            // before cerrar, the next one finds this mark and makes the order anew.
            EjecutaSentenciaParametros(db,
                                       QStringLiteral("INSERT INTO AUX_PEDIDOS_IMPORTADOS (CLAVE, TC, IDCOMPROBANTE, "
                                                      "FILA, TRANSMISION, CERRADO) VALUES (?, ?, ?, ?, ?, 0)"),
                                       {clave, pedidos::kTC, idPedido, fila, run});
            cn.CommitTrans();
            // The shared variables change only after the commit, so a failed creation leaves no
            // order open.
            id = leido;
            clavePedido = clave;
            filaPedido = fila;
            lineasPedido = lineasRefusadas = 0;
        } catch (const KtError& err) {
            cn.RollbackSiAbierta();
            // The row keeps no status, so the next run tries the order again.
            estadoFila.clear();
            fallo(QStringLiteral("el pedido %1 no se grabo: %2").arg(idPedido, err.description));
            e.TextoEstado = estadoFila;
            progreso();
            return;
        }
        e.TextoEstado = QStringLiteral("Grabando Encabezado : ") + idPedido;
        progreso();
    };

    // Prices one article and adds it to the open order in a transaction of its own, so a refused
    // line does not take the others with it.
    const auto agregar = [&](const QStringList& c) {
        const QString codigo = c.value(4);
        // Without an open order the row is passed over silently: its header was refused or booked
        // earlier, and that has been told already.
        if (codigo.trimmed().isEmpty() || id == 0)
            return;
        const QString textoCantidad = c.value(6);
        bool esNumero = false;
        const Moneda cantidad = LibFunciones::TextoAMoneda(textoCantidad, &esNumero);
        // A quantity of zero is a line not ordered, not a failure, so it is neither counted nor
        // reported.
        if (textoCantidad.trimmed() == QLatin1String("0") || (esNumero && cantidad.isZero()))
            return;
        if (!esNumero) {
            // releida is false because the order's own row normally gets a status, and this line
            // would then not be read again.
            fallo(QStringLiteral("la cantidad \"%1\" del articulo %2 no es un numero; no se agrego la linea al pedido %3")
                      .arg(textoCantidad, codigo.trimmed(), idPedido),
                  false);
            ++lineasRefusadas;
            return;
        }
        // The price column of the class: only Precio<n> for a whole n the table has.
        if (columnasPrecio.isEmpty())
            for (const QString& col : db.gCnn->columnas(QStringLiteral("V_MA_ARTICULOS")))
                columnasPrecio << col.toUpper();
        // A column name cannot be bound as a parameter, so it becomes part of the statement, and
        // only a name proved against the table may do so. Class "2" gives Precio2 if that column
        // exists; "A", "0" or a number without a column leave the name empty, and the query then
        // selects 0 as the price.
        QString columna;
        bool entera = false;
        const int n = clase.toInt(&entera);
        if (entera && n > 0 && columnasPrecio.contains(QStringLiteral("PRECIO%1").arg(n)))
            columna = QStringLiteral("Precio%1").arg(n);
        else
            platform::logLine(QStringLiteral("ImportarNotasPedidos: la clase \"%1\" de la cuenta %2 no nombra una "
                                             "columna de precio; el articulo %3 va con precio 0")
                                  .arg(clase, cuenta.trimmed(), codigo.trimmed()));
        Moneda precio, tasa, impuestos;
        {
            Recordset rs;
            AbrirRecordsetParametros(db,
                                     QStringLiteral("SELECT TOP 1 ")
                                         + (columna.isEmpty() ? QStringLiteral("0") : columna)
                                         + QStringLiteral(" AS PRECIO, TasaIva, impuestos FROM V_MA_ARTICULOS "
                                                          "WITH(NOLOCK) WHERE LTRIM(RTRIM(IDARTICULO)) = ?"),
                                     {codigo.trimmed()}, rs);
            // Without a row the three amounts keep their initial values, and the line is still
            // sent.
            if (!rs.Eof()) {
                precio = Moneda::fromVariant(rs.value(QStringLiteral("PRECIO")));
                tasa = Moneda::fromVariant(rs.value(QStringLiteral("TasaIva")));
                impuestos = Moneda::fromVariant(rs.value(QStringLiteral("impuestos")));
            }
        }
        // Rounded to a whole number once and then used in both the stored line and the total, so
        // that the two agree.
        const Moneda impuestoUnidad = impuestos.round(0);
        Conexion& cn = *db.gCnn;
        try {
            cn.BeginTrans();
            // The procedure reads by position: voucher ID at 0, article at 1, quantity at 2 and
            // price at 4.
            EjecutaConParametros(db, QStringLiteral("EXEC sp_web_CpteInsumosV2 ?, ?, ?, ?, ?, ?, ?, ?, ?"),
                                 {id, codigo, cantidad.toString(), 0, precio.toString(), QStringLiteral(""),
                                  QStringLiteral(""), QStringLiteral(""), 0});
            // The line just created: the last of the article on the voucher.
            EjecutaSentenciaParametros(
                db,
                QStringLiteral("UPDATE V_MV_CPTEinsumos SET IMPUESTOS = ") + impuestoUnidad.toString()
                    + QStringLiteral(" WHERE ID = (SELECT MAX(ID) FROM V_MV_CPTEinsumos WHERE IDCOMPROBANTE = ? AND "
                                     "TC = ? AND LTRIM(idarticulo) = ?)"),
                {idPedido, pedidos::kTC, codigo.trimmed()});
            cn.CommitTrans();
        } catch (const KtError& err) {
            cn.RollbackSiAbierta();
            fallo(QStringLiteral("el articulo %1 no se agrego al pedido %2: %3")
                      .arg(codigo.trimmed(), idPedido, err.description),
                  false);
            ++lineasRefusadas;
            return;
        }
        // Counted after the commit, because cerrar deletes an order whose count is still 0.
        ++lineasPedido;
        // The unit tax is taken out of the price before the rate is applied and added back
        // untaxed. Quantity 3, price 110, unit tax 10 and rate 21 give 3 × 100 × 1.21 = 363, plus
        // 30 of tax, so the order grows by 393.
        const Moneda linea =
            cantidad * (precio - impuestoUnidad) * (Moneda::fromInt(1) + tasa / 100);
        const Moneda impuestosLinea = (cantidad * impuestoUnidad).round(0);
        // Rounded to two decimals after each line, so the total is a sum of rounded steps and not
        // one rounding at the end.
        totalPedido = (totalPedido + linea + impuestosLinea).round(2);
        e.TextoEstado = QStringLiteral("Grabando Detalle de: ") + idPedido + QStringLiteral(" Articulo: ") + codigo
            + QStringLiteral(" | ") + c.value(5);
        progreso();
    };

    // 5. Second pass, to the end of the file. An error that leaves the pass closes the open
    // order first: its lines get the run and its header the total.
    e.Linea = 0;
    // The work file is opened again from its start, and Linea now counts all its lines, blank ones
    // included, since it gives the sheet row.
    try {
        LineasTrabajo lt(trabajo);
        while (!lt.fin()) {
            bool larga = false;
            const QStringList c = lt.leer(&larga).split(QLatin1Char('\t'));
            ++e.Linea;
            // Both are reset for each row. abrir replaces them when it has something to say; a row
            // that keeps this value gets no status.
            estadoFila = kVerificar;
            trFila = e.NroTransmision;
            if (larga) {
                // Its cells were never read: the row keeps no status and is read again next run.
                fallo(QStringLiteral("la fila tiene mas de %1 bytes; no se importo")
                          .arg(platform::LineReader::kMaxLineBytes));
                continue;
            }
            // Cell 7 is column H: a row with a status was dealt with by an earlier run. A row
            // without an article is skipped as well.
            if (c.value(7).trimmed().isEmpty() && !c.value(4).trimmed().isEmpty()) {
                // Account and date together start a new order. The same row also holds the first
                // article, so it goes on to agregar below.
                if (!c.value(0).trimmed().isEmpty() && !c.value(3).trimmed().isEmpty()) {
                    // Must be set before the call, since abrir reads the account from this
                    // variable and not from the row.
                    cuenta = c.value(0);
                    abrir(c);
                } else if (!c.value(3).trimmed().isEmpty()
                           && c.value(1).trimmed().compare(sucursalActual.trimmed(), Qt::CaseInsensitive) != 0) {
                    // A date without an account but with another branch opens a new order for the
                    // account above. If the branch is the same, the row is one more article of the
                    // open order.
                    abrir(c);
                }
                agregar(c);
            }
            // An order's own row is marked when the order closes; other statuses now.
            if (estadoFila != kVerificar && !estadoFila.isEmpty() && !(id != 0 && estadoFila == idPedido))
                pendientes << qMakePair(int(e.Linea + 1), estadoFila + QStringLiteral(" TR: N ") + trFila);
            // Lets the interface handle its events between rows during a long import.
            platform::processPendingEvents();
            e.TextoEstado = QStringLiteral("Contando...") + QString::number(e.Linea);
            progreso();
        }
    } catch (...) {
        // Closing comes before writing, here as in the normal ending, because it adds the last
        // order's status to the list. The error then goes on to the caller.
        cerrar();
        escribirPendientes();
        throw;
    }
    // 6.-7.
    cerrar();
    escribirPendientes();
    // Ends before the renaming, so the workbook can be imported again under its own name and
    // receive the missing statuses.
    if (!detencion.isEmpty()) {
        ui().messageBox(detencion, platform::vbCritical, QStringLiteral("Atencion"));
        return;
    }
    // The total was the number of lines with an article; it now becomes the number of lines read.
    e.TotalLineas = e.Linea;

    // 8. The workbook's new name; an existing file of that name is never replaced.
    const QString nuevo = pedidos::NombreProcesado(ruta, pedidos::FechaLocal());
    // The renaming is tried only when the name is free. If it fails, the orders and their statuses
    // stand, so this is a warning and not a refusal.
    if (QFileInfo::exists(nuevo) || !QFile::rename(ruta, nuevo)) {
        e.TextoEstado = QStringLiteral(" FIN. No se cambio el nombre del archivo");
        progreso();
        ui().messageBox(QStringLiteral("No se pudo cambiar el nombre del libro por ") + nuevo
                            + (QFileInfo::exists(nuevo) ? QStringLiteral(": ya existe un archivo con ese nombre")
                                                        : QString())
                            + QStringLiteral(". Los estados de los pedidos quedaron escritos en el libro ") + ruta
                            + QStringLiteral("."),
                        platform::vbExclamation, QStringLiteral("Atencion"));
    } else {
        e.TextoEstado = QStringLiteral(" FIN. Se cambio el nombre del archivo por: ") + QFileInfo(nuevo).fileName();
        progreso();
    }
    // Told apart from the next message because the user must act: these articles are not read
    // again and have to be added by hand.
    if (!fallasLineas.isEmpty())
        ui().messageBox(QStringLiteral("Hubo articulos que no se agregaron a sus pedidos. Los pedidos quedaron grabados y "
                                       "sus filas marcadas en la columna H, asi que la proxima importacion no lee estas "
                                       "lineas: agreguelas al pedido en el sistema.\r\n")
                            + fallasLineas.join(QStringLiteral("\r\n")),
                        platform::vbExclamation, QStringLiteral("Atencion"));
    // Here correcting the cause and importing again is enough, because the rows have no status and
    // no closed mark.
    if (!fallas.isEmpty())
        ui().messageBox(QStringLiteral("Hubo pedidos o articulos que la base de datos no grabo. Las filas de los pedidos "
                                       "no grabados quedaron sin estado en la columna H y se leeran otra vez en la "
                                       "proxima importacion:\r\n")
                            + fallas.join(QStringLiteral("\r\n")),
                        platform::vbExclamation, QStringLiteral("Atencion"));
}
