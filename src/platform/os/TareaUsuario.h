#pragma once
// The user's own scheduled tasks: systemd user units and crontab lines. Only text and files
// here; the caller runs systemctl or crontab.
#include <QDateTime>
#include <QString>

namespace platform {
// One argument of an ExecStart= line in systemd's quoting: double quotes with "\" and '"'
// escaped, "%" doubled (specifiers) and "$" doubled (variable expansion).
QString systemdQuote(const QString& argument);
// The program of an ExecStart= line: systemd takes its path only without quotes,
// backslashes and control characters; "" and *why set for one it cannot take. "%" is
// doubled; "$" stays, as the path is not expanded.
QString systemdExecutable(const QString& path, QString* why = nullptr);
// One word for a POSIX shell in single quotes ("'" written as '\''), with every "%"
// standing outside them ("%" in double quotes), so that cron's escape of "%" always
// follows a quote, never a backslash of the word.
QString shellQuote(const QString& word);
// The user units folder: $XDG_CONFIG_HOME (or ~/.config) + "/systemd/user".
QString systemdUserDir();
// A oneshot service running `program` (which systemdExecutable must take) with `argument`;
// `environment` ("NAME=value"), when not empty, goes in an Environment= line.
QString systemdServiceText(const QString& description, const QString& program, const QString& argument,
                           const QString& environment);
// A timer for one run at `when` (to the minute), persistent: a moment missed is caught up.
QString systemdTimerText(const QString& description, const QDateTime& when);
// A crontab line for `when` (minute, hour, day, month) running the command in `when`'s year
// only, with "%" escaped as cron wants, ending in "# " + marker.
QString crontabLine(const QDateTime& when, const QString& command, const QString& marker);
// `crontab` with every line that ends in "# " + marker removed and `line` appended.
QString replaceCrontabLine(const QString& crontab, const QString& marker, const QString& line);
}  // namespace platform
