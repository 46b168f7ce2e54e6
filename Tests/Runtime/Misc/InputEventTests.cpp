/*
 * Checks key event clean-up, ownership of command names and the debug text of InputEvent, along
 * with the default drag replies of InputInterface. The tests build events by hand, call the
 * operation and compare the fields or the logged text. Debug output is read through a log handler
 * that gathers into one static string, so captures cannot overlap.
 */
#include "Runtime/Misc/InputEvent.h"

#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace
{
// The console text written while it lives, kept off the console.
class InputEventConsole
{
  public:
    // The text is static and outlives each object, so it is emptied here; otherwise the second
    // case of a loop would be compared with the output of both.
    InputEventConsole()
    {
        s_Text.clear();
        SetLogEntryHandler(Capture);
    }
    // No earlier handler is remembered, so a nested console would end the outer one's capture as
    // well.
    ~InputEventConsole() { SetLogEntryHandler(nullptr); }
    static inline std::string s_Text;

  private:
    static bool Capture(LogType, const char* format, va_list args)
    {
        // An entry longer than 1023 characters is cut there, still terminated.
        char buffer[1024];
        vsnprintf(buffer, sizeof(buffer), format, args);
        s_Text += buffer;
        return false;
    }
};

// Takes plain ints so that table rows can be passed straight in; key code and character are
// narrowed to 16 bits, so 65536 would become 0.
InputEvent KeyEvent(int keyCode, int character, int modifiers)
{
    InputEvent event;
    event.type = InputEvent::kKeyDown;
    event.keyCode = (UInt16)keyCode;
    event.character = (UInt16)character;
    event.modifiers = modifiers;
    return event;
}

TEST(InputEventTests, SanitizeKeyEventNormalisesCharactersAndTheFunctionBit)
{
    const int fkey = InputEvent::kFunctionKey;
    const int ctrl = InputEvent::kControl;
    struct Case
    {
        int keyCode, character, modifiers;        // in
        int expectedCharacter, expectedModifiers; // out
    };
    // Modifiers are compared whole, so a stray bit fails a row. Character 13 appears three times:
    // keys 271 and 13 turn it into 10, while key 282 clears it to 0 and gains the function bit.
    const Case cases[] = {
        {97, 'a', ctrl, 0, ctrl}, // Ctrl drops the character, keeps the key
        {271, 13, fkey, 10, 0},   // keypad enter: no fkey, and a return still becomes a line feed
        {256, '0', fkey, '0', 0}, // keypad 0 keeps its character
        {273, 'x', 0, 0, fkey},   // up arrow: fkey, no character
        {8, 8, 0, 0, fkey},       // backspace
        {127, 127, 0, 0, fkey},   // delete
        {296, 0, 0, 0, fkey},     // f15
        {277, 'i', 0, 'i', 0},    // insert is left alone
        {13, 13, 0, 10, 0},       // return
        {282, 13, 0, 0, fkey},    // f1 stops before the return rule
    };
    for (const Case& c : cases)
    {
        InputEvent event = KeyEvent(c.keyCode, c.character, c.modifiers);
        SanitizeKeyEvent(event);
        EXPECT_EQ(c.expectedCharacter, event.character) << c.keyCode;
        EXPECT_EQ(c.expectedModifiers, event.modifiers) << c.keyCode;
        EXPECT_EQ(c.keyCode, event.keyCode);
    }
}

TEST(InputEventTests, InitAndCommandEventsOwnTheirName)
{
    InputEvent fresh;
    fresh.Init();
    EXPECT_EQ(InputEvent::kIgnore, fresh.type);
    EXPECT_EQ(0, fresh.button + fresh.modifiers + fresh.clickCount + fresh.character + fresh.keyCode);
    EXPECT_EQ(nullptr, fresh.commandName);
    // Pins the size of the struct, so a field that makes it grow fails here.
    EXPECT_EQ(48u, sizeof(InputEvent));

    // The flag picks the type: true gives an execute command, false a validate command.
    InputEvent copy = InputEvent::CommandStringEvent("Copy", true);
    EXPECT_EQ(InputEvent::kExecuteCommand, copy.type);
    EXPECT_EQ(InputEvent::kValidateCommand, InputEvent::CommandStringEvent("Copy", false).type);
    ASSERT_NE(nullptr, copy.commandName);
    // The copy must hold its own text at another address. With a shared pointer, the assignment
    // below would free the name that the duplicate still uses.
    InputEvent duplicate(copy);
    ASSERT_NE(copy.commandName, duplicate.commandName);
    EXPECT_STREQ("Copy", duplicate.commandName);
    copy = fresh; // frees and clears the name
    EXPECT_EQ(nullptr, copy.commandName);
    EXPECT_STREQ("Copy", duplicate.commandName);
}

TEST(InputEventTests, DebugNamesTheTypeAndListsTheModifiers)
{
    struct Case
    {
        int type;
        int modifiers;
        const char* text;
    };
    const Case cases[] = {
        {20, 0, "Event: <unknown>\n  Mod: none \n"},
        {InputEvent::kRepaint, InputEvent::kShift | InputEvent::kFunctionKey,
         "Event: kRepaint\n  Mod: shift fkey \n"},
        {InputEvent::kKeyDown, InputEvent::kCapsLock,
         "Event: kKeyDown\n  character: 'a'\n  keycode: '97'\n  Mod: capslock \n"},
        {InputEvent::kMouseDown, 0,
         "Event: kMouseDown\n  Pos (1.000000, 2.000000) \t   Delta: (0.000000, 0.000000)\n"
         "  Button: 1  Click count: 2  Mod: none \n"},
    };
    for (const Case& c : cases)
    {
        // Each row gets the same key, position, button and click count, so the differing texts
        // show which fields Debug prints for each type.
        InputEvent event = KeyEvent(97, 'a', c.modifiers);
        event.type = c.type;
        event.mousePosition = Vector2f(1.0f, 2.0f);
        event.button = 1;
        event.clickCount = 2;
        InputEventConsole console;
        event.Debug();
        EXPECT_EQ(c.text, InputEventConsole::s_Text);
    }
    // Character 7 is a control code with no printable form, so it is expected as a number instead
    // of in quotes.
    InputEvent control = KeyEvent(0, 7, 0);
    InputEventConsole console;
    control.Debug();
    EXPECT_NE(std::string::npos, InputEventConsole::s_Text.find("  character: code 7\n"));
}

// Overrides event processing alone, so both drag calls reach the base class versions.
class NoDragInput : public InputInterface
{
    void ProcessInputEvent(InputEvent&) override {}
};

TEST(InputEventTests, TheBaseInputInterfaceDragsNothing)
{
    NoDragInput input;
    InputEvent event;
    EXPECT_EQ(0, input.PerformDrag(event));
    EXPECT_EQ(0, input.UpdateDrag(event));
}
} // namespace
