/*
 * Drives the player's pause, focus, quit and object clean-up functions against manager slots
 * filled by the fixture. What scripts would hear is read from the recorded messages; native
 * effects show in a quit-callback counter, a recording input back end and a table of render-buffer
 * services. Pause state, focus, callbacks and installed pointers outlive a single test, so each is
 * put back either by TearDown or by the test's own last lines.
 */
#include "Runtime/Misc/PlayerShutdown.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Tests/Runtime/Misc/SettingsFixture.h"

#include <gtest/gtest.h>

namespace
{
class PlayerShutdownTest : public PlayerMessagesFixture
{
  protected:
    void SetUp() override
    {
        PlayerMessagesFixture::SetUp();
        m_Build = InstallBuildSettings({"Assets/Main.scene"});
        m_Settings = Make<PlayerSettings>();
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, m_Settings);
        m_Input = Make<InputManager>();
        SetManagerPtrInContext(ManagerContext::kInputManager, m_Input);
        MakeGameObject("Listener");
        // The counter is static and outlasts the fixture object, so it starts over before the
        // callback can fire.
        s_QuitCallbacks = 0;
        GlobalCallbacks::Get().playerQuit.Register(CountQuit);
    }
    void TearDown() override
    {
        GlobalCallbacks::Get().playerQuit.Unregister(CountQuit);
        // Cleared before the pause state is reset below, since resuming can send a message that
        // the handler would still receive.
        s_OnMessage = nullptr;
        s_Messages.clear();
        // Back to running for the next test, whatever this one left.
        SetPlayerPause(kPlayerRunning);
        PlayerMessagesFixture::TearDown();
    }
    static void CountQuit() { ++s_QuitCallbacks; }
    // Runs while the quit message is being delivered, so the cancel is in place before the quit
    // decides whether to go on.
    static void CancelQuit(int messageID)
    {
        if (messageID == kPlayerQuit.messageID)
            Application_CUSTOM_CancelQuit();
    }
    static inline int s_QuitCallbacks = 0;
    BuildSettings* m_Build = nullptr;
    PlayerSettings* m_Settings = nullptr;
    InputManager* m_Input = nullptr;
};

TEST_F(PlayerShutdownTest, PauseStatesAndTheirMessages)
{
    SetPlayerPause(kPlayerPausing); // audio and time only
    EXPECT_EQ(kPlayerPausing, GetPlayerPause());
    EXPECT_TRUE(s_Messages.empty());
    SetPlayerPause(kPlayerPaused);
    SetPlayerPause(kPlayerPausing); // refused while paused
    EXPECT_EQ(kPlayerPaused, GetPlayerPause());
    // Run-in-background switched on resumes.
    SetPlayerRunInBackground(true);
    EXPECT_TRUE(GetPlayerRunInBackground());
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    // Four calls leave two messages: 1 on entering paused and 0 on the resume. The refused step
    // adds nothing.
    EXPECT_EQ((std::vector<std::string>{"OnApplicationPause 1", "OnApplicationPause 0"}), s_Messages);
}

TEST_F(PlayerShutdownTest, FocusReachesOnlyContentNewerThanTheFocusRelease)
{
    m_Build->numericVersion = (SInt32)GetNumericVersion("2.6.1f3");
    SetPlayerFocus(false);
    EXPECT_FALSE(GetPlayerFocus());
    // Also restores the focus, which TearDown does not touch.
    SetPlayerFocus(true);
    EXPECT_TRUE(s_Messages.empty());
}

TEST_F(PlayerShutdownTest, AScriptMayCancelAQuitThatIsNotForced)
{
    s_OnMessage = CancelQuit;
    EXPECT_FALSE(PlayerCleanup(true, false));
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    // The cancelled quit returns before the native quit callbacks run, so scripts are asked first.
    EXPECT_EQ(0, s_QuitCallbacks);
    EXPECT_EQ((std::vector<std::string>{"OnApplicationQuit -1"}), s_Messages);
    // Forced, the same script cannot stop it; nothing is left afterwards.
    EXPECT_TRUE(NotifyPlayerQuit(true));
    EXPECT_FALSE(m_Input->m_ShouldQuit);
}

// The platform's input back end hears of focus loss, the end of a pause and the clean-up.
class PlayerShutdownRecordingInput : public PlayerInput
{
  public:
    void InputShutdown() override { events += "shutdown "; }
    void ResetInputAfterPause() override { events += "reset "; }
    std::string events;
};

TEST_F(PlayerShutdownTest, FocusPauseAndCleanupReachTheInputBackEnd)
{
    PlayerShutdownRecordingInput input;
    SetPlayerInput(&input);
    SetPlayerFocus(false);
    SetPlayerFocus(true);
    SetPlayerPause(kPlayerPausing);
    SetPlayerPause(kPlayerRunning);
    SetPlayerPause(kPlayerPaused);
    SetPlayerPause(kPlayerRunning);
    // Losing focus gives one reset, and so does each return to running, from pausing as well as
    // from paused: 1 + 1 + 1.
    EXPECT_EQ("reset reset reset ", input.events);
    input.events.clear();
    EXPECT_TRUE(PlayerCleanup(false, true));
    EXPECT_EQ("shutdown ", input.events);
    // The back end lives on this stack frame, so the pointer is withdrawn before the frame ends.
    SetPlayerInput(nullptr);
}

// At namespace scope because the lambda that counts captures nothing.
int s_ShutdownPoolCleanups = 0;

TEST_F(PlayerShutdownTest, CleanupDestroysEveryObjectAndEmptiesTheSlots)
{
    Orvex::GameObject& kept = MakeGameObject("Kept");
    // The same flag value spares an object in the next test; here the clean-up is called with
    // false and spares nothing.
    kept.SetHideFlags(4);
    PlayerRenderBufferServices pool = {};
    pool.cleanupTextures = [] { ++s_ShutdownPoolCleanups; };
    SetPlayerRenderBufferServices(&pool);
    s_ShutdownPoolCleanups = 0;
    CleanupAllObjects(false);
    SetPlayerRenderBufferServices(nullptr);
    EXPECT_EQ(1, s_ShutdownPoolCleanups); // the render-texture pool empties after the objects
    std::vector<Object*> alive;
    Object::FindObjectsOfType(0, &alive);
    EXPECT_TRUE(alive.empty());
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        EXPECT_EQ(nullptr, GetManagerPtrFromContext(slot)) << slot;
}

TEST_F(PlayerShutdownTest, KeepingDontSaveObjectsSparesThem)
{
    // Game objects all go in the second pass; other objects flagged don't-save may stay.
    Object* kept = ProduceNew(21);
    kept->SetHideFlags(4);
    // The IDs are taken beforehand because the pointers may dangle after the clean-up; looking up
    // an ID is valid either way.
    const int keptID = kept->GetInstanceID();
    Orvex::GameObject& scene = MakeGameObject("Flagged");
    scene.SetHideFlags(4);
    const int sceneID = scene.GetInstanceID();
    CleanupAllObjects(true);
    EXPECT_NE(nullptr, Object::IDToPointer(keptID));
    EXPECT_EQ(nullptr, Object::IDToPointer(sceneID));
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(ManagerContext::kBuildSettings));
}

TEST_F(PlayerShutdownTest, WithoutPlayerSettingsAQuitGoesAheadSilently)
{
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
    s_OnMessage = CancelQuit;
    // Not forced and with a cancelling handler installed: had the message been sent, this would
    // return false.
    EXPECT_TRUE(NotifyPlayerQuit(false));
    EXPECT_TRUE(s_Messages.empty());
}
} // namespace
