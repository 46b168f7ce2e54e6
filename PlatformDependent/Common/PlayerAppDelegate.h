#pragma once

#include "PlatformDependent/Linux/AppKit/AppKit.h"

#include <string>

class UnicodeInputView;

// The bundle's "CFBundleName", else "Orvex Player": the menu's and the player window's name.
std::string ApplicationName();

// The windowed player's application delegate: starts the engine once the application has
// launched, runs one frame per tick of a timer that follows the target frame rate, turns events
// into input and GUI events, follows focus and handles the Quit command. Main thread only.
class PlayerAppDelegate : public NSApplicationDelegate
{
  public:
    PlayerAppDelegate();
    ~PlayerAppDelegate() override;

    void applicationDidFinishLaunching() override;
    bool applicationShouldTerminate() override;
    void applicationDidBecomeActive() override;
    void applicationDidResignActive() override;

    // Re-creates the frame timer for the current target frame rate (none while stopped).
    void UpdateTimer();
    // One timer tick: one frame.
    void UpdatePlayer();
    // Whether the application hands the event to DidSendEvent.
    bool ShouldCaptureEvent(const NSEvent& event) const;
    // Feeds the event to input; true when it must not be dispatched further.
    bool DidSendEvent(NSEvent& event);
    // The full-screen command: once started, switches to the opposite of the current mode.
    void ToggleFullscreen() override;
    // The last event the hook saw was a key it handed to the off-screen text input view.
    bool DidForwardKeyToTextInput() const { return m_ForwardedKey; }
    void ProfilerBackgroundTick() {}
    void UpdateProfilerTimer() {}

    bool DidStart() const { return m_DidStart; }
    NSTimer* GetUpdateTimer() const { return m_UpdateTimer; }
    int GetTargetFrameRate() const { return m_TargetFrameRate; }
    // How many timers UpdateTimer has made.
    int GetTimerCreations() const { return m_TimerCreations; }

  private:
    static void TimerFired(void* delegate);

    NSMenuItem* m_AboutBox = nullptr;
    NSMenuItem* m_AboutMenuItem = nullptr;
    NSMenuItem* m_HideMenuItem = nullptr;
    NSMenuItem* m_QuitMenuItem = nullptr;
    NSMenuItem* m_FullscreenMenuItem = nullptr;
    UnicodeInputView* m_UnicodeInputView = nullptr; // off-screen; receives the forwarded key events
    bool m_DidStart = false;
    NSTimer* m_UpdateTimer = nullptr; // owned by the run loop until invalidated
    int m_TargetFrameRate = 0;
    int m_TimerCreations = 0;
    bool m_ForwardedKey = false;
};

// The principal class: every event goes past the delegate's hook before normal dispatch.
class PlayerApplication : public NSApplication
{
  public:
    explicit PlayerApplication(AppKitBackEnd& backEnd)
        : NSApplication(backEnd)
    {
    }
    void SendEvent(NSEvent& event) override;
};

// True only while the resolution dialog may run: the hook then handles mouse buttons alone.
extern bool gIsConfiguring;

// The engine's set-up once the application has launched (the player's SetupOrvexPlayer); the
// player sets it before the application runs. Without one the engine is taken as started.
typedef void (*PlayerSetupFunction)();
void SetPlayerSetupFunction(PlayerSetupFunction setup);

// Asks the player runtime to clean up: false when the game refused; otherwise the process ends
// through ExitPlayerAfterCleanup.
bool DoQuit();
// After an agreed clean-up: writes the preferences, destroys the main and master OpenGL contexts,
// stops the runtime and ends the process with status 0 (fflush, _exit).
void ExitPlayerAfterCleanup();
// How DoQuit asks the player to quit (PlayerCleanup by default); tests replace it.
typedef bool (*PlayerCleanupFunction)(bool cleanupEngine, bool forced);
void SetPlayerCleanupFunction(PlayerCleanupFunction cleanup);
// How DoQuit ends the process; tests replace it.
typedef void (*ExitFunction)(int status);
void SetExitToShellFunction(ExitFunction exitFunction);
