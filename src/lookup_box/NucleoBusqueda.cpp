/*
 * Turns the name of a lookup table into everything needed to search it: AplicarRegistro picks the
 * description and key columns, ReglasPosteriores adds fixed filters, and AgregarVendedor may
 * narrow them further. The three fill one EstadoTabla, from which the Sentencia functions build
 * SQL text with "?" marks and a value list in the same order. ReglasPosteriores clears the filter,
 * so AgregarVendedor has to come after it. Other functions pack and unpack list lines, work out
 * new codes, and build the month grid and the date mask. Nothing here runs a statement or touches
 * a widget; results go back as plain values.
 */
#include "lookup_box/NucleoBusqueda.h"

#include "platform/util/LibFunciones.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace busqueda {

namespace {

bool Igual(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool EnLista(const QString& nombre, std::initializer_list<const char*> lista)
{
    for (const char* n : lista)
        if (Igual(nombre, QLatin1String(n)))
            return true;
    return false;
}

// Name families: exact names and their key columns.
struct Familia {
    const char* nombre;
    const char* clave;
};
// Names are matched whole and without regard to case. The prefix rules of AplicarRegistro do not
// reach V_TA_ names, so one that has no entry here and no branch of its own there comes back as
// NoDisponible.
const Familia kVistas[] = {
    {"V_TA_ORIGEN", "IDORIGEN"},       {"V_TA_DESTINO", "IDDESTINO"},         {"V_TA_CATEGORIA", "IDCATEGORIA"},
    {"V_TA_CPRA_VTA", "IDCOND_CPRA_VTA"}, {"V_TA_MotivoStock", "IDMotivoStock"}, {"V_TA_Rubros", "IDRubro"},
    {"V_TA_TipoArticulo", "IDTIPO"},   {"V_TA_Unidad", "IDUnidad"},           {"V_TA_Tareas", "IDTarea"},
    {"V_TA_Tecnicos", "IDTecnico"},    {"V_TA_Deposito", "IDDeposito"},       {"V_TA_MotivoCpra", "IDMotivoCpra"},
    {"V_TA_MotivoVta", "IDMotivoVta"}, {"V_TA_Bancos", "IDBanco"},            {"V_TA_Cajas", "IDCajas"},
};
const Familia kPersonal[] = {
    {"P_TA_EstadoCivil", "IDEstadoCivil"},     {"P_TA_Parentesco", "IDParentesco"},
    {"P_TA_ESTADOPOSTULANTE", "IDESTADOPOSTULANTE"}, {"P_TA_TITULOs", "IDTITULO"},
    {"P_TA_IDIOMAS", "IDIDIOMA"},               {"P_TA_Areas", "IDAreas"},
    {"P_TA_EstadoBusqueda", "IDEstadoBusqueda"}, {"P_TA_Grupos", "IDGrupo"},
    {"P_TA_MotivoEgreso", "IDMotivoEgreso"},   {"P_TA_ObraSocial", "IDObraSocial"},
    {"P_TA_ZONARESIDENCIA", "IDZONARESIDENCIA"}, {"P_MA_Empresas", "IDEmpresa"},
    {"P_TA_FormasDePago", "IDFormasDePago"},   {"P_TA_CentroMedico", "IDCentroMedico"},
    {"P_TA_Categorizacion", "IDCategorizacion"}, {"P_TA_CONOCIMIENTOS", "IDCONOCIMIENTO"},
    {"P_TA_NIVELESTUDIO", "IDNIVELESTUDIO"},
};
// These names also fit the TA_ prefix rule, which would give them CODIGO as key. AplicarRegistro
// looks here first, so TA_Rubros gets IDRubro.
const Familia kCodigos[] = {
    {"TA_Rubros", "IDRubro"},           {"TA_TipoArticulo", "IDTIPO"}, {"TA_MotivoStock", "IDMotivoStock"},
    {"TA_Deposito", "IDDeposito"},      {"TA_Categoria", "IDCategoria"},
};

// Gives the key column of the family entry, or nullptr when the name is not in the table, so a
// caller can use the result as its condition.
template <size_t N>
const char* Buscar(const Familia (&f)[N], const QString& nombre)
{
    for (const auto& x : f)
        if (Igual(nombre, QLatin1String(x.nombre)))
            return x.clave;
    return nullptr;
}

// Spaces become wildcards, so words match in the order typed with anything between them: "juan
// perez" gives "%juan%perez%".
QString Patron(QString buscar)
{
    buscar.replace(u' ', u'%');
    return QLatin1Char('%') + buscar + QLatin1Char('%');
}

// Finds a column by name in a result row, without regard to case. A table prefix is dropped first,
// so "v_ma_articulos.IDarticulo" matches "IDarticulo". Gives -1 when there is no such column.
int Columna(const QStringList& nombres, QString nombre)
{
    const int punto = nombre.lastIndexOf(u'.');
    if (punto >= 0)
        nombre = nombre.mid(punto + 1);
    nombre = nombre.trimmed();
    for (int i = 0; i < nombres.size(); ++i)
        if (Igual(nombres[i], nombre))
            return i;
    return -1;
}

QString Texto(const QVariant& v) { return LibFunciones::ValorSinNulo(v); }

}  // namespace

// Table names cannot be bound as "?" values, so this check decides which ones may be joined into
// SQL text. An empty name fails, as does one with a dot, space, quote or slash inside.
bool EsIdentificador(const QString& nombre)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_\\[\\]]+$"));
    return re.match(nombre).hasMatch();
}

