#include "platform/ui/PendingEvents.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace platform {

void processPendingEvents()
{
    if (!QCoreApplication::instance())
        return;
    thread_local QElapsedTimer last;
    if (last.isValid() && last.elapsed() < 20)
        return;
    QCoreApplication::processEvents();
    last.start();
}

}  // namespace platform
