/*
 * Turns import lines into customer or supplier accounts, each stored as a row of MA_CUENTAS and
 * one of MA_CUENTASADIC. AntesDelBucle fixes the side, the title code and the motive table, which
 * the line methods then rely on. ProcesarLinea settles the account code and replaces the reference
 * cells by codes in place; a refused line is reported through LineaError and does not reach
 * GrabarCuenta. GrabarCuenta builds both statements through the shared gCamposValores and Lote
 * runs them together. Flags of the cells that were given travel along, so an update leaves the
 * other fields alone.
 */
#include "masterdata_import/ImportacionCliProv.h"

#include "data/DB_Dll.h"
#include "data/ModSentencias.h"
#include "data/Recordset.h"
#include "masterdata/KT_ImportacionMaestros.h"
#include "masterdata/ModCuitAFIP.h"
#include "masterdata/ModDocumentos.h"
#include "masterdata/ModGlobal.h"
#include "masterdata/ModReferencias.h"
#include "platform/core/KtError.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"

#include <QCoreApplication>

namespace {

const QString kRef = QStringLiteral(" (Archivos > Tablas > Tablas de Referencia).");

// Decides whether a province or country cell is checked as a code or searched as a name. Outer
// blanks do not count, so "   1" is a number; "" and "12a" are not, nor is "1,5", as the decimal
// mark is the point in any locale.
bool EsNumero(const QString& v)
{
    bool ok = false;
    v.trimmed().toDouble(&ok);
    return ok;
}

QString Cortar(const QString& v, int n)
{
    return LibFunciones::CortarTextoMaximo(v, n);
}

QString Alinear(const QString& v, int n)
{
    return LibFunciones::AlinearCodigo(v, n);
}

}  // namespace

// Cell 22 without its blanks, or by default 0 for a supplier and 1 for a customer. Both the check
// in ProcesarLinea and the write in GrabarCuenta take the value from here, so what was checked is
// what is written.
QString ImportacionCliProv::ClaseDe(const QStringList& c) const
{
    return c[22].trimmed().isEmpty() ? (proveedores_ ? QStringLiteral("0") : QStringLiteral("1")) : c[22].trimmed();
}

ImportacionCliProv::ImportacionCliProv() : ImportacionMaestros(QStringLiteral("CLIPROV")) {}

// The whole first cell must match, in any case: "CODIGO" is a heading, "Codigo 15" is not.
bool ImportacionCliProv::EsTitulo(const QString& primera) const
{
    return primera.compare(QLatin1String("Codigo"), Qt::CaseInsensitive) == 0
           || primera.compare(QLatin1String("Opcional"), Qt::CaseInsensitive) == 0;
}

void ImportacionCliProv::ProgresoLinea(const QStringList& celdas)
{
    Progreso(QStringLiteral("Procesando...") + celdas.value(0));
}

bool ImportacionCliProv::AntesDelBucle()
{
    // The side and the titles hold for the whole run, whatever the form shows meanwhile.
    const Opciones o = leerOpciones_ ? leerOpciones_() : Opciones{};
    // Both titles are required, although the run uses only the one of its side.
    if (o.tituloClientes.trimmed().isEmpty() || o.tituloProveedores.trimmed().isEmpty()) {
        platform::ui().messageBox(QStringLiteral("Debe informar las cuentas titulo correspondientes para continuar."),
                                  platform::vbInformation, QStringLiteral("Aviso"));
        return false;
    }
    proveedores_ = o.proveedores;
    // Blanks around a title (as the configuration or the box may keep it) are no part of a code.
    titulo_ = (proveedores_ ? o.tituloProveedores : o.tituloClientes).trimmed();
    // The motive table and its key column change together with the side; ProcesarLinea uses the
    // column both to search and to return the code.
    tablaMotivo_ = proveedores_ ? QStringLiteral("V_TA_MotivoCpra") : QStringLiteral("V_TA_MotivoVta");
    campoMotivo_ = proveedores_ ? QStringLiteral("idMotivoCpra") : QStringLiteral("idMotivoVta");
    return true;
}

