/*
 * Hashes a key one four-byte word at a time: each word is added to the state, which is multiplied
 * and folded onto itself. One to three leftover bytes share a round of their own before the
 * closing mix.
 */
#include "External/MurmurHash/MurmurHash1.h"

#include "External/MurmurHash/MurmurHashRead.h"

UInt32 MurmurHash1(const void* key, int length, UInt32 seed)
{
    const UInt32 m = 0xC6A4A793;
    const int r = 16;
    const UInt8* data = static_cast<const UInt8*>(key);
    UInt32 h = seed ^ (UInt32(length) * m);

    while (length >= 4)
    {
        h += MurmurRead32(data);
        h *= m;
        h ^= h >> r;
        data += 4;
        length -= 4;
    }

    // A 7-byte key leaves length 3 here, so bytes 4 to 6 are added as one 24-bit number; at 0 the
    // round is skipped.
    switch (length)
    {
    case 3:
        h += UInt32(data[2]) << 16;
        [[fallthrough]];
    case 2:
        h += UInt32(data[1]) << 8;
        [[fallthrough]];
    case 1:
        h += data[0];
        h *= m;
        h ^= h >> r;
    }

    h *= m;
    h ^= h >> 10;
    h *= m;
    h ^= h >> 17;
    return h;
}

UInt32 MurmurHash1Aligned(const void* key, int length, UInt32 seed)
{
    // Unaligned word reads cost nothing extra on the engine's targets, so both read the same way.
    return MurmurHash1(key, length, seed);
}
