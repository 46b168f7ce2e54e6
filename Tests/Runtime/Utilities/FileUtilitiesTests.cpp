/*
 * Runs the file helpers, DateTime, the compression factories and the global preferences, mostly
 * against real files under the fixture's own root, which Path() prefixes to a name. The user's
 * folders are expected below "home" in that root, so preferences are written there too. The
 * current directory, the application path and the environment are process-wide, and some tests set
 * them before the calls that depend on them.
 */
#include "Runtime/Utilities/FileUtilities.h"

#include "Runtime/File/File.h"
#include "Runtime/Utilities/Compression.h"
#include "Runtime/Utilities/GlobalPreferences.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestFixture.h"

#include <cstring>
#include <sys/wait.h>

class FileUtilitiesTest : public FileSystemTest
{
};

TEST_F(FileUtilitiesTest, MoveFileOrDirectoryChecksTheDestination)
{
    MakeDir(Path("y"));
    WriteText(Path("x"), "x");
    // An existing folder as destination is refused and not moved into: the caller must spell out
    // the full target, as in "y/x". A missing parent is not created either.
    EXPECT_FALSE(MoveFileOrDirectory(Path("x"), Path("y")));
    EXPECT_EQ(ReadText(Path("x")), "x");
    EXPECT_FALSE(MoveFileOrDirectory(Path("x"), Path("missing/x")));
    EXPECT_TRUE(MoveFileOrDirectory(Path("x"), Path("y/x")));
    EXPECT_EQ(ReadText(Path("y/x")), "x");

    // On a volume that keeps case, "A/b" and "A/B" are two folders; a case-only "rename" must not
    // replace the other one.
    MakeDir(Path("A"));
    // Both spellings must be able to exist side by side, so this part relies on a volume that
    // tells case apart.
    MakeDir(Path("A/b"));
    MakeDir(Path("A/B"));
    WriteText(Path("A/B/other"), "o");
    WriteText(Path("A/b/mine"), "m");
    // Comparing the two paths without case would take them for the same folder and let the move
    // through, at the expense of the other folder's contents.
    EXPECT_FALSE(MoveFileOrDirectory(Path("A/b"), Path("A/B")));
    EXPECT_EQ(ReadText(Path("A/B/other")), "o");
    EXPECT_EQ(ReadText(Path("A/b/mine")), "m");

    // With no folder in the way the case-only rename goes ahead.
    ASSERT_EQ(unlink(Path("A/B/other").c_str()), 0);
    // rmdir removes empty folders only, which is why the file inside was unlinked first.
    ASSERT_EQ(rmdir(Path("A/B").c_str()), 0);
    EXPECT_TRUE(MoveFileOrDirectory(Path("A/b"), Path("A/B")));
    EXPECT_EQ(ReadText(Path("A/B/mine")), "m");
}

TEST_F(FileUtilitiesTest, ParentDirectoryCreated)
{
    MakeDir(Path("p"));
    // A bare name has no parent part, so there is nothing to be missing.
    EXPECT_TRUE(IsParentDirectoryCreated("name"));
    EXPECT_TRUE(IsParentDirectoryCreated("/name"));
    EXPECT_TRUE(IsParentDirectoryCreated(Path("p/child")));
    EXPECT_FALSE(IsParentDirectoryCreated(Path("q/child")));
}

