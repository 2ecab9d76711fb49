#include "masterdata_import/ImportacionArticulos.h"

#include "data/DB_Dll.h"
#include "data/ModSentencias.h"
#include "data/Recordset.h"
#include "masterdata/ModArticulos.h"
#include "masterdata/ModGlobal.h"
#include "platform/core/KtError.h"
#include "platform/text/Regional.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"
#include "platform/util/Moneda.h"
#include "startup/Configuracion.h"

#include <QDateTime>

namespace {

const QString kFormato = QStringLiteral("dd/MM/yyyy HH:mm:ss");

// The amount cells: cost, the price, the VAT rate and the further prices.
const int kCeldasImporte[] = {4, 7, 10, 11, 12, 13};

// A number cell for the statement, read as the file writes its amounts: empty is 0; text
// that is no amount goes to SQLValue as it stands, which refuses it.
QString Numero(const QString& celda, const platform::AmountConvention& convencion)
{
    if (celda.trimmed().isEmpty())
        return QStringLiteral("0");
    const platform::AmountReading a = convencion.read(celda);
    return a.ok() ? a.value.toString(4) : celda;
}

}  // namespace

ImportacionArticulos::ImportacionArticulos() : ImportacionMaestros(QStringLiteral("ARTICULOS")) {}

void ImportacionArticulos::altaUnidadesDefault()
{
    const QStringList unidades[] = {{QStringLiteral("UD"), QStringLiteral("UNIDAD")},
                                    {QStringLiteral("KG"), QStringLiteral("KILOGRAMO")},
                                    {QStringLiteral("M3"), QStringLiteral("M3")},
                                    {QStringLiteral("BL"), QStringLiteral("BULTO")}};
    DB_Dll& db = gDB();
    for (const QStringList& u : unidades) {
        const QString sql = QStringLiteral("if not exists(select idunidad from v_ta_unidad where idunidad = ")
                            + db.SQLValue(u[0]) + QStringLiteral(") \r\n insert into v_ta_unidad (idunidad, descripcion) values (")
                            + db.SQLValue(u[0]) + QLatin1Char(',') + db.SQLValue(u[1]) + QLatin1Char(')');
        try {
            db.EjecutaConsultaSQL(sql);
        } catch (const KtError& e) {
            platform::ui().messageBox(e.description, platform::vbOKOnly, QString());
        }
    }
}

QString ImportacionArticulos::FechaUltimoCosto(const QString& celda)
{
    QDate dia;
    QTime hora;
    if (!platform::regional::parseDateAndTime(celda, &dia, &hora))
        return celda;
    // Day and time as written: a local date-time would move an hour a clock change skips.
    return platform::regional::formatDate(dia) + QLatin1Char(' ') + hora.toString(QStringLiteral("HH:mm:ss"));
}

bool ImportacionArticulos::AntesDelBucle()
{
    altaUnidadesDefault();
    // The price class names a column: anything but a whole number stops the run here.
    const QString clase = Cfg(QStringLiteral("ClasePrecioVenta")).trimmed();
    bool ok = true;
    clase_ = clase.isEmpty() ? 1 : clase.toInt(&ok);
    if (!ok || clase_ < 1) {
        platform::ui().messageBox(QStringLiteral("La configuración ClasePrecioVenta debe ser un número entero: ") + clase,
                                  platform::vbInformation, QStringLiteral("Aviso"));
        return false;
    }
    return true;
}

QString ImportacionArticulos::CodigoUnidad(const QString& celda)
{
    // A code first, then a description; the code as the table stores it, so the article's
    // unit matches its row. What neither finds is added by its description.
    DB_Dll& db = gDB();
    const QString valor = celda.trimmed().isEmpty() ? QStringLiteral("UD") : celda.trimmed();
    for (const char* columna : {"IdUnidad", "Descripcion"}) {
        Recordset rs;
        db.AbrirRecordset(QStringLiteral("Select IdUnidad from V_TA_UNIDAD where ") + QLatin1String(columna)
                              + QStringLiteral(" = ?"),
                          {valor}, rs);
        if (rs.isOpen() && !rs.Bof())
            return LibFunciones::ValorNoNulo(rs.value(QStringLiteral("IdUnidad")));
    }
    QString v = valor;
    return LibFunciones::AlinearCodigo(CodigoArticuloPorDescripcion(QStringLiteral("V_TA_UNIDAD"), v), 4);
}

