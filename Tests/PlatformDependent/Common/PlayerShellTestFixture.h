#pragma once

// The windowed player on the null back end: an input manager in its slot, the application and
// its delegate launched with a 400 x 300 player window, the runtime's pause, focus and frame
// rate back at their start values, and DoQuit's exit recorded instead of taken.

#include "PlatformDependent/Common/GetInput.h"
#include "PlatformDependent/Common/PlayerAppDelegate.h"
#include "PlatformDependent/Common/ScreenManagerOSXStandalone.h"
#include "PlatformDependent/Linux/AppKit/NullBackEnd.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerShutdown.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleManifest.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Tests/Runtime/Input/InputManagerTestFixture.h"

#include <memory>

// The quality level's vertical-sync count and the display's refresh rate the frame rate reads.
class ShellTestDisplay : public PlayerDisplay
{
  public:
    bool HasQualitySettings() override { return true; }
    int GetVSyncCount() override { return vSyncCount; }
    int GetRefreshRate() override { return refreshRate; }
    bool HasScreenManager() override { return hasScreenManager; }
    void SetAllowCursorLock(bool allow) override { allowCursorLock = allow ? 1 : 0; }
    int vSyncCount = 0;
    int refreshRate = 0;
    bool hasScreenManager = false;
    int allowCursorLock = -1; // the last answer given, -1 for none
};

class PlayerShellTest : public InputManagerTest
{
  protected:
    // Frames run, counted by the second-screen slot.
    static int FrameCount() { return s_Frames; }
    static void CountFrame() { ++s_Frames; }
    static inline int s_Frames = 0;
    ShellTestDisplay m_Display;
    // The player's answer to a quit: the game refuses while s_RefuseQuit is set.
    static inline bool s_RefuseQuit = false;
    static bool QuitUnlessRefused(bool, bool)
    {
        if (s_RefuseQuit)
        {
            Application_CUSTOM_CancelQuit();
            return false;
        }
        SetPlayerPause(kPlayerPaused); // a confirmed quit runs no more frames
        return true;
    }
    void RecordExtraClasses() override
    {
        g_RegisterClassBuildSettings = RegisterClass_BuildSettingsCallbacks;
        g_RegisterClassPlayerSettings = RegisterClass_PlayerSettingsCallbacks;
        g_RegisterClassAssetBundle = RegisterClass_AssetBundleCallbacks;
        g_RegisterClassAssetBundleManifest = RegisterClass_AssetBundleManifestCallbacks;
    }
    // Pause and focus follow the shell once the build settings exist.
    void InstallSettings()
    {
        BuildSettings* build = static_cast<BuildSettings*>(ProduceNew(BuildSettings::GetClassIDStatic()));
        build->AwakeFromLoad(kAwakeFromLoadManagersLoaded);
        SetManagerPtrInContext(ManagerContext::kBuildSettings, build);
        m_Settings = static_cast<PlayerSettings*>(ProduceNew(PlayerSettings::GetClassIDStatic()));
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, m_Settings);
    }
    PlayerSettings* m_Settings = nullptr;

    void SetUp() override
    {
        InputManagerTest::SetUp();
        s_Exits.clear();
        SetExitToShellFunction(RecordExit);
        SetPlayerCleanupFunction(QuitUnlessRefused);
        s_RefuseQuit = false;
        InstallSettings();
        SetTargetFrameRate(-1);
        SetPlayerDisplay(&m_Display);
        gPlayerLoopCallbacks.NScreenUpdate = CountFrame;
        SetPlayerPause(kPlayerRunning);
        SetPlayerFocus(true);
        InitGUIEventManager();
        GetGUIEventManager()->ClearEvents();
        m_Application.reset(new PlayerApplication(m_BackEnd));
        NSApp = m_Application.get();
        m_Application->SetDelegate(&m_Delegate);
        m_Window = m_BackEnd.CreateWindow(400, 300, "Player");
        m_Application->AddWindow(m_Window);
        // Its view offers the window's events to the delegate, as the player window's does.
        m_View.window = m_Window;
        m_Window->firstResponder = &m_View;
        SetPlayerWindow(m_Window);
        m_BackEnd.InjectActivation(true);
        m_Application->FinishLaunching();
        Deliver();
    }
    void TearDown() override
    {
        SetPlayerWindow(nullptr);
        SetExitToShellFunction(nullptr);
        SetPlayerCleanupFunction(nullptr);
        gPlayerLoopCallbacks.NScreenUpdate = nullptr;
        SetPlayerDisplay(nullptr);
        SetTargetFrameRate(-1);
        ResetInput();
        InputManagerTest::TearDown();
    }

    // An event of the player window.
    NSEvent Event(int type)
    {
        NSEvent event;
        event.type = type;
        event.window = m_Window;
        return event;
    }
    // A key event of the player window.
    NSEvent Key(int type, unsigned short keyCode, const char16_t* characters, unsigned flags = 0)
    {
        NSEvent event = Event(type);
        event.keyCode = keyCode;
        event.characters = characters;
        event.modifierFlags = flags;
        return event;
    }
    // Hands what was injected to the application without moving the clock.
    void Deliver() { m_BackEnd.Wait(m_BackEnd.Now(), *m_Application); }
    // Sends an event the way the application does.
    void Send(NSEvent event) { m_Application->PostEvent(event); }
    int Queued() { return GetGUIEventManager()->GetEventCount(); }

    static void RecordExit(int status) { s_Exits.push_back(status); }
    static inline std::vector<int> s_Exits;

    // Destroyed delegate first: its timer belongs to the application's run loop.
    NullBackEnd m_BackEnd;
    std::unique_ptr<PlayerApplication> m_Application;
    PlayerAppDelegate m_Delegate;
    NSWindow* m_Window = nullptr;
    PlayerWindowView m_View;
};
