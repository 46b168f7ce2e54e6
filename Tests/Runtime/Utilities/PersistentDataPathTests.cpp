#include "Runtime/Utilities/PersistentDataPath.h"

#include "PlatformDependent/Linux/Bundle/BundleIdentifier.h"
#include "PlatformDependent/Linux/SystemFolders/SystemFolders.h"
#include "Runtime/File/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StreamedResource.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// A temporary HOME (from the file-system fixture), TMPDIR inside it, and names set; the
// environment and names are given back afterwards.
class PersistentDataPathTest : public FileSystemTest
{
  protected:
    void SetUp() override
    {
        m_OldHome = Save("HOME");
        m_OldTmp = Save("TMPDIR");
        FileSystemTest::SetUp();
        m_Home = Path("home");
        m_Tmp = Path("tmp");
        MakeDir(m_Tmp);
        setenv("TMPDIR", m_Tmp.c_str(), 1);
        SetPlayerSettingsCompanyAndProductName("Acme, Inc", "Rocket");
        m_Bundle = GetMainBundleIdentifier();
        ASSERT_FALSE(m_Bundle.empty());
    }

    void TearDown() override
    {
        SetPlayerSettingsCompanyAndProductName("", "");
        SetDataFolder("");
        FileSystemTest::TearDown();
        Restore("HOME", m_OldHome);
        Restore("TMPDIR", m_OldTmp);
    }

    void MakeDirs(const std::string& path) { ASSERT_TRUE(CreateDirectoryRecursive(path)) << path; }

    std::string m_Home, m_Tmp, m_Bundle;

  private:
    struct SavedVariable
    {
        bool set;
        std::string value;
    };
    static SavedVariable Save(const char* name)
    {
        const char* value = getenv(name);
        return {value != nullptr, value != nullptr ? value : ""};
    }
    static void Restore(const char* name, const SavedVariable& saved)
    {
        if (saved.set)
            setenv(name, saved.value.c_str(), 1);
        else
            unsetenv(name);
    }
    SavedVariable m_OldHome, m_OldTmp;
};
} // namespace

TEST_F(PersistentDataPathTest, AFreshInstallationGetsTheBundleIdentifierFolderAndCreatesIt)
{
    const std::string expected = m_Home + "/Library/Application Support/" + m_Bundle;
    EXPECT_EQ(expected, GetPersistentDataPathApplicationSpecific());
    EXPECT_TRUE(IsDirectoryCreated(expected));
    EXPECT_EQ(m_Tmp + "/" + m_Bundle, GetTemporaryCachePathApplicationSpecific());
    EXPECT_TRUE(IsDirectoryCreated(m_Tmp + "/" + m_Bundle));
}

TEST_F(PersistentDataPathTest, ExistingFoldersDecideInTheirOrder)
{
    const std::string support = m_Home + "/Library/Application Support";
    const std::string caches = m_Home + "/Library/Caches";
    // The names as the folders use them: the space after the comma becomes "_".
    const std::string named = "/Acme,_Inc/Rocket";

    MakeDirs(support + named);
    EXPECT_EQ(support + named, GetPersistentDataPathApplicationSpecific());
    MakeDirs(caches + "/" + m_Bundle);
    EXPECT_EQ(caches + "/" + m_Bundle, GetPersistentDataPathApplicationSpecific());
    MakeDirs(caches + named);
    EXPECT_EQ(caches + named, GetPersistentDataPathApplicationSpecific());

    MakeDirs(m_Tmp + named);
    EXPECT_EQ(m_Tmp + named, GetTemporaryCachePathApplicationSpecific());
}

TEST_F(PersistentDataPathTest, MissingBasesOrUncreatableFoldersGiveEmptyPaths)
{
    // A file where the folder should be.
    MakeDirs(m_Tmp);
    WriteText(m_Tmp + "/" + m_Bundle, "in the way");
    EXPECT_EQ("", GetTemporaryCachePathApplicationSpecific());

    unsetenv("TMPDIR");
    EXPECT_EQ("", systeminfo::GetTemporaryCachePath());
    EXPECT_EQ("", GetTemporaryCachePathApplicationSpecific());
    unsetenv("HOME");
    EXPECT_EQ("", systeminfo::GetPersistentDataPath());
    EXPECT_EQ("", GetPersistentDataPathApplicationSpecific());
    setenv("HOME", "", 1);
    EXPECT_EQ("", systeminfo::GetPersistentDataPath());
    EXPECT_EQ("", GetPersistentDataPathApplicationSpecific());
}

