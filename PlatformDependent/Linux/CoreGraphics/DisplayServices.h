#pragma once

// Stands for the platform's display services: the display's modes and current mode, switching
// modes while the displays are captured (releasing them restores the mode they had), display
// bounds, system UI mode, and the cursor (show and hide, warp, detach from the mouse). Backed by
// XRandR on its own X connection (the primary output's CRTC; modes whose totals are zero are
// skipped), the warp by XWarpPointer and the detached cursor by a pointer grab. Tests may supply
// a virtual mode list instead (Xvfb has one mode). Display id 1 is the main display. No X header
// is included here.

#include <string>
#include <utility>
#include <vector>

typedef unsigned CGDirectDisplayID;
typedef int CGError; // 0 success

// One mode with the keys of the old mode dictionaries ("Width", "Height", "RefreshRate",
// "BitsPerPixel", "kCGDisplayModeIsSafeForHardware") and its pixel encoding.
struct CGDisplayModeInfo
{
    int width;
    int height;
    int refreshRate;
    int bitsPerPixel;
    bool safeForHardware;
    std::string pixelEncoding;
    unsigned long modeID; // the system's own id of the mode
};

struct CGDisplayRect
{
    double x, y, width, height;
};

const char* const kIO32BitDirectPixels = "--------RRRRRRRRGGGGGGGGBBBBBBBB";

// False when the display has no mode list.
bool CGDisplayCopyAllDisplayModes(CGDirectDisplayID display, std::vector<CGDisplayModeInfo>* modes);
// False when the display has no current mode.
bool CGDisplayCopyDisplayMode(CGDirectDisplayID display, CGDisplayModeInfo* mode);
CGError CGDisplaySetDisplayMode(CGDirectDisplayID display, const CGDisplayModeInfo& mode);
CGDisplayRect CGDisplayBounds(CGDirectDisplayID display);
// The displays whose bounds hold the point (global coordinates, top-left origin), at most
// maxDisplays of them, in the window system's order: the main (primary) monitor is display 1,
// another monitor is its XRandR name atom. A virtual display is display 1.
CGError CGGetDisplaysWithPoint(double x, double y, unsigned maxDisplays, CGDirectDisplayID* displays,
                               unsigned* count);
CGError CGCaptureAllDisplays();
CGError CGReleaseAllDisplays();
void SetSystemUIMode(int mode, int options);
void CGDisplayShowCursor(CGDirectDisplayID display);
void CGDisplayHideCursor(CGDirectDisplayID display);
void CGWarpMouseCursorPosition(double x, double y);
void CGAssociateMouseAndMouseCursorPosition(bool connected);
// The pointer in global coordinates (top-left origin of the main display), as a fresh event's
// location; (0, 0) without a display.
void CGEventGetPointerLocation(double* x, double* y);
// The pointer's movement since the previous call (0 on the first), in whole pixels.
void CGGetLastMouseDelta(int* dx, int* dy);

// Tests: a virtual display with these modes and this current mode (an empty list with
// hasModeList false: no mode list; hasCurrent false: no current mode); switches to the sizes in
// failing fail.
struct CGVirtualDisplay
{
    bool hasModeList = true;
    std::vector<CGDisplayModeInfo> modes;
    bool hasCurrent = true;
    CGDisplayModeInfo current{};
    std::vector<std::pair<int, int>> failing;
    double pointerX = 0.0, pointerY = 0.0; // the pointer (warps move it too)
};
void CGDisplaySetVirtual(const CGVirtualDisplay& display);
void CGDisplayClearVirtual();
// Moves the virtual display's pointer.
void CGDisplaySetVirtualPointer(double x, double y);
// What the display services were last told (tests).
struct CGDisplayServicesState
{
    bool cursorHidden;
    bool mouseAssociated;
    double warpX, warpY;
    bool captured;
    int uiMode;
    int uiOptions;
};
CGDisplayServicesState CGDisplayGetState();
