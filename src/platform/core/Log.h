#pragma once
// Diagnostic lines for unattended runs: standard error, plus the file set with setLogFile.
#include <QString>

namespace platform {
void logLine(const QString& line);
void setLogFile(const QString& path);
}
