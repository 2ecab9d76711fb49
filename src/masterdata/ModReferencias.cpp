/*
 * Translates descriptions into the short codes of reference tables, adding a row when a
 * description is new. CodigoPorDescripcion searches for the text, then tries fixed codes for
 * well-known words, then allots the next free code and inserts it, searching once more if the
 * insert fails. BuscarCodigoReferencia sends text there but only looks numbers up.
 * AltaEnTablaReferencia inserts without searching for the description first. Both inserting
 * routines clear the connection's Errors list beforehand, because they read it afterwards to
 * decide whether the statement worked.
 */
#include "masterdata/ModReferencias.h"

#include "masterdata/ModArticulos.h"
#include "data/DB_Dll.h"
#include "data/ModSqlLiterales.h"
#include "data/SentenciaParametros.h"
#include "platform/core/KtError.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

const QString kModulo = QStringLiteral("ModReferencias");

// Names that go into a statement: the callers pass their own constants; anything else is
// refused rather than pasted.
const QString& Nombre(const QString& nombre, const QString& rutina)
{
    // Letters, digits and underscores only, not starting with a digit, so a qualified name such as
    // "dbo.TA_PAISES" is refused too.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!re.match(nombre).hasMatch())
        throw KtError(5, QStringLiteral("Llamada a procedimiento o argumento no válidos: ") + nombre, kModulo, rutina);
    return nombre;
}

// Selects which words CodigoFijo looks for; Ninguna sends the table straight on to a new code.
enum class Palabras { Ninguna, Documento, Provincia, Varios, Pais };

// One reference table's rules. The texts are pasted into SQL, so they have to stay constants of
// this file.
struct TablaRef {
    const char* nombre;
    // The column compared with the description; devuelta is the one read back as the code, and
    // numerada the one scanned for the next free number.
    const char* buscada;
    const char* devuelta;
    const char* numerada;
    // The insert's column list, code first and description second, matching the order in which the
    // two values are bound.
    const char* columnas;
    int cortar;      // the description cut to this many characters (0: not cut)
    bool alinear;    // the new code right-aligned to four
    Palabras palabras;
};

// Tested in this order; the article tables follow (CodigoArticuloPorDescripcion).
const TablaRef kTablas[] = {
    {"TA_TIPODOCUMENTO", "descripcion", "codigo", "codigo", "(codigo,descripcion)", 0, false, Palabras::Documento},
    {"TA_ESTADOS", "descripcion", "codigo", "codigo", "(codigo,descripcion)", 0, false, Palabras::Provincia},
    {"V_TA_MOTIVOVTA", "descripcion", "IdMotivoVta", "IdMotivoVta", "(IdMotivoVta,descripcion)", 0, false,
     Palabras::Varios},
    {"V_TA_CPRA_VTA", "descripcion", "IDCond_Cpra_Vta", "IDCond_Cpra_Vta", "(IDCond_Cpra_Vta,descripcion)", 0, false,
     Palabras::Varios},
    {"TA_PAISES", "descripcion", "codigo", "codigo", "(codigo,descripcion)", 0, false, Palabras::Pais},
    {"TA_CONDIVA", "descripcion", "codigo", "Codigo", "(codigo,descripcion)", 0, false, Palabras::Ninguna},
    {"V_TA_TIPOARTICULO", "descripcion", "idTipo", "IdTipo", "(idtipo,descripcion)", 0, false, Palabras::Ninguna},
    {"V_TA_VENDEDORES", "Nombre", "IdVendedor", "IdVendedor", "(idVendedor,Nombre)", 100, true, Palabras::Ninguna},
    {"V_TA_RUBROS", "descripcion", "idRubro", "IdRubro", "(idrubro,descripcion)", 50, true, Palabras::Ninguna},
};

// The fixed code the description's words give, or "".
QString CodigoFijo(Palabras p, const QString& descripcion)
{
    auto contiene = [](const QString& texto, const char* palabra) {
        return texto.contains(QLatin1String(palabra), Qt::CaseInsensitive);
    };
    // Two reduced forms, so that punctuation does not hide a word: "C.U.I.T." becomes "CUIT" in
    // the first, and "Bs. As." becomes "BsAs" in the second, which matches "BSAS" because case is
    // ignored.
    const QString sinPuntos = LibFunciones::Reemplazar(descripcion, QStringLiteral("."), QString());
    const QString compacta = LibFunciones::Reemplazar(sinPuntos, QStringLiteral(" "), QString());
    switch (p) {
    case Palabras::Documento:
        if (contiene(sinPuntos, "CUIT"))
            return QStringLiteral("   1");
        if (contiene(sinPuntos, "DNI"))
            return QStringLiteral("   3");
        break;
    case Palabras::Provincia:
        // Tested before the capital's words, so "CABA Bs.As." gives "   1".
        if (contiene(compacta, "BSAS"))
            return QStringLiteral("   1");
        // The capital's words are looked for as written, blanks and periods included.
        for (const char* w : {"CAPITALFEDERAL", "CAPFED", "CABA"})
            if (contiene(descripcion, w))
                return QStringLiteral("   0");
        break;
    case Palabras::Varios:
        if (contiene(compacta, "varios"))
            return QStringLiteral("   1");
        break;
    case Palabras::Pais:
        if (contiene(compacta, "ARG"))
            return QStringLiteral("   1");
        break;
    case Palabras::Ninguna:
        break;
    }
    return {};
}

