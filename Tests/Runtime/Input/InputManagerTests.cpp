/*
 * Checks the input manager from raw key, mouse and joystick state up to named axes and buttons,
 * and the loading and saving of its axes. Setters record device state, ProcessInput turns it into
 * axis values, and InputEndFrame drops what belongs to one frame only. Several axes may share a
 * name, so list order matters in queries. The second half writes axes through stand-alone structs
 * that mimic stored data, then reads them back into new managers.
 */
#include "Tests/Runtime/Input/InputManagerTestFixture.h"

#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <cmath>

namespace
{
TEST_F(InputManagerTest, KeyNamesAreExactBothWays)
{
    struct Case
    {
        int code;         // engine key code
        const char* name; // its name, "" for none
    };
    // The numbered names follow from a base code: "world n" is 160 + n, "mouse n" is 323 + n.
    // Joystick buttons come in blocks of 20 from 330, the first block being any joystick: joystick
    // 11 button 19 is 330 + 11 * 20 + 19 = 569, the last code. The rows with "" are gaps or lie
    // past the end.
    const Case cases[] = {
        {8, "backspace"},
        {32, "space"},
        {37, ""},
        {42, "*"},
        {48, "0"},
        {65, ""},
        {97, "a"},
        {127, "delete"},
        {160, "world 0"},
        {255, "world 95"},
        {256, "[0]"},
        {270, "[+]"},
        {271, "enter"},
        {274, "down"},
        {281, "page down"},
        {296, "f15"},
        {297, ""},
        {300, "numlock"},
        {322, "undo"},
        {323, "mouse 0"},
        {329, "mouse 6"},
        {330, "joystick button 0"},
        {349, "joystick button 19"},
        {350, "joystick 1 button 0"},
        {569, "joystick 11 button 19"},
        {570, ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.name, KeyToString(c.code)) << c.code;
        if (c.name[0] != '\0')
        {
            EXPECT_EQ(c.code, StringToKey(c.name)) << c.name;
        }
    }
    // 0 means no key, and each name that is not in the table gives it. Joystick 12 would need code
    // 589, beyond the last one.
    EXPECT_EQ(0, StringToKey("%"));
    EXPECT_EQ(0, StringToKey("joystick 12 button 19"));
    EXPECT_EQ(0, StringToKey("Space")); // case matters
}

TEST_F(InputManagerTest, DefaultAxes)
{
    const InputManager::Axes& axes = Input().GetAxes();
    ASSERT_EQ(18u, axes.size());
    // The order is part of the contract: names repeat, with the keyboard and mouse rows ahead of
    // the joystick rows, and other tests here use the indices 6 and 10 directly.
    const char* const names[] = {"Horizontal", "Vertical", "Fire1",
                                 "Fire2",      "Fire3",    "Jump",
                                 "Mouse X",    "Mouse Y",  "Mouse ScrollWheel",
                                 "Horizontal", "Vertical", "Fire1",
                                 "Fire2",      "Fire3",    "Jump",
                                 "Submit",     "Submit",   "Cancel"};
    for (size_t i = 0; i < axes.size(); ++i)
        EXPECT_EQ(names[i], axes[i].m_Name) << i;
    EXPECT_EQ(StringToKey("right"), axes[0].positiveButton);
    EXPECT_EQ(StringToKey("a"), axes[0].altNegativeButton);
    EXPECT_EQ(StringToKey("mouse 0"), axes[2].altPositiveButton);
    EXPECT_EQ(1000.0f, axes[2].gravity);
    EXPECT_EQ(2, axes[8].axis);
    EXPECT_TRUE(axes[10].invert);
    EXPECT_EQ(0.19f, axes[10].dead);
    EXPECT_EQ(StringToKey("joystick button 1"), axes[17].altPositiveButton);

    // Both are put out of their default state first, so that the checks after Reset prove it
    // restores them.
    Input().GetAxes().clear();
    Input().m_CompositionString = "ko";
    Input().Reset();
    EXPECT_EQ(18u, Input().GetAxes().size());
    EXPECT_EQ("", Input().m_CompositionString);
}

TEST_F(InputManagerTest, HeldArrowDrivesHorizontalAndFallsBack)
{
    const int left = StringToKey("left");
    Input().SetKeyState(left, true);
    // Ten frames at 0.05 each give -0.5, while the raw value is at -1 at once. Ten more reach the
    // end of the range.
    Frame(10);
    EXPECT_NEAR(-0.5f, Input().GetAxis("Horizontal"), 1e-5f);
    EXPECT_EQ(-1.0f, Input().GetAxisRaw("Horizontal"));
    Frame(10);
    EXPECT_EQ(-1.0f, Input().GetAxis("Horizontal"));
    Input().SetKeyState(left, false);
    // The way back also takes 20 steps of 0.05. One frame more leaves room for rounding, since
    // exactly 0 is expected.
    Frame(21);
    EXPECT_EQ(0.0f, Input().GetAxis("Horizontal"));
}

TEST_F(InputManagerTest, PressAndReleaseWithinOneFrame)
{
    const int space = StringToKey("space");
    // Both changes arrive before the frame is processed. The press must not get lost, so down, up
    // and held are all true for this one frame, although the key is already released.
    Input().SetKeyState(space, true);
    Input().SetKeyState(space, false);
    Input().ProcessInput();
    EXPECT_TRUE(Input().GetButtonDown("Jump"));
    EXPECT_TRUE(Input().GetButtonUp("Jump"));
    EXPECT_TRUE(Input().GetButton("Jump"));
    EXPECT_TRUE(Input().GetAnyKeyThisFrame());
    Input().InputEndFrame();
    Input().ProcessInput();
    EXPECT_FALSE(Input().GetButtonDown("Jump"));
    EXPECT_FALSE(Input().GetButtonUp("Jump"));
    EXPECT_FALSE(Input().GetButton("Jump"));
    EXPECT_FALSE(Input().GetAnyKey());

    // A repeated down of a held key is no new press.
    Input().SetKeyState(space, true);
    // Ends the frame of the first press, which clears the down edge and keeps the key held. The
    // second down then finds the key already held and raises no edge.
    Input().InputEndFrame();
    Input().SetKeyState(space, true);
    EXPECT_FALSE(Input().GetButtonDown("Jump"));
    EXPECT_TRUE(Input().GetButton("Jump"));
}

TEST_F(InputManagerTest, OutsideKeyCodesSetNothing)
{
    // Codes 1 to 569 are accepted. 0 stands for no key, and the others lie outside the key bits,
    // so setting them must leave no key held.
    for (int code : {-1, 0, 570, 100000})
        Input().SetKeyState(code, true);
    EXPECT_FALSE(Input().GetAnyKey());
    EXPECT_FALSE(Input().GetKey(0));
    EXPECT_FALSE(Input().GetKey(570));
    Input().SetKeyState(569, true);
    EXPECT_TRUE(Input().GetKey(569));
    // One bit per key in 32-bit words: 569 is word 17, bit 25, as 17 * 32 + 25 = 569. Code outside
    // the manager relies on this layout.
    EXPECT_EQ(1u << (569 % 32), Input().GetKeysHeld().data()[569 / 32]); // the bindings read the words
}

TEST_F(InputManagerTest, JoystickAxisDeadZoneAndInversion)
{
    struct Case
    {
        float input;      // joystick 1, axis 0 and 1
        float horizontal; // "Horizontal"
        float vertical;   // the inverted "Vertical"
    };
    // The range outside the dead zone of 0.19 is stretched to 0..1: (0.595 - 0.19) / (1 - 0.19) =
    // 0.405 / 0.81 = 0.5. An input of exactly 0.19 still gives 0, and 1.2 is cut to 1.
    for (const Case& c : {Case{0.1f, 0, 0}, Case{0.19f, 0, 0}, Case{0.595f, 0.5f, -0.5f}, Case{1.0f, 1, -1},
                          Case{1.2f, 1, -1}, Case{-0.595f, -0.5f, 0.5f}})
    {
        Input().SetJoystickPosition(1, 0, c.input);
        Input().SetJoystickPosition(1, 1, c.input);
        Frame();
        EXPECT_NEAR(c.horizontal, Input().GetAxis("Horizontal"), 1e-6f) << c.input;
        EXPECT_NEAR(c.vertical, Input().GetAxis("Vertical"), 1e-6f) << c.input;
    }
    Input().SetJoystickPosition(1, 1, 0.595f);
    Frame();
    // Axis 10 is the joystick row of "Vertical". Its raw value is inverted but has no dead zone
    // applied, hence -0.595 and not -0.5.
    EXPECT_NEAR(-0.595f, Input().GetAxes()[10].rawValue, 1e-6f);

    // The any-joystick row keeps the strongest value, the lower joystick on a tie.
    Input().SetJoystickPosition(2, 0, -0.7f);
    Input().SetJoystickPosition(3, 0, 0.7f);
    Input().SetJoystickPosition(1, 0, 0.2f);
    // Row 0 is filled from the single joysticks during processing, so it is current only after
    // this call. Joysticks 2 and 3 tie at 0.7 and beat the 0.2 of joystick 1; the sign of joystick
    // 2 is kept.
    Input().ProcessInput();
    EXPECT_EQ(-0.7f, Input().GetJoystickPosition(0, 0));
    EXPECT_EQ(0.0f, Input().GetJoystickPosition(12, 0));
    // Joystick 12 and axis 20 are outside the table: a write there is dropped and a read gives 0.
    Input().SetJoystickPosition(0, 20, 1.0f);
    EXPECT_EQ(0.0f, Input().GetJoystickPosition(0, 20));
}

TEST_F(InputManagerTest, StrongestAxisOfOneNameWins)
{
    Input().SetKeyState(StringToKey("right"), true);
    Input().SetJoystickPosition(1, 0, -1.0f);
    // Enough frames for the key axis to climb to 1, so that it equals the joystick's -1 in
    // magnitude.
    Frame(30);
    EXPECT_EQ(1.0f, Input().GetAxis("Horizontal")); // equal magnitude: the keyboard axis comes first
    // Axis names are compared with case; an unknown name reads as 0 and is no error.
    EXPECT_EQ(0.0f, Input().GetAxis("horizontal"));
    EXPECT_TRUE(Input().HasAxisOrButton("Cancel"));
    EXPECT_FALSE(Input().HasAxisOrButton("Crouch"));
}

TEST_F(InputManagerTest, ButtonsOfMouseAxesCountOnlyAsHeld)
{
    // Index 6 is "Mouse X", which is given a key here so that a button query has something to
    // find.
    Input().GetAxes()[6].positiveButton = StringToKey("m");
    Input().SetKeyState(StringToKey("m"), true);
    EXPECT_TRUE(Input().GetButton("Mouse X"));
    EXPECT_FALSE(Input().GetButtonDown("Mouse X"));
}

TEST_F(InputManagerTest, ConfigureButtonPrefersOneJoystick)
{
    // Starts at -1, which is no key code, so a code found later must have been written by the
    // call.
    int code = -1;
    EXPECT_FALSE(Input().ConfigureButton(code));
    Input().SetKeyState(333, true);
    EXPECT_FALSE(Input().ConfigureButton(code)); // any-joystick buttons are never offered
    // 353 is 330 + 20 + 3, button 3 of joystick 1. The same button as 333, but bound to one
    // joystick, so it is offered even though 333 is held too.
    Input().SetKeyState(353, true);
    ASSERT_TRUE(Input().ConfigureButton(code));
    EXPECT_EQ(353, code);
    // 353 stays held, yet mouse button 1, code 324, is now the one reported.
    Input().SetKeyState(324, true);
    ASSERT_TRUE(Input().ConfigureButton(code));
    EXPECT_EQ(324, code);
}

TEST_F(InputManagerTest, EndOfFrameAndReset)
{
    Input().SetKeyState(97, true);
    Input().SetMouseDelta(3, 2.0f);
    Input().SetMousePosition(Vector2f(4, 5));
    Input().SetJoystickPosition(2, 3, 0.5f);
    Input().m_InputString = "a";
    // Splits the state in two: edges, mouse deltas and typed text end with the frame, while held
    // keys and joystick positions last until they are set again.
    Input().InputEndFrame();
    EXPECT_TRUE(Input().GetKey(97));
    EXPECT_FALSE(Input().GetKeyDown(97));
    EXPECT_EQ(0.0f, Input().GetMouseDelta()[3]);
    EXPECT_EQ("", Input().m_InputString);
    EXPECT_EQ(0.5f, Input().GetJoystickPosition(2, 3));

    Input().SetKeyState(StringToKey("up"), true);
    Frame(5);
    // Acts as a reset of the input state: held keys, smoothed axis values and joystick positions
    // go back to 0. The mouse position is kept, as the last check shows.
    Input().CheckConsistency();
    EXPECT_FALSE(Input().GetAnyKey());
    EXPECT_EQ(0.0f, Input().GetAxis("Vertical"));
    EXPECT_EQ(0.0f, Input().GetJoystickPosition(2, 3));
    EXPECT_EQ(4.0f, Input().GetMousePosition().x);
}

TEST_F(InputManagerTest, TextInputFlags)
{
    // Carriage return (13) and 3 both become line feed (10), and delete (127) becomes backspace
    // (8). Other control characters, such as tab (9), pass unchanged.
    EXPECT_EQ(10, NormalizeInputCharacter(13));
    EXPECT_EQ(10, NormalizeInputCharacter(3));
    EXPECT_EQ(8, NormalizeInputCharacter(127));
    EXPECT_EQ(9, NormalizeInputCharacter(9));

    // In the starting mode a focused text field enables composition. Mode 2 turns it off even
    // then, and mode 1 turns it on even without a text field.
    Input().SetTextFieldInput(true);
    EXPECT_TRUE(Input().GetEnableIMEComposition());
    Input().m_IMECompositionMode = 2;
    EXPECT_FALSE(Input().GetEnableIMEComposition());
    Input().m_IMECompositionMode = 1;
    Input().SetTextFieldInput(false);
    EXPECT_TRUE(Input().GetEnableIMEComposition());

    Input().m_EatKeyPressOnTextFieldFocus = false;
    EXPECT_FALSE(Input().GetEatKeyPressOnTextFieldFocus());
    // A modal window makes the result true although the setting is false. The hook is a global
    // that outlives the test's manager, so it is set back to null at the end.
    g_GUIHasModalWindow = []() { return true; };
    EXPECT_TRUE(Input().GetEatKeyPressOnTextFieldFocus());
    g_GUIHasModalWindow = nullptr;
}

TEST_F(InputManagerTest, QuitRequest)
{
    EXPECT_FALSE(Input().m_ShouldQuit);
    // The call takes no manager and acts on the one in the context slot, which is why the flag
    // shows up on the fixture's manager. Quitting is only a request that can be withdrawn.
    Application_CUSTOM_Quit();
    EXPECT_TRUE(GetInputManager().m_ShouldQuit);
    Application_CUSTOM_CancelQuit();
    EXPECT_FALSE(Input().m_ShouldQuit);
    EXPECT_EQ(m_Input, GetInputManagerPtr());
}

// The stored input settings as the project's files hold them, by version.
struct StoredAxis
{
    std::string name, descriptive, negativeDescriptive;
    std::string negative, positive, altNegative, altPositive;
    float gravity = 0, dead = 0, sensitivity = 0;
    bool snap = false, invert = false;
    int type = 0, axis = 0, joyNum = 0;

