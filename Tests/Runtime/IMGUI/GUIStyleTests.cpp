#include "Runtime/IMGUI/GUIStyle.h"

#include "Runtime/Math/Matrix4x4.h"
#include "Tests/Runtime/IMGUI/GUIStyleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST(GUIStyleTests, DefaultsCopiesAndCheckedSlots)
{
    GUIStyle style;
    EXPECT_TRUE(style.m_RichText);
    EXPECT_FALSE(style.m_WordWrap);
    EXPECT_TRUE(style.m_StretchWidth);
    EXPECT_FALSE(style.m_StretchHeight);
    for (int i = 0; i < 8; ++i)
    {
        const GUIStyleState* state = style.GetStyleState(i);
        ASSERT_NE(nullptr, state);
        EXPECT_EQ(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), state->m_TextColor);
        EXPECT_EQ(0, state->m_Background.GetInstanceID());
    }
    EXPECT_EQ(&style.m_OnFocused, style.GetStyleState(7));
    EXPECT_EQ(&style.m_Overflow, style.GetRectOffset(3));
    EXPECT_EQ(nullptr, style.GetStyleState(8));
    EXPECT_EQ(nullptr, style.GetStyleState(-1));
    EXPECT_EQ(nullptr, style.GetRectOffset(4));

    style.m_ClipOffset = Vector2f(3.0f, 4.0f);
    style.m_Name = "box";
    const GUIStyle copy(style);
    EXPECT_EQ(Vector2f(3.0f, 4.0f), copy.m_ClipOffset);
    EXPECT_EQ("box", copy.m_Name);

    style.m_FixedWidth = 30.0f;
    const RectT<float> clamped = style.ClampRect(RectT<float>(1.0f, 2.0f, 10.0f, 20.0f));
    EXPECT_EQ(30.0f, clamped.width);
    EXPECT_EQ(20.0f, clamped.height);
}

// The clip rectangle covers texels 1/16 to 15/16; an empty one maps everything onto the frame.
TEST(GUIStyleTests, ClipTextureMatrix)
{
    Matrix4x4f m;
    GUIStyle::CalcGUIClipTextureMatrix(RectT<float>(10.0f, 20.0f, 100.0f, 50.0f), m);
    const float sx = 0.875f / 100.0f, sy = 0.875f / 50.0f;
    EXPECT_FLOAT_EQ(sx, m.Get(0, 0));
    EXPECT_FLOAT_EQ(sy, m.Get(1, 1));
    EXPECT_FLOAT_EQ(0.0f, m.Get(2, 2));
    EXPECT_FLOAT_EQ(0.0625f - sx * 10.0f, m.Get(0, 3));
    EXPECT_FLOAT_EQ(0.0625f - sy * 20.0f, m.Get(1, 3));
    EXPECT_FLOAT_EQ(1.0f, m.Get(2, 3));
    // The rectangle's far corner lands on 15/16.
    EXPECT_FLOAT_EQ(0.9375f, m.Get(0, 0) * 110.0f + m.Get(0, 3));

    for (const RectT<float>& empty : {RectT<float>(5.0f, 5.0f, 0.0f, 10.0f), RectT<float>(5.0f, 5.0f, 10.0f, -1.0f)})
    {
        GUIStyle::CalcGUIClipTextureMatrix(empty, m);
        for (int row = 0; row < 2; ++row)
        {
            EXPECT_EQ(0.0f, m.Get(row, 0));
            EXPECT_EQ(0.0f, m.Get(row, 1));
            EXPECT_EQ(-1.0f, m.Get(row, 3));
        }
    }
}

