#pragma once
// What every fuzz target shares: the input as text (UTF-8, invalid bytes replaced) and the
// project's error type, which is a refusal and no finding.
#include "platform/core/KtError.h"

#include <QString>
#include <cstddef>
#include <cstdint>

inline QString TextoDeEntrada(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}
