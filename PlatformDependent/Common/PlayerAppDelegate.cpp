/*
 * Drives the windowed player from application callbacks: launching runs the installed set-up and
 * starts a repeating timer, a tick reads input and runs the player loop, and window events are
 * turned into input state on their way to normal dispatch. Most of it waits for m_DidStart, which
 * is set only after the set-up returns. Quitting, from the application or from the input manager's
 * flag seen after a frame, goes through DoQuit, which asks the clean-up function first and then
 * takes things down in a fixed order. The set-up, clean-up and exit functions are pointers held
 * here and can be replaced.
 */
#include "PlatformDependent/Common/PlayerAppDelegate.h"

#include "PlatformDependent/Common/CocoaInputEvent.h"
#include "PlatformDependent/Common/Cursor.h"
#include "PlatformDependent/Common/UnicodeInputView.h"
#include "PlatformDependent/Common/GetInput.h"
#include "PlatformDependent/Common/PlayerPrefs.h"
#include "PlatformDependent/Common/ScreenManagerOSXStandalone.h"
#include "PlatformDependent/Linux/Bundle/InfoPlist.h"
#include "PlatformDependent/Linux/UserDefaults/UserDefaults.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Misc/PlayerShutdown.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/UTF8.h"

#include <cstdio>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

bool gIsConfiguring = false;

namespace
{
PlayerSetupFunction s_PlayerSetup = nullptr;

void ExitToShell(int status)
{
    // _exit flushes no stdio buffers and runs no exit handlers, so pending output would be lost
    // without this.
    fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    // _exit skips the leak checker's run at exit: a normal quit runs it here. A report ends the
    // process with the checker's exit code.
    if (status == 0)
        __lsan_do_leak_check();
#endif
    _exit(status);
}
// Neither this pointer nor the next is ever null: their setters put the default back when given
// null, so the callers do not check.
ExitFunction s_ExitToShell = ExitToShell;
PlayerCleanupFunction s_PlayerCleanup = PlayerCleanup;

bool IsMouseButtonEvent(int type)
{
    return type == NSLeftMouseDown || type == NSLeftMouseUp || type == NSRightMouseDown ||
           type == NSRightMouseUp || type == NSOtherMouseDown || type == NSOtherMouseUp;
}

bool IsMouseDown(int type)
{
    return type == NSLeftMouseDown || type == NSRightMouseDown || type == NSOtherMouseDown;
}

bool IsMouseMoveOrDrag(int type)
{
    return type == NSMouseMoved || type == NSLeftMouseDragged || type == NSRightMouseDragged ||
           type == NSOtherMouseDragged;
}

// The bundle's "CFBundleName", else "Orvex Player".
std::string FormatTitle(const char* format, const char* name)
{
    // The format must hold exactly one %s. A title longer than 255 bytes is cut, and snprintf
    // still terminates it.
    char buffer[256];
    snprintf(buffer, sizeof(buffer), format, name);
    return buffer;
}
} // namespace

std::string ApplicationName()
{
    std::string name;
    // An empty value counts as missing, so a blank name in the property list still gives the
    // fallback.
    if (ReadInfoPlistString(AppendPathName(GetApplicationPath(), "Contents/Info.plist"), "CFBundleName",
                            name) &&
        !name.empty())
        return name;
    return "Orvex Player";
}

void SetPlayerSetupFunction(PlayerSetupFunction setup)
{
    s_PlayerSetup = setup;
}

void SetPlayerCleanupFunction(PlayerCleanupFunction cleanup)
{
    s_PlayerCleanup = cleanup ? cleanup : PlayerCleanup;
}

void SetExitToShellFunction(ExitFunction exitFunction)
{
    s_ExitToShell = exitFunction ? exitFunction : ExitToShell;
}

bool DoQuit()
{
    // Not forced, so the game may refuse; nothing has been taken down here by then and the player
    // goes on running.
    if (!s_PlayerCleanup(true, false))
        return false;
    ExitPlayerAfterCleanup();
    // Reached only with a replaced exit function that returns; the default one ends the process.
    return true;
}

