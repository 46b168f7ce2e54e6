#pragma once

// Our own small stand-in for AppKit's application, run loop, timers, events, windows and menu,
// in AppKit's terms: Cocoa event type numbers and modifier bits (Super is Command), macOS
// virtual key codes, UTF-16 characters and window coordinates with the origin at the bottom
// left. A back end supplies the clock and the events: the X back end (a display connection,
// timerfd and signalfd) or the null back end of the tests (injected events, a fake clock).
// There is no menu bar: the menu's titles are kept as strings and Command-Q is the Quit item.
// Main thread only.

#include <string>
#include <vector>

struct NSPoint
{
    double x = 0.0;
    double y = 0.0;
};

struct NSRect
{
    NSPoint origin;
    double width = 0.0;
    double height = 0.0;
};

enum NSEventType
{
    NSLeftMouseDown = 1,
    NSLeftMouseUp = 2,
    NSRightMouseDown = 3,
    NSRightMouseUp = 4,
    NSMouseMoved = 5,
    NSLeftMouseDragged = 6,
    NSRightMouseDragged = 7,
    NSMouseEntered = 8,
    NSMouseExited = 9,
    NSKeyDown = 10,
    NSKeyUp = 11,
    NSFlagsChanged = 12,
    NSScrollWheel = 22,
    NSOtherMouseDown = 25,
    NSOtherMouseUp = 26,
    NSOtherMouseDragged = 27,
};

enum : unsigned
{
    // Device-independent modifier flags.
    NSAlphaShiftKeyMask = 1u << 16,
    NSShiftKeyMask = 1u << 17,
    NSControlKeyMask = 1u << 18,
    NSAlternateKeyMask = 1u << 19,
    NSCommandKeyMask = 1u << 20,
    NSNumericPadKeyMask = 1u << 21,
    NSFunctionKeyMask = 1u << 23,
    // Device-dependent bits that tell left and right modifier keys apart.
    kLeftControlKeyBit = 0x0001,
    kLeftShiftKeyBit = 0x0002,
    kRightShiftKeyBit = 0x0004,
    kLeftCommandKeyBit = 0x0008,
    kRightCommandKeyBit = 0x0010,
    kLeftAlternateKeyBit = 0x0020,
    kRightAlternateKeyBit = 0x0040,
    kRightControlKeyBit = 0x2000,
};

struct NSWindow;

// A view that fills its window's content area.
struct NSView
{
    NSRect frame;
    NSWindow* window = nullptr;
    // From window coordinates (bottom-left origin) into the view's.
    NSPoint ConvertPointFromWindow(NSPoint point) const
    {
        return NSPoint{point.x - frame.origin.x, point.y - frame.origin.y};
    }
};

// What a window tells its delegate: the close button, size changes and the full-screen switch.
class NSWindowDelegate
{
  public:
    virtual ~NSWindowDelegate() {}
    // True lets the window close (here: the application terminates).
    virtual bool windowShouldClose(NSWindow&) { return true; }
    virtual void windowDidResize(NSWindow&) {}
    virtual void windowWillEnterFullScreen(NSWindow&) {}
    virtual void windowDidEnterFullScreen(NSWindow&) {}
    virtual void windowDidExitFullScreen(NSWindow&) {}
};

// Window style bits.
enum
{
    NSBorderlessWindowMask = 0,
    NSTitledWindowMask = 1,
    NSClosableWindowMask = 2,
    NSMiniaturizableWindowMask = 4,
    NSResizableWindowMask = 8,
    NSFullScreenWindowMask = 0x4000,
};

struct NSEvent;

// What takes a window's mouse and key events once the application has sent them on.
class NSResponder
{
  public:
    virtual ~NSResponder() {}
    virtual void HandleEvent(NSEvent&) {}
};

struct NSWindow
{
    NSView contentView;
    bool hasAttachedSheet = false;
    unsigned long nativeHandle = 0; // the back end's window
    NSWindowDelegate* delegate = nullptr;
    bool fullScreen = false; // the window manager shows it full screen
    NSPoint originOnScreen;  // the content's top left on the screen
    unsigned styleMask = NSTitledWindowMask | NSClosableWindowMask | NSMiniaturizableWindowMask;
    NSResponder* firstResponder = nullptr; // not owned; receives the window's mouse and key events
};

