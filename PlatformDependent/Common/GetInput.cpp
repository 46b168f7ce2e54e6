/*
 * Collects mouse, keyboard and joystick state and hands it to the InputManager. A hot-plug thread
 * builds the list of HID devices and rebuilds it when notified; the InputRead functions for mouse
 * movement, joysticks and keyboard drain the devices' event queues under gHIDListMutex. Mouse and
 * keyboard have fallbacks outside HID: gathered or system deltas, and a bitmap of pressed virtual
 * keys. Key numbers from either source pass through tables to the engine's key codes. InputInit
 * starts the thread, ResetInput drops pending state, and InputShutdown stops the thread before
 * freeing the devices.
 */
#include "PlatformDependent/Common/GetInput.h"

#include "PlatformDependent/Common/HID_Utilities.h"
#include "PlatformDependent/Common/ScreenManagerOSXStandalone.h"
#include "PlatformDependent/Linux/Carbon/CarbonEvents.h"
#include "PlatformDependent/Linux/CoreGraphics/DisplayServices.h"
#include "PlatformDependent/Linux/AppKit/AppKit.h"
#include "PlatformDependent/Linux/KeyboardLayout/KeyboardLayout.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/UTF8.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace
{
// Engine key code by virtual key, 0 where nothing is mapped; filled on first use and again after
// ResetKeyTables.
int s_Keymap[256];
bool s_KeymapBuilt = false;
int s_HIDKeymap[256];
bool s_HIDKeymapBuilt = false;
float gMouseDeltaX = 0.0f;
float gMouseDeltaY = 0.0f;
// Set once a HID mouse reports movement and kept until InputInit or ResetInput, which makes HID
// the only mouse source in between.
bool gMouseInput = false;
// Set when a key is down that HID did not report; the keyboard is then read from s_KeyMapSnapshot
// until the next reset.
bool gHIDKeyboardIsUnreliable = false;
NSWindow* s_PlayerWindow = nullptr;
EventHandlerRef gMouseButtonHandler = nullptr; // installed while the player is full screen
unsigned char s_KeyMapSnapshot[16];            // bit n of byte n / 8: virtual key n is down

struct tHIDElement
{
    IOHIDElementRef element; // not retained: the device list keeps its device
    int axis;                // -1 when no axis; a hat switch owns this number and the next
    int button;              // 0 to 19, -1 when no button
    int reported;            // a press was passed on and its release is still to be passed
    int32_t value;           // last integer value read
};

struct tHIDDevice
{
    IOHIDDeviceRef device; // retained here, so a device that vanished stays readable
    int joystickNumber;    // 1, 2, 3 ... for joysticks and gamepads; -1 for mice and keyboards
    std::vector<tHIDElement> elements;
};

// gHIDDevices and every element's axis, button, reported and value are guarded by gHIDListMutex.
std::vector<tHIDDevice> gHIDDevices;
Mutex gHIDListMutex;
Thread gHIDDeviceUpdateThread;
// Raised by the hot-plug thread and consumed by InputReadJoysticks, so the reset itself runs on
// the reading thread.
std::atomic<bool> gInputForceReset{false};
// Grows by one with each rebuild of the list, so a caller can compare two readings to notice a
// change.
std::atomic<int> s_DeviceListGeneration{0};

// The hot-plug thread publishes its run loop (or that it has none) before running it; shutdown
// waits for that, so a stop can never come before the loop exists.
std::mutex s_RunLoopMutex;
std::condition_variable s_RunLoopPublished;
CFRunLoopRef gRunLoop = nullptr;
bool s_RunLoopKnown = false;
bool s_HotPlugStarted = false; // main thread only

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
// Applied after the layout, which would otherwise turn keypad 1 (key 83) into the code of the
// character '1'.
const KeyEntry kKeypad[] = {{82, 256}, {83, 257}, {84, 258}, {85, 259}, {86, 260}, {87, 261},
                            {88, 262}, {89, 263}, {91, 264}, {92, 265}, {65, 266}, {75, 267},
                            {67, 268}, {78, 269}, {69, 270}, {76, 271}, {81, 272}};
} // namespace

