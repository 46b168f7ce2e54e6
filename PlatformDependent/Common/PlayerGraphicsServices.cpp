/*
 * Connects the player runtime to the graphics device, screen, input, shader and quality code by
 * filling in its service interfaces and function tables. The adapters are file-level objects that
 * look up the device or manager at the time of a call, so they can be registered before those
 * exist, and they mostly give a neutral answer when one is missing. InstallPlayerGraphicsServices
 * is the entry point: it creates the screen manager, registers the adapters, then installs the
 * shader, render-buffer and quality tables. The choice of start-up resolution also lives here and
 * is reached through the display adapter.
 */
#include "PlatformDependent/Common/PlayerGraphicsServices.h"

#include "PlatformDependent/Common/Cursor.h"
#include "PlatformDependent/Common/DisplayManagerOSX.h"
#include "PlatformDependent/Common/GetInput.h"
#include "PlatformDependent/Common/PlayerPrefs.h"
#include "PlatformDependent/Common/ScreenManagerOSXStandalone.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/LOD/LODGroupManager.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceRecreate.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceSetup.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/SceneUnloading.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ScreenshotScene.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Runtime/Utilities/ReportHardware.h"
#include "Runtime/Utilities/Word.h"

#include <string>

namespace
{
// Forwards the runtime's device calls to the current GfxDevice. With no device, frame and state
// calls skip the device and queries give a fixed answer or read the graphics caps, so calls before
// Initialize or after Destroy are allowed.
class PlayerGfxDeviceGL : public PlayerGfxDevice
{
  public:
    bool Initialize(bool batchMode) override
    {
        // Set first, so that the mode is already in effect while the device is being made.
        SetGraphicsBatchMode(batchMode);
        return InitializeGfxDevice();
    }
    const char* CheckGPUSupported() override
    {
        // Kept in a member because the caller gets a bare pointer into it. The next call
        // overwrites the text, so the pointer should not be held beyond that.
        m_Unsupported = gGraphicsCaps.CheckGPUSupported();
        return m_Unsupported.c_str();
    }
    // No device counts as a valid state, and below as a handled one, so the caller has nothing to
    // recover.
    bool IsValidState() override { return !IsGfxDevice() || GetGfxDevice().IsValidState(); }
    bool HandleInvalidState() override { return !IsGfxDevice() || GetGfxDevice().HandleInvalidState(); }
    int GetPresentMode() override
    {
        if (!IsGfxDevice())
            return kPresentAfterDraw;
        // The device and the runtime have separate enums, so the value is translated, not cast.
        // Anything but present-before-update comes out as present-after-draw, the same answer as
        // with no device.
        return GetGfxDevice().GetPresentMode() == GfxDevice::kPresentBeforeUpdate ? kPresentBeforeUpdate
                                                                                  : kPresentAfterDraw;
    }
    void BeginFrame() override
    {
        if (IsGfxDevice())
            GetGfxDevice().BeginFrame();
        // The flag follows the frame even when there is no device, so begin and end stay paired.
        // Destroy clears it too, because the device may go in the middle of a frame.
        m_InsideFrame = true;
    }
    void EndFrame() override
    {
        if (IsGfxDevice())
            GetGfxDevice().EndFrame();
        m_InsideFrame = false;
    }
    void EndGeometryJobFrame() override
    {
        if (IsGfxDevice())
            GetGfxDevice().EndGeometryJobFrame();
    }
    // A device that presents through a blit first gets the screen manager's blit pass, which the
    // reduced-resolution full screen draws with.
    void PresentFrame(bool withBlitChannels) override
    {
        if (!IsGfxDevice())
            return;
        // Stays null when the caller asks for no blit channels or there is no screen manager; the
        // device is then told to present with null.
        const ChannelAssigns* channels = nullptr;
        if (withBlitChannels)
            if (ScreenManager* screen = GetScreenManagerPtr())
                channels = screen->SetBlitMaterial();
        GetGfxDevice().PresentFrame(channels);
    }
    bool BlitOnPresent() override { return gGraphicsCaps.presentsThroughBlit; }
    void ResetFrameStats() override
    {
        if (IsGfxDevice())
            GetGfxDevice().ResetFrameStats();
    }
    void SetStereoTarget(int eye) override
    {
        if (IsGfxDevice())
            GetGfxDevice().SetStereoTarget((StereoscopicEye)eye);
    }
    int GetMaxSupportedVSyncCount() override { return gGraphicsCaps.maxVSyncCount; }
    void FinishRendering() override
    {
        if (IsGfxDevice())
            GetGfxDevice().FinishRendering();
    }
    void InvalidateState() override
    {
        if (IsGfxDevice())
            GetGfxDevice().InvalidateState();
    }
    void Destroy() override
    {
        // The device's own buffers go with it; the sky meshes' owner forgets them first.
        if (IsGfxDevice() && GetGfxDeviceRecreationHooks().releaseSkyboxVertexBuffers != nullptr)
            GetGfxDeviceRecreationHooks().releaseSkyboxVertexBuffers();
        DestroyGfxDevice();
        // Cleared after the destruction so that IsCreated and the guards in the other methods find
        // no device.
        SetGfxDevice(nullptr);
        m_InsideFrame = false;
    }
    bool IsCreated() override { return IsGfxDevice(); }
    bool HasSRGBReadWrite() override { return gGraphicsCaps.hasSRGBReadWrite; }
    bool CaptureScreenshot(int x, int y, int width, int height, unsigned char* rgba32) override
    {
        // Without a device the result is false and rgba32 is left untouched, so the caller must
        // not use the buffer then.
        return IsGfxDevice() && GetGfxDevice().CaptureScreenshot(x, y, width, height, rgba32);
    }

