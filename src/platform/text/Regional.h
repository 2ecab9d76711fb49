#pragma once
// The "regional settings" the original relied on: its home conventions (Spanish, Argentina),
// whatever the machine's locale: decimal comma, "." for thousands where grouping is
// asked, dd/mm/yyyy dates, 2 currency digits.
#include <QDate>
#include <QDateTime>
#include <QString>

namespace platform::regional {
inline QChar decimalSeparator() { return QLatin1Char(','); }
inline QChar thousandsSeparator() { return QLatin1Char('.'); }
inline int currencyDigits() { return 2; }
// "dd/MM/yyyy" and "dd/MM/yyyy HH:mm:ss".
QString formatDate(const QDate& d);
QString formatDateTime(const QDateTime& dt);
// Reads a date in the regional forms: d/m/yyyy, d/m/yy (two-digit years: 00-49 -> 20xx,
// 50-99 -> 19xx), with "/", "-" or "." between the parts, also yyyy-mm-dd (ISO) and
// yyyymmdd; an optional time part after a blank or "T" is ignored. Invalid: a null QDate.
QDate parseDate(const QString& text);
// As parseDate, keeping the time (hh:mm or hh:mm:ss) when there is one.
QDateTime parseDateTime(const QString& text);
}
