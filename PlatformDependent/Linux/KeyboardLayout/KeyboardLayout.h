#pragma once

// Stands for the current ASCII-capable keyboard layout and its key translation (no modifiers),
// through libxkbcommon. The layout is the one xkbcommon takes from XKB_DEFAULT_RULES, _MODEL,
// _LAYOUT, _VARIANT and _OPTIONS, else its built-in default (us). No xkbcommon header here.

#include <cstdint>
#include <string>

struct KeyboardLayout;

// Null when no layout can be compiled.
KeyboardLayout* KeyboardLayoutCopyCurrentASCIICapable();
void KeyboardLayoutRelease(KeyboardLayout* layout);

// Translates a key press of a macOS virtual key code with no modifiers. With *deadKeyState 0, a
// dead key answers true with no units and sets *deadKeyState; with a dead-key state set, the
// space bar gives the dead key's own character. False for keys the layout does not have.
bool KeyboardLayoutTranslate(KeyboardLayout* layout, int virtualKey, uint32_t* deadKeyState,
                             std::u16string* units);

// Modifier state of a translation: bits of the toolbox's modifier byte.
enum
{
    kKeyboardLayoutShift = 0x02,
    kKeyboardLayoutCapsLock = 0x04,
};
// The same with shift and caps lock applied; other modifier bits are not applied.
bool KeyboardLayoutTranslateWithModifiers(KeyboardLayout* layout, int virtualKey, unsigned modifiers,
                                          uint32_t* deadKeyState, std::u16string* units);
