/*
 * Drives the GUI manager with queued input events and repaints, and checks which scripts see them,
 * in what order, and what remains in the queue, the keyboard focus and the hot control. The first
 * half uses native scripts that append each pass to a log owned by their fixture; a test queues
 * events, calls SendQueuedEvents or Repaint, then compares the log and empties it. The second half
 * sends the same kinds of events to managed scripts, and also calls DoGUI and the managed event
 * samples directly. Manager, queue and GUI state are reached through global getters, so both
 * fixtures create them and empty the queue around a test.
 */
#include "Runtime/IMGUI/GUIManager.h"

#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/IMGUI/IDList.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The type is an index into the table, so the order of the names has to follow the event type
// values: 8 gives "Layout". Anything outside 0 to 12 gives "?" instead of reading past the end.
const char* TypeName(int type)
{
    static const char* const kNames[] = {"MouseDown",   "MouseUp", "MouseMove", "MouseDrag", "KeyDown",
                                         "KeyUp",       "Scroll",  "Repaint",   "Layout",    "DragUpdated",
                                         "DragPerform", "Ignore",  "Used"};
    return type >= 0 && type <= 12 ? kNames[type] : "?";
}

// A native script: its GUI pass logs "name type", takes its depth, asks for its controls' IDs
// (keyboard tab stops) and uses the event types it is told to.
class RecordingScript : public VudiDoverezor
{
  public:
    // The log is kept by reference and has to outlive the script; in these tests the fixture owns
    // both.
    RecordingScript(std::string& log, const char* name, int depth, bool layout)
        : VudiDoverezor(kMemBaseObject, kObjectCreationNormal)
        , m_Log(log)
        , m_Name(name)
        , m_Depth(depth)
    {
        // Without layout the script gets no Layout pass and, as the first test expects, runs ahead
        // of the scripts that have one.
        SetUseGUILayout(layout);
        GetGUIManager().AddGUIScript(GetGUINode());
    }
    // Stands in for a script's OnGUI. The clip state is opened before the GUI state and closed
    // after it, and the two pairs have to stay nested that way.
    bool DoGUI(int layoutType, int) override
    {
        GUIState& state = GetGUIState();
        InputEvent& event = *state.m_CurrentEvent;
        state.m_ClipState.BeginOnGUI(event);
        state.BeginOnGUI(*GetObjectGUIState());
        // BeginOnGUI sets the depth to 1, so a depth written before that call would be lost.
        state.m_OnGUIState.m_Depth = m_Depth;
        // Logged before the script can use the event, so the log shows the type that arrived and
        // not "Used".
        m_Log += m_Name + " " + TypeName(event.type) + ", ";
        m_Positions.push_back(event.mousePosition);
        m_IDs.clear();
        // The controls of one script share a single hint, the first letter of its name, so they
        // differ by the order of the requests alone.
        for (int i = 0; i < m_Controls; ++i)
            m_IDs.push_back(state.GetControlID(m_Name[0], kKeyboard));
        // Comes after the IDs are taken, so a pass that uses its event still has its full list of
        // controls.
        for (int type : m_Uses)
            if (event.type == type)
                event.type = InputEvent::kUsed;
        state.EndOnGUI();
        state.m_ClipState.EndOnGUI(event);
        // The event is a reference to the current record, so this sees a change made during the
        // pass, and also answers true for an event that arrived already used.
        return event.type == InputEvent::kUsed;
    }

    std::string& m_Log;
    std::string m_Name;
    int m_Depth;
    int m_Controls = 0;
    std::vector<int> m_Uses; // event types the script uses
    std::vector<int> m_IDs;  // of the last pass
    std::vector<Vector2f> m_Positions;
};

// Places the mouse at (12, 34) in each event it builds; the test of the locked cursor counts on
// the 12.
InputEvent Event(int type, int character = 0, int modifiers = 0)
{
    InputEvent event;
    event.type = type;
    event.character = (UInt16)character;
    event.modifiers = modifiers;
    event.mousePosition = Vector2f(12.0f, 34.0f);
    return event;
}

class GUIManagerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        InitGUIManager();
        // Made at run-time start, which this process skips.
        InitGUIEventManager();
        MemoryPool::StaticInitialize();
        // The tests compare event counts and indices, so they have to start from an empty queue.
        GetGUIEventManager()->ClearEvents();
    }
    void TearDown() override
    {
        // The scripts are destroyed while the manager they were added to still exists.
        m_Scripts.clear();
        GetGUIEventManager()->ClearEvents();
        CleanupGUIManager();
    }
    // The returned reference stays good when more scripts are added: the vector may move its
    // pointers, but the scripts stay where they are on the heap.
    RecordingScript& Add(const char* name, int depth, bool layout = true)
    {
        m_Scripts.emplace_back(new RecordingScript(m_Log, name, depth, layout));
        return *m_Scripts.back();
    }
    // Emptying the log here lets the next comparison cover just the passes since this one.
    std::string TakeLog()
    {
        std::string log = m_Log;
        m_Log.clear();
        return log;
    }
    static void Queue(const InputEvent& event) { GetGUIEventManager()->QueueEvent(event); }
    // Reads the manager's master state, which keeps the focus between dispatches, rather than the
    // GUI state that a pass works on.
    static int KeyboardControl() { return GetGUIManager().GetMasterGUIState().m_KeyboardControl; }

    std::string m_Log;
    std::vector<std::unique_ptr<RecordingScript>> m_Scripts;
};

// A has depth 5 and B has -5: input reaches the smaller depth first, while a repaint draws the
// larger depth first and so leaves the smaller one on top. The Layout passes go A, B in both
// cases. N, added without layout, comes before them although its depth lies between theirs.
TEST_F(GUIManagerTest, InputGoesFrontToBackAfterLayoutAndRepaintBackToFront)
{
    Add("A", 5);
    Add("B", -5);
    Add("N", 0, false);
    Queue(Event(InputEvent::kMouseDown));
    GetGUIManager().SendQueuedEvents();
    EXPECT_EQ("N MouseDown, A Layout, B Layout, B MouseDown, A MouseDown, ", TakeLog());
    GetGUIManager().Repaint();
    EXPECT_EQ("N Repaint, A Layout, B Layout, A Repaint, B Repaint, ", TakeLog());
    // Equal depths keep their registration order.
    Add("C", 5);
    // Nobody used the mouse down, so it is still queued and would be sent again together with the
    // key up.
    GetGUIEventManager()->ClearEvents(); // as the frame's end does
    Queue(Event(InputEvent::kKeyUp));
    GetGUIManager().SendQueuedEvents();
    EXPECT_EQ("N KeyUp, A Layout, B Layout, C Layout, B KeyUp, A KeyUp, C KeyUp, ", TakeLog());
}

