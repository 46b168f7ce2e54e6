#pragma once

// The platform layer of the screen manager: the display modes the player may use, switching a
// captured display into a mode and back, the current mode, applying a mode change to the engine
// (context, viewport, cursor, the resolution-change callback), the cursor's visibility and lock,
// and the headless screen of batch mode.

#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct GraphicsContext_Tag;
typedef ObjectHandle<GraphicsContext_Tag, void*> GraphicsContextHandle;

class ScreenManagerOSX : public ScreenManager
{
  public:
    ScreenManagerOSX();
    ~ScreenManagerOSX() override;

    // The player's display: the display field, or the main display when it is 0.
    unsigned GetDisplayID() const;
    // The display to play on; 0: the main display.
    void SetDisplayID(unsigned display) { m_Display = display; }

    Resolution GetCurrentResolution() const override;
    bool GetShowCursor() const override { return m_ShowCursor; }
    void SetShowCursor(bool show) override;
    int GetLockCursor() const override { return m_LockCursor; }
    void SetLockCursor(int mode) override;
    Resolutions GetResolutions(int preferredRefreshRate, bool limitToDesktop) const override;
    void ReleaseMode() override;

    bool SetFullscreenMode(GraphicsContextHandle context, int width, int height, int refreshRate);
    // Tries the closest listed mode, then the next closest and so on; width and height become
    // the mode found.
    bool SetFullscreenResolutionRobustly(int& width, int& height, int refreshRate, bool limitToDesktop,
                                         GraphicsContextHandle context);
    void WillChangeMode() {}
    void DidChangeScreenMode(int width, int height, bool fullscreen, GraphicsContextHandle context);
    bool SwitchToBatchmode();

    // Same width and height: with a preference other than 0 the entry takes the new rate only
    // when it is the preferred one; with 0 it keeps the larger rate. Otherwise appended.
    static void AddResolutionOrReplace(Resolutions& list, const Resolution& mode, int preferredRefreshRate);

    int GetSystemWidth() const { return m_SystemWidth; }
    int GetSystemHeight() const { return m_SystemHeight; }

  protected:
    unsigned m_Display;
    bool m_ShowCursor;  // the visibility the game asked for
    int m_LockCursor;   // 0 free, 1 locked
    bool m_CursorShown; // what the system was last told
    int m_SystemWidth, m_SystemHeight, m_SystemRefresh;
    int m_LockPositionX, m_LockPositionY;
};
