// Reads one sheet of an Excel 97-2003 workbook and writes its rows as the tab-separated
// work file (UTF-8, CR LF; a line break or TAB inside a cell becomes one blank).
// The program runs it as a child process: a damaged workbook that crashes or hangs the
// reader ends this process only.
//   KTLeerLibro LIBRO HOJA SALIDA DESDE HASTA
// HOJA is compared without regard to case; an empty HOJA is the first sheet. Rows DESDE up
// to HASTA (excluded, 0: to the end) are written; an empty line is not. SALIDA must exist
// already (its creator chose where); it is emptied first and never followed as a link.
// Prints "<rows>\t<columns>" of the sheet. Exit status: see platform::XlsSheetCopy.
#include "platform/workbook/XlsWorkbook.h"
#include "platform/os/Process.h"
#include "platform/text/Windows1252.h"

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
    if (argc != 6) {
        std::fprintf(stderr, "uso: KTLeerLibro LIBRO HOJA SALIDA DESDE HASTA\n");
        return Uso;
    }
    const QString libroRuta = QString::fromLocal8Bit(argv[1]);
    const QString hoja = QString::fromUtf8(argv[2]);
    bool ok1 = false, ok2 = false;
    const quint32 desde = QByteArray(argv[4]).toUInt(&ok1);
    const quint32 hasta = QByteArray(argv[5]).toUInt(&ok2);
    if (!ok1 || !ok2)
        return Uso;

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

    const int fd = ::open(argv[3], O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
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