// The window's toggleFullScreen: the delegate hears before entering and after either switch.
class AppKitBackEnd;
void NSWindowToggleFullScreen(AppKitBackEnd& backEnd, NSWindow& window);

struct NSEvent
{
    int type = 0;
    unsigned modifierFlags = 0;
    NSPoint locationInWindow; // bottom-left origin
    double deltaX = 0.0;
    double deltaY = 0.0;  // movement: positive downwards; scroll: positive upwards
    int buttonNumber = 0; // 0 left, 1 right, 2 middle, 3 and up further buttons
    int clickCount = 0;
    bool hasPressure = false;
    float pressure = 0.0f;
    unsigned short keyCode = 0; // macOS virtual key code
    std::u16string characters;
    NSWindow* window = nullptr;
    double timestamp = 0.0;
};

struct NSMenuItem
{
    std::string title;
    bool enabled = true;
};

class NSApplication;

// A repeating or one-shot timer of the application's run loop. Invalidate removes and frees it.
class NSTimer
{
  public:
    typedef void (*Action)(void* target);
    void Invalidate();
    double TimeInterval() const { return m_Interval; }

  private:
    friend class NSApplication;
    NSTimer() = default;
    NSApplication* m_Application = nullptr;
    double m_Interval = 0.0;
    double m_FireTime = 0.0;
    Action m_Action = nullptr;
    void* m_Target = nullptr;
    bool m_Repeats = false;
};

class NSApplicationDelegate
{
  public:
    virtual ~NSApplicationDelegate() {}
    virtual void applicationDidFinishLaunching() {}
    // True lets the application end.
    virtual bool applicationShouldTerminate() { return true; }
    virtual void applicationDidBecomeActive() {}
    virtual void applicationDidResignActive() {}
    // The full-screen menu item's action.
    virtual void ToggleFullscreen() {}
};

// The clock and the event source of the run loop.
class AppKitBackEnd
{
  public:
    virtual ~AppKitBackEnd() {}
    // Seconds on a monotonic clock.
    virtual double Now() = 0;
    // Waits until the deadline (on Now's clock; negative: none) or until something arrives, and
    // hands what arrived to the application. False when nothing more can arrive.
    virtual bool Wait(double deadline, NSApplication& application) = 0;
    // A window of the given content size; null when the back end has no display.
    virtual NSWindow* CreateWindow(int width, int height, const std::string& title) = 0;
    // The pointer in the window's coordinates with the origin at the top left.
    virtual NSPoint MouseLocationInWindow(const NSWindow& window) = 0;

    // The window system's connection (an X Display*), null without one.
    virtual void* NativeDisplay() { return nullptr; }
    // The connection the GL driver draws and presents through, null without one. A back end may
    // give it a connection of its own, so that the loss of the windows' connection never lands in
    // the middle of a present.
    virtual void* NativeDrawingDisplay() { return NativeDisplay(); }
    // Moves and sizes the content area (top-left origin on the screen).
    virtual void SetWindowFrame(NSWindow& window, double x, double y, int width, int height);
    virtual void SetWindowTitle(NSWindow&, const std::string&) {}
    // No title bar or frame from the window manager.
    virtual void SetWindowBorderless(NSWindow&) {}
    // The window manager's full-screen state of the window.
    virtual void SetWindowFullScreen(NSWindow& window, bool fullScreen) { window.fullScreen = fullScreen; }
    // Closes and frees the window.
    virtual void CloseWindow(NSWindow* window) = 0;
    // An alert attached to the window with a default button (return code 1) and another
    // (return code 0); the handler runs when one is chosen, and the window has an attached
    // sheet meanwhile.
    typedef void (*SheetHandler)(void* context, int returnCode);
    virtual void BeginAlertSheet(NSWindow& window, const std::string& title, const std::string& defaultButton,
                                 const std::string& otherButton, SheetHandler handler, void* context) = 0;
};

