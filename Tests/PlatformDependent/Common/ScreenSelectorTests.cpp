/*
 * Drives the screen selector dialog and the key capture window in two ways and checks what they
 * store, show and return. The first fixture replaces loading, the modal run and process exit with
 * static functions that record calls and run a script in place of the user. The second builds on
 * it but puts the X back end on a private server and sends events from a second connection. Both
 * work in a temporary HOME, so saved preferences stay apart from the user's. The hooks share
 * static state, which SetUp resets for each test.
 */
#include "PlatformDependent/Common/ScreenSelector.h"

#include "PlatformDependent/Common/GetInput.h"
#include "PlatformDependent/Common/PlayerPrefs.h"
#include "PlatformDependent/Linux/AppKit/XBackEnd.h"
#include "PlatformDependent/Linux/CoreGraphics/DisplayServices.h"
#include "PlatformDependent/Linux/UserDefaults/UserDefaults.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/Input/InputAxis.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Utilities/Argv.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/PlatformDependent/Linux/AppKit/XvfbServer.h"
#include "Tests/Runtime/Input/InputManagerTestFixture.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
// After gtest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace
{
// The dialog driven through its outlets on the null back end: the scripted interface file
// records what it was asked and runs a script in place of the user.
class ScreenSelectorTest : public InputManagerTest
{
  protected:
    void RecordExtraClasses() override
    {
        g_RegisterClassPlayerSettings = RegisterClass_PlayerSettingsCallbacks;
    }
    void SetUp() override
    {
        // The base fixture goes first, as the rest builds on its input manager; TearDown undoes
        // things in the opposite order and ends with the base.
        InputManagerTest::SetUp();
        m_Home = MakeTemporaryFolder("orvex-selector");
        ASSERT_FALSE(m_Home.empty());
        const char* home = getenv("HOME");
        // Copied into a string at once, because the setenv below may invalidate the pointer getenv
        // returned.
        m_OldHome = home ? home : "";
        setenv("HOME", m_Home.c_str(), 1);
        // Comes after HOME is changed, and in TearDown before it is restored, so both resets run
        // under the temporary home.
        UserDefaults::Standard().Reset();
        // Static members outlive a test object, so counters, scripts and recorded exits from the
        // previous test must be cleared here.
        s_Shown = 0;
        s_Loadable = true;
        s_Script = nullptr;
        s_Step = nullptr;
        s_Steps = 0;
        s_Exits.clear();
        SetNibLoader(NibLoader{Load, RunModal, Step});
        SetScreenSelectorExitFunction(RecordExit);
        // Fixes the Option key as not held, so the real keyboard has no say in whether the dialog
        // is shown.
        SetOptionKeyHeldForTesting(false);
        // Captures read keys through the US key table and the key map, as other tests may leave them.
        InitCocoaScancodeToSDL();
        for (int virtualKey = 0; virtualKey < 128; ++virtualKey)
            SetKeyMapBit(virtualKey, false);
        ScreenSelectorSettings settings;
        settings.productName = "Game";
        // Six levels, so valid quality tags run from 0 to 5; the clamping test depends on this
        // count.
        settings.qualityLevelNames = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
        SetScreenSelectorSettings(settings);
        const char* argv[] = {"player"};
        SetupArgv(1, argv);
    }
    void TearDown() override
    {
        // The hooks are taken out while the fixture is still whole, so no later test runs this
        // one's scripts.
        SetNibLoader(NibLoader{nullptr, nullptr, nullptr});
        SetScreenSelectorExitFunction(nullptr);
        UserDefaults::Standard().Reset();
        setenv("HOME", m_OldHome.c_str(), 1);
        RemoveTemporaryFolder(m_Home);
        InputManagerTest::TearDown();
    }

    static bool Load(const std::string& name, NSNibOwner*)
    {
        // Accepts a single name; setting s_Loadable to false refuses that one too, which plays a
        // missing interface file.
        return s_Loadable && name == "ScreenSelector.nib";
    }
    static void RunModal(NSNibOwner* owner, const std::string& title)
    {
        // Counts the dialog as shown even without a script; the run then returns at once, as if
        // nobody had touched a control.
        ++s_Shown;
        s_Title = title;
        // The cast holds only for a ScreenSelector owner; the capture window goes through Step
        // instead, with its own cast.
        if (s_Script)
            s_Script(*static_cast<ScreenSelector*>(owner));
    }
    // Returns instead of ending the process, so code after an exit request keeps running and
    // several requests can be recorded in one test.
    static void RecordExit(int code) { s_Exits.push_back(code); }
    // A modal step of the capture window: the user's hand, scripted.
    static void Step(NSNibOwner* owner)
    {
        // Raised before the script runs, so the script sees 1 on its first step.
        ++s_Steps;
        if (s_Step)
            s_Step(*static_cast<KeyConfig*>(owner), s_Steps);
    }
    // The hooks are plain function pointers without a fixture object, so what they read and write
    // has to be static.
    static inline int s_Steps = 0;
    static inline void (*s_Step)(KeyConfig&, int) = nullptr;

    static inline int s_Shown = 0;
    static inline bool s_Loadable = true;
    static inline std::string s_Title;
    static inline void (*s_Script)(ScreenSelector&) = nullptr;
    static inline std::vector<int> s_Exits;
    std::string m_Home, m_OldHome;
};

TEST_F(ScreenSelectorTest, DecisionOverSettingOptionKeyAndCommandLine)
{
    struct Case
    {
        int dialogSetting; // "displayResolutionDialog"
        bool optionHeld;
        bool showOption; // "-show-screen-selector" on the command line
        bool shown;
    };
    // Setting 0 hides the dialog whatever else is asked, 1 shows it, and 2 shows it only on
    // request, by the Option key or the command line. So {2, false, true, true} is shown for the
    // command line option alone.
    const Case cases[] = {
        {0, false, false, false}, {0, true, true, false}, {1, false, false, true}, {1, true, false, true},
        {2, false, false, false}, {2, true, false, true}, {2, false, true, true},  {2, true, true, true},
    };
    for (const Case& c : cases)
    {
        // An Option box choice saved earlier would alter setting 1, as the second half of this
        // test shows, so each case starts from an empty store.
        UserDefaults::Standard().Reset();
        GetScreenSelectorSettings().displayResolutionDialog = c.dialogSetting;
        SetOptionKeyHeldForTesting(c.optionHeld);
        const char* argv[] = {"player", "-show-screen-selector"};
        // A count of 1 hides the second entry, so one array serves both kinds of case.
        SetupArgv(c.showOption ? 2 : 1, argv);
        s_Shown = 0;
        EXPECT_TRUE(DisplayScreenSelectorIfNecessary());
        EXPECT_EQ(s_Shown, c.shown ? 1 : 0) << c.dialogSetting << c.optionHeld << c.showOption;
    }
    EXPECT_EQ(s_Title, "Game Configuration");

    // Setting 1: after ticking the Option box, only with Option held.
    UserDefaults::Standard().Reset();
    GetScreenSelectorSettings().displayResolutionDialog = 1;
    SetOptionKeyHeldForTesting(false);
    // Play saves the ticked box, and that stored value is what the next two calls go by.
    s_Script = [](ScreenSelector& selector)
    {
        selector.m_OptionKey.state = 1;
        selector.Play();
    };
    s_Shown = 0;
    DisplayScreenSelectorIfNecessary();
    s_Script = nullptr;
    DisplayScreenSelectorIfNecessary();
    // Still 1: the second call found the ticked box and no held key, so it did not open the
    // dialog.
    EXPECT_EQ(s_Shown, 1);
    SetOptionKeyHeldForTesting(true);
    DisplayScreenSelectorIfNecessary();
    EXPECT_EQ(s_Shown, 2);
}

TEST_F(ScreenSelectorTest, LoadedPlayerSettingsGiveTitleDefaultsAndTheDecision)
{
    // These settings take the place of the ones given in SetUp once they are set as the manager
    // below, without a call to SetScreenSelectorSettings.
    PlayerSettings* player = static_cast<PlayerSettings*>(ProduceNew(PlayerSettings::GetClassIDStatic()));
    player->productName = "Rocket";
    player->defaultScreenWidth = 800;
    player->defaultScreenHeight = 600;
    player->defaultIsFullScreen = false;
    player->displayResolutionDialog = 0;
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, player);
    EXPECT_TRUE(DisplayScreenSelectorIfNecessary());
    EXPECT_EQ(s_Shown, 0);
    // The defaults reach the store although setting 0 kept the dialog closed, so start-up finds a
    // resolution either way.
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width"), 800);
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Height"), 600);
    // The fallback of -1 tells a stored 0 from a missing key; with a fallback of 0 this check
    // would pass even if nothing had been written.
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode", -1), 0);

    player->displayResolutionDialog = 1;
    DisplayScreenSelectorIfNecessary();
    EXPECT_EQ(s_Shown, 1);
    EXPECT_EQ(s_Title, "Rocket Configuration");
    // The quality levels are not the player settings': start-up's stay.
    EXPECT_EQ(GetScreenSelectorSettings().qualityLevelNames.size(), 6u);
}

