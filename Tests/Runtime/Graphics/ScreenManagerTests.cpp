/*
 * Checks the platform-independent part of the screen manager: pending resolution requests, the
 * choice of the closest mode, cursor permissions and orientations. A small subclass plays the
 * platform, writing each mode switch down as text and storing the new mode, so a test can see both
 * whether a switch happened and with what values. Requests are first stored and then carried out
 * by SetRequestedResolution, where -1 in a field means nothing is pending. The plain base class is
 * used where the default behaviour itself is under test.
 */
#include "Runtime/Graphics/ScreenManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Records every switch and takes the mode it is given, as a platform manager does; keeps the
// cursor's state as the platform would.
class RecordingScreenManager : public ScreenManager
{
  public:
    bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate) override
    {
        // Gives entries such as "1024x768 full 60", so one string comparison covers all four
        // arguments.
        switches.push_back(std::to_string(width) + "x" + std::to_string(height) +
                           (fullscreen ? " full " : " window ") + std::to_string(refreshRate));
        // The new mode has to be stored, because a later request for the full-screen flag alone
        // reuses the current size and compares with the current flag.
        m_Width = width;
        m_Height = height;
        m_IsFullscreen = fullscreen;
        return true;
    }
    bool GetShowCursor() const override { return showCursor; }
    void SetShowCursor(bool show) override
    {
        showCursor = show;
        // Counts calls and not changes, so that setting the same visibility again can be noticed.
        ++showCursorCalls;
    }
    int GetLockCursor() const override { return lockCursor; }
    void SetLockCursor(int mode) override { lockCursor = mode; }

    bool NothingPending() const
    {
        // All four fields must be -1; a size with one side missing leaves some of them set.
        return GetRequestedWidth() == -1 && GetRequestedHeight() == -1 && GetRequestedFullscreen() == -1 &&
               GetRequestedRefreshRate() == -1;
    }

    std::vector<std::string> switches;
    bool showCursor = true;
    int showCursorCalls = 0;
    int lockCursor = 0;
};

TEST(ScreenManagerBase, StartsWithNothingRequestedAndItsOwnSwitchDoesNothing)
{
    ScreenManager screen;
    EXPECT_EQ(-1, screen.GetRequestedWidth());
    EXPECT_EQ(-1, screen.GetRequestedHeight());
    EXPECT_EQ(-1, screen.GetRequestedFullscreen());
    EXPECT_EQ(-1, screen.GetRequestedRefreshRate());
    EXPECT_TRUE(screen.GetAllowCursorHide());
    EXPECT_TRUE(screen.GetAllowCursorLock());
    EXPECT_FALSE(screen.GetCursorInsideWindow());
    EXPECT_FALSE(screen.IsFullScreen());
    EXPECT_EQ(0, screen.GetEnabledOrientations());
    EXPECT_EQ(kPortrait, screen.GetScreenOrientation());
    EXPECT_EQ(kScreenOrientationUnknown, screen.GetRequestedOrientation());
    EXPECT_FALSE(screen.HasBlitTexture());
    EXPECT_EQ(-1, screen.GetScreenTimeout());
    EXPECT_TRUE(screen.GetIsFocused());
    screen.SetIsFocused(false);
    // The base ignores the call above and goes on reporting focus.
    EXPECT_TRUE(screen.GetIsFocused());

    // Only the platform switches modes; the base keeps the size it was given in code.
    screen.SetupScreenManagerEditor(639.5f, 479.4f);
    EXPECT_FALSE(screen.SetResolutionImmediate(800, 600, true, 60));
    screen.RequestResolution(800, 600, true, 60);
    // True means that a request was waiting and has been used up, not that the mode changed: the
    // base's own switch has just returned false.
    EXPECT_TRUE(screen.SetRequestedResolution());
    // The sizes are rounded to the nearest whole number: 639.5 becomes 640 and 479.4 becomes 479.
    // The 800 x 600 requests left no trace.
    EXPECT_EQ(640, screen.GetWidth());
    EXPECT_EQ(479, screen.GetHeight());
    EXPECT_FALSE(screen.IsFullScreen());
    const ScreenManager::Resolution current = screen.GetCurrentResolution();
    EXPECT_EQ(640, current.width);
    EXPECT_EQ(479, current.height);
    // The base knows no refresh rate and reports 0.
    EXPECT_EQ(0, current.refreshRate);
    EXPECT_EQ(640, screen.GetSystemResolution().width);
    EXPECT_TRUE(screen.GetResolutions().empty());
}

