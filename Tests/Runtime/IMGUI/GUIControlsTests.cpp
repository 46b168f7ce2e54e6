/*
 * Drives the immediate-mode button and toggle with hand-made events, then checks the wrap width
 * that GetGenerator hands to the text renderer. A click spans several passes, so the tests follow
 * the hot control, which carries the press over to the release. State left by one step feeds the
 * next, which makes the order of the calls matter and is why flags are put back by hand.
 */
#include "Runtime/IMGUI/IMGUIUtils.h"

#include "Tests/Runtime/IMGUI/GUIStyleTestSupport.h"

#include <gtest/gtest.h>

namespace
{
class GUIControlsTest : public GUIStyleTest
{
  protected:
    // Sends one event at a mouse position through the button (outside any pass the clip state's
    // mouse test passes everything).
    bool Button(int type, Vector2f mouse, int character = 0)
    {
        InputEvent& event = *m_State->m_CurrentEvent;
        event.type = type;
        event.mousePosition = mouse;
        event.character = (UInt16)character;
        m_State->m_ClipState.BeginOnGUI(event);
        const bool clicked = IMGUI::GUIButton(*m_State, kRect, m_Content, m_Style, kID);
        // Taken before the pass ends, so it shows what the button itself left in the event; kUsed
        // means it consumed the input.
        m_LastType = event.type;
        m_State->m_ClipState.EndOnGUI(event);
        return clicked;
    }
    static constexpr int kID = 77;
    const Rectf kRect = Rectf(10.0f, 10.0f, 50.0f, 20.0f);
    GUIContent m_Content;
    GUIStyle m_Style;
    int m_LastType = 0;
};

TEST_F(GUIControlsTest, AButtonClicksOnReleaseInsideOnly)
{
    const Vector2f inside(20.0f, 20.0f), outside(200.0f, 200.0f);
    // A reference, so each later check reads the current holder of the mouse; 0 means none.
    int& hot = GetEternalGUIState()->m_HotControl;
    EXPECT_FALSE(Button(InputEvent::kMouseDown, inside));
    EXPECT_EQ(kID, hot);
    EXPECT_EQ(InputEvent::kUsed, m_LastType);
    EXPECT_TRUE(Button(InputEvent::kMouseUp, inside));
    EXPECT_EQ(0, hot);
    EXPECT_EQ(1, m_State->m_OnGUIState.m_Changed);
    // Pressed, dragged out and released there: no click, the mouse let go.
    m_State->m_OnGUIState.m_Changed = 0;
    // This press makes the button hot again, which is why the drag and the release are consumed
    // even at (200, 200), far outside the rectangle.
    EXPECT_FALSE(Button(InputEvent::kMouseDown, inside));
    EXPECT_FALSE(Button(InputEvent::kMouseDrag, outside));
    EXPECT_EQ(InputEvent::kUsed, m_LastType);
    EXPECT_FALSE(Button(InputEvent::kMouseUp, outside));
    EXPECT_EQ(0, hot);
    EXPECT_EQ(InputEvent::kUsed, m_LastType);
    EXPECT_EQ(0, m_State->m_OnGUIState.m_Changed);
    // A press outside does not take the mouse.
    EXPECT_FALSE(Button(InputEvent::kMouseDown, outside));
    EXPECT_EQ(0, hot);
    // Space clicks only with keyboard focus.
    EXPECT_FALSE(Button(InputEvent::kKeyDown, outside, ' '));
    // Focus is matched by control ID. The mouse stays outside to show that its position plays no
    // part in a key click.
    m_State->m_MultiFrameGUIState.m_KeyboardControl = kID;
    EXPECT_TRUE(Button(InputEvent::kKeyDown, outside, ' '));
    EXPECT_EQ(InputEvent::kUsed, m_LastType);
    m_State->m_MultiFrameGUIState.m_KeyboardControl = 0;
    // Disabled, a button sees no input.
    m_State->m_OnGUIState.m_Enabled = 0;
    EXPECT_FALSE(Button(InputEvent::kMouseDown, inside));
    EXPECT_EQ(0, hot);
    m_State->m_OnGUIState.m_Enabled = 1;

    // Both toggle events share one pass, so the type is set again by hand before the release. The
    // press returns the value passed in, false, and the release inside returns its opposite.
    InputEvent& event = *m_State->m_CurrentEvent;
    event.type = InputEvent::kMouseDown;
    event.mousePosition = inside;
    m_State->m_ClipState.BeginOnGUI(event);
    EXPECT_FALSE(IMGUI::GUIToggle(*m_State, kRect, false, m_Content, m_Style, kID));
    event.type = InputEvent::kMouseUp;
    EXPECT_TRUE(IMGUI::GUIToggle(*m_State, kRect, false, m_Content, m_Style, kID));
    m_State->m_ClipState.EndOnGUI(event);
}

TEST_F(GUIControlsTest, GeneratorWrapsBesideTheDrawnImage)
{
    UseFixedMetricText();
    GUIContent content = Text("words");
    Texture2D& image = NewTexture(64, 64);
    content.m_Image = image.GetInstanceID();
    // The 64x64 image is fitted to the height of 32 and so takes 32 of the width, leaving 100 - 32
    // = 68 for text beside it. An image above the text leaves the full 100, and with wrapping off
    // the width is 0.
    const Rectf rect(0.0f, 0.0f, 100.0f, 32.0f);
    const ColorRGBA32 white(0xffffffff);
    ASSERT_NE(nullptr, IMGUI::GetGenerator(rect, content, nullptr, (TextAnchor)0, true, true, white, 0, 0, kImageLeft));
    EXPECT_EQ(68.0f, m_Text.m_Last.wrap);
    IMGUI::GetGenerator(rect, content, nullptr, (TextAnchor)0, true, true, white, 0, 0, kImageAbove);
    EXPECT_EQ(100.0f, m_Text.m_Last.wrap);
    IMGUI::GetGenerator(rect, content, nullptr, (TextAnchor)0, false, true, white, 0, 0, kImageLeft);
    EXPECT_EQ(0.0f, m_Text.m_Last.wrap);
    EXPECT_EQ(nullptr,
              IMGUI::GetGenerator(rect, content, nullptr, (TextAnchor)0, true, true, white, 0, 0, kImageOnly));
    // A texture of zero size is no image: nothing is taken off.
    content.m_Image = NewTexture(0, 0).GetInstanceID();
    IMGUI::GetGenerator(rect, content, nullptr, (TextAnchor)0, true, true, white, 0, 0, kImageLeft);
    EXPECT_EQ(100.0f, m_Text.m_Last.wrap);
    // Comes last because the checks above need the text renderer; without one there is no
    // generator.
    TextRendering::SetITextRendering(nullptr);
    EXPECT_EQ(nullptr,
              IMGUI::GetGenerator(rect, content, nullptr, (TextAnchor)0, false, true, white, 0, 0, kImageLeft));
}
} // namespace
