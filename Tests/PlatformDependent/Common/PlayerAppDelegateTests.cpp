/*
 * Feeds the player's application delegate events, activation changes and timer ticks and checks
 * what reaches the input state, the GUI event queue and the frame count. Window and key events go
 * in through Send or straight to DidSendEvent; activation is injected into the back end and handed
 * on by Deliver. Frames run on the update timer's ticks, which RunUntil works off up to a given
 * time, or by a direct UpdatePlayer call. Exit codes are collected in s_Exits, so a test can end
 * the player and still go on.
 */
#include "Tests/PlatformDependent/Common/PlayerShellTestFixture.h"

#include "PlatformDependent/Common/PlayerGraphicsServices.h"
#include "PlatformDependent/Linux/IOKit/IOHID.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Argv.h"
#include "Tests/Runtime/Graphics/ModeTakingScreenManager.h"

#include <cmath>

namespace
{
TEST_F(PlayerShellTest, LaunchNamesTheMenuAndStartsTheTimer)
{
    EXPECT_TRUE(m_Delegate.DidStart());
    EXPECT_EQ("Quit Orvex Player", m_Application->m_QuitMenuItem.title);
    EXPECT_EQ("About Orvex Player\u2026", m_Application->m_AboutMenuItem.title);
    EXPECT_EQ("Hide Orvex Player", m_Application->m_HideMenuItem.title);
    EXPECT_EQ("About Orvex Player", m_Application->m_AboutBox.title);
    EXPECT_TRUE(m_Application->m_FullscreenMenuItem.enabled);
    ASSERT_NE(nullptr, m_Delegate.GetUpdateTimer());
    EXPECT_EQ(1.0 / 1000.0, m_Delegate.GetUpdateTimer()->TimeInterval()); // the script rate defaults to -1
}

TEST_F(PlayerShellTest, TimerFollowsTheTargetFrameRate)
{
    struct Case
    {
        int refreshRate;     // the display's, 0 for none
        int vSyncCount;      // the quality level's
        int targetFrameRate; // the script's
        double interval;     // the timer's
    };
    // Vertical sync wins over the script's rate: 60 / 2 gives 30, and a display without a rate
    // counts as 60. With vertical sync off, a rate of 0, below 0 or above 1000 ends at 1000 a
    // second; 50 stays 50.
    const Case cases[] = {
        {60, 2, 500, 1.0 / 30},  {0, 1, 500, 1.0 / 60},     {60, 0, 0, 1.0 / 1000},
        {60, 0, -5, 1.0 / 1000}, {60, 0, 2000, 1.0 / 1000}, {60, 0, 50, 1.0 / 50},
    };
    for (const Case& c : cases)
    {
        m_Display.refreshRate = c.refreshRate;
        m_Display.vSyncCount = c.vSyncCount;
        SetTargetFrameRate(c.targetFrameRate);
        m_Delegate.UpdateTimer();
        ASSERT_NE(nullptr, m_Delegate.GetUpdateTimer());
        EXPECT_DOUBLE_EQ(c.interval, m_Delegate.GetUpdateTimer()->TimeInterval())
            << c.refreshRate << " " << c.vSyncCount << " " << c.targetFrameRate;
        EXPECT_EQ(1, m_Application->GetTimerCount());
    }
}

TEST_F(PlayerShellTest, TicksRunFramesAtTheTimerRate)
{
    SetTargetFrameRate(50);
    m_Delegate.UpdateTimer();
    const int before = FrameCount();
    const int creations = m_Delegate.GetTimerCreations();
    // One second holds 50 intervals of 0.02 s; the extra 1e-9 keeps the last tick inside in spite
    // of rounding.
    m_Application->RunUntil(m_BackEnd.Now() + 1.0 + 1e-9);
    EXPECT_EQ(50, FrameCount() - before);
    EXPECT_EQ(creations, m_Delegate.GetTimerCreations()); // an integer rate keeps its timer
}

TEST_F(PlayerShellTest, FractionalRateRecreatesTheTimerEveryTick)
{
    m_Display.refreshRate = 75;
    m_Display.vSyncCount = 2;
    m_Delegate.UpdateTimer();
    // 75 / 2 is 37.5, reported as the integer 37.
    EXPECT_EQ(37, m_Delegate.GetTargetFrameRate());
    const int creations = m_Delegate.GetTimerCreations();
    const int before = FrameCount();
    // The end lies about half an interval beyond the tenth tick, so rounding cannot add or lose
    // one: 10.5 / 37 s holds ten ticks at 37 a second and still ten (10.64) at 37.5.
    m_Application->RunUntil(m_BackEnd.Now() + 10.5 / 37);
    const int frames = FrameCount() - before;
    EXPECT_EQ(10, frames);
    EXPECT_EQ(creations + frames, m_Delegate.GetTimerCreations());
}

TEST_F(PlayerShellTest, StoppedPlayerHasNoTimer)
{
    SetPlayerPause(kPlayerPaused);
    m_BackEnd.InjectActivation(false);
    Deliver();
    // Paused and out of focus, the player gets no timer from this call, and the old one is gone
    // from the application too.
    m_Delegate.UpdateTimer();
    EXPECT_EQ(nullptr, m_Delegate.GetUpdateTimer());
    EXPECT_EQ(0, m_Application->GetTimerCount());

    // Activation re-creates it and resumes.
    m_BackEnd.InjectActivation(true);
    Deliver();
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    EXPECT_NE(nullptr, m_Delegate.GetUpdateTimer());
}

TEST_F(PlayerShellTest, LosingFocusStopsFramesWithoutRunInBackground)
{
    Input().SetKeyState(97, true);
    m_BackEnd.InjectActivation(false);
    Deliver();
    EXPECT_FALSE(GetPlayerFocus());
    EXPECT_FALSE(Input().GetAnyKey()); // focus loss resets input
    const int before = FrameCount();
    // 0.0105 s spans ten ticks of 1 ms, yet only one frame runs: the first tick pauses the player.
    m_Application->RunUntil(m_BackEnd.Now() + 0.0105);
    EXPECT_EQ(kPlayerPaused, GetPlayerPause());
    EXPECT_EQ(1, FrameCount() - before); // the tick that stops still runs its frame

    // The loss above paused the player, so it is activated again before the second loss, which
    // runInBackground must let pass.
    m_Settings->runInBackground = true;
    m_BackEnd.InjectActivation(true);
    Deliver();
    m_BackEnd.InjectActivation(false);
    m_Application->RunUntil(m_BackEnd.Now() + 0.0105);
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
}

TEST_F(PlayerShellTest, QuitFlagEndsThePlayerUnlessTheGameRefuses)
{
    s_RefuseQuit = true;
    Application_CUSTOM_Quit();
    // One and a half timer intervals: enough for one tick to see the request.
    m_Application->RunUntil(m_BackEnd.Now() + 0.0015);
    EXPECT_TRUE(s_Exits.empty());
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    EXPECT_FALSE(Input().m_ShouldQuit);

    // The refusal has cleared the request, so quitting needs a second call.
    s_RefuseQuit = false;
    Application_CUSTOM_Quit();
    m_Application->RunUntil(m_BackEnd.Now() + 0.0015);
    EXPECT_EQ(std::vector<int>{0}, s_Exits);
}

TEST_F(PlayerShellTest, MouseButtonsAndPositionsReachInputAndTheQueue)
{
    NSEvent down = Event(NSLeftMouseDown);
    // The window counts y from the bottom and the GUI from the top, so 20.6 arrives as 279; both
    // coordinates become whole pixels.
    down.locationInWindow = NSPoint{10.4, 20.6};
    down.clickCount = 2;
    Send(down);
    EXPECT_TRUE(Input().GetKeyDown(323));
    ASSERT_EQ(1, Queued());
    const InputEvent& queued = GetGUIEventManager()->GetEventAtIndex(0);
    EXPECT_EQ((unsigned)InputEvent::kMouseDown, queued.type);
    EXPECT_EQ(10.0f, queued.mousePosition.x);
    EXPECT_EQ(279.0f, queued.mousePosition.y);
    EXPECT_EQ(2, queued.clickCount);

    NSEvent middle = Event(NSOtherMouseDown);
    // Mouse buttons are keys from 323 on: button 2 is 323 + 2 = 325, and button 3 would be 326.
    middle.buttonNumber = 2;
    Send(middle);
    EXPECT_TRUE(Input().GetKey(325));
    NSEvent elsewhere = Event(NSOtherMouseDown);
    elsewhere.buttonNumber = 3;
    elsewhere.window = nullptr;
    Send(elsewhere);
    EXPECT_FALSE(Input().GetKey(326)); // only the player window's buttons count
}

TEST_F(PlayerShellTest, MotionAndScroll)
{
    NSEvent move = Event(NSMouseMoved);
    move.deltaX = 8;
    move.deltaY = 4;
    Send(move);
    Send(move);
    InputReadMouseState();
    EXPECT_EQ(4.0f, Input().GetMouseDelta()[0]);
    EXPECT_EQ(-2.0f, Input().GetMouseDelta()[1]);

    NSEvent tiny = Event(NSScrollWheel);
    // Too small for the GUI, which gets no event, but the input state still keeps it in slot 2;
    // slots 2 and 3 hold the scroll, 0 and 1 the movement.
    tiny.deltaX = 0.0000005;
    const int queued = Queued();
    Send(tiny);
    EXPECT_EQ(queued, Queued()); // dropped from the GUI's queue
    NSEvent scroll = Event(NSScrollWheel);
    scroll.deltaY = 1;
    Send(scroll);
    EXPECT_EQ(queued + 1, Queued());
    EXPECT_EQ(1.0f, Input().GetMouseDelta()[3]);
    EXPECT_FLOAT_EQ(0.0000005f, Input().GetMouseDelta()[2]);
    EXPECT_EQ(4.0f, Input().GetMouseDelta()[0]); // movement stays
}

TEST_F(PlayerShellTest, KeysAndTypedText)
{
    NSEvent a = Key(NSKeyDown, 0, u"a");
    Send(a);
    EXPECT_TRUE(Input().GetKeyDown(97));
    EXPECT_EQ("a", Input().m_InputString);

    // The carriage return goes into the text as a line feed and U+00E9 as its two UTF-8 bytes,
    // after the "a" still there from before.
    NSEvent enter = Key(NSKeyDown, 36, u"\r\u00e9");
    Send(enter);
    EXPECT_TRUE(Input().GetKey(13));
    EXPECT_EQ("a\n\xc3\xa9", Input().m_InputString);

    NSEvent up = Event(NSKeyUp);
    up.keyCode = 0;
    Send(up);
    EXPECT_FALSE(Input().GetKeysHeld().test(97));
    EXPECT_TRUE(Input().GetKeyUp(97));

    NSEvent shift = Event(NSFlagsChanged);
    // A flags event tells which modifiers are down, not which key changed. With the right-hand bit
    // it means key 303; without a device bit it means 304, and 303 is let go.
    shift.modifierFlags = NSShiftKeyMask | kRightShiftKeyBit;
    Send(shift);
    EXPECT_TRUE(Input().GetKeysHeld().test(303));
    EXPECT_FALSE(Input().GetKeysHeld().test(304));
    shift.modifierFlags = NSShiftKeyMask; // no device bits: the left key
    Send(shift);
    EXPECT_TRUE(Input().GetKeysHeld().test(304));
    EXPECT_FALSE(Input().GetKeysHeld().test(303));
}

TEST_F(PlayerShellTest, CommandKeysGoToTheMenuUnlessATextFieldEdits)
{
    Input().SetTextFieldInput(true);
    Input().m_EatKeyPressOnTextFieldFocus = false;
    // While a text field has the input, Command-C is taken as typed text instead of going to the
    // menu; Command-Q still reaches the menu and adds no text.
    NSEvent copy = Key(NSKeyDown, 8, u"c", NSCommandKeyMask);
    Send(copy);
    EXPECT_EQ("c", Input().m_InputString);

    NSEvent quit = Key(NSKeyDown, 12, u"q", NSCommandKeyMask);
    Send(quit);
    EXPECT_EQ("c", Input().m_InputString);
    EXPECT_EQ(std::vector<int>{0}, s_Exits); // the Quit item terminated, and DoQuit agreed
}

TEST_F(PlayerShellTest, TextFieldFocusEatsKeyState)
{
    Input().SetTextFieldInput(true); // eat-key-press is on by default
    NSEvent a = Key(NSKeyDown, 0, u"a");
    Send(a);
    // The typed text arrives although the key state does not, so typing in a field does not set
    // off key checks.
    EXPECT_FALSE(Input().GetKey(97));
    EXPECT_EQ("a", Input().m_InputString);
}

TEST_F(PlayerShellTest, KeysOfOtherWindowsAreConsumed)
{
    NSWindow* sheet = m_BackEnd.CreateWindow(10, 10, "Sheet");
    m_Application->AddWindow(sheet);
    NSEvent a = Event(NSKeyDown);
    a.window = sheet;
    a.keyCode = 0;
    a.characters = u"a";
    // True marks the event as used up. The key state is still set, but no text is added.
    EXPECT_TRUE(m_Delegate.DidSendEvent(a));
    EXPECT_EQ("", Input().m_InputString);
    EXPECT_TRUE(Input().GetKey(97));
}

TEST_F(PlayerShellTest, ConfiguringHandlesOnlyMouseButtons)
{
    // While this flag is set, both events are passed on as unhandled and nothing enters the GUI
    // queue; only the mouse button reaches the key state. The flag is global, so it is cleared
    // again before the checks.
    gIsConfiguring = true;
    NSEvent right = Event(NSRightMouseDown);
    right.buttonNumber = 1;
    EXPECT_FALSE(m_Delegate.DidSendEvent(right));
    NSEvent key = Key(NSKeyDown, 0, u"a");
    EXPECT_FALSE(m_Delegate.DidSendEvent(key));
    gIsConfiguring = false;
    EXPECT_TRUE(Input().GetKey(324));
    EXPECT_FALSE(Input().GetKey(97));
    EXPECT_EQ(0, Queued());
}

TEST_F(PlayerShellTest, MouseDownEndsComposition)
{
    Input().m_CompositionString = "\xe3\x81\x8b"; // one kana being composed
    // The text being composed is committed first, as a key-down with U+304B, the character of
    // those three bytes; the click follows it in the queue.
    Send(Event(NSLeftMouseDown));
    EXPECT_EQ("", Input().m_CompositionString);
    ASSERT_EQ(2, Queued());
    EXPECT_EQ((unsigned)InputEvent::kKeyDown, GetGUIEventManager()->GetEventAtIndex(0).type);
    EXPECT_EQ(u'\u304b', GetGUIEventManager()->GetEventAtIndex(0).character);
}

TEST_F(PlayerShellTest, TerminationBeforeStartEndsAtOnce)
{
    // This delegate was never launched: it claims no event, and termination has no engine to wait
    // for, so the exit is recorded at once.
    PlayerAppDelegate fresh;
    EXPECT_FALSE(fresh.ShouldCaptureEvent(Event(NSKeyDown)));
    NSEvent key = Event(NSKeyDown);
    EXPECT_FALSE(fresh.DidSendEvent(key));
    EXPECT_TRUE(fresh.applicationShouldTerminate());
    EXPECT_EQ(std::vector<int>{0}, s_Exits);
}
// The back end as the engine's start installs and starts it: a recorded gamepad stream, through
// the evdev translation, reaches "Horizontal" in the frame tick; resuming from a pause drops what
// the device queued meanwhile.
TEST_F(PlayerShellTest, RecordedGamepadReachesTheAxesThroughTheFrameTick)
{
    const unsigned kEvAbs = 3, kEvKey = 1, kEvSyn = 0, kAbsX = 0, kBtnSouth = 0x130;
    HIDScriptEnable(true);
    IOHIDDeviceRef pad = HIDScriptAddEvdevDevice("Pad", 0x45e, 0x28e, {{kEvAbs, kAbsX, 0, 255}, {kEvKey, kBtnSouth, 0, 1}});
    ASSERT_NE(nullptr, pad);
    InstallPlayerInputBackEnd();
    // The device list is built in the background after InputInit; a changed generation shows it is
    // done. The wait ends after 2000 sleeps of 1 ms, and the assertion then reports a missing
    // list.
    const int before = GetHIDDeviceListGeneration();
    GetPlayerInput().InputInit();
    for (int i = 0; i < 2000 && GetHIDDeviceListGeneration() == before; ++i)
        Thread::Sleep(0.001);
    ASSERT_NE(before, GetHIDDeviceListGeneration());
    m_Delegate.UpdatePlayer(); // the forced reset after the device list's build

    // The closing kEvSyn completes one report; 255 is the top of the declared range 0 to 255 and
    // becomes 1.0.
    HIDScriptFeedEvdevEvents(pad, {{kEvAbs, kAbsX, 255}, {kEvKey, kBtnSouth, 1}, {kEvSyn, 0, 0}});
    m_Delegate.UpdatePlayer();
    EXPECT_EQ(1.0f, Input().GetAxis("Horizontal"));
    EXPECT_TRUE(Input().GetKey(330)); // "joystick button 0"

    // Fed before the pause and still unread at the resume. If it were not dropped, the axis would
    // go to its lower end and not read 0.
    HIDScriptFeedEvdevEvents(pad, {{kEvAbs, kAbsX, 0}, {kEvSyn, 0, 0}});
    SetPlayerPause(kPlayerPaused);
    SetPlayerPause(kPlayerRunning);
    m_Delegate.UpdatePlayer();
    EXPECT_EQ(0.0f, Input().GetJoystickPosition(1, 0));
    EXPECT_EQ(0.0f, Input().GetAxis("Horizontal"));

    GetPlayerInput().InputShutdown();
    SetPlayerInput(nullptr);
    HIDScriptReset();
    HIDScriptEnable(false);
}
// With native full-screen windows the window's view offers its events to the hook; the
// application captures only Command key ups, which never reach a window.
TEST_F(PlayerShellTest, OnlyCommandKeyUpsOfTheKeyPlayerWindowAreCaptured)
{
    m_Application->SetKeyWindow(m_Window);
    struct Case
    {
        int type;
        unsigned flags;
        bool sheet;    // the window has an attached sheet
        bool captured; // ShouldCaptureEvent's answer
    } cases[] = {
        {NSKeyUp, NSCommandKeyMask, false, true},  {NSKeyUp, NSCommandKeyMask, true, false},
        {NSKeyUp, 0, false, false},                {NSKeyDown, NSCommandKeyMask, false, false},
        {NSLeftMouseDown, 0, false, false},
    };
    for (const Case& c : cases)
    {
        m_Window->hasAttachedSheet = c.sheet;
        NSEvent event = Key(c.type, 8, u"c", c.flags);
        EXPECT_EQ(c.captured, m_Delegate.ShouldCaptureEvent(event)) << c.type << " " << c.flags << " " << c.sheet;
    }
    m_Window->hasAttachedSheet = false;
    m_Application->SetKeyWindow(nullptr);
    EXPECT_FALSE(m_Delegate.ShouldCaptureEvent(Key(NSKeyUp, 8, u"c", NSCommandKeyMask)));

    // Command-C held: its key up arrives through the application alone.
    m_Application->SetKeyWindow(m_Window);
    Send(Key(NSKeyDown, 8, u"c", NSCommandKeyMask));
    EXPECT_TRUE(Input().GetKey(99));
    EXPECT_FALSE(Input().GetKeyUp(99));
    Send(Key(NSKeyUp, 8, u"c", NSCommandKeyMask));
    EXPECT_TRUE(Input().GetKeyUp(99));
}

TEST_F(PlayerShellTest, FocusForbidsAndAllowsCursorLocking)
{
    m_BackEnd.InjectActivation(false);
    Deliver();
    EXPECT_EQ(0, m_Display.allowCursorLock);
    m_BackEnd.InjectActivation(true);
    Deliver();
    EXPECT_EQ(0, m_Display.allowCursorLock); // no screen manager: nothing allowed
    // Only a focus gain with a screen manager allows locking, so focus is lost and gained once
    // more.
    m_Display.hasScreenManager = true;
    m_BackEnd.InjectActivation(false);
    Deliver();
    m_BackEnd.InjectActivation(true);
    Deliver();
    EXPECT_EQ(1, m_Display.allowCursorLock);
}

// The full-screen item's key equivalent switches to the opposite mode once the engine runs.
TEST_F(PlayerShellTest, FullScreenCommandTogglesTheMode)
{
    InitModeTakingScreenManager();
    ASSERT_NE(nullptr, GetScreenManagerPtr());
    ASSERT_FALSE(GetScreenManager().IsFullScreen());
    const unsigned controlCommand = NSControlKeyMask | NSCommandKeyMask;
    Send(Key(NSKeyDown, 3, u"f", controlCommand));
    EXPECT_TRUE(GetScreenManager().IsFullScreen());
    Send(Key(NSKeyDown, 3, u"f", controlCommand));
    EXPECT_FALSE(GetScreenManager().IsFullScreen());
    // A disabled menu item does not answer its key equivalent, so the mode stays.
    m_Application->m_FullscreenMenuItem.enabled = false;
    Send(Key(NSKeyDown, 3, u"f", controlCommand));
    EXPECT_FALSE(GetScreenManager().IsFullScreen());
    ReleaseScreenManager();
}

// As a remote second screen the application may not be activated.
TEST_F(PlayerShellTest, SecondScreenOptionProhibitsActivation)
{
    struct Case
    {
        std::vector<const char*> argv;
        int policy;
    } cases[] = {{{"player"}, 0}, {{"player", "-nscreenid", "7"}, 2}};
    for (Case& c : cases)
    {
        // The arguments are set before the application is made and launched, since the launch
        // takes the policy from them.
        SetupArgv((int)c.argv.size(), c.argv.data());
        PlayerApplication application(m_BackEnd);
        PlayerAppDelegate delegate;
        application.SetDelegate(&delegate);
        // NSApp points to the local application during the launch and has to be put back before
        // that object goes at the end of the loop body.
        NSApplication* previous = NSApp;
        NSApp = &application;
        application.FinishLaunching();
        EXPECT_EQ(c.policy, application.ActivationPolicy()) << c.argv.size();
        NSApp = previous;
        SetupArgv(0, nullptr);
    }
}
} // namespace
