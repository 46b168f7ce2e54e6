#pragma once

#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/Types.h"

#include <string>

struct NSEvent;
struct NSView;

// The GUI's event record. The platform layer builds it and queues it; the GUI makes one current
// per dispatch, and the managed Event reaches it only through internal calls. A control uses an
// event by setting its type to kUsed. The event owns a private copy of its command name.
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

    int type;
    Vector2f mousePosition; // GUI pixels from the top left; clip space while a pass runs
    Vector2f delta;         // the scroll amount for kScrollWheel
    int button;
    int modifiers;
    float pressure;
    int clickCount;
    UInt16 character;  // UTF-16 unit, 0 when none
    UInt16 keyCode;    // the input manager's key numbering
    char* commandName; // owned, null when absent

    // As Init.
    InputEvent();
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent& other);
    ~InputEvent();

    // Type kIgnore with every other field 0. Leaves an earlier command name to the caller: it is
    // called on fresh records.
    void Init();
    // Writes the event to the console.
    void Debug() const;

    // kValidateCommand, or kExecuteCommand when execute is set, carrying a copy of the name.
    static InputEvent CommandStringEvent(const std::string& name, bool execute);

    // From a platform event: the view gives the coordinates (none: the input manager's mouse).
    explicit InputEvent(NSEvent* event);
    InputEvent(NSEvent* event, NSView* view, bool dropClicksAboveView);
    void Init(NSEvent* event, NSView* view, bool dropClicksAboveView);
    static InputEvent RepaintEvent(NSView* view);
    // As the two-argument form, at the input manager's mouse position in the view.
    static InputEvent CommandStringEvent(const std::string& name, bool execute, NSView* view);
    // Position from the input manager's mouse; button, pressure, delta, clicks and command cleared.
    void GetImmediateMousePosition(NSEvent* event, NSView* view);

    // Replaces the command name with a copy (null clears it).
    void SetCommandName(const char* name);
};

// Control drops the character; keypad keys lose the function bit; editing and function keys gain
// it and lose the character; otherwise a carriage return becomes a line feed.
void SanitizeKeyEvent(InputEvent& event);

// The drag hooks a GUI host may offer; the player has none.
class InputInterface
{
  public:
    virtual ~InputInterface() {}
    virtual void ProcessInputEvent(InputEvent& event) = 0;
    virtual int PerformDrag(InputEvent& event) { return 0; }
    virtual int UpdateDrag(InputEvent& event) { return 0; }
};
