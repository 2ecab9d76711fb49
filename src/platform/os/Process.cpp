#include "platform/os/Process.h"

#include <QProcess>

namespace platform {

ProcessResult runProcess(const QString& program, const QStringList& arguments, int msecs, const QString& workingDir,
                         const std::optional<QByteArray>& standardInput)
{
    ProcessResult r;
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(workingDir);
    if (!standardInput)
        p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted(30000)) {
        r.started = false;
        return r;
    }
    r.started = true;
    if (standardInput) {
        p.write(*standardInput);
        p.closeWriteChannel();
    }
    if (!p.waitForFinished(msecs < 0 ? -1 : msecs)) {
        if (p.state() != QProcess::NotRunning) {
            r.timedOut = true;
            p.kill();
            p.waitForFinished(5000);
            r.standardOutput = p.readAllStandardOutput();
            r.standardError = p.readAllStandardError();
            return r;
        }
    }
    r.standardOutput = p.readAllStandardOutput();
    r.standardError = p.readAllStandardError();
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}
}  // namespace platform
