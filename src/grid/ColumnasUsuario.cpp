/*
 * Keeps a user's choice of grid columns as one row of TA_CONFIG_FORM and turns the stored text
 * back into a select list. Grabar writes the list in the form ValorAGuardar gives it and Leer
 * returns that text as stored, so it has to go through ListaDeValor before it is used in SQL. Both
 * cut the key to the same lengths, so a long program or user name still finds its row. A KtError
 * raised by the reading or writing ends here: it is logged through Registrar and the caller gets
 * an empty optional or false.
 */
#include "grid/ColumnasUsuario.h"

#include "data/DB_Dll.h"
#include "data/ModErrores.h"
#include "platform/core/KtError.h"
#include "platform/util/LibSistema.h"
#include "startup/ModInicio.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>

namespace grid::columnas {

namespace {

// kNombre is the part of the row key that Grabar writes; Leer takes the name from its caller, who
// must pass this same text to find the row.
const QString kNombre = QStringLiteral("@QZDBGRID");
const QString kTipo = QStringLiteral("@QzDbGrid");

// Items of a select list split at the commas outside brackets and parentheses.
QStringList Items(const QString& lista)
{
    QStringList r;
    QString actual;
    // Parentheses count only outside brackets, and a closing sign without its opening one is
    // ignored. "[a,b],CONVERT(NVARCHAR,[c],103)" gives two items, split at the second comma.
    int corchetes = 0, parentesis = 0;
    for (const QChar ch : lista) {
        if (ch == u'[')
            ++corchetes;
        else if (ch == u']' && corchetes > 0)
            --corchetes;
        else if (corchetes == 0 && ch == u'(')
            ++parentesis;
        else if (corchetes == 0 && ch == u')' && parentesis > 0)
            --parentesis;
        if (ch == u',' && corchetes == 0 && parentesis == 0) {
            r << actual.trimmed();
            actual.clear();
        } else {
            actual += ch;
        }
    }
    // A blank text gives no items, but "[A]," gives "[A]" and an empty one, which ListaDeValor
    // then refuses.
    if (!actual.trimmed().isEmpty() || !r.isEmpty())
        r << actual.trimmed();
    return r;
}

}  // namespace

QString ClavePrograma(const QString& ejecutable, const QString& lineaComando)
{
    QString linea = lineaComando;
    static const QString kClave = QStringLiteral("@Password");
    for (int i = linea.indexOf(kClave, 0, Qt::CaseInsensitive); i >= 0;
         i = linea.indexOf(kClave, i + kClave.size(), Qt::CaseInsensitive)) {
        const int desde = i + int(kClave.size());
        const int hasta = linea.indexOf(QLatin1Char(';'), desde);
        // The keyword and the ";" stay: "app @Password=x;User=y" becomes "app @Password;User=y".
        // Without a ";" the rest of the line goes.
        linea.remove(desde, (hasta < 0 ? int(linea.size()) : hasta) - desde);
    }
    // The cut comes after the removal, so no part of a password is left by where the 100
    // characters end.
    return (ejecutable + linea).left(100);
}

QString ClavePrograma()
{
    return ClavePrograma(LibSistema::NombreEjecutable(), LineaComandoProceso());
}

QString ValorAGuardar(const QString& camposSel)
{
    QString r;
    int corchetes = 0;
    for (const QChar ch : camposSel) {
        if (ch == u'[')
            ++corchetes;
        else if (ch == u']' && corchetes > 0)
            --corchetes;
        // "[Fecha Alta], [ID]" is stored as "[Fecha Alta]|[ID]". The blanks around AS go too,
        // which is why the CONVERT pattern of ListaDeValor accepts "AS" without them.
        if (ch == u' ' && corchetes == 0)
            continue;
        r += ch == u',' ? QChar(u'|') : ch;
    }
    return r;
}

std::optional<QString> ListaDeValor(const QString& valor, const QString& disponibles, const QString& clave,
                                    QString* porque)
{
    // The rebuilt list takes the grid's spelling of a name, not the stored one.
    QHash<QString, QString> conocidos;  // upper-case name -> name as listed
    static const QRegularExpression reNombre(QStringLiteral("\\[([^\\[\\]]+)\\]"));
    for (auto it = reNombre.globalMatch(disponibles); it.hasNext();) {
        const QString n = it.next().captured(1);
        conocidos.insert(n.toUpper(), n);
    }
    // Both patterns are anchored at each end and allow no bracket within a name, so an item with
    // anything before or after the accepted form does not match.
    static const QRegularExpression reColumna(QStringLiteral("^\\[([^\\[\\]]+)\\]$"));
    static const QRegularExpression reConvert(
        QStringLiteral("^CONVERT\\(\\s*NVARCHAR\\s*,\\s*\\[([^\\[\\]]+)\\]\\s*,\\s*(\\d{1,3})\\s*\\)\\s*AS\\s*\\[([^\\[\\]]+)\\]$"),
        QRegularExpression::CaseInsensitiveOption);
    // The key is accepted with or without brackets, need not be in disponibles, and is written
    // bare.
    const QString k = clave.isEmpty() ? QStringLiteral("ID") : clave;
    QString lista = valor;
    lista.replace(QLatin1Char('|'), QLatin1Char(','));
    const QStringList items = Items(lista);
    if (items.isEmpty()) {
        if (porque)
            *porque = QStringLiteral("lista vacía");
        return std::nullopt;
    }
    QString r;
    for (const QString& it : items) {
        QString parte;
        if (it.compare(k, Qt::CaseInsensitive) == 0 || it.compare(QLatin1Char('[') + k + QLatin1Char(']'), Qt::CaseInsensitive) == 0) {
            parte = k;
        } else if (const auto m = reColumna.match(it); m.hasMatch() && conocidos.contains(m.captured(1).toUpper())) {
            parte = QLatin1Char('[') + conocidos.value(m.captured(1).toUpper()) + QLatin1Char(']');
        } else if (const auto c = reConvert.match(it);
                   c.hasMatch() && c.captured(1).compare(c.captured(3), Qt::CaseInsensitive) == 0
                   && conocidos.contains(c.captured(1).toUpper())) {
            // The column read and the alias must be the same name. The style goes through a
            // number, so "007" comes out as 7.
            const QString n = conocidos.value(c.captured(1).toUpper());
            parte = QStringLiteral(" CONVERT(NVARCHAR,[") + n + QStringLiteral("],") + QString::number(c.captured(2).toInt())
                    + QStringLiteral(") AS [") + n + QLatin1Char(']');
        } else {
            // One refused item drops the whole list, not just that column.
            if (porque)
                *porque = QStringLiteral("elemento no reconocido: ") + it.left(80);
            return std::nullopt;
        }
        // A CONVERT part brings its own leading blank and so gets a bare comma: "[A],
        // CONVERT(NVARCHAR,[F],103) AS [F], ID".
        if (r.isEmpty())
            r = parte;
        else
            r += (parte.startsWith(QLatin1Char(' ')) ? QStringLiteral(",") : QStringLiteral(", ")) + parte;
    }
    return r;
}

void Registrar(const QString& rutina, const QString& texto)
{
    ErroresAgregarLinea(ErroresRutaLogGeneral(),
                        QDateTime::currentDateTime().toString(QStringLiteral("MM-dd-yyyy hh:mm:ss"))
                            + QStringLiteral(" Rutina: ") + rutina + QStringLiteral(" Mensaje ") + texto);
}

std::optional<QString> Leer(const QString& programa, const QString& usuario, const QString& nombre)
{
    DB_Dll& db = gDB();
    Recordset rs;
    try {
        // Cleared first, so that the count tested after the read does not include older errors.
        db.gCnn->Errors.Clear();
        db.AbrirRecordset(QStringLiteral("SELECT * FROM TA_CONFIG_FORM WHERE FORMULARIO = ? AND USUARIO = ? AND NOMBRE = ?"),
                          {programa.left(100), usuario.left(50), nombre.left(50)}, rs);
    } catch (const KtError& e) {
        Registrar(QStringLiteral("LeerCampos"), e.description);
        return std::nullopt;
    }
    if (db.gCnn->Errors.Count() > 0 || !rs.isOpen()) {
        Registrar(QStringLiteral("LeerCampos"), QStringLiteral("no se pudo leer TA_CONFIG_FORM"));
        return std::nullopt;
    }
    if (rs.Eof())
        return std::nullopt;
    const QVariant v = rs.value(QStringLiteral("valor"));
    // A row with a Null value gives an empty string, which the caller can tell from having no row.
    return v.isNull() ? QString() : v.toString();
}

bool Grabar(const QString& programa, const QString& usuario, const QString& camposSel)
{
    Conexion& cn = *gDB().gCnn;
    const QVariantList clave{programa.left(100), usuario.left(50), kNombre};
    try {
        // In a try of its own: when the transaction does not start there is nothing to roll back.
        cn.BeginTrans();
    } catch (const KtError& e) {
        Registrar(QStringLiteral("GrabaCampos"), e.description);
        return false;
    }
    try {
        // Deleting first leaves one row for the key, whether or not the user had saved a choice
        // before.
        cn.consultar(QStringLiteral("DELETE FROM TA_CONFIG_FORM WHERE FORMULARIO = ? AND USUARIO = ? AND NOMBRE = ?"), clave);
        cn.consultar(QStringLiteral("INSERT INTO TA_CONFIG_FORM (FORMULARIO, USUARIO, TIPOOBJETO, NOMBRE, PROPIEDAD, "
                                    "DATAFIELD, VALOR) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {clave[0], clave[1], kTipo, kNombre, QStringLiteral("CamposSel"), kTipo, ValorAGuardar(camposSel)});
        cn.CommitTrans();
        return true;
    } catch (const KtError& e) {
        try {
            // A failing rollback is swallowed so that the error logged is the one that caused it.
            cn.RollbackTrans();
        } catch (const KtError&) {
        }
        Registrar(QStringLiteral("GrabaCampos"), e.description);
        return false;
    }
}

}  // namespace grid::columnas