void ExitPlayerAfterCleanup()
{
    // Preferences are written before anything is destroyed. The exit call stays last because the
    // default one does not return, so a step placed after it would not run.
    PlayerPrefs::Sync();
    DestroyMainContextGL();
    if (IsMasterGraphicsContextValid())
        CleanupMasterContext();
    RuntimeCleanup();
    s_ExitToShell(0);
}

PlayerAppDelegate::PlayerAppDelegate() {}

PlayerAppDelegate::~PlayerAppDelegate()
{
    // The timer holds this object as a raw pointer, so it has to stop before the object goes, or a
    // later tick would use freed memory. The run loop owns the timer, hence no delete.
    if (m_UpdateTimer)
        m_UpdateTimer->Invalidate();
    delete m_UnicodeInputView;
}

void PlayerAppDelegate::applicationDidFinishLaunching()
{
    UserDefaults::Standard().RegisterDefault("NSQuitAlwaysKeepsWindows", UserDefaultsValue::Int(0));
    // A remote second screen has no menu bar and no task-bar entry.
    if (NSApp != nullptr && HasARGV("nscreenid"))
        NSApp->SetActivationPolicy(2);
    if (NSApp != nullptr)
    {
        const std::string application = ApplicationName();
        const char* name = application.c_str();
        // These point at items inside NSApp, which owns them; the delegate must not delete them.
        // Without an NSApp they stay null, which the check after the set-up allows for.
        m_AboutBox = &NSApp->m_AboutBox;
        m_AboutMenuItem = &NSApp->m_AboutMenuItem;
        m_HideMenuItem = &NSApp->m_HideMenuItem;
        m_QuitMenuItem = &NSApp->m_QuitMenuItem;
        m_FullscreenMenuItem = &NSApp->m_FullscreenMenuItem;
        m_AboutBox->title = FormatTitle("About %s", name);
        m_AboutMenuItem->title = FormatTitle("About %s\u2026", name);
        m_HideMenuItem->title = FormatTitle("Hide %s", name);
        m_QuitMenuItem->title = FormatTitle("Quit %s", name);
        m_FullscreenMenuItem->enabled = false;
    }
    if (s_PlayerSetup)
        s_PlayerSetup();
    // Set before UpdateTimer, which returns at once while this is false and would make no timer.
    m_DidStart = true;
    if (m_FullscreenMenuItem)
        m_FullscreenMenuItem->enabled = true;
    // Once m_DidStart is set, key events use this view without a null check, so it must be made
    // before the application goes back to dispatching events.
    m_UnicodeInputView = new UnicodeInputView;
    UpdateTimer();
}

void PlayerAppDelegate::UpdateTimer()
{
    if (!m_DidStart || NSApp == nullptr)
        return;
    // A stopped player has no timer whose tick could resume it, so an active application is set
    // running here, before the pause test below decides on a new timer.
    if (NSApp->IsActive() && GetPlayerPause() != kPlayerRunning)
        SetPlayerPause(kPlayerRunning);
    if (m_UpdateTimer)
    {
        m_UpdateTimer->Invalidate();
        m_UpdateTimer = nullptr;
    }
    m_TargetFrameRate = (int)GetActualTargetFrameRate();
    // Rates of zero or less and rates above 1000 become 1000, so the interval is never under a
    // millisecond: 60 gives a tick about every 16.7 ms, 0 gives one every 1 ms.
    if (m_TargetFrameRate <= 0 || m_TargetFrameRate > 1000)
        m_TargetFrameRate = 1000;
    // A paused player gets no timer, and no frames run until a later call finds it resumed, such
    // as the one in applicationDidBecomeActive.
    if (GetPlayerPause() != kPlayerPaused)
    {
        m_UpdateTimer = NSApp->ScheduleTimer(1.0 / m_TargetFrameRate, TimerFired, this, true);
        ++m_TimerCreations;
    }
    UpdateProfilerTimer();
}