void ImportacionArticulos::ObservarImportes(const QStringList& celdas)
{
    for (int i : kCeldasImporte)
        if (i < celdas.size())
            convencion_.observe(celdas.at(i));
}

void ImportacionArticulos::ProcesarLinea(QStringList& c)
{
    QString codigo = c[0];
    DB_Dll& db = gDB();
    // "12.100" is twelve thousand one hundred or twelve and a tenth: the file's other amounts
    // decide, and when they do not the line is refused, never read on a guess.
    for (int i : kCeldasImporte) {
        if (convencion_.read(c[i]).status == platform::AmountStatus::Ambiguous) {
            LineaError(QStringLiteral("El importe %1 del articulo %2 es ambiguo (separador de miles o decimal); "
                                      "no se importo")
                           .arg(c[i], codigo));
            return;
        }
    }
    // The cells the line gives: on an update only these are written, the others keep what
    // the article holds; the defaults are for a new article.
    const QStringList leida = c;
    auto dada = [&leida](int i) { return !leida.value(i).trimmed().isEmpty(); };
    if (codigo.size() > 25) {
        // Cut, it would be another article's code.
        LineaError(QStringLiteral("El codigo de articulo puede tener hasta 25 caracteres, revise el codigo ") + codigo);
        return;
    }
    if (codigo.isEmpty()) {
        Recordset rs;
        db.AbrirRecordset(QStringLiteral("Select idarticulo, descripcion from v_ma_articulos where descripcion = ")
                              + db.SQLValue(c[1]),
                          rs);
        if (rs.isOpen() && !rs.Bof())
            codigo = LibFunciones::ValorNoNulo(rs.value(QStringLiteral("idarticulo"))).trimmed();
        if (codigo.isEmpty())
            codigo = ProximoCodigoArticulo().trimmed();
    }
    if (c[1].isEmpty()) {
        LineaError(QStringLiteral("Debe informar la descripción para el articulo ") + codigo, false);
        return;
    }
    c[1] = LibFunciones::CortarTextoMaximo(c[1], 100);
    if (c[10].isEmpty())
        c[10] = QStringLiteral("21");
    if (!c[3].isEmpty())
        c[3] = CodigoArticuloPorDescripcion(QStringLiteral("V_TA_RUBROS"), c[3]);
    if (!c[5].isEmpty())
        c[5] = CodigoArticuloPorDescripcion(QStringLiteral("V_TA_TipoArticulo"), c[5]);
    if (!c[14].isEmpty() && !ExisteCliPro(QStringLiteral("vt_proveedores"), c[14]))
        c[14].clear();
    if (codigo.isEmpty())
        return;

    // A new article keeps the file's code: no quantity, batch or minus is taken off it.
    QString encontrado = codigo;
    bool previa = false;
    QString desc, unidadBase, lote;
    double cantidad = 0;
    const bool existe = ExisteArticulo(encontrado, nullptr, true, previa, desc, QString(), unidadBase, QString(),
                                       cantidad, lote, true);
    // Found as another article's barcode or supplier code: that article is updated, its
    // codes stay as they are, and the file says which article the code found.
    bool porOtroCodigo = false;
    if (existe) {
        porOtroCodigo = encontrado.trimmed().compare(codigo.trimmed(), Qt::CaseInsensitive) != 0;
        if (porOtroCodigo)
            LineaError(QStringLiteral("El codigo ") + codigo + QStringLiteral(" corresponde al codigo de barras o del "
                                                                              "proveedor del articulo ")
                       + encontrado.trimmed() + QStringLiteral("; se actualizo ese articulo"));
        codigo = encontrado.trimmed();
    }
    const bool nuevo = !existe;
    if (nuevo || dada(6))
        c[6] = CodigoUnidad(c[6]);
    if (!db.ExisteEnTabla(QStringLiteral("TA_MONEDAS"), LibFunciones::AlinearCodigo(c[8], 4), QStringLiteral("Codigo")))
        c[8] = QStringLiteral("1");
    // A field from a cell: always for a new article, only when the line gives it otherwise.
    auto celda = [&](const QString& campo, int i, const QString& valor, const QString& tipo) {
        if (nuevo || dada(i))
            AgregaCampoValor(campo, valor, tipo, false);
    };

    const QString id = LibFunciones::AlinearCodigo(codigo, 25);
    const QString txt = QStringLiteral("'");
    const QString num = QStringLiteral("@");
    const QString ahora = FechaServidor().toString(kFormato);
    try {
        AgregaCampoValor(QStringLiteral("IdArticulo"), id, txt, true);
        if (!porOtroCodigo)
            celda(QStringLiteral("CodigoBarra"), 9, LibFunciones::AlinearCodigo(c[9], 25), txt);
        AgregaCampoValor(QStringLiteral("DESCRIPCION"), c[1], txt, false);
        celda(QStringLiteral("IdUnidad"), 6, c[6], txt);
        if (nuevo) {
            for (const char* f : {"UsaSerie", "UsaLote", "Exento", "Suspendido"})
                AgregaCampoValor(QLatin1String(f), QStringLiteral("0"), num, false);
        }
        celda(QStringLiteral("Moneda"), 8, LibFunciones::AlinearCodigo(c[8], 4), txt);
        celda(QStringLiteral("idTipo"), 5, LibFunciones::AlinearCodigo(c[5], 4), txt);
        celda(QStringLiteral("idRubro"), 3, LibFunciones::AlinearCodigo(c[3], 4), txt);
        if (nuevo)
            AgregaCampoValor(QStringLiteral("fhalta"), ahora, txt, false);
        celda(QStringLiteral("Costo"), 4, Numero(c[4], convencion_), num);
        celda(QStringLiteral("precio") + QString::number(clase_), 7, Numero(c[7], convencion_), num);
        for (int i = 0; i < 3; ++i)
            if (!c[11 + i].isEmpty())
                AgregaCampoValor(QStringLiteral("precio") + QString::number(clase_ + 1 + i), Numero(c[11 + i], convencion_), num, false);
        if (!porOtroCodigo)
            celda(QStringLiteral("CodigoArtProveedor"), 2, c[2], txt);
        celda(QStringLiteral("TasaIVa"), 10, Numero(c[10], convencion_), num);
        if (!c[14].isEmpty())
            AgregaCampoValor(QStringLiteral("CuentaProveedor"), c[14], txt, false);
        // The cost's date: the line's, else now when a cost is written.
        if (!c[15].isEmpty())
            AgregaCampoValor(QStringLiteral("FhUltimoCosto"), FechaUltimoCosto(c[15]), txt, false);
        else if (nuevo || dada(4))
            AgregaCampoValor(QStringLiteral("fhultimocosto"), ahora, txt, false);
    } catch (const KtError& e) {
        // A number cell that holds no number: the line is refused, like a rejected batch.
        LineaError(e.description + QStringLiteral(" Cuenta informada : ") + codigo);
        return;
    }
    QStringList sentencias;
    const QString condicion = existe ? QStringLiteral("where IDARTICULO = ") + db.SQLValue(id) : QString();
    ArmaSentenciaSQL(gCamposValores, sentencias, QStringLiteral("V_MA_ARTICULOS"), existe, condicion);
    EjecutarLote(sentencias, codigo);
}
