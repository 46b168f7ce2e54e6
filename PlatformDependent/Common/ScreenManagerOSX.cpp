/*
 * Switches the display between modes and keeps the cursor's visibility and lock in step with the
 * result. SetFullscreenResolutionRobustly takes candidates from GetResolutions and hands them to
 * SetFullscreenMode until one is accepted; ReleaseMode gives the captured displays back.
 * DidChangeScreenMode records the new size and full-screen state and passes them on to the render
 * manager, the device and the callback. SetShowCursor depends on that recorded state, so the state
 * has to be current before the cursor is updated.
 */
#include "PlatformDependent/Common/ScreenManagerOSX.h"

#include "PlatformDependent/Linux/CGL/CGL.h"
#include "PlatformDependent/Linux/CoreGraphics/DisplayServices.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// The cast is unchecked, so the handle must hold a GraphicsContextGL or nothing. An empty handle
// gives null, which SetFullscreenMode takes as no drawable to resize.
CGLContextObj ContextObject(GraphicsContextHandle handle)
{
    const GraphicsContextGL* context = static_cast<const GraphicsContextGL*>(handle.object);
    return context ? context->m_Context : nullptr;
}
} // namespace

ScreenManagerOSX::ScreenManagerOSX()
    : m_Display(0)
    , m_ShowCursor(true)
    , m_LockCursor(0)
    , m_CursorShown(true)
    , m_SystemWidth(480)
    , m_SystemHeight(640)
    , m_SystemRefresh(60)
    , m_LockPositionX(0)
    , m_LockPositionY(0)
{
    m_CursorInsideWindow = false;
    m_SwitchResolutionCallback = nullptr;
    // The desktop mode is sampled once, before this object switches anything, so limitToDesktop
    // later compares with the desktop and not with a full-screen mode set since. If the mode can't
    // be read, the initial 480 x 640 at 60 stays.
    CGDisplayModeInfo mode;
    if (CGDisplayCopyDisplayMode(CGMainDisplayID(), &mode))
    {
        m_SystemWidth = mode.width;
        m_SystemHeight = mode.height;
        m_SystemRefresh = mode.refreshRate;
    }
}

ScreenManagerOSX::~ScreenManagerOSX() {}

unsigned ScreenManagerOSX::GetDisplayID() const
{
    // Zero stands for the main display, which is looked up again on each call.
    return m_Display != 0 ? m_Display : CGMainDisplayID();
}

ScreenManager::Resolution ScreenManagerOSX::GetCurrentResolution() const
{
    CGDisplayModeInfo mode;
    if (!CGDisplayCopyDisplayMode(GetDisplayID(), &mode))
        return Resolution{480, 640, 60};
    return Resolution{mode.width, mode.height, mode.refreshRate};
}

// Keeps one entry per size. With a preference of 60, an entry at 75 becomes 60 when the 60 mode
// arrives, and a later 120 leaves it alone; a size without a 60 mode keeps the first rate seen.
// With a preference of 0 the highest rate wins.
void ScreenManagerOSX::AddResolutionOrReplace(Resolutions& list, const Resolution& mode,
                                              int preferredRefreshRate)
{
    for (Resolution& entry : list)
    {
        if (entry.width != mode.width || entry.height != mode.height)
            continue;
        if (preferredRefreshRate != 0)
        {
            if (mode.refreshRate == preferredRefreshRate)
                entry.refreshRate = mode.refreshRate;
        }
        else
            entry.refreshRate = std::max(entry.refreshRate, mode.refreshRate);
        // The size is already listed, whether or not its rate changed; going on would append a
        // duplicate.
        return;
    }
    list.push_back(mode);
}

