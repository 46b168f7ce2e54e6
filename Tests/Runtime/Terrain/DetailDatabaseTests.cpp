// The detail database: the patch grid, region reads and writes, validation, the prototypes'
// instance geometry and their atlas, and the checks of stored patches on waking.
#include "Runtime/Terrain/DetailDatabase.h"

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/Terrain/TerrainGLFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class DetailDatabaseTests : public TerrainGLTest
{
  protected:
    // Counts list entries that contain the text, so an entry containing it twice still counts
    // once. The list keeps growing until a test clears it, hence the s_Errors.clear() calls before
    // the steps whose reports are counted.
    int CountErrors(const std::string& text) const
    {
        int count = 0;
        for (const std::string& error : s_Errors)
            count += error.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    static DetailPrototype TexturePrototype(Texture2D& texture)
    {
        DetailPrototype prototype;
        prototype.prototypeTexture = PPtr<Texture2D>(&texture);
        return prototype;
    }
    // A prefab of a 4-vertex square with uvs, holding materials copies of one textured material.
    static Orvex::GameObject& Prefab(Texture2D& texture, int materials)
    {
        MeshRenderer& renderer = NewQuad(0.0f);
        Mesh& mesh = *renderer.GetGameObject().QueryComponent<MeshFilter>()->GetSharedMesh();
        const Vector2f uv[4] = {Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0)};
        mesh.SetUv(0, uv, 4);
        Orvex::Material& material = Produce<Orvex::Material>();
        Glintwork::FastPropertyName mainTex;
        mainTex.Init("_MainTex");
        // The bare index expression is there for its side effect: it creates the _MainTex entry
        // that SetTexture then fills.
        material.GetWritableSavedProperties().m_TexEnvs[mainTex];
        material.SetTexture(mainTex, &texture);
        // The slots must exist before the loop assigns them.
        renderer.SetMaterialCount(materials);
        for (int i = 0; i < materials; ++i)
            renderer.SetMaterial(PPtr<Orvex::Material>(&material), i);
        return renderer.GetGameObject();
    }
    static DetailPrototype MeshPrototype(Orvex::GameObject& prefab)
    {
        DetailPrototype prototype;
        prototype.prototype = PPtr<Orvex::GameObject>(&prefab);
        prototype.usePrototypeMesh = 1;
        prototype.renderMode = kDetailMeshLit;
        return prototype;
    }
    // One prototype of a solid texture, 2 × 2 patches of 8 samples.
    TerrainData& DataWithOneLayer()
    {
        TerrainData& data = SampleData();
        DetailDatabase& details = data.GetDetailDatabase();
        // 16 samples at 8 per patch give 16 / 8 = 2 patches a side, so each layer takes 8 * 8 = 64
        // density bytes in a patch. The tests below use these numbers for their indices and sizes.
        details.SetDetailResolution(16, 8);
        details.SetDetailPrototypes({TexturePrototype(SolidTexture(4, 4, ColorRGBA32(255, 0, 0, 255)))});
        return data;
    }
};

TEST_F(DetailDatabaseTests, ThePatchCountUsesTheResolutionBeforeClamping)
{
    TerrainData& data = SampleData();
    DetailDatabase& details = data.GetDetailDatabase();
    struct Case
    {
        // The second case shows the order: 1024 / 4 = 256 patches, although the samples are then
        // raised to 8; clamping first would give 1024 / 8 = 128. In the third, 512 / 2000 is 0 in
        // integer division and the samples are lowered to 1000.
        int resolution, perPatch, patches, samples;
    } cases[] = {{1024, 16, 64, 16}, {1024, 4, 256, 8}, {512, 2000, 0, 1000}};
    for (const Case& c : cases)
    {
        details.SetDetailResolution(c.resolution, c.perPatch);
        EXPECT_EQ(c.patches, details.GetPatchCount()) << c.resolution << " " << c.perPatch;
        EXPECT_EQ(c.samples, details.GetResolutionPerPatch()) << c.resolution << " " << c.perPatch;
        EXPECT_EQ((size_t)c.patches * c.patches, details.m_Patches.size());
    }
    s_Errors.clear();
    // The last case left a grid of no patches. Both the layer query and the read must report that,
    // once each, which makes the two errors counted below.
    int out[4] = {};
    EXPECT_EQ(0, details.GetSupportedLayers(0, 0, 2, 2, out));
    details.GetLayer(0, 0, 2, 2, 0, out);
    EXPECT_EQ(2, CountErrors("Terrain has zero detail resolution"));

    // A per-patch value of 0 would divide by zero: refused, nothing changes.
    details.SetDetailResolution(1024, 16);
    s_Errors.clear();
    details.SetDetailResolution(1024, 0);
    EXPECT_EQ(1u, s_Errors.size());
    // Still 1024 / 16 from the accepted call before.
    EXPECT_EQ(64, details.GetPatchCount());
    s_Errors.clear();
}

