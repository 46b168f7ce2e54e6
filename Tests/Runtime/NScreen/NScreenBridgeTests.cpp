#include "Runtime/NScreen/NScreenBridge.h"

#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Input/TouchPhaseEmulation.h"
#include "Runtime/Modules/ModuleManager.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/NScreen/NScreenModule.h"
#include "Runtime/UI/UIModule.h"
#include "Runtime/NScreen/NScreenSharedMem.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/PlatformDependent/Common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/Input/InputManagerTestFixture.h"
#include "Tests/Runtime/Graphics/ModeTakingScreenManager.h"

#include <cfloat>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// As the player does before anything loads the module manager.
const bool s_NScreenInstalled = (InstallUIModule(), InstallModule_NScreen(), true);

// The host's side: it creates the block (mode 0600), sizes it and makes the lock.
class FixtureHost
{
  public:
    explicit FixtureHost(int n)
        : m_Block(kNScreenPictureSize, true, "OrvexRemoteGameNScreen" + std::to_string(n))
    {
        m_Ready = m_Block.Init();
    }
    bool Ready() const { return m_Ready; }
    void Set(int offset, SInt32 value) { m_Block.Write(offset, value); }
    SInt32 Get(int offset) const { return m_Block.Read(offset); }
    void Keys(std::initializer_list<std::pair<int, int>> events) // code, type
    {
        int i = 0;
        for (const auto& e : events)
        {
            Set(kNScreenKeyCodes + i * 4, e.first);
            Set(kNScreenKeyEventTypes + i * 4, e.second);
            ++i;
        }
        Set(kNScreenKeyEventCount, i);
    }
    UInt8* Picture() const { return m_Block.GetPicture(); }

  private:
    NScreenSharedMem m_Block;
    bool m_Ready = false;
};

// Reads back pixels with a zero fourth byte, so the forced alpha shows.
class CapturingDevice : public RecordingGfxDevice
{
  public:
    int captures = 0;
    int capturedWidth = 0, capturedHeight = 0;
    bool CaptureScreenshot(int, int, int width, int height, unsigned char* rgba) override
    {
        ++captures;
        capturedWidth = width;
        capturedHeight = height;
        memset(rgba, 7, (size_t)width * height * 4);
        for (int i = 0; i < width * height; ++i)
            rgba[i * 4 + 3] = 0;
        return true;
    }
};

int UniqueClient()
{
    return 100000 + (int)(getpid() % 800000);
}

class NScreenBridgeTest : public InputManagerTest
{
  protected:
    void SetUp() override
    {
        InputManagerTest::SetUp();
        InitModeTakingScreenManager();
        GetScreenManager().SetResolutionImmediate(64, 48, false, 0);
        InitGUIEventManager();
        ResetSimulatedMouseState();
        m_MaxTextureSize = gGraphicsCaps.maxTextureSize;
        gGraphicsCaps.maxTextureSize = 2048;
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        gGraphicsCaps.maxTextureSize = m_MaxTextureSize;
        CleanupGUIEventManager();
        ReleaseScreenManager();
        InputManagerTest::TearDown();
    }
    std::vector<InputEvent> TakeGUIEvents()
    {
        std::vector<InputEvent> events;
        InputEvent event;
        while (GetGUIEventManager()->PopEvent(event))
            events.push_back(event);
        return events;
    }

    CapturingDevice m_Device;
    int m_MaxTextureSize = 0;
};

