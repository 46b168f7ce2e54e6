/*
 * Checks how browser plug-in input, given as event records, event references or Cocoa plug-in
 * events, turns into the engine's InputEvent. One native event can yield several GUI events: the
 * converters put the earlier ones in the GUI event manager's queue and hand back the last through
 * their first argument, so the tests look at both. Click history, the current event reference and
 * the two handled flags outlive a single call, so the fixture resets them before each test, and
 * calls within a test build on one another. The double-click test uses no fixture and works in
 * child processes instead.
 */
#include "PlatformDependent/Common/WebPluginInputEvents.h"

#include "PlatformDependent/Common/UnicodeInputView.h"
#include "PlatformDependent/Linux/AppKit/AppKit.h"
#include "PlatformDependent/Linux/NPAPI/NPCocoaEvent.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/PlatformDependent/Common/PlayerShellTestFixture.h"
#include "Tests/Runtime/Graphics/ModeTakingScreenManager.h"

#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Zero is a real key code here, so the tests also prove that a key code of 0 is not taken for a
// missing key.
const int kVirtualKeyA = 0;

class WebPluginInputEventsTest : public PlayerShellTest
{
  protected:
    void SetUp() override
    {
        // The converter translates with the US layout whatever the machine's settings.
        const char* layout = getenv("XKB_DEFAULT_LAYOUT");
        // Whether the variable existed is kept apart from its value, because TearDown must tell a
        // variable set to an empty string from one that was unset.
        m_HadLayout = layout != nullptr;
        // Copied before setenv, which may invalidate the pointer getenv returned.
        m_Layout = layout != nullptr ? layout : "";
        setenv("XKB_DEFAULT_LAYOUT", "us", 1);
        PlayerShellTest::SetUp();
        InitModeTakingScreenManager();
        // The height of 300 matters later: the Cocoa key test expects a mouse height of 100 to
        // come out as 200.
        GetScreenManager().SetResolutionImmediate(400, 300, false, 0);
        InitCocoaScancodeToSDL();
        // Drops any converter built earlier, so that the one created next starts with the US
        // layout set above.
        CleanupUnicodeEventConverter();
        InitializeUnicodeEventConverter();
        // Without this a click from an earlier test could make the first click here count as a
        // double click.
        ResetWebplayerClickState();
        GetGUIEventManager()->ClearEvents();
        gKeyEventHandledByCarbon = gKeyEventHandledByInputManager = false;
    }
    void TearDown() override
    {
        // Tests register a local variable as the current reference; clearing it here keeps a
        // pointer to a dead local from reaching the next test.
        SetCurrentEvent(nullptr);
        CleanupUnicodeEventConverter();
        if (m_HadLayout)
            setenv("XKB_DEFAULT_LAYOUT", m_Layout.c_str(), 1);
        else
            unsetenv("XKB_DEFAULT_LAYOUT");
        ReleaseScreenManager();
        PlayerShellTest::TearDown();
    }
    bool m_HadLayout = false;
    std::string m_Layout;

    // Pops until the queue is empty, oldest event first. Tests also call it just to discard what a
    // step queued, so that the next check counts only its own events.
    std::vector<InputEvent> Queued()
    {
        std::vector<InputEvent> events;
        InputEvent event;
        while (GetGUIEventManager()->PopEvent(event))
            events.push_back(event);
        return events;
    }
    static EventRecord Record(UInt16 what, SInt16 h, SInt16 v, UInt32 when = 0, UInt16 modifiers = 0)
    {
        EventRecord record = {};
        record.what = what;
        // Point takes the vertical coordinate first, the reverse of this helper's parameter order.
        record.where = Point{v, h};
        record.when = when;
        record.modifiers = modifiers;
        return record;
    }
};

