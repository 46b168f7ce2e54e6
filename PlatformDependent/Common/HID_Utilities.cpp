/*
 * Finds HID devices, walks them and their elements, queues their input values, names them, and
 * saves and restores a chosen control. HIDBuildMultiDeviceList comes first: it makes the shared
 * manager and fills the shared device list, sorted by location, that HIDGetFirstDevice and
 * HIDGetNextDevice walk with one common cursor. Elements are copied from their device for each
 * lookup and released again, while a device's event queue is kept as a number stored on the device
 * itself. Names come from three property lists loaded on demand under a mutex. Saved choices are
 * matched against the current device list, so without a list nothing is found.
 */
#include "PlatformDependent/Common/HID_Utilities.h"

#include "PlatformDependent/Linux/Bundle/PropertyList.h"
#include "PlatformDependent/Linux/Executable/Executable.h"
#include "PlatformDependent/Linux/UserDefaults/UserDefaults.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// Made by the first HIDBuildMultiDeviceList and kept from then on; later builds only change what
// it matches.
IOHIDManagerRef gIOHIDManagerRef = nullptr;
std::vector<IOHIDDeviceRef>* gDeviceCFArrayRef = nullptr; // retained devices; null without a list
// Cursor of the device walk: the position of the device handed out last, -1 before a walk or after
// an unknown device, and the list's size once the walk has run off the end. All walks share it.
int gDeviceIndex = -1;

// Folds the HID element types into the class bits that the mask parameters use. The four input
// types (miscellaneous, button, axis, scan codes) lie next to each other, so one range test covers
// them.
int ElementClass(IOHIDElementRef element)
{
    const int type = IOHIDElementGetType(element);
    if (type >= kIOHIDElementTypeInput_Misc && type <= kIOHIDElementTypeInput_ScanCodes)
        return kHIDElementTypeInput;
    if (type == kIOHIDElementTypeOutput)
        return kHIDElementTypeOutput;
    if (type == kIOHIDElementTypeFeature)
        return kHIDElementTypeFeature;
    if (type == kIOHIDElementTypeCollection)
        return kHIDElementTypeCollection;
    // A type outside the known ones gets no bit, so no mask can select it.
    return 0;
}

// The device's elements for one lookup, released when it goes out of scope (the copied element
// array of the running function).
struct ElementArray
{
    // The copy hands over one reference per element, which the destructor gives back. Do not copy
    // an ElementArray: both copies would release the same elements.
    explicit ElementArray(IOHIDDeviceRef device)
        : elements(IOHIDDeviceCopyMatchingElements(device))
    {
    }
    ~ElementArray()
    {
        for (IOHIDElementRef element : elements)
            HIDRelease(element);
    }
    std::vector<IOHIDElementRef> elements;
};

// A missing property reads as 0, so callers cannot tell "absent" from a real 0; the rest of the
// code treats 0 as "not known".
long DeviceNumber(IOHIDDeviceRef device, const char* key)
{
    long value = 0;
    if (!IOHIDDeviceGetLongProperty(device, key, &value))
        return 0;
    return value;
}

// A missing property leaves the string empty.
std::string DeviceString(IOHIDDeviceRef device, const char* key)
{
    std::string value;
    IOHIDDeviceGetStringProperty(device, key, &value);
    return value;
}

// Usage page and usage of a device, the primary ones when either is 0.
void DeviceUsage(IOHIDDeviceRef device, long& page, long& usage)
{
    page = IOHIDDevice_GetUsagePage(device);
    usage = IOHIDDevice_GetUsage(device);
    if (page == 0 || usage == 0)
    {
        // Both numbers are replaced together, even when just one was 0, so a page is never paired
        // with a usage from the other source. For example page 1 with usage 0 gives the primary
        // page and the primary usage.
        page = IOHIDDevice_GetPrimaryUsagePage(device);
        usage = IOHIDDevice_GetPrimaryUsage(device);
    }
}

// Looks for the value under its own key, then under the fallback key, then takes the constant.
// Whatever the last two yield is written under the own key, so a getter changes the element on
// first use and later calls return the same number even if the fallback property changes. A value
// stored by a setter is found first and wins.
long CalibrationWithFallback(IOHIDElementRef element, const char* key, const char* fallbackKey, long fallback)
{
    long value = 0;
    if (IOHIDElement_GetLongProperty(element, key, &value))
        return value;
    if (!IOHIDElement_GetLongProperty(element, fallbackKey, &value))
        value = fallback;
    IOHIDElement_SetLongProperty(element, key, value);
    return value;
}

// The integer value of an element right now; false when the device has given none.
bool CurrentInteger(IOHIDElementRef element, long& out)
{
    // The value comes with a reference that has to be released here, after the number has been
    // read out of it. On failure the output keeps what the caller put there.
    IOHIDValueRef value = IOHIDDeviceGetValue(IOHIDElementGetDevice(element), element);
    if (value == nullptr)
        return false;
    out = IOHIDValueGetIntegerValue(value);
    HIDRelease(value);
    return true;
}

// Seconds on a clock that does not jump when the wall clock is set, so a timeout measured with it
// stays right. 5 s and 250000000 ns give 5.25.
double MonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}
} // namespace

// Device list

bool HIDBuildMultiDeviceList(const uint32_t* usagePages, const uint32_t* usages, int count)
{
    // Remembers whether this call made the manager, because the manager is opened just once, in
    // the call that created it.
    bool created = false;
    if (gIOHIDManagerRef == nullptr)
    {
        gIOHIDManagerRef = IOHIDManagerCreate();
        if (gIOHIDManagerRef == nullptr)
        {
            fprintf(stderr, "%s: Couldn’t create a IOHIDManager.\n",
                    "Boolean HIDBuildMultiDeviceList(const UInt32 *, const UInt32 *, int)");
            return false;
        }
        created = true;
    }
    // Null arrays or a count of 0 or less leave the match list empty. Otherwise a pair such as
    // page 0 with usage 7 goes in as 0 and 0, while page 1 with usage 6 stays as it is.
    std::vector<HIDMatchPair> matches;
    if (usagePages != nullptr && usages != nullptr && count > 0)
    {
        for (int i = 0; i < count; ++i)
        {
            // A pair with page 0 matches everything; the usage counts only with a page.
            HIDMatchPair pair{usagePages[i], usagePages[i] != 0 ? usages[i] : 0u};
            matches.push_back(pair);
        }
    }
    IOHIDManagerSetDeviceMatchingMultiple(gIOHIDManagerRef, matches);
    if (created && IOHIDManagerOpen(gIOHIDManagerRef) != kIOReturnSuccess)
    {
        fprintf(stderr, "%s: Couldn’t open IOHIDManager.\n",
                "Boolean HIDBuildMultiDeviceList(const UInt32 *, const UInt32 *, int)");
        return false;
    }
    // The new match takes effect in the shared list only here; device pointers from the former
    // list must not be used past this point unless the caller holds its own reference.
    HIDRebuildDevices();
    return true;
}

// The one-pair form: the two parameters serve as arrays of length one.
bool HIDBuildDeviceList(uint32_t usagePage, uint32_t usage)
{
    return HIDBuildMultiDeviceList(&usagePage, &usage, 1);
}

