#include "PlatformDependent/Linux/PlatformUtilities/Plugins.h"

#include "Tests/Runtime/VirtualFileSystem/FileSystemTestFixture.h"

class PluginsTest : public FileSystemTest
{
  protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        MakeDir(Path("Game.app"));
        MakeDir(Path("Game.app/Contents"));
        MakeDir(Path("Game.app/Contents/Plugins"));
        LocalFileSystemHandler::SetApplicationPath(Path("Game.app"));
    }
    void TearDown() override
    {
        LocalFileSystemHandler::SetApplicationPath("");
        FileSystemTest::TearDown();
    }

    // A plug-in bundle folder "Native.so" whose property list holds the given entries.
    void MakeBundle(const std::string& plistEntries, const char* executable)
    {
        const std::string bundle = Path("Game.app/Contents/Plugins/Native.so");
        MakeDir(bundle);
        MakeDir(bundle + "/Contents");
        MakeDir(bundle + "/Contents/MacOS");
        WriteText(bundle + "/Contents/Info.plist",
                  "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n" + plistEntries +
                      "</dict>\n</plist>\n");
        if (executable != nullptr)
            WriteText(bundle + "/Contents/MacOS/" + executable, "ELF");
    }
};

TEST_F(PluginsTest, APluginWithoutItsFileIsLeftToTheLoaderByName)
{
    EXPECT_EQ(FindPluginExecutable("Native"), "Native");
    EXPECT_EQ(BundlePathToExecutablePath(Path("Game.app/Contents/Plugins/Native.so")), "");
}

TEST_F(PluginsTest, ALibraryFileIsUsedAsItIs)
{
    const std::string library = Path("Game.app/Contents/Plugins/Native.so");
    WriteText(library, "ELF");
    EXPECT_EQ(FindPluginExecutable("Native"), library);
    EXPECT_EQ(BundlePathToExecutablePath(library), library);
}

TEST_F(PluginsTest, ABundleGivesTheExecutableItsPropertyListNames)
{
    struct Case
    {
        std::string entries;    // of the property list
        const char* executable; // file made in Contents/MacOS, null: none
        bool found;             // else the plug-in name comes back
    };
    const Case cases[] = {
        {"<key>CFBundleExecutable</key>\n\t<string>NativeLib</string>\n", "NativeLib", true},
        {"<key>CFBundleName</key><string>ByName</string>\n", "ByName", true},
        {"<key>CFBundleExecutable</key><string>Missing</string>\n", nullptr, false},
        {"<key>CFBundleExecutable</key><string>../../../Escape</string>\n", nullptr, false},
        {"<key>CFBundleExecutable</key><string>..</string>\n", nullptr, false},
        {"<key>CFBundleExecutable</key><integer>3</integer>\n", nullptr, false},
        {"<key>CFBundleExecutable</key><string>Unclosed", nullptr, false},
        {"<key>CFBundleExecutable</key><string>A&amp;B</string>\n", "A&B", true},
    };
    const std::string bundle = Path("Game.app/Contents/Plugins/Native.so");
    for (const Case& c : cases)
    {
        MakeBundle(c.entries, c.executable);
        const std::string expected = c.found ? bundle + "/Contents/MacOS/" + c.executable : "Native";
        EXPECT_EQ(FindPluginExecutable("Native"), expected) << c.entries;
        nftw(
            bundle.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 8,
            FTW_DEPTH | FTW_PHYS);
    }
}
