#include "PlatformDependent/Common/GetInput.h"

#include "PlatformDependent/Linux/AppKit/AppKit.h"
#include "Runtime/IMGUI/InputEvent.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Utilities/UTF8.h"

namespace
{
int s_Keymap[256];
bool s_KeymapBuilt = false;
float s_MouseDeltaX = 0.0f;
float s_MouseDeltaY = 0.0f;
NSWindow* s_PlayerWindow = nullptr;

struct KeyEntry
{
    int virtualKey;
    int code;
};
// The character keys by their US-layout character, then the other fixed keys.
const KeyEntry kFixedKeys[] = {
    {0, 'a'},   {1, 's'},   {2, 'd'},   {3, 'f'},   {4, 'h'},   {5, 'g'},   {6, 'z'},   {7, 'x'},
    {8, 'c'},   {9, 'v'},   {11, 'b'},  {12, 'q'},  {13, 'w'},  {14, 'e'},  {15, 'r'},  {16, 'y'},
    {17, 't'},  {18, '1'},  {19, '2'},  {20, '3'},  {21, '4'},  {22, '6'},  {23, '5'},  {24, '='},
    {25, '9'},  {26, '7'},  {27, '-'},  {28, '8'},  {29, '0'},  {30, ']'},  {31, 'o'},  {32, 'u'},
    {33, '['},  {34, 'i'},  {35, 'p'},  {37, 'l'},  {38, 'j'},  {39, '\''}, {40, 'k'},  {41, ';'},
    {42, '\\'}, {43, ','},  {44, '/'},  {45, 'n'},  {46, 'm'},  {47, '.'},  {49, ' '},  {50, '`'},
    {36, 13},   {48, 9},    {51, 8},    {53, 27},   {55, 310},  {56, 304},  {57, 301},  {58, 308},
    {59, 306},  {114, 277}, {115, 278}, {116, 280}, {117, 127}, {119, 279}, {121, 281}, {127, 320},
    {71, 300},  {122, 282}, {120, 283}, {99, 284},  {118, 285}, {96, 286},  {97, 287},  {98, 288},
    {100, 289}, {101, 290}, {109, 291}, {103, 292}, {111, 293}, {105, 294}, {107, 295}, {113, 296},
    {123, 276}, {124, 275}, {125, 274}, {126, 273},
};
const KeyEntry kKeypad[] = {{82, 256}, {83, 257}, {84, 258}, {85, 259}, {86, 260}, {87, 261},
                            {88, 262}, {89, 263}, {91, 264}, {92, 265}, {65, 266}, {75, 267},
                            {67, 268}, {78, 269}, {69, 270}, {76, 271}, {81, 272}};
} // namespace

void InitCocoaScancodeToSDL()
{
    if (s_KeymapBuilt)
        return;
    s_KeymapBuilt = true;
    for (int& entry : s_Keymap)
        entry = 0;
    for (const KeyEntry& key : kFixedKeys)
        s_Keymap[key.virtualKey] = key.code;
    for (const KeyEntry& key : kKeypad)
        s_Keymap[key.virtualKey] = key.code;
}

int MapCocoaScancodeToSDL(int virtualKey)
{
    InitCocoaScancodeToSDL();
    if (virtualKey < 0 || virtualKey >= 256)
        return 0;
    return s_Keymap[virtualKey];
}

void InputProcessMouseMove(float dx, float dy)
{
    s_MouseDeltaX = (float)((double)s_MouseDeltaX + (double)dx * 0.25);
    s_MouseDeltaY = (float)((double)s_MouseDeltaY - (double)dy * 0.25);
}

void GetKeyStateFromFlagsChangedEvent(unsigned flags)
{
    const unsigned kDeviceMask = 0x207F;
    // There is no separate system state to consult: derive left keys from the plain flags.
    if ((flags & kDeviceMask) == 0)
    {
        if (flags & NSControlKeyMask)
            flags |= kLeftControlKeyBit;
        if (flags & NSAlternateKeyMask)
            flags |= kLeftAlternateKeyBit;
        if (flags & NSCommandKeyMask)
            flags |= kLeftCommandKeyBit;
        if (flags & NSShiftKeyMask)
            flags |= kLeftShiftKeyBit;
    }
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    const struct
    {
        int code;
        unsigned bit;
    } keys[] = {{306, kLeftControlKeyBit},    {305, kRightControlKeyBit}, {308, kLeftAlternateKeyBit},
                {307, kRightAlternateKeyBit}, {310, kLeftCommandKeyBit},  {309, kRightCommandKeyBit},
                {304, kLeftShiftKeyBit},      {303, kRightShiftKeyBit}};
    for (const auto& key : keys)
        input->SetKeyState(key.code, (flags & key.bit) != 0);
}

void ResetUnicodeInput()
{
    InputManager* input = GetInputManagerPtr();
    GUIEventManager* events = GetGUIEventManager();
    if (input == nullptr || input->m_CompositionString.empty())
        return;
    dynamic_array<UInt16> units(kMemTempAlloc);
    if (ConvertUTF8toUTF16(input->m_CompositionString, units) && events != nullptr)
    {
        for (size_t i = 0; i < units.size(); ++i)
        {
            InputEvent typed;
            typed.type = InputEvent::kKeyDown;
            typed.character = (char16_t)units[i];
            events->QueueEvent(typed);
        }
    }
    input->m_CompositionString.clear();
}

void ResetInput()
{
    ResetUnicodeInput();
    s_MouseDeltaX = 0.0f;
    s_MouseDeltaY = 0.0f;
    if (InputManager* input = GetInputManagerPtr())
        input->ResetInputAxes();
}

void InputReadMouseState()
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    input->SetMouseDelta(0, s_MouseDeltaX);
    input->SetMouseDelta(1, s_MouseDeltaY);
    s_MouseDeltaX = 0.0f;
    s_MouseDeltaY = 0.0f;
}

void InputReadMousePosition()
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr || s_PlayerWindow == nullptr || NSApp == nullptr)
        return;
    const NSPoint local = NSApp->BackEnd().MouseLocationInWindow(*s_PlayerWindow);
    input->SetMousePosition(Vector2f((float)local.x, (float)(GetScreenHeight() - local.y)));
}

void InputReadJoysticks() {}

void InputGetKeyboardIMEMode()
{
    if (InputManager* input = GetInputManagerPtr())
        input->m_IMEIsSelected = false;
}

NSWindow* GetPlayerWindow()
{
    return s_PlayerWindow;
}

void SetPlayerWindow(NSWindow* window)
{
    s_PlayerWindow = window;
}

int GetScreenHeight()
{
    return s_PlayerWindow ? (int)s_PlayerWindow->contentView.frame.height : 0;
}
