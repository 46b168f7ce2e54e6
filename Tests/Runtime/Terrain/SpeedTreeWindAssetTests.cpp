/*
 * Checks how a wind asset is stored, read back and hashed. The tests write an asset to bytes, read
 * them into another one, either straight through or guided by a type tree, and compare the two
 * through the settings image, which holds the wind without the name. The hashes are cached:
 * reading wind settings marks them dirty and ComputeHash makes them clean. Assets are produced and
 * freed by the fixture, between a fresh start and a shutdown of the object manager.
 */
#include "Runtime/Terrain/SpeedTreeWindAsset.h"

#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

namespace
{
class SpeedTreeWindAssetTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // StaticDestroy comes first so that nothing from an earlier use of the manager carries
        // over. The class is registered after StaticInitialize and before the first asset is
        // produced.
        BaseObjectManager::StaticDestroy();
        BaseObjectManager::StaticInitialize();
        SpeedTreeWindAsset::RegisterClass();
    }
    void TearDown() override
    {
        // The objects go before the manager they were produced under.
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        BaseObjectManager::StaticDestroy();
    }

    // The reference stays good until TearDown: the vector stores pointers, so later calls may move
    // those but not the assets.
    SpeedTreeWindAsset& NewAsset(const char* name)
    {
        Object* object = Object::Produce(SpeedTreeWindAsset::GetClassIDStatic(), 0, kMemBaseObject,
                                         kObjectCreationNormal);
        m_Objects.push_back(object);
        object->SetName(name);
        return *static_cast<SpeedTreeWindAsset*>(object);
    }

    static std::vector<UInt8> Image(const SpeedTreeWind& wind)
    {
        UInt8 image[kWindSettingsImageSize];
        wind.BuildSettingsImage(image);
        return std::vector<UInt8>(image, image + sizeof(image));
    }

    std::vector<Object*> m_Objects;
};

// The name alone, stored under the asset's root: data of an asset without "m_Wind".
struct NameOnly
{
    std::string m_Name;
    static const char* GetTypeString() { return "SpeedTreeWindAsset"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
    }
};

TEST_F(SpeedTreeWindAssetTest, DefaultSettingsAreStoredAs1376BytesAndHashedAsZlibsCrc32)
{
    SpeedTreeWindAsset& asset = NewAsset("");
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(asset);
    // An empty name is its length and nothing else.
    ASSERT_EQ(4u + kWindSettingsImageSize, bytes.size());
    const UInt8* wind = bytes.data() + 4;
    // Little-endian 5.0f (0x40A00000) and 2.5f (0x40200000), the first two stored settings.
    const UInt8 start[] = {0x00, 0x00, 0xA0, 0x40, 0x00, 0x00, 0x20, 0x40};
    EXPECT_EQ(0, std::memcmp(start, wind, sizeof(start)));
    // The last 28 bytes are zero by default. The stored tree has as many children from GLOBAL_WIND
    // (5) to ROLLING (32).
    for (int i = kWindSettingsImageSize - 28; i < kWindSettingsImageSize; ++i)
        EXPECT_EQ(0, wind[i]) << i;
    const std::vector<UInt8> image = Image(asset.m_Wind);
    EXPECT_EQ(0, std::memcmp(image.data(), wind, kWindSettingsImageSize));
    // The hash covers the wind bytes alone; the pointer has already stepped over the four bytes of
    // the name's length.
    EXPECT_EQ((UInt32)crc32(0, wind, kWindSettingsImageSize), asset.ComputeHash());
}

TEST_F(SpeedTreeWindAssetTest, StreamedAndSafeReadsGiveTheSameSettingsAndRefreshTheHashes)
{
    SpeedTreeWindAsset& asset = NewAsset("Oak");
    SpeedTreeWind::SParams params;
    // The changes touch an array, a nested group, a plain field, the tree values and an option, so
    // a reader that skips or shifts one of these gives a different image.
    params.m_afOscillation[3][7] = 0.37f;
    params.m_sLeaf[1].m_fLeewardScalar = 2.5f;
    params.m_fGustFallScalar = 3.0f;
    asset.m_Wind.SetParams(params);
    asset.m_Wind.SetTreeValues(Vector3f(1, 2, 3), 4.0f);
    asset.m_Wind.SetOption(SpeedTreeWind::LEAF_TWITCH_2, true);
    const UInt32 hash = asset.ComputeHash();
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(asset);

    SpeedTreeWindAsset& streamed = NewAsset("");
    // Hashing first clears the dirty flag, so the check after the read shows that the read itself
    // set it.
    streamed.ComputeHash();
    ASSERT_FALSE(ReadStreamed<false>(streamed, bytes).failed);
    EXPECT_TRUE(streamed.AreHashesDirty());
    EXPECT_STREQ("Oak", streamed.GetName());
    EXPECT_EQ(Image(asset.m_Wind), Image(streamed.m_Wind));
    EXPECT_EQ(hash, streamed.ComputeHash());

    TypeTree tree;
    BuildTypeTree(asset, tree);
    SpeedTreeWindAsset& safe = NewAsset("");
    safe.ComputeHash();
    ASSERT_TRUE(ReadSafe(safe, tree, bytes.data(), bytes.size()));
    EXPECT_TRUE(safe.AreHashesDirty());
    EXPECT_EQ(Image(asset.m_Wind), Image(safe.m_Wind));

    // The byte-swapped reader takes big-endian floats.
    SpeedTreeWind& wind = asset.m_Wind;
    // The wind is written here without its asset, so no name comes before it and byte 0 belongs to
    // the first float.
    const dynamic_array<UInt8> swapped = WriteStreamed<true>(wind);
    SpeedTreeWind back;
    ASSERT_FALSE(ReadStreamed<true>(back, swapped).failed);
    EXPECT_EQ(Image(wind), Image(back));
    EXPECT_EQ(0x40u, swapped[0]); // 5.0 big-endian: 40 A0 00 00
}

