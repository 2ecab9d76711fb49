#pragma once
// Translation of the suite's SQL Server dialect into SQLite, on the tokens of
// SqlTokenizer, so that nothing inside a quoted literal is rewritten, except a date
// literal that goes into or is compared with a date column, which becomes ISO text.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>

namespace platform::sql::sqlite {

// Kind of a column: 0 unknown (or no such column), 1 DATE (yyyy-MM-dd), 2 DATETIME
// (yyyy-MM-dd HH:mm:ss), 3 a text column, 4 a number column of either kind, 5 a whole-number
// column (INT, BIGINT, SMALLINT, TINYINT, BIT), 6 any other number column (DECIMAL, MONEY,
// FLOAT...). A text in arithmetic converts to the column's type, so 5 and 6 tell the
// conversion; with 4 a text literal's own value decides.
enum DateKind : int {
    NotDate = 0,
    DateOnly = 1,
    DateTime = 2,
    TextColumn = 3,
    NumberColumn = 4,
    IntegerColumn = 5,
    DecimalColumn = 6
};
// (table, column) -> DateKind; names without case. A lookup that knows only dates may
// answer 0 for every other column: texts and numbers are then known by their expressions.
using DateColumnLookup = std::function<int(const QString& table, const QString& column)>;

// The kind of a column of the declared type (as PRAGMA table_info gives it: "DECIMAL(18,2)",
// "INTEGER", "VARCHAR(20)"...).
int columnKind(const QString& declaredType);

struct Statement {
    enum Kind { Sql, Begin, Commit, Rollback, Skip, Exec } kind = Sql;
    QString sql;          // the translated statement (for Exec: the procedure name)
    QStringList args;     // Exec: the argument values (literals unquoted)
    QList<int> markerDates;  // the DateKind of the column each "?" meets, in the order written
    // A construct the embedded engine cannot answer as the server does, named; the
    // statement must not run.
    QString unsupported;
};

// A text of one or more statements (with or without ";" between them, GO lines
// included) cut into statements at the top level, outside literals and comments.
QStringList splitStatements(const QString& text);

// One statement translated.
Statement translateStatement(const QString& statement, const DateColumnLookup& dates = {});

// A whole text: split, then each statement translated (Skip entries dropped).
QList<Statement> translateBatch(const QString& text, const DateColumnLookup& dates = {});

// Convenience for tests and single statements: the translated text of every statement,
// joined with "; " (transaction statements written as BEGIN/COMMIT/ROLLBACK).
QString translate(const QString& text, const DateColumnLookup& dates = {});

// A text written into a date column of the kind (DateOnly or DateTime), in the form the engine
// stores: read by the regional reader as written, without the local time zone; a blank text is
// the server's base date, 1900-01-01. ok=false (the value handed back) when it is no date.
// The one rule for a date text going into a date column: a statement's literal, a voucher's
// bound value, a stand-in procedure's date argument.
QString isoDate(const QString& value, int kind, bool* ok);
// yyyy-MM-dd (with " HH:mm:ss" when asked) of a day and time, as the engine stores them.
QString isoText(QDate day, QTime time, bool withTime);

// The server's LIKE under KT_CI, which the connection registers as SQLite's like(): "%",
// "_", "[set]" with ranges, "[^set]", an escape character; letters compared case folded
// (Windows-1252 letters, accents significant); trailing blanks of the text ignored.
bool likeMatches(const QString& text, const QString& pattern, QChar escape = QChar());
// The same on UTF-8 bytes as the engine hands them; plain ASCII is compared byte by byte.
bool likeMatchesUtf8(const char* text, qsizetype textBytes, const char* pattern, qsizetype patternBytes,
                     QChar escape = QChar());

// The server's conversion of a text compared with a number (the text side converts):
// kt_to_int (whole numbers, blanks around them allowed; a blank text is 0) and
// kt_to_numeric (a decimal point number). ok=false where the server fails with 245 / 8114.
qint64 textToInt(const QString& text, bool* ok);
double textToNumeric(const QString& text, bool* ok);

}  // namespace platform::sql::sqlite
