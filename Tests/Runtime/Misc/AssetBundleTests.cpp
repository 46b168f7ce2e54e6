/*
 * Covers an asset bundle from its factory to its stored form: lookup by path and class, reading of
 * the current and two older versions, remapping of references, preload slices and archive path
 * prefixes. The container is sorted by key and keeps entries under one key in insertion order,
 * which lookup and serialization both rely on. Each entry points at a slice of the bundle's
 * preload table by start index and size. The format tests write once, read the bytes through
 * different readers and put every result through the same checks.
 */
#include "Runtime/Misc/AssetBundle.h"

#include "Runtime/Misc/AssetBundleUtility.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Tests/Runtime/Misc/AssetBundleTestFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
class AssetBundleTest : public AssetBundleTestFixture
{
};

// The query is lowered and its backslashes become slashes, but keys are compared as stored, so a
// key with a capital is not found even by its exact spelling. A query without a folder can match a
// key's file name, with or without the extension. That is why "cube" finds "Assets/cube.prefab"
// while the full path does not, and why "models/cube", which has a folder but no extension, finds
// nothing.
TEST_F(AssetBundleTest, PathLookupFoldsOnlyTheQueryAndExpandsShortNames)
{
    struct Case
    {
        std::vector<const char*> keys; // the container, asset i + 1 under keys[i]
        const char* path;              // the query
        int found;                     // the asset of the only entry found; 0: nothing
    };
    const Case cases[] = {
        {{"assets/models/cube.prefab"}, "Cube", 1},
        {{"assets/models/cube.prefab"}, "CUBE", 1},
        {{"assets/models/cube.prefab"}, "cube.prefab", 1},
        {{"assets/models/cube.prefab"}, "Assets\\Models\\Cube.prefab", 1},
        {{"assets/models/cube.prefab"}, "cube.mat", 0},
        {{"assets/models/cube.prefab"}, "models/cube", 0},
        {{"a/cube.prefab", "b/cube.prefab"}, "cube", 1},
        {{"Assets/Cube.prefab"}, "Cube", 0},
        {{"Assets/Cube.prefab"}, "Assets/Cube.prefab", 0},
        {{"Assets/Cube.prefab"}, "assets/cube.prefab", 0},
        {{"Assets/cube.prefab"}, "cube", 1},
        {{"Assets/cube.prefab"}, "assets/cube.prefab", 0},
    };
    for (const Case& c : cases)
    {
        std::vector<Entry> entries;
        // Assets are numbered from 1, which leaves 0 free to mean that nothing is found.
        for (size_t i = 0; i < c.keys.size(); ++i)
            entries.push_back(Entry{c.keys[i], (int)i + 1, 0, 0});
        AssetBundle& bundle = MakeBundle("paths", {}, entries);
        const std::vector<int> expected = c.found != 0 ? std::vector<int>{c.found} : std::vector<int>{};
        EXPECT_EQ(expected, Assets(bundle.GetPathRange(c.path))) << c.keys[0] << " / " << c.path;
        // The bundles would otherwise stay alive until after the loop, all under the same name.
        DestroySingleObject(&bundle);
    }
}

