/*
 * Queries the X server's monitors and converts their rectangles from a top-left to a bottom-left
 * origin. It works on the caller's display or on a connection of its own, and returns an empty
 * list when there is no display or RandR is too old.
 */
#include "PlatformDependent/Linux/AppKit/NSScreen.h"
#include "PlatformDependent/Linux/AppKit/XConnection.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

std::vector<NSScreen> NSScreenScreens(void* nativeDisplay)
{
    std::vector<NSScreen> screens;
    Display* display = static_cast<Display*>(nativeDisplay);
    const bool own = display == nullptr;
    if (own)
        display = OpenXConnection(nullptr);
    if (display == nullptr)
        return screens;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // XRRGetMonitors needs RandR 1.5: version 1.4 is refused, 2.0 passes.
    if (XRRQueryExtension(display, &eventBase, &errorBase) && XRRQueryVersion(display, &major, &minor) &&
        (major > 1 || (major == 1 && minor >= 5)))
    {
        const Window root = DefaultRootWindow(display);
        const int rootHeight = DisplayHeight(display, DefaultScreen(display));
        int count = 0;
        XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
        size_t mainIndex = 0;
        for (int i = 0; monitors != nullptr && i < count; ++i)
        {
            const XRRMonitorInfo& monitor = monitors[i];
            if (monitor.width <= 0 || monitor.height <= 0)
                continue;
            NSScreen screen;
            screen.screenNumber = (unsigned)monitor.name;
            screen.frame.origin.x = monitor.x;
            // On a root 1080 high, a monitor 600 high at y = 100 gets 1080 - (100 + 600) = 380.
            screen.frame.origin.y = rootHeight - (monitor.y + monitor.height);
            screen.frame.width = monitor.width;
            screen.frame.height = monitor.height;
            // Taken before the push, this is the index among the screens kept, so skipped monitors
            // do not shift it.
            if (monitor.primary)
                mainIndex = screens.size();
            screens.push_back(screen);
        }
        if (monitors != nullptr)
            XRRFreeMonitors(monitors);
        if (!screens.empty())
            screens[mainIndex < screens.size() ? mainIndex : 0].main = true;
    }
    // A display passed in belongs to the caller and stays open.
    if (own)
        XCloseDisplay(display);
    return screens;
}
