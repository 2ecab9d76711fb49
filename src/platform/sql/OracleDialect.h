#pragma once
// Rewriting of the suite's SQL Server statements for an Oracle server.
// Everything works on tokens: nothing inside a quoted literal is ever rewritten.
#include <QList>
#include <QString>

namespace platform::sql::oracle {

// Run-time error raised for a statement whose quoted literal is never closed
// ("Invalid procedure call or argument").
inline constexpr qint32 kErrInvalidArgument = 5;

// The statement rewritten by the dialect's rules (the connection test is the caller's).
// A single word comes back unchanged, except LEN, which becomes LENGTH.
// Throws KtError kErrInvalidArgument when a quoted literal is left open.
QString rewriteStatement(const QString& sql);

// The smaller rewrite used for the program-start record's SELECT TOP 1.
QString adaptSelect(const QString& sql);

// A SQL Server batch turned into the steps to run on Oracle: transaction calls on the
// connection, and the remaining statements, each already rewritten.
// Throws KtError kErrInvalidArgument, before any step is produced, when a quoted
// literal of the batch is left open.
struct BatchStep {
    enum Kind { Begin, Commit, Rollback, Statement } kind = Statement;
    QString sql;
};
QList<BatchStep> planBatch(const QString& batch);

}  // namespace platform::sql::oracle
