/*
 * Computes 128-bit hashes, either in one call or from input fed in pieces. Hash128 sends messages
 * under 192 bytes to Short, which works on four words. Longer ones go through a twelve-word state,
 * with Mix for each whole 96-byte block and End for the padded rest. The incremental form runs
 * Init, then Update any number of times, then Final, and holds back input until the choice between
 * the two paths is certain. Words are read in native byte order, so results differ between
 * little-endian and big-endian machines.
 */
#include "Runtime/Utilities/SpookyHash.h"

#include <cstring>

namespace
{
// k must lie between 1 and 63, since a shift by 64 is undefined. The constants used here all do.
inline UInt64 Rot64(UInt64 x, int k)
{
    return (x << k) | (x >> (64 - k));
}

// Copying through memcpy permits a p of any alignment, which a cast to UInt64* would not.
inline UInt64 Read64(const UInt8* p)
{
    UInt64 v;
    memcpy(&v, p, sizeof(v));
    return v;
}

inline UInt32 Read32(const UInt8* p)
{
    UInt32 v;
    memcpy(&v, p, sizeof(v));
    return v;
}

// One round per line, as the algorithm is usually written.
// clang-format off
inline void EndPartial(UInt64& h0, UInt64& h1, UInt64& h2, UInt64& h3, UInt64& h4, UInt64& h5, UInt64& h6,
                       UInt64& h7, UInt64& h8, UInt64& h9, UInt64& h10, UInt64& h11)
{
    // Each line adds one word to its neighbour, folds the sum into the next word and rotates, with
    // indices wrapping after h11. The lines depend on each other's results and cannot be
    // reordered.
    h11 += h1; h2 ^= h11; h1 = Rot64(h1, 44);
    h0 += h2; h3 ^= h0; h2 = Rot64(h2, 15);
    h1 += h3; h4 ^= h1; h3 = Rot64(h3, 34);
    h2 += h4; h5 ^= h2; h4 = Rot64(h4, 21);
    h3 += h5; h6 ^= h3; h5 = Rot64(h5, 38);
    h4 += h6; h7 ^= h4; h6 = Rot64(h6, 33);
    h5 += h7; h8 ^= h5; h7 = Rot64(h7, 10);
    h6 += h8; h9 ^= h6; h8 = Rot64(h8, 13);
    h7 += h9; h10 ^= h7; h9 = Rot64(h9, 38);
    h8 += h10; h11 ^= h8; h10 = Rot64(h10, 53);
    h9 += h11; h0 ^= h9; h11 = Rot64(h11, 42);
    h10 += h0; h1 ^= h10; h0 = Rot64(h0, 54);
}

// Adds the last block to the state and then stirs it without further input. Three passes spread
// those words towards h0 and h1, the two that callers return.
inline void End(const UInt64* data, UInt64& h0, UInt64& h1, UInt64& h2, UInt64& h3, UInt64& h4, UInt64& h5,
                UInt64& h6, UInt64& h7, UInt64& h8, UInt64& h9, UInt64& h10, UInt64& h11)
{
    h0 += data[0]; h1 += data[1]; h2 += data[2]; h3 += data[3];
    h4 += data[4]; h5 += data[5]; h6 += data[6]; h7 += data[7];
    h8 += data[8]; h9 += data[9]; h10 += data[10]; h11 += data[11];
    EndPartial(h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11);
    EndPartial(h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11);
    EndPartial(h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11);
}

// Stirs the four-word state between pieces of input. Callers add 16 bytes to c and d before it
// and, in a full group, 16 more to a and b after it. The next ShortMix or ShortEnd takes those up.
inline void ShortMix(UInt64& h0, UInt64& h1, UInt64& h2, UInt64& h3)
{
    h2 = Rot64(h2, 50); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 52); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 30); h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 41); h1 += h2; h3 ^= h1;
    h2 = Rot64(h2, 54); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 48); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 38); h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 37); h1 += h2; h3 ^= h1;
    h2 = Rot64(h2, 62); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 34); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 5); h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 36); h1 += h2; h3 ^= h1;
}

