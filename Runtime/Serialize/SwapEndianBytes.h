#pragma once

#include <cstddef>
#include <cstdint>

// Reverses the bytes of one stored value (2, 4 or 8 bytes) in place.
inline void SwapEndianBytes(void* data, size_t size)
{
    uint8_t* bytes = static_cast<uint8_t*>(data);
    for (size_t i = 0; i < size / 2; ++i)
    {
        const uint8_t b = bytes[i];
        bytes[i] = bytes[size - 1 - i];
        bytes[size - 1 - i] = b;
    }
}