TEST_F(NScreenBridgeTest, KeysPictureAndMouseFromTheHost)
{
    FixtureHost host(7);
    ASSERT_TRUE(host.Ready());
    host.Set(kNScreenWidth, 64);
    host.Set(kNScreenHeight, 48);
    host.Set(kNScreenMouseButtonState, 2);
    host.Set(kNScreenMouseX, 10);
    host.Set(kNScreenMouseY, 10);
    host.Keys({{97, 4}, {97, 5}, {32, 4}});
    NScreenBridge bridge(kMemBaseObject, kObjectCreationNormal);
    ASSERT_TRUE(bridge.InitClient(7));
    bridge.Update();

    EXPECT_TRUE(Input().GetKeyDown(97));
    EXPECT_TRUE(Input().GetKeyUp(97));
    EXPECT_TRUE(Input().GetKey(32));
    EXPECT_FALSE(Input().GetKeyUp(32));
    EXPECT_EQ(host.Get(kNScreenKeyEventCount), 0);
    ASSERT_EQ(m_Device.captures, 1);
    for (int i = 0; i < 64 * 48; ++i)
        ASSERT_EQ(host.Picture()[i * 4 + 3], 255) << "pixel " << i;
    EXPECT_EQ(host.Picture()[64 * 48 * 4 + 3], 0) << "nothing past the window";
    TakeGUIEvents();

    // The remote mouse moves from (10, 10) to (15, 12).
    Frame();
    host.Set(kNScreenMouseX, 15);
    host.Set(kNScreenMouseY, 12);
    bridge.Update();
    EXPECT_FLOAT_EQ(Input().GetMouseDelta()[0], 5.0f);
    EXPECT_FLOAT_EQ(Input().GetMouseDelta()[1], 2.0f);
    std::vector<InputEvent> events = TakeGUIEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, (unsigned)InputEvent::kMouseMove);
    EXPECT_FLOAT_EQ(events[0].mousePosition.y, 48.0f - 12.0f);

    // Button 0 pressed, then released: down, up, and an up far away.
    host.Set(kNScreenMouseButton, 0);
    host.Set(kNScreenMouseButtonState, 0);
    bridge.Update();
    Frame();
    host.Set(kNScreenMouseButtonState, 1);
    bridge.Update();
    events = TakeGUIEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, (unsigned)InputEvent::kMouseDown);
    EXPECT_EQ(events[1].type, (unsigned)InputEvent::kMouseUp);
    EXPECT_EQ(events[2].type, (unsigned)InputEvent::kMouseUp);
    EXPECT_EQ(events[2].mousePosition.x, FLT_MAX);
    EXPECT_EQ(events[2].mousePosition.y, FLT_MAX);
}

TEST_F(NScreenBridgeTest, ADifferentSizeSwitchesTheWindowInsteadOfCapturing)
{
    const int n = UniqueClient();
    FixtureHost host(n);
    ASSERT_TRUE(host.Ready());
    host.Set(kNScreenWidth, 80);
    host.Set(kNScreenHeight, 60);
    NScreenBridge bridge(kMemBaseObject, kObjectCreationNormal);
    ASSERT_TRUE(bridge.InitClient(n));
    bridge.Update();
    EXPECT_EQ(GetScreenManager().GetWidth(), 80);
    EXPECT_EQ(GetScreenManager().GetHeight(), 60);
    EXPECT_EQ(m_Device.captures, 0);
    bridge.Update();
    EXPECT_EQ(m_Device.captures, 1);
}

TEST_F(NScreenBridgeTest, AHostileHeaderSteersNothingOutOfRange)
{
    const int n = UniqueClient();
    FixtureHost host(n);
    ASSERT_TRUE(host.Ready());
    host.Set(kNScreenWidth, 4000);
    host.Set(kNScreenHeight, 4000);
    host.Set(kNScreenMouseButton, 300);
    host.Set(kNScreenMouseButtonState, 0);
    for (int i = 0; i < kNScreenMaxKeyEvents; ++i)
    {
        host.Set(kNScreenKeyCodes + i * 4, i == 0 ? 10000 : -5);
        host.Set(kNScreenKeyEventTypes + i * 4, 4);
    }
    host.Set(kNScreenKeyEventCount, 1 << 30);
    NScreenBridge bridge(kMemBaseObject, kObjectCreationNormal);
    ASSERT_TRUE(bridge.InitClient(n));
    bridge.Update();
    EXPECT_EQ(GetScreenManager().GetWidth(), 64);
    EXPECT_EQ(m_Device.captures, 0);
    EXPECT_EQ(host.Get(kNScreenKeyEventCount), 0);
    host.Set(kNScreenKeyEventCount, -3);
    bridge.Update();
    EXPECT_EQ(host.Get(kNScreenKeyEventCount), 0);

    // A window beyond the picture area is captured only as far as the area reaches.
    GetScreenManager().SetResolutionImmediate(2048, 1024, false, 0);
    host.Set(kNScreenWidth, 2048);
    host.Set(kNScreenHeight, 1024);
    bridge.Update();
    EXPECT_EQ(m_Device.capturedWidth, 2048);
    EXPECT_EQ(m_Device.capturedHeight, kNScreenPicturePixels / 2048);
}