// Gives a derived table, with its alias, that takes the place of a table name after FROM. It holds
// one "?" for CUENTA, so valoresTabla must carry that value and go ahead of the values of the
// outer statement.
QString TablaTelefonos()
{
    // Keeps phones that have no letters and at least six digits. Digits are counted as the length
    // lost when all ten are removed: "4555-1234" has 9 characters and leaves 1, so 8 digits.
    const QString p = QStringLiteral(
        "TELEFONO IS NOT NULL AND TELEFONO NOT LIKE '%[a-zA-Z]%' AND "
        "(LEN(TELEFONO) - LEN(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE("
        "TELEFONO,'0',''),'1',''),'2',''),'3',''),'4',''),'5',''),'6',''),'7',''),'8',''),'9',''))) >= 6");
    // A blank name becomes NULL through NULLIF, which makes the whole " - name" suffix NULL and
    // then empty, so the phone stands alone without a dangling dash.
    return QStringLiteral("(SELECT CODIGO, (TELEFONO + ISNULL(' - ' + NULLIF(LTRIM(RTRIM(RAZON_SOCIAL)), ''), '')) "
                          "AS TELEFONO FROM VT_CLIENTES WHERE ")
           + p
           + QStringLiteral(" UNION SELECT DISTINCT IDCOMPROBANTE AS CODIGO, (TELEFONO + ISNULL(' - ' + "
                            "NULLIF(LTRIM(RTRIM(NOMBRE)), ''), '')) AS TELEFONO FROM V_MV_CPTE WHERE CUENTA = ? AND ")
           + p + QStringLiteral(") AS X");
}

