#include "Runtime/Misc/PlayerSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderManagerHooks.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Serialize/AllowNameConversion.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PersistentDataPath.h"

#include <cmath>

namespace
{
// A texture reference as stored: the object model has no texture class here, so the type name is
// given by this wrapper around the plain reference.
struct Texture2DReference
{
    PPtr<Object>& reference;
    static const char* GetTypeString() { return "PPtr<Texture2D>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.TransferPPtr(reference);
    }
};

template <class TransferFunction>
void TransferTexture(TransferFunction& transfer, PPtr<Object>& reference, const char* name)
{
    Texture2DReference wrapper = {reference};
    transfer.Transfer(wrapper, name);
}

// The foundation reads the settings through these: null and "uninitialised" until they load.
const bool* AnswerUsePlayerLog()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? &settings->usePlayerLog : nullptr;
}

ColorSpace AnswerActiveColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->GetValidatedColorSpace() : kUninitializedColorSpace;
}

int AnswerRenderingPath()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->GetRenderingPathRuntime() : 1;
}

void RegisterPlayerSettingsClass()
{
    RegisterUsePlayerLogFunc(AnswerUsePlayerLog);
    SetActiveColorSpaceQuery(AnswerActiveColorSpace);
    SetPlayerRenderingPathQuery(AnswerRenderingPath);
    PlayerSettings::RegisterClass();
}

int ClampInt(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}
} // namespace

ORVEX_IMPLEMENT_OBJECT_CLASS(PlayerSettings, "PlayerSettings", false)
ORVEX_DEFINE_MANAGER_ACCESSORS(PlayerSettings, kPlayerSettings)

void RegisterClass_PlayerSettingsCallbacks()
{
    RegisterInitializeClassCallback(PlayerSettings::GetClassIDStatic(), RegisterPlayerSettingsClass,
                                    PlayerSettings::InitializeClass, PlayerSettings::PostInitializeClass,
                                    PlayerSettings::CleanupClass);
}

PlayerSettings::PlayerSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , AndroidProfiler(false)
    , defaultScreenOrientation(4)
    , targetDevice(2)
    , targetGlesGraphics(-1)
    , targetIOSGraphics(-1)
    , targetResolution(0)
    , accelerometerFrequency(60)
    , defaultScreenWidth(1024)
    , defaultScreenHeight(768)
    , defaultScreenWidthWeb(960)
    , defaultScreenHeightWeb(600)
    , m_RenderingPath(1)
    , m_MobileRenderingPath(1)
    , m_ActiveColorSpace(kGammaColorSpace)
    , m_MTRendering(true)
    , m_MobileMTRendering(false)
    , m_UseDX11(true)
    , m_Stereoscopic3D(false)
    , iosShowActivityIndicatorOnLoading(-1)
    , androidShowActivityIndicatorOnLoading(-1)
    , iosAppInBackgroundBehavior(0)
    , displayResolutionDialog(1)
    , allowedAutorotateToPortrait(true)
    , allowedAutorotateToPortraitUpsideDown(true)
    , allowedAutorotateToLandscapeRight(true)
    , allowedAutorotateToLandscapeLeft(true)
    , useOSAutorotation(true)
    , use32BitDisplayBuffer(true)
    , disableDepthAndStencilBuffers(false)
    , defaultIsFullScreen(true)
    , defaultIsNativeResolution(true)
    , runInBackground(false)
    , captureSingleScreen(false)
    , overrideIPodMusic(false)
    , prepareIOSForRecording(false)
    , submitAnalytics(true)
    , usePlayerLog(true)
    , bakeCollisionMeshes(false)
    , forceSingleInstance(false)
    , resizableWindow(false)
    , buildFlag(false)
    , gpuSkinning(false)
    , xboxPIXTextureCapture(false)
    , xboxEnableAvatar(false)
    , xboxEnableKinect(false)
    , xboxEnableKinectAutoTracking(false)
    , xboxEnableFitness(false)
    , visibleInBackground(false)
    , macFullscreenMode(2)
    , d3d9FullscreenMode(1)
    , xboxSpeechDB(0)
    , xboxEnableHeadOrientation(false)
    , xboxEnableGuest(false)
    , xboxOneResolution(0)
    , videoMemoryForVertexBuffers(0)
    , psp2PowerMode(0)
    , psp2AcquireBGM(true)
    , iPhoneBundleIdentifier("com.Company.ProductName")
    , metroEnableIndependentInputSource(false)
    , metroEnableLowLatencyPresentationAPI(false)
    , xboxOneDisableKinectGpuReservation(false)
{
}

