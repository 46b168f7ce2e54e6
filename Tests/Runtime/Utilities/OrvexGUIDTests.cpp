#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/OrvexGUID.h"

#include "PlatformDependent/Linux/Uuid/Uuid.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

TEST(OrvexGUID, TextFormWritesEachWordLeastSignificantDigitFirst)
{
    struct Case
    {
        OrvexGUID guid;
        const char* text;
    };
    const Case cases[] = {
        {OrvexGUID(0x12345678, 0x9ABCDEF0, 0, 1), "876543210fedcba90000000010000000"},
        {OrvexGUID(), "00000000000000000000000000000000"},
        {OrvexGUID(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF), "ffffffffffffffffffffffffffffffff"},
        {OrvexGUID(0x10, 0, 0, 0), "01000000000000000000000000000000"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.text, GUIDToString(c.guid));
        EXPECT_EQ(c.guid, StringToGUID(c.text));
        EXPECT_EQ(c.guid, StringToGUID(c.text, strlen(c.text)));
    }
}

TEST(OrvexGUID, ParseRefusesMalformedText)
{
    const std::string good = "876543210fedcba90000000010000000";
    std::string high = good;
    high[5] = char(0xE9);
    const std::string cases[] = {
        "876543210FEDCBA90000000010000000", // upper case
        "876543210fedcbA90000000010000000", // one upper-case letter
        high,                               // a byte of 0x80 or above
        good.substr(0, 31),                 // too short
        good + "0",                         // too long
        "876543210fedcba9000000001000000g",
        "876543210fedcba9-000000010000000",
        std::string("876543210fedcba9\0"
                    "00000010000000",
                    32),
        "",
    };
    for (const std::string& text : cases)
        EXPECT_EQ(OrvexGUID(), StringToGUID(text)) << text;
    EXPECT_EQ(OrvexGUID(), StringToGUID(nullptr, 32));
}

TEST(OrvexGUID, NewGUIDsAreRandomAndRoundTrip)
{
    std::set<std::string> texts;
    for (int i = 0; i < 200; ++i)
    {
        OrvexGUID guid;
        guid.Init();
        EXPECT_NE(OrvexGUID(), guid);
        const std::string text = GUIDToString(guid);
        EXPECT_EQ(guid, StringToGUID(text));
        texts.insert(text);
    }
    EXPECT_EQ(200u, texts.size());
}

TEST(OrvexGUID, PlatformUUIDIsVersion4)
{
    UInt8 a[16], b[16];
    ASSERT_TRUE(PlatformCreateUUID(a));
    ASSERT_TRUE(PlatformCreateUUID(b));
    EXPECT_NE(0, memcmp(a, b, 16));
    EXPECT_EQ(0x40, a[6] & 0xF0);
    EXPECT_EQ(0x80, a[8] & 0xC0);
}

TEST(OrvexGUID, WordOrderAndTextOrderDiffer)
{
    const OrvexGUID small(0x01, 0, 0, 0); // text "10000000..."
    const OrvexGUID large(0x10, 0, 0, 0); // text "01000000..."
    EXPECT_TRUE(small < large);
    EXPECT_FALSE(large < small);
    EXPECT_TRUE(CompareGUIDStringLess(large, small));
    EXPECT_FALSE(CompareGUIDStringLess(small, large));
    EXPECT_FALSE(small < small);
    EXPECT_FALSE(CompareGUIDStringLess(small, small));
    // Later words decide only on a tie.
    EXPECT_TRUE(OrvexGUID(1, 0, 0, 5) < OrvexGUID(1, 0, 1, 0));
    EXPECT_TRUE(OrvexGUID(0, 0, 0, 0xFFFFFFFF) < OrvexGUID(1, 0, 0, 0));
}

