// The detail renderer: the camera's window, collect mode, the cache kept without it, empty
// entries, and a picture of one detail object over the sample terrain.
#include "Runtime/Terrain/DetailRenderer.h"

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GameTime.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Tests/Runtime/Terrain/TerrainGLFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
class DetailRendererTests : public TerrainGLTest
{
  protected:
    // size × 10 × size with n × n patches of 8 samples, each holding one object of a vertex-lit
    // quad at its first sample.
    TerrainData& Planted(float size, int n)
    {
        TerrainData& data = BumpyData(33, size, 10.0f, 3);
        DetailDatabase& details = data.GetDetailDatabase();
        details.SetDetailResolution(n * 8, 8);
        DetailPrototype prototype;
        prototype.prototypeTexture = PPtr<Texture2D>(&SolidTexture(4, 4, ColorRGBA32(255, 255, 255, 255)));
        prototype.renderMode = kDetailMeshLit;
        details.m_DetailPrototypes = {prototype};
        for (DetailPatch& patch : details.m_Patches)
        {
            patch.layerIndices = {0};
            patch.numberOfObjects.assign(64, 0);
            patch.numberOfObjects[0] = 1;
        }
        return data;
    }
    static std::set<std::pair<int, int>> Built(const DetailRenderer& renderer, int mode)
    {
        std::set<std::pair<int, int>> built;
        for (const auto& entry : renderer.GetPatchCache(mode))
            if (entry.second.mesh != nullptr)
                built.insert({entry.second.x, entry.second.z});
        return built;
    }
};

TEST_F(DetailRendererTests, CollectModeBuildsOnlyTheCamerasWindow)
{
    TerrainData& data = Planted(1000.0f, 64);
    DetailRenderer renderer(PPtr<TerrainData>(&data), Vector3f::zero, -1);
    Camera& camera = DownCamera(Vector3f(500.0f, 60.0f, 500.0f));
    // cx = floor(500 × 64 / 1000 + 0.5) = 32, radius ceil(5.12) + 1 = 7: columns and rows 25..39.
    renderer.Render(&camera, 80.0f, 0, 1.0f, true);
    const std::set<std::pair<int, int>> built = Built(renderer, kDetailMeshLit);
    ASSERT_EQ(15u * 15u, built.size());
    EXPECT_EQ(std::make_pair(25, 25), *built.begin());
    EXPECT_EQ(std::make_pair(39, 39), *built.rbegin());
    // The other modes have nothing of this prototype: cached as empty, never built again.
    EXPECT_EQ(15u * 15u, renderer.GetPatchCache(kDetailMeshGrass).size());
    EXPECT_TRUE(Built(renderer, kDetailMeshGrass).empty());
    for (const auto& entry : renderer.GetPatchCache(kDetailMeshGrass))
        EXPECT_TRUE(entry.second.isMeshNull && entry.second.isInitialized);

    // Far outside, the window clamps to the corner patch; the rest is dropped.
    static_cast<Transform&>(camera.GetGameObject().GetComponentAtIndex(0)).SetLocalPosition(Vector3f(-5000, 60, -5000));
    renderer.Render(&camera, 80.0f, 0, 1.0f, true);
    EXPECT_EQ((std::set<std::pair<int, int>>{{0, 0}}), Built(renderer, kDetailMeshLit));
    EXPECT_EQ(1u, renderer.GetPatchCache(kDetailMeshLit).size());
}