  private:
    std::string m_Unsupported;
};

// Fetches the screen manager afresh on each call and keeps no pointer to it, because
// ReleaseScreenManager can take it away at any time. Without one, sizes and the refresh rate are
// 0, the mode switches report false and the cursor setters do nothing.
class PlayerScreenDisplay : public PlayerDisplay
{
  public:
    bool HasQualitySettings() override { return GetQualitySettingsPtr() != nullptr; }
    int GetVSyncCount() override
    {
        // The headless screen presents nothing, so no vertical sync would ever pace its frames:
        // they keep to the script's target rate instead.
        if (IsBatchmode())
            return 0;
        const QualitySettings* quality = GetQualitySettingsPtr();
        return quality != nullptr ? quality->GetCurrent().vSyncCount : 0;
    }
    bool HasScreenManager() override { return GetScreenManagerPtr() != nullptr; }
    int GetRefreshRate() override
    {
        ScreenManager* screen = GetScreenManagerPtr();
        return screen != nullptr ? screen->GetCurrentResolution().refreshRate : 0;
    }
    int GetWidth() override
    {
        ScreenManager* screen = GetScreenManagerPtr();
        return screen != nullptr ? screen->GetWidth() : 0;
    }
    int GetHeight() override
    {
        ScreenManager* screen = GetScreenManagerPtr();
        return screen != nullptr ? screen->GetHeight() : 0;
    }
    bool IsStereoscopic() override
    {
        ScreenManager* screen = GetScreenManagerPtr();
        return screen != nullptr && screen->IsStereoscopic();
    }
    void SetCursorInsideWindow(bool inside) override
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->SetCursorInsideWindow(inside);
    }
    void SetAllowCursorLock(bool allow) override
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->SetAllowCursorLock(allow);
    }
    void SetShowCursor(bool show) override
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->SetShowCursor(show);
    }
    void SetLockCursor(int mode) override
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->SetLockCursor(mode);
    }
    // The cast gives null for a null texture as well as for one of another type, so both cases are
    // passed on alike.
    void InitializeCursors(Object* texture, float hotspotX, float hotspotY) override
    {
        // Only a 2D texture has the pixels a cursor is made of; anything else keeps the arrow.
        Cursors::InitializeCursors(dynamic_cast<Texture2D*>(texture), Vector2f(hotspotX, hotspotY));
    }
    void CleanupCursors() override { Cursors::CleanupCursors(); }
    // The leading :: picks the free function; without it the method would call itself endlessly.
    // The same holds for the input calls in PlayerInputBackEnd.
    void ReleaseScreenManager() override { ::ReleaseScreenManager(); }
    bool SetRequestedResolution() override
    {
        ScreenManager* screen = GetScreenManagerPtr();
        return screen != nullptr && screen->SetRequestedResolution();
    }
    bool SwitchToBatchmode() override
    {
        ScreenManager* screen = GetScreenManagerPtr();
        // The cast is unchecked. It relies on the creator registered in
        // InstallPlayerGraphicsServices, so a different creator must also make a manager derived
        // from ScreenManagerOSX.
        return screen != nullptr && static_cast<ScreenManagerOSX*>(screen)->SwitchToBatchmode();
    }
    bool SwitchToStandaloneDefaultSettings() override
    {
        ScreenManager* screen = GetScreenManagerPtr();
        return screen != nullptr && SwitchScreenToStandaloneDefaultSettings(*screen);
    }
};

