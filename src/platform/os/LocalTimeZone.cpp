/*
 * Points TZ at /etc/localtime when that file exists, then has tzset load it.
 */
#include "platform/os/LocalTimeZone.h"

#include <QFileInfo>
#include <QtGlobal>
#include <ctime>

namespace platform {

void settleLocalTimeZone()
{
    if (qEnvironmentVariableIsSet("TZ") || !QFileInfo::exists(QStringLiteral("/etc/localtime")))
        return;
    qputenv("TZ", ":/etc/localtime");
    tzset();
}

}  // namespace platform