TEST_F(SpeedTreeWindAssetTest, TheStoredTreeNamesEveryFieldInOrder)
{
    SpeedTreeWindAsset& asset = NewAsset("");
    TypeTree tree;
    BuildTypeTree(asset, tree);
    TypeTreeIterator wind = tree.Root().Children().Next();
    ASSERT_STREQ("m_Wind", wind.Name());
    EXPECT_STREQ("SpeedTreeWind", wind.Type());
    std::vector<std::string> windChildren;
    for (TypeTreeIterator child = wind.Children(); !child.IsNull(); child = child.Next())
        windChildren.push_back(child.Name());
    ASSERT_EQ(33u, windChildren.size());
    EXPECT_EQ("m_sParams", windChildren[0]);
    EXPECT_EQ("BranchWindAnchor2", windChildren[3]);
    EXPECT_EQ("GLOBAL_WIND", windChildren[5]);
    EXPECT_EQ("ROLLING", windChildren[32]);

    TypeTreeIterator params = wind.Children();
    EXPECT_STREQ("SParams", params.Type());
    std::vector<std::string> names;
    for (TypeTreeIterator child = params.Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    // Only direct children are counted: a nested group such as BranchLevel1 is one entry, whatever
    // it holds.
    ASSERT_EQ(159u, names.size());
    EXPECT_EQ("Oscillation0_0", names[4]);
    // The curves are laid out row by row, ten samples each, from index 4: curve 3, sample 7 is 4 +
    // 3 x 10 + 7 = 41.
    EXPECT_EQ("Oscillation3_7", names[4 + 37]);
    EXPECT_EQ("m_afGlobalDirectionAdherence_9", names[125]);
    EXPECT_EQ("BranchLevel1", names[126]);
    EXPECT_EQ("LeafGroup2", names[129]);
    EXPECT_EQ("m_fGustFallScalar", names[158]);
}

TEST_F(SpeedTreeWindAssetTest, DataWithoutTheWindLeavesSettingsAndCachedHashesAlone)
{
    SpeedTreeWindAsset& asset = NewAsset("Before");
    SpeedTreeWind::SParams params;
    params.m_fGlobalHeight = 12.0f;
    asset.m_Wind.SetParams(params);
    const UInt32 hash = asset.ComputeHash();
    ASSERT_FALSE(asset.AreHashesDirty());

    // The tree built from this type has a name but no wind child, so the read has a new name to
    // apply and nothing for the wind; the clean flag must survive that.
    NameOnly stored{"After"};
    TypeTree tree;
    BuildTypeTree(stored, tree);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(stored);
    ASSERT_TRUE(ReadSafe(asset, tree, bytes.data(), bytes.size()));
    EXPECT_STREQ("After", asset.GetName());
    EXPECT_FALSE(asset.AreHashesDirty());
    EXPECT_EQ(12.0f, asset.m_Wind.GetParams().m_fGlobalHeight);
    EXPECT_EQ(hash, asset.ComputeHash());
}

// The name is not hashed; the global hash covers only the global settings and options.
TEST_F(SpeedTreeWindAssetTest, HashesFollowTheSettingsTheyCover)
{
    SpeedTreeWindAsset& a = NewAsset("A");
    SpeedTreeWindAsset& b = NewAsset("B");
    EXPECT_EQ(a.ComputeHash(), b.ComputeHash());
    EXPECT_EQ(a.ComputeGlobalWindHash(), b.ComputeGlobalWindHash());

    struct Change
    {
        const char* what;
        void (*apply)(SpeedTreeWind&);
        // Whether the global hash has to change as well; the full hash has to change in each case.
        bool global;
    };
    const Change changes[] = {
        {"option ROLLING", [](SpeedTreeWind& w) { w.SetOption(SpeedTreeWind::ROLLING, true); }, false},
        {"leaf twitch", [](SpeedTreeWind& w) {
             SpeedTreeWind::SParams p = w.GetParams();
             p.m_sLeaf[0].m_fTwitchSharpness = 3;
             w.SetParams(p);
         },
         false},
        {"option GLOBAL_PRESERVE_SHAPE",
         [](SpeedTreeWind& w) { w.SetOption(SpeedTreeWind::GLOBAL_PRESERVE_SHAPE, true); }, true},
        {"oscillation 0", [](SpeedTreeWind& w) {
             SpeedTreeWind::SParams p = w.GetParams();
             p.m_afOscillation[0][4] = 1;
             w.SetParams(p);
         },
         true},
    };
    const UInt32 hash = a.m_Wind.ComputeHash();
    const UInt32 global = a.m_Wind.ComputeGlobalWindHash();
    for (const Change& change : changes)
    {
        // A fresh wind per case keeps the changes from adding up; the base hashes come from an
        // asset with default settings.
        SpeedTreeWind wind;
        change.apply(wind);
        EXPECT_NE(hash, wind.ComputeHash()) << change.what;
        EXPECT_EQ(change.global, global != wind.ComputeGlobalWindHash()) << change.what;
    }
}
} // namespace
