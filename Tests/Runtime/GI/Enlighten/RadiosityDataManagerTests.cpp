/*
 * Checks how RadiosityDataManager loads blocks from cache files, using files that each test writes
 * itself for the hashes it needs. The helpers build raw bytes, WriteSystem turns them into the
 * file set of one system, and the tests then add blocks by hash. Two things are watched
 * separately: the lists of hashes and the records behind them. A record can exist without being
 * listed, and a listed hash can have lost its record, so checking one says nothing about the
 * other.
 */
#include "Runtime/GI/Enlighten/RadiosityDataManager.h"

#include "PlatformDependent/Linux/GIKit/KitBlocks.h"
#include "Runtime/GI/Enlighten/RadiosityNormalTexture.h"
#include "Runtime/GI/GICache.h"
#include "Runtime/Math/Color.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/GI/GICacheFiles.h"
#include "Tests/Runtime/GI/GIScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Keys differ in the first byte alone, so DataKey(1) sorts ahead of DataKey(2), an order the probe
// set test relies on.
Hash128 DataKey(UInt8 first)
{
    Hash128 hash;
    hash.hashData.bytes[0] = first;
    hash.hashData.bytes[1] = 0x42;
    return hash;
}

std::vector<UInt8> Core(UInt16 version, std::vector<SInt32> values)
{
    GIBlockWriter writer(version, 1);
    writer.SetCore(Geo::GeoGuid(), values);
    return writer.Finish();
}

std::vector<UInt8> Sides(SInt32 width, SInt32 height, UInt8 fill = 0)
{
    // Two 32-bit sides come first, then four bytes a texel: 3 by 2 gives 8 + 24 = 32 bytes, and 0
    // by 0 leaves the bare header. The fill covers the header too, so the sides must be copied in
    // after it.
    std::vector<UInt8> bytes(8 + (size_t)width * height * 4, fill);
    memcpy(bytes.data(), &width, 4);
    memcpy(bytes.data() + 4, &height, 4);
    return bytes;
}

// A cache folder written through the kit's block writer, the current folder while a test runs.
class RadiosityDataManagerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_Scratch.Begin("gi-data");
    }
    void TearDown() override
    {
        m_Scratch.End();
    }
    static void Write(const Hash128& hash, const char* extension, const std::vector<UInt8>& bytes)
    {
        WriteGICacheFile(hash, extension, bytes);
    }
    // A whole system: its four kit blocks, an output of 3 × 2, and its normal texture and mask.
    static void WriteSystem(const Hash128& hash, bool normals = true)
    {
        Write(hash, "iws.sse", GIBlockWriter::Encode(Enlighten::InputWorkspace()));
        const UInt32 visibility[2] = {4, 0x01020304};
        Write(hash, "vis", std::vector<UInt8>((const UInt8*)visibility, (const UInt8*)(visibility + 2)));
        Enlighten::RadSystemCore core;
        core.environmentResolution = 8;
        core.SetOutputSize(3, 2);
        Write(hash, "rsc.sse", GIBlockWriter::Encode(core));
        Write(hash, "taw", GIBlockWriter::Encode(Enlighten::TextureAlbedoWorkspaceMaterialData()));
        if (normals)
            Write(hash, "rnt", Sides(3, 2, 0x7F));
        Write(hash, "ecm", Sides(0, 0));
    }
    GIScratchFolder m_Scratch;
};
} // namespace