TEST_F(WebPluginInputEventsTest, RecordClicksMovesAndControlClicks)
{
    struct Case
    {
        UInt16 what;
        SInt16 h, v;
        UInt32 when;      // ticks
        UInt16 modifiers; // the record's modifier word
        unsigned type;    // the GUI event
        int button;
        int clickCount;
        float deltaX, deltaY;
    };
    // The rows run in order and share state. The down at 120 follows the one at 100 by 20 ticks
    // and counts 2; the down at 160 follows by 40 and starts again at 1. Deltas are measured from
    // the previous row's point: 15-10 = 5 and 22-20 = 2 for the drag, then 3 and -2 for the move.
    // Both motion records carry the same modifiers, so drag or move is decided by the earlier down
    // or up.
    const Case cases[] = {
        {kRecordMouseDown, 10, 20, 100, 0, InputEvent::kMouseDown, 0, 1, 0, 0},
        {kRecordMouseUp, 10, 20, 105, 0, InputEvent::kMouseUp, 0, 1, 0, 0},
        {kRecordMouseDown, 10, 20, 120, 0, InputEvent::kMouseDown, 0, 2, 0, 0}, // 20 ticks later
        {kRecordMouseDown, 10, 20, 160, 0, InputEvent::kMouseDown, 0, 1, 0, 0}, // 40 ticks later
        {kRecordNull, 15, 22, 170, 0, InputEvent::kMouseDrag, 0, 0, 5, 2},      // button still down
        {kRecordMouseUp, 15, 22, 175, 0, InputEvent::kMouseUp, 0, 1, 0, 0},
        {kRecordNull, 18, 20, 180, 0, InputEvent::kMouseMove, 0, 0, 3, -2},
        {kRecordNull, 18, 20, 181, 0, InputEvent::kIgnore, 0, 0, 0, 0}, // same point
        {kRecordMouseDown, 30, 30, 200, kModifierControl, InputEvent::kMouseDown, 1, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        EventRecord record = Record(c.what, c.h, c.v, c.when, c.modifiers);
        InputEvent event;
        InitWebplayerInputEvent(event, &record);
        EXPECT_EQ(event.type, c.type) << c.when;
        EXPECT_EQ(event.button, c.button) << c.when;
        EXPECT_EQ(event.clickCount, c.clickCount) << c.when;
        EXPECT_EQ(event.delta.x, c.deltaX) << c.when;
        EXPECT_EQ(event.delta.y, c.deltaY) << c.when;
        EXPECT_EQ(event.mousePosition.x, (float)c.h) << c.when;
    }
    // The gaps of 20 and 40 ticks in the table lie on either side of this threshold.
    EXPECT_EQ(GetDoubleClickTreshold(), 30);

    // In full screen null records move nothing.
    GetScreenManager().SetIsFullScreenImmediate(true);
    // The point differs from the last row's (30, 30), so only full screen can explain the ignored
    // result.
    EventRecord moved = Record(kRecordNull, 50, 50);
    InputEvent event;
    InitEventFromEventRecord(event, &moved);
    EXPECT_EQ(event.type, (unsigned)InputEvent::kIgnore);
}

TEST_F(WebPluginInputEventsTest, KeyRecordsSplitIntoKeyCodeAndCharacter)
{
    // Key down 'A': the key code event is queued, the character event returned.
    EventRecord down = Record(kRecordKeyDown, 0, 0);
    // The message packs the key code above the low byte and the character in it: (0 << 8) | 97 is
    // 97.
    down.message = (kVirtualKeyA << 8) | 'a';
    InputEvent event;
    InitEventFromEventRecord(event, &down);
    EXPECT_EQ(event.type, (unsigned)InputEvent::kKeyDown);
    EXPECT_EQ(event.character, 97);
    EXPECT_EQ(event.keyCode, 0);
    std::vector<InputEvent> queued = Queued();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].keyCode, 97);
    EXPECT_EQ(queued[0].character, 0);

    // With shift the layout gives the capital; the key up keeps only its key code.
    EventRecord shifted = down;
    // The message still says 'a', so the expected capital can come only from translating the key
    // code with shift.
    shifted.modifiers = kModifierShift;
    InitEventFromEventRecord(event, &shifted);
    EXPECT_EQ(event.character, u'A');
    EXPECT_EQ(event.modifiers & InputEvent::kShift, InputEvent::kShift);
    // Discards the key code event of the shifted press; otherwise the empty-queue check after the
    // key up would fail.
    Queued();
    EventRecord up = down;
    up.what = kRecordKeyUp;
    InitEventFromEventRecord(event, &up);
    EXPECT_EQ(event.type, (unsigned)InputEvent::kKeyUp);
    EXPECT_EQ(event.keyCode, 97);
    EXPECT_EQ(event.character, 0);
    EXPECT_TRUE(Queued().empty());

    // Return (36) types a newline; the left arrow (123) is a function key without a character.
    EventRecord enter = Record(kRecordKeyDown, 0, 0);
    // The record's character is 13, a carriage return, yet the event must carry 10.
    enter.message = (36 << 8) | 13;
    InitEventFromEventRecord(event, &enter);
    EXPECT_EQ(event.character, 10);
    Queued();
    EventRecord arrow = Record(kRecordKeyDown, 0, 0);
    // The record supplies character 28, which must be dropped. The arrow is not split either: its
    // key code is in the returned event, and the queue is still empty at the end of the test.
    arrow.message = (123 << 8) | 28;
    InitEventFromEventRecord(event, &arrow);
    EXPECT_EQ(event.keyCode, 276);
    EXPECT_EQ(event.character, 0);
    EXPECT_EQ(event.modifiers & InputEvent::kFunctionKey, InputEvent::kFunctionKey);

    // Command: no split, no character.
    EventRecord command = down;
    command.modifiers = kModifierCommand;
    InitEventFromEventRecord(event, &command);
    EXPECT_EQ(event.keyCode, 97);
    EXPECT_EQ(event.character, 0);
    EXPECT_TRUE(Queued().empty());
}