bool Buscar(const TablaRef& t, const QString& valor, QString& codigo)
{
    Recordset rs;
    gDB().AbrirRecordset(QStringLiteral("SELECT * FROM ") + QString::fromLatin1(t.nombre)
                             + QStringLiteral(" with(nolock)   WHERE ") + QString::fromLatin1(t.buscada)
                             + QStringLiteral(" = ?"),
                         {valor}, rs);
    // A recordset that did not open counts as not found, and the caller goes on to the fixed and
    // new codes.
    if (!rs.isOpen() || rs.Bof())
        return false;
    const QVariant v = rs.value(QString::fromLatin1(t.devuelta));
    // A Null code throws, because an empty text is how CodigoPorDescripcion says that there is no
    // code.
    if (v.isNull())
        throw KtError(94, QStringLiteral("Uso no válido de Null"), kModulo, QStringLiteral("CodigoPorDescripcion"));
    codigo = v.toString();
    return true;
}

}  // namespace

bool InsertarReferencia(const QString& sql, const QVariantList& valores)
{
    DB_Dll& db = gDB();
    // Emptied first, so that an entry found afterwards belongs to this statement. A failure can
    // arrive as an exception or only as an entry in the list, and both are treated as one.
    db.gCnn->Errors.Clear();
    QString mensaje;
    try {
        EjecutaSentenciaParametros(db, sql, valores);
        if (db.gCnn->Errors.Count() == 0)
            return true;
    } catch (const KtError& e) {
        mensaje = e.description;
    }
    // The connection's first error, when there is one, replaces the exception's text in the
    // message.
    if (db.gCnn->Errors.Count() > 0)
        mensaje = db.gCnn->Errors.Item(0).Description;
    platform::ui().messageBox(mensaje, platform::vbOKOnly, QCoreApplication::applicationName());
    return false;
}

QString CodigoPorDescripcion(const QString& Tabla, QString& Valor)
{
    // Valor is the caller's variable, so the caller sees the text without quotes and commas, which
    // is also the text searched and stored.
    Valor = LibFunciones::QuitarCaracteres(Valor, QStringLiteral("'"), QStringLiteral("\""), QStringLiteral(","));
    const QString nombre = Tabla.trimmed();
    const TablaRef* t = nullptr;
    for (const TablaRef& c : kTablas)
        if (nombre.compare(QLatin1String(c.nombre), Qt::CaseInsensitive) == 0)
            t = &c;
    if (!t) {
        // The article tables, with the blank lead of their short codes read strictly.
        QString v = Valor;
        for (const char* a : {"V_TA_FAMILIAS", "V_TA_UNIDAD", "COLOR", "TALLE", "SEXO"})
            if (nombre.compare(QLatin1String(a), Qt::CaseInsensitive) == 0) {
                const QString codigo = CodigoArticuloPorDescripcion(nombre, v, true);
                Valor = v;
                return codigo;
            }
        // A table in neither list gives an empty code without any query.
        return {};
    }
    // Cut before the search as well as the insert: a 120-character seller name is stored as 100
    // characters, and only the same cut finds it again.
    if (t->cortar > 0)
        Valor = LibFunciones::Cortar(Valor, t->cortar);

    QString codigo;
    if (Buscar(*t, Valor, codigo))
        return codigo;
    // A fixed code is returned as it is, without inserting a row or checking that the table holds
    // one with that code.
    const QString fijo = CodigoFijo(t->palabras, Valor);
    if (!fijo.isEmpty())
        return fijo;
    codigo = ProximoCodigoCorto(QString::fromLatin1(t->nombre), QString::fromLatin1(t->numerada), true);
    if (codigo.isEmpty())
        return {};  // every lead is full: nothing is written
    // Another rule or workstation may hold the number in another width: take the next free.
    if (codigo.startsWith(u' ')) {
        // The leading blank marks a plain number. " 025" is read as 25; if 25 is taken in some
        // width and 26 is free, the code becomes " 026". The walk stops at 999, the most that the
        // three padded digits can hold.
        qint64 n = codigo.mid(1).toLongLong();
        while (n < 999 && !CodigoNumericoLibre(QString::fromLatin1(t->nombre), QString::fromLatin1(t->numerada), n))
            ++n;
        codigo = QStringLiteral(" ") + QString::number(n).rightJustified(3, QLatin1Char('0'));
    }
    if (t->alinear)
        codigo = LibFunciones::AlinearCodigo(codigo, 4);
    if (InsertarReferencia(QStringLiteral("insert into ") + QString::fromLatin1(t->nombre)
                               + QString::fromLatin1(t->columnas) + QStringLiteral(" values(?,?)"),
                           {codigo, Valor}))
        return codigo;
    // Another workstation may have written the same description meanwhile.
    QString otro;
    // By now the failed insert has already shown its message; a row found here still gives the
    // caller a usable code.
    return Buscar(*t, Valor, otro) ? otro : QString();
}