    static const char* GetTypeString() { return "InputAxis"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(descriptive, "descriptiveName");
        transfer.Transfer(negativeDescriptive, "descriptiveNegativeName");
        transfer.Transfer(negative, "negativeButton");
        transfer.Transfer(positive, "positiveButton");
        transfer.Transfer(altNegative, "altNegativeButton");
        transfer.Transfer(altPositive, "altPositiveButton");
        transfer.Transfer(gravity, "gravity");
        transfer.Transfer(dead, "dead");
        transfer.Transfer(sensitivity, "sensitivity");
        transfer.Transfer(snap, "snap");
        transfer.Transfer(invert, "invert");
        // The two bools take one byte each, so padding is needed before the next 4-byte integer.
        transfer.Align();
        transfer.Transfer(type, "type");
        transfer.Transfer(axis, "axis");
        transfer.Transfer(joyNum, "joyNum");
    }
};

// The version is a member so that one set of axes can be written as old or as current data.
struct StoredSettings
{
    int version;
    std::vector<StoredAxis> axes;
    static const char* GetTypeString() { return "InputManager"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(axes, "m_Axes");
    }
};

// An axis whose stored form leaves out its alternative buttons.
struct ShortAxis
{
    std::string name, positive;
    static const char* GetTypeString() { return "InputAxis"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(positive, "positiveButton");
    }
};
// Wraps the short axes under the same type and field names as the full settings, so the checked
// reader can match them by name.
struct ShortSettings
{
    std::vector<ShortAxis> axes;
    static const char* GetTypeString() { return "InputManager"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(axes, "m_Axes");
    }
};

// Writes the struct and describes it with its own type tree, so the manager is read through the
// checked path, which matches fields by name and version. Returns whether that read succeeded.
template <class Stored> bool LoadSafe(InputManager& manager, Stored& stored)
{
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(stored);
    TypeTree tree;
    BuildTypeTree(stored, tree);
    return ReadSafe(manager, tree, bytes.data(), bytes.size());
}

// Adds one set of axes and its expected values, shared by the transfer tests. A field added to the
// stored axis belongs in both methods, or its loss would go unnoticed.
class InputSettingsTest : public InputManagerTest
{
  protected:
    // Axes that differ from the defaults in every stored field.
    void MakeCustomAxes()
    {
        InputManager::Axes& axes = Input().GetAxes();
        axes.resize(2);
        axes[0] = InputAxis("Throttle");
        axes[0].descriptiveName = "Faster";
        axes[0].descriptiveNegativeName = "Slower";
        axes[0].MakeAnalogKey(StringToKey("page up"), StringToKey("page down"),
                              StringToKey("joystick 3 button 7"), StringToKey("[-]"));
        // Set after the preset, which leaves the dead zone alone, to get a value that no preset
        // gives.
        axes[0].dead = 0.25f;
        axes[0].invert = true;
        axes[0].joyNum = 3;
        axes[1] = InputAxis("Look");
        axes[1].MakeJoystick(17);
        axes[1].joyNum = 11;
    }
    void ExpectCustomAxes(const InputManager::Axes& axes)
    {
        ASSERT_EQ(2u, axes.size());
        EXPECT_EQ("Throttle", axes[0].m_Name);
        EXPECT_EQ("Faster", axes[0].descriptiveName);
        EXPECT_EQ("Slower", axes[0].descriptiveNegativeName);
        EXPECT_EQ(280, axes[0].positiveButton);
        EXPECT_EQ(281, axes[0].negativeButton);
        // Base 330, three blocks of 20 for joystick 3, then button 7: code 397. The code went out
        // as a name and was turned back into a code on reading.
        EXPECT_EQ(330 + 60 + 7, axes[0].altPositiveButton);
        EXPECT_EQ(269, axes[0].altNegativeButton);
        EXPECT_EQ(3.0f, axes[0].gravity);
        EXPECT_EQ(0.25f, axes[0].dead);
        EXPECT_EQ(3.0f, axes[0].sensitivity);
        EXPECT_TRUE(axes[0].snap);
        EXPECT_TRUE(axes[0].invert);
        EXPECT_EQ(3, axes[0].joyNum);
        EXPECT_EQ(InputAxis::kAxisJoystick, axes[1].type);
        EXPECT_EQ(17, axes[1].axis);
        EXPECT_EQ(11, axes[1].joyNum);
        EXPECT_EQ(0.19f, axes[1].dead);
    }
    // Makes a further manager with the default axes and does not put it in the context slot, so
    // Input() still returns the fixture's own.
    InputManager& Fresh()
    {
        return *static_cast<InputManager*>(ProduceNew(InputManager::GetClassIDStatic()));
    }
};

TEST_F(InputSettingsTest, AxesRoundTripThroughEveryTransfer)
{
    MakeCustomAxes();
    {
        InputManager& copy = Fresh();
        const dynamic_array<UInt8> bytes = WriteStreamed<false>(Input());
        EXPECT_FALSE(ReadStreamed<false>(copy, bytes).failed);
        ExpectCustomAxes(copy.GetAxes());
    }
    {
        // Byte-swapped data, as the settings of the other byte order hold it.
        StoredSettings swapped{2, {}};
        ReadStreamed<false>(swapped, WriteStreamed<false>(Input()));
        InputManager& copy = Fresh();
        EXPECT_FALSE(ReadStreamed<true>(copy, WriteStreamed<true>(swapped)).failed);
        ExpectCustomAxes(copy.GetAxes());
    }
    {
        InputManager& copy = Fresh();
        TypeTree tree;
        BuildTypeTree(Input(), tree);
        // Same bytes as in the first block, but read by comparing the tree with the fields of the
        // target.
        const dynamic_array<UInt8> bytes = WriteStreamed<false>(Input());
        EXPECT_TRUE(ReadSafe(copy, tree, bytes.data(), bytes.size()));
        ExpectCustomAxes(copy.GetAxes());
    }
}

TEST_F(InputSettingsTest, StoredLayout)
{
    MakeCustomAxes();
    TypeTree tree;
    BuildTypeTree(Input(), tree);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("InputManager", root.Type());
    EXPECT_EQ(2, root.GetNode().m_Version);
    const TypeTreeIterator axes = root.Children();
    EXPECT_STREQ("m_Axes", axes.Name());
    EXPECT_EQ(0x800, axes.GetNode().m_MetaFlag & 0x800);
    const TypeTreeIterator element = axes.Children().Children().Next(); // Array: size, then data
    EXPECT_STREQ("InputAxis", element.Type());
    EXPECT_EQ(3, element.GetNode().m_Version);
    std::vector<std::string> names;
    for (TypeTreeIterator field = element.Children(); !field.IsNull(); field = field.Next())
        names.push_back(field.Name());
    // The order is compared as well as the names, since the plain streamed reader depends on it.
    EXPECT_EQ(
        (std::vector<std::string>{"m_Name", "descriptiveName", "descriptiveNegativeName", "negativeButton",
                                  "positiveButton", "altNegativeButton", "altPositiveButton", "gravity",
                                  "dead", "sensitivity", "snap", "invert", "type", "axis", "joyNum"}),
        names);

    // A button is its key name: the string's length, its bytes, padding to 4.
    Input().GetAxes().resize(1);
    Input().GetAxes()[0] = InputAxis("");
    Input().GetAxes()[0].positiveButton = StringToKey("up");
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(Input());
    // The axis count 1 comes first, then four string lengths of 0: the three names and the
    // negative button. That puts the positive button at byte 20: length 2, the letters "up" and
    // two bytes of padding.
    const UInt8 expectedStart[] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   0,   0, 0,
                                   0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 'u', 'p', 0, 0};
    ASSERT_GE(bytes.size(), sizeof(expectedStart));
    EXPECT_EQ(0, memcmp(expectedStart, bytes.data(), sizeof(expectedStart)));
}

