#pragma once

// The standard reflected CRC-32 (zlib's crc32) that names every runtime identifier.

#include "Runtime/Utilities/Types.h"

#include <cstddef>

namespace kinetra
{
// The 256-entry table of a polynomial (entry i is the reflected CRC of the reflected byte i),
// computed at build time, so an identifier asked for before init_table is already right.
template <UInt32 Polynomial> struct crc32_table_t
{
    static constexpr UInt32 Reflect(UInt32 value, int bits)
    {
        UInt32 result = 0;
        for (int i = 0; i < bits; ++i)
            if ((value >> i) & 1u)
                result |= 1u << (bits - 1 - i);
        return result;
    }
    struct Table
    {
        UInt32 entries[256];
    };
    static constexpr Table Make()
    {
        Table t = {};
        const UInt32 reflected = Reflect(Polynomial, 32);
        for (UInt32 i = 0; i < 256; ++i)
        {
            UInt32 crc = i;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1u) ? (crc >> 1) ^ reflected : crc >> 1;
            t.entries[i] = crc;
        }
        return t;
    }

    static constexpr Table table = Make();
    static inline bool initialized = false;

    // Called when the animation module's classes initialise; the table itself is already filled.
    static void init_table() { initialized = true; }

    static UInt32 Update(UInt32 crc, const void* data, size_t size)
    {
        const UInt8* bytes = (const UInt8*)data;
        for (size_t i = 0; i < size; ++i)
            crc = table.entries[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
        return crc;
    }
};

typedef crc32_table_t<79764919u> crc32_table;

// The identifier of size bytes.
inline UInt32 crc32(const void* data, size_t size)
{
    return ~crc32_table::Update(0xFFFFFFFFu, data, size);
}
} // namespace kinetra
