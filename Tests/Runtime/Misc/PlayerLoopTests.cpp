#include "Runtime/Camera/RenderManagerHooks.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Tests/Runtime/Input/TimeManagerFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<int> s_Slots;
const int kGameCenterStep = 99;     // recorded for the Game Center step, after every slot
const int kRendererUpdateStep = 98; // the render manager's renderer update
const int kSkinningStep = 97;       // the visible skinned meshes' skinning
const int kRenderBufferStep = 96;   // the render-texture pool's collection with an age of 15
const int kOffscreenStep = 95;      // the render manager's off-screen cameras
const int kOnscreenStep = 94;       // and then its on-screen ones
void RecordRenderBufferCollection(int frames)
{
    s_Slots.push_back(frames == 15 ? kRenderBufferStep : -frames);
}
void (*s_InsideSlot)() = nullptr;

template <int Slot> void RecordSlot()
{
    s_Slots.push_back(Slot);
    if (Slot == 29 && s_InsideSlot != nullptr)
        s_InsideSlot();
}

template <int... Slots> void FillSlots(std::integer_sequence<int, Slots...>)
{
    PlayerLookCallbacks::Callback* slots =
        reinterpret_cast<PlayerLookCallbacks::Callback*>(&gPlayerLoopCallbacks);
    ((slots[Slots] = RecordSlot<Slots>), ...);
}

class RecordingDevice : public PlayerGfxDevice
{
  public:
    int GetPresentMode() override { return presentMode; }
    void PresentFrame(bool) override { ++presents; }
    int GetMaxSupportedVSyncCount() override { return maxVSync; }
    int presentMode = kPresentAfterDraw;
    int presents = 0;
    int maxVSync = 0;
};

class QualityDisplay : public PlayerDisplay
{
  public:
    bool HasQualitySettings() override { return hasQuality; }
    int GetVSyncCount() override { return vSyncCount; }
    int GetRefreshRate() override { return refreshRate; }
    bool SetRequestedResolution() override { return std::exchange(resolutionChanged, false); }
    bool hasQuality = false;
    int vSyncCount = 0;
    int refreshRate = 0;
    bool resolutionChanged = false;
};

// Recorders in all 30 slots, a time manager over a clock the test moves, a recording device.
class PlayerLoopTest : public TimeManagerFixture
{
  protected:
    void SetUp() override
    {
        TimeManagerFixture::SetUp();
        // Each frame advances exactly 0.04 s, two fixed steps of 0.02.
        m_Time->SetCaptureFramerate(25);
        SetPlayerGfxDevice(&m_Device);
        SetPlayerDisplay(&m_Display);
        SetTargetFrameRate(-1);
        FillSlots(std::make_integer_sequence<int, 30>());
        g_ExecuteGameCenterCallbacks = RecordSlot<kGameCenterStep>;
        m_RenderManagerHooks = GetRenderManagerHooks();
        GetRenderManagerHooks() = RenderManagerHooks();
        GetRenderManagerHooks().updateAllRenderers = RecordSlot<kRendererUpdateStep>;
        GetRenderManagerHooks().renderOffscreenCameras = RecordSlot<kOffscreenStep>;
        GetRenderManagerHooks().renderCameras = RecordSlot<kOnscreenStep>;
        g_UpdateAllSkinnedMeshes = RecordSlot<kSkinningStep>;
        PlayerRenderBufferServices pool = {};
        pool.garbageCollect = RecordRenderBufferCollection;
        SetPlayerRenderBufferServices(&pool);
        s_InsideSlot = nullptr;
        Frame(); // after the reset: the fixed step that does not advance
        Frame();
    }
    void TearDown() override
    {
        gPlayerLoopCallbacks = PlayerLookCallbacks();
        g_ExecuteGameCenterCallbacks = nullptr;
        GetRenderManagerHooks() = m_RenderManagerHooks;
        g_UpdateAllSkinnedMeshes = nullptr;
        SetPlayerRenderBufferServices(nullptr);
        SetPlayerGfxDevice(nullptr);
        SetPlayerDisplay(nullptr);
        TimeManagerFixture::TearDown();
    }
    void Frame(bool batchMode = false)
    {
        s_Now += 0.01;
        s_Slots.clear();
        PlayerLoop(batchMode, true, nullptr);
    }
    RecordingDevice m_Device;
    QualityDisplay m_Display;
    RenderManagerHooks m_RenderManagerHooks; // the slot as the test found it
};

