/*
 * Builds the pieces that voucher lookups and entry numbering put into their SQL: code variants
 * with matching placeholders, a letter's column name, and the lock hint that suits the
 * connection's state. It also turns column values into dates and numbers into zero-padded text.
 * The functions share no state; both hints depend on the open transaction at the moment of the
 * call.
 */
#include "accounting/UtilContable.h"

#include "data/DB_Dll.h"
#include "platform/text/Regional.h"
#include "platform/ui/UserInteraction.h"

#include <QDateTime>

namespace contable {

QStringList VariantesCodigo(const QString& codigo, int ancho)
{
    const QString t = codigo.trimmed();
    QStringList v{t};
    // "FC" with width 4 gives "FC", " FC" and "  FC"; a code already at or over the width gives
    // only itself.
    for (qsizetype n = t.size() + 1; n <= ancho; ++n)
        v << t.rightJustified(n, QLatin1Char(' '));
    return v;
}

QString Marcadores(int n)
{
    QStringList m;
    for (int i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}

bool EsLetraValida(const QString& letra)
{
    return letra.size() == 1 && QStringLiteral("ABCERXM").contains(letra.at(0).toUpper());
}

QString ColumnaLetra(const QString& letra, const char* sufijo)
{
    static const char* const columnas[][2] = {{"A", "A"}, {"B", "B"}, {"C", "C"}, {"E", "E"},
                                             {"R", "R"}, {"X", "X"}, {"M", "M"}};
    // The length is tested first because at(0) needs a character; "" and "AB" both end in the
    // error below.
    if (letra.size() == 1) {
        const QChar u = letra.at(0).toUpper();
        for (const auto& c : columnas)
            if (u == QLatin1Char(c[0][0]))
                return QLatin1String(c[1]) + QLatin1String(sufijo);
    }
    throw KtError(ErrAdo::ItemNotFound,
                  QStringLiteral("Item cannot be found in the collection corresponding to the requested name or "
                                 "ordinal. (%1%2)")
                      .arg(letra, QLatin1String(sufijo)),
                  QStringLiteral("ADODB.Recordset"));
}

QString FormatoCeros(qint64 valor, int ancho)
{
    // The sign is added outside the width: -5 at width 4 becomes "-0005".
    const QString d = QString::number(valor < 0 ? -valor : valor).rightJustified(ancho, QLatin1Char('0'));
    return valor < 0 ? QStringLiteral("-") + d : d;
}

QDate FechaDeValor(const QVariant& valor)
{
    // A Null must leave here, before the fallback that parses the value as text.
    if (valor.isNull() || !valor.isValid())
        return {};
    if (valor.typeId() == QMetaType::QDate)
        return valor.toDate();
    if (valor.typeId() == QMetaType::QDateTime)
        return valor.toDateTime().date();
    return platform::regional::parseDate(valor.toString());
}

QString SugerenciaLectura(DB_Dll& db)
{
    if (db.gCnn->dialecto() == Dialecto::SqlServer && db.gCnn->nivelTransaccion() > 0)
        return QStringLiteral(" WITH (UPDLOCK, HOLDLOCK) ");
    return QStringLiteral(" WITH(NOLOCK) ");
}

QString SugerenciaBloqueo(DB_Dll& db)
{
    if (db.gCnn->dialecto() == Dialecto::SqlServer && db.gCnn->nivelTransaccion() > 0)
        return QStringLiteral(" WITH (UPDLOCK, HOLDLOCK) ");
    // The blank keeps the table name apart from the word that follows the hint.
    return QStringLiteral(" ");
}

}  // namespace contable