// The keyboard, mouse and joystick back end and the display list.
class PlayerInputBackEnd : public PlayerInput
{
  public:
    void InitializeDisplays() override { OrvexDisplayManager_Initialize(); }
    void InputInit() override { ::InputInit(); }
    void InputShutdown() override { ::InputShutdown(); }
    void ResetInput() override { ::ResetInput(); }
    void ResetInputAfterPause() override { ::ResetInputAfterPause(); }
};

// An on-screen camera as an enlarged capture shifts it tile by tile.
class PlayerScreenshotCamera : public ScreenshotCamera
{
  public:
    // Set by PlayerScreenshotScene::ResolveCamera before the adapter is handed out. The methods
    // below use it without a null check.
    Camera* m_Camera = nullptr;

    bool IsOrthographic() override { return m_Camera->GetOrthographic(); }
    Rectf GetNormalizedViewportRect() override { return m_Camera->GetNormalizedViewportRect(); }
    void SetNormalizedViewportRect(const Rectf& rect) override { m_Camera->SetNormalizedViewportRect(rect); }
    Rectf GetCameraRect(bool zeroOrigin) override { return m_Camera->GetCameraRect(zeroOrigin); }
    Matrix4x4f GetProjectionMatrix() override { return m_Camera->GetProjectionMatrix(); }
    void SetProjectionMatrix(const Matrix4x4f& matrix) override { m_Camera->SetProjectionMatrix(matrix); }
    void MarkMatricesForRecompute() override { m_Camera->ResetProjectionMatrix(); }
};

// The cameras render through the render manager and the GUI manager repaints; no texture takes
// part in an enlarged capture's shifted tiles yet: a screenshot reads back the frame as drawn,
// under the process-wide anisotropy limits of the texture settings.
class PlayerScreenshotScene : public ScreenshotScene
{
  public:
    // Before the classes are initialised there is no render manager: the screen's size then.
    Rectf GetWindowRect() override
    {
        if (const RenderManager* manager = GetRenderManagerPtr())
            return manager->GetWindowRect();
        ScreenManager* screen = GetScreenManagerPtr();
        return screen != nullptr ? Rectf(0.0f, 0.0f, (float)screen->GetWidth(), (float)screen->GetHeight())
                                 : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    }
    void GetOnScreenCameras(std::vector<int>& cameras) override
    {
        const RenderManager* manager = GetRenderManagerPtr();
        // Emptied before the manager is tested, so the caller gets no leftover IDs when there is
        // no render manager.
        cameras.clear();
        if (manager != nullptr)
            cameras = manager->GetOnScreenCameras();
    }
    void GetTextures(std::vector<int>& textures) override { textures.clear(); }
    // One adapter serves: the capture holds a resolved camera only until it resolves the next.
    ScreenshotCamera* ResolveCamera(int instanceID) override
    {
        m_Camera.m_Camera = RenderManager::ResolveCamera(instanceID);
        // An ID that resolves to no camera gives null, never an adapter around a null camera,
        // which would crash on first use.
        return m_Camera.m_Camera != nullptr ? &m_Camera : nullptr;
    }
    ScreenshotTexture* ResolveTexture(int) override { return nullptr; }
    void GetAnisoLimits(int& minimum, int& maximum) override
    {
        TextureSettings::GetAnisoLimits(minimum, maximum);
    }
    void SetAnisoLimits(int minimum, int maximum) override
    {
        TextureSettings::SetAnisoLimits(minimum, maximum);
    }
    void RenderCameras() override
    {
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->RenderCameras(0);
    }
    void RepaintGUI() override
    {
        // The repaint service is optional; when none is installed the capture goes on without the
        // GUI being repainted.
        if (void (*repaint)() = GetPlayerGUIServices().repaint)
            repaint();
    }

