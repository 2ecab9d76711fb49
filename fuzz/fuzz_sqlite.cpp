// A statement of the server's dialect in: its SQLite translation or a refusal.
#include "FuzzComun.h"
#include "platform/sql/SqliteDialect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString sql = TextoDeEntrada(data, size);
    try {
        const auto fechas = [](const QString& t, const QString& c) { return (t.size() + c.size()) % 3; };
        (void)platform::sql::sqlite::translateBatch(sql, fechas);
        (void)platform::sql::sqlite::translate(sql);
    } catch (const KtError&) {
    }
    return 0;
}
