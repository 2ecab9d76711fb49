/*
 * Keeps an append-only, tab-separated list of base, run and report path. Reading scans all of it
 * and the last matching line wins, so a newer path overrides an older one without rewriting the
 * file.
 */
#include "wizard/InformesTransmision.h"

#include "data/DB_Dll.h"
#include "platform/os/SafeFile.h"
#include "platform/text/LineReader.h"
#include "startup/ModConsultas.h"

#include <QFileInfo>

namespace {

QString Lista()
{
    return CarpetaInformes() + QStringLiteral("transmisiones.lst");
}

// Run numbers repeat across databases: a line says whose run it is.
QString Base()
{
    const DB_Dll& db = gDB();
    return db.gServidor.trimmed().toLower() + u'|' + db.gDBName.trimmed();
}

}  // namespace

void RecordarInformeTransmision(const QString& nro, const QString& informe)
{
    const QString n = nro.trimmed();
    // A line break in the path would split its entry in two.
    if (n.isEmpty() || informe.isEmpty() || informe.contains(u'\n') || InformeDeTransmision(n) == informe)
        return;
    QFile f(Lista());
    if (!platform::openNoFollow(f, QIODevice::WriteOnly | QIODevice::Append))
        return;
    f.write((Base() + u'\t' + n + u'\t' + informe + u'\n').toUtf8());
}

QString InformeDeTransmision(const QString& nro)
{
    const QString n = nro.trimmed();
    if (n.isEmpty())
        return QString();
    platform::LineReader l;
    if (!QFileInfo::exists(Lista()) || !l.open(Lista()))
        return QString();
    // The closing tab keeps run 12 from matching the line of run 123.
    const QString prefijo = Base() + u'\t' + n + u'\t';
    QString hallado;
    platform::LineReader::Line linea;
    while (l.next(linea))
        if (!linea.tooLong && linea.text.startsWith(prefijo))
            hallado = linea.text.mid(prefijo.size());  // the last one said
    // A path whose file is gone reads as unknown, so recording it again appends a new line.
    return !hallado.isEmpty() && QFileInfo::exists(hallado) ? hallado : QString();
}
