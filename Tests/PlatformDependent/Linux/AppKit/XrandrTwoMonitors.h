#pragma once

// Two monitors side by side on a test server's 2048 x 768 screen, as "xrandr --setmonitor" makes
// them: the left one takes the server's first output, which replaces its automatic monitor. They
// last while the returned connection stays open; null when the server has no output.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <string>

inline Display* DefineTwoTestMonitors(const std::string& name)
{
    Display* display = XOpenDisplay(name.c_str());
    if (display == nullptr)
        return nullptr;
    const Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (resources == nullptr || resources->noutput < 1)
    {
        if (resources != nullptr)
            XRRFreeScreenResources(resources);
        XCloseDisplay(display);
        return nullptr;
    }
    const RROutput output = resources->outputs[0];
    XRRFreeScreenResources(resources);
    const char* names[2] = {"left", "right"};
    for (int i = 0; i < 2; ++i)
    {
        XRRMonitorInfo* monitor = XRRAllocateMonitor(display, i == 0 ? 1 : 0);
        if (i == 0)
            monitor->outputs[0] = output;
        monitor->name = XInternAtom(display, names[i], False);
        monitor->primary = i == 0;
        monitor->x = i * 1024;
        monitor->y = 0;
        monitor->width = 1024;
        monitor->height = 768;
        monitor->mwidth = 270;
        monitor->mheight = 200;
        XRRSetMonitor(display, root, monitor);
        XRRFreeMonitors(monitor);
    }
    XSync(display, False);
    return display;
}
