/*
 * Round-trips a filled settings object through the streamed, byte-swapped and type-tree reads,
 * then checks level, class and script look-ups. Fill and ExpectFilled work as a pair: a value set
 * in one is expected in the other, so they have to change together. The look-up tests also cover
 * what a miss gives: -1 for a level index, an empty string for a path or name, a default hash for
 * a class or script.
 */
#include "Runtime/Misc/BuildSettings.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Tests/Runtime/Misc/SettingsFixture.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Utilities/Word.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

namespace
{
class BuildSettingsTest : public SettingsFixture
{
  protected:
    static Hash128 MakeHash(UInt64 first, UInt64 second)
    {
        Hash128 hash;
        hash.hashData.u64[0] = first;
        hash.hashData.u64[1] = second;
        return hash;
    }
    // Two scenes, a plug-in, hashes for classes 4 and 20 and one script, and some flags off.
    static void Fill(BuildSettings& settings)
    {
        settings.levels = {"Assets/Main.scene", "Assets/Scenes/Second"};
        settings.preloadedPlugins = {"Audio"};
        settings.buildFlags[3] = true;
        settings.isDebugBuild = false;
        settings.lateBuildFlags[1] = true;
        settings.m_Version = "5.0.0b18";
        settings.buildTag = "tag";
        // The pairs are pushed in ascending key order, 4 and then 20, and no sort follows here.
        settings.runtimeClassHashes.push_unsorted(4, MakeHash(1, 2));
        settings.runtimeClassHashes.push_unsorted(20, MakeHash(3, 4));
        settings.scriptHashes.push_unsorted(MakeHash(7, 1), MakeHash(9, 9));
    }
    static void ExpectFilled(const BuildSettings& settings)
    {
        EXPECT_EQ(2u, settings.levels.size());
        EXPECT_EQ("Assets/Scenes/Second", settings.levels[1]);
        // A failed ASSERT returns from this helper only; the calling test goes on after it.
        ASSERT_EQ(1u, settings.preloadedPlugins.size());
        EXPECT_TRUE(settings.buildFlags[3]);
        EXPECT_FALSE(settings.isDebugBuild);
        // Fill does not set this flag, so true is the value a new object starts with, here carried
        // through the transfer.
        EXPECT_TRUE(settings.enableDynamicBatching);
        EXPECT_TRUE(settings.lateBuildFlags[1]);
        EXPECT_EQ("5.0.0b18", settings.m_Version);
        EXPECT_EQ("tag", settings.buildTag);
        EXPECT_EQ(MakeHash(3, 4), settings.GetHashOfClass(20));
        EXPECT_EQ(MakeHash(9, 9), settings.GetHashOfScript(MakeHash(7, 1)));
    }
};

TEST_F(BuildSettingsTest, StoredFormThroughEveryTransferFunction)
{
    BuildSettings* source = Make<BuildSettings>();
    Fill(*source);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*source);
    // Levels 4 + (4 + 17 + 3) + (4 + 20), plug-ins 4 + (4 + 5 + 3): the 16 flag bytes start at 68,
    // unpadded, then align to 84; versions 4 + 8 and 4 + 3 + 1; 4 + 2 * 20 class pairs; 4 + 32.
    EXPECT_EQ(184u, bytes.size());
    // The flags are checked at fixed offsets, bytes 71, 79, 80 and 83, because a round trip alone
    // would still pass if two flags changed places in both the write and the read.
    EXPECT_EQ(1u, bytes[68 + 3]);  // build flag 3
    EXPECT_EQ(1u, bytes[68 + 11]); // enableDynamicBatching
    EXPECT_EQ(0u, bytes[68 + 12]); // isDebugBuild
    EXPECT_EQ(1u, bytes[68 + 15]); // the second late flag

    BuildSettings* native = Make<BuildSettings>();
    ASSERT_FALSE(ReadStreamed<false>(*native, bytes).failed);
    ExpectFilled(*native);

    BuildSettings* swapped = Make<BuildSettings>();
    // Writing and reading must use the same template argument, so the unswapped bytes from above
    // cannot serve here.
    ASSERT_FALSE(ReadStreamed<true>(*swapped, WriteStreamed<true>(*source)).failed);
    ExpectFilled(*swapped);

