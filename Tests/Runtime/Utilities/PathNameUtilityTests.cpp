#include "Runtime/Utilities/PathNameUtility.h"

#include <gtest/gtest.h>
#include <cstring>

TEST(PathNameUtility, AppendPathNameExaminesOneCharacterAtTheSeam)
{
    struct Case
    {
        const char* base;
        const char* part;
        const char* joined;
    } cases[] = {
        {"a", "b", "a/b"}, {"a/", "b", "a/b"}, {"a", "/b", "a/b"},  {"a/", "/b", "a/b"},
        {"", "b", "b"},    {"a", "", "a"},     {"", "", ""},        {"a//", "//b", "a///b"},
        {"/", "/", "/"},   {"", "/b", "/b"},   {"a", "b/", "a/b/"}, {"/root", "x/y", "/root/x/y"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.joined, AppendPathName(c.base, c.part)) << c.base << " + " << c.part;
        EXPECT_EQ(c.joined, PlatformAppendPathName(c.base, c.part));
    }

    // Very long paths join without truncation.
    const std::string longBase(5000, 'd');
    const std::string longPart(5000, 'f');
    const std::string joined = AppendPathName(longBase, longPart);
    EXPECT_EQ(10001u, joined.size());
    EXPECT_EQ('/', joined[5000]);
}

TEST(PathNameUtility, ExtensionsLookOnlyAtTheLastComponent)
{
    struct Case
    {
        const char* path;
        const char* extension;
        const char* withoutExtension;
    } cases[] = {
        {"file.txt", "txt", "file"},
        {"dir.d/file", "", "dir.d/file"},
        {"dir.d/file.tar.gz", "gz", "dir.d/file.tar"},
        {"file.", "", "file"},
        {".hidden", "hidden", ""},
        {"a/.hidden", "hidden", "a/"},
        {"noext", "", "noext"},
        {"", "", ""},
        {"a.b/", "", "a.b/"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.extension, GetPathNameExtension(c.path)) << c.path;
        EXPECT_STREQ(c.extension, GetPathNameExtension(c.path, strlen(c.path))) << c.path;
        EXPECT_EQ(c.withoutExtension, DeletePathNameExtension(c.path)) << c.path;
    }
    EXPECT_EQ("file.txt", AppendPathNameExtension("file", "txt"));
    EXPECT_EQ("file", AppendPathNameExtension("file", ""));
    EXPECT_EQ("dir.d/x..y", AppendPathNameExtension("dir.d/x.", "y"));
}

TEST(PathNameUtility, ComponentsSplitAtSeparators)
{
    struct Case
    {
        const char* path;
        const char* withoutLast;  // DeleteLastPathNameComponent
        const char* last;         // GetLastPathNameComponent
        const char* withoutFirst; // DeleteFirstPathNameComponent
    } cases[] = {
        {"a/b/c", "a/b", "c", "b/c"},
        {"/a", "", "a", "a"},
        {"a/b/", "a/b", "", "b/"},
        {"file", "", "file", ""},
        {"", "", "", ""},
        {"a//b", "a/", "b", "/b"},
        {"/", "", "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.withoutLast, DeleteLastPathNameComponent(c.path)) << c.path;
        EXPECT_EQ(c.withoutLast, PlatformDeleteLastPathNameComponent(c.path)) << c.path;
        EXPECT_EQ(c.last, GetLastPathNameComponent(c.path)) << c.path;
        EXPECT_EQ(c.last, PlatformGetLastPathNameComponent(c.path)) << c.path;
        EXPECT_STREQ(c.last, GetLastPathNameComponent(c.path, strlen(c.path))) << c.path;
        EXPECT_EQ(c.withoutFirst, DeleteFirstPathNameComponent(c.path)) << c.path;
    }

    const char path[] = "//a///bb/c//";
    EXPECT_EQ((std::vector<std::string>{"a", "bb", "c"}),
              FindSeparatedPathComponents(path, strlen(path), '/'));
    EXPECT_EQ((std::vector<std::string>{"a"}),
              FindSeparatedPathComponents(path, 3, '/')); // length bounds the scan
    EXPECT_TRUE(FindSeparatedPathComponents("", 0, '/').empty());
    EXPECT_EQ((std::vector<std::string>{"x", "y"}), FindSeparatedPathComponents("x:y", 3, ':'));
}

TEST(PathNameUtility, StandardizeVisibleAndSeparators)
{
    struct Case
    {
        const char* path;
        const char* standardized;
        bool visible;
    } cases[] = {
        {"/", "/", true},     {"//x", "//x", true},
        {"/x", "x", true},    {"x", "x", true},
        {"", "", false},      {"a/.svn/b", "a/.svn/b", false},
        {".x", ".x", false},  {"a/b.c/", "a/b.c/", true},
        {"/.x", ".x", false}, {"a/b/.", "a/b/.", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.standardized, StandardizePathName(c.path)) << c.path;
        EXPECT_EQ(c.visible, IsPathNameVisible(c.path)) << c.path;
    }

    char windows[] = "C:\\dir\\\\file.txt";
    ConvertSeparatorsToOrvex(windows);
    EXPECT_STREQ("C:/dir//file.txt", windows);
    std::string unchanged = "a\\b";
    ConvertSeparatorsToPlatform(unchanged);
    EXPECT_EQ("a\\b", unchanged);
}

TEST(PathNameUtility, StartsWithPathMatchesWholeComponents)
{
    struct Case
    {
        const char* path;
        const char* prefix;
        bool starts;
    } cases[] = {
        {"Assets/Foo", "assets", true},
        {"Assets/Foo", "Assets/Fo", false},
        {"Assets/Foo", "Assets/", true},
        {"Assets", "Assets", true},
        {"As", "Assets", false},
        {"anything", "", true},
        {"/a/bc", "/a/b", false},
        {"/a/b/c", "/A/B", true},
        {"", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.starts, StartsWithPath(c.path, c.prefix)) << c.path << " / " << c.prefix;
}

TEST(PathNameUtility, EncodePathMakesFlatTokensAndDecodePathUndoesEscapes)
{
    struct Case
    {
        const char* text;
        const char* token;
    } encodes[] = {
        {"Data:Main//Path?x=1", "data_3amain-path"},
        {"a%2Fb%41", "a-ba"},
        {"a%", "a_25"},
        {"a%4", "a_254"}, // fewer than two characters after '%': escaped as a byte
        {"%zz", "_00"},   // non-hex digits count as 0
        {"%2e", "_2e"},
        {"A B_c-d", "a b_5fc_2dd"},
        {"\xC3\xA9", "_c3_a9"}, // bytes above 0x7F as two lower-case digits
        {"", ""},
        {"?ignored", ""},
        {"///", "-"},
    };
    for (const Case& c : encodes)
        EXPECT_EQ(c.token, EncodePath(c.text)) << c.text;

    struct DecodeCase
    {
        const char* token;
        std::string text;
    } decodes[] = {
        {"a_2fb", "a/b"},
        {"x_", "x "},
        {"data_3amain-path", "data:main-path"}, // '-' stays
        {"_c3_a9", "\xC3\xA9"},
        {"_g1z", " z"}, // no digit: a space, three characters consumed
        {"_1", std::string("\x01", 1)},
        {"", ""},
    };
    for (const DecodeCase& c : decodes)
        EXPECT_EQ(c.text, DecodePath(c.token)) << c.token;
}