TEST_F(RadiosityDataManagerTest, OnlyTheRadiosityDataListsASystemAndItsFailureDropsTheRecord)
{
    RadiosityDataManager data;
    const Hash128 a = DataKey(1), b = DataKey(2);
    WriteSystem(a);
    WriteSystem(b, false);

    EXPECT_TRUE(data.AddInputWorkspace(a));
    EXPECT_TRUE(data.AddVisibilityData(a));
    EXPECT_TRUE(data.AddAlbedoData(a));
    EXPECT_EQ(0u, data.GetSystemHashes().size());
    EXPECT_TRUE(data.AddRadiosityData(a));
    ASSERT_EQ(1u, data.GetSystemHashes().size());
    // Held across the adds and removals that follow and read again near the end, so the record of
    // a has to keep its address while other keys come and go.
    const SystemCoreData* record = data.GetSystemData(a);
    ASSERT_NE(nullptr, record);
    EXPECT_NE(nullptr, record->inputWorkspace);
    EXPECT_NE(nullptr, record->visibilityData);
    EXPECT_NE(nullptr, record->materialData);
    ASSERT_NE(nullptr, record->normalTexture);
    // Were data to begin at the sides instead of the texels, byte 5 would fall inside the height
    // and read 0.
    EXPECT_EQ(0x7F, record->normalTexture->data[5]);
    EXPECT_NE(nullptr, record->chartMask);

    // No normal texture: the record made by the workspace goes too, and nothing is listed.
    EXPECT_TRUE(data.AddInputWorkspace(b));
    EXPECT_FALSE(data.AddRadiosityData(b));
    EXPECT_EQ(nullptr, data.GetSystemData(b));
    EXPECT_EQ(1u, data.GetSystemHashes().size());
    EXPECT_FALSE(data.AddInputWorkspace(DataKey(9))); // no file: no record
    EXPECT_EQ(nullptr, data.GetSystemData(DataKey(9)));

    // Adding a block again replaces the old one, which is released (the leak checker sees it).
    EXPECT_TRUE(data.AddInputWorkspace(a));

    SystemCoreData copy;
    // A non-null marker, compared but not dereferenced: a failed lookup must leave the output as
    // it was, and null could not tell that from a cleared field.
    copy.chartMask = reinterpret_cast<ChartMask*>(&copy);
    EXPECT_FALSE(data.FindSystemCoreData(DataKey(9), copy));
    EXPECT_EQ(reinterpret_cast<ChartMask*>(&copy), copy.chartMask);
    EXPECT_TRUE(data.FindSystemCoreData(a, copy));
    EXPECT_EQ(record->radSystemCore, copy.radSystemCore);

    // Purges touch the list only.
    SortedHashArray<Hash128> wanted(kMemTempAlloc);
    // The array names what to keep: with a in it the list stays at one entry, and an empty array
    // drops them all.
    wanted.push_back(a);
    data.PurgeSystems(wanted);
    EXPECT_EQ(1u, data.GetSystemHashes().size());
    data.PurgeSystems(SortedHashArray<Hash128>(kMemTempAlloc));
    EXPECT_EQ(0u, data.GetSystemHashes().size());
    EXPECT_NE(nullptr, data.GetSystemData(a));
    data.RemoveSystemCoreData(a);
    EXPECT_EQ(nullptr, data.GetSystemData(a));
}

