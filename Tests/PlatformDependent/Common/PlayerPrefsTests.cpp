/*
 * Checks the player preferences through their public calls and through the store file beneath
 * them. The fixture gives each test a fresh home folder and an empty in-memory store, so a value
 * seen after a further Reset must have come from disk. Tests therefore write, Sync, Reset and read
 * again, or place a hand-written file before the first read. Two of them also route log messages
 * into a shared list to count the warnings that loading gives.
 */
#include "PlatformDependent/Common/PlayerPrefs.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Tests/PlatformDependent/Common/PlayerPrefsTestFixture.h"

#include <sys/stat.h>
#include <vector>

namespace
{
// Outlives each test, so a test that counts warnings clears it before it registers the callback.
std::vector<std::string> s_Warnings;
void RecordWarnings(const std::string& message, const std::string&, int logType)
{
    // Other log kinds are dropped, so the size checks count warnings alone.
    if (logType == kLogTypeWarning)
        s_Warnings.push_back(message);
}
} // namespace

TEST_F(PlayerPrefsTest, ValuesAreReadOnlyAsTheKindTheyWereStoredAs)
{
    EXPECT_TRUE(PlayerPrefs::SetFloat("f", 2.5f));
    EXPECT_TRUE(PlayerPrefs::SetInt("i", 3));
    EXPECT_TRUE(PlayerPrefs::SetString("s", "text"));
    struct Case
    {
        const char* key;
        int asInt;            // GetInt with default 7
        float asFloat;        // GetFloat with default 1.5
        std::string asString; // GetString with default "none"
    };
    // Nothing is converted between kinds: the stored int 3 read as a float gives the default 1.5,
    // not 3.0.
    const Case cases[] = {
        {"f", 7, 2.5f, "none"},
        {"i", 3, 1.5f, "none"},
        {"s", 7, 1.5f, "text"},
        {"missing", 7, 1.5f, "none"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(PlayerPrefs::GetInt(c.key, 7), c.asInt) << c.key;
        EXPECT_EQ(PlayerPrefs::GetFloat(c.key, 1.5f), c.asFloat) << c.key;
        EXPECT_EQ(PlayerPrefs::GetString(c.key, "none"), c.asString) << c.key;
    }
    PlayerPrefs::SetInt("f", -4); // a new kind replaces the old
    EXPECT_EQ(PlayerPrefs::GetInt("f", 7), -4);
    // A key holds one value of one kind, so the earlier 2.5 is gone and the default comes back.
    EXPECT_EQ(PlayerPrefs::GetFloat("f", 1.5f), 1.5f);
}

TEST_F(PlayerPrefsTest, AtSignsAreUnderscoresAndRegisteredDefaultsCount)
{
    // Written with an at sign and read with an underscore: both spellings reach the same entry.
    PlayerPrefs::SetInt("player@score", 12);
    EXPECT_TRUE(PlayerPrefs::HasKey("player_score"));
    EXPECT_EQ(PlayerPrefs::GetInt("player_score", 0), 12);
    EXPECT_EQ(GetPreferencesKey("a@b@"), "a_b_");

    EXPECT_FALSE(PlayerPrefs::HasKey("Screenmanager Resolution Width"));
    UserDefaults::Standard().RegisterDefault("Screenmanager Resolution Width", UserDefaultsValue::Int(640));
    EXPECT_TRUE(PlayerPrefs::HasKey("Screenmanager Resolution Width"));
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width", 0), 640);
    PlayerPrefs::SetInt("Screenmanager Resolution Width", 800); // a stored value comes first
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width", 0), 800);
    // Only the stored 800 goes; the registered 640 lies beneath it and shows again.
    PlayerPrefs::DeleteKey("Screenmanager Resolution Width");
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width", 0), 640);
}

TEST_F(PlayerPrefsTest, DeleteAllRemovesEveryStoredKey)
{
    // Enough keys that removing by position from a shrinking list would leave half of them.
    for (int i = 0; i < 9; ++i)
        PlayerPrefs::SetInt("key" + std::to_string(i), i);
    PlayerPrefs::SetString("name", "x");
    // Puts the ten keys on disk first, so that the reload at the end shows their removal from the
    // file and not just from memory.
    PlayerPrefs::Sync();
    PlayerPrefs::DeleteAll();
    for (int i = 0; i < 9; ++i)
        EXPECT_FALSE(PlayerPrefs::HasKey("key" + std::to_string(i))) << i;
    EXPECT_FALSE(PlayerPrefs::HasKey("name"));
    EXPECT_TRUE(UserDefaults::Standard().DictionaryRepresentationKeys().empty());

    // Also on disk once synchronised.
    PlayerPrefs::Sync();
    UserDefaults::Standard().Reset();
    EXPECT_TRUE(UserDefaults::Standard().DictionaryRepresentationKeys().empty());
}

TEST_F(PlayerPrefsTest, TheStoreSurvivesARunWithExactValuesAndPrivateMode)
{
    const std::string path = UserDefaults::StorePath();
    EXPECT_EQ(path, Path("home/Library/Preferences/PlatformTests.prefs"));
    // Values that a text store could easily damage: the lowest int, a fraction with no exact short
    // decimal form, and the separator, line-break and backslash characters.
    PlayerPrefs::SetInt("min", INT32_MIN);
    PlayerPrefs::SetFloat("third", 1.0f / 3.0f);
    PlayerPrefs::SetString("lines", "a=b\nc\\d\r");
    // Left as it is, the equals sign would end the key early and the line break would split the
    // entry in two.
    PlayerPrefs::SetString("key=with\nbreak", "");
    PlayerPrefs::Sync();

    struct stat status;
    // Stops the test on failure, since status would otherwise be read unfilled.
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    UserDefaults::Standard().Reset();
    EXPECT_EQ(PlayerPrefs::GetInt("min", 0), INT32_MIN);
    EXPECT_EQ(PlayerPrefs::GetFloat("third", 0.0f), 1.0f / 3.0f);
    EXPECT_EQ(PlayerPrefs::GetString("lines", ""), "a=b\nc\\d\r");
    EXPECT_TRUE(PlayerPrefs::HasKey("key=with\nbreak"));
}

TEST_F(PlayerPrefsTest, MalformedLinesAreSkippedWithOneWarning)
{
    MakeDir(Path("home/Library"));
    MakeDir(Path("home/Library/Preferences"));
    // Of nine lines three are good, five count as malformed and the blank one is passed over
    // silently. 4294967296 is 2^32, one past what 32 bits can hold, and must be refused rather
    // than wrapped to 0. The last line has no line break and must still be read.
    WriteText(UserDefaults::StorePath(), "i good=5\n"
                                         "x unknown=1\n"
                                         "i notanumber=abc\n"
                                         "i toolarge=4294967296\n"
                                         "f float=0.25\n"
                                         "no separator\n"
                                         "s=missing type\n"
                                         "\n"
                                         "s text=hello");
    s_Warnings.clear();
    // Must precede the first read, because the file is loaded then and the warning comes with it.
    RegisterLogCallback(RecordWarnings, false);
    EXPECT_EQ(PlayerPrefs::GetInt("good", 0), 5);
    EXPECT_EQ(PlayerPrefs::GetFloat("float", 0.0f), 0.25f);
    EXPECT_EQ(PlayerPrefs::GetString("text", ""), "hello");
    EXPECT_FALSE(PlayerPrefs::HasKey("unknown"));
    EXPECT_FALSE(PlayerPrefs::HasKey("notanumber"));
    EXPECT_FALSE(PlayerPrefs::HasKey("toolarge"));
    RegisterLogCallback(nullptr, false);
    // Has to hold before element 0 is used below.
    ASSERT_EQ(s_Warnings.size(), 1u);
    EXPECT_NE(s_Warnings[0].find("Skipped 5 malformed"), std::string::npos) << s_Warnings[0];
}

TEST_F(PlayerPrefsTest, AStoreThatCannotBeReadIsNeverOverwritten)
{
    // A folder in the store's place opens but cannot be read, also for root.
    MakeDir(Path("home/Library"));
    MakeDir(Path("home/Library/Preferences"));
    const std::string path = UserDefaults::StorePath();
    MakeDir(path);
    WriteText(path + "/inside", "kept");
    s_Warnings.clear();
    RegisterLogCallback(RecordWarnings, false);
    // Leaves a change waiting to be saved, so Synchronize has something to write and must refuse.
    PlayerPrefs::SetInt("new", 2);
    EXPECT_EQ(PlayerPrefs::GetInt("new", 0), 2); // still served from memory
    EXPECT_FALSE(UserDefaults::Standard().Synchronize());
    RegisterLogCallback(nullptr, false);
    // The failed load and the refused save together give a single warning.
    EXPECT_EQ(s_Warnings.size(), 1u);
    EXPECT_EQ(ReadText(path + "/inside"), "kept");
}
