/*
 * Checks the X11 back end against an Xvfb server, from raw X events to what the application, its
 * delegates and the input manager see. One test forks a whole player and follows it through a
 * pipe. The others use two connections: the back end holds one, and m_Driver, in the role of user
 * or window manager, acts on its windows through the other. XSync brings a request to the server,
 * Pump or Run lets the application take in the result, and only then are recorded events and
 * counters examined.
 */
#include "PlatformDependent/Common/GetInput.h"
#include "PlatformDependent/Common/PlayerAppDelegate.h"
#include "PlatformDependent/Linux/AppKit/AppKit.h"
#include "PlatformDependent/Linux/AppKit/XBackEnd.h"
#include "PlatformDependent/Linux/AppKit/XInputMethod.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerShutdown.h"
#include "Tests/PlatformDependent/Linux/AppKit/XvfbServer.h"
#include "Tests/Runtime/Input/InputManagerTestFixture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <memory>
#include <poll.h>

namespace
{
class XBackEndTest : public InputManagerTest
{
  protected:
    void SetUp() override
    {
        InputManagerTest::SetUp();
        if (m_Server.Display().empty())
            GTEST_SKIP() << "Xvfb did not start";
    }
    XvfbServer m_Server;
};

// The events the application receives, as they arrive.
class RecordingApplication : public NSApplication
{
  public:
    using NSApplication::NSApplication;
    void SendEvent(NSEvent& event) override
    {
        m_Events.push_back(event);
        NSApplication::SendEvent(event);
    }
    std::vector<NSEvent> m_Events;
};

class CountingDelegate : public NSApplicationDelegate
{
  public:
    bool applicationShouldTerminate() override
    {
        ++m_TerminationRequests;
        // Agreeing lets the termination go ahead, which is what ends the Run calls without a time
        // limit in the tests below.
        return true;
    }
    void applicationDidBecomeActive() override { ++m_Activations; }
    int m_TerminationRequests = 0;
    int m_Activations = 0;
};

// Reads one byte within the time limit; 0 on time-out or end of file.
char ReadByte(int fd, int milliseconds)
{
    pollfd p = {fd, POLLIN, 0};
    // At end of file poll reports the descriptor as ready and read returns 0, so that case and a
    // time-out both come back as 0, a byte neither reporter writes.
    if (poll(&p, 1, milliseconds) <= 0)
        return 0;
    char byte = 0;
    return read(fd, &byte, 1) == 1 ? byte : 0;
}

// Global because the frame and quit callbacks get no context argument; set in the forked child
// only.
int s_ReportFd = -1;
void ReportFrame()
{
    ssize_t ignored = write(s_ReportFd, "F", 1);
    (void)ignored;
}
void ReportQuit()
{
    ssize_t ignored = write(s_ReportFd, "Q", 1);
    (void)ignored;
}
NSApplicationDelegate* MakePlayerDelegate()
{
    return new PlayerAppDelegate;
}
NSApplication* MakePlayerApplication(AppKitBackEnd& backEnd)
{
    return new PlayerApplication(backEnd);
}

// The child writes F for a frame and Q on quitting. From the pipe the parent learns that frames
// ran, that SIGTERM led to an orderly quit with status 0, and that no frame followed the Q.
TEST_F(XBackEndTest, PlayerRunsFramesAndQuitsOnSIGTERM)
{
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        close(fds[0]);
        s_ReportFd = fds[1];
        setenv("DISPLAY", m_Server.Display().c_str(), 1);
        SetTargetFrameRate(100);
        // Without build settings nothing pauses the player, though nothing gives the window focus.
        gPlayerLoopCallbacks.NScreenUpdate = ReportFrame;
        GlobalCallbacks::Get().playerQuit.Register(ReportQuit);
        NSSetApplicationClasses(MakePlayerApplication, MakePlayerDelegate);
        const int result = NSApplicationMain(0, nullptr);
        // A plain return of 0 would become 10 and fail the status check. _exit also keeps the
        // child from running the test program's exit handlers and flushing its copied buffers.
        _exit(10 + result); // DoQuit ends the process before this
    }
    // The parent's copy of the write end has to go, or the read loop below would not see end of
    // file when the child exits.
    close(fds[1]);
    int frames = 0;
    while (frames < 5 && ReadByte(fds[0], 10000) == 'F')
        ++frames;
    EXPECT_EQ(5, frames);
    kill(child, SIGTERM);
    char last = 'F';
    // Frames written before the signal took effect may still be in the pipe, so it is drained and
    // only the last byte counts.
    for (char byte = ReadByte(fds[0], 10000); byte != 0; byte = ReadByte(fds[0], 10000))
        last = byte;
    close(fds[0]);
    EXPECT_EQ('Q', last);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(0, WEXITSTATUS(status));
}

