#include "PlatformDependent/Common/ScreenManagerOSXStandalone.h"

#include "PlatformDependent/Common/GetInput.h"
#include "PlatformDependent/Common/PlayerAppDelegate.h"
#include "PlatformDependent/Common/PlayerPrefs.h"
#include "PlatformDependent/Linux/CGL/CGL.h"
#include "PlatformDependent/Linux/CoreGraphics/DisplayServices.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceUtils.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Utilities/Argv.h"

#include <GL/glew.h>

#include <limits>

namespace
{
CGLContextObj StandaloneContextObject(GraphicsContextHandle handle)
{
    const GraphicsContextGL* context = static_cast<const GraphicsContextGL*>(handle.object);
    return context ? context->m_Context : nullptr;
}

ScreenManagerOSXStandalone* s_Standalone = nullptr; // the one whose PreBlit the context layer calls

void PreBlitHook()
{
    if (s_Standalone != nullptr)
        s_Standalone->PreBlit();
}

// The current quality level's anti-aliasing and vertical-sync count; 0 without quality settings.
int QualityAntiAliasing()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().antiAliasing : 0;
}

int QualityVSyncCount()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().vSyncCount : 0;
}
} // namespace

// The window manager offers full-screen windows; no player settings choose display-mode
// switching here.
bool g_PopUpWindow = false;

bool SupportsLionFullscreen()
{
    return true;
}

bool MustSwitchResolutionForFullscreenMode()
{
    // Kept for the run once the player settings can answer.
    static bool s_Known = false;
    static bool s_MustSwitch = false;
    if (s_Known)
        return s_MustSwitch;
    if (!SupportsLionFullscreen())
        s_Known = s_MustSwitch = true;
    else if (const PlayerSettings* settings = GetPlayerSettingsPtr())
    {
        s_Known = true;
        s_MustSwitch = settings->macFullscreenMode == 0;
    }
    return s_MustSwitch;
}

bool AllowResizeableWindow()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->resizableWindow && SupportsLionFullscreen();
}

namespace
{
int MacFullscreenMode()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->macFullscreenMode : 1;
}
} // namespace

PlayerWindowView::~PlayerWindowView() {}

void PlayerWindowView::HandleEvent(NSEvent& event)
{
    PlayerAppDelegate* delegate = NSApp != nullptr ? dynamic_cast<PlayerAppDelegate*>(NSApp->Delegate()) : nullptr;
    if (delegate != nullptr && (delegate->DidSendEvent(event) || delegate->DidForwardKeyToTextInput()))
        return;
    if (event.type == NSKeyDown)
        keyDown(event);
    else if (event.type == NSKeyUp)
        keyUp(event);
}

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

void PlayerWindowDelegate::windowWillEnterFullScreen(NSWindow& window)
{
    window.styleMask |= NSResizableWindowMask;
}

void PlayerWindowDelegate::windowDidEnterFullScreen(NSWindow&)
{
    // Our own switch is already changing the mode.
    ScreenManagerOSXStandalone* screen = dynamic_cast<ScreenManagerOSXStandalone*>(GetScreenManagerPtr());
    if (screen != nullptr && !screen->IsSwitchingMode())
        screen->SetResolutionImmediate(screen->GetWidth(), screen->GetHeight(), true, 0);
}

void PlayerWindowDelegate::windowDidExitFullScreen(NSWindow& window)
{
    if (!AllowResizeableWindow())
        window.styleMask &= ~(unsigned)NSResizableWindowMask;
    ScreenManagerOSXStandalone* screen = dynamic_cast<ScreenManagerOSXStandalone*>(GetScreenManagerPtr());
    if (SupportsLionFullscreen() && IsGfxDevice() && screen != nullptr && !screen->IsSwitchingMode())
        screen->SetResolutionImmediate(screen->GetWidth(), screen->GetHeight(), false, 0);
}

void PlayerWindowDelegate::windowDidResize(NSWindow& window)
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr || window.fullScreen || (window.styleMask & NSFullScreenWindowMask) != 0)
        return;
    screen->SetResolutionImmediate((int)window.contentView.frame.width, (int)window.contentView.frame.height,
                                   screen->IsFullScreen(), 0);
}

ScreenManagerOSXStandalone::ScreenManagerOSXStandalone()
{
    // Window surfaces need the window system's connection before any context exists.
    if (NSApp != nullptr)
        CGLSetWindowSystemDisplay(NSApp->BackEnd().NativeDrawingDisplay());
    s_Standalone = this;
    SetGLContextHooks(GLContextHooks{PreBlitHook, nullptr});
}

