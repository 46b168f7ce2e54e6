#pragma once

// Stands for the two event forms of the old toolbox that a browser hands a plug-in: the plain
// event record, and the event reference with its class, kind and typed parameters. Only the
// fields and parameters the player reads exist; a host fills them. The current event is the one
// the host is delivering now (null when none).

#include "PlatformDependent/Linux/Carbon/OSStatus.h"
#include "Runtime/Utilities/Types.h"

#include <string>

struct Point
{
    SInt16 v;
    SInt16 h;
};

enum
{
    kRecordNull = 0,
    kRecordMouseDown = 1,
    kRecordMouseUp = 2,
    kRecordKeyDown = 3,
    kRecordKeyUp = 4,
    kRecordAutoKey = 5,
};

// Modifier word bits.
enum
{
    kModifierCommand = 0x0100,
    kModifierShift = 0x0200,
    kModifierCapsLock = 0x0400,
    kModifierOption = 0x0800,
    kModifierControl = 0x1000,
    kModifierRightShift = 0x2000,
    kModifierRightOption = 0x4000,
    kModifierRightControl = 0x8000,
};

struct EventRecord
{
    UInt16 what;
    UInt32 message; // keys: virtual key in bits 8-15, character code in the low byte
    UInt32 when;    // ticks of 1/60 s
    Point where;    // global display coordinates
    UInt16 modifiers;
};

typedef UInt32 EventTag;
constexpr EventTag MakeEventTag(const char (&c)[5])
{
    return ((EventTag)(UInt8)c[0] << 24) | ((EventTag)(UInt8)c[1] << 16) | ((EventTag)(UInt8)c[2] << 8) |
           (UInt8)c[3];
}

const EventTag kEventClassKeys = MakeEventTag("keyb");
const EventTag kEventClassPointer = MakeEventTag("mous");
const EventTag kEventClassText = MakeEventTag("text");

enum
{
    kKindKeyDown = 1,
    kKindKeyRepeat = 2,
    kKindKeyUp = 3,
    kKindTextUpdateInputArea = 1,
    kKindTextForKey = 2,
    kKindMouseDown = 1,
    kKindMouseUp = 2,
    kKindMouseMoved = 5,
    kKindMouseDragged = 6,
};

struct EventPoint
{
    float x, y;
};

// The parameters by name; each is present only when its flag is set.
struct CarbonEventData
{
    EventTag eventClass;
    UInt32 kind;
    bool hasModifiers = false; // 'kmod'
    UInt32 modifiers = 0;
    bool hasKeyCode = false; // 'kcod'
    UInt32 keyCode = 0;
    bool hasMacCharCode = false; // 'kchr'
    char macCharCode = 0;
    const CarbonEventData* rawKeyboardEvent = nullptr; // 'tske'
    bool hasText = false;                              // 'tstx'
    std::u16string text;
    bool hasFixLength = false; // 'tsfx'
    SInt32 fixLength = 0;
    bool hasMouseButton = false; // 'mbtn'
    UInt16 mouseButton = 0;
    bool hasMouseLocation = false; // 'mloc'
    EventPoint mouseLocation = {0, 0};
    bool hasClickCount = false; // 'ccnt'
    UInt32 clickCount = 0;
    bool hasMouseDelta = false; // 'mdta'
    EventPoint mouseDelta = {0, 0};
};
typedef const CarbonEventData* EventRef;

// The event being delivered; the host sets it around each delivery.
EventRef GetCurrentEvent();
void SetCurrentEvent(EventRef event);

// Handlers on the application's event target: each sees the events of the classes and kinds it
// was installed for before the event goes on to its window. Main thread only.
const OSStatus eventNotHandledErr = -9874;
struct EventTypeSpec
{
    EventTag eventClass;
    UInt32 eventKind;
};
typedef struct EventHandlerRecord* EventHandlerRef;
typedef OSStatus (*EventHandlerProcPtr)(void* callRef, EventRef event, void* userData);
OSStatus InstallApplicationEventHandler(EventHandlerProcPtr handler, UInt32 typeCount, const EventTypeSpec* types,
                                        void* userData, EventHandlerRef* outRef);
OSStatus RemoveEventHandler(EventHandlerRef handler);
// Offers the event to the matching handlers, the newest first, until one handles it;
// eventNotHandledErr when none does.
OSStatus SendEventToApplication(EventRef event);
