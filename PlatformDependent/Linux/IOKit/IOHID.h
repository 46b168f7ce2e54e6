#pragma once

// Stands for the platform's HID manager: devices with properties and input elements, element
// values, value queues, and arrival/removal notifications on a run loop of the calling thread.
// Devices come from evdev (/dev/input/event*, through libevdev) or, for tests, from a scripted
// device set that replaces them. Evdev codes become HID usages: ABS_X … ABS_WHEEL are usages
// 0x30 … 0x38 of page 1, the first hat's two axes are one hat-switch element (usage 0x39, 0 … 7
// clockwise from north, 8 centred), BTN_* keys are buttons of page 9, other keys are page-7
// keyboard usages, REL_X/REL_Y/REL_WHEEL are relative axes. No evdev header is included here.

#include <cstdint>
#include <string>
#include <vector>

typedef struct HIDDeviceRecord* IOHIDDeviceRef;
typedef struct HIDElementRecord* IOHIDElementRef;
typedef struct HIDValueRecord* IOHIDValueRef;
typedef struct HIDQueueRecord* IOHIDQueueRef;
typedef struct HIDManagerRecord* IOHIDManagerRef;
typedef struct HIDRunLoopRecord* CFRunLoopRef;
typedef int32_t IOReturn;
typedef uint32_t IOHIDElementCookie;

enum : IOReturn
{
    kIOReturnSuccess = 0,
    kIOReturnError = (IOReturn)0xE00002BC,
    kIOReturnBadArgument = (IOReturn)0xE00002C2,
};

enum IOHIDElementType
{
    kIOHIDElementTypeInput_Misc = 1,
    kIOHIDElementTypeInput_Button = 2,
    kIOHIDElementTypeInput_Axis = 3,
    kIOHIDElementTypeInput_ScanCodes = 4,
    kIOHIDElementTypeOutput = 129,
    kIOHIDElementTypeFeature = 257,
    kIOHIDElementTypeCollection = 513,
};

enum IOHIDValueScaleType
{
    kIOHIDValueScaleTypeCalibrated = 0,
    kIOHIDValueScaleTypePhysical = 1,
};

// Reference counting of devices, elements, values and queues (CFRetain/CFRelease). Null is ignored.
void HIDRetain(const void* object);
void HIDRelease(const void* object);
// The type of a referenced object, for the validity checks.
enum HIDObjectType
{
    kHIDObjectNone = 0,
    kHIDObjectDevice,
    kHIDObjectElement,
    kHIDObjectValue,
    kHIDObjectQueue,
};
HIDObjectType HIDGetObjectType(const void* object);

// The manager. Matching pairs with page 0 match every device; an empty list matches every device.
struct HIDMatchPair
{
    uint32_t usagePage;
    uint32_t usage;
};
IOHIDManagerRef IOHIDManagerCreate();
void IOHIDManagerSetDeviceMatchingMultiple(IOHIDManagerRef manager, const std::vector<HIDMatchPair>& matches);
IOReturn IOHIDManagerOpen(IOHIDManagerRef manager);
// The matching devices present now, each retained once for the caller; empty when not open.
std::vector<IOHIDDeviceRef> IOHIDManagerCopyDevices(IOHIDManagerRef manager);

// Device properties: numbers are the platform's long; strings are UTF-8.
bool IOHIDDeviceGetLongProperty(IOHIDDeviceRef device, const char* key, long* value);
bool IOHIDDeviceGetStringProperty(IOHIDDeviceRef device, const char* key, std::string* value);
void IOHIDDeviceSetLongProperty(IOHIDDeviceRef device, const char* key, long value);
// Every element of the device in report order, each retained once for the caller.
std::vector<IOHIDElementRef> IOHIDDeviceCopyMatchingElements(IOHIDDeviceRef device);
// The element's last value (retained for the caller); null when none has arrived.
IOHIDValueRef IOHIDDeviceGetValue(IOHIDDeviceRef device, IOHIDElementRef element);
// False once the device has gone (unplugged or no longer readable).
bool IOHIDDeviceIsPresent(IOHIDDeviceRef device);

// Elements.
IOHIDDeviceRef IOHIDElementGetDevice(IOHIDElementRef element);
IOHIDElementType IOHIDElementGetType(IOHIDElementRef element);
uint32_t IOHIDElementGetUsagePage(IOHIDElementRef element);
uint32_t IOHIDElementGetUsage(IOHIDElementRef element);
IOHIDElementCookie IOHIDElementGetCookie(IOHIDElementRef element);
long IOHIDElementGetLogicalMin(IOHIDElementRef element);
long IOHIDElementGetLogicalMax(IOHIDElementRef element);
long IOHIDElementGetPhysicalMin(IOHIDElementRef element);
long IOHIDElementGetPhysicalMax(IOHIDElementRef element);
uint32_t IOHIDElementGetReportCount(IOHIDElementRef element);
uint32_t IOHIDElementGetReportSize(IOHIDElementRef element);
bool IOHIDElementIsArray(IOHIDElementRef element);
bool IOHIDElementIsRelative(IOHIDElementRef element);
// The element's name, empty when it has none.
std::string IOHIDElementGetName(IOHIDElementRef element);
bool IOHIDElementGetLongProperty(IOHIDElementRef element, const char* key, long* value);
void IOHIDElementSetLongProperty(IOHIDElementRef element, const char* key, long value);