TEST_F(ScreenSelectorTest, MissingInterfaceFileLeavesStartUpGoing)
{
    s_Loadable = false;
    testing::internal::CaptureStderr();
    // True lets start-up go on: a dialog that cannot load is reported on stderr but is neither
    // counted as shown nor treated as a request to quit.
    EXPECT_TRUE(DisplayScreenSelectorIfNecessary());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Couldn't load Screen selector nib!"),
              std::string::npos);
    EXPECT_EQ(s_Shown, 0);
    EXPECT_TRUE(s_Exits.empty());
}

TEST_F(ScreenSelectorTest, StoredQualityIsClampedToTheLevels)
{
    struct Case
    {
        int stored;
        int selected;
    };
    // With tags 0 to 5, a stored 9 becomes 5, -1 becomes 0, and 3 is kept.
    const Case cases[] = {{9, 5}, {-1, 0}, {3, 3}};
    for (const Case& c : cases)
    {
        UserDefaults::Standard().SetObject("OrvexGraphicsQuality", UserDefaultsValue::Int(c.stored));
        ScreenSelector selector;
        // Called by hand because no interface file is loaded here; it fills the quality cells from
        // the settings and selects the stored level.
        selector.awakeFromNib();
        EXPECT_EQ(selector.m_GraphicsQuality.cells.size(), 6u);
        EXPECT_EQ(selector.m_GraphicsQuality.selectedTag(), c.selected) << c.stored;
        EXPECT_EQ(selector.m_GraphicsQuality.cells[5].title, "Fantastic");
    }
}