class NSApplication
{
  public:
    explicit NSApplication(AppKitBackEnd& backEnd);
    virtual ~NSApplication();

    void SetDelegate(NSApplicationDelegate* delegate) { m_Delegate = delegate; }
    NSApplicationDelegate* Delegate() const { return m_Delegate; }
    AppKitBackEnd& BackEnd() const { return m_BackEnd; }

    // Every event passes here first. The base handles the menu's key equivalents (Command-Q
    // quits, Control-Command-F toggles full screen while that item is enabled) and sends mouse and
    // key events on to their window's first responder; key ups with Command reach no window, as on
    // the system.
    virtual void SendEvent(NSEvent& event);
    // The back end's entry for each arriving event: makes it the current event and sends it.
    void PostEvent(NSEvent& event);
    const NSEvent* CurrentEvent() const { return m_CurrentEvent; }

    // Finishes launching once, then turns the run loop until Stop, an agreed termination or the
    // end of the back end.
    void Run();
    // As Run, but also returns once the back end's clock reaches time.
    void RunUntil(double time);
    void Stop() { m_Running = false; }
    void FinishLaunching();
    // Asks the delegate; when it agrees the run loop ends.
    void Terminate();
    bool IsTerminated() const { return m_Terminated; }

    bool IsActive() const { return m_Active; }
    // Activation changes from the back end; the delegate hears of each change.
    void SetActive(bool active);
    NSWindow* KeyWindow() const { return m_KeyWindow; }
    void SetKeyWindow(NSWindow* window) { m_KeyWindow = window; }
    // 0 regular, 1 accessory, 2 prohibited (no menu bar, no task-bar entry for its windows).
    int ActivationPolicy() const { return m_ActivationPolicy; }
    void SetActivationPolicy(int policy) { m_ActivationPolicy = policy; }
    // Windows the application knows; events for others are dropped by the back ends.
    void AddWindow(NSWindow* window);
    bool OwnsWindow(const NSWindow* window) const;
    NSWindow* FindWindow(unsigned long nativeHandle) const;

    // Timers fire from the run loop, at most once per turn each, never overlapping an event.
    NSTimer* ScheduleTimer(double interval, NSTimer::Action action, void* target, bool repeats);
    int GetTimerCount() const { return (int)m_Timers.size(); }
    // The earliest fire time, negative without timers.
    double NextTimerFireTime() const;
    // Fires every timer due by now.
    void FireDueTimers();

    // The menu's items, titles only.
    NSMenuItem m_AboutBox;
    NSMenuItem m_AboutMenuItem;
    NSMenuItem m_HideMenuItem;
    NSMenuItem m_QuitMenuItem;
    NSMenuItem m_FullscreenMenuItem;

  private:
    friend class NSTimer;
    void RemoveTimer(NSTimer* timer);
    void Turn(double limit);

    AppKitBackEnd& m_BackEnd;
    NSApplicationDelegate* m_Delegate = nullptr;
    const NSEvent* m_CurrentEvent = nullptr;
    std::vector<NSTimer*> m_Timers;   // owned
    std::vector<NSWindow*> m_Windows; // not owned
    NSWindow* m_KeyWindow = nullptr;
    bool m_Running = false;
    bool m_Launched = false;
    bool m_Terminated = false;
    bool m_Active = false;
    int m_ActivationPolicy = 0;
};

// The application, null outside NSApplicationMain (tests set their own).
extern NSApplication* NSApp;

// Stands for the bundle's main interface file: makes the application (the principal class) on
// a back end, and its delegate.
typedef NSApplication* (*NSApplicationFactory)(AppKitBackEnd& backEnd);
typedef NSApplicationDelegate* (*NSApplicationDelegateFactory)();
void NSSetApplicationClasses(NSApplicationFactory makeApplication, NSApplicationDelegateFactory makeDelegate);

// Opens the X back end on $DISPLAY, makes the application and its delegate and runs it. Returns
// 1 when there is no display, else 0 once the application has stopped.
int NSApplicationMain(int argc, const char** argv);
