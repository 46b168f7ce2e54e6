#pragma once

class AppKitBackEnd;

// The back end over an X display (null: $DISPLAY): its connection, a timerfd armed for the run
// loop's next timer and the player's quit descriptor (SIGTERM and SIGINT, BlockQuitSignals),
// which reaches the application as a termination request. The signals are blocked in the calling
// thread if nothing blocked them yet, so call it before other threads start.
// Null, with an error logged, when the display cannot be opened. A lost connection logs one
// error and asks the application to terminate; Xlib never ends the process.
AppKitBackEnd* CreateXBackEnd(const char* displayName);
