// Evdev devices as HID devices, through libevdev.

#include "PlatformDependent/Linux/IOKit/IOHIDInternal.h"

#include <dirent.h>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Turns Linux evdev input devices into the HID device records the rest of the program uses.
// Opening a node, or building a device from listed codes, leads to one description step that picks
// the device kind, creates its elements and records which evdev code feeds which element. Later
// events, read from the node or replayed from a recording, are looked up in that table and
// delivered as element values. Enumeration keeps a path-keyed cache, so a device keeps its record
// between calls while its node stays readable. Translation state is changed under the device's
// mutex, the cache under its own.
struct HIDEvdevSource
{
    // Stays -1 for a device without a node; the pump then skips it and there is no descriptor to
    // close.
    int fd = -1;
    libevdev* evdev = nullptr;
    std::string path;
    std::map<unsigned, size_t> elementOf; // (type << 16 | code) -> element index
    // Last raw value of each hat axis. Evdev reports the axes in separate events, so the other one
    // must be remembered to work out a direction.
    int hatX = 0, hatY = 0;
    // The default can't equal a real element index, so the hat test in Handle fails on devices
    // without a hat.
    size_t hatElement = (size_t)-1;
};

namespace
{
// Guards s_EvdevDevices. It is taken before a device's own mutex, never after it in this code.
std::mutex s_EvdevMutex;
std::map<std::string, IOHIDDeviceRef> s_EvdevDevices; // retained; by node path

// Packs both numbers into one map key, as codes fit in 16 bits: type 2 with code 8 gives 0x20008.
unsigned Key(unsigned type, unsigned code)
{
    return type << 16 | code;
}

// Evdev key codes to keyboard-page usages.
const struct
{
    unsigned short key;
    unsigned short usage;
} kKeyUsages[] = {
    {30, 4},    {48, 5},   {46, 6},   {32, 7},   {18, 8},    {33, 9},    {34, 10},   {35, 11},   {23, 12},
    {36, 13},   {37, 14},  {38, 15},  {50, 16},  {49, 17},   {24, 18},   {25, 19},   {16, 20},   {19, 21},
    {31, 22},   {20, 23},  {22, 24},  {47, 25},  {17, 26},   {45, 27},   {21, 28},   {44, 29},   {2, 30},
    {3, 31},    {4, 32},   {5, 33},   {6, 34},   {7, 35},    {8, 36},    {9, 37},    {10, 38},   {11, 39},
    {28, 40},   {1, 41},   {14, 42},  {15, 43},  {57, 44},   {12, 45},   {13, 46},   {26, 47},   {27, 48},
    {43, 49},   {39, 51},  {40, 52},  {41, 53},  {51, 54},   {52, 55},   {53, 56},   {58, 57},   {59, 58},
    {60, 59},   {61, 60},  {62, 61},  {63, 62},  {64, 63},   {65, 64},   {66, 65},   {67, 66},   {68, 67},
    {87, 68},   {88, 69},  {99, 70},  {70, 71},  {119, 72},  {110, 73},  {102, 74},  {104, 75},  {111, 76},
    {107, 77},  {109, 78}, {106, 79}, {105, 80}, {108, 81},  {103, 82},  {69, 83},   {98, 84},   {55, 85},
    {74, 86},   {78, 87},  {96, 88},  {79, 89},  {80, 90},   {81, 91},   {75, 92},   {76, 93},   {77, 94},
    {71, 95},   {72, 96},  {73, 97},  {82, 98},  {83, 99},   {116, 102}, {117, 103}, {183, 104}, {184, 105},
    {185, 106}, {29, 224}, {42, 225}, {56, 226}, {125, 227}, {97, 228},  {54, 229},  {100, 230}, {126, 231},
};

// Gives a repeatable number for the same text. Null is hashed like empty text, and a result of 0
// is replaced by 1, so callers never get 0.
uint32_t HashPhys(const char* text)
{
    uint32_t hash = 2166136261u; // FNV-1a
    for (const char* c = text ? text : ""; *c; ++c)
        hash = (hash ^ (unsigned char)*c) * 16777619u;
    return hash ? hash : 1;
}

// Button codes lie in three separate ranges with ordinary keys between them, so a plain range test
// over the whole span would count those keys as buttons.
bool IsButtonCode(unsigned code)
{
    return (code >= BTN_MISC && code < KEY_OK) || (code >= BTN_DPAD_UP && code <= BTN_DPAD_RIGHT) ||
           (code >= BTN_TRIGGER_HAPPY && code <= BTN_TRIGGER_HAPPY40);
}

// The device's usage, its elements and the evdev codes that feed them; usage 0 for devices we
// do not list (touch pads, switches, sensors).
uint32_t Describe(libevdev* evdev, HIDScriptedDevice& description, HIDEvdevSource& source)
{
    // Requiring an X axis keeps devices that merely have such a button code from being listed as
    // game controllers.
    const bool hasAbsX = libevdev_has_event_code(evdev, EV_ABS, ABS_X);
    const bool gamepad = hasAbsX && libevdev_has_event_code(evdev, EV_KEY, BTN_GAMEPAD);
    const bool joystick = hasAbsX && (libevdev_has_event_code(evdev, EV_KEY, BTN_JOYSTICK) ||
                                      libevdev_has_event_code(evdev, EV_KEY, BTN_THUMB));
    const bool mouse =
        libevdev_has_event_code(evdev, EV_REL, REL_X) && libevdev_has_event_code(evdev, EV_KEY, BTN_LEFT);
    const bool keyboard =
        libevdev_has_event_code(evdev, EV_KEY, KEY_A) && libevdev_has_event_code(evdev, EV_KEY, KEY_SPACE);
    // The first match wins, so a device with both mouse and keyboard codes is listed as a mouse
    // and gets no page-7 elements.
    uint32_t usage = gamepad ? 5 : joystick ? 4 : mouse ? 2 : keyboard ? 6 : 0;
    if (usage == 0)
        return 0;
    description.usagePage = 1;
    description.usage = usage;
    auto add = [&](unsigned type, unsigned code, const HIDScriptedElement& element)
    {
        // The index is taken before the push, when the current size is exactly the position the
        // new element will get.
        source.elementOf[Key(type, code)] = description.elements.size();
        description.elements.push_back(element);
    };
    if (usage == 4 || usage == 5)
    {
        // The usages follow the evdev order, so adding the code is enough: ABS_RZ is 5 and becomes
        // 0x35.
        for (unsigned code = ABS_X; code <= ABS_WHEEL; ++code)
        {
            const input_absinfo* info = libevdev_get_abs_info(evdev, code);
            if (info != nullptr && libevdev_has_event_code(evdev, EV_ABS, code))
                add(EV_ABS, code, HIDScriptAxis(0x30 + code, info->minimum, info->maximum));
        }
        if (libevdev_has_event_code(evdev, EV_ABS, ABS_HAT0X) ||
            libevdev_has_event_code(evdev, EV_ABS, ABS_HAT0Y))
        {
            source.hatElement = description.elements.size();
            HIDScriptedElement hat = HIDScriptAxis(0x39, 0, 7);
            // Eight directions in steps of 45 degrees: logical 0 to 7 maps onto 0 to 315, so 2
            // (east) scales to 90.
            hat.physicalMax = 315;
            // Both axes point at the same element, which is added once even if the device has only
            // one of them.
            source.elementOf[Key(EV_ABS, ABS_HAT0X)] = source.hatElement;
            source.elementOf[Key(EV_ABS, ABS_HAT0Y)] = source.hatElement;
            description.elements.push_back(hat);
        }
    }
    else if (usage == 2)
    {
        add(EV_REL, REL_X, HIDScriptAxis(0x30, -127, 127));
        add(EV_REL, REL_Y, HIDScriptAxis(0x31, -127, 127));
        if (libevdev_has_event_code(evdev, EV_REL, REL_WHEEL))
            add(EV_REL, REL_WHEEL, HIDScriptAxis(0x38, -127, 127));
    }
    if (usage == 6)
    {
        for (const auto& entry : kKeyUsages)
        {
            if (libevdev_has_event_code(evdev, EV_KEY, entry.key))
            {
                HIDScriptedElement key = HIDScriptButton(entry.usage);
                // A key is built as a button, then its page and type are overwritten to make it a
                // keyboard usage.
                key.usagePage = 7;
                key.type = kIOHIDElementTypeInput_Misc;
                add(EV_KEY, entry.key, key);
            }
        }
    }
    else
    {
        // Numbers count only the buttons present, in code order. A device with just BTN_SOUTH and
        // BTN_EAST has buttons 1 and 2, whatever gaps lie before them.
        uint32_t number = 1;
        for (unsigned code = BTN_MISC; code <= BTN_TRIGGER_HAPPY40; ++code)
        {
            if (IsButtonCode(code) && libevdev_has_event_code(evdev, EV_KEY, code))
                add(EV_KEY, code, HIDScriptButton(number++));
        }
    }
    description.vendorID = libevdev_get_id_vendor(evdev);
    description.productID = libevdev_get_id_product(evdev);
    description.locationID = (long)HashPhys(libevdev_get_phys(evdev));
    const char* name = libevdev_get_name(evdev);
    description.product = name ? name : "";
    return usage;
}

// Reduces each axis to its sign and looks up the direction. Evdev's y is negative upwards, so x 0,
// y -1 reads kHat[1][0], which is 0 for north; both at zero give 8, centred.
int HatValue(int x, int y)
{
    static const int kHat[3][3] = {{7, 6, 5}, {0, 8, 4}, {1, 2, 3}}; // [x + 1][y + 1]
    x = x < 0 ? -1 : x > 0 ? 1 : 0;
    y = y < 0 ? -1 : y > 0 ? 1 : 0;
    return kHat[x + 1][y + 1];
}

// Translates one event into an element value; both callers hold the device's mutex. Events with no
// mapped element, such as EV_SYN, are dropped.
void Handle(IOHIDDeviceRef device, HIDEvdevSource& source, const input_event& event)
{
    if (event.type == EV_KEY && event.value == 2)
        return; // auto-repeat
    auto found = source.elementOf.find(Key(event.type, event.code));
    if (found == source.elementOf.end())
        return;
    if (found->second == source.hatElement)
    {
        (event.code == ABS_HAT0X ? source.hatX : source.hatY) = event.value;
        // Each axis event delivers a value at once. Moving from centre to x 1 and then y -1
        // delivers 2 (east), then 1 (north-east).
        HIDDeviceDeliver(device, found->second, HatValue(source.hatX, source.hatY), 4);
        return;
    }
    HIDDeviceDeliver(device, found->second, event.value, 4);
}

// A device over an evdev device (with its node's descriptor, or -1 for one without a node).
IOHIDDeviceRef MakeDevice(int fd, libevdev* evdev, const std::string& path)
{
    // From here the source owns the descriptor and the libevdev object, so callers must not free
    // them, even when null is returned.
    HIDEvdevSource* source = new HIDEvdevSource;
    source->fd = fd;
    source->evdev = evdev;
    source->path = path;
    HIDScriptedDevice description{};
    if (Describe(evdev, description, *source) == 0)
    {
        // Frees the libevdev object and closes the descriptor along with the source.
        HIDEvdevDestroy(source);
        return nullptr;
    }
    HIDDeviceRecord* device = new HIDDeviceRecord;
    HIDDeviceSetup(device, description);
    device->numbers["VersionNumber"] = libevdev_get_id_version(evdev);
    const int bus = libevdev_get_id_bustype(evdev);
    if (bus == BUS_USB)
        device->strings["Transport"] = "USB";
    else if (bus == BUS_BLUETOOTH)
        device->strings["Transport"] = "Bluetooth";
    device->source = source;
    return device;
}

IOHIDDeviceRef Open(const std::string& path)
{
    // Non-blocking mode is what lets the pump drain the node and stop at -EAGAIN instead of
    // waiting for input.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    libevdev* evdev = nullptr;
    if (libevdev_new_from_fd(fd, &evdev) < 0)
    {
        // No source owns the descriptor yet, so it has to be closed here.
        close(fd);
        return nullptr;
    }
    return MakeDevice(fd, evdev, path);
}
} // namespace

