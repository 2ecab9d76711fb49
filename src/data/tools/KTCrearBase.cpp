// Creates an embedded database file from db/schema.sql, and with --demo db/demo.sql too.
//   KTCrearBase [--demo] [--db-dir DIR] FILE
#include "data/CrearBase.h"
#include "platform/os/Process.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv)
{
    platform::keepMemoryPrivate();
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool demo = false;
    QString dir = CarpetaEsquema();
    QString archivo;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--demo"))
            demo = true;
        else if (args[i] == QLatin1String("--db-dir") && i + 1 < args.size())
            dir = args[++i];
        else
            archivo = args[i];
    }
    if (archivo.isEmpty()) {
        std::fprintf(stderr, "uso: KTCrearBase [--demo] [--db-dir CARPETA] ARCHIVO\n");
        return 2;
    }
    QStringList scripts{QDir(dir).filePath(QStringLiteral("schema.sql"))};
    if (demo)
        scripts << QDir(dir).filePath(QStringLiteral("demo.sql"));
    QString error;
    if (!CrearBaseSqlite(archivo, scripts, &error)) {
        std::fprintf(stderr, "KTCrearBase: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n", qPrintable(archivo));
    return 0;
}
