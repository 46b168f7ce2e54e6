#include "Runtime/Utilities/UTF8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<UInt16> ToUTF16(const std::string& utf8, bool* ok)
{
    dynamic_array<UInt16> out;
    *ok = ConvertUTF8toUTF16(utf8, out);
    return std::vector<UInt16>(out.begin(), out.end());
}

std::string ToUTF8(const std::vector<UInt16>& utf16)
{
    dynamic_array<UInt16> in;
    in.assign(utf16.data(), utf16.data() + utf16.size());
    std::string out = "garbage";
    EXPECT_TRUE(ConvertUTF16toUTF8(in, out));
    return out;
}
} // namespace

TEST(UTF8, WellFormedInputConvertsAndRoundTrips)
{
    struct Case
    {
        std::string utf8;          // bytes in
        std::vector<UInt16> utf16; // units out
    };
    const Case cases[] = {
        {"", {}},
        {"A\xC3\xA9", {0x0041, 0x00E9}},
        {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        {"\x7F\xC2\x80\xDF\xBF", {0x007F, 0x0080, 0x07FF}},
        {"\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF", {0x0800, 0xD7FF, 0xE000, 0xFFFF}},
        {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", {0xD800, 0xDC00, 0xDBFF, 0xDFFF}},
        {std::string("a\0b", 3), {0x61, 0x00, 0x62}},
    };
    for (const Case& c : cases)
    {
        bool ok = false;
        EXPECT_EQ(c.utf16, ToUTF16(c.utf8, &ok));
        EXPECT_TRUE(ok);
        EXPECT_EQ(c.utf8, ToUTF8(c.utf16));
    }
}

TEST(UTF8, IllFormedInputFailsWhole)
{
    const char* cases[] = {
        "\xC0\xAF",                 // overlong two-byte lead
        "\xC1\xBF",                 // overlong two-byte lead
        "\xE0\x80\xAF",             // overlong three bytes
        "\xF0\x80\x80\xAF",         // overlong four bytes
        "\xED\xA0\x80",             // surrogate U+D800
        "\xED\xBF\xBF",             // surrogate U+DFFF
        "\x80",                     // lone continuation byte
        "ab\xBF",                   // continuation byte after good text
        "\xF5\x80\x80\x80",         // beyond U+10FFFF
        "\xF4\x90\x80\x80",         // U+110000
        "\xF8\x88\x80\x80\x80",     // five-byte form
        "\xFC\x84\x80\x80\x80\x80", // six-byte form
        "\xC3\x28",                 // bad trailing byte
        "\xE2\x82\xC0x",            // bad third byte
    };
    for (const char* c : cases)
    {
        const std::string in = c;
        UInt16 out[16] = {};
        int outLength = -1;
        EXPECT_FALSE(ConvertUTF8toUTF16(in.data(), int(in.size()), out, outLength)) << in;
        EXPECT_EQ(0, outLength);
        bool ok = true;
        EXPECT_TRUE(ToUTF16(in, &ok).empty());
        EXPECT_FALSE(ok);
    }
}

TEST(UTF8, CutOffSequenceIsDropped)
{
    const char* cases[] = {"ab\xE2\x82", "ab\xC3", "ab\xF0\x9F\x98"};
    for (const char* c : cases)
    {
        bool ok = false;
        EXPECT_EQ((std::vector<UInt16>{'a', 'b'}), ToUTF16(c, &ok));
        EXPECT_TRUE(ok);
    }
}

TEST(UTF8, CoreReaderResultsAndCursors)
{
    struct Case
    {
        std::string in; // source bytes
        size_t room;    // target units available
        ConversionFlags flags;
        ConversionResult result; // expected result code
        size_t consumed;         // bytes before the source cursor afterwards
        size_t written;          // units written
    };
    const Case cases[] = {
        {"abc", 8, strictConversion, conversionOK, 3, 3},
        {"ab\xE2\x82", 8, strictConversion, sourceExhausted, 2, 2},
        {"a\xC0\xAF", 8, lenientConversion, sourceIllegal, 1, 1},
        {"ab", 1, strictConversion, targetExhausted, 1, 1},
        {"a\xF0\x9F\x98\x80", 2, strictConversion, targetExhausted, 1, 1}, // the pair needs two
        {"a\xF0\x9F\x98\x80", 3, strictConversion, conversionOK, 5, 3},
    };
    for (const Case& c : cases)
    {
        UInt16 out[8] = {};
        const UInt8* source = reinterpret_cast<const UInt8*>(c.in.data());
        UInt16* target = out;
        EXPECT_EQ(c.result,
                  ConvertUTF8toUTF16(&source, source + c.in.size(), &target, out + c.room, c.flags));
        EXPECT_EQ(c.consumed, size_t(source - reinterpret_cast<const UInt8*>(c.in.data())));
        EXPECT_EQ(c.written, size_t(target - out));
    }
}

TEST(UTF8, WriterKeepsUnpairedSurrogates)
{
    struct Case
    {
        std::vector<UInt16> utf16; // units in
        std::string utf8;          // bytes out
    };
    const Case cases[] = {
        {{0xD800}, "\xED\xA0\x80"},
        {{0xDC00}, "\xED\xB0\x80"},
        {{0xD800, 0xDC00}, "\xF0\x90\x80\x80"},
        {{0xDC00, 0xD800}, "\xED\xB0\x80\xED\xA0\x80"},
        {{0xD800, 0x41},
         "\xED\xA0\x80"
         "A"},
        {{0x41, 0xDBFF, 0xDFFF, 0xD800}, "A\xF4\x8F\xBF\xBF\xED\xA0\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.utf8, ToUTF8(c.utf16));
}

TEST(UTF8, WriterPointerFormAndSingleUnit)
{
    const UInt16 in[] = {0x41, 0xE9, 0x20AC};
    char out[12];
    int outLength = -1;
    EXPECT_TRUE(ConvertUTF16toUTF8(in, 3, out, outLength));
    EXPECT_EQ("A\xC3\xA9\xE2\x82\xAC", std::string(out, size_t(outLength)));
    EXPECT_TRUE(ConvertUTF16toUTF8(in, 0, out, outLength));
    EXPECT_EQ(0, outLength);

    std::string one = "old";
    EXPECT_TRUE(ConvertUTF16toUTF8(UInt16(0x20AC), one));
    EXPECT_EQ("\xE2\x82\xAC", one);
    EXPECT_TRUE(ConvertUTF16toUTF8(UInt16('z'), one));
    EXPECT_EQ("z", one);
}
