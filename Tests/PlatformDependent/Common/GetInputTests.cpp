#include "PlatformDependent/Common/GetInput.h"

#include "PlatformDependent/Linux/IOKit/IOHID.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Runtime/Input/InputManagerTestFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
const int kJoystick1Button0 = 350; // "joystick 1 button 0"
const int kAnyJoystickButton0 = 330;

// A gamepad: axes X and Y over 0..255, a hat, then buttons 1..count (button n is element n + 2).
HIDScriptedDevice Gamepad(long location, int buttons, const char* product = "Pad")
{
    HIDScriptedDevice pad{1, 5, 0x45e, 0x28e, location, "Maker", product, {}};
    pad.elements.push_back(HIDScriptAxis(0x30, 0, 255, "X"));
    pad.elements.push_back(HIDScriptAxis(0x31, 0, 255, "Y"));
    pad.elements.push_back(HIDScriptAxis(0x39, 0, 7, "Hat"));
    for (int i = 0; i < buttons; ++i)
        pad.elements.push_back(HIDScriptButton(i + 1, i == 0 ? "Trigger" : ""));
    return pad;
}
const size_t kAxisX = 0, kHat = 2, kButton0 = 3;

// Scripted devices, the screen manager and the hot-plug thread; devices are added before or
// after InputInit and waited for through the list's rebuild count.
class BackEndTest : public InputManagerTest
{
  protected:
    void SetUp() override
    {
        InputManagerTest::SetUp();
        HIDScriptEnable(true);
        InitScreenManager();
    }
    void TearDown() override
    {
        InputShutdown();
        HIDScriptReset();
        HIDScriptEnable(false);
        ReleaseScreenManager();
        InputManagerTest::TearDown();
    }
    // Runs f (which changes the devices, or starts the back end) and waits for the rebuild.
    template <class F> void AndWaitForRebuild(F f)
    {
        const int before = GetHIDDeviceListGeneration();
        f();
        for (int i = 0; i < 2000 && GetHIDDeviceListGeneration() == before; ++i)
            Thread::Sleep(0.001);
        ASSERT_NE(before, GetHIDDeviceListGeneration());
    }
    void Start()
    {
        AndWaitForRebuild([] { InputInit(); });
        InputReadJoysticks(); // the forced reset after a rebuild
    }
    // One frame: the joystick poll, then the end of the input frame.
    void Poll() { InputReadJoysticks(); }
};

TEST_F(BackEndTest, GamepadButtonsAxesAndHat)
{
    IOHIDDeviceRef pad = HIDScriptAddDevice(Gamepad(7, 24));
    Start();

    // Buttons 0..19 drive both names; 20..23 have none.
    for (int button = 0; button < 24; ++button)
        HIDScriptPostValue(pad, kButton0 + button, 1);
    Poll();
    for (int button = 0; button < 20; ++button)
    {
        EXPECT_TRUE(Input().GetKey(kJoystick1Button0 + button)) << button;
        EXPECT_TRUE(Input().GetKey(kAnyJoystickButton0 + button)) << button;
    }
    EXPECT_FALSE(Input().GetKey(kJoystick1Button0 + 20)); // joystick 2 button 0: untouched

    struct Case
    {
        long hat;   // the hat's value
        float x, y; // its two axes (2 and 3)
    } hats[] = {{8, 0, 0}, {0, 0, -1}, {2, 1, 0}, {5, -1, 1}, {7, -1, -1}, {15, 0, 0}};
    for (const Case& c : hats)
    {
        HIDScriptPostValue(pad, kHat, c.hat);
        Poll();
        EXPECT_EQ(c.x, Input().GetJoystickPosition(1, 2)) << c.hat;
        EXPECT_EQ(c.y, Input().GetJoystickPosition(1, 3)) << c.hat;
    }
    HIDScriptPostValue(pad, kHat, -1); // a negative hat changes nothing
    Poll();
    EXPECT_EQ(0.0f, Input().GetJoystickPosition(1, 2));

    struct AxisCase
    {
        long value;
        float position;
    } axes[] = {{0, -1.0f}, {255, 1.0f}, {128, 1.0f / 255.0f}};
    for (const AxisCase& c : axes)
    {
        HIDScriptPostValue(pad, kAxisX, c.value);
        Poll();
        EXPECT_NEAR(c.position, Input().GetJoystickPosition(1, 0), 1e-6f) << c.value;
    }
}