TEST_F(ScreenSelectorTest, SaveStoresItsKeysAndKeepsTheResolutionWithoutASelection)
{
    ScreenSelector selector;
    selector.awakeFromNib();
    // Set after awakeFromNib so that the rows are known whatever modes the machine has; row 1 is
    // 800 x 600.
    selector.m_ResolutionList = {{640, 480, 60}, {800, 600, 60}};
    selector.m_ScreenResolution.selectedRow = 1;
    selector.m_Windowed.state = 1;
    selector.m_GraphicsQuality.selectCellWithTag(2);
    selector.m_OptionKey.state = 1;
    selector.Play();
    EXPECT_TRUE(selector.m_PlayPressed);
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width"), 800);
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Height"), 600);
    // The box says windowed but the key stores fullscreen, so the value is inverted: a ticked box
    // gives 0, and the cleared box further down gives 1.
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode", -1), 0);
    UserDefaultsValue value;
    ASSERT_TRUE(UserDefaults::Standard().ObjectForKey("OrvexGraphicsQuality", value));
    EXPECT_EQ(value.intValue, 2);
    ASSERT_TRUE(UserDefaults::Standard().ObjectForKey("Screenmanager Press alt to display", value));
    EXPECT_EQ(value.intValue, 1);
    EXPECT_EQ(selector.objectValue(selector.m_ScreenResolution, false, false, 1), "800 x 600");

    // Row -1 means no selection: Save leaves the stored 800 x 600 alone but still writes the other
    // keys, as the changed fullscreen value shows.
    selector.m_ScreenResolution.selectedRow = -1;
    selector.m_Windowed.state = 0;
    selector.Save();
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width"), 800);
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode"), 1);

    // Quitting, saving and quitting, and closing without Play end the process with 1.
    ScreenSelector closing;
    // Play was never pressed on this dialog, so closing it counts as quitting. All three calls can
    // follow each other because the exit function only records.
    closing.windowWillClose();
    closing.Quit();
    closing.SaveAndQuit();
    EXPECT_EQ(s_Exits, (std::vector<int>{1, 1, 1}));
    selector.windowWillClose(); // after Play: nothing
    EXPECT_EQ(s_Exits.size(), 3u);
}

