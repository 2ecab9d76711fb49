#include "accounting/UtilContable.h"

#include "data/DB_Dll.h"
#include "platform/ui/UserInteraction.h"

#include <QDateTime>
#include <cmath>

namespace contable {

QStringList VariantesCodigo(const QString& codigo, int ancho)
{
    const QString t = codigo.trimmed();
    QStringList v{t};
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

double ValorInicial(const QString& texto)
{
    qsizetype i = 0;
    const qsizetype n = texto.size();
    while (i < n && (texto.at(i) == QLatin1Char(' ') || texto.at(i) == QLatin1Char('\t')))
        ++i;
    QString num;
    if (i < n && (texto.at(i) == QLatin1Char('-') || texto.at(i) == QLatin1Char('+')))
        num += texto.at(i++);
    bool digitos = false;
    while (i < n && texto.at(i).isDigit() && texto.at(i).unicode() < 128) {
        num += texto.at(i++);
        digitos = true;
    }
    if (i < n && texto.at(i) == QLatin1Char('.')) {
        num += texto.at(i++);
        while (i < n && texto.at(i).isDigit() && texto.at(i).unicode() < 128) {
            num += texto.at(i++);
            digitos = true;
        }
    }
    if (!digitos)
        return 0.0;
    bool ok = false;
    const double d = num.toDouble(&ok);
    return ok ? d : 0.0;
}

double ValorInicial(const QVariant& valor)
{
    if (valor.isNull() || !valor.isValid())
        return 0.0;
    switch (valor.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return valor.toDouble();
    default:
        return ValorInicial(valor.toString());
    }
}

QString FormatoCeros(qint64 valor, int ancho)
{
    const QString d = QString::number(valor < 0 ? -valor : valor).rightJustified(ancho, QLatin1Char('0'));
    return valor < 0 ? QStringLiteral("-") + d : d;
}

QVariant NumeroParametro(double valor)
{
    if (std::isfinite(valor) && valor == std::floor(valor) && std::fabs(valor) < 9.0e15)
        return QVariant(qint64(valor));
    return QVariant(valor);
}

QDate FechaDeValor(const QVariant& valor)
{
    if (valor.isNull() || !valor.isValid())
        return {};
    if (valor.typeId() == QMetaType::QDate)
        return valor.toDate();
    if (valor.typeId() == QMetaType::QDateTime)
        return valor.toDateTime().date();
    const QString s = valor.toString().trimmed();
    if (s.isEmpty())
        return {};
    for (const char* f : {"yyyy-MM-dd", "dd/MM/yyyy", "d/M/yyyy", "dd/MM/yy", "d/M/yy"}) {
        const QString mask = QLatin1String(f);
        QDate d = QDate::fromString(s.left(mask.size() + 2).section(QLatin1Char(' '), 0, 0), mask);
        if (d.isValid()) {
            if (mask.endsWith(QLatin1String("yy")) && !mask.endsWith(QLatin1String("yyyy")) && d.year() < 1930)
                d = d.addYears(100);
            return d;
        }
    }
    return {};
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
    return QStringLiteral(" ");
}

Desenlace PasoOFalla(const TratamientoErroresFn& tratar, const QString& rutina, const std::function<void()>& paso)
{
    KtError ultimo;
    const Desenlace d = EjecutarPasoCon(
        [&](const KtError& e, int botones, const QString& r) {
            ultimo = e;
            return tratar(e, botones, r);
        },
        rutina, 18, paso);
    if (d == Desenlace::Abandonado)
        throw ultimo;
    return d;
}

TratamientoErroresFn TratamientoDeGDB()
{
    return [](const KtError& e, int botones, const QString& rutina) {
        return gDB().TratamientoErrores(e, botones, rutina);
    };
}

}  // namespace contable
