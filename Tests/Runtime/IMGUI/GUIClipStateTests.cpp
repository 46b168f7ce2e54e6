#include "Runtime/IMGUI/GUIClipState.h"

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace
{
// The log text written while it lives, kept off the console.
class ClipLog
{
  public:
    ClipLog()
    {
        s_Text.clear();
        SetLogEntryHandler(Capture);
    }
    ~ClipLog() { SetLogEntryHandler(nullptr); }
    static inline std::string s_Text;

  private:
    static bool Capture(LogType, const char* format, va_list args)
    {
        char buffer[1024];
        vsnprintf(buffer, sizeof(buffer), format, args);
        s_Text += buffer;
        return false;
    }
};

void ExpectRect(const Rectf& expected, const Rectf& actual)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x);
    EXPECT_FLOAT_EQ(expected.y, actual.y);
    EXPECT_FLOAT_EQ(expected.width, actual.width);
    EXPECT_FLOAT_EQ(expected.height, actual.height);
}

// A clip state inside a pass of a mouse event at (30, 40) that moved by (2, 1).
class GUIClipStateTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_Event.type = InputEvent::kMouseDown;
        m_Event.mousePosition = Vector2f(30.0f, 40.0f);
        m_Event.delta = Vector2f(2.0f, 1.0f);
        m_Clip.BeginOnGUI(m_Event);
    }
    void Push(const Rectf& rect, const Vector2f& scroll = Vector2f(0.0f, 0.0f))
    {
        m_Clip.Push(m_Event, rect, scroll, Vector2f(0.0f, 0.0f), false);
    }
    InputEvent m_Event;
    GUIClipState m_Clip;
};

TEST_F(GUIClipStateTest, NestedClipsIntersectAndCarryTheCutIntoTheScroll)
{
    ExpectRect(Rectf(-10000, -10000, 40000, 40000), m_Clip.GetTopMostPhysicalRect());
    ExpectRect(Rectf(10010, 10020, 5, 6), m_Clip.Clip(Rectf(10, 20, 5, 6))); // the root's corner
    Push(Rectf(10, 20, 100, 50));
    ExpectRect(Rectf(10, 20, 100, 50), m_Clip.GetTopMostPhysicalRect());
    EXPECT_FLOAT_EQ(20.0f, m_Event.mousePosition.x); // the event is now in the clip's space
    EXPECT_FLOAT_EQ(20.0f, m_Event.mousePosition.y);
    EXPECT_TRUE(m_Clip.GetEnabled());
    Push(Rectf(-5, 0, 20, 20));
    ExpectRect(Rectf(10, 20, 15, 20), m_Clip.GetTopMostPhysicalRect());
    ExpectRect(Rectf(-5, 0, 20, 20), m_Clip.GetTopRect());
    ExpectRect(Rectf(5, 0, 15, 20), m_Clip.GetVisibleRect()); // (-scroll, physical size)
    EXPECT_FLOAT_EQ(25.0f, m_Event.mousePosition.x);          // 30 - (-5) - 10
    EXPECT_FALSE(m_Clip.GetEnabled());                        // x 30 is past the clip's right edge
    // A child wholly outside its parent gets no size, never a negative one.
    Push(Rectf(500, 500, 10, 10));
    EXPECT_FLOAT_EQ(0.0f, m_Clip.GetTopMostPhysicalRect().width);
    EXPECT_FLOAT_EQ(0.0f, m_Clip.GetTopMostPhysicalRect().height);
    m_Clip.Pop(m_Event);
    m_Clip.Pop(m_Event);
    const Vector2f point(7.0f, 9.0f);
    const Vector2f back = m_Clip.Unclip(m_Clip.Clip(point));
    EXPECT_FLOAT_EQ(point.x, back.x);
    EXPECT_FLOAT_EQ(point.y, back.y);
    m_Clip.Pop(m_Event);
    // After the pass the event is in screen space again.
    ClipLog log;
    m_Clip.EndOnGUI(m_Event);
    EXPECT_EQ("", ClipLog::s_Text);
    EXPECT_FLOAT_EQ(30.0f, m_Event.mousePosition.x);
    EXPECT_FLOAT_EQ(2.0f, m_Event.delta.x);
}

