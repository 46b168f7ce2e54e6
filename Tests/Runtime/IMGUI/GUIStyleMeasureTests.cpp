#include "Runtime/IMGUI/GUIStyle.h"

#include "Runtime/IMGUI/TextUtil.h"

#include "Tests/Runtime/IMGUI/GUIStyleTestSupport.h"

#include <gtest/gtest.h>

namespace
{
class GUIStyleMeasureTest : public GUIStyleTest
{
  protected:
    void SetUp() override
    {
        GUIStyleTest::SetUp();
        UseFixedMetricText();
        m_Font = ProduceNew(128);
        m_Style.m_Font = PPtr<Object>(m_Font->GetInstanceID());
        m_Style.m_Padding.m_Left = 2;
        m_Style.m_Padding.m_Right = 3;
        m_Style.m_Padding.m_Top = 4;
        m_Style.m_Padding.m_Bottom = 5;
    }
    Object* m_Font = nullptr;
    GUIStyle m_Style;
};

TEST_F(GUIStyleMeasureTest, SizesCountTextImageAndPadding)
{
    // The line height scales the font's spacing by the style's size.
    EXPECT_EQ(20.0f, m_Style.GetLineHeight());
    m_Style.m_FontSize = 32;
    EXPECT_EQ(40.0f, m_Style.GetLineHeight());
    m_Style.m_FontSize = 0;

    GUIContent empty;
    EXPECT_EQ(Vector2f(5.0f, 20.0f + 9.0f), m_Style.CalcSize(empty));
    GUIContent text = Text("abcd");
    EXPECT_EQ(Vector2f(40.0f + 5.0f, 20.0f + 9.0f), m_Style.CalcSize(text));
    Texture2D& image = NewTexture(16, 30);
    text.m_Image = image.GetInstanceID();
    EXPECT_EQ(Vector2f(56.0f + 5.0f, 30.0f + 9.0f), m_Style.CalcSize(text));
    m_Style.m_ImagePosition = kImageAbove;
    EXPECT_EQ(Vector2f(40.0f + 5.0f, 50.0f + 9.0f), m_Style.CalcSize(text));
    m_Style.m_ImagePosition = kImageLeft;
    // Only a fixed width: the height is still measured.
    m_Style.m_FixedWidth = 70.0f;
    EXPECT_EQ(Vector2f(70.0f, 30.0f + 9.0f), m_Style.CalcSize(text));
    m_Style.m_FixedWidth = 0.0f;

    // Height at a width: the wrap width is the width less the horizontal padding.
    GUIContent words = Text("abcdefghij");
    m_Style.m_WordWrap = true;
    EXPECT_EQ(40.0f + 9.0f, m_Style.CalcHeight(words, 55.0f));
    EXPECT_EQ(50.0f, m_Text.m_Last.wrap);
}

TEST_F(GUIStyleMeasureTest, MinMaxWidthWrapsToThirtyTwo)
{
    GUIContent wide = Text("abcdefghijklmnopqrst"); // 200 pixels
    GUIContent narrow = Text("ab");                 // 20 pixels
    float minWidth = 0.0f, maxWidth = 0.0f;
    m_Style.m_WordWrap = true;
    m_Style.CalcMinMaxWidth(wide, &minWidth, &maxWidth);
    EXPECT_EQ(32.0f + 5.0f, minWidth);
    EXPECT_EQ(200.0f + 5.0f, maxWidth);
    m_Style.CalcMinMaxWidth(narrow, &minWidth, &maxWidth);
    EXPECT_EQ(20.0f + 5.0f, minWidth);
    EXPECT_EQ(20.0f + 5.0f, maxWidth);
    // Size and style reach the layout only with the style's own font.
    m_Style.m_FontSize = 24;
    m_Style.CalcMinMaxWidth(narrow, &minWidth, &maxWidth);
    EXPECT_EQ(24, m_Text.m_Last.fontSize);
    m_Style.m_Font = PPtr<Object>();
    m_Style.CalcMinMaxWidth(narrow, &minWidth, &maxWidth);
    EXPECT_EQ(0, m_Text.m_Last.fontSize);
    // Without the text module the outputs are left alone.
    TextRendering::SetITextRendering(nullptr);
    minWidth = maxWidth = -7.0f;
    m_Style.CalcMinMaxWidth(wide, &minWidth, &maxWidth);
    EXPECT_EQ(-7.0f, minWidth);
    EXPECT_EQ(-7.0f, maxWidth);
}

TEST_F(GUIStyleMeasureTest, CursorPositionsShiftByTheOffsets)
{
    GUIContent text = Text("abcdef");
    const RectT<float> rect(100.0f, 50.0f, 200.0f, 30.0f);
    m_Style.m_ContentOffset = Vector2f(1.0f, 2.0f);
    m_Style.m_ClipOffset = Vector2f(10.0f, 20.0f);
    // Padded rectangle (102, 54), then both offsets.
    EXPECT_EQ(Vector2f(102.0f + 30.0f + 11.0f, 54.0f + 22.0f), m_Style.GetCursorPixelPosition(rect, text, 3));
    EXPECT_EQ(3, m_Style.GetCursorStringIndex(rect, text, Vector2f(102.0f + 30.0f + 11.0f, 60.0f)));
    EXPECT_EQ(4, m_Style.GetNumCharactersThatFitWithinWidth(text.m_Text, 45.0f));
    TextRendering::SetITextRendering(nullptr);
    EXPECT_EQ(Vector2f(0.0f, 0.0f), m_Style.GetCursorPixelPosition(rect, text, 3));
    EXPECT_EQ(0, m_Style.GetCursorStringIndex(rect, text, Vector2f(150.0f, 60.0f)));
    EXPECT_EQ(0, m_Style.GetNumCharactersThatFitWithinWidth(text.m_Text, 45.0f));
}
// The text unit's own measures: in the current text font, from the top left, wrapped only where
// asked; nothing without the text module.
TEST_F(GUIStyleMeasureTest, TheTextUnitMeasuresInTheCurrentTextFont)
{
    SetTextFont(m_Font);
    const GUIContent text = Text("abcdef");
    EXPECT_EQ(Vector2f(60.0f, 20.0f), CalcTextSize(text.m_Text));
    EXPECT_EQ(0.0f, m_Text.m_Last.wrap);
    EXPECT_EQ(40.0f, CalcTextHeight(text.m_Text, 30.0f)); // three a line
    EXPECT_EQ(30.0f, m_Text.m_Last.wrap);
    const RectT<float> rect(5.0f, 7.0f, 30.0f, 10.0f);
    EXPECT_EQ(Vector2f(25.0f, 7.0f), GetCursorPosition(rect, text.m_Text, 0, true, 2));
    EXPECT_EQ(30.0f, m_Text.m_Last.wrap);
    GetCursorPosition(rect, text.m_Text, 0, false, 2);
    EXPECT_EQ(0.0f, m_Text.m_Last.wrap);
    EXPECT_EQ(0, m_Text.m_Last.fontSize);

    TextRendering::SetITextRendering(nullptr);
    EXPECT_EQ(Vector2f(0.0f, 0.0f), CalcTextSize(text.m_Text));
    EXPECT_EQ(0.0f, CalcTextHeight(text.m_Text, 30.0f));
    EXPECT_EQ(Vector2f(0.0f, 0.0f), GetCursorPosition(rect, text.m_Text, 0, true, 2));
    SetTextFont(nullptr);
}
} // namespace
