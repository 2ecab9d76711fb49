#include "platform/sql/OracleDialect.h"

// Placeholder until the dialect lands: statements pass unchanged.
namespace platform::sql::oracle {
QString rewriteStatement(const QString& sql) { return sql; }
QString adaptSelect(const QString& sql) { return sql; }
QList<BatchStep> planBatch(const QString& batch) { return {BatchStep{BatchStep::Statement, batch}}; }
}