TEST_F(ScreenSelectorTest, InputRowsAndStoredBindings)
{
    // A reference to the manager's own list, so the axes assigned below are what the row functions
    // and the loading of bindings work on.
    InputManager::Axes& axes = Input().GetAxes();
    axes.clear();
    InputAxis horizontal("Horizontal");
    horizontal.type = InputAxis::kAxisButton;
    horizontal.MakeAnalogKey(StringToKey("right"), StringToKey("left"), StringToKey("d"), StringToKey("a"));
    InputAxis mouse("Mouse X");
    mouse.type = InputAxis::kAxisMouse;
    InputAxis fire("Fire1");
    fire.type = InputAxis::kAxisButton;
    fire.MakeButton(StringToKey("left ctrl"), 0);
    // Without a negative button Fire1 takes one row instead of two.
    fire.negativeButton = 0;
    InputAxis stick("Stick");
    stick.type = InputAxis::kAxisJoystick;
    axes = {horizontal, mouse, fire, stick};

    ScreenSelector selector;
    // Two rows for the axis with a negative button, none for the mouse axis.
    EXPECT_EQ(selector.numberOfRowsInTableView(selector.m_Input), 4);
    bool negative = false;
    EXPECT_EQ(GetRowAxis(1, &negative), &axes[0]);
    EXPECT_TRUE(negative);
    EXPECT_EQ(GetRowAxis(2, &negative), &axes[2]);
    EXPECT_EQ(GetRowAxis(4, &negative), nullptr);
    // A row past the end gives a text rather than a failure.
    EXPECT_EQ(selector.objectValue(selector.m_Input, false, false, 9), "null");

    // Names that name no key and non-numbers keep the defaults; the prefixes are exact.
    PlayerPrefs::SetString("__Input Key PosHorizontal", "up");
    PlayerPrefs::SetString("__Input Key NegHorizontal", "no such key");
    PlayerPrefs::SetString("__Input Key Alt NegHorizontal", "z");
    PlayerPrefs::SetString("__Input Joystick Number Stick", "3");
    PlayerPrefs::SetString("__Input Joystick Axis Stick", "x7");
    // Taken before loading, since "x7" is no number and must leave the axis as it was.
    const int stickAxis = axes[3].axis;
    LoadUserConfiguredInput();
    EXPECT_EQ(axes[0].positiveButton, StringToKey("up"));
    EXPECT_EQ(axes[0].negativeButton, StringToKey("left"));
    EXPECT_EQ(axes[0].altPositiveButton, StringToKey("d"));
    EXPECT_EQ(axes[0].altNegativeButton, StringToKey("z"));
    EXPECT_EQ(axes[3].joyNum, 3);
    EXPECT_EQ(axes[3].axis, stickAxis);
}

