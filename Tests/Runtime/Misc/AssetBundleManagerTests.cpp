/*
 * Drives the bundle registry through name lookup, unloading and the collection of preload data.
 * Collection starts from a list of instance IDs, adds what the named bundles and their
 * dependencies list for those objects, and puts the result in order. Those tests first write a
 * file, because the order comes from each object's place in it. The fixture recreates the registry
 * around every test, so registrations do not carry over.
 */
#include "Runtime/Misc/AssetBundleManager.h"

#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/LoadLevelOperation.h"
#include "Tests/Runtime/Misc/AssetBundleTestFixture.h"

#include <gtest/gtest.h>

namespace
{
class AssetBundleManagerTest : public AssetBundleTestFixture
{
  protected:
    static std::vector<ConstantString> Names(const std::vector<const char*>& names)
    {
        std::vector<ConstantString> out(names.size());
        for (size_t i = 0; i < names.size(); ++i)
            out[i] = names[i];
        return out;
    }
    static std::vector<int> Collect(const std::vector<const char*>& names, const std::vector<int>& ids,
                                    bool scriptsOnly = false, bool sortWithoutNames = false)
    {
        // CollectPreloadData edits the list in place: it holds the starting IDs on entry and the
        // collected ones on return.
        dynamic_array<int> list(kMemTempAlloc);
        for (int id : ids)
            list.push_back(id);
        GetAssetBundleManager().CollectPreloadData(Names(names), list, scriptsOnly, sortWithoutNames);
        return ToVector(list);
    }
};

TEST_F(AssetBundleManagerTest, RegistersByExactNameAndUnloadsOnlyItsOwnPair)
{
    AssetBundleManager& manager = GetAssetBundleManager();
    AssetBundle& first = MakeBundle("shared", {}, {});
    AssetBundle& second = MakeBundle("shared", {}, {});
    AssetBundle& level = MakeBundle("Level1", {}, {});
    AssetBundle& unnamed = MakeBundle("", {}, {});
    manager.RegisterAssetBundle(first);
    manager.RegisterAssetBundle(level);
    manager.RegisterAssetBundle(second);
    manager.RegisterAssetBundle(unnamed);
    // Two bundles share this name, and the one registered last answers.
    EXPECT_EQ(&second, manager.FindAssetBundle("shared"));
    EXPECT_EQ(&level, manager.FindAssetBundle("Level1"));
    // Lookup is case-sensitive, and a bundle without a name cannot be found by the empty string.
    EXPECT_EQ(nullptr, manager.FindAssetBundle("level1"));
    EXPECT_EQ(nullptr, manager.FindAssetBundle(""));

    // The first bundle no longer owns the pair: the second stays registered.
    manager.UnloadAssetBundle(first);
    EXPECT_EQ(&second, manager.FindAssetBundle("shared"));
    manager.UnloadAssetBundle(unnamed);
    manager.UnloadAssetBundle(second);
    // Once the owner of the pair is gone the name is free; the first bundle does not come back.
    EXPECT_EQ(nullptr, manager.FindAssetBundle("shared"));
    EXPECT_EQ(&level, manager.FindAssetBundle("Level1"));
}

TEST_F(AssetBundleManagerTest, CollectionPutsScriptsFirstThenFileOrder)
{
    // Local IDs: 9 -> 5, 4 -> 2, 12 (a script) -> 8, 13 -> 7.
    const std::vector<int> ids = WriteFile("data", {5, 2, 8, 7}, {false, false, true, false});
    const int nine = ids[0], four = ids[1], twelve = ids[2], thirteen = ids[3];
    // The entry's slice starts at 0 with size 2, so it covers the whole table, and collecting this
    // asset also pulls in the script and the last object.
    AssetBundle& dependency = MakeBundle("dep", {twelve, thirteen}, {{"four", four, 0, 2}});
    GetAssetBundleManager().RegisterAssetBundle(dependency);

    // The script leads even though its local ID 8 is the highest. The rest follow by local ID: 2,
    // 5, 7.
    EXPECT_EQ((std::vector<int>{twelve, four, nine, thirteen}), Collect({"dep"}, {nine, four}));
    // Only scripts survive the rebuild when asked.
    EXPECT_EQ((std::vector<int>{twelve}), Collect({"dep"}, {nine, four}, true));
    // Nothing reached beyond the input: the list stays as it came, duplicates included.
    EXPECT_EQ((std::vector<int>{thirteen, nine, nine}), Collect({"dep"}, {thirteen, nine, nine}));
    // No bundle is registered under this name, so nothing is added and the list is not reordered.
    EXPECT_EQ((std::vector<int>{nine, four, nine}), Collect({"nobody"}, {nine, four, nine}));
    // Without names: scripts kept in input order, sorted only when asked.
    EXPECT_EQ((std::vector<int>{twelve}), Collect({}, {nine, twelve, four}, true));
    EXPECT_EQ((std::vector<int>{nine, four}), Collect({}, {nine, four}));
    // The last flag asks for sorting: the script first, then local ID 2 before 5.
    EXPECT_EQ((std::vector<int>{twelve, four, nine}), Collect({}, {nine, twelve, four}, false, true));
    EXPECT_TRUE(Collect({"dep"}, {}).empty());
}

TEST_F(AssetBundleManagerTest, DuplicatesInTheInputNoLongerDropWhatTheWalkAdds)
{
    const std::vector<int> ids = WriteFile("data", {1, 2});
    AssetBundle& dependency = MakeBundle("dep", {ids[1]}, {{"five", ids[0], 0, 1}});
    GetAssetBundleManager().RegisterAssetBundle(dependency);
    // The walk ends with two distinct IDs, as many as the input had with its duplicate. Comparing
    // the counts alone would report no change and lose ids[1].
    EXPECT_EQ((std::vector<int>{ids[0], ids[1]}), Collect({"dep"}, {ids[0], ids[0]}));
}

TEST_F(AssetBundleManagerTest, BundlesThatDependOnEachOtherEndTheWalk)
{
    const std::vector<int> ids = WriteFile("data", {1, 2, 3});
    // a's asset needs b's asset, which needs a's asset and a third object.
    AssetBundle& a = MakeBundle("a", {ids[1]}, {{"x", ids[0], 0, 1}}, {"b"});
    // Starting at ids[0], a's slice leads to ids[1], and b's slice leads to ids[0] again and to
    // ids[2]. The walk must notice that ids[0] was already seen, or it would not end. Only "a" is
    // passed in, so b is reached through a's dependency list.
    AssetBundle& b = MakeBundle("b", {ids[0], ids[2]}, {{"y", ids[1], 0, 2}}, {"a"});
    GetAssetBundleManager().RegisterAssetBundle(a);
    GetAssetBundleManager().RegisterAssetBundle(b);
    EXPECT_EQ(ids, Collect({"a"}, {ids[0]}));
}

} // namespace
