/*
 * Turns one thirteen-cell line into a single insert or update of v_ta_vendedores. ProcesarLinea
 * completes the cells in place: it settles the code (typed, else by document, else by name),
 * checks the references, and takes a new number only when no code turned up. A refused line leaves
 * its text through LineaError and returns before the statement is built. Field values gather in
 * gCamposValores, which ArmaSentenciaSQL turns into the statement that EjecutarLote runs. The
 * lookups that can add a province or country come last among the checks, because they may write to
 * the database before the batch does.
 */
#include "masterdata_import/ImportacionVendedores.h"

#include "data/DB_Dll.h"
#include "data/ModSentencias.h"
#include "data/Recordset.h"
#include "masterdata/ModArticulos.h"
#include "masterdata/ModReferencias.h"
#include "platform/util/LibFunciones.h"

namespace {

// Looks the number up exactly as passed, with no normalising here; the caller tries the different
// spellings and takes an empty string as no match.
QString BuscarVendedorPorDocumento(const QString& numero)
{
    return gDB().DatosTabla(QStringLiteral("V_TA_VENDEDORES"), numero, QStringLiteral("IdVendedor"),
                            QStringLiteral("NumeroDocumento"))
        .toString();
}

// Decides whether a cell is treated as a code or as a description. Blanks around it are ignored,
// so "   1" is a number; an empty cell is not, while "1.5" or "-2" also count as codes.
bool EsNumero(const QString& v)
{
    bool ok = false;
    v.trimmed().toDouble(&ok);
    return ok;
}

// A reference value (province, country) as a code: a number must exist; a description is
// found or created, and added to the table when that gives nothing. "" when it cannot be
// resolved; *inexistente tells a missing number from a description that could not be added.
QString ResolverConAlta(const QString& tabla, QString& valor, bool* inexistente)
{
    *inexistente = false;
    // valor is the caller's own variable, so the default code 1, padded to four places, is seen
    // there too.
    if (valor.isEmpty())
        valor = QStringLiteral("   1");
    if (EsNumero(valor)) {
        // A number is only checked and never added, and it comes back as it was given, not in the
        // table's spelling; the caller aligns it before writing.
        if (BuscarCodigoReferencia(tabla, valor, QStringLiteral("Codigo"), QStringLiteral("CODIGO")).isEmpty()) {
            *inexistente = true;
            return QString();
        }
        return valor;
    }
    // If both the search and the addition give nothing, the result is empty while *inexistente
    // stays false, which is how the caller picks the "cannot be added" text.
    QString codigo = BuscarCodigoReferencia(tabla, valor, QStringLiteral("Codigo"), QStringLiteral("DESCRIPCION"));
    if (codigo.isEmpty())
        codigo = AltaEnTablaReferencia(tabla, valor, QStringLiteral("Codigo"), QStringLiteral("Descripcion"));
    return codigo;
}

// False when the value is a number that no row of the table has (empty is "   1").
bool NumeroExistente(const QString& tabla, const QString& valor)
{
    QString v = valor.isEmpty() ? QStringLiteral("   1") : valor;
    // A description passes without a query, since ResolverConAlta can still add it. Nothing is
    // written here, so the check can run before any table is touched.
    return !EsNumero(v)
           || !BuscarCodigoReferencia(tabla, v, QStringLiteral("Codigo"), QStringLiteral("CODIGO")).isEmpty();
}

}  // namespace

// Lists the spellings the code may have and asks for all of them in one query. The id comes back
// with its stored padding, which the update needs for its where clause.
QString IdVendedorGuardado(const QString& codigo)
{
    const QString c = codigo.trimmed();
    QVariantList formas{c};
    // A number is stored right-aligned, blank- or zero-filled (" 008", "   8", "0008").
    bool esNumero = false;
    const int n = c.toInt(&esNumero);
    // For " 008" the trimmed "008" is listed first, then widths 1 to 4 of the number 8 add "8",
    // "08" and "0008", and the repeated "008" is skipped. A code that is not a number, such as
    // "A1", is looked for only as typed.
    if (esNumero && n >= 0) {
        const QString digitos = QString::number(n);
        for (qsizetype ancho = digitos.size(); ancho <= 4; ++ancho)
            if (!formas.contains(digitos.rightJustified(ancho, QLatin1Char('0'))))
                formas << digitos.rightJustified(ancho, QLatin1Char('0'));
    }
    QString marcas;
    // One placeholder per spelling, so the values are bound and not written into the text; four
    // spellings give "?, ?, ?, ?".
    for (qsizetype i = 0; i < formas.size(); ++i)
        marcas += i ? QStringLiteral(", ?") : QStringLiteral("?");
    Recordset rs;
    // Trimming the column covers blank-filled ids, so only the zero-filled ones had to be listed.
    // The order makes the choice repeatable when several rows match, as " 008" and "0008" would:
    // the first one is taken.
    gDB().AbrirRecordset(QStringLiteral("SELECT IdVendedor FROM V_TA_VENDEDORES WHERE LTRIM(RTRIM(IdVendedor)) IN (")
                             + marcas + QStringLiteral(") ORDER BY IdVendedor"),
                         formas, rs);
    if (!rs.isOpen() || rs.Bof())
        return QString();
    return rs.value(0).toString();
}

