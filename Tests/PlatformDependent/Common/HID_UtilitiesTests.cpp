/*
 * Checks the HID layer against scripted devices instead of hardware: device list, element walks,
 * value queues, calibration, control search, saved records and name tables. A test that walks
 * devices first adds them to the script, then builds the list, and only then asks for devices and
 * elements. Values posted to an element reach the code under test through the device's queue or as
 * the element's current value. The script and the list are process-wide, so both fixtures clear
 * them after each test.
 */
#include "PlatformDependent/Common/HID_Utilities.h"

#include "PlatformDependent/Linux/Bundle/PropertyList.h"

#include "Tests/PlatformDependent/Common/PlayerPrefsTestFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <thread>

namespace
{
// A device on usage page 1 with, in order, an axis X (0 to 1023), button Fire, output Led and
// button Jump. Cookies follow that order from 1, so Fire has cookie 2 and Jump 4; tests rely on
// those numbers and on the output sitting between two inputs.
HIDScriptedDevice Stick(long vendor, long product, long location, uint32_t usage = 4)
{
    HIDScriptedDevice stick{1, usage, vendor, product, location, "Maker", "Stick", {}};
    stick.elements.push_back(HIDScriptAxis(0x30, 0, 1023, "X"));
    stick.elements.push_back(HIDScriptButton(1, "Fire"));
    stick.elements.push_back({kIOHIDElementTypeOutput, 8, 1, 0, 1, 0, 1, 1, false, "Led"});
    stick.elements.push_back(HIDScriptButton(2, "Jump"));
    return stick;
}

// Scripted devices and a device list built from them.
class HIDUtilitiesTest : public ::testing::Test
{
  protected:
    void SetUp() override { HIDScriptEnable(true); }
    // The list goes before the scripted devices it was built from, and scripting is switched off
    // last.
    void TearDown() override
    {
        HIDReleaseDeviceList();
        HIDScriptReset();
        HIDScriptEnable(false);
    }
    // Page 1 with usage 0 does not filter by usage: a keyboard (1:6) is listed beside sticks
    // (1:4). A failed assertion leaves Build only, and the calling test runs on.
    void Build() { ASSERT_TRUE(HIDBuildDeviceList(1, 0)); }
};

TEST_F(HIDUtilitiesTest, ListSortedByLocationAndWalked)
{
    IOHIDDeviceRef two = HIDScriptAddDevice(Stick(1, 1, 2));
    IOHIDDeviceRef one = HIDScriptAddDevice(Stick(1, 1, 1));
    HIDScriptAddDevice(Stick(1, 1, 3, 6)); // a keyboard: still page 1
    Build();
    EXPECT_EQ(3u, HIDCountDevices());
    EXPECT_EQ(one, HIDGetFirstDevice());
    EXPECT_EQ(two, HIDGetNextDevice(one));
    EXPECT_EQ(two, HIDGetNextDevice(one)); // searched again when the cursor is elsewhere
    EXPECT_EQ(nullptr, HIDGetNextDevice(reinterpret_cast<IOHIDDeviceRef>(&one)));

    EXPECT_EQ(3u, HIDCountDeviceElements(one, kHIDElementTypeInput));
    EXPECT_EQ(4u, HIDCountDeviceElements(one, kHIDElementTypeIO));
    IOHIDElementRef element = HIDGetFirstDeviceElement(one, kHIDElementTypeInput);
    ASSERT_NE(nullptr, element);
    element = HIDGetNextDeviceElement(element, kHIDElementTypeInput);
    ASSERT_NE(nullptr, element);
    element = HIDGetNextDeviceElement(element, kHIDElementTypeInput); // skips the output
    ASSERT_NE(nullptr, element);
    EXPECT_EQ("Jump", IOHIDElementGetName(element));
    EXPECT_EQ(nullptr, HIDGetNextDeviceElement(element, kHIDElementTypeInput));
    EXPECT_TRUE(HIDIsValidDevice(one));
    EXPECT_TRUE(HIDIsValidElement(element));
    EXPECT_FALSE(HIDIsValidElement(one));
}

TEST_F(HIDUtilitiesTest, QueuesCollectUpToFiftyValues)
{
    IOHIDDeviceRef device = HIDScriptAddDevice(Stick(1, 1, 1));
    Build();
    IOHIDValueRef value = nullptr;
    EXPECT_FALSE(HIDGetEvent(device, &value)); // no queue yet
    EXPECT_FALSE(HIDGetEvent(nullptr, &value));
    EXPECT_EQ(kIOReturnBadArgument, HIDQueueDevice(nullptr));
    EXPECT_EQ(kIOReturnError, HIDDequeueDevice(device));

    ASSERT_EQ(kIOReturnSuccess, HIDQueueDevice(device));
    // Nothing is read while 60 values arrive, so the queue fills. What is read back runs 0, 1, 2
    // and on: the earliest values are kept and those past the limit are lost. The index 1 counts
    // elements from 0 and means Fire.
    for (int i = 0; i < 60; ++i)
        HIDScriptPostValue(device, 1, i);
    int count = 0;
    while (HIDGetEvent(device, &value))
    {
        EXPECT_EQ(count, IOHIDValueGetIntegerValue(value));
        // HIDGetEvent hands over a reference that the caller has to release.
        HIDRelease(value);
        ++count;
    }
    EXPECT_EQ(kHIDQueueDepth, count);

    IOHIDElementRef axis = HIDGetFirstDeviceElement(device, kHIDElementTypeInput);
    // Only the axis leaves the queue here; its next value goes nowhere, although the device keeps
    // its queue until HIDDequeueDevice.
    ASSERT_EQ(kIOReturnSuccess, HIDDequeueElement(device, axis));
    HIDScriptPostValue(device, 0, 5);
    EXPECT_FALSE(HIDGetEvent(device, &value));
    ASSERT_EQ(kIOReturnSuccess, HIDDequeueDevice(device));
    EXPECT_EQ(nullptr, IOHIDDevice_GetQueue(device));
}

TEST_F(HIDUtilitiesTest, CalibrationFallbacksAreStored)
{
    IOHIDDeviceRef device = HIDScriptAddDevice(Stick(1, 1, 1));
    Build();
    IOHIDElementRef axis = HIDGetFirstDeviceElement(device, kHIDElementTypeInput);
    // With nothing stored, the minimum falls back to the logical maximum, 1023, and the maximum to
    // the logical minimum, 0: an inverted range, like that of a search for extremes that has seen
    // no value yet.
    EXPECT_EQ(1023, IOHIDElement_GetCalibrationMin(axis));
    long stored = 0;
    // The getter has written its fallback, so from now on the property exists and a later read
    // finds 1023 as a stored value.
    EXPECT_TRUE(IOHIDElement_GetLongProperty(axis, "CalibrationMin", &stored));
    EXPECT_EQ(1023, stored);
    EXPECT_EQ(0, IOHIDElement_GetCalibrationMax(axis));

    HIDScriptPostValue(device, 0, 512);
    // Set-up replaces the inverted fallbacks with the logical range and starts the saturation at
    // the current value, which is why 512 is posted first.
    IOHIDElement_SetupCalibration(axis);
    EXPECT_EQ(0, IOHIDElement_GetCalibrationMin(axis));
    EXPECT_EQ(1023, IOHIDElement_GetCalibrationMax(axis));
    EXPECT_EQ(512, IOHIDElement_GetCalibrationSaturationMin(axis));
    EXPECT_EQ(0.0, IOHIDElement_GetCalibrationGranularity(axis));
}

TEST_F(HIDUtilitiesTest, FindDeviceAndElementByScore)
{
    HIDScriptedDevice weaker = Stick(0x10, 0x20, 7, 5); // same vendor and product, other usage
    weaker.elements[1].usage = 3;                       // its "Fire" usage matches, not the cookie
    HIDScriptAddDevice(weaker);
    HIDScriptedDevice stronger = Stick(0x10, 0x20, 8, 4);
    // The extra axis in front moves each later element on by one cookie: Jump goes from 4 to 5.
    stronger.elements.insert(stronger.elements.begin(), HIDScriptAxis(0x31, 0, 1));
    stronger.elements[4].usage = 3; // cookie 5 has usage 9:3
    IOHIDDeviceRef strong = HIDScriptAddDevice(stronger);
    Build();
    // 19 + 9 + 9 = 37 against 19 + 5 = 24.
    HIDElementInfo info{0x10, 0x20, 0, 1, 4, 9, 3, 5};
    IOHIDDeviceRef device = nullptr;
    IOHIDElementRef element = nullptr;
    // The request's location 0 matches neither 7 nor 8, so the device usage and the cookie decide.
    // The weaker device has the lower location and comes first in the list, so taking the first
    // candidate would fail.
    ASSERT_TRUE(HIDFindDeviceAndElement(info, &device, &element));
    EXPECT_EQ(strong, device);
    EXPECT_EQ(5u, IOHIDElementGetCookie(element));
}

TEST_F(HIDUtilitiesTest, ConfigRecordRoundTrip)
{
    IOHIDDeviceRef device = HIDScriptAddDevice(Stick(0x10, 0x20, 0x1234));
    Build();
    IOHIDElementRef jump = nullptr;
    for (IOHIDElementRef e = HIDGetFirstDeviceElement(device, kHIDElementTypeInput); e;
         e = HIDGetNextDeviceElement(e, kHIDElementTypeInput))
        if (IOHIDElementGetName(e) == "Jump")
            jump = e;
    ASSERT_NE(nullptr, jump);
    IOHIDElement_SetCalibrationSaturationMin(jump, -3);
    IOHIDElement_SetCalibrationSaturationMax(jump, 9);

    FILE* file = tmpfile();
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(42, HIDSaveElementConfig(file, device, jump, 42));
    EXPECT_EQ(44, ftell(file));
    rewind(file);
    HIDElementConfigRecord record;
    ASSERT_EQ(1u, fread(&record, sizeof(record), 1, file));
    // Eleven 32-bit values make the 44 bytes: the caller's 42, the device's vendor, product,
    // location, page and usage, the element's page and usage, the two saturation limits and the
    // cookie. Their order is the file format.
    const int32_t expected[11] = {42, 0x10, 0x20, 0x1234, 1, 4, 9, 2, -3, 9, 4};
    EXPECT_EQ(0, memcmp(expected, &record, sizeof(expected)));

    // Changed after saving, so that finding 9 again proves the restore writes the limits back to
    // the element.
    IOHIDElement_SetCalibrationSaturationMax(jump, 100);
    rewind(file);
    IOHIDDeviceRef outDevice = nullptr;
    IOHIDElementRef outElement = nullptr;
    EXPECT_EQ(42, HIDRestoreElementConfig(file, &outDevice, &outElement));
    EXPECT_EQ(device, outDevice);
    EXPECT_EQ(jump, outElement);
    EXPECT_EQ(9, IOHIDElement_GetCalibrationSaturationMax(jump));
    // A short record names nothing.
    EXPECT_EQ(0, HIDRestoreElementConfig(file, &outDevice, &outElement));
    // The file stands at the end of its single record; the failed read clears the earlier result
    // rather than leaving it.
    EXPECT_EQ(nullptr, outDevice);
    fclose(file);
}

// The same over a fresh preferences store.
class HIDPreferenceTest : public PlayerPrefsTest
{
  protected:
    void SetUp() override
    {
        // The base fixture comes first here and last in TearDown, so the preferences store is
        // there for the whole HID part.
        PlayerPrefsTest::SetUp();
        HIDScriptEnable(true);
    }
    void TearDown() override
    {
        HIDReleaseDeviceList();
        HIDScriptReset();
        HIDScriptEnable(false);
        PlayerPrefsTest::TearDown();
    }
    void Build() { ASSERT_TRUE(HIDBuildDeviceList(1, 0)); }
};

TEST_F(HIDPreferenceTest, ElementPreferenceRoundTrip)
{
    IOHIDDeviceRef device = HIDScriptAddDevice(Stick(0x10, 0x20, 0x7fff1234));
    Build();
    IOHIDElementRef fire =
        HIDGetNextDeviceElement(HIDGetFirstDeviceElement(device, kHIDElementTypeInput), kHIDElementTypeInput);
    ASSERT_TRUE(HIDSaveElementPref("Fire", "app", device, fire));
    UserDefaultsValue stored;
    ASSERT_TRUE(UserDefaults::Standard().ObjectForKey("Fire", stored));
    EXPECT_EQ("d:{v:16, p:32, l:2147422772, p:1, u:4}, e:{p:9, u:1, c:2}", stored.stringValue);
    IOHIDDeviceRef outDevice = nullptr;
    IOHIDElementRef outElement = nullptr;
    ASSERT_TRUE(HIDRestoreElementPref("Fire", "app", &outDevice, &outElement));
    EXPECT_EQ(device, outDevice);
    EXPECT_EQ(fire, outElement);

    UserDefaults::Standard().SetObject("Fire", UserDefaultsValue::Int(3)); // not a string: deleted
    EXPECT_FALSE(HIDRestoreElementPref("Fire", "app", &outDevice, &outElement));
    EXPECT_FALSE(UserDefaults::Standard().ObjectForKey("Fire", stored));
    UserDefaults::Standard().SetObject("Fire", UserDefaultsValue::String("d:{v:1}"));
    EXPECT_FALSE(HIDRestoreElementPref("Fire", "app", &outDevice, &outElement));
}

TEST_F(HIDUtilitiesTest, ConfigureActionFindsTheMovedControl)
{
    HIDScriptedDevice description = Stick(1, 1, 1);
    description.elements.push_back(HIDScriptAxis(0x32, 4, 4, "Flat")); // no range: skipped
    IOHIDDeviceRef device = HIDScriptAddDevice(description);
    Build();
    // The value before the call is the starting point. Resting at 500 is no movement, so the first
    // search runs out of time after 0.05 s with no element.
    HIDScriptPostValue(device, 0, 500);
    IOHIDDeviceRef outDevice = nullptr;
    IOHIDElementRef outElement = nullptr;
    EXPECT_FALSE(HIDConfigureAction(&outDevice, &outElement, 0.05f));
    EXPECT_EQ(nullptr, outElement);

    // HIDConfigureAction blocks the test's thread while it waits, so the move has to come from
    // another one. From 500 to 700 is 200 of 1023.
    std::thread mover(
        [device]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            HIDScriptPostValue(device, 0, 700); // 20% of the range
        });
    EXPECT_TRUE(HIDConfigureAction(&outDevice, &outElement, 5.0f));
    mover.join();
    EXPECT_EQ(device, outDevice);
    EXPECT_EQ("X", IOHIDElementGetName(outElement));
}

