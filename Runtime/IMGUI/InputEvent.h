#pragma once

#include "Runtime/Math/Vector2.h"

#include <string>

struct NSEvent;
struct NSView;

// The GUI's event record. A key down carries either an engine key code or a UTF-16 character,
// never both; command events own a private copy of their command name.
struct InputEvent
{
    enum Type
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kKeyDown = 4,
        kKeyUp = 5,
        kScrollWheel = 6,
        kRepaint = 7,
        kLayout = 8,
        kDragUpdated = 9,
        kDragPerform = 10,
        kIgnore = 11,
        kUsed = 12,
        kValidateCommand = 13,
        kExecuteCommand = 14,
        kContextClick = 15,
    };
    enum Modifiers
    {
        kShift = 1,
        kControl = 2,
        kAlt = 4,
        kCommand = 8,
        kNumeric = 16,
        kCapsLock = 32,
        kFunctionKey = 64,
    };

    unsigned type;
    Vector2f mousePosition; // window pixels from the top left
    Vector2f delta;
    int button;
    int modifiers;
    float pressure;
    int clickCount;
    char16_t character;
    unsigned short keycode;
    char* commandString; // owned, null when absent

    InputEvent() { Init(); }
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent& other);
    ~InputEvent();

    // Type kIgnore with every other field 0.
    void Init();

    // From a platform event: the view gives the coordinates (none: the input manager's mouse).
    explicit InputEvent(NSEvent* event);
    InputEvent(NSEvent* event, NSView* view, bool dropClicksAboveView);
    void Init(NSEvent* event, NSView* view, bool dropClicksAboveView);
    static InputEvent RepaintEvent(NSView* view);
    static InputEvent CommandStringEvent(const std::string& name, bool execute, NSView* view);
    // Position from the input manager's mouse; button, pressure, delta, clicks and command cleared.
    void GetImmediateMousePosition(NSEvent* event, NSView* view);

  private:
    void SetCommandString(const char* name);
};

// Control drops the character; keypad keys lose the function bit; editing and function keys gain
// it and lose the character; otherwise a carriage return becomes a line feed.
void SanitizeKeyEvent(InputEvent& event);
