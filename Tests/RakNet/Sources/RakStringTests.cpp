/*
 * Checks RakString from four sides: the text its operations give, its searches and comparisons,
 * the sharing and sizing of its storage, and its form in a BitStream. The text cases sit in one
 * table whose entries build their own string, run one operation and hand back a std::string, which
 * a single loop compares with the expected text. The other tests call RakString directly, since
 * they check pointers, lengths, return codes or stream offsets and not just text. Several
 * expectations pin edge behaviour that callers may depend on, such as what happens to a range that
 * passes the end.
 */
#include "RakNet/Sources/RakString.h"

#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/StringCompressor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

using RakNet::RakString;

namespace
{
struct StringCase
{
    const char* name;
    // Deferred as a function, so a case's RakString objects exist only while the loop runs that
    // case, and no case can see another's state.
    std::function<std::string()> run;
    const char* expected;
};

std::string Text(const RakString& s)
{
    // The characters are copied into the std::string before the RakString goes away, so passing a
    // temporary is fine. The copy stops at the first zero byte.
    return s.C_String();
}
} // namespace

TEST(RakStringTests, EachOperationGivesItsText)
{
    const std::vector<StringCase> cases = {
        {"format", [] { return Text(RakString("%d", 5)); }, "5"},
        {"non-variadic", [] { return Text(RakString::NonVariadic("100%")); }, "100%"},
        {"char", [] { return Text(RakString('x')); }, "x"},
        {"url encode",
         []
         {
             RakString s("a b");
             return Text(s.URLEncode());
         },
         "a%20b"},
        {"url encode high byte",
         []
         {
             // 0xE9 is negative where char is signed. The escape must still be the two digits E9,
             // with no sign extension.
             RakString s("\xe9");
             return Text(s.URLEncode());
         },
         "%E9"},
        {"url encode newline",
         []
         {
             RakString s("\n");
             return Text(s.URLEncode());
         },
         "%0A"},
        {"url decode",
         []
         {
             // NonVariadic is needed because the plain constructor treats its text as a printf
             // format, as the "%d" case shows, and would try to interpret the percent sign.
             RakString s = RakString::NonVariadic("%41");
             return Text(s.URLDecode());
         },
         "A"},
        {"url decode trailing percent",
         []
         {
             // An escape needs two hex digits after the percent sign. Only one is left here, so
             // the characters pass through unchanged and nothing is read beyond the end.
             RakString s = RakString::NonVariadic("ab%4");
             return Text(s.URLDecode());
         },
         "ab%4"},
        {"sql escape",
         []
         {
             RakString s("it's");
             return Text(s.SQLEscape());
         },
         "it\\'s"},
        {"sql escape quotes",
         []
         {
             // The input is three characters, a quote, an a and a backslash. Both the quote and
             // the backslash gain a backslash, which makes five.
             RakString s("\"a\\");
             return Text(s.SQLEscape());
         },
         "\\\"a\\\\"},
        {"file path",
         []
         {
             RakString s("a\\b");
             return Text(s.MakeFilePath());
         },
         "a/b/"},
        {"file path kept",
         []
         {
             RakString s("a/");
             return Text(s.MakeFilePath());
         },
         "a/"},
        {"erase",
         []
         {
             RakString s("abcdef");
             s.Erase(1, 2);
             return Text(s);
         },
         "adef"},
        {"erase past end",
         []
         {
             // Only two characters follow index 4, so the count of 3 is cut to what is there.
             RakString s("abcdef");
             s.Erase(4, 3);
             return Text(s);
         },
         "abcd"},
        {"substr", [] { return Text(RakString("abcdef").SubStr(2, 10)); }, "cdef"},
        {"substr at end", [] { return Text(RakString("abcdef").SubStr(6, 1)); }, ""},
        {"set char string",
         []
         {
             // One character is replaced by two, so the string grows from three to four characters
             // and the tail has to move.
             RakString s("abc");
             s.SetChar(1, RakString("XY"));
             return Text(s);
         },
         "aXYc"},
        {"set char out of range",
         []
         {
             RakString s("abc");
             s.SetChar(7, 'z');
             return Text(s);
         },
         "abc"},
        {"replace",
         []
         {
             RakString s("abcdef");
             s.Replace(1, 3, '-');
             return Text(s);
         },
         "a---ef"},
        {"replace past end",
         []
         {
             // Positions 2 to 6 would run past the length of 3, and the whole call then does
             // nothing. Erase differs: it shortens its range instead.
             RakString s("abc");
             s.Replace(2, 5, '-');
             return Text(s);
         },
         "abc"},
        {"remove character",
         []
         {
             RakString s("a.b.c");
             s.RemoveCharacter('.');
             return Text(s);
         },
         "abc"},
        {"terminate first",
         []
         {
             RakString s("a.b.c");
             s.TerminateAtFirstCharacter('.');
             return Text(s);
         },
         "a"},
        {"terminate last",
         []
         {
             RakString s("a.b.c");
             s.TerminateAtLastCharacter('.');
             return Text(s);
         },
         "a.b"},
        {"truncate",
         []
         {
             RakString s("abcdef");
             s.Truncate(2);
             return Text(s);
         },
         "ab"},
        {"upper",
         []
         {
             RakString s("aB1");
             return std::string(s.ToUpper());
         },
         "AB1"},
        {"concatenate", [] { return Text(RakString("ab") + RakString("cd")); }, "abcd"},
        {"append",
         []
         {
             RakString s("ab");
             s += "cd";
             s += 'e';
             return Text(s);
         },
         "abcde"},
        {"append bytes",
         []
         {
             RakString s;
             s.AppendBytes("xyz", 2);
             return Text(s);
         },
         "xy"},
        {"assign range",
         []
         {
             RakString s;
             return Text(s.Assign("abcdef", 2, 3));
         },
         "cde"},
        {"assign past end",
         []
         {
             // A start equal to the length is allowed and leaves no characters to take.
             RakString s;
             return Text(s.Assign("abc", 3, 3));
         },
         ""},
        {"to string", [] { return std::string(RakString::ToString((uint64_t)18446744073709551615ull)); },
         "18446744073709551615"},
        {"to string signed", [] { return std::string(RakString::ToString((int64_t)-5)); }, "-5"},
    };
    // The case name is added to a failure, since the line number would be the same for the whole
    // table.
    for (const StringCase& c : cases)
        EXPECT_EQ(c.run(), c.expected) << c.name;
}