// F is in front and uses key downs alone, so G must miss that one event and still get the mouse
// down and the key up. Each event that is sent has its own round of Layout passes.
TEST_F(GUIManagerTest, AUsedEventStopsTheWalkAndLeavesTheQueue)
{
    RecordingScript& front = Add("F", -1);
    Add("G", 1);
    front.m_Uses = {InputEvent::kKeyDown};
    // Any focus other than 0 will do here; it makes the loss of focus further down visible.
    GetGUIManager().GetMasterGUIState().m_KeyboardControl = 77;
    Queue(Event(InputEvent::kMouseDown));
    Queue(Event(InputEvent::kKeyDown, 'k'));
    Queue(Event(InputEvent::kMouseMove));
    Queue(Event(InputEvent::kKeyUp));
    GetGUIManager().SendQueuedEvents();
    EXPECT_EQ("F Layout, G Layout, F MouseDown, G MouseDown, F Layout, G Layout, F KeyDown, "
              "F Layout, G Layout, F KeyUp, G KeyUp, ",
              TakeLog()); // the move never reaches OnGUI
    GUIEventManager& queue = *GetGUIEventManager();
    // Four events were queued and the used key down is gone, so the later ones move up by one: the
    // mouse move is now at index 1 and the key up at index 2. The mouse move stays queued even
    // though no script saw it.
    ASSERT_EQ(3, queue.GetEventCount());
    EXPECT_EQ(InputEvent::kMouseDown, queue.GetEventAtIndex(0).type);
    EXPECT_EQ(InputEvent::kMouseMove, queue.GetEventAtIndex(1).type);
    EXPECT_EQ(InputEvent::kKeyUp, queue.GetEventAtIndex(2).type);
    EXPECT_EQ(0, KeyboardControl()); // the click on nothing took the focus away
    // The flag is about mouse events: the key down that F used does not set it.
    EXPECT_FALSE(GetGUIManager().GetMouseUsed());

    // A used mouse down keeps the focus and tells the scripts' mouse events.
    queue.ClearEvents();
    front.m_Uses = {InputEvent::kMouseDown};
    GetGUIManager().GetMasterGUIState().m_KeyboardControl = 77;
    Queue(Event(InputEvent::kMouseDown));
    GetGUIManager().SendQueuedEvents();
    EXPECT_EQ(77, KeyboardControl());
    EXPECT_TRUE(GetGUIManager().GetMouseUsed());
    EXPECT_EQ(0, queue.GetEventCount());
    // The queue is empty by now, so it is the repaint itself that resets the flag.
    GetGUIManager().Repaint();
    EXPECT_FALSE(GetGUIManager().GetMouseUsed());
}

// With three controls in T and one in U, the tab order is ids[0], ids[1], ids[2], last, and then
// ids[0] again.
TEST_F(GUIManagerTest, TabMovesTheFocusOverTheScriptsControls)
{
    RecordingScript& first = Add("T", 1);
    RecordingScript& second = Add("U", 2);
    first.m_Controls = 3;
    second.m_Controls = 1;
    // The repaint is what makes the scripts ask for their IDs. The list is copied afterwards
    // because a script refills its own on every pass.
    GetGUIManager().Repaint();
    const std::vector<int> ids = first.m_IDs;
    const int last = second.m_IDs[0];
    struct Case
    {
        int from;      // keyboard control before
        int character; // 9 or 25
        int modifiers; // Shift goes backwards
        int to;        // after
    };
    // Character 25 and character 9 both go backwards when Shift is held: from ids[0] that wraps to
    // last, from ids[1] it gives ids[0]. An ordinary letter must leave the focus where it is.
    const Case cases[] = {
        {ids[2], 9, 0, last},                   // into the next script
        {last, 9, 0, ids[0]},                   // wrapping
        {ids[0], 25, InputEvent::kShift, last}, // backwards, wrapping
        {ids[1], 9, InputEvent::kShift, ids[0]},
        {ids[1], 'a', 0, ids[1]}, // not a tab
    };
    for (const Case& c : cases)
    {
        // The focus is set afresh for each case, so no case depends on the result of the one
        // before.
        GetGUIManager().GetMasterGUIState().m_KeyboardControl = c.from;
        Queue(Event(InputEvent::kKeyDown, c.character, c.modifiers));
        GetGUIManager().SendQueuedEvents();
        GetGUIEventManager()->ClearEvents();
        EXPECT_EQ(c.to, KeyboardControl()) << c.from << " " << c.character;
    }
    // Nothing focusable anywhere: the focus goes to 0.
    first.m_Controls = second.m_Controls = 0;
    // The last case left the focus on ids[1], so the 0 below shows that the tab removed it.
    Queue(Event(InputEvent::kKeyDown, 9));
    GetGUIManager().SendQueuedEvents();
    EXPECT_EQ(0, KeyboardControl());
}