TEST_F(NScreenBridgeTest, AResetRequestClearsInputAndIsAcknowledged)
{
    const int n = UniqueClient();
    FixtureHost host(n);
    ASSERT_TRUE(host.Ready());
    host.Set(kNScreenWidth, 64);
    host.Set(kNScreenHeight, 48);
    host.Keys({{32, 4}});
    NScreenBridge bridge(kMemBaseObject, kObjectCreationNormal);
    ASSERT_TRUE(bridge.InitClient(n));
    bridge.Update();
    ASSERT_TRUE(Input().GetKey(32));
    host.Set(kNScreenResetRequest, 1);
    bridge.Update();
    EXPECT_FALSE(Input().GetKey(32));
    EXPECT_EQ(host.Get(kNScreenResetRequest), 0);
    EXPECT_EQ(host.Get(kNScreenMouseButtonState), 2);
}

TEST_F(NScreenBridgeTest, AnAbsentOrUntrustedBlockIsRefused)
{
    const int n = UniqueClient() + 1;
    const std::string name = "/OrvexRemoteGameNScreen" + std::to_string(n);
    {
        LogCapture console;
        NScreenBridge bridge(kMemBaseObject, kObjectCreationNormal);
        EXPECT_FALSE(bridge.InitClient(n));
        EXPECT_EQ(bridge.GetSharedMem(), nullptr);
        bridge.Update();
        EXPECT_TRUE(console.Contains("NScreenSharedMem: Unable to open shared memory: -1, errno: "));
    }
    EXPECT_EQ(shm_open(name.c_str(), O_RDONLY, 0), -1) << "the player created the block";

    struct Case
    {
        off_t size;
        mode_t mode;
    } cases[] = {{100, 0600}, {(off_t)kNScreenPictureSize + kNScreenHeaderSize, 0666}};
    for (const Case& c : cases)
    {
        const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, c.size), 0);
        ASSERT_EQ(fchmod(fd, c.mode), 0);
        LogCapture console;
        NScreenBridge bridge(kMemBaseObject, kObjectCreationNormal);
        EXPECT_FALSE(bridge.InitClient(n)) << c.size << " " << c.mode;
        close(fd);
        shm_unlink(name.c_str());
    }
}

TEST(NScreenModuleTest, RegistersThroughItsSlotSecondInModuleOrder)
{
    ASSERT_TRUE(s_NScreenInstalled);
    ModuleManager& manager = ModuleManager::Get();
    manager.Load();
    EXPECT_NE(manager.m_ModuleRegisterClasses.GetCallback(0), nullptr); // UI
    EXPECT_EQ(manager.m_ModuleRegisterClasses.GetCallback(1), &RegisterModuleClasses_NScreen);
    EXPECT_EQ(manager.m_ModuleRegisterICalls.GetCallback(1), &RegisterModuleICalls_NScreen);
    EXPECT_EQ(manager.m_ModuleInitialize.GetCallback(1), &InitializeModule_NScreen);
    EXPECT_EQ(manager.m_ModuleCleanup.GetCallback(1), &CleanupModule_NScreen);
    // The later modules' slots are empty in this library's tests.
    EXPECT_EQ(manager.m_ModuleRegisterClasses.GetCallback(2), nullptr);
}

// The engine's start and clean-up of the module, with the command line set per case.
const char* kNoOptions[] = {"player"};
class NScreenModuleFixture : public NScreenBridgeTest
{
  protected:
    void TearDown() override
    {
        CleanupModule_NScreen();
        SetupArgv(1, kNoOptions);
        gPlayerLoopCallbacks.NScreenUpdate = nullptr;
        NScreenBridgeTest::TearDown();
    }
    void Start(const char* value)
    {
        m_Value = value != nullptr ? value : "";
        m_Argv[0] = "player";
        m_Argv[1] = "-nscreenid";
        m_Argv[2] = m_Value.c_str();
        SetupArgv(value != nullptr ? 3 : 1, m_Argv);
        InitializeModule_NScreen();
    }
    std::string m_Value;
    const char* m_Argv[3] = {};
};

TEST_F(NScreenModuleFixture, WithoutTheOptionNothingIsCreated)
{
    SetupArgv(1, kNoOptions);
    InitializeModule_NScreen();
    EXPECT_EQ(GetNScreenBridge(), nullptr);
    EXPECT_EQ(gPlayerLoopCallbacks.NScreenUpdate, nullptr);
}

