/*
 * Runs ScreenManagerOSX against a virtual display whose modes, current mode and failing sizes are
 * chosen by the test, and checks the outcome through the manager and the CGDisplay calls. The
 * fixture installs the display first and then builds a fresh manager on it. The virtual display
 * outlives the fixture object, so TearDown clears it. The cases go from listing modes, through
 * switching to and releasing them, to the batch screen and the cursor lock.
 */
#include "PlatformDependent/Common/ScreenManagerOSX.h"

#include "PlatformDependent/Linux/CoreGraphics/DisplayServices.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/PlatformDependent/Common/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <memory>
#include <string>

namespace
{
CGDisplayModeInfo Mode(int width, int height, int refresh, bool safe = true)
{
    return CGDisplayModeInfo{width, height, refresh, 32, safe, kIO32BitDirectPixels, 0};
}

// A virtual display with the given modes, the current one 1280 x 800 at 60 Hz.
class DisplayModesTest : public ::testing::Test
{
  protected:
    // m_Failing is handed to the display here, so a test fills it before calling Use. The new
    // manager is constructed before reset destroys the previous one, with the new display already
    // in place.
    void Use(const std::vector<CGDisplayModeInfo>& modes, CGDisplayModeInfo current = Mode(1280, 800, 60))
    {
        CGVirtualDisplay display;
        display.modes = modes;
        display.current = current;
        display.failing = m_Failing;
        CGDisplaySetVirtual(display);
        m_Screen.reset(new ScreenManagerOSX);
    }
    void TearDown() override { CGDisplayClearVirtual(); }