// Replaces cells of the line with the taxpayer registry's data for its document. When the document
// does not qualify or no name comes back, the cells stay as the file gave them. ProcesarLinea
// compares the cells before and after to learn which ones changed.
void ImportacionCliProv::CompletarPorCuit(QStringList& c, const QString& cuenta)
{
    // "20-12345678-9" becomes "20123456789", whose 11 characters pass the length test below; an
    // eight-digit document stops there without a query.
    const QString numero = LibFunciones::QuitarCaracteres(c[5], QStringLiteral("-/. "));
    const QString tipo = c[4].trimmed();
    if (numero.left(15).startsWith(QLatin1String("9999")) || numero.size() <= 10 || !ValidaCuit(numero, tipo))
        return;
    // Lets waiting paints and clicks through before the query, so "Salir" or a close can arrive in
    // the middle of a line; the form holds them back until the run ends.
    QCoreApplication::processEvents();
    Progreso(QStringLiteral("Obteniendo Datos ARCA...") + cuenta + QLatin1Char(' ') + c[1]);
    QString nombre, domicilio, localidad, cp, provincia, iva;
    consultaPadronContribuyentesAFIP(numero, nombre, tipo, QString(), domicilio, localidad, cp, provincia, iva,
                                     QString(), QString(), tipo == u"3");
    // An empty name is taken as no answer, and none of the other values is used.
    if (nombre.trimmed().isEmpty())
        return;
    const QString nombreArchivo = c[1];
    // A name of one or two characters does not replace the one in the file.
    if (nombre.trimmed().size() >= 3)
        c[1] = nombre;
    c[2] = iva;
    c[4] = tipo;
    c[6] = domicilio;
    c[8] = cp;
    c[11] = provincia;
    c[10] = localidad;
    // With a postal code but no locality, the postal code table supplies the locality and also the
    // province, in place of the registry's. A code not found there changes nothing.
    if (localidad.isEmpty() && !cp.trimmed().isEmpty()) {
        Recordset rs;
        if (gDB().ExisteEnTabla(QStringLiteral("ta_codigospostales"), cp.trimmed(), QStringLiteral("cp"), &rs)) {
            c[10] = LibFunciones::ValorNoNulo(rs.value(QStringLiteral("Localidad")));
            c[11] = LibFunciones::ValorNoNulo(rs.value(QStringLiteral("IDProvincia")));
        }
    }
    if (nombreArchivo.trimmed().compare(nombre.trimmed(), Qt::CaseInsensitive) != 0 && c[15].isEmpty())
        c[15] = c[1];
}

