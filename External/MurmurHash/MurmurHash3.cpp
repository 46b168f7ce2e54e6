/*
 * Computes 32-bit and 128-bit hashes by scrambling each input word before it enters a lane of the
 * state, then rotating and stepping that lane. Leftover bytes are scrambled with the same
 * constants as a full word of their lane but skip the rotate and step. The length is mixed in
 * next, and FMix32 or FMix64 finishes each lane. The 128-bit forms also add the lanes together
 * before and after that finish, so that each output word depends on the whole key.
 */
#include "External/MurmurHash/MurmurHash3.h"

#include "External/MurmurHash/MurmurHashRead.h"

#include <cstring>

namespace
{
// Each step can be undone (a shift folded in by xor, or an odd multiplier), so two different
// inputs never give the same output. Zero stays zero.
inline UInt32 FMix32(UInt32 h)
{
    h ^= h >> 16;
    h *= 0x85EBCA6B;
    h ^= h >> 13;
    h *= 0xC2B2AE35;
    h ^= h >> 16;
    return h;
}

inline UInt64 FMix64(UInt64 k)
{
    k ^= k >> 33;
    k *= 0xFF51AFD7ED558CCDull;
    k ^= k >> 33;
    k *= 0xC4CEB9FE1A85EC53ull;
    k ^= k >> 33;
    return k;
}

// k * ca, rotated by r, * cb.
inline UInt32 Scramble32(UInt32 k, UInt32 ca, int r, UInt32 cb)
{
    return MurmurRotl32(k * ca, r) * cb;
}

inline UInt64 Scramble64(UInt64 k, UInt64 ca, int r, UInt64 cb)
{
    return MurmurRotl64(k * ca, r) * cb;
}

// The tail bytes [from, to) as a little-endian word.
inline UInt64 TailWord(const UInt8* tail, int from, int to)
{
    UInt64 k = 0;
    // Goes from the highest byte down so that tail[from] ends up lowest: bytes 0x11, 0x22 give
    // 0x2211.
    for (int i = to - 1; i >= from; --i)
        k = (k << 8) | tail[i];
    return k;
}
} // namespace

void MurmurHash3_x86_32(const void* key, int length, UInt32 seed, void* out)
{
    const UInt32 c1 = 0xCC9E2D51;
    const UInt32 c2 = 0x1B873593;
    const UInt8* data = static_cast<const UInt8*>(key);
    const int blocks = length > 0 ? length / 4 : 0;
    UInt32 h1 = seed;

    for (int i = 0; i < blocks; ++i)
    {
        h1 ^= Scramble32(MurmurRead32(data + i * 4), c1, 15, c2);
        h1 = MurmurRotl32(h1, 13);
        h1 = h1 * 5 + 0xE6546B64;
    }

    const int tail = length & 3;
    if (tail)
        h1 ^= Scramble32(UInt32(TailWord(data + blocks * 4, 0, tail)), c1, 15, c2);

    // A tail of zero bytes scrambles to zero and leaves h1 as it was, so only the length separates
    // such a key from the shorter one without them.
    h1 ^= UInt32(length);
    h1 = FMix32(h1);
    // Copying bytes lets out have any alignment.
    memcpy(out, &h1, sizeof(h1));
}