TEST_F(RadiosityDataManagerTest, TexelBuffersComeInZeroedPairsSizedByTheCore)
{
    RadiosityDataManager data;
    const Hash128 a = DataKey(1);
    WriteSystem(a);
    ASSERT_TRUE(data.AddRadiosityData(a));
    SystemCoreData* record = data.GetSystemData(a);
    ASSERT_NE(nullptr, record);
    int width = 0, height = 0;
    ASSERT_TRUE(record->GetAlbedoSize(width, height));
    EXPECT_EQ(3, width);
    EXPECT_EQ(2, height);
    // One request makes both buffers, each 3 * 2 * 4 = 24 bytes, which is why the emissive field
    // is set before anyone asks for it.
    UInt8* albedo = record->GetAlbedoTextureData();
    ASSERT_NE(nullptr, albedo);
    EXPECT_NE(nullptr, record->emissiveTextureData);
    EXPECT_EQ(std::vector<UInt8>(24, 0), std::vector<UInt8>(albedo, albedo + 24));
    UInt8* emissive = record->emissiveTextureData;
    EXPECT_EQ(emissive, record->GetEmissiveTextureData()); // no reallocation

    data.ReleaseTextureData();
    // The const getters just report what is there, while the non-const ones allocate on demand.
    // Going through the const reference is what lets the released state show as null.
    const SystemCoreData& constRecord = *record;
    EXPECT_EQ(nullptr, constRecord.GetAlbedoTextureData());
    EXPECT_EQ(nullptr, constRecord.GetEmissiveTextureData());
    ASSERT_NE(nullptr, record->GetEmissiveTextureData());
    EXPECT_EQ(0, record->GetEmissiveTextureData()[23]);

    SystemCoreData empty;
    EXPECT_EQ(nullptr, empty.GetAlbedoTextureData());
    EXPECT_EQ(nullptr, empty.emissiveTextureData);

    UInt8 texels[8] = {};
    // The count is in texels, not bytes. Channels are scaled by 255 and cut off, not rounded: 0.5
    // gives 127.5, stored as 127.
    FillAlbedoWithColour(ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f), texels, 2);
    const UInt8 expected[8] = {255, 127, 0, 255, 255, 127, 0, 255};
    EXPECT_EQ(0, memcmp(expected, texels, 8));
    // A count of zero writes nothing, so the 255 from the call before is still there.
    FillAlbedoWithColour(ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), texels, 0);
    EXPECT_EQ(255, texels[0]);
}

TEST_F(RadiosityDataManagerTest, ProbeSetsWaitSortedUntilAppendedAndCubeMapsKeepTheirIndex)
{
    RadiosityDataManager data;
    const Hash128 a = DataKey(1), b = DataKey(2);
    Write(a, "rpc.sse", Core(Enlighten::kRadProbeSetCoreVersion, {8, 0}));
    Write(b, "rpc.sse", Core(Enlighten::kRadProbeSetCoreVersion, {8, 0}));
    // Added as b, a, b to cover both order and duplicates: the final list has a first and b once.
    EXPECT_TRUE(data.AddProbeSetData(b));
    EXPECT_TRUE(data.AddProbeSetData(a));
    EXPECT_TRUE(data.AddProbeSetData(b));
    EXPECT_EQ(0u, data.GetProbeSetHashes().size());
    data.AppendPendingProbeSets();
    EXPECT_EQ(0u, data.GetPendingProbeSetHashes().size());
    ASSERT_EQ(2u, data.GetProbeSetHashes().size());
    EXPECT_EQ(a, data.GetProbeSetHashes()[0]);
    EXPECT_EQ(b, data.GetProbeSetHashes()[1]);
    EXPECT_NE(nullptr, data.GetProbeSetData(a)->probeSetCore);
    // Removal drops the record alone; the hash stays listed, which the count of 2 confirms.
    data.RemoveProbeSetData(a);
    EXPECT_EQ(nullptr, data.GetProbeSetData(a));
    EXPECT_EQ(2u, data.GetProbeSetHashes().size());

    Write(a, "rcc.sse", Core(Enlighten::kRadCubeMapCoreVersion, {8, 0}));
    Matrix4x4f transform;
    transform.SetIdentity();
    // An entry that is 0 in the identity, so reading 5 back proves this matrix was stored.
    transform.m_Data[12] = 5.0f;
    EXPECT_TRUE(data.AddCubeMapData(a, 3, transform));
    EXPECT_FALSE(data.AddCubeMapData(b, 4, transform)); // no file
    ASSERT_EQ(1u, data.GetCubeMapHashes().size());
    EXPECT_EQ(3, data.GetCubeMapHashes()[0].cubeMapIndex);
    EXPECT_EQ(5.0f, data.GetCubeMapData(a)->transform.m_Data[12]);

    data.Clear();
    EXPECT_EQ(0u, data.GetProbeSetHashes().size());
    EXPECT_EQ(0u, data.GetCubeMapHashes().size());
    EXPECT_EQ(nullptr, data.GetCubeMapData(a));
}
