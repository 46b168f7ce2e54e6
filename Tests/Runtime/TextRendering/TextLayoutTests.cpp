// Text layout over a font of fixed metrics: quads, cursors, lines, tabs, kerning, wrap and limits.
#include "Tests/Runtime/TextRendering/TextLayoutFixture.h"

#include <string>

namespace
{
class TextLayoutTests : public FixedFontTest
{
};

TEST_F(TextLayoutTests, GlyphQuadsSitBelowThePenWithTheirIndices)
{
    Font* font = NewFixedFont();
    Layout layout(font, "ab");
    ASSERT_EQ(12u, layout.vertices.size());
    // "b" at pen x 10: vertices 4 to 7 clockwise from the top left, y downward.
    EXPECT_EQ(Vector3f(10, 0, 0), layout.Vertex(4).position);
    EXPECT_EQ(Vector3f(20, 0, 0), layout.Vertex(5).position);
    EXPECT_EQ(Vector3f(20, 16, 0), layout.Vertex(6).position);
    EXPECT_EQ(Vector3f(10, 16, 0), layout.Vertex(7).position);
    // The texture's v runs up: the quad's top takes the rectangle's far edge.
    EXPECT_FLOAT_EQ(1.0f, layout.Vertex(4).uv0.y);
    EXPECT_FLOAT_EQ(0.0f, layout.Vertex(7).uv0.y);
    const dynamic_array<UInt16>& indices = layout.generator.GetIndices(0);
    ASSERT_EQ(12u, indices.size());
    const UInt16 expected[] = {1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(expected[i], indices[i]) << i;
    EXPECT_EQ(Vector2f(20, 0), layout.Cursor(2));
    const RectT<float> bounds = layout.generator.GetBounds();
    EXPECT_EQ(20.0f, bounds.width);
    EXPECT_EQ(20.0f, bounds.height);
}

TEST_F(TextLayoutTests, AnEmptyStringIsOneEmptyLine)
{
    Font* font = NewFixedFont();
    Layout layout(font, "");
    EXPECT_EQ(4u, layout.vertices.size());
    ASSERT_EQ(1u, layout.generator.GetLineStarts().size());
    EXPECT_EQ(0, layout.generator.GetLineStarts()[0]);
    EXPECT_EQ(20.0f, layout.generator.GetBounds().height);
    EXPECT_TRUE(layout.generator.GetIndices(0).empty());
}

TEST_F(TextLayoutTests, TabsGoToTheNextStop)
{
    Font* font = NewFixedFont();
    // Tab width 4 spaces of 8: 32. From x 10 to 32, from 32 to 64.
    Layout layout(font, "a\tb\tc");
    EXPECT_EQ(32, layout.generator.GetTabWidth());
    EXPECT_EQ(32.0f, layout.Cursor(2).x);
    EXPECT_EQ(64.0f, layout.Cursor(4).x);
    // A stop past the wrap width ends the line; the next one starts at x 0.
    Layout wrapped(font, "aaa\tb", 31.0f);
    ASSERT_EQ(2u, wrapped.generator.GetLineStarts().size());
    EXPECT_EQ(4, wrapped.generator.GetLineStarts()[1]);
    EXPECT_EQ(Vector2f(0, 20), wrapped.Cursor(4));
    // A tab width of 0 puts every stop at 0.
    Layout zero(font, "a\tb", 0.0f, 0, 0);
    EXPECT_EQ(0, zero.generator.GetTabWidth());
    EXPECT_EQ(0.0f, zero.Cursor(2).x);
}

TEST_F(TextLayoutTests, KerningScalesWithTheSizeAndCrossesSpacesAndLineEnds)
{
    Font* font = NewFixedFont();
    Layout plain(font, "AV");
    EXPECT_EQ(9.0f, plain.Vertex(4).position.x);
    // Laid out at 32, twice the font's 16: -2.
    Layout doubled(font, "AV", 0.0f, 0, 4, 32);
    EXPECT_EQ(8.0f, doubled.Vertex(4).position.x);
    Layout spaced(font, "A V");
    EXPECT_EQ(17.0f, spaced.Vertex(8).position.x);
    Layout broken(font, "A\nV");
    EXPECT_EQ(-1.0f, broken.Vertex(8).position.x);
    Layout other(font, "AW");
    EXPECT_EQ(10.0f, other.Vertex(4).position.x);
}

TEST_F(TextLayoutTests, LineFeedsStartLinesAndWordsWrapWhole)
{
    Font* font = NewFixedFont();
    Layout lines(font, "ab\ncd");
    ASSERT_EQ(2u, lines.generator.GetLineStarts().size());
    EXPECT_EQ(3, lines.generator.GetLineStarts()[1]);
    EXPECT_EQ(Vector2f(0, 20), lines.Cursor(3));
    EXPECT_EQ(40.0f, lines.generator.GetBounds().height);

    // "aaa aaa" at width 50: the second word crosses 50 and moves down whole.
    Layout wrapped(font, "aaa aaa", 50.0f);
    ASSERT_EQ(2u, wrapped.generator.GetLineStarts().size());
    EXPECT_EQ(4, wrapped.generator.GetLineStarts()[1]);
    EXPECT_EQ(Vector2f(0, 20), wrapped.Cursor(4));
    EXPECT_EQ(Vector3f(0, 20, 0), wrapped.Vertex(16).position);
    // The block is as wide as the first line up to where its last word began.
    EXPECT_EQ(38.0f, wrapped.generator.GetBounds().width);

    // Right alignment moves the first line by its width without the trailing space.
    Layout right(font, "aaa aaa", 50.0f, 2);
    EXPECT_EQ(-30.0f, right.Vertex(0).position.x);

    // A glyph wider than the line leaves an empty line before it.
    Layout narrow(font, "ab", 5.0f);
    ASSERT_EQ(3u, narrow.generator.GetLineStarts().size());
    EXPECT_EQ(0, narrow.generator.GetLineStarts()[0]);
    EXPECT_EQ(0, narrow.generator.GetLineStarts()[1]);
    EXPECT_EQ(1, narrow.generator.GetLineStarts()[2]);
}

TEST_F(TextLayoutTests, TheLongestTextKeepsItsIndicesIn16Bits)
{
    Font* font = NewFixedFont();
    const std::string whole(16382, 'a');
    Layout fits(font, whole.c_str());
    EXPECT_EQ(16382, fits.generator.GetCharacterCount());
    EXPECT_FALSE(LoggedErrorContaining("String too long"));
    const std::string longer(16383, 'a');
    Layout cut(font, longer.c_str());
    EXPECT_EQ(16382, cut.generator.GetCharacterCount());
    EXPECT_EQ((16382u + 1) * 4, cut.vertices.size());
    EXPECT_TRUE(LoggedErrorContaining("String too long for TextMeshGenerator. Cutting off characters."));
}

TEST_F(TextLayoutTests, RichTextTagsTakePositionsButNoGlyphs)
{
    Font* font = NewFixedFont();
    Layout layout(font, "<color=red>a</color>b");
    // "a" at position 11 is the first glyph; its quad is red.
    EXPECT_EQ(Vector2f(0, 0), layout.Cursor(11));
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), layout.Vertex(44).color);
    EXPECT_EQ(Vector3f(10, 0, 0), layout.Vertex(80).position);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), layout.Vertex(80).color);
    EXPECT_EQ(12u, layout.generator.GetIndices(0).size());

    Layout plain(font, "<b>a</b>", 0.0f, 0, 4, 0, false);
    EXPECT_EQ(8 * 6u, plain.generator.GetIndices(0).size());
}