TEST_F(DetailRendererTests, WithoutCollectingEveryPatchIsBuiltOnceAndKept)
{
    TerrainData& data = Planted(64.0f, 8);
    DetailRenderer renderer(PPtr<TerrainData>(&data), Vector3f::zero, -1);
    Camera& camera = DownCamera(Vector3f(4.0f, 12.0f, 4.0f));
    renderer.Render(&camera, 20.0f, 0, 1.0f, false);
    ASSERT_EQ(64u, Built(renderer, kDetailMeshLit).size());
    std::vector<const Mesh*> meshes;
    int visible = 0;
    for (const auto& entry : renderer.GetPatchCache(kDetailMeshLit))
    {
        meshes.push_back(entry.second.mesh);
        visible += entry.second.isVisible ? 1 : 0;
        // Past the window's last column or row (cx 1, radius 4): never visible.
        if (entry.second.x > 5 || entry.second.z > 5)
        {
            EXPECT_FALSE(entry.second.isVisible) << entry.second.x << " " << entry.second.z;
        }
    }
    EXPECT_GT(visible, 0);
    renderer.Render(&camera, 20.0f, 0, 1.0f, false);
    std::vector<const Mesh*> again;
    for (const auto& entry : renderer.GetPatchCache(kDetailMeshLit))
        again.push_back(entry.second.mesh);
    EXPECT_EQ(meshes, again);

    // A dirty patch is dropped (the data's users hear of it while the flags are set); the others stay.
    data.GetDetailDatabase().m_Patches[9].dirty = true;
    renderer.ReloadDirtyDetails();
    EXPECT_EQ(63u, renderer.GetPatchCache(kDetailMeshLit).size());
    renderer.ReloadAllDetails();
    EXPECT_TRUE(renderer.GetPatchCache(kDetailMeshLit).empty());

    // Density 0 builds nothing: every entry is empty.
    renderer.Render(&camera, 20.0f, 0, 0.0f, false);
    EXPECT_EQ(64u, renderer.GetPatchCache(kDetailMeshLit).size());
    EXPECT_TRUE(Built(renderer, kDetailMeshLit).empty());
}

void HalfSecondFrames(GameTimeValues& values)
{
    values.deltaTime = 0.5f;
}