// A repaint's clip sets the GUI texture clip rectangle to the visible one at once; other events
// leave it alone.
TEST_F(GUIClipStateTest, ARepaintClipSetsTheTextureClipRectangle)
{
    GUIStyle::SetGUIClipRect(Rectf(0, 0, 1, 1));
    Push(Rectf(10, 20, 100, 50), Vector2f(3, 4));
    ExpectRect(Rectf(0, 0, 1, 1), GUIStyle::GetGUIClipRect());
    m_Clip.Pop(m_Event);
    m_Event.type = InputEvent::kRepaint;
    Push(Rectf(10, 20, 100, 50), Vector2f(3, 4));
    ExpectRect(m_Clip.GetVisibleRect(), GUIStyle::GetGUIClipRect());
    ExpectRect(Rectf(-3, -4, 100, 50), GUIStyle::GetGUIClipRect());
    m_Clip.Pop(m_Event);
    ExpectRect(m_Clip.GetVisibleRect(), GUIStyle::GetGUIClipRect()); // the root's again
    m_Event.type = InputEvent::kMouseDown;
}

TEST_F(GUIClipStateTest, InvalidOperationsAreRefusedWithTheirMessages)
{
    const char* const kMatrix = "Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be "
                                "invertible. Did you scale by 0 on Z-axis?";
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2.0f, 2.0f, 1.0f));
    m_Clip.SetMatrix(m_Event, scale);
    EXPECT_FLOAT_EQ(15.0f, m_Event.mousePosition.x); // the mouse through the inverse matrix
    struct Case
    {
        float element; // written over the z scale
        int index;
    };
    const Case cases[] = {{0.0f, 10}, {NAN, 0}, {INFINITY, 5}};
    for (const Case& c : cases)
    {
        Matrix4x4f bad = scale;
        bad[c.index] = c.element;
        ClipLog log;
        m_Clip.SetMatrix(m_Event, bad);
        EXPECT_NE(std::string::npos, ClipLog::s_Text.find(kMatrix)) << c.index;
        EXPECT_FLOAT_EQ(2.0f, m_Clip.GetMatrix()[0]); // the old one stays
    }
    {
        ClipLog log;
        m_Clip.Pop(m_Event);
        EXPECT_NE(std::string::npos, ClipLog::s_Text.find("Invalid GUIClip stack popping"));
    }
    EXPECT_EQ(1, m_Clip.GetCount());
    {
        GUIClipState empty;
        ClipLog log;
        empty.Push(m_Event, Rectf(0, 0, 1, 1), Vector2f(0, 0), Vector2f(0, 0), false);
        EXPECT_NE(std::string::npos, ClipLog::s_Text.find("GUIClip pushing empty stack not allowed."));
        EXPECT_EQ(0, empty.GetCount());
        ExpectRect(Rectf(), empty.GetTopRect());
    }
}

TEST_F(GUIClipStateTest, UnbalancedPassesAreReportedUnlessTheEventIsUsedOrIgnored)
{
    const char* const kPushing =
        "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)";
    const char* const kPopping =
        "GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)";
    struct Case
    {
        int type;
        int pushes;          // beyond the root; -1 empties the stack
        const char* message; // logged at the pass's end, or empty
        int left;            // clips left
    };
    const Case cases[] = {
        {InputEvent::kUsed, 1, "", 1},          {InputEvent::kIgnore, 1, "", 1},
        {InputEvent::kRepaint, 1, kPushing, 1}, {InputEvent::kMouseDown, -1, kPopping, 0},
        {InputEvent::kUsed, -1, "", 0},
    };
    for (const Case& c : cases)
    {
        m_Event.type = InputEvent::kMouseDown;
        m_Clip.BeginOnGUI(m_Event);
        for (int i = 0; i < c.pushes; ++i)
            Push(Rectf(0, 0, 10, 10));
        if (c.pushes < 0)
            m_Clip.EndThroughException();
        m_Event.type = c.type;
        ClipLog log;
        m_Clip.EndOnGUI(m_Event);
        EXPECT_EQ(c.left, m_Clip.GetCount()) << c.type;
        if (*c.message == '\0')
        {
            EXPECT_EQ("", ClipLog::s_Text) << c.type;
        }
        else
        {
            EXPECT_NE(std::string::npos, ClipLog::s_Text.find(c.message)) << c.type;
        }
    }
}

TEST_F(GUIClipStateTest, ScrollWheelKeepsItsDeltaAndResetOffsetPlacesTheRender)
{
    m_Event.type = InputEvent::kScrollWheel;
    m_Event.delta = Vector2f(0.0f, 3.0f);
    m_Clip.Push(m_Event, Rectf(10, 10, 50, 50), Vector2f(4.0f, 0.0f), Vector2f(1.0f, 1.0f), true);
    EXPECT_FLOAT_EQ(3.0f, m_Event.delta.y);
    EXPECT_FLOAT_EQ(16.0f, m_Event.mousePosition.x); // 30 - 4 - 10
    // Pushed inside a scrolled clip: the offset of the clip just above the root.
    Push(Rectf(5, 5, 10, 10));
    EXPECT_FLOAT_EQ(9.0f, m_Clip.GetOffset().x); // 10 + 4 + 5 - 10
}
} // namespace
