#include "Runtime/Misc/Player.h"

#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"

#include <gtest/gtest.h>

namespace
{
TEST(PlayerStartupPathsTest, TheBundleIsTheAppFolderTwoLevelsAboveTheExecutable)
{
    struct Case
    {
        const char* executable;
        const char* bundle;
    };
    const Case cases[] = {
        {"/games/Game.app/Contents/MacOS/OrvexPlayer", "/games/Game.app"},
        {"/games/Game/Contents/MacOS/OrvexPlayer", ""},     // not an ".app"
        {"/games/.app/Contents/MacOS/OrvexPlayer", ""},     // no name before ".app"
        {"/games/Game.app/Contents/OrvexPlayer", ""},       // not in "MacOS"
        {"/games/Game.app/Other/MacOS/OrvexPlayer", ""},    // not in "Contents"
        {"/work/build/OrvexPlayer", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BundlePathAroundExecutable(c.executable), c.bundle) << c.executable;
}

class PlayerInitEngineTest : public RegisteredClassesTest
{
};

TEST_F(PlayerInitEngineTest, ADataFolderWithoutMainDataCreatesNothing)
{
    EXPECT_FALSE(PlayerInitEngineNoGraphics("/nonexistent-orvex-data", "/nonexistent-orvex-data/Contents"));
    ASSERT_EQ(s_Console.size(), 1u);
    EXPECT_EQ(s_Console[0], "No mainData file was found, quitting player!\n");
    EXPECT_EQ(GetPersistentManagerPtr(), nullptr);
}

// In a child process: the engine start leaves threads and global state behind.
TEST(PlayerWebStartTest, NeedsNoMainDataAndKeepsTheHostVersion)
{
    EXPECT_EQ(0, GetPluginVersion());
    const std::string folder = testing::TempDir();
    EXPECT_EXIT(
        {
            const bool started = PlayerInitEngineWebNoGraphics(folder, 7);
            _exit(started && GetPluginVersion() == 7 && GetPersistentManagerPtr() != nullptr ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
} // namespace
