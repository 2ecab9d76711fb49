// Bytes in: decoded and encoded again unchanged; any text encodes.
#include "FuzzComun.h"
#include "platform/text/Windows1252.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray b(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString t = platform::fromWindows1252(b);
    if (platform::toWindows1252(t) != b)
        std::abort();  // every byte string decodes and re-encodes unchanged
    (void)platform::toWindowsText(TextoDeEntrada(data, size));
    (void)platform::decodeInputText(b);
    return 0;
}
