// Creates an embedded database file from db/schema.sql, and with --demo db/demo.sql too.
//   KTCrearBase [--demo] [--db-dir DIR] FILE
#include "data/CrearBase.h"
#include "platform/os/Process.h"
#include "platform/util/Argumentos.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <cstdio>

// Builds the list of scripts from the arguments and hands it to CrearBaseSqlite. On success the
// file name goes to standard output with exit code 0; on failure the message goes to standard
// error with exit code 1.
int main(int argc, char** argv)
{
    platform::keepMemoryPrivate();
    QCoreApplication app(argc, argv);
    platform::Argumentos args(QStringLiteral("KTCrearBase"),
                              QStringLiteral("uso: KTCrearBase [--demo] [--db-dir CARPETA] ARCHIVO\n"), 1);
    args.opcion(QStringLiteral("--demo")).opcion(QStringLiteral("--db-dir"), true);
    // A value from Leer is an exit code that ends the program here.
    if (const auto fin = args.Leer(app.arguments().mid(1)))
        return *fin;
    const bool demo = args.tiene(QStringLiteral("--demo"));
    const QString dir = args.valor(QStringLiteral("--db-dir"), CarpetaEsquema());
    // value(0) yields an empty text when no file was given, so the test below covers a missing and
    // an empty argument alike.
    const QString archivo = args.posicionales().value(0);
    if (archivo.isEmpty())
        return args.Rechazar(QStringLiteral("falta el ARCHIVO de la base"));
    // The schema stays ahead of the demo script in the list.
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