// Three layers, each overwriting the one before: the fixed US table, the user's layout, then the
// keypad. With no layout available the fixed table stands.
void InitCocoaScancodeToSDL()
{
    if (s_KeymapBuilt)
        return;
    s_KeymapBuilt = true;
    for (int& entry : s_Keymap)
        entry = 0;
    for (const KeyEntry& key : kFixedKeys)
        s_Keymap[key.virtualKey] = key.code;

    // The character keys follow the user's layout: ASCII characters keep their code, others get
    // codes from 160 on in key-code order.
    if (KeyboardLayout* layout = KeyboardLayoutCopyCurrentASCIICapable())
    {
        int nextCode = 160;
        std::u16string units;
        // Key 127 lies outside the loop and keeps its fixed code 320.
        for (int virtualKey = 0; virtualKey <= 126; ++virtualKey)
        {
            uint32_t deadKeyState = 0;
            bool translated = KeyboardLayoutTranslate(layout, virtualKey, &deadKeyState, &units);
            // A dead key yields no character alone. Translating key 49, space, after it produces
            // the accent itself, which then stands for the key.
            if (translated && deadKeyState != 0)
                translated = KeyboardLayoutTranslate(layout, 49, &deadKeyState, &units);
            if (!translated || units.empty())
                continue;
            // Only the first unit counts. Control characters below 32, such as return's 13, leave
            // the fixed code in place; on a layout where key 0 gives 'q', s_Keymap[0] becomes 113.
            const char16_t c = units[0];
            if (c >= 128)
                s_Keymap[virtualKey] = nextCode++;
            else if (c >= 32)
                s_Keymap[virtualKey] = c;
        }
        KeyboardLayoutRelease(layout);
    }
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

void InitHIDScancodeToSDL()
{
    if (s_HIDKeymapBuilt)
        return;
    s_HIDKeymapBuilt = true;
    for (int& entry : s_HIDKeymap)
        entry = 0;
    // Letters: usage 4 gives 97 ('a') and usage 29 gives 122 ('z').
    for (int usage = 4; usage <= 29; ++usage)
        s_HIDKeymap[usage] = 97 + usage - 4;
    // Digits 1 to 9: usage 30 gives 49 ('1') and 38 gives 57 ('9'); 0 is usage 39 and sits in the
    // fixed table.
    for (int usage = 30; usage <= 38; ++usage)
        s_HIDKeymap[usage] = 49 + usage - 30;
    // Function keys: usage 58 gives 282 and 69 gives 293, the codes F1 and F12 have in the
    // virtual-key table too.
    for (int usage = 58; usage <= 69; ++usage)
        s_HIDKeymap[usage] = 282 + usage - 58;
    for (int usage = 89; usage <= 97; ++usage)
        s_HIDKeymap[usage] = 257 + usage - 89;
    const KeyEntry fixed[] = {
        {39, 48},   {40, 13},   {41, 27},   {42, 8},    {43, 9},    {44, 32},   {45, 45},   {46, 61},
        {47, 91},   {48, 93},   {49, 92},   {51, 59},   {52, 39},   {53, 96},   {54, 44},   {55, 46},
        {56, 47},   {57, 301},  {70, 316},  {71, 302},  {72, 19},   {73, 277},  {74, 278},  {75, 280},
        {77, 279},  {78, 281},  {79, 275},  {80, 276},  {81, 274},  {82, 273},  {83, 300},  {84, 267},
        {85, 268},  {86, 269},  {87, 270},  {88, 271},  {98, 256},  {99, 266},  {102, 320}, {103, 272},
        {104, 294}, {105, 295}, {106, 296}, {224, 306}, {225, 304}, {226, 308}, {227, 310}, {228, 305},
        {229, 303}, {230, 307}, {231, 309},
    };
    for (const KeyEntry& key : fixed)
        s_HIDKeymap[key.virtualKey] = key.code;
}

int MapHIDScancodeToSDL(int usage)
{
    InitHIDScancodeToSDL();
    if (usage < 0 || usage >= 256)
        return 0;
    return s_HIDKeymap[usage];
}

void InputProcessMouseMove(float dx, float dy)
{
    // Movement adds up over calls at a quarter scale, with y turned over: (8, 4) adds 2 to x and
    // takes 1 from y.
    gMouseDeltaX = (float)((double)gMouseDeltaX + (double)dx * 0.25);
    gMouseDeltaY = (float)((double)gMouseDeltaY - (double)dy * 0.25);
}

// Sets all eight left and right modifier keys on every call, down or up, so a key missing from
// flags is released. If flags has none of the mask's bits, a plain shift flag counts as the left
// key: 304 goes down and 303 up.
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

// Turns an unfinished input-method composition into typed text: one key-down event for each UTF-16
// unit, so a character outside the basic plane takes two. The string is cleared even when it could
// not be converted or queued.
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

namespace
{
long DeviceUsage(IOHIDDeviceRef device)
{
    long usage = IOHIDDevice_GetUsage(device);
    return usage != 0 ? usage : IOHIDDevice_GetPrimaryUsage(device);
}

bool IsJoystickUsage(long usage)
{
    return usage == 4 || usage == 5;
}

bool IsAxis(IOHIDElementRef element)
{
    // Usages 0x30 to 0x38 run from X to the wheel among the generic desktop controls; they count
    // as axes whatever type the element has.
    const uint32_t usage = IOHIDElementGetUsage(element);
    return IOHIDElementGetType(element) == kIOHIDElementTypeInput_Axis || (usage >= 0x30 && usage <= 0x38);
}

bool IsHatswitch(IOHIDElementRef element)
{
    return IOHIDElementGetUsage(element) == 0x39;
}

bool IsButton(IOHIDElementRef element)
{
    return IOHIDElementGetType(element) == kIOHIDElementTypeInput_Button;
}

// Stores a value of at most 4 bytes; longer ones are not ours to read.
bool HIDElement_GetValue(tHIDElement& element, IOHIDValueRef value)
{
    if (IOHIDValueGetLength(value) > 4)
        return false;
    element.value = (int32_t)IOHIDValueGetIntegerValue(value);
    return true;
}

tHIDElement* FindElement(tHIDDevice& device, IOHIDElementRef element)
{
    for (tHIDElement& candidate : device.elements)
        if (candidate.element == element)
            return &candidate;
    return nullptr;
}

// The caller holds gHIDListMutex. Each device gives back the reference taken in InputInitHID.
void FreeDevices()
{
    for (tHIDDevice& device : gHIDDevices)
        HIDRelease(device.device);
    gHIDDevices.clear();
}

// The caller holds gHIDListMutex. A value taken from a queue belongs to the taker and is released
// here unread.
void DrainAllDevices()
{
    for (tHIDDevice& device : gHIDDevices)
    {
        IOHIDValueRef value;
        while (HIDGetEvent(device.device, &value))
            HIDRelease(value);
    }
}

// Each button drives two keys: button 3 of joystick 2 sets "joystick 2 button 3" and also
// "joystick button 3", which answers for any joystick.
void SetJoystickButtonState(int joystick, int button, bool down)
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    char name[64];
    snprintf(name, sizeof(name), "joystick %d button %d", joystick, button);
    input->SetKeyState(StringToKey(name), down);
    snprintf(name, sizeof(name), "joystick button %d", button);
    input->SetKeyState(StringToKey(name), down);
}

// Runs on the hot-plug thread, by way of RebuildDevices. Keeps mice, joysticks, gamepads and
// keyboards (usages 2, 4, 5 and 6), retains each and queues its events.
void InputInitHID()
{
    if (!HIDBuildDeviceList(1, 0))
        return;
    AutoLock lock(gHIDListMutex);
    int joystickCounter = 1;
    for (IOHIDDeviceRef device = HIDGetFirstDevice(); device != nullptr; device = HIDGetNextDevice(device))
    {
        long usage = IOHIDDevice_GetUsage(device);
        if (IOHIDDevice_GetUsagePage(device) == 0 || usage == 0)
            usage = IOHIDDevice_GetPrimaryUsage(device);
        if (usage != 2 && usage != 4 && usage != 5 && usage != 6)
            continue;
        if (usage == 2 && HIDCountDeviceElements(device, kHIDElementTypeInput) > 128)
            continue;
        const bool joystick = IsJoystickUsage(usage);
        tHIDDevice entry;
        entry.device = device;
        entry.joystickNumber = -1;
        int buttons = 0;
        for (IOHIDElementRef element = HIDGetFirstDeviceElement(device, kHIDElementTypeInput);
             element != nullptr; element = HIDGetNextDeviceElement(element, kHIDElementTypeInput))
        {
            tHIDElement e{element, -1, -1, 0, 0};
            if (joystick)
            {
                // The axis numbers given here are provisional and only steer the sort below.
                // Buttons get their final numbers, in element order; from the twenty-first on they
                // stay without one.
                if (IsHatswitch(element))
                    e.axis = 10;
                else if (IsAxis(element))
                    e.axis = 0;
                else if (IsButton(element) && buttons < 20)
                    e.button = buttons++;
            }
            entry.elements.push_back(e);
        }
        // Elements without an axis come first, then axes, then hats, each group in its device
        // order. X, hat, Y thus become axes 0 and 1 with the hat on 2 and 3.
        std::stable_sort(entry.elements.begin(), entry.elements.end(),
                         [](const tHIDElement& a, const tHIDElement& b) { return a.axis < b.axis; });
        int nextAxis = 0;
        for (tHIDElement& e : entry.elements)
        {
            if (e.axis == -1)
                continue;
            if (IsHatswitch(e.element))
            {
                // A hat needs two numbers below 20; without them it drives nothing (left on its
                // provisional number it would collide with axis 10).
                if (nextAxis <= 18)
                {
                    e.axis = nextAxis;
                    nextAxis += 2;
                }
                else
                    e.axis = -1;
            }
            else
                e.axis = nextAxis++;
        }
        // Numbers follow list order without gaps, since skipped devices, mice and keyboards use
        // none.
        if (joystick)
            entry.joystickNumber = joystickCounter++;
        HIDRetain(device);
        gHIDDevices.push_back(entry);
        HIDQueueDevice(device);
    }
}

void RebuildDevices()
{
    {
        // The lock ends before InputInitHID, which takes it itself. In between, readers find an
        // empty list.
        AutoLock lock(gHIDListMutex);
        FreeDevices();
    }
    HIDReleaseDeviceList();
    InputInitHID();
    gInputForceReset = true;
    s_DeviceListGeneration.fetch_add(1);
}

void RebuildHIDDeviceList(void*)
{
    RebuildDevices();
}

// Null means the thread has no run loop. s_RunLoopKnown changes under the mutex together with
// gRunLoop, so the waiter does not see one without the other.
void PublishRunLoop(CFRunLoopRef loop)
{
    std::lock_guard<std::mutex> lock(s_RunLoopMutex);
    gRunLoop = loop;
    s_RunLoopKnown = true;
    s_RunLoopPublished.notify_all();
}

// Body of the hot-plug thread. The notification is set up before the first device scan, and the
// loop then runs until InputShutdown stops it.
void* LookForNewDevices(void*)
{
    CFRunLoopRef loop = CFRunLoopCreateForCurrentThread();
    if (loop == nullptr || !HIDAddDeviceNotification(loop, RebuildHIDDeviceList, nullptr))
    {
        CFRunLoopRelease(loop);
        // Published on failure too, or InputShutdown would wait its full two seconds. No device
        // list is built on this path, which leaves only the fallbacks.
        PublishRunLoop(nullptr);
        return nullptr;
    }
    PublishRunLoop(loop);
    RebuildDevices();
    CFRunLoopRun(loop);
    {
        // Cleared under the mutex before the release, so InputShutdown cannot stop a loop that is
        // gone.
        std::lock_guard<std::mutex> lock(s_RunLoopMutex);
        gRunLoop = nullptr;
    }
    CFRunLoopRelease(loop);
    return nullptr;
}
} // namespace