TEST_F(PersistentDataPathTest, CreateDirectoryRecursiveMakesParentsFirstAndStopsAtFiles)
{
    const std::string deep = Path("a/b/c");
    EXPECT_TRUE(CreateDirectoryRecursive(deep));
    EXPECT_TRUE(IsDirectoryCreated(deep));
    EXPECT_TRUE(CreateDirectoryRecursive(deep)); // already there
    WriteText(Path("a/file"), "x");
    EXPECT_FALSE(CreateDirectoryRecursive(Path("a/file")));
    EXPECT_FALSE(CreateDirectoryRecursive(Path("a/file/below")));
    EXPECT_FALSE(CreateDirectoryRecursive(""));
}

TEST_F(PersistentDataPathTest, StreamingAssetsLieInTheDataFolder)
{
    SetDataFolder(Path("Data"));
    EXPECT_EQ(Path("Data/StreamingAssets"), GetStreamingAssetsPath());
    EXPECT_EQ(AppendPathName(GetFileSystem().GetApplicationPath(), "Contents"), GetAppDataPath());
}

TEST(PersistentDataPath, LegalPathNames)
{
    struct Case
    {
        const char* text;      // company or product name
        const char* broken;    // ConvertToLegalPathNameBroken: the neighbour of an illegal byte
        const char* correctly; // ConvertToLegalPathNameCorrectly: the illegal byte itself
    } cases[] = {
        {"a.b-c", "a._-_", "a_b_c"},
        {"Acme, Inc", "Acme,_Inc", "Acme_ Inc"},
        {"end.", "end.", "end_"},
        {".start", "._tart", "_start"},
        {"tab\tand space", "tab\tand space", "tab\tand space"},
        {"caf\xc3\xa9!", "caf\xc3__", "caf___"},
        {"", "", ""},
        {"x", "x", "x"},
    };
    for (const Case& c : cases)
    {
        std::string broken = c.text, correctly = c.text;
        ConvertToLegalPathNameBroken(broken);
        ConvertToLegalPathNameCorrectly(correctly);
        EXPECT_EQ(c.broken, broken) << c.text;
        EXPECT_EQ(c.correctly, correctly) << c.text;
    }

    SetPlayerSettingsCompanyAndProductName("My Co.", "Game:2");
    EXPECT_EQ("My Co./Game:_", GetApplicationSpecificDataPathAppendix(true));
    EXPECT_EQ(GetMainBundleIdentifier(), GetApplicationSpecificDataPathAppendix(false));
    SetPlayerSettingsCompanyAndProductName("", "");
    EXPECT_EQ("", GetApplicationSpecificDataPathAppendix(true));
}

namespace
{
// Records what a transfer function is shown, in order.
struct PathRecordingTransfer
{
    std::vector<std::string> steps;
    template <class T> void Transfer(T&, const char* name, int flags)
    {
        steps.push_back(std::string(name) + ":" + std::to_string(flags) + ":" + std::to_string(sizeof(T)));
    }
    void Align() { steps.push_back("align"); }
};
} // namespace

TEST(StreamedResource, FieldsAndEquality)
{
    StreamedResource a;
    PathRecordingTransfer transfer;
    a.Transfer(transfer);
    const std::vector<std::string> expected = {"m_Source:1:" + std::to_string(sizeof(std::string)), "align",
                                               "m_Offset:1:8", "m_Size:1:8"};
    EXPECT_EQ(expected, transfer.steps);
    EXPECT_STREQ("StreamedResource", StreamedResource::GetTypeString());

    a.m_Source = "sharedassets0.resource";
    a.m_Offset = 4096;
    a.m_Size = 100;
    StreamedResource b = a;
    EXPECT_TRUE(a == b);
    b.m_Size = 101;
    EXPECT_FALSE(a == b);
    b = a;
    b.m_Source = "sharedassets0.resourcE";
    EXPECT_FALSE(a == b);
    b = a;
    b.m_Offset = 0;
    EXPECT_FALSE(a == b);
}
