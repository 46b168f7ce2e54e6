#pragma once

// The standalone player's screen manager: the player window and its OpenGL view, windowed and
// full-screen presentation (display-mode switching, or the window manager's full screen), a new
// OpenGL context for every mode change, the stored mode in the player preferences, the cursor's
// lock point, the quit confirmation and multi-display mode.

#include "PlatformDependent/Common/ScreenManagerOSX.h"
#include "PlatformDependent/Common/UnicodeInputView.h"

typedef struct CGLContextRecord* CGLContextObj;

// The window's content view: it holds the OpenGL context drawing into the window.
class PlayerWindowView : public UnicodeInputView, public NSResponder
{
  public:
    ~PlayerWindowView() override;
    // The window's mouse and key events go to the application delegate's hook first; the text
    // input view's own key handling runs only when the hook took nothing and gave the key to no
    // text input view.
    void HandleEvent(NSEvent& event) override;
    // Gives the context the window as its drawable (the previous one gives it back).
    void setContext(CGLContextObj context);
    CGLContextObj m_OpenGLContext = nullptr; // not owned: the context layer destroys contexts
};

class PlayerWindowDelegate : public NSWindowDelegate
{
  public:
    // Resets the axes and asks "Do you really want to quit?" in a sheet; never closes at once.
    bool windowShouldClose(NSWindow& window) override;
    void windowDidResize(NSWindow& window) override;
    // Entering full screen makes the window resizable; leaving it takes that back unless
    // "resizableWindow" allows it. Either end applies the mode unless our own switch is running.
    void windowWillEnterFullScreen(NSWindow& window) override;
    void windowDidEnterFullScreen(NSWindow& window) override;
    void windowDidExitFullScreen(NSWindow& window) override;
    // Quit (1) sets the input manager's quit request; the next frame ends the player.
    static void sheetDidEndShouldQuit(void* context, int returnCode);
};

// "popupwindow": the player window is made without title bar or frame.
extern bool g_PopUpWindow;

bool SupportsLionFullscreen();
bool MustSwitchResolutionForFullscreenMode();
bool AllowResizeableWindow();

class ScreenManagerOSXStandalone : public ScreenManagerOSX
{
  public:
    ScreenManagerOSXStandalone();
    ~ScreenManagerOSXStandalone() override;

    bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate) override;
    void SetLockCursor(int mode) override;
    void SetCursorInsideWindow(bool inside) override;
    bool IsMultiDisplayEnabled() const override { return m_MultiDisplayEnabled; }
    Resolutions GetResolutions(int preferredRefreshRate, bool limitToDesktop) const override;
    void ReleaseMode() override;

    void CreateAndShowWindow(int width, int height, bool fullscreen);
    bool SetWindowedMode(GraphicsContextHandle context, int width, int height, bool fullscreen);
    void ReleaseWindow();
    void SetLionFullscreen(bool fullscreen);
    // Window-based full screen below the display's size renders into these and is scaled up when
    // the main context is presented (PreBlit).
    void SetupDownscaledFullscreenFBO(int width, int height);
    void PreBlit();
    bool ActivateMultiDisplay() override;
    // Window pixels per screen pixel and the content's top left on the screen.
    void GetMouseScale(float& x, float& y) const;
    void GetMouseOrigin(float& x, float& y) const;

    NSWindow* GetWindow() const { return m_Window; }
    // A mode switch (SetResolutionImmediate) is running.
    bool IsSwitchingMode() const { return m_SwitchingMode; }
    PlayerWindowView& GetView() { return m_View; }

  private:
    NSWindow* m_Window = nullptr;
    PlayerWindowView m_View;
    PlayerWindowDelegate m_WindowDelegate;
    bool m_MultiDisplayEnabled = false;
    bool m_SwitchingMode = false;
    unsigned m_DownscaledColorFBO = 0;
    unsigned m_MultisampleRenderbuffer = 0;
    unsigned m_MultisampleFBO = 0;
    unsigned m_DepthStencilRenderbuffer = 0;
};

ScreenManager* CreateScreenManagerOSXStandalone();
