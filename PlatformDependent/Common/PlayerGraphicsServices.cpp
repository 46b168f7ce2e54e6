#include "PlatformDependent/Common/PlayerGraphicsServices.h"

#include "PlatformDependent/Common/PlayerPrefs.h"
#include "PlatformDependent/Common/ScreenManagerOSXStandalone.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceSetup.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <string>

namespace
{
class PlayerGfxDeviceGL : public PlayerGfxDevice
{
  public:
    bool Initialize(bool batchMode) override
    {
        SetGraphicsBatchMode(batchMode);
        return InitializeGfxDevice();
    }
    const char* CheckGPUSupported() override
    {
        m_Unsupported = gGraphicsCaps.CheckGPUSupported();
        return m_Unsupported.c_str();
    }
    bool IsValidState() override { return !IsGfxDevice() || GetGfxDevice().IsValidState(); }
    bool HandleInvalidState() override { return !IsGfxDevice() || GetGfxDevice().HandleInvalidState(); }
    int GetPresentMode() override
    {
        if (!IsGfxDevice())
            return kPresentAfterDraw;
        return GetGfxDevice().GetPresentMode() == GfxDevice::kPresentBeforeUpdate ? kPresentBeforeUpdate
                                                                                  : kPresentAfterDraw;
    }
    void BeginFrame() override
    {
        if (IsGfxDevice())
            GetGfxDevice().BeginFrame();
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
    void PresentFrame(bool) override
    {
        if (IsGfxDevice())
            GetGfxDevice().PresentFrame();
    }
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
    void Destroy() override
    {
        DestroyGfxDevice();
        SetGfxDevice(nullptr);
        m_InsideFrame = false;
    }
    bool IsCreated() override { return IsGfxDevice(); }
    bool HasSRGBReadWrite() override { return gGraphicsCaps.hasSRGBReadWrite; }
    bool CaptureScreenshot(int x, int y, int width, int height, unsigned char* rgba32) override
    {
        return IsGfxDevice() && GetGfxDevice().CaptureScreenshot(x, y, width, height, rgba32);
    }

  private:
    std::string m_Unsupported;
};

class PlayerScreenDisplay : public PlayerDisplay
{
  public:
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
    bool SetRequestedResolution() override
    {
        ScreenManager* screen = GetScreenManagerPtr();
        return screen != nullptr && screen->SetRequestedResolution();
    }
    bool SwitchToBatchmode() override
    {
        ScreenManager* screen = GetScreenManagerPtr();
        return screen != nullptr && static_cast<ScreenManagerOSX*>(screen)->SwitchToBatchmode();
    }
    bool SwitchToStandaloneDefaultSettings() override
    {
        ScreenManager* screen = GetScreenManagerPtr();
        return screen != nullptr && SwitchScreenToStandaloneDefaultSettings(*screen);
    }
};

PlayerGfxDeviceGL s_Device;
PlayerScreenDisplay s_Display;
} // namespace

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
    const bool fullScreen = PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode", defaultFullScreen) != 0;
    if (fullScreen)
    {
        const bool hasWidth = PlayerPrefs::HasKey("Screenmanager Resolution Width");
        const bool native =
            hasWidth ? !PlayerPrefs::HasKey("Screenmanager Resolution Height") && defaultNative : defaultNative;
        if (native)
        {
            const ScreenManager::Resolution current = screen.GetCurrentResolution();
            width = current.width;
            height = current.height;
        }
    }
    const bool switched = screen.SetResolutionImmediate(width, height, fullScreen, 0);
    screen.SetShowCursor(true);
    return switched;
}

void InstallPlayerGraphicsServices()
{
    SetScreenManagerCreator(CreateScreenManagerOSXStandalone);
    InitScreenManager();
    SetPlayerGfxDevice(&s_Device);
    SetPlayerDisplay(&s_Display);
}
