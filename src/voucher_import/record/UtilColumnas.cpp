// Column and code helpers shared by the readers, the entry lines and the voucher write.
#include "voucher_import/record/UtilColumnas.h"

#include <QStringList>

int obtenerIndiceColumna(const QString& Columnas, const QString& buscado)
{
    if (Columnas.isEmpty())
        return -1;
    const QString b = buscado.trimmed();
    const QStringList nombres = Columnas.split(QLatin1Char(','));
    for (int i = 0; i < nombres.size(); ++i)
        if (nombres[i].trimmed().compare(b, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString obtenerTipo(const QString& tipo)
{
    const int guion = tipo.indexOf(QLatin1Char('-'));
    if (guion < 0)
        return QString();
    return tipo.left(guion).trimmed();
}

QString obtenerTipoDocPxSol(const QString& documento, const QString& Condicion)
{
    if (Condicion.compare(QLatin1String("Extranjero"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("91");
    if (documento.size() == 11)
        return QStringLiteral("80");
    return QStringLiteral("96");
}

QString TipoDocElectronico(const QString& tipoDocArca)
{
    const QString a = tipoDocArca.trimmed();
    if (a.compare(QLatin1String("CUIT"), Qt::CaseInsensitive) == 0 || a.isEmpty())
        return QStringLiteral("80");
    if (a.compare(QLatin1String("DNI"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("1");
    if (a.compare(QLatin1String("Pasaporte"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("7");
    return tipoDocArca;
}

QString TipoDocumentoCabecera(const QString& tipoDocArca)
{
    const QString a = tipoDocArca.trimmed();
    const bool sinCuit = a.isEmpty() || a == u"99" || a == u"96" || a.compare(QLatin1String("DNI"), Qt::CaseInsensitive) == 0;
    return sinCuit ? QStringLiteral("   3") : QStringLiteral("   1");
}