TEST_F(InputSettingsTest, VersionOneGetsTheGUIAxes)
{
    // Version 1 data lacks the axes for GUI navigation, so loading it appends two "Submit" and one
    // "Cancel": 1 stored + 3 added = 4. The stored axis stays in front.
    StoredSettings stored{1, {StoredAxis{"Steer", "", "", "left", "right", "", "", 3, 0.001f, 3}}};
    InputManager& manager = Fresh();
    ASSERT_TRUE(LoadSafe(manager, stored));
    const InputManager::Axes& axes = manager.GetAxes();
    ASSERT_EQ(4u, axes.size());
    EXPECT_EQ("Steer", axes[0].m_Name);
    EXPECT_EQ(276, axes[0].negativeButton);
    EXPECT_EQ("Submit", axes[1].m_Name);
    EXPECT_EQ(StringToKey("return"), axes[1].positiveButton);
    EXPECT_EQ("Submit", axes[2].m_Name);
    EXPECT_EQ(StringToKey("space"), axes[2].altPositiveButton);
    EXPECT_EQ("Cancel", axes[3].m_Name);

    // The same axis marked as version 2 must come back alone. Adding the three here would bring
    // them back each time a user had removed them.
    stored.version = 2;
    InputManager& current = Fresh();
    ASSERT_TRUE(LoadSafe(current, stored));
    EXPECT_EQ(1u, current.GetAxes().size());
}