// The first matching branch wins, so exact names must stay ahead of the prefix rules at the end.
// arg is also an output: several branches replace it with the name of the real table, and some set
// e.Tabla as well.
Registro AplicarRegistro(QString& arg, EstadoTabla& e, bool deshabilitarArticulos)
{
    auto es = [&](const char* n) { return Igual(arg, QLatin1String(n)); };
    auto cols = [&](const QString& d, const QString& k) {
        e.CampoDescripcion = d;
        e.CampoCodigo = k;
    };
    // Taken once from the name as it came in; later changes to arg do not alter which prefix
    // branch is chosen.
    const QString u = arg.toUpper();
    const QString inicio3 = u.left(3);
    const QString inicio6 = u.left(6);

    if (es("vt_clientes") || es("vt_proveedores"))
        cols(QStringLiteral("Razon_Social"), QStringLiteral("Codigo"));
    else if (es("VT_CLIENTES_TEL")) {
        cols(QStringLiteral("TELEFONO"), QStringLiteral("CODIGO"));
        // The whole subquery becomes the table name, in both e.Tabla and arg, so from here on
        // neither is an identifier.
        e.Tabla = TablaTelefonos();
        arg = e.Tabla;
    } else if (es("V_TA_Cpte") || es("TA_COMPROBANTES")) {
        cols(QStringLiteral("Descripcion"), QStringLiteral("Codigo"));
        arg = QStringLiteral("VT_TA_Cpte");
    } else if (es("V_TA_PERCEPCION"))
        cols(QStringLiteral("DESCRIPCION"), QStringLiteral("IDPERCEPCION"));
    else if (es("V_TA_RETENCIONES"))
        cols(QStringLiteral("DESCRIPCION"), QStringLiteral("IDRETENCION"));
    else if (es("V_TA_UNIDADNEGOCIO"))
        cols(QStringLiteral("DESCRIPCION"), QStringLiteral("CODIGO"));
    else if (es("V_ta_PoliticaPrecios"))
        cols(QStringLiteral("Descripcion"), QStringLiteral("codigo"));
    else if (es("V_TA_CATEGORIAARTICULO"))
        cols(QStringLiteral("DESCRIPCION"), QStringLiteral("idcategoria"));
    else if (const char* k = Buscar(kVistas, arg))
        cols(es("V_TA_Tecnicos") ? QStringLiteral("NOMBRE") : QStringLiteral("DESCRIPCION"), QLatin1String(k));
    else if (const char* k2 = Buscar(kPersonal, arg))
        cols(es("P_MA_Empresas") ? QStringLiteral("NombreEmpresa") : QStringLiteral("Descripcion"), QLatin1String(k2));
    else if (es("P_SINDICATOS"))
        cols(QStringLiteral("Descripcion"), QStringLiteral("IdSindicato"));
    else if (es("P_TA_Funciones"))
        cols(QStringLiteral("DESCRIPCION"), QStringLiteral("ID") + arg.mid(5));
    else if (const char* k3 = Buscar(kCodigos, arg))
        cols(QStringLiteral("DESCRIPCION"), QLatin1String(k3));
    else if (es("P_MA_Clientes"))
        cols(QStringLiteral("RAZON_SOCIAL"), QStringLiteral("IDCLIENTE"));
    else if (es("TA_Cpte") || es("V_MA_MANTENIMIENTOS"))
        cols(QStringLiteral("DESCRIPCION"), QStringLiteral("CODIGO"));
    else if (es("V_TA_VENDEDORES"))
        cols(QStringLiteral("NOMBRE"), QStringLiteral("idvendedor"));
    else if (es("V_MA_ARTICULOS")) {
        // Returns before the columns are set, so e keeps whatever columns it held.
        if (deshabilitarArticulos)
            return Registro::ArticulosApagados;
        cols(QStringLiteral("DESCRIPCION"), QStringLiteral("IDARTICULO"));
    } else if (es("V_MV_COTIZAR"))
        cols(QStringLiteral("COT_OBSERVACIONES"), QStringLiteral("IDARTICULO"));
    else if (es("MA_ARTICULOS"))
        cols(QStringLiteral("DESCRIPCION"), QStringLiteral("IDARTICULO"));
    else if (es("MA_MODELOS") || es("TA_USUARIOS"))
        cols(QStringLiteral("NOMBRE"), QStringLiteral("NOMBRE"));
    else if (es("MA_CHOFERES"))
        cols(QStringLiteral("APELLIDO"), QStringLiteral("CODIGO"));
    else if (es("MA_DESTINATARIOS"))
        cols(QStringLiteral("NOMBRE"), QStringLiteral("CODIGO"));
    else if (es("MA_VEHICULOS"))
        cols(QStringLiteral("PATENTE,TIPO_VEHICULO,MARCA,MODELO,TIPO"), QStringLiteral("PATENTE"));
    else if (es("MV_EJERCICIOS"))
        cols(QStringLiteral("DESCRIPCION"), QStringLiteral("PERIODO"));
    else if (inicio3 == QLatin1String("TA_") || u.mid(4, 3) == QLatin1String("TA_")) {
        // Names taken by a prefix reach the statements as they are: plain identifiers only.
        // The columns are set first, for a name the rules after the registry rewrite.
        cols(QStringLiteral("DESCRIPCION"), QStringLiteral("CODIGO"));
        if (!EsIdentificador(arg))
            return Registro::NoDisponible;
        // The test on characters 5 to 7 lets names such as FIS_TA_X into this branch; the
        // four-character prefix is then dropped and the table searched is TA_X.
        if (u.startsWith(QLatin1String("FIS_"))) {
            arg = arg.mid(4);
            e.Tabla = arg;
        }
        // Compares arg and not u, so that FIS_TA_COMPROBANTES_1, which has just lost its prefix,
        // is caught too.
        if (Igual(arg, QStringLiteral("TA_COMPROBANTES_1"))) {
            arg = QStringLiteral("TA_COMPROBANTES");
            e.Tabla = arg;
        }
    } else if (inicio3 == QLatin1String("MA_")) {
        // MA_CUENTAS/SOLOIMPUTABLES is no identifier but the rules after the registry take it.
        const bool razon = inicio6 == QLatin1String("MA_PRO") || inicio6 == QLatin1String("MA_VEN")
                           || inicio6 == QLatin1String("MA_TRA") || inicio6 == QLatin1String("MA_CON")
                           || inicio6 == QLatin1String("MA_AGE") || inicio6 == QLatin1String("MA_CLI");
        // The columns are set before the identifier check for the same reason as in the TA_
        // branch: MA_CUENTAS/SOLOIMPUTABLES returns NoDisponible yet still needs Descripcion and
        // Codigo.
        cols(razon ? QStringLiteral("Razon_Social") : QStringLiteral("Descripcion"), QStringLiteral("Codigo"));
        if (!EsIdentificador(arg))
            return Registro::NoDisponible;
    } else if (inicio3 == QLatin1String("[MA")) {
        if (!EsIdentificador(arg))
            return Registro::NoDisponible;
        // inicio6 counts the opening bracket, so it holds one letter less of the name than in the
        // branch for plain MA_ names.
        if (inicio6 == QLatin1String("[MA_CA"))
            cols(QStringLiteral("nombre"), QStringLiteral("Codigo"));
        else
            cols(QStringLiteral("Descripcion"), QStringLiteral("Codigo"));
    } else if (inicio3 == QLatin1String("MV_")) {
        if (!EsIdentificador(arg))
            return Registro::NoDisponible;
        if (inicio6 == QLatin1String("MV_PRO"))
            cols(QStringLiteral("ASUNTO"), QStringLiteral("ID"));
        else
            cols(QStringLiteral("Descripcion"), QStringLiteral("Codigo"));
    } else if (es("SERIE") || es("MPAGO")) {
        cols(QStringLiteral("Descripcion"), QStringLiteral("CodigoOpcional"));
        // Only e.Tabla changes here; arg keeps the name the caller passed, unlike in the TC
        // branch.
        e.Tabla = QStringLiteral("VT_MP_PAGOS");
    } else if (es("TC")) {
        cols(QStringLiteral("DESCRIPCION"), QStringLiteral("CODIGO"));
        arg = QStringLiteral("TA_COMPROBANTES");
        e.Tabla = arg;
    } else if (es("V_TA_MOTIVOS"))
        cols(QStringLiteral("DESCRIPCION"), QStringLiteral("CODIGO"));
    else if (es("FECHA"))
        return Registro::Calendario;
    else
        return Registro::NoDisponible;
    return Registro::Disponible;
}