// The same work as a build. With a manager in place it just changes the match and rebuilds the
// list; without one it creates the manager too.
bool HIDUpdateDeviceList(const uint32_t* usagePages, const uint32_t* usages, int count)
{
    return HIDBuildMultiDeviceList(usagePages, usages, count);
}

// Takes a fresh snapshot of the manager's devices. Without a manager it leaves the list as it was.
void HIDRebuildDevices()
{
    if (gIOHIDManagerRef == nullptr)
        return;
    std::vector<IOHIDDeviceRef> devices = IOHIDManagerCopyDevices(gIOHIDManagerRef);
    // Ordering by location gives a device the same place among its neighbours whatever order the
    // manager lists them in. The sort is stable, so devices with equal locations, such as several
    // that report none and read as 0, keep the manager's order.
    std::stable_sort(devices.begin(), devices.end(),
                     [](IOHIDDeviceRef a, IOHIDDeviceRef b)
                     { return IOHIDDevice_GetLocationID(a) < IOHIDDevice_GetLocationID(b); });
    // The old list goes after the new one has been copied, so a device present in both never loses
    // its last reference in between. This also resets the walk cursor.
    HIDReleaseDeviceList();
    // The new list takes over the references that came with the copy; HIDReleaseDeviceList gives
    // them back.
    gDeviceCFArrayRef = new std::vector<IOHIDDeviceRef>(devices);
}

// Gives back the list's references and returns to the "no list" state, which is null rather than
// an empty vector. Calling it again does nothing.
void HIDReleaseDeviceList()
{
    if (gDeviceCFArrayRef == nullptr)
        return;
    for (IOHIDDeviceRef device : *gDeviceCFArrayRef)
        HIDRelease(device);
    delete gDeviceCFArrayRef;
    gDeviceCFArrayRef = nullptr;
    gDeviceIndex = -1;
}

// True also for a list that was built and holds no devices; HIDCountDevices gives 0 both then and
// without a list.
bool HIDHaveDeviceList()
{
    return gDeviceCFArrayRef != nullptr;
}

uint32_t HIDCountDevices()
{
    return gDeviceCFArrayRef ? (uint32_t)gDeviceCFArrayRef->size() : 0;
}

// Starts a walk and puts the shared cursor on the first device. Null means no list or an empty
// one, with the cursor at -1.
IOHIDDeviceRef HIDGetFirstDevice()
{
    gDeviceIndex = -1;
    if (gDeviceCFArrayRef == nullptr || gDeviceCFArrayRef->empty())
        return nullptr;
    gDeviceIndex = 0;
    return (*gDeviceCFArrayRef)[0];
}

// Gives the device after the one passed in. The cursor is a shortcut: if it still points at that
// device, one step is enough. If another walk or a rebuild has moved it, the device is searched
// for, so nested walks work, only slower.
IOHIDDeviceRef HIDGetNextDevice(IOHIDDeviceRef device)
{
    if (gDeviceCFArrayRef == nullptr)
        return nullptr;
    std::vector<IOHIDDeviceRef>& list = *gDeviceCFArrayRef;
    if (gDeviceIndex >= 0 && gDeviceIndex < (int)list.size() && list[gDeviceIndex] == device)
        ++gDeviceIndex;
    else
    {
        auto found = std::find(list.begin(), list.end(), device);
        // A device no longer in the list gives -1 and ends the walk. For the last of three devices
        // the index becomes 3, which the range test below turns into null.
        gDeviceIndex = found == list.end() ? -1 : (int)(found - list.begin()) + 1;
    }
    if (gDeviceIndex < 0 || gDeviceIndex >= (int)list.size())
        return nullptr;
    return list[gDeviceIndex];
}

// Elements

uint32_t HIDCountDeviceElements(IOHIDDeviceRef device, int mask)
{
    if (device == nullptr)
        return 0;
    ElementArray array(device);
    uint32_t count = 0;
    // Each element adds 1 at most, when its class bit is in the mask. Elements of an unknown type
    // have no bit and are not counted.
    for (IOHIDElementRef element : array.elements)
        count += (ElementClass(element) & mask) != 0;
    return count;
}

// Starts an element walk: the first element, in the device's own order, whose class is in the
// mask. Continue with HIDGetNextDeviceElement.
IOHIDElementRef HIDGetFirstDeviceElement(IOHIDDeviceRef device, int mask)
{
    if (device == nullptr)
        return nullptr;
    ElementArray array(device);
    for (IOHIDElementRef element : array.elements)
    {
        if (ElementClass(element) & mask)
            return element; // the device keeps its own reference
    }
    return nullptr;
}

// Finds the given element in a fresh copy of its device's elements and returns the next one the
// mask selects; null at the end or when the element is not found. The copy is made on every step,
// so going through an ElementArray once is cheaper for a full pass.
IOHIDElementRef HIDGetNextDeviceElement(IOHIDElementRef element, int mask)
{
    // Position reached by the previous call, kept across calls and shared by walks over all
    // devices. It is only a guess and is checked before use.
    static int hint = 0;
    IOHIDDeviceRef device = IOHIDElementGetDevice(element);
    if (device == nullptr)
        return nullptr;
    ElementArray array(device);
    const int count = (int)array.elements.size();
    // The range test comes first because the hint may stem from a device with more elements. If
    // the element at the hint is not the one passed in, the search starts over at 0.
    int start = (hint >= 0 && hint < count && array.elements[hint] == element) ? hint : 0;
    int index = -1;
    for (int i = start; i < count; ++i)
    {
        if (array.elements[i] == element)
        {
            index = i;
            break;
        }
    }
    if (index < 0)
        return nullptr;
    for (int i = index + 1; i < count; ++i)
    {
        // Moves with the scan, so on success it rests on the element returned. With input,
        // collection, input and an input mask, the call for element 0 skips 1, leaves the hint at
        // 2 and returns element 2; the next call starts there.
        hint = i;
        if (ElementClass(array.elements[i]) & mask)
            return array.elements[i];
    }
    return nullptr;
}

// Queues

// The device's queue, made (with the back end's depth) and recorded on it when it has none yet;
// null when it cannot be made.
static IOHIDQueueRef DeviceQueueCreatingIt(IOHIDDeviceRef device)
{
    IOHIDQueueRef queue = IOHIDDevice_GetQueue(device);
    if (queue == nullptr)
    {
        queue = IOHIDQueueCreate(device, kHIDQueueDepth);
        // The record on the device is how every later call finds this queue again, so a device
        // gets one queue however many of its elements are queued.
        if (queue != nullptr)
            IOHIDDevice_SetQueue(device, queue);
    }
    return queue;
}

// Queues all the device's elements in the kHIDElementTypeIO mask, creating the queue on first use.
// It may be repeated: elements already queued are left alone.
IOReturn HIDQueueDevice(IOHIDDeviceRef device)
{
    if (device == nullptr)
    {
        HIDReportError("Device does not exist, cannot queue device.");
        return kIOReturnBadArgument;
    }
    IOHIDQueueRef queue = DeviceQueueCreatingIt(device);
    if (queue == nullptr)
    {
        HIDReportError("Failed to create queue via create");
        HIDReportError("Could not queue device due to problem creating queue.");
        return kIOReturnError;
    }
    // The queue is stopped while its set of elements changes and started again afterwards; values
    // are not collected in between.
    IOHIDQueueStop(queue);
    ElementArray array(device);
    for (IOHIDElementRef element : array.elements)
    {
        if ((ElementClass(element) & kHIDElementTypeIO) && !IOHIDQueueContainsElement(queue, element))
            IOHIDQueueAddElement(queue, element);
    }
    IOHIDQueueStart(queue);
    return kIOReturnSuccess;
}

