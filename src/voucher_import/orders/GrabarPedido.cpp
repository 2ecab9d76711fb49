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

namespace pedidos {

namespace {

const QString kUsuarioPedidos = QStringLiteral("Importarcion de pedidos");

// Each part with its length before it: no cell text can pass for two parts.
void Agregar(QString& texto, const QString& parte)
{
    texto += QString::number(parte.size()) + QLatin1Char(':') + parte;
}

// The quantity as the order holds it: a number in one form, whatever the cell's writing.
QString CantidadNormal(const QString& texto)
{
    bool esNumero = false;
    const Moneda m = LibFunciones::TextoAMoneda(texto, &esNumero);
    return esNumero ? m.toString() : texto.trimmed();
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

QString ClavePedido(const QString& identidad, int ocurrencia)
{
    const QString texto = identidad + QLatin1Char('#') + QString::number(ocurrencia);
    return QString::fromLatin1(QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha1).toHex());
}

GrabadorPedidos::GrabadorPedidos(DB_Dll& db, qint64 run) : db_(db), run_(run) {}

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

QString GrabadorPedidos::ClaseDeCuenta(const Pedido& p)
{
    const QString codigo = p.cuenta.trimmed();
    Recordset rs;
    if (p.sucursal.trimmed().isEmpty()) {
        AbrirRecordsetParametros(
            db_, QStringLiteral("SELECT TOP 1 CLASE FROM VT_CLIENTES WITH(NOLOCK) WHERE LTRIM(RTRIM(CODIGO)) = ?"),
            {codigo}, rs);
    } else {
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

bool GrabadorPedidos::Lineas(const Pedido& p, const QString& clase, QList<Linea>& lineas, Desenlace& d)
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
        if (columna.isEmpty())
            platform::logLine(QStringLiteral("ImportarNotasPedidos: la clase \"%1\" de la cuenta %2 no nombra una "
                                             "columna de precio; el articulo %3 va con precio 0")
                                  .arg(clase, p.cuenta.trimmed(), f.articulo.trimmed()));
        Linea l;
        l.fila = &f;
        l.cantidad = cantidad;
        Recordset rs;
        AbrirRecordsetParametros(db_,
                                 QStringLiteral("SELECT TOP 1 ") + (columna.isEmpty() ? QStringLiteral("0") : columna)
                                     + QStringLiteral(" AS PRECIO, TasaIva, impuestos FROM V_MA_ARTICULOS "
                                                      "WITH(NOLOCK) WHERE LTRIM(RTRIM(IDARTICULO)) = ?"),
                                 {f.articulo.trimmed()}, rs);
        if (!rs.Eof()) {
            l.precio = Moneda::fromVariant(rs.value(QStringLiteral("PRECIO")));
            l.tasa = Moneda::fromVariant(rs.value(QStringLiteral("TasaIva")));
            l.impuestos = Moneda::fromVariant(rs.value(QStringLiteral("impuestos"))).round(0);
        }
        lineas << l;
    }
    return true;
}

Desenlace GrabadorPedidos::Grabar(const Pedido& p)
{
    Desenlace d;
    d.fila = p.fila;
    const QDate fecha = platform::regional::parseDate(p.textoFecha.trimmed());
    const QString identidad = IdentidadPedido(p, fecha);
    const int ocurrencia = ++ocurrencias_[identidad];
    if (p.marcado) {
        d.tipo = Desenlace::Tipo::Marcado;
        return d;
    }
    if (p.ilegible > 0) {
        d.fila = p.ilegible;
        d.motivo = QStringLiteral("la fila tiene mas de %1 bytes y no se pudo leer")
                       .arg(platform::LineReader::kMaxLineBytes);
        return d;
    }
    const QString clase = ClaseDeCuenta(p);
    if (clase.isEmpty()) {
        d.tipo = Desenlace::Tipo::SinCuenta;
        d.estado = p.sucursal.trimmed().isEmpty() ? QStringLiteral("NO EXISTE LA CUENTA")
                                                  : QStringLiteral("NO EXISTE LA CUENTA O SUCURSAL  ");
        return d;
    }
    if (!fecha.isValid()) {
        d.motivo = QStringLiteral("la fecha \"%1\" del pedido no es una fecha").arg(p.textoFecha.trimmed());
        return d;
    }
    QList<Linea> lineas;
    if (!Lineas(p, clase, lineas, d))
        return d;
    if (lineas.isEmpty()) {
        d.tipo = Desenlace::Tipo::SinArticulos;
        d.estado = QStringLiteral("PEDIDO SIN ARTICULOS, NO SE GRABO");
        return d;
    }

    Conexion& cn = *db_.gCnn;
    filaEnCurso_ = p.fila;
    try {
        cn.BeginTrans();
        Reservar(p, fecha, ClavePedido(identidad, ocurrencia), lineas, d);
        cn.CommitTrans();
    } catch (const KtError& e) {
        const bool espera = EsEspera(cn);
        cn.RollbackSiAbierta();
        cn.Errors.Clear();
        d.fila = filaEnCurso_;
        d.estado.clear();
        if (espera) {
            d.tipo = Desenlace::Tipo::Ocupado;
            d.motivo = QStringLiteral("otra importacion tuvo ocupada la base de datos mas tiempo del que se espera");
        } else {
            d.tipo = Desenlace::Tipo::Rechazado;
            d.motivo = e.description;
        }
        return d;
    }
    d.estado = d.id;
    return d;
}

void GrabadorPedidos::Reservar(const Pedido& p, const QDate& fecha, const QString& clave, const QList<Linea>& lineas,
                               Desenlace& d)
{
    // The mark first: read with its range held on a server, so a run that books the
    // same order at the same moment waits for this one and then finds it.
    Recordset rs;
    AbrirRecordsetParametros(db_,
                             QStringLiteral("SELECT TOP 1 SUCURSAL, NUMERO, LETRA FROM AUX_MV_CTROL_CPTE")
                                 + contable::SugerenciaBloqueo(db_)
                                 + QStringLiteral("WHERE TRANSMISION = ? AND FECHA = ? AND TC = ? AND NOMBRE = ?"),
                             {kTransmisionMarcas, fecha, kTC, clave}, rs);
    if (!rs.Eof()) {
        d.tipo = Desenlace::Tipo::YaGrabado;
        d.id = rs.texto(QStringLiteral("SUCURSAL")).trimmed() + rs.texto(QStringLiteral("NUMERO")).trimmed()
            + rs.texto(QStringLiteral("LETRA")).trimmed();
        AbrirRecordsetParametros(db_,
                                 QStringLiteral("SELECT TRANSMISION FROM V_MV_CPTE WHERE IDCOMPROBANTE = ? AND TC = ?"),
                                 {d.id, kTC}, rs);
        d.transmision = rs.Eof() ? QString() : rs.texto(QStringLiteral("TRANSMISION")).trimmed();
        if (progreso)
            progreso(QStringLiteral("Pedido ya grabado : ") + d.id);
        return;
    }

    // The number, read with its range held: two runs never take one number.
    AbrirRecordsetParametros(db_,
                             QStringLiteral("SELECT MAX(NUMERO) AS NRO FROM V_MV_CPTE") + contable::SugerenciaLectura(db_)
                                 + QStringLiteral("WHERE TC = ? AND SUCURSAL = ?"),
                             {kTC, kSucursal}, rs);
    const qint64 ultimo =
        rs.Eof() ? 0 : LibFunciones::TextoAMoneda(rs.texto(QStringLiteral("NRO"))).round(0).units() / Moneda::Escala;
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
    if (idNumerico == 0)
        throw KtError(ErrAdo::AppDefined, QStringLiteral("el procedimiento no grabo el comprobante ") + id);
    EjecutaSentenciaParametros(db_,
                               QStringLiteral("UPDATE V_MV_CPTE SET TRANSMISION = ?, Usuario = ?, "
                                              "FechaHora_Grabacion = ? WHERE ID = ?"),
                               {run_, kUsuarioPedidos, QDateTime(fecha, QTime(0, 0)), idNumerico});
    if (progreso)
        progreso(QStringLiteral("Grabando Encabezado : ") + id);

    Moneda total;
    for (const Linea& l : lineas) {
        filaEnCurso_ = l.fila->fila;
        AgregarLinea(id, idNumerico, l);
        const Moneda linea = l.cantidad * (l.precio - l.impuestos) * (Moneda::fromInt(1) + l.tasa / 100);
        const Moneda impuestosLinea = (l.cantidad * l.impuestos).round(0);
        total = (total + linea + impuestosLinea).round(2);
        if (progreso)
            progreso(QStringLiteral("Grabando Detalle de: ") + id + QStringLiteral(" Articulo: ") + l.fila->articulo
                     + QStringLiteral(" | ") + l.fila->descripcion);
    }
    filaEnCurso_ = p.fila;
    EjecutaSentenciaParametros(
        db_, QStringLiteral("UPDATE V_mV_CPTEInsumos SET TRANSMISION = ? WHERE TC = ? AND IDCOMPROBANTE = ?"),
        {run_, kTC, id});
    // The total is a number the import computed, written as a numeral.
    EjecutaSentenciaParametros(db_,
                               QStringLiteral("UPDATE V_mV_CPTE SET Importe = ") + total.toString()
                                   + QStringLiteral(" WHERE TC = ? AND IDCOMPROBANTE = ?"),
                               {kTC, id});
    EjecutaSentenciaParametros(
        db_,
        QStringLiteral("INSERT INTO [dbo].[AUX_MV_CTROL_CPTE] (TC, SUCURSAL, NUMERO, LETRA, IMPORTE, CUENTA, FECHA, "
                       "TRANSMISION, MENSAJE, NOMBRE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {kTC, kSucursal, numero, kLetra, total.toString(), codigo, fecha, kTransmisionMarcas,
         kMensajeMarca + QStringLiteral(" TR: N ") + QString::number(run_), clave});
    d.tipo = Desenlace::Tipo::Grabado;
    d.id = id;
    d.transmision = QString::number(run_);
}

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

}  // namespace pedidos
