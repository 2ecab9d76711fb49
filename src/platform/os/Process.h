#pragma once
// Runs a program with an argument list (never through a shell) and waits for it. Every
// child is killed when the program that started it dies (a death signal), so a killed run
// leaves nothing of its own running.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace platform {
struct ProcessResult {
    bool started = false;
    bool timedOut = false;
    bool stopped = false;  // ended because a stop was asked for (the child was killed)
    int exitCode = 0;
    QByteArray standardOutput;
    QByteArray standardError;
};
// Starts `program` with `arguments` (in `workingDir` when given) and waits at most
// `msecs` (< 0: without limit). On time-out the child is killed and timedOut set.
// `standardInput`, when given, is written to the child's standard input, which then
// closes (secrets travel there, never in the argument list); otherwise it reads nothing.
ProcessResult runProcess(const QString& program, const QStringList& arguments, int msecs,
                         const QString& workingDir = QString(),
                         const std::optional<QByteArray>& standardInput = std::nullopt);

// The same for a program that may start others of its own: it runs in a process group of
// its own, ended whole on time-out, when it ends and when the program that waits for it
// dies (even killed), so nothing it started lives on. A program that cannot be run ends
// with 127 (126 when not executable). Its output (both channels, merged into
// standardOutput) is read as it comes and only the last `tailBytes` bytes are kept.
ProcessResult runProcessGroup(const QString& program, const QStringList& arguments, int msecs,
                              const std::optional<QByteArray>& standardInput = std::nullopt,
                              qsizetype tailBytes = 16384);

// As runProcess without standard input, calling `whileWaiting` about every 100 ms while the
// child runs (a window stays alive during a long child). A child ended by a signal has
// `crashed` set. When `stopRequested` answers true (it is asked as often) the child is
// killed at once and `stopped` set: a stop is heard during the whole wait.
ProcessResult runProcessWaiting(const QString& program, const QStringList& arguments, int msecs,
                                const std::function<void()>& whileWaiting, bool* crashed = nullptr,
                                const std::function<bool()>& stopRequested = {});

// Called first in every program: its memory (the passwords it reads) is never written to a
// core file nor read by another process of the same user (no core size, not dumpable).
void keepMemoryPrivate();
}
