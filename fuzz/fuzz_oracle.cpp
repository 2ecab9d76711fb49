// A statement of the server's dialect in: its Oracle form or a refusal.
#include "FuzzComun.h"
#include "platform/sql/OracleDialect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString sql = TextoDeEntrada(data, size);
    try {
        (void)platform::sql::oracle::rewriteStatement(sql);
    } catch (const KtError&) {
    }
    try {
        (void)platform::sql::oracle::adaptSelect(sql);
    } catch (const KtError&) {
    }
    try {
        (void)platform::sql::oracle::planBatch(sql);
    } catch (const KtError&) {
    }
    return 0;
}