// Adds one element to the device's queue, making the queue if needed. Elements queued earlier
// stay, and adding the same one twice has no further effect.
IOReturn HIDQueueElement(IOHIDDeviceRef device, IOHIDElementRef element)
{
    if (device == nullptr)
    {
        HIDReportError("NULL device passed to HIDQueueElement.");
        return kIOReturnBadArgument;
    }
    if (element == nullptr)
    {
        HIDReportError("NULL element passed to HIDQueueElement.");
        return kIOReturnBadArgument;
    }
    IOHIDQueueRef queue = DeviceQueueCreatingIt(device);
    if (queue == nullptr)
    {
        HIDReportError("No queue for device passed to HIDQueueElement.");
        return kIOReturnError;
    }
    IOHIDQueueStop(queue);
    if (!IOHIDQueueContainsElement(queue, element))
        IOHIDQueueAddElement(queue, element);
    IOHIDQueueStart(queue);
    return kIOReturnSuccess;
}

// Takes the queue off the device and drops it. The record is cleared before the release, so
// IOHIDDevice_GetQueue cannot return a queue that is gone.
static void ReleaseDeviceQueue(IOHIDDeviceRef device, IOHIDQueueRef queue)
{
    IOHIDQueueStop(queue);
    IOHIDDevice_SetQueue(device, nullptr);
    HIDRelease(queue);
}

// Removes one element and keeps the queue only while others still use it. When the last one
// leaves, the queue is released, and HIDGetEvent on this device then fails until something is
// queued again.
IOReturn HIDDequeueElement(IOHIDDeviceRef device, IOHIDElementRef element)
{
    if (device == nullptr)
    {
        HIDReportError("NULL device passed to HIDDequeueElement.");
        return kIOReturnBadArgument;
    }
    if (element == nullptr)
    {
        HIDReportError("NULL element passed to HIDDequeueElement.");
        return kIOReturnBadArgument;
    }
    IOHIDQueueRef queue = IOHIDDevice_GetQueue(device);
    if (queue == nullptr)
    {
        HIDReportError("No queue for device passed to HIDDequeueElement.");
        return kIOReturnError;
    }
    IOHIDQueueStop(queue);
    IOHIDQueueRemoveElement(queue, element);
    ElementArray array(device);
    bool othersQueued = false;
    // Looks through all the device's elements, since what is still queued is not tracked anywhere
    // else. The element just removed no longer counts.
    for (IOHIDElementRef other : array.elements)
        othersQueued = othersQueued || IOHIDQueueContainsElement(queue, other);
    // The queue was stopped for the removal. It runs again only if something is left in it;
    // otherwise it stays stopped and goes.
    if (othersQueued)
        IOHIDQueueStart(queue);
    else
        ReleaseDeviceQueue(device, queue);
    return kIOReturnSuccess;
}

// Removes the device's queued elements and always releases the queue, whatever HIDQueueElement or
// HIDQueueDevice had put in it. A device without a queue is an error, not a success.
IOReturn HIDDequeueDevice(IOHIDDeviceRef device)
{
    if (device == nullptr)
    {
        HIDReportError("Device does not exist, cannot queue device.");
        return kIOReturnBadArgument;
    }
    IOHIDQueueRef queue = IOHIDDevice_GetQueue(device);
    if (queue == nullptr)
    {
        HIDReportError("No queue for device passed to HIDDequeueElement.");
        return kIOReturnError;
    }
    ElementArray array(device);
    for (IOHIDElementRef element : array.elements)
    {
        if (ElementClass(element) & kHIDElementTypeIO)
            IOHIDQueueRemoveElement(queue, element);
    }
    ReleaseDeviceQueue(device, queue);
    return kIOReturnSuccess;
}

// Goes through the whole list even when a device fails, for instance because it has no queue. The
// value returned is that of the last device; an empty list gives success.
IOReturn HIDReleaseAllDeviceQueues()
{
    IOReturn result = kIOReturnSuccess;
    for (IOHIDDeviceRef device = HIDGetFirstDevice(); device != nullptr; device = HIDGetNextDevice(device))
    {
        result = HIDDequeueDevice(device);
        if (result != kIOReturnSuccess)
            HIDReportErrorNum("Could not dequeue device.", result);
    }
    return result;
}

// Takes the next value off the device's queue without waiting. False means no device, no queue or
// simply nothing queued, and the output is then untouched; so a caller can loop until false to
// drain it. On true the caller owns the value and has to release it.
bool HIDGetEvent(IOHIDDeviceRef device, IOHIDValueRef* outValue)
{
    if (device == nullptr)
    {
        HIDReportError("Could not get HID event, device does not exist.");
        return false;
    }
    IOHIDQueueRef queue = IOHIDDevice_GetQueue(device);
    if (queue == nullptr)
    {
        HIDReportError("Could not get HID event, hid queue reference does not exist.");
        return false;
    }
    IOHIDValueRef value = IOHIDQueueCopyNextValue(queue);
    if (value == nullptr)
        return false;
    *outValue = value;
    return true;
}

void HIDReportError(const char* text)
{
    char buffer[256];
    snprintf(buffer, sizeof(buffer), "%s", text);
}

void HIDReportErrorNum(const char* text, int code)
{
    char buffer[256];
    snprintf(buffer, sizeof(buffer), "%s #%d (0x%x)", text, code, (unsigned)code);
}

// Device properties