TEST_F(WebPluginInputEventsTest, EventReferences)
{
    // A key down 'A' reference.
    CarbonEventData key;
    // Each optional value of a reference has its own flag saying that it is present, so a key code
    // of 0 still counts.
    key.eventClass = kEventClassKeys;
    key.kind = kKindKeyDown;
    key.hasKeyCode = true;
    key.keyCode = kVirtualKeyA;
    key.hasMacCharCode = true;
    key.macCharCode = 'a';
    InputEvent event;
    InitEventFromEventRef(event, &key);
    EXPECT_EQ(event.character, 97);
    EXPECT_EQ(event.keyCode, 0);
    std::vector<InputEvent> queued = Queued();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].keyCode, 97);

    // A mouse down through the record path takes the current reference: rounded point, button
    // from 1, its click count.
    CarbonEventData mouse;
    mouse.eventClass = kEventClassPointer;
    mouse.kind = kKindMouseDown;
    mouse.hasMouseButton = true;
    mouse.mouseButton = 2;
    mouse.hasMouseLocation = true;
    // Each coordinate rounds to the nearest whole number: 10.5 gives 11 and 20.4 gives 20. Button
    // 2 of the reference becomes button 1 of the event.
    mouse.mouseLocation = EventPoint{10.5f, 20.4f};
    mouse.hasClickCount = true;
    mouse.clickCount = 3;
    mouse.hasModifiers = true;
    mouse.modifiers = kModifierShift | kModifierCapsLock;
    SetCurrentEvent(&mouse);
    // The record's own point is (0, 0), so the position expected below proves that the reference
    // was used.
    EventRecord record = Record(kRecordMouseDown, 0, 0);
    InitWebplayerInputEvent(event, &record);
    EXPECT_EQ(event.type, (unsigned)InputEvent::kMouseDown);
    EXPECT_EQ(event.button, 1);
    EXPECT_EQ(event.mousePosition.x, 11.0f);
    EXPECT_EQ(event.mousePosition.y, 20.0f);
    EXPECT_EQ(event.clickCount, 3);
    EXPECT_EQ(event.modifiers, InputEvent::kShift | InputEvent::kCapsLock);

    // A drag reference's delta is a quarter of the motion.
    mouse.kind = kKindMouseDragged;
    mouse.hasMouseDelta = true;
    // 8 / 4 = 2 and -4 / 4 = -1.
    mouse.mouseDelta = EventPoint{8.0f, -4.0f};
    record = Record(kRecordNull, 0, 0);
    InitWebplayerInputEvent(event, &record);
    EXPECT_EQ(event.type, (unsigned)InputEvent::kMouseDrag);
    EXPECT_EQ(event.delta.x, 2.0f);
    EXPECT_EQ(event.delta.y, -1.0f);
    // A mouse-up record while the reference is a drag comes from the record.
    record = Record(kRecordMouseUp, 4, 5);
    // The reference is used only when its kind fits the record; here they disagree, so x is the
    // record's 4 and not the reference's rounded 11.
    InitWebplayerInputEvent(event, &record);
    EXPECT_EQ(event.mousePosition.x, 4.0f);
    SetCurrentEvent(nullptr);

    // Other classes give nothing.
    CarbonEventData other;
    other.eventClass = MakeEventTag("wind");
    other.kind = 1;
    // The event still holds the previous conversion, so this call itself has to set the type to
    // ignored.
    InitEventFromEventRef(event, &other);
    EXPECT_EQ(event.type, (unsigned)InputEvent::kIgnore);
}