ScreenManager::Resolutions ScreenManagerOSX::GetResolutions(int preferredRefreshRate,
                                                            bool limitToDesktop) const
{
    std::vector<CGDisplayModeInfo> modes;
    if (!CGDisplayCopyAllDisplayModes(GetDisplayID(), &modes))
    {
        printf_console("Display is invalid\n");
        exit(1);
    }
    // Without player settings every size is supported.
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    Resolutions list;
    for (const CGDisplayModeInfo& mode : modes)
    {
        if (mode.bitsPerPixel != 32 || !mode.safeForHardware)
            continue;
        if (settings != nullptr && !settings->DoesSupportResolution(mode.width, mode.height))
            continue;
        // One larger value is enough to drop a mode: on a 1920 x 1080 desktop at 60, a 1280 x 720
        // mode at 75 is left out.
        if (limitToDesktop && (mode.height > m_SystemHeight || mode.width > m_SystemWidth ||
                               mode.refreshRate > m_SystemRefresh))
            continue;
        AddResolutionOrReplace(list, Resolution{mode.width, mode.height, mode.refreshRate},
                               preferredRefreshRate);
    }
    // The current mode, when nothing else is left or the settings accept its size.
    CGDisplayModeInfo current;
    // This mode skips the depth, safety and desktop filters above. Its own rate is passed as the
    // preferred one, so it overrides the caller's choice for that size: an entry at 75 goes back
    // to 60 when the display now runs at 60.
    if (CGDisplayCopyDisplayMode(GetDisplayID(), &current) &&
        (list.empty() || settings == nullptr ||
         settings->DoesSupportResolution(current.width, current.height)))
        AddResolutionOrReplace(list, Resolution{current.width, current.height, current.refreshRate},
                               current.refreshRate);
    std::stable_sort(list.begin(), list.end());
    return list;
}

// Needs an exact match of size and rate, so callers should pass values taken from GetResolutions.
bool ScreenManagerOSX::SetFullscreenMode(GraphicsContextHandle context, int width, int height,
                                         int refreshRate)
{
    printf_console("Switching to %dx%d fullscreen\n", width, height);
    // On a display other than the main one, "captureSingleScreen" leaves the main one's menu bar.
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    const bool otherDisplay = GetDisplayID() != CGMainDisplayID();
    SetSystemUIMode(otherDisplay && settings != nullptr && settings->captureSingleScreen ? 0 : 3, 1);
    // The capture outlasts this method, on failure too, so a retry with another mode runs with the
    // displays still captured. ReleaseMode ends it.
    CGCaptureAllDisplays();
    std::vector<CGDisplayModeInfo> modes;
    CGDisplayCopyAllDisplayModes(GetDisplayID(), &modes);
    // Points into modes, which must not change until the switch below is done.
    const CGDisplayModeInfo* chosen = nullptr;
    for (const CGDisplayModeInfo& mode : modes)
    {
        if (mode.width == width && mode.height == height && mode.refreshRate == refreshRate &&
            mode.pixelEncoding == kIO32BitDirectPixels)
            chosen = &mode; // the last match wins
    }
    if (chosen == nullptr)
    {
        ErrorString("Could not find requested mode.\n");
        return false;
    }
    if (CGDisplaySetDisplayMode(GetDisplayID(), *chosen) != 0)
        return false;
    // The context's drawable takes the display's size (our layer's full-screen attachment).
    const CGLError error =
        ContextObject(context) ? CGLSetOffScreenSize(ContextObject(context), width, height) : kCGLNoError;
    // Without a context the error is kCGLNoError, and the mode switch alone counts as success.
    if (error != kCGLNoError)
    {
        ErrorString(Format("%s\n", CGLErrorString(error)));
        return false;
    }
    return true;
}

// Width and height are both input and output: they receive the mode actually set, and keep the
// request when every candidate fails.
bool ScreenManagerOSX::SetFullscreenResolutionRobustly(int& width, int& height, int refreshRate,
                                                       bool limitToDesktop, GraphicsContextHandle context)
{
    Resolutions list = GetResolutions(refreshRate, limitToDesktop);
    for (;;)
    {
        const int index = FindClosestResolution(list, width, height);
        if (index < 0)
            return false;
        const Resolution mode = list[index];
        if (SetFullscreenMode(context, mode.width, mode.height, mode.refreshRate))
        {
            width = mode.width;
            height = mode.height;
            return true;
        }
        printf_console("Switching to %d x%d failed! Trying second best guess.\n", width, height);
        // Dropping the failed mode guarantees that the loop ends. The next search still starts
        // from the size first asked for, since width and height are untouched until a switch
        // succeeds.
        list.erase(list.begin() + index);
    }
}

