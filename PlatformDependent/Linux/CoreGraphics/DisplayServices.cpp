/*
 * Answers display, cursor and pointer requests from one of two back ends: a virtual display held
 * in memory when one is set, otherwise XRandR and core X calls on a connection opened at first
 * use. Each public function takes the one mutex, and the shared helpers run with it already held.
 * The first mode switch saves the mode in force, and releasing the displays puts it back. The last
 * cursor, capture, warp and UI mode requests are also recorded for CGDisplayGetState.
 */
#include "PlatformDependent/Linux/CoreGraphics/DisplayServices.h"
#include "PlatformDependent/Linux/AppKit/XConnection.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace
{
// Not recursive: a public function that called another one here would deadlock, so shared work
// sits in helpers that expect the lock to be held.
std::mutex s_Mutex; // guards everything below
std::unique_ptr<CGVirtualDisplay> s_Virtual;
CGDisplayServicesState s_State{false, true, 0, 0, false, 0, 0};
Display* s_Display = nullptr;
bool s_DisplayTried = false;
// True from the first switch that could read the current mode until the release, so a second
// switch does not overwrite the saved mode.
bool s_HaveOriginalMode = false;
CGDisplayModeInfo s_OriginalMode{};
bool s_HaveLastPointer = false; // the position the last delta was measured from
int s_LastPointerX = 0, s_LastPointerY = 0;

// Tries to open the connection once; a failure is remembered too, so later calls return null
// without another attempt. Callers must hold s_Mutex.
Display* XDisplay()
{
    if (!s_DisplayTried)
    {
        s_DisplayTried = true;
        s_Display = OpenXConnection(nullptr);
    }
    return s_Display;
}

// The primary output's CRTC, or the first connected output's; false when there is none.
struct Output
{
    XRRScreenResources* resources = nullptr;
    RROutput output = 0;
    RRCrtc crtc = 0;
    XRRCrtcInfo* crtcInfo = nullptr;
    // Frees whatever FindOutput managed to fill in, so its early returns and its callers can
    // simply leave scope. Either pointer may still be null.
    ~Output()
    {
        if (crtcInfo)
            XRRFreeCrtcInfo(crtcInfo);
        if (resources)
            XRRFreeScreenResources(resources);
    }
};

bool FindOutput(Display* display, Output& out)
{
    int eventBase, errorBase;
    if (display == nullptr || !XRRQueryExtension(display, &eventBase, &errorBase))
        return false;
    const Window root = DefaultRootWindow(display);
    // The Current variant returns the configuration the server already knows, without a slow probe
    // of the hardware.
    out.resources = XRRGetScreenResourcesCurrent(display, root);
    if (out.resources == nullptr)
        return false;
    RROutput primary = XRRGetOutputPrimary(display, root);
    // Index -1 stands for the primary output, tried before the list; an id of 0 means no primary
    // is set. A connected output without a CRTC is passed over, since it is showing nothing and
    // has no current mode.
    for (int i = -1; i < out.resources->noutput && out.crtc == 0; ++i)
    {
        const RROutput candidate = i < 0 ? primary : out.resources->outputs[i];
        if (candidate == 0)
            continue;
        XRROutputInfo* info = XRRGetOutputInfo(display, out.resources, candidate);
        if (info != nullptr && info->connection == RR_Connected && info->crtc != 0)
        {
            out.output = candidate;
            out.crtc = info->crtc;
        }
        if (info)
            XRRFreeOutputInfo(info);
    }
    if (out.crtc == 0)
        return false;
    out.crtcInfo = XRRGetCrtcInfo(display, out.resources, out.crtc);
    return out.crtcInfo != nullptr;
}

bool ModeFromInfo(Display* display, const XRRModeInfo& info, CGDisplayModeInfo& mode)
{
    // A mode without totals has no refresh rate: not one we can offer.
    if (info.hTotal == 0 || info.vTotal == 0)
        return false;
    // RandR modes carry no depth, so the default screen's depth is reported for every mode.
    const int depth = DefaultDepth(display, DefaultScreen(display));
    mode.width = (int)info.width;
    mode.height = (int)info.height;
    // Pixels per second divided by pixels per frame, blanking included: a dot clock of 148500000
    // with totals of 2200 x 1125 gives 60. Rounding makes 59.94 read as 60.
    mode.refreshRate = (int)std::lround((double)info.dotClock / ((double)info.hTotal * (double)info.vTotal));
    // Pixels of depth 24 normally occupy 32 bits, so both 24 and 32 report 32, while 16 stays 16.
    mode.bitsPerPixel = depth == 24 || depth == 32 ? 32 : depth;
    mode.safeForHardware = true;
    mode.pixelEncoding = mode.bitsPerPixel == 32 ? kIO32BitDirectPixels : "";
    mode.modeID = info.id;
    return true;
}

// The result points into resources, so it is valid only while the Output owning them is alive.
const XRRModeInfo* FindModeInfo(const XRRScreenResources* resources, RRMode id)
{
    for (int i = 0; i < resources->nmode; ++i)
        if (resources->modes[i].id == id)
            return &resources->modes[i];
    return nullptr;
}

// The caller holds s_Mutex. On X the CRTC gives only a mode id, which is looked up in the screen
// resources; a mode that is not listed there, or has no totals, counts as no current mode.
bool CurrentModeLocked(CGDisplayModeInfo* mode)
{
    if (s_Virtual)
    {
        if (!s_Virtual->hasCurrent)
            return false;
        *mode = s_Virtual->current;
        return true;
    }
    Display* display = XDisplay();
    Output out;
    if (!FindOutput(display, out))
        return false;
    const XRRModeInfo* info = FindModeInfo(out.resources, out.crtcInfo->mode);
    return info != nullptr && ModeFromInfo(display, *info, *mode);
}

// The caller holds s_Mutex. A virtual display refuses the sizes in its failing list and otherwise
// just stores the mode; on X only modeID selects the mode, so it must come from this display's own
// list.
CGError SetModeLocked(const CGDisplayModeInfo& mode)
{
    if (s_Virtual)
    {
        for (const auto& size : s_Virtual->failing)
            if (size.first == mode.width && size.second == mode.height)
                return 1;
        s_Virtual->current = mode;
        return 0;
    }
    Display* display = XDisplay();
    Output out;
    if (!FindOutput(display, out))
        return 1;
    // The CRTC keeps its position and rotation, so only the mode changes, and it is set to drive
    // just the output that was found.
    const Status status =
        XRRSetCrtcConfig(display, out.resources, out.crtc, CurrentTime, out.crtcInfo->x, out.crtcInfo->y,
                         (RRMode)mode.modeID, out.crtcInfo->rotation, &out.output, 1);
    XSync(display, False);
    return status == RRSetConfigSuccess ? 0 : 1;
}
} // namespace

