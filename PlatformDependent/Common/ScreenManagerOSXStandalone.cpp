#include "PlatformDependent/Common/ScreenManagerOSXStandalone.h"

#include "PlatformDependent/Common/GetInput.h"
#include "PlatformDependent/Common/PlayerAppDelegate.h"
#include "PlatformDependent/Common/PlayerPrefs.h"
#include "PlatformDependent/Linux/CGL/CGL.h"
#include "PlatformDependent/Linux/CoreGraphics/DisplayServices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Utilities/Argv.h"

namespace
{
CGLContextObj ContextObject(GraphicsContextHandle handle)
{
    const GraphicsContextGL* context = static_cast<const GraphicsContextGL*>(handle.object);
    return context ? context->m_Context : nullptr;
}
} // namespace

// The window manager offers full-screen windows; no player settings choose display-mode
// switching here.
bool SupportsLionFullscreen()
{
    return true;
}

bool MustSwitchResolutionForFullscreenMode()
{
    static const bool mustSwitch = !SupportsLionFullscreen();
    return mustSwitch;
}

bool AllowResizeableWindow()
{
    return false; // "resizableWindow" is a player setting, and there are none yet
}

PlayerWindowView::~PlayerWindowView() {}

void PlayerWindowView::setContext(CGLContextObj context)
{
    if (m_OpenGLContext != nullptr && m_OpenGLContext != context)
        CGLClearDrawable(m_OpenGLContext);
    m_OpenGLContext = context;
    if (context != nullptr && window != nullptr)
        CGLSetWindowDrawable(context, window->nativeHandle, (int)window->contentView.frame.width,
                             (int)window->contentView.frame.height);
}

bool PlayerWindowDelegate::windowShouldClose(NSWindow& window)
{
    if (InputManager* input = GetInputManagerPtr())
        input->ResetInputAxes();
    if (NSApp != nullptr)
        NSApp->BackEnd().BeginAlertSheet(window, "Do you really want to quit?", "Quit", "Cancel",
                                         sheetDidEndShouldQuit, nullptr);
    return false;
}

void PlayerWindowDelegate::sheetDidEndShouldQuit(void*, int returnCode)
{
    if (returnCode == 1)
    {
        if (InputManager* input = GetInputManagerPtr())
            input->m_ShouldQuit = true;
    }
}

void PlayerWindowDelegate::windowDidResize(NSWindow& window)
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr || window.fullScreen)
        return;
    screen->SetResolutionImmediate((int)window.contentView.frame.width, (int)window.contentView.frame.height,
                                   screen->IsFullScreen(), 0);
}

ScreenManagerOSXStandalone::ScreenManagerOSXStandalone()
{
    // Window surfaces need the window system's connection before any context exists.
    if (NSApp != nullptr)
        CGLSetWindowSystemDisplay(NSApp->BackEnd().NativeDisplay());
}

ScreenManagerOSXStandalone::~ScreenManagerOSXStandalone()
{
    ReleaseMode();
    ReleaseWindow();
}

bool ScreenManagerOSXStandalone::SetResolutionImmediate(int width, int height, bool fullscreen,
                                                        int refreshRate)
{
    if (IsGfxDevice())
        GetGfxDevice().FinishRendering();
    if (IsBatchmode())
        return false;
    if (SupportsLionFullscreen() && m_Window != nullptr && m_Window->fullScreen != fullscreen &&
        NSApp != nullptr)
        NSApp->BackEnd().SetWindowFullScreen(*m_Window, fullscreen);
    WillChangeMode();
    ReleaseMode();

    int antiAliasing = -1;
    const bool capture = fullscreen && MustSwitchResolutionForFullscreenMode();
    GraphicsContextHandle context =
        MakeNewContext(width, height, capture, true, false, kDepthFormat24, &antiAliasing, true);
    if (!context.IsValid())
        return false;
    SetSyncToVBL(context, 0); // the quality level's vertical-sync count; no quality settings yet

    if (fullscreen && MustSwitchResolutionForFullscreenMode())
    {
        if (!SetFullscreenResolutionRobustly(width, height, refreshRate, false, context))
            fullscreen = false;
    }
    else if (fullscreen)
    {
        CreateAndShowWindow(width, height, true);
        m_View.setContext(ContextObject(context));
    }
    if (!fullscreen)
    {
        SetWindowedMode(context, width, height, false);
        if (m_Window != nullptr)
        {
            width = (int)m_Window->contentView.frame.width;
            height = (int)m_Window->contentView.frame.height;
        }
    }

    m_IsFullscreen = fullscreen;
    DestroyMainContextGL();
    PlayerPrefs::SetInt("Screenmanager Resolution Width", width);
    PlayerPrefs::SetInt("Screenmanager Resolution Height", height);
    PlayerPrefs::SetInt("Screenmanager Is Fullscreen mode", fullscreen ? 1 : 0);
    DidChangeScreenMode(width, height, fullscreen, context);
    // The window-based full screen below the display's size would render off-screen and be
    // scaled up; that path is not built, so the frame always goes straight to the window.
    return true;
}

