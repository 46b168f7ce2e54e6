// Rich-text tags into format changes: recognition, values, colours, quads and validation.
#include "Runtime/IMGUI/UTF16String.h"
#include "Runtime/TextRendering/TextFormatting.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Runs the parser on a plain string and returns its list of changes, which is empty when the tags
// don't validate. The scale affects size values.
std::vector<TextFormatChange> Parse(const char* text, float scale = 1.0f)
{
    UTF16String string(text);
    std::vector<TextFormatChange> changes;
    GetFormatString(string, changes, scale);
    return changes;
}

TEST(RichTextTests, ABoldPairGivesAnOpeningAndAClosingChange)
{
    const std::vector<TextFormatChange> changes = Parse("<b>word</b>");
    ASSERT_EQ(2u, changes.size());
    EXPECT_EQ(0, changes[0].startIndex);
    EXPECT_EQ(3, changes[0].length);
    EXPECT_EQ(1u, changes[0].flags);
    // The closing tag starts after "<b>" and "word", at 3 + 4 = 7. Its flags are the bold bit 1
    // together with the pop bit 0x8000.
    EXPECT_EQ(7, changes[1].startIndex);
    EXPECT_EQ(4, changes[1].length);
    EXPECT_EQ(0x8001u, changes[1].flags);
}

// Validation takes all or nothing: the crossed case holds four tags that are each well formed, yet
// none of them is kept.
TEST(RichTextTests, UnbalancedListsAreEmptied)
{
    // Each leaves nothing: the whole text is then plain characters.
    const char* const cases[] = {
        "<b>open",         // never closed
        "close</b>",       // nothing open
        "<b><i>x</b></i>", // crossed
        "<x>lone",         // a quad parameter alone
        "<b=1>bold</b",    // "=" after b: three code units, never closed
        "<quad></quad>",   // a separate closing quad
    };
    for (const char* text : cases)
        EXPECT_TRUE(Parse(text).empty()) << text;
}

TEST(RichTextTests, TagsAndColourNamesFoldCase)
{
    std::vector<TextFormatChange> changes = Parse("<B><COLOR=RED>x</COLOR></B>");
    // Changes come in text order: bold opens, colour opens, colour closes, bold closes. Flag 4
    // marks a colour.
    ASSERT_EQ(4u, changes.size());
    EXPECT_EQ(1u, changes[0].flags);
    EXPECT_EQ(4u, changes[1].flags);
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), changes[1].color);
}

TEST(RichTextTests, ColourValues)
{
    struct Case
    {
        const char* value; // the colour tag's value
        ColorRGBA32 expected;
    };
    // Eight digits are read in pairs, so the alpha of "#ff000080" is hex 80 = 128. Three or four
    // digits are doubled: "#ff00" gives ff, ff, 00, 00, a yellow with alpha 0. A value that can't
    // be read gives opaque white.
    const Case cases[] = {
        {"#ff000080", ColorRGBA32(255, 0, 0, 128)},
        {"#f00", ColorRGBA32(255, 0, 0, 255)},
        {"#ff00", ColorRGBA32(255, 255, 0, 0)},
        {"#12345", ColorRGBA32(255, 255, 255, 255)}, // no length the reader knows
        {"'red'", ColorRGBA32(255, 0, 0, 255)},      // quotes stripped
        {"darkblue", ColorRGBA32(0, 0, 160, 255)},
        {"magenta", ColorRGBA32(255, 0, 255, 255)},
        {"nonsense", ColorRGBA32(255, 255, 255, 255)},
        {"''", ColorRGBA32(255, 255, 255, 255)}, // two quotes stay
    };
    for (const Case& c : cases)
    {
        const std::string text = std::string("<color=") + c.value + ">x</color>";
        const std::vector<TextFormatChange> changes = Parse(text.c_str());
        // Still two changes for an unreadable colour: the value falls back, but the tag is
        // recognised and doesn't show up as text.
        ASSERT_EQ(2u, changes.size()) << c.value;
        EXPECT_EQ(c.expected, changes[0].color) << c.value;
    }
}

