#pragma once
// The regional settings the program works with: Spanish (Argentina) conventions whatever
// the machine's locale: decimal comma, "." for thousands where grouping is asked,
// dd/mm/yyyy dates, 2 currency digits. Every date text the program reads goes through
// parseDateTime, every date text it shows through formatDate / formatDateTime.
#include <QDate>
#include <QDateTime>
#include <QString>

namespace platform::regional {
inline QChar decimalSeparator() { return QLatin1Char(','); }
inline QChar thousandsSeparator() { return QLatin1Char('.'); }
inline int currencyDigits() { return 2; }
// Two-digit years: below the cut-off they are 20xx, from it on 19xx (00-49 -> 2000-2049,
// 50-99 -> 1950-1999), the window the database server applies too.
inline int twoDigitYearCutoff() { return 50; }
int fullYear(int twoDigitYear);
// "dd/MM/yyyy" and "dd/MM/yyyy HH:mm:ss".
QString formatDate(const QDate& d);
QString formatDateTime(const QDateTime& dt);
// Reads a date in the regional forms: d/m/yyyy, d/m/yy, with "/", "-" or "." between the
// parts, also yyyy-mm-dd (ISO, "T" or a blank before the time) and yyyymmdd; then
// optionally a time h:mm, h:mm:ss or h:mm:ss.fff, with a.m./p.m. (or am/pm). Anything else
// after the date makes it no date. Invalid: a null QDateTime / QDate.
QDateTime parseDateTime(const QString& text);
// The date part of parseDateTime, read without the local time zone (a day whose midnight a
// clock change skips is still read). The one reader of the dates of files and control rows.
QDate parseDate(const QString& text);
// The date and the time of parseDateTime as written, without the local time zone (an hour a
// clock change skips is still read). False when the text is no date.
bool parseDateAndTime(const QString& text, QDate* date, QTime* time);
// The fixed forms nearly every stored or exported date has: dd/MM/yyyy or yyyy-MM-dd, alone
// or followed by a blank (or "T") and HH:mm:ss. False for any other text; the parts are not
// checked as a calendar date.
struct FixedDate {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool slashes = false;  // dd/MM/yyyy
    bool withTime = false;
    QChar timeSeparator;   // ' ' or 'T'
    QDate date() const { return QDate(year, month, day); }
    QTime time() const { return QTime(hour, minute, second); }
};
bool readFixedDate(QStringView text, FixedDate* d);
}
