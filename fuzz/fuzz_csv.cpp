// A CSV file in: the tab-separated work file, or the conversion's refusal.
#include "FuzzComun.h"
#include "masterdata/KT_ImportacionMaestros.h"
#include "platform/util/LibSistema.h"

#include <QFile>
#include <QTemporaryDir>

// Each input overwrites one CSV file in a folder kept for the whole process, is converted from
// there, and the converted copy is deleted before the next input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    // The comma expression makes this call run once, on the first input, after dir exists.
    static const bool listo = (LibSistema::EstablecerBaseTemporal(dir.path()), true);
    (void)listo;
    const QString origen = dir.filePath(QStringLiteral("entrada.csv"));
    {
        // The block's end closes f, so the bytes are flushed before the conversion reads the file.
        QFile f(origen);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    QString ruta = origen;
    try {
        ConvertirArchivoATexto(ruta, QString());
        // The conversion changes ruta in place; an unchanged path is still the input file, which
        // the next call truncates.
        if (ruta != origen)
            QFile::remove(ruta);
    } catch (const KtError&) {
    }
    return 0;
}
