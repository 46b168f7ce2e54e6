#pragma once

// The records behind the HID references, shared by the object code and the evdev source.

#include "PlatformDependent/Linux/IOKit/IOHID.h"

#include <atomic>
#include <deque>
#include <map>
#include <mutex>

struct HIDObjectRecord
{
    explicit HIDObjectRecord(HIDObjectType t)
        : objectType(t)
        , references(1)
    {
    }
    virtual ~HIDObjectRecord() {}
    HIDObjectType objectType;
    std::atomic<int> references;
};

struct HIDEvdevSource;

struct HIDElementRecord : HIDObjectRecord
{
    HIDElementRecord()
        : HIDObjectRecord(kHIDObjectElement)
    {
    }
    IOHIDDeviceRef device = nullptr; // not retained: the device owns its elements
    HIDScriptedElement description;
    IOHIDElementCookie cookie = 0;
    std::map<std::string, long> properties; // guarded by the device's mutex
};

struct HIDValueRecord : HIDObjectRecord
{
    HIDValueRecord()
        : HIDObjectRecord(kHIDObjectValue)
    {
    }
    ~HIDValueRecord() override { HIDRelease(element); }
    IOHIDElementRef element = nullptr; // retained
    long integer = 0;
    size_t length = 4;
};

struct HIDQueueRecord : HIDObjectRecord
{
    HIDQueueRecord()
        : HIDObjectRecord(kHIDObjectQueue)
    {
    }
    ~HIDQueueRecord() override;
    IOHIDDeviceRef device = nullptr; // not retained; cleared when the device goes away
    size_t depth = 0;
    bool started = false;
    std::vector<IOHIDElementRef> elements; // not retained (the device owns them)
    std::deque<IOHIDValueRef> values;      // retained
};

struct HIDDeviceRecord : HIDObjectRecord
{
    HIDDeviceRecord()
        : HIDObjectRecord(kHIDObjectDevice)
    {
    }
    ~HIDDeviceRecord() override;
    std::recursive_mutex mutex; // guards everything below
    std::map<std::string, long> numbers;
    std::map<std::string, std::string> strings;
    std::vector<IOHIDElementRef> elements; // owned
    std::vector<IOHIDValueRef> lastValues; // one per element, retained or null
    std::vector<IOHIDQueueRef> queues;     // not retained
    bool present = true;
    HIDEvdevSource* source = nullptr; // owned; null for scripted devices
};

// Builds the elements and the fixed properties of a device from a description.
void HIDDeviceSetup(IOHIDDeviceRef device, const HIDScriptedDevice& description);
// Records a value of the element at that index and hands it to the started queues holding it.
void HIDDeviceDeliver(IOHIDDeviceRef device, size_t elementIndex, long value, size_t length);
// Wakes every run loop with a device notification.
void HIDNotifyDeviceChange();
// Adds a made device to the scripted devices (the script takes the reference) and notifies.
void HIDScriptAddRecord(IOHIDDeviceRef device);

// Evdev: the devices present now (retained for the caller), the input pump, the source's end.
std::vector<IOHIDDeviceRef> HIDEvdevCopyDevices();
void HIDEvdevPump(IOHIDDeviceRef device);
void HIDEvdevDestroy(HIDEvdevSource* source);