void InputInit()
{
    InitCocoaScancodeToSDL();
    InitHIDScancodeToSDL();
    CleanupMouseInputHandlers();
    gMouseInput = false;
    gHIDKeyboardIsUnreliable = false;
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->RegisterDidSwitchResolutions(ResetInput);
    {
        // Cleared before the thread starts; a value left from an earlier run would let
        // InputShutdown go ahead without waiting for the new loop.
        std::lock_guard<std::mutex> lock(s_RunLoopMutex);
        s_RunLoopKnown = false;
        gRunLoop = nullptr;
    }
    gHIDDeviceUpdateThread.SetName("OrvexLookForNewInputDevices");
    gHIDDeviceUpdateThread.Run(LookForNewDevices, nullptr);
    s_HotPlugStarted = true;
}

void InputShutdown()
{
    CleanupMouseInputHandlers();
    if (s_HotPlugStarted)
    {
        s_HotPlugStarted = false;
        // wait_for gives up the mutex while waiting, which lets PublishRunLoop take it; holding it
        // again for the stop keeps the thread from releasing the loop during the call.
        std::unique_lock<std::mutex> lock(s_RunLoopMutex);
        s_RunLoopPublished.wait_for(lock, std::chrono::seconds(2), [] { return s_RunLoopKnown; });
        if (gRunLoop != nullptr)
            CFRunLoopStop(gRunLoop);
    }
    // Bounded, as every wait at quit; a thread left running keeps the device list it reads.
    if (!gHIDDeviceUpdateThread.WaitForExit(true, 2.0))
        return;
    {
        AutoLock lock(gHIDListMutex);
        FreeDevices();
    }
    HIDReleaseDeviceList();
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->RegisterDidSwitchResolutions(nullptr);
}