// Works from e.Tabla, not arg, which is read only for V_TA_FAMILIAS. disponible is only ever
// raised to true, so names the registry turned down can be accepted here, while other names keep
// the value they came with.
void ReglasPosteriores(const QString& arg, EstadoTabla& e, bool& disponible, bool& vendedor)
{
    e.Filtro.clear();
    e.valoresFiltro.clear();
    vendedor = false;
    // A reference, so it changes as soon as a branch assigns e.Tabla. The else chain matters: as
    // separate ifs, MA_CUENTAS_CAJAYBANCO would turn into MA_CUENTAS and then have its filter
    // replaced by the next rule.
    const QString& t = e.Tabla;
    auto es = [&](const char* n) { return Igual(t, QLatin1String(n)); };
    if (es("MA_CUENTAS_CAJAYBANCO")) {
        e.Tabla = QStringLiteral("MA_CUENTAS");
        // Each filter starts with "and" because SentenciaBusqueda appends it straight after a
        // closed bracket of conditions.
        e.Filtro = QStringLiteral("and (MEDIODEPAGO='' or MEDIODEPAGO IS NULL) and titulo = 0 AND CAJAYBANCO = 1");
        disponible = true;
    } else if (es("MA_CUENTAS")) {
        e.Filtro = QStringLiteral(" and Dada_De_Baja = 0 ");
        disponible = true;
    } else if (es("MA_CUENTAS/SOLOIMPUTABLES")) {
        e.Tabla = QStringLiteral("MA_CUENTAS");
        e.Filtro = QStringLiteral(
            " and (TIPOVISTA IS NULL OR TIPOVISTA = '') AND (MEDIODEPAGO IS NULL OR MEDIODEPAGO = '' OR MEDIODEPAGO "
            "= 'RI' OR MEDIODEPAGO = 'RG' OR MEDIODEPAGO = 'RB')  AND TITULO = 0 AND Dada_De_Baja = 0 ");
        disponible = true;
    } else if (es("VT_PROVEEDORES") || es("VT_CLIENTES")) {
        e.Filtro = QStringLiteral("and Dada_De_Baja = 0");
        vendedor = true;
    } else if (es("V_MA_ARTICULOS") || es("VT_MA_ARTICULOS")) {
        // The registry has no rule for VT_MA_ARTICULOS, so its columns are set here;
        // V_MA_ARTICULOS already has them.
        if (es("VT_MA_ARTICULOS")) {
            e.CampoDescripcion = QStringLiteral("DESCRIPCION");
            e.CampoCodigo = QStringLiteral("IDARTICULO");
        }
        e.Filtro = QStringLiteral("and SUSPENDIDO = 0");
        disponible = true;
    } else if (es("MA_CONTACTOS")) {
        // Replaces the Razon_Social and Codigo that the MA_CON prefix gave this name in the
        // registry.
        e.CampoDescripcion = QStringLiteral("Nombre_y_Apellido");
        e.CampoCodigo = QStringLiteral("IdContacto");
        disponible = true;
    } else if (es("V_TA_FAMILIAS")) {
        e.CampoDescripcion = QStringLiteral("DESCRIPCION");
        e.CampoCodigo = QStringLiteral("IDFAMILIA");
        e.Tabla = arg.trimmed();
        disponible = true;
    }
}

// Text and value are added together, since the number of "?" marks in Filtro must equal the size
// of valoresFiltro. A second call would add the condition again.
void AgregarVendedor(EstadoTabla& e, const QString& idVendedor)
{
    e.Filtro += QStringLiteral(" and IDVENDEDOR = ?");
    e.valoresFiltro << idVendedor;
}

// Gives the task code tied to creating entries in the table, or an empty string if it has none.
// largoCodigo may be null; otherwise it is written in every case, 25 for V_MA_MANTENIMIENTOS and 4
// for the rest.
QString TareaAlta(const QString& tabla, int* largoCodigo)
{
    if (largoCodigo)
        *largoCodigo = 4;
    if (EnLista(tabla, {"TA_ESTADOS", "TA_CCOSTO", "TA_CLASIFICACIONES", "TA_TIPOVEHICULO", "TA_MARCAVEHICULO",
                        "TA_PAISES", "TA_TIPICOS", "TA_TIPODOCUMENTO", "V_TA_Bancos", "V_Ta_Cajas", "V_TA_Categoria",
                        "V_TA_Cpra_Vta", "V_TA_DEPOSITO", "V_TA_DESTINO", "V_TA_MotivoCpra", "V_TA_MotivoStock",
                        "V_TA_MotivoVta", "V_TA_Origen", "V_TA_Rubros", "V_TA_STATUS", "V_TA_Tecnicos",
                        "V_TA_TIPOACEITES", "V_TA_TipoArticulo", "V_TA_Unidad", "V_TA_UnidadNegocio"}))
        return QStringLiteral("D010301");
    if (Igual(tabla, QStringLiteral("V_MA_MANTENIMIENTOS"))) {
        if (largoCodigo)
            *largoCodigo = 25;
        return QStringLiteral("D010180");
    }
    if (Igual(tabla, QStringLiteral("V_TA_VENDEDORES")))
        return QStringLiteral("D010160");
    return QString();
}

