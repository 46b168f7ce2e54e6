#include "Runtime/Utilities/Word.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>

TEST(Word, ComparisonsFoldOnlyASCIIAndReturnByteDifferences)
{
    struct Case
    {
        const char* a;
        const char* b;
        int cmp;  // StrCmp
        int icmp; // StrICmp
    } cases[] = {
        {"ABC", "abc", 'A' - 'a', 0},
        {"a", "B", 'a' - 'B', -1},
        {"a", "ab", -'b', -'b'},
        {"ab", "a", 'b', 'b'},
        {"", "", 0, 0},
        {"\xC4", "\xE4", 0xC4 - 0xE4, 0xC4 - 0xE4}, // bytes above 0x7F are not folded, compared unsigned
        {"\xFF", "a", 0xFF - 'a', 0xFF - 'a'},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.cmp, StrCmp(c.a, c.b)) << c.a << " / " << c.b;
        EXPECT_EQ(c.icmp, StrICmp(c.a, c.b)) << c.a << " / " << c.b;
    }
    EXPECT_EQ(0, StrNICmp("HelloX", "helloY", 5));
    EXPECT_NE(0, StrNICmp("HelloX", "helloY", 6));
    EXPECT_EQ(0, StrNICmp("ab", "AB", 10)); // stops at the terminator

    EXPECT_TRUE(BeginsWith("prefix.txt", "prefix"));
    EXPECT_TRUE(BeginsWith("x", ""));
    EXPECT_FALSE(BeginsWith("pre", "prefix"));
    EXPECT_FALSE(BeginsWith("Prefix", "prefix"));
    EXPECT_TRUE(BeginsWithCaseInsensitive("Prefix", "pREFIX"));
    EXPECT_TRUE(EndsWith("file.TXT", 8, ".TXT", 4));
    EXPECT_FALSE(EndsWith("file.TXT", 8, ".txt", 4));
    EXPECT_FALSE(EndsWith("xt", 2, ".txt", 4));
    EXPECT_TRUE(EndsWithCaseInsensitive("file.TXT", 8, ".txt", 4));
}

TEST(Word, NumberParsing)
{
    struct Case
    {
        const char* text;
        bool isNumber;
    } numbers[] = {
        {"12", true},  {"-1.5", true}, {"1,5", true},    {".5", true},     {"+7", true},
        {"", false},   {"+", false},   {"1.2.3", false}, {"1,5.0", false}, {"1-", false},
        {" 1", false}, {"1e5", false}, {"--1", false},   {".", false},
    };
    for (const Case& c : numbers)
    {
        EXPECT_EQ(c.isNumber, IsStringNumber(c.text)) << '"' << c.text << '"';
        EXPECT_EQ(c.isNumber, IsStringNumber(std::string(c.text))) << '"' << c.text << '"';
    }

    EXPECT_EQ(-42, StringToInt("  -42abc"));
    EXPECT_EQ(0, StringToInt("abc"));
    EXPECT_EQ(18446744073709551615ull, StringToUInt64("18446744073709551615"));

    struct FloatCase
    {
        const char* text;
        float value;
        int used; // characters consumed
    } floats[] = {
        {"-12.5x", -12.5f, 5}, {"5.", 5.0f, 2}, {"+0.25", 0.25f, 5}, {"x", 0.0f, 0},
        {"1e5", 1.0f, 1},      {" 1", 0.0f, 0}, {".5", 0.5f, 2},
    };
    for (const FloatCase& c : floats)
    {
        int used = -1;
        EXPECT_EQ(c.value, SimpleStringToFloat(c.text, &used)) << c.text;
        EXPECT_EQ(c.used, used) << c.text;
    }
    EXPECT_EQ(3.0f, SimpleStringToFloat("3", nullptr));
}

TEST(Word, NumberPrinting)
{
    EXPECT_EQ("-5", IntToString(-5));
    EXPECT_EQ("4294967295", UnsignedIntToString(4294967295u));
    EXPECT_EQ("-9223372036854775808", Int64ToString(std::numeric_limits<long long>::min()));
    EXPECT_EQ("18446744073709551615", UnsignedInt64ToString(18446744073709551615ull));
    EXPECT_EQ("1.500000", DoubleToString(1.5));
    EXPECT_EQ("Infinity", FloatToString(1.0f / 0.0f, "%f"));
    EXPECT_EQ("-Infinity", FloatToString(-std::numeric_limits<float>::infinity(), "%f"));
    EXPECT_EQ("NaN", FloatToString(std::numeric_limits<float>::quiet_NaN(), "%f"));
    EXPECT_EQ("0.10", FloatToString(0.1f, "%.2f"));
}

TEST(Word, NumericVersionPacksFieldsInReleaseOrder)
{
    struct Case
    {
        const char* version;
        UInt32 packed;
    } cases[] = {
        {"5.0.0b18", 0x05006018u},
        {"5.0.0f1", 0x05008001u},
        {"4.6.1", 0x04618000u},
        {"5.0", 0x05008000u},
        {"", 0u},
        {"5", 0x05008000u},
        {"5.", 0x05008000u}, // a trailing '.' ends the version
        {"5.1.", 0x05108000u},
        {"12.3.4a123", 0x12344123u}, // two-digit major, full three-digit number
        {"19", 0x01000000u},         // '9' is never a second major digit: it is read as the type letter
        {"4.6.1d5", 0x04612005u},
        {"4.6.1r2", 0x04618002u},
        {"4.6.1x2", 0x04610002u}, // unknown letter gives type 0
        {"4b1", 0x04006001u},     // letter straight after the major
        {"4.6b12", 0x04606012u},
        {"x.1", 0x72108000u}, // an unchecked lead keeps its whole value: 'x' - '0' is 72
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.packed, GetNumericVersion(c.version)) << c.version;

    // Release order is unsigned order.
    EXPECT_LT(GetNumericVersion("5.0.0a1"), GetNumericVersion("5.0.0b1"));
    EXPECT_LT(GetNumericVersion("5.0.0b18"), GetNumericVersion("5.0.0f1"));
    EXPECT_LT(GetNumericVersion("4.6.1"), GetNumericVersion("5.0.0d1"));
}

