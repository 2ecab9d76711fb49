/*
 * Resolves article data by description and by entered code, and proposes the next free codes.
 * CodigoArticuloPorDescripcion dispatches on the table name to helpers that share one path: look
 * the description up, ask a Proximo... function for the next code, insert the row, and look again
 * when the insert fails. The Proximo... functions only read: each derives a code from what is
 * stored and reserves nothing, so a code is taken only once its row is written. ExisteArticulo
 * works apart from these: it strips prefixes from the code, then runs lookups in a fixed order on
 * one recordset, the first hit ending the search. Statements go through the shared connection
 * gDB().
 */
#include "masterdata/ModArticulos.h"

#include <cmath>

#include "masterdata/ModReferencias.h"
#include "data/DB_Dll.h"
#include "data/PasoConTratamiento.h"
#include "data/ModSqlLiterales.h"
#include "data/SentenciaParametros.h"
#include "data/Dll_Display.h"
#include "platform/core/KtError.h"
#include "platform/util/LibFunciones.h"
#include "startup/Globales.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <vector>
#include <optional>

namespace {

const QString kModulo = QStringLiteral("ModArticulos");

// A whole number as plain decimal text.
QString Texto(double n)
{
    // The 64-bit integer matters for long codes: QString::number on a double keeps six significant
    // digits and would turn 12345678 into exponent notation.
    return QString::number(qint64(std::llround(n)));
}

// The number a text holds, or KtError 13 when it holds none (the suite's type mismatch).
double NumeroEstricto(const QString& texto, const QString& rutina)
{
    bool esNumero = false;
    // The flag, not the value, tells failure apart, since 0 is a valid number.
    const double n = LibFunciones::TextoAMoneda(texto, &esNumero).toDouble();
    if (!esNumero)
        throw KtError(13, QStringLiteral("No coinciden los tipos"), kModulo, rutina);
    return n;
}

// The leading number of a text ("12AB" gives 12, "AB" 0), blanks before it skipped.
double NumeroInicialDe(const QString& texto)
{
    static const QRegularExpression re(QStringLiteral("^\\s*[+-]?\\d+"));
    const auto m = re.match(texto);
    return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
}

// A code right-aligned with blanks to `ancho`, never cut (a longer code cannot match).
QString Alineado(const QString& codigo, int ancho)
{
    return codigo.trimmed().rightJustified(ancho, QLatin1Char(' '), false);
}

// The maximum a query returns: nullopt for no row, a Null variant for a Null maximum.
std::optional<QVariant> Maximo(const QString& sql, const QVariantList& valores)
{
    // MAX without GROUP BY yields one row even when nothing matches, so an unused lead or level
    // arrives as a Null variant. Callers read that Null as "start numbering here" and nullopt as
    // "nothing to go by".
    Recordset rs;
    AbrirRecordsetParametros(gDB(), sql, valores, rs);
    if (rs.Bof())
        return std::nullopt;
    return rs.value(0);
}

// The first row whose columns meet the condition, looked up as the data-access object's
// existence test does: a failing query is reported there and counts as not found.
bool Existe(const QString& sql, const QVariantList& valores, Recordset& rs)
{
    gDB().AbrirRecordset(sql, valores, rs);
    // isOpen comes first because a failed query is reported inside AbrirRecordset and does not
    // throw here; the caller then goes on as if the row were missing.
    return rs.isOpen() && !rs.Bof();
}

// Reads a code column that must not be Null. The error names CodigoArticuloPorDescripcion
// whichever helper asked, as that is the public routine the helpers serve.
QString Columna(const Recordset& rs, const QString& nombre)
{
    const QVariant v = rs.value(nombre);
    if (v.isNull())
        throw KtError(94, QStringLiteral("Uso no válido de Null"), kModulo, QStringLiteral("CodigoArticuloPorDescripcion"));
    return v.toString();
}

// The short-code tables: name, code column read, code column numbered, column list, aligned.
struct TablaCorta {
    const char* nombre;
    const char* devuelta;
    // Column handed to ProximoCodigoCorto, which puts it into its SQL as text; these names must
    // therefore stay fixed constants and never come from input.
    const char* numerada;
    // Insert column list, code first and description second, in the order CodigoCorto binds its
    // two values.
    const char* columnas;
    bool alinear;
};
// Supporting another short-code table takes one more row here: the dispatcher compares the
// requested name with each entry, ignoring case.
const TablaCorta kCortas[] = {
    {"V_TA_TIPOARTICULO", "idTipo", "IdTipo", "(idtipo,descripcion)", false},
    {"V_TA_RUBROS", "idRubro", "IdRubro", "(idrubro,descripcion)", true},
    {"V_TA_UNIDAD", "IdUnidad", "IdUnidad", "(idUnidad,descripcion)", true},
};

// Gives the stored code when the description exists, otherwise creates the row. `estricta` affects
// only how the blank lead is read while numbering.
QString CodigoCorto(const TablaCorta& t, const QString& valor, bool estricta)
{
    const QString tabla = QString::fromLatin1(t.nombre);
    const QString busqueda = QStringLiteral("SELECT * FROM ") + tabla + QStringLiteral(" with(nolock)  WHERE descripcion = ?");
    Recordset rs;
    if (Existe(busqueda, {valor}, rs))
        return Columna(rs, QString::fromLatin1(t.devuelta));
    QString codigo = ProximoCodigoCorto(tabla, QString::fromLatin1(t.numerada), estricta);
    if (codigo.isEmpty())
        return {};  // every lead is full: nothing is written
    if (t.alinear)
        codigo = LibFunciones::AlinearCodigo(codigo, 4);
    if (InsertarReferencia(QStringLiteral("insert into ") + tabla + QString::fromLatin1(t.columnas)
                               + QStringLiteral(" values(?,?)"),
                           {codigo, valor}))
        return codigo;
    // Another workstation may have written the same description meanwhile.
    return Existe(busqueda, {valor}, rs) ? Columna(rs, QString::fromLatin1(t.devuelta)) : QString();
}

// Walks the path from the top, finding or creating one level at a time, each level's code serving
// as the prefix of the next. A new path of three names on an empty table gives 01, 0101 and
// 010101, and the last is returned. Levels created before a failure further down stay in the
// table. A code found is returned as stored, a created one trimmed.
QString CodigoFamilia(QString& Valor)
{
    const QString tabla = QStringLiteral("V_TA_FAMILIAS");
    // U+0178 is the capital of U+00FF, so a path that was turned to upper case still splits.
    static const QRegularExpression separador(QStringLiteral("[\u00FF\u0178]"));
    const QStringList partes = Valor.split(separador);
    QString padre, resultado;
    for (int i = 0; i < partes.size(); ++i) {
        const QString nombre = partes.at(i).trimmed();
        // The caller's text is replaced at each level, so after the loop it holds the last name of
        // the path.
        Valor = nombre;
        if (nombre.isEmpty())
            continue;
        // Each level adds two digits: the first name has codes of length 2, the second of length
        // 4.
        const int largo = 2 * (i + 1);
        // A name is looked for under its parent: the same name may stand under two parents.
        QString busqueda = QStringLiteral("SELECT * FROM ") + tabla
                           + QStringLiteral(" with(nolock)  WHERE Descripcion = ? and len(ltrim(rtrim(idfamilia))) = ")
                           + QString::number(largo);
        QVariantList valores{nombre};
        // The top level has no parent, so the condition and its value are added together; the
        // number of values must match the question marks.
        if (!padre.isEmpty()) {
            busqueda += QStringLiteral(" and substring(idfamilia,1,") + QString::number(padre.size())
                        + QStringLiteral(") = ?");
            valores << padre;
        }
        Recordset rs;
        if (Existe(busqueda, valores, rs)) {
            resultado = Columna(rs, QStringLiteral("IdFamilia"));
            // Trimmed because its length becomes the substring length in the next level's search;
            // stray blanks would make the prefix match nothing.
            padre = resultado.trimmed();
            continue;
        }
        const QString codigo = ProximoCodigoFamilia(tabla, largo, padre).trimmed();
        if (codigo.isEmpty())
            return {};  // the level is full under this parent: nothing is written
        if (!InsertarReferencia(QStringLiteral("insert into ") + tabla
                                    + QStringLiteral("(idfamilia,descripcion) values(?,?)"),
                                {codigo, nombre})) {
            // The insert may have failed because the same name was written meanwhile. If it is
            // there now, its code becomes the parent and the walk goes on; otherwise the whole
            // path gives up.
            if (!Existe(busqueda, valores, rs))
                return {};
            resultado = Columna(rs, QStringLiteral("IdFamilia"));
            padre = resultado.trimmed();
            continue;
        }
        resultado = codigo;
        padre = codigo;
    }
    return resultado;
}

// Colours and sizes share one configuration table, told apart by the key prefix: colour ROJO has
// Clave "COLOR_ART_ROJO", Valor "ROJO" and its code in Descripcion. The lookup therefore matches
// on Valor and returns Descripcion.
QString CodigoColorTalle(const QString& tipo, const QString& Valor)
{
    const QString descripcion = Valor.trimmed();
    if (descripcion.isEmpty())
        return {};
    const QString prefijo = tipo + QStringLiteral("_ART_");
    const QString busqueda = QStringLiteral("SELECT * FROM TA_CONFIGURACION  with(nolock)  WHERE VALOR = ? AND CLAVE LIKE ?");
    const QVariantList valores{descripcion, prefijo + QStringLiteral("%")};
    Recordset rs;
    if (Existe(busqueda, valores, rs))
        return Columna(rs, QStringLiteral("Descripcion"));
    const QString codigo = LibFunciones::AlinearCodigo(ProximoCodigoColorTalle(tipo), 25);
    if (InsertarReferencia(QStringLiteral("insert into TA_CONFIGURACION (Grupo,Clave,Valor,Descripcion) "
                                          "values('DATOS',?,?,?)"),
                           {prefijo + descripcion, descripcion, codigo}))
        return codigo;
    return Existe(busqueda, valores, rs) ? Columna(rs, QStringLiteral("Descripcion")) : QString();
}

// Compares whole words in any case without trimming. An empty text counts as F, and a word in none
// of the lists gives U, so this never returns an empty result.
QString LetraSexo(const QString& v)
{
    const QString u = v.toUpper();
    auto es = [&u](std::initializer_list<const char*> palabras) {
        for (const char* p : palabras)
            if (u == QLatin1String(p))
                return true;
        return false;
    };
    if (es({"M", "MASCULINO", "MAN", "MEN"}))
        return QStringLiteral("M");
    if (es({"F", "FEMENINO", "FEMALE", ""}))
        return QStringLiteral("F");
    if (es({"D", "DERECHO", "DERECHA"}))
        return QStringLiteral("D");
    if (es({"I", "IZQUIERDO", "IZQUIERDA"}))
        return QStringLiteral("I");
    return QStringLiteral("U");
}

}  // namespace

