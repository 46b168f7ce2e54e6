/*
 * Copies and frees input events, each owning a heap copy of its command string, and tidies the
 * character and function-key flag of key events.
 */
#include "Runtime/IMGUI/InputEvent.h"

#include <cstring>

// The pointer must be null first, since assignment deletes the string it finds.
InputEvent::InputEvent(const InputEvent& other)
    : commandString(nullptr)
{
    *this = other;
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    if (this == &other)
        return *this;
    char* previous = commandString;
    type = other.type;
    mousePosition = other.mousePosition;
    delta = other.delta;
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keycode = other.keycode;
    // Cleared so that SetCommandString does not free the old string, which is deleted once, at the
    // end.
    commandString = nullptr;
    SetCommandString(other.commandString);
    delete[] previous;
    return *this;
}

InputEvent::~InputEvent()
{
    delete[] commandString;
}

void InputEvent::Init()
{
    type = kIgnore;
    mousePosition = Vector2f();
    delta = Vector2f();
    button = 0;
    modifiers = 0;
    pressure = 0.0f;
    clickCount = 0;
    character = 0;
    keycode = 0;
    commandString = nullptr;
}

void InputEvent::SetCommandString(const char* name)
{
    delete[] commandString;
    commandString = nullptr;
    if (name == nullptr)
        return;
    const size_t length = strlen(name);
    commandString = new char[length + 1];
    memcpy(commandString, name, length + 1);
}

// Key 8 gets the function-key flag and loses its character. Keys 256 to 272 lose the flag and keep
// their character, even a 13, as the change to 10 is reached only by keys outside both groups.
void SanitizeKeyEvent(InputEvent& event)
{
    if (event.modifiers & InputEvent::kControl)
        event.character = 0;
    const int key = event.keycode;
    if (key >= 256 && key <= 272)
        event.modifiers &= ~InputEvent::kFunctionKey;
    else if (key == 8 || key == 127 || (key >= 273 && key <= 276) || (key >= 278 && key <= 296))
    {
        event.modifiers |= InputEvent::kFunctionKey;
        event.character = 0;
    }
    else if (event.character == 13)
        event.character = 10;
}
