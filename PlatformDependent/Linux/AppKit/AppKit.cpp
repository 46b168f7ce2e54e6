#include "PlatformDependent/Linux/AppKit/AppKit.h"

#include "PlatformDependent/Linux/AppKit/XBackEnd.h"
#include "PlatformDependent/Linux/Carbon/CarbonEvents.h"

#include <algorithm>

NSApplication* NSApp = nullptr;

namespace
{
NSApplicationFactory s_MakeApplication = nullptr;
NSApplicationDelegateFactory s_MakeDelegate = nullptr;
} // namespace

void NSTimer::Invalidate()
{
    m_Application->RemoveTimer(this);
}

NSApplication::NSApplication(AppKitBackEnd& backEnd)
    : m_BackEnd(backEnd)
{
    m_QuitMenuItem.title = "Quit";
}

NSApplication::~NSApplication()
{
    for (NSTimer* timer : m_Timers)
        delete timer;
    if (NSApp == this)
        NSApp = nullptr;
}

void NSApplication::SendEvent(NSEvent& event)
{
    const bool command = (event.modifierFlags & NSCommandKeyMask) != 0;
    // The Quit and full-screen items' key equivalents.
    if (event.type == NSKeyDown && command && event.characters == u"q")
    {
        Terminate();
        return;
    }
    if (event.type == NSKeyDown && command && (event.modifierFlags & NSControlKeyMask) != 0 &&
        (event.characters == u"f" || event.characters == u"\x06") && m_FullscreenMenuItem.enabled)
    {
        if (m_Delegate != nullptr)
            m_Delegate->ToggleFullscreen();
        return;
    }
    if (event.type == NSKeyUp && command)
        return;
    const bool windowEvent = (event.type >= NSLeftMouseDown && event.type <= NSRightMouseDragged) ||
                             event.type == NSKeyDown || event.type == NSKeyUp || event.type == NSFlagsChanged ||
                             event.type == NSScrollWheel || event.type == NSOtherMouseDown ||
                             event.type == NSOtherMouseUp || event.type == NSOtherMouseDragged;
    if (windowEvent && event.window != nullptr && event.window->firstResponder != nullptr && OwnsWindow(event.window))
        event.window->firstResponder->HandleEvent(event);
}

void NSWindowToggleFullScreen(AppKitBackEnd& backEnd, NSWindow& window)
{
    const bool entering = !window.fullScreen;
    if (entering && window.delegate != nullptr)
        window.delegate->windowWillEnterFullScreen(window);
    backEnd.SetWindowFullScreen(window, entering);
    if (window.fullScreen != entering || window.delegate == nullptr)
        return; // the window system refused
    if (entering)
        window.delegate->windowDidEnterFullScreen(window);
    else
        window.delegate->windowDidExitFullScreen(window);
}

void NSApplication::PostEvent(NSEvent& event)
{
    const NSEvent* previous = m_CurrentEvent;
    m_CurrentEvent = &event;
    // Mouse buttons reach the application's event handlers first, as the toolbox's events do;
    // they go on to the window either way.
    const bool down = event.type == NSLeftMouseDown || event.type == NSRightMouseDown || event.type == NSOtherMouseDown;
    const bool up = event.type == NSLeftMouseUp || event.type == NSRightMouseUp || event.type == NSOtherMouseUp;
    if (down || up)
    {
        CarbonEventData button{kEventClassPointer, (UInt32)(down ? kKindMouseDown : kKindMouseUp)};
        button.hasMouseButton = true;
        button.mouseButton = (UInt16)(event.buttonNumber + 1);
        SendEventToApplication(&button);
    }
    SendEvent(event);
    m_CurrentEvent = previous;
}

void NSApplication::FinishLaunching()
{
    if (m_Launched)
        return;
    m_Launched = true;
    if (m_Delegate)
        m_Delegate->applicationDidFinishLaunching();
}

void NSApplication::Terminate()
{
    if (m_Delegate != nullptr && !m_Delegate->applicationShouldTerminate())
        return;
    m_Terminated = true;
    m_Running = false;
}

void NSApplication::SetActive(bool active)
{
    if (active == m_Active)
        return;
    m_Active = active;
    if (m_Delegate == nullptr)
        return;
    if (active)
        m_Delegate->applicationDidBecomeActive();
    else
        m_Delegate->applicationDidResignActive();
}