TEST(RakStringTests, SearchesAndTestsFollowTheirRules)
{
    RakString abc("abc");
    EXPECT_EQ(abc.Find("b"), 1u);
    EXPECT_EQ(RakString("aab").Find("ab"), RakString::nPos);
    EXPECT_EQ(abc.Find("x", 5), RakString::nPos);
    EXPECT_EQ(abc.Find(""), RakString::nPos);
    // The not-found value is the largest 32-bit unsigned number, so it must be tested for before a
    // result is used as an index.
    EXPECT_EQ(RakString::nPos, 4294967295u);

    RakString pattern("10.0.*");
    EXPECT_TRUE(pattern.IPAddressMatch("10.0.0.1"));
    // The pattern is a prefix of the address, but without a star both must end together.
    EXPECT_FALSE(RakString("10.0.0.1").IPAddressMatch("10.0.0.12"));
    EXPECT_TRUE(RakString("10.0.0.1").IPAddressMatch("10.0.0.1"));
    // The star would cover the rest, yet this text has 16 characters, one more than the longest
    // dotted IPv4 address, and is refused.
    EXPECT_FALSE(pattern.IPAddressMatch("10.0.0.1.2.3.4.5"));
    EXPECT_FALSE(pattern.IPAddressMatch(nullptr));

    EXPECT_TRUE(RakString("a@b.com").IsEmailAddress());
    EXPECT_FALSE(RakString("a@b.co").IsEmailAddress());
    EXPECT_FALSE(RakString("a@@b.com").IsEmailAddress());
    // A tab counts as nonprintable here; only the space character is excepted.
    EXPECT_TRUE(RakString("a\tb").ContainsNonprintableExceptSpaces());
    EXPECT_FALSE(RakString("a b").ContainsNonprintableExceptSpaces());

    EXPECT_EQ(RakString::ToInteger(""), 0u);
    EXPECT_EQ(RakString::ToInteger("a"), 97u);
    // The result is a hash, not a parsed number: the running value is multiplied by 65599 and the
    // next character added. For "ab" that is 97 * 65599 + 98 = 6363201.
    EXPECT_EQ(RakString::ToInteger("ab"), 97u * 65599u + 98u);
    EXPECT_EQ(RakString("b").StrICmp(RakString("B")), 0);
    EXPECT_LT(RakString("a").StrCmp(RakString("b")), 0);
    EXPECT_TRUE(RakString("a") < RakString("b"));
    EXPECT_EQ(abc[2], 'c');
    EXPECT_EQ(abc[100], 0);
}

