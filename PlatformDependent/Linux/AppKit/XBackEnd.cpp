#include "PlatformDependent/Linux/AppKit/XBackEnd.h"
#include "PlatformDependent/Linux/Signals/QuitSignals.h"

#include "PlatformDependent/Linux/AppKit/AppKit.h"
#include "PlatformDependent/Linux/AppKit/XConnection.h"
#include "PlatformDependent/Linux/AppKit/XInputMethod.h"
#include "PlatformDependent/Linux/AppKit/XKeyMap.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <atomic>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <deque>
#include <map>
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <vector>

namespace
{
const double kDoubleClickSeconds = 0.5;
const int kDoubleClickPixels = 4;

double MonotonicNow()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

// True when resource is one of our windows, which the server no longer knows: it is marked
// destroyed.
bool MarkDestroyedWindow(unsigned long resource);

int IgnoreProtocolError(Display*, XErrorEvent* error)
{
    // Requests on a window someone else destroyed fail until the player has quit (its destruction
    // is seen first by such an error or by its event): expected, not worth a line each.
    if ((error->error_code == BadWindow || error->error_code == BadDrawable) &&
        MarkDestroyedWindow(error->resourceid))
        return 0;
    char text[256];
    snprintf(text, sizeof(text), "X protocol error %d (request %d)", error->error_code, error->request_code);
    ErrorString(text);
    return 0;
}

// The modifier keys by X keysym: the device-dependent bit and the device-independent flag.
struct ModifierKey
{
    unsigned long keysym;
    unsigned deviceBit;
    unsigned flag;
};
const ModifierKey kModifierKeys[] = {
    {XK_Shift_L, kLeftShiftKeyBit, NSShiftKeyMask},
    {XK_Shift_R, kRightShiftKeyBit, NSShiftKeyMask},
    {XK_Control_L, kLeftControlKeyBit, NSControlKeyMask},
    {XK_Control_R, kRightControlKeyBit, NSControlKeyMask},
    {XK_Alt_L, kLeftAlternateKeyBit, NSAlternateKeyMask},
    {XK_Alt_R, kRightAlternateKeyBit, NSAlternateKeyMask},
    {XK_Meta_L, kLeftAlternateKeyBit, NSAlternateKeyMask},
    {XK_Meta_R, kRightAlternateKeyBit, NSAlternateKeyMask},
    {XK_ISO_Level3_Shift, kRightAlternateKeyBit, NSAlternateKeyMask},
    {XK_Super_L, kLeftCommandKeyBit, NSCommandKeyMask},
    {XK_Super_R, kRightCommandKeyBit, NSCommandKeyMask},
};

// An event of the window at an X position (top-left origin) and server time (milliseconds).
NSEvent WindowEvent(NSWindow& window, Time time, int x, int y)
{
    NSEvent event;
    event.window = &window;
    event.timestamp = time / 1000.0;
    event.locationInWindow = NSPoint{(double)x, window.contentView.frame.height - y};
    return event;
}

bool IsUTF8Locale()
{
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

// The input method as the text input view sees it; a reset drops every context's composition.
class XBackEndInputManager : public XIMInputManager
{
  public:
    explicit XBackEndInputManager(const std::map<NSWindow*, XIC>& contexts)
        : m_Contexts(contexts)
    {
    }

  protected:
    void ResetContext() override
    {
        for (const auto& entry : m_Contexts)
            if (char* rest = Xutf8ResetIC(entry.second))
                XFree(rest); // the view committed its own copy of the marked text
    }

  private:
    const std::map<NSWindow*, XIC>& m_Contexts;
};

class XBackEnd : public AppKitBackEnd
{
  public:
    XBackEnd(Display* display, int signalFd, int timerFd)
        : m_Display(display)
        , m_SignalFd(signalFd)
        , m_TimerFd(timerFd)
    {
        s_Current = this;
        m_DeleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
        Bool supported = False;
        // Held keys repeat as presses only, as Cocoa's key repeat does.
        XkbSetDetectableAutoRepeat(display, True, &supported);
        XSetErrorHandler(IgnoreProtocolError);
        // The loss of any of the player's connections (this one, the drawing one, the display
        // services' or the pasteboard's) ends the run loop.
        SetXConnectionLostReceiver(ConnectionLost, this);
        OpenInputMethod();
    }

    ~XBackEnd() override
    {
        SetXConnectionLostReceiver(nullptr, nullptr);
        CloseInputMethod();
        for (NSWindow* window : m_Windows)
            delete window;
        // A lost connection is marked dead: closing only frees it.
        XCloseDisplay(m_Display);
        close(m_TimerFd);
        if (s_Current == this)
            s_Current = nullptr;
    }

    double Now() override { return MonotonicNow(); }
    bool Wait(double deadline, NSApplication& application) override;
    NSWindow* CreateWindow(int width, int height, const std::string& title) override;
    NSPoint MouseLocationInWindow(const NSWindow& window) override;
    void* NativeDisplay() override { return m_ConnectionLost ? nullptr : m_Display; }
    // A second connection to the same server, opened on first use. The driver sizes each image
    // request of a present by its connection's request limit, which is 0 once the connection has
    // failed: a present running when the windows' connection is lost (another client killing it)
    // would never end. On its own connection the present only fails against the gone window. It
    // stays open for the life of the process, as the driver's display does.
    void* NativeDrawingDisplay() override
    {
        if (m_ConnectionLost)
            return nullptr;
        if (s_DrawingDisplay == nullptr)
        {
            s_DrawingDisplay = OpenXConnection(DisplayString(m_Display));
        }
        return s_DrawingDisplay != nullptr ? s_DrawingDisplay : m_Display;
    }
    // One of our windows that another client destroyed (or the server no longer knows).
    bool IsDestroyed(unsigned long handle) const
    {
        return std::find(m_DestroyedWindows.begin(), m_DestroyedWindows.end(), handle) !=
               m_DestroyedWindows.end();
    }
    bool MarkDestroyed(unsigned long handle)
    {
        for (const NSWindow* window : m_Windows)
            if (window->nativeHandle == handle)
            {
                if (!IsDestroyed(handle))
                    m_DestroyedWindows.push_back(handle);
                return true;
            }
        return false;
    }
    static XBackEnd* Current() { return s_Current; }
    void SetWindowFrame(NSWindow& window, double x, double y, int width, int height) override;
    void SetWindowTitle(NSWindow& window, const std::string& title) override;
    void SetWindowBorderless(NSWindow& window) override;
    void SetWindowFullScreen(NSWindow& window, bool fullScreen) override;
    void CloseWindow(NSWindow* window) override;
    void BeginAlertSheet(NSWindow& window, const std::string& title, const std::string& defaultButton,
                         const std::string& otherButton, SheetHandler handler, void* context) override;

  private:
    static inline Display* s_DrawingDisplay = nullptr;

    // On the thread whose request found the loss: said once, whichever connection it was.
    static void ConnectionLost(void* self)
    {
        if (!static_cast<XBackEnd*>(self)->m_ConnectionLost.exchange(true))
            ErrorString("Lost the connection to the X display");
    }

    void ArmTimer(double deadline);
    // XIM: opened when the locale is (or can be made) UTF-8 and a method answers; without one
    // the plain method stays current. One input context per window.
    void OpenInputMethod();
    void CloseInputMethod();
    XIC CreateInputContext(Window handle);
    XIC InputContextOf(NSWindow* window) const
    {
        auto found = m_InputContexts.find(window);
        return found == m_InputContexts.end() ? nullptr : found->second;
    }
    static void InputMethodDestroyed(XIM, XPointer client, XPointer);
    static int PreeditStart(XIC, XPointer client, XPointer);
    static int PreeditDone(XIC, XPointer client, XPointer);
    static int PreeditDraw(XIC, XPointer client, XPointer data);
    static int PreeditCaret(XIC, XPointer, XPointer) { return 0; }
    XIM m_InputMethod = nullptr;
    XIMStyle m_InputStyle = 0;
    std::map<NSWindow*, XIC> m_InputContexts;
    XBackEndInputManager* m_InputManager = nullptr; // owned; lives as long as the back end
    // The key the method took last: its text, when it comes, is that key's (as a composed
    // letter or a confirming key is under Cocoa).
    unsigned m_LastFilteredKeycode = 0;
    XICCallback m_PreeditStart = {}, m_PreeditDone = {}, m_PreeditDraw = {}, m_PreeditCaret = {};
    // The alert sheet: a small window with the title and two buttons side by side.
    struct Sheet
    {
        Window handle = 0;
        NSWindow* owner = nullptr;
        std::string title, defaultButton, otherButton;
        SheetHandler handler = nullptr;
        void* context = nullptr;
    };
    bool TranslateSheet(XEvent& event);
    void EndSheet(int returnCode);
    void DrawSheet();
    bool HasWindowManager();
    Sheet m_Sheet;
    std::map<NSWindow*, NSRect> m_WindowedFrames; // frames to restore after our own full screen
    void Translate(XEvent& event, NSApplication& application);
    void TranslateKey(XKeyEvent& key, NSWindow& window, NSApplication& application);
    void TranslateButton(XButtonEvent& button, NSWindow& window, NSApplication& application);
    unsigned Flags(unsigned state) const;

    static inline XBackEnd* s_Current = nullptr;
    Display* m_Display;
    int m_SignalFd; // the player's quit descriptor, not ours to close
    int m_TimerFd;
    Atom m_DeleteWindow;
    std::atomic<bool> m_ConnectionLost{false}; // set on whichever thread found the loss
    bool m_TerminationAsked = false;
    std::vector<unsigned long> m_DestroyedWindows; // handles of windows destroyed under us
    unsigned m_DeviceBits = 0;                     // the modifier keys held, left and right apart
    bool m_CapsLock = false;
    std::deque<NSWindow*> m_Windows; // owned
    // For click counts and movement deltas.
    int m_LastButton = -1;
    double m_LastClickTime = 0.0;
    int m_LastClickX = 0, m_LastClickY = 0, m_ClickCount = 0;
    bool m_HaveLastMotion = false;
    int m_LastMotionX = 0, m_LastMotionY = 0;
};

void XBackEnd::ArmTimer(double deadline)
{
    itimerspec spec = {};
    if (deadline >= 0.0)
    {
        // An absolute expiry of 0 would disarm: a deadline already past gets the smallest one.
        double seconds = std::floor(deadline);
        spec.it_value.tv_sec = (time_t)seconds;
        spec.it_value.tv_nsec = (long)((deadline - seconds) * 1e9);
        if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0)
            spec.it_value.tv_nsec = 1;
    }
    timerfd_settime(m_TimerFd, TFD_TIMER_ABSTIME, &spec, nullptr);
}

bool XBackEnd::Wait(double deadline, NSApplication& application)
{
    if (m_ConnectionLost)
    {
        if (!m_TerminationAsked)
        {
            m_TerminationAsked = true;
            application.Terminate();
            return true;
        }
        return false;
    }
    // Events Xlib has read already never wake poll.
    if (XPending(m_Display) > 0)
    {
        while (!m_ConnectionLost && XPending(m_Display) > 0)
        {
            XEvent event;
            XNextEvent(m_Display, &event);
            Translate(event, application);
        }
        return true;
    }
    ArmTimer(deadline);
    pollfd fds[3] = {
        {ConnectionNumber(m_Display), POLLIN, 0}, {m_TimerFd, POLLIN, 0}, {m_SignalFd, POLLIN, 0}};
    const int ready = poll(fds, 3, -1);
    if (ready < 0)
        return errno == EINTR;
    if (fds[1].revents & POLLIN)
    {
        uint64_t expirations;
        ssize_t ignored = read(m_TimerFd, &expirations, sizeof(expirations));
        (void)ignored;
    }
    // On every wake: one this thread took itself is not shown by the descriptor.
    if (TakeQuitSignals())
        application.Terminate();
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR))
    {
        // Reads the connection; a lost one runs the I/O error handlers.
        XEventsQueued(m_Display, QueuedAfterReading);
        while (!m_ConnectionLost && XPending(m_Display) > 0)
        {
            XEvent event;
            XNextEvent(m_Display, &event);
            Translate(event, application);
        }
    }
    return true;
}

