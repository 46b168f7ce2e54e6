/*
 * Checks the CRC, FNV and Spooky hash functions against fixed results and against second
 * implementations written in the test itself. The CRC is a state carried from CRCBegin through a
 * chain of CRCFeed calls to CRCDone, while Hash128 takes its two seeds in the same variables that
 * receive the result, so the tests set those anew before each independent call. Spooky is run on
 * both sides of 192 bytes, where the algorithm changes, in one call, in pieces and against a plain
 * reference.
 */
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/HashFunctions.h"
#include "Runtime/Utilities/SpookyHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
UInt32 CRC(const std::string& s)
{
    // The length comes from size(), not from a terminating zero, so the case of 32 zero bytes is
    // hashed in full.
    return CRCDone(CRCFeed(CRCBegin(), reinterpret_cast<const UInt8*>(s.data()), s.size()));
}

// Standard FNV-1a, for the difference the engine's signed widening makes.
UInt32 StandardFNV1aWithAvalanche(const char* text)
{
    UInt32 h = 0x811C9DC5;
    // Bytes are read unsigned: 0xE9 enters the xor as 0x000000E9. Widened from a signed char it
    // would be 0xFFFFFFE9 and flip the upper 24 bits too, which gives another hash.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        h = (h ^ *p) * 16777619u;
    h += h << 13;
    h ^= h >> 7;
    h += h << 3;
    h ^= h >> 17;
    h += h << 5;
    return h;
}
} // namespace

TEST(CRC32, PublishedValues)
{
    struct Case
    {
        std::string data;
        UInt32 crc;
    };
    const Case cases[] = {
        {"", 0x00000000},
        {"123456789", 0xCBF43926},
        {"a", 0xE8B7BE43},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339},
        {std::string(32, '\0'), 0x190A55AD},
        {std::string(32, '\xFF'), 0xFF6CAB0B},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.crc, CRC(c.data)) << c.data;
}

// A CRC fed as 4, 0 and 5 bytes must equal that of the whole nine. The empty feed must leave the
// state as it was, and CRCDone comes once, after the last piece.
TEST(CRC32, PiecesFeedLikeTheWhole)
{
    const UInt8* text = reinterpret_cast<const UInt8*>("123456789");
    UInt32 crc = CRCBegin();
    crc = CRCFeed(crc, text, 4);
    crc = CRCFeed(crc, text + 4, 0);
    crc = CRCFeed(crc, text + 4, 5);
    EXPECT_EQ(0xCBF43926u, CRCDone(crc));
    CRCInit(); // building again changes nothing
    EXPECT_EQ(0xCBF43926u, CRC("123456789"));
}

TEST(CRC32, Reflect)
{
    // Bit 0 of 8 moves to bit 7, so 0x01 becomes 0x80. In 0x180 bit 8 lies outside the count and
    // bit 7 moves to bit 0, leaving 0x01.
    EXPECT_EQ(0x80u, CRCReflect(0x01, 8));
    EXPECT_EQ(0x01u, CRCReflect(0x180, 8)); // bits above the count are dropped
    EXPECT_EQ(0xEDB88320u, CRCReflect(0x04C11DB7, 32));
    EXPECT_EQ(0x0u, CRCReflect(0xFFFF, 0));
}

TEST(FNVHash, EngineValuesAndSignedWidening)
{
    EXPECT_EQ(0x5902879Eu, FNVHash(""));
    EXPECT_EQ(0x02062503u, FNVHash("abc"));
    EXPECT_EQ(StandardFNV1aWithAvalanche("abc"), FNVHash("abc"));
    // 0xE9 is above 0x7F, so signed and unsigned widening part here; the letters of "abc" are
    // below it and agree.
    EXPECT_NE(StandardFNV1aWithAvalanche("caf\xE9"), FNVHash("caf\xE9"));
}

namespace
{
// Jenkins's published check: seeds 0, message bytes i + 128, 32-bit result of every length.
UInt32 SpookyCheck(const UInt8* message, size_t length)
{
    UInt64 h1 = 0, h2 = 0;
    SpookyHash::Hash128(message, length, &h1, &h2);
    return UInt32(h1);
}
} // namespace

