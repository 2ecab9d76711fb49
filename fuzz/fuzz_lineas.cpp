// A work file in: every line the line reader hands out (byte-order marks, UTF-16, mixed
// line ends, Windows-1252 fallback, the line cap) and that line made safe to print.
#include "FuzzComun.h"
#include "platform/text/LineReader.h"
#include "platform/util/LibSistema.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("trabajo.txt"));
    {
        QFile f(ruta);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    platform::LineReader l;
    if (!l.open(ruta))
        return 0;
    platform::LineReader::Line linea;
    qsizetype total = 0;
    while (l.next(linea)) {
        // A line is never longer than the file, and one over the cap comes back empty.
        if (linea.tooLong ? !linea.text.isEmpty() : linea.text.size() > qsizetype(size))
            std::abort();
        total += linea.bytes;
        const QString limpia = platform::withoutControls(linea.text);
        if (limpia.size() != linea.text.size())
            std::abort();
    }
    // The lines' bytes are never more than the file's (UTF-16 grows by half at most).
    if (total > qsizetype(size) * 3 / 2 + 3)
        std::abort();
    (void)l.atEnd();
    l.close();
    return 0;
}
