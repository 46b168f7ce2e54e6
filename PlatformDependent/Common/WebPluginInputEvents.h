#pragma once

// Events a browser hands the player running as a plug-in, in its three older forms (toolbox
// event records, toolbox event references and the plug-in interface's Cocoa events), turned into
// the GUI's InputEvent with the Cocoa path's conventions. Events made beyond the returned one go
// straight into the GUI event queue; the caller queues the returned one. Main thread.

#include "PlatformDependent/Linux/Carbon/CarbonEvents.h"

struct InputEvent;
struct KeyboardLayout;
struct NPCocoaEvent;

// From the current toolbox event when it is the record's mouse event, else from the record.
void InitWebplayerInputEvent(InputEvent& event, EventRecord* record);
void InitEventFromEventRecord(InputEvent& event, EventRecord* record);
void InitEventFromEventRef(InputEvent& event, EventRef ref);
void InitWebplayerInputEventCocoa(InputEvent& event, NPCocoaEvent* npEvent, bool textInputEventsSeparate);

// A key down carrying both a key code and a character becomes two events: the key code one is
// queued, the character one stays in event.
void HandleKeyEventsLikeWindows(InputEvent& event);
// The GUI's modifier bits of the event's modifier parameter; 0 without one.
int CarbonEventModifiersToOrvexModifiers(EventRef ref);
// Ticks (1/60 s) within which a second click at the same point counts as a double click.
int GetDoubleClickTreshold();

// Turns key records into UTF-16 with the current keyboard layout, keeping dead-key state.
class UnicodeEventConverter
{
  public:
    UnicodeEventConverter();
    ~UnicodeEventConverter();
    void Reset();
    UInt16 ProcessEvent(const EventRecord* record);

  private:
    UInt32 m_DeadKeyState;
    KeyboardLayout* m_Layout; // owned; null when no layout can be built
};

// The process's converter, made at run-time start and freed at clean-up; both may run again.
void InitializeUnicodeEventConverter();
void CleanupUnicodeEventConverter();

// Tests: forget the click tracking and the mouse-down state.
void ResetWebplayerClickState();
