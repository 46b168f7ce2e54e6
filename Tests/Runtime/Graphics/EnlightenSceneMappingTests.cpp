/*
 * Checks the lookups that lead from a renderer, a terrain or a hash to the lighting system, atlas
 * and UVs it uses. MakeMapping lays out a small scene whose hashes and indices tell the entries
 * apart, and then builds the table that instance ID lookups go through. Hash searches read the
 * system array directly, so a test may change systems after the table is built. The last test
 * sends a mapping with bad indices through serialization and copying, and expects misses instead
 * of reads outside the arrays.
 */
#include "Runtime/Graphics/EnlightenSceneMapping.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

namespace
{
// Sets the first byte and leaves the rest as the default constructor made them. Tests pass
// non-zero values, so the results stay distinct from the Hash128() that stands for a miss.
Hash128 HashOf(UInt8 value)
{
    Hash128 hash;
    hash.hashData.bytes[0] = value;
    return hash;
}

EnlightenRendererInformation RendererInfo(int instanceID, int systemId, UInt8 hash)
{
    EnlightenRendererInformation information;
    information.renderer = PPtr<Object>(instanceID);
    information.systemId = systemId;
    information.instanceHash = HashOf(hash);
    return information;
}

EnlightenSystemInformation System(UInt32 rendererIndex, UInt32 rendererSize, UInt8 inputHash, UInt8 radiosityHash)
{
    EnlightenSystemInformation system;
    system.rendererIndex = rendererIndex;
    system.rendererSize = rendererSize;
    // Zero is the index of the single atlas that MakeMapping adds.
    system.atlasIndex = 0;
    system.inputSystemHash = HashOf(inputHash);
    system.radiositySystemHash = HashOf(radiosityHash);
    return system;
}

// Renderers 10, 20 (at 3 and 7), 30 in two systems; a 4 x 2 terrain (ID 40) behind a terrain of
// no chunks (ID 40 too, first).
EnlightenSceneMapping MakeMapping()
{
    EnlightenSceneMapping mapping;
    // The IDs are out of order and 20 occurs twice, so the table has to sort them and settle the
    // duplicate. The position also gives the hash (100 + i) and the system (0 for the first four),
    // so ID 13 at index 5 has hash 105 and system 1.
    const int ids[8] = {30, 10, 11, 20, 12, 13, 14, 20};
    for (int i = 0; i < 8; ++i)
        mapping.m_Renderers.push_back(RendererInfo(ids[i], i < 4 ? 0 : 1, (UInt8)(100 + i)));
    mapping.m_Renderers.push_back(RendererInfo(40, 2, 200)); // the terrain, index 8
    mapping.m_Systems.push_back(System(0, 4, 1, 51));
    mapping.m_Systems.push_back(System(4, 4, 2, 51)); // shares system 0's radiosity hash
    // One system for each of the 4 x 2 chunks, all naming the terrain's renderer at index 8. Chunk
    // j is system 2 + j, with input hash 60 + j.
    for (UInt8 j = 0; j < 8; ++j)
        mapping.m_Systems.push_back(System(8, 1, (UInt8)(60 + j), (UInt8)(70 + j))); // systems 2..9
    mapping.m_SystemAtlases.push_back(EnlightenSystemAtlasInformation());
    // Both entries start at system 2 and name renderer 8. This one is 0 chunks wide, so it covers
    // no systems, yet a search in array order meets it first.
    mapping.m_TerrainChunks.push_back(EnlightenTerrainChunksInformation{2, 0, 2});
    mapping.m_TerrainChunks.push_back(EnlightenTerrainChunksInformation{2, 4, 2});
    // Must follow the last change to m_Renderers, because the table maps instance IDs to positions
    // in that array.
    mapping.BuildRemapTables();
    return mapping;
}

TEST(EnlightenSceneMappingTest, RendererLookupsKeepTheLowestIndexAndMissWithEmptyAnswers)
{
    const EnlightenSceneMapping mapping = MakeMapping();
    ASSERT_NE(nullptr, mapping.GetRendererInformation(20));
    // ID 20 sits at 3 and 7. The lower index wins, which also settles its instance hash as 103 and
    // its system as 0.
    EXPECT_EQ(&mapping.m_Renderers[3], mapping.GetRendererInformation(20));
    EXPECT_EQ(HashOf(103), mapping.GetInstanceHash(20));
    EXPECT_EQ(HashOf(1), mapping.GetInputSystemHash(20));
    EXPECT_EQ(HashOf(2), mapping.GetInputSystemHash(13));
    // 15 falls in a gap between existing IDs, 99 lies above them all, and 0 and -5 lie below.
    for (int missing : {15, 99, 0, -5})
    {
        EXPECT_EQ(nullptr, mapping.GetRendererInformation(missing)) << missing;
        EXPECT_EQ(Hash128(), mapping.GetInstanceHash(missing)) << missing;
    }
    EXPECT_EQ(Hash128(), mapping.GetRadiosityHashForRenderer(nullptr));

    EXPECT_EQ(&mapping.m_Renderers[4], mapping.GetRenderersBegin(1));
    EXPECT_EQ(4, mapping.GetRenderersSize(1));
    // The two nearest invalid indices, one on either side of the valid range.
    for (int index : {-1, (int)mapping.m_Systems.size()})
    {
        EXPECT_EQ(nullptr, mapping.GetRenderersBegin(index));
        EXPECT_EQ(0, mapping.GetRenderersSize(index));
    }
    EXPECT_EQ(nullptr, mapping.GetSystemAtlas(nullptr));
    EXPECT_EQ(&mapping.m_SystemAtlases[0], mapping.GetSystemAtlas(&mapping.m_Systems[1]));
}

TEST(EnlightenSceneMappingTest, SystemHashScansTakeTheFirstMatch)
{
    EnlightenSceneMapping mapping = MakeMapping();
    // System 5 now shares input hash 2 with system 1, so the scans must stop at the lower index.
    mapping.m_Systems[5].inputSystemHash = HashOf(2); // system 1 already has it
    EXPECT_EQ(1, mapping.GetSystemIdFromInputSystemHash(HashOf(2)));
    EXPECT_EQ(&mapping.m_Systems[1], mapping.GetEnlightenSystemForInputSystemHash(HashOf(2)));
    EXPECT_EQ(-1, mapping.GetSystemIdFromInputSystemHash(HashOf(250)));
    EXPECT_EQ(nullptr, mapping.GetSystemAtlasForInputSystemHash(HashOf(250)));
    EXPECT_TRUE(mapping.RadiositySystemExists(HashOf(51)));
    EXPECT_FALSE(mapping.RadiositySystemExists(HashOf(250)));
    dynamic_array<Hash128> hashes(kMemTempAlloc);
    mapping.GetRadiositySystemHashes(hashes);
    // Two renderer systems plus eight chunks. The hash that systems 0 and 1 share is listed twice,
    // not merged.
    ASSERT_EQ(10u, hashes.size());
    EXPECT_EQ(HashOf(51), hashes[0]);
    EXPECT_EQ(HashOf(51), hashes[1]);
    // The array still holds ten hashes here; an empty mapping has to replace them, not append
    // nothing.
    EnlightenSceneMapping().GetRadiositySystemHashes(hashes);
    EXPECT_TRUE(hashes.empty());
}

TEST(EnlightenSceneMappingTest, TerrainChunksSkipEmptyTerrainsForTheirUVs)
{
    const EnlightenSceneMapping mapping = MakeMapping();
    Vector4f uv(-1.0f, -1.0f, -1.0f, -1.0f);
    ASSERT_TRUE(mapping.GetTerrainChunkUVST(uv, 40, HashOf(65))); // chunk j = 5
    // The scale is 1/4 by 1/2 for a 4 x 2 terrain. Chunk 5 is column 5 % 4 = 1, row 5 / 4 = 1, so
    // the offset is also (0.25, 0.5).
    EXPECT_EQ(Vector4f(0.25f, 0.5f, 0.25f, 0.5f), uv);
    EXPECT_FALSE(mapping.GetTerrainChunkUVST(uv, 40, HashOf(250)));
    EXPECT_FALSE(mapping.GetTerrainChunkUVST(uv, 41, HashOf(65)));
    // Failed lookups leave the output as the last successful one set it.
    EXPECT_EQ(Vector4f(0.25f, 0.5f, 0.25f, 0.5f), uv);

    // The empty terrain still answers the other lookups first.
    int system = -1, x = -1, y = -1;
    ASSERT_TRUE(mapping.GetTerrainMainChunkSystemId(system, 40, &x, &y));
    EXPECT_EQ(2, system);
    EXPECT_EQ(0, x);
    EXPECT_EQ(2, y);
    // ID 10 is a renderer but no terrain, and the chunk position pointers may be left out.
    EXPECT_FALSE(mapping.GetTerrainMainChunkSystemId(system, 10));
    ASSERT_TRUE(mapping.GetTerrainNumChunks(x, y, HashOf(60)));
    EXPECT_EQ(0, x);
    EXPECT_FALSE(mapping.GetTerrainNumChunks(x, y, HashOf(61))); // only the first chunk compares
    EXPECT_EQ(HashOf(200), mapping.GetTerrainInstanceHash(40));
    EXPECT_EQ(HashOf(101), mapping.GetTerrainInstanceHash(10)); // no terrain: the renderer's hash
    EXPECT_EQ(Hash128(), mapping.GetTerrainInstanceHash(99));
}

// The least a concrete renderer needs. The tests vary batchIndex alone, where 0 means not
// statically batched.
class BatchedRenderer : public BaseRenderer
{
  public:
    void Render(int, const ChannelAssigns&) override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Orvex::Material> GetMaterial(int) const override { return PPtr<Orvex::Material>(); }
    int GetStaticBatchIndex() const override { return batchIndex; }
    void UpdateTransformInfo() override {}
    int batchIndex = 1;
};

TEST(EnlightenSceneMappingTest, StaticallyBatchedRenderersTakeTheirOwnRealtimeScaleOut)
{
    EnlightenRendererInformation information;
    information.dynamicLightmapSTInSystem = Vector4f(0.2f, 0.2f, 0.1f, 0.3f);
    BatchedRenderer renderer;
    renderer.m_LightmapTilingOffsetDynamic = Vector4f(0.5f, 0.5f, 0.25f, 0.0f);
    // The scale becomes 0.2 / 0.5 = 0.4. The offset loses the renderer's own offset times that
    // scale: 0.1 - 0.25 * 0.4 = 0 in x, and 0.3 - 0 * 0.4 = 0.3 in y.
    const Vector4f batched = EnlightenSceneMapping::GetDynamicLightmapSTInSystem(&renderer, information);
    EXPECT_FLOAT_EQ(0.4f, batched.x);
    EXPECT_FLOAT_EQ(0.4f, batched.y);
    // The subtraction may leave a tiny remainder, and EXPECT_FLOAT_EQ allows almost none around
    // zero, so this uses an absolute tolerance.
    EXPECT_NEAR(0.0f, batched.z, 1e-7f);
    EXPECT_FLOAT_EQ(0.3f, batched.w);
    renderer.batchIndex = 0;
    EXPECT_EQ(information.dynamicLightmapSTInSystem,
              EnlightenSceneMapping::GetDynamicLightmapSTInSystem(&renderer, information));
    EXPECT_EQ(information.dynamicLightmapSTInSystem,
              EnlightenSceneMapping::GetDynamicLightmapSTInSystem(nullptr, information));
}

TEST(EnlightenSceneMappingTest, ReadsBuildTheTableAndFaultyIndicesAnswerAsMisses)
{
    EnlightenSceneMapping written = MakeMapping();
    // Indices past the arrays, as a damaged file holds them.
    written.m_Renderers[1].systemId = 1000;
    // Far beyond the nine renderers, and negative if taken as a signed 32-bit number.
    written.m_Systems[1].rendererIndex = 0xFFFFFFF0u;
    written.m_Systems[0].atlasIndex = 7;
    // Times the 2 rows this is 0x80000000 chunks, one more than a signed 32-bit product can hold.
    written.m_TerrainChunks[1].numChunksInX = 0x40000000;
    TypeTree tree;
    BuildTypeTree(written, tree);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(written);
    EnlightenSceneMapping read;
    ASSERT_TRUE(ReadSafe(read, tree, bytes.data(), bytes.size()));
    // The damaged entries are kept as read; it is the lookups that must reject them.
    ASSERT_EQ(9u, read.m_Renderers.size());
    EXPECT_EQ(&read.m_Renderers[3], read.GetRendererInformation(20)); // the table was built
    EXPECT_EQ(Hash128(), read.GetInputSystemHash(10));
    EXPECT_EQ(nullptr, read.GetRenderersBegin(1));
    EXPECT_EQ(0, read.GetRenderersSize(1));
    EXPECT_EQ(nullptr, read.GetSystemAtlas(&read.m_Systems[0]));
    Vector4f uv;
    EXPECT_FALSE(read.GetTerrainChunkUVST(uv, 40, HashOf(65)));

    EnlightenSceneMapping streamed;
    // The byte-swapped streaming path must build the lookup table as well.
    ReadStreamed<true>(streamed, WriteStreamed<true>(written));
    EXPECT_EQ(&streamed.m_Renderers[0], streamed.GetRendererInformation(30));
    EnlightenSceneMapping copy;
    copy.CopyFrom(streamed);
    // The pointer must lead into the copy's own array, not into the source's.
    EXPECT_EQ(&copy.m_Renderers[0], copy.GetRendererInformation(30));
}
} // namespace
