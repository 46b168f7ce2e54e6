#include "PlatformDependent/Common/PlayerGraphicsServices.h"

#include "PlatformDependent/Common/Cursor.h"
#include "PlatformDependent/Common/ScreenSelector.h"

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceRecreate.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceSetup.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PlayerShutdown.h"
#include "Runtime/Misc/SceneUnloading.h"
#include "Runtime/Misc/ScreenshotScene.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/Input/TimeManagerFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// A 64 x 64 window without cameras or textures.
class SquareWindow : public ScreenshotScene
{
  public:
    Rectf GetWindowRect() override { return Rectf(0, 0, 64, 64); }
    void GetOnScreenCameras(std::vector<int>&) override {}
    void GetTextures(std::vector<int>&) override {}
    ScreenshotCamera* ResolveCamera(int) override { return nullptr; }
    ScreenshotTexture* ResolveTexture(int) override { return nullptr; }
    void SetAnisoLimits(int, int) override {}
    void GetAnisoLimits(int& min, int& max) override { min = max = 1; }
    void RenderCameras() override {}
    void RepaintGUI() override {}
};

std::vector<UInt8> s_Written;
bool KeepImage(UInt8* rgba32, int width, int height, const char*)
{
    s_Written.assign(rgba32, rgba32 + (size_t)width * height * 4);
    return true;
}

// What the installed services hold goes, and the threading mode is no longer forced.
void ReleasePlayerServices()
{
    SetPlayerGfxDevice(nullptr);
    SetPlayerDisplay(nullptr);
    SetPlayerInput(nullptr);
    ReleaseScreenManager();
    SetScreenManagerCreator(nullptr);
    g_ForcedGfxThreadingMode = 3;
}

// The player's services over a headless OpenGL device in batch mode, in each forced threading
// mode.
class PlayerGraphicsServicesTest : public testing::TestWithParam<int>
{
  protected:
    void SetUp() override
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        g_ForcedGfxThreadingMode = GetParam();
        // The screenshot writer stores its file through the file system, as in the player.
        FileSystem::Start();
        InstallPlayerGraphicsServices();
        s_Written.clear();
    }
    void TearDown() override
    {
        FinishAllCaptureScreenshot();
        SetScreenshotImageWriter(nullptr);
        SetScreenshotScene(nullptr);
        GetPlayerGfxDevice().Destroy();
        DestroyMainContextGL();
        if (IsMasterGraphicsContextValid())
            CleanupMasterContext();
        ReleasePlayerServices();
        SetGfxThreadingMode(kGfxThreadingModeDirect);
        FileSystem::Shutdown();
    }
};

// Width and height from a PNG file's header; false when it is no PNG file.
bool ReadPNGSize(const char* path, UInt32& width, UInt32& height)
{
    unsigned char header[24] = {};
    FILE* file = fopen(path, "rb");
    if (!file)
        return false;
    const size_t got = fread(header, 1, sizeof(header), file);
    fclose(file);
    if (got != sizeof(header) || memcmp(header, "\x89PNG\r\n\x1a\n", 8) != 0)
        return false;
    width = (UInt32)header[16] << 24 | header[17] << 16 | header[18] << 8 | header[19];
    height = (UInt32)header[20] << 24 | header[21] << 16 | header[22] << 8 | header[23];
    return true;
}