TEST_F(PlayerLoopTest, SlotsRunInTheFrameOrder)
{
    // A present zeroes the statistics; this mode presents at neither point, so they outlive the frame.
    m_Device.presentMode = 2;
    Frame();
    const std::vector<int> twoSteps = {22,
                                       21,
                                       29,
                                       kRenderBufferStep,
                                       23,
                                       18,
                                       8,
                                       3,
                                       14,
                                       4,
                                       10,
                                       0,
                                       3,
                                       14,
                                       4,
                                       10,
                                       0,
                                       5,
                                       9,
                                       11,
                                       27,
                                       12,
                                       2,
                                       14,
                                       1,
                                       24,
                                       26,
                                       7,
                                       25,
                                       kRendererUpdateStep,
                                       28,
                                       kSkinningStep,
                                       19,
                                       20,
                                       15,
                                       16,
                                       kOffscreenStep,
                                       kOnscreenStep,
                                       17,
                                       kGameCenterStep};
    EXPECT_EQ(twoSteps, s_Slots);
    EXPECT_EQ(2u, GetFrameStats().fixedStepCount);

    // No fixed step due: no fixed-step slot, not even slot 8; batch mode draws nothing (no 17).
    m_Time->SetCaptureFramerate(100);
    m_Time->SetFixedDeltaTime(0.05f);
    Frame(true);
    const std::vector<int> none = {22,
                                   21,
                                   29,
                                   kRenderBufferStep,
                                   23,
                                   18,
                                   5,
                                   9,
                                   11,
                                   27,
                                   12,
                                   2,
                                   14,
                                   1,
                                   24,
                                   26,
                                   7,
                                   25,
                                   kRendererUpdateStep,
                                   28,
                                   kSkinningStep,
                                   19,
                                   20,
                                   15,
                                   16,
                                   kGameCenterStep};
    EXPECT_EQ(none, s_Slots);
    EXPECT_EQ(0u, GetFrameStats().fixedStepCount);
}

TEST_F(PlayerLoopTest, TimeScaleZeroRefreshesPhysicsEveryFrame)
{
    m_Time->SetTimeScale(0.0f);
    for (int frame = 0; frame < 3; ++frame)
    {
        Frame();
        EXPECT_EQ(1, std::count(s_Slots.begin(), s_Slots.end(), 6)) << frame;
    }
    m_Time->SetTimeScale(1.0f);
    Frame();
    EXPECT_EQ(0, std::count(s_Slots.begin(), s_Slots.end(), 6));
}

double s_TimeBeforeInner = 0.0;
double s_TimeAfterInner = 0.0;
int s_FrameBeforeInner = 0;
int s_FrameAfterInner = 0;
void ReenterPlayerLoop()
{
    s_TimeBeforeInner = GetTimeManager().GetDynamicTime();
    s_FrameBeforeInner = GetTimeManager().GetFrameCount();
    PlayerLoop(true, true, nullptr);
    s_TimeAfterInner = GetTimeManager().GetDynamicTime();
    s_FrameAfterInner = GetTimeManager().GetFrameCount();
}

TEST_F(PlayerLoopTest, ReentryIsRefusedWithoutMovingTime)
{
    s_InsideSlot = ReenterPlayerLoop;
    s_Errors.clear();
    Frame();
    EXPECT_EQ(1, std::count(s_Errors.begin(), s_Errors.end(), std::string("PlayerLoop called recursively!")));
    EXPECT_EQ(s_TimeBeforeInner, s_TimeAfterInner);
    EXPECT_EQ(s_FrameBeforeInner, s_FrameAfterInner);
    // The inner call ran no slot of its own: the outer frame's order is whole.
    EXPECT_EQ(1, std::count(s_Slots.begin(), s_Slots.end(), 22));
    EXPECT_FALSE(IsInsidePlayerLoop());
}

