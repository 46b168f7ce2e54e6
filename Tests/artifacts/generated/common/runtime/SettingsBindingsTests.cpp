/*
 * Runs managed samples against native settings managers and checks both the text they return and
 * the native state they leave behind. The fixture creates the settings objects, a recording device
 * and a screen manager, publishes the settings through the manager context, and loads the managed
 * side last. Most tests then call a static method of the managed class SettingsSamples through
 * Sample, compare its text in one go, and read the native objects to see that the values really
 * arrived there. The last test calls no sample and instead checks the order of the registered
 * internal calls. The managers, the context slots and the device are process-wide, so SetUp and
 * TearDown must stay in step.
 */
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Tests/Runtime/Camera/LightProbeTestData.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// A screen that switches at once, as a platform's does.
class SwitchingScreenManager : public ScreenManager
{
  public:
    // The new size and mode are in force when the call returns, so a test can read IsFullScreen
    // straight after switching. The refresh rate is ignored and the switch always reports success.
    bool SetResolutionImmediate(int width, int height, bool fullscreen, int) override
    {
        m_Width = width;
        m_Height = height;
        m_IsFullscreen = fullscreen;
        return true;
    }
};

// The scene's render and lightmap settings, the quality levels, a device and the base screen
// manager, as the player has them when scripts run.
class SettingsBindingsTest : public ScriptingRuntimeTest
{
  protected:
    void SetUp() override
    {
        // The lightmaps are real textures.
        InstallTexture2DClass();
        // The device, the pass context and the managers are all in place before LoadedMonoManager
        // runs at the end, so managed code finds them from its first call.
        ScriptingRuntimeTest::SetUp();
        SetGfxDevice(ORVEX_NEW(RecordingGfxDevice, kMemGfxDevice)());
        Glintwork::ShaderPassContextStaticInitialize();
        m_Render = static_cast<RenderSettings*>(ProduceNew(RenderSettings::GetClassIDStatic()));
        m_Render->Reset();
        SetManagerPtrInContext(ManagerContext::kRenderSettings, m_Render);
        m_Lightmaps = static_cast<LightmapSettings*>(ProduceNew(LightmapSettings::GetClassIDStatic()));
        m_Lightmaps->Reset();
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, m_Lightmaps);
        m_Quality = static_cast<QualitySettings*>(ProduceNew(QualitySettings::GetClassIDStatic()));
        m_Quality->Reset();
        SetManagerPtrInContext(ManagerContext::kQualitySettings, m_Quality);
        // A screen manager left over from an earlier test would stop the setup here, which is why
        // TearDown has to release it.
        ASSERT_EQ(nullptr, GetScreenManagerPtr());
        // The creator is set only around InitScreenManager and cleared at once, so a later
        // initialisation in the same process does not get this fixture's class.
        SetScreenManagerCreator([]() -> ScreenManager* { return new SwitchingScreenManager; });
        InitScreenManager();
        SetScreenManagerCreator(nullptr);
        LoadedMonoManager();
    }
    // The device is destroyed last, so it still exists while the base teardown and the shader pass
    // context are undone.
    void TearDown() override
    {
        ReleaseScreenManager();
        ScriptingRuntimeTest::TearDown();
        Glintwork::ShaderPassContextStaticDestroy();
        DestroyGfxDevice();
    }
    // Arguments follow Mono's invoke convention: a value type is passed as the address of its
    // value, as in {&width, &height}, and an object reference is passed directly, as in {first,
    // second}.
    static std::string Sample(const char* method, std::vector<void*> arguments = {})
    {
        return CallStaticForString("SettingsSamples", method, std::move(arguments));
    }
    // The name is what identifies the texture in a sample's text, for example First/Second for a
    // record holding both textures.
    static MonoObject* NamedTexture(const char* name)
    {
        Texture2D* texture = static_cast<Texture2D*>(ProduceNew(Texture2D::GetClassIDStatic()));
        texture->SetName(name);
        return Scripting::ScriptingWrapperFor(texture);
    }

    RenderSettings* m_Render = nullptr;
    LightmapSettings* m_Lightmaps = nullptr;
    QualitySettings* m_Quality = nullptr;
};

TEST_F(SettingsBindingsTest, RenderSettingsReadTheSceneAndSetThroughItsSetters)
{
    const std::string expected = std::string() +
                                 // The old single colour is the equator colour; the sky stays.
                                 "ambientLight = red: 1 0 0 1 sky kept True\n" +
                                 "fog: True ExponentialSquared 0.25 0.5 0.75 1 3 30\n" +
                                 "ambientProbe: 0.5 -2 0\n" +
                                 // The bounces are kept to 1..4 by the settings.
                                 "mode bounces halo: Flat 4 0.125\n" + "skybox customReflection: True True\n" +
                                 "GetRenderSettings: RenderSettings\n" + "Reset: False Skybox\n";
    EXPECT_EQ(expected, Sample("RenderTable"));
}