void XBackEnd::SetWindowBorderless(NSWindow& window)
{
    if (m_ConnectionLost)
        return;
    // The window managers' decoration hint: flags = decorations given, decorations = none.
    const long hints[5] = {2, 0, 0, 0, 0};
    const Atom motif = XInternAtom(m_Display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(m_Display, (Window)window.nativeHandle, motif, motif, 32, PropModeReplace,
                    (const unsigned char*)hints, 5);
    XFlush(m_Display);
}

NSWindow* XBackEnd::CreateWindow(int width, int height, const std::string& title)
{
    if (m_ConnectionLost)
        return nullptr;
    const int screen = DefaultScreen(m_Display);
    Window handle =
        XCreateSimpleWindow(m_Display, RootWindow(m_Display, screen), 0, 0, (unsigned)width, (unsigned)height,
                            0, BlackPixel(m_Display, screen), BlackPixel(m_Display, screen));
    long mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                FocusChangeMask | StructureNotifyMask;
    XIC context = CreateInputContext(handle);
    unsigned long filterMask = 0;
    if (context != nullptr && XGetICValues(context, XNFilterEvents, &filterMask, nullptr) == nullptr)
        mask |= (long)filterMask;
    XSelectInput(m_Display, handle, mask);
    XSetWMProtocols(m_Display, handle, &m_DeleteWindow, 1);
    XStoreName(m_Display, handle, title.c_str());
    // An application that may not be activated keeps its windows off the task bar and pager.
    if (NSApp != nullptr && NSApp->ActivationPolicy() == 2)
    {
        const Atom states[2] = {XInternAtom(m_Display, "_NET_WM_STATE_SKIP_TASKBAR", False),
                                XInternAtom(m_Display, "_NET_WM_STATE_SKIP_PAGER", False)};
        XChangeProperty(m_Display, handle, XInternAtom(m_Display, "_NET_WM_STATE", False), XA_ATOM, 32,
                        PropModeReplace, (const unsigned char*)states, 2);
    }
    XMapWindow(m_Display, handle);
    // Other connections may name the window as soon as this returns.
    XSync(m_Display, False);
    NSWindow* window = new NSWindow;
    window->nativeHandle = handle;
    window->contentView.frame.width = width;
    window->contentView.frame.height = height;
    window->contentView.window = window;
    m_Windows.push_back(window);
    if (context != nullptr)
        m_InputContexts[window] = context;
    return window;
}

void XBackEnd::SetWindowFrame(NSWindow& window, double x, double y, int width, int height)
{
    AppKitBackEnd::SetWindowFrame(window, x, y, width, height);
    if (m_ConnectionLost || width <= 0 || height <= 0)
        return;
    XMoveResizeWindow(m_Display, (Window)window.nativeHandle, (int)x, (int)y, (unsigned)width,
                      (unsigned)height);
    XSync(m_Display, False);
}

void XBackEnd::SetWindowTitle(NSWindow& window, const std::string& title)
{
    if (!m_ConnectionLost)
        XStoreName(m_Display, (Window)window.nativeHandle, title.c_str());
}

void XBackEnd::SetWindowFullScreen(NSWindow& window, bool fullScreen)
{
    if (m_ConnectionLost || window.fullScreen == fullScreen)
    {
        window.fullScreen = fullScreen;
        return;
    }
    window.fullScreen = fullScreen;
    if (!HasWindowManager())
    {
        // Nobody honours the full-screen state: cover the screen ourselves and give the window
        // its frame back afterwards.
        const int screen = DefaultScreen(m_Display);
        if (fullScreen)
        {
            m_WindowedFrames[&window] = NSRect{window.originOnScreen, window.contentView.frame.width,
                                               window.contentView.frame.height};
            SetWindowFrame(window, 0, 0, DisplayWidth(m_Display, screen), DisplayHeight(m_Display, screen));
        }
        else if (m_WindowedFrames.count(&window))
        {
            const NSRect frame = m_WindowedFrames[&window];
            m_WindowedFrames.erase(&window);
            SetWindowFrame(window, frame.origin.x, frame.origin.y, (int)frame.width, (int)frame.height);
        }
        return;
    }
    // The window manager's full-screen state (_NET_WM_STATE_FULLSCREEN), asked of the root.
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window)window.nativeHandle;
    event.xclient.message_type = XInternAtom(m_Display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = fullScreen ? 1 : 0;
    event.xclient.data.l[1] = (long)XInternAtom(m_Display, "_NET_WM_STATE_FULLSCREEN", False);
    event.xclient.data.l[3] = 1;
    XSendEvent(m_Display, DefaultRootWindow(m_Display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(m_Display);
}

bool XBackEnd::HasWindowManager()
{
    // A window manager that follows the extended hints names its check window on the root.
    const Atom check = XInternAtom(m_Display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(m_Display, DefaultRootWindow(m_Display), check, 0, 1, False,
                                          XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                       count == 1;
    if (data != nullptr)
        XFree(data);
    return found;
}

void XBackEnd::CloseWindow(NSWindow* window)
{
    m_WindowedFrames.erase(window);
    auto found = std::find(m_Windows.begin(), m_Windows.end(), window);
    if (found == m_Windows.end())
        return;
    if (m_Sheet.owner == window)
        EndSheet(-1);
    if (XIC context = InputContextOf(window))
    {
        if (!m_ConnectionLost)
            XDestroyIC(context);
        m_InputContexts.erase(window);
    }
    if (!m_ConnectionLost && !IsDestroyed(window->nativeHandle))
    {
        XDestroyWindow(m_Display, (Window)window->nativeHandle);
        XSync(m_Display, False);
    }
    m_Windows.erase(found);
    delete window;
}

void XBackEnd::BeginAlertSheet(NSWindow& window, const std::string& title, const std::string& defaultButton,
                               const std::string& otherButton, SheetHandler handler, void* context)
{
    if (m_ConnectionLost || m_Sheet.handle != 0)
        return;
    const int screen = DefaultScreen(m_Display);
    const Window handle = XCreateSimpleWindow(m_Display, RootWindow(m_Display, screen), 0, 0, 240, 80, 1,
                                              BlackPixel(m_Display, screen), WhitePixel(m_Display, screen));
    XSelectInput(m_Display, handle, ExposureMask | ButtonPressMask | KeyPressMask);
    XSetTransientForHint(m_Display, handle, (Window)window.nativeHandle);
    XStoreName(m_Display, handle, title.c_str());
    XMapRaised(m_Display, handle);
    XSync(m_Display, False);
    m_Sheet = Sheet{handle, &window, title, defaultButton, otherButton, handler, context};
    window.hasAttachedSheet = true;
}

void XBackEnd::DrawSheet()
{
    GC gc = DefaultGC(m_Display, DefaultScreen(m_Display));
    XClearWindow(m_Display, m_Sheet.handle);
    XDrawString(m_Display, m_Sheet.handle, gc, 10, 20, m_Sheet.title.c_str(), (int)m_Sheet.title.size());
    XDrawRectangle(m_Display, m_Sheet.handle, gc, 10, 40, 100, 30);
    XDrawRectangle(m_Display, m_Sheet.handle, gc, 130, 40, 100, 30);
    XDrawString(m_Display, m_Sheet.handle, gc, 20, 60, m_Sheet.defaultButton.c_str(),
                (int)m_Sheet.defaultButton.size());
    XDrawString(m_Display, m_Sheet.handle, gc, 140, 60, m_Sheet.otherButton.c_str(),
                (int)m_Sheet.otherButton.size());
}

bool XBackEnd::TranslateSheet(XEvent& event)
{
    switch (event.type)
    {
    case Expose:
        DrawSheet();
        return true;
    case ButtonPress:
        // The left half is the default button, the right half the other.
        EndSheet(event.xbutton.x < 120 ? 1 : 0);
        return true;
    case KeyPress:
    {
        const KeySym keysym = XLookupKeysym(&event.xkey, 0);
        if (keysym == XK_Return || keysym == XK_KP_Enter)
            EndSheet(1);
        else if (keysym == XK_Escape)
            EndSheet(0);
        return true;
    }
    default:
        return false;
    }
}

void XBackEnd::EndSheet(int returnCode)
{
    Sheet sheet = m_Sheet;
    m_Sheet = Sheet();
    if (!m_ConnectionLost)
        XDestroyWindow(m_Display, sheet.handle);
    if (sheet.owner != nullptr)
        sheet.owner->hasAttachedSheet = false;
    if (returnCode >= 0 && sheet.handler != nullptr)
        sheet.handler(sheet.context, returnCode);
}

void XBackEnd::OpenInputMethod()
{
    // The method draws its preedit in the locale's encoding: it has to be UTF-8.
    const std::string previousLocale = setlocale(LC_CTYPE, nullptr);
    if (!IsUTF8Locale())
        setlocale(LC_CTYPE, "");
    if (!IsUTF8Locale())
        setlocale(LC_CTYPE, "C.UTF-8");
    if (!IsUTF8Locale() || !XSupportsLocale())
    {
        setlocale(LC_CTYPE, previousLocale.c_str());
        return;
    }
    XSetLocaleModifiers("");
    XIM method = XOpenIM(m_Display, nullptr, nullptr, nullptr);
    if (method == nullptr)
        return;
    XIMStyles* styles = nullptr;
    if (XGetIMValues(method, XNQueryInputStyle, &styles, nullptr) != nullptr || styles == nullptr)
    {
        XCloseIM(method);
        return;
    }
    // On-the-spot composition first; else the method shows it itself, or there is none.
    const XIMStyle preferred[] = {XIMPreeditCallbacks | XIMStatusNothing,
                                  XIMPreeditNothing | XIMStatusNothing, XIMPreeditNone | XIMStatusNone};
    for (XIMStyle style : preferred)
        for (unsigned short i = 0; i < styles->count_styles && m_InputStyle == 0; ++i)
            if (styles->supported_styles[i] == style)
                m_InputStyle = style;
    XFree(styles);
    if (m_InputStyle == 0)
    {
        XCloseIM(method);
        return;
    }
    XIMCallback destroyed = {(XPointer)this, InputMethodDestroyed};
    XSetIMValues(method, XNDestroyCallback, &destroyed, nullptr);
    m_InputMethod = method;
    m_PreeditStart = XICCallback{(XPointer)this, (XICProc)PreeditStart};
    m_PreeditDone = XICCallback{(XPointer)this, (XICProc)PreeditDone};
    m_PreeditDraw = XICCallback{(XPointer)this, (XICProc)PreeditDraw};
    m_PreeditCaret = XICCallback{(XPointer)this, (XICProc)PreeditCaret};
    m_InputManager = new XBackEndInputManager(m_InputContexts);
    NSSetCurrentInputManager(m_InputManager);
}

void XBackEnd::CloseInputMethod()
{
    if (m_InputMethod != nullptr && !m_ConnectionLost)
    {
        for (const auto& entry : m_InputContexts)
            XDestroyIC(entry.second);
        XCloseIM(m_InputMethod);
    }
    m_InputContexts.clear();
    m_InputMethod = nullptr;
    if (m_InputManager != nullptr && &NSCurrentInputManager() == m_InputManager)
        NSSetCurrentInputManager(nullptr);
    delete m_InputManager;
    m_InputManager = nullptr;
}

XIC XBackEnd::CreateInputContext(Window handle)
{
    if (m_InputMethod == nullptr)
        return nullptr;
    if (!(m_InputStyle & XIMPreeditCallbacks))
        return XCreateIC(m_InputMethod, XNInputStyle, m_InputStyle, XNClientWindow, handle, XNFocusWindow,
                         handle, nullptr);
    XVaNestedList preedit = XVaCreateNestedList(
        0, XNPreeditStartCallback, &m_PreeditStart, XNPreeditDoneCallback, &m_PreeditDone,
        XNPreeditDrawCallback, &m_PreeditDraw, XNPreeditCaretCallback, &m_PreeditCaret, nullptr);
    XIC context = XCreateIC(m_InputMethod, XNInputStyle, m_InputStyle, XNClientWindow, handle, XNFocusWindow,
                            handle, XNPreeditAttributes, preedit, nullptr);
    XFree(preedit);
    return context;
}

void XBackEnd::InputMethodDestroyed(XIM, XPointer client, XPointer)
{
    // The method's server went, and its contexts with it: back to the plain method.
    XBackEnd* backEnd = reinterpret_cast<XBackEnd*>(client);
    backEnd->m_InputMethod = nullptr;
    backEnd->m_InputContexts.clear();
    backEnd->m_InputManager->PreeditDone();
    if (&NSCurrentInputManager() == backEnd->m_InputManager)
        NSSetCurrentInputManager(nullptr);
}

int XBackEnd::PreeditStart(XIC, XPointer client, XPointer)
{
    reinterpret_cast<XBackEnd*>(client)->m_InputManager->PreeditStart();
    return -1; // no length limit
}

int XBackEnd::PreeditDone(XIC, XPointer client, XPointer)
{
    reinterpret_cast<XBackEnd*>(client)->m_InputManager->PreeditDone();
    return 0;
}

int XBackEnd::PreeditDraw(XIC, XPointer client, XPointer data)
{
    const XIMPreeditDrawCallbackStruct* draw = reinterpret_cast<const XIMPreeditDrawCallbackStruct*>(data);
    if (draw == nullptr)
        return 0;
    std::u32string text;
    if (const XIMText* drawn = draw->text)
    {
        if (drawn->encoding_is_wchar && drawn->string.wide_char != nullptr)
        {
            for (unsigned short i = 0; i < drawn->length; ++i)
            {
                const char32_t unit = (char32_t)drawn->string.wide_char[i];
                if (unit <= 0x10FFFF && !(unit >= 0xD800 && unit <= 0xDFFF))
                    text.push_back(unit);
            }
        }
        else if (!drawn->encoding_is_wchar && drawn->string.multi_byte != nullptr)
            text = CodePointsFromInputMethodUTF8(drawn->string.multi_byte,
                                                 std::strlen(drawn->string.multi_byte));
    }
    reinterpret_cast<XBackEnd*>(client)->m_InputManager->PreeditDraw(draw->chg_first, draw->chg_length, text);
    return 0;
}

NSPoint XBackEnd::MouseLocationInWindow(const NSWindow& window)
{
    Window root, child;
    int rootX, rootY, x = 0, y = 0;
    unsigned mask;
    if (m_ConnectionLost ||
        !XQueryPointer(m_Display, (Window)window.nativeHandle, &root, &child, &rootX, &rootY, &x, &y, &mask))
        return NSPoint();
    return NSPoint{(double)x, (double)y};
}

unsigned XBackEnd::Flags(unsigned state) const
{
    unsigned flags = m_DeviceBits;
    if (state & ShiftMask)
        flags |= NSShiftKeyMask;
    if (state & ControlMask)
        flags |= NSControlKeyMask;
    if (state & Mod1Mask)
        flags |= NSAlternateKeyMask;
    if (state & Mod4Mask)
        flags |= NSCommandKeyMask;
    if (m_CapsLock)
        flags |= NSAlphaShiftKeyMask;
    return flags;
}

void XBackEnd::Translate(XEvent& event, NSApplication& application)
{
    // What the input method takes (keys it composes with, its own messages) is its alone.
    // (It may rewrite the event it takes: the key code is read first.)
    const unsigned keycode = event.type == KeyPress ? event.xkey.keycode : 0;
    if (m_InputMethod != nullptr && XFilterEvent(&event, None))
    {
        if (keycode != 0)
            m_LastFilteredKeycode = keycode;
        return;
    }
    if (m_Sheet.handle != 0 && event.xany.window == m_Sheet.handle)
    {
        TranslateSheet(event);
        return;
    }
    NSWindow* window = application.FindWindow(event.xany.window);
    if (window == nullptr)
        return; // not one of ours
    switch (event.type)
    {
    case KeyPress:
    case KeyRelease:
        TranslateKey(event.xkey, *window, application);
        break;
    case ButtonPress:
    case ButtonRelease:
        TranslateButton(event.xbutton, *window, application);
        break;
    case MotionNotify:
    {
        const XMotionEvent& motion = event.xmotion;
        NSEvent out = WindowEvent(*window, motion.time, motion.x, motion.y);
        out.modifierFlags = Flags(motion.state);
        out.type = (motion.state & Button1Mask)   ? NSLeftMouseDragged
                   : (motion.state & Button3Mask) ? NSRightMouseDragged
                   : (motion.state & Button2Mask) ? NSOtherMouseDragged
                                                  : NSMouseMoved;
        out.buttonNumber = out.type == NSRightMouseDragged ? 1 : out.type == NSOtherMouseDragged ? 2 : 0;
        if (m_HaveLastMotion)
        {
            out.deltaX = motion.x - m_LastMotionX;
            out.deltaY = motion.y - m_LastMotionY;
        }
        m_HaveLastMotion = true;
        m_LastMotionX = motion.x;
        m_LastMotionY = motion.y;
        application.PostEvent(out);
        break;
    }
    case MapNotify:
        // A shown window becomes the key window, as Cocoa's makeKeyAndOrderFront makes it, also
        // where no window manager hands out the focus.
        XSetInputFocus(m_Display, event.xmap.window, RevertToParent, CurrentTime);
        break;
    case FocusIn:
        if (XIC context = InputContextOf(window))
            XSetICFocus(context);
        application.SetKeyWindow(window);
        application.SetActive(true);
        break;
    case FocusOut:
        if (XIC context = InputContextOf(window))
            XUnsetICFocus(context);
        if (event.xfocus.mode != NotifyGrab)
            application.SetActive(false);
        break;
    case ConfigureNotify:
    {
        const bool resized = window->contentView.frame.width != event.xconfigure.width ||
                             window->contentView.frame.height != event.xconfigure.height;
        window->contentView.frame.width = event.xconfigure.width;
        window->contentView.frame.height = event.xconfigure.height;
        // The content's place on the screen, whatever frame the window manager put around it.
        Window child;
        int rootX = 0, rootY = 0;
        if (XTranslateCoordinates(m_Display, (Window)window->nativeHandle, DefaultRootWindow(m_Display), 0, 0, &rootX,
                                  &rootY, &child))
            window->originOnScreen = NSPoint{(double)rootX, (double)rootY};
        if (resized && window->delegate != nullptr)
            window->delegate->windowDidResize(*window);
        break;
    }
    case DestroyNotify:
        // Another client destroyed the window (a window manager's kill, xkill -id): nothing is
        // left to ask, so the window's closing quits, as the Quit command does.
        if (event.xdestroywindow.window != (Window)window->nativeHandle ||
            !MarkDestroyed(window->nativeHandle))
            break; // one we closed ourselves: forgotten already
        ErrorString("The player window was destroyed");
        application.Terminate();
        break;
    case ClientMessage:
        // The window manager's close button: the delegate decides, else the Quit command.
        if ((Atom)event.xclient.data.l[0] == m_DeleteWindow &&
            (window->delegate == nullptr || window->delegate->windowShouldClose(*window)))
            application.Terminate();
        break;
    default:
        break;
    }
}

void XBackEnd::TranslateKey(XKeyEvent& key, NSWindow& window, NSApplication& application)
{
    const bool press = key.type == KeyPress;
    std::vector<char> text(64, '\0');
    KeySym keysym = NoSymbol;
    bool committed = false; // text from the input method without a key of its own
    XIC context = press ? InputContextOf(&window) : nullptr;
    if (context != nullptr)
    {
        Status status = XLookupNone;
        int length = Xutf8LookupString(context, &key, text.data(), (int)text.size() - 1, &keysym, &status);
        if (status == XBufferOverflow && length > 0 && length < (1 << 16))
        {
            // The method keeps its text until it is fetched with room enough.
            text.assign((size_t)length + 1, '\0');
            length = Xutf8LookupString(context, &key, text.data(), (int)text.size() - 1, &keysym, &status);
        }
        if (status != XLookupChars && status != XLookupBoth)
            length = 0;
        if (status != XLookupKeySym && status != XLookupBoth)
            keysym = NoSymbol;
        if (key.keycode == 0 && length == 0)
            return; // the method's own key event, carrying nothing
        text.resize((size_t)std::max(length, 0) + 1);
        text[(size_t)std::max(length, 0)] = '\0';
        committed = status == XLookupChars;
    }
    else
        XLookupString(&key, text.data(), (int)text.size() - 1, &keysym, nullptr);

    NSEvent out = WindowEvent(window, key.time, key.x, key.y);
    out.keyCode = MacVirtualKeyFromXKeycode(key.keycode);
    if (context != nullptr && key.keycode == 0)
    {
        out.keyCode = MacVirtualKeyFromXKeycode(m_LastFilteredKeycode);
        m_LastFilteredKeycode = 0;
    }

    // Modifier keys arrive as flag changes carrying the state after the change.
    const KeySym base = XkbKeycodeToKeysym(m_Display, (KeyCode)key.keycode, 0, 0);
    if (base == XK_Caps_Lock)
    {
        m_CapsLock = press ? (key.state & LockMask) == 0 : (key.state & LockMask) != 0;
        out.type = NSFlagsChanged;
        out.modifierFlags = Flags(key.state & ~LockMask);
        application.PostEvent(out);
        return;
    }
    for (const ModifierKey& modifier : kModifierKeys)
    {
        if (modifier.keysym != base)
            continue;
        if (press)
            m_DeviceBits |= modifier.deviceBit;
        else
            m_DeviceBits &= ~modifier.deviceBit;
        unsigned flags = m_DeviceBits | (m_CapsLock ? NSAlphaShiftKeyMask : 0u);
        for (const ModifierKey& held : kModifierKeys)
            if (m_DeviceBits & held.deviceBit)
                flags |= held.flag;
        out.type = NSFlagsChanged;
        out.modifierFlags = flags;
        application.PostEvent(out);
        return;
    }

    out.type = press ? NSKeyDown : NSKeyUp;
    out.modifierFlags = Flags(key.state);
    if (IsCocoaFunctionKeysym(keysym))
        out.modifierFlags |= NSFunctionKeyMask;
    if (IsCocoaNumericPadKeysym(keysym))
        out.modifierFlags |= NSNumericPadKeyMask;
    out.characters = committed ? std::u16string() : CocoaCharactersFromKeysym(keysym, text.data());
    if (context != nullptr && out.characters.empty() && !IsCocoaFunctionKeysym(keysym))
        out.characters = UTF16FromInputMethodUTF8(text.data(), std::strlen(text.data()));
    application.PostEvent(out);
}

void XBackEnd::TranslateButton(XButtonEvent& button, NSWindow& window, NSApplication& application)
{
    const bool press = button.type == ButtonPress;
    NSEvent out = WindowEvent(window, button.time, button.x, button.y);
    out.modifierFlags = Flags(button.state);
    if (button.button >= 4 && button.button <= 7)
    {
        if (!press)
            return;
        out.type = NSScrollWheel;
        out.deltaY = button.button == 4 ? 1.0 : button.button == 5 ? -1.0 : 0.0;
        out.deltaX = button.button == 6 ? 1.0 : button.button == 7 ? -1.0 : 0.0;
        application.PostEvent(out);
        return;
    }
    const int number = CocoaButtonNumberFromXButton(button.button);
    if (number < 0)
        return;
    out.buttonNumber = number;
    if (number == 0)
        out.type = press ? NSLeftMouseDown : NSLeftMouseUp;
    else if (number == 1)
        out.type = press ? NSRightMouseDown : NSRightMouseUp;
    else
        out.type = press ? NSOtherMouseDown : NSOtherMouseUp;
    if (press)
    {
        const double now = out.timestamp;
        const bool repeat = number == m_LastButton && now - m_LastClickTime <= kDoubleClickSeconds &&
                            std::abs(button.x - m_LastClickX) <= kDoubleClickPixels &&
                            std::abs(button.y - m_LastClickY) <= kDoubleClickPixels;
        m_ClickCount = repeat ? m_ClickCount + 1 : 1;
        m_LastButton = number;
        m_LastClickTime = now;
        m_LastClickX = button.x;
        m_LastClickY = button.y;
    }
    out.clickCount = m_ClickCount;
    application.PostEvent(out);
}
bool MarkDestroyedWindow(unsigned long resource)
{
    XBackEnd* backEnd = XBackEnd::Current();
    return backEnd != nullptr && backEnd->MarkDestroyed(resource);
}
} // namespace

AppKitBackEnd* CreateXBackEnd(const char* displayName)
{
    Display* display = OpenXConnection(displayName);
    if (display == nullptr)
    {
        ErrorString("Could not open the X display");
        return nullptr;
    }
    // The player's quit descriptor: SIGTERM and SIGINT, blocked for good in this thread.
    BlockQuitSignals();
    const int signalFd = QuitSignalDescriptor();
    const int timerFd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (signalFd < 0 || timerFd < 0)
    {
        ErrorString("Could not create the run loop's timer or signal descriptor");
        if (timerFd >= 0)
            close(timerFd);
        XCloseDisplay(display);
        return nullptr;
    }
    return new XBackEnd(display, signalFd, timerFd);
}