// Valor is cleaned in place before the dispatch, so the search and the insert use the same text
// and the caller sees what was stored.
QString CodigoArticuloPorDescripcion(const QString& Tabla, QString& Valor, bool LecturaEstricta)
{
    Valor = LibFunciones::QuitarCaracteres(Valor, QStringLiteral("'"), QStringLiteral("\""), QStringLiteral(","));
    const QString t = Tabla.trimmed();
    auto es = [&t](const char* nombre) { return t.compare(QLatin1String(nombre), Qt::CaseInsensitive) == 0; };
    for (const TablaCorta& c : kCortas)
        if (es(c.nombre))
            return CodigoCorto(c, Valor, LecturaEstricta);
    if (es("V_TA_FAMILIAS"))
        return CodigoFamilia(Valor);
    if (es("Color"))
        return CodigoColorTalle(QStringLiteral("COLOR"), Valor);
    if (es("Talle"))
        return CodigoColorTalle(QStringLiteral("TALLE"), Valor);
    if (es("Sexo"))
        return LetraSexo(Valor);
    return {};
}

QString CodigoArticuloPorDescripcion(const QString& Tabla, QString& Valor)
{
    return CodigoArticuloPorDescripcion(Tabla, Valor, false);
}

// Tries the leads in order: blank, 1 to 9, then the letters, stopping at the first that yields a
// code of at most four characters. With " 025" and "  26" stored the greatest number is 26, the
// candidate " 27" and the result " 027". After " 999" the candidate " 1000" is too long and lead 1
// takes over. An empty table starts at "1000", because the blank lead is used only when it already
// has codes.
QString ProximoCodigoCorto(const QString& Tabla, const QString& Columna, bool LecturaEstricta)
{
    const QString rutina = QStringLiteral("ProximoCodigoCorto");
    // A letter lead sees its codes in either case, as the server compares texts.
    const QString sql = QStringLiteral("SELECT MAX(") + Columna + QStringLiteral(") AS Maximo From ") + Tabla
                        + QStringLiteral(" WHERE (SUBSTRING(") + Columna + QStringLiteral(", 1, 1) = ?) ");
    QString candidato;
    // A candidate over four characters is dropped without notice; candidato stays empty, and that
    // is what makes the later loops continue.
    auto admitir = [&candidato](const QString& c) {
        if (c.size() <= 4)
            candidato = c;
    };

    // Blank-led codes come in more than one width (" 025" beside "  26"): the text maximum
    // is not the greatest number, so each is read as a number.
    {
        Recordset rs;
        // The range lets the key's index serve the read.
        AbrirRecordsetParametros(gDB(),
                                 QStringLiteral("SELECT ") + Columna + QStringLiteral(" From ") + Tabla
                                     + QStringLiteral(" WHERE (") + Columna + QStringLiteral(" >= ? AND ") + Columna
                                     + QStringLiteral(" < ? AND SUBSTRING(") + Columna + QStringLiteral(", 1, 1) = ?) "),
                                 {QStringLiteral(" "), QStringLiteral("!"), QStringLiteral(" ")}, rs);
        // Optional, so that "no numeric code seen" differs from a greatest code of 0.
        std::optional<double> mayor;
        QString otro;  // a code that is no number
        for (; rs.isOpen() && !rs.Eof(); rs.MoveNext()) {
            const QVariant v = rs.value(0);
            if (v.isNull())
                continue;
            bool esNumero = false;
            const double n = LibFunciones::TextoAMoneda(v.toString(), &esNumero).toDouble();
            if (esNumero)
                mayor = mayor ? std::max(*mayor, n) : n;
            else
                otro = v.toString();
        }
        // Reached only when blank-led codes exist and none is a number; a single numeric code is
        // enough for the others to be ignored.
        if (!mayor && !otro.isNull())
            mayor = LecturaEstricta ? NumeroEstricto(otro, rutina) : 0.0;
        if (mayor)
            admitir(QStringLiteral(" ") + Texto(*mayor + 1));
    }
    for (char d = '1'; d <= '9' && candidato.isEmpty(); ++d) {
        const QString lead(QChar::fromLatin1(d));
        const auto m = Maximo(sql, {lead});
        if (!m)
            continue;
        // No code has this lead yet, so its series opens at d000, for example "3000".
        if (m->isNull()) {
            admitir(lead + QStringLiteral("000"));
            continue;
        }
        // Strict whatever LecturaEstricta says: a maximum such as "1AB" raises KtError 13 instead
        // of being counted as 0.
        const QString c = Texto(NumeroEstricto(m->toString(), rutina) + 1);
        if (c.startsWith(lead))  // 1999 carries into 2000: that code belongs to the next lead
            admitir(c);
    }
    const QString letras = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    for (QChar l : letras) {
        if (!candidato.isEmpty())
            break;
        const auto m = Maximo(sql, {QString(l)});
        if (!m)
            continue;
        // The lead is cut off before the number is read: "A025" gives 25 and the candidate "A26".
        // "A999" gives "A1000", which admitir refuses, so the next letter is tried.
        if (m->isNull())
            admitir(QString(l) + QStringLiteral("1"));
        else
            admitir(QString(l) + Texto(NumeroEstricto(m->toString().mid(1), rutina) + 1));
    }
    if (candidato.isEmpty())
        return {};
    // Brings the candidate to its stored width of lead plus three digits: "A26" becomes "A026",
    // while "1001" stays as it is.
    return candidato.left(1) + Texto(NumeroInicialDe(candidato.mid(1))).rightJustified(3, QLatin1Char('0'));
}