TEST_F(GUIManagerTest, NoScriptsMeansNothingSentAndALockedCursorHidesTheMouse)
{
    // Set beforehand to show that the flag is cleared even with no script to send to. The focus of
    // 5 and the queued mouse down must survive, whereas with scripts present an unused mouse down
    // sets the focus to 0.
    GetGUIManager().SetMouseUsed(true);
    GetGUIManager().GetMasterGUIState().m_KeyboardControl = 5;
    Queue(Event(InputEvent::kMouseDown));
    GetGUIManager().SendQueuedEvents();
    EXPECT_FALSE(GetGUIManager().GetMouseUsed());
    EXPECT_EQ(5, KeyboardControl());
    EXPECT_EQ(1, GetGUIEventManager()->GetEventCount());

    RecordingScript& script = Add("M", 1);
    GetGUIManager().Repaint(); // with the newest queued event's values
    ASSERT_FALSE(script.m_Positions.empty());
    EXPECT_FLOAT_EQ(12.0f, script.m_Positions.back().x);

    // With the cursor locked no control can be under the mouse.
    struct LockedScreen : ScreenManager
    {
        int GetLockCursor() const override { return 1; }
    };
    // The creator has to be in place before InitScreenManager, which builds the screen through it.
    SetScreenManagerCreator([]() -> ScreenManager* { return new LockedScreen(); });
    InitScreenManager();
    GetGUIManager().Repaint();
    ReleaseScreenManager();
    // Without this reset a later InitScreenManager would build a locked screen again.
    SetScreenManagerCreator(nullptr);
    // The queued mouse down still says (12, 34), so the -10000 comes from the lock and not from
    // the event.
    EXPECT_FLOAT_EQ(-10000.0f, script.m_Positions.back().x);
    EXPECT_FLOAT_EQ(-10000.0f, script.m_Positions.back().y);
}
} // namespace

// The managed side: scripts' OnGUI through the engine's calls, and the Event calls.
namespace
{
class GUIScriptsTest : public ScriptComponentTest
{
  protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        InitGUIManager();
        // Made at run-time start, which this process skips.
        InitGUIEventManager();
        MemoryPool::StaticInitialize();
        GetGUIEventManager()->ClearEvents();
    }
    // The script modes go back to "0" before the base fixture is torn down, since setting them is
    // itself a managed call. The GUI manager, created after the base fixture, is cleaned up after
    // it too.
    void TearDown() override
    {
        GetGUIEventManager()->ClearEvents();
        CallStatic("EventProbe", "SetMode", {MonoStringNew("0")});
        CallStatic("GUIScript", "SetMode", {MonoStringNew("0")});
        ScriptComponentTest::TearDown();
        CleanupGUIManager();
    }
};

TEST_F(GUIScriptsTest, OnGUISeesTheManagedCurrentEventAndItsUseEndsTheDispatch)
{
    VudiDoverezor& probe = AddScript(NewGameObject(), "EventProbe");
    // The test never calls AddGUIScript; adding the component is enough to register it.
    EXPECT_TRUE(probe.GetGUINode().IsInList());
    GetGUIEventManager()->QueueEvent(Event(InputEvent::kMouseDown));
    GetGUIEventManager()->QueueEvent(Event(InputEvent::kKeyDown, 'x'));
    GetGUIManager().SendQueuedEvents();
    EXPECT_EQ("OnGUI Layout OnGUI MouseDown OnGUI Layout OnGUI KeyDown", Take());
    ASSERT_EQ(1, GetGUIEventManager()->GetEventCount()); // the used mouse down left
    EXPECT_EQ(InputEvent::kKeyDown, GetGUIEventManager()->GetEventAtIndex(0).type);
    GetGUIManager().Repaint();
    EXPECT_EQ("OnGUI Layout OnGUI Repaint", Take());
    // The native current event is the managed master event's record.
    EXPECT_EQ(InputEvent::kRepaint, GetGUIState().m_CurrentEvent->type);
    EXPECT_EQ("Repaint", CallStaticForString("EventSamples", "Current"));

    // Leaving a pass early through ExitGUIException logs nothing and uses nothing.
    CallStatic("EventProbe", "SetMode", {MonoStringNew("1")});
    ConsoleRecording console;
    GetGUIEventManager()->ClearEvents();
    GetGUIEventManager()->QueueEvent(Event(InputEvent::kMouseDown));
    GetGUIManager().SendQueuedEvents();
    EXPECT_EQ("OnGUI Layout OnGUI MouseDown", Take());
    EXPECT_TRUE(console.s_Entries.empty());
    // The same mouse down left the queue above, when the script used it; this time it has to stay.
    EXPECT_EQ(1, GetGUIEventManager()->GetEventCount());
    // The pass was left by an exception, yet the clip stack and the nesting depth must be back at
    // 0, or the next pass would start inside this one.
    EXPECT_EQ(0, GetGUIState().m_ClipState.GetCount());
    EXPECT_EQ(0, GetGUIState().m_OnGUIDepth);
}

