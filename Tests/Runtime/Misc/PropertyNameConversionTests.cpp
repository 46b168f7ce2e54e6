/*
 * Checks that a script string gets the same property index as its UTF-8 text interned directly,
 * whichever conversion path its length and characters select. One helper goes through the script
 * string conversion and the other through FastPropertyName; the tests compare their results. The
 * null string and the UTF-16 to ASCII test are checked on their own.
 */
#include "Runtime/Misc/PropertyNameConversion.h"

#include "Runtime/Misc/PrimitiveServiceStandIns.h"
#include "Runtime/Mono/ScriptingHostHooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// The index a script string of this UTF-8 text converts to.
int PropertyOfScriptString(const std::string& utf8)
{
    ICallString s(utf8.c_str());
    return ScriptingStringToProperty(s);
}

int InternedIndex(const std::string& utf8)
{
    Glintwork::FastPropertyName name;
    name.Init(utf8.c_str());
    return name.index;
}

TEST(PropertyNameConversion, NullStringGivesMinusOne)
{
    // Null is distinct from the empty string, which the next test expects to give an index of 0 or
    // more.
    ICallString s(nullptr);
    EXPECT_EQ(-1, ScriptingStringToProperty(s));
}

TEST(PropertyNameConversion, EveryPathInternsTheFullText)
{
    // The texts of 255 and 256 characters lie on either side of the stack path's limit.
    const std::string a255(255, 'a');
    struct Case
    {
        std::string text; // as UTF-8
        const char* what;
    };
    const Case cases[] = {
        {"_MainTex", "short ASCII, stack path"},
        {"", "empty"},
        {a255, "255 ASCII characters, the longest stack path"},
        {a255 + "b", "256 ASCII characters, UTF-8 path"},
        {a255 + "c", "256 characters differing only in the last"},
        {"_Farbe\xC3\xA9", "non-ASCII (U+00E9), UTF-8 path"},
        {"_\xF0\x9F\x98\x80", "a surrogate pair (U+1F600)"},
        {"_Col\x7F", "code unit 127 is still ASCII"},
    };
    for (const Case& c : cases)
    {
        const int index = PropertyOfScriptString(c.text);
        EXPECT_GE(index, 0) << c.what;
        EXPECT_EQ(InternedIndex(c.text), index) << c.what;
        // Converting the same text again must find the existing entry and not add a new one.
        EXPECT_EQ(index, PropertyOfScriptString(c.text)) << c.what << " (again)";
    }
    // A truncated stack copy would map these three onto one name.
    EXPECT_NE(PropertyOfScriptString(a255), PropertyOfScriptString(a255 + "b"));
    EXPECT_NE(PropertyOfScriptString(a255 + "b"), PropertyOfScriptString(a255 + "c"));
}

TEST(PropertyNameConversion, DistinctTextsGetDistinctIndices)
{
    const int first = PropertyOfScriptString("_DistinctOne");
    const int second = PropertyOfScriptString("_DistinctTwo");
    EXPECT_NE(first, second);
    // Interning is case-sensitive.
    EXPECT_NE(first, PropertyOfScriptString("_distinctone"));
}

TEST(PropertyNameConversion, AsciiTestStopsAtTheFirstWideUnit)
{
    const unsigned short units[] = {'a', 'b', 128, 'c'};
    char out[4];
    // A length of 2 covers just 'a' and 'b'. With 4 the unit 128, the first value beyond ASCII, is
    // reached and the conversion fails.
    EXPECT_TRUE(FastTestAndConvertUtf16ToAscii(out, units, 2));
    EXPECT_EQ(0, memcmp(out, "ab", 2));
    EXPECT_FALSE(FastTestAndConvertUtf16ToAscii(out, units, 4));
}
} // namespace