TEST_F(SettingsBindingsTest, TheAmbientProbeIsSetAsBothTheLinearAndTheGammaProbe)
{
    Sample("SetAmbientProbe");
    EXPECT_EQ(0.5f, m_Render->GetAmbientProbe().sh[0]);
    // A probe holds 27 floats, nine for each of three channels, so elements 0 and 26 are the two
    // ends of the array. The memcmp below then compares all 108 bytes.
    EXPECT_EQ(-2.0f, m_Render->GetAmbientProbe().sh[26]);
    EXPECT_EQ(0, memcmp(&m_Render->GetAmbientProbe(), &m_Render->GetAmbientProbeInGamma(), sizeof(SphericalHarmonicsL2)));
}

TEST_F(SettingsBindingsTest, WithoutSceneRenderSettingsTheCallsRaiseInsteadOfCrashing)
{
    // Only the context slot is emptied. The settings object itself still exists, so the calls must
    // notice the missing manager and raise.
    SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
    EXPECT_EQ("System.NullReferenceException \"\" System.NullReferenceException \"\"", Sample("WithoutRenderSettings"));
}

TEST_F(SettingsBindingsTest, QualityCallsReadTheLevelInForceAndSetThroughTheManager)
{
    // Six names mean levels 0 to 5. Three steps down from level 2 would reach -1 and stop at 0,
    // and a step up from 5 stays at 5. Of the two frame counts, 25 becomes 10 and -7 becomes -1.
    const std::string expected = std::string() + "names: 6 Fastest Fantastic\n" + "SetQualityLevel(2): 2 2\n" +
                                 // SetCurrentIndex keeps the index in range at both ends.
                                 "DecreaseLevel x3: 0\n" + "IncreaseLevel at last: 5\n" +
                                 "level fields: 3 0.3 1.5 TwoBones\n" +
                                 // The device's own, clamped to -1..10.
                                 "maxQueuedFrames 25 -7: 10 -1\n" + "colour spaces: Gamma Gamma\n";
    EXPECT_EQ(expected, Sample("QualityTable"));
    EXPECT_EQ(5, m_Quality->GetCurrentIndex());
    EXPECT_EQ(3, m_Quality->GetCurrent().pixelLightCount);
    // The last value the sample set stays on the device, so the clamped -1 is still there.
    EXPECT_EQ(-1, GetGfxDevice().GetMaxBufferedFrames());
}

TEST_F(SettingsBindingsTest, LightmapsCrossAsManagedRecordsAndANullElementKeepsTheList)
{
    MonoObject* first = NamedTexture("First");
    MonoObject* second = NamedTexture("Second");
    const std::string expected =
        std::string() + "lightmaps: 2 First/Second Second/-\n" + "same wrapper: True\n" +
        "null at 2: System.NullReferenceException \"Element 2 is null\" 2 First/Second Second/-\n" +
        "lightmaps = null: 0\n" + "mode 3: System.ArgumentException \"Invalid value for lightmaps mode\"\n" +
        "mode -1: System.ArgumentException \"Invalid value for lightmaps mode\"\n" +
        "legacy 4: System.ArgumentException \"Invalid value for lightmaps mode\"\n" +
        // The legacy mode reads back while the scene uses the legacy workflow.
        "modes: SeparateDirectional 3\n";
    // The refused list with a null element still reads back as the two earlier records, which
    // shows that the setter raises before it replaces anything.
    EXPECT_EQ(expected, Sample("LightmapTable", {first, second}));
    EXPECT_EQ(3, m_Lightmaps->m_LightmapsModeLegacy);
    // The stored legacy mode was 3 just above, yet in this workflow a script reads 0: the getter
    // depends on the workflow as well as on the field.
    m_Lightmaps->SetGIWorkflowMode(0);
    EXPECT_EQ("0", Sample("LegacyMode"));
}

TEST_F(SettingsBindingsTest, TheInterpolatedProbeIsLeftAloneWithoutAnAssetAndBakedProbesKeepTheirCount)
{
    // This call has to come before SetLightProbes, as it checks the case without an asset. The
    // same sample then runs again with one.
    EXPECT_EQ("interpolated: 7\n", Sample("ProbeTable", {nullptr}));

    LightProbes& probes = *static_cast<LightProbes*>(ProduceNew(LightProbes::GetClassIDStatic()));
    LightProbeTestData::Fill(probes);
    // From here on the interpolated value is the mean of the corners, (1 + 2 + 3 + 4) / 4 = 2.5.
    m_Lightmaps->SetLightProbes(&probes);
    // The centre of the inner cell weighs the four corners' probes (1 to 4) equally.
    const std::string expected =
        std::string() + "interpolated: 2.5\n" + "count cells: 4 5 4 1\n" +
        "too few: System.ArgumentException \"Coefficients array must have the same amount of elements as the probe "
        "count.\"\n" +
        "null: System.ArgumentException \"Coefficients array must have the same amount of elements as the probe "
        "count.\"\n" +
        "baked: 4 0.25\n";
    EXPECT_EQ(expected, Sample("ProbeTable", {nullptr}));
    // Index 9 + 3 is the fourth coefficient of the second channel, taken from the second probe. It
    // shows that the baked array reached the asset itself.
    EXPECT_EQ(0.25f, probes.GetBakedCoefficients()[1].sh[9 + 3]);
}