QString BuscarCodigoReferencia(const QString& Tabla, QString& Valor, const QString& CampoDevuelto, const QString& Campo)
{
    // Text that reads as a number is taken for a code and only looked up, so this path never
    // inserts; other text goes to CodigoPorDescripcion, which may.
    bool esNumero = false;
    LibFunciones::TextoAMoneda(Valor, &esNumero);
    if (!esNumero)
        return CodigoPorDescripcion(Tabla, Valor);
    const QString rutina = QStringLiteral("BuscarCodigoReferencia");
    Recordset rs;
    // Served by the trimmed column's expression index.
    QString sql = QStringLiteral("SELECT TOP 1 * FROM ") + Nombre(Tabla, rutina) + QStringLiteral(" with(nolock)  WHERE LTRIM(RTRIM(")
                  + Nombre(Campo, rutina) + QStringLiteral(")) = ?");
    // Blanks are ignored on both sides but zeros are not: "25" finds "  25" and not " 025".
    gDB().AbrirRecordset(sql, {Valor.trimmed()}, rs);
    // Unlike Buscar, which reads a closed recordset as not found, this lookup throws.
    if (!rs.isOpen())
        throw KtError(3704, QStringLiteral("La operación no está permitida si el objeto está cerrado."), kModulo, rutina);
    if (rs.Bof())
        return {};
    const QVariant v = rs.value(Nombre(CampoDevuelto, rutina));
    if (v.isNull())
        throw KtError(94, QStringLiteral("Uso no válido de Null"), kModulo, rutina);
    return v.toString();
}

QString AltaEnTablaReferencia(const QString& Tabla, const QString& Descripcion, const QString& CampoCodigo,
                              const QString& CampoDesc)
{
    const QString rutina = QStringLiteral("AltaEnTablaReferencia");
    const QString tabla = Nombre(Tabla, rutina);
    const QString campo = Nombre(CampoCodigo, rutina);
    // Codes of one table come in more than one width (" 025" beside "  26"): the greatest
    // is taken as a number, and the next number no code holds in any width is used.
    Recordset rs;
    AbrirRecordsetParametros(gDB(), QStringLiteral("SELECT ") + campo + QStringLiteral(" as codigo FROM ") + tabla, {}, rs);
    // Starting from 0 makes the first code of an empty table 1.
    double mayor = 0;
    for (; rs.isOpen() && !rs.Eof(); rs.MoveNext())
        mayor = std::max(mayor, LibFunciones::TextoAMoneda(LibFunciones::ValorNoNulo(rs.value(0))).toDouble());
    rs.Close();
    qint64 numero = qint64(std::llround(mayor + 1));
    // With " 025" and "  26" stored the greatest is 26, so the search starts at 27 and moves up
    // while a number is taken.
    while (numero < 9999 && !CodigoNumericoLibre(tabla, campo, numero))
        ++numero;
    const QString nuevo = QString::number(numero);
    // A greatest code of 9999 leads to 10000, whose five characters do not fit, so nothing is
    // inserted.
    if (nuevo.size() > 4)
        return {};  // the aligning would cut it into another code
    DB_Dll& db = gDB();
    db.gCnn->Errors.Clear();
    try {
        // The table receives the code aligned to four characters, while the caller gets the bare
        // number, "27" for instance.
        EjecutaSentenciaParametros(db,
                                   QStringLiteral("INSERT INTO ") + tabla + QStringLiteral(" (") + CampoCodigo
                                       + QStringLiteral(",") + Nombre(CampoDesc, rutina) + QStringLiteral(") VALUES (?,?)"),
                                   {LibFunciones::AlinearCodigo(nuevo, 4), Descripcion});
    } catch (const KtError&) {
        return {};
    }
    // An entry in Errors counts as failure even when nothing was thrown. No message is shown here;
    // the empty result is the only sign.
    return db.gCnn->Errors.Count() > 0 ? QString() : nuevo;
}
