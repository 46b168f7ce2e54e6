/*
 * Computes 32-bit and 64-bit hashes on one pattern: a state taken from the seed, whole blocks
 * mixed in, then the leftover bytes, then a closing scramble. The 32-bit functions and
 * MurmurHash64B share Mix, Tail and the constants m and r, so a change to one of these alters all
 * their results. MurmurHash64A stands apart, with its own constants and eight-byte blocks.
 */
#include "External/MurmurHash/MurmurHash2.h"

#include "External/MurmurHash/MurmurHashRead.h"

namespace
{
const UInt32 m = 0x5BD1E995;
const int r = 24;

inline void Mix(UInt32& h, UInt32 k)
{
    k *= m;
    k ^= k >> r;
    k *= m;
    h *= m;
    h ^= k;
}

// Packs up to three bytes with the first one lowest: 0x11, 0x22, 0x33 give 0x332211. Length 0
// gives 0, which MurmurHash2A relies on because it calls this without a check.
inline UInt32 Tail(const UInt8* data, int length)
{
    UInt32 t = 0;
    switch (length)
    {
    case 3:
        t ^= UInt32(data[2]) << 16;
        [[fallthrough]];
    case 2:
        t ^= UInt32(data[1]) << 8;
        [[fallthrough]];
    case 1:
        t ^= data[0];
    }
    return t;
}

inline UInt32 Finish(UInt32 h)
{
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}
} // namespace

UInt32 MurmurHash2(const void* key, int length, UInt32 seed)
{
    const UInt8* data = static_cast<const UInt8*>(key);
    UInt32 h = seed ^ UInt32(length);
    for (; length >= 4; data += 4, length -= 4)
        Mix(h, MurmurRead32(data));
    if (length > 0)
    {
        h ^= Tail(data, length);
        h *= m;
    }
    return Finish(h);
}

UInt32 MurmurHash2A(const void* key, int length, UInt32 seed)
{
    const UInt8* data = static_cast<const UInt8*>(key);
    const UInt32 l = UInt32(length);
    UInt32 h = seed;
    for (; length >= 4; data += 4, length -= 4)
        Mix(h, MurmurRead32(data));
    // Runs even with no bytes left, mixing in a zero word. The length must follow, since it isn't
    // in the starting state: a lone byte 0x61 and the pair 0x61, 0x00 have the same tail value.
    Mix(h, Tail(data, length));
    Mix(h, l);
    return Finish(h);
}

UInt32 MurmurHashNeutral2(const void* key, int length, UInt32 seed)
{
    const UInt8* data = static_cast<const UInt8*>(key);
    UInt32 h = seed ^ UInt32(length);
    for (; length >= 4; data += 4, length -= 4)
    {
        // Building the word from single bytes gives the same value whatever the host's byte order
        // or the key's alignment.
        const UInt32 k =
            UInt32(data[0]) | UInt32(data[1]) << 8 | UInt32(data[2]) << 16 | UInt32(data[3]) << 24;
        Mix(h, k);
    }
    if (length > 0)
    {
        h ^= Tail(data, length);
        h *= m;
    }
    return Finish(h);
}

UInt32 MurmurHashAligned2(const void* key, int length, UInt32 seed)
{
    // Unaligned word reads cost nothing extra on the engine's targets, so both read the same way.
    return MurmurHash2(key, length, seed);
}

UInt64 MurmurHash64A(const void* key, int length, UInt64 seed)
{
    const UInt64 m64 = 0xC6A4A7935BD1E995ull;
    const int r64 = 47;
    const UInt8* data = static_cast<const UInt8*>(key);
    UInt64 h = seed ^ (UInt64(SInt64(length)) * m64);

    for (int blocks = length / 8; blocks > 0; --blocks, data += 8)
    {
        UInt64 k = MurmurRead64(data);
        k *= m64;
        k ^= k >> r64;
        k *= m64;
        h ^= k;
        h *= m64;
    }

    // A 21-byte key makes two blocks and leaves 5 bytes, entering at case 5 and falling through to
    // the one multiplication in case 1.
    switch (length & 7)
    {
    case 7:
        h ^= UInt64(data[6]) << 48;
        [[fallthrough]];
    case 6:
        h ^= UInt64(data[5]) << 40;
        [[fallthrough]];
    case 5:
        h ^= UInt64(data[4]) << 32;
        [[fallthrough]];
    case 4:
        h ^= UInt64(data[3]) << 24;
        [[fallthrough]];
    case 3:
        h ^= UInt64(data[2]) << 16;
        [[fallthrough]];
    case 2:
        h ^= UInt64(data[1]) << 8;
        [[fallthrough]];
    case 1:
        h ^= UInt64(data[0]);
        h *= m64;
    }

    h ^= h >> r64;
    h *= m64;
    h ^= h >> r64;
    return h;
}

UInt64 MurmurHash64B(const void* key, int length, UInt64 seed)
{
    const UInt8* data = static_cast<const UInt8*>(key);
    UInt32 h1 = UInt32(seed) ^ UInt32(length);
    UInt32 h2 = UInt32(seed >> 32);

    for (; length >= 8; data += 8, length -= 8)
    {
        Mix(h1, MurmurRead32(data));
        Mix(h2, MurmurRead32(data + 4));
    }
    // For 15 bytes, the loop feeds one word to each half, this word goes to h1 alone and the last
    // 3 bytes go to h2.
    if (length >= 4)
    {
        Mix(h1, MurmurRead32(data));
        data += 4;
        length -= 4;
    }
    if (length > 0)
    {
        h2 ^= Tail(data, length);
        h2 *= m;
    }

    // Until here each half has seen only its own words; these alternating steps make each depend
    // on the other, so their order matters.
    h1 ^= h2 >> 18;
    h1 *= m;
    h2 ^= h1 >> 22;
    h2 *= m;
    h1 ^= h2 >> 17;
    h1 *= m;
    h2 ^= h1 >> 19;
    h2 *= m;
    return (UInt64(h1) << 32) | h2;
}
