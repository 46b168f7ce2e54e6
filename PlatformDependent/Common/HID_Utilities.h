#pragma once

// HID device utilities over the HID manager: one process-wide manager, one device list sorted by
// location ID, element walks, value queues, device properties, calibration, names, saving and
// restoring a chosen element, detecting the control a person moves, and debug dumps. The list's
// build, walk and release belong to one thread at a time (the input back end's hot-plug thread).

#include "PlatformDependent/Linux/IOKit/IOHID.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct PropertyList;

enum
{
    kHIDElementTypeInput = 2, // misc, button, axis, scan codes
    kHIDElementTypeOutput = 4,
    kHIDElementTypeFeature = 8,
    kHIDElementTypeCollection = 16,
    kHIDElementTypeIO = kHIDElementTypeInput | kHIDElementTypeOutput | kHIDElementTypeFeature,
    kHIDQueueDepth = 50,
};

// Device list.
bool HIDBuildMultiDeviceList(const uint32_t* usagePages, const uint32_t* usages, int count);
bool HIDBuildDeviceList(uint32_t usagePage, uint32_t usage);
bool HIDUpdateDeviceList(const uint32_t* usagePages, const uint32_t* usages, int count);
void HIDRebuildDevices();
void HIDReleaseDeviceList();
bool HIDHaveDeviceList();
uint32_t HIDCountDevices();
IOHIDDeviceRef HIDGetFirstDevice();
IOHIDDeviceRef HIDGetNextDevice(IOHIDDeviceRef device);

// Elements of a class mask.
uint32_t HIDCountDeviceElements(IOHIDDeviceRef device, int mask);
IOHIDElementRef HIDGetFirstDeviceElement(IOHIDDeviceRef device, int mask);
IOHIDElementRef HIDGetNextDeviceElement(IOHIDElementRef element, int mask);

// Queues (IOKit return codes; errors go to the silent reporters).
IOReturn HIDQueueDevice(IOHIDDeviceRef device);
IOReturn HIDQueueElement(IOHIDDeviceRef device, IOHIDElementRef element);
IOReturn HIDDequeueElement(IOHIDDeviceRef device, IOHIDElementRef element);
IOReturn HIDDequeueDevice(IOHIDDeviceRef device);
IOReturn HIDReleaseAllDeviceQueues();
// The next queued value without waiting; the caller releases it.
bool HIDGetEvent(IOHIDDeviceRef device, IOHIDValueRef* outValue);
void HIDReportError(const char* text);
void HIDReportErrorNum(const char* text, int code);

// Device properties (numbers: 0 when missing; strings: empty when missing).
std::string IOHIDDevice_GetTransport(IOHIDDeviceRef device);
long IOHIDDevice_GetVendorID(IOHIDDeviceRef device);
long IOHIDDevice_GetVendorIDSource(IOHIDDeviceRef device);
long IOHIDDevice_GetProductID(IOHIDDeviceRef device);
long IOHIDDevice_GetVersionNumber(IOHIDDeviceRef device);
std::string IOHIDDevice_GetManufacturer(IOHIDDeviceRef device);
std::string IOHIDDevice_GetProduct(IOHIDDeviceRef device);
std::string IOHIDDevice_GetSerialNumber(IOHIDDeviceRef device);
long IOHIDDevice_GetCountryCode(IOHIDDeviceRef device);
long IOHIDDevice_GetLocationID(IOHIDDeviceRef device);
long IOHIDDevice_GetUsage(IOHIDDeviceRef device);
long IOHIDDevice_GetUsagePage(IOHIDDeviceRef device);
// "DeviceUsagePairs": every usage page and usage the device answers to; empty (none) when it has
// no usage.
struct HIDUsagePair
{
    long usagePage;
    long usage;
};
std::vector<HIDUsagePair> IOHIDDevice_GetUsagePairs(IOHIDDeviceRef device);
long IOHIDDevice_GetPrimaryUsage(IOHIDDeviceRef device);
long IOHIDDevice_GetPrimaryUsagePage(IOHIDDeviceRef device);
long IOHIDDevice_GetMaxInputReportSize(IOHIDDeviceRef device);
long IOHIDDevice_GetMaxOutputReportSize(IOHIDDeviceRef device);
long IOHIDDevice_GetMaxFeatureReportSize(IOHIDDeviceRef device);
long IOHIDDevice_GetReportInterval(IOHIDDeviceRef device);
IOHIDQueueRef IOHIDDevice_GetQueue(IOHIDDeviceRef device);
void IOHIDDevice_SetQueue(IOHIDDeviceRef device, IOHIDQueueRef queue);
long IOHIDDevice_GetTransaction(IOHIDDeviceRef device);
void IOHIDDevice_SetTransaction(IOHIDDeviceRef device, long transaction);
bool HIDIsValidDevice(const void* ref);
bool HIDIsValidElement(const void* ref);