ScreenManagerOSXStandalone::~ScreenManagerOSXStandalone()
{
    ReleaseMode();
    ReleaseWindow();
    if (s_Standalone == this)
    {
        s_Standalone = nullptr;
        SetGLContextHooks(GLContextHooks{nullptr, nullptr});
    }
}

bool ScreenManagerOSXStandalone::SetResolutionImmediate(int width, int height, bool fullscreen,
                                                        int refreshRate)
{
    if (IsGfxDevice())
        GetGfxDevice().FinishRendering();
    if (IsBatchmode())
        return false;
    // The window's full-screen notifications arrive while this switch runs.
    struct SwitchingScope
    {
        bool& flag;
        bool previous;
        ~SwitchingScope() { flag = previous; }
    } switching{m_SwitchingMode, m_SwitchingMode};
    m_SwitchingMode = true;
    if (SupportsLionFullscreen() && m_Window != nullptr && m_Window->fullScreen != fullscreen &&
        NSApp != nullptr)
        NSWindowToggleFullScreen(NSApp->BackEnd(), *m_Window);
    WillChangeMode();
    ReleaseMode();

    int antiAliasing = -1;
    const bool capture = fullscreen && MustSwitchResolutionForFullscreenMode();
    GraphicsContextHandle context =
        MakeNewContext(width, height, capture, true, false, kDepthFormat24, &antiAliasing, true);
    if (!context.IsValid())
        return false;
    SetSyncToVBL(context, QualityVSyncCount());

    if (fullscreen && MustSwitchResolutionForFullscreenMode())
    {
        if (!SetFullscreenResolutionRobustly(width, height, refreshRate, false, context))
            fullscreen = false;
    }
    else if (fullscreen)
    {
        CreateAndShowWindow(width, height, true);
        m_View.setContext(StandaloneContextObject(context));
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
    gDefaultFBOGL = 0;
    if (glBindFramebufferEXT != nullptr)
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    const CGDisplayRect bounds = CGDisplayBounds(GetDisplayID());
    if (fullscreen && !MustSwitchResolutionForFullscreenMode() &&
        (width != (int)bounds.width || height != (int)bounds.height))
        SetupDownscaledFullscreenFBO(width, height);
    return true;
}

bool ScreenManagerOSXStandalone::SetWindowedMode(GraphicsContextHandle context, int width, int height,
                                                 bool fullscreen)
{
    CreateAndShowWindow(width, height, fullscreen);
    m_View.setContext(StandaloneContextObject(context));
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
        const bool coverDisplay = !SupportsLionFullscreen() && fullscreen;
        unsigned style = coverDisplay ? (unsigned)NSFullScreenWindowMask
                                      : (unsigned)(NSTitledWindowMask | NSClosableWindowMask | NSMiniaturizableWindowMask);
        if (AllowResizeableWindow())
            style |= NSResizableWindowMask;
        if (g_PopUpWindow)
            style &= NSResizableWindowMask;
        m_Window->styleMask = style;
        m_Window->delegate = &m_WindowDelegate;
        m_Window->firstResponder = &m_View;
        m_View.window = m_Window;
        m_View.frame = m_Window->contentView.frame;
        SetPlayerWindow(m_Window);
        // Centred across; 50 below the top when more than 60 are spare, else at the top.
        const double spare = bounds.height - height;
        const double x = bounds.x + (bounds.width - width) * 0.5;
        const double y = bounds.y + (spare > 60 ? 50 : 0);
        backEnd.SetWindowFrame(*m_Window, x, y, width, height);
        backEnd.SetWindowTitle(*m_Window, ApplicationName());
        if (g_PopUpWindow)
            backEnd.SetWindowBorderless(*m_Window);
        NSApp->SetKeyWindow(m_Window);
    }
    if (!fullscreen &&
        (m_Window->contentView.frame.width != width || m_Window->contentView.frame.height != height))
        backEnd.SetWindowFrame(*m_Window, m_Window->originOnScreen.x, m_Window->originOnScreen.y, width,
                               height);
    if (SupportsLionFullscreen())
    {
        // A full-screen window of its own (mode 2), else one that hides the menu bar and Dock.
        if (MacFullscreenMode() != 2)
        {
            if (fullscreen)
                SetSystemUIMode(3, 42);
            else
                SetSystemUIMode(0, 1);
        }
        if (m_Window->fullScreen != fullscreen)
            NSWindowToggleFullScreen(backEnd, *m_Window);
    }
    m_View.frame = m_Window->contentView.frame;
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
    const bool haveObjects =
        m_DownscaledColorFBO || m_MultisampleRenderbuffer || m_MultisampleFBO || m_DepthStencilRenderbuffer;
    if (haveObjects && glBindFramebufferEXT != nullptr)
    {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        if (m_DownscaledColorFBO)
            glDeleteFramebuffersEXT(1, &m_DownscaledColorFBO);
        if (m_MultisampleFBO)
            glDeleteFramebuffersEXT(1, &m_MultisampleFBO);
        if (m_MultisampleRenderbuffer)
            glDeleteRenderbuffersEXT(1, &m_MultisampleRenderbuffer);
        if (m_DepthStencilRenderbuffer)
            glDeleteRenderbuffersEXT(1, &m_DepthStencilRenderbuffer);
        // The screen is the window again: the deleted framebuffer must not stay the default one.
        gDefaultFBOGL = 0;
    }
    m_DownscaledColorFBO = m_MultisampleRenderbuffer = m_MultisampleFBO = m_DepthStencilRenderbuffer = 0;
    if (IsGfxDevice() && HasBlitTexture())
        GetGfxDevice().DeleteTexture(GetBlitTexture()->GetTextureID());
    ScreenManagerOSX::ReleaseMode();
}

