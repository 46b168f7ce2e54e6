/*
 * Implements the copying, naming, printing and key clean-up of GUI event records. Construction,
 * copying, assignment and renaming share one rule: commandName is null or a private new[] buffer,
 * which the destructor frees. SanitizeKeyEvent works on a filled record and changes just its
 * character and modifiers.
 */
#include "Runtime/Misc/InputEvent.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>
#include <cstring>

// The managed Event reaches the record only through calls: its width is ours to choose.
static_assert(sizeof(InputEvent) == 48, "InputEvent layout");

namespace
{
// Returns a new[] buffer that the caller must release with delete[], or null for null; an empty
// name still gives a one-byte buffer.
char* CopyCommandName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const size_t length = strlen(name);
    char* copy = new char[length + 1];
    memcpy(copy, name, length + 1);
    return copy;
}

// Indexed by Type, so the order must follow the enum's values 0 to 15.
const char* const kEventTypeNames[] = {
    "kMouseDown",   "kMouseUp",         "kMouseMove",      "kMouseDrag",    "kKeyDown",     "kKeyUp",
    "kScrollWheel", "kRepaint",         "kLayout",         "kDragUpdated",  "kDragPerform", "kIgnore",
    "kUsed",        "kValidateCommand", "kExecuteCommand", "kContextClick",
};
// Entry n names bit 1 << n of modifiers: a value of 5 prints "shift alt ".
const char* const kModifierWords[] = {"shift ", "ctrl ", "alt ", "cmd ", "num ", "capslock ", "fkey "};
} // namespace

InputEvent::InputEvent()
{
    // Every field, not only the position, delta and name: no reader sees an undefined one.
    Init();
}

InputEvent::InputEvent(const InputEvent& other)
    : type(other.type)
    , mousePosition(other.mousePosition)
    , delta(other.delta)
    , button(other.button)
    , modifiers(other.modifiers)
    , pressure(other.pressure)
    , clickCount(other.clickCount)
    , character(other.character)
    , keyCode(other.keyCode)
    , commandName(CopyCommandName(other.commandName))
{
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    // Without this test, self-assignment would free the name below and then copy from the freed
    // buffer.
    if (this == &other)
        return *this;
    type = other.type;
    mousePosition = other.mousePosition;
    delta = other.delta;
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
    delete[] commandName;
    commandName = CopyCommandName(other.commandName);
    return *this;
}

InputEvent::~InputEvent()
{
    delete[] commandName;
}

void InputEvent::Init()
{
    type = kIgnore;
    mousePosition = Vector2f(0.0f, 0.0f);
    delta = Vector2f(0.0f, 0.0f);
    button = 0;
    modifiers = 0;
    pressure = 0.0f;
    clickCount = 0;
    character = 0;
    keyCode = 0;
    commandName = nullptr;
}

void InputEvent::SetCommandName(const char* name)
{
    // The copy is made before the delete so that name may point into the current commandName.
    char* copy = CopyCommandName(name);
    delete[] commandName;
    commandName = copy;
}

InputEvent InputEvent::CommandStringEvent(const std::string& name, bool execute)
{
    InputEvent event;
    event.Init();
    event.type = execute ? kExecuteCommand : kValidateCommand;
    event.SetCommandName(name.c_str());
    return event;
}

void InputEvent::Debug() const
{
    std::string text;
    char line[256];
    const char* name = type >= 0 && type < 16 ? kEventTypeNames[type] : "<unknown>";
    snprintf(line, sizeof(line), "Event: %s\n", name);
    text += line;
    if (type >= kMouseDown && type <= kMouseDrag)
    {
        snprintf(line, sizeof(line), "  Pos (%f, %f) \t   Delta: (%f, %f)\n", mousePosition.x,
                 mousePosition.y, delta.x, delta.y);
        text += line;
        snprintf(line, sizeof(line), "  Button: %d  Click count: %d", button, clickCount);
        text += line;
    }
    else if (type >= kKeyDown && type <= kScrollWheel)
    {
        if (character >= 32 && character < 128)
            snprintf(line, sizeof(line), "  character: '%c'\n", (char)character);
        else
            snprintf(line, sizeof(line), "  character: code %d\n", (int)character);
        text += line;
        snprintf(line, sizeof(line), "  keycode: '%d'\n", (int)keyCode);
        text += line;
    }
    text += "  Mod: ";
    if (modifiers == 0)
        text += "none ";
    for (int bit = 0; bit < 7; ++bit)
        if (modifiers & (1 << bit))
            text += kModifierWords[bit];
    text += "\n";
    // The text goes through %s because a typed '%' in it would otherwise be read as a format.
    printf_console("%s", text.c_str());
}

// The order of the steps matters: Control has already zeroed the character when the carriage
// return test runs, so it stays 0. For example, key 271 with character 13 and modifiers 80 (16 +
// 64) ends with modifiers 16 and character 10.
void SanitizeKeyEvent(InputEvent& event)
{
    if (event.modifiers & InputEvent::kControl)
        event.character = 0;
    const int key = event.keyCode;
    if (key >= 256 && key <= 272)
        event.modifiers &= ~InputEvent::kFunctionKey;
    // Key 277 is in neither range, so its function bit stays as it came.
    if (key == 8 || key == 127 || (key >= 273 && key <= 276) || (key >= 278 && key <= 296))
    {
        event.modifiers |= InputEvent::kFunctionKey;
        event.character = 0;
        return;
    }
    if (event.character == 13)
        event.character = 10;
}
