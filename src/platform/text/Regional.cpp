#include "platform/text/Regional.h"

#include <QRegularExpression>

namespace platform::regional {

QString formatDate(const QDate& d)
{
    const int a = d.year(), m = d.month(), dia = d.day();
    if (!d.isValid() || a < 1 || a > 9999)
        return d.toString(QStringLiteral("dd/MM/yyyy"));
    // Written by hand: every voucher's date is written this way several times.
    const char b[10] = {char('0' + dia / 10), char('0' + dia % 10), '/', char('0' + m / 10), char('0' + m % 10), '/',
                        char('0' + a / 1000), char('0' + a / 100 % 10), char('0' + a / 10 % 10), char('0' + a % 10)};
    return QString::fromLatin1(b, 10);
}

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

namespace {
// The digits of t from `at` on, at most `max` of them: their count, and their value in *v.
int readDigits(QStringView t, qsizetype at, int max, int* v)
{
    int n = 0, value = 0;
    while (at + n < t.size() && n < max && t[at + n] >= u'0' && t[at + n] <= u'9') {
        value = value * 10 + (t[at + n].unicode() - u'0');
        ++n;
    }
    *v = value;
    return n;
}

// The date a trimmed text starts with, in the forms beside the fixed ones: yyyy-m-d,
// d/m/yyyy or d/m/yy (one separator, "/", "-" or ".", twice) and yyyymmdd. After the
// date only the end or blanks and "T"s; *rest is what follows those. False when the
// text has none of these shapes; *date may still be no calendar day.
bool scanDate(QStringView t, QDate* date, QStringView* rest)
{
    int first = 0;
    const int n1 = readDigits(t, 0, 9, &first);
    qsizetype i = n1;
    int b = 0, c = 0;
    if (n1 == 8 && i == t.size()) {
        // yyyymmdd, alone
        *date = QDate(first / 10000, first / 100 % 100, first % 100);
        *rest = QStringView();
        return true;
    }
    if (i >= t.size())
        return false;
    const QChar sep = t[i];
    if (n1 == 4 && sep == u'-') {
        // yyyy-m-d
        const int nm = readDigits(t, i + 1, 3, &b);
        if (nm < 1 || nm > 2 || i + 1 + nm >= t.size() || t[i + 1 + nm] != u'-')
            return false;
        i += 1 + nm + 1;
        const int nd = readDigits(t, i, 3, &c);
        if (nd < 1 || nd > 2)
            return false;
        i += nd;
        *date = QDate(first, b, c);
    } else if ((n1 == 1 || n1 == 2) && (sep == u'/' || sep == u'-' || sep == u'.')) {
        // d/m/yyyy or d/m/yy
        const int nm = readDigits(t, i + 1, 3, &b);
        if (nm < 1 || nm > 2 || i + 1 + nm >= t.size() || t[i + 1 + nm] != sep)
            return false;
        i += 1 + nm + 1;
        const int ny = readDigits(t, i, 5, &c);
        if (ny != 2 && ny != 4)
            return false;
        i += ny;
        *date = QDate(ny == 2 ? fullYear(c) : c, b, first);
    } else {
        return false;
    }
    if (i == t.size()) {
        *rest = QStringView();
        return true;
    }
    // Blanks or "T" before a time; what follows them may not span lines.
    if (t[i] != u' ' && t[i] != u'T')
        return false;
    while (i < t.size() && (t[i] == u' ' || t[i] == u'T'))
        ++i;
    *rest = t.mid(i);
    return !rest->contains(u'\n');
}

// The date and time of a trimmed text in the forms of scanDate; false when it is none
// or either part is invalid.
bool readDateTime(QStringView t, QDate* d, QTime* tm)
{
    QStringView rest;
    if (!scanDate(t, d, &rest) || !d->isValid())
        return false;
    *tm = QTime(0, 0);
    if (!rest.trimmed().isEmpty()) {
        *tm = readTime(rest.toString());
        if (!tm->isValid())
            return false;
    }
    return true;
}
}  // namespace

bool parseDateAndTime(const QString& text, QDate* date, QTime* time)
{
    const QStringView t = QStringView(text).trimmed();
    // dd/MM/yyyy and the stored yyyy-MM-dd, with or without HH:mm:ss, are nearly every date
    // read.
    if (FixedDate f; readFixedDate(t, &f)) {
        *date = f.date();
        *time = f.time();
        return date->isValid() && time->isValid();
    }
    return readDateTime(t, date, time);
}

QDateTime parseDateTime(const QString& text)
{
    QDate d;
    QTime tm;
    return parseDateAndTime(text, &d, &tm) ? QDateTime(d, tm) : QDateTime();
}

QDate parseDate(const QString& text)
{
    // Read without a local-time conversion: a day whose midnight a clock change skips is
    // still that day.
    QDate d;
    QTime tm;
    return parseDateAndTime(text, &d, &tm) ? d : QDate();
}

}  // namespace platform::regional