TEST_F(NScreenModuleFixture, TheOptionConnectsABridgeRunEveryFrameAndShutOnQuit)
{
    ASSERT_NE(Object::ClassIDToRTTI(280), nullptr);
    EXPECT_EQ(Object::ClassIDToRTTI(280)->className, "NScreenBridge");
    EXPECT_EQ(Object::ClassIDToRTTI(280)->base->classID, 0);

    const int n = UniqueClient() + 2;
    FixtureHost host(n);
    ASSERT_TRUE(host.Ready());
    host.Set(kNScreenWidth, 64);
    host.Set(kNScreenHeight, 48);
    host.Keys({{32, 4}});
    Start(std::to_string(n).c_str());

    NScreenBridge* bridge = GetNScreenBridge();
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(bridge->GetClassID(), 280);
    EXPECT_EQ(bridge->GetHideFlags(), 61);
    EXPECT_EQ(Object::IDToPointer(bridge->GetInstanceID()), bridge);
    EXPECT_EQ(bridge->GetClientNumber(), n);
    ASSERT_NE(gPlayerLoopCallbacks.NScreenUpdate, nullptr);
    gPlayerLoopCallbacks.NScreenUpdate();
    EXPECT_TRUE(Input().GetKey(32));
    EXPECT_EQ(host.Get(kNScreenKeyEventCount), 0);

    GlobalCallbacks::Get().playerQuit.Invoke();
    EXPECT_EQ(bridge->GetClientNumber(), -1);
    EXPECT_EQ(bridge->GetSharedMem(), nullptr);
    gPlayerLoopCallbacks.NScreenUpdate(); // unconnected: nothing happens

    const int id = bridge->GetInstanceID();
    CleanupModule_NScreen();
    EXPECT_EQ(GetNScreenBridge(), nullptr);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
}

TEST_F(NScreenModuleFixture, AHostThatIsNotThereLeavesTheBridgeUnconnected)
{
    LogCapture console;
    Start(std::to_string(UniqueClient() + 3).c_str());
    ASSERT_NE(GetNScreenBridge(), nullptr);
    EXPECT_EQ(GetNScreenBridge()->GetSharedMem(), nullptr);
    EXPECT_TRUE(console.Contains("NScreenSharedMem: Unable to open shared memory"));
    gPlayerLoopCallbacks.NScreenUpdate();
}

TEST_F(NScreenBridgeTest, TouchesDriveTheMouseWhileSimulated)
{
    Input().m_SimulateMouseWithTouches = true;
    Touch touches[2] = {};
    touches[0].pos = Vector2f(10.0f, 20.0f);
    touches[1].pos = Vector2f(30.0f, 40.0f);

    // Two fingers: buttons 0 and 1 go down; the mouse is their mean.
    SimulateMouseInput(2, touches, 2);
    EXPECT_TRUE(Input().GetKey(323));
    EXPECT_TRUE(Input().GetKey(324));
    EXPECT_FALSE(Input().GetKey(325));
    EXPECT_FLOAT_EQ(Input().GetMousePosition().x, 20.0f);
    EXPECT_FLOAT_EQ(Input().GetMousePosition().y, 30.0f);
    EXPECT_FLOAT_EQ(Input().GetMouseDelta()[0], 20.0f);

    // One finger left: button 1 comes up, the delta follows the mean.
    Frame();
    SimulateMouseInput(1, touches, 1);
    EXPECT_TRUE(Input().GetKey(323));
    EXPECT_FALSE(Input().GetKey(324));
    EXPECT_FLOAT_EQ(Input().GetMouseDelta()[0], -10.0f);
    EXPECT_FLOAT_EQ(Input().GetMouseDelta()[1], -10.0f);

    // No touches: the buttons come up and the mouse stays where it was.
    Frame();
    SimulateMouseInput(0, nullptr, 0);
    EXPECT_FALSE(Input().GetKey(323));
    EXPECT_FLOAT_EQ(Input().GetMousePosition().x, 10.0f);

    // Not simulating: the touches are ignored; this platform has none anyway.
    Input().m_SimulateMouseWithTouches = false;
    SimulateMouseInput(2, touches, 2);
    EXPECT_FALSE(Input().GetKey(323));
    Input().m_SimulateMouseWithTouches = true;
    SimulateMouseInput();
    EXPECT_EQ(GetActiveTouchCount(), 0);
    EXPECT_FALSE(Input().GetKey(323));
}
} // namespace