bool CGDisplayCopyAllDisplayModes(CGDirectDisplayID, std::vector<CGDisplayModeInfo>* modes)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    modes->clear();
    if (s_Virtual)
    {
        *modes = s_Virtual->modes;
        // The modes are handed over even when this is false, so the result, not the vector, tells
        // whether a list exists.
        return s_Virtual->hasModeList;
    }
    Display* display = XDisplay();
    Output out;
    if (!FindOutput(display, out))
        return false;
    // Only the modes this output supports are offered; the screen resources list those of all
    // outputs.
    XRROutputInfo* info = XRRGetOutputInfo(display, out.resources, out.output);
    if (info == nullptr)
        return false;
    for (int i = 0; i < info->nmode; ++i)
    {
        const XRRModeInfo* modeInfo = FindModeInfo(out.resources, info->modes[i]);
        CGDisplayModeInfo mode;
        if (modeInfo != nullptr && ModeFromInfo(display, *modeInfo, mode))
            modes->push_back(mode);
    }
    XRRFreeOutputInfo(info);
    return true;
}

bool CGDisplayCopyDisplayMode(CGDirectDisplayID, CGDisplayModeInfo* mode)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    return CurrentModeLocked(mode);
}

CGError CGDisplaySetDisplayMode(CGDirectDisplayID, const CGDisplayModeInfo& mode)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    // Must come before the switch, or the new mode would be saved as the original. If the current
    // mode cannot be read the flag stays false, and the next switch tries again.
    if (!s_HaveOriginalMode)
        s_HaveOriginalMode = CurrentModeLocked(&s_OriginalMode);
    return SetModeLocked(mode);
}