// Element values and calibration.
double IOHIDElement_GetValue(IOHIDElementRef element, IOHIDValueScaleType scaleType);
bool IOHIDElement_GetLongProperty(IOHIDElementRef element, const char* key, long* out);
void IOHIDElement_SetLongProperty(IOHIDElementRef element, const char* key, long value);
long IOHIDElement_GetCalibrationMin(IOHIDElementRef element);
long IOHIDElement_GetCalibrationMax(IOHIDElementRef element);
long IOHIDElement_GetCalibrationSaturationMin(IOHIDElementRef element);
long IOHIDElement_GetCalibrationSaturationMax(IOHIDElementRef element);
long IOHIDElement_GetCalibrationDeadZoneMin(IOHIDElementRef element);
long IOHIDElement_GetCalibrationDeadZoneMax(IOHIDElementRef element);
double IOHIDElement_GetCalibrationGranularity(IOHIDElementRef element);
void IOHIDElement_SetCalibrationMin(IOHIDElementRef element, long value);
void IOHIDElement_SetCalibrationMax(IOHIDElementRef element, long value);
void IOHIDElement_SetCalibrationSaturationMin(IOHIDElementRef element, long value);
void IOHIDElement_SetCalibrationSaturationMax(IOHIDElementRef element, long value);
void IOHIDElement_SetCalibrationDeadZoneMin(IOHIDElementRef element, long value);
void IOHIDElement_SetCalibrationDeadZoneMax(IOHIDElementRef element, long value);
void IOHIDElement_SetCalibrationGranularity(IOHIDElementRef element, double value);
void IOHIDElement_SetupCalibration(IOHIDElementRef element);

// Names from the property-list tables "HID_device_usage_strings", "HID_cookie_strings" and
// "HID_usage_strings": the main bundle's resources, else the tables that ship beside the player
// ("HID_Utilities.bundle/Contents/Resources"). Names are written as UTF-8 into out, cut to
// outSize; false (out empty) when the tables have none. hu_XMLLoad: the named table, null when
// none is found or it is malformed.
std::unique_ptr<PropertyList> hu_XMLLoad(const std::string& name);
bool HIDGetVendorNameFromVendorID(long vendorID, char* out, size_t outSize);
bool HIDGetProductNameFromVendorProductID(long vendorID, long productID, char* out, size_t outSize);
bool HIDGetElementNameFromVendorProductCookie(int vendorID, int productID, IOHIDElementCookie cookie, char* out,
                                              size_t outSize);
bool HIDGetElementNameFromVendorProductUsage(long vendorID, long productID, long usagePage, long usage, char* out,
                                             size_t outSize);
// "page-name usage-name", empty when either is not in the table.
std::string HIDCopyUsageName(long usagePage, long usage);
void HIDGetTypeName(IOHIDElementType type, char* out);

// A chosen element kept as a preference string or as a 44-byte record.
struct HIDElementInfo
{
    int32_t vendorID, productID, locationID, usagePage, usage;
    int32_t elementUsagePage, elementUsage;
    long elementCookie;
};
struct HIDElementConfigRecord // stored: eleven 32-bit words in the machine's byte order
{
    int32_t actionCookie;
    int32_t vendorID;
    int32_t productID;
    int32_t locationID;
    int32_t usagePage;
    int32_t usage;
    int32_t elementUsagePage;
    int32_t elementUsage;
    int32_t saturationMin;
    int32_t saturationMax;
    int32_t elementCookie;
};
static_assert(sizeof(HIDElementConfigRecord) == 44, "the stored record is 44 bytes");

bool HIDSaveElementPref(const char* key, const char* applicationID, IOHIDDeviceRef device,
                        IOHIDElementRef element);
bool HIDRestoreElementPref(const char* key, const char* applicationID, IOHIDDeviceRef* outDevice,
                           IOHIDElementRef* outElement);
bool HIDFindDeviceAndElement(const HIDElementInfo& info, IOHIDDeviceRef* outDevice,
                             IOHIDElementRef* outElement);
void HIDSetElementConfig(HIDElementConfigRecord* record, IOHIDDeviceRef device, IOHIDElementRef element,
                         int actionCookie);
int HIDSaveElementConfig(FILE* file, IOHIDDeviceRef device, IOHIDElementRef element, int actionCookie);
int HIDRestoreElementConfig(FILE* file, IOHIDDeviceRef* outDevice, IOHIDElementRef* outElement);
int HIDGetElementConfig(const HIDElementConfigRecord* record, IOHIDDeviceRef* outDevice,
                        IOHIDElementRef* outElement);

// Waits up to timeout seconds (monotonic time) for an element to move by 10% of its range.
bool HIDConfigureAction(IOHIDDeviceRef* outDevice, IOHIDElementRef* outElement, float timeout);
bool HIDConfigureSingleDeviceAction(IOHIDDeviceRef device, IOHIDElementRef* outElement, float timeout);

// Debug output to standard output.
void HIDDumpDeviceInfo(IOHIDDeviceRef device);
void HIDDumpElementInfo(IOHIDElementRef element);
void HIDDumpElementCalibrationInfo(IOHIDElementRef element);