bool CodigoNumericoLibre(const QString& Tabla, const QString& Columna, qint64 numero)
{
    const QString n = QString::number(numero);
    QVariantList formas;
    // Builds each zero-padded spelling up to four characters: 26 gives "26", "026" and "0026". The
    // column is trimmed in the query, so blank padding needs no form of its own.
    for (qsizetype ancho = n.size(); ancho <= 4; ++ancho)
        formas << n.rightJustified(ancho, QLatin1Char('0'));
    // A number of five digits or more skips the loop; its plain form keeps the IN list from being
    // empty, which SQL does not accept.
    if (formas.isEmpty())
        formas << n;
    QString marcas;
    for (qsizetype i = 0; i < formas.size(); ++i)
        marcas += i ? QStringLiteral(", ?") : QStringLiteral("?");
    Recordset rs;
    AbrirRecordsetParametros(gDB(),
                             QStringLiteral("SELECT TOP 1 ") + Columna + QStringLiteral(" FROM ") + Tabla
                                 + QStringLiteral(" WHERE LTRIM(RTRIM(") + Columna + QStringLiteral(")) IN (") + marcas
                                 + QStringLiteral(")"),
                             formas, rs);
    return rs.Bof();
}

// Takes the greatest code of the exact length under the parent and adds one. With Padre "01" and
// maximum "0107" the remainder "07" gives 8 and the result "0108". Restricting the length keeps
// grandchildren such as "010701" out of the maximum.
QString ProximoCodigoFamilia(const QString& Tabla, int Largo, const QString& Padre)
{
    QString sql = QStringLiteral("SELECT MAX(Idfamilia) AS Maximo From ") + Tabla + QStringLiteral(" WHERE ");
    if (!Padre.isEmpty())
        sql += QStringLiteral("substring(idfamilia,1,") + QString::number(Padre.size()) + QStringLiteral(") = ? and ");
    sql += QStringLiteral("LEN(LTRIM(RTRIM(Idfamilia))) = ") + QString::number(Largo) + QStringLiteral(" ");
    // Padre is bound only when the statement holds its question mark.
    const auto m = Maximo(sql, Padre.isEmpty() ? QVariantList{} : QVariantList{Padre});
    if (!m)
        return {};
    if (!Padre.isEmpty()) {
        const double n = m->isNull() ? 1 : NumeroInicialDe(m->toString().trimmed().mid(Padre.size())) + 1;
        if (n > 99)
            return {};  // a hundredth child would not have its level's length
        return Padre + Texto(n).rightJustified(2, QLatin1Char('0'));
    }
    const double n = m->isNull() ? 1 : NumeroEstricto(m->toString(), QStringLiteral("ProximoCodigoFamilia")) + 1;
    // The next number must still fit the level: for Largo 2, 99 plus one is 100 and the level is
    // full.
    if (n >= std::pow(10.0, Largo))
        return {};
    return Texto(n).rightJustified(Largo, QLatin1Char('0'));
}

