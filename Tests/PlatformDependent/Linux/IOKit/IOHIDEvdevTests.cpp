/*
 * Drives evdev events through the HID layer and checks which element usages and values a device
 * queue yields. The fixture tests register scripted devices and feed them events directly; the
 * last test creates a virtual device through uinput and finds it with the HID manager. Both routes
 * read through EvdevQueue, which subscribes to the device's elements before events are sent and is
 * destroyed before its device goes away.
 */
#include "PlatformDependent/Linux/IOKit/IOHID.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <utility>

namespace
{
typedef std::vector<std::pair<uint32_t, long>> EvdevValues; // (element usage, value) in arrival order

// Every element of the device queued, and what the queue then holds.
class EvdevQueue
{
  public:
    explicit EvdevQueue(IOHIDDeviceRef device)
        : m_Queue(IOHIDQueueCreate(device, 50))
    {
        m_Elements = IOHIDDeviceCopyMatchingElements(device);
        for (IOHIDElementRef element : m_Elements)
            IOHIDQueueAddElement(m_Queue, element);
        IOHIDQueueStart(m_Queue);
    }
    // The queue goes first, while the elements added to it are still held; then each reference
    // from the copy call is given back.
    ~EvdevQueue()
    {
        HIDRelease(m_Queue);
        for (IOHIDElementRef element : m_Elements)
            HIDRelease(element);
    }
    // Drains the queue until it returns null, so each call yields only what arrived since the last
    // one, and an empty vector means nothing is pending.
    EvdevValues Take()
    {
        EvdevValues values;
        while (IOHIDValueRef value = IOHIDQueueCopyNextValue(m_Queue))
        {
            // The usage page is not recorded: button 1 appears as plain 1, and a keyboard's a as
            // plain 4.
            values.push_back(
                {IOHIDElementGetUsage(IOHIDValueGetElement(value)), IOHIDValueGetIntegerValue(value)});
            HIDRelease(value);
        }
        return values;
    }
    const std::vector<IOHIDElementRef>& Elements() const { return m_Elements; }