// The closing stir of the short path, run once per message after the tail and the length have been
// added. The result is read from h0 and h1.
inline void ShortEnd(UInt64& h0, UInt64& h1, UInt64& h2, UInt64& h3)
{
    h3 ^= h2; h2 = Rot64(h2, 15); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 52); h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 26); h1 += h0;
    h2 ^= h1; h1 = Rot64(h1, 51); h2 += h1;
    h3 ^= h2; h2 = Rot64(h2, 28); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 9); h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 47); h1 += h0;
    h2 ^= h1; h1 = Rot64(h1, 54); h2 += h1;
    h3 ^= h2; h2 = Rot64(h2, 32); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 25); h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 63); h1 += h0;
}
// clang-format on
} // namespace

// clang-format off
void SpookyHash::Mix(const UInt64* data, UInt64& s0, UInt64& s1, UInt64& s2, UInt64& s3, UInt64& s4, UInt64& s5,
                     UInt64& s6, UInt64& s7, UInt64& s8, UInt64& s9, UInt64& s10, UInt64& s11)
{
    // Each line takes in one data word and passes its effect to neighbouring words, with indices
    // wrapping at twelve. The last words of a block are only lightly mixed on return and rely on
    // the next Mix or on End.
    s0 += data[0]; s2 ^= s10; s11 ^= s0; s0 = Rot64(s0, 11); s11 += s1;
    s1 += data[1]; s3 ^= s11; s0 ^= s1; s1 = Rot64(s1, 32); s0 += s2;
    s2 += data[2]; s4 ^= s0; s1 ^= s2; s2 = Rot64(s2, 43); s1 += s3;
    s3 += data[3]; s5 ^= s1; s2 ^= s3; s3 = Rot64(s3, 31); s2 += s4;
    s4 += data[4]; s6 ^= s2; s3 ^= s4; s4 = Rot64(s4, 17); s3 += s5;
    s5 += data[5]; s7 ^= s3; s4 ^= s5; s5 = Rot64(s5, 28); s4 += s6;
    s6 += data[6]; s8 ^= s4; s5 ^= s6; s6 = Rot64(s6, 39); s5 += s7;
    s7 += data[7]; s9 ^= s5; s6 ^= s7; s7 = Rot64(s7, 57); s6 += s8;
    s8 += data[8]; s10 ^= s6; s7 ^= s8; s8 = Rot64(s8, 55); s7 += s9;
    s9 += data[9]; s11 ^= s7; s8 ^= s9; s9 = Rot64(s9, 54); s8 += s10;
    s10 += data[10]; s0 ^= s8; s9 ^= s10; s10 = Rot64(s10, 22); s9 += s11;
    s11 += data[11]; s1 ^= s9; s10 ^= s11; s11 = Rot64(s11, 46); s10 += s0;
}
// clang-format on

void SpookyHash::Short(const void* message, size_t length, UInt64* hash1, UInt64* hash2)
{
    const UInt8* p = static_cast<const UInt8*>(message);
    // For 50 bytes this is 18: one 32-byte group is consumed, then the half group takes 16, and 2
    // bytes are left for the switch.
    size_t remainder = length % 32;
    UInt64 a = *hash1;
    UInt64 b = *hash2;
    UInt64 c = kConst;
    UInt64 d = kConst;

    if (length > 15)
    {
        // Every complete 32-byte group, then a 16-byte half group.
        const UInt8* end = p + (length / 32) * 32;
        for (; p < end; p += 32)
        {
            c += Read64(p);
            d += Read64(p + 8);
            ShortMix(a, b, c, d);
            a += Read64(p + 16);
            b += Read64(p + 24);
        }
        if (remainder >= 16)
        {
            c += Read64(p);
            d += Read64(p + 8);
            ShortMix(a, b, c, d);
            p += 16;
            remainder -= 16;
        }
    }

    // The last 0..15 bytes and the length.
    d += UInt64(length) << 56;
    // Each case adds its highest byte and falls through to the lower ones until a case can read a
    // whole word. Bytes 0 to 7 go into c and bytes 8 to 14 into d. The top byte of d is thus free
    // for the length, which fits because it stays below 192.
    switch (remainder)
    {
    case 15:
        d += UInt64(p[14]) << 48;
        [[fallthrough]];
    case 14:
        d += UInt64(p[13]) << 40;
        [[fallthrough]];
    case 13:
        d += UInt64(p[12]) << 32;
        [[fallthrough]];
    case 12:
        // Covers bytes 8 to 11 in one read, below the bytes that cases 13 to 15 have placed from
        // bit 32 up.
        d += Read32(p + 8);
        c += Read64(p);
        break;
    case 11:
        d += UInt64(p[10]) << 16;
        [[fallthrough]];
    case 10:
        d += UInt64(p[9]) << 8;
        [[fallthrough]];
    case 9:
        d += UInt64(p[8]);
        [[fallthrough]];
    case 8:
        c += Read64(p);
        break;
    case 7:
        c += UInt64(p[6]) << 48;
        [[fallthrough]];
    case 6:
        c += UInt64(p[5]) << 40;
        [[fallthrough]];
    case 5:
        c += UInt64(p[4]) << 32;
        [[fallthrough]];
    case 4:
        c += Read32(p);
        break;
    case 3:
        c += UInt64(p[2]) << 16;
        [[fallthrough]];
    case 2:
        c += UInt64(p[1]) << 8;
        [[fallthrough]];
    case 1:
        c += UInt64(p[0]);
        break;
    case 0:
        // With no tail bytes, the constant is added to both words instead.
        c += kConst;
        d += kConst;
    }
    ShortEnd(a, b, c, d);
    *hash1 = a;
    *hash2 = b;
}