class XEventsTest : public XBackEndTest
{
  protected:
    void SetUp() override
    {
        XBackEndTest::SetUp();
        // GTEST_SKIP left only the base SetUp; without this check the test would go on with an
        // empty display name.
        if (IsSkipped())
            return;
        m_Driver = XOpenDisplay(m_Server.Display().c_str());
        ASSERT_NE(nullptr, m_Driver);
        Open();
    }
    // A back end, its application and one window, with nothing received yet.
    void Open()
    {
        // The application was built on the back end, so it goes first. On a second Open the old
        // pair is gone before the new connection is made.
        m_Application.reset();
        m_BackEnd.reset();
        m_BackEnd.reset(CreateXBackEnd(m_Server.Display().c_str()));
        ASSERT_NE(nullptr, m_BackEnd);
        m_Application.reset(new RecordingApplication(*m_BackEnd));
        m_Application->SetDelegate(&m_Delegate);
        m_Window = m_BackEnd->CreateWindow(200, 100, "Events");
        ASSERT_NE(nullptr, m_Window);
        m_Application->AddWindow(m_Window);
        // Whatever opening the window produced is taken in and dropped, so that a test's first
        // event is events[0].
        Pump();
        m_Application->m_Events.clear();
    }
    void TearDown() override
    {
        // Null when the base skipped the test or the test closed the connection itself; gtest
        // calls TearDown in both cases.
        if (m_Driver)
            XCloseDisplay(m_Driver);
        m_Application.reset();
        m_BackEnd.reset();
        XBackEndTest::TearDown();
    }

    // Sends a synthetic event to a window from the second connection.
    void SendKey(unsigned long window, int type, unsigned keycode, unsigned state)
    {
        XEvent event = {};
        event.xkey.type = type;
        event.xkey.display = m_Driver;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(m_Driver);
        event.xkey.keycode = keycode;
        event.xkey.state = state;
        event.xkey.x = 5;
        event.xkey.y = 6;
        event.xkey.same_screen = True;
        // With an empty event mask the server hands the event to the client that created the
        // window, whatever it selected. XSync returns once the server has processed it, so it is
        // on its way before Pump starts.
        XSendEvent(m_Driver, window, False, 0, &event);
        XSync(m_Driver, False);
    }
    void SendButton(int type, unsigned button, int x, int y)
    {
        XEvent event = {};
        event.xbutton.type = type;
        event.xbutton.display = m_Driver;
        event.xbutton.window = m_Window->nativeHandle;
        event.xbutton.root = DefaultRootWindow(m_Driver);
        event.xbutton.button = button;
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.same_screen = True;
        XSendEvent(m_Driver, m_Window->nativeHandle, False, 0, &event);
        XSync(m_Driver, False);
    }
    // Turns the run loop for a moment so that what was sent arrives.
    void Pump() { m_Application->RunUntil(m_BackEnd->Now() + 0.05); }

    std::unique_ptr<AppKitBackEnd> m_BackEnd;
    std::unique_ptr<RecordingApplication> m_Application;
    CountingDelegate m_Delegate;
    NSWindow* m_Window = nullptr;
    Display* m_Driver = nullptr;
};

