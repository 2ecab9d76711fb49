/*
 * Supplies the parts of the step runner that need no template: the conversion of foreign
 * exceptions and the constructors, the shorter of which delegates to the other.
 */
#include "data/PasoConTratamiento.h"

#include <new>

// The pointer cast gives null on a mismatch instead of throwing, and types derived from
// std::bad_alloc also get 7.
KtError ErrorDeExcepcion(const std::exception& e, const QString& rutina)
{
    // The numbers the error treatment knows: 7 out of memory, 5 invalid call.
    const qint32 numero = dynamic_cast<const std::bad_alloc*>(&e) ? 7 : 5;
    return KtError(numero, QString::fromUtf8(e.what()), QStringLiteral("KTImportarComprobantes"), rutina);
}

RutinaConTratamiento::RutinaConTratamiento(QString rutina, int botones)
    : RutinaConTratamiento(std::move(rutina), botones,
                           [](const KtError& e, int b, const QString& r) { return TratamientoErroresGeneral(e, b, r); })
{
}

RutinaConTratamiento::RutinaConTratamiento(QString rutina, int botones, TratamientoErroresFn tratar)
    : rutina_(std::move(rutina)), botones_(botones), tratar_(std::move(tratar))
{
}