TEST_F(ScreenSelectorTest, CaptureWaitsForReleaseThenTakesTheNextKeyAndStoresIt)
{
    InputManager::Axes& axes = Input().GetAxes();
    axes.clear();
    InputAxis jump("Jump");
    jump.type = InputAxis::kAxisButton;
    jump.MakeButton(StringToKey("space"), 0);
    axes = {jump};
    // Return (which opened the capture) is held for three steps, then "q" is pressed; keys reach
    // the polls through the key map (virtual keys 36 and 12).
    SetKeyMapBit(36, true);
    // Without captures, so that it converts to the plain function pointer s_Step. Return goes up
    // on step 3 and "q" goes down on step 6, which leaves steps between them with no key held.
    s_Step = [](KeyConfig& config, int step)
    {
        EXPECT_EQ(config.m_KeyLabel, "Press the button or key for \"Jump\"");
        if (step == 3)
            SetKeyMapBit(36, false);
        if (step == 6)
            SetKeyMapBit(12, true);
    };
    // Row 0 with true is the alternate positive button of Jump. The result is false even though a
    // key was taken, so success is read from the axis and the store.
    EXPECT_FALSE(InputListShouldEditTableColumn(true, 0));
    EXPECT_EQ(axes[0].altPositiveButton, StringToKey("q"));
    EXPECT_EQ(axes[0].positiveButton, StringToKey("space"));
    EXPECT_EQ(PlayerPrefs::GetString("__Input Key Alt PosJump"), "q");
    // The untouched main key is stored along with the new one.
    EXPECT_EQ(PlayerPrefs::GetString("__Input Key PosJump"), "space");
    // The key map is shared by the whole process, so the key is released again here.
    SetKeyMapBit(12, false);
}

TEST_F(ScreenSelectorTest, JoystickCaptureTakesAxesFromJoystickOneAndStopsOnEscape)
{
    // Joystick 0 (any joystick) moving is ignored; joystick 2's axis 4 moving by 0.5 is taken.
    s_Step = [](KeyConfig&, int step)
    {
        // Full deflection on every step, so a capture that did count joystick 0 would finish
        // before step 4 and report the wrong one.
        GetInputManager().SetJoystickPosition(0, 1, 1.0f);
        if (step == 4)
            GetInputManager().SetJoystickPosition(2, 4, 0.5f);
    };
    int joystick = 0, axis = 0;
    EXPECT_TRUE(GetConfigureJoyAxis("Stick", &joystick, &axis));
    EXPECT_EQ(joystick, 2);
    EXPECT_EQ(axis, 4);

    s_Step = [](KeyConfig&, int step)
    {
        // Joystick 3 does count as a source, but 0.2 is too small a movement, so the capture runs
        // on until escape goes down on step 9 and it returns false.
        GetInputManager().SetJoystickPosition(3, 0, 0.2f); // below the threshold
        if (step > 8)
            SetKeyMapBit(53, true); // escape
    };
    EXPECT_FALSE(GetConfigureJoyAxis("Stick", &joystick, &axis));
    SetKeyMapBit(53, false);
}