// Each event sent must give one recorded event, so the indices below follow the order of sending:
// 0 to 3 are keys, 4 to 7 buttons, 8 is Super-Q.
TEST_F(XEventsTest, KeysAndButtonsArriveInCocoaTerms)
{
    SendKey(m_Window->nativeHandle, KeyPress, 38, ShiftMask); // the A key
    SendKey(m_Window->nativeHandle, KeyRelease, 38, 0);
    SendKey(m_Window->nativeHandle, KeyPress, 113, 0); // left arrow
    SendKey(m_Window->nativeHandle, KeyPress, 250, 0); // outside the table
    SendButton(ButtonPress, 1, 10, 20);
    SendButton(ButtonRelease, 1, 10, 20);
    SendButton(ButtonPress, 3, 1, 2);
    SendButton(ButtonPress, 5, 1, 2);
    SendKey(m_Window->nativeHandle, KeyPress, 24, Mod4Mask); // Super-Q: the Quit item
    Pump();
    const std::vector<NSEvent>& events = m_Application->m_Events;
    ASSERT_EQ(9u, events.size());
    EXPECT_EQ(NSKeyDown, events[0].type);
    // 0 is Cocoa's code for the A key, not a missing value.
    EXPECT_EQ(0, events[0].keyCode);
    EXPECT_EQ(u"A", events[0].characters);
    EXPECT_EQ(NSShiftKeyMask, events[0].modifierFlags & NSShiftKeyMask);
    EXPECT_EQ(m_Window, events[0].window);
    EXPECT_EQ(NSKeyUp, events[1].type);
    EXPECT_EQ(123, events[2].keyCode);
    EXPECT_EQ(u"\uF702", events[2].characters);
    EXPECT_NE(0u, events[2].modifierFlags & NSFunctionKeyMask);
    // A key outside the table is delivered all the same, with a code that maps to 0, SDL's unknown
    // scancode.
    EXPECT_EQ(0, MapCocoaScancodeToSDL(events[3].keyCode));
    EXPECT_EQ(NSLeftMouseDown, events[4].type);
    EXPECT_EQ(10.0, events[4].locationInWindow.x);
    // Cocoa measures y from the bottom: 20 from the top of a window 100 high gives 80.
    EXPECT_EQ(80.0, events[4].locationInWindow.y);
    EXPECT_EQ(1, events[4].clickCount);
    EXPECT_EQ(NSLeftMouseUp, events[5].type);
    EXPECT_EQ(NSRightMouseDown, events[6].type);
    EXPECT_EQ(1, events[6].buttonNumber);
    // X reports the wheel as buttons; 5 is a step down, hence -1.
    EXPECT_EQ(NSScrollWheel, events[7].type);
    EXPECT_EQ(-1.0, events[7].deltaY);
    EXPECT_EQ(NSCommandKeyMask, events[8].modifierFlags & NSCommandKeyMask);
    EXPECT_EQ(u"q", events[8].characters);
    EXPECT_EQ(1, m_Delegate.m_TerminationRequests);
}

TEST_F(XEventsTest, EventsOfUnknownWindowsAreIgnored)
{
    NSWindow* stranger = m_BackEnd->CreateWindow(10, 10, "Stranger"); // never added to the application
    ASSERT_NE(nullptr, stranger);
    // The back end's own connection created this window, so the key does reach the process and
    // must be dropped there.
    SendKey(stranger->nativeHandle, KeyPress, 38, 0);
    Pump();
    EXPECT_TRUE(m_Application->m_Events.empty());
}

TEST_F(XEventsTest, FocusActivatesAndSIGTERMAsksToTerminate)
{
    XSetInputFocus(m_Driver, m_Window->nativeHandle, RevertToParent, CurrentTime);
    XSync(m_Driver, False);
    Pump();
    EXPECT_TRUE(m_Application->IsActive());
    EXPECT_EQ(1, m_Delegate.m_Activations);
    EXPECT_EQ(m_Window, m_Application->KeyWindow());

    raise(SIGTERM); // blocked in this thread, so it waits on the signal descriptor
    m_Application->Run();
    EXPECT_EQ(1, m_Delegate.m_TerminationRequests);
    EXPECT_TRUE(m_Application->IsTerminated());
}

TEST_F(XEventsTest, LostConnectionLogsOnceAndAsksToQuit)
{
    XCloseDisplay(m_Driver); // only the application's connection is to be lost
    // Keeps TearDown from closing this connection a second time.
    m_Driver = nullptr;
    m_Server.Stop();
    m_Application->Run();
    EXPECT_EQ(1, m_Delegate.m_TerminationRequests);
    int lost = 0;
    for (const std::string& error : s_Errors)
        lost += error.find("Lost the connection to the X display") != std::string::npos;
    EXPECT_EQ(1, lost);
    EXPECT_EQ(nullptr, m_BackEnd->CreateWindow(1, 1, "After"));
}
} // namespace

namespace
{
// Asks in a sheet instead of closing; records the answer and resizes.
class AskingWindowDelegate : public NSWindowDelegate
{
  public:
    bool windowShouldClose(NSWindow& window) override
    {
        m_BackEnd->BeginAlertSheet(window, "Do you really want to quit?", "Quit", "Cancel", Answered, this);
        // The window stays open for now. The answer comes later through Answered with this
        // delegate as its context, so the delegate must outlive the sheet.
        return false;
    }
    void windowDidResize(NSWindow& window) override { m_ResizedTo = (int)window.contentView.frame.width; }
    static void Answered(void* self, int returnCode)
    {
        static_cast<AskingWindowDelegate*>(self)->m_Answer = returnCode;
    }

    AppKitBackEnd* m_BackEnd = nullptr;
    // -1 means not answered yet, as Cancel is reported as 0.
    int m_Answer = -1;
    int m_ResizedTo = 0;
};

// The sheet: the window whose transient-for hint names the owner.
Window FindSheet(Display* display, Window owner)
{
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    // A sheet is a top-level window, so it is looked for among the root's children and not the
    // owner's; 0 means none matched.
    Window sheet = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
    {
        for (unsigned i = 0; i < count; ++i)
        {
            Window transientFor = 0;
            if (XGetTransientForHint(display, children[i], &transientFor) && transientFor == owner)
                sheet = children[i];
        }
        XFree(children);
    }
    return sheet;
}
} // namespace