void CleanupMouseInputHandlers()
{
    if (gMouseButtonHandler != nullptr)
    {
        RemoveEventHandler(gMouseButtonHandler);
        gMouseButtonHandler = nullptr;
    }
}

namespace
{
// Full screen: buttons pressed anywhere count, also outside the window's own events.
OSStatus CarbonMouseDownHandler(void*, EventRef event, void*)
{
    const int button = event->hasMouseButton ? event->mouseButton : 0;
    InputManager* input = GetInputManagerPtr();
    // Buttons 1 to 6 become key codes 323 to 328, where 323 is the left button. An event without a
    // button gives 0 and is passed over.
    if (input != nullptr && button >= 1 && button <= 6)
        input->SetKeyState(322 + button, event->kind == kKindMouseDown);
    return eventNotHandledErr; // the window still sees the event
}
} // namespace

// Brings input back to rest: flushes the composition, drops queued HID values and gathered
// movement, and lets HID be tried again for the keyboard. It takes gHIDListMutex, so it is called
// without the lock.
void ResetInput()
{
    ResetUnicodeInput();
    // Removed first and installed again only in full screen, so there is one handler at most and a
    // reset after leaving full screen takes it away.
    CleanupMouseInputHandlers();
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen != nullptr && screen->IsFullScreen())
    {
        const EventTypeSpec kinds[] = {{kEventClassPointer, kKindMouseDown},
                                       {kEventClassPointer, kKindMouseUp}};
        InstallApplicationEventHandler(CarbonMouseDownHandler, 2, kinds, nullptr, &gMouseButtonHandler);
    }
    gMouseDeltaX = 0.0f;
    gMouseDeltaY = 0.0f;
    gMouseInput = false;
    {
        AutoLock lock(gHIDListMutex);
        DrainAllDevices();
    }
    if (InputManager* input = GetInputManagerPtr())
        input->ResetInputAxes();
    gHIDKeyboardIsUnreliable = false;
}