QString ProximoCodigoColorTalle(const QString& Tabla)
{
    const auto m = Maximo(QStringLiteral("SELECT MAX(DESCRIPCION) AS Maximo From TA_CONFIGURACION WHERE CLAVE LIKE ? "),
                          {Tabla + QStringLiteral("_ART_%")});
    if (!m || m->isNull())
        return LibFunciones::AlinearCodigo(QStringLiteral("1"), 25);
    // Codes are right-aligned to 25, so their text maximum is also the greatest number. The first
    // character dropped is padding as long as the number has fewer than 25 digits.
    const double n = NumeroEstricto(m->toString().mid(1), QStringLiteral("ProximoCodigoColorTalle")) + 1;
    return LibFunciones::AlinearCodigo(Texto(n), 25);
}

// ---------------------------------------------------------------- next article code

namespace {

// Blank-led ids only; the range lets the key's index serve the search.
const QString kCodigosConBlanco = QStringLiteral(
    "idarticulo >= ' ' and idarticulo < '!' and substring(idarticulo,1,1) = ' '");

// A number with blanks around allowed; an amount too large for the reading is none.
bool NumeroDeCodigo(const QString& codigo, double& n)
{
    bool ok = false;
    try {
        n = LibFunciones::TextoAMoneda(codigo, &ok).toDouble();
    } catch (const KtError&) {
        // An id that cannot be read is only skipped; letting the error out would stop the whole
        // walk for one row.
        return false;
    }
    return ok;
}

struct Recorrido {
    QString hueco;           // as PrimerHuecoCodigoArticulo gives it
    double mayorNumerico = 0;  // the greatest id made of digits only
};

// Reads the blank-led ids once and derives both answers from them. A failed query leaves no
// numbers, so the result is an empty gap and 0.
Recorrido RecorrerCodigos()
{
    Recorrido r;
    // Pending events are handled here and on each row, so the interface keeps responding during a
    // long walk; other handlers can therefore run in the middle of it.
    QCoreApplication::processEvents();
    Recordset rs;
    try {
        AbrirRecordsetParametros(gDB(),
                                 QStringLiteral("SELECT IDARTICULO FROM V_MA_ARTICULOS  with(nolock)  where (")
                                     + kCodigosConBlanco + QStringLiteral(") ORDER BY IDARTICULO ASC"),
                                 {}, rs);
    } catch (const KtError&) {
        // nothing to walk; the closing steps still run
    }
    static const QRegularExpression digitos(QStringLiteral("^\\d+$"));
    // Codes are walked by their numbers: a zero-led code ("0006") sorts after the plain
    // ones as text, yet its number is taken.
    std::vector<double> numeros;
    if (rs.isOpen() && !rs.Bof()) {
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
            QCoreApplication::processEvents();
            const QString codigo = LibFunciones::ValorNoNulo(rs.value(0));
            double n = 0;
            if (!NumeroDeCodigo(codigo, n))
                continue;
            // Only whole numbers from 1 make the sequence: "2.5" or "-3" would put its next
            // code on one that exists.
            if (n >= 1 && n == std::floor(n))
                numeros.push_back(n);
            // Stricter than the test above: the text itself must be digits only. "0006" counts as
            // 6.
            if (digitos.match(codigo.trimmed()).hasMatch() && n > r.mayorNumerico)
                r.mayorNumerico = n;
        }
    }
    std::sort(numeros.begin(), numeros.end());
    // "6" and "0006" are the same number. Left in twice, the second 6 would differ from the
    // expected 7 and be taken for a gap.
    numeros.erase(std::unique(numeros.begin(), numeros.end()), numeros.end());
    // The number after the code before the first gap; failing that, 1 when the lowest is not 1.
    std::optional<double> previo;
    // With 1, 2, 5 the gap is found at 5 and gives "3". With 3, 4, 7 the first pass notes "1" and
    // goes on, then 7 replaces it by "5" and stops. With 3, 4, 5 the "1" stands; with 1, 2, 3 the
    // gap stays empty.
    for (const double n : numeros) {
        const double p = previo.value_or(0);
        if (p + 1 != n) {
            r.hueco = Texto(p + 1);
            if (previo)
                break;
        }
        previo = n;
    }
    gDisplay.CartelCerrar();
    gDB().CierraRecordset(rs);
    return r;
}

}  // namespace