TEST_F(XEventsTest, CloseButtonAsksTheDelegateAndResizesAreReported)
{
    AskingWindowDelegate delegate;
    delegate.m_BackEnd = m_BackEnd.get();
    m_Window->delegate = &delegate;
    XEvent close = {};
    close.xclient.type = ClientMessage;
    close.xclient.window = m_Window->nativeHandle;
    // Atoms are numbered per server, so ids interned on the driver's connection match those of the
    // back end.
    close.xclient.message_type = XInternAtom(m_Driver, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = (long)XInternAtom(m_Driver, "WM_DELETE_WINDOW", False);
    XSendEvent(m_Driver, m_Window->nativeHandle, False, 0, &close);
    XSync(m_Driver, False);
    Pump();
    EXPECT_EQ(0, m_Delegate.m_TerminationRequests);
    EXPECT_TRUE(m_Window->hasAttachedSheet);
    const Window sheet = FindSheet(m_Driver, m_Window->nativeHandle);
    ASSERT_NE(0u, sheet);

    XEvent click = {};
    click.xbutton.type = ButtonPress;
    click.xbutton.window = sheet;
    click.xbutton.x = 150; // the right half: Cancel
    click.xbutton.y = 50;
    XSendEvent(m_Driver, sheet, False, 0, &click);
    XSync(m_Driver, False);
    Pump();
    EXPECT_EQ(0, delegate.m_Answer);
    EXPECT_FALSE(m_Window->hasAttachedSheet);

    XResizeWindow(m_Driver, m_Window->nativeHandle, 300, 100);
    XSync(m_Driver, False);
    Pump();
    EXPECT_EQ(300, delegate.m_ResizedTo);
    // The window lives on until TearDown but the delegate is local, so the window must not keep
    // the pointer.
    m_Window->delegate = nullptr;
}

// The X input method opens on the player's windows: with the server's built-in method a dead key
// is taken by it and the next key arrives composed. When no method answers, the plain method
// stays current and keys arrive as before.
TEST_F(XEventsTest, InputMethodComposesAndItsAbsenceKeepsThePlainMethod)
{
    KeySym deadAcute = XK_dead_acute;
    // The mapping belongs to the server, which each test has for itself, so nothing needs
    // restoring. Open runs again so that the connection and its input method start with the new
    // mapping.
    XChangeKeyboardMapping(m_Driver, 49, 1, &deadAcute, 1); // the key left of 1
    XSync(m_Driver, False);
    Open();
    ASSERT_NE(nullptr, dynamic_cast<XIMInputManager*>(&NSCurrentInputManager()));
    SendKey(m_Window->nativeHandle, KeyPress, 49, 0);
    SendKey(m_Window->nativeHandle, KeyPress, 26, 0); // the E key
    Pump();
    // Two presses give one event: the dead key was taken, and E, Cocoa code 14, carries the
    // composed letter.
    ASSERT_EQ(1u, m_Application->m_Events.size());
    EXPECT_EQ(14, m_Application->m_Events[0].keyCode);
    EXPECT_EQ(u"\u00E9", m_Application->m_Events[0].characters);

    const char* previous = getenv("XMODIFIERS");
    // Copied, since setenv may invalidate what getenv returned; afterwards previous serves only as
    // a null check.
    const std::string saved = previous ? previous : "";
    setenv("XMODIFIERS", "@im=OrvexNoSuchMethod", 1);
    Open();
    // Restored at once, before a failing assertion can leave the test. A variable that was absent
    // is removed again, not set to an empty text.
    if (previous)
        setenv("XMODIFIERS", saved.c_str(), 1);
    else
        unsetenv("XMODIFIERS");
    EXPECT_EQ(nullptr, dynamic_cast<XIMInputManager*>(&NSCurrentInputManager()));
    SendKey(m_Window->nativeHandle, KeyPress, 49, 0); // the dead key is now a key of its own
    SendKey(m_Window->nativeHandle, KeyPress, 38, 0);
    Pump();
    ASSERT_EQ(2u, m_Application->m_Events.size());
    EXPECT_EQ(u"a", m_Application->m_Events[1].characters);
    // With both gone the plain method must still be current; TearDown then resets empty pointers,
    // which does nothing.
    m_Application.reset();
    m_BackEnd.reset();
    EXPECT_EQ(nullptr, dynamic_cast<XIMInputManager*>(&NSCurrentInputManager()));
}
