#include "Runtime/NScreen/NScreenBridge.h"

#include "Runtime/Camera/ScreenManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/NScreen/NScreenSharedMem.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/PlatformDependent/Common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/Input/InputManagerTestFixture.h"

#include <cfloat>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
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
        InitScreenManager();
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
    NScreenBridge bridge;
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
    NScreenBridge bridge;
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
    NScreenBridge bridge;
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
    NScreenBridge bridge;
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
        NScreenBridge bridge;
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
        NScreenBridge bridge;
        EXPECT_FALSE(bridge.InitClient(n)) << c.size << " " << c.mode;
        close(fd);
        shm_unlink(name.c_str());
    }
}
} // namespace