  private:
    IOHIDQueueRef m_Queue;
    std::vector<IOHIDElementRef> m_Elements;
};

class EvdevTranslationTest : public ::testing::Test
{
  protected:
    void SetUp() override { HIDScriptEnable(true); }
    // Runs after the test body's locals are destroyed, so no EvdevQueue still holds a scripted
    // device's elements at the reset.
    void TearDown() override
    {
        HIDScriptReset();
        HIDScriptEnable(false);
    }
};

TEST_F(EvdevTranslationTest, RecordedGamepadStream)
{
    // Each entry gives event type, code, minimum and maximum.
    IOHIDDeviceRef pad = HIDScriptAddEvdevDevice("Pad", 0x45e, 0x28e,
                                                 {{EV_ABS, ABS_X, 0, 255},
                                                  {EV_ABS, ABS_HAT0X, -1, 1},
                                                  {EV_ABS, ABS_HAT0Y, -1, 1},
                                                  {EV_KEY, BTN_SOUTH, 0, 1},
                                                  {EV_KEY, BTN_EAST, 0, 1}});
    ASSERT_NE(nullptr, pad);
    long usage = 0, vendor = 0;
    std::string product;
    EXPECT_TRUE(IOHIDDeviceGetLongProperty(pad, "DeviceUsage", &usage));
    EXPECT_EQ(5, usage); // a gamepad
    EXPECT_TRUE(IOHIDDeviceGetLongProperty(pad, "VendorID", &vendor));
    EXPECT_EQ(0x45e, vendor);
    EXPECT_TRUE(IOHIDDeviceGetStringProperty(pad, "Product", &product));
    EXPECT_EQ("Pad", product);

    EvdevQueue queue(pad);
    // The axis, the hat (both evdev axes are one element) and two buttons.
    ASSERT_EQ(4u, queue.Elements().size());
    // Elements keep the order of the list above, with the merged hat in second place.
    EXPECT_EQ(0x39u, IOHIDElementGetUsage(queue.Elements()[1]));
    EXPECT_EQ(255, IOHIDElementGetLogicalMax(queue.Elements()[0]));

    // Hat positions count clockwise from north as 0, with 8 for centred. Each hat axis event
    // yields its own value without waiting for the report: x=1 with y=0 gives 2, then y=-1 gives
    // 1.
    HIDScriptFeedEvdevEvents(pad, {{EV_ABS, ABS_X, 200},
                                   {EV_ABS, ABS_HAT0X, 1},  // east
                                   {EV_ABS, ABS_HAT0Y, -1}, // and up: north-east
                                   {EV_KEY, BTN_SOUTH, 1},
                                   {EV_KEY, BTN_SOUTH, 2}, // auto-repeat: dropped
                                   {EV_KEY, BTN_EAST, 1},
                                   {EV_MSC, MSC_SCAN, 90001}, // not an element
                                   {EV_SYN, SYN_REPORT, 0}});
    EXPECT_EQ((EvdevValues{{0x30, 200}, {0x39, 2}, {0x39, 1}, {1, 1}, {2, 1}}), queue.Take());
    // The hat remembers the earlier feed: clearing x leaves y=-1, so 0 comes before 8. No
    // SYN_REPORT is needed for scripted values to arrive.
    HIDScriptFeedEvdevEvents(pad, {{EV_ABS, ABS_HAT0X, 0}, {EV_ABS, ABS_HAT0Y, 0}, {EV_KEY, BTN_SOUTH, 0}});
    EXPECT_EQ((EvdevValues{{0x39, 0}, {0x39, 8}, {1, 0}}), queue.Take()); // north, then centred
}

TEST_F(EvdevTranslationTest, KeyboardsMiceAndUnlistedDevices)
{
    IOHIDDeviceRef keyboard = HIDScriptAddEvdevDevice(
        "Keys", 1, 2, {{EV_KEY, KEY_A, 0, 1}, {EV_KEY, KEY_SPACE, 0, 1}, {EV_KEY, KEY_ESC, 0, 1}});
    ASSERT_NE(nullptr, keyboard);
    EvdevQueue keys(keyboard);
    HIDScriptFeedEvdevEvents(keyboard, {{EV_KEY, KEY_A, 1}, {EV_KEY, KEY_ESC, 1}, {EV_KEY, KEY_A, 0}});
    // Keyboard-page usages: a is 4, escape 41.
    EXPECT_EQ((EvdevValues{{4, 1}, {41, 1}, {4, 0}}), keys.Take());

    IOHIDDeviceRef mouse = HIDScriptAddEvdevDevice(
        "Mouse", 1, 3, {{EV_REL, REL_X, 0, 0}, {EV_REL, REL_Y, 0, 0}, {EV_KEY, BTN_LEFT, 0, 1}});
    ASSERT_NE(nullptr, mouse);
    EvdevQueue motion(mouse);
    // Relative motion passes through signed, and the declared 0 to 0 range does not clamp it.
    HIDScriptFeedEvdevEvents(mouse, {{EV_REL, REL_X, -3}, {EV_REL, REL_Y, 5}, {EV_KEY, BTN_LEFT, 1}});
    EXPECT_EQ((EvdevValues{{0x30, -3}, {0x31, 5}, {1, 1}}), motion.Take());

    // A lid switch is no device the player lists.
    EXPECT_EQ(nullptr, HIDScriptAddEvdevDevice("Lid", 1, 4, {{EV_SW, SW_LID, 0, 1}}));
}

// A real device node, made through uinput where the machine allows it.
TEST(EvdevNodeTest, UInputGamepadIsListedAndRead)
{
    // This test stays outside the fixture, so it does not turn scripting on.
    if (access("/dev/uinput", W_OK) != 0)
        GTEST_SKIP()
            << "/dev/uinput is absent or not writable here; the recorded streams above cover the translation";
    libevdev* description = libevdev_new();
    libevdev_set_name(description, "Orvex test pad");
    input_absinfo range{};
    range.minimum = 0;
    range.maximum = 255;
    libevdev_enable_event_code(description, EV_ABS, ABS_X, &range);
    libevdev_enable_event_code(description, EV_KEY, BTN_SOUTH, nullptr);
    libevdev_uinput* uinput = nullptr;
    // In managed mode libevdev opens and closes the uinput descriptor itself. The result is 0 or a
    // negative errno.
    const int created =
        libevdev_uinput_create_from_device(description, LIBEVDEV_UINPUT_OPEN_MANAGED, &uinput);
    // The created device does not depend on the description, so freeing it here covers success and
    // failure alike.
    libevdev_free(description);
    if (created != 0)
        GTEST_SKIP() << "uinput refused the device (" << created << ")";
    // The string belongs to the uinput device, so it must not be used after the destroy call.
    const char* node = libevdev_uinput_get_devnode(uinput);
    if (node == nullptr || access(node, R_OK) != 0)
    {
        libevdev_uinput_destroy(uinput);
        GTEST_SKIP() << "the uinput device's node cannot be read here";
    }

    IOHIDManagerRef manager = IOHIDManagerCreate();
    ASSERT_EQ(kIOReturnSuccess, IOHIDManagerOpen(manager));
    IOHIDDeviceRef pad = nullptr;
    // The new device may take a moment to be listed; 200 tries 10 ms apart allow about two
    // seconds.
    for (int attempt = 0; attempt < 200 && pad == nullptr; ++attempt)
    {
        for (IOHIDDeviceRef device : IOHIDManagerCopyDevices(manager))
        {
            std::string product;
            // Only the first match is kept. Every other reference in the list is released,
            // including a second device of the same name.
            if (pad == nullptr && IOHIDDeviceGetStringProperty(device, "Product", &product) &&
                product == "Orvex test pad")
                pad = device;
            else
                HIDRelease(device);
        }
        if (pad == nullptr)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(nullptr, pad);
    {
        EvdevQueue queue(pad);
        // The axis starts at 0, and the kernel drops an absolute event that repeats the current
        // value, so 255 is sure to count as a change.
        libevdev_uinput_write_event(uinput, EV_ABS, ABS_X, 255);
        libevdev_uinput_write_event(uinput, EV_KEY, BTN_SOUTH, 1);
        // The kernel hands the events to readers once the report is closed.
        libevdev_uinput_write_event(uinput, EV_SYN, SYN_REPORT, 0);
        EvdevValues values;
        // The two values may arrive in separate batches, so they are gathered in order. A timeout
        // shows up as a mismatch in the comparison below.
        for (int attempt = 0; attempt < 200 && values.size() < 2; ++attempt)
        {
            const EvdevValues more = queue.Take();
            values.insert(values.end(), more.begin(), more.end());
            if (values.size() < 2)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ((EvdevValues{{0x30, 255}, {1, 1}}), values);
    }
    HIDRelease(pad);
    libevdev_uinput_destroy(uinput);
}
} // namespace