IOHIDDeviceRef HIDScriptAddEvdevDevice(const char* name, int vendor, int product,
                                       const std::vector<HIDEvdevCode>& codes)
{
    libevdev* evdev = libevdev_new();
    if (evdev == nullptr)
        return nullptr;
    libevdev_set_name(evdev, name != nullptr ? name : "");
    libevdev_set_id_vendor(evdev, vendor);
    libevdev_set_id_product(evdev, product);
    for (const HIDEvdevCode& c : codes)
    {
        if (c.type > EV_MAX)
            continue;
        input_absinfo range{};
        range.minimum = c.minimum;
        range.maximum = c.maximum;
        // libevdev needs the range for an absolute axis and refuses such data for keys and
        // relative axes. It copies the range, so a local is enough.
        libevdev_enable_event_code(evdev, c.type, c.code, c.type == EV_ABS ? &range : nullptr);
    }
    IOHIDDeviceRef device = MakeDevice(-1, evdev, std::string());
    // The script takes over the creation reference, so the pointer returned to the caller is not
    // retained for it.
    if (device != nullptr)
        HIDScriptAddRecord(device);
    return device;
}

void HIDScriptFeedEvdevEvents(IOHIDDeviceRef device, const std::vector<HIDEvdevEvent>& events)
{
    if (device == nullptr)
        return;
    // Held for the whole batch, so the hat state and values can't interleave with another thread's
    // use of the device.
    std::lock_guard<std::recursive_mutex> lock(device->mutex);
    HIDEvdevSource* source = device->source;
    if (source == nullptr || !device->present)
        return;
    for (const HIDEvdevEvent& recorded : events)
    {
        input_event event{};
        event.type = (unsigned short)recorded.type;
        event.code = (unsigned short)recorded.code;
        event.value = recorded.value;
        Handle(device, *source, event);
    }
}

