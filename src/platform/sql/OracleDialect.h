#pragma once
// Rewriting of the suite's SQL Server statements for an Oracle server.
#include <QList>
#include <QString>

namespace platform::sql::oracle {

// The statement rewritten by the dialect's rules (the connection test is the caller's).
QString rewriteStatement(const QString& sql);

// The smaller rewrite used for the program-start record's SELECT TOP 1.
QString adaptSelect(const QString& sql);

// A SQL Server batch turned into the steps to run on Oracle: transaction calls on the
// connection, and the remaining statements, each already rewritten.
struct BatchStep {
    enum Kind { Begin, Commit, Rollback, Statement } kind = Statement;
    QString sql;
};
QList<BatchStep> planBatch(const QString& batch);

}  // namespace platform::sql::oracle