void ScreenManagerOSX::ReleaseMode()
{
    // Read once so that acquire and release stay paired around the context work below.
    const bool borrow = IsGfxDevice();
    if (borrow)
        GetGfxDevice().AcquireThreadOwnership();
    SetSystemUIMode(0, 1);
    GraphicsContextHandle main = GetMainGraphicsContext();
    // The main context loses its drawable only when it is not also the valid master context. An
    // error is just logged, so the displays are released either way.
    if (main.IsValid() && (!IsMasterGraphicsContextValid() || main != GetMasterGraphicsContext()))
    {
        const CGLError error = CGLClearDrawable(ContextObject(main));
        if (error != kCGLNoError)
            printf_console("%s\n", CGLErrorString(error));
    }
    CGReleaseAllDisplays();
    if (borrow)
        GetGfxDevice().ReleaseThreadOwnership();
}

void ScreenManagerOSX::DidChangeScreenMode(int width, int height, bool fullscreen,
                                           GraphicsContextHandle context)
{
    if (context.IsValid())
    {
        // The context is made active and main first, because the viewport and clear below need the
        // new one in place.
        ActivateGraphicsContext(context, false, 0);
        SetMainGraphicsContext(context);
    }
    m_IsFullscreen = fullscreen;
    m_Width = width;
    m_Height = height;
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetWindowRect(Rectf(0.0f, 0.0f, (float)width, (float)height));
    // Applies the stored request again under the new mode. It must follow the m_IsFullscreen
    // update: a hidden cursor outside the window is shown when windowed but may be hidden in full
    // screen.
    SetShowCursor(m_ShowCursor);
    if (IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        device.SetViewport(RectT<int>(0, 0, width, height));
        device.Clear(7, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
    }
    // Runs last, so the callback sees the new size, state and viewport.
    if (m_SwitchResolutionCallback)
        m_SwitchResolutionCallback();
}

// Only records a windowed 640 x 480 and notifies the render manager and callback; no display,
// context or cursor call is made, so it cannot fail.
bool ScreenManagerOSX::SwitchToBatchmode()
{
    m_IsFullscreen = false;
    m_Width = 640;
    m_Height = 480;
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetWindowRect(Rectf(0.0f, 0.0f, 640.0f, 480.0f));
    if (m_SwitchResolutionCallback)
        m_SwitchResolutionCallback();
    return true;
}

// m_ShowCursor holds what was asked for, m_CursorShown what is in effect. Asked to hide while
// windowed with the pointer outside, visible ends up true and nothing changes on screen; the
// stored request takes effect when this is called again with the pointer inside, if hiding is
// allowed.
void ScreenManagerOSX::SetShowCursor(bool show)
{
    m_ShowCursor = show;
    bool visible = show || !m_AllowCursorHide;
    if (!m_IsFullscreen && !m_CursorInsideWindow)
        visible = true;
    // Only a real change reaches the display, so hide and show calls strictly alternate.
    if (visible == m_CursorShown)
        return;
    if (visible)
        CGDisplayShowCursor(GetDisplayID());
    else
        CGDisplayHideCursor(GetDisplayID());
    m_CursorShown = visible;
}

void ScreenManagerOSX::SetLockCursor(int mode)
{
    // Mapping to 0 rather than returning also ends a lock already held: with m_LockCursor at 1, a
    // request for 1 becomes 0 and takes the unlock branch.
    if (!m_AllowCursorLock)
        mode = 0;
    if (mode == m_LockCursor)
        return;
    m_LockCursor = mode;
    if (mode == 1)
    {
        // The cursor is moved to the lock position before it is detached from the mouse, so it
        // then rests there.
        CGWarpMouseCursorPosition(m_LockPositionX, m_LockPositionY);
        CGAssociateMouseAndMouseCursorPosition(false);
        // SetShowCursor overwrites m_ShowCursor, so the caller's request is saved and put back.
        // Otherwise unlocking would apply false and leave a cursor hidden that was meant to be
        // visible.
        const bool requested = m_ShowCursor;
        SetShowCursor(false);
        m_ShowCursor = requested;
    }
    else
    {
        CGAssociateMouseAndMouseCursorPosition(true);
        SetShowCursor(m_ShowCursor);
    }
}