TEST(SpookyHash, PublishedShortValues)
{
    const UInt32 expected[] = {
        0x6bf50919, 0x70de1d26, 0xa2b37298, 0x35bc5fbf, 0x8223b279, 0x5bcb315e, 0x53fe88a1, 0xf9f1a233,
        0xee193982, 0x54f86f29, 0xc8772d36, 0x9ed60886, 0x5f23d1da, 0x1ed9f474, 0xf2ef0c89, 0x83ec01f9,
        0xf274736c, 0x7e9ac0df, 0xc7aed250, 0xb1015811, 0xe23470f5, 0x48ac20c4, 0xe2ab3cd5, 0x608f8363,
        0xd0639e68, 0xc4e8e7ab, 0x863c7c5b, 0x4ea63579, 0x99ae8622, 0x170c658b, 0x149ba493, 0x027bca7c,
    };
    UInt8 message[64];
    for (size_t i = 0; i < sizeof(message); ++i)
        message[i] = UInt8(i + 128);
    // The index is the message length: expected[0] is the hash of no bytes, and the 32 entries
    // reach length 31, all on the short path.
    for (size_t length = 0; length < sizeof(expected) / sizeof(expected[0]); ++length)
        EXPECT_EQ(expected[length], SpookyCheck(message, length)) << length;
}

TEST(SpookyHash, IncrementalAgreesWithOneCallOnBothPaths)
{
    // The largest length, 699, read from offset 1 ends exactly at the end of these 700 bytes.
    std::vector<UInt8> message(700);
    for (size_t i = 0; i < message.size(); ++i)
        message[i] = UInt8(i * 131 + 7);

    // Lengths around the short/long boundary (192) and the block size (96); pieces of several sizes.
    const size_t lengths[] = {0, 1, 15, 16, 31, 32, 95, 96, 190, 191, 192, 193, 287, 288, 383, 384, 400, 699};
    const size_t pieces[] = {1, 7, 96, 100, 191, 192, 700};
    for (size_t length : lengths)
    {
        UInt64 a1 = 0x0123456789ABCDEFull, a2 = 0xFEDCBA9876543210ull;
        SpookyHash::Hash128(message.data() + 1, length, &a1, &a2); // an unaligned start
        for (size_t piece : pieces)
        {
            SpookyHash state;
            state.Init(0x0123456789ABCDEFull, 0xFEDCBA9876543210ull);
            // For length 0 the loop does not run and Final follows Init directly. Otherwise min
            // trims the last piece: 193 bytes in pieces of 100 go in as 100 and 93.
            for (size_t done = 0; done < length; done += piece)
                state.Update(message.data() + 1 + done, std::min(piece, length - done));
            UInt64 b1 = 0, b2 = 0;
            state.Final(&b1, &b2);
            EXPECT_EQ(a1, b1) << length << " in pieces of " << piece;
            EXPECT_EQ(a2, b2) << length << " in pieces of " << piece;
        }
    }
}

namespace
{
// The long path (192 bytes and more) written again from the algorithm's description, apart from
// the engine's code: twelve state words; whole 96-byte blocks are mixed in; the tail is padded
// with zeros to a block whose last byte holds the tail's length, added in, and the state is
// finished by three rounds of the end mix. Step i of each mix touches the words at i, i + 1,
// i + 2, i + 10 and i + 11 (mod 12) with its own rotation.
struct ReferenceSpookyLong
{
    // k must stay within 1 to 63, since shifting a 64-bit value by 64 is undefined; both rotation
    // tables keep to that.
    static UInt64 Rotate(UInt64 x, int k) { return (x << k) | (x >> (64 - k)); }

    static void MixBlock(const UInt64* data, UInt64* s)
    {
        static const int kRotations[12] = {11, 32, 43, 31, 17, 28, 39, 57, 55, 54, 22, 46};
        for (int i = 0; i < 12; ++i)
        {
            // The steps must run in order, as they work on words that earlier steps changed. Step
            // 0 adds data[0] to s[0], xors s[10] into s[2] and s[0] into s[11], rotates s[0] by 11
            // and adds s[1] to s[11].
            s[i] += data[i];
            s[(i + 2) % 12] ^= s[(i + 10) % 12];
            s[(i + 11) % 12] ^= s[i];
            s[i] = Rotate(s[i], kRotations[i]);
            s[(i + 11) % 12] += s[(i + 1) % 12];
        }
    }