// The X window form on a private server; synthetic events from another connection reach the
// dialog as the user's would.
class XScreenSelectorTest : public ScreenSelectorTest
{
  protected:
    void SetUp() override
    {
        ScreenSelectorTest::SetUp();
        // The base SetUp has just installed the scripted hooks; null ones hand loading and the
        // modal run to the X back end. The exit recorder stays in place.
        SetNibLoader(NibLoader{nullptr, nullptr, nullptr, nullptr});
        ASSERT_FALSE(m_Server.Display().empty());
        // Order matters: the back end needs the server's display name, the application keeps to
        // the back end, and NSApp must be set before a window is loaded.
        m_BackEnd.reset(CreateXBackEnd(m_Server.Display().c_str()));
        ASSERT_TRUE(m_BackEnd);
        m_Application.reset(new NSApplication(*m_BackEnd));
        NSApp = m_Application.get();
        m_Display = XOpenDisplay(m_Server.Display().c_str());
        ASSERT_NE(m_Display, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when this connection may never
        // have been opened.
        if (m_Display)
            XCloseDisplay(m_Display);
        // NSApp is cleared before its object goes, and the application is destroyed before the
        // back end it was built on.
        NSApp = nullptr;
        m_Application.reset();
        m_BackEnd.reset();
        ScreenSelectorTest::TearDown();
    }

    void Send(Window window, long mask, XEvent& event)
    {
        // XSendEvent only queues the request on this connection; a test calls XSync afterwards so
        // that the server has handled it before the dialog runs.
        event.xany.window = window;
        XSendEvent(m_Display, window, False, mask, &event);
    }
    // The window manager's close button.
    void Close(Window window)
    {
        XEvent event = {};
        event.type = ClientMessage;
        event.xclient.format = 32;
        event.xclient.message_type = XInternAtom(m_Display, "WM_PROTOCOLS", False);
        event.xclient.data.l[0] = (long)XInternAtom(m_Display, "WM_DELETE_WINDOW", False);
        // With an empty mask the server gives the event to the client that created the window,
        // whatever events that client selected.
        Send(window, NoEventMask, event);
    }
    void Key(Window window, KeySym keysym)
    {
        XEvent event = {};
        event.xkey.display = m_Display;
        event.xkey.root = DefaultRootWindow(m_Display);
        // The keycode comes from the server's own keyboard mapping, so the dialog's lookup leads
        // back to the same keysym.
        event.xkey.keycode = XKeysymToKeycode(m_Display, keysym);
        event.xkey.same_screen = True;
        event.type = KeyPress;
        Send(window, KeyPressMask, event);
        event.type = KeyRelease;
        Send(window, KeyReleaseMask, event);
    }
    // A left click at the centre of a control's frame, or at an offset from its top left.
    void Click(Window window, const NSRect& frame, int dx = -1, int dy = -1)
    {
        XEvent event = {};
        event.xbutton.display = m_Display;
        event.xbutton.root = DefaultRootWindow(m_Display);
        event.xbutton.button = 1;
        event.xbutton.same_screen = True;
        // An offset of -1 means the centre, chosen separately for each direction; 0 is a real
        // offset, the frame's left or top edge.
        event.xbutton.x = (int)frame.origin.x + (dx >= 0 ? dx : (int)frame.width / 2);
        event.xbutton.y = (int)frame.origin.y + (dy >= 0 ? dy : (int)frame.height / 2);
        event.type = ButtonPress;
        Send(window, ButtonPressMask, event);
        event.type = ButtonRelease;
        // X reports the buttons as they were just before the event, so a release still shows
        // button 1 as down.
        event.xbutton.state = Button1Mask;
        Send(window, ButtonReleaseMask, event);
    }

    // Declared before the back end and the application, so it is destroyed after them and the
    // server outlives its clients.
    XvfbServer m_Server;
    std::unique_ptr<AppKitBackEnd> m_BackEnd;
    std::unique_ptr<NSApplication> m_Application;
    Display* m_Display = nullptr;
};

TEST_F(XScreenSelectorTest, ClicksAndKeysReachTheOutletsAndReturnPlays)
{
    ScreenSelector selector;
    ASSERT_TRUE(NSBundleLoadNibNamed("ScreenSelector.nib", &selector));
    selector.awakeFromNib();
    selector.m_ResolutionList = {{640, 480, 60}, {800, 600, 60}, {1024, 768, 60}};
    const Window window = NSNibWindowHandle(&selector);
    ASSERT_NE(window, 0u);
    // The cast picks the delegate base of the selector, so that the same kind of pointer is
    // compared.
    EXPECT_EQ(selector.m_ScreenResolution.delegate, static_cast<NSTableViewDelegate*>(&selector));
    EXPECT_GT(selector.m_Windowed.frame.width, 0.0);
    // Read before any event is handled, because the click toggles whatever state the stored
    // preferences gave.
    const int windowedBefore = selector.m_Windowed.state;

    // Toggle Windowed, pick the third quality level, choose the first resolution, move down twice
    // and press Return, which plays.
    Click(window, selector.m_Windowed.frame);
    // With rows 18 high, 2 * 18 + 9 = 45 is the middle of the third row, tag 2.
    Click(window, selector.m_GraphicsQuality.frame, 4, 2 * 18 + 9);
    // A y of 9 hits row 0; two Down keys then lead to row 2, 1024 x 768.
    Click(window, selector.m_ScreenResolution.frame, 20, 9);
    Key(window, XK_Down);
    Key(window, XK_Down);
    Key(window, XK_Return);
    // Ends the run should Return not play (an exit is recorded then).
    Close(window);
    // All events are sent before the modal run starts; this waits until the server has processed
    // them, and the run then takes them in order.
    XSync(m_Display, False);
    NSApplicationRunModal(&selector, "Game Configuration");

    EXPECT_TRUE(selector.m_PlayPressed);
    EXPECT_EQ(selector.m_Windowed.state, windowedBefore ? 0 : 1);
    EXPECT_EQ(selector.m_GraphicsQuality.selectedTag(), 2);
    EXPECT_EQ(selector.m_ScreenResolution.selectedRow, 2);
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width"), 1024);
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Height"), 768);
    // Toggling and inverting cancel out: a box that was 0 becomes 1, which stores fullscreen as 0,
    // the old state.
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode", -1), windowedBefore);
    UserDefaultsValue quality;
    ASSERT_TRUE(UserDefaults::Standard().ObjectForKey("OrvexGraphicsQuality", quality));
    EXPECT_EQ(quality.intValue, 2);
    // Empty because Return ended the run before the close message could be taken as quitting.
    EXPECT_TRUE(s_Exits.empty());

    NSNibCloseWindow(&selector);
    EXPECT_EQ(NSNibWindowHandle(&selector), 0u);
}

TEST_F(XScreenSelectorTest, SaveChoosesTheDisplayUnderTheDialog)
{
    ScreenSelector selector;
    ASSERT_TRUE(NSBundleLoadNibNamed("ScreenSelector.nib", &selector));
    selector.awakeFromNib();
    double x = 0, y = 0;
    ASSERT_TRUE(NSNibWindowScreenCenter(&selector, &x, &y));
    EXPECT_EQ(x, 320.0); // the centre of the server's 640 x 480 screen
    EXPECT_EQ(y, 240.0);

    // A display without a current mode holds no point: the display stays.
    CGVirtualDisplay none;
    none.hasCurrent = false;
    CGDisplaySetVirtual(none);
    SetDisplayID(0);
    selector.Save();
    EXPECT_EQ(GetDisplayID(), 0u);

    CGVirtualDisplay display;
    // A 640 x 480 display covers the centre at 320, 240, so Save now picks display 1.
    display.current = CGDisplayModeInfo{640, 480, 60, 32, true, kIO32BitDirectPixels, 1};
    CGDisplaySetVirtual(display);
    selector.Save();
    EXPECT_EQ(GetDisplayID(), 1u);
    // The virtual display and the chosen display are global and this fixture's TearDown does not
    // reset them, so both are put back here.
    CGDisplayClearVirtual();
    SetDisplayID(0);
    NSNibCloseWindow(&selector);

    // The scripted dialog has no window, so the display is left alone.
    EXPECT_FALSE(NSNibWindowScreenCenter(&selector, &x, &y));
}

TEST_F(XScreenSelectorTest, CloseButtonQuitsAndOutletsMustAllExist)
{
    ScreenSelector selector;
    ASSERT_TRUE(NSBundleLoadNibNamed("ScreenSelector.nib", &selector));
    selector.awakeFromNib();
    // Sent before the run starts, so it is waiting when the modal loop begins; the loop has to end
    // by itself, as the recorded exit does not stop the process.
    Close(NSNibWindowHandle(&selector));
    XSync(m_Display, False);
    NSApplicationRunModal(&selector, "Game Configuration");
    EXPECT_EQ(s_Exits, std::vector<int>{1});
    NSNibCloseWindow(&selector);

    // The capture window's label is an outlet the dialog's controller does not have.
    EXPECT_FALSE(NSBundleLoadNibNamed("KeyConfig.nib", &selector));
    EXPECT_FALSE(NSBundleLoadNibNamed("Other.nib", &selector));
    KeyConfig config;
    // The same interface file loads with a KeyConfig owner, which has the label, so the refusal
    // above came from the owner and not from the name.
    ASSERT_TRUE(NSBundleLoadNibNamed("KeyConfig.nib", &config));
    NSNibCloseWindow(&config);

    // Without the application's display nothing loads.
    NSApp = nullptr;
    EXPECT_FALSE(NSBundleLoadNibNamed("KeyConfig.nib", &config));
}
} // namespace
