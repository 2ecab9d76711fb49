// Peak memory of a text whose one line is far over the line limit (200 MB by default): the
// CSV conversion of such a list, and the line reader that the run and the master-data
// imports read their files with. Each case runs in a process of its own, so that its peak is
// its own. Goal: the peak stays within 16 MB of the process's own before the file is read,
// whatever the line's length.
//   bench_lineas [MB]
#include "masterdata/KT_ImportacionMaestros.h"
#include "platform/core/KtError.h"
#include "platform/text/LineReader.h"
#include "platform/util/LibSistema.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

long PicoKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// A header, the long line, a last line; written piece by piece.
bool EscribirArchivo(const QString& ruta, qint64 mb)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write("Fecha;Numero;Importe\r\n");
    const QByteArray pieza = QByteArray(1023, 'x') + ';';
    for (qint64 i = 0; i < mb * 1024; ++i)
        if (f.write(pieza) != pieza.size())
            return false;
    f.write("\r\n01/02/2024;1;10,50\r\n");
    return f.flush();
}

// One case in this process: prints "<lines> <peak before KiB> <peak after KiB>".
int Caso(const QString& caso, const QString& ruta)
{
    const long antes = PicoKiB();
    QString trabajo = ruta;
    if (caso == QLatin1String("csv")) {
        try {
            ConvertirArchivoATexto(trabajo, QString());
        } catch (const KtError& e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.description));
            return 1;
        }
    }
    platform::LineReader r;
    if (!r.open(trabajo))
        return 1;
    int lineas = 0, largas = 0;
    platform::LineReader::Line l;
    while (r.next(l)) {
        ++lineas;
        largas += l.tooLong;
    }
    r.close();
    if (trabajo != ruta)
        QFile::remove(trabajo);
    std::printf("%d %d %ld %ld\n", lineas, largas, antes, PicoKiB());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--caso")) {
        QTemporaryDir tmp;
        LibSistema::EstablecerBaseTemporal(tmp.path());
        return Caso(args[2], args[3]);
    }
    const qint64 mb = args.value(1, QStringLiteral("200")).toLongLong();
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("larga.csv"));
    if (!EscribirArchivo(ruta, mb)) {
        std::printf("could not write %s\n", qPrintable(ruta));
        return 1;
    }
    std::printf("one line of %lld MB between two short ones\n", mb);
    std::printf("case              lines  over the limit  peak before  peak after  growth  (goal <= 16 MB)\n");
    int fallas = 0;
    for (const QString& caso : {QStringLiteral("csv"), QStringLiteral("lineas")}) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--caso"), caso, ruta});
        p.waitForFinished(-1);
        const QStringList c = QString::fromLatin1(p.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts);
        if (p.exitCode() != 0 || c.size() != 4) {
            std::printf("%-16s failed: %s\n", qPrintable(caso), p.readAllStandardError().constData());
            ++fallas;
            continue;
        }
        const double crece = (c[3].toDouble() - c[2].toDouble()) / 1024.0;
        std::printf("%-16s %6s  %14s  %8.1f MB  %7.1f MB  %5.1f MB  %s\n",
                    caso == QLatin1String("csv") ? "CSV conversion" : "line reader", qPrintable(c[0]),
                    qPrintable(c[1]), c[2].toDouble() / 1024.0, c[3].toDouble() / 1024.0, crece,
                    crece <= 16 ? "ok" : "OVER");
        fallas += crece > 16;
    }
    return fallas ? 1 : 0;
}
