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
    return CRCDone(CRCFeed(CRCBegin(), reinterpret_cast<const UInt8*>(s.data()), s.size()));
}

// Standard FNV-1a, for the difference the engine's signed widening makes.
UInt32 StandardFNV1aWithAvalanche(const char* text)
{
    UInt32 h = 0x811C9DC5;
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
    for (size_t length = 0; length < sizeof(expected) / sizeof(expected[0]); ++length)
        EXPECT_EQ(expected[length], SpookyCheck(message, length)) << length;
}

TEST(SpookyHash, IncrementalAgreesWithOneCallOnBothPaths)
{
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
            for (size_t done = 0; done < length; done += piece)
                state.Update(message.data() + 1 + done, std::min(piece, length - done));
            UInt64 b1 = 0, b2 = 0;
            state.Final(&b1, &b2);
            EXPECT_EQ(a1, b1) << length << " in pieces of " << piece;
            EXPECT_EQ(a2, b2) << length << " in pieces of " << piece;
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
        message[length - 1] = 1;
        UInt64 c1 = 0, c2 = 0;
        SpookyHash::Hash128(message.data(), length, &c1, &c2);
        EXPECT_NE(h1, c1);
        EXPECT_NE(h2, c2);
        message[length - 1] = 0;
    }
}
