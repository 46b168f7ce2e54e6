#pragma once

class AppKitBackEnd;

// The back end over an X display (null: $DISPLAY): its connection, a timerfd armed for the run
// loop's next timer and a signalfd on SIGTERM, which reaches the application as a termination
// request. SIGTERM is blocked in the calling thread, so call it before other threads start.
// Null, with an error logged, when the display cannot be opened. A lost connection logs one
// error and asks the application to terminate; Xlib never ends the process.
AppKitBackEnd* CreateXBackEnd(const char* displayName);