std::string IOHIDDevice_GetTransport(IOHIDDeviceRef device)
{
    return DeviceString(device, "Transport");
}
long IOHIDDevice_GetVendorID(IOHIDDeviceRef device)
{
    return DeviceNumber(device, "VendorID");
}
long IOHIDDevice_GetVendorIDSource(IOHIDDeviceRef device)
{
    return DeviceNumber(device, "VendorIDSource");
}
long IOHIDDevice_GetProductID(IOHIDDeviceRef device)
{
    return DeviceNumber(device, "ProductID");
}
long IOHIDDevice_GetVersionNumber(IOHIDDeviceRef device)
{
    return DeviceNumber(device, "VersionNumber");
}
std::string IOHIDDevice_GetManufacturer(IOHIDDeviceRef device)
{
    return DeviceString(device, "Manufacturer");
}
std::string IOHIDDevice_GetProduct(IOHIDDeviceRef device)
{
    return DeviceString(device, "Product");
}
std::string IOHIDDevice_GetSerialNumber(IOHIDDeviceRef device)
{
    return DeviceString(device, "SerialNumber");
}
long IOHIDDevice_GetCountryCode(IOHIDDeviceRef device)
{
    return DeviceNumber(device, "CountryCode");
}
long IOHIDDevice_GetLocationID(IOHIDDeviceRef device)
{
    return DeviceNumber(device, "LocationID");
}
long IOHIDDevice_GetUsage(IOHIDDeviceRef device)
{
    return DeviceNumber(device, "DeviceUsage");
}
long IOHIDDevice_GetUsagePage(IOHIDDeviceRef device)
{
    return DeviceNumber(device, "DeviceUsagePage");
}
// The result is empty for a null device, when either property is missing, or when both are 0. A
// pair with one zero, such as page 1 and usage 0, is still returned.
std::vector<HIDUsagePair> IOHIDDevice_GetUsagePairs(IOHIDDeviceRef device)
{
    // The devices here answer to one pair, their own.
    std::vector<HIDUsagePair> pairs;
    long page = 0, usage = 0;
    if (device != nullptr && IOHIDDeviceGetLongProperty(device, "DeviceUsagePage", &page) &&
        IOHIDDeviceGetLongProperty(device, "DeviceUsage", &usage) && (page != 0 || usage != 0))
        pairs.push_back(HIDUsagePair{page, usage});
    return pairs;
}
long IOHIDDevice_GetPrimaryUsage(IOHIDDeviceRef device)
{
    return DeviceNumber(device, "PrimaryUsage");
}
long IOHIDDevice_GetPrimaryUsagePage(IOHIDDeviceRef device)
{
    return DeviceNumber(device, "PrimaryUsagePage");
}
long IOHIDDevice_GetMaxInputReportSize(IOHIDDeviceRef device)
{
    return DeviceNumber(device, "MaxInputReportSize");
}
long IOHIDDevice_GetMaxOutputReportSize(IOHIDDeviceRef device)
{
    return DeviceNumber(device, "MaxOutputReportSize");
}
long IOHIDDevice_GetMaxFeatureReportSize(IOHIDDeviceRef device)
{
    return DeviceNumber(device, "MaxFeatureReportSize");
}
long IOHIDDevice_GetReportInterval(IOHIDDeviceRef device)
{
    return DeviceNumber(device, "ReportInterval");
}

// The queue's address is kept as a number of the device (long is pointer-sized here).
static_assert(sizeof(long) >= sizeof(void*), "a long holds an address");
// A device that never had a queue has no such property, which reads as 0 and so becomes a null
// queue.
IOHIDQueueRef IOHIDDevice_GetQueue(IOHIDDeviceRef device)
{
    return reinterpret_cast<IOHIDQueueRef>((intptr_t)DeviceNumber(device, "DeviceQueueRef"));
}
// Stores the address only; it takes no reference. Passing null stores 0, which
// IOHIDDevice_GetQueue reads as "no queue".
void IOHIDDevice_SetQueue(IOHIDDeviceRef device, IOHIDQueueRef queue)
{
    IOHIDDeviceSetLongProperty(device, "DeviceQueueRef", (long)reinterpret_cast<intptr_t>(queue));
}
long IOHIDDevice_GetTransaction(IOHIDDeviceRef device)
{
    return DeviceNumber(device, "DeviceTransactionRef");
}
void IOHIDDevice_SetTransaction(IOHIDDeviceRef device, long transaction)
{
    IOHIDDeviceSetLongProperty(device, "DeviceTransactionRef", transaction);
}

// Goes by the object's type, so an element passed here gives false, as a device does in
// HIDIsValidElement.
bool HIDIsValidDevice(const void* ref)
{
    return HIDGetObjectType(ref) == kHIDObjectDevice;
}

bool HIDIsValidElement(const void* ref)
{
    return HIDGetObjectType(ref) == kHIDObjectElement;
}

// Element values and calibration

double IOHIDElement_GetValue(IOHIDElementRef element, IOHIDValueScaleType scaleType)
{
    IOHIDValueRef value = IOHIDDeviceGetValue(IOHIDElementGetDevice(element), element);
    if (value == nullptr)
        return 0.0;
    const double scaled = std::trunc(IOHIDValueGetScaledValue(value, scaleType));
    HIDRelease(value);
    return scaled;
}

bool IOHIDElement_GetLongProperty(IOHIDElementRef element, const char* key, long* out)
{
    return IOHIDElementGetLongProperty(element, key, out);
}

void IOHIDElement_SetLongProperty(IOHIDElementRef element, const char* key, long value)
{
    IOHIDElementSetLongProperty(element, key, value);
}

long IOHIDElement_GetCalibrationMin(IOHIDElementRef element)
{
    return CalibrationWithFallback(element, "CalibrationMin", "Max", 0x7FFFFFFF);
}
long IOHIDElement_GetCalibrationMax(IOHIDElementRef element)
{
    return CalibrationWithFallback(element, "CalibrationMax", "Min", -2147483647L);
}
long IOHIDElement_GetCalibrationSaturationMin(IOHIDElementRef element)
{
    return CalibrationWithFallback(element, "CalibrationSaturationMin", "Min", -2147483647L);
}
long IOHIDElement_GetCalibrationSaturationMax(IOHIDElementRef element)
{
    return CalibrationWithFallback(element, "CalibrationSaturationMax", "Min", -2147483647L);
}
long IOHIDElement_GetCalibrationDeadZoneMin(IOHIDElementRef element)
{
    return CalibrationWithFallback(element, "CalibrationDeadZoneMin", "Min", -2147483647L);
}
long IOHIDElement_GetCalibrationDeadZoneMax(IOHIDElementRef element)
{
    return CalibrationWithFallback(element, "CalibrationDeadZoneMax", "Min", -2147483647L);
}
double IOHIDElement_GetCalibrationGranularity(IOHIDElementRef element)
{
    return (double)CalibrationWithFallback(element, "CalibrationGranularity", "Min", -2147483647L);
}
void IOHIDElement_SetCalibrationMin(IOHIDElementRef element, long value)
{
    IOHIDElement_SetLongProperty(element, "CalibrationMin", value);
}
void IOHIDElement_SetCalibrationMax(IOHIDElementRef element, long value)
{
    IOHIDElement_SetLongProperty(element, "CalibrationMax", value);
}
void IOHIDElement_SetCalibrationSaturationMin(IOHIDElementRef element, long value)
{
    IOHIDElement_SetLongProperty(element, "CalibrationSaturationMin", value);
}
void IOHIDElement_SetCalibrationSaturationMax(IOHIDElementRef element, long value)
{
    IOHIDElement_SetLongProperty(element, "CalibrationSaturationMax", value);
}
void IOHIDElement_SetCalibrationDeadZoneMin(IOHIDElementRef element, long value)
{
    IOHIDElement_SetLongProperty(element, "CalibrationDeadZoneMin", value);
}
void IOHIDElement_SetCalibrationDeadZoneMax(IOHIDElementRef element, long value)
{
    IOHIDElement_SetLongProperty(element, "CalibrationDeadZoneMax", value);
}
void IOHIDElement_SetCalibrationGranularity(IOHIDElementRef element, double value)
{
    // Kept as a long like the other calibration numbers, so a fraction is dropped: 1.5 is stored
    // as 1.
    IOHIDElement_SetLongProperty(element, "CalibrationGranularity", (long)value);
}