// A 4-byte message never reaches ShortMix in Short, so one ShortEnd per word is the whole
// computation. a and b run through both calls, which makes the first result the seeds of the
// second.
void SpookyHash::HashTwoWords(UInt32 first, UInt32 second, UInt64* hash1, UInt64* hash2)
{
    // Short's 4-byte path twice: the length in d's top byte, the word in c. The second call's c
    // and d are known up front, so its first steps overlap the first call.
    const UInt64 length = UInt64(4) << 56;
    UInt64 a = *hash1, b = *hash2, c = kConst + first, d = kConst + length;
    ShortEnd(a, b, c, d);
    UInt64 c2 = kConst + second, d2 = kConst + length;
    ShortEnd(a, b, c2, d2);
    *hash1 = a;
    *hash2 = b;
}

void SpookyHash::Hash128(const void* message, size_t length, UInt64* hash1, UInt64* hash2)
{
    // Exactly 192 bytes already take the long path. Update and Final test against the same limit,
    // and both forms agree only while that holds.
    if (length < kBufSize)
    {
        Short(message, length, hash1, hash2);
        return;
    }

    UInt64 h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11;
    // The two seeds and the constant repeat every three words. Update has to fill the state in the
    // same pattern.
    h0 = h3 = h6 = h9 = *hash1;
    h1 = h4 = h7 = h10 = *hash2;
    h2 = h5 = h8 = h11 = kConst;

    const UInt8* p = static_cast<const UInt8*>(message);
    const UInt8* end = p + (length / kBlockSize) * kBlockSize;
    UInt64 buf[kNumVars];
    for (; p < end; p += kBlockSize)
    {
        // The copy gives Mix aligned words whatever the alignment of message.
        memcpy(buf, p, kBlockSize);
        Mix(buf, h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11);
    }

    // The last partial block, padded with zeros and ending in its length.
    const size_t remainder = length - size_t(end - static_cast<const UInt8*>(message));
    memcpy(buf, end, remainder);
    memset(reinterpret_cast<UInt8*>(buf) + remainder, 0, kBlockSize - remainder);
    // The remainder is at most 95, so the last byte is free to hold it. For 200 bytes, two blocks
    // are mixed, 8 bytes are copied and byte 95 becomes 8. A length divisible by 96 ends in a
    // block of zeros.
    reinterpret_cast<UInt8*>(buf)[kBlockSize - 1] = UInt8(remainder);

    End(buf, h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11);
    *hash1 = h0;
    *hash2 = h1;
}

// Has to run before the first Update and starts a new message on a used object. Only two state
// words are set: the other ten are filled when Update first mixes.
void SpookyHash::Init(UInt64 seed1, UInt64 seed2)
{
    m_Length = 0;
    m_Remainder = 0;
    m_State[0] = seed1;
    m_State[1] = seed2;
}