void FramesAndScreenshotsComeFromTheOpenGLDevice()
{
    PlayerGfxDevice& device = GetPlayerGfxDevice();
    EXPECT_FALSE(device.IsCreated());
    ASSERT_TRUE(device.Initialize(true));
    ASSERT_TRUE(device.IsCreated());
    EXPECT_STREQ("", device.CheckGPUSupported());
    GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(&GetGfxDevice());
    EXPECT_EQ(g_ForcedGfxThreadingMode != kGfxThreadingModeDirect, client != nullptr);
    EXPECT_NE(nullptr, dynamic_cast<GfxDeviceGL*>(&GetRealGfxDevice()));
    EXPECT_EQ(kGfxRendererOpenGL, GetRealGfxDevice().GetRenderer());

    PlayerDisplay& display = GetPlayerDisplay();
    ASSERT_TRUE(display.HasScreenManager());
    ASSERT_TRUE(display.SwitchToBatchmode());
    EXPECT_EQ(640, display.GetWidth());
    EXPECT_EQ(480, display.GetHeight());

    // The installed scene and writer: the whole window as a PNG file.
    const std::string folder = MakeTemporaryFolder("orvex-screenshot");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/window.png";
    device.BeginFrame();
    QueueScreenshot(path, 1);
    UpdateCaptureScreenshot();
    FinishAllCaptureScreenshot();
    device.EndFrame();
    UInt32 width = 0, height = 0;
    EXPECT_TRUE(ReadPNGSize(path.c_str(), width, height));
    EXPECT_EQ(640u, width);
    EXPECT_EQ(480u, height);
    RemoveTemporaryFolder(folder);

    SquareWindow window;
    SetScreenshotScene(&window);
    SetScreenshotImageWriter(KeepImage);
    device.BeginFrame();
    EXPECT_TRUE(device.IsInsideFrame());
    GetGfxDevice().SetViewport(RectT<int>(0, 0, 64, 64));
    GetGfxDevice().Clear(7, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 0);
    QueueScreenshot("frame.png", 1);
    UpdateCaptureScreenshot();
    FinishAllCaptureScreenshot();
    device.EndFrame();
    device.PresentFrame(false);
    EXPECT_FALSE(device.IsInsideFrame());

    ASSERT_EQ(64u * 64u * 4u, s_Written.size());
    int wrong = 0;
    for (size_t i = 0; i < s_Written.size(); i += 4)
        wrong += s_Written[i] != 64 || s_Written[i + 1] != 128 || s_Written[i + 2] != 191 ||
                 s_Written[i + 3] != 255;
    EXPECT_EQ(0, wrong);

    device.Destroy();
    EXPECT_FALSE(device.IsCreated());
}

// In a process of its own: the process's EGL display is chosen once, and render threads do not
// survive the forks of later tests.
TEST_P(PlayerGraphicsServicesTest, FramesAndScreenshotsComeFromTheOpenGLDevice)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FramesAndScreenshotsComeFromTheOpenGLDevice();
            fflush(nullptr);
            _exit(testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

// The shader runtime's start-up calls, the device's lookups and variant slots and the recreation's
// pass-context steps come with the player's graphics.
TEST_P(PlayerGraphicsServicesTest, ShaderRuntimeStartsWithThePlayer)
{
    EXPECT_EQ(&Glintwork::InitGlintwork, GetPlayerShaderServices().initGlintwork);
    EXPECT_EQ(&Glintwork::UpdateGlobalShaderProperties,
              GetPlayerShaderServices().updateGlobalShaderProperties);
    const GfxDeviceServiceHooks& services = GetGfxDeviceServiceHooks();
    EXPECT_NE(nullptr, services.getFloat);
    EXPECT_NE(nullptr, services.getTexEnv);
    EXPECT_NE(nullptr, services.prepareTexEnvData);
    EXPECT_EQ(&Glintwork::GetSubProgramGpuProgram, services.getSubProgramGpuProgram);
    EXPECT_EQ(&Glintwork::GetSubProgramParams, services.getSubProgramParams);
    EXPECT_EQ(&Glintwork::DeleteSubProgram, services.destroySubProgram);
    const GfxDeviceRecreationHooks& recreation = GetGfxDeviceRecreationHooks();
    EXPECT_EQ(&Glintwork::ShaderPassContextStaticInitialize, recreation.shaderPassContextStaticInitialize);
    EXPECT_EQ(&Glintwork::ShaderPassContextStaticDestroy, recreation.shaderPassContextStaticDestroy);
    EXPECT_EQ(&Glintwork::CollectGlobalTextures, recreation.collectGlobalTextures);
    EXPECT_EQ(&Glintwork::SetGlobalTexture, recreation.setGlobalTexture);
    EXPECT_EQ(&ComputeBuffer::UnloadAllFromGfxDevice, recreation.unloadAllComputeBuffers);
    EXPECT_EQ(&ComputeBuffer::ReloadAllToGfxDevice, recreation.reloadAllComputeBuffers);
    EXPECT_EQ(&DestroyComputeShaderRuntimeData, recreation.destroyComputeShaderData);
    EXPECT_EQ(&CreateComputeShaderRuntimeData, recreation.createComputeShaderData);
}

INSTANTIATE_TEST_SUITE_P(ThreadingModes, PlayerGraphicsServicesTest,
                         testing::Values((int)kGfxThreadingModeDirect, (int)kGfxThreadingModeNonThreaded,
                                         (int)kGfxThreadingModeThreaded));

// The player's loop over a headless OpenGL device, with a time manager over a clock the test
// moves.
class PlayerFrameTimeTest : public TimeManagerFixture
{
  protected:
    void SetUp() override
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        g_ForcedGfxThreadingMode = kGfxThreadingModeDirect;
        TimeManagerFixture::SetUp();
        InstallPlayerGraphicsServices();
    }
    void TearDown() override
    {
        ReleasePlayerServices();
        TimeManagerFixture::TearDown();
    }
};