// Gives an element a fresh calibration: the logical range as its limits, no granularity and no
// dead zone. It overwrites all earlier calibration values.
void IOHIDElement_SetupCalibration(IOHIDElementRef element)
{
    IOHIDElement_SetCalibrationMin(element, IOHIDElementGetLogicalMin(element));
    IOHIDElement_SetCalibrationMax(element, IOHIDElementGetLogicalMax(element));
    IOHIDElement_SetCalibrationGranularity(element, 0.0);
    IOHIDElement_SetCalibrationDeadZoneMin(element, 0);
    IOHIDElement_SetCalibrationDeadZoneMax(element, 0);
    // Both saturation ends start at the present value, so the range begins as a single point. A
    // caller with known ends must set them after this call, as HIDGetElementConfig does.
    const long current = (long)IOHIDElement_GetValue(element, kIOHIDValueScaleTypePhysical);
    IOHIDElement_SetCalibrationSaturationMin(element, current);
    IOHIDElement_SetCalibrationSaturationMax(element, current);
}

// Names

namespace
{
// The three name lists, each loaded on first use and kept (a missing one is looked for again).
std::mutex s_NameListMutex;
// Keyed by vendor number in decimal, then by product number; both levels carry a "Name". Inside a
// product, keys of the form page:usage name its elements.
std::unique_ptr<PropertyList> gUsageCFPropertyListRef;  // "HID_device_usage_strings"
// Vendor number, then product number, then element cookie, all as decimal keys.
std::unique_ptr<PropertyList> gCookieCFPropertyListRef; // "HID_cookie_strings"
// Usage page as a hex key with a "Name", and inside it each usage as a hex key.
std::unique_ptr<PropertyList> tCFPropertyListRef;       // "HID_usage_strings"

// Call it with s_NameListMutex held: it may fill the list. Once loaded, a list is not replaced, so
// the pointer stays good.
const PropertyList* NameList(std::unique_ptr<PropertyList>& list, const char* name)
{
    if (list == nullptr)
        list = hu_XMLLoad(name);
    return list.get();
}

std::string Decimal(long value)
{
    char text[32];
    snprintf(text, sizeof(text), "%ld", value);
    return text;
}

// "0x%4.4lX": the usage lists' keys.
std::string Hex4(long value)
{
    char text[32];
    // The digits are padded to four, so 1 becomes "0x0001" and 48 becomes "0x0030"; larger numbers
    // just get longer. The keys in the list must match this form exactly.
    snprintf(text, sizeof(text), "0x%4.4lX", (unsigned long)value);
    return text;
}

// A string, or a number as its text; false for anything else.
bool ValueText(const PropertyList* value, std::string& text)
{
    if (value == nullptr)
        return false;
    if (value->type == PropertyList::kString)
        text = value->string;
    else if (value->type == PropertyList::kInteger)
        text = std::to_string(value->integer);
    else
        return false;
    return true;
}

// Accepts a null dictionary, so a failed lookup can be passed straight in. The name is written
// only when the entry exists and is a string; the comma expression assigns it and yields true.
bool NameString(const PropertyList* dictionary, std::string& name)
{
    const PropertyList* entry = dictionary != nullptr ? dictionary->Find("Name") : nullptr;
    return entry != nullptr && entry->type == PropertyList::kString && (name = entry->string, true);
}

// Returns true so that it can end a chain of conditions. A name that does not fit is cut to
// outSize - 1 characters and still terminated, and that counts as success too.
bool WriteName(const std::string& name, char* out, size_t outSize)
{
    snprintf(out, outSize, "%s", name.c_str());
    return true;
}
} // namespace

// Loads a list by its bare name. The first candidate that can be read wins, so a copy in the
// application's own resources hides the one beside the executable. Null when neither can be read.
std::unique_ptr<PropertyList> hu_XMLLoad(const std::string& name)
{
    const std::string file = name + ".plist";
    // The main bundle's resources, then the tables that ship beside the player.
    const std::string bundle = GetApplicationPath();
    const std::string executable = GetApplicationExecutablePath();
    std::vector<std::string> candidates;
    if (!bundle.empty())
        candidates.push_back(AppendPathName(bundle, "Contents/Resources/" + file));
    // The bundle is looked for in the executable's directory: for /a/b/player that is
    // /a/b/HID_Utilities.bundle/Contents/Resources.
    if (!executable.empty())
        candidates.push_back(AppendPathName(DeleteLastPathNameComponent(executable),
                                            "HID_Utilities.bundle/Contents/Resources/" + file));
    for (const std::string& path : candidates)
        if (std::unique_ptr<PropertyList> list = ReadPropertyListFile(path))
            return list;
    return nullptr;
}

// Looks up the vendor by its decimal number. Once the buffer is accepted it is emptied, so after a
// failed lookup the caller holds an empty string rather than old text. The other lookups that fill
// a buffer do the same.
bool HIDGetVendorNameFromVendorID(long vendorID, char* out, size_t outSize)
{
    if (out == nullptr || outSize == 0)
        return false;
    *out = 0;
    std::lock_guard<std::mutex> lock(s_NameListMutex);
    const PropertyList* list = NameList(gUsageCFPropertyListRef, "HID_device_usage_strings");
    std::string name;
    return list != nullptr && NameString(list->Find(Decimal(vendorID)), name) && WriteName(name, out, outSize);
}

bool HIDGetProductNameFromVendorProductID(long vendorID, long productID, char* out, size_t outSize)
{
    if (out == nullptr || outSize == 0)
        return false;
    *out = 0;
    std::lock_guard<std::mutex> lock(s_NameListMutex);
    const PropertyList* list = NameList(gUsageCFPropertyListRef, "HID_device_usage_strings");
    const PropertyList* vendor = list != nullptr ? list->Find(Decimal(vendorID)) : nullptr;
    std::string vendorName, productName;
    // The order matters: the vendor's own name is checked first, and that fails for a null vendor,
    // so vendor->Find is reached only with a real entry. Both names are needed; a known vendor
    // with an unknown product gives false.
    if (!NameString(vendor, vendorName) || !NameString(vendor->Find(Decimal(productID)), productName))
        return false;
    return WriteName(vendorName + " " + productName, out, outSize);
}

// Names one particular element by its cookie, which is specific to a product, so vendor and
// product must both be in the list.
bool HIDGetElementNameFromVendorProductCookie(int vendorID, int productID, IOHIDElementCookie cookie, char* out,
                                              size_t outSize)
{
    if (out == nullptr || outSize == 0)
        return false;
    *out = 0;
    std::lock_guard<std::mutex> lock(s_NameListMutex);
    const PropertyList* list = NameList(gCookieCFPropertyListRef, "HID_cookie_strings");
    const PropertyList* vendor = list != nullptr ? list->Find(Decimal(vendorID)) : nullptr;
    const PropertyList* product = vendor != nullptr ? vendor->Find(Decimal(productID)) : nullptr;
    std::string name;
    return product != nullptr && ValueText(product->Find(Decimal((long)cookie)), name) && WriteName(name, out, outSize);
}

bool HIDGetElementNameFromVendorProductUsage(long vendorID, long productID, long usagePage, long usage, char* out,
                                             size_t outSize)
{
    if (out == nullptr || outSize == 0)
        return false;
    *out = 0;
    std::lock_guard<std::mutex> lock(s_NameListMutex);
    const PropertyList* list = NameList(gUsageCFPropertyListRef, "HID_device_usage_strings");
    const PropertyList* vendor = list != nullptr ? list->Find(Decimal(vendorID)) : nullptr;
    const PropertyList* product = vendor != nullptr ? vendor->Find(Decimal(productID)) : nullptr;
    std::string name;
    // The key joins page and usage in decimal: page 1 with usage 48 is looked up as "1:48", unlike
    // the padded hex keys of HIDCopyUsageName.
    return product != nullptr && ValueText(product->Find(Decimal(usagePage) + ":" + Decimal(usage)), name) &&
           WriteName(name, out, outSize);
}

