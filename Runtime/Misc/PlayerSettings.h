#pragma once

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/Types.h"

#include <string>
#include <vector>

// The aspect ratios the resolution list offers; stored "4:3", "5:4", "16:10", "16:9", "Others".
struct AspectRatios
{
    bool m_4_3 = true;
    bool m_5_4 = true;
    bool m_16_10 = true;
    bool m_16_9 = true;
    bool m_Others = true;

    static const char* GetTypeString() { return "AspectRatios"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_4_3, "4:3");
        transfer.Transfer(m_5_4, "5:4");
        transfer.Transfer(m_16_10, "16:10");
        transfer.Transfer(m_16_9, "16:9");
        transfer.Transfer(m_Others, "Others");
        transfer.Align();
    }
};

// The project's player configuration: names, default cursor, window and full-screen defaults,
// rendering path, colour space, background behaviour, aspect ratios, auto-rotation and the
// settings of other targets that travel in the same record. Class 129 in manager slot 0; filled
// from "mainData" first among the settings and only changed by the setters below afterwards.
// Main thread only.
class PlayerSettings : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(PlayerSettings, GlobalGameManager, 129)

    PlayerSettings(MemLabelId label, ObjectCreationMode mode);
    ~PlayerSettings() override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // Version 6. Every transfer turns a "targetGlesGraphics" of 0 into -1 and a "targetResolution"
    // of 2 into 0 and of 1 into 6 (a writer writes the old value first).
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Registers the old names the safe reader accepts.
    static void InitializeClass();
    // After the device exists: applies the default cursor.
    static void PostInitializeClass();
    static void CleanupClass() {}

    // Clamps the rendering path into 0..3 and the colour space into 0..1.
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Whether the resolution's aspect ratio is allowed; a zero side answers the Others flag.
    bool DoesSupportResolution(int width, int height) const;
    // Orientation 0 portrait, 1 portrait upside down, 2 landscape right, 3 landscape left.
    bool GetAutoRotationAllowed(int orientation) const;
    void SetAutoRotationAllowed(int orientation, bool enabled);
    void SetDesiredColorSpace(ColorSpace space) { m_ActiveColorSpace = space; }
    // The wanted colour space when the device reads and writes sRGB, else gamma.
    ColorSpace GetValidatedColorSpace() const;
    int GetRenderingPathRuntime() const { return m_RenderingPath; }
    void SetRenderingPathRuntime(int path) { m_RenderingPath = path; }
    bool GetMTRenderingRuntime() const { return m_MTRendering; }
    void SetMTRenderingRuntime(bool value) { m_MTRendering = value; }
    bool GetSubmitAnalytics() const { return submitAnalytics; }
    void SetSubmitAnalytics(bool value) { submitAnalytics = value; }
    // Hands the default cursor (or none) and its hot spot to the screen's cursor code.
    void InitDefaultCursors();

    bool AndroidProfiler;
    SInt32 defaultScreenOrientation;
    SInt32 targetDevice;
    SInt32 targetGlesGraphics;
    SInt32 targetIOSGraphics;
    SInt32 targetResolution;
    SInt32 accelerometerFrequency;
    std::string companyName;
    std::string productName;
    PPtr<Object> defaultCursor;
    Vector2f cursorHotspot;
    SInt32 defaultScreenWidth;
    SInt32 defaultScreenHeight;
    SInt32 defaultScreenWidthWeb;
    SInt32 defaultScreenHeightWeb;
    SInt32 m_RenderingPath;
    SInt32 m_MobileRenderingPath;
    SInt32 m_ActiveColorSpace;
    bool m_MTRendering;
    bool m_MobileMTRendering;
    bool m_UseDX11;
    bool m_Stereoscopic3D;
    SInt32 iosShowActivityIndicatorOnLoading;
    SInt32 androidShowActivityIndicatorOnLoading;
    SInt32 iosAppInBackgroundBehavior;
    SInt32 displayResolutionDialog;
    bool allowedAutorotateToPortrait;
    bool allowedAutorotateToPortraitUpsideDown;
    bool allowedAutorotateToLandscapeRight;
    bool allowedAutorotateToLandscapeLeft;
    bool useOSAutorotation;
    bool use32BitDisplayBuffer;
    bool disableDepthAndStencilBuffers;
    bool defaultIsFullScreen;
    bool defaultIsNativeResolution;
    bool runInBackground;
    bool captureSingleScreen;
    bool overrideIPodMusic;
    bool prepareIOSForRecording;
    bool submitAnalytics;
    bool usePlayerLog;
    bool bakeCollisionMeshes;
    bool forceSingleInstance;
    bool resizableWindow;
    bool buildFlag; // stored, unused by the player
    bool gpuSkinning;
    bool xboxPIXTextureCapture;
    bool xboxEnableAvatar;
    bool xboxEnableKinect;
    bool xboxEnableKinectAutoTracking;
    bool xboxEnableFitness;
    bool visibleInBackground;
    SInt32 macFullscreenMode;
    SInt32 d3d9FullscreenMode;
    UInt32 xboxSpeechDB;
    bool xboxEnableHeadOrientation;
    bool xboxEnableGuest;
    SInt32 xboxOneResolution;
    PPtr<Object> ps3SplashScreen;
    SInt32 videoMemoryForVertexBuffers;
    SInt32 psp2PowerMode;
    bool psp2AcquireBGM;
    AspectRatios m_SupportedAspectRatios;
    std::string iPhoneBundleIdentifier;
    std::vector<PPtr<Object>> preloadedAssets;
    bool metroEnableIndependentInputSource;
    bool metroEnableLowLatencyPresentationAPI;
    bool xboxOneDisableKinectGpuReservation;

    std::string absoluteURL; // not stored
    std::string srcValue;    // not stored
};

PlayerSettings& GetPlayerSettings();
PlayerSettings* GetPlayerSettingsPtr();
// Records the class's callbacks (class 129, base 6); the engine start puts it into
// g_RegisterClassPlayerSettings. Registering the class installs the settings' hooks of the
// foundation (player log, company and product name, colour space).
void RegisterClass_PlayerSettingsCallbacks();