// The shaders read the time of the frame a camera draws: two frames 16 ms apart read "_Time" 16 ms
// apart, at the time manager's time since the level was loaded.
void ShaderTimeFollowsTheFrames(double& now, TimeManager& time)
{
    PlayerGfxDevice& device = GetPlayerGfxDevice();
    ASSERT_TRUE(device.Initialize(true));
    Glintwork::ShaderPassContextStaticInitialize();
    // The player makes the render manager with the graphics settings' class; the camera joins it.
    if (GetRenderManagerPtr() == nullptr)
        RenderManager::InitializeClass();
    CreateGameObject("Camera", "Transform", "Camera", nullptr);
    Glintwork::FastPropertyName timeName, deltaName;
    timeName.Init("_Time");
    deltaName.Init("orvex_DeltaTime");
    float times[3] = {};
    for (float& t : times)
    {
        now += 0.016;
        PlayerLoop(false, true, nullptr); // the first frame after the reset does not advance
        Glintwork::PropertyLocation location;
        t = Glintwork::shaderprops::GetVector(nullptr, *Glintwork::g_SharedPassContext, timeName, location)
                ->y;
    }
    EXPECT_NEAR(0.016f, times[2] - times[1], 1e-5f);
    EXPECT_FLOAT_EQ((float)time.GetTimeSinceLevelLoad(), times[2]);
    Glintwork::PropertyLocation location;
    EXPECT_NEAR(
        0.016f,
        Glintwork::shaderprops::GetVector(nullptr, *Glintwork::g_SharedPassContext, deltaName, location)->x,
        1e-5f);
    device.Destroy();
}

