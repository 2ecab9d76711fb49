#pragma once
// Translation of the suite's SQL Server dialect into SQLite, on the tokens of
// SqlTokenizer, so that nothing inside a quoted literal is rewritten, except a date
// literal that goes into or is compared with a date column, which becomes ISO text.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform::sql::sqlite {

// Date kind of a column: 0 none, 1 DATE (yyyy-MM-dd), 2 DATETIME (yyyy-MM-dd HH:mm:ss).
enum DateKind : int { NotDate = 0, DateOnly = 1, DateTime = 2 };
// (table, column) -> DateKind; names without case. Table may be empty when unknown.
using DateColumnLookup = std::function<int(const QString& table, const QString& column)>;

struct Statement {
    enum Kind { Sql, Begin, Commit, Rollback, Skip, Exec } kind = Sql;
    QString sql;          // the translated statement (for Exec: the procedure name)
    QStringList args;     // Exec: the argument values (literals unquoted)
    QList<int> markerDates;  // the DateKind of the column each "?" meets, in the order written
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

// A literal's value read as a date in the forms the suite writes (dd/mm/yyyy, d/m/yy,
// dd-mm-yyyy, with or without a time h:mm[:ss] and a.m./p.m.; yyyy-mm-dd[ hh:mm:ss];
// yyyymmdd) and written as ISO text for the kind. ok=false when it is not a date.
QString isoDate(const QString& value, int kind, bool* ok);

}  // namespace platform::sql::sqlite
