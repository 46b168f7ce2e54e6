#include "PlatformDependent/Linux/AppKit/XConnection.h"

#include <X11/Xlib.h>

#include <csignal>
#include <mutex>
#include <unistd.h>

namespace
{
std::mutex s_Mutex; // guards the receiver
XConnectionLostFunc s_Receiver = nullptr;
void* s_ReceiverContext = nullptr;

// Xlib's own handler prints a fatal-error text; the receiver says what happened instead.
int QuietIOErrorHandler(Display*)
{
    return 0;
}

void ConnectionLost(Display* display, void*)
{
    // Returning keeps the process alive; the connection is dead from here on. Xlib holds the
    // display's user lock for the exit it expected: released, or a thread that draws through this
    // connection would wait on it for good in its next request.
    XUnlockDisplay(display);
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (s_Receiver != nullptr)
        s_Receiver(s_ReceiverContext);
    else
        kill(getpid(), SIGTERM);
}
} // namespace

Display* OpenXConnection(const char* name)
{
    static std::once_flag installed;
    std::call_once(installed, [] { XSetIOErrorHandler(QuietIOErrorHandler); });
    Display* display = XOpenDisplay(name);
    if (display != nullptr)
        XSetIOErrorExitHandler(display, ConnectionLost, nullptr);
    return display;
}

void SetXConnectionLostReceiver(XConnectionLostFunc receiver, void* context)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_Receiver = receiver;
    s_ReceiverContext = context;
}