TEST_F(InputSettingsTest, UnknownAndAbsentButtons)
{
    // The three names are unknown: one is made up, one differs in case, and mouse buttons end at
    // 6. Each one gives code 0 and the load still succeeds, so a bad name costs a binding and not
    // the whole file.
    StoredSettings stored{2, {StoredAxis{"Odd", "", "", "no such key", "Space", "", "mouse 9"}}};
    InputManager& manager = Fresh();
    ASSERT_TRUE(LoadSafe(manager, stored));
    ASSERT_EQ(1u, manager.GetAxes().size());
    EXPECT_EQ(0, manager.GetAxes()[0].negativeButton);
    EXPECT_EQ(0, manager.GetAxes()[0].positiveButton);
    EXPECT_EQ(0, manager.GetAxes()[0].altPositiveButton);

    // The checked reader converts only the buttons the data holds; the others keep their codes.
    ShortSettings partial{{ShortAxis{"Horizontal", "x"}}};
    InputManager& other = Fresh();
    ASSERT_TRUE(LoadSafe(other, partial));
    ASSERT_EQ(1u, other.GetAxes().size());
    EXPECT_EQ(120, other.GetAxes()[0].positiveButton);
    EXPECT_EQ(StringToKey("left"), other.GetAxes()[0].negativeButton);
    EXPECT_EQ(StringToKey("d"), other.GetAxes()[0].altPositiveButton);
}

