/*
 * Builds manifests from two sorted maps, both keyed by bundle number: one to names, one to a hash
 * and the numbers it depends on. Queries take a name, turn it into a number, follow numbers
 * through the second map and turn the results back into names. Some lookups insert a missing key
 * as they go, so tests that count entries depend on the order of their calls. The last test writes
 * a manifest and reads it back through the direct reader and the type-tree reader.
 */
#include "Runtime/Misc/AssetBundleManifest.h"

#include "Tests/Runtime/Misc/AssetBundleTestFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

namespace
{
class AssetBundleManifestTest : public AssetBundleTestFixture
{
  protected:
    // The second argument pairs a bundle number with the numbers it depends on. Neither side needs
    // a name, which the tests use to create gaps.
    AssetBundleManifest& Make(const std::vector<std::pair<int, const char*>>& names,
                              const std::vector<std::pair<int, std::vector<int>>>& dependencies)
    {
        AssetBundleManifest& manifest =
            *static_cast<AssetBundleManifest*>(ProduceNew(AssetBundleManifest::GetClassIDStatic()));
        for (const auto& name : names)
            manifest.AssetBundleNames.find_or_insert(name.first) = name.second;
        for (const auto& entry : dependencies)
        {
            AssetBundleManifest::AssetBundleInfo& info =
                manifest.AssetBundleInfos.find_or_insert(entry.first);
            // The number plus one, so that bundle 0 also has a hash that differs from the zero
            // hash returned for missing entries.
            info.AssetBundleHash.hashData.bytes[0] = (UInt8)(entry.first + 1);
            for (int dependency : entry.second)
                info.AssetBundleDependencies.insert(dependency);
        }
        return manifest;
    }
    static std::vector<std::string> All(const AssetBundleManifest& manifest)
    {
        std::vector<std::string> out;
        manifest.GetAllAssetBundles(out);
        return out;
    }
};

TEST_F(AssetBundleManifestTest, QueriesAnswerAsStored)
{
    typedef std::vector<std::string> Names;
    AssetBundleManifest& sorted = Make({{0, "b"}, {1, "A"}, {2, "a"}, {3, "a"}}, {});
    EXPECT_EQ(61, sorted.GetHideFlags());
    // Names are sorted by character value, so the capital comes first, and repeated names are
    // kept.
    EXPECT_EQ((Names{"A", "a", "a", "b"}), All(sorted));
    EXPECT_EQ(2, sorted.GetAssetBundleIndex("a")); // the smaller of two numbers
    EXPECT_EQ(-1, sorted.GetAssetBundleIndex("c"));

    AssetBundleManifest& chain = Make({{0, "root"}, {1, "mid"}, {2, "leaf"}}, {{0, {1}}, {1, {2}}});
    // The old content shows that each query replaces the output instead of appending to it.
    Names out{"stale"};
    chain.CollectDirectDependencies("root", out);
    EXPECT_EQ((Names{"mid"}), out);
    chain.CollectAllDependencies("root", out);
    EXPECT_EQ((Names{"mid", "leaf"}), out);
    chain.CollectAllDependencies("nobody", out);
    // An unknown name also clears the output, which still held the previous answer.
    EXPECT_TRUE(out.empty());

    // A cycle leads back to the start, which then counts as its own dependency.
    AssetBundleManifest& cycle = Make({{0, "name0"}, {1, "name1"}}, {{0, {1}}, {1, {0}}});
    cycle.CollectAllDependencies("name0", out);
    // The walk reaches name1 first, yet name0 is listed first: the results come in number order,
    // not in the order found.
    EXPECT_EQ((Names{"name0", "name1"}), out);
}

TEST_F(AssetBundleManifestTest, LookupsForWritingAddEmptyEntries)
{
    AssetBundleManifest& manifest = Make({{0, "has"}, {5, "bare"}}, {{0, {7}}});
    std::vector<std::string> out;
    manifest.CollectDirectDependencies("has", out);
    // Bundle 7 is a dependency without a name. Looking it up yields an empty one and adds an entry
    // for 7, so the names grow from two to three.
    EXPECT_EQ((std::vector<std::string>{""}), out);
    ASSERT_EQ(3u, manifest.AssetBundleNames.size());
    EXPECT_EQ(7, manifest.AssetBundleNames[2].first); // inserted at its sorted place
    // An empty name may be held as a null pointer or as an empty string; both are accepted.
    EXPECT_STREQ("", manifest.AssetBundleNames[2].second.c_str() ? manifest.AssetBundleNames[2].second.c_str()
                                                                 : "");

    const Hash128 zero;
    // This name has no number, so the zero hash comes back and nothing is inserted.
    EXPECT_EQ(zero, manifest.GetAssetBundleHash("unknown"));
    EXPECT_EQ(1u, manifest.AssetBundleInfos.size());
    // This name does have a number, 5, but no info. The lookup inserts an empty one, which raises
    // the count to two.
    EXPECT_EQ(zero, manifest.GetAssetBundleHash("bare"));
    ASSERT_EQ(2u, manifest.AssetBundleInfos.size());
    EXPECT_EQ(5, manifest.AssetBundleInfos[1].first);
    EXPECT_EQ(1, manifest.GetAssetBundleHash("has").hashData.bytes[0]);
}

TEST_F(AssetBundleManifestTest, StoredFormReadsBackThroughEveryReader)
{
    // The numbers 0 and 3 leave a gap, so position 1 in the maps is not bundle 1, and keys have to
    // be stored with the values.
    AssetBundleManifest& source = Make({{0, "base"}, {3, "level"}}, {{0, {}}, {3, {0}}});
    source.SetName("Manifest");
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(source);

    // A failed ASSERT returns from the lambda only, not from the test, and such macros need a
    // function that returns void.
    auto expectEqual = [](AssetBundleManifest& read)
    {
        EXPECT_STREQ("Manifest", read.GetName());
        ASSERT_EQ(2u, read.AssetBundleNames.size());
        EXPECT_STREQ("level", read.AssetBundleNames[1].second.c_str());
        ASSERT_EQ(2u, read.AssetBundleInfos.size());
        // Position 1 is bundle 3, whose first hash byte was set to 3 + 1.
        EXPECT_EQ(4, read.AssetBundleInfos[1].second.AssetBundleHash.hashData.bytes[0]);
        ASSERT_EQ(1u, read.AssetBundleInfos[1].second.AssetBundleDependencies.size());
        EXPECT_EQ(0, read.AssetBundleInfos[1].second.AssetBundleDependencies[0]);
    };
    // The existing entry must be replaced by the read; if it stayed, the size check would find
    // three names.
    AssetBundleManifest& native = Make({{9, "old"}}, {});
    EXPECT_FALSE(ReadStreamed<false>(native, bytes).failed);
    expectEqual(native);

    TypeTree tree;
    BuildTypeTree(source, tree);
    EXPECT_STREQ("AssetBundleManifest", tree.Root().Type());
    std::vector<std::string> fields;
    // The children of the root follow the order in which the fields are written.
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
        fields.push_back(it.Name());
    EXPECT_EQ((std::vector<std::string>{"m_Name", "AssetBundleNames", "AssetBundleInfos"}), fields);
    AssetBundleManifest& safe = Make({}, {});
    EXPECT_TRUE(ReadSafe(safe, tree, bytes.data(), bytes.size()));
    expectEqual(safe);
}
} // namespace
