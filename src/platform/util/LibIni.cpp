/*
 * Finds an INI file and reads one value from it, opening and scanning the file afresh at each
 * call, so edits show at once. LeerIni gets its path from RutaIni, then walks the lines,
 * remembering whether it stands inside the wanted section, and returns at the first matching key.
 */
#include "platform/util/LibIni.h"

#include "platform/text/Windows1252.h"
#include "platform/util/LibSistema.h"

#include <QFile>
#include <QFileInfo>

QString LibIni::RutaIni(const QString& archivo)
{
    // A name with any separator is taken as a path and skips the folder search.
    if (archivo.contains(QLatin1Char('/')) || archivo.contains(QLatin1Char('\\'))) {
        QString r = archivo;
        r.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return r;
    }
    const QString enConfig = LibSistema::CarpetaConfiguracion() + archivo;
    if (QFileInfo::exists(enConfig))
        return enConfig;
    const QString alLado = LibSistema::CarpetaPrograma() + archivo;
    if (QFileInfo::exists(alLado))
        return alLado;
    // With neither file present, the configuration path is the answer, so callers still get a
    // usable name.
    return enConfig;
}

QString LibIni::LeerIni(const QString& archivo, const QString& seccion, const QString& clave,
                        const QString& porDefecto)
{
    QFile f(RutaIni(archivo));
    if (!f.open(QIODevice::ReadOnly))
        return porDefecto;
    const QString texto = platform::decodeInputText(f.readAll());
    const QString sec = seccion.trimmed();
    const QString key = clave.trimmed();
    bool enSeccion = false;
    bool seccionVista = false;
    const QStringList lineas = texto.split(QLatin1Char('\n'));
    for (QString linea : lineas) {
        linea = linea.trimmed();
        if (linea.isEmpty() || linea.startsWith(QLatin1Char(';')) || linea.startsWith(QLatin1Char('#')))
            continue;
        if (linea.startsWith(QLatin1Char('['))) {
            // Without a closing bracket the rest of the line is the name.
            const int fin = linea.indexOf(QLatin1Char(']'));
            const QString nombre = (fin < 0 ? linea.mid(1) : linea.mid(1, fin - 1)).trimmed();
            if (enSeccion)
                seccionVista = true;  // the first matching section wins
            enSeccion = !seccionVista && QString::compare(nombre, sec, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!enSeccion)
            continue;
        // Only the first "=" divides, so "k=a=b" gives "a=b".
        const int igual = linea.indexOf(QLatin1Char('='));
        if (igual < 0)
            continue;
        if (QString::compare(linea.left(igual).trimmed(), key, Qt::CaseInsensitive) != 0)
            continue;
        QString valor = linea.mid(igual + 1).trimmed();
        if (valor.size() >= 2 && valor.startsWith(QLatin1Char('"')) && valor.endsWith(QLatin1Char('"')))
            valor = valor.mid(1, valor.size() - 2);
        // An empty value is returned as "", not as porDefecto.
        return valor;
    }
    return porDefecto;
}