TEST(RakStringTests, CopiesShareUntilChangedAndBlocksGrowAtTheirSizes)
{
    RakString first("shared");
    RakString second = first;
    // EXPECT_EQ on two char pointers compares addresses, so this proves that the copy shares the
    // block. The EXPECT_STREQ checks below compare text.
    EXPECT_EQ(first.C_String(), second.C_String());
    // Appending must first give second a block of its own, or first would change with it.
    second += "!";
    EXPECT_STREQ(first.C_String(), "shared");
    EXPECT_STREQ(second.C_String(), "shared!");

    EXPECT_EQ(RakString::GetSizeToAllocate(111), 112u);
    EXPECT_EQ(RakString::GetSizeToAllocate(113), 226u);
    // With the terminator, 111 characters need 112 bytes and 112 characters need 113, so the two
    // strings lie on either side of the size boundary checked above.
    RakString inlineText = RakString::NonVariadic(std::string(111, 'x').c_str());
    RakString heapText = RakString::NonVariadic(std::string(112, 'y').c_str());
    EXPECT_EQ(inlineText.GetLength(), 111u);
    EXPECT_EQ(heapText.GetLength(), 112u);
    // The empty string is one shared block that nothing changes.
    RakString empty;
    EXPECT_TRUE(empty.IsEmpty());
    empty.RemoveCharacter('x');
    empty.ToLower();
    EXPECT_TRUE(empty.IsEmpty());
    RakString cut("abc");
    cut.Truncate(0);
    // IsEmpty is not a test of the length: a string cut to nothing has length 0 but does not count
    // as empty.
    EXPECT_FALSE(cut.IsEmpty());
    EXPECT_EQ(cut.GetLength(), 0u);

    // Copies released on other threads return their blocks once.
    std::vector<std::thread> threads;
    // The threads capture first by value and so start out on the same block. Every pass copies it,
    // splits the copy off by appending and drops both strings, so the reference count is changed
    // from four threads at once.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [first]
            {
                for (int i = 0; i < 1000; ++i)
                {
                    RakString copy = first;
                    copy += "x";
                    RakString other = copy + first;
                }
            });
    for (std::thread& t : threads)
        t.join();
    EXPECT_STREQ(first.C_String(), "shared");
}

TEST(RakStringTests, WireFormsRoundTripAndALongTextSendsItsFirst65535Characters)
{
    RakNet::BitStream stream;
    RakString("abc").Serialize(&stream);
    char hex[64];
    stream.PrintHex(hex, sizeof(hex));
    // The wire form is a 16-bit length, high byte first, followed by the characters without a
    // terminator.
    EXPECT_STREQ(hex, "00 03 61 62 63 ");
    RakString read;
    EXPECT_TRUE(read.Deserialize(&stream));
    EXPECT_STREQ(read.C_String(), "abc");

    // The length field holds at most 65535. Cut to 16 bits, 65537 would become 1, so the text
    // itself has to be shortened to match the field.
    const std::string longText(65537, 'q');
    RakNet::BitStream longStream;
    RakString::Serialize(longText.c_str(), &longStream);
    EXPECT_EQ(longStream.GetNumberOfBytesUsed(), 2u + 65535u);
    EXPECT_TRUE(read.Deserialize(&longStream));
    EXPECT_EQ(read.GetLength(), 65535u);

    RakNet::BitStream zero;
    zero.Write((unsigned short)0);
    zero.Write1();
    EXPECT_TRUE(read.Deserialize(&zero));
    EXPECT_TRUE(read.IsEmpty());
    // A zero length consumes only its own 16 bits. The bit written after it stays unread for
    // whatever comes next in the stream.
    EXPECT_EQ(zero.GetReadOffset(), 16u);

    RakNet::BitStream lying;
    // The length promises 500 bytes and none follow, so the read must fail and leave an empty
    // string.
    lying.Write((unsigned short)500);
    EXPECT_FALSE(read.Deserialize(&lying));
    EXPECT_TRUE(read.IsEmpty());

    // The compressed form goes through the shared StringCompressor, so the reference is held until
    // both the write and the read are done.
    RakNet::StringCompressor::AddReference();
    RakNet::BitStream compressed;
    RakString("hello").SerializeCompressed(&compressed, 0, true);
    EXPECT_TRUE(read.DeserializeCompressed(&compressed, true));
    EXPECT_STREQ(read.C_String(), "hello");
    RakNet::StringCompressor::RemoveReference();
}