// Stops at the first hit, after seven lookups at most. Numero is left as given when one of the
// first two finds a row; past them the caller's variable holds the stripped number, even if a
// later try succeeds.
QString CodigoDelCuitVendedor(QString& Numero)
{
    QString codigo = BuscarVendedorPorDocumento(Numero);
    if (!codigo.isEmpty())
        return codigo;
    const QString limpio = LibFunciones::QuitarCaracteres(Numero, QStringLiteral("-/\\. "));
    codigo = BuscarVendedorPorDocumento(limpio);
    if (!codigo.isEmpty())
        return codigo;
    Numero = limpio.trimmed();
    if (Numero.size() > 6) {
        for (const QChar sep : {QLatin1Char('-'), QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char('.'), QLatin1Char(' ')}) {
            // For 20123456789 this takes "20", the eight middle digits and "9", giving
            // "20-12345678-9", then the same with the other separators. The size check above
            // leaves at least four characters for the middle part.
            const QString candidato = Numero.left(2) + sep + Numero.mid(2, Numero.size() - 3) + sep + Numero.right(1);
            codigo = BuscarVendedorPorDocumento(candidato);
            if (!codigo.isEmpty())
                return codigo;
        }
    }
    return QString();
}

// The kind word also fixes the error file's prefix, ERRORES_IMPORTACION_VENDEDORES_.
ImportacionVendedores::ImportacionVendedores() : ImportacionMaestros(QStringLiteral("VENDEDORES")) {}