TEST_F(GUIScriptsTest, GUIPassesAreBracketedAndEndEarlyWithoutALogEntry)
{
    VudiDoverezor& behaviour = AddScript(NewGameObject(), "GUIScript");
    GUIState& state = GetGUIState();
    struct Case
    {
        const char* mode;   // what OnGUI does: draws, leaves early, fails
        int eventType;      // the current event
        bool used;          // what the pass answers
        const char* logged; // the console
    };
    // A pass answers true when the event is used at its end, and leaving early in mode "1" does
    // not change that. A real failure in mode "2" answers false even for a used event, and it is
    // the one case that logs.
    const Case cases[] = {
        {"0", InputEvent::kRepaint, false, ""},
        {"0", InputEvent::kUsed, true, ""},
        {"1", InputEvent::kUsed, true, ""},
        {"1", InputEvent::kRepaint, false, ""},
        {"2", InputEvent::kUsed, false, "ArgumentException: gui failed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        CallStatic("GUIScript", "SetMode", {MonoStringNew(c.mode)});
        state.m_CurrentEvent->type = c.eventType;
        ConsoleRecording console;
        EXPECT_EQ(c.used, behaviour.DoGUI(kGUILayoutNone, 3));
        EXPECT_EQ(0, state.m_ClipState.GetCount());
        EXPECT_EQ(nullptr, state.m_ObjectGUIState);
        EXPECT_EQ(0, state.m_OnGUIDepth);
        EXPECT_EQ("0", CallStaticForString("GUIScript", "Depth"));
        const std::string text = console.s_Entries.empty() ? "" : console.s_Entries[0].text;
        // Compares the first line alone, so anything logged below the message does not matter. If
        // there is no line break, find gives npos and substr keeps the whole text.
        EXPECT_EQ(c.logged, text.substr(0, text.find('\n')));
    }
    // One entry for each of the five cases: OnGUI runs even when the event is already used or the
    // pass ends early.
    EXPECT_EQ("OnGUI 3 True 0 1 OnGUI 3 True 0 1 OnGUI 3 True 0 1 OnGUI 3 True 0 1 OnGUI 3 True 0 1", Take());
    ASSERT_NE(nullptr, behaviour.GetObjectGUIState());
    behaviour.SetEnabled(false);
    EXPECT_FALSE(behaviour.GetGUINode().IsInList());
}

// GUI.Window from a script's OnGUI: the window's function runs through the managed window caller
// at the windows' points of each event, and dragging moves the window.
TEST_F(GUIScriptsTest, AWindowRunsItsFunctionAndIsDragged)
{
    AddScript(NewGameObject(), "WindowProbe");
    // The mouse goes from (20, 20) to (30, 25), a move of (10, 5). The release is at the same
    // point as the drag, so it adds no further movement.
    InputEvent down = Event(InputEvent::kMouseDown);
    down.mousePosition = Vector2f(20.0f, 20.0f);
    InputEvent drag = Event(InputEvent::kMouseDrag);
    drag.mousePosition = Vector2f(30.0f, 25.0f);
    InputEvent up = Event(InputEvent::kMouseUp);
    up.mousePosition = Vector2f(30.0f, 25.0f);
    for (const InputEvent& event : {down, drag, up})
        GetGUIEventManager()->QueueEvent(event);
    GetGUIManager().SendQueuedEvents();
    const std::string log = Take();
    // Looks for each entry anywhere in the log; the order of the entries and repeats of them are
    // not checked.
    for (const char* seen : {"Window 7 Layout", "Window 7 MouseDown", "Window 7 MouseDrag", "Window 7 MouseUp"})
        EXPECT_NE(std::string::npos, log.find(seen)) << seen << " in " << log;
    // The release has to give up the hot control, or the window would go on holding the mouse.
    EXPECT_EQ(0, GetEternalGUIState()->m_HotControl);
    // The next declaration keeps the dragged rectangle.
    GetGUIManager().Repaint();
    EXPECT_EQ("20 15 False", CallStaticForString("WindowProbe", "Corner"));
}

TEST_F(GUIScriptsTest, EventCallsReadAndWriteTheNativeRecord)
{
    EXPECT_EQ("Ignore '' 2345 x Used 12", CallStaticForString("EventSamples", "KeyCodeAndUse"));
    EXPECT_EQ("Copy '' 3,4 -1,2 Shift, Control 2 2 0.5 GetRef",
              CallStaticForString("EventSamples", "CopiesAndFields"));
    // SetUp emptied the queue, so there is nothing to pop and the answer is False.
    EXPECT_EQ("False Ignore 9 0", CallStaticForString("EventSamples", "Pop"));
    InputEvent queued = Event(InputEvent::kKeyDown, 'p');
    // The button marks this event, so the 3 in the expected text shows that the older of the two
    // was popped.
    queued.button = 3;
    GetGUIEventManager()->QueueEvent(queued);
    GetGUIEventManager()->QueueEvent(Event(InputEvent::kKeyUp));
    EXPECT_EQ("True KeyDown 3 1", CallStaticForString("EventSamples", "Pop"));
}

TEST_F(GUIScriptsTest, TypeIsFilteredAndRawTypeIsNot)
{
    // Make the master event current with a mouse down outside every clip (no pass is running,
    // so the clip stack is empty and nothing is hit).
    GUIState& state = GetGUIState();
    state.SetEvent(Event(InputEvent::kMouseDown));
    // The same number is passed below as the text "4242", so the sample asks about the hot control
    // itself.
    const int hot = 4242;
    struct Case
    {
        int type;
        int enabled;          // the GUI's enabled flag
        int hotControl;       // 0 none
        const char* expected; // type, rawType, type for control 4242
    };
    // Three rules show in the rows. A mouse event outside the clips is ignored, except for the
    // control that is hot. A disabled GUI ignores keys, even for the hot control. Repaint and
    // Layout come through regardless, and the raw type is never changed.
    const Case cases[] = {
        {InputEvent::kMouseDown, 1, 0, "Ignore MouseDown Ignore"},
        {InputEvent::kMouseDown, 1, hot, "Ignore MouseDown MouseDown"}, // the hot control keeps the mouse
        {InputEvent::kKeyDown, 0, 0, "Ignore KeyDown Ignore"},
        {InputEvent::kRepaint, 0, 0, "Repaint Repaint Repaint"},
        {InputEvent::kKeyDown, 0, hot, "Ignore KeyDown Ignore"},
        {InputEvent::kLayout, 0, hot, "Layout Layout Layout"},
        {InputEvent::kKeyUp, 1, hot, "KeyUp KeyUp KeyUp"},
    };
    for (const Case& c : cases)
    {
        // The fields are written directly because no pass is running; BeginOnGUI would set the
        // enabled flag back to 1.
        state.m_CurrentEvent->type = c.type;
        state.m_OnGUIState.m_Enabled = c.enabled;
        GetEternalGUIState()->m_HotControl = c.hotControl;
        EXPECT_EQ(c.expected, CallStaticForString("EventSamples", "TypeForControl", {MonoStringNew("4242")}))
            << c.type << " " << c.enabled << " " << c.hotControl;
    }
    GetEternalGUIState()->m_HotControl = 0;
    state.m_OnGUIState.m_Enabled = 1;
}
} // namespace