TEST(GUIStyleTests, ContentRectsPlaceImageAndText)
{
    struct Case
    {
        const char* name;
        int imagePosition, alignment;
        RectT<float> contentRect;
        Vector2f image, text;
        RectT<float> imageRect, textRect;
        float contentWidth, contentHeight;
    };
    const Case cases[] = {
        // A 64-square image left of 50 pixels of text in 200 x 40: the image shrinks to 40, the
        // text starts one pixel right of it.
        {"image left", kImageLeft, 0, {10, 5, 200, 40}, {64, 64}, {50, 20}, {10, 5, 40, 40}, {51, 15, 50, 20}, 90, 40},
        {"text only centred", kTextOnly, 4, {0, 0, 100, 50}, {0, 0}, {40, 20}, {0, 0, 0, 0}, {30, 15, 40, 20}, 40, 20},
        {"image above", kImageAbove, 1, {0, 0, 100, 100}, {20, 20}, {40, 20}, {40, 0, 20, 20}, {30, 20, 40, 20}, 40,
         40},
        {"image only, no upscale", kImageOnly, 0, {0, 0, 100, 100}, {20, 10}, {0, 0}, {0, 0, 20, 10}, {0, 0, 0, 0},
         20, 10},
        // Empty text with an image left: only the image, centred in the content height.
        {"image left, no text", kImageLeft, 3, {0, 0, 100, 40}, {16, 16}, {0, 0}, {0, 12, 16, 16}, {0, 0, 0, 0}, 16,
         16},
        {"unknown position", 7, 0, {0, 0, 100, 40}, {16, 16}, {10, 10}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RectT<float> imageRect, textRect;
        float width = -1.0f, height = -1.0f;
        GUIStyle::CalcContentRects(c.contentRect, c.image, c.text, imageRect, textRect, width, height, c.imagePosition,
                                   c.alignment, Vector2f(0.0f, 0.0f));
        EXPECT_EQ(c.imageRect, imageRect);
        EXPECT_EQ(c.textRect, textRect);
        EXPECT_EQ(c.contentWidth, width);
        EXPECT_EQ(c.contentHeight, height);
    }
}

// A slot counts only with a background: focus without an own look takes the hover look, and an
// on-style without an on-normal background draws as normal.
TEST_F(GUIStyleTest, StateSelectionNeedsBackgrounds)
{
    Texture2D& texture = NewTexture(2, 2);
    GUIStyle style;
    SetBackground(style.m_Normal, texture);
    SetBackground(style.m_Hover, texture);
    SetBackground(style.m_Active, texture);
    style.m_Focused.m_TextColor = ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f); // a colour alone selects nothing
    struct Case
    {
        const char* name;
        bool hover, active, on, focus;
        int enabled;
        const GUIStyleState* expected;
    };
    const Case cases[] = {
        {"plain", false, false, false, false, 1, &style.m_Normal},
        {"hover", true, false, false, false, 1, &style.m_Hover},
        {"focus without own look takes hover", false, false, false, true, 1, &style.m_Hover},
        {"pressed", true, true, false, false, 1, &style.m_Active},
        {"active needs hover", false, true, false, false, 1, &style.m_Normal},
        {"disabled", true, true, false, false, 0, &style.m_Normal},
        {"on without on-normal background", true, false, true, false, 1, &style.m_Normal},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_State->m_OnGUIState.m_Enabled = c.enabled;
        EXPECT_EQ(c.expected, style.GetGUIStyleState(*m_State, c.hover, c.active, c.on, c.focus));
    }
    m_State->m_OnGUIState.m_Enabled = 1;
    SetBackground(style.m_OnNormal, texture);
    EXPECT_EQ(&style.m_OnNormal, style.GetGUIStyleState(*m_State, true, false, true, false));
    // A texture of zero size is no background.
    Texture2D& empty = NewTexture(0, 0);
    SetBackground(style.m_Hover, empty);
    EXPECT_EQ(&style.m_Normal, style.GetGUIStyleState(*m_State, true, false, false, false));
}

// Only vertical culling: a rectangle above the visible area draws nothing (the clip rectangle is
// not even set), one to its left is drawn.
TEST_F(GUIStyleTest, DrawCullsVerticallyOnly)
{
    InputEvent& event = *m_State->m_CurrentEvent;
    m_State->m_ClipState.BeginOnGUI(event);
    m_State->m_ClipState.Push(event, Rectf(0.0f, 0.0f, 100.0f, 100.0f), Vector2f(0, 0), Vector2f(0, 0), false);
    const Rectf visible = m_State->m_ClipState.GetVisibleRect();
    GUIStyle style;
    GUIContent content;
    const RectT<float> sentinel(1.0f, 2.0f, 3.0f, 4.0f);
    GUIStyle::SetGUIClipRect(sentinel);
    style.Draw(*m_State, RectT<float>(10.0f, -50.0f, 20.0f, 20.0f), content, false, false, false, false);
    EXPECT_EQ(sentinel, GUIStyle::GetGUIClipRect());
    style.Draw(*m_State, RectT<float>(-50.0f, 10.0f, 20.0f, 20.0f), content, false, false, false, false);
    EXPECT_EQ(visible, GUIStyle::GetGUIClipRect());
    m_State->m_ClipState.Pop(event);
    m_State->m_ClipState.EndOnGUI(event);
}

TEST_F(GUIStyleTest, FontsFallBackAndSkinsAreSlotZeroOnly)
{
    Object& font = *ProduceNew(128);
    GUIStyle style;
    style.m_Font = PPtr<Object>(font.GetInstanceID());
    EXPECT_EQ(&font, style.GetCurrentFont());
    Object& fallback = *ProduceNew(128);
    GUIStyle::SetDefaultFont(&fallback);
    UnloadObject(&font);
    EXPECT_EQ(&fallback, style.GetCurrentFont());
    // Without the built-in "Arial.ttf" there is no font at all.
    UnloadObject(&fallback);
    EXPECT_EQ(nullptr, style.GetCurrentFont());
    EXPECT_EQ(0.0f, style.GetLineHeight());
    GUIStyle::SetDefaultFont(nullptr);
    // No built-in game skin here: every slot is null, and retried.
    EXPECT_EQ(nullptr, GetBuiltinSkin(0));
    EXPECT_EQ(nullptr, GetBuiltinSkin(2));
    EXPECT_EQ(nullptr, GetDefaultSkin(2));
}
} // namespace
