/*
 * Checks the queue that holds GUI events between their arrival and their handling, and the
 * clean-up of key events. Events leave in the order they came, and can also be looked at or
 * removed by index. The run-time instance exists only between its init and cleanup calls. The key
 * event cases run SanitizeKeyEvent on a lone event, without a queue.
 */
#include "Runtime/Input/GUIEventManager.h"

#include <gtest/gtest.h>

namespace
{
// The button number serves as a tag that tells queued events of one type apart.
InputEvent Event(unsigned type, int button = 0)
{
    InputEvent event;
    event.type = type;
    event.button = button;
    return event;
}

TEST(GUIEventManagerTest, QueueDropsIgnoredAndUnnamedTypes)
{
    GUIEventManager queue;
    queue.QueueEvent(Event(InputEvent::kIgnore));
    queue.QueueEvent(Event(16));
    EXPECT_EQ(0, queue.GetEventCount());
    // A pop from the empty queue returns false and leaves the caller's event alone, so the 7 must
    // still be there.
    InputEvent out = Event(InputEvent::kKeyDown, 7);
    EXPECT_FALSE(queue.PopEvent(out));
    EXPECT_EQ(7, out.button);
}

TEST(GUIEventManagerTest, OrderIndexAndRemoval)
{
    GUIEventManager queue;
    for (int i = 0; i < 5; ++i)
        queue.QueueEvent(Event(InputEvent::kMouseDown, i));
    // Removing index 1 from 0, 1, 2, 3, 4 leaves 0, 2, 3, 4. Index 4 is then one past the end and
    // must change nothing, and index 1 now holds button 2.
    queue.RemoveEventAtIndex(1);
    // Stale indices (events popped meanwhile) are ignored.
    queue.RemoveEventAtIndex(4);
    queue.RemoveEventAtIndex(-1);
    ASSERT_EQ(4, queue.GetEventCount());
    EXPECT_EQ(2, queue.GetEventAtIndex(1).button);
    for (int expected : {0, 2, 3, 4})
    {
        InputEvent out;
        ASSERT_TRUE(queue.PopEvent(out));
        EXPECT_EQ(expected, out.button);
    }
    queue.QueueEvent(Event(InputEvent::kKeyUp));
    queue.ClearEvents();
    EXPECT_EQ(0, queue.GetEventCount());
}

TEST(GUIEventManagerTest, RunTimeInstance)
{
    // Starts from no instance, whatever ran before, so that the null check does not depend on the
    // order of the tests.
    CleanupGUIEventManager();
    EXPECT_EQ(nullptr, GetGUIEventManager());
    InitGUIEventManager();
    ASSERT_NE(nullptr, GetGUIEventManager());
}

TEST(InputEventTest, SanitizeKeyEvent)
{
    struct Case
    {
        int modifiers; // before
        char16_t character;
        unsigned short keyCode;
        int expectedModifiers;
        char16_t expectedCharacter;
    };
    // Control with a letter loses its character but keeps the modifier. A key that yields a
    // printable character, such as '1' with code 257, loses the function key flag, while arrow and
    // editing keys gain it and lose their character. Carriage return, 13, becomes line feed, 10.
    const Case cases[] = {
        {InputEvent::kControl, 'a', 97, InputEvent::kControl, 0},
        {InputEvent::kFunctionKey, '1', 257, 0, '1'},
        {0, 0xF700, 273, InputEvent::kFunctionKey, 0},
        {0, 127, 8, InputEvent::kFunctionKey, 0},
        {0, 0xF729, 278, InputEvent::kFunctionKey, 0},
        {0, 13, 13, 0, 10},
        {0, 0xF746, 277, 0, 0xF746}, // insert is no editing key here
    };
    for (const Case& c : cases)
    {
        InputEvent event;
        event.modifiers = c.modifiers;
        event.character = c.character;
        event.keyCode = c.keyCode;
        SanitizeKeyEvent(event);
        EXPECT_EQ(c.expectedModifiers, event.modifiers) << c.keyCode;
        EXPECT_EQ(c.expectedCharacter, event.character) << c.keyCode;
    }
}
} // namespace
