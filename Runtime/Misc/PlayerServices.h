#pragma once

class Object;

// What the player's frame and start-up use of the graphics device, the quality settings and the
// screen manager. Those subsystems sit above the player runtime and install their own answers; the
// defaults are a null device (always valid, presents nothing, no vertical sync) and neither
// quality settings nor a screen manager. Main thread only.

enum PlayerPresentMode
{
    kPresentBeforeUpdate = 0, // the frame drawn in one frame is presented at the start of the next
    kPresentAfterDraw = 1,    // presented right after drawing
};

class PlayerGfxDevice
{
  public:
    virtual ~PlayerGfxDevice() {}
    // Creates the device; false when it cannot be made.
    virtual bool Initialize(bool batchMode) { return true; }
    // Empty when the GPU is supported, else the reason.
    virtual const char* CheckGPUSupported() { return ""; }
    virtual bool IsValidState() { return true; }
    virtual bool HandleInvalidState() { return true; }
    virtual int GetPresentMode() { return kPresentAfterDraw; }
    virtual void BeginFrame() { m_InsideFrame = true; }
    virtual void EndFrame() { m_InsideFrame = false; }
    virtual void EndGeometryJobFrame() {}
    // withBlitChannels: the screen manager's blit material is set up and its channels passed on.
    virtual void PresentFrame(bool withBlitChannels) {}
    virtual void ResetFrameStats() {}
    virtual void SetStereoTarget(int eye) {}
    // The largest vertical-sync count the device supports.
    virtual int GetMaxSupportedVSyncCount() { return 0; }
    // Every present first sets up the screen manager's blit material.
    virtual bool BlitOnPresent() { return false; }
    // Waits until the device has drawn everything submitted.
    virtual void FinishRendering() {}
    // Forgets the device's cached render state (after a level load).
    virtual void InvalidateState() {}
    // Releases the device (stopping a worker thread); the engine's clean-up calls it once.
    virtual void Destroy() {}
    // Whether a device has been created (the null device never is).
    virtual bool IsCreated() { return false; }
    // The device reads and writes sRGB: a linear colour space can be honoured.
    virtual bool HasSRGBReadWrite() { return false; }
    // Reads the current frame's RGBA32 pixels of the rectangle (rows bottom-up); false when it
    // cannot.
    virtual bool CaptureScreenshot(int x, int y, int width, int height, unsigned char* rgba32)
    {
        return false;
    }
    bool IsInsideFrame() const { return m_InsideFrame; }

  protected:
    bool m_InsideFrame = false;
};

class PlayerDisplay
{
  public:
    virtual ~PlayerDisplay() {}
    virtual bool HasQualitySettings() { return false; }
    // The current quality level's vertical-sync count.
    virtual int GetVSyncCount() { return 0; }
    virtual bool HasScreenManager() { return false; }
    // The display's current refresh rate; 0 or less when it reports none.
    virtual int GetRefreshRate() { return 0; }
    virtual int GetWidth() { return 0; }
    virtual int GetHeight() { return 0; }
    virtual bool IsStereoscopic() { return false; }
    virtual void SetCursorInsideWindow(bool inside) {}
    virtual void SetAllowCursorLock(bool allow) {}
    virtual void SetShowCursor(bool show) {}
    // 0 unlocks the cursor.
    virtual void SetLockCursor(int mode) {}
    // The default cursor: the texture (null: the system arrow) with its hot spot in pixels.
    virtual void InitializeCursors(Object* texture, float hotspotX, float hotspotY) {}
    // Engine clean-up, after the device is gone: frees the cursors, then the screen manager.
    virtual void CleanupCursors() {}
    virtual void ReleaseScreenManager() {}
    // The window has focus; a headless player always has.
    virtual bool GetFocus() { return true; }
    // Applies a requested resolution change; true when one was applied.
    virtual bool SetRequestedResolution() { return false; }
    // The headless screen; false when it cannot be set up.
    virtual bool SwitchToBatchmode() { return true; }
    // Switches to the stored window or full-screen mode; false when it cannot.
    virtual bool SwitchToStandaloneDefaultSettings() { return false; }
};

// The platform's input back end and display list, which the engine's start without graphics, its
// pause and focus changes and the player's clean-up reach. Without a back end a reset only resets
// the input axes.
class PlayerInput
{
  public:
    virtual ~PlayerInput() {}
    // Fills the display list (before the graphics device exists).
    virtual void InitializeDisplays() {}
    // Starts the back end (after the screen manager exists) and stops it.
    virtual void InputInit() {}
    virtual void InputShutdown() {}
    // Ends text composition and drops pending mouse motion and device input (after a level load).
    virtual void ResetInput() {}
    // Resumes from pause and focus loss.
    virtual void ResetInputAfterPause();
};

// Null restores the defaults. The objects stay the caller's.
void SetPlayerGfxDevice(PlayerGfxDevice* device);
PlayerGfxDevice& GetPlayerGfxDevice();
void SetPlayerDisplay(PlayerDisplay* display);
PlayerDisplay& GetPlayerDisplay();
void SetPlayerInput(PlayerInput* input);
PlayerInput& GetPlayerInput();

// What start-up uses of the shader runtime, which sits above the player runtime: its one-time
// start once the device exists (InitGlintwork) and the global shader values
// (UpdateGlobalShaderProperties). The engine fills the slots at start; empty ones are skipped.
struct PlayerShaderServices
{
    void (*initGlintwork)();
    void (*updateGlobalShaderProperties)(float time);
    // Shader::LoadDefaultShaders, CleanupShaders and Shader::HandleShadersWithErrors.
    void (*loadDefaultShaders)();
    void (*cleanupShaders)();
    void (*handleShadersWithErrors)();
    // Material::ReleaseAllMaterialsPropertySheets: the last step of unloading the objects.
    void (*releaseAllMaterialsPropertySheets)();
    // GraphicsSettings::WarmupPreloadedShaders on the settings, when they exist.
    void (*warmupPreloadedShaders)();
};
// Copies the slots; null empties them.
void SetPlayerShaderServices(const PlayerShaderServices* services);
const PlayerShaderServices& GetPlayerShaderServices();

// The temporary render-texture pool of the textures library above: made with the engine (before
// graphics), collected once a frame, emptied when all objects are cleaned up and freed at shutdown.
// Empty slots are skipped.
struct PlayerRenderBufferServices
{
    void (*init)();
    void (*garbageCollect)(int frames);
    void (*cleanupTextures)();
    void (*cleanup)();
};
void SetPlayerRenderBufferServices(const PlayerRenderBufferServices* services);
const PlayerRenderBufferServices& GetPlayerRenderBufferServices();

// The immediate-mode GUI manager of the library above: made with the engine (before graphics) and
// freed at its clean-up; sent the queued input events once a frame and a repaint after the cameras.
// Empty slots are skipped (no GUI: the mouse is never used).
struct PlayerGUIServices
{
    void (*init)();
    void (*cleanup)();
    void (*sendQueuedEvents)();
    void (*repaint)();
    // A GUI element took the mouse in this frame's events.
    bool (*getMouseUsed)();
};
void SetPlayerGUIServices(const PlayerGUIServices* services);
// The software cursor's drawing, after the GUI repaint; the GUI's library fills it.
inline void (*g_RenderSoftwareCursor)() = nullptr;
const PlayerGUIServices& GetPlayerGUIServices();
