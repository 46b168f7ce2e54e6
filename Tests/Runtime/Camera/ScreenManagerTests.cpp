#include "Runtime/Camera/ScreenManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Records every switch and takes the mode it is given, as a platform manager does.
class RecordingScreenManager : public ScreenManager
{
  public:
    bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate) override
    {
        switches.push_back(std::to_string(width) + "x" + std::to_string(height) +
                           (fullscreen ? " full " : " window ") + std::to_string(refreshRate));
        m_Width = width;
        m_Height = height;
        m_IsFullscreen = fullscreen;
        return true;
    }
    std::vector<std::string> switches;
};

TEST(ScreenManagerBase, SizedRequestsAlwaysSwitchAndAFlagAloneOnlyOnAChange)
{
    RecordingScreenManager screen;
    EXPECT_FALSE(screen.SetRequestedResolution());

    screen.RequestResolution(1024, 768, true, 60);
    EXPECT_TRUE(screen.HasFullscreenRequested());
    EXPECT_TRUE(screen.SetRequestedResolution());
    EXPECT_EQ((std::vector<std::string>{"1024x768 full 60"}), screen.switches);
    EXPECT_FALSE(screen.SetRequestedResolution());

    // The same mode again is still switched to.
    screen.RequestResolution(1024, 768, true, 60);
    EXPECT_TRUE(screen.SetRequestedResolution());
    EXPECT_EQ(2u, screen.switches.size());

    // Full screen already: the flag is consumed without a switch.
    screen.RequestSetFullscreen(true);
    EXPECT_TRUE(screen.SetRequestedResolution());
    EXPECT_EQ(2u, screen.switches.size());
    EXPECT_FALSE(screen.HasFullscreenRequested());

    // Leaving full screen keeps the size and lets the platform choose the rate.
    screen.RequestSetFullscreen(false);
    EXPECT_TRUE(screen.SetRequestedResolution());
    EXPECT_EQ("1024x768 window 0", screen.switches.back());
    EXPECT_FALSE(screen.SetRequestedResolution());
}

TEST(ScreenManagerBase, AFlagRequestLeavesAPendingSizeAndALaterFlagWins)
{
    RecordingScreenManager screen;
    screen.RequestResolution(800, 600, false, 0);
    screen.RequestSetFullscreen(true);
    EXPECT_TRUE(screen.SetRequestedResolution());
    EXPECT_EQ((std::vector<std::string>{"800x600 full 0"}), screen.switches);
}
} // namespace