TEST(ScreenManagerBase, SizedRequestsAlwaysSwitchAndAFlagAloneOnlyOnAChange)
{
    RecordingScreenManager screen;
    EXPECT_FALSE(screen.SetRequestedResolution());

    screen.RequestResolution(1024, 768, true, 60);
    EXPECT_TRUE(screen.HasFullscreenRequested());
    EXPECT_TRUE(screen.SetRequestedResolution());
    EXPECT_EQ((std::vector<std::string>{"1024x768 full 60"}), screen.switches);
    EXPECT_TRUE(screen.NothingPending());
    // The request was cleared when it was applied, so a second call finds nothing to do.
    EXPECT_FALSE(screen.SetRequestedResolution());

    // The same mode again is still switched to.
    screen.RequestResolution(1024, 768, true, 60);
    EXPECT_TRUE(screen.SetRequestedResolution());
    EXPECT_EQ(2u, screen.switches.size());

    // Full screen already: the flag is consumed without a switch.
    screen.RequestSetFullscreen(true);
    EXPECT_TRUE(screen.SetRequestedResolution());
    // Still 2: the flag matched the current mode, though the call returned true because it used
    // the request up.
    EXPECT_EQ(2u, screen.switches.size());
    EXPECT_TRUE(screen.NothingPending());

    // Leaving full screen keeps the size and lets the platform choose the rate.
    screen.RequestSetFullscreen(false);
    EXPECT_TRUE(screen.SetRequestedResolution());
    // The size comes from the current mode, and the rate is 0 and not the 60 of the earlier
    // request.
    EXPECT_EQ("1024x768 window 0", screen.switches.back());
    EXPECT_FALSE(screen.SetRequestedResolution());

    // Directly: only a change switches.
    screen.SetIsFullScreenImmediate(false);
    // The screen is already windowed after the third switch, so the count stays at 3.
    EXPECT_EQ(3u, screen.switches.size());
    screen.SetIsFullScreenImmediate(true);
    EXPECT_EQ("1024x768 full 0", screen.switches.back());
}

TEST(ScreenManagerBase, AFlagRequestLeavesAPendingSizeAndAHalfSizeStaysPending)
{
    RecordingScreenManager screen;
    screen.RequestResolution(800, 600, false, 0);
    // Overwrites only the flag of the pending request. The 800 x 600 size stays, and both go out
    // together in one switch.
    screen.RequestSetFullscreen(true);
    EXPECT_TRUE(screen.SetRequestedResolution());
    EXPECT_EQ((std::vector<std::string>{"800x600 full 0"}), screen.switches);

    // A size with one side -1 is never applied; its flag is, as a flag alone.
    screen.RequestResolution(-1, 600, false, 75);
    EXPECT_TRUE(screen.SetRequestedResolution());
    // The screen was full, so the flag causes a switch. It uses the current 800 x 600 and rate 0,
    // not the pending 600 and 75.
    EXPECT_EQ("800x600 window 0", screen.switches.back());
    EXPECT_EQ(-1, screen.GetRequestedWidth());
    // The incomplete size and its rate wait on, while the flag has been taken out. The next call
    // therefore has nothing it can apply and returns false.
    EXPECT_EQ(600, screen.GetRequestedHeight());
    EXPECT_EQ(-1, screen.GetRequestedFullscreen());
    EXPECT_EQ(75, screen.GetRequestedRefreshRate());
    EXPECT_FALSE(screen.SetRequestedResolution());
    EXPECT_EQ(2u, screen.switches.size());
}