TEST_F(AssetBundleTest, FactoryRegistrationAndClassLookups)
{
    // The lookup works because the fixture records the bundle's class registration. Its base
    // class, 130, is used below as a query that fits both objects.
    const Object::RTTI* rtti = Object::ClassIDToRTTI(142);
    ASSERT_NE(nullptr, rtti);
    EXPECT_EQ(130, rtti->base->classID);
    EXPECT_FALSE(rtti->isAbstract);

    Object& text = *ProduceNew(49);     // TextAsset
    Object& material = *ProduceNew(21); // Material
    // A missing object, the material, then the text asset, all under one key.
    AssetBundle& bundle = MakeBundle("b", {}, {{"k", 999999, 0, 0}, {"k", material.GetInstanceID(), 0, 0},
                                               {"k", text.GetInstanceID(), 0, 0}});
    EXPECT_EQ(61, bundle.GetHideFlags());
    EXPECT_TRUE(bundle.ShouldIgnoreInGarbageDependencyTracking());
    // The entries under the key are tried in stored order. The missing object is passed over and
    // the material is not of class 49, so the third entry answers.
    EXPECT_EQ(&text, bundle.GetImpl(49, "k"));
    // Both objects derive from class 130, so the earlier one, the material, wins.
    EXPECT_EQ(&material, bundle.GetImpl(130, "k"));
    EXPECT_EQ(nullptr, bundle.GetImpl(28, "k"));
    EXPECT_EQ(nullptr, bundle.GetImpl(49, "other"));
    // All entries are counted here, including the one whose object does not exist.
    EXPECT_EQ(3u, Assets(bundle.GetAll()).size());
}

TEST_F(AssetBundleTest, VersionThreeReadsBackThroughEveryReaderInStoredOrder)
{
    // Sub-assets under one key stored against ID order, so only the stored order brings them back.
    AssetBundle& source = MakeBundle("bundle", {5, 6, 7}, {{"z", 40, 0, 1}, {"x", 30, 1, 2}, {"x", 20, 0, 0}},
                                     {"base", "shaders"});
    source.SetName("Bundle");
    source.m_MainAsset.asset = PPtr<Object>(30);
    source.m_MainAsset.preloadIndex = 1;
    source.m_MainAsset.preloadSize = 2;
    // Any value but 0 would do: 0 is what a bundle holds when the field was not read.
    source.m_RuntimeCompatibility = 7;

    auto expectEqual = [&](AssetBundle& read)
    {
        EXPECT_STREQ("Bundle", read.GetName());
        EXPECT_STREQ("bundle", read.m_AssetBundleName.c_str());
        ASSERT_EQ(3u, read.m_PreloadTable.size());
        EXPECT_EQ(7, read.m_PreloadTable[2].GetInstanceID());
        // Key "x" sorts before "z", and under "x" asset 30 stays ahead of 20 because it was
        // inserted first.
        EXPECT_EQ((std::vector<int>{30, 20, 40}), Assets(read.GetAll()));
        EXPECT_EQ((std::vector<int>{30, 20}), Assets(read.GetPathRange("x")));
        // The slice must travel with its own asset: asset 30 was given index 1 and size 2, asset
        // 20 an empty slice.
        const AssetBundle::AssetInfo& first = read.GetAll().first->second;
        EXPECT_EQ(1, first.preloadIndex);
        EXPECT_EQ(2, first.preloadSize);
        EXPECT_EQ(30, read.m_MainAsset.asset.GetInstanceID());
        EXPECT_EQ(2, read.m_MainAsset.preloadSize);
        EXPECT_EQ(7u, read.m_RuntimeCompatibility);
        ASSERT_EQ(2u, read.m_Dependencies.size());
        EXPECT_STREQ("shaders", read.m_Dependencies[1].c_str());
    };

    const dynamic_array<UInt8> bytes = WriteStreamed<false>(source);
    // The bundle starts with content of its own, so a reader that added to it instead of replacing
    // it would fail the size checks.
    AssetBundle& native = MakeBundle("", {1}, {{"old", 1, 0, 0}});
    EXPECT_FALSE(ReadStreamed<false>(native, bytes).failed);
    expectEqual(native);

    TypeTree tree;
    BuildTypeTree(source, tree);
    EXPECT_STREQ("AssetBundle", tree.Root().Type());
    // The version is stored in the tree's root, where a reader can tell this layout from the older
    // ones.
    EXPECT_EQ(3, tree.Root()->m_Version);
    std::vector<std::string> fields;
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
        fields.push_back(it.Name());
    EXPECT_EQ((std::vector<std::string>{"m_Name", "m_PreloadTable", "m_Container", "m_MainAsset",
                                        "m_RuntimeCompatibility", "m_AssetBundleName", "m_Dependencies"}),
              fields);
    AssetBundle& safe = MakeBundle("", {}, {});
    EXPECT_TRUE(ReadSafe(safe, tree, bytes.data(), bytes.size()));
    expectEqual(safe);

    // Big-endian through the swapping writer: every number reversed, every field back through
    // the swapping reader and the swapping type-tree read.
    const dynamic_array<UInt8> swapped = WriteStreamed<true>(source);
    // Swapping reorders bytes inside numbers and adds none, so both forms have the same length.
    ASSERT_EQ(bytes.size(), swapped.size());
    // The first field is the name, stored as its length and then its characters. "Bundle" has 6,
    // so the four length bytes show the byte order directly.
    EXPECT_EQ((std::vector<UInt8>{6, 0, 0, 0}), std::vector<UInt8>(bytes.begin(), bytes.begin() + 4));
    EXPECT_EQ((std::vector<UInt8>{0, 0, 0, 6}), std::vector<UInt8>(swapped.begin(), swapped.begin() + 4));
    AssetBundle& bigEndian = MakeBundle("", {1}, {{"old", 1, 0, 0}});
    const StreamedReadResult swappedRead = ReadStreamed<true>(bigEndian, swapped);
    EXPECT_FALSE(swappedRead.failed);
    // The reader must stop exactly at the end of the data; stopping elsewhere would mean that a
    // field was read too short or too long.
    EXPECT_EQ(swapped.size(), swappedRead.end);
    expectEqual(bigEndian);
    AssetBundle& safeBigEndian = MakeBundle("", {}, {});
    // The tree describes fields and not byte order, so the one built earlier serves here too, and
    // the flag tells the reader to swap.
    EXPECT_TRUE(ReadSafe(safeBigEndian, tree, swapped.data(), swapped.size(), kTransferSwapBytes));
    expectEqual(safeBigEndian);
}

