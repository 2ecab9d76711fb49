/*
 * Shows tests what SQLite does behind gDB: a trace callback collects the statements run during a
 * call, and EXPLAIN QUERY PLAN lists a statement's steps.
 */
#include "support/PlanesDePrueba.h"

#include "data/DB_Dll.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <sqlite3.h>

namespace {

sqlite3* Manejador()
{
    const QVariant h = gDB().gCnn->baseQt().driver()->handle();
    // The QVariant stores the sqlite3 pointer itself, so data() is a pointer to that pointer.
    return *static_cast<sqlite3* const*>(h.data());
}

int AlTrazar(unsigned, void* ctx, void* p, void*)
{
    auto* lista = static_cast<QStringList*>(ctx);
    // SQLite allocates the expanded text, hence the sqlite3_free; a null result adds nothing.
    if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(p))) {
        lista->append(QString::fromUtf8(sql));
        sqlite3_free(sql);
    }
    return 0;
}

}  // namespace

QStringList TrazarSentencias(const std::function<void()>& llamada)
{
    QStringList todas;
    sqlite3_trace_v2(Manejador(), SQLITE_TRACE_STMT, AlTrazar, &todas);
    llamada();
    // Unhook before returning, because the callback writes into the local list.
    sqlite3_trace_v2(Manejador(), 0, nullptr, nullptr);
    return todas;
}

QStringList PasosDelPlan(const QString& sql, QString* error)
{
    QSqlQuery q(gDB().gCnn->baseQt());
    if (!q.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql)) {
        *error = q.lastError().text();
        if (error->isEmpty())
            *error = QStringLiteral("the engine gave no reason");
        return {};
    }
    QStringList pasos;
    // Column 3 is the step's readable detail.
    while (q.next())
        pasos << q.value(3).toString();
    return pasos;
}