TEST_F(InputSettingsTest, CorruptCountsFailTheReadCleanly)
{
    MakeCustomAxes();
    dynamic_array<UInt8> bytes = WriteStreamed<false>(Input());
    // The first four bytes are the axis count, lowest byte first, so this makes it 0x7fffffff, the
    // largest positive 32-bit value. The read has to report failure and not try to make that many
    // axes.
    bytes[0] = 0xff; // an axis count far beyond the data
    bytes[1] = 0xff;
    bytes[2] = 0xff;
    bytes[3] = 0x7f;
    InputManager& copy = Fresh();
    EXPECT_TRUE(ReadStreamed<false>(copy, bytes).failed);
    TypeTree tree;
    BuildTypeTree(Input(), tree);
    // The type tree is valid here and only the data is wrong, so the checked reader has to notice
    // the count by itself.
    InputManager& checked = Fresh();
    EXPECT_FALSE(ReadSafe(checked, tree, bytes.data(), bytes.size()));

    const dynamic_array<UInt8> whole = WriteStreamed<false>(Input());
    InputManager& truncated = Fresh();
    // The count is right this time, but the data ends 5 bytes early, inside the last axis. The
    // failure therefore comes late, after most fields were read.
    EXPECT_TRUE(ReadStreamed<false>(truncated, whole, whole.size() - 5).failed);
    EXPECT_TRUE(LoggedErrorContaining("Position out of bounds"));
}
} // namespace
