/*
 * Keeps one window and one OpenGL context per activated secondary display in the caller's array.
 * Init sizes the array from the display manager's hooks, Activate fills an entry, Setup makes its
 * context current for drawing, Present swaps the open ones and Exit tears them down. A window
 * handle of 0 marks an entry as not activated. Activate and Present return to the main context
 * after switching away, while a successful Setup leaves the display's own context current.
 */
#include "Runtime/GfxDevice/opengl/GfxDisplayGL.h"

#include "PlatformDependent/Linux/CGL/CGL.h"
#include "Runtime/GfxDevice/DisplayDevice.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstdio>

bool GfxDisplayGL_Init(GfxDisplayArray& displays)
{
    const DisplayManagerSlot& slot = GetDisplayManagerSlot();
    const int count = slot.displayCount ? slot.displayCount() : 0;
    // Old entries are overwritten, not closed, so Exit has to run before a second Init.
    displays.assign(count > 0 ? (size_t)count : 0, GfxDisplayGL());
    return true;
}

bool GfxDisplayGL_Activate(GfxDisplayArray& displays, int index)
{
    const DisplayManagerSlot& slot = GetDisplayManagerSlot();
    DisplayDevice* device = slot.getDisplayDeviceAt ? slot.getDisplayDeviceAt(index) : nullptr;
    if (device == nullptr || device->main || !device->available || !slot.openWindow)
        return false;
    // A nonzero window means the display is already open; opening it again would lose the first
    // handles.
    if (index < 0 || (size_t)index >= displays.size() || displays[index].window != 0)
        return false;
    GfxDisplayGL& display = displays[index];
    // The selected display ID is switched while the context and window are created, then restored
    // on both the failing and the succeeding path.
    const unsigned selected = GetDisplayID();
    display.index = index;
    display.width = device->renderingWidth;
    display.height = device->renderingHeight;
    display.displayID = (unsigned)device->screenNumber;
    SetDisplayID(display.displayID);
    int antiAliasing = 0;
    display.context = MakeNewContextGL(display.width, display.height, 0, true, false, false, kDepthFormat24,
                                       &antiAliasing, false);
    display.window = slot.openWindow(*device, (int)(unsigned)display.width, (int)(unsigned)display.height,
                                     "Orvex Secondary Display");
    bool current = false;
    if (display.window != 0 && display.context.m_Context != nullptr &&
        CGLSetWindowDrawable(display.context.m_Context, display.window, display.width, display.height) ==
            kCGLNoError)
    {
        display.view = display.window;
        current = ActivateGraphicsContextGL(display.context, 0);
    }
    if (!current)
    {
        SetDisplayID(selected);
        ActivateMainContextGL();
        return false;
    }
    // Fixes the back buffer at the rendering size, whatever size the window has.
    CGLEnable(display.context.m_Context, kCGLCESurfaceBackingSize);
    const int size[2] = {display.width, display.height};
    CGLSetParameter(display.context.m_Context, kCGLCPSurfaceBackingSize, size);
    SetDisplayID(selected);
    ActivateMainContextGL();
    return true;
}

bool GfxDisplayGL_Setup(GfxDisplayArray& displays, GfxDevice& device, int index)
{
    if (index < 0 || (size_t)index >= displays.size() || displays[index].window == 0)
        return false;
    GfxDisplayGL& display = displays[index];
    const bool current = ActivateGraphicsContextGL(display.context, 0);
    // The viewport belongs to the current context, so setting it after a failed switch would
    // change another one's.
    if (current)
        device.SetViewport(RectT<int>(0, 0, display.width, display.height));
    return current;
}

void GfxDisplayGL_Present(GfxDisplayArray& displays)
{
    for (GfxDisplayGL& display : displays)
    {
        if (display.window == 0 || display.context.m_Context == nullptr)
            continue;
        ActivateGraphicsContextGL(display.context, 0);
        CGLFlushDrawable(display.context.m_Context);
        ActivateMainContextGL();
    }
}

void GfxDisplayGL_Exit(GfxDisplayArray& displays)
{
    const DisplayManagerSlot& slot = GetDisplayManagerSlot();
    for (GfxDisplayGL& display : displays)
    {
        if (display.context.m_Context != nullptr)
        {
            // Detached first so that the thread is not left with a destroyed context current.
            if (CGLGetCurrentContext() == display.context.m_Context)
                CGLSetCurrentContext(nullptr);
            const CGLError error = CGLDestroyContext(display.context.m_Context);
            if (error != kCGLNoError)
                printf("GfxChannelOSX CGLDestroyContext failed: %s!\n", CGLErrorString(error));
            // Cleared handles make a second Exit skip this entry.
            display.context.m_Context = nullptr;
        }
        display.view = 0;
        if (display.window != 0 && slot.closeWindow)
            slot.closeWindow(display.window);
        display.window = 0;
    }
}

bool GfxDisplayGL_Capture(GfxDisplayArray&)
{
    return false;
}