bool IsFullScreenMouseHandlerInstalled()
{
    return gMouseButtonHandler != nullptr;
}

void ResetInputAfterPause()
{
    ResetInput();
}

void ClearInputEvents()
{
    AutoLock lock(gHIDListMutex);
    DrainAllDevices();
}

void InputReadMouseState()
{
    InputManager* input = GetInputManagerPtr();
    // Queues are drained even without an input manager, so old movement does not pile up.
    float x = 0.0f, y = 0.0f;
    {
        AutoLock lock(gHIDListMutex);
        for (tHIDDevice& device : gHIDDevices)
        {
            if (DeviceUsage(device.device) != 2)
                continue;
            IOHIDValueRef value;
            while (HIDGetEvent(device.device, &value))
            {
                tHIDElement* element = FindElement(device, IOHIDValueGetElement(value));
                // Usage page 1 holds the generic desktop usages, among them 0x30 for X and 0x31
                // for Y. Steps are summed at half scale with y turned over: Y values 4 and 6 give
                // -5.
                if (element != nullptr && HIDElement_GetValue(*element, value) && element->value != 0 &&
                    IOHIDElementGetUsagePage(element->element) == 1)
                {
                    const uint32_t usage = IOHIDElementGetUsage(element->element);
                    if (usage == 0x30)
                    {
                        x += (float)element->value * 0.5f;
                        gMouseInput = true;
                    }
                    else if (usage == 0x31)
                    {
                        y += (float)element->value * -0.5f;
                        gMouseInput = true;
                    }
                }
                HIDRelease(value);
            }
        }
    }
    if (input == nullptr)
        return;
    // HID first, then gathered movement, then the system's delta. After the first HID movement the
    // other two stay unused until a reset, even in frames where x and y are 0.
    if (gMouseInput)
    {
        input->SetMouseDelta(0, x);
        input->SetMouseDelta(1, y);
    }
    else if (gMouseDeltaX != 0.0f || gMouseDeltaY != 0.0f)
    {
        input->SetMouseDelta(0, gMouseDeltaX);
        input->SetMouseDelta(1, gMouseDeltaY);
        gMouseDeltaX = 0.0f;
        gMouseDeltaY = 0.0f;
    }
    else
    {
        int dx = 0, dy = 0;
        CGGetLastMouseDelta(&dx, &dy);
        input->SetMouseDelta(0, (float)dx * 0.25f);
        input->SetMouseDelta(1, (float)-dy * 0.25f);
    }
    // The system's delta starts from zero for the next frame.
    int dx, dy;
    CGGetLastMouseDelta(&dx, &dy);
}

