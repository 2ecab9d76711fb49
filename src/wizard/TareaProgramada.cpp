#include "wizard/TareaProgramada.h"

#include "platform/ui/UserInteraction.h"

void ProgramarTareaArca(const QString& modo)
{
    if (modo.isEmpty()) {
        platform::ui().messageBox(QStringLiteral("Esta opcion solo esta disponible para 'Compras ARCA Mis Comprobantes "
                                                 "Recibidos' o 'Ventas ARCA Mis Comprobantes Emitidos'."),
                                  platform::vbInformation, QStringLiteral("Aviso al Usuario"));
        return;
    }
}