// A general name that depends on no vendor: the page's name, a space, and the usage's text. It is
// empty if either part is missing; a page name alone is not returned.
std::string HIDCopyUsageName(long usagePage, long usage)
{
    std::lock_guard<std::mutex> lock(s_NameListMutex);
    const PropertyList* list = NameList(tCFPropertyListRef, "HID_usage_strings");
    const PropertyList* page = list != nullptr ? list->Find(Hex4(usagePage)) : nullptr;
    std::string pageName, usageName;
    if (!NameString(page, pageName) || !ValueText(page->Find(Hex4(usage)), usageName))
        return std::string();
    return pageName + " " + usageName;
}

// The buffer's size is not passed, so the caller must provide at least 20 bytes: the longest text,
// "Miscellaneous Input", has 19 characters and a terminator.
void HIDGetTypeName(IOHIDElementType type, char* out)
{
    const char* name = "Unknown Type";
    switch (type)
    {
    case kIOHIDElementTypeInput_Misc:
        name = "Miscellaneous Input";
        break;
    case kIOHIDElementTypeInput_Button:
        name = "Button Input";
        break;
    case kIOHIDElementTypeInput_Axis:
        name = "Axis Input";
        break;
    case kIOHIDElementTypeInput_ScanCodes:
        name = "Scan Code Input";
        break;
    case kIOHIDElementTypeOutput:
        name = "Output";
        break;
    case kIOHIDElementTypeFeature:
        name = "Feature";
        break;
    case kIOHIDElementTypeCollection:
        name = "Collection";
        break;
    }
    strcpy(out, name);
}

// Saving and finding a chosen element

bool HIDSaveElementPref(const char* key, const char* applicationID, IOHIDDeviceRef device,
                        IOHIDElementRef element)
{
    if (key == nullptr || applicationID == nullptr || device == nullptr || element == nullptr)
        return false;
    const long vendor = IOHIDDevice_GetVendorID(device);
    const long product = IOHIDDevice_GetProductID(device);
    const long location = IOHIDDevice_GetLocationID(device);
    long page, usage;
    DeviceUsage(device, page, usage);
    // Zero means "not known" in HIDFindDeviceAndElement and would add nothing to the match, so a
    // device that lacks any of these numbers is not saved at all.
    if (vendor == 0 || product == 0 || location == 0 || page == 0 || usage == 0)
        return false;
    char text[256];
    // Written and read back with the same long fields.
    snprintf(text, sizeof(text), "d:{v:%ld, p:%ld, l:%ld, p:%ld, u:%ld}, e:{p:%ld, u:%ld, c:%ld}", vendor,
             product, location, page, usage, (long)IOHIDElementGetUsagePage(element),
             (long)IOHIDElementGetUsage(element), (long)IOHIDElementGetCookie(element));
    UserDefaults::Standard().SetObject(key, UserDefaultsValue::String(text));
    return true;
}

// Reads the text back and looks for the best match among the current devices, so the device list
// must be built before. When it returns false the outputs are untouched.
bool HIDRestoreElementPref(const char* key, const char* applicationID, IOHIDDeviceRef* outDevice,
                           IOHIDElementRef* outElement)
{
    if (key == nullptr || applicationID == nullptr)
        return false;
    UserDefaults& defaults = UserDefaults::Standard();
    UserDefaultsValue stored;
    if (!defaults.ObjectForKey(key, stored))
        return false;
    // A value of another type cannot be a saved choice. It is removed and the removal is flushed,
    // so the next call finds no entry. A string that is too long or does not parse is refused but
    // stays stored.
    if (stored.type != 's')
    {
        defaults.RemoveObjectForKey(key);
        defaults.Synchronize();
        return false;
    }
    if (stored.stringValue.size() > 255)
        return false;
    long v, p, l, up, u, ep, eu, c;
    // All eight fields must be read; text that breaks off early names nothing.
    if (sscanf(stored.stringValue.c_str(), "d:{v:%ld, p:%ld, l:%ld, p:%ld, u:%ld}, e:{p:%ld, u:%ld, c:%ld}",
               &v, &p, &l, &up, &u, &ep, &eu, &c) != 8)
        return false;
    HIDElementInfo info{(int32_t)v, (int32_t)p,  (int32_t)l,  (int32_t)up,
                        (int32_t)u, (int32_t)ep, (int32_t)eu, c};
    return HIDFindDeviceAndElement(info, outDevice, outElement);
}

// Scores every element of every listed device and returns the best. An exact match gives 19 for
// vendor and product, 9 for the device's usage, 5 for the location and 9 for the element's cookie,
// 42 in all. The same model in another port lacks the 5 and gets 37, so it is found when the
// original place is empty. Vendor and product are not required, so another maker's device with the
// same element usage can win if nothing scores higher.
bool HIDFindDeviceAndElement(const HIDElementInfo& info, IOHIDDeviceRef* outDevice,
                             IOHIDElementRef* outElement)
{
    int bestScore = 0;
    IOHIDDeviceRef bestDevice = nullptr;
    IOHIDElementRef bestElement = nullptr;
    for (IOHIDDeviceRef device = HIDGetFirstDevice(); device != nullptr; device = HIDGetNextDevice(device))
    {
        int deviceScore = 1;
        // The product counts only under a matching vendor, since product numbers are given out by
        // each vendor. Zeros in the wanted numbers never match.
        if (info.vendorID != 0 && info.vendorID == IOHIDDevice_GetVendorID(device))
        {
            deviceScore = 11;
            if (info.productID != 0 && info.productID == IOHIDDevice_GetProductID(device))
                deviceScore = 19;
        }
        long page, usage;
        DeviceUsage(device, page, usage);
        if (info.usagePage != 0 && info.usage != 0 && info.usagePage == page && info.usage == usage)
            deviceScore += 9;
        if (info.locationID != 0 && info.locationID == IOHIDDevice_GetLocationID(device))
            deviceScore += 5;
        ElementArray array(device);
        for (IOHIDElementRef element : array.elements)
        {
            int score = deviceScore;
            if (info.elementUsagePage != 0 && info.elementUsage != 0)
            {
                // When an element usage is wanted, another usage rules the element out however
                // well its device fits. The cookie only separates elements of equal usage, for 9
                // points against 5. Without a wanted usage all elements of a device score alike.
                if ((long)IOHIDElementGetUsagePage(element) != info.elementUsagePage ||
                    (long)IOHIDElementGetUsage(element) != info.elementUsage)
                    score = 0;
                else
                    score += (long)IOHIDElementGetCookie(element) == info.elementCookie ? 9 : 5;
            }
            // Strictly greater, so on a tie the first one in list order stays. A score of 0 never
            // beats the starting value.
            if (score > bestScore)
            {
                bestScore = score;
                bestDevice = device;
                bestElement = element;
            }
        }
    }
    if (bestScore <= 0)
        return false;
    *outDevice = bestDevice;
    *outElement = bestElement;
    return true;
}

