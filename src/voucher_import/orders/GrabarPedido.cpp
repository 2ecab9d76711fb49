// An order's identity, and its booking in one transaction with its mark.
#include "voucher_import/orders/GrabarPedido.h"

#include "accounting/UtilContable.h"
#include "data/DB_Dll.h"
#include "data/Recordset.h"
#include "data/SentenciaParametros.h"
#include "platform/core/KtError.h"
#include "platform/core/Log.h"
#include "platform/text/LineReader.h"
#include "platform/text/Regional.h"
#include "platform/util/LibFunciones.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

namespace pedidos {

namespace {

// Turns an order read from the file into a voucher, or into the reason why it is not one. Grabar
// derives a content key from the order, settles what it can by reading alone, then opens a
// transaction where Reservar chooses between a new voucher (Nuevo), lines added to a booked one
// (Ampliar) and a refusal. Rows in AUX_MV_CTROL_CPTE tie keys to vouchers and are committed
// together with them. Occurrence counts and claimed vouchers are kept from one order to the next,
// so the orders of a file go through one object, in file order.
const QString kUsuarioPedidos = QStringLiteral("Importarcion de pedidos");

// Each part with its length before it: no cell text can pass for two parts.
void Agregar(QString& texto, const QString& parte)
{
    // The parts "ab" and "c" give "2:ab1:c", while "a" and "bc" give "1:a2:bc"; plain joining
    // would give "abc" for both.
    texto += QString::number(parte.size()) + QLatin1Char(':') + parte;
}

// The quantity as the order holds it: a number in one form, whatever the cell's writing.
QString CantidadNormal(const QString& texto)
{
    // Two writings of one number must give one identity, or reformatting a cell would book the
    // order again. Text that is no number stays as trimmed text, because the identity is built
    // before Cantidades refuses such a cell.
    bool esNumero = false;
    const Moneda m = LibFunciones::TextoAMoneda(texto, &esNumero);
    return esNumero ? m.toString() : texto.trimmed();
}

// The lines of `lineas` that `grabadas` does not match one for one (article and quantity),
// in their order; *sinPar counts the lines of `grabadas` left unmatched.
template <class Linea>
QList<Linea> Sobrantes(const QList<Linea>& lineas, QList<QPair<QString, Moneda>> grabadas, int* sinPar)
{
    QList<Linea> sobran;
    for (const Linea& l : lineas) {
        const QString articulo = l.fila->articulo.trimmed();
        const auto par = std::find_if(grabadas.begin(), grabadas.end(), [&](const QPair<QString, Moneda>& g) {
            return g.second == l.cantidad && g.first.compare(articulo, Qt::CaseInsensitive) == 0;
        });
        if (par == grabadas.end())
            sobran << l;
        else
            grabadas.erase(par);
    }
    *sinPar = int(grabadas.size());
    return sobran;
}

// "8 x 2, 9 x 1": lines as a report names them.
template <class Linea>
QString Nombrar(const QList<Linea>& lineas)
{
    QStringList t;
    for (const Linea& l : lineas)
        t << l.fila->articulo.trimmed() + QStringLiteral(" x ") + l.cantidad.toString();
    return t.join(QStringLiteral(", "));
}

// Whether the failure was the wait for another connection's lock.
bool EsEspera(Conexion& cn)
{
    for (const ErrorADO& e : cn.Errors.items())
        if (e.NativeError == Nativo::LockTimeout)
            return true;
    return false;
}

}  // namespace

// Account, branch, date and then the rows in their order, so the same rows in another order are
// another identity. Case and outer blanks do not count, and rows with quantity 0 do. A date that
// cannot be parsed enters as its text, which keeps the identity defined for orders refused later.
QString IdentidadPedido(const Pedido& p, const QDate& fecha)
{
    QString t;
    Agregar(t, p.cuenta.trimmed().toUpper());
    Agregar(t, p.sucursal.trimmed().toUpper());
    Agregar(t, fecha.isValid() ? fecha.toString(Qt::ISODate) : p.textoFecha.trimmed());
    for (const FilaArticulo& f : p.filas) {
        Agregar(t, f.articulo.trimmed().toUpper());
        Agregar(t, CantidadNormal(f.cantidad));
    }
    return t;
}

// The occurrence separates equal orders in one file: the first hashes with "#1", the second with
// "#2", so both can be booked. A second run over the same file counts the same way and finds both
// keys again.
QString ClavePedido(const QString& identidad, int ocurrencia)
{
    const QString texto = identidad + QLatin1Char('#') + QString::number(ocurrencia);
    return QString::fromLatin1(QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// Neither rows nor occurrence enter here, so the orders of one account, branch and day share this
// key. That lets Reservar find a booked order whose rows have changed since, which the content key
// no longer can. It needs a valid date.
QString ClaveCabecera(const Pedido& p, const QDate& fecha)
{
    // A text no content identity can be: a content key is never a customer key.
    QString t = QStringLiteral("cabecera:");
    Agregar(t, p.cuenta.trimmed().toUpper());
    Agregar(t, p.sucursal.trimmed().toUpper());
    Agregar(t, fecha.toString(Qt::ISODate));
    return QString::fromLatin1(QCryptographicHash::hash(t.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// The voucher number must open the text and be followed by a blank or the end: "999700000012x
// listo" gives "999700000012X", while "999700000012X2" gives an empty string. An empty result
// means that the status names no voucher.
QString PedidoDelEstado(const QString& estado)
{
    static const QRegularExpression id(QStringLiteral("^\\s*(9997\\d{8}X)(\\s|$)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = id.match(estado);
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

GrabadorPedidos::GrabadorPedidos(DB_Dll& db, qint64 run) : db_(db), run_(run) {}

// Tries a real insert with the columns EscribirMarca uses and rolls it back, so missing columns or
// rights show up without leaving a row behind. The connection's errors are cleared after a
// failure, and the reason goes to *porque when the caller gave one.
bool GrabadorPedidos::MarcasDisponibles(DB_Dll& db, QString* porque)
{
    Conexion& cn = *db.gCnn;
    try {
        cn.BeginTrans();
        EjecutaSentenciaParametros(
            db,
            QStringLiteral("INSERT INTO [dbo].[AUX_MV_CTROL_CPTE] (TC, SUCURSAL, NUMERO, LETRA, IMPORTE, CUENTA, "
                           "FECHA, TRANSMISION, MENSAJE, NOMBRE) VALUES (?, ?, ?, ?, 0, ?, ?, ?, ?, ?)"),
            {kTC, kSucursal, QStringLiteral("00000000"), kLetra, QString(), QDate(2000, 1, 1), kTransmisionMarcas,
             kMensajeMarca, QStringLiteral("prueba")});
        cn.RollbackSiAbierta();
        return true;
    } catch (const KtError& e) {
        cn.RollbackSiAbierta();
        cn.Errors.Clear();
        if (porque)
            *porque = e.description;
        return false;
    }
}

// An empty result means that the account, or its branch, was not found. An account found with a
// blank class therefore returns "1", or callers would take it for a missing one.
QString GrabadorPedidos::ClaseDeCuenta(const Pedido& p)
{
    const QString codigo = p.cuenta.trimmed();
    Recordset rs;
    if (p.sucursal.trimmed().isEmpty()) {
        AbrirRecordsetParametros(
            db_, QStringLiteral("SELECT TOP 1 CLASE FROM VT_CLIENTES WITH(NOLOCK) WHERE LTRIM(RTRIM(CODIGO)) = ?"),
            {codigo}, rs);
    } else {
        // The branch is compared as a number, so a cell such as "12a" is answered as not found
        // without a query.
        bool entero = false;
        const qint64 numero = p.sucursal.trimmed().toLongLong(&entero);
        if (!entero)
            return {};
        AbrirRecordsetParametros(db_,
                                 QStringLiteral("SELECT TOP 1 CLASE FROM MA_CUENTASSUC WITH(NOLOCK) WHERE CODIGO = ? "
                                                "AND SUCURSAL = ?"),
                                 {codigo, numero}, rs);
    }
    if (rs.Eof())
        return {};
    const QString clase = rs.texto(QStringLiteral("CLASE")).trimmed();
    return clase.isEmpty() ? QStringLiteral("1") : clase;
}

// Fills `lineas` with the rows that order something. Rows with quantity 0 are left out, so an
// order of zeros alone ends with an empty list, which Grabar answers as an order without articles.
// The first quantity that is no number stops the order and puts its row in d.fila.
bool GrabadorPedidos::Cantidades(const Pedido& p, QList<Linea>& lineas, Desenlace& d)
{
    for (const FilaArticulo& f : p.filas) {
        bool esNumero = false;
        const Moneda cantidad = LibFunciones::TextoAMoneda(f.cantidad, &esNumero);
        if (f.cantidad.trimmed() == QLatin1String("0") || (esNumero && cantidad.isZero()))
            continue;
        if (!esNumero) {
            d.fila = f.fila;
            d.motivo = QStringLiteral("la cantidad \"%1\" del articulo %2 no es un numero")
                           .arg(f.cantidad, f.articulo.trimmed());
            return false;
        }
        Linea l;
        // A pointer into p.filas, not a copy: the order must outlive its lines, and its row list
        // must not change while they are in use.
        l.fila = &f;
        l.cantidad = cantidad;
        lineas << l;
    }
    return true;
}

// Prices each line from the column of the account's class: class "2" reads Precio2 if the table
// has it. The column name is joined into the SQL text, since a name cannot be a parameter, so it
// must first be matched against the table's own columns. That list is read once and kept for later
// orders.
bool GrabadorPedidos::Precios(const Pedido& p, const QString& clase, QList<Linea>& lineas, Desenlace& d)
{
    // The price column of the class: only Precio<n> for a whole n the table has.
    if (columnasPrecio_.isEmpty())
        for (const QString& col : db_.gCnn->columnas(QStringLiteral("V_MA_ARTICULOS")))
            columnasPrecio_ << col.toUpper();
    bool entera = false;
    const int n = clase.toInt(&entera);
    const QString columna = entera && n > 0 && columnasPrecio_.contains(QStringLiteral("PRECIO%1").arg(n))
        ? QStringLiteral("Precio%1").arg(n)
        : QString();
    // A line that cannot be priced refuses the whole order: booked at 0 it would pass for
    // an order done.
    for (Linea& l : lineas) {
        const QString articulo = l.fila->articulo.trimmed();
        // Set before the checks, so a refusal points at the row of the article at fault; after the
        // last line d.fila goes back to the order's first row.
        d.fila = l.fila->fila;
        if (columna.isEmpty()) {
            d.motivo = QStringLiteral("la clase de precio \"%1\" de la cuenta %2 no es una columna de precio de la "
                                      "tabla de articulos")
                           .arg(clase, p.cuenta.trimmed());
            return false;
        }
        Recordset rs;
        AbrirRecordsetParametros(db_,
                                 QStringLiteral("SELECT TOP 1 ") + columna
                                     + QStringLiteral(" AS PRECIO, TasaIva, impuestos FROM V_MA_ARTICULOS "
                                                      "WITH(NOLOCK) WHERE LTRIM(RTRIM(IDARTICULO)) = ?"),
                                 {articulo}, rs);
        if (rs.Eof()) {
            d.motivo = QStringLiteral("el articulo %1 no esta en la tabla de articulos").arg(articulo);
            return false;
        }
        bool leido = false;
        l.precio = Moneda::fromVariant(rs.value(QStringLiteral("PRECIO")), &leido);
        if (!leido || rs.value(QStringLiteral("PRECIO")).isNull()) {
            d.motivo = QStringLiteral("el articulo %1 no tiene precio en la columna %2 (clase de la cuenta %3)")
                           .arg(articulo, columna, p.cuenta.trimmed());
            return false;
        }
        l.tasa = Moneda::fromVariant(rs.value(QStringLiteral("TasaIva")));
        // Rounded to a whole amount once, here. AgregarLinea stores this value and AgregarLineas
        // calculates with it, so the line and the total rest on the same figure.
        l.impuestos = Moneda::fromVariant(rs.value(QStringLiteral("impuestos"))).round(0);
    }
    d.fila = p.fila;
    return true;
}

// Reads a voucher's header and then its lines in ID order; nullopt means there is no such voucher
// of this type.
std::optional<GrabadorPedidos::Grabado> GrabadorPedidos::LeerGrabado(const QString& id)
{
    Recordset rs;
    AbrirRecordsetParametros(
        db_, QStringLiteral("SELECT ID, CUENTA, FECHA, IMPORTE, TRANSMISION FROM V_MV_CPTE WHERE IDCOMPROBANTE = ? AND TC = ?"),
        {id, kTC}, rs);
    if (rs.Eof())
        return std::nullopt;
    Grabado g;
    g.id = id;
    g.idNumerico = rs.value(QStringLiteral("ID")).toLongLong();
    g.cuenta = rs.texto(QStringLiteral("CUENTA")).trimmed();
    g.fecha = contable::FechaDeValor(rs.value(QStringLiteral("FECHA")));
    g.importe = Moneda::fromVariant(rs.value(QStringLiteral("IMPORTE")));
    g.transmision = rs.texto(QStringLiteral("TRANSMISION")).trimmed();
    AbrirRecordsetParametros(db_,
                             QStringLiteral("SELECT idarticulo, Cantidad FROM V_MV_CPTEINSUMOS WHERE TC = ? AND "
                                            "IDCOMPROBANTE = ? ORDER BY ID"),
                             {kTC, id}, rs);
    // Articles are trimmed here because Sobrantes trims only the file's side before comparing.
    for (; !rs.Eof(); rs.MoveNext())
        g.lineas << qMakePair(rs.texto(QStringLiteral("idarticulo")).trimmed(),
                              Moneda::fromVariant(rs.value(QStringLiteral("Cantidad"))));
    return g;
}

// Returns the voucher id rebuilt from the three columns of the mark, or an empty string when the
// key has none. The mark alone decides: if its voucher is no longer in V_MV_CPTE the id is still
// returned, with an empty *transmision. When no mark is found, *transmision is left untouched.
QString GrabadorPedidos::BuscarMarca(const QDate& fecha, const QString& clave, QString* transmision)
{
    // Read with its range held on a server inside the transaction, so a run that books the
    // same order at the same moment waits for this one and then finds it.
    Recordset rs;
    AbrirRecordsetParametros(db_,
                             QStringLiteral("SELECT TOP 1 SUCURSAL, NUMERO, LETRA FROM AUX_MV_CTROL_CPTE")
                                 + contable::SugerenciaBloqueo(db_)
                                 + QStringLiteral("WHERE TRANSMISION = ? AND FECHA = ? AND TC = ? AND NOMBRE = ?"),
                             {kTransmisionMarcas, fecha, kTC, clave}, rs);
    if (rs.Eof())
        return {};
    const QString id = rs.texto(QStringLiteral("SUCURSAL")).trimmed() + rs.texto(QStringLiteral("NUMERO")).trimmed()
        + rs.texto(QStringLiteral("LETRA")).trimmed();
    AbrirRecordsetParametros(db_, QStringLiteral("SELECT TRANSMISION FROM V_MV_CPTE WHERE IDCOMPROBANTE = ? AND TC = ?"),
                             {id, kTC}, rs);
    if (transmision)
        *transmision = rs.Eof() ? QString() : rs.texto(QStringLiteral("TRANSMISION")).trimmed();
    return id;
}

// The order of the checks decides which answer an order gets: its status first, then unreadable
// rows, quantities, an existing mark, the account, the date and the absence of articles. Only what
// passes them opens a transaction.
Desenlace GrabadorPedidos::Grabar(const Pedido& p)
{
    Desenlace d;
    d.fila = p.fila;
    const QDate fecha = platform::regional::parseDate(p.textoFecha.trimmed());
    const QString identidad = IdentidadPedido(p, fecha);
    // Counted before any return, so an order passed over still uses up its occurrence. With two
    // equal orders of which the first has a status, the second still looks for "#2" and is not
    // mistaken for the first.
    const QString clave = ClavePedido(identidad, ++ocurrencias_[identidad]);
    // A first row with a status is passed over, unless the status names a booked order
    // whose rows the file has grown: those rows are not left behind in silence.
    const bool marcado = !p.estado.trimmed().isEmpty();
    const QString nombrado = PedidoDelEstado(p.estado);
    if (marcado && nombrado.isEmpty()) {
        d.tipo = Desenlace::Tipo::Marcado;
        return d;
    }
    if (p.ilegible > 0) {
        d.fila = p.ilegible;
        d.motivo = p.porqueIlegible;
        return d;
    }
    QList<Linea> lineas;
    if (!Cantidades(p, lineas, d))
        return d;
    // An order booked already costs one read, and no transaction.
    QString transmision;
    if (const QString ya = fecha.isValid() ? BuscarMarca(fecha, clave, &transmision) : QString(); !ya.isEmpty()) {
        Hallado(d, ya, transmision, marcado);
        return d;
    }
    // An order whose status names a voucher gets its class later, in Reservar, and only if it has
    // lines to add.
    const QString clase = marcado ? QString() : ClaseDeCuenta(p);
    if (!marcado && clase.isEmpty()) {
        d.tipo = Desenlace::Tipo::SinCuenta;
        d.estado = p.sucursal.trimmed().isEmpty() ? QStringLiteral("NO EXISTE LA CUENTA")
                                                  : QStringLiteral("NO EXISTE LA CUENTA O SUCURSAL  ");
        return d;
    }
    if (!fecha.isValid()) {
        d.motivo = QStringLiteral("la fecha \"%1\" del pedido no es una fecha").arg(p.textoFecha.trimmed());
        return d;
    }
    // An order with a named voucher goes on even without lines: Reservar then finds the booked
    // lines unmatched and refuses it with that reason.
    if (!marcado && lineas.isEmpty()) {
        d.tipo = Desenlace::Tipo::SinArticulos;
        d.estado = QStringLiteral("PEDIDO SIN ARTICULOS, NO SE GRABO");
        return d;
    }

    Conexion& cn = *db_.gCnn;
    // Follows the row being written, so that a database error thrown deep in the booking can be
    // reported against that row.
    filaEnCurso_ = p.fila;
    try {
        cn.BeginTrans();
        // Reservar returns false only before its first write, so this rollback undoes no data; it
        // ends the transaction and lets go of its locks.
        if (Reservar(p, fecha, clave, nombrado, clase, lineas, d))
            cn.CommitTrans();
        else
            cn.RollbackSiAbierta();
    } catch (const KtError& e) {
        // Must be asked before Errors.Clear, which drops the native code that tells a lock wait
        // from other failures.
        const bool espera = EsEspera(cn);
        cn.RollbackSiAbierta();
        cn.Errors.Clear();
        // Starts afresh because `d` may already say Grabado, with an id, when it is the commit
        // that fails.
        d = Desenlace{};
        d.fila = filaEnCurso_;
        if (espera) {
            d.tipo = Desenlace::Tipo::Ocupado;
            d.motivo = QStringLiteral("otra importacion tuvo ocupada la base de datos mas tiempo del que se espera");
        } else {
            d.tipo = Desenlace::Tipo::Rechazado;
            d.motivo = e.description;
        }
        return d;
    }
    // Reached after the commit or a refusal, so a voucher number becomes a status only once its
    // voucher is committed.
    if (d.tipo == Desenlace::Tipo::Grabado || d.tipo == Desenlace::Tipo::Ampliado)
        d.estado = d.id;
    return d;
}

// Claims the voucher, so that no later order of this run is taken for an edit of it.
void GrabadorPedidos::Hallado(Desenlace& d, const QString& id, const QString& transmision, bool marcado)
{
    reclamados_ << id;
    if (marcado) {
        d.tipo = Desenlace::Tipo::Marcado;
        return;
    }
    d.tipo = Desenlace::Tipo::YaGrabado;
    d.id = id;
    d.transmision = transmision;
    if (progreso)
        progreso(QStringLiteral("Pedido ya grabado : ") + id);
}

// Decides inside the transaction what becomes of the order. True means that a voucher was written
// and the caller must commit; false means that nothing was written and `d` holds the outcome. On
// the way `lineas` is cut down to those still to be booked.
bool GrabadorPedidos::Reservar(const Pedido& p, const QDate& fecha, const QString& clave, const QString& nombrado,
                               QString clase, QList<Linea>& lineas, Desenlace& d)
{
    // Asked again although Grabar has just looked: another run may have booked the order between
    // that read and this transaction.
    QString transmision;
    if (const QString ya = BuscarMarca(fecha, clave, &transmision); !ya.isEmpty()) {
        Hallado(d, ya, transmision, !nombrado.isEmpty());
        return false;
    }
    // The booked order this one edits, if any, and the lines it adds.
    std::optional<Grabado> editado;
    int sinPar = 0;
    if (!nombrado.isEmpty()) {
        editado = LeerGrabado(nombrado);
        if (!editado) {
            d.tipo = Desenlace::Tipo::Marcado;  // an order of other books: passed over
            return false;
        }
        reclamados_ << nombrado;
        if (editado->cuenta.compare(p.cuenta.trimmed(), Qt::CaseInsensitive) != 0 || editado->fecha != fecha) {
            d.motivo = QStringLiteral("la columna H nombra el pedido %1, que esta grabado para la cuenta %2 del %3")
                           .arg(nombrado, editado->cuenta, platform::regional::formatDate(editado->fecha));
            return false;
        }
        // With 8 x 2 and 9 x 1 booked, a file holding 8 x 2, 9 x 1 and 7 x 3 adds 7 x 3. If 9 x 1
        // became 9 x 2, the booked 9 x 1 has no match and the order is refused.
        const QList<Linea> nuevas = Sobrantes(lineas, editado->lineas, &sinPar);
        if (sinPar > 0) {
            d.motivo = QStringLiteral("el pedido %1 ya esta grabado con lineas que el libro ya no tiene (una cantidad "
                                      "cambiada o una linea quitada); un pedido grabado no se cambia desde el libro")
                           .arg(nombrado);
            return false;
        }
        // The content key can be new with nothing to add, for instance when the same rows were
        // only put in another order.
        if (nuevas.isEmpty()) {
            d.tipo = Desenlace::Tipo::Marcado;
            return false;
        }
        lineas = nuevas;
    } else {
        // Booked orders this one holds with more, each with the lines it would add.
        QStringList contenidos, agregaria;
        QList<Linea> nuevas;
        Recordset rs;
        AbrirRecordsetParametros(db_,
                                 QStringLiteral("SELECT SUCURSAL, NUMERO, LETRA FROM AUX_MV_CTROL_CPTE")
                                     + contable::SugerenciaBloqueo(db_)
                                     + QStringLiteral("WHERE TRANSMISION = ? AND FECHA = ? AND TC = ? AND NOMBRE = ?"),
                                 {kTransmisionMarcas, fecha, kTC, ClaveCabecera(p, fecha)}, rs);
        QStringList ids;
        for (; !rs.Eof(); rs.MoveNext())
            ids << rs.texto(QStringLiteral("SUCURSAL")).trimmed() + rs.texto(QStringLiteral("NUMERO")).trimmed()
                    + rs.texto(QStringLiteral("LETRA")).trimmed();
        rs.Close();
        for (const QString& id : std::as_const(ids)) {
            // Without this, a file with the separate orders 8 x 2 and then 8 x 2, 9 x 1 for one
            // customer and day would book the first and take the second for its enlarged form.
            if (reclamados_.contains(id))
                continue;
            const std::optional<Grabado> g = LeerGrabado(id);
            if (!g)
                continue;
            const QList<Linea> resto = Sobrantes(lineas, g->lineas, &sinPar);
            if (sinPar > 0 || resto.isEmpty())
                continue;
            contenidos << id + QStringLiteral(" (agregaria ") + Nombrar(resto) + QLatin1Char(')');
            // Kept as text to compare the candidates. If two booked orders are both 8 x 2 and the
            // file has 8 x 2, 9 x 1, both would add "9 x 1" and the first is used. If 8 x 2 and 9
            // x 1 are booked apart, they would add "9 x 1" and "8 x 2", and the order is refused.
            agregaria << Nombrar(resto);
            if (!editado) {
                editado = g;
                nuevas = resto;
            }
        }
        // Booked orders alike are one as far as the books go: the first is taken. Orders
        // that differ leave the choice to the user.
        if (agregaria.size() > 1 && agregaria.count(agregaria.first()) != agregaria.size()) {
            d.motivo = QStringLiteral("tiene todas las lineas de los pedidos ya grabados %1 de la misma cuenta, sucursal "
                                      "y fecha: no se sabe cual de ellos se edito")
                           .arg(contenidos.join(QStringLiteral(" y ")));
            return false;
        }
        if (editado)
            lineas = nuevas;
    }
    if (clase.isEmpty())
        clase = ClaseDeCuenta(p);
    if (clase.isEmpty()) {
        d.motivo = QStringLiteral("la cuenta %1 no existe").arg(p.cuenta.trimmed());
        return false;
    }
    // By now `lineas` holds only what will be written, so lines booked earlier are not priced
    // again and keep their amounts.
    if (!Precios(p, clase, lineas, d))
        return false;
    if (editado)
        Ampliar(*editado, fecha, clave, lineas, d);
    else
        Nuevo(p, fecha, clave, lineas, d);
    reclamados_ << d.id;
    return true;
}

// The steps depend on each other: the procedure creates the header, its ID is needed to add lines,
// the lines give the total, and the marks carry that total. An error at any point leaves by
// exception, and Grabar rolls the whole voucher back.
void GrabadorPedidos::Nuevo(const Pedido& p, const QDate& fecha, const QString& clave, const QList<Linea>& lineas,
                            Desenlace& d)
{
    // The number, read with its range held: two runs never take one number.
    Recordset rs;
    AbrirRecordsetParametros(db_,
                             QStringLiteral("SELECT MAX(NUMERO) AS NRO FROM V_MV_CPTE") + contable::SugerenciaLectura(db_)
                                 + QStringLiteral("WHERE TC = ? AND SUCURSAL = ?"),
                             {kTC, kSucursal}, rs);
    const qint64 ultimo =
        rs.Eof() ? 0 : LibFunciones::TextoAMoneda(rs.texto(QStringLiteral("NRO"))).round(0).units() / Moneda::Escala;
    // A highest number of 41 gives "00000042"; the id is the branch, these eight digits and the
    // letter joined.
    const QString numero = contable::FormatoCeros(ultimo + 1, 8);
    const QString id = kSucursal + numero + kLetra;
    const QString codigo = p.cuenta.trimmed();
    if (p.sucursal.trimmed().isEmpty())
        EjecutaConParametros(db_, QStringLiteral("EXEC sp_web_Alta_Comprobante ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?"),
                             {codigo, QStringLiteral(""), fecha, QStringLiteral(""), QStringLiteral(""),
                              QStringLiteral(""), kTC, kSucursal, numero, kLetra, QStringLiteral(""), id});
    else
        EjecutaConParametros(db_,
                             QStringLiteral("EXEC sp_web_Alta_Comprobante_PorSuc ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?"),
                             {codigo, p.sucursal, QStringLiteral(""), fecha, QStringLiteral(""), QStringLiteral(""),
                              QStringLiteral(""), kTC, kSucursal, numero, kLetra, QStringLiteral(""), id});
    AbrirRecordsetParametros(db_, QStringLiteral("SELECT ID FROM V_MV_CPTE WHERE IDCOMPROBANTE = ? AND TC = ?"),
                             {id, kTC}, rs);
    const qint64 idNumerico = rs.Eof() ? 0 : rs.value(QStringLiteral("ID")).toLongLong();
    rs.Close();
    // The procedure's call is not proof of a voucher, so the header is read back; throwing here
    // keeps lines and marks from being written for a voucher that does not exist.
    if (idNumerico == 0)
        throw KtError(ErrAdo::AppDefined, QStringLiteral("el procedimiento no grabo el comprobante ") + id);
    // The recording time is the order's own date at midnight, not the clock of the import.
    EjecutaSentenciaParametros(db_,
                               QStringLiteral("UPDATE V_MV_CPTE SET TRANSMISION = ?, Usuario = ?, "
                                              "FechaHora_Grabacion = ? WHERE ID = ?"),
                               {run_, kUsuarioPedidos, QDateTime(fecha, QTime(0, 0)), idNumerico});
    if (progreso)
        progreso(QStringLiteral("Grabando Encabezado : ") + id);

    Moneda total;
    AgregarLineas(id, idNumerico, lineas, total);
    // AgregarLineas leaves this at the last article's row; a failure from here on concerns the
    // order as a whole.
    filaEnCurso_ = p.fila;
    EjecutaSentenciaParametros(
        db_, QStringLiteral("UPDATE V_mV_CPTEInsumos SET TRANSMISION = ? WHERE TC = ? AND IDCOMPROBANTE = ?"),
        {run_, kTC, id});
    // The total is a number the import computed, written as a numeral.
    EjecutaSentenciaParametros(db_,
                               QStringLiteral("UPDATE V_mV_CPTE SET Importe = ") + total.toString()
                                   + QStringLiteral(" WHERE TC = ? AND IDCOMPROBANTE = ?"),
                               {kTC, id});
    const QString tr = QStringLiteral(" TR: N ") + QString::number(run_);
    // Two marks for one voucher: the content key recognises the same order when it comes again,
    // and the customer key finds it once rows have been added.
    EscribirMarca(numero, codigo, fecha, total, kMensajeMarca + tr, clave);
    EscribirMarca(numero, codigo, fecha, total, kMensajeCabecera + tr, ClaveCabecera(p, fecha));
    d.tipo = Desenlace::Tipo::Grabado;
    d.id = id;
    d.transmision = QString::number(run_);
}

// Adds lines to a booked voucher and raises its total from the stored amount, without
// recalculating the old lines.
void GrabadorPedidos::Ampliar(const Grabado& g, const QDate& fecha, const QString& clave, const QList<Linea>& nuevas,
                              Desenlace& d)
{
    // Only the lines added take this run's number: the others keep the run that booked them.
    Recordset rs;
    AbrirRecordsetParametros(db_,
                             QStringLiteral("SELECT MAX(ID) AS ULTIMA FROM V_MV_CPTEINSUMOS WHERE TC = ? AND "
                                            "IDCOMPROBANTE = ?"),
                             {kTC, g.id}, rs);
    // Must be read before the new lines go in, as it is what separates them: if the highest ID is
    // 57, the update further down stamps only those above 57.
    const qint64 ultima = rs.Eof() ? 0 : rs.value(QStringLiteral("ULTIMA")).toLongLong();
    rs.Close();
    Moneda total = g.importe;
    AgregarLineas(g.id, g.idNumerico, nuevas, total);
    filaEnCurso_ = d.fila;
    EjecutaSentenciaParametros(
        db_, QStringLiteral("UPDATE V_mV_CPTEInsumos SET TRANSMISION = ? WHERE TC = ? AND IDCOMPROBANTE = ? AND ID > ?"),
        {run_, kTC, g.id, ultima});
    EjecutaSentenciaParametros(db_,
                               QStringLiteral("UPDATE V_mV_CPTE SET Importe = ") + total.toString()
                                   + QStringLiteral(" WHERE TC = ? AND IDCOMPROBANTE = ?"),
                               {kTC, g.id});
    // Only a content mark is added. The customer key has no rows in it and still fits, and the
    // earlier content mark stays, so the order's old and new forms both lead to this voucher.
    EscribirMarca(g.id.mid(kSucursal.size(), 8), g.cuenta, fecha, total,
                  kMensajeMarca + QStringLiteral(" TR: N ") + QString::number(run_), clave);
    d.tipo = Desenlace::Tipo::Ampliado;
    d.id = g.id;
    d.transmision = QString::number(run_);
    for (const Linea& l : nuevas)
        d.agregadas << l.fila->articulo.trimmed() + QStringLiteral(" x ") + l.cantidad.toString();
}

void GrabadorPedidos::AgregarLineas(const QString& id, qint64 idNumerico, const QList<Linea>& lineas, Moneda& total)
{
    for (const Linea& l : lineas) {
        filaEnCurso_ = l.fila->fila;
        AgregarLinea(id, idNumerico, l);
        // The price includes `impuestos`, which bears no tax rate, so it is taken out first and
        // added back afterwards. Quantity 2, price 110, impuestos 10 and rate 21 give 2 x 100 x
        // 1.21 = 242, plus 20, so the total grows by 262.
        const Moneda linea = l.cantidad * (l.precio - l.impuestos) * (Moneda::fromInt(1) + l.tasa / 100);
        const Moneda impuestosLinea = (l.cantidad * l.impuestos).round(0);
        // Rounded to cents after each line, not once at the end; changing that could move the
        // total by a cent.
        total = (total + linea + impuestosLinea).round(2);
        if (progreso)
            progreso(QStringLiteral("Grabando Detalle de: ") + id + QStringLiteral(" Articulo: ") + l.fila->articulo
                     + QStringLiteral(" | ") + l.fila->descripcion);
    }
}

// The update finds its line as the highest ID of that article on the voucher, so it must directly
// follow the procedure that created it. With an article ordered twice, running both inserts first
// would put both updates on the second line.
void GrabadorPedidos::AgregarLinea(const QString& id, qint64 idNumerico, const Linea& l)
{
    const QString articulo = l.fila->articulo;
    EjecutaConParametros(db_, QStringLiteral("EXEC sp_web_CpteInsumosV2 ?, ?, ?, ?, ?, ?, ?, ?, ?"),
                         {idNumerico, articulo, l.cantidad.toString(), 0, l.precio.toString(), QStringLiteral(""),
                          QStringLiteral(""), QStringLiteral(""), 0});
    // The line just created: the last of the article on the voucher.
    EjecutaSentenciaParametros(db_,
                               QStringLiteral("UPDATE V_MV_CPTEinsumos SET IMPUESTOS = ") + l.impuestos.toString()
                                   + QStringLiteral(" WHERE ID = (SELECT MAX(ID) FROM V_MV_CPTEinsumos WHERE "
                                                    "IDCOMPROBANTE = ? AND TC = ? AND LTRIM(idarticulo) = ?)"),
                               {id, kTC, articulo.trimmed()});
}

// The TRANSMISION column holds the fixed value that BuscarMarca and Reservar filter by, not the
// run; the run's number appears only in the message. The key goes into NOMBRE, and branch, number
// and letter must be those of the voucher, since its id is rebuilt from them.
void GrabadorPedidos::EscribirMarca(const QString& numero, const QString& cuenta, const QDate& fecha,
                                    const Moneda& importe, const QString& mensaje, const QString& clave)
{
    EjecutaSentenciaParametros(
        db_,
        QStringLiteral("INSERT INTO [dbo].[AUX_MV_CTROL_CPTE] (TC, SUCURSAL, NUMERO, LETRA, IMPORTE, CUENTA, FECHA, "
                       "TRANSMISION, MENSAJE, NOMBRE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {kTC, kSucursal, numero, kLetra, importe.toString(), cuenta, fecha, kTransmisionMarcas, mensaje, clave});
}

}  // namespace pedidos
