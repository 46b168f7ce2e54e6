/*
 * Checks how Cocoa events become GUI input events: type, position, clicks, deltas, keys, modifiers
 * and command names. Each test fills an NSEvent or asks a factory for an event, then compares the
 * result's fields. Positions flip from a bottom-left to a top-left origin over a height of 300.
 * Mouse events given a view take the location from the event; key, command and repaint events, and
 * mouse events without a view, take it from the input manager, so those tests set its mouse
 * position before building the event.
 */
#include "PlatformDependent/Common/CocoaInputEvent.h"

#include "Tests/PlatformDependent/Common/PlayerShellTestFixture.h"

namespace
{
typedef PlayerShellTest CocoaInputEventTest;

TEST_F(CocoaInputEventTest, MouseEventsInTheView)
{
    NSView& view = m_Window->contentView;
    struct Case
    {
        int cocoaType;
        NSPoint location; // in the window, bottom-left origin
        unsigned type;    // GUI type
        float x, y;       // GUI position, top-left origin
        int clickCount;   // GUI click count (the Cocoa event's is 3)
        float deltaX;     // the Cocoa delta is (2, 5)
    };
    // Positions come out flipped and as whole numbers: 300 - 20.6 = 279.4 gives 279, and 300 - 0.4
    // = 299.6 gives 300. Only presses keep the Cocoa click count; releases give 1, moves and drags
    // 0. Deltas are kept only for moves and drags. Above the view, at 300 - 300.6 = -0.6 or -1, a
    // press is ignored but a release still counts.
    const Case cases[] = {
        {NSLeftMouseDown, {10.4, 20.6}, InputEvent::kMouseDown, 10, 279, 3, 0},
        {NSRightMouseUp, {10.5, 0.4}, InputEvent::kMouseUp, 11, 300, 1, 0},
        {NSMouseMoved, {0, 0}, InputEvent::kMouseMove, 0, 300, 0, 2},
        {NSOtherMouseDragged, {1, 1}, InputEvent::kMouseDrag, 1, 299, 0, 2},
        {NSLeftMouseDown, {5, 300.6}, InputEvent::kIgnore, 5, -1, 0, 0}, // above the view
        {NSLeftMouseUp, {5, 300.6}, InputEvent::kMouseUp, 5, -1, 1, 0},
    };
    for (const Case& c : cases)
    {
        NSEvent cocoa = Event(c.cocoaType);
        cocoa.locationInWindow = c.location;
        cocoa.clickCount = 3;
        cocoa.deltaX = 2;
        cocoa.deltaY = 5;
        cocoa.buttonNumber = 4;
        const InputEvent event(&cocoa, &view, true);
        EXPECT_EQ(c.type, event.type) << c.cocoaType;
        EXPECT_EQ(c.x, event.mousePosition.x) << c.cocoaType;
        EXPECT_EQ(c.y, event.mousePosition.y) << c.cocoaType;
        EXPECT_EQ(c.clickCount, event.clickCount) << c.cocoaType;
        EXPECT_EQ(c.deltaX, event.delta.x) << c.cocoaType;
        // The button number passes through as it is, even for left and right events.
        EXPECT_EQ(4, event.button);
        EXPECT_EQ(1.0f, event.pressure);
    }
    // With hasPressure set, the event's own value replaces the 1 expected above.
    NSEvent pressed = Event(NSLeftMouseDown);
    pressed.hasPressure = true;
    pressed.pressure = 0.25f;
    EXPECT_EQ(0.25f, InputEvent(&pressed, &view, true).pressure);
}

TEST_F(CocoaInputEventTest, WithoutAViewTheInputManagersMouseIsUsed)
{
    Input().SetMousePosition(Vector2f(30, 310)); // above the 300-high screen
    NSEvent down = Event(NSLeftMouseDown);
    const InputEvent event(&down);
    EXPECT_EQ((unsigned)InputEvent::kIgnore, event.type);
    EXPECT_EQ(-10.0f, event.mousePosition.y);
    // The same NSEvent gives another result, because the position is read when the InputEvent is
    // built: 300 - 310 = -10 was outside, 300 - 100 = 200 is inside.
    Input().SetMousePosition(Vector2f(30, 100));
    const InputEvent inside(&down);
    EXPECT_EQ((unsigned)InputEvent::kMouseDown, inside.type);
    EXPECT_EQ(200.0f, inside.mousePosition.y);
}

TEST_F(CocoaInputEventTest, KeysScrollAndOtherEvents)
{
    NSView& view = m_Window->contentView;
    Input().SetMousePosition(Vector2f(7, 100));
    NSEvent a = Event(NSKeyDown);
    a.keyCode = 0;
    a.characters = u"a";
    const InputEvent down(&a, &view, true);
    EXPECT_EQ((unsigned)InputEvent::kKeyDown, down.type);
    EXPECT_EQ(u'a', down.character);
    EXPECT_EQ(97, down.keyCode);
    EXPECT_EQ(200.0f, down.mousePosition.y);
    // A release keeps the key code but carries no character, though the Cocoa event still holds
    // one.
    a.type = NSKeyUp;
    const InputEvent up(&a, &view, true);
    EXPECT_EQ(0, up.character);
    EXPECT_EQ(97, up.keyCode);

    NSEvent left = Event(NSKeyDown);
    left.keyCode = 123;
    // Cocoa reports arrow keys as private-use characters, which must not reach text fields as
    // typed text. The keypad flag adds no modifier, so the result is exactly kFunctionKey.
    left.characters = u"\uF702";
    left.modifierFlags = NSFunctionKeyMask | NSNumericPadKeyMask;
    const InputEvent arrow(&left, &view, true);
    EXPECT_EQ(276, arrow.keyCode);
    EXPECT_EQ(0, arrow.character);
    EXPECT_EQ(InputEvent::kFunctionKey, arrow.modifiers);

    NSEvent scroll = Event(NSScrollWheel);
    // Too small to count as scrolling by itself. Once deltaY is 1 the event counts, and the tiny
    // deltaX is kept too; both signs are reversed.
    scroll.deltaX = 0.0000005;
    EXPECT_EQ((unsigned)InputEvent::kIgnore, InputEvent(&scroll, &view, true).type);
    scroll.deltaY = 1;
    const InputEvent wheel(&scroll, &view, true);
    EXPECT_EQ((unsigned)InputEvent::kScrollWheel, wheel.type);
    EXPECT_FLOAT_EQ(-0.0000005f, wheel.delta.x);
    EXPECT_EQ(-1.0f, wheel.delta.y);

    // Even an ignored event has its modifiers converted.
    NSEvent entered = Event(NSMouseEntered);
    entered.modifierFlags = NSShiftKeyMask;
    const InputEvent ignored(&entered, &view, true);
    EXPECT_EQ((unsigned)InputEvent::kIgnore, ignored.type);
    EXPECT_EQ(InputEvent::kShift, ignored.modifiers);
}

TEST_F(CocoaInputEventTest, ModifierFlags)
{
    struct Case
    {
        unsigned cocoa;
        int modifiers;
    };
    // Exact values, so a stray bit fails: Shift and Command give 1 + 8 = 9. The bits that tell
    // left from right keys give 0 without the general flag.
    for (const Case& c : {Case{NSAlphaShiftKeyMask, 32}, Case{NSShiftKeyMask, 1}, Case{NSControlKeyMask, 2},
                          Case{NSAlternateKeyMask, 4}, Case{NSCommandKeyMask, 8}, Case{NSFunctionKeyMask, 64},
                          Case{NSNumericPadKeyMask, 0}, Case{kLeftShiftKeyBit | kRightControlKeyBit, 0},
                          Case{NSShiftKeyMask | NSCommandKeyMask, 9}})
        EXPECT_EQ(c.modifiers, ConvertCocoaModifierFlags(c.cocoa)) << c.cocoa;
}

TEST_F(CocoaInputEventTest, RepaintAndCommandEvents)
{
    NSView& view = m_Window->contentView;
    Input().SetMousePosition(Vector2f(3, 50));
    // The flag chooses the type: false validates the command, true executes it.
    InputEvent validate = InputEvent::CommandStringEvent("Paste", false, &view);
    EXPECT_EQ((unsigned)InputEvent::kValidateCommand, validate.type);
    EXPECT_EQ(250.0f, validate.mousePosition.y);
    ASSERT_NE(nullptr, validate.commandName);
    EXPECT_STREQ("Paste", validate.commandName);
    InputEvent copy = validate;
    // A copied event needs its own name buffer, equal in text but at another address, so that
    // neither event depends on the other's lifetime.
    EXPECT_NE(validate.commandName, copy.commandName);
    EXPECT_STREQ("Paste", copy.commandName);
    GUIEventManager queue;
    // The queued event is a temporary that is gone after this statement, so the name popped below
    // must come from the queue's own copy.
    queue.QueueEvent(InputEvent::CommandStringEvent("Copy", true, &view));
    InputEvent out;
    ASSERT_TRUE(queue.PopEvent(out));
    EXPECT_STREQ("Copy", out.commandName);
    EXPECT_EQ((unsigned)InputEvent::kExecuteCommand, out.type);

    const InputEvent repaint = InputEvent::RepaintEvent(&view);
    EXPECT_EQ((unsigned)InputEvent::kRepaint, repaint.type);
    EXPECT_EQ(3.0f, repaint.mousePosition.x);
    EXPECT_EQ(nullptr, repaint.commandName);
}
} // namespace