TEST(Hash128, BytesAndPacking)
{
    const Hash128 ab("ab", 2);
    EXPECT_EQ(0x61, ab.hashData.bytes[0]);
    EXPECT_EQ(0x62, ab.hashData.bytes[1]);
    for (int i = 2; i < 16; ++i)
        EXPECT_EQ(0, ab.hashData.bytes[i]);
    EXPECT_EQ(0x00006261u, ab.PackToUInt32());

    Hash128 h("0123456789abcdefXYZ", 19); // only 16 bytes taken
    EXPECT_EQ('f', h.hashData.bytes[15]);
    h.Set(reinterpret_cast<const UInt8*>("zz"), 2);
    EXPECT_EQ('z', h.hashData.bytes[1]);
    EXPECT_EQ('2', h.hashData.bytes[2]); // the others keep their values
    h.Reset();
    EXPECT_EQ(Hash128(), h);
}

TEST(Hash128, TextFormHighNibbleFirst)
{
    Hash128 h;
    for (int i = 0; i < 16; ++i)
        h.hashData.bytes[i] = UInt8((i << 4) | (15 - i));
    const std::string text = Hash128ToString(h);
    EXPECT_EQ("0f1e2d3c4b5a69788796a5b4c3d2e1f0", text);
    EXPECT_EQ(h, StringToHash128(text));
    EXPECT_EQ(h, StringToHash128("0F1E2D3C4B5A69788796A5B4C3D2E1F0"));

    // A GUID over the same 16 bytes writes the two digits of every byte the other way round.
    OrvexGUID guid;
    memcpy(guid.data, h.hashData.bytes, 16);
    EXPECT_EQ("f0e1d2c3b4a5968778695a4b3c2d1e0f", GUIDToString(guid));
}

TEST(Hash128, ParseIsForgiving)
{
    struct Case
    {
        std::string text;
        std::string bytesAsText; // Hash128ToString of the result
    };
    const Case cases[] = {
        {"zz" + std::string(30, '0'), std::string(32, '0')}, // bad digits count as 0
        {"a", std::string(32, '0')},                         // fewer than two characters
        {"", std::string(32, '0')},
        {"abc", "ab" + std::string(30, '0')}, // odd last character ignored
        {"1g2x", "1020" + std::string(28, '0')},
        {std::string(32, 'f') + "12", std::string(32, 'f')}, // past 32 characters ignored
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bytesAsText, Hash128ToString(StringToHash128(c.text))) << c.text;
}

TEST(Hash128, OrderIsByUnsignedWords)
{
    Hash128 a, b;
    a.hashData.u64[0] = 1;
    b.hashData.u64[0] = 0x8000000000000000ull;
    EXPECT_TRUE(a < b);
    b = a;
    EXPECT_FALSE(a < b);
    b.hashData.u64[1] = 1;
    EXPECT_TRUE(a < b);
    EXPECT_NE(a, b);
}

// Both in one record, the GUID first.
struct GuidAndHash
{
    OrvexGUID* guid;
    Hash128* hash;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        guid->Transfer(transfer);
        hash->Transfer(transfer);
    }
};

// A GUID is stored as four words (swapped with the file's byte order), a hash as sixteen bytes
// (never swapped); both read back unchanged.
TEST(OrvexGUID, GUIDAndHashTransferAsWordsAndBytes)
{
    OrvexGUID guid(0x12345678, 0x9ABCDEF0, 0, 1);
    Hash128 hash("0123456789abcdef", 16);

    GuidAndHash written = {&guid, &hash};
    const dynamic_array<UInt8> plain = WriteStreamed<false>(written);
    const dynamic_array<UInt8> swapped = WriteStreamed<true>(written);
    ASSERT_EQ(32u, plain.size());
    ASSERT_EQ(32u, swapped.size());
    EXPECT_EQ(0x78, plain[0]);
    EXPECT_EQ(0x12, swapped[0]);
    EXPECT_EQ(0, memcmp(plain.data() + 16, "0123456789abcdef", 16));
    EXPECT_EQ(0, memcmp(swapped.data() + 16, "0123456789abcdef", 16));

    OrvexGUID readGuid;
    Hash128 readHash;
    GuidAndHash read = {&readGuid, &readHash};
    ASSERT_EQ(32u, ReadStreamed<true>(read, swapped).end);
    EXPECT_EQ(guid, readGuid);
    EXPECT_EQ(hash, readHash);
}