// Works on cells 0 to 22, which must all exist. The account code is settled first because the
// messages name it and because whether the account is new decides between defaults and cells left
// alone. Reference cells come after the registry query, so that its VAT condition and province are
// turned into codes too; the document type comes before, as the query needs it.
void ImportacionCliProv::ProcesarLinea(QStringList& c)
{
    // A code of "0" counts as no code.
    QString cuenta = c[0] == u"0" ? QString() : c[0];
    // The cells the line gives: on an update only these are written, the others keep what
    // the account holds.
    QVector<bool> dada(c.size());
    // Recorded before any default or code is put in the cells; otherwise a default such as "   1"
    // would look like data of the file and overwrite the account on an update.
    for (int i = 0; i < c.size(); ++i)
        dada[i] = !c[i].trimmed().isEmpty();
    Progreso(QStringLiteral("Procesando...") + cuenta + QLatin1Char(' ') + c[1]);
    // The document by its digits, however the file writes it.
    c[5] = DocumentoNormalizado(c[5]);
    // Only a line without a code is searched by its document, on the side of this run. An account
    // found here makes the line an update instead of drawing a new code.
    if (!c[5].isEmpty() && cuenta.isEmpty())
        cuenta = BuscaCodigoPorDocumento(c[5], !proveedores_).trimmed();

    // A code drawn here is for a new account: the line names no account to update.
    const bool sorteada = cuenta.isEmpty();
    if (sorteada) {
        // One more than the next free code, on the digits as a 64-bit number; a code that
        // is not a number never becomes account "1".
        const QString proximo = UltimoClienteProveedor(titulo_).trimmed();
        bool ok = false;
        // An empty or non-numeric text leaves ok false, as does a number too large for 64 bits,
        // and the exception leaves this method.
        const qlonglong n = proximo.toLongLong(&ok);
        if (!ok)
            throw KtError(13, QStringLiteral("Type mismatch: el proximo codigo de cuenta no es un numero (")
                                  + proximo + QStringLiteral(")"),
                          QString(), QStringLiteral("cmdImportar"));
        // A next code of 112010007 creates account 112010008.
        cuenta = QString::number(n + 1);
    } else if (cuenta.size() <= 4) {
        // Up to four characters are the part after the title, joined without padding: title 11201
        // and code 15 give 1120115.
        cuenta = titulo_ + cuenta;
    } else if (cuenta.left(titulo_.size()).compare(titulo_, Qt::CaseInsensitive) != 0) {
        // Five or more characters are a complete code, which must begin with the title: with title
        // 11201, 112010015 passes and 211010015 is refused.
        LineaError(QStringLiteral("El titulo de la cuenta informada no corresponde con el configurado. Cuenta informada : ")
                   + cuenta + QStringLiteral(" - Titulo configurado : ") + titulo_);
        return;
    }

    Recordset fila;
    bool porOpcional = false;
    if (sorteada) {
        // Another import may have taken the code meanwhile: its account is never overwritten.
        if (gDB().ExisteEnTabla(QStringLiteral("MA_CUENTAS"), cuenta, QStringLiteral("CODIGO"))
            || gDB().ExisteEnTabla(QStringLiteral("MA_CUENTASADIC"), cuenta, QStringLiteral("CODIGO"))) {
            LineaError(QStringLiteral("El codigo ") + cuenta
                       + QStringLiteral(" numerado para la nueva cuenta ya existe, no se modifica. Razon social : ") + c[1]
                       + QStringLiteral(" - Titulo configurado : ") + titulo_);
            return;
        }
    }
    // A drawn code is not looked up here, so it can never turn into an update of somebody else's
    // account.
    const bool existe = !sorteada && ExisteCuenta(cuenta, &fila, true, porOpcional);
    if (existe && LibFunciones::ValorNoNulo(fila.value(QStringLiteral("TITULO"))).trimmed() == u"1") {
        // A title groups accounts: turning it into a customer or supplier breaks the chart.
        LineaError(QStringLiteral("La cuenta ") + cuenta.trimmed()
                   + QStringLiteral(" es una cuenta titulo, no es una cuenta imputable. Cuenta informada : ") + cuenta
                   + QStringLiteral(" - Titulo configurado : ") + titulo_);
        return;
    }
    // For a drawn code the recordset was never opened, hence the test.
    if (fila.isOpen())
        fila.Close();
    // The defaults are for a new account; an update leaves an empty cell's field alone.
    const bool nueva = !existe;

    // On an update an empty type stays empty and, not being marked as given, is not written.
    if (c[4].isEmpty()) {
        if (nueva)
            c[4] = QStringLiteral("   1");
    } else {
        c[4] = BuscarCodigoReferencia(QStringLiteral("TA_TIPODOCUMENTO"), c[4], QStringLiteral("Codigo"),
                                      QStringLiteral("CODIGO"));
        if (c[4].isEmpty()) {
            LineaError(QStringLiteral("El tipo de documento informado para la cuenta ") + cuenta
                       + QStringLiteral(" es inexistente. Verifique la tabla de tipos de documento") + kRef);
            return;
        }
    }
    // A new account takes a document the voucher import would create it with, or none.
    if (nueva) {
        // Runs on the document of the file, before the registry is asked and before the filler "1"
        // is put in an empty cell further down. An update is not checked.
        if (const QString motivo = MotivoDocumentoParaAlta(c[5]); !motivo.isEmpty()) {
            LineaError(QStringLiteral("El numero de documento informado para la cuenta ") + cuenta
                       + QStringLiteral(" no es valido: ") + motivo);
            return;
        }
    }
    // Asked again for each line, unlike the side and titles, which are fixed for the run. The
    // function may be unset, which means no query.
    if (porCuit_ && porCuit_()) {
        const QStringList antes = c;
        CompletarPorCuit(c, cuenta);
        // What the query filled in counts as given, so that an update writes it: a line without an
        // address that receives one in cell 6 also updates CALLE. A cell the query left blank is
        // not marked.
        for (int i = 0; i < c.size(); ++i)
            if (c[i] != antes[i] && !c[i].trimmed().isEmpty())
                dada[i] = true;
    }

    // Comes after the query, which may have supplied the missing name.
    if (c[1].isEmpty()) {
        LineaError(QStringLiteral("Debe informar la razon social para la cuenta ") + cuenta, false);
        return;
    }
    c[1] = Cortar(c[1], 50);

    if (c[2].isEmpty() && nueva)
        c[2] = QStringLiteral("1");
    // An update without this cell skips both the search and the refusal below; an empty result is
    // an error only for a cell that was given or a new account.
    if (dada[2] || nueva)
        c[2] = BuscarCodigoReferencia(QStringLiteral("TA_CONDIVA"), c[2], QStringLiteral("Codigo"), QStringLiteral("codigo"));
    if (c[2].isEmpty() && (dada[2] || nueva)) {
        LineaError(QStringLiteral("La condición de iva informada para la cuenta ") + cuenta
                   + QStringLiteral(" es inexistente. Verifique la tabla de condiciones de IVA") + kRef);
        return;
    }
    // Salesperson and motive are the lenient references: an unknown one is reported and replaced
    // by code 1, while an unknown document type, VAT condition or purchase/sale condition refuses
    // the line. An empty salesperson gets no default, even for a new account.
    if (!c[17].isEmpty()) {
        const QString v = BuscarCodigoReferencia(QStringLiteral("V_TA_VENDEDORES"), c[17], QStringLiteral("idvendedor"),
                                                 QStringLiteral("idvendedor"));
        if (v.isEmpty()) {
            LineaError(QStringLiteral("El vendedor informado para la cuenta ") + cuenta
                           + QStringLiteral(" es inexistente. se tomara 1 por omision. "),
                       false);
            c[17] = QStringLiteral("   1");
        } else {
            c[17] = v;
        }
    }
    if (c[3].isEmpty()) {
        if (nueva)
            c[3] = QStringLiteral("   1");
    } else {
        // Table and column are those of the run's side, set in AntesDelBucle.
        const QString m = BuscarCodigoReferencia(tablaMotivo_, c[3], campoMotivo_, campoMotivo_);
        if (m.isEmpty()) {
            LineaError(QStringLiteral("El motivo de Compra/Venta informado para la cuenta ") + cuenta
                           + QStringLiteral(" es inexistente. se tomara 1 por omision. Verifique la tabla de motivos de "
                                            "compra/venta, segun corresponda (Archivos > Tablas > Tablas de Motivos de "
                                            "Compra/Venta)."),
                       false);
            c[3] = QStringLiteral("   1");
        } else {
            c[3] = m;
        }
    }
    // Same pattern as the document type: default for a new account, untouched on an update,
    // refusal when a given value yields no code.
    if (c[14].isEmpty()) {
        if (nueva)
            c[14] = QStringLiteral("   1");
    } else {
        c[14] = BuscarCodigoReferencia(QStringLiteral("V_TA_Cpra_Vta"), c[14], QStringLiteral("IDCOnd_Cpra_Vta"),
                                       QStringLiteral("IDCOnd_Cpra_Vta"));
        if (c[14].isEmpty()) {
            LineaError(QStringLiteral("La condición de Compra/Venta informado para la cuenta ") + cuenta
                       + QStringLiteral(" es inexistente. Verifique la tabla de condiciones de compra/venta, segun "
                                        "corresponda")
                       + kRef);
            return;
        }
    }
    // Fillers for the fields a new account would leave blank. They come after the registry query,
    // so its address, postal code and locality take precedence, and they are not marked as given,
    // which does not matter because a new account writes all its cells.
    if (nueva) {
        if (c[5].isEmpty())
            c[5] = QStringLiteral("1");
        if (c[6].trimmed().isEmpty()) c[6] = QStringLiteral(".");
        if (c[7].trimmed().isEmpty()) c[7] = QStringLiteral(" ");
        if (c[8].trimmed().isEmpty()) c[8] = QStringLiteral("1");
        if (c[9].trimmed().isEmpty()) c[9] = QStringLiteral(".");
        if (c[10].trimmed().isEmpty()) c[10] = QStringLiteral(".");
    }

    // One reference cell with its table and two messages, for a number that is not in the table
    // and for a name that could not be added. Each %1 becomes the account code.
    struct Ref {
        int celda;
        QString tabla, noExiste, noAlta;
    };
    const Ref refs[] = {
        {11, QStringLiteral("TA_ESTADOS"),
         QStringLiteral("La provincia informada para la cuenta %1 es inexistente. Verifique la tabla de provincias") + kRef,
         QStringLiteral("La provincia informada para la cuenta %1 es inexistente y no puede darse de alta. Hagalo "
                        "manualmente desde la tabla de provincias")
             + kRef},
        {12, QStringLiteral("TA_PAISES"),
         QStringLiteral("El país informado para la cuenta %1 es inexistente. Verifique la tabla de paises") + kRef,
         QStringLiteral("El pais informado para la cuenta %1 es inexistente y no puede darse de alta. Hagalo manualmente "
                        "desde la tabla de paises")
             + kRef},
    };
    // Every check that can refuse the line comes before a province or country is added by
    // its name, so a refused line adds none.
    const QString clase = ClaseDe(c);
    try {
        // Called only for the exception it throws on a text that is no number; the result is
        // dropped, and GrabarCuenta adds the same value with the same type.
        gDB().SQLValue(clase, QStringLiteral("@"));
    } catch (const KtError& e) {
        // A Clase that is not a number: the line is refused before either row is written.
        LineaError(e.description + QStringLiteral(" Cuenta informada : ") + cuenta);
        return;
    }
    // First pass, on numbers only, over both cells before the second pass adds any name: with
    // province "Cordoba" and an unknown country 999 the line is refused here and the province is
    // not added.
    for (const Ref& r : refs) {
        QString& v = c[r.celda];
        if (v.isEmpty()) {
            if (!nueva)
                continue;
            // This default is a number too, so it must exist in the table like a code from the
            // file.
            v = QStringLiteral("   1");
        }
        if (EsNumero(v)) {
            // The search takes its text by non-const reference, so it works on a copy and the cell
            // keeps its value.
            QString copia = v;
            if (BuscarCodigoReferencia(r.tabla, copia, QStringLiteral("Codigo"), QStringLiteral("CODIGO")).isEmpty()) {
                LineaError(QString(r.noExiste).replace(QLatin1String("%1"), cuenta));
                return;
            }
        }
    }
    // Second pass, on names only. Each is replaced by its code, because GrabarCuenta stores
    // four-character codes.
    for (const Ref& r : refs) {
        QString& v = c[r.celda];
        if (v.isEmpty() || EsNumero(v))
            continue;
        {
            QString codigo = BuscarCodigoReferencia(r.tabla, v, QStringLiteral("Codigo"), QStringLiteral("DESCRIPCION"));
            // Reached when the search by name gives no code. An empty result here as well means
            // that the insert failed or the codes of four characters are used up, and the line is
            // refused.
            if (codigo.trimmed().isEmpty())
                codigo = AltaEnTablaReferencia(r.tabla, v, QStringLiteral("Codigo"), QStringLiteral("Descripcion"));
            if (codigo.isEmpty()) {
                LineaError(QString(r.noAlta).replace(QLatin1String("%1"), cuenta));
                return;
            }
            v = codigo;
        }
    }
    GrabarCuenta(c, cuenta, existe, dada);
}

