#include "Runtime/IMGUI/GUIWindows.h"

#include "Tests/Runtime/IMGUI/GUIStyleTestSupport.h"

#include <gtest/gtest.h>

namespace
{
class GUIWindowsTest : public GUIStyleTest
{
  protected:
    Rectf Declare(int id, const Rectf& rect, bool modal = false)
    {
        GUIContent title;
        return IMGUI::DoWindow(*m_State, id, rect, nullptr, title, nullptr, nullptr, false, modal);
    }
    void Send(int type, Vector2f mouse)
    {
        InputEvent& event = *m_State->m_CurrentEvent;
        event.type = type;
        event.mousePosition = mouse;
        IMGUI::BeginWindows(*m_State, true, false);
    }
    GUIWindowState& Windows() { return *m_State->m_MultiFrameGUIState.m_Windows; }
};

TEST_F(GUIWindowsTest, AClickBringsToFrontAndFocuses)
{
    EXPECT_FALSE(IMGUI::HasModalWindow(*m_State));
    EXPECT_EQ(Rectf(10, 10, 100, 50), Declare(1, Rectf(10, 10, 100, 50)));
    Declare(2, Rectf(200, 40, 30, 30));
    EXPECT_EQ(-1, Windows().GetWindow(2)->m_Depth);
    EXPECT_EQ(Rectf(10, 10, 220, 60), IMGUI::GetWindowsBounds(*m_State));
    Send(InputEvent::kMouseDown, Vector2f(210.0f, 50.0f));
    EXPECT_EQ(0, Windows().GetWindow(2)->m_Depth);
    EXPECT_EQ(1, Windows().GetWindow(1)->m_Depth);
    EXPECT_EQ(2, Windows().m_FocusedWindow);
    ASSERT_NE(nullptr, IMGUI::GetFocusedWindow(*m_State));
    // A click on nothing takes the focus away.
    Send(InputEvent::kMouseDown, Vector2f(500.0f, 500.0f));
    EXPECT_EQ(-1, Windows().m_FocusedWindow);

    IMGUI::BringWindowToBack(*m_State, 2);
    Windows().SortWindows();
    EXPECT_EQ(1, Windows().m_WindowList[0]->m_ID);
    EXPECT_EQ(2, Windows().m_WindowList[1]->m_ID);

    // A moved window keeps its rectangle at its next declaration.
    IMGUI::MoveWindowFromLayout(*m_State, 1, Rectf(5, 6, 7, 8));
    EXPECT_EQ(Rectf(5, 6, 7, 8), Declare(1, Rectf(10, 10, 100, 50)));
    EXPECT_EQ(Rectf(10, 10, 100, 50), Declare(1, Rectf(10, 10, 100, 50)));
    EXPECT_EQ(Rectf(0, 0, 0, 0), IMGUI::GetWindowRect(*m_State, 9));

    // A Layout without a declaration drops the window and its focus.
    IMGUI::FocusWindow(*m_State, 2);
    m_State->m_CurrentEvent->type = InputEvent::kLayout;
    IMGUI::BeginWindows(*m_State, true, false);
    Declare(1, Rectf(10, 10, 100, 50));
    m_State->m_ClipState.BeginOnGUI(*m_State->m_CurrentEvent);
    IMGUI::EndWindows(*m_State, false);
    m_State->m_ClipState.EndOnGUI(*m_State->m_CurrentEvent);
    EXPECT_EQ(nullptr, Windows().GetWindow(2));
    EXPECT_EQ(-1, Windows().m_FocusedWindow);
}

TEST_F(GUIWindowsTest, OneModalWindowAtATime)
{
    Declare(1, Rectf(0, 0, 50, 50));
    Declare(5, Rectf(100, 100, 50, 50), true);
    EXPECT_TRUE(IMGUI::HasModalWindow(*m_State));
    EXPECT_EQ(Rectf(1, 2, 3, 4), Declare(6, Rectf(1, 2, 3, 4), true));
    EXPECT_TRUE(LoggedErrorContaining("You cannot show two modal windows at once"));
    EXPECT_EQ(nullptr, Windows().GetWindow(6));
    Declare(1, Rectf(0, 0, 50, 50), true);
    EXPECT_TRUE(LoggedErrorContaining("Attempting to show modal windows at once; the newer windows will not be modal"));
    EXPECT_EQ(5, Windows().m_ModalWindow->m_ID);
    // The modal window keeps the focus from moving elsewhere.
    IMGUI::FocusWindow(*m_State, 1);
    EXPECT_EQ(-1, Windows().m_FocusedWindow);
    IMGUI::FocusWindow(*m_State, 5);
    EXPECT_EQ(5, Windows().m_FocusedWindow);
    // A press anywhere goes to the modal window.
    Send(InputEvent::kMouseDown, Vector2f(10.0f, 10.0f));
    EXPECT_EQ(5, Windows().m_FocusedWindow);
}

TEST_F(GUIWindowsTest, MisuseIsLoggedAndHarmless)
{
    IMGUI::DragWindow(*m_State, Rectf(0, 0, 10, 10));
    EXPECT_TRUE(LoggedErrorContaining("Dragwindow can only be called within a window callback"));
    Declare(1, Rectf(0, 0, 50, 50));
    Windows().m_CurrentWindow = Windows().GetWindow(1);
    EXPECT_EQ(Rectf(0, 0, 0, 0), Declare(2, Rectf(0, 0, 50, 50)));
    EXPECT_TRUE(LoggedErrorContaining("GUI Error: You called GUI.Window inside a another window's function. Ensure to "
                                      "call it in a OnGUI code path."));
    Windows().m_CurrentWindow = nullptr;
}
} // namespace
