/*
 * Checks the table that maps a string's hash to its text, and the helpers that build transition
 * names and cut file names out of paths. Hashes are compared with zlib's crc32 as an independent
 * reference, and each text is then looked up again by its hash.
 */
#include "Runtime/Animation/KinetraUtility.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

namespace
{
TEST(KinetraUtilityTests, ProccessStringHashesAsZlibAndKeepsTheFirstText)
{
    TOSVector table;
    // The fixed seed gives the same paths on every run, so a failure can be repeated.
    std::mt19937 random(185);
    for (int i = 0; i < 1000; ++i)
    {
        std::string path;
        // Lengths run from 0 to 39, so the empty path is in range, and short paths may repeat.
        const int length = (int)(random() % 40);
        for (int c = 0; c < length; ++c)
            path += "abcXYZ019_ /."[random() % 13];
        const UInt32 expected = (UInt32)crc32(0, (const Bytef*)path.data(), (uInt)path.size());
        ASSERT_EQ(expected, ProccessString(table, path)) << path;
        EXPECT_EQ(path, FindString(table, expected));
    }

    TOSVector small;
    EXPECT_EQ("", FindString(small, 5));
    // The CRC of no bytes is 0, so the empty string is stored under key 0. With "Hips/Spine",
    // added twice but kept once, that makes the two entries counted below.
    EXPECT_EQ(0u, ProccessString(small, ""));
    ASSERT_EQ(1u, small.count(0));
    EXPECT_EQ(ProccessString(small, "Hips/Spine"), ProccessString(small, "Hips/Spine"));
    EXPECT_EQ(2u, small.size());

    // Hashed up to the NUL, stored whole; the part before the NUL then finds its entry taken.
    const std::string withNul("Arm\0Left", 8);
    const UInt32 hash = ProccessString(small, withNul);
    EXPECT_EQ(ProccessString(small, "Arm"), hash);
    EXPECT_EQ(withNul, FindString(small, hash));
}

TEST(KinetraUtilityTests, NameHelpers)
{
    struct Case
    {
        const char *source, *destination, *name;
    };
    for (const Case& c : {Case{"Idle", "", "Idle -> Exit"}, Case{"", "Run", "Entry -> Run"}, Case{"", "", "Entry -> Exit"},
                          Case{"Walk", "Run", "Walk -> Run"}})
        EXPECT_EQ(c.name, BuildTransitionName(c.source, c.destination));

    struct Path
    {
        const char *path, *name, *stem;
    };
    // Both slashes separate, and only the last dot of the file name starts the extension:
    // "b.c.anim" gives "b.c", ".hidden" gives an empty stem, and the dot in "dir.v2" does not
    // count.
    for (const Path& p : {Path{"C:\\Assets\\Walk.anim", "Walk.anim", "Walk"}, Path{"Walk", "Walk", "Walk"},
                          Path{"Anim/", "", ""}, Path{"Models\\Hero.fbx", "Hero.fbx", "Hero"},
                          Path{"a/b.c.anim", "b.c.anim", "b.c"}, Path{".hidden", ".hidden", ""},
                          Path{"dir.v2/clip", "clip", "clip"}, Path{"/Root.anim", "Root.anim", "Root"}})
    {
        EXPECT_EQ(p.name, FileName(p.path)) << p.path;
        EXPECT_EQ(p.stem, FileNameNoExt(p.path)) << p.path;
    }
}
} // namespace
