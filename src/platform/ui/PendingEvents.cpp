/*
 * Runs the Qt event loop from inside long work, either throttled or for a fixed wait.
 */
#include "platform/ui/PendingEvents.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace platform {

void processPendingEvents()
{
    if (!QCoreApplication::instance())
        return;
    thread_local QElapsedTimer last;
    if (last.isValid() && last.elapsed() < 20)
        return;
    QCoreApplication::processEvents();
    // Restarted after the events ran, so time spent in their handlers does not count towards the
    // 20 ms.
    last.start();
}

void waitServingEvents(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
}

}  // namespace platform