TEST_F(BackEndTest, PressAndReleaseBetweenPollsIsHeldOneFrame)
{
    IOHIDDeviceRef pad = HIDScriptAddDevice(Gamepad(7, 2));
    Start();
    HIDScriptPostValue(pad, kButton0, 1);
    HIDScriptPostValue(pad, kButton0, 0);
    Poll();
    EXPECT_TRUE(Input().GetKey(kJoystick1Button0));
    EXPECT_TRUE(Input().GetKeyDown(kJoystick1Button0));
    Frame();
    Poll();
    EXPECT_FALSE(Input().GetKey(kJoystick1Button0));
    EXPECT_TRUE(Input().GetKeyUp(kJoystick1Button0));
}

TEST_F(BackEndTest, JoysticksNumberedByLocationAndRenumberedOnUnplug)
{
    IOHIDDeviceRef second = HIDScriptAddDevice(Gamepad(2, 2, "Second"));
    IOHIDDeviceRef first = HIDScriptAddDevice(Gamepad(1, 2, "First"));
    Start();
    std::vector<std::string> names;
    GetJoystickNames(names);
    ASSERT_EQ(2u, names.size());
    EXPECT_EQ("Maker First", names[0]);
    EXPECT_EQ("Maker Second", names[1]);
    EXPECT_EQ("Trigger First", GetNiceKeyname(kJoystick1Button0));

    AndWaitForRebuild([&] { HIDScriptRemoveDevice(first); });
    GetJoystickNames(names);
    ASSERT_EQ(1u, names.size());
    EXPECT_EQ("Maker Second", names[0]);
    Poll();
    HIDScriptPostValue(second, kButton0, 1);
    Poll();
    EXPECT_TRUE(Input().GetKey(kJoystick1Button0));
}

TEST_F(BackEndTest, ShutdownRightAfterInitReturns)
{
    for (int i = 0; i < 20; ++i)
    {
        InputInit();
        InputShutdown();
    }
}

TEST_F(BackEndTest, OutsideValuesAreSkipped)
{
    HIDScriptedDevice description = Gamepad(3, 1);
    description.elements.push_back(HIDScriptAxis(0x32, 5, 5, "Flat")); // min = max
    IOHIDDeviceRef pad = HIDScriptAddDevice(description);
    Start();
    HIDScriptPostValue(pad, kButton0, 1, 8); // longer than 4 bytes
    HIDScriptPostValue(pad, 99, 1);          // no such element
    HIDScriptPostValue(pad, kButton0 + 1, 5);
    Poll();
    EXPECT_FALSE(Input().GetKey(kJoystick1Button0));
    EXPECT_EQ(0.0f, Input().GetJoystickPosition(1, 2));

    // A device gone between the rebuild and the read gives nothing more and no crash.
    HIDScriptPostValue(pad, kButton0, 1);
    AndWaitForRebuild([&] { HIDScriptRemoveDevice(pad); });
    Poll();
    EXPECT_FALSE(Input().GetKey(kJoystick1Button0));
}

TEST_F(BackEndTest, HatBeyondTheAxisLimitDrivesNothing)
{
    HIDScriptedDevice description{1, 4, 1, 1, 5, "", "Stick", {}};
    for (int i = 0; i < 19; ++i)
        description.elements.push_back(HIDScriptAxis(0x30 + (i % 9), -10, 10));
    description.elements.push_back(HIDScriptAxis(0x39, 0, 7));
    IOHIDDeviceRef stick = HIDScriptAddDevice(description);
    Start();
    HIDScriptPostValue(stick, 10, 10); // axis 10 at its maximum
    HIDScriptPostValue(stick, 19, 4);  // the hat: south, would be (0, 1) on axes 10 and 11
    Poll();
    EXPECT_EQ(1.0f, Input().GetJoystickPosition(1, 10));
    EXPECT_EQ(0.0f, Input().GetJoystickPosition(1, 11));
}