TEST_F(PlayerLoopTest, ActualTargetFrameRate)
{
    struct Case
    {
        bool quality;
        int vSyncCount;
        int refreshRate;
        int target;
        float rate;
    };
    const Case cases[] = {
        {false, 0, 60, 5000, 1000.0f}, {false, 0, 60, 0, 1000.0f}, {false, 0, 60, -1, 1000.0f},
        {false, 0, 60, 50, 50.0f},     {true, 1, 75, 50, 75.0f},   {true, 2, 0, 50, 30.0f},
        {true, 0, 75, 40, 40.0f},      {false, 2, 75, 40, 40.0f},
    };
    for (const Case& c : cases)
    {
        m_Display.hasQuality = c.quality;
        m_Display.vSyncCount = c.vSyncCount;
        m_Display.refreshRate = c.refreshRate;
        SetTargetFrameRate(c.target);
        EXPECT_FLOAT_EQ(c.rate, GetActualTargetFrameRate())
            << c.vSyncCount << " " << c.refreshRate << " " << c.target;
    }
    m_Display.refreshRate = 75;
    EXPECT_FLOAT_EQ(75.0f, GetActualTargetFrameRate(1));
    EXPECT_FLOAT_EQ(40.0f, GetActualTargetFrameRate(0));
    EXPECT_EQ(40, GetTargetFrameRateFromScripting());
}

TEST_F(PlayerLoopTest, PacingIsLeftToVerticalSyncOnlyWhenTheDeviceSupportsTheCount)
{
    struct Case
    {
        bool quality;
        int vSyncCount;
        int maxSupported;
        int target;
        float rate; // the rate Sync waits for; 0: no wait
    };
    const Case cases[] = {
        {true, 2, 2, -1, 0.0f},     // vertical sync paces the frame
        {true, 2, 1, -1, 30.0f},    // a count the device lacks: refresh 60 over 2
        {false, 0, 0, -1, 1000.0f}, // no limit asked for
        {true, 0, 4, 50, 50.0f},    // no vertical sync: the script's rate
    };
    s_StepPerRead = 0.0001;
    for (const Case& c : cases)
    {
        m_Display.hasQuality = c.quality;
        m_Display.vSyncCount = c.vSyncCount;
        m_Display.refreshRate = 60;
        m_Device.maxVSync = c.maxSupported;
        SetTargetFrameRate(c.target);
        m_Time->Sync(0.0f); // a frame has just ended
        const double before = s_Now;
        const int frames = m_Time->GetFrameCount();
        PlayerUpdateTime();
        // Without a wait the clock is read once, by the time manager's update.
        const double waited = c.rate > 0.0f ? 1.0 / c.rate - 0.0001 : 0.0;
        EXPECT_NEAR(waited, s_Now - before, 0.0003)
            << c.vSyncCount << " " << c.maxSupported << " " << c.target;
        EXPECT_EQ(frames + 1, m_Time->GetFrameCount());
    }
}

TEST_F(PlayerLoopTest, PresentModes)
{
    // After draw: every frame presents.
    const int before = m_Device.presents;
    Frame();
    EXPECT_EQ(before + 1, m_Device.presents);
    EXPECT_FALSE(HasFrameToPresent());

    // Before update, past the first frame: a drawn frame goes out at the start of the next one.
    m_Device.presentMode = kPresentBeforeUpdate;
    m_Device.presents = 0;
    Frame();
    EXPECT_EQ(0, m_Device.presents);
    EXPECT_TRUE(HasFrameToPresent());
    Frame();
    EXPECT_EQ(1, m_Device.presents);
    EXPECT_TRUE(HasFrameToPresent());

    // A resolution change drops the pending frame; the next one is shown at once, later ones are not.
    m_Display.resolutionChanged = true;
    Frame();
    EXPECT_EQ(2, m_Device.presents);
    EXPECT_FALSE(HasFrameToPresent());
    EXPECT_FALSE(IsFirstFrame());
    Frame();
    EXPECT_EQ(3, m_Device.presents);
    EXPECT_FALSE(HasFrameToPresent());
    PresentAfterDraw(kPresentBeforeUpdate);
    EXPECT_EQ(3, m_Device.presents);
    PresentBeforeUpdate(kPresentBeforeUpdate); // nothing drawn since the last present
    EXPECT_EQ(3, m_Device.presents);
}

