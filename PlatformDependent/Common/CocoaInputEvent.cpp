/*
 * Translates native window-system events into the InputEvent of the immediate-mode GUI. Both
 * constructors end in Init, which maps the event type and then splits: button, move and drag
 * events take position, button and pressure from the event, while key, wheel and ignored events
 * take the position the input manager holds. Positions leave here with y counted from the top, so
 * sources that count from the bottom are flipped against the view or window height. Repaint and
 * command events start from an empty InputEvent and borrow the modifiers or the position they
 * need.
 */
#include "PlatformDependent/Common/CocoaInputEvent.h"

#include "PlatformDependent/Common/GetInput.h"
#include "PlatformDependent/Linux/AppKit/AppKit.h"
#include "Runtime/Input/InputManager.h"

#include <cmath>
#include <cstring>

namespace
{
// The mouse as GUI coordinates: from the top of the view, or of the screen without one.
Vector2f FlippedInputManagerMouse(const NSView* view)
{
    const Vector2f mouse = GetMousePositionFromInputManager();
    const float height = view ? (float)view->frame.height : (float)GetScreenHeight();
    return Vector2f(mouse.x, height - mouse.y);
}
} // namespace

// Each flag is tested on its own, so combinations add up: shift with command gives 1 | 8 = 9.
int ConvertCocoaModifierFlags(unsigned cocoaFlags)
{
    int modifiers = 0;
    if (cocoaFlags & NSAlphaShiftKeyMask)
        modifiers |= InputEvent::kCapsLock;
    if (cocoaFlags & NSShiftKeyMask)
        modifiers |= InputEvent::kShift;
    if (cocoaFlags & NSControlKeyMask)
        modifiers |= InputEvent::kControl;
    if (cocoaFlags & NSAlternateKeyMask)
        modifiers |= InputEvent::kAlt;
    if (cocoaFlags & NSCommandKeyMask)
        modifiers |= InputEvent::kCommand;
    if (cocoaFlags & NSFunctionKeyMask)
        modifiers |= InputEvent::kFunctionKey;
    return modifiers;
}

void ProcessCocoaKeyInput(InputEvent& event, const std::u16string& characters, unsigned keyCode)
{
    // A key without characters leaves event.character as the caller set it.
    if (!characters.empty())
        event.character = characters[0];
    event.keyCode = (unsigned short)MapCocoaScancodeToSDL((int)keyCode);
    SanitizeKeyEvent(event);
}

Vector2f GetMousePositionFromInputManager()
{
    InputManager* input = GetInputManagerPtr();
    return input ? input->GetMousePosition() : Vector2f();
}

// commandName is set before the call because Init begins with SetCommandName, which would
// otherwise meet an indeterminate pointer.
InputEvent::InputEvent(NSEvent* event)
    : commandName(nullptr)
{
    Init(event, nullptr, true);
}

InputEvent::InputEvent(NSEvent* event, NSView* view, bool dropClicksAboveView)
    : commandName(nullptr)
{
    Init(event, view, dropClicksAboveView);
}

void InputEvent::Init(NSEvent* event, NSView* view, bool dropClicksAboveView)
{
    SetCommandName(nullptr);
    Init();
    modifiers = ConvertCocoaModifierFlags(event->modifierFlags);
    bool mouse = true;
    switch (event->type)
    {
    case NSLeftMouseDown:
    case NSRightMouseDown:
    case NSOtherMouseDown:
        type = kMouseDown;
        break;
    case NSLeftMouseUp:
    case NSRightMouseUp:
    case NSOtherMouseUp:
        type = kMouseUp;
        break;
    case NSMouseMoved:
        type = kMouseMove;
        break;
    case NSLeftMouseDragged:
    case NSRightMouseDragged:
    case NSOtherMouseDragged:
        type = kMouseDrag;
        break;
    case NSKeyDown:
        type = kKeyDown;
        mouse = false;
        break;
    case NSKeyUp:
        type = kKeyUp;
        mouse = false;
        break;
    case NSScrollWheel:
        type = kScrollWheel;
        mouse = false;
        break;
    default:
        type = kIgnore;
        mouse = false;
        break;
    }

    if (mouse)
    {
        if (view != nullptr)
        {
            // Rounded to the nearest whole point before the flip: in a view 600 high, y = 100.4
            // becomes 100 and then 500 from the top.
            const NSPoint p = view->ConvertPointFromWindow(event->locationInWindow);
            mousePosition =
                Vector2f((float)std::floor(p.x + 0.5), (float)(view->frame.height - std::floor(p.y + 0.5)));
        }
        else
            mousePosition = FlippedInputManagerMouse(nullptr);
        // A negative y lies above the top edge. Only the press is dropped; a release or drag there
        // still goes through.
        if (type == kMouseDown && dropClicksAboveView && mousePosition.y < 0.0f)
            type = kIgnore;
        button = event->buttonNumber;
        pressure = event->hasPressure ? event->pressure : 1.0f;
        if (type == kMouseMove || type == kMouseDrag)
            delta = Vector2f((float)event->deltaX, (float)event->deltaY);
        // A release counts as one click whatever the event says; moves and drags count none.
        clickCount = type == kMouseDown ? event->clickCount : type == kMouseUp ? 1 : 0;
        return;
    }

    mousePosition = FlippedInputManagerMouse(view);
    if (type == kKeyDown || type == kKeyUp)
    {
        ProcessCocoaKeyInput(*this, event->characters, event->keyCode);
        // The release keeps its key code but loses the character set just above.
        if (type == kKeyUp)
            character = 0;
    }
    else if (type == kScrollWheel)
    {
        // Both wheel axes change sign here, unlike the move and drag delta above; a wheel event
        // without movement becomes kIgnore.
        delta = Vector2f((float)-event->deltaX, (float)-event->deltaY);
        if (std::fabs(event->deltaX) <= 1e-6 && std::fabs(event->deltaY) <= 1e-6)
            type = kIgnore;
    }
}

void InputEvent::GetImmediateMousePosition(NSEvent*, NSView* view)
{
    mousePosition = FlippedInputManagerMouse(view);
    button = 0;
    pressure = 0.0f;
    delta = Vector2f();
    clickCount = 0;
    SetCommandName(nullptr);
}

InputEvent InputEvent::RepaintEvent(NSView* view)
{
    InputEvent event;
    const NSEvent* current = NSApp ? NSApp->CurrentEvent() : nullptr;
    if (current != nullptr)
    {
        // Init takes a non-const event, hence the copy. It supplies the modifiers; position,
        // button, delta and type are overwritten afterwards, so the repaint type has to be set
        // last.
        NSEvent copy = *current;
        event.Init(&copy, view, true);
    }
    event.GetImmediateMousePosition(nullptr, view);
    event.type = kRepaint;
    return event;
}

InputEvent InputEvent::CommandStringEvent(const std::string& name, bool execute, NSView* view)
{
    InputEvent event = CommandStringEvent(name, execute);
    event.mousePosition = FlippedInputManagerMouse(view);
    return event;
}
