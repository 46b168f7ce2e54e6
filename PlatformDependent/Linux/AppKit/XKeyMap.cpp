/*
 * Translates X keyboard input into what Cocoa code expects: key positions through one table, and
 * keysyms into characters through a second table, fixed cases and ranges. The two position
 * functions search the same table in opposite directions. CocoaCharactersFromKeysym tries its
 * rules from the most special to the most general and stops at the first that applies, so their
 * order decides the result. The functions keep no state, and both tables are constant.
 */
#include "PlatformDependent/Linux/AppKit/XKeyMap.h"

#include <X11/keysym.h>

namespace
{
// Linux input code (X keycode - 8) -> macOS virtual key code at the same position.
struct KeyPosition
{
    unsigned short evdev;
    unsigned short virtualKey;
};
// Searched from the front in both directions. Virtual key 114 stands at inputs 110 and 138, so the
// way back gives the earlier one, keycode 118; reordering the entries would change that.
const KeyPosition kKeyPositions[] = {
    {1, 53},    {2, 18},    {3, 19},    {4, 20},    {5, 21},    {6, 23},    {7, 22},    {8, 26},
    {9, 28},    {10, 25},   {11, 29},   {12, 27},   {13, 24},   {14, 51},   {15, 48},   {16, 12},
    {17, 13},   {18, 14},   {19, 15},   {20, 17},   {21, 16},   {22, 32},   {23, 34},   {24, 31},
    {25, 35},   {26, 33},   {27, 30},   {28, 36},   {29, 59},   {30, 0},    {31, 1},    {32, 2},
    {33, 3},    {34, 5},    {35, 4},    {36, 38},   {37, 40},   {38, 37},   {39, 41},   {40, 39},
    {41, 50},   {42, 56},   {43, 42},   {44, 6},    {45, 7},    {46, 8},    {47, 9},    {48, 11},
    {49, 45},   {50, 46},   {51, 43},   {52, 47},   {53, 44},   {54, 60},   {55, 67},   {56, 58},
    {57, 49},   {58, 57},   {59, 122},  {60, 120},  {61, 99},   {62, 118},  {63, 96},   {64, 97},
    {65, 98},   {66, 100},  {67, 101},  {68, 109},  {69, 71},   {71, 89},   {72, 91},   {73, 92},
    {74, 78},   {75, 86},   {76, 87},   {77, 88},   {78, 69},   {79, 83},   {80, 84},   {81, 85},
    {82, 82},   {83, 65},   {86, 10},   {87, 103},  {88, 111},  {96, 76},   {97, 62},   {98, 75},
    {100, 61},  {102, 115}, {103, 126}, {104, 116}, {105, 123}, {106, 124}, {107, 119}, {108, 125},
    {109, 121}, {110, 114}, {111, 117}, {113, 74},  {114, 73},  {115, 72},  {116, 127}, {117, 81},
    {125, 55},  {126, 54},  {138, 114}, {183, 105}, {184, 107}, {185, 113}, {186, 106}, {187, 64},
    {188, 79},  {189, 80},  {190, 90},
};

// Keysyms Cocoa reports with a private-use unit of its own.
struct FunctionKey
{
    unsigned long keysym;
    char16_t unit;
};
const FunctionKey kFunctionKeys[] = {
    {XK_Up, 0xF700},       {XK_Down, 0xF701},    {XK_Left, 0xF702},       {XK_Right, 0xF703},
    {XK_KP_Up, 0xF700},    {XK_KP_Down, 0xF701}, {XK_KP_Left, 0xF702},    {XK_KP_Right, 0xF703},
    {XK_Insert, 0xF746},   {XK_Help, 0xF746},    {XK_Delete, 0xF728},     {XK_KP_Delete, 0xF728},
    {XK_Home, 0xF729},     {XK_End, 0xF72B},     {XK_Page_Up, 0xF72C},    {XK_Page_Down, 0xF72D},
    {XK_KP_Home, 0xF729},  {XK_KP_End, 0xF72B},  {XK_KP_Page_Up, 0xF72C}, {XK_KP_Page_Down, 0xF72D},
    {XK_Num_Lock, 0xF739},
};

// Null means that the keysym has no entry, which IsCocoaFunctionKeysym uses as its test for keys
// other than F1 to F35.
const FunctionKey* FindFunctionKey(unsigned long keysym)
{
    for (const FunctionKey& key : kFunctionKeys)
        if (key.keysym == keysym)
            return &key;
    return nullptr;
}

bool IsModifierKeysym(unsigned long keysym)
{
    // The range also takes in Caps Lock and the Control, Meta, Alt and Super keys, whose keysyms
    // lie between these two.
    return (keysym >= XK_Shift_L && keysym <= XK_Hyper_R) || keysym == XK_ISO_Level3_Shift ||
           keysym == XK_Mode_switch;
}
} // namespace

