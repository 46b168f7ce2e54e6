/*
 * Sends text through StringToCFString and back, expecting the same bytes for well-formed UTF-8 and
 * a null string for anything malformed.
 */
#include "PlatformDependent/Linux/CFString/CFString.h"

#include "Runtime/Utilities/Word.h"

#include <gtest/gtest.h>
#include <string>

TEST(CFString, RoundTripsUTF8AndRefusesMalformedText)
{
    struct Case
    {
        std::string text;
        bool wellFormed;
    } cases[] = {
        {"", true},
        {"plain", true},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
        {std::string(5000, 'x'), true}, // beyond the stack buffer of the conversion
        {"\xC3", false},                // truncated sequence
        {"\xC0\xAF", false},            // overlong '/'
        {"\xED\xA0\x80", false},        // surrogate
        {"\xF4\x90\x80\x80", false},    // above U+10FFFF
        {"a\x80z", false},              // stray continuation byte
    };
    for (const Case& c : cases)
    {
        // A refused text gives null, which still goes to CFStringToString and CFStringRelease
        // below, so both must accept null. The empty text is different: it gives a real string.
        CFStringRef string = StringToCFString(c.text);
        EXPECT_EQ(c.wellFormed, string != nullptr) << c.text.size();
        EXPECT_EQ(c.wellFormed ? c.text : std::string(), CFStringToString(string));
        CFStringRelease(string);
    }
    EXPECT_EQ("", CFStringToString(nullptr));

    CFStringRef string = CFStringCreateWithUTF8("abc", 3);
    // Exactly the three bytes of the text, the largest size that must still be refused.
    char small[3];
    EXPECT_FALSE(CFStringGetUTF8(string, small, sizeof(small))); // no room for the terminator
    CFStringRelease(string);
}
