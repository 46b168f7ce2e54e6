/*
 * Checks the GUI state without sending events through the manager: its starting values, what one
 * pass resets, the names of controls, and how its data is handed to other holders and back. The
 * tests work on the single current state from GetGUIState, which the fixture creates and destroys
 * around each one. Two hand-overs matter most: a keyboard state lends its focus and names to the
 * GUI state for a dispatch, and a pushed state holds the data while something nested runs. In
 * both, the names or pending strings move, so one side is empty while the other owns them.
 */
#include "Runtime/IMGUI/GUIState.h"

#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/IDList.h"
#include "Runtime/IMGUI/UTF16String.h"

#include <gtest/gtest.h>

namespace
{
// The GUI as the engine starts it, torn down after each test.
class GUIStateTest : public ::testing::Test
{
  protected:
    void SetUp() override { InitGUIManager(); }
    void TearDown() override { CleanupGUIManager(); }
    static GUIState& State() { return GetGUIState(); }
};

TEST_F(GUIStateTest, StartsWithTheEternalCountersAndAnIgnoredEvent)
{
    EternalGUIState& eternal = *GetEternalGUIState();
    EXPECT_GE(eternal.m_NextControlID, 1);
    EXPECT_EQ(1, eternal.m_HoverEnabled);
    EXPECT_EQ(&eternal, State().m_EternalGUIState);
    EXPECT_EQ(InputEvent::kIgnore, State().m_CurrentEvent->type);
    EXPECT_EQ(0, State().m_OnGUIState.m_Depth);
    EXPECT_EQ(0, State().m_OnGUIDepth);

    // Without the managed side the event is copied into the state's own record.
    InputEvent event;
    event.type = InputEvent::kKeyDown;
    event.character = 'q';
    State().SetEvent(event);
    EXPECT_EQ(InputEvent::kKeyDown, State().m_CurrentEvent->type);
    EXPECT_EQ('q', State().m_CurrentEvent->character);
    InputEvent managed;
    // The state keeps the pointer itself and copies nothing, so the managed record has to be
    // released before it goes away.
    State().Internal_SetManagedEvent(&managed);
    EXPECT_EQ(&managed, State().m_CurrentEvent);
    ReleaseManagedGUIEvent(&managed); // about to be freed: the state's own comes back
    // The key down set earlier is still in the state's own record; the managed event covered it
    // without overwriting it.
    EXPECT_EQ(InputEvent::kKeyDown, State().m_CurrentEvent->type);
}

TEST_F(GUIStateTest, APassResetsItsSettingsAndDropsNameAndTooltips)
{
    ObjectGUIState object;
    GUIState& state = State();
    // Both flags start at 0 to show the difference: a pass sets the enabled flag back to 1 but
    // leaves the keyboard flag alone, which is still 0 at the end.
    state.m_OnGUIState.m_Enabled = 0;
    state.m_OnGUIState.m_ShowKeyboardControl = 0;
    state.BeginOnGUI(object);
    EXPECT_EQ(&object, state.m_ObjectGUIState);
    EXPECT_EQ(1, state.m_OnGUIState.m_Enabled);
    EXPECT_EQ(1, state.m_OnGUIState.m_Depth);
    EXPECT_EQ(1, state.m_OnGUIDepth);
    state.m_OnGUIState.SetNameOfNextKeyboardControl("field");
    state.m_OnGUIState.SetMouseTooltip(UTF16String("tip"));
    state.m_OnGUIState.SetKeyTooltip(UTF16String("key"));
    EXPECT_EQ(3, state.m_OnGUIState.GetTooltip()->length);
    state.EndOnGUI();
    EXPECT_EQ(nullptr, state.m_ObjectGUIState);
    EXPECT_EQ(nullptr, state.m_OnGUIState.m_NameOfNextKeyboardControl);
    EXPECT_EQ(nullptr, state.m_OnGUIState.GetTooltip());
    EXPECT_EQ(0, state.m_OnGUIState.m_ShowKeyboardControl);
    EXPECT_EQ(0, state.m_OnGUIDepth);
}

// A name belongs to one control and a control has one name, so adding a pair removes whatever
// clashes with it on either side.
TEST_F(GUIStateTest, NamesAreUniquePerControlAndFocusFollowsThem)
{
    GUIState& state = State();
    EXPECT_EQ("", state.GetNameOfFocusedControl()); // no list yet
    EXPECT_EQ(0, state.GetIDOfNamedControl("a"));
    MultiFrameGUIState& names = state.m_MultiFrameGUIState;
    names.AddNamedControl("b", 7, -1);
    names.AddNamedControl("a", 7, -1); // control 7 is renamed: "b" goes
    EXPECT_EQ(nullptr, names.GetControlNamed("b"));
    EXPECT_EQ(7, state.GetIDOfNamedControl("a"));
    names.AddNamedControl("a", 9, -1); // the name moves to 9
    EXPECT_EQ(9, state.GetIDOfNamedControl("a"));
    names.AddNamedControl("B", 4, -1);
    // Two old entries clash here: "a" belongs to 9, and control 4 is called "B". Both must go,
    // leaving just "a" for 4.
    names.AddNamedControl("a", 4, -1); // "B" (byte order before "a") is dropped for 4
    EXPECT_EQ(0, state.GetIDOfNamedControl("B"));

    state.FocusKeyboardControl("a");
    EXPECT_EQ(4, names.m_KeyboardControl);
    EXPECT_EQ("a", state.GetNameOfFocusedControl());
    // An unknown name does not keep the old focus of 4 but clears it.
    state.FocusKeyboardControl("nothing");
    EXPECT_EQ(0, names.m_KeyboardControl);
}

TEST_F(GUIStateTest, KeyboardStateHandsTheMultiFramePartOverAndBack)
{
    GUIKeyboardState master;
    master.m_KeyboardControl = 12;
    master.m_ShowKeyboardControl = 0;
    GUIState& state = State();
    master.LoadIntoGUIState(state);
    EXPECT_EQ(12, state.m_MultiFrameGUIState.m_KeyboardControl);
    EXPECT_EQ(0, state.m_OnGUIState.m_ShowKeyboardControl);
    state.m_MultiFrameGUIState.AddNamedControl("n", 3, -1);
    state.m_MultiFrameGUIState.m_KeyboardControl = 3;
    master.SaveFromGUIState(state);
    EXPECT_EQ(3, master.m_KeyboardControl);
    // Saving moves the names out of the state. If both sides kept the pointer, two owners would
    // share one list.
    EXPECT_EQ(nullptr, state.m_MultiFrameGUIState.m_NamedControls);
    ASSERT_NE(nullptr, master.m_NamedControls);
    // The next dispatch sees the names again; clearing them there leaves nothing dangling here.
    master.LoadIntoGUIState(state);
    EXPECT_EQ(3, state.GetIDOfNamedControl("n"));
    state.m_MultiFrameGUIState.ClearNamedControls();
    master.SaveFromGUIState(state);
    EXPECT_EQ(nullptr, master.m_NamedControls);
}

TEST_F(GUIStateTest, PushedStateTakesTheDataAndGivesItBack)
{
    GUIState& state = State();
    state.m_MultiFrameGUIState.m_KeyboardControl = 5;
    state.m_OnGUIState.SetNameOfNextKeyboardControl("pending");
    state.m_CurrentEvent->type = InputEvent::kMouseUp;
    // The pushed state takes over the focus and the pending name, and saves the event in its
    // backup record, so the nested work can change the current event freely.
    GUIState* pushed = GUIState::GetPushState();
    EXPECT_EQ(5, pushed->m_MultiFrameGUIState.m_KeyboardControl);
    EXPECT_EQ(nullptr, state.m_OnGUIState.m_NameOfNextKeyboardControl);
    EXPECT_EQ(InputEvent::kMouseUp, pushed->m_BackupEvent.type);
    state.m_CurrentEvent->type = InputEvent::kRepaint; // what the nested host did
    // Deletes the pushed state, so the pointer must not be used after this. The event type returns
    // to the mouse up from the backup, over the repaint written in between.
    GUIState::PopAndDelete(pushed);
    EXPECT_EQ(5, state.m_MultiFrameGUIState.m_KeyboardControl);
    ASSERT_NE(nullptr, state.m_OnGUIState.m_NameOfNextKeyboardControl);
    EXPECT_EQ("pending", *state.m_OnGUIState.m_NameOfNextKeyboardControl);
    EXPECT_EQ(InputEvent::kMouseUp, state.m_CurrentEvent->type);
}
} // namespace