void InputReadMousePosition()
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    // The local point has y from the top, while the input manager counts from the bottom: y = 100
    // in a screen 600 high is stored as 500.
    const Vector2f local = MacOSLocalPointToMousePos(GetGlobalMousePos());
    ScreenManager* screen = GetScreenManagerPtr();
    const float height = screen != nullptr ? (float)screen->GetHeight() : (float)GetScreenHeight();
    input->SetMousePosition(Vector2f(local.x, height - local.y));
}

Vector2f GetGlobalMousePos()
{
    double x, y;
    CGEventGetPointerLocation(&x, &y);
    return Vector2f((float)x, (float)y);
}

void InputReadJoysticks()
{
    // Before the lock, because ResetInput takes it itself. exchange reads and clears in one step,
    // so a rebuild that raises the flag meanwhile is kept for the next call.
    if (gInputForceReset.exchange(false))
        ResetInput();
    InputManager* input = GetInputManagerPtr();
    AutoLock lock(gHIDListMutex);
    // Delayed releases go first. A press and release queued together set the key down in this call
    // and leave value 0 with reported set; the next call passes the release, so a short press is
    // not lost.
    for (tHIDDevice& device : gHIDDevices)
    {
        if (!IsJoystickUsage(DeviceUsage(device.device)))
            continue;
        for (tHIDElement& element : device.elements)
        {
            if (element.reported && element.value == 0)
            {
                element.reported = 0;
                SetJoystickButtonState(device.joystickNumber, element.button, false);
            }
        }
    }
    for (tHIDDevice& device : gHIDDevices)
    {
        if (!IsJoystickUsage(DeviceUsage(device.device)))
            continue;
        IOHIDValueRef value;
        while (HIDGetEvent(device.device, &value))
        {
            tHIDElement* element = FindElement(device, IOHIDValueGetElement(value));
            if (element == nullptr || !HIDElement_GetValue(*element, value))
            {
                HIDRelease(value);
                continue;
            }
            HIDRelease(value);
            if (element->axis == -1 || device.joystickNumber == -1)
            {
                // While reported is set, further changes only update value; the loop above sends
                // the release.
                if (element->button != -1 && device.joystickNumber != -1 && !element->reported)
                {
                    SetJoystickButtonState(device.joystickNumber, element->button, element->value != 0);
                    element->reported = 1;
                }
                continue;
            }
            if (input == nullptr)
                continue;
            if (IsHatswitch(element->element))
            {
                // Clockwise from up, as (x, y) with up at -1: value 1 is (1, -1), value 2 is (1,
                // 0). Values of 8 and above centre the hat; negative ones are ignored.
                static const int kHat[8][2] = {{0, -1}, {1, -1}, {1, 0},  {1, 1},
                                               {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};
                if (element->value < 0)
                    continue;
                const int x = element->value < 8 ? kHat[element->value][0] : 0;
                const int y = element->value < 8 ? kHat[element->value][1] : 0;
                input->SetJoystickPosition(device.joystickNumber, element->axis, (float)x);
                input->SetJoystickPosition(device.joystickNumber, element->axis + 1, (float)y);
                continue;
            }
            // The logical range is mapped onto -1 to 1: with a range of 0 to 200, a value of 150
            // gives 150 / 200 * 2 - 1 = 0.5.
            const float minimum = (float)IOHIDElementGetLogicalMin(element->element);
            const float maximum = (float)IOHIDElementGetLogicalMax(element->element);
            // An axis without a range has no position: it reads centred.
            const float position =
                maximum == minimum ? 0.0f
                                   : ((float)element->value - minimum) / (maximum - minimum) * 2.0f - 1.0f;
            input->SetJoystickPosition(device.joystickNumber, element->axis, position);
        }
    }
}

void InputGetKeyboardIMEMode()
{
    if (InputManager* input = GetInputManagerPtr())
        input->m_IMEIsSelected = false;
}

// One bit per virtual key: key 10 is bit 2 of byte 1. The range check keeps writes inside the 16
// bytes.
void SetKeyMapBit(int virtualKey, bool down)
{
    if (virtualKey < 0 || virtualKey > 127)
        return;
    const unsigned char bit = (unsigned char)(1u << (virtualKey % 8));
    if (down)
        s_KeyMapSnapshot[virtualKey / 8] |= bit;
    else
        s_KeyMapSnapshot[virtualKey / 8] &= (unsigned char)~bit;
}

void InputReadKeyboardState()
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    // While a text field eats key presses, the HID loops below still drain the queues and keep
    // reported up to date, so keys typed there do not surface later.
    const bool swallow = input->GetTextFieldInput() && input->GetEatKeyPressOnTextFieldFocus();
    unsigned char snapshot[16];
    memcpy(snapshot, s_KeyMapSnapshot, sizeof(snapshot));
    {
        AutoLock lock(gHIDListMutex);
        if (!gHIDKeyboardIsUnreliable)
        {
            for (tHIDDevice& device : gHIDDevices)
            {
                if (IOHIDDevice_GetUsage(device.device) != 6)
                    continue;
                for (tHIDElement& element : device.elements)
                {
                    if (!element.reported || element.value != 0)
                        continue;
                    element.reported = 0;
                    const int code = MapHIDScancodeToSDL((int)IOHIDElementGetUsage(element.element));
                    if (!swallow && code != 0)
                        input->SetKeyState(code, false);
                }
            }
            for (tHIDDevice& device : gHIDDevices)
            {
                if (IOHIDDevice_GetUsage(device.device) != 6)
                    continue;
                IOHIDValueRef value;
                while (HIDGetEvent(device.device, &value))
                {
                    tHIDElement* element = FindElement(device, IOHIDValueGetElement(value));
                    if (element != nullptr && HIDElement_GetValue(*element, value))
                    {
                        const int code = MapHIDScancodeToSDL((int)IOHIDElementGetUsage(element->element));
                        // A key that goes up while reported is set sends nothing here; the loop
                        // above passes the release in the next call.
                        if (!element->reported && code != 0 && !swallow)
                            input->SetKeyState(code, element->value != 0);
                        element->reported = 1;
                    }
                    HIDRelease(value);
                }
            }
        }
    }
    if (swallow)
        return;
    for (int virtualKey = 0; virtualKey < 128; ++virtualKey)
    {
        const int code = MapCocoaScancodeToSDL(virtualKey);
        if (code == 0)
            continue;
        const bool pressed = (snapshot[virtualKey / 8] >> (virtualKey % 8)) & 1;
        // Once HID is distrusted, each mapped key is set from the bitmap, up as well as down.
        if (gHIDKeyboardIsUnreliable)
            input->SetKeyState(code, pressed);
        else if (pressed && !input->GetKey(code))
        {
            // A key down the HID path never reported: from now on the snapshot decides.
            if ((code >= 9 && code <= 127) || (code >= 256 && code <= 276))
            {
                // The remaining, higher keys of this loop already follow the bitmap; the lower
                // ones do from the next call.
                gHIDKeyboardIsUnreliable = true;
                input->SetKeyState(code, true);
            }
            else
                break;
        }
    }
}

