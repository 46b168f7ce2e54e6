// The layout scripts ask for: best fit, placement about the pivot with y up, and the records.
#include "Runtime/TextRendering/ScriptingTextGenerator.h"
#include "Tests/Runtime/TextRendering/TextLayoutFixture.h"

namespace
{
using TextRenderingPrivate::GetStringRenderInfo;
using TextRenderingPrivate::ScriptingTextGenerator;

class ScriptTextGeneratorTest : public FixedFontTest
{
  protected:
    void Run(ScriptingTextGenerator& out, Font* font, const std::string& text, int fontSize, bool bestFit,
             int minSize, int maxSize, int anchor, const Vector2f& extents, const Vector2f& pivot,
             TextRenderingPrivate::VerticalWrapMode vertical = TextRenderingPrivate::kVerticalWrapTruncate,
             bool fitToText = false)
    {
        GetStringRenderInfo(out, text, font, ColorRGBA32(255, 255, 255, 255), fontSize, 1.0f, 0, false, bestFit,
                            minSize, maxSize, vertical, TextRenderingPrivate::kHorizontalWrapWrap, fitToText, anchor,
                            extents, pivot, false, false);
    }
};

TEST_F(ScriptTextGeneratorTest, BestFitFindsTheLargestSizeThatFits)
{
    Font* font = NewFixedFont();
    ScriptingTextGenerator out;
    // Lines of the fixed font are 20 high at 16, scaled with the size tried.
    for (float height = 10.0f; height < 40.0f; height += 1.0f)
    {
        Run(out, font, "AB", 40, true, 10, 40, 0, Vector2f(1000.0f, height), Vector2f(0.0f, 1.0f));
        ASSERT_TRUE(out.valid);
        const int used = out.fontSizeUsedForBestFit;
        EXPECT_GE(used, 10);
        EXPECT_LE(used, 40);
    }
    // The search ends on the largest size that fits (for 23: tries 40, 25, 17, 21, 23, 24, then 23).
    for (int largest : {10, 11, 17, 23, 24, 31, 39, 40})
    {
        const float height = 1.25f * (float)largest + 0.5f;
        Run(out, font, "AB", 40, true, 10, 40, 0, Vector2f(1000.0f, height), Vector2f(0.0f, 1.0f));
        EXPECT_EQ(largest, out.fontSizeUsedForBestFit) << height;
    }
    // Nothing fits: the starting size (the clamped 60 → 40), not the minimum.
    Run(out, font, "AB", 60, true, 10, 40, 0, Vector2f(1000.0f, 0.5f), Vector2f(0.0f, 1.0f));
    EXPECT_EQ(40, out.fontSizeUsedForBestFit);
    // A range ending below 1 keeps sizes at least 1 rather than dividing by zero.
    Run(out, font, "AB", 0, true, 0, 0, 0, Vector2f(1000.0f, 100.0f), Vector2f(0.0f, 1.0f));
    EXPECT_TRUE(out.valid);
    EXPECT_EQ(1, out.fontSizeUsedForBestFit);
}

TEST_F(ScriptTextGeneratorTest, EmptyTextGivesOneQuadOneCharacterAndOneLine)
{
    Font* font = NewFixedFont();
    ScriptingTextGenerator out;
    Run(out, font, "", 0, false, 0, 0, 0, Vector2f(100.0f, 100.0f), Vector2f(0.0f, 1.0f));
    ASSERT_TRUE(out.valid);
    EXPECT_EQ(4, out.vertexCount);
    EXPECT_EQ(4u, out.vertices.size());
    EXPECT_EQ(1u, out.characters.size());
    EXPECT_EQ(1u, out.lines.size());
    // Multi-byte UTF-8 reserves by bytes, reports by code units.
    Run(out, font, "A\xC3\xA9", 0, false, 0, 0, 0, Vector2f(100.0f, 100.0f), Vector2f(0.0f, 1.0f));
    EXPECT_EQ(12, out.vertexCount);
    EXPECT_EQ(3u, out.characters.size());
    // No font: nothing changes.
    out.valid = true;
    Run(out, nullptr, "A", 0, false, 0, 0, 0, Vector2f(100.0f, 100.0f), Vector2f(0.0f, 1.0f));
    EXPECT_FALSE(out.valid);
    EXPECT_EQ(3u, out.characters.size());
}

TEST_F(ScriptTextGeneratorTest, TheBlockIsPlacedAboutThePivotWithYUp)
{
    Font* font = NewFixedFont();
    ScriptingTextGenerator out;
    // Middle centre in 100 x 100, pivot at the centre: one line 20 high spans y 10 down to -10.
    Run(out, font, "A", 0, false, 0, 0, 4, Vector2f(100.0f, 100.0f), Vector2f(0.5f, 0.5f));
    ASSERT_TRUE(out.valid);
    EXPECT_EQ(100.0f, out.rectExtents.x);
    EXPECT_EQ(100.0f, out.rectExtents.y);
    ASSERT_EQ(1u, out.lines.size());
    EXPECT_EQ(20, out.lines[0].height);
    EXPECT_EQ(10.0f, out.characters[0].cursorPosition.y);
    // Fit to the text when overflowing vertically: the text's height.
    Run(out, font, "A", 0, false, 0, 0, 0, Vector2f(100.0f, 100.0f), Vector2f(0.0f, 1.0f),
        TextRenderingPrivate::kVerticalWrapOverflow, true);
    EXPECT_EQ(20.0f, out.rectExtents.y);
}
} // namespace
