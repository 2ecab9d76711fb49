// A text in: the amount it holds, or not a number.
#include "FuzzComun.h"
#include "platform/util/LibFunciones.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString t = TextoDeEntrada(data, size);
    bool esNumero = false;
    try {
        (void)LibFunciones::TextoAMoneda(t, &esNumero).toString();
        (void)LibFunciones::TextoAMoneda(t);
    } catch (const KtError&) {
    }
    return 0;
}