// Values.
IOHIDElementRef IOHIDValueGetElement(IOHIDValueRef value);
long IOHIDValueGetIntegerValue(IOHIDValueRef value);
// Bytes of the value; values longer than 4 bytes come only from scripted devices.
size_t IOHIDValueGetLength(IOHIDValueRef value);
// The integer mapped linearly from the logical range onto the physical range (calibrated: the
// element's calibration range when it has one, else the physical range).
double IOHIDValueGetScaledValue(IOHIDValueRef value, IOHIDValueScaleType type);

// Queues: a started queue collects the values of its elements, at most depth of them (newer
// values are dropped while it is full).
IOHIDQueueRef IOHIDQueueCreate(IOHIDDeviceRef device, int depth);
void IOHIDQueueAddElement(IOHIDQueueRef queue, IOHIDElementRef element);
void IOHIDQueueRemoveElement(IOHIDQueueRef queue, IOHIDElementRef element);
bool IOHIDQueueContainsElement(IOHIDQueueRef queue, IOHIDElementRef element);
void IOHIDQueueStart(IOHIDQueueRef queue);
void IOHIDQueueStop(IOHIDQueueRef queue);
// The oldest queued value, retained for the caller, or null. Never waits: pending device input
// is read first.
IOHIDValueRef IOHIDQueueCopyNextValue(IOHIDQueueRef queue);

// Run loop of one thread with device notifications (arrivals and removals). The callback runs on
// the run loop's thread.
typedef void (*HIDDeviceNotification)(void* refcon);
CFRunLoopRef CFRunLoopCreateForCurrentThread();
void CFRunLoopRelease(CFRunLoopRef loop);
// Registers for arrivals and removals of devices; false when the watch cannot be set up.
bool HIDAddDeviceNotification(CFRunLoopRef loop, HIDDeviceNotification callback, void* refcon);
// Runs until CFRunLoopStop; returns at once if it was stopped before.
void CFRunLoopRun(CFRunLoopRef loop);
// From any thread.
void CFRunLoopStop(CFRunLoopRef loop);

// Scripted devices for tests. While the script is on, the manager lists only scripted devices.
struct HIDScriptedElement
{
    IOHIDElementType type;
    uint32_t usagePage;
    uint32_t usage;
    long logicalMin;
    long logicalMax;
    long physicalMin;
    long physicalMax;
    uint32_t reportCount;
    bool isArray;
    std::string name;
};
struct HIDScriptedDevice
{
    uint32_t usagePage; // "DeviceUsagePage" / "PrimaryUsagePage"
    uint32_t usage;     // "DeviceUsage" / "PrimaryUsage"
    long vendorID;
    long productID;
    long locationID;
    std::string manufacturer;
    std::string product;
    std::vector<HIDScriptedElement> elements; // cookies are 1, 2, 3 … in this order
};
void HIDScriptEnable(bool enable);
// Adds a device (notifying run loops); the reference stays the script's until it is removed.
IOHIDDeviceRef HIDScriptAddDevice(const HIDScriptedDevice& description);
// Marks the device gone, notifies run loops and drops the script's reference.
void HIDScriptRemoveDevice(IOHIDDeviceRef device);
// Delivers a value for the element at that index (length in bytes, normally 4).
void HIDScriptPostValue(IOHIDDeviceRef device, size_t elementIndex, long value, size_t length = 4);
// Removes every scripted device.
void HIDScriptReset();

// Evdev devices without a node: an evdev device's capabilities and a recorded stream of its
// events go through the same translation as a device node's. The device joins the scripted
// devices (removed like them); null when the capabilities describe no device that is listed.
// Types and codes are evdev's numbers; an absolute axis carries its range.
struct HIDEvdevCode
{
    unsigned type;
    unsigned code;
    int minimum, maximum;
};
struct HIDEvdevEvent
{
    unsigned type;
    unsigned code;
    int value;
};
IOHIDDeviceRef HIDScriptAddEvdevDevice(const char* name, int vendor, int product,
                                       const std::vector<HIDEvdevCode>& codes);
void HIDScriptFeedEvdevEvents(IOHIDDeviceRef device, const std::vector<HIDEvdevEvent>& events);

// Convenience elements.
HIDScriptedElement HIDScriptAxis(uint32_t usage, long minimum, long maximum, const char* name = "");
HIDScriptedElement HIDScriptButton(uint32_t number, const char* name = "");