TEST(HIDTypeNames, Table)
{
    struct Case
    {
        IOHIDElementType type;
        const char* name;
    } cases[] = {{kIOHIDElementTypeInput_Axis, "Axis Input"},
                 {kIOHIDElementTypeFeature, "Feature"},
                 {kIOHIDElementTypeCollection, "Collection"},
                 {(IOHIDElementType)7, "Unknown Type"}};
    for (const Case& c : cases)
    {
        char name[32];
        HIDGetTypeName(c.type, name);
        EXPECT_STREQ(c.name, name);
    }
}
} // namespace

namespace
{
// The name tables that ship beside the player (and this test).
TEST(HIDNames, ComeFromTheShippedTables)
{
    char name[64];
    EXPECT_TRUE(HIDGetVendorNameFromVendorID(1118, name, sizeof(name)));
    EXPECT_STREQ("Microsoft", name);
    EXPECT_TRUE(HIDGetProductNameFromVendorProductID(1118, 654, name, sizeof(name)));
    EXPECT_STREQ("Microsoft Xbox 360 Controller", name);
    EXPECT_TRUE(HIDGetElementNameFromVendorProductUsage(1118, 654, 1, 0x30, name, sizeof(name)));
    EXPECT_STREQ("Left Stick X", name);
    // Page name and usage name are joined by a space: page 9 is "Button" and its usage 2 "Button
    // 2", hence the doubled word.
    EXPECT_EQ("Generic Desktop X", HIDCopyUsageName(1, 0x30));
    EXPECT_EQ("Button Button 2", HIDCopyUsageName(9, 2));

    // What the tables do not hold: nothing, and an empty answer.
    struct Case
    {
        // The cases fail at the vendor, the product and the usage in turn.
        long vendor, product, page, usage;
    } missing[] = {{4242, 654, 1, 0x30}, {1118, 1, 1, 0x30}, {1118, 654, 1, 0x99}};
    for (const Case& c : missing)
    {
        // Old text in the buffer shows that a failed lookup writes an empty string instead of
        // leaving the buffer alone.
        strcpy(name, "old");
        EXPECT_FALSE(HIDGetElementNameFromVendorProductUsage(c.vendor, c.product, c.page, c.usage, name, sizeof(name)));
        EXPECT_STREQ("", name);
    }
    EXPECT_FALSE(HIDGetVendorNameFromVendorID(4242, name, sizeof(name)));
    EXPECT_FALSE(HIDGetProductNameFromVendorProductID(1133, 1, name, sizeof(name))); // vendor without the product
    EXPECT_FALSE(HIDGetElementNameFromVendorProductCookie(1118, 654, 3, name, sizeof(name)));
    EXPECT_EQ("", HIDCopyUsageName(1, 0x99));
    EXPECT_EQ("", HIDCopyUsageName(0x42, 1));

    // A short buffer gets the start of the name.
    char shortName[5];
    // Five bytes hold four characters and the terminator; a cut name still counts as found.
    EXPECT_TRUE(HIDGetVendorNameFromVendorID(1118, shortName, sizeof(shortName)));
    EXPECT_STREQ("Micr", shortName);
    EXPECT_NE(nullptr, hu_XMLLoad("HID_cookie_strings"));
    EXPECT_EQ(nullptr, hu_XMLLoad("HID_no_such_strings"));
}

TEST(HIDNames, UsagePairsAreTheDevicesOwn)
{
    HIDScriptEnable(true);
    IOHIDDeviceRef stick = HIDScriptAddDevice(Stick(1118, 654, 1, 5));
    // No list is built here: the pairs come from the device itself.
    const std::vector<HIDUsagePair> pairs = IOHIDDevice_GetUsagePairs(stick);
    ASSERT_EQ(1u, pairs.size());
    EXPECT_EQ(1, pairs[0].usagePage);
    EXPECT_EQ(5, pairs[0].usage);
    EXPECT_TRUE(IOHIDDevice_GetUsagePairs(nullptr).empty());
    HIDScriptReset();
    HIDScriptEnable(false);
}
} // namespace