// The stored forms of versions 1 and 2.
struct VersionOneForm
{
    std::string name = "Old";
    // Version 1 has one bare reference per key and no preload slice. The map sorts its keys, so
    // asset 6 under "a" comes before asset 8 under "b".
    std::map<std::string, PPtr<Object>> container = {{"b", PPtr<Object>(8)}, {"a", PPtr<Object>(6)}};
    PPtr<Object> mainAsset = PPtr<Object>(6);

    // The root of the type tree gets this name, so the stored form passes for the real class.
    static const char* GetTypeString() { return "AssetBundle"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Marks the root of the type tree as version 1, from which the reader knows that it must
        // convert.
        transfer.SetVersion(1);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(container, "m_Container");
        transfer.Transfer(mainAsset, "m_MainAsset");
    }
};

// Has the preload table, slices, bundle name and dependencies that version 1 lacks, but no
// m_RuntimeCompatibility, so that field must come out as 0.
struct VersionTwoForm
{
    std::string name = "Two";
    std::vector<PPtr<Object>> preloadTable = {PPtr<Object>(3)};
    std::multimap<std::string, AssetBundle::AssetInfo> container;
    AssetBundle::AssetInfo mainAsset;
    std::string bundleName = "two";
    std::vector<std::string> dependencies = {"one"};

    static const char* GetTypeString() { return "AssetBundle"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(preloadTable, "m_PreloadTable");
        transfer.Transfer(container, "m_Container");
        transfer.Transfer(mainAsset, "m_MainAsset");
        transfer.Transfer(bundleName, "m_AssetBundleName");
        transfer.Transfer(dependencies, "m_Dependencies");
    }
};