bool ScreenManagerOSXStandalone::SetWindowedMode(GraphicsContextHandle context, int width, int height,
                                                 bool fullscreen)
{
    CreateAndShowWindow(width, height, fullscreen);
    m_View.setContext(ContextObject(context));
    return true;
}

void ScreenManagerOSXStandalone::CreateAndShowWindow(int width, int height, bool fullscreen)
{
    if (NSApp == nullptr)
        return;
    AppKitBackEnd& backEnd = NSApp->BackEnd();
    const CGDisplayRect bounds = CGDisplayBounds(GetDisplayID());
    if (m_Window == nullptr)
    {
        m_Window = backEnd.CreateWindow(width, height, ApplicationName());
        if (m_Window == nullptr)
            return;
        NSApp->AddWindow(m_Window);
        m_Window->delegate = &m_WindowDelegate;
        m_View.window = m_Window;
        m_View.frame = m_Window->contentView.frame;
        SetPlayerWindow(m_Window);
        // Centred across; 50 below the top when more than 60 are spare, else at the top.
        const double spare = bounds.height - height;
        const double x = bounds.x + (bounds.width - width) * 0.5;
        const double y = bounds.y + (spare > 60 ? 50 : 0);
        backEnd.SetWindowFrame(*m_Window, x, y, width, height);
        backEnd.SetWindowTitle(*m_Window, ApplicationName());
        NSApp->SetKeyWindow(m_Window);
    }
    if (!fullscreen &&
        (m_Window->contentView.frame.width != width || m_Window->contentView.frame.height != height))
        backEnd.SetWindowFrame(*m_Window, m_Window->originOnScreen.x, m_Window->originOnScreen.y, width,
                               height);
    m_View.frame = m_Window->contentView.frame;
    if (SupportsLionFullscreen() && m_Window->fullScreen != fullscreen)
        backEnd.SetWindowFullScreen(*m_Window, fullscreen);
}

void ScreenManagerOSXStandalone::ReleaseWindow()
{
    if (m_Window == nullptr)
        return;
    if (GetPlayerWindow() == m_Window)
        SetPlayerWindow(nullptr);
    m_View.setContext(nullptr);
    m_View.window = nullptr;
    if (NSApp != nullptr)
        NSApp->BackEnd().CloseWindow(m_Window);
    m_Window = nullptr;
}

void ScreenManagerOSXStandalone::ReleaseMode()
{
    if (!SupportsLionFullscreen())
        ReleaseWindow();
    ScreenManagerOSX::ReleaseMode();
}

ScreenManager::Resolutions ScreenManagerOSXStandalone::GetResolutions(int preferredRefreshRate,
                                                                      bool limitToDesktop) const
{
    return ScreenManagerOSX::GetResolutions(preferredRefreshRate,
                                            limitToDesktop || !MustSwitchResolutionForFullscreenMode());
}

void ScreenManagerOSXStandalone::SetLionFullscreen(bool fullscreen)
{
    if (m_Window != nullptr && m_Window->fullScreen != fullscreen && NSApp != nullptr)
        NSApp->BackEnd().SetWindowFullScreen(*m_Window, fullscreen);
}

void ScreenManagerOSXStandalone::SetLockCursor(int mode)
{
    if (mode == 1)
    {
        if (m_Window != nullptr)
        {
            m_LockPositionX = (int)(m_Window->originOnScreen.x + m_Window->contentView.frame.width * 0.5);
            m_LockPositionY = (int)(m_Window->originOnScreen.y + m_Window->contentView.frame.height * 0.5);
        }
        else
        {
            const CGDisplayRect bounds = CGDisplayBounds(GetDisplayID());
            m_LockPositionX = (int)(bounds.x + bounds.width * 0.5);
            m_LockPositionY = (int)(bounds.y + bounds.height * 0.5);
        }
    }
    ScreenManagerOSX::SetLockCursor(mode);
}

void ScreenManagerOSXStandalone::SetCursorInsideWindow(bool inside)
{
    if (m_Window != nullptr && m_Window->hasAttachedSheet)
        inside = false;
    ScreenManagerOSX::SetCursorInsideWindow(inside);
}

bool ScreenManagerOSXStandalone::ActivateMultiDisplay()
{
    if (!m_MultiDisplayEnabled)
        m_MultiDisplayEnabled = SetResolutionImmediate(GetSystemWidth(), GetSystemHeight(), true, 0);
    return m_MultiDisplayEnabled;
}

void ScreenManagerOSXStandalone::GetMouseScale(float& x, float& y) const
{
    x = y = 1.0f;
    if (MustSwitchResolutionForFullscreenMode() || m_Window == nullptr ||
        m_Window->contentView.frame.width <= 0 || m_Window->contentView.frame.height <= 0)
        return;
    x = (float)(GetWidth() / m_Window->contentView.frame.width);
    y = (float)(GetHeight() / m_Window->contentView.frame.height);
}

void ScreenManagerOSXStandalone::GetMouseOrigin(float& x, float& y) const
{
    x = y = 0.0f;
    if (m_Window == nullptr)
        return;
    x = (float)m_Window->originOnScreen.x;
    y = (float)m_Window->originOnScreen.y;
}

ScreenManager* CreateScreenManagerOSXStandalone()
{
    return new ScreenManagerOSXStandalone;
}