TEST(RichTextTests, SizesAreScaledRoundedAndClamped)
{
    struct Case
    {
        const char* text;
        float scale;
        int expected;
    };
    // The value is scaled first and then rounded: 3 * 0.5 = 1.5 becomes 2. Text that is no number
    // and negative sizes both end at 0.
    const Case cases[] = {
        {"<size=20>x</size>", 0.5f, 10},
        {"<size=3>x</size>", 0.5f, 2},
        {"<size=abc>x</size>", 1.0f, 0},
        // Outside input: a size no glyph texture could hold is kept at the largest one.
        {"<size=99999999>x</size>", 1.0f, 4096},
        {"<size=-5>x</size>", 1.0f, 0},
    };
    for (const Case& c : cases)
    {
        const std::vector<TextFormatChange> changes = Parse(c.text, c.scale);
        ASSERT_EQ(2u, changes.size()) << c.text;
        EXPECT_EQ(8u, changes[0].flags);
        EXPECT_EQ(c.expected, changes[0].size) << c.text;
    }
}

TEST(RichTextTests, AQuadOpensAndClosesAtOnce)
{
    const std::vector<TextFormatChange> changes =
        Parse("a<quad material=1 size=40 x=0.5 y=0 width=0.5 height=1>b");
    ASSERT_EQ(2u, changes.size());
    // 56 is 8 + 16 + 32, and 8 is the size bit. The tag starts after the "a" and is 54 code units
    // long.
    EXPECT_EQ(56u, changes[0].flags);
    EXPECT_EQ(1, changes[0].startIndex);
    EXPECT_EQ(54, changes[0].length);
    EXPECT_EQ(1, changes[0].material);
    EXPECT_EQ(40, changes[0].size);
    EXPECT_FLOAT_EQ(0.5f, changes[0].imageRect[0]);
    EXPECT_FLOAT_EQ(0.0f, changes[0].imageRect[1]);
    EXPECT_FLOAT_EQ(0.5f, changes[0].imageRect[2]);
    EXPECT_FLOAT_EQ(1.0f, changes[0].imageRect[3]);
    EXPECT_EQ(56u + 0x8000u, changes[1].flags);
    // The closing change has no text of its own, so its length is 0 and no characters after the
    // quad are skipped.
    EXPECT_EQ(0, changes[1].length);
}

TEST(RichTextTests, UnusableQuadRectanglesFallBackToTheWholeImage)
{
    // A zero height, a NaN and an infinity each end as the rectangle (0, 0, 1, 1). The quad itself
    // stays and still yields its two changes.
    for (const char* text : {"<quad height=0>", "<quad x=nan>", "<quad width=inf>"})
    {
        const std::vector<TextFormatChange> changes = Parse(text);
        ASSERT_EQ(2u, changes.size()) << text;
        EXPECT_EQ(0.0f, changes[0].imageRect[0]) << text;
        EXPECT_EQ(0.0f, changes[0].imageRect[1]) << text;
        EXPECT_EQ(1.0f, changes[0].imageRect[2]) << text;
        EXPECT_EQ(1.0f, changes[0].imageRect[3]) << text;
    }
}

TEST(RichTextTests, TextThatOnlyLooksLikeATagIsText)
{
    // Covers an unfinished tag, a longer word that begins with a tag's name, a closing tag with a
    // value, and an empty tag.
    for (const char* text : {"a<", "<bold>x", "</b=1>", "<>", "<color"})
        EXPECT_TRUE(Parse(text).empty()) << text;
}

TEST(RichTextTests, TheFormatStackAppliesAndPopsChanges)
{
    TextFormat base;
    base.size = 16;
    FormatStack stack(base);
    TextFormatChange bold;
    // One change can carry several formats. It is pushed as a single entry, so the close below,
    // which names just bold, brings the size back from 30 to 16 as well.
    bold.flags = kFormatBold | kFormatSize;
    bold.size = 30;
    stack.PushFormat(bold);
    EXPECT_EQ(1, stack.Current().style);
    EXPECT_EQ(30, stack.Current().size);
    TextFormatChange close;
    close.flags = kFormatPop | kFormatBold;
    stack.PushFormat(close);
    EXPECT_EQ(0, stack.Current().style);
    EXPECT_EQ(16, stack.Current().size);
    // A stray close keeps the base.
    stack.PushFormat(close);
    // The one entry left is the base format, which a close without a matching opening doesn't
    // remove, so Current() still has something to return.
    ASSERT_EQ(1u, stack.size());
}
} // namespace