// Ask this before InsumosDeMotivo, which treats every name other than V_TA_MotivoVta as a purchase
// motive.
bool EsTablaMotivo(const QString& tabla) { return EnLista(tabla, {"V_TA_MotivoVta", "V_TA_MotivoCpra"}); }

// Description and key share one list line, split by 50 spaces. DescripcionDeLinea and
// CodigoDeLinea depend on that exact width, so the three must change together.
QString LineaLista(const QString& descripcion, const QString& clave)
{
    return descripcion + QString(50, u' ') + clave;
}

// Cuts 50 characters from the end and trims the rest. With a key of 4, that takes the key and 46
// spaces, and the trim removes the 4 left over. It holds for keys of up to 50 characters.
QString DescripcionDeLinea(const QString& linea) { return linea.left(linea.size() - 50).trimmed(); }

QString CodigoDeLinea(const QString& linea)
{
    // Looks for the last gap, so a long run of spaces inside the description does no harm. The
    // trim below also drops the padding of a right-aligned key: "   7" comes back as "7".
    const int hueco = linea.lastIndexOf(QString(50, u' '));
    // A line without the gap gives its last 15 characters, trimmed.
    if (hueco < 0)
        return linea.trimmed().right(15).trimmed();
    return linea.mid(hueco + 50).trimmed();
}

// Numeric codes are right-aligned to the width, others are only trimmed: with largo 4, "7" gives "
// 7", "A7" stays "A7" and "12345" is cut to "1234". With largo 0 the width is that of the text as
// passed, spaces included.
QString FmtLeerCodigo(const QString& codigo, int largo)
{
    const int ancho = largo > 0 ? largo : int(codigo.size());
    const QString t = codigo.trimmed();
    bool numero = false;
    t.toDouble(&numero);
    if (!numero)
        return t;
    if (t.size() > ancho)
        return t.left(ancho);
    return t.rightJustified(ancho, u' ');
}

// Reads the value after the first "database", in any case: "Server=x;Database=Ventas;Uid=u" gives
// "Ventas". Without that word the result is empty.
QString BaseDeDatosDeConexion(const QString& texto)
{
    const int i = texto.indexOf(QLatin1String("database"), 0, Qt::CaseInsensitive);
    if (i < 0)
        return QString();
    QString resto = texto.mid(i);
    const int pc = resto.indexOf(u';');
    if (pc >= 0)
        resto = resto.left(pc + 1);
    resto.remove(u';');
    return resto.mid(resto.indexOf(u'=') + 1);
}

QString NombreCorto(const QString& tabla)
{
    QString t = tabla;
    // The longer prefixes go first; with "ta_" ahead of "v_ta_", V_TA_Rubros would end as
    // "V_Rubros". remove() takes out each occurrence, not just one at the start.
    for (const char* p : {"v_ta_", "v_ma_", "ta_", "ma_"})
        t.remove(QLatin1String(p), Qt::CaseInsensitive);
    return t;
}

// Creation is offered only if the add image is visible, the list is empty and the trimmed text has
// more than 4 characters: "ABCD" is taken as it is, "ABCDE" leads to the offer.
AccionEnter ReglaEnter(bool imgMasVisible, int lineasLista, const QString& texto)
{
    if (!imgMasVisible || lineasLista > 0 || texto.trimmed().size() <= 4)
        return AccionEnter::Tomar;
    return AccionEnter::OfrecerAlta;
}

// Gives an empty statement when the text, the table or the columns are missing, so callers must
// check sql before running it. Values are listed in the order their "?" marks appear in the text.
Sentencia SentenciaBusqueda(const EstadoTabla& e, const QString& buscar, const QString& idLista)
{
    Sentencia s;
    if (buscar.isEmpty() || e.Tabla.isEmpty())
        return s;
    const QString pat = Patron(buscar);
    // With a price list set, the search always runs over articles joined to their prices, whatever
    // table and columns e holds; only its filter is still used.
    if (!idLista.trimmed().isEmpty()) {
        s.sql = QStringLiteral("select top 100 DESCRIPCION, v_ma_articulos.IDarticulo from v_ma_articulos inner join "
                               "v_ma_precios on v_ma_articulos.idarticulo = v_ma_precios.idarticulo and idlista = ?"
                               "   where (v_ma_articulos.idarticulo like ? or Descripcion like ?)  ")
                + e.Filtro + QStringLiteral(" order by DESCRIPCION ");
        // The list number is padded to four places, so "1" is bound as "   1". It comes first
        // because its mark is in the join, ahead of the two patterns.
        s.valores << FmtLeerCodigo(idLista, 4) << pat << pat;
        s.valores += e.valoresFiltro;
        return s;
    }
    // The name is both description and key here. GROUP BY makes each name appear once, and the
    // filter in e is not applied.
    if (Igual(e.Tabla, QStringLiteral("MA_MODELOS"))) {
        s.sql = QStringLiteral("select top 100 NOMBRE from MA_MODELOS where NOMBRE like ?  GROUP BY NOMBRE ");
        s.valores << pat;
        return s;
    }
    const QStringList d = e.CampoDescripcion.split(u',', Qt::SkipEmptyParts);
    if (d.isEmpty() || e.CampoCodigo.isEmpty())
        return s;
    QStringList condiciones;
    // Marks inside a derived table sit in the FROM clause, ahead of the conditions, so their
    // values must go in before the patterns.
    s.valores = e.valoresTabla;
    // The description may be a comma list, and each column gets its own condition and pattern.
    // MA_VEHICULOS has five, which with the key makes six patterns.
    for (const QString& c : d) {
        condiciones << c.trimmed() + QStringLiteral(" like ?");
        s.valores << pat;
    }
    condiciones << e.CampoCodigo + QStringLiteral(" like ?");
    s.valores << pat;
    QStringList sel = d;
    // A key that is already among the description columns is not selected twice; in SQL Server a
    // repeated name would make the ORDER BY ambiguous.
    if (!d.contains(e.CampoCodigo, Qt::CaseInsensitive))
        sel << e.CampoCodigo;
    s.sql = QStringLiteral("select top 100 ") + sel.join(u',') + QStringLiteral(" from ") + e.Tabla
            + QStringLiteral(" where (") + condiciones.join(QStringLiteral(" or ")) + QStringLiteral(" )  ") + e.Filtro
            + QStringLiteral(" order by ") + d.first().trimmed();
    s.valores += e.valoresFiltro;
    return s;
}