void PlayerAppDelegate::TimerFired(void* delegate)
{
    static_cast<PlayerAppDelegate*>(delegate)->UpdatePlayer();
}

void PlayerAppDelegate::UpdatePlayer()
{
    Cursors::ResetCursor();
    if (GetPlayerPause() == kPlayerPaused)
        return;
    const bool active = NSApp != nullptr && NSApp->IsActive();
    // Pausing does not cut this tick short: it still goes on to the player loop, and the next tick
    // returns at the check above.
    if (!active && !GetPlayerRunInBackground() && GetPlayerPause() == kPlayerRunning)
        SetPlayerPause(kPlayerPaused);
    if ((float)m_TargetFrameRate != GetActualTargetFrameRate())
        UpdateTimer();
    // Input is read before the player loop so that the frame works with this tick's state. The
    // mouse is read even when the application is inactive, joysticks and the IME mode only when it
    // is active.
    InputReadMouseState();
    InputReadMousePosition();
    if (active)
    {
        InputReadJoysticks();
        InputGetKeyboardIMEMode();
    }
    PlayerLoop(false, true, nullptr);
    InputManager* input = GetInputManagerPtr();
    // Tested after the loop, so the frame that asks to quit is finished before anything is torn
    // down.
    if (input != nullptr && input->m_ShouldQuit)
        DoQuit();
}

bool PlayerAppDelegate::ShouldCaptureEvent(const NSEvent& event) const
{
    if (!m_DidStart)
        return false;
    // Without native full-screen windows, or switching display modes, every event goes through
    // the hook.
    if (!SupportsLionFullscreen() || MustSwitchResolutionForFullscreenMode())
        return true;
    // Otherwise the window's view offers its events; key ups with Command never reach it.
    NSWindow* playerWindow = GetPlayerWindow();
    return event.type == NSKeyUp && (event.modifierFlags & NSCommandKeyMask) != 0 && playerWindow != nullptr &&
           NSApp != nullptr && NSApp->KeyWindow() == playerWindow && !playerWindow->hasAttachedSheet;
}

void PlayerAppDelegate::ToggleFullscreen()
{
    if (!m_DidStart)
        return;
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetIsFullScreenImmediate(!screen->IsFullScreen());
}

