#include "RakNet/Sources/StringCompressor.h"

#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/RakString.h"
#include "RakNet/Sources/StringTable.h"

#include <gtest/gtest.h>

#include <string>

using namespace RakNet;

namespace
{
std::string CompressorHex(const BitStream& stream)
{
    char text[256];
    stream.PrintHex(text, sizeof(text));
    std::string out(text);
    if (!out.empty())
        out.pop_back();
    return out;
}

struct StringCompressorTests : public ::testing::Test
{
    void SetUp() override { StringCompressor::AddReference(); }
    void TearDown() override { StringCompressor::RemoveReference(); }
    StringCompressor& compressor() { return *StringCompressor::Instance(); }
};
} // namespace

TEST_F(StringCompressorTests, TextsHaveTheirExactBits)
{
    struct Case
    {
        const char* text;
        int maxChars;
        const char* hex;
        unsigned bits;
    };
    const Case cases[] = {
        {"a", 0, "00 00 00 04 32 80", 41},
        {"hello", 0, "00 00 00 0c 60 4a 50 80", 57},
        {"", 0, "f0", 8},
        {nullptr, 0, "f0", 8},
    };
    for (const Case& c : cases)
    {
        BitStream stream;
        compressor().EncodeString(c.text, c.maxChars, &stream, 0);
        EXPECT_EQ(CompressorHex(stream), c.hex) << (c.text != nullptr ? c.text : "null");
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), c.bits);
        char out[16] = "x";
        EXPECT_TRUE(compressor().DecodeString(out, sizeof(out), &stream, 0));
        EXPECT_STREQ(out, c.text != nullptr ? c.text : "");
        EXPECT_EQ(stream.GetReadOffset(), c.bits);
    }
    // A maximum of four codes "hel".
    BitStream limited;
    compressor().EncodeString("hello", 4, &limited, 0);
    char out[8];
    EXPECT_TRUE(compressor().DecodeString(out, 8, &limited, 0));
    EXPECT_STREQ(out, "hel");
}

TEST_F(StringCompressorTests, DecodingCutsLongTextsAndRefusesShortStreamsAndUnknownLanguages)
{
    BitStream stream;
    compressor().EncodeString("hello", 0, &stream, 0);
    char out[4];
    EXPECT_TRUE(compressor().DecodeString(out, 4, &stream, 0));
    EXPECT_STREQ(out, "hel");
    EXPECT_EQ(stream.GetReadOffset(), 57u);

    BitStream truncated;
    truncated.WriteCompressed((unsigned int)64);
    truncated.Write((unsigned char)0xAA);
    char cut[8] = "x";
    EXPECT_FALSE(compressor().DecodeString(cut, 8, &truncated, 0));
    EXPECT_STREQ(cut, "");

    BitStream nothing;
    compressor().EncodeString("hello", 0, &nothing, 7);
    EXPECT_EQ(nothing.GetNumberOfBitsUsed(), 0u);
    EXPECT_FALSE(compressor().DecodeString(cut, 8, &stream, 7));

    // A tree of its own for a language, then removed.
    const char sample[] = "zzzzzzzzzzyyyx";
    compressor().GenerateTreeFromStrings((const unsigned char*)sample, sizeof(sample) - 1, 3);
    BitStream own;
    compressor().EncodeString("zyx", 0, &own, 3);
    RakString decoded;
    EXPECT_TRUE(compressor().DecodeString(&decoded, 100, &own, 3));
    EXPECT_STREQ(decoded.C_String(), "zyx");
    compressor().GenerateTreeFromStrings(nullptr, 0, 3);
    BitStream gone;
    compressor().EncodeString("zyx", 0, &gone, 3);
    EXPECT_EQ(gone.GetNumberOfBitsUsed(), 0u);

    // A large maximum decodes through the heap.
    BitStream big;
    const std::string text(5000, 'e');
    compressor().EncodeString(text.c_str(), 0, &big, 0);
    EXPECT_TRUE(compressor().DecodeString(&decoded, 1 << 20, &big, 0));
    EXPECT_EQ(decoded.GetLength(), 5000u);
}

TEST_F(StringCompressorTests, SingletonsLiveWhileReferencedAndTheTableSendsIndices)
{
    EXPECT_NE(StringCompressor::Instance(), nullptr);
    StringCompressor::AddReference();
    StringCompressor::RemoveReference();
    EXPECT_NE(StringCompressor::Instance(), nullptr);
    EXPECT_EQ(StringTable::Instance(), nullptr);
    StringTable::RemoveReference();
    StringTable::AddReference();
    StringTable& table = *StringTable::Instance();
    table.AddString("beta", true);
    table.AddString("alpha", false);
    table.AddString("beta", true);
    EXPECT_EQ(table.Size(), 2u);

    BitStream beta;
    table.EncodeString("beta", 16, &beta);
    EXPECT_EQ(beta.GetNumberOfBitsUsed(), 9u);
    EXPECT_EQ(CompressorHex(beta), "80 80");
    char out[16];
    EXPECT_TRUE(table.DecodeString(out, sizeof(out), &beta));
    EXPECT_STREQ(out, "beta");

    BitStream gamma;
    table.EncodeString("gamma", 16, &gamma);
    bool flag = true;
    ASSERT_TRUE(gamma.Read(flag));
    EXPECT_FALSE(flag);
    gamma.ResetReadPointer();
    EXPECT_TRUE(table.DecodeString(out, sizeof(out), &gamma));
    EXPECT_STREQ(out, "gamma");

    BitStream unknownIndex;
    unknownIndex.Write(true);
    unknownIndex.Write((unsigned char)2);
    EXPECT_FALSE(table.DecodeString(out, sizeof(out), &unknownIndex));
    char small[3];
    BitStream alpha;
    table.EncodeString("alpha", 16, &alpha);
    EXPECT_TRUE(table.DecodeString(small, sizeof(small), &alpha));
    EXPECT_STREQ(small, "al");
    StringTable::RemoveReference();
    EXPECT_EQ(StringTable::Instance(), nullptr);
}
