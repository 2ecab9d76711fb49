// Column and code helpers shared by the readers, the entry lines and the voucher write.
#include "voucher_import/record/UtilColumnas.h"

#include <QStringList>
#include <algorithm>

int obtenerIndiceColumna(const QString& Columnas, const QString& buscado)
{
    // Splitting an empty string yields one empty name, so without this test an empty `buscado`
    // would be found at position 0.
    if (Columnas.isEmpty())
        return -1;
    const QString b = buscado.trimmed();
    const QStringList nombres = Columnas.split(QLatin1Char(','));
    // The first of several equal names wins. In "Fecha,,Total", "total" is at 2 because the empty
    // name counts.
    for (int i = 0; i < nombres.size(); ++i)
        if (nombres[i].trimmed().compare(b, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString PlegarNombre(const QString& nombre)
{
    // Plain ASCII has no accents to drop, so it skips the decomposition and gets the same result.
    const bool ascii = std::all_of(nombre.cbegin(), nombre.cend(), [](QChar ch) { return ch.unicode() < 0x80; });
    if (ascii)
        return nombre.simplified().toLower();
    // Form D splits an accented letter into its base letter and a combining mark, which the loop
    // then drops: "é" becomes "e" and "ñ" becomes "n".
    const QString d = nombre.normalized(QString::NormalizationForm_D);
    QString r;
    r.reserve(d.size());
    for (const QChar ch : d)
        if (ch.category() != QChar::Mark_NonSpacing)
            r.append(ch);
    return r.simplified().toLower();
}

// "Creación" and "Creacin" fold to "creacion" and "creacin", which differ; with the non-ASCII
// letters dropped both are "creacin" and match.
bool MismoNombre(const QString& a, const QString& b)
{
    const QString x = PlegarNombre(a), y = PlegarNombre(b);
    if (x == y)
        return true;
    const auto soloAscii = [](const QString& s) {
        QString r;
        r.reserve(s.size());
        for (const QChar ch : s)
            if (ch.unicode() < 0x80)
                r.append(ch);
        return r.simplified().toLower();
    };
    const QString ax = soloAscii(a);
    // Without the empty test, two different names with no ASCII letters would both reduce to ""
    // and match.
    return !ax.isEmpty() && ax == soloAscii(b);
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
    // Tested before the length, so a foreigner with an eleven-character document still gets "91".
    if (Condicion.compare(QLatin1String("Extranjero"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("91");
    // Counts characters as given, separators and blanks included.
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
    // Any other type goes back untrimmed and at its full length; nothing here cuts it to
    // kAnchoTipoDocElectronico.
    return tipoDocArca;
}

QString TipoDocumentoCabecera(const QString& tipoDocArca)
{
    const QString a = tipoDocArca.trimmed();
    // Whatever is not listed here, "Pasaporte" included, takes the CUIT code "   1".
    const bool sinCuit = a.isEmpty() || a == u"99" || a == u"96" || a.compare(QLatin1String("DNI"), Qt::CaseInsensitive) == 0;
    return sinCuit ? QStringLiteral("   3") : QStringLiteral("   1");
}