TEST_F(BackEndTest, HIDMouseMotionFeedsTheDelta)
{
    HIDScriptedDevice mouse{1, 2,  1,       2,
                            9, "", "Mouse", {HIDScriptAxis(0x30, -127, 127), HIDScriptAxis(0x31, -127, 127)}};
    IOHIDDeviceRef device = HIDScriptAddDevice(mouse);
    Start();
    InputProcessMouseMove(40, 0); // event motion is ignored once a HID mouse has moved
    HIDScriptPostValue(device, 0, 6);
    HIDScriptPostValue(device, 1, 4);
    InputReadMouseState();
    EXPECT_EQ(3.0f, Input().GetMouseDelta()[0]);
    EXPECT_EQ(-2.0f, Input().GetMouseDelta()[1]);
    InputReadMouseState();
    EXPECT_EQ(0.0f, Input().GetMouseDelta()[0]);
}

TEST(KeyNames, AxisAndKeyNamesWithoutJoysticks)
{
    EXPECT_EQ("joystick axis 3", GetJoystickAxisName(0, 3));
    EXPECT_EQ("joystick 2 axis 3", GetJoystickAxisName(2, 3));
    EXPECT_EQ("Left Mouse", GetNiceKeyname(323));
    EXPECT_EQ("Middle Mouse", GetNiceKeyname(325));
    EXPECT_EQ(KeyToString(350), GetNiceKeyname(350));
}

TEST(KeyTables, HIDAndLayoutTables)
{
    struct Case
    {
        int usage; // keyboard-page usage
        int code;  // engine key code
    } cases[] = {{4, 97}, {29, 122}, {39, 48}, {58, 282}, {76, 0}, {98, 256}, {231, 309}, {300, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.code, MapHIDScancodeToSDL(c.usage)) << c.usage;

    const char* saved = getenv("XKB_DEFAULT_LAYOUT");
    const std::string previous = saved ? saved : "";
    setenv("XKB_DEFAULT_LAYOUT", "fr", 1);
    ResetKeyTables();
    EXPECT_EQ(97, MapCocoaScancodeToSDL(12));  // the key labelled A
    EXPECT_EQ(113, MapCocoaScancodeToSDL(0));  // the US A position
    EXPECT_GE(MapCocoaScancodeToSDL(19), 160); // é on the 2 key
    EXPECT_EQ(256, MapCocoaScancodeToSDL(82)); // the keypad is restored
    if (saved)
        setenv("XKB_DEFAULT_LAYOUT", previous.c_str(), 1);
    else
        unsetenv("XKB_DEFAULT_LAYOUT");
    ResetKeyTables();
    EXPECT_EQ(97, MapCocoaScancodeToSDL(0));
}
} // namespace

namespace
{
TEST_F(BackEndTest, KeyBindingKeyboardFromHIDThenFromTheKeyMap)
{
    HIDScriptedDevice keyboard{1, 6, 1, 3, 4, "", "Keys", {}};
    HIDScriptedElement a = HIDScriptButton(4); // usage 4 of the keyboard page: a
    a.usagePage = 7;
    a.type = kIOHIDElementTypeInput_Misc;
    keyboard.elements.push_back(a);
    IOHIDDeviceRef device = HIDScriptAddDevice(keyboard);
    Start();
    HIDScriptPostValue(device, 0, 1);
    SetKeyMapBit(0, true);
    InputReadKeyboardState();
    EXPECT_TRUE(Input().GetKey(97));
    HIDScriptPostValue(device, 0, 0);
    SetKeyMapBit(0, false);
    Frame(); // each turn of the dialog's loop ends the input frame first
    InputReadKeyboardState(); // the release pass runs before the new value is read
    InputReadKeyboardState();
    EXPECT_FALSE(Input().GetKey(97));

    // A key the HID path never reported: from then on the key map decides, until the next reset.
    SetKeyMapBit(1, true); // s
    InputReadKeyboardState();
    EXPECT_TRUE(Input().GetKey(115));
    SetKeyMapBit(1, false);
    Frame();
    InputReadKeyboardState();
    EXPECT_FALSE(Input().GetKey(115));
    ResetInput();
}
} // namespace