PlayerSettings::~PlayerSettings() {}

template <class TransferFunction> void PlayerSettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(6);
    transfer.Transfer(AndroidProfiler, "AndroidProfiler");
    transfer.Align();
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(targetDevice, "targetDevice");
    transfer.Transfer(targetGlesGraphics, "targetGlesGraphics");
    if (targetGlesGraphics == 0)
        targetGlesGraphics = -1;
    transfer.Transfer(targetIOSGraphics, "targetIOSGraphics");
    transfer.Transfer(targetResolution, "targetResolution");
    if (targetResolution == 2)
        targetResolution = 0;
    else if (targetResolution == 1)
        targetResolution = 6;
    transfer.Transfer(accelerometerFrequency, "accelerometerFrequency");
    transfer.Align();
    transfer.Transfer(companyName, "companyName");
    transfer.Transfer(productName, "productName");
    TransferTexture(transfer, defaultCursor, "defaultCursor");
    transfer.Transfer(cursorHotspot, "cursorHotspot");
    transfer.Transfer(defaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(defaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(defaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(defaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_MobileRenderingPath, "m_MobileRenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    transfer.Transfer(m_MobileMTRendering, "m_MobileMTRendering");
    transfer.Transfer(m_UseDX11, "m_UseDX11");
    transfer.Transfer(m_Stereoscopic3D, "m_Stereoscopic3D");
    transfer.Align();
    transfer.Transfer(iosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(androidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(iosAppInBackgroundBehavior, "iosAppInBackgroundBehavior");
    transfer.Transfer(displayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(allowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(allowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(allowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(allowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(useOSAutorotation, "useOSAutorotation");
    transfer.Transfer(use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(disableDepthAndStencilBuffers, "disableDepthAndStencilBuffers");
    transfer.Align();
    transfer.Transfer(defaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(defaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(runInBackground, "runInBackground");
    transfer.Transfer(captureSingleScreen, "captureSingleScreen");
    transfer.Transfer(overrideIPodMusic, "Override IPod Music");
    transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
    transfer.Transfer(submitAnalytics, "submitAnalytics");
    transfer.Transfer(usePlayerLog, "usePlayerLog");
    transfer.Transfer(bakeCollisionMeshes, "bakeCollisionMeshes");
    transfer.Transfer(forceSingleInstance, "forceSingleInstance");
    transfer.Transfer(resizableWindow, "resizableWindow");
    transfer.Transfer(buildFlag, "buildFlag");
    transfer.Transfer(gpuSkinning, "gpuSkinning");
    transfer.Transfer(xboxPIXTextureCapture, "xboxPIXTextureCapture");
    transfer.Transfer(xboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(xboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(xboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(xboxEnableFitness, "xboxEnableFitness");
    transfer.Transfer(visibleInBackground, "visibleInBackground");
    transfer.Align();
    transfer.Transfer(macFullscreenMode, "macFullscreenMode");
    transfer.Transfer(d3d9FullscreenMode, "d3d9FullscreenMode");
    transfer.Transfer(xboxSpeechDB, "xboxSpeechDB");
    transfer.Transfer(xboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    transfer.Transfer(xboxEnableGuest, "xboxEnableGuest");
    transfer.Align();
    transfer.Transfer(xboxOneResolution, "xboxOneResolution");
    transfer.Align();
    TransferTexture(transfer, ps3SplashScreen, "ps3SplashScreen");
    transfer.Transfer(videoMemoryForVertexBuffers, "videoMemoryForVertexBuffers");
    transfer.Transfer(psp2PowerMode, "psp2PowerMode");
    transfer.Transfer(psp2AcquireBGM, "psp2AcquireBGM");
    transfer.Align();
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    transfer.Transfer(iPhoneBundleIdentifier, "iPhoneBundleIdentifier");
    transfer.Transfer(preloadedAssets, "preloadedAssets");
    transfer.Transfer(metroEnableIndependentInputSource, "metroEnableIndependentInputSource");
    transfer.Transfer(metroEnableLowLatencyPresentationAPI, "metroEnableLowLatencyPresentationAPI");
    transfer.Transfer(xboxOneDisableKinectGpuReservation, "xboxOneDisableKinectGpuReservation");
    transfer.Align();
}

#define ORVEX_PLAYERSETTINGS_REDIRECT(TransferType)                                                          \
    void PlayerSettings::VirtualRedirectTransfer(TransferType& transfer)                                     \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_PLAYERSETTINGS_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_PLAYERSETTINGS_REDIRECT(StreamedBinaryRead<false>)
ORVEX_PLAYERSETTINGS_REDIRECT(RemapPPtrTransfer)
ORVEX_PLAYERSETTINGS_REDIRECT(ProxyTransfer)
ORVEX_PLAYERSETTINGS_REDIRECT(StreamedBinaryRead<true>)
ORVEX_PLAYERSETTINGS_REDIRECT(SafeBinaryRead)
ORVEX_PLAYERSETTINGS_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_PLAYERSETTINGS_REDIRECT

void PlayerSettings::InitializeClass()
{
    RegisterAllowNameConversion("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterAllowNameConversion("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
    RegisterAllowNameConversion("PlayerSettings", "enableHWStatistics", "submitAnalytics");
}

void PlayerSettings::PostInitializeClass()
{
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        settings->InitDefaultCursors();
}

void PlayerSettings::CheckConsistency()
{
    Super::CheckConsistency();
    m_RenderingPath = ClampInt(m_RenderingPath, 0, 3);
    m_ActiveColorSpace = ClampInt(m_ActiveColorSpace, 0, 1);
}

void PlayerSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The persistent-data path is named after these.
    SetPlayerSettingsCompanyAndProductName(companyName, productName);
    // At start-up the settings load before the device; PostInitializeClass sets the cursor then.
    if (((int)mode == 1 || (int)mode == 2) && GetPlayerGfxDevice().IsCreated())
        InitDefaultCursors();
}

bool PlayerSettings::DoesSupportResolution(int width, int height) const
{
    if (width == 0 || height == 0)
        return m_SupportedAspectRatios.m_Others;
    const float aspect = (float)width / (float)height;
    struct Ratio
    {
        float value;
        bool allowed;
    };
    const Ratio ratios[] = {{1.3333334f, m_SupportedAspectRatios.m_4_3},
                            {1.25f, m_SupportedAspectRatios.m_5_4},
                            {1.6f, m_SupportedAspectRatios.m_16_10},
                            {1.7777778f, m_SupportedAspectRatios.m_16_9}};
    bool matched = false;
    for (const Ratio& ratio : ratios)
    {
        if (std::fabs(aspect - ratio.value) < 0.05f)
        {
            matched = true;
            if (ratio.allowed)
                return true;
        }
    }
    return matched ? false : m_SupportedAspectRatios.m_Others;
}

bool PlayerSettings::GetAutoRotationAllowed(int orientation) const
{
    switch (orientation)
    {
    case 0:
        return allowedAutorotateToPortrait;
    case 1:
        return allowedAutorotateToPortraitUpsideDown;
    case 2:
        return allowedAutorotateToLandscapeRight;
    case 3:
        return allowedAutorotateToLandscapeLeft;
    default:
        ErrorString("orientation out of range");
        return false;
    }
}

void PlayerSettings::SetAutoRotationAllowed(int orientation, bool enabled)
{
    switch (orientation)
    {
    case 0:
        allowedAutorotateToPortrait = enabled;
        break;
    case 1:
        allowedAutorotateToPortraitUpsideDown = enabled;
        break;
    case 2:
        allowedAutorotateToLandscapeRight = enabled;
        break;
    case 3:
        allowedAutorotateToLandscapeLeft = enabled;
        break;
    default:
        ErrorString("orientation out of range, ignoring");
        break;
    }
    if (!allowedAutorotateToPortrait && !allowedAutorotateToPortraitUpsideDown &&
        !allowedAutorotateToLandscapeRight && defaultScreenOrientation == 4 &&
        !allowedAutorotateToLandscapeLeft)
    {
        ErrorString("all orientations are disabled for auto-rotation. Enabling Portrait");
        allowedAutorotateToPortrait = true;
    }
}

ColorSpace PlayerSettings::GetValidatedColorSpace() const
{
    return GetPlayerGfxDevice().HasSRGBReadWrite() ? (ColorSpace)m_ActiveColorSpace : kGammaColorSpace;
}

void PlayerSettings::InitDefaultCursors()
{
    // Dereferencing loads the texture through the persistent manager when it is not loaded yet.
    Object* texture = defaultCursor.GetInstanceID() != 0 ? (Object*)defaultCursor : nullptr;
    GetPlayerDisplay().InitializeCursors(texture, cursorHotspot.x, cursorHotspot.y);
}
