/*
 * Stamps each diagnostic line with the local time, writes it to standard error and, once a path is
 * set, appends it to that file. One mutex covers the path and both writes, so lines from several
 * threads do not interleave.
 */
#include "platform/core/Log.h"

#include "platform/text/LineReader.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <cstdio>

namespace platform {
namespace {
QMutex gLogMutex;
QString gLogPath;
}

void setLogFile(const QString& path)
{
    QMutexLocker lock(&gLogMutex);
    gLogPath = path;
}

void logLine(const QString& line)
{
    QMutexLocker lock(&gLogMutex);
    // A line may quote a file: its control characters never reach the terminal.
    const QString stamped =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) + withoutControls(line);
    const QByteArray bytes = stamped.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
    if (!gLogPath.isEmpty()) {
        QFile f(gLogPath);
        if (f.open(QIODevice::Append | QIODevice::Text))
            f.write(bytes + '\n');
    }
}
}
