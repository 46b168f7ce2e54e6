/*
 * Checks how a character code, size and style lead to a glyph, in static fonts built from
 * hand-made entries and in dynamic fonts rendered from a font file. In the static fonts a code
 * such as 65 lands in a 256-entry table indexed by code, and 300 in a sorted one. CacheRects fills
 * both tables, so it has to follow a change to the entries or the start offset. Dynamic fonts gain
 * entries through AddCharacterToTexture instead, and the same lookups then find them.
 */
#include "Runtime/Misc/GameTime.h"
#include "Tests/Runtime/TextRendering/FontTestFixture.h"

namespace
{
class FontLookupTests : public FontTest
{
  protected:
    // Tests give each duplicate its own width, so the width a lookup returns tells which entry was
    // found.
    static CharacterInfo Glyph(unsigned index, float width, int size = 0, unsigned style = 0)
    {
        CharacterInfo info;
        info.index = index;
        info.width = width;
        info.size = size;
        info.style = style;
        info.vert = Rectf(0, 0, width, -10);
        info.uv = Rectf(width / 100, 0, 0.1f, 0.1f);
        return info;
    }
    // A static font of the glyphs, its lookup built.
    static Font* StaticFont(const std::vector<CharacterInfo>& glyphs, int fontSize = 12)
    {
        Font* font = NewFont();
        font->SetFontSize(fontSize);
        font->GetCharacterRects() = glyphs;
        font->CacheRects();
        return font;
    }
};

TEST_F(FontLookupTests, TheDirectTableKeepsTheLastAndTheSortedTableTheFirstOfAKey)
{
    // Both codes are entered twice. The fifth entry, at position 4, becomes code 4 and joins the
    // direct table, which leaves 300 alone in the sorted one.
    Font* font =
        StaticFont({Glyph(65, 5), Glyph(65, 6), Glyph(300, 7), Glyph(300, 8), Glyph(0xFFFFFFFFu, 9)});
    EXPECT_EQ(6.0f, font->GetCharacterWidth(65, 0, 0));
    EXPECT_EQ(7.0f, font->GetCharacterWidth(300, 0, 0));
    // An entry without index takes its own position.
    EXPECT_EQ(4u, font->GetCharacterRects()[4].index);
    EXPECT_EQ(9.0f, font->GetCharacterWidth(4, 0, 0));
    EXPECT_EQ(256u, font->GetAsciiCache().size());
    EXPECT_EQ(1u, font->GetCharacterCache().size());

    Rectf vert, uv;
    // Starts as true so that the false below proves the call wrote it.
    bool flipped = true;
    font->GetCharacterRenderInfo(300, vert, uv, flipped);
    EXPECT_EQ(Rectf(0, 0, 7, -10), vert);
    EXPECT_FALSE(flipped);
    // A missing code clears both rectangles; those of 300 must not remain.
    font->GetCharacterRenderInfo(301, vert, uv, flipped);
    EXPECT_EQ(Rectf(), vert);
    EXPECT_EQ(Rectf(), uv);

    font->SetKerning(2.0f);
    // Kerning is a factor here: 6 × 2 = 12.
    EXPECT_EQ(12.0f, font->GetCharacterWidth(65, 0, 0));
    EXPECT_EQ(0.0f, font->GetTabWidth());
    font->SetLineSpacing(10);
    EXPECT_EQ(12.0f * 25.0f / 10.0f, font->GetFontSizeFromSpacing(25.0f));
}

TEST_F(FontLookupTests, StaticFontsRefuseOtherSizesAndStylesButTakeTheirOwnSize)
{
    Font* font = StaticFont({Glyph(65, 5)});
    // 12 is the font's own size, so this is no override and logs nothing.
    EXPECT_EQ(5.0f, font->GetCharacterWidth(65, 12, 0));
    EXPECT_TRUE(s_Errors.empty());
    struct Case
    {
        int size;
        unsigned style;
    };
    for (const Case& c : {Case{13, 0}, Case{0, 1}})
    {
        // Cleared for each case, so that exactly one error is counted per refused lookup. The
        // regular glyph's width is still returned.
        s_Errors.clear();
        EXPECT_EQ(5.0f, font->GetCharacterWidth(65, c.size, c.style));
        ASSERT_EQ(1u, s_Errors.size());
        EXPECT_NE(std::string::npos,
                  s_Errors[0].find("Font size and style overrides are only supported for dynamic fonts."));
    }
}

TEST_F(FontLookupTests, CaseFoldingAndTheStartOffset)
{
    Font* lower = StaticFont({Glyph(0x61, 5)});
    lower->SetConvertCase(Font::kConvertCaseLower);
    // 0x5A folds to 0x7A, for which this font has no glyph, hence width 0.
    struct Case
    {
        unsigned code;
        float width; // 0: not found
    };
    // The low byte is folded and taken as signed: 0x141 is 'a' too, 0xC1 is -63.
    for (const Case& c : {Case{0x41, 5}, Case{0x61, 5}, Case{0x141, 5}, Case{0xC1, 0}, Case{0x5A, 0}})
        EXPECT_EQ(c.width, lower->GetCharacterWidth(c.code, 0, 0)) << std::hex << c.code;
    EXPECT_EQ(0x61, lower->GetGlyphNo(0x41));
    EXPECT_EQ(-63, lower->GetGlyphNo(0xC1));

    Font* upper = StaticFont({Glyph(0x41, 4)});
    upper->SetConvertCase(Font::kConvertCaseUpper);
    EXPECT_EQ(4.0f, upper->GetCharacterWidth('a', 0, 0));

    Font* offset = StaticFont({Glyph(0, 3)});
    offset->SetAsciiStartOffset(32);
    // The offset is subtracted from the code, so 32 becomes index 0. The tables are rebuilt
    // because StaticFont filled them before the offset was set.
    offset->CacheRects();
    EXPECT_EQ(3.0f, offset->GetCharacterWidth(32, 0, 0));
    EXPECT_EQ(0.0f, offset->GetCharacterWidth(31, 0, 0)); // index -1: never found
}

TEST_F(FontLookupTests, PresenceStampsTheFrameAndZeroWidthsDependOnTheFontKind)
{
    GetManualGameTime().SetRenderFrameCount(42);
    Font* font = StaticFont({Glyph(65, 5), Glyph(32, 0), Glyph(300, 6, 0, 0)});
    EXPECT_TRUE(font->HasCharacterInTexture(65, 0, 0));
    // The direct table is indexed by the code, the sorted one below by position; 300 is its only
    // entry and so sits at 0.
    EXPECT_EQ(42, font->GetAsciiCache()[65].lastUsedInFrame);
    EXPECT_TRUE(font->HasCharacter(300, 0, 0));
    EXPECT_EQ(42, font->GetCharacterCache()[0].lastUsedInFrame);
    // A static glyph of width 0 counts as absent.
    EXPECT_FALSE(font->HasCharacterInTexture(32, 0, 0));
    EXPECT_FALSE(font->HasCharacterInTexture(66, 0, 0));

    // A dynamic font renders every code from 32; one no face renders is entered once with
    // advance 0 and then counts as present, so that it takes no more cells.
    Font* dynamic = NewDynamicFont("DejaVuSans.ttf", 16);
    EXPECT_FALSE(dynamic->HasCharacter(31, 0, 0));
    EXPECT_TRUE(dynamic->HasCharacter(32, 0, 0));
    EXPECT_TRUE(dynamic->HasCharacter(0xFFFF, 0, 0));
    // The first pass enters the code and the later ones find it present, so one entry and one used
    // cell remain.
    for (int pass = 0; pass < 3; ++pass)
    {
        if (!dynamic->HasCharacterInTexture(0x9F, 0, 0))
        {
            EXPECT_TRUE(dynamic->AddCharacterToTexture(0x9F, 0, 0));
        }
    }
    ASSERT_EQ(1u, dynamic->GetCharacterRects().size());
    EXPECT_EQ(0.0f, dynamic->GetCharacterRects()[0].width);
    EXPECT_EQ(1u, dynamic->GetUsedRects().size());
    // The manual clock is shared, so the frame count goes back to 0 for the tests that follow.
    GetManualGameTime().SetRenderFrameCount(0);
}

TEST_F(FontLookupTests, DynamicFontsKeySizesAndStylesAndRenameOnlyOnChange)
{
    Font* font = NewDynamicFont("DejaVuSans.ttf", 16);
    ASSERT_TRUE(font->AddCharacterToTexture('H', 0, 0));
    ASSERT_TRUE(font->AddCharacterToTexture('H', 32, 0));
    // 16 is the font's own size and is stored as 0, so the three keys are (0, 0), (32, 0) and (0,
    // 1) as size and style.
    ASSERT_TRUE(font->AddCharacterToTexture('H', 16, 1));
    EXPECT_TRUE(font->HasCharacterInTexture('H', 16, 0)); // the font's own size is size 0
    EXPECT_TRUE(font->HasCharacterInTexture('H', 32, 0));
    // A lookup renders nothing: size 24 was not added and stays absent.
    EXPECT_FALSE(font->HasCharacterInTexture('H', 24, 0));
    EXPECT_TRUE(font->HasCharacterInTexture('H', 0, 1));
    EXPECT_EQ(12.0f, font->GetCharacterWidth('H', 0, 0));
    EXPECT_EQ(24.0f, font->GetCharacterWidth('H', 32, 0));
    EXPECT_TRUE(s_Errors.empty());

    // The same names change nothing; others empty the texture.
    const std::vector<std::string> names = font->GetFontNames();
    // Renaming to the current names has to keep all three entries, or each repeated call would
    // force the glyphs to be rendered again.
    font->SetFontNames(names);
    EXPECT_EQ(3u, font->GetCharacterRects().size());
    font->SetFontNames({"DejaVu Serif"});
    EXPECT_TRUE(font->GetCharacterRects().empty());
    EXPECT_FALSE(font->HasCharacterInTexture('H', 0, 0));
}
} // namespace