// Writes a stored form in either byte order and reads it into the bundle through its type tree.
template <class Form> bool ReadForm(Form& form, AssetBundle& into, bool swap)
{
    // The byte order is a template argument fixed at compile time, so the runtime flag has to
    // choose between two instantiations.
    const dynamic_array<UInt8> bytes = swap ? WriteStreamed<true>(form) : WriteStreamed<false>(form);
    TypeTree tree;
    // Built from the old form and not from the bundle, so the tree describes the layout the bytes
    // really have.
    BuildTypeTree(form, tree);
    return ReadSafe(into, tree, bytes.data(), bytes.size(), swap ? kTransferSwapBytes : 0);
}

TEST_F(AssetBundleTest, VersionsOneAndTwoAreConvertedInEitherByteOrder)
{
    for (bool swap : {false, true})
    {
        // Adds the byte order to every failure message in this pass of the loop.
        SCOPED_TRACE(swap ? "big-endian" : "native");
        VersionOneForm one;
        AssetBundle& fromOne = MakeBundle("", {}, {});
        EXPECT_TRUE(ReadForm(one, fromOne, swap));
        EXPECT_STREQ("Old", fromOne.GetName());
        EXPECT_EQ((std::vector<int>{6, 8}), Assets(fromOne.GetAll()));
        for (auto it = fromOne.GetAll().first; it != fromOne.GetAll().second; ++it)
        {
            // Version 1 stored no slices, so converted entries get an empty one.
            EXPECT_EQ(0, it->second.preloadIndex);
            EXPECT_EQ(0, it->second.preloadSize);
        }
        EXPECT_EQ(6, fromOne.m_MainAsset.asset.GetInstanceID());
        // The checks from here on concern fields that version 1 does not have: they stay empty or
        // zero.
        EXPECT_TRUE(fromOne.m_PreloadTable.empty());
        EXPECT_EQ(0u, fromOne.m_RuntimeCompatibility);
        EXPECT_TRUE(fromOne.m_AssetBundleName.empty());

        VersionTwoForm two;
        AssetBundle::AssetInfo info;
        info.asset = PPtr<Object>(3);
        info.preloadIndex = 0;
        info.preloadSize = 1;
        two.container.insert(std::make_pair(std::string("c"), info));
        AssetBundle& fromTwo = MakeBundle("", {}, {});
        EXPECT_TRUE(ReadForm(two, fromTwo, swap));
        EXPECT_EQ(0u, fromTwo.m_RuntimeCompatibility);
        EXPECT_STREQ("two", fromTwo.m_AssetBundleName.c_str());
        ASSERT_EQ(1u, fromTwo.m_Dependencies.size());
        EXPECT_STREQ("one", fromTwo.m_Dependencies[0].c_str());
        EXPECT_EQ((std::vector<int>{3}), Assets(fromTwo.GetPathRange("c")));
        // Unlike version 1, this form stores slices, so the size of 1 must survive the conversion.
        EXPECT_EQ(1, fromTwo.GetPathRange("c").first->second.preloadSize);
        ASSERT_EQ(1u, fromTwo.m_PreloadTable.size());
        EXPECT_EQ(3, fromTwo.m_PreloadTable[0].GetInstanceID());
    }
}

// Notes each ID it is asked about and answers with that ID plus 1000, so a rewritten reference can
// be told from an untouched one.
class RecordingRemap : public InstanceIDRemapFunctor
{
  public:
    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags) override
    {
        visited.push_back(oldInstanceID);
        return oldInstanceID + 1000;
    }
    std::vector<int> visited;
};