// Points inside the left plane satisfy x + 1 >= 0, which gives a normal x of 1 and a distance of
// 1. The -1 is the normal z of the far plane.
TEST_F(SettingsBindingsTest, FrustumPlanesNeedSixAndTestBoxes)
{
    // The identity's left plane is x >= -1; its far plane faces -z.
    const std::string expected = std::string() + "planes: 6 1 1 -1\n" + "TestPlanesAABB: True False\n" +
                                 "five planes: System.ArgumentException \"The planes array must hold six planes\" 42\n";
    EXPECT_EQ(expected, Sample("GeometryTable"));
}

TEST_F(SettingsBindingsTest, TheScreenRequestsOnlyChangesAndKeepsOrientationBits)
{
    ScreenManager& screen = GetScreenManager();
    screen.SetupScreenManagerEditor(320, 200);
    EXPECT_EQ("size: 320x200 320 0 False\n"
              "autorotate: False False True False\n"
              "orientation timeout: Portrait -1\n",
              Sample("ScreenTable"));
    // The orientation in force stays until the platform turns the screen.
    EXPECT_EQ(kLandscapeRight, screen.GetRequestedOrientation());

    // Only a change is requested.
    bool value = false;
    // A value of -1 means that no full-screen change is pending. The screen is already windowed,
    // so asking for false records nothing.
    Sample("SetFullScreen", {&value});
    EXPECT_EQ(-1, screen.GetRequestedFullscreen());
    // This changes the state directly and leaves no request, so asking for true next is again no
    // change. Asking for false after that is one, and is recorded as 0.
    screen.SetIsFullScreenImmediate(true);
    ASSERT_TRUE(screen.IsFullScreen());
    value = true;
    Sample("SetFullScreen", {&value});
    EXPECT_EQ(-1, screen.GetRequestedFullscreen());
    value = false;
    Sample("SetFullScreen", {&value});
    EXPECT_EQ(0, screen.GetRequestedFullscreen());

    int width = 1024, height = 768;
    // The resolution request also carries a mode, so the pending full-screen value goes from 0 to
    // 1.
    Sample("SetResolution", {&width, &height});
    EXPECT_EQ(1024, screen.GetRequestedWidth());
    EXPECT_EQ(768, screen.GetRequestedHeight());
    EXPECT_EQ(1, screen.GetRequestedFullscreen());
    EXPECT_EQ(75, screen.GetRequestedRefreshRate());
}

// The first registration of first, and the names registered from there on.
std::vector<std::string> SettingsRegisteredFrom(const std::string& first, size_t count)
{
    std::vector<std::string> names;
    for (const RegisteredInternalCall& call : GetRegisteredInternalCalls())
    {
        // While the list is empty, calls are skipped until first is met. After that the condition
        // fails at once and each call is taken whatever its name. An unknown first gives an empty
        // list, and a table that ends early gives fewer than count names.
        if (names.empty() && call.name != first)
            continue;
        names.push_back(call.name);
        if (names.size() == count)
            break;
    }
    return names;
}

TEST_F(SettingsBindingsTest, TheSettingsCallsRegisterInOrderBeforeTheMeshRenderers)
{
    const std::vector<std::string> settings = SettingsRegisteredFrom("OrvexEngine.RenderSettings::get_fog", 129);
    // The indices below go up to 128, so a shorter list must end the test here before any of them
    // is read.
    ASSERT_EQ(129u, settings.size());
    // Checking names at the block borders is enough to notice a change in the number of calls: one
    // call added before index 43 moves each later name by one.
    EXPECT_EQ("OrvexEngine.RenderSettings::GetRenderSettings", settings[43]);
    EXPECT_EQ("OrvexEngine.QualitySettings::get_names", settings[44]);
    EXPECT_EQ("OrvexEngine.QualitySettings::set_maxRealtimeReflectionBounces", settings[90]);
    EXPECT_EQ("OrvexEngine.LightProbes::INTERNAL_CALL_GetInterpolatedProbe", settings[91]);
    EXPECT_EQ("OrvexEngine.LightmapSettings::get_lightmaps", settings[97]);
    EXPECT_EQ("OrvexEngine.GeometryUtility::INTERNAL_CALL_Internal_ExtractPlanes", settings[106]);
    EXPECT_EQ("OrvexEngine.Screen::get_resolutions", settings[108]);
    EXPECT_EQ("OrvexEngine.Screen::set_sleepTimeout", settings[127]);
    EXPECT_EQ("OrvexEngine.MeshRenderer::get_additionalVertexStreams", settings[128]);
}
} // namespace
