#include "platform/os/Process.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

namespace {
// The child ends with the thread that started it (which waits for it): a killed program
// leaves no converter or script running on. A parent already gone before the child got
// here is seen as a new parent process.
void tieToParent(QProcess& p, bool ownGroup = false)
{
    const pid_t parent = ::getpid();
    p.setChildProcessModifier([parent, ownGroup] {
        // The group's leader ends its group: never run one that failed to lead its own.
        if (ownGroup && ::setpgid(0, 0) != 0)
            ::_exit(127);
        ::prctl(PR_SET_PDEATHSIG, ownGroup ? SIGTERM : SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    });
}

// The leader of a group started by runProcessGroup: a shell that runs the program (its
// standard input passed on, its status returned) and, told by the death signal that the
// program that waits for it is gone, ends its whole group. A death signal reaches the
// direct child only; what the program started in turn would otherwise live on.
const char kGroupLeader[] = "trap 'kill -s KILL 0' TERM; exec 3<&0; \"$0\" \"$@\" <&3 3<&- & wait \"$!\"";

// A child past its time is killed; what it wrote so far is kept.
void endOnTimeOut(QProcess& p, ProcessResult& r)
{
    r.timedOut = true;
    p.kill();
    p.waitForFinished(5000);
    r.standardOutput = p.readAllStandardOutput();
    r.standardError = p.readAllStandardError();
}
}  // namespace

ProcessResult runProcess(const QString& program, const QStringList& arguments, int msecs, const QString& workingDir,
                         const std::optional<QByteArray>& standardInput)
{
    ProcessResult r;
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(workingDir);
    tieToParent(p);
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
            endOnTimeOut(p, r);
            return r;
        }
    }
    r.standardOutput = p.readAllStandardOutput();
    r.standardError = p.readAllStandardError();
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

ProcessResult runProcessGroup(const QString& program, const QStringList& arguments, int msecs,
                              const std::optional<QByteArray>& standardInput, qsizetype tailBytes)
{
    ProcessResult r;
    QProcess p;
    p.setProgram(QStringLiteral("/bin/sh"));
    p.setArguments(QStringList{QStringLiteral("-c"), QString::fromLatin1(kGroupLeader), program} + arguments);
    p.setProcessChannelMode(QProcess::MergedChannels);
    tieToParent(p, true);
    if (!standardInput)
        p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted(30000))
        return r;
    r.started = true;
    const pid_t grupo = pid_t(p.processId());
    if (standardInput) {
        p.write(*standardInput);
        p.closeWriteChannel();
    }
    QByteArray cola;
    auto leer = [&] {
        cola += p.readAll();
        if (cola.size() > tailBytes)
            cola = cola.right(tailBytes);
    };
    QElapsedTimer reloj;
    reloj.start();
    while (p.state() != QProcess::NotRunning) {
        if (msecs >= 0 && reloj.elapsed() >= msecs) {
            r.timedOut = true;
            ::kill(-grupo, SIGKILL);
            p.waitForFinished(5000);
            break;
        }
        p.waitForReadyRead(100);
        leer();
    }
    leer();
    // What the program left running in its group ends with it.
    if (grupo > 0)
        ::kill(-grupo, SIGKILL);
    r.standardOutput = cola;
    if (!r.timedOut)
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

ProcessResult runProcessWaiting(const QString& program, const QStringList& arguments, int msecs,
                                const std::function<void()>& whileWaiting, bool* crashed,
                                const std::function<bool()>& stopRequested)
{
    ProcessResult r;
    if (crashed)
        *crashed = false;
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    p.setStandardInputFile(QProcess::nullDevice());
    tieToParent(p);
    p.start();
    if (!p.waitForStarted(30000))
        return r;
    r.started = true;
    const QDeadlineTimer limite(msecs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(msecs));
    while (!p.waitForFinished(100)) {
        if (p.state() == QProcess::NotRunning)
            break;
        if (limite.hasExpired()) {
            endOnTimeOut(p, r);
            return r;
        }
        if (whileWaiting)
            whileWaiting();
        if (stopRequested && stopRequested()) {
            r.stopped = true;
            p.kill();
            p.waitForFinished(5000);
            return r;
        }
    }
    r.standardOutput = p.readAllStandardOutput();
    r.standardError = p.readAllStandardError();
    const bool porSenal = p.exitStatus() != QProcess::NormalExit;
    if (crashed)
        *crashed = porSenal;
    r.exitCode = porSenal ? -1 : p.exitCode();
    return r;
}

void keepMemoryPrivate()
{
    const struct rlimit ninguno {0, 0};
    ::setrlimit(RLIMIT_CORE, &ninguno);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}
}  // namespace platform
