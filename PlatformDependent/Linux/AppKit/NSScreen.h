#pragma once

// Stands for the system's screen list: one screen per XRandR monitor of the display's root
// window, in the server's order, with frames in the window system's bottom-left origin. Monitors
// of zero size are left out. The main screen is the primary monitor, else the first.

#include "PlatformDependent/Linux/AppKit/AppKit.h"

#include <vector>

struct NSScreen
{
    unsigned screenNumber = 0; // the monitor's name atom, stable while the server runs
    NSRect frame;
    bool main = false;
};

// nativeDisplay: an X Display*; null opens $DISPLAY for the query. Empty without a display or
// without XRandR 1.5.
std::vector<NSScreen> NSScreenScreens(void* nativeDisplay);