    TypeTree tree;
    BuildTypeTree(*source, tree);
    EXPECT_STREQ("BuildSettings", tree.Root().Type());
    EXPECT_EQ(2, tree.Root()->m_Version);
    const TypeTreeIterator classes = FindAttributeInTypeTreeNoArrays(tree.Root(), "runtimeClassHashes");
    ASSERT_FALSE(classes.IsNull());
    EXPECT_STREQ("map", classes.Type());
    BuildSettings* safe = Make<BuildSettings>();
    // The tree was built from the same object that produced these unswapped bytes, so it describes
    // exactly this layout.
    ASSERT_TRUE(ReadSafe(*safe, tree, bytes.data(), bytes.size()));
    ExpectFilled(*safe);

    // Nothing to remap: the transfer visits no reference.
    RemapPPtrTransfer remap(0, true);
    source->VirtualRedirectTransfer(remap);
    // The source itself is checked again because the remapping transfer ran on that object and not
    // on a copy.
    ExpectFilled(*source);
}

TEST_F(BuildSettingsTest, LevelFilesAndNames)
{
    // Scenes 0 and 2 share the name Main in different folders, which makes the look-up by name
    // ambiguous on purpose.
    BuildSettings* settings = InstallBuildSettings({"Assets/Main.scene", "A/Other.scene", "B/Main.scene"});
    struct Case
    {
        int index;
        const char* path; // the level's data file
        const char* name; // its level name
    };
    // The first scene has its own file name and later ones count from zero: index 2 gives level1.
    // An index past the end or below zero gives empty strings.
    const Case cases[] = {
        {0, "mainData", "Main"}, {1, "level0", "Other"}, {2, "level1", "Main"}, {3, "", ""}, {-1, "", ""}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.path, settings->GetLevelPathName(c.index)) << c.index;
        EXPECT_EQ(c.name, settings->GetLevelName(c.index)) << c.index;
    }
    EXPECT_EQ(0, settings->GetLevelIndex("main")); // ignoring case; the lower index wins
    // Level names carry no extension, so a name that includes it does not match.
    EXPECT_EQ(-1, settings->GetLevelIndex("Main.scene"));
    EXPECT_EQ("level0", settings->GetLevelPathName(std::string("OTHER")));
    // The result is -1 as with the unchecked look-up, but this one also logs an error.
    EXPECT_EQ(-1, settings->GetLevelIndexChecked("Missing"));
    EXPECT_TRUE(
        LoggedErrorContaining("Level Missing couldn't be found because it has not been added to the build "
                              "settings.\nTo add a level to the build settings use the menu File->Build "
                              "Settings..."));
    // The extension starts right after the folder, so nothing is left for the name.
    EXPECT_EQ("", GetLevelNameFromPath("Assets/.scene"));
}

TEST_F(BuildSettingsTest, NoScenesStillServeLevelZeroAndTheVersionIsPacked)
{
    BuildSettings* settings = InstallBuildSettings({});
    ASSERT_EQ(1u, settings->levels.size());
    EXPECT_EQ("", settings->levels[0]);
    // Index 0 exists here with an empty path and still yields its data file, unlike an index out
    // of range, which yields an empty string.
    EXPECT_EQ("mainData", settings->GetLevelPathName(0));
    EXPECT_EQ((SInt32)GetNumericVersion("1.6.0"), settings->numericVersion);
}

TEST_F(BuildSettingsTest, HashLookUpsMissKeysBelowBetweenAndAbove)
{
    BuildSettings* settings = Make<BuildSettings>();
    Fill(*settings);
    // With keys 4 and 20 stored, -5 and 3 fall below, 10 between and 21 above. A search that stops
    // at a neighbour must compare the key before it returns that neighbour's hash.
    for (int missing : {-5, 3, 10, 21})
        EXPECT_EQ(Hash128(), settings->GetHashOfClass(missing)) << missing;
    EXPECT_EQ(MakeHash(1, 2), settings->GetHashOfClass(4));
    // Same first word: ordered by the second.
    EXPECT_EQ(Hash128(), settings->GetHashOfScript(MakeHash(7, 0)));
    // The stored key is (7, 1), so the key above sorts just before it and this one just after.
    EXPECT_EQ(Hash128(), settings->GetHashOfScript(MakeHash(7, 2)));
}

TEST_F(BuildSettingsTest, EveryInstanceSharesOnePluginCallbackSlot)
{
    // Only the construction matters: registering once per object would fill three slots.
    Make<BuildSettings>();
    Make<BuildSettings>();
    Make<BuildSettings>();
    const CallbackArray& plugins = GlobalCallbacks::Get().initializedPreloadedPlugins;
    int taken = 0;
    // The comparison adds 0 or 1 for a slot, so the sum is the number of slots in use.
    for (int i = 0; i < CallbackArray::kMaxCallback; ++i)
        taken += plugins.GetCallback(i) != nullptr;
    EXPECT_EQ(1, taken);
}
} // namespace