TEST_F(AssetBundleTest, RemapVisitsTableThenContainerThenMainAsset)
{
    AssetBundle& bundle = MakeBundle("r", {1, 2}, {{"b", 4, 0, 0}, {"a", 3, 0, 0}});
    bundle.m_MainAsset.asset = PPtr<Object>(5);
    RecordingRemap remap;
    // With false as the second argument the transfer only reports references to the functor and
    // does not write the answers back.
    RemapPPtrTransfer readOnly(0, false);
    readOnly.SetGenerateIDFunctor(&remap);
    bundle.VirtualRedirectTransfer(readOnly);
    // The container is visited in key order, so asset 3 under "a" comes before 4 under "b",
    // although "b" was inserted first.
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), remap.visited);
    EXPECT_EQ((std::vector<int>{3, 4}), Assets(bundle.GetAll()));

    // With true the functor's answers replace the references in the table, the container and the
    // main asset.
    RemapPPtrTransfer writing(0, true);
    writing.SetGenerateIDFunctor(&remap);
    bundle.VirtualRedirectTransfer(writing);
    EXPECT_EQ((std::vector<int>{1003, 1004}), Assets(bundle.GetAll()));
    EXPECT_EQ(1001, bundle.m_PreloadTable[0].GetInstanceID());
    EXPECT_EQ(1005, bundle.m_MainAsset.asset.GetInstanceID());
}

TEST_F(AssetBundleTest, PreloadDataAppendsEverySliceOfTheAssetAndSkipsSlicesOutsideTheTable)
{
    // Asset 4 under two keys, asset 5 with an empty slice, asset 6 with a slice past the table's end,
    // asset 7 with a negative index.
    AssetBundle& bundle = MakeBundle("p", {10, 11, 12},
                                     {{"a", 4, 0, 2}, {"b", 4, 2, 1}, {"c", 5, 0, 0}, {"d", 6, 2, 5}, {"e", 7, -1, 1}});
    dynamic_array<int> out(kMemTempAlloc);
    // Asset 4 has two entries: index 0 with size 2 gives 10 and 11, and index 2 with size 1 gives
    // 12. The slices are appended in container order.
    EXPECT_TRUE(bundle.GetPreloadData(4, out));
    EXPECT_EQ((std::vector<int>{10, 11, 12}), ToVector(out));
    // GetPreloadData appends, so without this the earlier IDs would still be in the list.
    out.clear();
    // An empty slice still counts as found. False is returned only when no entry refers to the
    // asset, and neither case reports an error.
    EXPECT_TRUE(bundle.GetPreloadData(5, out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(bundle.GetPreloadData(9, out));
    EXPECT_TRUE(s_Errors.empty());

    // Index 2 with size 5 would end at 7 in a table of 3. The slice is dropped whole, so not even
    // the valid element 12 is delivered. The asset itself is known, so the call still returns true
    // and reports one error.
    EXPECT_TRUE(bundle.GetPreloadData(6, out));
    EXPECT_TRUE(bundle.GetPreloadData(7, out));
    EXPECT_TRUE(out.empty());
    ASSERT_EQ(2u, s_Errors.size());
    EXPECT_NE(std::string::npos, s_Errors[0].find("outside its preload table")) << s_Errors[0];
    s_Errors.clear();
}

TEST_F(AssetBundleTest, PathPrefixes)
{
    struct Case
    {
        const char* name;   // the first file's name
        const char* prefix; // GetAbsoluteAssetBundlePrefix
    };
    // The file's name decides the prefix. The first two forms are kept whole, extension included;
    // the BuildPlayer form loses its extension; any other name, like "level0", gets the bare
    // archive root.
    const Case cases[] = {
        {"CAB-1234", "archive:/CAB-1234/"},
        {"CustomAssetBundle-ab.x", "archive:/CustomAssetBundle-ab.x/"},
        {"BuildPlayer-Level1.sharedAssets", "archive:/BuildPlayer-Level1/"},
        {"level0", "archive:/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.prefix, GetAbsoluteAssetBundlePrefix(c.name)) << c.name;
    // The folder and base name are the same in both calls, so the extension alone decides.
    EXPECT_TRUE(IsBinaryBlobResourceFilePath("archive:/CAB-1/CAB-1.resource"));
    EXPECT_FALSE(IsBinaryBlobResourceFilePath("archive:/CAB-1/CAB-1.resS"));
}
} // namespace