TEST_F(DetailDatabaseTests, WritesClampAddAndDropLocalLayersAndConsumeTheDirtyFlags)
{
    TerrainData& data = DataWithOneLayer();
    DetailDatabase& details = data.GetDetailDatabase();
    s_Errors.clear();

    // Samples (6..9, 6..9) reach all four patches.
    std::vector<int> in(16, 0);
    // The block is stored row by row, four to a row: index 0 is sample (6, 6), 5 is (7, 7) and 15
    // is (9, 9). 300 and -4 lie outside a byte and come back as 255 and 0.
    in[0] = 300;
    in[5] = -4;
    in[15] = 7;
    details.SetLayer(6, 6, 4, 4, 0, in.data());
    EXPECT_TRUE(s_Errors.empty());
    std::vector<int> out(16, -1);
    details.GetLayer(6, 6, 4, 4, 0, out.data());
    EXPECT_EQ(255, out[0]);
    EXPECT_EQ(0, out[5]);
    EXPECT_EQ(7, out[15]);
    EXPECT_EQ(0, out[1]);
    // Only patches (0, 0) and (1, 1) hold a non-zero byte; the others dropped the layer again.
    EXPECT_FALSE(details.IsPatchEmpty(0, 0));
    EXPECT_TRUE(details.IsPatchEmpty(1, 0));
    EXPECT_TRUE(details.IsPatchEmpty(0, 1));
    EXPECT_FALSE(details.IsPatchEmpty(1, 1));
    // Densities are indexed row * 8 + column within the patch, so sample (6, 6) is byte 54.
    EXPECT_EQ(255, details.GetPatch(0, 0).numberOfObjects[6 * 8 + 6]);
    // No patch may stay marked dirty after the write, including the two that end up without a
    // layer.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_FALSE(details.IsPatchDirty(x, y));

    int layers[2] = {-1, -1};
    // A null buffer asks for the count alone; the second call also fills in the layer indices.
    EXPECT_EQ(1, details.GetSupportedLayers(0, 0, 16, 16, nullptr));
    EXPECT_EQ(1, details.GetSupportedLayers(0, 0, 16, 16, layers));
    EXPECT_EQ(0, layers[0]);

    // Wholly to the right: nothing written or read, but the rightmost column's layers reported.
    std::vector<int> ones(4, 9);
    details.SetLayer(20, 12, 2, 2, 0, ones.data());
    std::vector<int> right(4, -1);
    details.GetLayer(20, 12, 2, 2, 0, right.data());
    EXPECT_EQ(std::vector<int>(4, -1), right);
    EXPECT_TRUE(details.IsPatchEmpty(1, 0));
    // Column 20 / 8 = 2 is clamped to 1 and row 12 / 8 is 1, so the answer comes from patch (1,
    // 1), which holds layer 0 from the first write.
    EXPECT_EQ(1, details.GetSupportedLayers(20, 12, 2, 2, nullptr));

    // Layers naming no prototype, or past a byte, change nothing.
    for (int layer : {-1, 1, 300})
        details.SetLayer(0, 0, 1, 1, layer, ones.data());
    EXPECT_EQ(3, CountErrors("Detail index out of bounds in DetailDatabase.SetLayers"));
    s_Errors.clear();
}

TEST_F(DetailDatabaseTests, ValidationDropsLayersNamingNoPrototype)
{
    TerrainData& data = DataWithOneLayer();
    DetailDatabase& details = data.GetDetailDatabase();
    std::vector<int> one(1, 1);
    details.SetLayer(0, 0, 1, 1, 0, one.data());
    // A stale layer 3 in two patches, as a shrunk prototype list leaves it.
    for (DetailPatch* patch : {&details.m_Patches[0], &details.m_Patches[3]})
    {
        // layerIndices and numberOfObjects go together: each layer index owns a block of 64 bytes
        // at the same position. Adding an index without its block would make the patch damaged
        // rather than stale. Patch 0 now has 128 bytes for layers 0 and 3, patch 3 has 64 for
        // layer 3 alone.
        patch->layerIndices.push_back(3);
        patch->numberOfObjects.resize(patch->numberOfObjects.size() + 64, 1);
    }
    // Layer 3 is left out of the count even before validation has removed it.
    EXPECT_EQ(1, details.GetSupportedLayers(0, 0, 16, 16, nullptr));
    s_Errors.clear();
    data.CheckConsistency();
    // Two patches held the layer, yet it is reported once.
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_NE(std::string::npos, s_Errors[0].find("Detail removed: invalid detail layer 3"));
    // Only the stale layer's block goes: 128 - 64 = 64 bytes stay for layer 0. The patch at index
    // 3, which is (1, 1) in the row by row grid, had nothing else and ends up empty.
    EXPECT_EQ(std::vector<UInt8>{0}, details.m_Patches[0].layerIndices);
    EXPECT_EQ(64u, details.m_Patches[0].numberOfObjects.size());
    EXPECT_TRUE(details.IsPatchEmpty(1, 1));
    s_Errors.clear();
}