// Fills the fixed-size record that is written to a file. Without a device or element it holds just
// the action cookie, and the zero numbers make HIDGetElementConfig find nothing.
void HIDSetElementConfig(HIDElementConfigRecord* record, IOHIDDeviceRef device, IOHIDElementRef element,
                         int actionCookie)
{
    // Clears any padding as well, so the bytes written to the file do not depend on what was on
    // the stack.
    memset(record, 0, sizeof(*record));
    record->actionCookie = actionCookie;
    if (device == nullptr || element == nullptr)
        return;
    record->vendorID = (int32_t)IOHIDDevice_GetVendorID(device);
    record->productID = (int32_t)IOHIDDevice_GetProductID(device);
    record->locationID = (int32_t)IOHIDDevice_GetLocationID(device);
    record->usagePage = (int32_t)IOHIDDevice_GetUsagePage(device);
    record->usage = (int32_t)IOHIDDevice_GetUsage(device);
    record->elementUsagePage = (int32_t)IOHIDElementGetUsagePage(element);
    record->elementUsage = (int32_t)IOHIDElementGetUsage(element);
    record->saturationMin = (int32_t)IOHIDElement_GetCalibrationSaturationMin(element);
    record->saturationMax = (int32_t)IOHIDElement_GetCalibrationSaturationMax(element);
    record->elementCookie = (int32_t)IOHIDElementGetCookie(element);
}

int HIDSaveElementConfig(FILE* file, IOHIDDeviceRef device, IOHIDElementRef element, int actionCookie)
{
    HIDElementConfigRecord record;
    HIDSetElementConfig(&record, device, element, actionCookie);
    // A record is written even when nothing is chosen, so a file of several records keeps one per
    // action and can be read back in the same order. The bytes are those of the struct in memory,
    // so changing its layout changes the file format.
    if (file != nullptr)
        fwrite(&record, sizeof(record), 1, file);
    return actionCookie;
}

int HIDRestoreElementConfig(FILE* file, IOHIDDeviceRef* outDevice, IOHIDElementRef* outElement)
{
    HIDElementConfigRecord record;
    if (file == nullptr || fread(&record, sizeof(record), 1, file) != 1)
    {
        // A short or missing record names nothing.
        *outDevice = nullptr;
        *outElement = nullptr;
        return 0;
    }
    return HIDGetElementConfig(&record, outDevice, outElement);
}

// Finds the device and element a record describes and restores the element's saturation range. The
// return value is the record's action cookie whether or not anything was found; the caller has to
// look at the outputs, which stay null on failure.
int HIDGetElementConfig(const HIDElementConfigRecord* record, IOHIDDeviceRef* outDevice,
                        IOHIDElementRef* outElement)
{
    *outDevice = nullptr;
    *outElement = nullptr;
    if (record->locationID == 0 || record->vendorID == 0 || record->productID == 0)
        return record->actionCookie;
    auto sameProduct = [&](IOHIDDeviceRef device)
    {
        return IOHIDDevice_GetVendorID(device) == record->vendorID &&
               IOHIDDevice_GetProductID(device) == record->productID;
    };
    IOHIDDeviceRef found = nullptr;
    // First pass: the same product at the same location, which tells two identical devices apart.
    for (IOHIDDeviceRef device = HIDGetFirstDevice(); device != nullptr && found == nullptr;
         device = HIDGetNextDevice(device))
    {
        if (sameProduct(device) && IOHIDDevice_GetLocationID(device) == record->locationID)
            found = device;
    }
    // Second pass, for a device moved to another port: the first of the same vendor and product in
    // list order. The loop condition skips it when the first pass found one.
    for (IOHIDDeviceRef device = HIDGetFirstDevice(); device != nullptr && found == nullptr;
         device = HIDGetNextDevice(device))
    {
        if (sameProduct(device))
            found = device;
    }
    if (found == nullptr)
        return record->actionCookie;
    IOHIDElementRef element = nullptr;
    ElementArray array(found);
    for (IOHIDElementRef candidate : array.elements)
    {
        // The record holds the cookie cut to 32 signed bits, so the candidate's cookie is
        // converted the same way before comparing.
        if ((int32_t)IOHIDElementGetCookie(candidate) == record->elementCookie)
        {
            element = candidate;
            break;
        }
    }
    // If no cookie matches, the first element with the recorded usage page and usage is taken
    // instead.
    for (size_t i = 0; i < array.elements.size() && element == nullptr; ++i)
    {
        if ((int32_t)IOHIDElementGetUsagePage(array.elements[i]) == record->elementUsagePage &&
            (int32_t)IOHIDElementGetUsage(array.elements[i]) == record->elementUsage)
            element = array.elements[i];
    }
    if (element == nullptr)
        return record->actionCookie;
    // The setup has to come first, because it resets the saturation ends that the next two lines
    // restore.
    IOHIDElement_SetupCalibration(element);
    IOHIDElement_SetCalibrationSaturationMin(element, record->saturationMin);
    IOHIDElement_SetCalibrationSaturationMax(element, record->saturationMax);
    *outDevice = found;
    *outElement = element;
    return record->actionCookie;
}

// Detecting the control a person moves