TEST_F(WebPluginInputEventsTest, TextInputReferences)
{
    // Three units, one fixed: the first is typed, the other two are being composed.
    CarbonEventData update;
    update.eventClass = kEventClassText;
    update.kind = kKindTextUpdateInputArea;
    update.hasText = true;
    // The composition string is UTF-8: the two accented letters take two bytes each, which gives
    // the four bytes expected below.
    update.text = u"a\u00e9\u00e8";
    update.hasFixLength = true;
    update.fixLength = 1;
    InputEvent event;
    InitEventFromEventRef(event, &update);
    EXPECT_EQ(event.type, (unsigned)InputEvent::kKeyDown);
    EXPECT_EQ(event.character, u'a');
    EXPECT_TRUE(Queued().empty());
    EXPECT_EQ(Input().m_CompositionString, "\xc3\xa9\xc3\xa8");
    EXPECT_TRUE(gKeyEventHandledByInputManager);

    // Nothing fixed: the event stays ignored; all fixed (-1): the composition empties.
    update.fixLength = 0;
    InitEventFromEventRef(event, &update);
    EXPECT_EQ(event.type, (unsigned)InputEvent::kIgnore);
    EXPECT_EQ(Input().m_CompositionString, "a\xc3\xa9\xc3\xa8");
    // All three units are now typed: the first two are queued and the last, 0xe8, is returned.
    update.fixLength = -1;
    InitEventFromEventRef(event, &update);
    EXPECT_EQ(event.character, 0xe8);
    EXPECT_EQ(Queued().size(), 2u);
    EXPECT_EQ(Input().m_CompositionString, "");

    // Text for a key: the key code event, then every unit but the last queued.
    CarbonEventData raw;
    raw.eventClass = kEventClassKeys;
    raw.kind = kKindKeyDown;
    raw.hasKeyCode = true;
    raw.keyCode = kVirtualKeyA;
    CarbonEventData text;
    text.eventClass = kEventClassText;
    text.kind = kKindTextForKey;
    // The raw key event supplies the key code and the text supplies the characters. For "xy" the
    // order is key code 97, then 'x', both queued, and finally 'y' in the returned event.
    text.rawKeyboardEvent = &raw;
    text.hasText = true;
    text.text = u"xy";
    InitEventFromEventRef(event, &text);
    std::vector<InputEvent> queued = Queued();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].keyCode, 97);
    EXPECT_EQ(queued[0].character, 0);
    EXPECT_EQ(queued[1].character, u'x');
    EXPECT_EQ(event.character, u'y');
    EXPECT_EQ(event.keyCode, 0);
    EXPECT_TRUE(gKeyEventHandledByCarbon);
}

