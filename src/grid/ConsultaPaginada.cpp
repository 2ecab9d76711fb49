/*
 * Builds the SQL text and the bound values that show a statement page by page in a grid, for
 * SQLite, Oracle and a server that pages with TOP; running them is left to the caller. Equias
 * reads the aliases out of sql and CargarCampos takes the columns a probe returned; the order,
 * search, page and count builders translate names with both. FiltroBusqueda, filtroExterior_ and
 * ValoresFiltro change together, since values are bound in the order of the "?" marks. For SQLite,
 * the keys given to RecordarClaves let the next or previous page be read without an offset.
 */
#include "grid/ConsultaPaginada.h"

#include "platform/text/Regional.h"

namespace grid {

// Gives -1 when sub is not found, which the callers test before cutting the text.
int idx(const QString& s, const QString& sub, int desde)
{
    return s.indexOf(sub, desde, Qt::CaseInsensitive);
}

bool contiene(const QString& s, const QString& sub)
{
    return s.contains(sub, Qt::CaseInsensitive);
}

namespace {

// A text with a bracket anywhere is left as it is: " Total " becomes "[Total]", while "c.[Total]"
// does not change. The alias table keeps its names in this form, so a name has to be bracketed
// before it is looked up.
QString entreCorchetes(QString s)
{
    if (!s.contains(QLatin1Char('[')))
        s = QLatin1Char('[') + s.trimmed() + QLatin1Char(']');
    return s;
}

QString sinBlancos(QString s)
{
    s.remove(QLatin1Char(' '));
    return s;
}

// The text split at commas (and at any of `otros`) that stand outside parentheses and
// brackets.
QStringList partirFueraDeParentesis(const QString& texto, QStringView otros = {})
{
    QStringList partes;
    QString actual;
    int nivel = 0;
    bool corchete = false;
    for (QChar ch : texto) {
        if (ch == u'[')
            corchete = true;
        else if (ch == u']')
            corchete = false;
        else if (!corchete && ch == u'(')
            ++nivel;
        else if (!corchete && ch == u')')
            --nivel;
        // The separator itself is dropped and the parts keep their blanks, so callers trim them.
        if ((ch == u',' || otros.contains(ch)) && nivel == 0 && !corchete) {
            partes << actual;
            actual.clear();
        } else {
            actual += ch;
        }
    }
    // The last part is added even when empty, so the result has at least one element; both callers
    // skip the blank ones.
    partes << actual;
    return partes;
}

// The names a select list gives its columns ("," or "|" between items): an item's alias,
// or its column without brackets.
QStringList nombresDeLista(const QString& lista)
{
    const QStringList items = partirFueraDeParentesis(lista, u"|");
    QStringList nombres;
    for (QString it : std::as_const(items)) {
        it = it.trimmed();
        if (it.isEmpty())
            continue;
        const int as = int(it.lastIndexOf(QStringLiteral(" as "), -1, Qt::CaseInsensitive));
        // The ")" test tells an alias from an "as" inside a function. "CONVERT(NVARCHAR,[F],103)
        // AS [F]" gives F, while in "CAST(x as INT)" the text after " as " still closes a
        // parenthesis and the item is kept whole.
        if (as >= 0 && !it.mid(as).contains(QLatin1Char(')')))
            it = it.mid(as + 4);
        it.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        nombres << it.trimmed();
    }
    return nombres;
}

// The column types treated apart: dates are shown through a CONVERT with FormatDate, the two
// numeric ones may be converted to decimal, and the long text and binary ones are left out of the
// lists.
constexpr int adDate = 135, adNumeric = 131, adCurrency = 6, adLongVarWChar = 203, adLongVarBinary = 205;

}  // namespace

// ---------------------------------------------------------------- aliases

void ConsultaPaginada::Equias()
{
    // The table ends with an empty pair: each alias found fills the last entry and appends a new
    // blank one. A statement without aliases leaves just that pair.
    TablaAlias = {ParAlias{}};
    expuestas_.clear();
    // Oracle keeps a name written without quotes in upper case, and one in quotes as written;
    // bracketed, the name goes out quoted.
    const auto comoLoGuarda = [this](QString n) {
        if (dialecto != Dialecto::Oracle)
            return n;
        // On Oracle an alias written total becomes [TOTAL], and "Total" in double quotes becomes
        // [Total]. One already in brackets keeps its case.
        n = n.trimmed();
        if (n.size() > 1 && n.startsWith(QLatin1Char('"')) && n.endsWith(QLatin1Char('"')))
            return QLatin1Char('[') + n.mid(1, n.size() - 2) + QLatin1Char(']');
        return n.contains(QLatin1Char('[')) ? n : n.toUpper();
    };
    // The search consumes this copy; sql itself must stay whole, because the page and count
    // statements are cut from it.
    QString w = sql;
    const QString as = QStringLiteral(" as ");
    int p;
    while ((p = idx(w, as)) >= 0) {
        // The alias written after " as ".
        const QString despues = w.mid(p + as.size()).trimmed();
        QString aliasEscrito;
        // A bracketed alias runs to its closing bracket and so may hold blanks; a bare one ends at
        // the first comma or blank, whichever comes first.
        if (despues.startsWith(QLatin1Char('['))) {
            const int c = despues.indexOf(QLatin1Char(']'));
            aliasEscrito = c >= 0 ? despues.left(c + 1) : despues;
        } else {
            const int coma = despues.indexOf(QLatin1Char(','));
            const int blanco = despues.indexOf(QLatin1Char(' '));
            if (coma >= 0 && (blanco < 0 || coma < blanco))
                aliasEscrito = despues.left(coma);
            else
                aliasEscrito = blanco >= 0 ? despues.left(blanco) : despues;
        }
        QString alias = aliasEscrito;
        alias.remove(QLatin1Char(','));
        alias = entreCorchetes(comoLoGuarda(alias));

        // The expression written before it.
        const QString antes = w.left(p + 1).trimmed();
        QString exprEscrita;
        // The expression is read backwards from the alias. In "SELECT c.Nombre as [Cliente]" the
        // last blank stands before c.Nombre, so the pair kept is [c.Nombre] and [Cliente].
        if (antes.endsWith(QLatin1Char(']'))) {
            exprEscrita = antes.mid(antes.lastIndexOf(QLatin1Char('[')));
        } else {
            const int coma = antes.lastIndexOf(QLatin1Char(','));
            const int blanco = antes.lastIndexOf(QLatin1Char(' '));
            exprEscrita = coma > blanco ? antes.mid(coma + 1) : antes.mid(blanco + 1);
        }
        QString expr = exprEscrita;
        expr.remove(QLatin1Char(',')).remove(QLatin1Char('(')).remove(QLatin1Char(')'));
        expr = entreCorchetes(comoLoGuarda(expr));

        TablaAlias.last() = ParAlias{expr, alias};
        TablaAlias.append(ParAlias{});

        // The pair leaves the working copy. When it is not written side by side (blanks
        // doubled around "as"), only this " as " goes, so every turn removes one.
        const QString par = exprEscrita + as + aliasEscrito;
        // The comparison ignores case, so " AS " in the statement matches the pair built here with
        // " as ".
        if (idx(w, par) >= 0)
            w.replace(par, QStringLiteral(" "), Qt::CaseInsensitive);
        else
            w.replace(p, as.size(), QStringLiteral(" "));
    }
}

// With Equivalencia it goes from expression to alias, without it from alias to expression; the
// first match wins. A name not found comes back unchanged, so callers learn whether a column is
// renamed by comparing the result with what they passed. Unless aliasConBlancos is set, blanks do
// not count when an alias is looked up: [Fecha Alta] matches [FechaAlta].
QString ConsultaPaginada::EquiCampo(const QString& campo, bool Equivalencia) const
{
    for (const ParAlias& a : TablaAlias) {
        if (Equivalencia) {
            if (a.Expresion.compare(campo, Qt::CaseInsensitive) == 0)
                return a.Alias;
        } else if ((aliasConBlancos ? a.Alias.compare(campo, Qt::CaseInsensitive)
                                    : sinBlancos(a.Alias).compare(sinBlancos(campo), Qt::CaseInsensitive))
                   == 0) {
            return a.Expresion;
        }
    }
    return campo;
}

// Writes the result into lista as well as returning it, so a caller that wants to keep its list
// passes a copy.
QString ConsultaPaginada::AplicarAlias(QString& lista) const
{
    // Item by item, at the separators outside parentheses (a "|" inside one is a comma the
    // list had): a name the source gives a column becomes its expression with that name, and
    // inside a conversion the name read becomes the expression while the name given stays.
    // Nothing else of the list is touched, so two names that swap stay apart.
    const auto nuevoItem = [this](const QString& item) {
        const QString t = item.trimmed();
        if (t.isEmpty())
            return item;
        // The blanks around the item stay where they were.
        const int antes = int(item.indexOf(t));
        const QString izquierda = item.left(antes), derecha = item.mid(antes + t.size());
        const int as = int(t.lastIndexOf(QStringLiteral(" as "), -1, Qt::CaseInsensitive));
        // A plain name is looked up whole. With "Nombre as Cliente" in the source, "[Cliente]"
        // becomes "[Nombre] as [Cliente]"; a name without an alias returns the item untouched.
        if (as < 0 || t.indexOf(QLatin1Char('(')) < 0) {
            const QString e = EquiCampo(t, false);
            return e.compare(t, Qt::CaseInsensitive) == 0 ? item : izquierda + e + QStringLiteral(" as ") + t + derecha;
        }
        QString expr = t.left(as);
        QString out;
        // Each bracketed name before the last " as " is translated, the rest is copied. With
        // "Fecha as Alta" in the source, "CONVERT(NVARCHAR|[Alta]|103) AS [Alta]" becomes
        // "CONVERT(NVARCHAR|[Fecha]|103) AS [Alta]".
        for (int i = 0; i < expr.size();) {
            const int a = int(expr.indexOf(QLatin1Char('['), i));
            const int c = a < 0 ? -1 : int(expr.indexOf(QLatin1Char(']'), a));
            // No complete bracket pair is left: the rest is copied as it stands.
            if (c < 0) {
                out += expr.mid(i);
                break;
            }
            const QString nombre = expr.mid(a, c - a + 1);
            out += expr.mid(i, a - i) + EquiCampo(nombre, false);
            i = c + 1;
        }
        return izquierda + out + t.mid(as) + derecha;
    };
    QString r;
    int nivel = 0, inicio = 0;
    bool corchete = false;
    // The loop goes one place past the end so that the last item is closed like the others. A
    // comma separates items only when a blank follows it; a bare one stays within its item.
    for (int i = 0; i <= lista.size(); ++i) {
        const QChar ch = i < lista.size() ? lista.at(i) : QChar();
        int largo = 0;  // the separator's length at i
        if (i == lista.size())
            largo = 1;
        else if (ch == u'[')
            corchete = true;
        else if (ch == u']')
            corchete = false;
        else if (!corchete && ch == u'(')
            ++nivel;
        else if (!corchete && ch == u')')
            --nivel;
        else if (!corchete && nivel == 0 && ch == u'|')
            largo = 1;
        else if (!corchete && nivel == 0 && ch == u',' && i + 1 < lista.size() && lista.at(i + 1) == u' ')
            largo = 2;
        if (largo == 0)
            continue;
        // The separator is copied as it was written, so the list keeps its mix of "|" and ", ".
        r += nuevoItem(lista.mid(inicio, i - inicio)) + lista.mid(i, i < lista.size() ? largo : 0);
        inicio = i + largo;
        // Steps over the blank of a ", " separator; the loop's own increment accounts for the
        // first character.
        i += largo - 1;
    }
    lista = r;
    return lista;
}

// ---------------------------------------------------------------- loading

void ConsultaPaginada::TomarTablaBase()
{
    const int f = idx(sql, QStringLiteral(" FROM "));
    if (f < 0) {
        TablaBase.clear();
        return;
    }
    const int p = f + 6;
    // Up to " where" the whole source list is taken: "FROM A a, B b WHERE x=1" gives "A a, B b".
    // With tablaHastaBlanco, or without a condition, it is the single word after FROM.
    const int w = tablaHastaBlanco ? -1 : idx(sql, QStringLiteral(" where"));
    if (w >= 0) {
        TablaBase = sql.mid(p, w - p).trimmed();
    } else {
        const int b = sql.indexOf(QLatin1Char(' '), p);
        TablaBase = (b >= 0 ? sql.mid(p, b - p) : sql.mid(p)).trimmed();
    }
}

// A procedure call cannot be wrapped in a subquery, so the probe, the page and the count all send
// it as written.
bool ConsultaPaginada::EsProcedimiento() const
{
    return contiene(sql, QStringLiteral("exec "));
}

// SentenciaPagina asks this before it looks at the dialect, so such statements go out whole on
// every engine.
bool ConsultaPaginada::SinPaginar() const
{
    return EsProcedimiento() || contiene(sql, QStringLiteral(" join ")) || contiene(sql, QStringLiteral(" group by "));
}

QString ConsultaPaginada::SentenciaSonda() const
{
    if (EsProcedimiento())
        return sql;
    QString s = sql;
    // The probe is run for its columns, and their names and types do not depend on the order.
    const int o = idx(s, QStringLiteral("Order by"));
    if (o >= 0)
        s = s.left(o);
    // At most one row, with or without an order.
    if (!contiene(s, QStringLiteral("SELECT TOP")))
        s.replace(QStringLiteral("SELECT"), QStringLiteral("SELECT TOP 1"), Qt::CaseInsensitive);
    return s;
}

// Fills CamposDisponibles with the bare bracketed names and Campos with the select item of each
// column, and returns the names offered for searching. It also keeps the probe's columns in
// tipos_, on which TipoCampo, dadaPorLaFuente and NombreExpuesto depend, so it has to run before
// the order, search and page are built.
QStringList ConsultaPaginada::CargarCampos(const QList<CampoSonda>& campos)
{
    QStringList busqueda;
    tipos_ = campos;
    CamposDisponibles.clear();
    Campos.clear();
    // Looked through below for " AS name", to tell the numeric columns to which the statement
    // itself gives an alias.
    const QString sonda = SentenciaSonda();
    const QString K = PrimaryKey.isEmpty() ? QStringLiteral("ID") : PrimaryKey;
    const QString dispSep = QStringLiteral(",[");
    if (CamposSel.trimmed().isEmpty()) {
        for (int i = 0; i < campos.size(); ++i) {
            const QString& n = campos[i].nombre;
            const int t = campos[i].tipo;
            if (t == adLongVarWChar || t == adLongVarBinary)
                continue;
            busqueda << n;
            if (t == adDate) {
                // The bars on both sides keep position 1 from being found inside 11, since
                // ArmarCondicion looks for the position as text.
                ColumnasFecha += QLatin1Char('|') + QString::number(i) + QLatin1Char('|');
                CamposDisponibles += (CamposDisponibles.isEmpty() ? QStringLiteral("[") : dispSep) + n + QLatin1Char(']');
                // With FormatDate 103 a column Alta gives "CONVERT(NVARCHAR,[Alta],103) AS
                // [Alta]", with sufijoFecha added inside the last bracket. SinSufijoFecha takes
                // the suffix off again when the heading is sorted or searched.
                Campos += (Campos.isEmpty() ? QStringLiteral(" CONVERT(NVARCHAR,[") : QStringLiteral(", CONVERT(NVARCHAR,["))
                          + n + QStringLiteral("],") + QString::number(FormatDate) + QStringLiteral(") AS [") + n
                          + sufijoFecha + QLatin1Char(']');
            } else if ((t == adNumeric || t == adCurrency) && convertirNumeros
                       && (contiene(sonda, QStringLiteral(" AS ") + n)
                           || contiene(sonda, QStringLiteral(" AS [") + n + QLatin1Char(']')))) {
                // A number with an alias in the statement is listed plain, without the decimal
                // conversion of the next case.
                CamposDisponibles += (CamposDisponibles.isEmpty() ? QStringLiteral("[") : dispSep) + n + QLatin1Char(']');
                Campos += (Campos.isEmpty() ? QStringLiteral("[") : QStringLiteral(", [")) + n + QLatin1Char(']');
            } else if ((t == adNumeric || t == adCurrency) && convertirNumeros) {
                CamposDisponibles += (CamposDisponibles.isEmpty() ? QStringLiteral("[") : dispSep) + n + QLatin1Char(']');
                // The character 0x00e2 holds the place of the comma in decimal(14,2).
                // listaSeleccion turns the list's commas into "|" first and this character into a
                // comma afterwards.
                Campos += (Campos.isEmpty() ? QStringLiteral(" CONVERT(decimal(14\u00e22),[")
                                            : QStringLiteral(", CONVERT(Decimal(14\u00e22),["))
                          + n + QStringLiteral("]) AS [") + n + QLatin1Char(']');
            } else {
                CamposDisponibles += (CamposDisponibles.isEmpty() ? QStringLiteral("[") : QStringLiteral(", [")) + n
                                     + QLatin1Char(']');
                Campos += (Campos.isEmpty() ? QStringLiteral("[") : QStringLiteral(", [")) + n + QLatin1Char(']');
            }
        }
        if (!contiene(CamposDisponibles, QStringLiteral("[ID],")) && !contiene(CamposDisponibles, QStringLiteral(", [ID]"))) {
            // The key goes in bare, without brackets, the same form ListaDeValor gives it in a
            // stored list.
            CamposDisponibles += (CamposDisponibles.isEmpty() ? QString() : QStringLiteral(", ")) + K;
            if (!contiene(Campos, QLatin1Char('[') + PrimaryKey + QLatin1Char(']')))
                Campos += (Campos.isEmpty() ? QString() : QStringLiteral(", ")) + K;
        }
    } else {
        // With a chosen list, both members are still filled from the probe's columns, so the user
        // can be offered the ones not chosen; listaSeleccion reads CamposSel and leaves Campos
        // aside.
        for (const CampoSonda& c : campos) {
            if (c.tipo == adLongVarWChar || c.tipo == adLongVarBinary)
                continue;
            if (c.tipo == adDate) {
                CamposDisponibles += (CamposDisponibles.isEmpty() ? QStringLiteral("[") : dispSep) + c.nombre
                                     + QLatin1Char(']');
                Campos += (Campos.isEmpty() ? QStringLiteral("convert(nvarchar,[") : QStringLiteral(",convert(nvarchar,["))
                          + c.nombre + QStringLiteral("],") + QString::number(FormatDate) + QStringLiteral(") as [")
                          + c.nombre + QLatin1Char(']');
            } else {
                CamposDisponibles += (CamposDisponibles.isEmpty() ? QStringLiteral("[") : QStringLiteral(", [")) + c.nombre
                                     + QLatin1Char(']');
                Campos += (Campos.isEmpty() ? QStringLiteral("[") : QStringLiteral(", [")) + c.nombre + QLatin1Char(']');
            }
        }
        if (!contiene(CamposDisponibles, QStringLiteral("[ID],"))) {
            Campos += (Campos.isEmpty() ? QString() : QStringLiteral(", ")) + K;
            CamposDisponibles += (CamposDisponibles.isEmpty() ? QString() : QStringLiteral(", ")) + K;
        }
        // The chosen columns, key column last (not offered as a search field). The date
        // columns are told by their place in this list, as the grid shows them.
        ColumnasFecha.clear();
        const QStringList elegidas = nombresDeLista(CamposSel);
        // For "[Nombre]|[Alta]|ID" with Alta a date, ColumnasFecha becomes "|1|" and the search
        // fields are Nombre and Alta.
        for (int i = 0; i < elegidas.size(); ++i) {
            busqueda << elegidas[i];
            if (TipoCampo(elegidas[i]) == adDate)
                ColumnasFecha += QLatin1Char('|') + QString::number(i) + QLatin1Char('|');
        }
        // Whatever stands last is dropped, so CamposSel has to end with the key or a real column
        // would be missing from the search.
        if (!busqueda.isEmpty())
            busqueda.removeLast();
    }
    return busqueda;
}

int ConsultaPaginada::TipoCampo(const QString& nombre) const
{
    for (const CampoSonda& c : tipos_)
        if (c.nombre.compare(nombre, Qt::CaseInsensitive) == 0)
            return c.tipo;
    // No constant above is 0, so an unknown column is treated as neither a date nor a number.
    return 0;
}

// Builds ClausulaWhere anew from sql and FiltroBusqueda. ArmarPaginacion and SentenciaPagina copy
// it into their text, so it has to run after either of the two changes and before them;
// SentenciaPagina calls it first.
void ConsultaPaginada::ArmarWhere()
{
    filtroEnWhere_ = false;
    const int w = idx(sql, QStringLiteral("WHERE"));
    if (w >= 0) {
        const int o = idx(sql, QStringLiteral("ORDER BY"));
        const int fin = o >= 0 ? idx(sql, QStringLiteral("order by")) : sql.size();
        // When the order found stands before the condition, as one in a subquery may, the rest of
        // the statement is taken.
        ClausulaWhere = fin > w ? sql.mid(w, fin - w) : sql.mid(w);
        // "WHERE a=1 OR b=2" searched by "x = ?" becomes "WHERE (a=1 OR b=2) AND x = ?".
        if (!FiltroBusqueda.isEmpty()) {
            // The host's condition stays whole: an OR in it must not take the search as
            // its last term.
            ClausulaWhere = ClausulaWhere.left(5) + QStringLiteral(" (") + condicionPropia() + QStringLiteral(") AND ")
                            + FiltroBusqueda;
            filtroEnWhere_ = true;
        }
    } else if (!FiltroBusqueda.isEmpty()) {
        ClausulaWhere = QStringLiteral(" where ") + FiltroBusqueda;
        filtroEnWhere_ = true;
    } else {
        ClausulaWhere.clear();
    }
}

QString ConsultaPaginada::condicionPropia() const
{
    // The source statement's own condition: between its WHERE and its ORDER BY.
    const int w = idx(sql, QStringLiteral("WHERE"));
    if (w < 0)
        return {};
    const int o = idx(sql, QStringLiteral("order by"), w);
    // The 5 is the length of WHERE: "SELECT * FROM T WHERE a=1 ORDER BY b" gives "a=1". The order
    // is looked for from the WHERE on, so an earlier one does not cut the condition short.
    return (o >= 0 ? sql.mid(w + 5, o - w - 5) : sql.mid(w + 5)).trimmed();
}

// fuente must come without its order, or the search would be written behind it; SentenciaConteo
// passes what fuenteSinOrden gives.
QString ConsultaPaginada::conFiltro(const QString& fuente) const
{
    if (FiltroBusqueda.isEmpty())
        return fuente;
    const int w = idx(fuente, QStringLiteral("WHERE"));
    if (w < 0)
        return fuente + QStringLiteral(" where ") + FiltroBusqueda;
    if (contiene(fuente.mid(w), QStringLiteral(" group by ")))
        return fuente + QStringLiteral(" and ") + FiltroBusqueda;
    return fuente.left(w + 5) + QStringLiteral(" (") + fuente.mid(w + 5).trimmed() + QStringLiteral(") and ")
           + FiltroBusqueda;
}

// The same order is needed twice in a page: inside, over the table, with the columns as written,
// and outside (fuera), over the derived table Paginacion. " Order by [Nombre] Desc " with the key
// ID gives "[Nombre] DESC, ID DESC" inside and "Paginacion.[Nombre] DESC, Paginacion.[ID] DESC"
// outside.
QString ConsultaPaginada::ordenServidor(bool fuera) const
{
    bool expresion = false, mixto = false;
    const QList<ItemOrden> items = itemsOrden(&expresion, &mixto);
    QString K = PrimaryKey.isEmpty() ? QStringLiteral("ID") : PrimaryKey.trimmed();
    if (K.startsWith(QLatin1Char('[')) && K.endsWith(QLatin1Char(']')))
        K = K.mid(1, K.size() - 2);
    // The key follows the direction of the sort, so a descending list is descending within equal
    // values too. With directions mixed, or no sort, the key goes ascending.
    const bool desc = !items.isEmpty() && !mixto && items.first().desc;
    // A quoted name is compared by case on Oracle, where the usual column is ID: a plain
    // name goes unquoted there.
    auto deFuera = [this](const QString& n) {
        // On Oracle, ID goes out as Paginacion.ID, while Fecha Alta keeps its brackets because of
        // the blank, as does a name that starts with a digit or has a letter outside ASCII.
        bool plano = !n.isEmpty() && !n.at(0).isDigit();
        for (QChar ch : n)
            plano = plano && (ch.isLetterOrNumber() || ch == u'_') && ch.unicode() < 128;
        return dialecto == Dialecto::Oracle && plano ? QStringLiteral("Paginacion.") + n
                                                      : QStringLiteral("Paginacion.[") + n + QLatin1Char(']');
    };
    QStringList partes;
    bool conClave = false;
    for (const ItemOrden& it : items) {
        // An item that is an expression has no name to be reached by, so outside it is repeated as
        // written.
        const QString e = !fuera ? it.texto : it.nombre.isEmpty() ? it.expresion : deFuera(it.nombre);
        partes << e + (it.desc ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
        conClave = conClave || it.nombre.compare(K, Qt::CaseInsensitive) == 0;
    }
    // The server refuses a column named twice in an order.
    if (!conClave)
        partes << (fuera ? deFuera(K) : K) + (desc ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    return QStringLiteral(" ORDER BY ") + partes.join(QStringLiteral(", ")) + QLatin1Char(' ');
}

// Gives the statement from its FROM to the name Paginacion, without select list or outer order,
// which SentenciaPagina adds. It copies ClausulaWhere, so ArmarWhere must have run.
QString ConsultaPaginada::ArmarPaginacion(qint64 pagina) const
{
    if (contiene(sql, QStringLiteral(" join ")) || contiene(sql, QStringLiteral(" group by ")))
        return {};
    const int f = idx(sql, QStringLiteral("FROM "));
    QString T;
    if (f >= 0) {
        const int b = sql.indexOf(QLatin1Char(' '), f + 5);
        T = (b >= 0 ? sql.mid(f + 5, b - f - 5) : sql.mid(f + 5)).trimmed();
    }
    const QString P = PrimaryKey.isEmpty() ? QStringLiteral("ID") : PrimaryKey;
    const qint64 N = PageSize;
    // The rows before the page, counted from page 1: with N = 50, page 3 gives S = 100 and Oracle
    // reads rows 101 to 150.
    const qint64 S = N * pagina - N;
    QString s;
    const QString orden = ordenServidor(false);
    if (dialecto == Dialecto::Oracle) {
        // Rows S+1..S+N of the ordered source: ROWNUM is taken outside the ordered
        // subquery, after the order has been applied.
        s = QStringLiteral(" FROM (SELECT * FROM (SELECT KT_Q.*, ROWNUM AS KT_FILA FROM (SELECT * FROM ") + T
            + QLatin1Char(' ') + ClausulaWhere + orden + QStringLiteral(") KT_Q WHERE ROWNUM<=")
            + QString::number(S + N) + QStringLiteral(") WHERE KT_FILA>") + QString::number(S);
        s += QStringLiteral(")  Paginacion ");
        return s;
    }
    // The page is the first N rows whose key is not among the first S of the same order, so both
    // levels must use the same order and the key must be unique. On page 1 the inner TOP 0
    // excludes nothing.
    s = QStringLiteral(" FROM (SELECT TOP ") + QString::number(N) + QStringLiteral(" *  FROM ") + T
        + QStringLiteral(" WHERE ") + P + QStringLiteral(" NOT IN (SELECT TOP ") + QString::number(S) + QLatin1Char(' ')
        + P + QStringLiteral(" FROM ") + T + QLatin1Char(' ') + ClausulaWhere + orden + QStringLiteral(") ");
    // The page's rows carry the search whichever way the last search was made: the outer
    // selection keeps it too.
    if (!FiltroBusqueda.isEmpty())
        s += QStringLiteral(" and ") + FiltroBusqueda;
    // The excluded keys come from rows that meet the statement's condition. Without the condition
    // at this level too, rows that do not meet it would enter the page.
    const QString C = condicionPropia();
    if (!C.isEmpty())
        s += QStringLiteral(" and (") + C + QLatin1Char(')');
    s += orden + QStringLiteral(") AS Paginacion ");
    return s;
}

QString ConsultaPaginada::fuenteSinOrden() const
{
    // SQL Server refuses an ORDER BY inside a derived table that has no TOP, and the result of
    // this is used as one.
    const int o = idx(sql, QStringLiteral("Order by"));
    return (o >= 0 ? sql.left(o) : sql).trimmed();
}

namespace {

// The select list of a page, as CargarGrid leaves Campos/CamposSel ("|" between items).
// `alias`: the list reads the tables themselves, so aliased columns go back to their
// expressions; reading the source as a subquery, its columns already carry the aliases.
QString listaSeleccion(ConsultaPaginada& c, bool alias = true)
{
    QString copia;
    // The replacements are made in the object's own members, so after the first page the lists
    // hold "|" between items; nombresDeLista and AplicarAlias accept either sign.
    if (!c.CamposSel.isEmpty()) {
        c.CamposSel.replace(QLatin1Char(','), QLatin1Char('|'));
        copia = c.CamposSel;
    } else {
        // The order of these three steps matters. The type's comma is hidden first, then the
        // list's commas become "|", and last the hidden one comes back:
        // "CONVERT(decimal(14,2)|[Total]) AS [Total]". A Decimal(10,2) in the list is widened to
        // 14 digits on the way.
        c.Campos.replace(QStringLiteral("Decimal(10,2)"), QStringLiteral("Decimal(14\u00e22)"), Qt::CaseInsensitive);
        c.Campos.replace(QLatin1Char(','), QLatin1Char('|'));
        c.Campos.replace(QChar(0x00e2), QLatin1Char(','));
        copia = c.Campos;
    }
    return alias ? c.AplicarAlias(copia) : copia;
}

int marcas(const QString& s)
{
    return int(s.count(QLatin1Char('?')));
}

}  // namespace

// Chooses how the page is read: the statement whole, SQLite's own paging, the source as a subquery
// when it gives every column of the order, or else the table behind it. mov has an effect on
// SQLite alone.
Sentencia ConsultaPaginada::SentenciaPagina(qint64 pagina, Movimiento mov)
{
    ArmarWhere();
    if (SinPaginar())
        return Sentencia{sql, {}};
    if (dialecto == Dialecto::Sqlite)
        return paginaSqlite(pagina, mov);
    if (PaginaDeLaFuente())
        return paginaServidorDeFuente(pagina);

    Sentencia r;
    // The list and the order inside use the table's expressions, while the last order uses the
    // names of Paginacion.
    QString s = QStringLiteral("SELECT ") + QLatin1Char(' ') + listaSeleccion(*this);
    s += QLatin1Char(' ') + ArmarPaginacion(pagina);
    s += QLatin1Char(' ') + ClausulaWhere;
    s += ordenServidor(true);
    s.replace(QLatin1Char('|'), QLatin1Char(','));
    r.texto = s;
    // The search condition appears once per copy of it in the text, in mark order.
    if (!FiltroBusqueda.isEmpty()) {
        const int porFiltro = marcas(FiltroBusqueda);
        // With TOP the search stands in the inner selection, after it and in the outer condition:
        // 2 marks make 6 in the text, so 3 copies of the values are bound. The Oracle form has 2
        // copies. The source must hold no "?" of its own, as it would be counted here.
        const int copias = porFiltro > 0 ? marcas(s) / porFiltro : 0;
        for (int i = 0; i < copias; ++i)
            r.valores += ValoresFiltro;
    }
    return r;
}

// Takes OrderBy apart into its columns. " Order by [Fecha Alta] Desc , c.Total" gives the name
// Fecha Alta, descending, and an item without a name because of the dot, so both expresion and
// mixto come back true.
QList<ConsultaPaginada::ItemOrden> ConsultaPaginada::itemsOrden(bool* expresion, bool* mixto) const
{
    QList<ItemOrden> items;
    *expresion = false;
    *mixto = false;
    QString o = OrderBy.trimmed();
    const int p = idx(o, QStringLiteral("order by"));
    if (p < 0)
        return items;
    // The 8 is the length of "order by".
    o = o.mid(p + 8);
    const QStringList partes = partirFueraDeParentesis(o);
    bool hayDesc = false, hayAsc = false;
    for (QString parte : std::as_const(partes)) {
        parte = parte.trimmed();
        if (parte.isEmpty())
            continue;
        ItemOrden it;
        if (parte.endsWith(QStringLiteral(" desc"), Qt::CaseInsensitive)) {
            it.desc = true;
            parte.chop(5);
        } else if (parte.endsWith(QStringLiteral(" asc"), Qt::CaseInsensitive)) {
            parte.chop(4);
        }
        // texto keeps the column as written, without its direction; ordenServidor and the headings
        // in expuestas_ work from it.
        parte = parte.trimmed();
        it.texto = parte;
        (it.desc ? hayDesc : hayAsc) = true;
        QString nombre = parte;
        if (nombre.startsWith(QLatin1Char('[')) && nombre.endsWith(QLatin1Char(']')) && nombre.count(QLatin1Char('[')) == 1)
            nombre = nombre.mid(1, nombre.size() - 2);
        bool simple = !nombre.isEmpty();
        // A blank is part of a name only when the item was written in brackets; otherwise it marks
        // an expression.
        for (QChar ch : std::as_const(nombre))
            if (!(ch.isLetterOrNumber() || ch == u'_' || (ch == u' ' && parte.startsWith(QLatin1Char('[')))))
                simple = false;
        if (simple) {
            it.nombre = nombre;
            it.expresion = QStringLiteral("Paginacion.[") + nombre + QLatin1Char(']');
        } else {
            it.expresion = parte;
            *expresion = true;
        }
        items << it;
    }
    *mixto = hayDesc && hayAsc;
    return items;
}

// Reads the page by the keys at the edge of the one shown when it lies next to it, from the end
// when it is the last, and with an offset in the other cases. Offsets make the engine walk over
// all skipped rows, which the keys avoid.
Sentencia ConsultaPaginada::paginaSqlite(qint64 pagina, Movimiento mov)
{
    Sentencia r;
    const QString lista = listaSeleccion(*this, false).replace(QLatin1Char('|'), QLatin1Char(','));
    bool expresion = false, mixto = false;
    const QList<ItemOrden> items = ordenSobreFuente(&expresion, &mixto);
    // ordenSobreFuente appends the key, so the list has at least one item.
    const bool desc = items.last().desc;  // the key's direction

    // The order key's columns, returned after the shown ones (dates as their stored text).
    QString ocultas;
    QStringList columnasClave;
    // An expression has no column of Paginacion to return as a key, so such an order carries none
    // and its pages go by offset.
    if (!expresion) {
        for (int i = 0; i < items.size(); ++i) {
            const QString& n = items[i].nombre;
            const QString col = QStringLiteral("Paginacion.[") + n + QLatin1Char(']');
            columnasClave << col;
            ocultas += QStringLiteral(", ") + (TipoCampo(n) == adDate ? QStringLiteral("CAST(") + col + QStringLiteral(" AS TEXT)") : col)
                       + QStringLiteral(" AS [kt_clave") + QString::number(i) + QLatin1Char(']');
        }
        r.columnasClave = int(columnasClave.size());
    }

    // Keys are valid for the order, search and statement they were read with; a change in the text
    // of one of these makes the comparison fail and the page is read by offset.
    const QString firma = OrderBy + QLatin1Char('\n') + FiltroBusqueda + QLatin1Char('\n') + sql;
    // Directions that differ are left out because seek goes one way, up or down, for all columns
    // of the key.
    const bool clavesUtiles = !expresion && !mixto && ordenClaves_ == firma && !clavePrimera_.isEmpty()
                              && clavePrimera_.size() == columnasClave.size() && claveUltima_.size() == columnasClave.size();

    const qint64 N = PageSize;
    QString where;
    QVariantList valores;
    if (!FiltroBusqueda.isEmpty()) {
        // Outside the source only its result names exist: an aliased column is searched
        // by its alias, never by the expression behind it.
        where = QStringLiteral(" WHERE (") + filtroSobreFuente() + QLatin1Char(')');
        valores += ValoresFiltro;
    }
    bool invertir = false;
    qint64 limite = N, desde = 0;
    // One sort column and the key: the rows past the key are read as up to three index
    // seeks, one after the other in the page order (an OR would leave the index and read
    // the whole source): the rest of the key's value, the values past it, and the Nulls
    // when going toward them.
    QList<QPair<QString, QVariantList>> brazos;
    // Rows past the kept key in the page order (`mayor`) or before it. The engine sorts
    // Nulls lowest, as the server does: a Null is never compared, it is placed.
    auto seek = [&](const QVariantList& clave, bool mayor) {
        // Forward in an ascending order, or back in a descending one, means greater values; the
        // other two cases mean smaller ones.
        const bool subir = mayor != desc;  // past the key means greater
        if (columnasClave.size() == 2 && clave.size() == 2) {
            const QString& col = columnasClave[0];
            const QString mas = subir ? QStringLiteral(" > ?") : QStringLiteral(" < ?");
            auto brazo = [&](const QString& condicion, const QVariantList& v) {
                brazos.append({where + (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + condicion,
                               valores + v});
            };
            // Leaving a Null upwards, the rest of the Nulls come first and then every value.
            // Downwards nothing follows them, so one seek is enough.
            if (clave[0].isNull()) {
                brazo(col + QStringLiteral(" IS NULL AND ") + columnasClave[1] + mas, {clave[1]});
                if (subir)
                    brazo(col + QStringLiteral(" IS NOT NULL"), {});
            } else {
                // Going up from value 5 and key 20 this reads value = 5 with key > 20, then value
                // > 5. Going down it reads value = 5 with key < 20, then value < 5, then the
                // Nulls.
                brazo(col + QStringLiteral(" = ? AND ") + columnasClave[1] + mas, clave);
                brazo(col + mas, {clave[0]});
                if (!subir)
                    brazo(col + QStringLiteral(" IS NULL"), {});
            }
            return;
        }
        QStringList alternativas, iguales;
        QVariantList valoresIguales;
        // With other numbers of columns the comparison is written out column by column: a > ? OR
        // (a = ? AND b > ?) OR (a = ? AND b = ? AND id > ?). Each alternative repeats the values
        // of the columns before it, so the key 1, 2, 9 binds 1, then 1, 2, then 1, 2, 9.
        for (int i = 0; i < columnasClave.size() && i < clave.size(); ++i) {
            const QString& col = columnasClave[i];
            const QVariant& v = clave[i];
            QString paso;
            QVariantList valoresPaso = valoresIguales;
            if (v.isNull()) {
                // Downwards nothing is below a Null, so this column adds no alternative and only
                // serves as an equality for the ones after it.
                if (subir)
                    paso = col + QStringLiteral(" IS NOT NULL");
            } else {
                // The key, last, is never Null.
                const bool clave = i == columnasClave.size() - 1;
                // Downwards the Nulls come after the smallest value, so they have to be let in
                // next to the smaller ones.
                paso = subir || clave ? col + (subir ? QStringLiteral(" > ?") : QStringLiteral(" < ?"))
                                      : QLatin1Char('(') + col + QStringLiteral(" < ? OR ") + col + QStringLiteral(" IS NULL)");
                valoresPaso << v;
            }
            if (!paso.isEmpty()) {
                alternativas << QLatin1Char('(') + QStringList(iguales + QStringList{paso}).join(QStringLiteral(" AND "))
                                    + QLatin1Char(')');
                valores += valoresPaso;
            }
            if (v.isNull()) {
                iguales << col + QStringLiteral(" IS NULL");
            } else {
                iguales << col + QStringLiteral(" = ?");
                valoresIguales << v;
            }
        }
        where += (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + QLatin1Char('(')
                 + (alternativas.isEmpty() ? QStringLiteral("0") : alternativas.join(QStringLiteral(" OR "))) + QLatin1Char(')');
    };
    if (pagina <= 1) {
        // first page: no key, no offset
    } else if (mov == Movimiento::Siguiente && clavesUtiles && paginaClaves_ == pagina - 1) {
        // The kept keys must belong to the page just before; after any other jump they would start
        // from the wrong row.
        seek(claveUltima_, true);
    } else if (mov == Movimiento::Anterior && clavesUtiles && paginaClaves_ == pagina + 1) {
        // The rows nearest to the first key are wanted, so they are read backwards from it;
        // invertida tells the caller that they come in reverse.
        seek(clavePrimera_, false);
        invertir = true;
    } else if (mov == Movimiento::Ultimo && pagina == UltimaPagina && TotalRegistros > 0) {
        invertir = true;
        // With 95 rows in pages of 10, page 10 reads the last 5 from the end backwards.
        limite = TotalRegistros - (pagina - 1) * N;
        // A total that does not fit the page number asks for a full page instead.
        if (limite <= 0 || limite > N)
            limite = N;
    } else {
        // Page 4 with 10 rows to a page skips 30.
        desde = (pagina - 1) * N;
    }

    QStringList orden;
    // Reading backwards turns the direction of every item, the key included, so the order is the
    // exact reverse.
    for (const ItemOrden& it : std::as_const(items))
        orden << it.expresion + ((it.desc != invertir) ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));

    const QString cuerpo = QStringLiteral("SELECT ") + lista + ocultas + QStringLiteral(" FROM (") + fuenteSinOrden()
                           + QStringLiteral(") AS Paginacion");
    // Each seek gets this limit too, as any one of them may have to fill the page alone.
    const QString ordenLimite = QStringLiteral(" ORDER BY ") + orden.join(QStringLiteral(", ")) + QStringLiteral(" LIMIT ")
                                + QString::number(limite);
    r.texto = cuerpo + where + ordenLimite;
    if (!brazos.isEmpty()) {
        // The seeks follow one another in the page order, each ordered itself: joined as
        // they come, the engine runs the next one only while the page is not full (the
        // Nulls' seek costs nothing until the page reaches them).
        QStringList textos;
        // The values are gathered again because every seek repeats the search with its own copy of
        // the marks, followed by those of its key.
        valores.clear();
        for (const auto& [condicion, v] : std::as_const(brazos)) {
            // The wrapping SELECT is needed: SQLite does not accept ORDER BY or LIMIT directly in
            // a member of a UNION ALL.
            textos << QStringLiteral("SELECT * FROM (") + cuerpo + condicion + ordenLimite + QLatin1Char(')');
            valores += v;
        }
        r.texto = textos.size() == 1 ? cuerpo + brazos.first().first + ordenLimite
                                     : textos.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" LIMIT ")
                                           + QString::number(limite);
    }
    if (desde > 0)
        r.texto += QStringLiteral(" OFFSET ") + QString::number(desde);
    r.valores = valores;
    r.invertida = invertir;
    // Kept apart until RecordarClaves takes it, so a statement that is built but not read leaves
    // the signature of the known keys as it was.
    ordenPendiente_ = firma;
    return r;
}

// Gives the columns of OrderBy by the names the source gives them, with the key added at the end.
// The key may thus be there twice; paginaServidorDeFuente takes the second one out.
QList<ConsultaPaginada::ItemOrden> ConsultaPaginada::ordenSobreFuente(bool* expresion, bool* mixto) const
{
    const QString K = PrimaryKey.isEmpty() ? QStringLiteral("ID") : PrimaryKey;
    QList<ItemOrden> items = itemsOrden(expresion, mixto);
    const bool desc = !items.isEmpty() && !*mixto && items.first().desc;
    items << ItemOrden{QStringLiteral("Paginacion.[") + K + QLatin1Char(']'), K, K, desc};
    // The page reads the source as a subquery: outside it only the names the source gives
    // its columns exist, so a column the source renames is ordered by its new name.
    *expresion = false;
    for (ItemOrden& it : items) {
        // A column sorted from its header is the one the source gives that name, even where
        // the expression behind it is the name of another (two names swapped).
        const QString encabezado = expuestas_.value(it.texto.toLower());
        const QString n = !encabezado.isEmpty() ? encabezado : NombreExpuesto(it.nombre.isEmpty() ? it.texto : it.nombre);
        if (!n.isEmpty()) {
            it.nombre = n;
            it.expresion = QStringLiteral("Paginacion.[") + n + QLatin1Char(']');
        }
        *expresion = *expresion || it.nombre.isEmpty();
    }
    return items;
}

// False for every name until CargarCampos has filled tipos_, and then PaginaDeLaFuente sends the
// page to the table.
bool ConsultaPaginada::dadaPorLaFuente(const QString& nombre) const
{
    for (const CampoSonda& c : tipos_)
        if (c.nombre.compare(nombre, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The key is among the items checked, so a source that does not return its key is paged from its
// table even when the sorted columns are there.
bool ConsultaPaginada::PaginaDeLaFuente() const
{
    bool expresion = false, mixto = false;
    const QList<ItemOrden> items = ordenSobreFuente(&expresion, &mixto);
    if (expresion)
        return false;
    for (const ItemOrden& it : items)
        if (!dadaPorLaFuente(it.nombre))
            return false;
    return true;
}

// Both forms of the search carry the same marks in the same order, so ValoresFiltro serves either.
// FiltroBusqueda is used when no outer form was given.
QString ConsultaPaginada::filtroSobreFuente() const
{
    return filtroExterior_.isEmpty() ? FiltroBusqueda : filtroExterior_;
}

// Oracle does not accept AS before the name of a derived table.
QString ConsultaPaginada::nombreDerivada(const QString& nombre) const
{
    return (dialecto == Dialecto::Oracle ? QStringLiteral(" ") : QStringLiteral(" AS ")) + nombre;
}

// The page is cut from the statement itself as a derived table, so its condition, aliases and
// expressions are applied inside and need not be repeated.
Sentencia ConsultaPaginada::paginaServidorDeFuente(qint64 pagina)
{
    bool expresion = false, mixto = false;
    QList<ItemOrden> items = ordenSobreFuente(&expresion, &mixto);
    // Taken before the repeated key may be removed, since the NOT IN below needs it in either
    // case.
    const QString clave = items.last().expresion;
    // The server refuses a column named twice in an order.
    for (int i = 0; i + 1 < items.size(); ++i)
        if (items[i].nombre.compare(items.last().nombre, Qt::CaseInsensitive) == 0) {
            items.removeLast();
            break;
        }
    QStringList partes;
    for (const ItemOrden& it : std::as_const(items))
        partes << it.expresion + (it.desc ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    const QString orden = QStringLiteral(" ORDER BY ") + partes.join(QStringLiteral(", ")) + QLatin1Char(' ');
    const QString lista = listaSeleccion(*this, false).replace(QLatin1Char('|'), QLatin1Char(','));
    const QString fuente = QLatin1Char('(') + fuenteSinOrden() + QLatin1Char(')') + nombreDerivada(QStringLiteral("Paginacion"));
    const QString filtro = FiltroBusqueda.isEmpty() ? QString() : QLatin1Char('(') + filtroSobreFuente() + QLatin1Char(')');
    const QString donde = filtro.isEmpty() ? QString() : QStringLiteral(" WHERE ") + filtro;
    const qint64 N = PageSize;
    const qint64 S = N * pagina - N;
    Sentencia r;
    if (dialecto == Dialecto::Oracle) {
        // Rows S+1..S+N of the ordered source: ROWNUM is taken outside the ordered subquery.
        r.texto = QStringLiteral("SELECT ") + lista + QStringLiteral(" FROM (SELECT * FROM (SELECT KT_Q.*, ROWNUM AS KT_FILA FROM "
                                                                     "(SELECT * FROM ")
                  + fuente + donde + orden + QStringLiteral(") KT_Q WHERE ROWNUM<=") + QString::number(S + N)
                  + QStringLiteral(") WHERE KT_FILA>") + QString::number(S) + QStringLiteral(") Paginacion") + orden;
        // The search is written once in this form, so its values are bound once.
        if (!filtro.isEmpty())
            r.valores = ValoresFiltro;
        return r;
    }
    // With 20 rows to a page, page 3 takes the first 20 whose key is not among the first 40. The
    // search goes in both selections, so that the excluded rows are the ones earlier pages showed.
    r.texto = QStringLiteral("SELECT TOP ") + QString::number(N) + QLatin1Char(' ') + lista + QStringLiteral(" FROM ") + fuente
              + QStringLiteral(" WHERE ") + (filtro.isEmpty() ? QString() : filtro + QStringLiteral(" AND ")) + clave
              + QStringLiteral(" NOT IN (SELECT TOP ") + QString::number(S) + QLatin1Char(' ') + clave + QStringLiteral(" FROM ")
              + fuente + donde + orden + QLatin1Char(')') + orden;
    if (!filtro.isEmpty())
        r.valores = ValoresFiltro + ValoresFiltro;
    return r;
}

// Tries in turn the source's own columns, the alias of an expression, the part after a table's
// prefix, and the name itself. With "c.Nombre as Cliente" in the source, c.Nombre gives Cliente;
// c.Ciudad gives Ciudad if the probe returned it. An expression without an alias gives an empty
// string, which callers take as having no name outside.
QString ConsultaPaginada::NombreExpuesto(const QString& columna) const
{
    QString nombre = columna.trimmed();
    if (nombre.startsWith(QLatin1Char('[')) && nombre.endsWith(QLatin1Char(']')) && nombre.count(QLatin1Char('[')) == 1)
        nombre = nombre.mid(1, nombre.size() - 2);
    for (const CampoSonda& c : tipos_)
        if (c.nombre.compare(nombre, Qt::CaseInsensitive) == 0)
            return c.nombre;
    const QString alias = EquiCampo(entreCorchetes(nombre), true);
    // EquiCampo returns what it was given when nothing matches, so a difference means that an
    // alias was found.
    if (alias.compare(entreCorchetes(nombre), Qt::CaseInsensitive) != 0 && !alias.isEmpty()) {
        QString a = alias;
        if (a.startsWith(QLatin1Char('[')) && a.endsWith(QLatin1Char(']')))
            a = a.mid(1, a.size() - 2);
        return a;
    }
    // A column named with its table's alias: the source gives it by its own name.
    const int punto = int(nombre.lastIndexOf(QLatin1Char('.')));
    // A dot inside a function call is not a table's prefix, so texts with a parenthesis are left
    // out.
    if (punto > 0 && !nombre.contains(QLatin1Char('('))) {
        QString propio = nombre.mid(punto + 1).trimmed();
        if (propio.startsWith(QLatin1Char('[')) && propio.endsWith(QLatin1Char(']')))
            propio = propio.mid(1, propio.size() - 2);
        for (const CampoSonda& c : tipos_)
            if (c.nombre.compare(propio, Qt::CaseInsensitive) == 0)
                return c.nombre;
    }
    // Not renamed: the name itself, when it is one.
    for (QChar ch : std::as_const(nombre))
        if (!(ch.isLetterOrNumber() || ch == u'_' || ch == u' '))
            return QString();
    // The source may still lack this column; PaginaDeLaFuente and SentenciaConteo check that with
    // dadaPorLaFuente.
    return nombre;
}

// To be called once the page has been read, with the key values of its first and last rows as
// shown: the next page starts after ultima and the previous one ends before primera, so rows read
// in reverse must be turned round first.
void ConsultaPaginada::RecordarClaves(qint64 pagina, const QVariantList& primera, const QVariantList& ultima)
{
    paginaClaves_ = pagina;
    clavePrimera_ = primera;
    claveUltima_ = ultima;
    ordenClaves_ = ordenPendiente_;
}

// Without keys the next move is read by offset. This is needed when only the values of a search
// change, because the signature holds the text of the filter and not ValoresFiltro.
void ConsultaPaginada::OlvidarClaves()
{
    paginaClaves_ = 0;
    clavePrimera_.clear();
    claveUltima_.clear();
    ordenClaves_.clear();
}

// Besides the count, it leaves in SqlExportar and ValoresExportar the statement to export, so
// these follow the search as of the last count.
Sentencia ConsultaPaginada::SentenciaConteo()
{
    Sentencia r;
    // For a procedure the text returned is the call itself, so its result has no KT_TOTAL column.
    if (EsProcedimiento()) {
        SqlExportar = sql;
        ValoresExportar.clear();
        r.texto = sql;
        return r;
    }
    const QString cortada = fuenteSinOrden();
    // The search is made on the names the source gives its columns, outside it: an item
    // that is an expression, or a column named with its table's alias, is searched by the
    // name the grid shows.
    const QString donde =
        FiltroBusqueda.isEmpty() ? QString() : QStringLiteral(" WHERE (") + filtroSobreFuente() + QLatin1Char(')');
    // Without a search the statement is exported as the host wrote it, with its order and all of
    // its columns.
    if (FiltroBusqueda.isEmpty()) {
        SqlExportar = sql;
        ValoresExportar.clear();
    } else {
        // What the Excel key exports: the listed columns with the search, read from the
        // source itself where it gives the key the list ends with, else from its table.
        QString exportar;
        // The list ends with the key, so reading from the source as a subquery works when the
        // source returns that column.
        if (dadaPorLaFuente(NombreExpuesto(PrimaryKey.isEmpty() ? QStringLiteral("ID") : PrimaryKey))) {
            exportar = QStringLiteral("SELECT ") + listaSeleccion(*this, false) + QStringLiteral(" FROM (") + cortada
                       + QLatin1Char(')') + nombreDerivada(QStringLiteral("Paginacion")) + donde;
        } else {
            // A copy, because AplicarAlias writes its result into the list it is given.
            QString copia = CamposSel.isEmpty() ? Campos : CamposSel;
            exportar = QStringLiteral("SELECT ") + AplicarAlias(copia);
            const QString fuente = conFiltro(cortada);
            // The source's own select list is dropped and the grid's list takes its place in front
            // of the FROM.
            const int f = idx(fuente, QStringLiteral(" FROM "));
            exportar += f >= 0 ? fuente.mid(f) : QString();
        }
        exportar.replace(QLatin1Char('|'), QLatin1Char(','));
        SqlExportar = exportar;
        // Either form of the export holds the search once, as the count does, so one set of values
        // serves each.
        ValoresExportar = ValoresFiltro;
        r.valores = ValoresFiltro;
    }
    r.texto = QStringLiteral("SELECT COUNT(*) AS KT_TOTAL FROM (") + cortada + QLatin1Char(')')
              + nombreDerivada(QStringLiteral("Conteo")) + donde;
    return r;
}

qint64 ConsultaPaginada::Paginas(qint64 total, qint64 tamano)
{
    if (total <= 0 || tamano <= 0)
        return 0;
    // Rounds up: 101 rows in pages of 50 make (101 + 49) / 50 = 3 pages.
    return (total + tamano - 1) / tamano;
}

// ---------------------------------------------------------------- order

void ConsultaPaginada::ArmarOrden(const QString& encabezado)
{
    // OrdenSent 3 leaves the order as it is, 0 goes back to the statement's own, 1 sorts ascending
    // and 2 descending.
    if (OrdenSent == 3)
        return;
    if (OrdenSent == 0) {
        expuestas_.clear();
        if (!contiene(sql, QStringLiteral("Order by"))) {
            OrderBy.clear();
        } else {
            const int p = idx(sql, QStringLiteral(" Order by"));
            if (p >= 0)
                OrderBy = sql.mid(p);
        }
        return;
    }
    // The ordinal column carries no field: nothing to sort on.
    if ((OrdenSent != 1 && OrdenSent != 2) || encabezado.trimmed().isEmpty())
        return;
    const QString columna = SinSufijoFecha(encabezado);
    // OrderBy is kept in the table's terms, with the expression behind the heading. expuestas_
    // remembers which heading it came from, so ordenSobreFuente can go back to the name.
    const QString s = EquiCampo(QLatin1Char('[') + columna + QLatin1Char(']'), false);
    const QString d = OrdenSent == 1 ? QStringLiteral(" Asc ") : QStringLiteral(" Desc ");
    // With Order at 1, or nothing sorted yet, the column replaces the whole order; otherwise it
    // joins the columns already there.
    if (Order == 1 || OrderBy.trimmed().isEmpty()) {
        OrderBy = QStringLiteral(" Order by ") + s + d;
        expuestas_.clear();
        expuestas_.insert(s.toLower(), columna);
        return;
    }
    expuestas_.insert(s.toLower(), columna);
    // A column already in the order is taken out before it is added at the end. From " Order by
    // [A] Asc , [B] Asc ", sorting A downwards removes "[A] Asc ," and appends ", [A] Desc ". The
    // forms with a comma come before the bare ones of the same direction, so that no comma is left
    // alone.
    const QString quitar[] = {s + QStringLiteral(" Asc ,"), QStringLiteral(", ") + s + QStringLiteral(" Asc "),
                              QStringLiteral(", ") + s + QStringLiteral(" Asc"), QLatin1Char(' ') + s + QStringLiteral(" Asc "),
                              QLatin1Char(' ') + s + QStringLiteral(" Asc"), s + QStringLiteral(" Desc ,"),
                              QStringLiteral(", ") + s + QStringLiteral(" Desc "), QStringLiteral(", ") + s + QStringLiteral(" Desc"),
                              QLatin1Char(' ') + s + QStringLiteral(" Desc "), QLatin1Char(' ') + s + QStringLiteral(" Desc")};
    for (const QString& q : quitar)
        OrderBy.remove(q, Qt::CaseInsensitive);
    // When the removed column was the only one, just "Order by" is left and the new item must
    // follow it without a comma.
    OrderBy += (OrderBy.trimmed().compare(QStringLiteral("Order by"), Qt::CaseInsensitive) == 0 ? QStringLiteral(" ")
                                                                                                : QStringLiteral(", "))
               + s + d;
}

QString ConsultaPaginada::SinSufijoFecha(const QString& encabezado) const
{
    if (sufijoFecha.isEmpty() || !encabezado.endsWith(sufijoFecha))
        return encabezado;
    const QString n = encabezado.left(encabezado.size() - sufijoFecha.size());
    // The suffix is taken off only if what remains is a date column, so a column whose own name
    // ends in the same text keeps it.
    return TipoCampo(n) == adDate ? n : encabezado;
}

// ---------------------------------------------------------------- search

QString ConsultaPaginada::termino(const QString& nombre, bool esFecha, const QString& t, QVariantList& valores,
                                  QString* exterior) const
{
    // Two texts are made for one value: the returned one reads the expression in the table,
    // exterior reads the column by the name the source gives it. Each has a single mark, which
    // keeps both in step with valores.
    const QString columna = QLatin1Char('[') + (esFecha ? SinSufijoFecha(nombre) : nombre) + QLatin1Char(']');
    const QString e = EquiCampo(columna, false);
    if (esFecha) {
        // ArmarCondicion has already checked that t is a date whenever esFecha is set.
        valores << platform::regional::parseDate(t);
        *exterior = QLatin1Char(' ') + columna + QStringLiteral(" = ?");
        return QLatin1Char(' ') + e + QStringLiteral(" = ?");
    }
    // The whole text is searched, not a default length's first characters.
    valores << QVariant(QLatin1Char('%') + t + QLatin1Char('%'));
    *exterior = QStringLiteral(" CONVERT(NVARCHAR(MAX), ") + columna + QStringLiteral(") LIKE ?");
    return QStringLiteral(" CONVERT(NVARCHAR(MAX), ") + e + QStringLiteral(") LIKE ?");
}

// An empty text gives an empty condition, which AgregarCondicion ignores. posicion counts the
// grid's columns from 1, while ColumnasFecha holds them from 0.
CondicionBusqueda ConsultaPaginada::ArmarCondicion(const QString& t, const QString& campo, int posicion,
                                                   const QStringList& encabezados) const
{
    CondicionBusqueda r;
    if (t.trimmed().isEmpty())
        return r;
    const bool esFechaValida = platform::regional::parseDate(t).isValid();
    if (campo.compare(QStringLiteral("Todos"), Qt::CaseInsensitive) == 0) {
        QStringList terminos, exteriores;
        // Searching "ana" over Nombre and the date Alta leaves Alta out and gives
        // "CONVERT(NVARCHAR(MAX), [Nombre]) LIKE ?" in parentheses, with the value %ana%. The
        // parentheses keep the or apart from the searches joined to it later.
        for (int c = 1; c <= encabezados.size(); ++c) {
            const bool fecha = ColumnasFecha.contains(QLatin1Char('|') + QString::number(c - 1) + QLatin1Char('|'));
            if (fecha && !esFechaValida)
                continue;
            QString exterior;
            terminos << termino(encabezados[c - 1], fecha, t, r.valores, &exterior);
            exteriores << exterior;
        }
        // Only date columns and a text that is no date: nothing to look for.
        if (terminos.isEmpty())
            return r;
        r.condicion = QStringLiteral(" (") + terminos.join(QStringLiteral(" or ")) + QStringLiteral(") ");
        r.condicionExterior = QStringLiteral(" (") + exteriores.join(QStringLiteral(" or ")) + QStringLiteral(") ");
        return r;
    }
    const bool fecha = ColumnasFecha.contains(QLatin1Char('|') + QString::number(posicion - 1) + QLatin1Char('|'));
    if (fecha && !esFechaValida) {
        // For a single date column the caller is told why there is no condition, instead of
        // getting a search that finds nothing.
        r.fechaInvalida = true;
        return r;
    }
    r.condicion = termino(campo, fecha, t, r.valores, &r.condicionExterior);
    return r;
}

// Each search narrows the ones before it. The condition, its outer form and the values are
// appended in the same order, so the marks and the values keep matching.
void ConsultaPaginada::AgregarCondicion(const CondicionBusqueda& c)
{
    if (c.condicion.isEmpty())
        return;
    FiltroBusqueda += (FiltroBusqueda.trimmed().isEmpty() ? QString() : QStringLiteral(" and ")) + c.condicion;
    // A condition without an outer form is used as it is on both sides, so the two filters hold
    // the same number of terms.
    const QString exterior = c.condicionExterior.isEmpty() ? c.condicion : c.condicionExterior;
    filtroExterior_ += (filtroExterior_.trimmed().isEmpty() ? QString() : QStringLiteral(" and ")) + exterior;
    ValoresFiltro += c.valores;
}

// Replaces the three parts of the search together; changing one alone would leave marks without
// their values.
void ConsultaPaginada::PonerBusqueda(const Busqueda& b)
{
    FiltroBusqueda = b.filtro;
    filtroExterior_ = b.exterior;
    ValoresFiltro = b.valores;
}

void ConsultaPaginada::LimpiarFiltro()
{
    FiltroBusqueda.clear();
    filtroExterior_.clear();
    ValoresFiltro.clear();
}

}  // namespace grid
