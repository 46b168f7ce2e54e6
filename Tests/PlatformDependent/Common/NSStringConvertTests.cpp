/*
 * Converts strings to CFStringRef and back: bytes that are not valid UTF-8, and null, give an
 * empty string object instead of a null one, and the caller releases each object made.
 */
#include "PlatformDependent/Common/NSStringConvert.h"

#include <gtest/gtest.h>

TEST(NSStringConvert, RoundTripsUTF8AndNeverMakesNull)
{
    struct Case
    {
        const char* bytes;
        // Given apart from the bytes, since the second case has a zero byte inside, where a C
        // string would end.
        size_t length;
        std::string expected; // MakeString of the made object
    };
    const Case cases[] = {
        {"Grüße", 7, "Grüße"},
        {"a\0b", 3, std::string("a\0b", 3)},
        {"\xC3\x28", 2, ""},     // not UTF-8
        {"\xED\xA0\x80", 3, ""}, // a surrogate
        {"", 0, ""},
    };
    for (const Case& c : cases)
    {
        CFStringRef string = MakeNSString(std::string(c.bytes, c.length));
        ASSERT_NE(string, nullptr);
        EXPECT_EQ(MakeString(string), c.expected);
        CFStringRelease(string);
    }
    CFStringRef fromNull = MakeNSString((const char*)nullptr);
    ASSERT_NE(fromNull, nullptr);
    EXPECT_EQ(MakeString(fromNull), "");
    CFStringRelease(fromNull);
    CFStringRef fromC = MakeNSString("plain");
    EXPECT_EQ(MakeString(fromC), "plain");
    CFStringRelease(fromC);
    EXPECT_EQ(MakeString(nullptr), "");
}
