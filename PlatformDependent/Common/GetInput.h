#pragma once

// The keyboard, mouse and joystick back end: the Cocoa and HID key tables (the character keys
// follow the user's layout), mouse motion from events and HID mice, modifier keys from flag
// changes, HID joysticks and gamepads numbered in location order and rebuilt on every arrival or
// removal by the thread "OrvexLookForNewInputDevices", the per-frame reads, the names shown for
// keys and axes, and the input reset.

#include <string>
#include <vector>

struct NSWindow;
struct Point;
struct Vector2f;

// Key tables and the hot-plug thread; the resolution-switch callback of the screen manager.
void InputInit();
// Stops and joins the hot-plug thread and frees the devices.
void InputShutdown();
void ResetInputAfterPause();
// Removes the full-screen mouse-button handler that a reset installs while the player is full
// screen (buttons then count wherever they are pressed).
void CleanupMouseInputHandlers();
bool IsFullScreenMouseHandlerInstalled();

// The engine key code of a macOS virtual key code; 0 for none and for codes of 256 and up.
int MapCocoaScancodeToSDL(int virtualKey);
// Builds the table once (the fixed US entries, the layout's characters, the keypad).
void InitCocoaScancodeToSDL();
// The engine key code of a keyboard-page HID usage; 0 for none and for usages of 256 and up.
int MapHIDScancodeToSDL(int usage);
void InitHIDScancodeToSDL();

// Accumulates a mouse-moved event's deltas (x times 0.25, y negated times 0.25).
void InputProcessMouseMove(float dx, float dy);
// The eight modifier keys, left and right apart, from a flags-changed event.
void GetKeyStateFromFlagsChangedEvent(unsigned modifierFlags);
// Ends text composition: the text being composed reaches the GUI as typed characters.
void ResetUnicodeInput();
// Ends composition, clears the motion accumulators and queued HID values, resets the axes.
void ResetInput();

// Per frame: the mouse delta (HID mice, else the accumulated motion, else the system's last
// pointer delta), the position in screen pixels (origin bottom left), the joysticks and the input-method state.
void InputReadMouseState();
void InputReadMousePosition();
void InputReadJoysticks();
void InputGetKeyboardIMEMode();
// The key-binding dialog's keyboard: HID keyboards and the key-map snapshot.
void InputReadKeyboardState();
// Reads and drops every queued HID value.
void ClearInputEvents();

// Names: one "manufacturer product" per joystick; an axis's element and product name (else
// "joystick %d axis %d"); a key's name (mouse buttons, joystick buttons by element, else the
// input manager's name).
void GetJoystickNames(std::vector<std::string>& names);
std::string GetJoystickAxisName(int joystick, int axis);
std::string GetNiceKeyname(int code);

// The key-map snapshot (one bit per virtual key code 0 to 127) that the key-binding dialog's
// keyboard scan reads; the application's key events keep it.
void SetKeyMapBit(int virtualKey, bool down);
// Forgets both key tables, so the next use builds them again (tests change the layout).
void ResetKeyTables();
// Rebuilds of the device list so far (tests wait for the hot-plug thread with it).
int GetHIDDeviceListGeneration();

// A point in global display coordinates (origin top left of the main display, y down) as window
// pixels from the window's top left: scaled from the display's origin in full screen, else less
// the window's origin. Unchanged without the standalone screen manager.
Vector2f MacOSLocalPointToMousePos(const Vector2f& p);
// The same for a toolbox point (x from h, y from v).
Vector2f MacOSGlobalPointToLocal(const Point& pt);
// The pointer now, in global display coordinates.
Vector2f GetGlobalMousePos();

// The window the player draws in (the screen manager's, once it lands); null before one exists.
NSWindow* GetPlayerWindow();
void SetPlayerWindow(NSWindow* window);
// The player window's height, 0 without one: the screen height the events flip against.
int GetScreenHeight();