CGDisplayRect CGDisplayBounds(CGDirectDisplayID)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    CGDisplayModeInfo mode;
    if (s_Virtual)
        return s_Virtual->hasCurrent
                   ? CGDisplayRect{0, 0, (double)s_Virtual->current.width, (double)s_Virtual->current.height}
                   : CGDisplayRect{0, 0, 0, 0};
    Display* display = XDisplay();
    Output out;
    if (FindOutput(display, out))
        return CGDisplayRect{(double)out.crtcInfo->x, (double)out.crtcInfo->y, (double)out.crtcInfo->width,
                             (double)out.crtcInfo->height};
    // Without a usable RandR output the whole X screen stands in for the display.
    if (display != nullptr)
        return CGDisplayRect{0, 0, (double)DisplayWidth(display, DefaultScreen(display)),
                             (double)DisplayHeight(display, DefaultScreen(display))};
    return CGDisplayRect{0, 0, 0, 0};
}

CGError CGGetDisplaysWithPoint(double x, double y, unsigned maxDisplays, CGDirectDisplayID* displays,
                               unsigned* count)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    *count = 0;
    // Once displays is full further hits are dropped, so count is the number stored, not the
    // number found.
    auto add = [&](CGDirectDisplayID id)
    {
        if (*count < maxDisplays)
            displays[(*count)++] = id;
    };
    if (s_Virtual)
    {
        if (s_Virtual->hasCurrent && x >= 0 && y >= 0 && x < s_Virtual->current.width &&
            y < s_Virtual->current.height)
            add(1);
        return 0;
    }
    Display* display = XDisplay();
    if (display == nullptr)
        return 1;
    int monitorCount = 0;
    // True asks for active monitors only.
    XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &monitorCount);
    // Without a primary monitor the first stands for the main display.
    int main = 0;
    for (int i = 0; i < monitorCount; ++i)
        if (monitors[i].primary)
        {
            main = i;
            break;
        }
    for (int i = 0; i < monitorCount; ++i)
    {
        const XRRMonitorInfo& m = monitors[i];
        // The right and bottom edges are exclusive, so adjoining monitors do not both claim a
        // point: with two 1920 wide monitors side by side, x = 1920 belongs to the second alone.
        if (m.width > 0 && m.height > 0 && x >= m.x && y >= m.y && x < m.x + m.width && y < m.y + m.height)
            add(i == main ? 1 : (CGDirectDisplayID)m.name);
    }
    if (monitors != nullptr)
        XRRFreeMonitors(monitors);
    return 0;
}

CGError CGCaptureAllDisplays()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_State.captured = true;
    return 0;
}

CGError CGReleaseAllDisplays()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    // Giving the displays back restores the mode they had before the first switch.
    if (s_HaveOriginalMode)
    {
        // A virtual display takes the saved mode directly, without consulting its failing list.
        if (s_Virtual)
            s_Virtual->current = s_OriginalMode;
        else
            SetModeLocked(s_OriginalMode);
        s_HaveOriginalMode = false;
    }
    s_State.captured = false;
    return 0;
}

void SetSystemUIMode(int mode, int options)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_State.uiMode = mode;
    s_State.uiOptions = options;
}

void CGDisplayShowCursor(CGDirectDisplayID)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_State.cursorHidden = false;
}