// Branches by event type, and the order matters: the key map and the configuring case come before
// the start check, and the GUI queue is filled before the movement and wheel branches return. Only
// a key down can give true; all else goes on to normal dispatch.
bool PlayerAppDelegate::DidSendEvent(NSEvent& event)
{
    const int type = event.type;
    m_ForwardedKey = false;
    InputManager* input = GetInputManagerPtr();
    // The key map that the key-binding dialog's keyboard scan reads follows every key event.
    if (type == NSKeyDown || type == NSKeyUp)
        SetKeyMapBit(event.keyCode, type == NSKeyDown);
    if (gIsConfiguring)
    {
        if (IsMouseButtonEvent(type) && input != nullptr)
            input->SetKeyState(kMouseButtonCode + event.buttonNumber, IsMouseDown(type));
        return false;
    }
    if (!m_DidStart || input == nullptr)
        return false;

    if (IsMouseDown(type))
        ResetUnicodeInput();
    if (IsMouseMoveOrDrag(type) || IsMouseButtonEvent(type) || type == NSFlagsChanged ||
        type == NSScrollWheel)
    {
        NSWindow* playerWindow = GetPlayerWindow();
        InputEvent guiEvent(&event, playerWindow ? &playerWindow->contentView : nullptr, true);
        if (GUIEventManager* events = GetGUIEventManager())
            events->QueueEvent(guiEvent);
    }
    if (IsMouseMoveOrDrag(type))
    {
        InputProcessMouseMove((float)event.deltaX, (float)event.deltaY);
        return false;
    }
    if (type == NSScrollWheel)
    {
        // Wheel movement is added to entries 2 and 3, not stored over them, so events arriving
        // between two frames sum up: from 0, steps of 1 and 2 leave 3.
        const float* delta = input->GetMouseDelta();
        input->SetMouseDelta(2, delta[2] + (float)event.deltaX);
        input->SetMouseDelta(3, delta[3] + (float)event.deltaY);
        return false;
    }
    if (!IsMouseButtonEvent(type))
    {
        // Eaten keys leave the game's key state alone, but they still reach the text input view
        // and, for key downs, the input string.
        const bool eaten = input->GetTextFieldInput() && input->GetEatKeyPressOnTextFieldFocus();
        if (type == NSKeyDown || type == NSKeyUp)
        {
            if (type == NSKeyDown)
                m_UnicodeInputView->keyDown(event);
            else
                m_UnicodeInputView->keyUp(event);
            m_ForwardedKey = true;
            if (!eaten)
                input->SetKeyState(MapCocoaScancodeToSDL(event.keyCode), type == NSKeyDown);
        }
        else if (type == NSFlagsChanged && !eaten)
            GetKeyStateFromFlagsChangedEvent(event.modifierFlags);
        if (type != NSKeyDown)
            return false;
        if (event.modifierFlags & NSCommandKeyMask)
        {
            // With Command held, only a, c and v count as input, and only while a text field takes
            // it. Empty characters give 0, which matches none of them.
            const char16_t first = event.characters.empty() ? 0 : event.characters[0];
            if (!(input->GetTextFieldInput() && (first == u'a' || first == u'c' || first == u'v')))
                return false; // the menu handles it
        }
        NSWindow* playerWindow = GetPlayerWindow();
        // A key down meant for another window is swallowed without adding text; its key state has
        // already been set above.
        if (playerWindow != nullptr && event.window != playerWindow)
            return true;
        // One key down can carry several UTF-16 units. Each is normalised and appended on its own,
        // and a unit that does not convert is skipped.
        for (char16_t unit : event.characters)
        {
            std::string utf8;
            if (ConvertUTF16toUTF8((UInt16)NormalizeInputCharacter(unit), utf8))
                input->m_InputString += utf8;
        }
        return true;
    }
    // Only button events get this far. One sent to another window leaves the game's buttons
    // unchanged.
    if (event.window != GetPlayerWindow())
        return false;
    input->SetKeyState(kMouseButtonCode + event.buttonNumber, IsMouseDown(type));
    return false;
}

bool PlayerAppDelegate::applicationShouldTerminate()
{
    // Before the start there is no running game to ask, so the process ends without the clean-up
    // function or the preference write.
    if (!m_DidStart)
    {
        s_ExitToShell(0);
        return true;
    }
    return DoQuit();
}

void PlayerAppDelegate::applicationDidResignActive()
{
    // The player is not paused here; the next tick does that when running in the background is not
    // allowed.
    SetPlayerFocus(false);
    GetPlayerDisplay().SetAllowCursorLock(false);
}

void PlayerAppDelegate::applicationDidBecomeActive()
{
    // Comes first because it resumes a paused player and makes its timer again, so the focus
    // change is reported after that.
    UpdateTimer();
    SetPlayerFocus(true);
    PlayerDisplay& display = GetPlayerDisplay();
    if (display.HasScreenManager())
        display.SetAllowCursorLock(true);
}

void PlayerApplication::SendEvent(NSEvent& event)
{
    PlayerAppDelegate* delegate = static_cast<PlayerAppDelegate*>(Delegate());
    // ShouldCaptureEvent is asked first because DidSendEvent changes input state and must run only
    // for events the hook takes. The cast above is unchecked: the delegate has to be a
    // PlayerAppDelegate.
    if (delegate != nullptr && delegate->ShouldCaptureEvent(event) && delegate->DidSendEvent(event))
        return;
    NSApplication::SendEvent(event);
}
