// A voucher file in (the first byte picks the reader: custom, tax-site received or issued,
// hotel sales, hotel cash): the hotel files' cleaned copy, and each reader's check of the
// file's layout, which reads its first lines; a refusal is a message, never a crash.
#include "FuzzComun.h"
#include "platform/util/LibSistema.h"
#include "voucher_import/readers/LectorArca.h"
#include "voucher_import/readers/LectorPersonalizado.h"
#include "voucher_import/readers/LectorPxSolCaja.h"
#include "voucher_import/readers/LectorPxSolVentas.h"
#include "voucher_import/run/MotorImportacion.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    static const bool listo = (LibSistema::EstablecerBaseTemporal(dir.path()), true);
    (void)listo;
    if (size < 1)
        return 0;
    const int cual = data[0] % 5;
    const QString ruta = dir.filePath(QStringLiteral("lineas.txt"));
    {
        QFile f(ruta);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    std::unique_ptr<LectorComprobantes> lector;
    switch (cual) {
    case 0: lector = std::make_unique<LectorPersonalizado>(); break;
    case 1: lector = std::make_unique<LectorArca>(false); break;
    case 2: lector = std::make_unique<LectorArca>(true); break;
    case 3: lector = std::make_unique<LectorPxSolVentas>(); break;
    default: lector = std::make_unique<LectorPxSolCaja>(); break;
    }
    QString trabajo = ruta;
    try {
        if (cual >= 3)
            trabajo = MotorImportacion::NormalizarArchivoPxSol(ruta);
        ContextoLectura ctx;
        ctx.rutaTrabajo = trabajo;
        QFile f(trabajo);
        QString primera;
        if (f.open(QIODevice::ReadOnly))
            primera = QString::fromUtf8(f.readLine()).trimmed();
        QString mensaje;
        (void)lector->verificarFormato(primera, ctx, &mensaje);
    } catch (const KtError&) {
    }
    if (trabajo != ruta)
        QFile::remove(trabajo);
    return 0;
}
