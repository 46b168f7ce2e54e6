#pragma once

// The screen manager's base: the requested and current mode, cursor rules, the resolution-change
// callback and the closest-mode search. The platform's manager derives from it and is installed
// through a creator, since this library cannot reach the platform layer.

#include <vector>

class ScreenManager
{
  public:
    struct Resolution
    {
        int width;
        int height;
        int refreshRate;
        // Lists are ordered by width, then height; the refresh rate takes no part.
        bool operator<(const Resolution& other) const
        {
            return width != other.width ? width < other.width : height < other.height;
        }
    };
    typedef std::vector<Resolution> Resolutions;
    typedef void (*DidSwitchResolutionsCallback)();

    ScreenManager();
    virtual ~ScreenManager();

    // Remembered and applied by SetRequestedResolution at the next frame; a newer request replaces
    // an older one field by field.
    virtual void RequestResolution(int width, int height, bool fullscreen, int refreshRate);
    // A sized request switches even to the mode in force; a full-screen flag alone switches only
    // when it differs. True when either was pending.
    virtual bool SetRequestedResolution();
    // The flag only, leaving a pending size as it is.
    void RequestSetFullscreen(bool fullscreen) { m_RequestedFullscreen = fullscreen ? 1 : 0; }
    bool HasFullscreenRequested() const { return m_RequestedFullscreen == 1; }
    // The pending request's fields, -1 when not requested.
    int GetRequestedWidth() const { return m_RequestedWidth; }
    int GetRequestedHeight() const { return m_RequestedHeight; }
    int GetRequestedFullscreen() const { return m_RequestedFullscreen; }
    int GetRequestedRefreshRate() const { return m_RequestedRefreshRate; }
    virtual bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate);
    Resolutions GetResolutions() { return GetResolutions(0, true); }
    virtual Resolution GetCurrentResolution() const;
    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool) {}
    virtual int GetLockCursor() const { return 0; }
    virtual void SetLockCursor(int) {}
    virtual bool GetIsFocused() const { return m_IsFocused; }
    virtual void SetIsFocused(bool focused) { m_IsFocused = focused; }
    virtual bool GetCursorInsideWindow() const { return m_CursorInWindow; }
    virtual void SetCursorInsideWindow(bool inside);
    virtual int GetWidth() const { return m_Width; }
    virtual int GetHeight() const { return m_Height; }
    virtual float GetDPI() const { return 0.0f; }
    virtual bool IsFullScreen() const { return m_IsFullscreen; }
    virtual bool IsStereoscopic() const { return false; }
    virtual bool IsMultiDisplayEnabled() const { return false; }
    // Full screen at the system size once, for rendering to several displays.
    virtual bool ActivateMultiDisplay() { return false; }
    // The modes the player may use, ordered; the base knows none.
    virtual Resolutions GetResolutions(int preferredRefreshRate, bool limitToDesktop) const;
    virtual void ReleaseMode() {}

    // One callback, called after every resolution or full-screen switch; null removes it.
    void RegisterDidSwitchResolutions(DidSwitchResolutionsCallback callback)
    {
        m_DidSwitchResolutions = callback;
    }
    DidSwitchResolutionsCallback GetDidSwitchResolutions() const { return m_DidSwitchResolutions; }
    // Forbidding the lock also frees a locked cursor.
    void SetAllowCursorLock(bool allow);
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }
    void SetAllowCursorHide(bool allow) { m_AllowCursorHide = allow; }
    bool GetAllowCursorHide() const { return m_AllowCursorHide; }
    void SetIsFullScreenImmediate(bool fullscreen);

    // The entry with the smallest sum of width and height differences (the first of equals); -1
    // for an empty list.
    static int FindClosestResolution(const Resolutions& list, int width, int height);

  protected:
    // -1 when nothing is requested; the flag 0 windowed, 1 full screen.
    int m_RequestedWidth;
    int m_RequestedHeight;
    int m_RequestedFullscreen;
    int m_RequestedRefreshRate;
    DidSwitchResolutionsCallback m_DidSwitchResolutions;
    bool m_AllowCursorHide;
    bool m_AllowCursorLock;
    bool m_CursorInWindow;
    bool m_IsFullscreen;
    bool m_IsFocused;
    int m_Width;
    int m_Height;
};

typedef ScreenManager* (*ScreenManagerCreator)();
// The platform's manager; without one InitScreenManager makes the base.
void SetScreenManagerCreator(ScreenManagerCreator creator);
void InitScreenManager();
void ReleaseScreenManager();
ScreenManager& GetScreenManager();
ScreenManager* GetScreenManagerPtr();
