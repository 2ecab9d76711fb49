// A JSON text in: its value or the parser's error, then written back.
#include "FuzzComun.h"
#include "json/JSON.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString texto = TextoDeEntrada(data, size);
    try {
        (void)JSON::JsonParse(texto);
        (void)JSON::ErroresParser();
    } catch (const KtError&) {
    }
    return 0;
}