// The block of the vertex-lit mode has no waving amount; the waving phase moves only while playing.
TEST_F(DetailRendererTests, TheQueuedPatchesCarryTheDetailBlock)
{
    TerrainData& data = Planted(64.0f, 8);
    DetailDatabase& details = data.GetDetailDatabase();
    details.m_WavingGrassStrength = 2.0f;
    details.m_WavingGrassSpeed = 0.5f;
    details.m_WavingGrassAmount = 0.5f;
    DetailRenderer renderer(PPtr<TerrainData>(&data), Vector3f::zero, 3);
    Camera& camera = DownCamera(Vector3f(4.0f, 12.0f, 4.0f));
    SetGameTimeQuery(HalfSecondFrames);
    SetIsWorldPlaying(false);
    renderer.Render(&camera, 20.0f, 0, 1.0f, true);
    EXPECT_EQ(0.0f, renderer.GetWavingTime());
    camera.GetIntermediateRenderers().Clear();
    SetIsWorldPlaying(true);
    renderer.Render(&camera, 20.0f, 0, 1.0f, true);
    SetGameTimeQuery(nullptr);
    // 0.5 s × strength 2 × 0.05.
    EXPECT_FLOAT_EQ(0.05f, renderer.GetWavingTime());

    IntermediateRenderers& queued = camera.GetIntermediateRenderers();
    ASSERT_GT(queued.GetRendererCount(), 0);
    Glintwork::FastPropertyName wave, distance, cameraUp;
    wave.Init("_WaveAndDistance");
    distance.Init("_maxDistanceSqr");
    cameraUp.Init("_CameraUp");
    for (int i = 0; i < queued.GetRendererCount(); ++i)
    {
        BaseRenderer& queuedRenderer = *queued.GetSceneNodes()[i].renderer;
        EXPECT_EQ(renderer.GetModeMaterial(kDetailMeshLit), (Orvex::Material*)queuedRenderer.GetMaterial(0));
        const MaterialPropertyBlock* block = queuedRenderer.GetCustomProperties();
        ASSERT_NE(nullptr, block);
        const float* w = block->FindVector(wave);
        ASSERT_NE(nullptr, w);
        EXPECT_FLOAT_EQ(0.05f, w[0]);
        EXPECT_FLOAT_EQ(0.2f, w[1]);
        EXPECT_EQ(0.0f, w[2]);
        EXPECT_EQ(400.0f, w[3]);
        EXPECT_EQ(400.0f, *block->FindFloat(distance));
        // Looking straight down, world up has nothing across the view: the billboards' up is zero.
        const float* up = block->FindVector(cameraUp);
        EXPECT_EQ(0.0f, up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
    }
    EXPECT_FLOAT_EQ(0.375f, renderer.GetModeMaterial(kDetailMeshLit)->GetFloat([] {
        Glintwork::FastPropertyName cutoff;
        cutoff.Init("_Cutoff");
        return cutoff;
    }()));
    queued.Clear();
}

// The sample game's detail: one magenta slab 6 wide about (305, 327) over the white terrain, drawn
// by the terrain manager through the camera, standing over (11, 11) of the 64 × 64 picture.
TEST_F(DetailRendererTests, TheSampleDetailSeenFromItsCamera)
{
    Shader& magenta = Produce<Shader>();
    magenta.SetScript("Shader \"Magenta\" { SubShader { Pass { Cull Off Color (1,0,1,1) } } }");
    m_Mapper->AddBuiltinShader("Hidden/TerrainEngine/Details/Vertexlit", PPtr<Shader>(&magenta));

    Mesh& box = Produce<Mesh>();
    const Vector3f positions[4] = {Vector3f(-0.5f, 0.5f, -0.5f), Vector3f(-0.5f, 0.5f, 0.5f),
                                   Vector3f(0.5f, 0.5f, 0.5f), Vector3f(0.5f, 0.5f, -0.5f)};
    const Vector2f uvs[4] = {Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0)};
    box.SetVertices(positions, 4);
    box.SetUv(0, uvs, 4);
    const UInt32 indices[6] = {0, 1, 2, 0, 2, 3};
    box.SetIndices(indices, 6, 0, kPrimitiveTriangles);
    box.AwakeFromLoad(kAwakeFromLoadDefault);
    Orvex::GameObject& prefab = CreateGameObjectWithHideFlags("Sample Detail", false, 0, "Transform", "MeshFilter",
                                                              "MeshRenderer", nullptr);
    prefab.QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(&box));
    MeshRenderer& meshRenderer = *prefab.QueryComponent<MeshRenderer>();
    meshRenderer.SetMaterialCount(1);
    meshRenderer.SetMaterial(PPtr<Orvex::Material>(&Produce<Orvex::Material>()), 0);

    TerrainData& data = SampleData();
    DetailDatabase& details = data.GetDetailDatabase();
    details.SetDetailResolution(16, 8);
    DetailPrototype prototype;
    prototype.prototype = PPtr<Orvex::GameObject>(&prefab);
    prototype.usePrototypeMesh = 1;
    prototype.renderMode = kDetailMeshLit;
    prototype.minWidth = prototype.maxWidth = 6.0f;
    prototype.minHeight = prototype.maxHeight = 1.0f;
    details.m_DetailPrototypes = {prototype};
    DetailPatch& patch = details.m_Patches[2];
    patch.layerIndices = {0};
    patch.numberOfObjects.assign(64, 0);
    patch.numberOfObjects[5 * 8 + 2] = 1;

    Terrain& terrain = NewTerrain(data, Vector3f(300.0f, 0.0f, 300.0f));
    terrain.m_CastShadows = false;
    Camera& camera = DownCamera(Vector3f(316.0f, 30.0f, 316.0f));
    camera.Render();
    const std::vector<unsigned char> read = gltest::ReadPixels(64, 64);
    const std::vector<int> magentaPixel{255, 0, 255};
    EXPECT_EQ(magentaPixel, Pixel(read, 11, 11));
    EXPECT_EQ((std::vector<int>{255, 255, 255}), Pixel(read, 44, 20));
    EXPECT_EQ((std::vector<int>{255, 255, 255}), Pixel(read, 20, 44));
    // 36 m² at about 1.85 pixels a metre, whatever the yaw.
    int covered = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            covered += Pixel(read, x, y) == magentaPixel ? 1 : 0;
    EXPECT_GT(covered, 100);
    EXPECT_LT(covered, 150);
}
} // namespace
