/*
 * Fills a fixed table of screens at start-up and answers queries about it by index.
 * OrvexDisplayManager_Initialize also hands over four functions through SetDisplayManagerSlot: the
 * count, the lookup, and the pair that opens and closes a borderless window on a display.
 * Activating a further display goes through the screen manager and then the real graphics device,
 * and success marks its table entry active. OrvexDisplayManager_InitScripting reports the indexes
 * to the managed side and needs the table filled first.
 */
#include "PlatformDependent/Common/DisplayManagerOSX.h"

#include "PlatformDependent/Linux/AppKit/AppKit.h"
#include "PlatformDependent/Linux/AppKit/NSScreen.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace
{
DisplayDevice displayDevices[kMaxDisplayDevices];
int displayDeviceCount = 0;
int s_DesktopHeight = 0; // for top-left window placement
// Windows opened here, by native handle; CloseDisplayWindow finds the window to close through it.
std::map<unsigned long, NSWindow*> s_DisplayWindows;

AppKitBackEnd* BackEnd()
{
    return NSApp ? &NSApp->BackEnd() : nullptr;
}

unsigned long OpenDisplayWindow(const DisplayDevice& display, int width, int height, const char* title)
{
    AppKitBackEnd* backEnd = BackEnd();
    // Without an application or a window the result is 0, the failure value.
    NSWindow* window = backEnd ? backEnd->CreateWindow(width, height, title) : nullptr;
    if (window == nullptr)
        return 0;
    backEnd->SetWindowBorderless(*window);
    // Screen y counts from the bottom of the desktop, the window frame's from the top. With a
    // desktop 1440 high, a window 1080 high on a display at y = 360 gets 1440 - (360 + 1080) = 0.
    // Display 0 is not repositioned.
    if (display.index > 0)
        backEnd->SetWindowFrame(*window, display.x, s_DesktopHeight - (display.y + height), width, height);
    s_DisplayWindows[window->nativeHandle] = window;
    return window->nativeHandle;
}

void CloseDisplayWindow(unsigned long handle)
{
    std::map<unsigned long, NSWindow*>::iterator it = s_DisplayWindows.find(handle);
    if (it == s_DisplayWindows.end())
        return;
    // The map entry goes even when the back end is already gone.
    if (AppKitBackEnd* backEnd = BackEnd())
        backEnd->CloseWindow(it->second);
    s_DisplayWindows.erase(it);
}
} // namespace

bool OrvexDisplayManager_Initialize()
{
    const std::vector<NSScreen> screens = NSScreenScreens(BackEnd() ? BackEnd()->NativeDisplay() : nullptr);
    // The table holds 8 records: further screens are not seen.
    displayDeviceCount = std::min((int)screens.size(), (int)kMaxDisplayDevices);
    // Clearing the whole table resets active and available in records past the new count as well.
    memset(displayDevices, 0, sizeof(displayDevices));
    s_DesktopHeight = 0;
    for (int i = 0; i < displayDeviceCount; ++i)
    {
        const NSScreen& screen = screens[i];
        DisplayDevice& device = displayDevices[i];
        device.screenNumber = (int32_t)screen.screenNumber;
        device.index = i;
        device.main = screen.main;
        device.systemWidth = device.renderingWidth = (int32_t)screen.frame.width;
        device.systemHeight = device.renderingHeight = (int32_t)screen.frame.height;
        device.x = (int32_t)screen.frame.origin.x;
        device.y = device.spare = (int32_t)screen.frame.origin.y;
        device.available = true;
        // The desktop reaches to the highest top edge of any screen: 0 + 1080 and 360 + 1080 give
        // 1440.
        s_DesktopHeight = std::max(s_DesktopHeight, device.y + device.systemHeight);
    }
    // With no screens this marks an empty record, which the lookup by index does not return.
    displayDevices[0].active = true;
    DisplayManagerSlot slot = {OrvexDisplayManager_DisplayCount, OrvexDisplayManager_GetDisplayDeviceAt,
                               OpenDisplayWindow, CloseDisplayWindow};
    SetDisplayManagerSlot(slot);
    return true;
}

int OrvexDisplayManager_DisplayCount()
{
    return displayDeviceCount;
}

DisplayDevice* OrvexDisplayManager_GetDisplayDeviceAt(int index)
{
    return index >= 0 && index < displayDeviceCount ? &displayDevices[index] : nullptr;
}

bool OrvexDisplayManager_DisplayAvailable(int index)
{
    const DisplayDevice* device = OrvexDisplayManager_GetDisplayDeviceAt(index);
    return device != nullptr && device->available;
}

bool OrvexDisplayManager_DisplayActive(int index)
{
    const DisplayDevice* device = OrvexDisplayManager_GetDisplayDeviceAt(index);
    return device != nullptr && device->active;
}

bool OrvexDisplayManager_ActivateDisplay(int index)
{
    if (!OrvexDisplayManager_DisplayAvailable(index))
        return false;
    ScreenManager* screen = GetScreenManagerPtr();
    // Multi-display mode comes first for every index; display 0 needs no further window, so its
    // answer is that step's result.
    const bool multiDisplay = screen != nullptr && screen->ActivateMultiDisplay();
    if (index == 0)
        return multiDisplay;
    if (!multiDisplay)
        return false;
    // The render thread may be presenting the display array: it is changed while we own the device.
    GfxDevice& device = GetGfxDevice();
    device.AcquireThreadOwnership();
    const bool opened = GetRealGfxDevice().ActivateDisplay((unsigned)index);
    device.ReleaseThreadOwnership();
    // An already open display stays active.
    displayDevices[index].active = displayDevices[index].active || opened;
    // This reports the latest attempt, so it can be false for a display whose active flag stays
    // true.
    return opened;
}

void OrvexDisplayManager_DisplaySystemResolution(void*, int*, int*) {}
void OrvexDisplayManager_DisplayRenderingResolution(void*, int*, int*) {}
void OrvexDisplayManager_DisplayRenderingBuffers(void*, void**, void**) {}
void OrvexDisplayManager_SetRenderingResolution(void*, int, int) {}

bool OrvexDisplayManager_SetDisplayParam(void*, int, int)
{
    return false;
}

// Both pointers are written without a check, so neither may be null.
int OrvexDisplayManager_RelativeMouseAt(int, int, int* outX, int* outY)
{
    *outX = 0;
    *outY = 0;
    return 0;
}

void OrvexDisplayManager_InitScripting()
{
    ScriptingManager* scripting = GetScriptingManagerPtr();
    if (scripting == nullptr)
        return;
    const CommonScriptingClasses& classes = scripting->GetCommonClasses();
    // Resolved once the game's assemblies are loaded.
    if (classes.int32 == nullptr || classes.display == nullptr)
        return;
    MonoArray* indexes = scripting_array_new(classes.int32, sizeof(int32_t), (uintptr_t)displayDeviceCount);
    if (indexes == nullptr)
        return;
    // Three displays give the array {0, 1, 2}.
    for (int i = 0; i < displayDeviceCount; ++i)
        *static_cast<int32_t*>(scripting_array_element_ptr(indexes, i, sizeof(int32_t))) = i;
    ScriptingInvocation invocation(classes.display, "RecreateDisplayList");
    invocation.argumentList.AddArray(indexes);
    invocation.InvokeChecked();
}