TEST_F(DetailDatabaseTests, PrototypesBuildQuadsOrTheirPrefabsMeshIntoOneAtlas)
{
    TerrainData& data = SampleData();
    DetailDatabase& details = data.GetDetailDatabase();
    Texture2D& red = SolidTexture(4, 4, ColorRGBA32(255, 0, 0, 255));
    Texture2D& blue = SolidTexture(4, 4, ColorRGBA32(0, 0, 255, 255));
    DetailPrototype missing;
    // Red appears twice and blue is reached both directly and through prefab materials, so sharing
    // is tested across both kinds of prototype. The last entry has neither a texture nor a prefab.
    details.SetDetailPrototypes({TexturePrototype(red), TexturePrototype(blue), TexturePrototype(red),
                                 MeshPrototype(Prefab(blue, 1)), MeshPrototype(Prefab(blue, 2)), missing});
    const std::vector<DetailPrototype>& built = details.GetDetailPrototypes();

    const DetailPrototype& quad = built[0];
    ASSERT_EQ(4u, quad.vertices.size());
    EXPECT_EQ(std::vector<UInt16>({0, 1, 2, 2, 3, 0}), quad.triangles);
    EXPECT_EQ(Vector3f(-0.5f, 1, 0), quad.vertices[1]);
    EXPECT_EQ(ColorRGBA32(160, 160, 160, 0), quad.colors[0]);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), quad.colors[2]);

    // Shared textures share a rectangle; the blue one has its own.
    EXPECT_EQ(built[0].uvs, built[2].uvs);
    EXPECT_NE(built[0].uvs, built[1].uvs);
    Texture2D* atlas = details.GetAtlasTexture();
    ASSERT_NE(nullptr, atlas);
    EXPECT_EQ(61, atlas->GetHideFlags());
    EXPECT_NE(0, atlas->GetInstanceID());
    // Corner uvs span the red texture's rectangle.
    const Vector2f red0 = built[0].uvs[0], red2 = built[0].uvs[2];
    // The rectangle is as wide as the texture in texels over the atlas width; in an atlas 16
    // texels wide, 4 would give 0.25.
    EXPECT_NEAR(4.0f / atlas->GetDataWidth(), red2.x - red0.x, 1e-6f);
    EXPECT_NEAR(4.0f / atlas->GetDataHeight(), red2.y - red0.y, 1e-6f);

    // One-material prefab: its mesh, opaque white, uvs in the blue rectangle.
    const DetailPrototype& mesh = built[3];
    ASSERT_EQ(4u, mesh.vertices.size());
    EXPECT_EQ(6u, mesh.triangles.size());
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), mesh.colors[0]);
    // The prefab's uvs run from 0 to 1 in the same corner order as the generated quad's, so
    // mapping them into the blue rectangle gives exactly the quad's values.
    EXPECT_EQ(built[1].uvs, mesh.uvs);
    // Two materials, or nothing to build from: empty.
    EXPECT_TRUE(built[4].vertices.empty());
    EXPECT_TRUE(built[4].triangles.empty());
    EXPECT_TRUE(built[5].vertices.empty());
    EXPECT_FALSE(details.IsPrototypesDirty());

    // The data's destruction takes the atlas with it.
    const int atlasID = atlas->GetInstanceID();
    DestroySingleObject(&data);
    EXPECT_EQ(nullptr, Object::IDToPointer(atlasID));
}

