#include "PlatformDependent/Common/ScreenOptions.h"

#include "PlatformDependent/Common/PlayerPrefs.h"
#include "Runtime/Utilities/Argv.h"
#include "Tests/PlatformDependent/Common/LogCapture.h"
#include "Tests/PlatformDependent/Common/PlayerPrefsTestFixture.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

namespace
{
const char* const kListingVariable = "ORVEX_TEST_PREFS_LISTING";

// "key=value" lines of every stored integer, sorted by key.
std::string ListStore()
{
    std::string listing;
    const std::vector<std::string> keys = UserDefaults::Standard().DictionaryRepresentationKeys();
    for (const std::string& key : keys)
        listing += key + "=" + std::to_string(PlayerPrefs::GetInt(key, -999)) + "\n";
    return listing;
}
} // namespace

// Run by the test below in a second process: writes what that process reads from the store.
TEST(ScreenOptionsChild, ListsTheStore)
{
    const char* listing = getenv(kListingVariable);
    if (listing == nullptr)
        GTEST_SKIP() << "only run as the second process";
    FILE* file = fopen(listing, "w");
    ASSERT_NE(file, nullptr);
    fputs(ListStore().c_str(), file);
    fclose(file);
}

TEST_F(PlayerPrefsTest, ScreenOptionsAreStoredWithinTheirLimitsAndReadBackByAnotherProcess)
{
    PlayerPrefs::SetInt("Screenmanager Resolution Width", 1024);
    PlayerPrefs::SetInt("Screenmanager Resolution Height", 768);
    struct Case
    {
        std::vector<const char*> arguments; // the command line after the program
        const char* key;
        int expected; // the stored value afterwards; -1: not stored
    };
    const Case cases[] = {
        {{"-screen-width", "200"}, "Screenmanager Resolution Width", 1024}, // below 300: unchanged
        {{"-screen-width", "300"}, "Screenmanager Resolution Width", 300},
        {{"-screen-height", "199"}, "Screenmanager Resolution Height", 768},
        {{"-screen-height", "200"}, "Screenmanager Resolution Height", 200},
        {{"-screen-quality", "0"}, "OrvexGraphicsQuality", -1},
        {{"-screen-quality"}, "OrvexGraphicsQuality", -1}, // no value
        {{"-screen-fullscreen", "0"}, "Screenmanager Is Fullscreen mode", 0},
    };
    for (const Case& c : cases)
    {
        std::vector<const char*> argv = {"player"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        SetupArgv((int)argv.size(), argv.data());
        StoreScreenOptionsInPlayerPrefs();
        EXPECT_EQ(PlayerPrefs::GetInt(c.key, -1), c.expected) << c.arguments[0];
    }
    SetupArgv(0, nullptr);
    PlayerPrefs::Sync();

    struct stat status;
    ASSERT_EQ(stat(UserDefaults::StorePath().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // Another process with the same HOME reads exactly these keys.
    const std::string listing = Path("listing");
    setenv(kListingVariable, listing.c_str(), 1);
    const std::string self = "/proc/self/exe";
    char filter[] = "--gtest_filter=ScreenOptionsChild.ListsTheStore";
    char program[] = "PlatformTests";
    char* childArgv[] = {program, filter, nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), nullptr, nullptr, childArgv, environ);
    unsetenv(kListingVariable);
    ASSERT_EQ(spawned, 0);
    int waitStatus = 0;
    ASSERT_EQ(waitpid(child, &waitStatus, 0), child);
    ASSERT_TRUE(WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0);
    EXPECT_EQ(ReadText(listing), "Screenmanager Is Fullscreen mode=0\n"
                                 "Screenmanager Resolution Height=200\n"
                                 "Screenmanager Resolution Width=300\n");
}

// A value is the whole next argument (a negative number too): anything else is refused with one
// line, and the option after it still counts.
TEST_F(PlayerPrefsTest, ScreenOptionValuesAreReadWholeAndRefusalsAreSaid)
{
    struct Case
    {
        const char* width;   // the value after "-screen-width"
        int stored;          // the width stored afterwards (1024 before)
        const char* refusal; // the line said; null: none
    };
    const Case cases[] = {
        {"640", 640, nullptr},
        {"-5", 1024, "Ignoring -screen-width -5: below the least value 300\n"},
        {"200", 1024, "Ignoring -screen-width 200: below the least value 300\n"},
        {"300x", 1024, "Ignoring -screen-width 300x: not a whole number\n"},
        {"99999999999", 1024, "Ignoring -screen-width 99999999999: not a whole number\n"},
        {" 640", 1024, "Ignoring -screen-width  640: not a whole number\n"},
    };
    for (const Case& c : cases)
    {
        PlayerPrefs::SetInt("Screenmanager Resolution Width", 1024);
        PlayerPrefs::SetInt("Screenmanager Resolution Height", 768);
        const char* argv[] = {"player", "-screen-width", c.width, "-screen-height", "400"};
        SetupArgv(5, argv);
        LogCapture log;
        StoreScreenOptionsInPlayerPrefs();
        SetupArgv(0, nullptr);
        EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width", -1), c.stored) << c.width;
        EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Height", -1), 400) << c.width;
        EXPECT_EQ(log.Contains("Ignoring"), c.refusal != nullptr) << c.width;
        if (c.refusal != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.refusal)) << c.width;
        }
    }
    // An option right after another is no value of it.
    const char* argv[] = {"player", "-screen-quality", "-screen-height", "500"};
    SetupArgv(4, argv);
    LogCapture log;
    StoreScreenOptionsInPlayerPrefs();
    SetupArgv(0, nullptr);
    EXPECT_FALSE(log.Contains("Ignoring"));
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Height", -1), 500);
}