// Joins the description columns of a row with spaces. If any description column or the key is
// missing from the result, it returns an empty string and leaves clave untouched.
QString ValorMostrado(const EstadoTabla& e, const QStringList& nombres, const QVariantList& fila, QString* clave)
{
    QStringList partes;
    for (const QString& c : e.CampoDescripcion.split(u',', Qt::SkipEmptyParts)) {
        const int i = Columna(nombres, c);
        if (i < 0)
            return QString();
        partes << Texto(fila.value(i));
    }
    const int k = Columna(nombres, e.CampoCodigo);
    if (partes.isEmpty() || k < 0)
        return QString();
    if (clave)
        *clave = Texto(fila.value(k));
    return partes.join(u' ');
}

// UPDLOCK and HOLDLOCK keep the range locked until the transaction ends, so no other session can
// add the same description between this check and the insert. That holds only if both run in one
// transaction. The description must be a single column, as it goes inside ltrim(rtrim()).
Sentencia SentenciaDuplicado(const EstadoTabla& e, const QString& texto)
{
    const QString& d = e.CampoDescripcion;
    Sentencia s{QStringLiteral("SELECT ") + d + QStringLiteral(" FROM ") + e.Tabla
                    + QStringLiteral(" WITH (UPDLOCK, HOLDLOCK) where ltrim(rtrim(")
                    + d + QStringLiteral(")) = ? "),
                e.valoresTabla};
    s.valores << texto;
    return s;
}

// MAX compares text, which agrees with number order only for right-aligned codes of one width: "
// 12" sorts above "   9". The locks keep a second session from working out the same next code.
Sentencia SentenciaMaximo(const EstadoTabla& e)
{
    const QString& k = e.CampoCodigo;
    return {QStringLiteral("SELECT MAX(") + k + QStringLiteral(") as ") + k + QStringLiteral(" FROM ") + e.Tabla
                + QStringLiteral(" WITH (UPDLOCK, HOLDLOCK) where (left(") + k + QStringLiteral(",1) = ' ' or left(")
                + k + QStringLiteral(",1) = '9') "),
            e.valoresTabla};
}

// Compares the code exactly as passed, so it must already have its final padding, as CodigoNuevo
// gives it.
Sentencia SentenciaExiste(const EstadoTabla& e, const QString& codigo)
{
    Sentencia s{QStringLiteral("SELECT ") + e.CampoCodigo + QStringLiteral(" FROM ") + e.Tabla
                    + QStringLiteral(" WITH (UPDLOCK, HOLDLOCK) where ") + e.CampoCodigo + QStringLiteral(" = ? "),
                e.valoresTabla};
    s.valores << codigo;
    return s;
}

Sentencia SentenciaAlta(const EstadoTabla& e, const QString& codigo, const QString& descripcion, const QString& cuenta,
                        const QDate& hoy)
{
    const QString base = QStringLiteral("INSERT INTO ") + e.Tabla + QLatin1Char('(') + e.CampoCodigo + QLatin1Char(',')
                         + e.CampoDescripcion;
    // This table takes further columns: three are fixed literals in the text and the date is
    // bound, which makes three marks in all.
    if (Igual(e.Tabla, QStringLiteral("V_TA_Cpra_Vta")))
        return {base + QStringLiteral(",CantidadDias,HabilitadoPara,DtoMaximo,FechaHora_Grabacion) VALUES (?,?,1,'VC',100,?)"),
                {codigo, descripcion, hoy}};
    if (Igual(e.Tabla, QStringLiteral("V_MA_MANTENIMIENTOS")))
        return {base + QStringLiteral(", CUENTA) VALUES (?,?,?)"), {codigo, descripcion, cuenta.trimmed()}};
    return {base + QStringLiteral(") VALUES (?,?)"), {codigo, descripcion}};
}