TEST_F(PlayerLoopTest, BatchModeDrawsNothingButEndsTheFrame)
{
    m_Device.presentMode = kPresentAfterDraw;
    m_Device.presents = 0;
    Frame(true);
    EXPECT_EQ(0, m_Device.presents);
    EXPECT_EQ(0, std::count(s_Slots.begin(), s_Slots.end(), 17));
}
} // namespace

// The scripts' mouse events, on the real managed runtime: the common method stands in for
// SendMouseEvents.DoSendMouseEvents and logs each call's arguments.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"

namespace
{
class PlayerLoopMouseEventsTest : public ScriptComponentTest
{
  protected:
    // The GUI manager's slots: its answer, and the frames it was sent the queued events in.
    static inline bool s_MouseUsed = false;
    static inline int s_GUISends = 0;
    void RecordExtraClasses() override
    {
        g_RegisterClassBuildSettings = RegisterClass_BuildSettingsCallbacks;
    }
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        m_Build = static_cast<BuildSettings*>(ProduceNew(BuildSettings::GetClassIDStatic()));
        SetManagerPtrInContext(ManagerContext::kBuildSettings, m_Build);
        ScriptingMethodMono& method = GetScriptingManagerPtr()->GetCommonClasses().doSendMouseEvents;
        ASSERT_NE(nullptr, method.method); // the engine assembly's own
        m_Original = method;
        method = Scripting::GetMethod(TestClass("MouseEventsProbe"), "DoSendMouseEvents");
        ASSERT_NE(nullptr, method.method);
        PlayerGUIServices gui = {};
        gui.sendQueuedEvents = []() { ++s_GUISends; };
        gui.getMouseUsed = []() { return s_MouseUsed; };
        SetPlayerGUIServices(&gui);
    }
    void TearDown() override
    {
        GetScriptingManagerPtr()->GetCommonClasses().doSendMouseEvents = m_Original;
        SetPlayerGUIServices(nullptr);
        s_MouseUsed = false;
        SetIsWorldPlaying(true);
        ScriptComponentTest::TearDown();
    }
    // The log of three frames.
    static std::string ThreeFrames()
    {
        for (int frame = 0; frame < 3; ++frame)
            PlayerLoop(true, true, nullptr);
        return Take();
    }
    BuildSettings* m_Build = nullptr;
    ScriptingMethodMono m_Original;
};

TEST_F(PlayerLoopMouseEventsTest, EachPlayingFrameSendsMouseEventsOnceWhenTheContentUsesThem)
{
    struct Case
    {
        bool usesOnMouseEvents; // the build settings' flag
        bool playing;
        bool mouseUsed;  // the GUI took the mouse
        const char* log; // of three frames
    };
    const Case cases[] = {
        {true, true, false, "mouse 0 1 mouse 0 1 mouse 0 1"},
        {true, true, true, "mouse 1 1 mouse 1 1 mouse 1 1"},
        {false, true, false, ""},
        {true, false, false, ""},
    };
    for (const Case& c : cases)
    {
        m_Build->usesOnMouseEvents = c.usesOnMouseEvents;
        SetIsWorldPlaying(c.playing);
        s_MouseUsed = c.mouseUsed;
        s_GUISends = 0;
        EXPECT_EQ(c.log, ThreeFrames()) << c.usesOnMouseEvents << c.playing << c.mouseUsed;
        // The GUI gets its events in every playing frame, whether or not scripts get theirs.
        EXPECT_EQ(c.playing ? 3 : 0, s_GUISends);
    }
    // Without build settings nothing is sent.
    SetIsWorldPlaying(true);
    SetManagerPtrInContext(ManagerContext::kBuildSettings, nullptr);
    EXPECT_EQ("", ThreeFrames());
    SetManagerPtrInContext(ManagerContext::kBuildSettings, m_Build);
}
} // namespace