TEST(ScreenManagerBase, ClosestResolutionBySumOfDifferencesFirstOfEquals)
{
    const ScreenManager::Resolutions modes = {{640, 480, 60}, {800, 600, 60}, {1024, 768, 60}};
    struct Case
    {
        int width, height, expected;
    };
    // The distance is the width difference plus the height difference. For 820 x 590 the second
    // mode wins with 20 + 10 = 30. For 720 x 540 the first two modes both give 80 + 60 = 140, and
    // the earlier one is kept.
    const Case cases[] = {{820, 590, 1}, {720, 540, 0}, {4000, 3000, 2}, {0, 0, 0}, {1024, 768, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ScreenManager::FindClosestResolution(modes, c.width, c.height))
            << c.width << "x" << c.height;
    // An empty list has no index to give, so callers must expect -1.
    EXPECT_EQ(-1, ScreenManager::FindClosestResolution(ScreenManager::Resolutions(), 640, 480));
}

TEST(ScreenManagerBase, ForbiddingTheCursorsLockOrHidingUndoesItAtOnce)
{
    RecordingScreenManager screen;
    screen.SetLockCursor(1);
    screen.SetAllowCursorLock(false);
    // Withdrawing the permission also releases a lock that is already held, setting the mode back
    // to 0.
    EXPECT_EQ(0, screen.GetLockCursor());
    EXPECT_FALSE(screen.GetAllowCursorLock());

    screen.SetShowCursor(false);
    screen.SetAllowCursorHide(true);
    // Granting the permission does not touch a cursor that is already hidden; only withdrawing it
    // shows the cursor again.
    EXPECT_FALSE(screen.showCursor);
    screen.SetAllowCursorHide(false);
    EXPECT_TRUE(screen.showCursor);

    // Entering the window re-applies the visibility the game asked for.
    screen.showCursor = false;
    // The field was set directly, not through SetShowCursor, so the count covers only the calls
    // made by the manager.
    const int calls = screen.showCursorCalls;
    screen.SetCursorInsideWindow(true);
    EXPECT_TRUE(screen.GetCursorInsideWindow());
    EXPECT_EQ(calls + 1, screen.showCursorCalls);
    // Still hidden, although hiding is forbidden at this point: entering the window repeats the
    // current state and does not enforce the permission.
    EXPECT_FALSE(screen.showCursor);
}

TEST(ScreenManagerBase, OrientationsFromThePlayerSettingsNumbering)
{
    ScreenManager screen;
    screen.SetIsOrientationEnabled(kAutorotateToLandscapeLeft, true);
    screen.SetIsOrientationEnabled((EnabledOrientation)(kAutorotateToPortrait | kAutorotateToLandscapeRight),
                                   true);
    // Each call adds its bits to those already set, and one call may carry several. Removing
    // landscape left then takes 4 from 13 and leaves 9.
    EXPECT_EQ(13, screen.GetEnabledOrientations());
    screen.SetIsOrientationEnabled(kAutorotateToLandscapeLeft, false);
    EXPECT_EQ(9, screen.GetEnabledOrientations());

    // Player settings 0 portrait, 1 upside down, 2 landscape right, 3 landscape left.
    ScreenManagerServices& services = GetScreenManagerServices();
    const ScreenManagerServices saved = services;
    services.getAutoRotationAllowed = [](int orientation) { return orientation == 2 || orientation == 1; };
    screen.EnableOrientationsFromPlayerSettings();
    // The settings replace the old set and do not add to it: portrait was enabled before, is not
    // allowed here, and is gone.
    EXPECT_EQ(kAutorotateToPortraitUpsideDown | kAutorotateToLandscapeRight, screen.GetEnabledOrientations());
    services = saved;

    const ScreenOrientation expected[4] = {kPortrait, kPortraitUpsideDown, kLandscapeRight, kLandscapeLeft};
    for (int i = 0; i < 4; ++i)
    {
        screen.SetConcreteOrientationFromPlayerSettings(i);
        EXPECT_EQ(expected[i], screen.GetScreenOrientation()) << i;
        // i and 3 - i are never equal, so mixing up the current and the requested orientation
        // would be noticed on each pass.
        screen.RequestConcreteOrientationFromPlayerSettings(3 - i);
        EXPECT_EQ(expected[3 - i], screen.GetRequestedOrientation()) << i;
    }
    // Numbers outside 0 to 3 are ignored, so both values stay as the last pass of the loop left
    // them, with i = 3.
    for (int outside : {-1, 4, 5})
    {
        screen.SetConcreteOrientationFromPlayerSettings(outside);
        screen.RequestConcreteOrientationFromPlayerSettings(outside);
    }
    EXPECT_EQ(kLandscapeLeft, screen.GetScreenOrientation());
    EXPECT_EQ(kPortrait, screen.GetRequestedOrientation());
}
} // namespace