// In a process of its own, as the other tests on the player's device.
TEST_F(PlayerFrameTimeTest, ShaderTimeFollowsTheFrames)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ShaderTimeFollowsTheFrames(s_Now, *m_Time);
            fflush(nullptr);
            _exit(testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

// The engine's clean-up, without a device: the installed display frees the cursors and the screen
// manager after the device, so nothing of either is left.
class PlayerEngineCleanupTest : public RegisteredClassesTest
{
  protected:
    void TearDown() override
    {
        SetScreenshotImageWriter(nullptr);
        SetScreenshotScene(nullptr);
        SetPlayerGfxDevice(nullptr);
        SetPlayerDisplay(nullptr);
        ReleaseScreenManager();
        SetScreenManagerCreator(nullptr);
        Cursors::CleanupCursors();
        RegisteredClassesTest::TearDown();
    }
};

TEST_F(PlayerEngineCleanupTest, LeavesNoCursorAndNoScreenManager)
{
    InstallPlayerGraphicsServices();
    ASSERT_NE(nullptr, GetScreenManagerPtr());
    GetPlayerDisplay().InitializeCursors(nullptr, 3.0f, 4.0f);
    ASSERT_NE(nullptr, Cursors::GetHardwareCursor()); // the arrow

    CleanupEngine();
    EXPECT_EQ(nullptr, GetScreenManagerPtr());
    // A new, empty cursor manager answers: the old one with its default cursor is gone.
    EXPECT_EQ(nullptr, Cursors::GetHardwareCursor());
}

// The graphics start warms up the preloaded variant collections of the graphics settings, and
// without settings does nothing.
TEST_F(PlayerEngineCleanupTest, TheGraphicsStartWarmsUpThePreloadedCollections)
{
    InstallPlayerGraphicsServices();
    ASSERT_NE(nullptr, GetPlayerShaderServices().warmupPreloadedShaders);
    GetPlayerShaderServices().warmupPreloadedShaders();
    GraphicsSettings& settings =
        *static_cast<GraphicsSettings*>(ProduceNew(GraphicsSettings::GetClassIDStatic()));
    ShaderVariantCollection& collection =
        *static_cast<ShaderVariantCollection*>(ProduceNew(ShaderVariantCollection::GetClassIDStatic()));
    settings.m_PreloadedShaders = {PPtr<ShaderVariantCollection>(&collection)};
    SetManagerPtrInContext(ManagerContext::kGraphicsSettings, &settings);
    GetPlayerShaderServices().warmupPreloadedShaders();
    EXPECT_TRUE(collection.IsWarmedUp());
}

// The display reports the loaded level's vertical sync, a finished level load applies the level
// and the resolution dialog offers the levels with the current one selected.
TEST_F(PlayerEngineCleanupTest, TheLoadedQualitySettingsReachTheDisplayTheLoaderAndTheDialog)
{
    InstallPlayerGraphicsServices();
    EXPECT_FALSE(GetPlayerDisplay().HasQualitySettings());
    EXPECT_NE(nullptr, GetLevelCompletionHooks().applyQualitySettings);
    EXPECT_NE(nullptr, GetQualitySettingsServices().getPreferenceInt);
    QualitySettings& quality = *static_cast<QualitySettings*>(ProduceNew(QualitySettings::GetClassIDStatic()));
    quality.Reset();
    quality.GetLevelsForEditing()[5].vSyncCount = 2;
    SetManagerPtrInContext(ManagerContext::kQualitySettings, &quality);
    EXPECT_TRUE(GetPlayerDisplay().HasQualitySettings());
    EXPECT_EQ(2, GetPlayerDisplay().GetVSyncCount());
    FillScreenSelectorSettingsFromPlayerSettings();
    EXPECT_EQ(quality.GetQualitySettingsNames(), GetScreenSelectorSettings().qualityLevelNames);
    EXPECT_EQ(5, GetScreenSelectorSettings().currentQualityLevel);
    GetScreenSelectorSettings() = ScreenSelectorSettings();
    GetLevelCompletionHooks() = LevelCompletionHooks();
    GetQualitySettingsServices() = QualitySettingsServices();
}

// The screen manager's blit material comes from the material class, the orientations from the
// loaded player settings, and the OpenGL device's presents go through the blit.
class PlayerScreenServicesTest : public PlayerEngineCleanupTest
{
  protected:
    void RecordExtraClasses() override { g_RegisterClassPlayerSettings = RegisterClass_PlayerSettingsCallbacks; }
};

TEST_F(PlayerScreenServicesTest, TheScreenManagerReachesTheMaterialsAndThePlayerSettings)
{
    InstallPlayerGraphicsServices();
    Orvex::Material::InitializeClass(); // the engine's start runs every class's initialisation
    const ScreenManagerServices& services = GetScreenManagerServices();
    EXPECT_NE(nullptr, services.createBlitMaterial);
    EXPECT_NE(nullptr, services.setBlitPass);
    PlayerSettings& settings = *static_cast<PlayerSettings*>(ProduceNew(PlayerSettings::GetClassIDStatic()));
    settings.SetAutoRotationAllowed(2, true);
    for (int orientation : {0, 1, 3})
        settings.SetAutoRotationAllowed(orientation, false);
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, &settings);
    GetScreenManager().EnableOrientationsFromPlayerSettings();
    EXPECT_EQ(kAutorotateToLandscapeRight, GetScreenManager().GetEnabledOrientations());
    const bool blits = gGraphicsCaps.presentsThroughBlit;
    gGraphicsCaps.presentsThroughBlit = true;
    EXPECT_TRUE(GetPlayerGfxDevice().BlitOnPresent());
    gGraphicsCaps.presentsThroughBlit = blits;
    GetScreenManagerServices().getAutoRotationAllowed = nullptr;
}
} // namespace