void ScreenManagerOSXStandalone::SetupDownscaledFullscreenFBO(int width, int height)
{
    if (!IsGfxDevice() || glGenFramebuffersEXT == nullptr)
        return;
    const int level = ChooseSuitableFSAALevel(width, height, 4, 4, 1, QualityAntiAliasing());
    // The colour buffer takes the base's blit texture's identity, which the blit material draws.
    const GLuint texture = TextureIdMapGL_QueryOrCreate(GetBlitTexture()->GetTextureID());
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // In linear space the blit decodes the image and writes it encoded again (sRGB writes).
    const GLenum format = GetActiveColorSpace() == kLinearColorSpace ? GL_SRGB8_ALPHA8_EXT : GL_RGBA8;
    glTexImage2D(GL_TEXTURE_2D, 0, (GLint)format, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);

    glGenFramebuffersEXT(1, &m_DownscaledColorFBO);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_DownscaledColorFBO);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
    gDefaultFBOGL = m_DownscaledColorFBO;
    if (level > 1)
    {
        glGenRenderbuffersEXT(1, &m_MultisampleRenderbuffer);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, m_MultisampleRenderbuffer);
        glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, level, format, width, height);
        glGenFramebuffersEXT(1, &m_MultisampleFBO);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_MultisampleFBO);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                     m_MultisampleRenderbuffer);
        gDefaultFBOGL = m_MultisampleFBO;
    }
    glGenRenderbuffersEXT(1, &m_DepthStencilRenderbuffer);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, m_DepthStencilRenderbuffer);
    if (level >= 2)
        glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, level, GL_DEPTH24_STENCIL8_EXT, width,
                                            height);
    else
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH24_STENCIL8_EXT, width, height);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                 m_DepthStencilRenderbuffer);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                 m_DepthStencilRenderbuffer);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
}

void ScreenManagerOSXStandalone::PreBlit()
{
    if (gDefaultFBOGL == 0 || m_DownscaledColorFBO == 0)
        return;
    const unsigned offScreen = gDefaultFBOGL;
    if (m_MultisampleFBO != 0)
    {
        glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, m_MultisampleFBO);
        glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, m_DownscaledColorFBO);
        glBlitFramebufferEXT(0, 0, GetWidth(), GetHeight(), 0, 0, GetWidth(), GetHeight(),
                             GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    gDefaultFBOGL = 0;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);

    // The off-screen image drawn as one unit quad over the whole display, with the blit
    // material's pass that the frame's present step set up.
    GfxDevice& device = GetRealGfxDevice();
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, true, device);
    const CGDisplayRect bounds = CGDisplayBounds(GetDisplayID());
    device.SetViewport(RectT<int>(0, 0, (int)bounds.width, (int)bounds.height));
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    if (linear)
        device.SetSRGBWrite(true);
    GraphicsHelper::DrawQuad(device, nullptr, false, 1.0f, 1.0f);
    if (linear)
        device.SetSRGBWrite(false);
    gDefaultFBOGL = offScreen;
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
        NSWindowToggleFullScreen(NSApp->BackEnd(), *m_Window);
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