void AppendUTF16(std::u16string& out, unsigned long codePoint)
{
    if (codePoint >= 0x10000 && codePoint <= 0x10FFFF)
    {
        // The 20 bits left are split into two halves of ten. 0x1F600 becomes 0xF600, whose halves
        // 0x3D and 0x200 give the pair D83D DE00.
        codePoint -= 0x10000;
        out.push_back((char16_t)(0xD800 + (codePoint >> 10)));
        out.push_back((char16_t)(0xDC00 + (codePoint & 0x3FF)));
    }
    else if (codePoint < 0xD800 || (codePoint >= 0xE000 && codePoint < 0x10000))
        out.push_back((char16_t)codePoint);
}

unsigned short MacVirtualKeyFromXKeycode(unsigned keycode)
{
    // Without this test the unsigned subtraction below would wrap around to a huge number.
    if (keycode < 8)
        return kNoVirtualKeyCode;
    const unsigned evdev = keycode - 8;
    for (const KeyPosition& key : kKeyPositions)
        if (key.evdev == evdev)
            return key.virtualKey;
    return kNoVirtualKeyCode;
}

unsigned XKeycodeFromMacVirtualKey(unsigned short virtualKey)
{
    for (const KeyPosition& key : kKeyPositions)
        if (key.virtualKey == virtualKey)
            return key.evdev + 8u;
    return 0;
}

std::u16string CocoaCharactersFromKeysym(unsigned long keysym, const char* controlText)
{
    std::u16string out;
    if (IsModifierKeysym(keysym))
        return out;
    // The F keysyms are consecutive, as are Cocoa's units, so an offset is enough: F2 gives
    // 0xF705.
    if (keysym >= XK_F1 && keysym <= XK_F35)
    {
        out.push_back((char16_t)(0xF704 + (keysym - XK_F1)));
        return out;
    }
    if (const FunctionKey* key = FindFunctionKey(keysym))
    {
        out.push_back(key->unit);
        return out;
    }
    // These go before the control text, because the keyboard mapping prints control characters for
    // them too: Backspace would come out as 8 instead of 127, and keypad Enter as 13 instead of 3.
    switch (keysym)
    {
    case XK_BackSpace:
        out.push_back(127);
        return out;
    case XK_Return:
        out.push_back(13);
        return out;
    case XK_KP_Enter:
        out.push_back(3);
        return out;
    case XK_Tab:
    case XK_ISO_Left_Tab:
        out.push_back(9);
        return out;
    case XK_Escape:
        out.push_back(27);
        return out;
    default:
        break;
    }
    // Control characters as the keyboard mapping printed them.
    if (controlText != nullptr && (unsigned char)controlText[0] != 0 && (unsigned char)controlText[0] < 0x20)
    {
        // Taken before the printable ranges: Control with C still has the keysym of the letter c,
        // but its text is 3, and 3 is what has to be reported.
        out.push_back((char16_t)(unsigned char)controlText[0]);
        return out;
    }
    // The keypad operators follow each other in the order of the string, so the offset from
    // XK_KP_Multiply picks the character. Latin-1 keysyms equal their code points, and Unicode
    // keysyms carry theirs in the low 24 bits: 0x010020AC gives 0x20AC. A keysym in none of these
    // ranges leaves the result empty.
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        AppendUTF16(out, '0' + (keysym - XK_KP_0));
    else if (keysym >= XK_KP_Multiply && keysym <= XK_KP_Divide)
        AppendUTF16(out, "*+,-./"[keysym - XK_KP_Multiply]);
    else if (keysym == XK_KP_Equal)
        AppendUTF16(out, '=');
    else if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
        AppendUTF16(out, keysym);
    else if ((keysym & 0xFF000000ul) == 0x01000000ul)
        AppendUTF16(out, keysym & 0x00FFFFFFul);
    return out;
}

bool IsCocoaFunctionKeysym(unsigned long keysym)
{
    return (keysym >= XK_F1 && keysym <= XK_F35) || FindFunctionKey(keysym) != nullptr;
}

bool IsCocoaNumericPadKeysym(unsigned long keysym)
{
    // The keypad range runs from XK_KP_Space to XK_KP_Equal and so includes keypad Enter and the
    // keypad's own arrows; the second range is the four separate arrow keys.
    return (keysym >= XK_KP_Space && keysym <= XK_KP_Equal) || (keysym >= XK_Left && keysym <= XK_Down);
}

int CocoaButtonNumberFromXButton(unsigned button)
{
    return button == 1 ? 0 : button == 3 ? 1 : button == 2 ? 2 : (int)button - 5;
}
