/*
 * Takes graphics device setup from command line to finished device: options pass through SetupArgv
 * and ParseGfxDeviceArgs into process-wide forced settings, and InitializeGfxDevice turns those
 * into a direct GL device or a client in front of one. The tests then look at the device's type,
 * the reported threading mode, console text, pixels read back and the calls plug-ins receive. The
 * settings and the argument list outlive a test, so TearDown puts them back and a test that starts
 * twice must reset them itself.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceSetup.h"

#include "PlatformDependent/Linux/CGL/CGL.h"
#include "PlatformDependent/Linux/SystemInfo/SystemInfo.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Misc/Plugins.h"
#include "Runtime/Utilities/Argv.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"

#include <dlfcn.h>
#include <string>

namespace
{
class GfxDeviceSetupTest : public GLTestFixture
{
  protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        m_Argv = {"player"};
    }
    void TearDown() override
    {
        GLTestFixture::TearDown();
        g_ForcedGfxThreadingMode = 3;
        g_ForcedGfxRenderer = -1;
        systeminfo::OverrideProcessorCount(0);
        // Static storage, so the array given to SetupArgv stays valid after TearDown returns.
        static const char* kNone[] = {"player"};
        SetupArgv(1, kNone);
        SetGfxThreadingMode(kGfxThreadingModeDirect);
    }
    // Appends to m_Argv instead of replacing it, so a second call within a test needs m_Argv set
    // back to {"player"} first. It only parses; creating the device is left to the test.
    void Start(std::vector<const char*> options)
    {
        m_Argv.insert(m_Argv.end(), options.begin(), options.end());
        SetupArgv((int)m_Argv.size(), m_Argv.data());
        ParseGfxDeviceArgs();
    }
    // Clears the device's back buffer and reads one pixel.
    std::vector<unsigned char> ClearAndRead()
    {
        GfxDevice& device = GetGfxDevice();
        device.BeginFrame();
        device.SetViewport(RectT<int>(0, 0, 4, 4));
        device.Clear(7, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 0);
        device.EndFrame();
        // Sixteen pixels of four bytes, 64 bytes in all.
        std::vector<unsigned char> pixels(4 * 4 * 4, 0);
        // The capture precedes PresentFrame because a back buffer's contents are undefined after a
        // swap.
        EXPECT_TRUE(device.CaptureScreenshot(0, 0, 4, 4, pixels.data()));
        device.PresentFrame();
        return pixels;
    }

    std::vector<const char*> m_Argv;
};

TEST_F(GfxDeviceSetupTest, OptionsChooseTheMode)
{
    // The rows fix the precedence: direct beats threaded when both are given, option names ignore
    // case, and forcing threads works even on one processor. Without a threading option the forced
    // mode stays 3, and -batchmode gives an unthreaded client while a windowed start on four
    // processors gives a threaded one.
    struct Case
    {
        std::vector<const char*> options;
        int processors;
        int forcedMode;    // after parsing
        bool client;       // a client device results
        int threadingMode; // reported afterwards
    } cases[] = {
        {{"-batchmode"}, 8, 3, true, kGfxThreadingModeNonThreaded},
        {{"-batchmode", "-force-gfx-direct"}, 8, 0, false, kGfxThreadingModeDirect},
        {{"-batchmode", "-force-gfx-direct", "-force-gfx-mt"}, 8, 0, false, kGfxThreadingModeDirect},
        {{"-force-gfx-st"}, 8, 2, true, kGfxThreadingModeNonThreaded},
        {{"-automated", "-FORCE-GFX-ST"}, 1, 2, true, kGfxThreadingModeNonThreaded},
        {{"-force-gfx-mt"}, 1, 1, true, kGfxThreadingModeThreaded},
        {{"-window"}, 4, 3, true, kGfxThreadingModeThreaded},
    };
    for (const Case& c : cases)
    {
        // The previous row's arguments, forced mode and reported mode would otherwise carry over
        // into this one.
        m_Argv = {"player"};
        g_ForcedGfxThreadingMode = 3;
        SetGfxThreadingMode(kGfxThreadingModeDirect);
        systeminfo::OverrideProcessorCount(c.processors);
        Start(c.options);
        EXPECT_EQ(g_ForcedGfxThreadingMode, c.forcedMode);
        ConsoleCapture console;
        ASSERT_TRUE(InitializeGfxDevice());
        EXPECT_EQ(dynamic_cast<GfxDeviceClient*>(&GetGfxDevice()) != nullptr, c.client) << c.options.back();
        EXPECT_EQ(GetGfxThreadingMode(), c.threadingMode) << c.options.back();
        const bool threaded = c.threadingMode == kGfxThreadingModeThreaded;
        // For the direct rows the search is for threaded=0 and has to fail, as no client is
        // announced.
        EXPECT_EQ(console.Text().find(threaded ? "GfxDevice: creating device client; threaded=1\n"
                                               : "GfxDevice: creating device client; threaded=0\n") !=
                      std::string::npos,
                  c.client);
        EXPECT_EQ(GetUncheckedRealGfxDevice() != nullptr, true);
        DestroyGfxDevice();
        EXPECT_EQ(GetUncheckedRealGfxDevice(), nullptr);
    }
}

TEST_F(GfxDeviceSetupTest, DirectAndClientDevicesClearToIdenticalPixels)
{
    Start({"-batchmode", "-force-gfx-direct"});
    ASSERT_TRUE(InitializeGfxDevice());
    ASSERT_NE(dynamic_cast<GfxDeviceGL*>(&GetGfxDevice()), nullptr);
    const std::vector<unsigned char> direct = ClearAndRead();
    DestroyGfxDevice();

    // The direct start left 0 in the forced mode, and Start would append to the old arguments.
    g_ForcedGfxThreadingMode = 3;
    m_Argv = {"player"};
    Start({});
    ASSERT_TRUE(InitializeGfxDevice());
    GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(&GetGfxDevice());
    ASSERT_NE(client, nullptr);
    EXPECT_NE(dynamic_cast<GfxDeviceGL*>(client->GetRealDevice()), nullptr);
    EXPECT_EQ(ClearAndRead(), direct);
    // 0.25 * 255 is 63.75 and rounds to 64; 0.75 * 255 is 191.25 and rounds to 191.
    EXPECT_EQ(direct[0], 64);
    EXPECT_EQ(direct[2], 191);
}

TEST_F(GfxDeviceSetupTest, ForcingOpenGLPrintsTheRenderer)
{
    Start({"-batchmode", "-force-opengl"});
    EXPECT_EQ(g_ForcedGfxRenderer, 0);
    ConsoleCapture console;
    ASSERT_TRUE(InitializeGfxDevice());
    EXPECT_NE(console.Text().find("Forcing GfxDevice: 0\n"), std::string::npos);
    EXPECT_NE(dynamic_cast<GfxDeviceClient*>(&GetGfxDevice()), nullptr);
}

TEST_F(GfxDeviceSetupTest, AFailedContextSetUpFailsDeviceCreation)
{
    // With the fixture's context gone, device creation has to make one and so meets the injected
    // error.
    CleanupMasterContext();
    Start({"-batchmode"});
    ConsoleCapture console;
    CGLInjectNextCreateError(kCGLBadDisplay);
    EXPECT_FALSE(InitializeGfxDevice());
    EXPECT_FALSE(IsGfxDevice());
    EXPECT_NE(console.Text().find("Unable to create OpenGL context."), std::string::npos);
    EXPECT_NE(console.Text().find("invalid display\n"), std::string::npos);
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeDirect);
}

// What the plug-ins received: "device <type> <event>" and "render <id>", in order.
std::vector<std::string> s_PluginCalls;

TEST_F(GfxDeviceSetupTest, PluginsHearOfTheDeviceAndRenderAtItsMarkers)
{
    const OrvexPluginFunctions functions = {
        [](void* device, int type, int event)
        { s_PluginCalls.push_back("device " + std::to_string(type) + " " + std::to_string(event)); },
        [](int eventID) { s_PluginCalls.push_back("render " + std::to_string(eventID)); }, nullptr};
    // The list lives at file scope, where callbacks without captures can reach it, so it also
    // survives between tests.
    s_PluginCalls.clear();
    OrvexPluginRegistry::StaticInitialize(); // as start-up makes it
    // Real handles, as the registry closes them when unloading.
    RegisterPlugin(dlopen(nullptr, RTLD_NOW), functions);
    // No device exists yet, so registering alone tells the plug-in nothing.
    EXPECT_TRUE(s_PluginCalls.empty());

    Start({"-batchmode", "-force-gfx-direct"});
    ASSERT_TRUE(InitializeGfxDevice());
    EXPECT_EQ(std::vector<std::string>({"device 0 0"}), s_PluginCalls);
    GetGfxDevice().InsertCustomMarker(5);
    RegisterPlugin(dlopen("libm.so.6", RTLD_NOW), functions); // told at once
    DestroyGfxDevice();
    // The first plug-in hears of the creation and the marker; the second, registered after the
    // marker, hears only of the existing device. Destruction then reaches both, giving the two
    // closing "device 0 1" entries.
    EXPECT_EQ(std::vector<std::string>({"device 0 0", "render 5", "device 0 0", "device 0 1", "device 0 1"}),
              s_PluginCalls);
    UnloadAllPlugins();
}
} // namespace
