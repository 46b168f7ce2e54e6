/*
 * Computes a reflected CRC-32 one byte at a time from a lookup table. CRCFeed takes and returns
 * the running value without the final inversion, which is what lets calls be chained.
 */
#include "Runtime/Utilities/CRC32.h"

#include "Runtime/Utilities/LogAssert.h"

namespace
{
const UInt32 kPolynomial = 0x04C11DB7;

// Written once by the first user under the static-initialisation guard, read-only afterwards.
UInt32 s_Table[256];

bool BuildTable()
{
    for (UInt32 i = 0; i < 256; ++i)
    {
        // Reflecting the index and then the result lets the shift run left here while CRCFeed
        // shifts right; entry 1 becomes 0x77073096.
        UInt32 crc = CRCReflect(i, 8) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc << 1) ^ ((crc & 0x80000000u) ? kPolynomial : 0);
        s_Table[i] = CRCReflect(crc, 32);
    }
    return true;
}

const UInt32* GetTable()
{
    static const bool s_Built = BuildTable();
    (void)s_Built;
    return s_Table;
}
} // namespace

UInt32 CRCReflect(UInt32 value, int bits)
{
    Assert(bits >= 0 && bits <= 32);
    UInt32 result = 0;
    // For example, value 6 (110) with 3 bits gives 3 (011).
    for (int i = 0; i < bits; ++i, value >>= 1)
        result = (result << 1) | (value & 1);
    return result;
}

void CRCInit()
{
    GetTable();
}

UInt32 CRCFeed(UInt32 crc, const UInt8* data, size_t length)
{
    const UInt32* table = GetTable();
    for (size_t i = 0; i < length; ++i)
        crc = (crc >> 8) ^ table[(crc ^ data[i]) & 0xFF];
    return crc;
}