// Packed on the loading thread without an id, registered and remapped when the main thread wakes.
TEST_F(DetailDatabaseTests, TheLoadingThreadPacksTheAtlasWhenEveryPreloadedTextureIsThere)
{
    TerrainData& data = SampleData();
    DetailDatabase& details = data.GetDetailDatabase();
    Texture2D& red = SolidTexture(4, 4, ColorRGBA32(255, 0, 0, 255));
    Texture2D& blue = SolidTexture(8, 8, ColorRGBA32(0, 0, 255, 255));
    // The fields are assigned directly, so SetDetailPrototypes does not run and the atlas has to
    // come from the threaded wake.
    details.m_DetailPrototypes = {TexturePrototype(red), TexturePrototype(blue)};
    details.m_PreloadTextureAtlasData = {PPtr<Texture2D>(&red), PPtr<Texture2D>(&blue)};
    data.AwakeFromLoadThreaded();
    ASSERT_TRUE(details.DidThreadedLoadCreateTextureAtlas());
    // Packing does not finish the prototypes: they stay dirty until the main thread's wake, which
    // also clears the threaded flag.
    EXPECT_TRUE(details.IsPrototypesDirty());
    data.AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_FALSE(details.DidThreadedLoadCreateTextureAtlas());
    Texture2D* atlas = details.GetAtlasTexture();
    ASSERT_NE(nullptr, atlas);
    EXPECT_NE(0, atlas->GetInstanceID());
    const std::vector<DetailPrototype>& built = details.GetDetailPrototypes();
    // The second prototype must span the blue texture's 8 texels, not the red one's 4.
    EXPECT_NEAR(8.0f / atlas->GetDataWidth(), built[1].uvs[2].x - built[1].uvs[0].x, 1e-6f);
    EXPECT_NE(built[0].uvs, built[1].uvs);

    // A preloaded texture that is not there leaves the packing to the main thread.
    TerrainData& other = SampleData();
    // One id without an object is enough to stop the threaded packing, although red is present.
    other.GetDetailDatabase().m_PreloadTextureAtlasData = {PPtr<Texture2D>(&red), PPtr<Texture2D>(123456)};
    other.AwakeFromLoadThreaded();
    EXPECT_FALSE(other.GetDetailDatabase().DidThreadedLoadCreateTextureAtlas());
    EXPECT_EQ(nullptr, other.GetDetailDatabase().GetAtlasTexture());
}

TEST_F(DetailDatabaseTests, WakingDropsDamagedStoredPatches)
{
    TerrainData& data = DataWithOneLayer();
    DetailDatabase& details = data.GetDetailDatabase();
    std::vector<int> one(1, 1);
    details.SetLayer(0, 0, 1, 1, 0, one.data());
    details.SetLayer(9, 9, 1, 1, 0, one.data());
    // Patch 3 claims a layer with a short density block; one patch of the grid is missing.
    details.m_Patches[3].numberOfObjects.resize(10);
    details.m_Patches.pop_back();
    s_Errors.clear();
    data.AwakeFromLoad(kAwakeFromLoadDefault);
    // Waking compares the list's length with 2 * 2 = 4 and fills it up again. The patch now at
    // index 3 is a fresh one without layers, so it is not reported as damaged, and patch 0 keeps
    // its layer.
    EXPECT_EQ(1, CountErrors("holds 3 detail patches for 2 x 2"));
    EXPECT_EQ(0, CountErrors("damaged detail patch 3"));
    ASSERT_EQ(4u, details.m_Patches.size());
    EXPECT_TRUE(details.IsPatchEmpty(1, 1));
    EXPECT_FALSE(details.IsPatchEmpty(0, 0));

    // One layer needs 64 bytes, so 10 make the patch damaged; waking empties this patch and keeps
    // the grid.
    details.m_Patches[0].numberOfObjects.resize(10);
    s_Errors.clear();
    data.AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(1, CountErrors("damaged detail patch 0 (1 layers, 10 density bytes)"));
    EXPECT_TRUE(details.IsPatchEmpty(0, 0));
    std::vector<int> out(1, -1);
    details.GetLayer(0, 0, 1, 1, 0, out.data());
    // GetLayer writes nothing for a patch that lacks the layer, so the caller's -1 stays. Callers
    // that want 0 there must fill the buffer beforehand.
    EXPECT_EQ(-1, out[0]);

    // SetDetailResolution raises 4 samples to 8, so a stored 4 cannot come from it. This condemns
    // the whole map rather than a single patch: the count drops to 0 and the patch list is emptied
    // with it.
    details.m_PatchSamples = 4;
    s_Errors.clear();
    data.AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(1, CountErrors("damaged detail map (2 patches of 4 samples)"));
    EXPECT_EQ(0, details.GetPatchCount());
    EXPECT_TRUE(details.m_Patches.empty());
    s_Errors.clear();
}
} // namespace
