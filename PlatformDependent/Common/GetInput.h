#pragma once

// The share of the keyboard, mouse and joystick back end that the application's event hook and
// frame tick use: the Cocoa key table, mouse motion from events, modifier keys from flag
// changes, the end of text composition and the per-frame reads. This platform reports no HID
// devices, so joysticks read nothing and the keyboard comes from events alone.

struct NSWindow;

// The engine key code of a macOS virtual key code; 0 for none and for codes of 256 and up.
int MapCocoaScancodeToSDL(int virtualKey);
// Builds the table once (the fixed US entries and the keypad).
void InitCocoaScancodeToSDL();

// Accumulates a mouse-moved event's deltas (x times 0.25, y negated times 0.25).
void InputProcessMouseMove(float dx, float dy);
// The eight modifier keys, left and right apart, from a flags-changed event.
void GetKeyStateFromFlagsChangedEvent(unsigned modifierFlags);
// Ends text composition: the text being composed reaches the GUI as typed characters.
void ResetUnicodeInput();
// Clears the motion accumulator and every key, axis and joystick value.
void ResetInput();

// Per frame: the mouse delta from the accumulated motion, the position in the player window
// (origin bottom left), the joysticks (none here) and the input-method state (none here).
void InputReadMouseState();
void InputReadMousePosition();
void InputReadJoysticks();
void InputGetKeyboardIMEMode();

// The window the player draws in (the screen manager's, once it lands); null before one exists.
NSWindow* GetPlayerWindow();
void SetPlayerWindow(NSWindow* window);
// The player window's height, 0 without one: the screen height the events flip against.
int GetScreenHeight();