void GetJoystickNames(std::vector<std::string>& names)
{
    names.clear();
    AutoLock lock(gHIDListMutex);
    for (const tHIDDevice& device : gHIDDevices)
    {
        // Names come out in joystick order: names[0] belongs to joystick 1.
        if (device.joystickNumber != -1)
            names.push_back(IOHIDDevice_GetManufacturer(device.device) + " " +
                            IOHIDDevice_GetProduct(device.device));
    }
}

// Joystick 0 belongs to no device, so it gets the generic text, such as "joystick axis 3"; so does
// an axis number with no matching element.
std::string GetJoystickAxisName(int joystick, int axis)
{
    {
        AutoLock lock(gHIDListMutex);
        for (const tHIDDevice& device : gHIDDevices)
        {
            if (device.joystickNumber != joystick)
                continue;
            for (const tHIDElement& element : device.elements)
            {
                if (element.axis == axis)
                    return IOHIDElementGetName(element.element) + " " + IOHIDDevice_GetProduct(device.device);
            }
        }
    }
    char text[64];
    if (joystick == 0)
        snprintf(text, sizeof(text), "joystick axis %d", axis);
    else
        snprintf(text, sizeof(text), "joystick %d axis %d", joystick, axis);
    return text;
}

std::string GetNiceKeyname(int code)
{
    if (code == 323)
        return "Left Mouse";
    if (code == 324)
        return "Right Mouse";
    if (code == 325)
        return "Middle Mouse";
    if (code >= 330 && code <= 569)
    {
        // Twenty codes per joystick: 353 gives joystick 1, button 3. Codes 330 to 349 give
        // joystick 0, which matches no device and falls through to KeyToString.
        const int joystick = (code - 330) / 20;
        const int button = (code - 330) % 20;
        AutoLock lock(gHIDListMutex);
        for (const tHIDDevice& device : gHIDDevices)
        {
            if (device.joystickNumber != joystick)
                continue;
            for (const tHIDElement& element : device.elements)
            {
                if (element.button == button)
                    return IOHIDElementGetName(element.element) + " " + IOHIDDevice_GetProduct(device.device);
            }
        }
    }
    return KeyToString(code);
}

