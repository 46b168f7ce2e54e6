#include "PlatformDependent/Linux/IOKit/IOHID.h"

#include "PlatformDependent/Linux/IOKit/IOHIDInternal.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace
{
HIDObjectRecord* AsRecord(const void* object)
{
    return const_cast<HIDObjectRecord*>(static_cast<const HIDObjectRecord*>(object));
}

template <class T> std::unique_lock<std::recursive_mutex> LockDevice(T* device)
{
    return std::unique_lock<std::recursive_mutex>(device->mutex);
}

struct ScriptState
{
    std::mutex mutex;
    bool enabled = false;
    std::vector<IOHIDDeviceRef> devices; // retained by the script
};
ScriptState& Script()
{
    static ScriptState* state = new ScriptState; // outlives every static user
    return *state;
}

struct LoopRegistry
{
    std::mutex mutex;
    std::vector<CFRunLoopRef> loops;
};
LoopRegistry& Loops()
{
    static LoopRegistry* registry = new LoopRegistry;
    return *registry;
}
} // namespace

struct HIDManagerRecord
{
    std::vector<HIDMatchPair> matches;
    bool open = false;
};

struct HIDRunLoopRecord
{
    int wakeFd = -1;
    int inotifyFd = -1;
    std::atomic<bool> stopped{false};
    std::atomic<bool> changed{false};
    HIDDeviceNotification callback = nullptr;
    void* refcon = nullptr;
};

void HIDRetain(const void* object)
{
    if (object != nullptr)
        AsRecord(object)->references.fetch_add(1, std::memory_order_relaxed);
}