TEST_F(WebPluginInputEventsTest, PluginCocoaEvents)
{
    NPCocoaEvent scroll = {};
    scroll.type = kPluginEventScrollWheel;
    scroll.mouse.pluginX = 12;
    scroll.mouse.pluginY = 34;
    scroll.mouse.deltaX = 1;
    scroll.mouse.deltaY = 3;
    // A click count is given on purpose: a scroll event must not pass it on. Both scroll deltas
    // change sign.
    scroll.mouse.clickCount = 2;
    InputEvent event;
    InitWebplayerInputEventCocoa(event, &scroll, false);
    EXPECT_EQ(event.type, (unsigned)InputEvent::kScrollWheel);
    EXPECT_EQ(event.delta.x, -1.0f);
    EXPECT_EQ(event.delta.y, -3.0f);
    EXPECT_EQ(event.clickCount, 0);
    EXPECT_EQ(event.mousePosition.y, 34.0f);

    NPCocoaEvent down = {};
    down.type = kPluginEventMouseDown;
    // The button number passes through unchanged, unlike that of an event reference, which is
    // lowered by one.
    down.mouse.buttonNumber = 1;
    down.mouse.clickCount = 2;
    down.mouse.modifierFlags = NSShiftKeyMask;
    InitWebplayerInputEventCocoa(event, &down, false);
    EXPECT_EQ(event.type, (unsigned)InputEvent::kMouseDown);
    EXPECT_EQ(event.button, 1);
    EXPECT_EQ(event.clickCount, 2);
    EXPECT_EQ(event.modifiers, InputEvent::kShift);

    // A key down: split, or key code only when text comes separately.
    Input().SetMousePosition(Vector2f(5, 100));
    NPCocoaEvent key = {};
    key.type = kPluginEventKeyDown;
    key.key.characters = u"a";
    key.key.keyCode = kVirtualKeyA;
    InitWebplayerInputEventCocoa(event, &key, false);
    EXPECT_EQ(event.character, 97);
    EXPECT_EQ(event.keyCode, 0);
    EXPECT_EQ(event.mousePosition.y, 200.0f);
    EXPECT_EQ(Queued().size(), 1u);
    // With true the text comes in an event of its own, so this one must carry no character, or the
    // letter would be typed twice.
    InitWebplayerInputEventCocoa(event, &key, true);
    EXPECT_EQ(event.character, 0);
    EXPECT_EQ(event.keyCode, 97);
    EXPECT_TRUE(Queued().empty());

    NPCocoaEvent text = {};
    text.type = kPluginEventTextInput;
    // The same rule as for other text: 'h' is queued and 'i', the last unit, is returned.
    text.text.text = u"hi";
    InitWebplayerInputEventCocoa(event, &text, true);
    EXPECT_EQ(event.character, u'i');
    std::vector<InputEvent> queued = Queued();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].character, u'h');

    NPCocoaEvent focus = {};
    focus.type = kPluginEventFocusChanged;
    InitWebplayerInputEventCocoa(event, &focus, true);
    EXPECT_EQ(event.type, (unsigned)InputEvent::kIgnore);
}
// The user's double-click interval is read once per process: each case runs in a child whose home
// holds the global domain's store.
TEST(WebPluginDoubleClick, ThresholdComesFromTheGlobalDomain)
{
    struct Case
    {
        const char* line; // the store's one line; null: no store
        int ticks;
    } cases[] = {
        {nullptr, 30},
        {"f com.apple.mouse.doubleClickThreshold=0.25", 15},
        {"i com.apple.mouse.doubleClickThreshold=1", 60},
        {"f com.apple.mouse.doubleClickThreshold=-1", 30},
        {"s com.apple.mouse.doubleClickThreshold=fast", 30},
        {"f com.apple.mouse.otherThreshold=0.25", 30},
    };
    for (const Case& c : cases)
    {
        // Empties the buffer before the fork, so the child does not inherit pending output that it
        // could write a second time.
        fflush(stdout);
        const pid_t child = fork();
        if (child == 0)
        {
            const std::string home = MakeTemporaryFolder("orvex-globalhome");
            // Changes only the child's environment, and has to happen before the threshold is
            // first read.
            setenv("HOME", home.c_str(), 1);
            if (c.line != nullptr)
            {
                const std::string folder = home + "/Library/Preferences";
                // mkdir creates a single level, so the parent folder comes first.
                mkdir((home + "/Library").c_str(), 0700);
                mkdir(folder.c_str(), 0700);
                FILE* file = fopen((folder + "/GlobalPreferences.prefs").c_str(), "w");
                if (file == nullptr)
                    _exit(250);
                fprintf(file, "%s\n", c.line);
                // Closing writes out the buffered line, which must be on disk before the threshold
                // is read.
                fclose(file);
            }
            const int ticks = GetDoubleClickTreshold();
            RemoveTemporaryFolder(home);
            // The tick count travels back as the exit status, which keeps only eight bits; the
            // largest expected value, 60, fits. _exit also stops the child from going on with the
            // loop or running the parent's exit handlers.
            _exit(ticks);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        // The exit status means something only if the child ended by itself and not by a signal.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(c.ticks, WEXITSTATUS(status)) << (c.line ? c.line : "no store");
    }
}
} // namespace
