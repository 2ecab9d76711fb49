/*
 * Reduces document numbers to comparable forms and decides which may open an account. Generic
 * documents are accepted first, before any length or check digit is tested, and 11-digit numbers
 * are then passed to DigitoVerificadorCuit.
 */
#include "masterdata/ModDocumentos.h"

#include "masterdata/ModGlobal.h"

QString DocumentoNormalizado(const QString& documento)
{
    QString d;
    d.reserve(documento.size());
    for (const QChar c : documento)
        if (!c.isSpace() && c != u'.' && c != u'-')
            d += c;
    return d;
}

QString DigitosDocumento(const QString& documento)
{
    QString d;
    for (const QChar ch : documento)
        if (ch >= u'0' && ch <= u'9')
            d += ch;
    return d;
}

bool EsDocumentoGenerico(const QString& documento)
{
    const QString d = DocumentoNormalizado(documento);
    if (d == u"1")
        return true;
    for (const QChar c : d)
        if (c >= u'1' && c <= u'9')
            return false;
    return true;
}

QString MotivoDocumentoParaAlta(const QString& documento)
{
    if (EsDocumentoGenerico(documento))
        return QString();
    const QString d = DocumentoNormalizado(documento);
    // Equal lengths mean that no character was dropped: "12A45678" has 8 characters but 7 digits,
    // so it is refused instead of passing as a 7-digit DNI.
    const bool soloDigitos = DigitosDocumento(d).size() == d.size();
    if (soloDigitos && d.size() == 11)
        return DigitoVerificadorCuit(d) ? QString() : QStringLiteral("CUIT %1 con digito verificador incorrecto").arg(d);
    if (soloDigitos && (d.size() == 7 || d.size() == 8))
        return QString();
    return QStringLiteral("documento %1 no es un CUIT, CUIL ni DNI").arg(d);
}