TEST_F(TextLayoutTests, MaterialsBeyondEightWarnAndDrawWithTheFirst)
{
    Font* font = NewFixedFont();
    Layout layout(font, "a<material=2>b</material><material=9>c</material>");
    EXPECT_EQ(3, layout.generator.GetMaterialCount());
    EXPECT_EQ(12u, layout.generator.GetIndices(0).size());
    EXPECT_EQ(6u, layout.generator.GetIndices(2).size());
}

TEST_F(TextLayoutTests, AQuadIsAsWideAsItsRectangleAndRaisesTheLine)
{
    Font* font = NewFixedFont();
    font->SetAscent(16.0f);
    Layout layout(font, "<quad width=2 height=1>a");
    // The image replaces the tag's last quad: 32 wide, 16 high, above the baseline; the line, 32
    // high, drops its quads by 12 onto the base line of the font's own 20.
    const int last = 22;
    EXPECT_EQ(Vector3f(0, 12, 0), layout.Vertex(last * 4).position);
    EXPECT_EQ(Vector3f(32, 28, 0), layout.Vertex(last * 4 + 2).position);
    EXPECT_EQ(32.0f, layout.Cursor(23).x);
    EXPECT_EQ(32.0f, layout.generator.GetBounds().height);
}
// A tag that runs to the end of the text is skipped: its code units get position-only quads and
// its image is not drawn.
TEST_F(TextLayoutTests, ATagRunningToTheEndOfTheTextIsNotApplied)
{
    Font* font = NewFixedFont();
    Layout layout(font, "a<quad>");
    EXPECT_EQ(6u, layout.generator.GetIndices(0).size());
    EXPECT_EQ(1, layout.generator.GetMaterialCount());
    // The quad of the tag's last code unit stays a position-only one at the pen after the letter.
    EXPECT_EQ(layout.Vertex(6 * 4).position, layout.Vertex(6 * 4 + 2).position);
}
} // namespace