void HIDRelease(const void* object)
{
    if (object == nullptr)
        return;
    HIDObjectRecord* record = AsRecord(object);
    if (record->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete record;
}

HIDObjectType HIDGetObjectType(const void* object)
{
    return object ? AsRecord(object)->objectType : kHIDObjectNone;
}

HIDQueueRecord::~HIDQueueRecord()
{
    if (device != nullptr)
    {
        auto lock = LockDevice(device);
        device->queues.erase(std::remove(device->queues.begin(), device->queues.end(), this),
                             device->queues.end());
    }
    for (IOHIDValueRef value : values)
        HIDRelease(value);
}

HIDDeviceRecord::~HIDDeviceRecord()
{
    // A queue recorded on the device ("DeviceQueueRef") goes with it; others are only detached.
    IOHIDQueueRef recorded = nullptr;
    auto found = numbers.find("DeviceQueueRef");
    if (found != numbers.end())
        recorded = reinterpret_cast<IOHIDQueueRef>((intptr_t)found->second);
    std::vector<IOHIDQueueRef> attached;
    attached.swap(queues);
    for (IOHIDQueueRef queue : attached)
    {
        queue->device = nullptr;
        if (queue == recorded)
            HIDRelease(queue);
    }
    for (IOHIDValueRef value : lastValues)
        HIDRelease(value);
    for (IOHIDElementRef element : elements)
    {
        element->device = nullptr;
        HIDRelease(element);
    }
    if (source != nullptr)
        HIDEvdevDestroy(source);
}

void HIDDeviceSetup(IOHIDDeviceRef device, const HIDScriptedDevice& description)
{
    device->numbers["DeviceUsagePage"] = description.usagePage;
    device->numbers["DeviceUsage"] = description.usage;
    device->numbers["PrimaryUsagePage"] = description.usagePage;
    device->numbers["PrimaryUsage"] = description.usage;
    device->numbers["VendorID"] = description.vendorID;
    device->numbers["ProductID"] = description.productID;
    device->numbers["LocationID"] = description.locationID;
    if (!description.manufacturer.empty())
        device->strings["Manufacturer"] = description.manufacturer;
    if (!description.product.empty())
        device->strings["Product"] = description.product;
    uint32_t cookie = 1;
    for (const HIDScriptedElement& elementDescription : description.elements)
    {
        HIDElementRecord* element = new HIDElementRecord;
        element->device = device;
        element->description = elementDescription;
        element->cookie = cookie++;
        device->elements.push_back(element);
        device->lastValues.push_back(nullptr);
    }
}

void HIDDeviceDeliver(IOHIDDeviceRef device, size_t elementIndex, long integer, size_t length)
{
    auto lock = LockDevice(device);
    if (elementIndex >= device->elements.size())
        return;
    IOHIDElementRef element = device->elements[elementIndex];
    HIDValueRecord* value = new HIDValueRecord;
    value->element = element;
    HIDRetain(element);
    value->integer = integer;
    value->length = length;
    HIDRelease(device->lastValues[elementIndex]);
    device->lastValues[elementIndex] = value;
    for (IOHIDQueueRef queue : device->queues)
    {
        if (!queue->started || queue->values.size() >= queue->depth)
            continue;
        if (std::find(queue->elements.begin(), queue->elements.end(), element) == queue->elements.end())
            continue;
        HIDRetain(value);
        queue->values.push_back(value);
    }
}

void HIDNotifyDeviceChange()
{
    LoopRegistry& registry = Loops();
    std::lock_guard<std::mutex> lock(registry.mutex);
    for (CFRunLoopRef loop : registry.loops)
    {
        loop->changed.store(true);
        const uint64_t one = 1;
        ssize_t written = write(loop->wakeFd, &one, sizeof(one));
        (void)written;
    }
}

// Manager

IOHIDManagerRef IOHIDManagerCreate()
{
    return new HIDManagerRecord;
}

void IOHIDManagerSetDeviceMatchingMultiple(IOHIDManagerRef manager, const std::vector<HIDMatchPair>& matches)
{
    if (manager != nullptr)
        manager->matches = matches;
}

IOReturn IOHIDManagerOpen(IOHIDManagerRef manager)
{
    if (manager == nullptr)
        return kIOReturnBadArgument;
    manager->open = true;
    return kIOReturnSuccess;
}

static bool DeviceMatches(IOHIDDeviceRef device, const std::vector<HIDMatchPair>& matches)
{
    if (matches.empty())
        return true;
    long page = 0, usage = 0;
    IOHIDDeviceGetLongProperty(device, "PrimaryUsagePage", &page);
    IOHIDDeviceGetLongProperty(device, "PrimaryUsage", &usage);
    for (const HIDMatchPair& match : matches)
    {
        if (match.usagePage == 0)
            return true;
        if ((long)match.usagePage == page && (match.usage == 0 || (long)match.usage == usage))
            return true;
    }
    return false;
}

std::vector<IOHIDDeviceRef> IOHIDManagerCopyDevices(IOHIDManagerRef manager)
{
    std::vector<IOHIDDeviceRef> all;
    if (manager == nullptr || !manager->open)
        return all;
    ScriptState& script = Script();
    {
        std::lock_guard<std::mutex> lock(script.mutex);
        if (script.enabled)
        {
            all = script.devices;
            for (IOHIDDeviceRef device : all)
                HIDRetain(device);
        }
    }
    if (!script.enabled)
        all = HIDEvdevCopyDevices();
    std::vector<IOHIDDeviceRef> matching;
    for (IOHIDDeviceRef device : all)
    {
        if (IOHIDDeviceIsPresent(device) && DeviceMatches(device, manager->matches))
            matching.push_back(device);
        else
            HIDRelease(device);
    }
    return matching;
}

// Devices

bool IOHIDDeviceGetLongProperty(IOHIDDeviceRef device, const char* key, long* value)
{
    if (device == nullptr)
        return false;
    auto lock = LockDevice(device);
    auto found = device->numbers.find(key);
    if (found == device->numbers.end())
        return false;
    *value = found->second;
    return true;
}

bool IOHIDDeviceGetStringProperty(IOHIDDeviceRef device, const char* key, std::string* value)
{
    if (device == nullptr)
        return false;
    auto lock = LockDevice(device);
    auto found = device->strings.find(key);
    if (found == device->strings.end())
        return false;
    *value = found->second;
    return true;
}

void IOHIDDeviceSetLongProperty(IOHIDDeviceRef device, const char* key, long value)
{
    if (device == nullptr)
        return;
    auto lock = LockDevice(device);
    device->numbers[key] = value;
}

std::vector<IOHIDElementRef> IOHIDDeviceCopyMatchingElements(IOHIDDeviceRef device)
{
    std::vector<IOHIDElementRef> elements;
    if (device == nullptr)
        return elements;
    auto lock = LockDevice(device);
    elements = device->elements;
    for (IOHIDElementRef element : elements)
        HIDRetain(element);
    return elements;
}

IOHIDValueRef IOHIDDeviceGetValue(IOHIDDeviceRef device, IOHIDElementRef element)
{
    if (device == nullptr || element == nullptr)
        return nullptr;
    if (device->source != nullptr)
        HIDEvdevPump(device);
    auto lock = LockDevice(device);
    for (size_t i = 0; i < device->elements.size(); ++i)
    {
        if (device->elements[i] == element)
        {
            HIDRetain(device->lastValues[i]);
            return device->lastValues[i];
        }
    }
    return nullptr;
}

bool IOHIDDeviceIsPresent(IOHIDDeviceRef device)
{
    if (device == nullptr)
        return false;
    auto lock = LockDevice(device);
    return device->present;
}

// Elements

IOHIDDeviceRef IOHIDElementGetDevice(IOHIDElementRef element)
{
    return element ? element->device : nullptr;
}
IOHIDElementType IOHIDElementGetType(IOHIDElementRef element)
{
    return element ? element->description.type : kIOHIDElementTypeInput_Misc;
}
uint32_t IOHIDElementGetUsagePage(IOHIDElementRef element)
{
    return element ? element->description.usagePage : 0;
}
uint32_t IOHIDElementGetUsage(IOHIDElementRef element)
{
    return element ? element->description.usage : 0;
}
IOHIDElementCookie IOHIDElementGetCookie(IOHIDElementRef element)
{
    return element ? element->cookie : 0;
}
long IOHIDElementGetLogicalMin(IOHIDElementRef element)
{
    return element ? element->description.logicalMin : 0;
}
long IOHIDElementGetLogicalMax(IOHIDElementRef element)
{
    return element ? element->description.logicalMax : 0;
}
long IOHIDElementGetPhysicalMin(IOHIDElementRef element)
{
    return element ? element->description.physicalMin : 0;
}
long IOHIDElementGetPhysicalMax(IOHIDElementRef element)
{
    return element ? element->description.physicalMax : 0;
}
uint32_t IOHIDElementGetReportCount(IOHIDElementRef element)
{
    return element ? element->description.reportCount : 0;
}
uint32_t IOHIDElementGetReportSize(IOHIDElementRef element)
{
    return element ? 32u : 0u;
}
bool IOHIDElementIsArray(IOHIDElementRef element)
{
    return element && element->description.isArray;
}
bool IOHIDElementIsRelative(IOHIDElementRef element)
{
    // Relative axes come from mice: the page-1 motion usages of a mouse device.
    if (element == nullptr || element->device == nullptr)
        return false;
    long usage = 0;
    IOHIDDeviceGetLongProperty(element->device, "PrimaryUsage", &usage);
    return usage == 2 && element->description.type == kIOHIDElementTypeInput_Misc;
}
std::string IOHIDElementGetName(IOHIDElementRef element)
{
    return element ? element->description.name : std::string();
}

bool IOHIDElementGetLongProperty(IOHIDElementRef element, const char* key, long* value)
{
    if (element == nullptr || element->device == nullptr)
        return false;
    auto lock = LockDevice(element->device);
    auto found = element->properties.find(key);
    if (found != element->properties.end())
    {
        *value = found->second;
        return true;
    }
    const HIDScriptedElement& d = element->description;
    const struct
    {
        const char* key;
        long value;
    } fixed[] = {{"Min", d.logicalMin},
                 {"Max", d.logicalMax},
                 {"ScaledMin", d.physicalMin},
                 {"ScaledMax", d.physicalMax}};
    for (const auto& entry : fixed)
    {
        if (std::string(key) == entry.key)
        {
            *value = entry.value;
            return true;
        }
    }
    return false;
}

void IOHIDElementSetLongProperty(IOHIDElementRef element, const char* key, long value)
{
    if (element == nullptr || element->device == nullptr)
        return;
    auto lock = LockDevice(element->device);
    element->properties[key] = value;
}

// Values

IOHIDElementRef IOHIDValueGetElement(IOHIDValueRef value)
{
    return value ? value->element : nullptr;
}
long IOHIDValueGetIntegerValue(IOHIDValueRef value)
{
    return value ? value->integer : 0;
}
size_t IOHIDValueGetLength(IOHIDValueRef value)
{
    return value ? value->length : 0;
}

double IOHIDValueGetScaledValue(IOHIDValueRef value, IOHIDValueScaleType type)
{
    if (value == nullptr || value->element == nullptr)
        return 0.0;
    IOHIDElementRef element = value->element;
    const double logicalMin = (double)IOHIDElementGetLogicalMin(element);
    const double logicalMax = (double)IOHIDElementGetLogicalMax(element);
    double low = (double)IOHIDElementGetPhysicalMin(element);
    double high = (double)IOHIDElementGetPhysicalMax(element);
    long calibratedLow = 0, calibratedHigh = 0;
    if (type == kIOHIDValueScaleTypeCalibrated &&
        IOHIDElementGetLongProperty(element, "CalibrationMin", &calibratedLow) &&
        IOHIDElementGetLongProperty(element, "CalibrationMax", &calibratedHigh))
    {
        low = (double)calibratedLow;
        high = (double)calibratedHigh;
    }
    if (logicalMax == logicalMin)
        return low;
    return low + ((double)value->integer - logicalMin) * (high - low) / (logicalMax - logicalMin);
}

// Queues

IOHIDQueueRef IOHIDQueueCreate(IOHIDDeviceRef device, int depth)
{
    if (device == nullptr || depth <= 0)
        return nullptr;
    HIDQueueRecord* queue = new HIDQueueRecord;
    queue->device = device;
    queue->depth = (size_t)depth;
    auto lock = LockDevice(device);
    device->queues.push_back(queue);
    return queue;
}

void IOHIDQueueAddElement(IOHIDQueueRef queue, IOHIDElementRef element)
{
    if (queue == nullptr || queue->device == nullptr || element == nullptr)
        return;
    auto lock = LockDevice(queue->device);
    if (std::find(queue->elements.begin(), queue->elements.end(), element) == queue->elements.end())
        queue->elements.push_back(element);
}

void IOHIDQueueRemoveElement(IOHIDQueueRef queue, IOHIDElementRef element)
{
    if (queue == nullptr || queue->device == nullptr)
        return;
    auto lock = LockDevice(queue->device);
    queue->elements.erase(std::remove(queue->elements.begin(), queue->elements.end(), element),
                          queue->elements.end());
}

bool IOHIDQueueContainsElement(IOHIDQueueRef queue, IOHIDElementRef element)
{
    if (queue == nullptr || queue->device == nullptr)
        return false;
    auto lock = LockDevice(queue->device);
    return std::find(queue->elements.begin(), queue->elements.end(), element) != queue->elements.end();
}

void IOHIDQueueStart(IOHIDQueueRef queue)
{
    if (queue == nullptr || queue->device == nullptr)
        return;
    auto lock = LockDevice(queue->device);
    queue->started = true;
}

void IOHIDQueueStop(IOHIDQueueRef queue)
{
    if (queue == nullptr || queue->device == nullptr)
        return;
    auto lock = LockDevice(queue->device);
    queue->started = false;
}

IOHIDValueRef IOHIDQueueCopyNextValue(IOHIDQueueRef queue)
{
    if (queue == nullptr || queue->device == nullptr)
        return nullptr;
    IOHIDDeviceRef device = queue->device;
    if (device->source != nullptr)
        HIDEvdevPump(device);
    auto lock = LockDevice(device);
    if (queue->values.empty())
        return nullptr;
    IOHIDValueRef value = queue->values.front();
    queue->values.pop_front();
    return value;
}

// Run loops

CFRunLoopRef CFRunLoopCreateForCurrentThread()
{
    HIDRunLoopRecord* loop = new HIDRunLoopRecord;
    loop->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (loop->wakeFd < 0)
    {
        delete loop;
        return nullptr;
    }
    return loop;
}

void CFRunLoopRelease(CFRunLoopRef loop)
{
    if (loop == nullptr)
        return;
    {
        LoopRegistry& registry = Loops();
        std::lock_guard<std::mutex> lock(registry.mutex);
        registry.loops.erase(std::remove(registry.loops.begin(), registry.loops.end(), loop),
                             registry.loops.end());
    }
    if (loop->inotifyFd >= 0)
        close(loop->inotifyFd);
    close(loop->wakeFd);
    delete loop;
}

bool HIDAddDeviceNotification(CFRunLoopRef loop, HIDDeviceNotification callback, void* refcon)
{
    if (loop == nullptr || callback == nullptr)
        return false;
    loop->callback = callback;
    loop->refcon = refcon;
    // Device nodes appear, vanish and get their permissions in /dev/input; without the folder
    // only scripted and vanishing devices notify.
    loop->inotifyFd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (loop->inotifyFd >= 0 &&
        inotify_add_watch(loop->inotifyFd, "/dev/input", IN_CREATE | IN_DELETE | IN_ATTRIB) < 0)
    {
        close(loop->inotifyFd);
        loop->inotifyFd = -1;
    }
    LoopRegistry& registry = Loops();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.loops.push_back(loop);
    return true;
}

void CFRunLoopRun(CFRunLoopRef loop)
{
    if (loop == nullptr)
        return;
    while (!loop->stopped.load())
    {
        pollfd fds[2] = {{loop->wakeFd, POLLIN, 0}, {loop->inotifyFd, POLLIN, 0}};
        const int count = loop->inotifyFd >= 0 ? 2 : 1;
        if (poll(fds, count, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        bool notify = false;
        if (fds[0].revents & POLLIN)
        {
            uint64_t counter;
            ssize_t got = read(loop->wakeFd, &counter, sizeof(counter));
            (void)got;
        }
        if (count == 2 && (fds[1].revents & POLLIN))
        {
            char buffer[4096];
            while (read(loop->inotifyFd, buffer, sizeof(buffer)) > 0)
            {
            }
            notify = true;
        }
        if (loop->changed.exchange(false))
            notify = true;
        if (notify && !loop->stopped.load() && loop->callback != nullptr)
            loop->callback(loop->refcon);
    }
}

void CFRunLoopStop(CFRunLoopRef loop)
{
    if (loop == nullptr)
        return;
    loop->stopped.store(true);
    const uint64_t one = 1;
    ssize_t written = write(loop->wakeFd, &one, sizeof(one));
    (void)written;
}

// Scripted devices

void HIDScriptEnable(bool enable)
{
    ScriptState& script = Script();
    std::lock_guard<std::mutex> lock(script.mutex);
    script.enabled = enable;
}

IOHIDDeviceRef HIDScriptAddDevice(const HIDScriptedDevice& description)
{
    HIDDeviceRecord* device = new HIDDeviceRecord;
    HIDDeviceSetup(device, description);
    HIDScriptAddRecord(device);
    return device;
}

void HIDScriptAddRecord(IOHIDDeviceRef device)
{
    {
        ScriptState& script = Script();
        std::lock_guard<std::mutex> lock(script.mutex);
        script.devices.push_back(device);
    }
    HIDNotifyDeviceChange();
}

void HIDScriptRemoveDevice(IOHIDDeviceRef device)
{
    ScriptState& script = Script();
    {
        std::lock_guard<std::mutex> lock(script.mutex);
        auto found = std::find(script.devices.begin(), script.devices.end(), device);
        if (found == script.devices.end())
            return;
        script.devices.erase(found);
    }
    {
        auto lock = LockDevice(device);
        device->present = false;
    }
    HIDNotifyDeviceChange();
    HIDRelease(device);
}

void HIDScriptPostValue(IOHIDDeviceRef device, size_t elementIndex, long value, size_t length)
{
    if (device != nullptr)
        HIDDeviceDeliver(device, elementIndex, value, length);
}

void HIDScriptReset()
{
    std::vector<IOHIDDeviceRef> devices;
    {
        ScriptState& script = Script();
        std::lock_guard<std::mutex> lock(script.mutex);
        devices = script.devices;
    }
    for (IOHIDDeviceRef device : devices)
        HIDScriptRemoveDevice(device);
}

HIDScriptedElement HIDScriptAxis(uint32_t usage, long minimum, long maximum, const char* name)
{
    return HIDScriptedElement{
        kIOHIDElementTypeInput_Misc, 1, usage, minimum, maximum, minimum, maximum, 1, false, name};
}

HIDScriptedElement HIDScriptButton(uint32_t number, const char* name)
{
    return HIDScriptedElement{kIOHIDElementTypeInput_Button, 9, number, 0, 1, 0, 1, 1, false, name};
}
