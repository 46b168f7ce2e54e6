#pragma once

// Every X connection the player opens comes from here. Xlib answers a lost server by ending the
// process (exit 1, with the player's threads still running); a connection opened here is only
// marked dead, and the loss goes to one receiver, the windows' back end, whose run loop turns it
// into the player's quit. Without a receiver the loss is a quit request (SIGTERM to the process).

typedef struct _XDisplay Display;

// XOpenDisplay with the loss handled as above; null when the display cannot be opened.
Display* OpenXConnection(const char* name);

// The receiver of a lost connection, called on the thread whose request found the loss (once per
// lost connection); null for none. The receiver must not call Xlib on the lost connection.
typedef void (*XConnectionLostFunc)(void* context);
void SetXConnectionLostReceiver(XConnectionLostFunc receiver, void* context);