  private:
    PlayerScreenshotCamera m_Camera;
};

// Gathers the values at the moment of the query. The two "has" flags tell the reader whether the
// settings beside them were filled in; with no screen manager the screen size keeps whatever the
// caller put there.
void QueryHardwareSurveySources(HardwareSurveySources& sources)
{
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
    {
        sources.hasPlayerSettings = true;
        sources.submitAnalytics = settings->GetSubmitAnalytics();
    }
    if (BuildSettings* build = GetBuildSettingsPtr())
    {
        sources.hasBuildSettings = true;
        sources.buildVersion = build->m_Version;
    }
    sources.gfxName = gGraphicsCaps.rendererString;
    sources.gfxVendor = gGraphicsCaps.vendorString;
    sources.gfxVersion = gGraphicsCaps.fixedVersionString;
    sources.gfxDriver = gGraphicsCaps.driverVersionString;
    sources.videoMemoryMB = gGraphicsCaps.videoMemoryMB;
    sources.supportsDepthRenderTexture = gGraphicsCaps.supportsRenderTextureFormat[kRTFormatDepth];
    sources.supportsShadowMapRenderTexture = gGraphicsCaps.supportsRenderTextureFormat[kRTFormatShadowMap];
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        const ScreenManager::Resolution mode = screen->GetCurrentResolution();
        sources.screenWidth = mode.width;
        sources.screenHeight = mode.height;
    }
}

// The runtime is given the plain addresses of these four, so they need static lifetime and must
// not become locals of the installing function.
PlayerGfxDeviceGL s_Device;
PlayerScreenDisplay s_Display;
PlayerInputBackEnd s_Input;
PlayerScreenshotScene s_ScreenshotScene;

Glintwork::GlobalShaderTime QueryGlobalShaderTime()
{
    // All three values stay zero while there is no time manager, so shaders can ask for the time
    // before one exists.
    Glintwork::GlobalShaderTime time = {0.0, 0.0f, 0.0f};
    if (TimeManager* manager = GetTimeManagerPtr())
    {
        time.timeSinceLevelLoad = manager->GetTimeSinceLevelLoad();
        time.deltaTime = manager->GetDeltaTime();
        time.smoothDeltaTime = manager->GetSmoothDeltaTime();
    }
    return time;
}

