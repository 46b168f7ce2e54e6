#include "Runtime/TextRendering/OSFont.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/TextRendering/FontTestFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace
{
struct FontFolder
{
    FontFolder()
        : path(MakeTemporaryFolder("fonts"))
    {
    }
    ~FontFolder() { RemoveTemporaryFolder(path); }
    const std::string& Path() const { return path; }
    std::string path;
};

class OSFontTests : public FontTest
{
  protected:
    // Uses the folders for the installed fonts from here on, read afresh.
    static void UseFontFolders(const std::string& folders)
    {
        setenv("ORVEX_FONT_DIRS", folders.c_str(), 1);
        ORVEX_DELETE(gOSFontMap, kMemFont);
    }
    static void CopyFile(const std::string& from, const std::string& to)
    {
        const std::vector<UInt8> bytes = ReadFontFile(from);
        std::ofstream out(to, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    }
    static std::string Leaf(const std::string& path) { return path.substr(path.rfind('/') + 1); }
};

TEST_F(OSFontTests, TheDejaVuFolderKeysFacesByFamilyAndStyleAndListsThirteenNames)
{
    struct Case
    {
        int style;
        const char* file; // the face the key names
    };
    const Case cases[] = {
        // "Book" is no canonical style name: the extra-light face, read first, keeps style 0.
        {0, "DejaVuSans-ExtraLight.ttf"},
        {1, "DejaVuSans-Bold.ttf"},
        {2, "DejaVuSans-Oblique.ttf"},
        {3, "DejaVuSans-BoldOblique.ttf"},
    };
    for (const Case& c : cases)
    {
        const OSFont* found = FindOSFont(FontRef("DejaVu Sans", c.style));
        ASSERT_NE(nullptr, found) << c.style;
        EXPECT_EQ(c.file, Leaf(found->path));
        EXPECT_EQ(0, found->index);
    }
    EXPECT_EQ(nullptr, FindOSFont(FontRef("DejaVu", 0)));
    EXPECT_EQ(nullptr, FindOSFont(FontRef("dejavu sans", 0)));

    std::vector<std::string> names;
    Font::GetOSFontNames(names);
    ASSERT_EQ(13u, names.size());
    EXPECT_EQ("DejaVu Math TeX Gyre", names[0]);
    EXPECT_EQ("DejaVu Sans", names[1]);
    EXPECT_EQ("DejaVu Sans Bold", names[2]);
    EXPECT_EQ("DejaVu Sans Italic", names[3]);
    EXPECT_EQ("DejaVu Sans Bold Italic", names[4]);
    // A prefix sorts first: all of "DejaVu Sans" before "DejaVu Sans Mono".
    EXPECT_EQ("DejaVu Sans Mono", names[5]);
    EXPECT_EQ("DejaVu Serif Bold Italic", names[12]);
}

TEST_F(OSFontTests, FilesAreTakenByExtensionInAnyCaseDownTheFolderTreeAndEachFolderOnce)
{
    FontFolder folder;
    const std::string root = folder.Path();
    const std::string sans = std::string(kDejaVuFolder) + "/DejaVuSans.ttf";
    mkdir((root + "/sub").c_str(), 0755);
    for (const char* name : {"b.TTF", "a.DFont", "c.ttf.bak", "noextension", "sub/d.otf", "e.Ttc"})
        CopyFile(sans, root + "/" + name);
    // A link back up the tree, and the folder named twice, add nothing more.
    ASSERT_EQ(0, symlink(root.c_str(), (root + "/sub/loop").c_str()));
    UseFontFolders(root + ":" + root + "/sub:" + root);
    std::vector<std::string> paths;
    GetFontPaths(paths);
    const std::vector<std::string> expected = {root + "/a.DFont", root + "/b.TTF", root + "/e.Ttc",
                                               root + "/sub/d.otf"};
    EXPECT_EQ(expected, paths);
}

TEST_F(OSFontTests, ALaterFaceTakesAKeyOnlyUnderItsCanonicalStyleName)
{
    FontFolder folder;
    const std::string root = folder.Path();
    const std::string liberation = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
    // Three faces named "Regular" for one key: the last one read wins.
    for (const char* name : {"a.ttf", "m.ttf", "z.ttf"})
        CopyFile(liberation, root + "/" + name);
    // Two faces keyed (DejaVu Sans, 0), neither named "Regular": the first stays.
    CopyFile(std::string(kDejaVuFolder) + "/DejaVuSans.ttf", root + "/b.ttf");
    CopyFile(std::string(kDejaVuFolder) + "/DejaVuSansCondensed.ttf", root + "/c.ttf");
    UseFontFolders(root);
    const OSFont* liberationFace = FindOSFont(FontRef("Liberation Sans", 0));
    ASSERT_NE(nullptr, liberationFace);
    EXPECT_EQ("z.ttf", Leaf(liberationFace->path));
    const OSFont* dejaVu = FindOSFont(FontRef("DejaVu Sans", 0));
    ASSERT_NE(nullptr, dejaVu);
    EXPECT_EQ("b.ttf", Leaf(dejaVu->path));

    // An empty folder gives an empty map: every lookup misses, no names.
    FontFolder empty;
    UseFontFolders(empty.Path());
    EXPECT_EQ(nullptr, FindOSFont(FontRef("DejaVu Sans", 0)));
    std::vector<std::string> names;
    Font::GetOSFontNames(names);
    EXPECT_TRUE(names.empty());
}

TEST_F(OSFontTests, TheFallbackFamiliesAreFilledOnce)
{
    const std::vector<std::string> expected = {
        "Arial", "Arial Unicode MS", "Microsoft Sans Serif", "Microsoft YaHei",
        "Gulim", "MS Gothic",        "LastResort",           "DejaVu Sans"};
    EXPECT_EQ(expected, GetFallbacks());
    EXPECT_EQ(expected, GetFallbacks());
}

TEST_F(OSFontTests, FreeTypeStyleFlagsSwapIntoTheEnginesBits)
{
    EXPECT_EQ(0, StyleFromFreeTypeFlags(0));
    EXPECT_EQ(2, StyleFromFreeTypeFlags(1)); // FT_STYLE_FLAG_ITALIC
    EXPECT_EQ(1, StyleFromFreeTypeFlags(2)); // FT_STYLE_FLAG_BOLD
    EXPECT_EQ(3, StyleFromFreeTypeFlags(3));
}
} // namespace