void HIDEvdevDestroy(HIDEvdevSource* source)
{
    if (source->evdev != nullptr)
        libevdev_free(source->evdev);
    // libevdev_free does not close the descriptor, so that is done separately.
    if (source->fd >= 0)
        close(source->fd);
    delete source;
}

// Rescans the input folder and returns the listed devices, each retained for the caller. Devices
// still present move from the old map to the new one, so whatever is left in the old map has gone.
// If the folder can't be opened, every known device counts as gone.
std::vector<IOHIDDeviceRef> HIDEvdevCopyDevices()
{
    std::lock_guard<std::mutex> lock(s_EvdevMutex);
    std::map<std::string, IOHIDDeviceRef> current;
    if (DIR* folder = opendir("/dev/input"))
    {
        while (dirent* entry = readdir(folder))
        {
            if (strncmp(entry->d_name, "event", 5) != 0)
                continue;
            const std::string path = std::string("/dev/input/") + entry->d_name;
            auto known = s_EvdevDevices.find(path);
            if (known != s_EvdevDevices.end() && IOHIDDeviceIsPresent(known->second))
            {
                current[path] = known->second;
                // The map's reference moves with the entry. A record that is no longer present
                // stays behind, to be released below, while its path is opened afresh.
                s_EvdevDevices.erase(known);
            }
            else if (IOHIDDeviceRef device = Open(path))
                current[path] = device;
        }
        closedir(folder);
    }
    for (auto& gone : s_EvdevDevices)
    {
        {
            std::lock_guard<std::recursive_mutex> deviceLock(gone.second->mutex);
            // Others may still hold references, so the record is marked gone under its mutex
            // before the map's reference is dropped.
            gone.second->present = false;
        }
        HIDRelease(gone.second);
    }
    s_EvdevDevices.swap(current);
    std::vector<IOHIDDeviceRef> devices;
    for (auto& entry : s_EvdevDevices)
    {
        HIDRetain(entry.second);
        devices.push_back(entry.second);
    }
    return devices;
}