// The shader runtime above the device and the player runtime: the device's lookups and pass
// context steps, the time it reads and the start-up calls of the player.
void InstallShaderRuntimeServices()
{
    Glintwork::InstallShaderDeviceHooks();
    // Starts from the hooks already installed and changes only some entries. Hooks set elsewhere,
    // such as releaseSkyboxVertexBuffers, which is used in Destroy above, would be lost if this
    // began as an empty struct.
    GfxDeviceRecreationHooks recreation = GetGfxDeviceRecreationHooks();
    recreation.getSharedPassState = Glintwork::GetSharedPassState;
    recreation.setSharedPassState = Glintwork::SetSharedPassState;
    recreation.collectGlobalTextures = Glintwork::CollectGlobalTextures;
    recreation.setGlobalTexture = Glintwork::SetGlobalTexture;
    recreation.shaderPassContextStaticDestroy = Glintwork::ShaderPassContextStaticDestroy;
    recreation.shaderPassContextStaticInitialize = Glintwork::ShaderPassContextStaticInitialize;
    // Several hooks here come in pairs, one dropping device data and one bringing it back: unload
    // and reload, destroy and create, delete and recreate. Change both halves together, or data
    // dropped with the old device has no way back.
    recreation.unloadAllComputeBuffers = ComputeBuffer::UnloadAllFromGfxDevice;
    recreation.reloadAllComputeBuffers = ComputeBuffer::ReloadAllToGfxDevice;
    recreation.destroyComputeShaderData = DestroyComputeShaderRuntimeData;
    recreation.createComputeShaderData = CreateComputeShaderRuntimeData;
    recreation.deleteAllShaders = Shader::DeleteAllShaders;
    recreation.unloadDefaultShader = Shader::UnloadDefaultGlintworkShader;
    recreation.loadDefaultShader = Shader::LoadDefaultGlintworkShader;
    recreation.recreateAllShaders = Shader::RecreateAllShaders;
    recreation.releaseAllMaterialsPropertySheets = Orvex::Material::ReleaseAllMaterialsPropertySheets;
    recreation.reinitBuiltinTextures = builtintex::ReinitBuiltinTextures;
    SetGfxDeviceRecreationHooks(&recreation);
    Glintwork::SetGlobalShaderTimeQuery(QueryGlobalShaderTime);
    // Built from zero, unlike the hooks above, so an entry that is not assigned below is null and
    // not an indeterminate value.
    PlayerShaderServices shaders = {};
    shaders.initGlintwork = Glintwork::InitGlintwork;
    shaders.updateGlobalShaderProperties = Glintwork::UpdateGlobalShaderProperties;
    shaders.loadDefaultShaders = Shader::LoadDefaultShaders;
    shaders.cleanupShaders = CleanupShaders;
    shaders.handleShadersWithErrors = Shader::HandleShadersWithErrors;
    shaders.warmupPreloadedShaders = []
    {
        // Looked up when the warm-up runs, not at installation, when the settings may not exist
        // yet. Without them nothing is warmed up.
        if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
            settings->WarmupPreloadedShaders();
    };
    shaders.releaseAllMaterialsPropertySheets = Orvex::Material::ReleaseAllMaterialsPropertySheets;
    SetPlayerShaderServices(&shaders);
}

// The temporary render-texture pool: made before graphics, collected each frame and after a
// level load, emptied with all objects (the grab passes forget theirs) and freed at shutdown.
void InstallRenderBufferServices()
{
    PlayerRenderBufferServices services = {};
    services.init = RenderBufferManager::InitRenderBufferManager;
    services.garbageCollect = [](int frames)
    {
        // The pool exists only between init and cleanup; a collection asked for outside that span
        // does nothing.
        if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
            pool->GarbageCollect(frames);
    };
    services.cleanupTextures = []
    {
        if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
            pool->Cleanup();
        // Runs after the pool is emptied, and even when there is no pool, so that the grab passes
        // do not keep referring to textures that are gone.
        Glintwork::Pass::DidClearAllTempRenderTextures();
    };
    services.cleanup = RenderBufferManager::CleanupRenderBufferManager;
    SetPlayerRenderBufferServices(&services);
    // Reuses the collector assigned above, so this line has to stay after that assignment.
    GetLevelCompletionHooks().collectRenderBuffers = services.garbageCollect;
}

