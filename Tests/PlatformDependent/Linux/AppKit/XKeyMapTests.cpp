/*
 * Checks two table-driven translations from X11 to Cocoa: hardware keycodes to virtual key codes,
 * and keysyms to the characters of a key event. The first test feeds MacVirtualKeyFromXKeycode
 * into MapCocoaScancodeToSDL, so one row covers both tables. The second gives
 * CocoaCharactersFromKeysym the keysym and the printed text together, because neither alone
 * decides the result.
 */
#include "PlatformDependent/Common/GetInput.h"
#include "PlatformDependent/Linux/AppKit/XKeyMap.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

namespace
{
TEST(XKeyMapTest, XKeyPositionsGiveTheEngineKeys)
{
    struct Case
    {
        unsigned xKeycode;         // evdev + 8
        unsigned short virtualKey; // macOS virtual key code
        int engineKey;             // through the Cocoa key table
    };
    // Rows go by key position: X keycode 38 is evdev 30 plus 8, which gives virtual key 0 and then
    // 97, the code of 'a'. Rows such as 62 and 134 have a virtual key but no engine key, so only
    // their last column is 0.
    const Case cases[] = {
        {38, 0, 97},
        {24, 12, 113},
        {10, 18, 49},
        {19, 29, 48},
        {65, 49, 32},
        {36, 36, 13},
        {22, 51, 8},
        {9, 53, 27},
        {23, 48, 9},
        {50, 56, 304},
        {62, 60, 0},
        {37, 59, 306},
        {64, 58, 308},
        {133, 55, 310},
        {134, 54, 0},
        {66, 57, 301},
        {113, 123, 276},
        {114, 124, 275},
        {111, 126, 273},
        {116, 125, 274},
        {67, 122, 282},
        {96, 111, 293},
        {118, 114, 277},
        {119, 117, 127},
        {110, 115, 278},
        {115, 119, 279},
        {112, 116, 280},
        {117, 121, 281},
        {90, 82, 256},
        {81, 92, 265},
        {104, 76, 271},
        {106, 75, 267},
        {63, 67, 268},
        {82, 78, 269},
        {86, 69, 270},
        {91, 65, 266},
        {125, 81, 272},
        {49, 50, 96},
        {20, 27, 45},
        {21, 24, 61},
        {61, 44, 47},
        {0, kNoVirtualKeyCode, 0},
        {7, kNoVirtualKeyCode, 0},
        {255, kNoVirtualKeyCode, 0},
        {127, kNoVirtualKeyCode, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.virtualKey, MacVirtualKeyFromXKeycode(c.xKeycode)) << c.xKeycode;
        EXPECT_EQ(c.engineKey, MapCocoaScancodeToSDL(MacVirtualKeyFromXKeycode(c.xKeycode))) << c.xKeycode;
    }
    // Codes above a byte and below zero get 0, the same answer as a key without an engine code.
    EXPECT_EQ(0, MapCocoaScancodeToSDL(256));
    EXPECT_EQ(0, MapCocoaScancodeToSDL(-1));
}

TEST(XKeyMapTest, CharactersAsCocoaReportsThem)
{
    struct Case
    {
        unsigned long keysym;
        const char* printed; // what the keyboard mapping printed
        std::u16string characters;
    };
    // Printed bytes are taken as Latin-1, so E9 becomes U+00E9. Some keysyms override the print:
    // BackSpace gives 7F instead of 08, and keypad Enter 03 instead of a return. Keysyms from
    // 0x1000000 up carry a code point, so 0x1000439 gives U+0439.
    const Case cases[] = {
        {XK_a, "a", u"a"},
        {XK_A, "A", u"A"},
        {XK_eacute, "\xe9", u"\u00e9"},
        {XK_Return, "\r", u"\r"},
        {XK_BackSpace, "\b", u"\x7f"},
        {XK_Tab, "\t", u"\t"},
        {XK_Escape, "\x1b", u"\x1b"},
        {XK_KP_Enter, "\r", u"\x03"},
        {XK_Left, "", u"\uF702"},
        {XK_F1, "", u"\uF704"},
        {XK_F12, "", u"\uF70F"},
        {XK_Delete, "", u"\uF728"},
        {XK_Home, "", u"\uF729"},
        {XK_KP_5, "5", u"5"},
        {XK_a, "\x01", u"\x01"}, // with Control
        {XK_Shift_L, "", u""},
        {XK_Super_L, "", u""},
        {0x1000439, "", u"\u0439"},
        {0x101F600, "", u"\U0001F600"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.characters, CocoaCharactersFromKeysym(c.keysym, c.printed)) << c.keysym;
    // Arrows belong to both groups, as Cocoa flags them; Home has a function character too but is
    // not a numeric pad key.
    EXPECT_TRUE(IsCocoaFunctionKeysym(XK_Up));
    EXPECT_TRUE(IsCocoaFunctionKeysym(XK_F5));
    EXPECT_FALSE(IsCocoaFunctionKeysym(XK_a));
    EXPECT_TRUE(IsCocoaNumericPadKeysym(XK_KP_1));
    EXPECT_TRUE(IsCocoaNumericPadKeysym(XK_Down));
    EXPECT_FALSE(IsCocoaNumericPadKeysym(XK_Home));
}
} // namespace