// Works out the number after the highest code: "  41" gives 42, and a null maximum, as from a
// table with no matching rows, gives 1. Returns false and leaves numero alone if the result does
// not fit 32 bits.
bool NumeroSiguiente(const QVariant& maximo, qint32* numero)
{
    if (maximo.isNull() || !maximo.isValid()) {
        *numero = 1;
        return true;
    }
    QString t = Texto(maximo);
    t.remove(u' ');
    // Only the number at the start counts: "12A" is read as 12 and gives 13, while "ABC" is read
    // as 0 and gives 1.
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    const auto m = re.match(t);
    const double v = (m.hasMatch() ? m.captured(0).toDouble() : 0.0) + 1.0;
    // Rounds halves to the even neighbour in the default mode: 11.5 becomes 12.5 and then 12. The
    // range is tested before the cast, because converting a double that does not fit is undefined.
    const double r = std::nearbyint(v);
    if (r > double(std::numeric_limits<qint32>::max()) || r < double(std::numeric_limits<qint32>::min()))
        return false;
    *numero = qint32(r);
    return true;
}

// 42 with width 4 gives "  42", whose leading space is what SentenciaMaximo looks for. A number
// wider than largo is not cut.
QString CodigoNuevo(qint32 numero, int largo) { return QString::number(numero).rightJustified(largo, u' '); }

QString DescripcionAlta(const QString& texto)
{
    return LibFunciones::QuitarCaracteres(LibFunciones::CortarTextoMaximo(texto.trimmed(), 50), QStringLiteral(","),
                                          QStringLiteral("'"));
}

// Describes how to give a new motive its input rows: the statement that reads the template row
// with the lowest motive id, the table to insert into, and the columns to copy from that row.
Insumos InsumosDeMotivo(const QString& tabla)
{
    const QStringList primeras = {
        QStringLiteral("Repuestos"),      QStringLiteral("Servicios"),     QStringLiteral("Otros"),
        QStringLiteral("V_DFI_CTAVTA"),   QStringLiteral("V_DFI_IMPINT"),  QStringLiteral("V_DFI_PERCIB"),
        QStringLiteral("V_DFI_PERCIVA"),  QStringLiteral("V_DFI_PERCGAN"), QStringLiteral("V_DFI_DESCUENTO"),
        QStringLiteral("C_CFI_CTACPRA"),  QStringLiteral("C_CFI_IMPINT"),  QStringLiteral("C_CFI_PERCIB"),
        QStringLiteral("C_CFI_PERCIVA"),  QStringLiteral("C_CFI_PERCGAN"), QStringLiteral("C_CFI_DESCUENTO"),
        QStringLiteral("PG_DESCUENTO"),   QStringLiteral("PG_RETGAN"),     QStringLiteral("PG_RETIB"),
        QStringLiteral("PG_RETIVA"),      QStringLiteral("PG_ANTICIPOS"),  QStringLiteral("CB_DESCUENTO"),
        QStringLiteral("CB_RETGAN"),      QStringLiteral("CB_RETIB"),      QStringLiteral("CB_RETIVA"),
        QStringLiteral("CB_ANTICIPOS")};
    Insumos in;
    if (Igual(tabla, QStringLiteral("V_TA_MotivoVta"))) {
        in.plantilla = QStringLiteral("SELECT top 1 * FROM V_TA_Input_Ventas order by idMotivoVta asc");
        in.tabla = QStringLiteral("V_TA_Input_Ventas");
        in.columnaMotivo = QStringLiteral("IdMotivoVta");
        in.copiadas = primeras;
        in.copiadas << QStringLiteral("DFI_IVARI") << QStringLiteral("DFI_IVARNI") << QStringLiteral("COSTO_MERCADERIA")
                    << QStringLiteral("V_DFI_IMPITC");
    } else {
        in.plantilla = QStringLiteral("SELECT top 1 * FROM V_TA_Input_compras order by idMotivoCpra asc");
        in.tabla = QStringLiteral("V_TA_Input_Compras");
        in.columnaMotivo = QStringLiteral("IdMotivoCpra");
        in.copiadas = primeras;
        in.copiadas << QStringLiteral("CFI_IVARI") << QStringLiteral("CFI_IVARNI") << QStringLiteral("C_CFI_IMPITC")
                    << QStringLiteral("CFI_IVARI1") << QStringLiteral("CFI_IVARI2");
    }
    return in;
}