TEST_F(FileUtilitiesTest, UniqueTempPathsAreCreatedExclusively)
{
    const std::string base = Path("tmp-");
    const std::string first = GetUniqueTempPath(base);
    const std::string second = GetUniqueTempPath(base);
    // The base gets 32 more characters. The file already exists on return, which keeps the second
    // call from being given the same name.
    ASSERT_EQ(first.size(), base.size() + 32);
    EXPECT_EQ(first.compare(0, base.size(), base), 0);
    EXPECT_NE(first, second);
    struct stat st;
    // lstat does not follow links, so a symbolic link at this path would fail the regular-file
    // check. The mode lets only the owner read and write.
    ASSERT_EQ(lstat(first.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);

    // Failure to create the file is reported as an empty string, which callers must check before
    // using the path.
    EXPECT_EQ(GetUniqueTempPath(Path("missing/tmp-")), "");

    // The project variant returns a relative path, so it depends on the current directory and on a
    // "Temp" folder in it. The 19 compared characters are the fixed prefix.
    LocalFileSystemHandler::SetCurrentDirectory(m_Root);
    MakeDir(Path("Temp"));
    const std::string project = GetUniqueTempPathInProject();
    EXPECT_EQ(project.compare(0, 19, "Temp/OrvexTempFile-"), 0);
    EXPECT_TRUE(PathExists(Path(project)));
}

TEST_F(FileUtilitiesTest, ProjectRelativePath)
{
    struct Case
    {
        const char* path;
        const char* expected;
    };
    // The project folder is compared without case, and the rest keeps its own spelling. A slash
    // must follow the folder name, or "/Users/p/Project2/x" would pass as being inside
    // "/Users/p/Proj". The folder itself has no relative part and gives an empty string.
    const Case cases[] = {
        {"/users/p/proj/Assets/a.png", "Assets/a.png"},
        {"/Users/p/Proj/Assets/a.png", "Assets/a.png"},
        {"/Users/p/Project2/x", ""},
        {"/Users/p/Proj/", ""},
        {"/Users/p/Proj", ""},
        {"/elsewhere/a", ""},
    };
    LocalFileSystemHandler::SetCurrentDirectory("/Users/p/Proj");
    for (const Case& c : cases)
        EXPECT_EQ(GetProjectRelativePath(c.path), c.expected) << c.path;
}

TEST_F(FileUtilitiesTest, ShouldIgnoreFile)
{
    struct Case
    {
        const char* name;
        bool ignored;
    };
    // The "tmp" rule looks at the extension in any case: ".tmp" and "a.TMP" match, while "tmp" has
    // no dot and "x.tmpl" runs on. An empty name is ignored as well.
    const Case cases[] = {
        {".DS_Store", true}, {"CVS", true},   {"a.TMP", true},     {"backup~", true}, {"", true},
        {"tmp", false},      {"cvs2", false}, {"file.txt", false}, {".tmp", true},    {"x.tmpl", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShouldIgnoreFile(c.name, strlen(c.name)), c.ignored) << c.name;
}

TEST_F(FileUtilitiesTest, LinksDatesAndFolderForwards)
{
    WriteText(Path("target"), "");
    ASSERT_EQ(symlink(Path("target").c_str(), Path("link").c_str()), 0);
    EXPECT_TRUE(IsSymlink(Path("link")));
    EXPECT_FALSE(IsSymlink(Path("target")));
    // The root may itself be reached through a link, so the expected path comes from realpath,
    // which allocates the result that is freed below. A path that is not a link comes back
    // unchanged, without that resolving.
    char* real = realpath(Path("target").c_str(), nullptr);
    EXPECT_EQ(ResolveSymlinks(Path("link")), real);
    free(real);
    EXPECT_EQ(ResolveSymlinks(Path("target")), Path("target"));
    EXPECT_EQ(ResolveSymlinks(""), "");

    // A missing file yields a default DateTime and not an error, so this value has to be read as
    // "no date".
    EXPECT_EQ(GetContentModificationDate(Path("missing")), DateTime());
    EXPECT_TRUE(SetContentModificationDateToCurrentTime(Path("target")));
    EXPECT_NE(GetContentModificationDate(Path("target")), DateTime());

    SetApplicationPath("/opt/game/Run.app");
    EXPECT_EQ(GetApplicationPath(), "/opt/game/Run.app");
    EXPECT_EQ(GetApplicationFolder(), "/opt/game");
    EXPECT_EQ(GetApplicationContentsPath(), "/opt/game/Run.app/Contents");
    EXPECT_EQ(GetApplicationManagedPath(), "/opt/game/Run.app/Contents/Frameworks/Managed");
    // The application path is process-wide, so it is cleared before other code can pick it up.
    SetApplicationPath("");
    MakeDir(Path("home/.config"));
    EXPECT_EQ(GetUserConfigFolder(), Path("home/.config/orvex3d"));
    EXPECT_EQ(GetUserAppDataFolder(), Path("home/Library/Orvex"));
    EXPECT_EQ(GetUserAppCacheFolder(), Path("home/Library/Caches/org.orvex3d.OrvexEditor"));
}

TEST(DateTimeTest, OrderAndByteSwap)
{
    DateTime a, b;
    // highSeconds outweighs lowSeconds, which outweighs fraction: b is smaller although its lower
    // fields hold their largest values.
    a.highSeconds = 1;
    a.lowSeconds = 0;
    b.highSeconds = 0;
    b.lowSeconds = 0xFFFFFFFF;
    b.fraction = 0xFFFF;
    EXPECT_TRUE(b < a);
    EXPECT_FALSE(a < b);
    DateTime c = a;
    c.fraction = 1;
    EXPECT_TRUE(a < c);
    EXPECT_NE(a, c);
    EXPECT_EQ(sizeof(DateTime), 8u);

    DateTime d;
    // The bytes are reversed within each field and the fields stay where they are, so 0x1234
    // becomes 0x3412 and 0x01020304 becomes 0x04030201.
    d.highSeconds = 0x1234;
    d.fraction = 0xABCD;
    d.lowSeconds = 0x01020304;
    ByteSwapDateTime(d);
    EXPECT_EQ(d.highSeconds, 0x3412);
    EXPECT_EQ(d.fraction, 0xCDAB);
    EXPECT_EQ(d.lowSeconds, 0x04030201u);
}

TEST(CompressionFactoryTest, NoCodecIsSupported)
{
    // Each of the four type values yields null from both factories, so callers must be ready to go
    // without a codec.
    for (int type = 0; type < 4; ++type)
    {
        EXPECT_EQ(CreateCompressor((CompressionType)type, kMemDefault), nullptr);
        EXPECT_EQ(CreateDecompressor((CompressionType)type, kMemDefault), nullptr);
    }
}

class GlobalPreferencesTest : public FileSystemTest
{
  protected:
    void SetUp() override
    {
        // The base set-up comes first because Path needs the root it provides.
        FileSystemTest::SetUp();
        MakeDir(Path("home/.config"));
    }
};

TEST_F(GlobalPreferencesTest, WrittenByOneProcessReadByAnother)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        SetGlobalPreference("survey", "done");
        SetGlobalBoolPreference("flag", true);
        // A failed expectation in the child would not reach this process, so the result travels as
        // the exit code. _exit skips the exit handlers and never returns into the test runner, so
        // the child doesn't run the fixture's clean-up on the shared files.
        _exit(GetGlobalPreference("survey") == "done" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // This process has not set these values itself, so they must come from what the child left on
    // disk.
    EXPECT_EQ(GetGlobalPreference("survey"), "done");
    EXPECT_TRUE(GetGlobalBoolPreference("flag", false));
    const std::string path = GetGlobalPreferencesPath();
    EXPECT_EQ(path, Path("home/.config/orvex3d/" kPrefsAppID ".prefs"));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(GlobalPreferencesTest, ValuesRoundTripAndBoolsAreStrict)
{
    EXPECT_EQ(GetGlobalPreference("unset"), "");
    EXPECT_TRUE(GetGlobalBoolPreference("unset", true));
    EXPECT_FALSE(GetGlobalBoolPreference("unset", false));

    SetGlobalPreference("capital", "Yes");
    EXPECT_FALSE(GetGlobalBoolPreference("capital", false));
    SetGlobalBoolPreference("off", false);
    // The default is true here, which shows that a stored false wins over it.
    EXPECT_FALSE(GetGlobalBoolPreference("off", true));

    // Separators and line breaks stay inside their value and key.
    const std::string tricky = "a=b\nc\\d\r";
    SetGlobalPreference("k=1\n", tricky);
    SetGlobalPreference("plain", "v");
    EXPECT_EQ(GetGlobalPreference("k=1\n"), tricky);
    EXPECT_EQ(GetGlobalPreference("plain"), "v");
    // If the '=' and line break in the key were written as they are, the store would hold a line
    // "k=1" and this lookup would find "1".
    EXPECT_EQ(GetGlobalPreference("k"), "");
    // Replacing one value must keep the others, which the check on "capital" confirms.
    SetGlobalPreference("plain", "w");
    EXPECT_EQ(GetGlobalPreference("plain"), "w");
    EXPECT_EQ(GetGlobalPreference("capital"), "Yes");

    // No temporary files are left behind.
    std::set<std::string> contents;
    GetFolderContentsAtPath(Path("home/.config/orvex3d"), contents);
    for (const std::string& p : contents)
    {
        // The length test protects the subtraction: size() is unsigned, so for a shorter name the
        // position would wrap and compare would throw.
        const bool store = p.size() > 6 && p.compare(p.size() - 6, 6, ".prefs") == 0;
        const bool lock = p.size() > 5 && p.compare(p.size() - 5, 5, ".lock") == 0;
        EXPECT_TRUE(store || lock) << p;
    }
}

TEST_F(GlobalPreferencesTest, NothingIsStoredWithoutAConfigFolder)
{
    // Without HOME there is no folder to build the store's path from. Setting a value is then
    // quietly dropped and reading gives an empty string, so a caller gets no sign that the write
    // was lost.
    unsetenv("HOME");
    SetGlobalPreference("key", "value");
    EXPECT_EQ(GetGlobalPreference("key"), "");
    EXPECT_EQ(GetGlobalPreferencesPath(), "");
}