    static void EndRound(UInt64* h)
    {
        static const int kRotations[12] = {44, 15, 34, 21, 38, 33, 10, 13, 38, 53, 42, 54};
        for (int i = 0; i < 12; ++i)
        {
            h[(i + 11) % 12] += h[(i + 1) % 12];
            h[(i + 2) % 12] ^= h[(i + 11) % 12];
            h[(i + 1) % 12] = Rotate(h[(i + 1) % 12], kRotations[i]);
        }
    }

    static void Hash(const UInt8* message, size_t length, UInt64& hash1, UInt64& hash2)
    {
        UInt64 s[12];
        for (int i = 0; i < 12; ++i)
            s[i] = i % 3 == 0 ? hash1 : i % 3 == 1 ? hash2 : 0xDEADBEEFDEADBEEFull;
        UInt64 block[12];
        size_t done = 0;
        for (; done + 96 <= length; done += 96)
        {
            memcpy(block, message + done, 96);
            MixBlock(block, s);
        }
        // The loop leaves at most 95 bytes, so the last byte is free for the count. 200 bytes give
        // two blocks and a tail of 8; 192 give an all-zero tail with count 0, which is still
        // added.
        UInt8 tail[96] = {};
        memcpy(tail, message + done, length - done);
        tail[95] = UInt8(length - done);
        memcpy(block, tail, 96);
        for (int i = 0; i < 12; ++i)
            s[i] += block[i];
        for (int round = 0; round < 3; ++round)
            EndRound(s);
        hash1 = s[0];
        hash2 = s[1];
    }
};
} // namespace

TEST(SpookyHash, LongPathMatchesAnIndependentImplementation)
{
    std::vector<UInt8> message(1000);
    for (size_t i = 0; i < message.size(); ++i)
        message[i] = UInt8(i * 37 + (i >> 3));
    const size_t lengths[] = {192, 193, 200, 287, 288, 289, 383, 384, 479, 480, 575, 999};
    const UInt64 seeds[][2] = {{0, 0}, {0x0123456789ABCDEFull, 0xFEDCBA9876543210ull}};
    for (size_t length : lengths)
    {
        for (const auto& seed : seeds)
        {
            UInt64 expected1 = seed[0], expected2 = seed[1];
            ReferenceSpookyLong::Hash(message.data() + 3, length, expected1, expected2);
            UInt64 h1 = seed[0], h2 = seed[1];
            SpookyHash::Hash128(message.data() + 3, length, &h1, &h2);
            EXPECT_EQ(expected1, h1) << length << " seed " << seed[0];
            EXPECT_EQ(expected2, h2) << length << " seed " << seed[0];
        }
    }
}

TEST(SpookyHash, SeedsAndEveryByteMatter)
{
    std::vector<UInt8> message(300, 0);
    for (size_t length : {size_t(40), size_t(191), size_t(192), size_t(300)})
    {
        UInt64 h1 = 0, h2 = 0;
        SpookyHash::Hash128(message.data(), length, &h1, &h2);
        UInt64 s1 = 1, s2 = 0;
        SpookyHash::Hash128(message.data(), length, &s1, &s2);
        EXPECT_NE(h1, s1);
        // Only the last byte of the hashed range changes, the one a length cut short would miss.
        // It is put back below so that the next length starts from zeros again.
        message[length - 1] = 1;
        UInt64 c1 = 0, c2 = 0;
        SpookyHash::Hash128(message.data(), length, &c1, &c2);
        EXPECT_NE(h1, c1);
        EXPECT_NE(h2, c2);
        message[length - 1] = 0;
    }
}

TEST(SpookyHash, TwoWordsAgreeWithTwoFourByteCalls)
{
    const UInt32 words[][2] = {{0, 0}, {3, 0}, {1, 0x12345678}, {0xFFFFFFFF, 7}};
    for (const auto& pair : words)
    {
        UInt64 a1 = 0x0123456789ABCDEFull, a2 = 42;
        // The first call's result seeds the second, so HashTwoWords has to reproduce a chain of
        // two hashes.
        SpookyHash::Hash128(&pair[0], 4, &a1, &a2);
        SpookyHash::Hash128(&pair[1], 4, &a1, &a2);
        UInt64 b1 = 0x0123456789ABCDEFull, b2 = 42;
        SpookyHash::HashTwoWords(pair[0], pair[1], &b1, &b2);
        EXPECT_EQ(a1, b1) << pair[0] << ", " << pair[1];
        EXPECT_EQ(a2, b2) << pair[0] << ", " << pair[1];
    }
}
