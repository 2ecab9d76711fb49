/*
 * Builds the text that schedules a command for one given moment, either as a systemd user service
 * with its timer or as a crontab line; it neither writes files nor runs anything. Each format has
 * its own quoting: systemdServiceText uses systemdExecutable for the program and systemdQuote for
 * its argument, while shellQuote makes words for a shell command. A crontab line carries a marker
 * at its end, by which replaceCrontabLine finds it again.
 */
#include "platform/os/TareaUsuario.h"

#include <QDir>
#include <QStringList>

namespace platform {

// systemd expands "%" specifiers and "$" variables even inside quotes, so both are doubled: 5% $x
// becomes "5%% $$x".
QString systemdQuote(const QString& argument)
{
    QString r = QStringLiteral("\"");
    for (const QChar c : argument) {
        switch (c.unicode()) {
        case '\\': r += QStringLiteral("\\\\"); break;
        case '"': r += QStringLiteral("\\\""); break;
        case '%': r += QStringLiteral("%%"); break;
        case '$': r += QStringLiteral("$$"); break;
        case '\n': r += QStringLiteral("\\n"); break;
        default: r += c;
        }
    }
    return r + QLatin1Char('"');
}

// An empty answer means the path was refused; an accepted one always has its quotes, so spaces in
// it do no harm.
QString systemdExecutable(const QString& path, QString* why)
{
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('\\') || c.unicode() < 0x20
            || c.unicode() == 0x7F) {
            if (why)
                *why = QStringLiteral("systemd no admite comillas, barras invertidas ni caracteres de control en la "
                                      "ruta de un programa");
            return QString();
        }
    }
    QString r = path;
    r.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + r + QLatin1Char('"');
}

QString shellQuote(const QString& word)
{
    QString r = word;
    // A quote inside the word closes the string, adds an escaped quote and opens it again. This
    // must come before the "%" step, whose own quotes would otherwise be escaped too. That step
    // turns a%b into 'a'"%"'b', which the shell joins into one word.
    r.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    r.replace(QLatin1Char('%'), QStringLiteral("'\"%\"'"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

QString systemdUserDir()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG rules have a relative path ignored, as if the variable were not set.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/systemd/user");
}

QString systemdServiceText(const QString& description, const QString& program, const QString& argument,
                           const QString& environment)
{
    QString t = QStringLiteral("[Unit]\nDescription=") + description + QStringLiteral("\n\n[Service]\nType=oneshot\n");
    if (!environment.isEmpty()) {
        // Environment= resolves specifiers but does not expand "$".
        QString e = environment;
        // Backslashes go first; otherwise the one added before each quote would be doubled as
        // well.
        e.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        e.replace(QLatin1Char('%'), QStringLiteral("%%"));
        t += QStringLiteral("Environment=\"") + e + QStringLiteral("\"\n");
    }
    t += QStringLiteral("ExecStart=") + systemdExecutable(program) + QLatin1Char(' ') + systemdQuote(argument) +
         QLatin1Char('\n');
    return t;
}

QString systemdTimerText(const QString& description, const QDateTime& when)
{
    // Persistent: a run whose moment passed while the timer was off (or being enabled)
    // happens as soon as it can.
    return QStringLiteral("[Unit]\nDescription=") + description + QStringLiteral("\n\n[Timer]\nOnCalendar=") +
           when.toString(QStringLiteral("yyyy-MM-dd HH:mm:00")) +
           QStringLiteral("\nPersistent=true\n\n[Install]\nWantedBy=timers.target\n");
}

QString crontabLine(const QDateTime& when, const QString& command, const QString& marker)
{
    // cron has no year: the command runs in the year asked for only, not every year after.
    QString c = QStringLiteral("[ \"$(date +%Y)\" = \"%1\" ] && ").arg(when.date().year()) + command;
    // cron reads a bare "%" as a line break, so each one is escaped, including that of date +%Y
    // above.
    c.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    // For 5 March at 14:07 the fields are "7 14 5 3 *": minute, hour, day, month and any weekday.
    return QStringLiteral("%1 %2 %3 %4 * ")
               .arg(when.time().minute())
               .arg(when.time().hour())
               .arg(when.date().day())
               .arg(when.date().month()) +
           c + QStringLiteral(" # ") + marker;
}

QString replaceCrontabLine(const QString& crontab, const QString& marker, const QString& line)
{
    QStringList kept;
    // The "# " is part of the match, so the marker x1 does not catch a line that ends in "# ax1".
    const QString tail = QStringLiteral("# ") + marker;
    QStringList lines = crontab.split(QLatin1Char('\n'));
    // A final line break leaves an empty last piece, and so does an empty crontab; without this,
    // each replacement would add a blank line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString& l : lines)
        if (!l.trimmed().endsWith(tail))
            kept << l;
    kept << line;
    return kept.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace platform
