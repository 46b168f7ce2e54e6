#pragma once

#include "Runtime/Misc/InputEvent.h"

#include <string>

// Cocoa modifier flags to the GUI's bits: caps lock 32, shift 1, control 2, option 4, command 8,
// function 64; every other flag is dropped.
int ConvertCocoaModifierFlags(unsigned cocoaFlags);
// The first UTF-16 unit of characters and the engine key of the virtual key, then sanitised.
void ProcessCocoaKeyInput(InputEvent& event, const std::u16string& characters, unsigned keyCode);
// The input manager's mouse position (origin bottom left), (0, 0) without one.
Vector2f GetMousePositionFromInputManager();