void SpookyHash::Update(const void* message, size_t length)
{
    const size_t newLength = length + m_Remainder;

    // Too short to mix: keep it for later.
    if (newLength < kBufSize)
    {
        // Nothing is mixed while fewer than 192 bytes are held, so up to that total m_Data
        // contains the entire message, as Final's short path requires.
        memcpy(reinterpret_cast<UInt8*>(m_Data) + m_Remainder, message, length);
        m_Length += length;
        // At most 191 here, which fits in the single byte.
        m_Remainder = UInt8(newLength);
        return;
    }

    UInt64 h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11;
    // m_Length still excludes this call's bytes. Below 192 nothing has been mixed yet and m_State
    // holds just the seeds, so the test must come before the addition further down.
    if (m_Length < kBufSize)
    {
        h0 = h3 = h6 = h9 = m_State[0];
        h1 = h4 = h7 = h10 = m_State[1];
        h2 = h5 = h8 = h11 = kConst;
    }
    else
    {
        h0 = m_State[0];
        h1 = m_State[1];
        h2 = m_State[2];
        h3 = m_State[3];
        h4 = m_State[4];
        h5 = m_State[5];
        h6 = m_State[6];
        h7 = m_State[7];
        h8 = m_State[8];
        h9 = m_State[9];
        h10 = m_State[10];
        h11 = m_State[11];
    }
    m_Length += length;

    const UInt8* p = static_cast<const UInt8*>(message);
    // Complete the held bytes to two blocks and mix them first.
    if (m_Remainder)
    {
        // newLength is at least 192, so message has enough bytes to fill the buffer. With 150 held
        // and 100 arriving, 42 complete it, both blocks are mixed and 58 bytes remain.
        const size_t prefix = kBufSize - m_Remainder;
        memcpy(reinterpret_cast<UInt8*>(m_Data) + m_Remainder, p, prefix);
        Mix(m_Data, h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11);
        Mix(m_Data + kNumVars, h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11);
        p += prefix;
        length -= prefix;
    }

    const UInt8* end = p + (length / kBlockSize) * kBlockSize;
    const size_t remainder = length - size_t(end - p);
    UInt64 buf[kNumVars];
    for (; p < end; p += kBlockSize)
    {
        memcpy(buf, p, kBlockSize);
        Mix(buf, h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11);
    }

    m_Remainder = UInt8(remainder);
    // Less than one block is left, and it goes to the start of m_Data because everything held
    // earlier has been mixed.
    memcpy(m_Data, end, remainder);

    m_State[0] = h0;
    m_State[1] = h1;
    m_State[2] = h2;
    m_State[3] = h3;
    m_State[4] = h4;
    m_State[5] = h5;
    m_State[6] = h6;
    m_State[7] = h7;
    m_State[8] = h8;
    m_State[9] = h9;
    m_State[10] = h10;
    m_State[11] = h11;
}

void SpookyHash::Final(UInt64* hash1, UInt64* hash2)
{
    if (m_Length < kBufSize)
    {
        *hash1 = m_State[0];
        *hash2 = m_State[1];
        // The seeds are still in the first two state words, so this is the same call that Hash128
        // makes for a short message.
        Short(m_Data, m_Length, hash1, hash2);
        return;
    }

    UInt64* data = m_Data;
    size_t remainder = m_Remainder;
    // Works on copies, so the stored state is not advanced by the closing steps.
    UInt64 h0 = m_State[0], h1 = m_State[1], h2 = m_State[2], h3 = m_State[3];
    UInt64 h4 = m_State[4], h5 = m_State[5], h6 = m_State[6], h7 = m_State[7];
    UInt64 h8 = m_State[8], h9 = m_State[9], h10 = m_State[10], h11 = m_State[11];

    // The held bytes may fill one whole block and part of the next.
    if (remainder >= kBlockSize)
    {
        Mix(data, h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11);
        data += kNumVars;
        // Later short updates can raise the held bytes to 191. With 150 held, one block is mixed
        // and 54 bytes go into the padded one.
        remainder -= kBlockSize;
    }

    // The padding is written in m_Data itself, but only behind the held bytes, in the same layout
    // as Hash128's last block.
    memset(reinterpret_cast<UInt8*>(data) + remainder, 0, kBlockSize - remainder);
    reinterpret_cast<UInt8*>(data)[kBlockSize - 1] = UInt8(remainder);
    End(data, h0, h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11);
    *hash1 = h0;
    *hash2 = h1;
}