void MurmurHash3_x86_128(const void* key, int length, UInt32 seed, void* out)
{
    const UInt32 c1 = 0x239B961B;
    const UInt32 c2 = 0xAB0E9789;
    const UInt32 c3 = 0x38B34AE5;
    const UInt32 c4 = 0xA1E38B93;
    const UInt8* data = static_cast<const UInt8*>(key);
    const int blocks = length > 0 ? length / 16 : 0;
    UInt32 h1 = seed, h2 = seed, h3 = seed, h4 = seed;

    for (int i = 0; i < blocks; ++i)
    {
        const UInt8* block = data + i * 16;
        h1 ^= Scramble32(MurmurRead32(block + 0), c1, 15, c2);
        h1 = MurmurRotl32(h1, 19);
        // h2 still holds its value from the previous block here, whereas h4 further down adds the
        // h1 already updated in this block. Reordering the lanes would change the hash.
        h1 += h2;
        h1 = h1 * 5 + 0x561CCD1B;
        h2 ^= Scramble32(MurmurRead32(block + 4), c2, 16, c3);
        h2 = MurmurRotl32(h2, 17);
        h2 += h3;
        h2 = h2 * 5 + 0x0BCAA747;
        h3 ^= Scramble32(MurmurRead32(block + 8), c3, 17, c4);
        h3 = MurmurRotl32(h3, 15);
        h3 += h4;
        h3 = h3 * 5 + 0x96CD1C35;
        h4 ^= Scramble32(MurmurRead32(block + 12), c4, 18, c1);
        h4 = MurmurRotl32(h4, 13);
        h4 += h1;
        h4 = h4 * 5 + 0x32AC3B17;
    }

    // The tail's words are mixed in from the last to the first, as the published code falls through.
    const UInt8* tail = data + blocks * 16;
    // With 10 bytes left, h3 takes bytes 8 and 9, h2 takes 4 to 7, h1 takes 0 to 3, and h4 is left
    // alone.
    const int rest = length & 15;
    if (rest > 12)
        h4 ^= Scramble32(UInt32(TailWord(tail, 12, rest)), c4, 18, c1);
    if (rest > 8)
        h3 ^= Scramble32(UInt32(TailWord(tail, 8, rest < 12 ? rest : 12)), c3, 17, c4);
    if (rest > 4)
        h2 ^= Scramble32(UInt32(TailWord(tail, 4, rest < 8 ? rest : 8)), c2, 16, c3);
    if (rest > 0)
        h1 ^= Scramble32(UInt32(TailWord(tail, 0, rest < 4 ? rest : 4)), c1, 15, c2);

    const UInt32 l = UInt32(length);
    h1 ^= l;
    h2 ^= l;
    h3 ^= l;
    h4 ^= l;
    // h1 must gather the other three first; adding it back then gives every lane a share of all
    // four.
    h1 += h2 + h3 + h4;
    h2 += h1;
    h3 += h1;
    h4 += h1;
    h1 = FMix32(h1);
    h2 = FMix32(h2);
    h3 = FMix32(h3);
    h4 = FMix32(h4);
    h1 += h2 + h3 + h4;
    h2 += h1;
    h3 += h1;
    h4 += h1;

    const UInt32 result[4] = {h1, h2, h3, h4};
    memcpy(out, result, sizeof(result));
}

void MurmurHash3_x64_128(const void* key, int length, UInt32 seed, void* out)
{
    const UInt64 c1 = 0x87C37B91114253D5ull;
    const UInt64 c2 = 0x4CF5AD432745937Full;
    const UInt8* data = static_cast<const UInt8*>(key);
    const int blocks = length > 0 ? length / 16 : 0;
    // The 32-bit seed is zero-extended and starts both lanes.
    UInt64 h1 = seed, h2 = seed;

    for (int i = 0; i < blocks; ++i)
    {
        const UInt8* block = data + i * 16;
        h1 ^= Scramble64(MurmurRead64(block), c1, 31, c2);
        h1 = MurmurRotl64(h1, 27);
        h1 += h2;
        h1 = h1 * 5 + 0x52DCE729;
        h2 ^= Scramble64(MurmurRead64(block + 8), c2, 33, c1);
        h2 = MurmurRotl64(h2, 31);
        h2 += h1;
        h2 = h2 * 5 + 0x38495AB5;
    }

    const UInt8* tail = data + blocks * 16;
    const int rest = length & 15;
    // With 11 bytes left, bytes 8 to 10 go to h2 and the first eight to h1.
    if (rest > 8)
        h2 ^= Scramble64(TailWord(tail, 8, rest), c2, 33, c1);
    if (rest > 0)
        h1 ^= Scramble64(TailWord(tail, 0, rest < 8 ? rest : 8), c1, 31, c2);

    // The published code widens the int length before mixing it in.
    const UInt64 l = UInt64(SInt64(length));
    h1 ^= l;
    h2 ^= l;
    h1 += h2;
    // Uses the h1 just updated, so h2 becomes the old h1 plus twice the old h2.
    h2 += h1;
    h1 = FMix64(h1);
    h2 = FMix64(h2);
    h1 += h2;
    h2 += h1;

    const UInt64 result[2] = {h1, h2};
    memcpy(out, result, sizeof(result));
}
