// Reads one sheet of an Excel 97-2003 workbook and writes its rows as the tab-separated
// work file (UTF-8, CR LF; a line break or TAB inside a cell becomes one blank).
// The program runs it as a child process: a damaged workbook that crashes or hangs the
// reader ends this process only.
//   KTLeerLibro [--] LIBRO HOJA SALIDA DESDE HASTA
// HOJA is compared without regard to case; an empty HOJA is the first sheet. Rows DESDE up
// to HASTA (excluded, 0: to the end) are written; an empty line is not. SALIDA must exist
// already (its creator chose where); it is emptied first and never followed as a link.
// Prints "<rows>\t<columns>" of the sheet. Exit status: see platform::XlsSheetCopy; a wrong use
// 64, since 2 tells the program the workbook is not there.
#include "platform/workbook/XlsWorkbook.h"
#include "platform/os/Process.h"
#include "platform/util/Argumentos.h"

#include <QFile>
#include <QString>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

enum Salida : int { Hecho = 0, Uso = 64 };

QString campo(QString v)
{
    v.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar& c : v)
        if (c == u'\r' || c == u'\n' || c == u'\t')
            c = u' ';
    return v;
}

}  // namespace

int main(int argc, char** argv)
{
    platform::keepMemoryPrivate();
    platform::Argumentos args(QStringLiteral("KTLeerLibro"),
                              QStringLiteral("uso: KTLeerLibro [--] LIBRO HOJA SALIDA DESDE HASTA\n"), 5);
    args.salidaUso(Uso);
    if (const auto fin = args.Leer(platform::Argumentos::DeArgv(argc, argv)))
        return *fin;
    const QStringList& p = args.posicionales();
    if (p.size() != 5)
        return args.Rechazar(QStringLiteral("faltan argumentos"));
    const QString libroRuta = p[0];
    const QString hoja = p[1];
    bool ok1 = false, ok2 = false;
    const quint32 desde = p[3].toUInt(&ok1);
    const quint32 hasta = p[4].toUInt(&ok2);
    if (!ok1 || !ok2)
        return args.Rechazar(QStringLiteral("DESDE y HASTA son numeros de fila"));

    using R = platform::XlsSheetCopy::Result;
    platform::XlsWorkbook libro;
    QString porque;
    switch (libro.open(libroRuta, &porque)) {
    case platform::XlsWorkbook::OpenResult::Ok: break;
    case platform::XlsWorkbook::OpenResult::NotFound: return int(R::NotFound);
    case platform::XlsWorkbook::OpenResult::NotXls: return int(R::NotXls);
    case platform::XlsWorkbook::OpenResult::Unreadable:
        std::fprintf(stderr, "%s\n", porque.toUtf8().constData());
        return int(R::Unreadable);
    }
    if (hoja.isEmpty()) {
        const QStringList hojas = libro.sheetNames();
        if (hojas.isEmpty() || !libro.selectSheet(hojas.first()))
            return int(R::NoSheet);
    } else if (!libro.selectSheet(hoja)) {
        return int(R::NoSheet);
    }
    const quint32 filas = libro.rowCount();
    const quint16 columnas = libro.columnCount();

    const int fd = ::open(QFile::encodeName(p[2]).constData(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return int(R::WriteFailed);
    QFile salida;
    if (!salida.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        return int(R::WriteFailed);
    const quint32 fin = hasta == 0 || hasta > filas ? filas : hasta;
    QString linea;
    for (quint32 f = desde; f < fin; ++f) {
        linea.clear();
        for (quint16 c = 0; c < columnas; ++c) {
            if (c > 0)
                linea += u'\t';
            linea += campo(libro.cellText(f, c));
        }
        if (linea.isEmpty())
            continue;
        QByteArray b = linea.toUtf8();  // UTF-8: every name of the workbook survives
        b.append("\r\n", 2);
        if (salida.write(b) != b.size())
            return int(R::WriteFailed);
    }
    if (!salida.flush())
        return int(R::WriteFailed);
    salida.close();
    std::printf("%u\t%u\n", filas, unsigned(columnas));
    return Hecho;
}
