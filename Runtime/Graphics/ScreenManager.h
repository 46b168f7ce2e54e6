#pragma once

// The screen manager's base: the size and mode the player draws in, the pending requests the frame
// applies once per frame, cursor rules, orientations, the resolution-change callback, the
// closest-mode search, and the texture and material that stretch a reduced-resolution back buffer
// onto the screen. The platform's manager derives from it and is installed through a creator,
// since this library cannot reach the platform layer. Main thread only.

#include <vector>

class LowerResBlitTexture;
class Object;
class Texture;
struct ChannelAssigns;

// Orientations allowed for automatic rotation, as bits.
enum EnabledOrientation
{
    kAutorotateToPortrait = 1,
    kAutorotateToPortraitUpsideDown = 2,
    kAutorotateToLandscapeLeft = 4,
    kAutorotateToLandscapeRight = 8,
};

enum ScreenOrientation
{
    kScreenOrientationUnknown = 0,
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 3,
    kLandscapeRight = 4,
};

// What the base needs of the libraries above this one. The shader library makes and draws the blit
// material (its classes' initialisation fills those two); the player's graphics services answer
// for the player settings. An empty entry: no blit material, no orientation enabled.
struct ScreenManagerServices
{
    // A material of the shader with those hide flags, its "_MainTex" the texture; null on failure.
    Object* (*createBlitMaterial)(Object& shader, Texture& mainTexture, int hideFlags) = nullptr;
    // Sets the pass up for drawing with the shared pass context; its channel assignments.
    const ChannelAssigns* (*setBlitPass)(Object& material, int pass) = nullptr;
    // The player settings' auto-rotation flag of orientation 0 to 3.
    bool (*getAutoRotationAllowed)(int orientation) = nullptr;
};
ScreenManagerServices& GetScreenManagerServices();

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
    // Destroys the blit texture and material unless the engine's clean-up destroyed them first.
    virtual ~ScreenManager();

    // Remembered and applied by SetRequestedResolution at the next frame; a newer request replaces
    // an older one field by field.
    virtual void RequestResolution(int width, int height, bool fullscreen, int refreshRate);
    // A sized request switches even to the mode in force; a full-screen flag alone switches only
    // when it differs. True when either was pending.
    virtual bool SetRequestedResolution();
    // The platform's switch; the base does nothing.
    virtual bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate)
    {
        return false;
    }
    virtual Resolution GetSystemResolution() const { return GetCurrentResolution(); }
    virtual Resolution GetCurrentResolution() const;
    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool) {}
    // 0 free, 1 locked.
    virtual int GetLockCursor() const { return 0; }
    virtual void SetLockCursor(int) {}
    virtual bool GetAllowLayeredRendering() const { return true; }
    virtual void SetAllowLayeredRendering(bool) {}
    virtual int GetScreenTimeout() const { return -1; }
    virtual void SetScreenTimeout(int) {}
    virtual bool GetIsFocused() const { return true; }
    virtual void SetIsFocused(bool) {}
    virtual bool GetCursorInsideWindow() const { return m_CursorInsideWindow; }
    // Stores the flag, then lets the platform apply the cursor's visibility again.
    virtual void SetCursorInsideWindow(bool inside);
    virtual int GetWidth() const { return m_Width; }
    virtual int GetHeight() const { return m_Height; }
    virtual float GetDPI() const { return 0.0f; }
    virtual bool IsFullScreen() const { return m_IsFullscreen; }
    virtual bool IsStereoscopic() const { return false; }
    virtual bool IsMultiDisplayEnabled() const { return false; }
    // Full screen at the system size once, for rendering to several displays.
    virtual bool ActivateMultiDisplay() { return false; }
    virtual void RequestOrientation(ScreenOrientation orientation) { m_RequestedOrientation = orientation; }
    virtual ScreenOrientation GetScreenOrientation() const { return m_ScreenOrientation; }
    virtual void SetScreenOrientation(ScreenOrientation orientation) { m_ScreenOrientation = orientation; }
    // The size the base keeps for a manager without a platform: rounded to the nearest pixel.
    virtual void SetupScreenManagerEditor(float width, float height);
    virtual void SetIsOrientationEnabled(EnabledOrientation orientation, bool enabled);
    // The modes the player may use, ordered; the base knows none.
    virtual Resolutions GetResolutions(int preferredRefreshRate, bool limitToDesktop) const;
    virtual void ReleaseMode() {}

    Resolutions GetResolutions() { return GetResolutions(0, true); }
    // The flag only, leaving a pending size as it is.
    void RequestSetFullscreen(bool fullscreen) { m_RequestedFullscreen = fullscreen ? 1 : 0; }
    bool HasFullscreenRequested() const { return m_RequestedFullscreen == 1; }
    // The pending request's fields, -1 when not requested.
    int GetRequestedWidth() const { return m_RequestedWidth; }
    int GetRequestedHeight() const { return m_RequestedHeight; }
    int GetRequestedFullscreen() const { return m_RequestedFullscreen; }
    int GetRequestedRefreshRate() const { return m_RequestedRefreshRate; }
    void SetIsFullScreenImmediate(bool fullscreen);

    // One callback, called by the platform after every resolution or full-screen switch; null
    // removes it.
    void RegisterDidSwitchResolutions(DidSwitchResolutionsCallback callback)
    {
        m_SwitchResolutionCallback = callback;
    }
    DidSwitchResolutionsCallback GetDidSwitchResolutions() const { return m_SwitchResolutionCallback; }
    // Forbidding the lock also frees a locked cursor; forbidding hiding shows it.
    void SetAllowCursorLock(bool allow);
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }
    void SetAllowCursorHide(bool allow);
    bool GetAllowCursorHide() const { return m_AllowCursorHide; }

    int GetEnabledOrientations() const { return m_EnabledOrientations; }
    ScreenOrientation GetRequestedOrientation() const { return m_RequestedOrientation; }
    // The player settings' four auto-rotation flags (portrait, upside down, landscape right, left).
    void EnableOrientationsFromPlayerSettings();
    // A player-settings orientation (0 portrait, 1 upside down, 2 landscape right, 3 landscape
    // left); any other value does nothing.
    void SetConcreteOrientationFromPlayerSettings(int orientation);
    void RequestConcreteOrientationFromPlayerSettings(int orientation);

    // The entry with the smallest sum of width and height differences (the first of equals); -1
    // for an empty list.
    static int FindClosestResolution(const Resolutions& list, int width, int height);

    bool HasBlitTexture() const;
    // Made on first use, hidden and never saved.
    LowerResBlitTexture* GetBlitTexture();
    // Sizes the blit texture to the screen, makes the blit material on first use and sets up its
    // first pass; the channel assignments go to the device's present. Null without a material.
    const ChannelAssigns* SetBlitMaterial();

  protected:
    // -1 when nothing is requested; the flag 0 windowed, 1 full screen.
    int m_RequestedWidth;
    int m_RequestedHeight;
    int m_RequestedFullscreen;
    int m_RequestedRefreshRate;
    DidSwitchResolutionsCallback m_SwitchResolutionCallback;
    bool m_AllowCursorHide;
    bool m_AllowCursorLock;
    bool m_CursorInsideWindow;
    bool m_IsFullscreen;
    int m_Width;
    int m_Height;
    int m_EnabledOrientations; // EnabledOrientation bits
    ScreenOrientation m_ScreenOrientation;
    ScreenOrientation m_RequestedOrientation;
    LowerResBlitTexture* m_BlitTexture;
    Object* m_BlitMaterial;

  private:
    // The engine's clean-up destroys every object before the screen manager goes: the pointers
    // are trusted only while their instance IDs still name them.
    int m_BlitTextureID;
    int m_BlitMaterialID;
    bool m_BlitShaderMissing; // reported once, not every frame
};

typedef ScreenManager* (*ScreenManagerCreator)();
// The platform's manager; without one InitScreenManager makes the base.
void SetScreenManagerCreator(ScreenManagerCreator creator);
void InitScreenManager();
void ReleaseScreenManager();
ScreenManager& GetScreenManager();
ScreenManager* GetScreenManagerPtr();
