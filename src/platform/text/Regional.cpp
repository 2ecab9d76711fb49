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

QDateTime parseDateTime(const QString& text)
{
    const QString t = text.trimmed();
    // dd/MM/yyyy and the stored yyyy-MM-dd, with or without HH:mm:ss, are nearly every date
    // read: taken apart by hand, as the patterns below would read them.
    if (t.size() == 10 || (t.size() == 19 && (t[10] == u' ' || t[10] == u'T') && t[13] == u':' && t[16] == u':')) {
        const auto cifras = [&t](int desde, int n) {
            int v = 0;
            for (int i = desde; i < desde + n; ++i) {
                if (t[i] < u'0' || t[i] > u'9')
                    return -1;
                v = v * 10 + (t[i].unicode() - u'0');
            }
            return v;
        };
        int a = -1, m = -1, d = -1;
        if (t[2] == u'/' && t[5] == u'/') {
            d = cifras(0, 2), m = cifras(3, 2), a = cifras(6, 4);
        } else if (t[4] == u'-' && t[7] == u'-') {
            a = cifras(0, 4), m = cifras(5, 2), d = cifras(8, 2);
        }
        const bool conHora = t.size() == 19;
        const int h = conHora ? cifras(11, 2) : 0, mi = conHora ? cifras(14, 2) : 0, se = conHora ? cifras(17, 2) : 0;
        if (a >= 0 && m >= 0 && d >= 0 && h >= 0 && mi >= 0 && se >= 0) {
            const QDate fecha(a, m, d);
            const QTime hora(h, mi, se);
            return fecha.isValid() && hora.isValid() ? QDateTime(fecha, hora) : QDateTime();
        }
    }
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

QDate parseDate(const QString& text) { return parseDateTime(text).date(); }

}  // namespace platform::regional
