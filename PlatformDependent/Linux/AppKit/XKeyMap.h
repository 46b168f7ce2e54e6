#pragma once

#include <string>

enum
{
    // A virtual key code whose engine key is none: X keys outside our table get it.
    kNoVirtualKeyCode = 0xFF
};

// The macOS virtual key code at the position of an X keycode (evdev numbering plus 8, as the X
// servers here use); kNoVirtualKeyCode for a keycode outside the table.
unsigned short MacVirtualKeyFromXKeycode(unsigned keycode);
// The X keycode at the position of a macOS virtual key code (the first in the table); 0 for none.
unsigned XKeycodeFromMacVirtualKey(unsigned short virtualKey);

// Appends a code point as one or two UTF-16 units; surrogates and values past 0x10FFFF are skipped.
void AppendUTF16(std::u16string& out, unsigned long codePoint);

// The characters Cocoa reports for a key that produced the keysym (arrows, function and editing
// keys give their private-use units, Return 13, Backspace 127); controlText is what the
// keyboard mapping printed (control characters when Control is held). Empty for modifier keys.
std::u16string CocoaCharactersFromKeysym(unsigned long keysym, const char* controlText);
// Whether the keysym is a function key to Cocoa (arrows, F-keys, editing keys), and whether it
// is on the numeric pad (keypad keys and arrows).
bool IsCocoaFunctionKeysym(unsigned long keysym);
bool IsCocoaNumericPadKeysym(unsigned long keysym);

// Cocoa's button number of an X button: X numbers left, middle, right, then wheel buttons 4-7 and
// further buttons from 8. Negative for the wheel buttons.
int CocoaButtonNumberFromXButton(unsigned button);
