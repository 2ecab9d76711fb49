#include "platform/text/Regional.h"

#include <QRegularExpression>

namespace platform::regional {

QString formatDate(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

QString formatDateTime(const QDateTime& dt) { return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); }

namespace {
int fullYear(const QString& y)
{
    const int v = y.toInt();
    if (y.size() <= 2)
        return v < 50 ? 2000 + v : 1900 + v;
    return v;
}

QTime readTime(const QString& rest)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?(?:\\.\\d+)?$"));
    const auto m = re.match(rest.trimmed());
    if (!m.hasMatch())
        return QTime();
    return QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
}
}  // namespace

QDateTime parseDateTime(const QString& text)
{
    const QString t = text.trimmed();
    static const QRegularExpression dmy(
        QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{4}|\\d{2})(?:[ T]+(.*))?$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T]+(.*))?$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    QDate d;
    QString rest;
    if (auto m = iso.match(t); m.hasMatch()) {
        d = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        rest = m.captured(4);
    } else if (auto m2 = dmy.match(t); m2.hasMatch()) {
        d = QDate(fullYear(m2.captured(3)), m2.captured(2).toInt(), m2.captured(1).toInt());
        rest = m2.captured(4);
    } else if (auto m3 = compact.match(t); m3.hasMatch()) {
        d = QDate(m3.captured(1).toInt(), m3.captured(2).toInt(), m3.captured(3).toInt());
    }
    if (!d.isValid())
        return QDateTime();
    QTime tm(0, 0);
    if (!rest.trimmed().isEmpty()) {
        const QTime r = readTime(rest);
        if (r.isValid())
            tm = r;
    }
    return QDateTime(d, tm);
}

QDate parseDate(const QString& text) { return parseDateTime(text).date(); }

}  // namespace platform::regional
