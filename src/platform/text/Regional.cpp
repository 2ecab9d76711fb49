#include "platform/text/Regional.h"

#include <QRegularExpression>

namespace platform::regional {

QString formatDate(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

QString formatDateTime(const QDateTime& dt) { return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); }

int fullYear(int twoDigitYear)
{
    return twoDigitYear + (twoDigitYear < twoDigitYearCutoff() ? 2000 : 1900);
}

namespace {
// A time after the date: h:mm[:ss[.fff]] with an optional a.m./p.m.; null when it is none.
QTime readTime(const QString& rest)
{
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,3})\\d*)?)?\\s*(?:([aApP])\\.?\\s*[mM]\\.?)?$"));
    const auto m = re.match(rest.trimmed());
    if (!m.hasMatch())
        return QTime();
    int h = m.captured(1).toInt();
    const QString ampm = m.captured(5).toLower();
    if (!ampm.isEmpty()) {
        if (h < 1 || h > 12)
            return QTime();
        if (ampm == u"p" && h < 12)
            h += 12;
        else if (ampm == u"a" && h == 12)
            h = 0;
    }
    const int ms = m.captured(4).isEmpty() ? 0 : m.captured(4).leftJustified(3, u'0').toInt();
    return QTime(h, m.captured(2).toInt(), m.captured(3).isEmpty() ? 0 : m.captured(3).toInt(), ms);
}
}  // namespace

bool readFixedDate(QStringView t, FixedDate* f)
{
    const bool withTime = t.size() == 19 && (t[10] == u' ' || t[10] == u'T') && t[13] == u':' && t[16] == u':';
    if (t.size() != 10 && !withTime)
        return false;
    const auto digits = [&t](int from, int n) {
        int v = 0;
        for (int i = from; i < from + n; ++i) {
            if (t[i] < u'0' || t[i] > u'9')
                return -1;
            v = v * 10 + (t[i].unicode() - u'0');
        }
        return v;
    };
    FixedDate r;
    if (t[2] == u'/' && t[5] == u'/') {
        r.slashes = true;
        r.day = digits(0, 2), r.month = digits(3, 2), r.year = digits(6, 4);
    } else if (t[4] == u'-' && t[7] == u'-') {
        r.year = digits(0, 4), r.month = digits(5, 2), r.day = digits(8, 2);
    } else {
        return false;
    }
    r.withTime = withTime;
    if (withTime) {
        r.timeSeparator = t[10];
        r.hour = digits(11, 2), r.minute = digits(14, 2), r.second = digits(17, 2);
    }
    if (r.year < 0 || r.month < 0 || r.day < 0 || r.hour < 0 || r.minute < 0 || r.second < 0)
        return false;
    *f = r;
    return true;
}

QDateTime parseDateTime(const QString& text)
{
    const QString t = text.trimmed();
    // dd/MM/yyyy and the stored yyyy-MM-dd, with or without HH:mm:ss, are nearly every date
    // read: taken apart by hand, as the patterns below would read them.
    if (FixedDate f; readFixedDate(t, &f))
        return f.date().isValid() && f.time().isValid() ? QDateTime(f.date(), f.time()) : QDateTime();
    static const QRegularExpression dmy(
        QStringLiteral("^(\\d{1,2})([/.-])(\\d{1,2})\\2(\\d{4}|\\d{2})(?:[ T]+(.*))?$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T]+(.*))?$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    QDate d;
    QString rest;
    if (auto m = iso.match(t); m.hasMatch()) {
        d = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        rest = m.captured(4);
    } else if (auto m2 = dmy.match(t); m2.hasMatch()) {
        const int y = m2.captured(4).toInt();
        d = QDate(m2.capturedLength(4) == 2 ? fullYear(y) : y, m2.captured(3).toInt(), m2.captured(1).toInt());
        rest = m2.captured(5);
    } else if (auto m3 = compact.match(t); m3.hasMatch()) {
        d = QDate(m3.captured(1).toInt(), m3.captured(2).toInt(), m3.captured(3).toInt());
    }
    if (!d.isValid())
        return QDateTime();
    QTime tm(0, 0);
    if (!rest.trimmed().isEmpty()) {
        tm = readTime(rest);
        if (!tm.isValid())
            return QDateTime();
    }
    return QDateTime(d, tm);
}

QDate parseDate(const QString& text)
{
    // The fixed forms need no local-time conversion to give their day.
    if (FixedDate f; readFixedDate(QStringView(text).trimmed(), &f))
        return f.time().isValid() ? f.date() : QDate();
    return parseDateTime(text).date();
}

}  // namespace platform::regional