    std::vector<std::pair<int, int>> m_Failing;
    std::unique_ptr<ScreenManagerOSX> m_Screen;
};

// Preference 0 takes the higher rate, and a preference that matches a mode takes that mode. With
// no match the mode listed first stays: 75 then 60 with preference 50 gives 75.
TEST_F(DisplayModesTest, SameSizeKeepsOneEntryByRefreshPreference)
{
    struct Case
    {
        int first, second; // refresh rates of two 1024 x 768 modes, in list order
        int preference;
        int expected;
    } cases[] = {{60, 75, 0, 75},  {75, 60, 0, 75},  {60, 75, 60, 60},
                 {75, 60, 60, 60}, {60, 75, 50, 60}, {75, 60, 50, 75}};
    for (const Case& c : cases)
    {
        Use({Mode(1024, 768, c.first), Mode(1024, 768, c.second)});
        ScreenManager::Resolutions list = m_Screen->GetResolutions(c.preference, false);
        ASSERT_EQ(2u, list.size()); // and the current 1280 x 800
        EXPECT_EQ(c.expected, list[0].refreshRate) << c.first << " " << c.second << " " << c.preference;
    }
    // The current mode comes last with its own rate as the preference.
    Use({Mode(1024, 768, 75)}, Mode(1024, 768, 60));
    // Preference 0 alone would pick the listed 75, so 60 shows that the current mode replaced it.
    EXPECT_EQ(60, m_Screen->GetResolutions(0, false)[0].refreshRate);
}

TEST_F(DisplayModesTest, ListFiltersSortsAndAddsTheCurrentMode)
{
    CGDisplayModeInfo sixteenBit = Mode(800, 600, 60);
    sixteenBit.bitsPerPixel = 16;
    Use({Mode(1600, 1200, 60), Mode(640, 480, 60), sixteenBit, Mode(1024, 768, 85),
         Mode(1024, 640, 60, false)});
    ScreenManager::Resolutions list = m_Screen->GetResolutions(0, false);
    // Of the five modes given, the 16-bit 800 x 600 and the 1024 x 640 marked as not safe are left
    // out; the current 1280 x 800 brings the three others to four.
    ASSERT_EQ(4u, list.size());
    EXPECT_EQ(640, list[0].width);
    EXPECT_EQ(1024, list[1].width);
    EXPECT_EQ(1280, list[2].width); // the current mode, though not listed
    EXPECT_EQ(1600, list[3].width);
    // With the limit, larger width, height or refresh is dropped.
    list = m_Screen->GetResolutions(0, true);
    // Against 1280 x 800 at 60 Hz, 1600 x 1200 is too large, while 1024 x 768 fits in size but is
    // dropped for its 85 Hz.
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(640, list[0].width);
    EXPECT_EQ(1280, list[1].width);

    CGVirtualDisplay none;
    none.hasCurrent = false;
    CGDisplaySetVirtual(none);
    ScreenManagerOSX fallback;
    EXPECT_EQ(480, fallback.GetCurrentResolution().width);
    EXPECT_EQ(640, fallback.GetCurrentResolution().height);
    EXPECT_EQ(60, fallback.GetCurrentResolution().refreshRate);
}

TEST_F(DisplayModesTest, FailedSwitchTriesTheNextClosest)
{
    m_Failing = {{1280, 800}};
    Use({Mode(1280, 800, 60), Mode(1280, 720, 60), Mode(640, 480, 60)});
    LogCapture log;
    // In and out values: after a fallback they hold the size that was really set, here 1280 x 720.
    int width = 1280, height = 800;
    EXPECT_TRUE(m_Screen->SetFullscreenResolutionRobustly(width, height, 60, false, GraphicsContextHandle()));
    EXPECT_EQ(1280, width);
    EXPECT_EQ(720, height);
    EXPECT_TRUE(log.Contains("Switching to 1280 x800 failed! Trying second best guess."));
    EXPECT_TRUE(CGDisplayGetState().captured);
    CGDisplayModeInfo current;
    ASSERT_TRUE(CGDisplayCopyDisplayMode(1, &current));
    EXPECT_EQ(720, current.height);
    m_Screen->ReleaseMode(); // gives the display back in its earlier mode
    ASSERT_TRUE(CGDisplayCopyDisplayMode(1, &current));
    EXPECT_EQ(800, current.height);
    EXPECT_FALSE(CGDisplayGetState().captured);

    m_Failing = {{1280, 800}, {1280, 720}, {640, 480}};
    Use({Mode(1280, 800, 60), Mode(1280, 720, 60), Mode(640, 480, 60)});
    // The assignments restore the wanted size, which the first call changed, and still yield
    // variables the call can write to.
    EXPECT_FALSE(m_Screen->SetFullscreenResolutionRobustly(width = 1280, height = 800, 60, false,
                                                           GraphicsContextHandle()));
}

TEST_F(DisplayModesTest, NoExactModeIsAnError)
{
    Use({Mode(1024, 768, 60)});
    LogCapture log;
    // The size exists, but only at 60 Hz; this call has no second best guess, unlike the robust
    // one.
    EXPECT_FALSE(m_Screen->SetFullscreenMode(GraphicsContextHandle(), 1024, 768, 75));
    EXPECT_TRUE(log.Contains("Could not find requested mode."));
}

TEST_F(DisplayModesTest, BatchScreenAndCursorLock)
{
    Use({Mode(1280, 800, 60)});
    // Static so that the lambda can count without a capture; the assignment below restarts the
    // count if the test is repeated.
    static int calls;
    calls = 0;
    m_Screen->RegisterDidSwitchResolutions([] { ++calls; });
    EXPECT_TRUE(m_Screen->SwitchToBatchmode());
    EXPECT_EQ(640, m_Screen->GetWidth());
    EXPECT_EQ(480, m_Screen->GetHeight());
    EXPECT_FALSE(m_Screen->IsFullScreen());
    EXPECT_EQ(1, calls);

    m_Screen->SetCursorInsideWindow(true);
    m_Screen->SetLockCursor(1);
    EXPECT_EQ(1, m_Screen->GetLockCursor());
    EXPECT_FALSE(CGDisplayGetState().mouseAssociated);
    EXPECT_TRUE(CGDisplayGetState().cursorHidden);
    EXPECT_TRUE(m_Screen->GetShowCursor()); // the game's wish is kept
    m_Screen->SetAllowCursorLock(false);    // forbidding frees it
    EXPECT_EQ(0, m_Screen->GetLockCursor());
    EXPECT_TRUE(CGDisplayGetState().mouseAssociated);
    EXPECT_FALSE(CGDisplayGetState().cursorHidden);
    // While locking is forbidden a new request is dropped, so the state stays 0.
    m_Screen->SetLockCursor(1);
    EXPECT_EQ(0, m_Screen->GetLockCursor());
}
} // namespace