// Indexes cells 0 to 12 without testing the size, relying on CeldasRequeridas asking for 13. The
// references below are the cells themselves, so each step sees what the earlier ones completed.
void ImportacionVendedores::ProcesarLinea(QStringList& c)
{
    QString& codigo = c[0];
    QString& nombre = c[1];
    QString& iva = c[2];
    QString& tipoDoc = c[3];
    QString& documento = c[4];
    QString& provincia = c[9];
    QString& pais = c[10];

    // Ids are written aligned to four characters, so a longer code is refused before any lookup.
    if (codigo.size() > 4) {
        LineaError(QStringLiteral("el codigo puede tener hasta 4 caracteres, revise el codigo ") + codigo);
        return;
    }
    // ProgresoLinea is overridden to do nothing, so the progress text is given here, after the
    // length check and while a typed "0" can still be shown.
    Progreso(QStringLiteral("Procesando...") + codigo + QLatin1Char(' ') + nombre);
    // A zero asks for automatic numbering, the same as an empty cell.
    if (codigo == u"0")
        codigo.clear();
    // Dashes go first, so the document is searched and stored without them; CodigoDelCuitVendedor
    // rebuilds the dashed form for older spellings in the table. A typed code wins, and then the
    // document is not searched.
    documento.remove(QLatin1Char('-'));
    if (!documento.isEmpty() && codigo.isEmpty())
        codigo = CodigoDelCuitVendedor(documento).trimmed();
    // The false keeps this refusal from setting the run's error flag, unlike the other refusals in
    // this method.
    if (nombre.isEmpty()) {
        LineaError(QStringLiteral("Debe informar EL NOMBRE para el codigo ") + codigo, false);
        return;
    }
    // A salesperson known by name is updated; a new one is only numbered once every check
    // passed, and is written whole by the line's one statement.
    if (codigo.isEmpty())
        codigo = gDB().DatosTabla(QStringLiteral("V_TA_VENDEDORES"),
                                  LibFunciones::CortarTextoMaximo(nombre, 100).remove(QLatin1Char('\'')),
                                  QStringLiteral("IdVendedor"), QStringLiteral("Nombre"), 8, QString(), false)
                     .toString()
                     .trimmed();
    // A code typed in another width than the stored one (8 for " 008") is the same salesperson.
    const QString guardado = codigo.isEmpty() ? QString() : IdVendedorGuardado(codigo);
    // From here on this chooses between update and insert, and with it the defaults, the fields
    // written and the id. A typed code that no row has stays as the code of a new salesperson.
    const bool existe = !guardado.isEmpty();
    // The error lines name the salesperson by code, or by name while it has none.
    const QString cuenta = codigo.isEmpty() ? nombre : codigo;

    // Required for updates as well, unlike the other reference cells.
    if (iva.isEmpty()) {
        LineaError(QStringLiteral("Debe informar la condición de iva para la cuenta ") + cuenta);
        return;
    }
    // Searched by code only, so a description is not looked up as it is for the document type. The
    // code found replaces the cell.
    const QString codIva = BuscarCodigoReferencia(QStringLiteral("TA_CONDIVA"), iva, QStringLiteral("Codigo"),
                                                  QStringLiteral("codigo"));
    if (codIva.isEmpty()) {
        LineaError(QStringLiteral("La condición de iva informada para la cuenta ") + cuenta
                   + QStringLiteral(" es inexistente. Verifique la tabla de condiciones de IVA (Archivos > Tablas > "
                                    "Tablas de Referencia)."));
        return;
    }
    iva = codIva;

    // The defaults are for a new salesperson; an update leaves an empty cell's field alone.
    if (tipoDoc.isEmpty() && !existe)
        tipoDoc = QStringLiteral("   1");
    if (!tipoDoc.isEmpty() && EsNumero(tipoDoc)) {
        if (BuscarCodigoReferencia(QStringLiteral("TA_TIPODOCUMENTO"), tipoDoc, QStringLiteral("Codigo"),
                                   QStringLiteral("CODIGO"))
                .isEmpty()) {
            LineaError(QStringLiteral("El tipo de documento informado para la cuenta ") + cuenta
                       + QStringLiteral(" es inexistente. Verifique la tabla de tipos de documento (Archivos > Tablas > "
                                        "Tablas de Referencia)."));
            return;
        }
    } else if (!tipoDoc.isEmpty()) {
        // A description is only looked up here, never added. Without a match the cell becomes
        // empty, and an update then leaves the stored document type alone.
        tipoDoc = BuscarCodigoReferencia(QStringLiteral("TA_TIPODOCUMENTO"), tipoDoc, QStringLiteral("Codigo"),
                                         QStringLiteral("DESCRIPCION"));
    }

    // Still empty means that the cell, the document and the name all gave no code, so existe is
    // false and the number taken here goes to an insert.
    if (codigo.isEmpty()) {
        codigo = ProximoCodigoCorto(QStringLiteral("V_TA_VENDEDORES"), QStringLiteral("IdVendedor"), true).trimmed();
        if (codigo.isEmpty()) {
            // Every code is taken: the row is never lost unseen.
            LineaError(QStringLiteral("No se pudo obtener el codigo del vendedor ") + nombre);
            return;
        }
    }

    // Provinces and countries given by a new name are added last, when nothing else can
    // refuse the line: a number that names none refuses it first.
    bool inexistente = false;
    // An update with an empty cell skips the province altogether, while a new salesperson with an
    // empty cell gets the default code 1. The country follows the same rule.
    const bool darProvincia = !provincia.isEmpty() || !existe;
    const bool darPais = !pais.isEmpty() || !existe;
    const QString noProvincia = QStringLiteral("La provincia informada para la cuenta ") + cuenta
                                + QStringLiteral(" es inexistente. Verifique la tabla de provincias (Archivos > Tablas > "
                                                 "Tablas de Referencia).");
    const QString noPais = QStringLiteral("El país informado para la cuenta ") + cuenta
                           + QStringLiteral(" es inexistente. Verifique la tabla de paises (Archivos > Tablas > "
                                            "Tablas de Referencia).");
    // Both numbers are checked before either value is resolved: with a new province name and a
    // country number that does not exist, the line is refused before the province is added.
    if (darProvincia && !NumeroExistente(QStringLiteral("TA_ESTADOS"), provincia)) {
        LineaError(noProvincia);
        return;
    }
    if (darPais && !NumeroExistente(QStringLiteral("TA_PAISES"), pais)) {
        LineaError(noPais);
        return;
    }
    if (darProvincia) {
        QString codProv = ResolverConAlta(QStringLiteral("TA_ESTADOS"), provincia, &inexistente);
        if (codProv.isEmpty()) {
            LineaError(inexistente
                           ? QStringLiteral("La provincia informada para la cuenta ") + cuenta
                                 + QStringLiteral(" es inexistente. Verifique la tabla de provincias (Archivos > Tablas > "
                                                  "Tablas de Referencia).")
                           : QStringLiteral("La provincia informada para la cuenta ") + cuenta
                                 + QStringLiteral(" es inexistente y no puede darse de alta. Hagalo manualmente desde la "
                                                  "tabla de provincias (Archivos > Tablas > Tablas de Referencia)."));
            return;
        }
        // The cell now holds a code instead of a description, ready to be aligned for the
        // statement.
        provincia = codProv;
    }
    if (darPais) {
        const QString codPais = ResolverConAlta(QStringLiteral("TA_PAISES"), pais, &inexistente);
        if (codPais.isEmpty()) {
            // The flag is reset on each ResolverConAlta call, so here it speaks of the country and
            // not of the province.
            LineaError(inexistente
                           ? QStringLiteral("El país informado para la cuenta ") + cuenta
                                 + QStringLiteral(" es inexistente. Verifique la tabla de paises (Archivos > Tablas > "
                                                  "Tablas de Referencia).")
                           : QStringLiteral("El pais informado para la cuenta ") + cuenta
                                 + QStringLiteral(" es inexistente y no puede darse de alta. Hagalo manualmente desde la "
                                                  "tabla de paises (Archivos > Tablas > Tablas de Referencia)."));
            return;
        }
        pais = codPais;
    }

    // An update must keep the stored spelling, or the where clause could miss the row; only a new
    // id is aligned to four.
    const QString id = existe ? guardado : LibFunciones::AlinearCodigo(codigo, 4);
    auto corta = [](const QString& v, int n) { return LibFunciones::CortarTextoMaximo(v, n); };
    // A field from a cell: always for a new salesperson, only when the line gives it otherwise.
    auto celda = [&](const char* campo, const QString& dada, const QString& valor) {
        // Emptiness is judged on the cell and not on the shortened value. An update with a blank
        // phone leaves Telefono out of the statement, so the stored one survives.
        if (!existe || !dada.trimmed().isEmpty())
            AgregaCampoValor(QLatin1String(campo), valor, QStringLiteral("'"), false);
    };
    // The id opens the field list and is the only call that passes true. Until ArmaSentenciaSQL
    // reads gCamposValores, nothing else should add fields to it.
    AgregaCampoValor(QStringLiteral("IdVendedor"), id, QStringLiteral("'"), true);
    AgregaCampoValor(QStringLiteral("Nombre"), corta(nombre, 100), QStringLiteral("'"), false);
    celda("Domicilio", c[5], corta(c[5], 100));
    celda("Localidad", c[6], corta(c[6], 100));
    // Uses the flag taken before the province was resolved, so a default given to a new
    // salesperson is written too.
    if (darProvincia)
        AgregaCampoValor(QStringLiteral("IdProvincia"), LibFunciones::AlinearCodigo(provincia, 4), QStringLiteral("'"),
                         false);
    celda("CodigoPostal", c[7], corta(c[7], 10));
    celda("IdTipoDocumento", tipoDoc, LibFunciones::AlinearCodigo(tipoDoc, 4));
    celda("NumeroDocumento", documento, corta(documento, 13));
    // Written on updates as well, since no line gets this far without a valid condition.
    AgregaCampoValor(QStringLiteral("IdCondIva"), LibFunciones::AlinearCodigo(iva, 4), QStringLiteral("'"), false);
    celda("Telefono", c[8], corta(c[8], 100));
    celda("E_Mail", c[11], corta(c[11], 100));
    celda("NOTAS", c[12], corta(c[12], 200));
    QStringList sentencias;
    // An insert has no condition; an update is tied to the one stored id.
    const QString condicion = existe ? QStringLiteral("where idvendedor = ") + gDB().SQLValue(id) : QString();
    ArmaSentenciaSQL(gCamposValores, sentencias, QStringLiteral("v_ta_vendedores"), existe, condicion);
    // The result is not needed: a rejected batch writes its own error line with this code and sets
    // the flag.
    EjecutarLote(sentencias, codigo);
}