// Runs the statements and judges them by the error text alone: an empty text is success, anything
// else is reported with the account and the title. The other output values are not examined.
bool ImportacionCliProv::Lote(QStringList& sentencias, const QString& cuenta, bool ignoraIntegridad, bool mensaje)
{
    bool hayError = false;
    qint32 nativo = 0;
    QString ejecutado, texto;
    GActualizarDatoScript(sentencias, hayError, nativo, true, ignoraIntegridad, ejecutado, texto, mensaje);
    if (texto.isEmpty())
        return true;
    LineaError(texto + QStringLiteral(" Cuenta informada : ") + cuenta + QStringLiteral(" - Titulo configurado : ")
               + titulo_);
    return false;
}

// Writes the two rows of an account from cells that already hold codes. The existence of each row
// is decided separately, so one batch may update MA_CUENTAS and insert into MA_CUENTASADIC. Since
// gCamposValores is shared, all the fields of one table must be added and turned into a statement
// before the first field of the next.
void ImportacionCliProv::GrabarCuenta(QStringList& c, QString cuenta, bool existe, const QVector<bool>& dada)
{
    if (cuenta.isEmpty())
        return;
    const QString txt = QStringLiteral("'");
    const QString num = QStringLiteral("@");
    // The empty type, in place of the quote mark, keeps null a keyword of the statement instead of
    // a text.
    auto nulo = [](const QString& campo) { AgregaCampoValor(campo, QStringLiteral("null"), QString(), false); };
    // A field from a cell: always for a new account, only when the line gives it otherwise.
    auto celda = [&](const QString& campo, int i, const QString& valor, const QString& tipo) {
        // value() gives false for an index beyond the flags, so such a cell counts as not given.
        if (!existe || dada.value(i))
            AgregaCampoValor(campo, valor, tipo, false);
    };

    const QString clase = ClaseDe(c);

    QStringList sentencias;
    // Without a row there is no condition, as the statement is then an insert.
    QString condicion = existe ? QStringLiteral("where CODIGO = ") + gDB().SQLValue(cuenta.trimmed(), txt) : QString();
    AgregaCampoValor(QStringLiteral("CODIGO"), cuenta, txt, true);
    // The fields added directly, not through celda, are written on updates too and set the account
    // back to these fixed values.
    AgregaCampoValor(QStringLiteral("DV"), QStringLiteral("0"), txt, false);
    AgregaCampoValor(QStringLiteral("DESCRIPCION"), c[1], txt, false);
    // Marks the account as one that takes entries; ProcesarLinea has already refused existing
    // title accounts, so none loses its mark here.
    AgregaCampoValor(QStringLiteral("TITULO"), QStringLiteral("0"), num, false);
    AgregaCampoValor(QStringLiteral("AJUSTE"), QStringLiteral("0"), num, false);
    AgregaCampoValor(QStringLiteral("Indice"), QStringLiteral("0"), txt, false);
    AgregaCampoValor(QStringLiteral("BLOQUEO"), QStringLiteral("0"), num, false);
    AgregaCampoValor(QStringLiteral("MANUAL"), QString(), txt, false);
    nulo(QStringLiteral("MANUAL_HABER"));
    // When the account was recorded stays known.
    if (!existe)
        nulo(QStringLiteral("FechaHora_Grabacion"));
    // An update is dated; a new account has no modification yet.
    if (existe)
        AgregaCampoValor(QStringLiteral("FechaHora_Modificacion"),
                         FechaServidor().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), txt, false);
    else
        nulo(QStringLiteral("FechaHora_Modificacion"));
    // The two VAT books exclude each other: a supplier gets purchases 1 and sales 0, a customer
    // the reverse.
    AgregaCampoValor(QStringLiteral("Libro_Iva_Compras"), proveedores_ ? QStringLiteral("1") : QStringLiteral("0"), num, false);
    AgregaCampoValor(QStringLiteral("Libro_Iva_Ventas"), proveedores_ ? QStringLiteral("0") : QStringLiteral("1"), num, false);
    AgregaCampoValor(QStringLiteral("Bienes"), QStringLiteral("0"), num, false);
    nulo(QStringLiteral("Codigo_Deprec_Acumulada"));
    nulo(QStringLiteral("Codigo_Deprec_Ejercicio"));
    AgregaCampoValor(QStringLiteral("Dada_De_Baja"), QStringLiteral("0"), num, false);
    AgregaCampoValor(QStringLiteral("TipoVista"), proveedores_ ? QStringLiteral("PR") : QStringLiteral("CL"), txt, false);
    AgregaCampoValor(QStringLiteral("PideVencimiento"), QStringLiteral("1"), num, false);
    celda(QStringLiteral("CuentaPrincipal"), 20, Alinear(c[20], 15), txt);
    AgregaCampoValor(QStringLiteral("CajaYBanco"), QStringLiteral("0"), num, false);
    nulo(QStringLiteral("MedioDePago"));
    AgregaCampoValor(QStringLiteral("Moneda"), QStringLiteral("   1"), txt, false);
    AgregaCampoValor(QStringLiteral("NoPideDatosTarjeta"), QStringLiteral("0"), num, false);
    AgregaCampoValor(QStringLiteral("Terceros"), QStringLiteral("0"), num, false);
    nulo(QStringLiteral("CodTarjeta_ConcAuto"));
    AgregaCampoValor(QStringLiteral("usaCCostos"), QStringLiteral("0"), num, false);
    nulo(QStringLiteral("CC_DIST"));
    celda(QStringLiteral("CodigoOpcional"), 19, Alinear(c[19], 15), txt);
    // Only builds the first statement; it waits in sentencias for the second one.
    ArmaSentenciaSQL(gCamposValores, sentencias, QStringLiteral("MA_CUENTAS"), existe, condicion, false);

    // The additional data go in the same batch: the line is written whole or not at all.
    const bool existeAdic = gDB().ExisteEnTabla(QStringLiteral("MA_CUENTASADIC"), cuenta, QStringLiteral("CODIGO"));
    // Depends on this table's own row and not on existe: an account that lacks its additional data
    // gets them inserted with all the cells, given or not.
    const bool todo = !existeAdic;
    auto celdaAdic = [&](const QString& campo, int i, const QString& valor, const QString& tipo) {
        if (todo || dada.value(i))
            AgregaCampoValor(campo, valor, tipo, false);
    };
    condicion = existeAdic ? QStringLiteral("where CODIGO = ") + gDB().SQLValue(cuenta.trimmed(), txt) : QString();
    AgregaCampoValor(QStringLiteral("CODIGO"), cuenta, txt, true);
    celdaAdic(QStringLiteral("CONTACTO"), 15, Cortar(c[15], 70), txt);
    celdaAdic(QStringLiteral("CALLE"), 6, Cortar(c[6], 50), txt);
    celdaAdic(QStringLiteral("NUMERO"), 7, c[7], txt);
    // The file has no cells for floor and apartment, so they are set blank on insert and an update
    // keeps what is stored.
    if (todo) {
        AgregaCampoValor(QStringLiteral("PISO"), QString(), txt, false);
        AgregaCampoValor(QStringLiteral("DEPARTAMENTO"), QString(), txt, false);
    }
    celdaAdic(QStringLiteral("CPOSTAL"), 8, Cortar(c[8].trimmed(), 10), txt);
    celdaAdic(QStringLiteral("LOCALIDAD"), 10, Cortar(c[10], 50), txt);
    celdaAdic(QStringLiteral("PROVINCIA"), 11, Alinear(c[11], 4), txt);
    celdaAdic(QStringLiteral("PAIS"), 12, Alinear(c[12], 4), txt);
    celdaAdic(QStringLiteral("TELEFONO"), 9, Cortar(c[9], 50), txt);
    celdaAdic(QStringLiteral("FAX"), 16, Cortar(c[16], 50), txt);
    celdaAdic(QStringLiteral("MAIL"), 13, Cortar(c[13], 250), txt);
    celdaAdic(QStringLiteral("DOCUMENTO_TIPO"), 4, Alinear(c[4], 4), txt);
    celdaAdic(QStringLiteral("NUMERO_DOCUMENTO"), 5, Cortar(c[5], 13), txt);
    celdaAdic(QStringLiteral("IVA"), 2, Alinear(c[2], 4), txt);
    celdaAdic(QStringLiteral("OBSERVACIONES"), 18, Cortar(c[18], 200), txt);
    celdaAdic(QStringLiteral("idCond_Cpra_Vta"), 14, Alinear(c[14], 4), txt);
    // Cell 3 goes into both motive fields, whichever side's table its code came from.
    celdaAdic(QStringLiteral("IdMotivoCpra"), 3, Alinear(c[3], 4), txt);
    celdaAdic(QStringLiteral("IdMotivoVta"), 3, Alinear(c[3], 4), txt);
    celdaAdic(QStringLiteral("IdVendedor"), 17, Alinear(c[17], 4), txt);
    celdaAdic(QStringLiteral("Zona"), 21, Cortar(c[21], 15), txt);
    // On an insert an empty cell stores the default of ClaseDe; on an update it leaves the stored
    // class alone.
    celdaAdic(QStringLiteral("Clase"), 22, clase, num);
    // Set for suppliers on insert and on update; for customers the field is not mentioned in the
    // statement.
    if (proveedores_)
        AgregaCampoValor(QStringLiteral("FCC_Sin_OC"), QStringLiteral("1"), txt, false);
    ArmaSentenciaSQL(gCamposValores, sentencias, QStringLiteral("MA_CUENTASADIC"), existeAdic, condicion, false);
    // The result is not needed: Lote has already reported a failure and nothing follows for this
    // line.
    Lote(sentencias, cuenta, false, true);
}