void NSApplication::AddWindow(NSWindow* window)
{
    if (!OwnsWindow(window))
        m_Windows.push_back(window);
}

bool NSApplication::OwnsWindow(const NSWindow* window) const
{
    return window != nullptr && std::find(m_Windows.begin(), m_Windows.end(), window) != m_Windows.end();
}

NSWindow* NSApplication::FindWindow(unsigned long nativeHandle) const
{
    for (NSWindow* window : m_Windows)
        if (window->nativeHandle == nativeHandle)
            return window;
    return nullptr;
}

NSTimer* NSApplication::ScheduleTimer(double interval, NSTimer::Action action, void* target, bool repeats)
{
    NSTimer* timer = new NSTimer;
    timer->m_Application = this;
    // Cocoa's floor for a timer's interval.
    timer->m_Interval = interval > 0.0001 ? interval : 0.0001;
    timer->m_FireTime = m_BackEnd.Now() + timer->m_Interval;
    timer->m_Action = action;
    timer->m_Target = target;
    timer->m_Repeats = repeats;
    m_Timers.push_back(timer);
    return timer;
}

void NSApplication::RemoveTimer(NSTimer* timer)
{
    std::vector<NSTimer*>::iterator it = std::find(m_Timers.begin(), m_Timers.end(), timer);
    if (it != m_Timers.end())
        m_Timers.erase(it);
    delete timer;
}

double NSApplication::NextTimerFireTime() const
{
    double next = -1.0;
    for (const NSTimer* timer : m_Timers)
        if (next < 0.0 || timer->m_FireTime < next)
            next = timer->m_FireTime;
    return next;
}

void NSApplication::FireDueTimers()
{
    const double now = m_BackEnd.Now();
    // A timer's action may invalidate timers and schedule new ones: fire from a snapshot and
    // skip those that are gone. New timers wait for their own first interval.
    const std::vector<NSTimer*> due = m_Timers;
    for (NSTimer* timer : due)
    {
        if (std::find(m_Timers.begin(), m_Timers.end(), timer) == m_Timers.end() || timer->m_FireTime > now)
            continue;
        if (timer->m_Repeats)
        {
            // Missed firings are dropped, as a run loop that was busy does.
            while (timer->m_FireTime <= now)
                timer->m_FireTime += timer->m_Interval;
            timer->m_Action(timer->m_Target);
        }
        else
        {
            NSTimer::Action action = timer->m_Action;
            void* target = timer->m_Target;
            RemoveTimer(timer);
            action(target);
        }
    }
}

void NSApplication::Turn(double limit)
{
    double deadline = NextTimerFireTime();
    if (limit >= 0.0 && (deadline < 0.0 || limit < deadline))
        deadline = limit;
    if (!m_BackEnd.Wait(deadline, *this))
    {
        m_Running = false;
        return;
    }
    FireDueTimers();
}

void NSApplication::Run()
{
    RunUntil(-1.0);
}

void NSApplication::RunUntil(double time)
{
    FinishLaunching();
    m_Running = !m_Terminated;
    while (m_Running && (time < 0.0 || m_BackEnd.Now() < time))
        Turn(time);
    m_Running = false;
}

void NSSetApplicationClasses(NSApplicationFactory makeApplication, NSApplicationDelegateFactory makeDelegate)
{
    s_MakeApplication = makeApplication;
    s_MakeDelegate = makeDelegate;
}

int NSApplicationMain(int argc, const char** argv)
{
    AppKitBackEnd* backEnd = CreateXBackEnd(nullptr);
    if (backEnd == nullptr)
        return 1;
    NSApplication* application =
        s_MakeApplication ? s_MakeApplication(*backEnd) : new NSApplication(*backEnd);
    NSApplicationDelegate* delegate = s_MakeDelegate ? s_MakeDelegate() : nullptr;
    NSApp = application;
    application->SetDelegate(delegate);
    application->Run();
    delete delegate;
    delete application;
    delete backEnd;
    return 0;
}

void AppKitBackEnd::SetWindowFrame(NSWindow& window, double x, double y, int width, int height)
{
    window.originOnScreen = NSPoint{x, y};
    window.contentView.frame.width = width;
    window.contentView.frame.height = height;
}