// The values must be bound in this order: motive, CondIva, then the copiadas columns as listed.
// For V_TA_MotivoVta that is 2 + 29 = 31 marks.
QString SentenciaInsumo(const Insumos& in)
{
    QStringList cols{in.columnaMotivo, QStringLiteral("CondIva")};
    cols += in.copiadas;
    QStringList marcas;
    // The reference matters: it puts the brackets on the names inside cols, which is joined into
    // the statement afterwards.
    for (QString& c : cols) {
        c = QLatin1Char('[') + c + QLatin1Char(']');
        marcas << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO ") + in.tabla + QLatin1Char('(') + cols.join(u',') + QStringLiteral(") VALUES (")
           + marcas.join(u',') + QLatin1Char(')');
}

// ---------------------------------------------------------------- calendar

QString NombreMes(int n)
{
    static const char* const nombres[] = {"Enero",  "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
                                          "Julio",  "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};
    return n >= 1 && n <= 12 ? QString::fromLatin1(nombres[n - 1]) : QString();
}

// The inverse of NombreMes, without regard to case; 0 means the text is no month name.
int Nromes(const QString& nombre)
{
    for (int i = 1; i <= 12; ++i)
        if (Igual(nombre, NombreMes(i)))
            return i;
    return 0;
}

int CantidadDeDiasDelmes(int mes, int anio)
{
    // December is answered directly because month 13 would not make a valid date. Other months are
    // measured from one first day to the next, so leap years need no rule; a month outside 1 to 12
    // gives 0.
    if (mes == 12)
        return 31;
    const QDate a(anio, mes, 1);
    const QDate b(anio, mes + 1, 1);
    return a.isValid() && b.isValid() ? int(a.daysTo(b)) : 0;
}

// Fills six weeks of seven cells, starting on Sunday. The longest case, 31 days after 6 blank
// cells, needs 37, so 42 are always enough.
QVector<DiaAlmanaque> ArmarAlmanaque(int mes, int anio)
{
    QVector<DiaAlmanaque> dias(42);
    const QDate primero(anio, mes, 1);
    // Qt numbers Monday 1 to Sunday 7, and the remainder turns Sunday into 0. June 2024 starts on
    // a Saturday: the offset is 6 and its 30 days fill cells 6 to 35.
    const int offset = primero.isValid() ? primero.dayOfWeek() % 7 : 0;
    const int n = primero.isValid() ? CantidadDeDiasDelmes(mes, anio) : 0;
    for (int i = 0; i < 42; ++i) {
        DiaAlmanaque& d = dias[i];
        // For an invalid month both offset and n are 0, so this is true for every cell and the
        // whole grid comes back disabled.
        if (i < offset || i > offset + n - 1) {
            d = {QStringLiteral("."), false, QColor(0, 0, 0)};
            continue;
        }
        const int dia = i - offset + 1;
        const int semana = QDate(anio, mes, dia).dayOfWeek();
        d = {QString::number(dia), true, semana >= 6 ? QColor(255, 0, 0) : QColor(0, 0, 255)};
    }
    return dias;
}

// Reads day/month/year and gives an invalid date for anything else, including days that do not
// exist, such as 31/02. Blanks around each part are allowed.
QDate LeerFecha(const QString& texto)
{
    const QStringList p = texto.trimmed().split(u'/');
    if (p.size() != 3)
        return {};
    int v[3];
    for (int i = 0; i < 3; ++i) {
        const QString t = p[i].trimmed();
        bool ok = false;
        v[i] = t.toInt(&ok);
        // toInt accepts a sign, so signed parts are refused separately.
        if (!ok || t.isEmpty() || t.startsWith(u'+') || t.startsWith(u'-'))
            return {};
    }
    int anio = v[2];
    // Short years split at 30: "29" is 2029 and "30" is 1930. The length of the text decides, not
    // the value, so "0029" stays year 29.
    if (p[2].trimmed().size() <= 2)
        anio += anio < 30 ? 2000 : 1900;
    return QDate(anio, v[1], v[0]);
}

// Applies one key to a dd/mm/yyyy mask and returns the new text and caret. Positions count from 1,
// with the separators at 3 and 6. For any tag other than FECHA the text and caret come back
// unchanged and tratada stays false.
Mascara ClsDatosOk(const QString& tag, const QString& texto, int caret, int keyAscii, int maxLength)
{
    Mascara m{texto, caret, false};
    if (!Igual(tag, QStringLiteral("FECHA")))
        return m;
    m.tratada = true;
    QString w = LibFunciones::CortarTexto(texto, 10);
    int p = caret <= 0 ? 1 : caret;
    w[2] = u'/';
    w[5] = u'/';
    if (keyAscii >= 48 && keyAscii <= 57) {
        // A digit typed on a separator goes to the place after it: at position 3 it is written as
        // the first month digit, and the caret moves on to 5.
        if (p == 3)
            p = 4;
        else if (p == 6)
            p = 7;
        if (p >= 1 && p <= 10)
            w[p - 1] = QChar(keyAscii);
        // After the last place the caret becomes 0, which the next key reads as position 1, so
        // typing starts over at the day.
        p = p < maxLength ? p + 1 : 0;
    } else if (keyAscii == 8) {
        // Backspace steps over separators the other way and blanks the place instead of deleting
        // it, so the remaining digits keep their positions.
        if (p == 3)
            p = 2;
        else if (p == 6)
            p = 5;
        if (p >= 1 && p <= 10)
            w[p - 1] = u' ';
        p = p > 1 ? p - 1 : 0;
    } else if (keyAscii == 13) {
        // The year test looks at the typed date's year.
        const QString anio = texto.section(u'/', 2).trimmed();
        // Stricter than LeerFecha, which also reads years of one or three digits: only two or four
        // are kept here. A rejected date clears the whole text, separators included.
        if (!LeerFecha(texto).isValid() || anio.size() < 2 || anio.size() == 3 || anio.size() > 4)
            w.clear();
    }
    for (int i = 0; i < w.size(); ++i)
        if (i != 2 && i != 5 && !w[i].isDigit())
            w[i] = u' ';
    m.texto = w;
    // Brings the caret back to 0 when the text has been cleared.
    m.caret = std::min<int>(p, int(w.size()));
    return m;
}

}  // namespace busqueda