// Only marks the tables stale; the next lookup rebuilds them, reading the keyboard layout current
// by then.
void ResetKeyTables()
{
    s_KeymapBuilt = false;
    s_HIDKeymapBuilt = false;
}

int GetHIDDeviceListGeneration()
{
    return s_DeviceListGeneration.load();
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

Vector2f MacOSLocalPointToMousePos(const Vector2f& p)
{
    const ScreenManagerOSXStandalone* screen =
        dynamic_cast<ScreenManagerOSXStandalone*>(GetScreenManagerPtr());
    // Without the standalone screen manager the point passes through unchanged.
    if (screen == nullptr)
        return p;
    if (screen->IsFullScreen())
    {
        const CGDisplayRect bounds = CGDisplayBounds(screen->GetDisplayID());
        float scaleX = 1.0f, scaleY = 1.0f;
        screen->GetMouseScale(scaleX, scaleY);
        // Shifts to the display's corner, then scales: on a display starting at x = 1920 with
        // scale 0.5, x = 2120 becomes 100.
        return Vector2f((p.x - (float)bounds.x) * scaleX, (p.y - (float)bounds.y) * scaleY);
    }
    float originX = 0.0f, originY = 0.0f;
    screen->GetMouseOrigin(originX, originY);
    return Vector2f(p.x - originX, p.y - originY);
}

Vector2f MacOSGlobalPointToLocal(const Point& pt)
{
    return MacOSLocalPointToMousePos(Vector2f((float)pt.h, (float)pt.v));
}