TEST(Word, FormatCutsAtItsBufferAndFormatBytesChoosesUnits)
{
    const std::string big(20000, 'x');
    EXPECT_EQ(10239u, Format("%s", big.c_str()).size());
    EXPECT_EQ("7 and abc", Format("%d and %s", 7, "abc"));

    struct Case
    {
        long long bytes;
        const char* text;
    } cases[] = {
        {-1, "Unknown"},        {0, "0 B"},
        {511, "511 B"},         {512, "0.5 KB"},
        {1536, "1.5 KB"},       {524287, "512.0 KB"},
        {524288, "0.5 MB"},     {536870911, "512.0 MB"},
        {536870912, "0.50 GB"}, {3LL * 1024 * 1024 * 1024, "3.00 GB"},
        {1048575, "1.0 MB"}, // (1048575 / 1024 = 1023) / 1024.0, rounded by printf
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, FormatBytes(c.bytes)) << c.bytes;
}

static int LengthOf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int length = VFormatLength(format, args);
    va_end(args);
    return length;
}

TEST(Word, VFormatLengthCountsWithoutWriting)
{
    EXPECT_EQ(12, LengthOf("%s-%d", "hello", 123456));
    EXPECT_EQ(0, LengthOf("%s", ""));
}

TEST(Word, HexConversion)
{
    const unsigned char bytes[] = {0x00, 0x1f, 0xa0, 0xff};
    EXPECT_EQ("001fa0ff", BytesToHexString(bytes, 4));
    EXPECT_EQ("", BytesToHexString(bytes, 0));
    unsigned char back[4] = {};
    HexStringToBytes("001FA0fF", 4, back);
    EXPECT_EQ(0, memcmp(bytes, back, 4));

    unsigned char digest[20];
    for (int i = 0; i < 20; ++i)
        digest[i] = (unsigned char)(i * 13);
    const std::string sha = SHA1ToString(digest);
    EXPECT_EQ(40u, sha.size());
    EXPECT_EQ("000d1a27", sha.substr(0, 8));
    EXPECT_EQ(BytesToHexString(digest, 16), MD5ToString(digest));
}

TEST(Word, AppendAndTrim)
{
    EXPECT_EQ("abcdef", Append("abc", std::string("def")));
    EXPECT_EQ("abcdef", Append("abc", "def"));
    EXPECT_EQ("abcdef", Append(std::string("abc"), "def"));
    EXPECT_EQ("a b", Trim("  \ta b\t ", " \t"));
    EXPECT_EQ("", Trim("   ", " "));
    EXPECT_EQ("", Trim("", " "));
    EXPECT_EQ("x", Trim("x", ""));
}

TEST(Word, SplitDropsEmptyPiecesAndKeepsTheRestWhole)
{
    struct Case
    {
        const char* text;
        int maxCount;
        std::vector<std::string> pieces;
    } cases[] = {
        {",a,,b,", 0, {"a", "b"}},
        {",a,,b,", 2, {"a", ",b,"}},
        {",a,,b,", 1, {",a,,b,"}},
        {",a,,b,", -3, {"a", "b"}},
        {"", 0, {}},
        {",,,", 0, {}},
        {"abc", 0, {"abc"}},
        {"a,b,c,d", 3, {"a", "b", "c,d"}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> out;
        Split(c.text, ',', out, c.maxCount);
        EXPECT_EQ(c.pieces, out) << c.text << " / " << c.maxCount;
    }

    std::vector<std::string> out(1, "kept"); // not cleared first
    Split("a b;c", " ;", out);
    EXPECT_EQ((std::vector<std::string>{"kept", "a", "b", "c"}), out);
}

TEST(Word, NewlineEscapesRoundTrip)
{
    std::string text = "a\\b\r\nc";
    EncodeStringWithNewlines(text);
    EXPECT_EQ("a\\\\b\\r\\nc", text);
    DecodeStringWithNewlines(text);
    EXPECT_EQ("a\\b\r\nc", text);

    std::string all;
    for (int i = 1; i < 256; ++i)
        all += char(i);
    all += "\\\\n\\";
    std::string copy = all;
    EncodeStringWithNewlines(copy);
    DecodeStringWithNewlines(copy);
    EXPECT_EQ(all, copy);

    std::string odd = "x\\q\\"; // unknown escape and a final lone backslash stay
    DecodeStringWithNewlines(odd);
    EXPECT_EQ("x\\q\\", odd);
}

TEST(Word, XORScramblerIsItsOwnInverse)
{
    const char key[] = {1, 2};
    const unsigned char data[] = {0, 0, 0, 0xff};
    unsigned char out[4];
    EXPECT_EQ(4u, XORCrypt(key, 2, data, 4, out));
    // (key[i % 2] + i) ^ data[i]
    EXPECT_EQ(1, out[0]);
    EXPECT_EQ(3, out[1]);
    EXPECT_EQ(3, out[2]);
    EXPECT_EQ((unsigned char)(5 ^ 0xff), out[3]);

    std::string hex, plain;
    XOREncryptToHexString("secret", "Hello, world", hex);
    EXPECT_EQ(24u, hex.size());
    std::string upper = hex;
    for (char& c : upper)
        c = ToUpper(c);
    XORDecryptFromHexString("secret", upper, plain);
    EXPECT_EQ("Hello, world", plain);
}