namespace
{
// An element being watched and its value when the watch began. The scale of that value is the one
// the test given to WatchForMove uses: physical in HIDConfigureAction, the plain integer in
// HIDConfigureSingleDeviceAction. The pointers are borrowed, with no reference taken.
struct Watched
{
    IOHIDDeviceRef device;
    IOHIDElementRef element;
    double recorded;
};

// Passes until an element has moved or the timeout (monotonic seconds) has passed.
bool WatchForMove(std::vector<Watched>& watched, float timeout, bool (*moved)(const Watched&),
                  Watched& result)
{
    const double start = MonotonicSeconds();
    while (MonotonicSeconds() - start <= (double)timeout)
    {
        // If several have moved in the same pass, the first in the vector wins.
        for (const Watched& entry : watched)
        {
            if (moved(entry))
            {
                result = entry;
                return true;
            }
        }
        // A short pause between passes keeps the loop from taking a whole processor. The calling
        // thread is still held until a move or the timeout.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}
} // namespace

// Waits for the user to move any control on any listed device and returns it. The outputs are null
// if the time runs out.
bool HIDConfigureAction(IOHIDDeviceRef* outDevice, IOHIDElementRef* outElement, float timeout)
{
    *outDevice = nullptr;
    *outElement = nullptr;
    // Builds a list without match pairs if there is none yet; an existing list is used as it
    // stands, with whatever match it was built for.
    if (!HIDHaveDeviceList() && !HIDBuildMultiDeviceList(nullptr, nullptr, 0))
        return false;
    std::vector<Watched> watched;
    for (IOHIDDeviceRef device = HIDGetFirstDevice(); device != nullptr; device = HIDGetNextDevice(device))
    {
        ElementArray array(device);
        for (IOHIDElementRef element : array.elements)
        {
            // Keeps input elements that have one value to compare; arrays and elements reporting
            // several values at once have no single reading.
            if (IOHIDElementGetType(element) > kIOHIDElementTypeInput_ScanCodes ||
                IOHIDElementIsArray(element) || IOHIDElementGetReportCount(element) >= 2 ||
                IOHIDElementGetUsagePage(element) == 15 || IOHIDElementGetUsage(element) == 0xFFFFFFFFu)
                continue;
            // An element with no physical range cannot report a change in percent.
            if (IOHIDElementGetPhysicalMax(element) == IOHIDElementGetPhysicalMin(element))
                continue;
            // The starting value is the reference, so a control already held down does not count
            // until it moves away from there. The element pointer outlives the array copied above
            // because the device keeps its own reference.
            watched.push_back(
                {device, element, IOHIDElement_GetValue(element, kIOHIDValueScaleTypePhysical)});
        }
    }
    Watched result{};
    const bool found = WatchForMove(
        watched, timeout,
        [](const Watched& entry)
        {
            const double range = (double)(IOHIDElementGetPhysicalMax(entry.element) -
                                          IOHIDElementGetPhysicalMin(entry.element));
            const double current = IOHIDElement_GetValue(entry.element, kIOHIDValueScaleTypePhysical);
            // A move counts from 10 percent of the physical range. With a range of 0 to 255 and a
            // start at 128, a change of 25 is 9.8 percent and ignored, while 26 is 10.2 percent
            // and accepted, which keeps small jitter out.
            return std::fabs(entry.recorded - current) * 100.0 / std::fabs(range) >= 10.0;
        },
        result);
    if (!found)
        return false;
    *outDevice = result.device;
    *outElement = result.element;
    return true;
}

// The same wait for one device, but judged by integer values against the logical range. It does
// not build a device list: without one it returns false at once.
bool HIDConfigureSingleDeviceAction(IOHIDDeviceRef device, IOHIDElementRef* outElement, float timeout)
{
    *outElement = nullptr;
    if (device == nullptr || !HIDHaveDeviceList())
        return false;
    std::vector<Watched> watched;
    ElementArray array(device);
    for (IOHIDElementRef element : array.elements)
    {
        if (ElementClass(element) != kHIDElementTypeInput)
            continue;
        long current = 0;
        // If the device has given no value yet, the starting value stays 0.
        CurrentInteger(element, current);
        watched.push_back({device, element, (double)current});
    }
    Watched result{};
    const bool found = WatchForMove(
        watched, timeout,
        [](const Watched& entry)
        {
            long current = 0;
            if (!CurrentInteger(entry.element, current))
                return false;
            // A tenth of the logical range, which has to be exceeded, not just reached. For 0 to
            // 100 the margin is 10, so 11 is the first change that counts; for a button with 0 to
            // 1 it is 0.1, so a press counts.
            const double margin = (double)(IOHIDElementGetLogicalMax(entry.element) -
                                           IOHIDElementGetLogicalMin(entry.element)) *
                                  10.0 * 0.01;
            return (double)current > entry.recorded + margin || (double)current < entry.recorded - margin;
        },
        result);
    if (found)
        *outElement = result.element;
    return found;
}

// Debug output

void HIDDumpDeviceInfo(IOHIDDeviceRef device)
{
    printf("Device: %p = { ", (void*)device);
    printf("%s - %s, ", IOHIDDevice_GetManufacturer(device).c_str(), IOHIDDevice_GetProduct(device).c_str());
    const struct
    {
        const char* label;
        long value;
    } numbers[] = {
        {"vendorID", IOHIDDevice_GetVendorID(device)},
        {"productID", IOHIDDevice_GetProductID(device)},
        {"usage", IOHIDDevice_GetUsage(device)},
        {"usagePage", IOHIDDevice_GetUsagePage(device)},
        {"vendorIDSource", IOHIDDevice_GetVendorIDSource(device)},
        {"version", IOHIDDevice_GetVersionNumber(device)},
        {"countryCode", IOHIDDevice_GetCountryCode(device)},
        {"locationID", IOHIDDevice_GetLocationID(device)},
        {"maxInputReportSize", IOHIDDevice_GetMaxInputReportSize(device)},
        {"maxOutputReportSize", IOHIDDevice_GetMaxOutputReportSize(device)},
        {"maxFeatureReportSize", IOHIDDevice_GetMaxFeatureReportSize(device)},
        {"reportInterval", IOHIDDevice_GetReportInterval(device)},
        {"queue", (long)reinterpret_cast<intptr_t>(IOHIDDevice_GetQueue(device))},
        {"transaction", IOHIDDevice_GetTransaction(device)},
    };
    for (const auto& entry : numbers)
    {
        // Zero also stands for a missing property, so such entries are left out. A product ID of
        // 258 prints as "productID: 0x102, ".
        if (entry.value != 0)
            printf("%s: 0x%lX, ", entry.label, entry.value);
    }
    const std::string transport = IOHIDDevice_GetTransport(device);
    if (!transport.empty())
        printf("transport: \"%s\", ", transport.c_str());
    const std::string serial = IOHIDDevice_GetSerialNumber(device);
    if (!serial.empty())
        printf("serialNumber: \"%s\", ", serial.c_str());
    printf("}\n");
}

void HIDDumpElementInfo(IOHIDElementRef element)
{
    char typeName[32];
    HIDGetTypeName(IOHIDElementGetType(element), typeName);
    printf("    Element: %p = { cookie: %u, type: %s, usage: 0x%X:0x%X, ", (void*)element,
           (unsigned)IOHIDElementGetCookie(element), typeName, IOHIDElementGetUsagePage(element),
           IOHIDElementGetUsage(element));
    const std::string name = IOHIDElementGetName(element);
    if (!name.empty())
        printf("name: \"%s\", ", name.c_str());
    printf("size: %u, count: %u, ", IOHIDElementGetReportSize(element), IOHIDElementGetReportCount(element));
    // A range whose ends are equal says nothing and is left out; the physical range is treated the
    // same way.
    if (IOHIDElementGetLogicalMin(element) != IOHIDElementGetLogicalMax(element))
        printf("logical: [%ld, %ld], ", IOHIDElementGetLogicalMin(element),
               IOHIDElementGetLogicalMax(element));
    if (IOHIDElementGetPhysicalMin(element) != IOHIDElementGetPhysicalMax(element))
        printf("physical: [%ld, %ld], ", IOHIDElementGetPhysicalMin(element),
               IOHIDElementGetPhysicalMax(element));
    if (IOHIDElementIsRelative(element))
        printf("relative, ");
    if (IOHIDElementIsArray(element))
        printf("array, ");
    printf("}\n");
}

// Printing can change the element: a calibration value that was never set is filled in by its
// getter and stored, and counts as set from then on.
void HIDDumpElementCalibrationInfo(IOHIDElementRef element)
{
    printf("    Element: %p = { cal: [%ld, %ld], sat: [%ld, %ld], dead: [%ld, %ld], granularity: %6.2f }\n",
           (void*)element, IOHIDElement_GetCalibrationMin(element), IOHIDElement_GetCalibrationMax(element),
           IOHIDElement_GetCalibrationSaturationMin(element),
           IOHIDElement_GetCalibrationSaturationMax(element), IOHIDElement_GetCalibrationDeadZoneMin(element),
           IOHIDElement_GetCalibrationDeadZoneMax(element), IOHIDElement_GetCalibrationGranularity(element));
}