// Reads all pending input of a node and delivers it without waiting. Ends when the node is
// drained, the read is interrupted or the device fails.
void HIDEvdevPump(IOHIDDeviceRef device)
{
    std::unique_lock<std::recursive_mutex> lock(device->mutex);
    HIDEvdevSource* source = device->source;
    // A device without a node is fed its recorded events instead.
    if (source == nullptr || source->fd < 0 || !device->present)
        return;
    unsigned flags = LIBEVDEV_READ_FLAG_NORMAL;
    for (;;)
    {
        input_event event;
        const int status = libevdev_next_event(source->evdev, flags, &event);
        if (status == LIBEVDEV_READ_STATUS_SUCCESS)
        {
            Handle(device, *source, event);
            continue;
        }
        if (status == LIBEVDEV_READ_STATUS_SYNC)
        {
            // Events were dropped: libevdev replays the difference to the device's state.
            flags = LIBEVDEV_READ_FLAG_SYNC;
            // The first event with this status is SYN_DROPPED itself, which maps to no element;
            // the ones after it carry the changed states.
            Handle(device, *source, event);
            continue;
        }
        // While syncing, -EAGAIN means the replay is complete, not that the node is empty, so
        // normal reading resumes.
        if (status == -EAGAIN && flags == LIBEVDEV_READ_FLAG_SYNC)
        {
            flags = LIBEVDEV_READ_FLAG_NORMAL;
            continue;
        }
        if (status == -EAGAIN || status == -EINTR)
            return;
        // Unplugged or unreadable: the device is gone; the list is rebuilt without it.
        device->present = false;
        // Releases this function's hold on the mutex before waking the run loops, so the
        // notification isn't sent under it.
        lock.unlock();
        HIDNotifyDeviceChange();
        return;
    }
}
