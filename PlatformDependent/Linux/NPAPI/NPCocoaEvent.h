#pragma once

// Stands for the browser plug-in interface's Cocoa event record: the event type and the mouse,
// key and text forms with the fields the player reads. A host fills them.

#include "Runtime/Utilities/Types.h"

#include <string>

enum PluginEventType
{
    kPluginEventDrawRect = 1,
    kPluginEventMouseDown = 2,
    kPluginEventMouseUp = 3,
    kPluginEventMouseMoved = 4,
    kPluginEventMouseEntered = 5,
    kPluginEventMouseExited = 6,
    kPluginEventMouseDragged = 7,
    kPluginEventKeyDown = 8,
    kPluginEventKeyUp = 9,
    kPluginEventFlagsChanged = 10,
    kPluginEventFocusChanged = 11,
    kPluginEventWindowFocusChanged = 12,
    kPluginEventScrollWheel = 13,
    kPluginEventTextInput = 14,
};

struct NPCocoaEvent
{
    PluginEventType type;
    struct
    {
        UInt32 modifierFlags; // Cocoa modifier flags
        double pluginX;       // from the plug-in's top left
        double pluginY;
        SInt32 buttonNumber;
        SInt32 clickCount;
        double deltaX;
        double deltaY;
        double deltaZ;
    } mouse;
    struct
    {
        UInt32 modifierFlags;
        std::u16string characters;
        std::u16string charactersIgnoringModifiers;
        bool isARepeat;
        UInt16 keyCode; // the virtual key
    } key;
    struct
    {
        std::u16string text;
    } text;
};