QString PrimerHuecoCodigoArticulo()
{
    return RecorrerCodigos().hueco;
}

// Uses the cheap MAX query when its answer can be relied on and walks the ids otherwise.
QString ProximoCodigoArticulo()
{
    Recordset rs;
    AbrirRecordsetParametros(gDB(),
                             QStringLiteral("select max(idarticulo)AS IDart from v_ma_articulos  with(nolock)  where ")
                                 + kCodigosConBlanco,
                             {}, rs);
    if (rs.Bof())
        return {};
    const QString m = LibFunciones::ValorNoNulo(rs.value(0));
    static const QRegularExpression digitos(QStringLiteral("^\\d+$"));
    const QString n = Texto(LibFunciones::TextoAMoneda(m).toDouble() + 1);
    // The length test catches zero-led ids: "0006" sorts above a plain "9" when both are
    // right-aligned, yet its successor "7" is shorter than the id. The text maximum is then not
    // the greatest number, so the ids have to be walked. "1500" gives "1501" and returns here.
    if (digitos.match(m.trimmed()).hasMatch() && m.trimmed().size() <= n.size())
        return n;
    // The highest id is not a plain number: the first gap, else after the greatest number
    // (an empty code would make the import drop the row).
    const Recorrido r = RecorrerCodigos();
    if (!r.hueco.isEmpty())
        return r.hueco;
    // With no usable ids the greatest number is 0, which makes the first code "1".
    return Texto(r.mayorNumerico + 1);
}

