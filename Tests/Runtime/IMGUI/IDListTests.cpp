#include "Runtime/IMGUI/IDList.h"

#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
const int kHintA = 101;
const int kHintB = 202;

// Passes of one script's GUI over the global state.
class IDListTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        InitGUIManager();
        SetType(InputEvent::kRepaint);
    }
    void TearDown() override { CleanupGUIManager(); }
    static GUIState& State() { return GetGUIState(); }
    static void SetType(int type) { State().m_CurrentEvent->type = type; }
    // One pass asking for the hints, all keyboard tab stops; the IDs handed out.
    std::vector<int> Pass(ObjectGUIState& object, std::vector<int> hints, int focusType = kKeyboard)
    {
        std::vector<int> ids;
        State().BeginOnGUI(object);
        for (int hint : hints)
            ids.push_back(State().GetControlID(hint, focusType));
        State().EndOnGUI();
        return ids;
    }
};

TEST_F(IDListTest, TheSameHintsGetTheSameIDsAndAMissAppends)
{
    ObjectGUIState object;
    const std::vector<int> first = Pass(object, {kHintA, kHintB, kHintA});
    EXPECT_EQ(first, Pass(object, {kHintA, kHintB, kHintA}));
    EXPECT_EQ(first[1], first[0] + 1);
    // A, A, B: the second A's scan passes the B entry, so B misses and takes a fresh ID.
    const int next = GetEternalGUIState()->m_NextControlID;
    EXPECT_EQ((std::vector<int>{first[0], first[2], next}), Pass(object, {kHintA, kHintA, kHintB}));
    EXPECT_EQ(4, object.m_IDList.GetEntryCount());

    // A used event gets -1 for every request and leaves the cursor where it was.
    State().BeginOnGUI(object);
    EXPECT_EQ(first[0], State().GetControlID(kHintA, kKeyboard));
    SetType(InputEvent::kUsed);
    EXPECT_EQ(-1, State().GetControlID(kHintB, kKeyboard));
    EXPECT_EQ(1, object.m_IDList.GetSearchIndex());
    State().EndOnGUI();

    // Outside a pass every request is fresh.
    const int free = State().GetControlID(kHintA, kKeyboard);
    EXPECT_EQ(free + 1, State().GetControlID(kHintA, kKeyboard));
}

TEST_F(IDListTest, APendingNameGoesToTheNextControlThatMayTakeIt)
{
    ObjectGUIState object;
    GUIState& state = State();
    state.BeginOnGUI(object);
    state.m_OnGUIState.SetNameOfNextKeyboardControl("field");
    const int native = state.GetControlID(kHintA, kNative);
    EXPECT_EQ(0, state.GetIDOfNamedControl("field")); // a native control takes no name
    SetType(InputEvent::kUsed);
    EXPECT_EQ(-1, state.GetControlID(kHintA, kPassive));
    EXPECT_EQ(0, state.GetIDOfNamedControl("field")); // nor does -1: it stays pending
    SetType(InputEvent::kRepaint);
    const int passive = state.GetControlID(kHintB, kPassive);
    EXPECT_NE(native, passive);
    EXPECT_EQ(passive, state.GetIDOfNamedControl("field"));
    EXPECT_EQ(nullptr, state.m_OnGUIState.m_NameOfNextKeyboardControl);
    state.EndOnGUI();
}

TEST_F(IDListTest, RectsAreRecordedOnlyForFocusableControlsOutsideLayout)
{
    ObjectGUIState object;
    GUIState& state = State();
    const Rectf rect(1, 2, 3, 4);
    SetType(InputEvent::kLayout);
    state.BeginOnGUI(object);
    const int focusable = state.GetControlID(kHintA, kKeyboard, rect);
    const int passive = state.GetControlID(kHintB, kPassive, rect);
    state.EndOnGUI();
    Rectf out;
    EXPECT_FALSE(object.m_IDList.GetRectOfControl(focusable, out)); // only seen in Layout
    SetType(InputEvent::kRepaint);
    state.BeginOnGUI(object);
    state.GetControlID(kHintA, kKeyboard, rect);
    state.GetControlID(kHintB, kPassive, rect);
    state.EndOnGUI();
    ASSERT_TRUE(object.m_IDList.GetRectOfControl(focusable, out));
    EXPECT_EQ(3.0f, out.width);
    EXPECT_FALSE(object.m_IDList.GetRectOfControl(passive, out));
    EXPECT_TRUE(object.m_IDList.CanHaveKeyboardFocus(focusable));
    EXPECT_FALSE(object.m_IDList.CanHaveKeyboardFocus(passive));
    object.m_IDList.SetSearchIndex(5); // outside the entries: refused
    EXPECT_EQ(2, object.m_IDList.GetSearchIndex());
}

TEST_F(IDListTest, AKeyDownPassRecordsTheTabOrderAroundTheKeyboardControl)
{
    ObjectGUIState first, second;
    const std::vector<int> ids = Pass(first, {kHintA, kHintA, kHintA}); // three focusable controls
    const std::vector<int> others = Pass(second, {kHintB, kHintB});
    GUIState& state = State();
    std::vector<IDList*> lists = {&first.m_IDList, &second.m_IDList};
    SetType(InputEvent::kKeyDown);
    struct Case
    {
        int keyboardControl; // before
        bool forward;
        int expected; // after
    };
    const Case cases[] = {
        {ids[2], true, others[0]},                     // from the first list's last to the next list's first
        {others[1], true, ids[0]},                     // wraps from the last list to the first
        {ids[1], true, ids[2]},                        // within the list
        {ids[0], false, others[1]},                    // back from the first to the previous list's last
        {ids[1], false, ids[0]},    {0, true, ids[0]}, // no focus: the first list's first
        {0, false, others[1]},                         // or the last list's last
    };
    for (const Case& c : cases)
    {
        state.m_MultiFrameGUIState.m_KeyboardControl = c.keyboardControl;
        Pass(first, {kHintA, kHintA, kHintA});
        Pass(second, {kHintB, kHintB});
        EXPECT_EQ(c.expected, state.GetNextKeyboardControlID(lists, c.forward)) << c.keyboardControl;
    }
    // One list 5, 7, 9 with focus on its last: forward wraps to its first, backward from the
    // first reaches its last.
    std::vector<IDList*> one = {&first.m_IDList};
    state.m_MultiFrameGUIState.m_KeyboardControl = ids[2];
    Pass(first, {kHintA, kHintA, kHintA});
    state.CycleKeyboardFocus(one, true);
    EXPECT_EQ(ids[0], state.m_MultiFrameGUIState.m_KeyboardControl);
    Pass(first, {kHintA, kHintA, kHintA});
    state.CycleKeyboardFocus(one, false);
    EXPECT_EQ(ids[2], state.m_MultiFrameGUIState.m_KeyboardControl);

    // Disabled controls and non-key-down passes make no tab stops: nothing is focusable.
    state.m_OnGUIState.m_Enabled = 0;
    state.BeginOnGUI(first);
    state.m_OnGUIState.m_Enabled = 0;
    state.GetControlID(kHintA, kKeyboard);
    state.EndOnGUI();
    Pass(second, {kHintB}, kPassive);
    EXPECT_EQ(0, state.GetNextKeyboardControlID(lists, true));
}
} // namespace