void CGDisplayHideCursor(CGDirectDisplayID)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_State.cursorHidden = true;
}

void CGWarpMouseCursorPosition(double x, double y)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_State.warpX = x;
    s_State.warpY = y;
    if (s_Virtual)
    {
        s_Virtual->pointerX = x;
        s_Virtual->pointerY = y;
        return;
    }
    if (Display* display = XDisplay())
    {
        // With no source window and the root as destination, the coordinates are absolute. Their
        // fractions are cut off here, while the virtual pointer keeps them.
        XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, (int)x, (int)y);
        XFlush(display);
    }
}

void CGAssociateMouseAndMouseCursorPosition(bool connected)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_State.mouseAssociated = connected;
    // For a virtual display the recorded flag is the whole effect; no pointer is grabbed.
    if (s_Virtual)
        return;
    Display* display = XDisplay();
    if (display == nullptr)
        return;
    // Detached: the pointer is grabbed, so it stays where it was warped while motion still
    // arrives as events.
    if (connected)
        XUngrabPointer(display, CurrentTime);
    else
        XGrabPointer(display, DefaultRootWindow(display), True, PointerMotionMask, GrabModeAsync,
                     GrabModeAsync, DefaultRootWindow(display), None, CurrentTime);
    // Xlib only queues the ungrab, so without the flush the pointer could stay grabbed until some
    // later request.
    XFlush(display);
}

namespace
{
// The caller holds s_Mutex. The position stays (0, 0) when there is no connection or the pointer
// is on another X screen.
void PointerLocationLocked(double* x, double* y)
{
    *x = *y = 0.0;
    if (s_Virtual)
    {
        *x = s_Virtual->pointerX;
        *y = s_Virtual->pointerY;
        return;
    }
    Display* display = XDisplay();
    if (display == nullptr)
        return;
    Window root, child;
    int rootX = 0, rootY = 0, windowX, windowY;
    unsigned mask;
    if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX, &windowY,
                      &mask))
    {
        *x = rootX;
        *y = rootY;
    }
}
} // namespace

void CGEventGetPointerLocation(double* x, double* y)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    PointerLocationLocked(x, y);
}

void CGGetLastMouseDelta(int* dx, int* dy)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    double x, y;
    PointerLocationLocked(&x, &y);
    // Both ends are floored before subtracting, so fractions never accumulate as drift: moving
    // from 10.9 to 11.1 gives 11 - 10 = 1, and then to 11.8 gives 0. Floor also keeps the steps
    // even across zero, where a cast would map both -0.5 and 0.5 to 0.
    const int px = (int)std::floor(x), py = (int)std::floor(y);
    *dx = s_HaveLastPointer ? px - s_LastPointerX : 0;
    *dy = s_HaveLastPointer ? py - s_LastPointerY : 0;
    s_HaveLastPointer = true;
    s_LastPointerX = px;
    s_LastPointerY = py;
}

void CGDisplaySetVirtualPointer(double x, double y)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    // Without a virtual display the call does nothing; the real pointer is not moved.
    if (s_Virtual)
    {
        s_Virtual->pointerX = x;
        s_Virtual->pointerY = y;
    }
}

// Keeps its own copy of display and starts afresh: the saved mode and last pointer position
// belonged to the previous display and must not be applied to this one.
void CGDisplaySetVirtual(const CGVirtualDisplay& display)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_HaveLastPointer = false;
    s_Virtual.reset(new CGVirtualDisplay(display));
    s_HaveOriginalMode = false;
    s_State = CGDisplayServicesState{false, true, 0, 0, false, 0, 0};
}

// Later calls go to X again. The recorded state is left as it was, unlike in CGDisplaySetVirtual.
void CGDisplayClearVirtual()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_HaveLastPointer = false;
    s_Virtual.reset();
    s_HaveOriginalMode = false;
}

CGDisplayServicesState CGDisplayGetState()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    return s_State;
}