// ---------------------------------------------------------------- article lookup

namespace {

// The answer to a failed step was to leave the routine.
struct Abandono {};

// Accepts surrounding blanks, one sign and a single decimal point or comma, as in "5", "-2,5" or
// ".5". At least one digit is needed, so an empty text is not numeric.
bool EsNumerico(const QString& texto)
{
    static const QRegularExpression re(QStringLiteral("^\\s*[+-]?(\\d+[.,]?\\d*|[.,]\\d+)\\s*$"));
    return re.match(texto).hasMatch();
}

QString RecortarDerecha(const QString& s)
{
    int fin = int(s.size());
    while (fin > 0 && s.at(fin - 1) == u' ')
        --fin;
    return s.left(fin);
}

}  // namespace

// Works in stages: strip quantity and batch, search by id and barcodes, then by the supplier's
// code, and finally copy the description and id from the row found. Each statement runs inside
// r.paso, and a false answer from it leaves the routine with false. Codigo, Cantidad, Lote and
// UnidadBase may already have changed by then, so callers must not take them as untouched after a
// false result.
bool ExisteArticulo(QString& Codigo, Recordset* Rs, bool SoloLectura, bool& BusquedaPrevia, QString& DescripcionArt,
                    const QString& CuentaProv, QString& UnidadBase, const QString& ListaProv, double& Cantidad,
                    QString& Lote, bool SinPrefijos)
{
    Q_UNUSED(SoloLectura);  // every recordset here is a client-side copy of the rows
    if (Codigo.trimmed().isEmpty())
        return false;
    UnidadBase.clear();
    Recordset local;
    // With a caller's recordset, the row found stays available to the caller; each lookup reuses
    // the same object, so only the last one remains.
    Recordset& rs = Rs ? *Rs : local;
    RutinaConTratamiento r(QStringLiteral("ExisteArticulo"));

    if (Codigo.size() <= 3)
        BusquedaPrevia = false;

    bool prefijado = false;
    if (!SinPrefijos) {
        if (!r.paso([&] {
                const qsizetype estrella = Codigo.indexOf(u'*');
                if (estrella < 0 || Codigo.size() < 3)
                    return;
                Cantidad = LibFunciones::TextoAMoneda(Codigo.left(estrella)).toDouble();
                // "3*ABC" gives quantity 3 and code "ABC". A quantity of 0 keeps the code whole,
                // asterisk included, though Cantidad has already been overwritten with 0.
                if (Cantidad != 0) {
                    Codigo = Codigo.mid(estrella + 1).trimmed();
                    prefijado = true;
                }
            }))
            return false;
        if ((gAsignaLoteING || gAsignaLoteINGOP) && Codigo.size() >= 3) {
            // Only the first A is considered, and both sides must be numeric: "123A456" gives
            // batch 123 and code 456, while "12AB" is left alone. An A in front ("A456") is
            // dropped and the batch cleared.
            const qsizetype p = Codigo.indexOf(u'A', 0, Qt::CaseInsensitive);
            if (p >= 0) {
                const QString antes = Codigo.left(p), despues = Codigo.mid(p + 1);
                if (EsNumerico(antes) && EsNumerico(despues)) {
                    Lote = antes.trimmed();
                    Codigo = despues.trimmed();
                } else if (p == 0 && EsNumerico(despues)) {
                    Lote.clear();
                    Codigo = despues.trimmed();
                }
            }
        }
    }

    bool encontrado = false;  // the last statement run found a row
    // One article statement; `columna` is compared with the code right-aligned to 25.
    auto buscar = [&](const QString& columna, const QString& extra = QString()) {
        // Aligned again on each call because Codigo can change between lookups.
        const QString c25 = Alineado(Codigo, 25);
        if (!r.paso([&] {
                AbrirRecordsetParametros(gDB(),
                                         QStringLiteral("SELECT *, IDUNIDAD AS UDBASE") + extra
                                             + QStringLiteral(" FROM V_MA_ARTICULOS  with(nolock)  WHERE ") + columna
                                             + QStringLiteral(" = ?"),
                                         {c25}, rs);
                encontrado = !rs.Bof();
                if (encontrado)
                    UnidadBase = LibFunciones::ValorNoNulo(rs.value(QStringLiteral("UDBASE")));
            }))
            throw Abandono{};  // the routine was left
        return encontrado;
    };
    auto porId = [&] { return buscar(QStringLiteral("IDARTICULO")); };
    auto porBarra = [&] { return buscar(QStringLiteral("codigobarra")); };
    auto restoDeBarras = [&] {
        if (buscar(QStringLiteral("CODIGOBARRADUN"), QStringLiteral(", ISNULL(UD_TTE, IDUNIDAD) AS IDUNIDAD")))
            return true;
        // Each alternate barcode has its own unit column, CODIGOBARRA2 with UMCB2 for example; a
        // Null there falls back to the article's unit.
        for (int n = 1; n <= 4; ++n)
            if (buscar(QStringLiteral("CODIGOBARRA%1").arg(n),
                       QStringLiteral(", ISNULL(UMCB%1, IDUNIDAD) AS IDUNIDAD").arg(n)))
                return true;
        return false;
    };
    // Takes the value ready made, unlike buscar, because the supplier's code is tried both aligned
    // and unaligned.
    auto porProveedor = [&](const QString& valor) {
        if (!r.paso([&] {
                AbrirRecordsetParametros(gDB(),
                                         QStringLiteral("SELECT *, IDUNIDAD AS UDBASE FROM V_MA_ARTICULOS  with(nolock)  "
                                                        "WHERE CodigoArtProveedor = ? AND CuentaProveedor = ?"),
                                         {valor, CuentaProv.trimmed()}, rs);
                encontrado = !rs.Bof();
                if (encontrado)
                    UnidadBase = LibFunciones::ValorNoNulo(rs.value(QStringLiteral("UDBASE")));
            }))
            throw Abandono{};
        return encontrado;
    };

    bool resultado = false;
    bool codigoDelProveedor = false;  // found by the unaligned supplier code: Codigo stays
    try {
        // The code is tried here exactly as it stands, before a leading "-" is removed below.
        bool hallado = BusquedaPrevia && (porId() || porBarra());
        if (!hallado) {
            if (!SinPrefijos && !prefijado) {
                const QString c = Codigo;
                const bool sinSignos = !c.contains(u'.') && !c.contains(u'/') && !c.contains(u'$') && !c.contains(u'*')
                                       && !c.mid(1).contains(u'-');
                // Removes the "-" from a numeric code of 13 characters starting "-0", or of 14
                // starting "-2" (one trailing blank allowed): "-012345678901" becomes
                // "012345678901". The sign tests exclude decimals, paths and a second dash.
                if (sinSignos && EsNumerico(c)
                    && ((c.startsWith(QLatin1String("-0")) && RecortarDerecha(c).size() == 13)
                        || (c.startsWith(QLatin1String("-2")) && c.size() == 14 && RecortarDerecha(c).size() >= 13)))
                    Codigo = c.mid(1);
            }
            // The id and main barcode are repeated after a failed first search because Codigo may
            // have just lost its dash. Barcodes then go before the id; without BusquedaPrevia the
            // id goes first.
            hallado = BusquedaPrevia ? (porBarra() || restoDeBarras() || porId())
                                     : (porId() || porBarra() || restoDeBarras());
        }
        if (!hallado && !CuentaProv.trimmed().isEmpty()) {
            bool porLista = false;
            if (!ListaProv.trimmed().isEmpty()) {
                if (!r.paso([&] {
                        AbrirRecordsetParametros(
                            gDB(),
                            QStringLiteral("SELECT IDARTICULO, IDARTICULOPROVEEDOR, idunidad AS UdBase FROM V_MA_PRECIOS  "
                                           "with(nolock)  WHERE IDARTICULOPROVEEDOR = ? AND IDLISTA = ? AND TIPOLISTA = 'C'"),
                            {Alineado(Codigo, 25), Alineado(ListaProv, 4)}, rs);
                        encontrado = !rs.Bof();
                        if (encontrado) {
                            UnidadBase = LibFunciones::ValorNoNulo(rs.value(QStringLiteral("UdBase")));
                            // The price list row carries no description, so its article id
                            // replaces Codigo and porId then loads the article itself.
                            Codigo = LibFunciones::ValorNoNulo(rs.value(QStringLiteral("IDARTICULO")));
                        }
                    }))
                    throw Abandono{};
                porLista = encontrado;
            }
            hallado = porLista ? porId() : porProveedor(Alineado(Codigo, 25));
            // A last attempt for codes with a point, compared without alignment. Codigo then keeps
            // the supplier's code instead of becoming the article id.
            if (!hallado && Codigo.contains(u'.') && porProveedor(Codigo.trimmed())) {
                resultado = true;
                codigoDelProveedor = true;
            }
        }
        if (hallado)
            resultado = true;
        if (!r.paso([&] {
                if (encontrado) {
                    const QVariant id = rs.value(QStringLiteral("IDARTICULO"));
                    const QVariant d = rs.value(QStringLiteral("Descripcion"));
                    // A Null id matters only when it would be copied into Codigo, so it is
                    // accepted for a match by the unaligned supplier code; a Null description
                    // never is.
                    if (d.isNull() || (!codigoDelProveedor && id.isNull()))
                        throw KtError(94, QStringLiteral("Uso no válido de Null"), kModulo,
                                      QStringLiteral("ExisteArticulo"));
                    if (resultado && !codigoDelProveedor)
                        Codigo = id.toString();
                    DescripcionArt = d.toString();
                }
            }))
            return false;
    } catch (const Abandono&) {
        return false;
    }
    return resultado;
}