// What a quality level pushes out: texture limits, the LOD group manager's bias and maximum
// level, and the chosen level in the player preferences; a finished level load applies the
// cheap settings again.
void InstallQualitySettingsServices()
{
    // This is a reference to the live table, so each assignment takes effect at once and no setter
    // call follows, unlike the two tables above.
    QualitySettingsServices& services = GetQualitySettingsServices();
    services.setAnisoLimit = Texture::SetAnisoLimit;
    services.setMasterTextureLimit = Texture::SetMasterTextureLimit;
    services.setLODBias = [](float bias)
    {
        // A bias pushed while there is no LOD group manager is dropped, not kept for later; the
        // maximum level below behaves the same way. The quality level has to be applied again once
        // the manager exists.
        if (LODGroupManager* manager = GetLODGroupManagerPtr())
            manager->lodBias = bias;
    };
    services.setMaximumLODLevel = [](int level)
    {
        if (LODGroupManager* manager = GetLODGroupManagerPtr())
            manager->maximumLODLevel = level;
    };
    services.getPreferenceInt = [](const std::string& key, int defaultValue)
    { return PlayerPrefs::GetInt(key, defaultValue); };
    services.setPreferenceInt = [](const std::string& key, int value) { PlayerPrefs::SetInt(key, value); };
    GetLevelCompletionHooks().applyQualitySettings = [](int index, bool applyExpensive)
    {
        if (QualitySettings* quality = GetQualitySettingsPtr())
            quality->ApplySettings(index, applyExpensive);
    };
}

} // namespace

// Chooses the resolution from the stored preferences, then the player settings, then 1024 x 768 in
// a window. Each value falls back on its own: with only a width of 1280 stored and no player
// settings, the result is a 1280 x 768 window. In full screen the current resolution can replace
// both numbers.
bool SwitchScreenToStandaloneDefaultSettings(ScreenManager& screen)
{
    int defaultWidth = 1024, defaultHeight = 768;
    bool defaultFullScreen = false, defaultNative = false;
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
    {
        defaultWidth = settings->defaultScreenWidth;
        defaultHeight = settings->defaultScreenHeight;
        defaultFullScreen = settings->defaultIsFullScreen;
        defaultNative = settings->defaultIsNativeResolution;
    }
    int width = PlayerPrefs::GetInt("Screenmanager Resolution Width", defaultWidth);
    int height = PlayerPrefs::GetInt("Screenmanager Resolution Height", defaultHeight);
    // The default is a bool passed as 0 or 1, and any stored value other than 0 means full screen.
    const bool fullScreen = PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode", defaultFullScreen) != 0;
    if (fullScreen)
    {
        const bool hasWidth = PlayerPrefs::HasKey("Screenmanager Resolution Width");
        // Works out to the native setting being on and the two size keys not both being stored.
        // With the setting on and a current resolution of 1920 x 1080, a stored width of 1280
        // alone is ignored and 1920 x 1080 is used; with 1280 and 720 both stored, 1280 x 720
        // stays.
        const bool native = hasWidth
                                ? !PlayerPrefs::HasKey("Screenmanager Resolution Height") && defaultNative
                                : defaultNative;
        if (native)
        {
            const ScreenManager::Resolution current = screen.GetCurrentResolution();
            width = current.width;
            height = current.height;
        }
    }
    const bool switched = screen.SetResolutionImmediate(width, height, fullScreen, 0);
    // The cursor is shown whether or not the switch worked; the return value reports the switch
    // alone.
    screen.SetShowCursor(true);
    return switched;
}

// Kept apart so that input can be registered without the graphics services.
// InstallPlayerGraphicsServices calls it too, which only registers the same object again.
void InstallPlayerInputBackEnd()
{
    SetPlayerInput(&s_Input);
}

void InstallPlayerGraphicsServices()
{
    GetScreenManagerServices().getAutoRotationAllowed = [](int orientation)
    {
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        // With no player settings, no orientation is allowed.
        return settings != nullptr && settings->GetAutoRotationAllowed(orientation);
    };
    // Has to come before InitScreenManager, so that the creator is already known when the screen
    // manager is made.
    SetScreenManagerCreator(CreateScreenManagerOSXStandalone);
    InitScreenManager();
    SetPlayerGfxDevice(&s_Device);
    SetPlayerDisplay(&s_Display);
    InstallPlayerInputBackEnd();
    SetScreenshotScene(&s_ScreenshotScene);
    SetScreenshotImageWriter(WriteScreenshotImage);
    SetHardwareSurveySourcesQuery(QueryHardwareSurveySources);
    InstallShaderRuntimeServices();
    InstallRenderBufferServices();
    InstallQualitySettingsServices();
}
