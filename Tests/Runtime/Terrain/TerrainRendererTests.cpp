/*
 * Tests how a terrain picks its patches for a camera and keeps a renderer record per camera. A
 * cull or render creates or refreshes the record, which the tests then read: the quadtree's node
 * states, the height errors that drive splitting, the links to neighbouring terrains and the
 * lightmap settings. Level choices are checked by spreading the chosen nodes over a grid of finest
 * cells, and cracks by reading pixels back. A record has to exist before it can be looked up, so
 * each test culls or renders first.
 */
#include "Runtime/Input/TimeManager.h"
#include "Tests/Runtime/Terrain/TerrainGLFixture.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

namespace
{
class TerrainRendererTests : public TerrainGLTest
{
  protected:
    // The level of the drawn patch covering each finest cell, -1 where none does, -2 where two do.
    static std::vector<int> LevelMap(TerrainRenderer& renderer)
    {
        // The tree halves once per level, so two levels give a 4 × 4 grid of finest cells.
        const int n = 1 << renderer.GetLevelCount();
        std::vector<int> levels((size_t)n * n, -1);
        for (const QuadTreeNode& node : renderer.GetNodes())
        {
            // Split nodes are passed over, since their area is accounted for by nodes below them.
            if (node.visibility != kNodeVisible)
                continue;
            // A node covers 2^level cells a side: level 1 at (1, 0) fills x 2 to 3 and z 0 to 1.
            const int span = 1 << node.level;
            for (int z = node.z * span; z < (node.z + 1) * span; ++z)
                for (int x = node.x * span; x < (node.x + 1) * span; ++x)
                {
                    int& cell = levels[(size_t)z * n + x];
                    // The first node to reach a cell writes its level, and another one turns it
                    // into -2, so overlaps are not hidden by the later write.
                    cell = cell == -1 ? node.level : -2;
                }
        }
        return levels;
    }
    // Two bumpy terrains side by side along +x, linked as left and right neighbours, cut from one
    // field so that they share their border samples.
    std::pair<Terrain*, Terrain*> LinkedPair(int resolution, float size, float height)
    {
        // Twice the resolution less one, because the middle column belongs to both halves: for 129
        // the field is 257 wide, and the right half starts at column 128, the left half's last.
        TerrainData& field = BumpyData(2 * resolution - 1, 2 * size, height, 11);
        TerrainData* halves[2];
        for (int half = 0; half < 2; ++half)
        {
            TerrainData& data = Produce<TerrainData>();
            Heightmap& heightmap = data.GetHeightmap();
            heightmap.SetResolution(resolution);
            heightmap.SetSize(Vector3f(size, height, size));
            std::vector<float> heights((size_t)resolution * resolution);
            for (int z = 0; z < resolution; ++z)
                for (int x = 0; x < resolution; ++x)
                    heights[(size_t)z * resolution + x] =
                        field.GetHeightmap().GetRawHeight(x + half * (resolution - 1), z) / 32766.0f;
            heightmap.SetHeights(0, 0, resolution, resolution, heights.data(), false);
            halves[half] = &data;
        }
        Terrain& left = NewTerrain(*halves[0], Vector3f(0.0f, 0.0f, 0.0f));
        Terrain& right = NewTerrain(*halves[1], Vector3f(size, 0.0f, 0.0f));
        // Each side is told about the other, so that the link can be followed from both terrains.
        left.SetNeighbors(nullptr, nullptr, &right, nullptr);
        right.SetNeighbors(&left, nullptr, nullptr, nullptr);
        return {&left, &right};
    }
    static int CountVisible(TerrainRenderer& renderer)
    {
        int visible = 0;
        for (const QuadTreeNode& node : renderer.GetNodes())
            visible += node.visibility == kNodeVisible ? 1 : 0;
        return visible;
    }
};
} // namespace

TEST_F(TerrainRendererTests, TheSampleCameraSplitsTheRootAtPixelErrorPoint35AndKeepsItAtPoint5)
{
    TerrainData& data = SampleData();
    Terrain& terrain = NewTerrain(data, Vector3f(300.0f, 0.0f, 300.0f));
    Camera& camera = DownCamera(Vector3f(316.0f, 30.0f, 316.0f));
    terrain.m_HeightmapPixelError = 0.35f;
    Cull(camera);
    TerrainRenderer* renderer = terrain.GetTerrainRendererDontCreate();
    ASSERT_NE(nullptr, renderer);
    ASSERT_EQ(1, renderer->GetLevelCount());
    // The samples with odd x and z stand 2000 above their surroundings and are lost when the root
    // skips every second sample: 2000 / 32766 × 3.2766 = 0.2.
    EXPECT_NEAR(0.2f, renderer->GetRoot().maxHeightError, 1e-4f);
    // The picture is 64 pixels high and the view 60 degrees, which gives about 158.4. Times the
    // error of 0.2 this is about 31.7, beyond the camera's height of 30, so the root splits. At a
    // pixel error of 0.5 the product is about 22.2 and the root stays whole.
    EXPECT_NEAR(64.0f / (2.0f * 0.35f * std::tan(30.0f / 180.0f * (float)M_PI)), renderer->GetDistanceScale(), 1e-2f);
    EXPECT_EQ(kNodeSplit, renderer->GetRoot().visibility);
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), LevelMap(*renderer));

    terrain.m_HeightmapPixelError = 0.5f;
    Cull(camera);
    EXPECT_EQ(kNodeVisible, renderer->GetRoot().visibility);
    EXPECT_EQ(1, CountVisible(*renderer));
}

TEST_F(TerrainRendererTests, TheFinestLevelAllowedIsClampedToTheTree)
{
    TerrainData& data = BumpyData(513, 512.0f, 50.0f, 7);
    Terrain& terrain = NewTerrain(data, Vector3f(0.0f, 0.0f, 0.0f));
    Camera& camera = DownCamera(Vector3f(256.0f, 60.0f, 256.0f));
    terrain.m_HeightmapPixelError = 1.0f;
    terrain.m_HeightmapMaximumLOD = 100;
    Cull(camera);
    TerrainRenderer& renderer = *terrain.GetTerrainRendererDontCreate();
    // 512 cells make 32 patches of 16 a side, and 32 is 2^5.
    ASSERT_EQ(5, renderer.GetLevelCount());
    EXPECT_EQ(5, renderer.GetMaxLOD());
    // The clamped limit equals the root's level, so the root may not split however large its error
    // is.
    EXPECT_EQ(kNodeVisible, renderer.GetRoot().visibility);
    EXPECT_EQ(1, CountVisible(renderer));
    // Calls the renderer directly with a negative limit, which is raised to 0 and so allows the
    // finest patches again.
    renderer.RenderStep1(&camera, -3, 1.0f, 0.0f);
    EXPECT_EQ(0, renderer.GetMaxLOD());
    EXPECT_EQ(kNodeSplit, renderer.GetRoot().visibility);
}

// Over random views of two linked terrains, every finest cell is drawn once and no two patches
// that share an edge, also across the border, differ by more than one level.
TEST_F(TerrainRendererTests, NeighbouringPatchesDifferByAtMostOneLevelAcrossLinkedTerrains)
{
    const std::pair<Terrain*, Terrain*> pair = LinkedPair(129, 64.0f, 6.0f);
    Terrain& left = *pair.first;
    Terrain& right = *pair.second;
    Camera& camera = DownCamera(Vector3f(0.0f, 0.0f, 0.0f));
    Transform& transform = static_cast<Transform&>(camera.GetGameObject().GetComponentAtIndex(0));
    // A fixed seed repeats the same views on each run with the same C library.
    srand(5);
    auto random = [] { return (float)rand() / (float)RAND_MAX; };
    int splitRoots = 0;
    for (int view = 0; view < 200; ++view)
    {
        SCOPED_TRACE(view);
        // The two terrains together cover x 0 to 128 and z 0 to 64, so the camera also goes up to
        // 20 beyond each side.
        transform.SetLocalPosition(Vector3f(-20.0f + 168.0f * random(), 1.0f + 40.0f * random(), -20.0f + 104.0f * random()));
        left.m_HeightmapPixelError = right.m_HeightmapPixelError = 0.5f + 30.0f * random();
        Cull(camera);
        TerrainRenderer& a = *left.GetTerrainRendererDontCreate();
        TerrainRenderer& b = *right.GetTerrainRendererDontCreate();
        // The terrain's neighbour link must have reached the renderers, or levels could not be
        // balanced across the border.
        ASSERT_EQ(&b, a.m_RightRenderer);
        const std::vector<int> la = LevelMap(a), lb = LevelMap(b);
        const int n = 1 << a.GetLevelCount();
        // Both -1, a hole, and -2, an overlap, fail here. Cells outside the camera's view must be
        // covered too, so a visible node is one chosen by detail and not one inside the frustum.
        for (int cell : la)
            ASSERT_GE(cell, 0);
        for (int cell : lb)
            ASSERT_GE(cell, 0);
        // Joins the two maps into one grid 2n wide. With n = 8, column 7 is the left terrain's
        // last and column 8 the right one's first, so the loop below compares across the border as
        // it does inside.
        auto at = [n, &la, &lb](int x, int z) { return x < n ? la[(size_t)z * n + x] : lb[(size_t)z * n + x - n]; };
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < 2 * n; ++x)
            {
                if (x + 1 < 2 * n)
                {
                    ASSERT_LE(std::abs(at(x, z) - at(x + 1, z)), 1) << x << ", " << z;
                }
                if (z + 1 < n)
                {
                    ASSERT_LE(std::abs(at(x, z) - at(x, z + 1)), 1) << x << ", " << z;
                }
            }
        splitRoots += a.GetRoot().visibility == kNodeSplit ? 1 : 0;
    }
    // The views are not all of one kind.
    EXPECT_GT(splitRoots, 10);
    EXPECT_LT(splitRoots, 200);
}

// The coarse terrain beside a fine one is split at their border, and the stitched edges leave no
// crack: seen from below, looking up across the border at the two-sided terrain, nothing of the
// magenta sky shows through.
TEST_F(TerrainRendererTests, AdjacentTerrainsAtDifferentLevelsLeaveNoGap)
{
    const std::pair<Terrain*, Terrain*> pair = LinkedPair(65, 32.0f, 8.0f);
    Terrain& coarse = *pair.first;
    Terrain& fine = *pair.second;
    // By its own error the left terrain would draw as one level 2 patch, while the right one goes
    // down to level 0. Stitching bridges one level, so the border has to force the left root to
    // split.
    coarse.m_HeightmapPixelError = 100000.0f;
    fine.m_HeightmapPixelError = 0.001f;
    // The middle ray rises 60 degrees from 10 below the ground plane. At height 4, half the
    // terrain's range, it has reached x = 24 + 14 / 1.732, about 32.1, right at the border at x =
    // 32.
    Camera& camera = DownCamera(Vector3f(24.0f, -10.0f, 16.0f), ColorRGBAf(1, 0, 1, 1));
    // Facing +x, 60 degrees up.
    const Quaternionf yaw(0.0f, 0.70710677f, 0.0f, 0.70710677f), pitch(-0.5f, 0.0f, 0.0f, 0.8660254f);
    static_cast<Transform&>(camera.GetGameObject().GetComponentAtIndex(0)).SetLocalRotation(yaw * pitch);
    camera.Render();
    const std::vector<unsigned char> read = gltest::ReadPixels(64, 64);
    TerrainRenderer* a = RendererFor(coarse, camera);
    TerrainRenderer* b = RendererFor(fine, camera);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    EXPECT_EQ(kNodeSplit, a->GetRoot().visibility);
    // Cell 0 of the right terrain touches the border, so this proves that the fine side really is
    // at its finest there.
    EXPECT_EQ(0, LevelMap(*b)[0]);
    int magenta = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            magenta += Pixel(read, x, y) == std::vector<int>{255, 0, 255} ? 1 : 0;
    EXPECT_EQ(0, magenta);
}

// The sample game's picture: every patch white (no textures yet), the ground beyond the terrain's
// -x edge black.
TEST_F(TerrainRendererTests, TheSampleTerrainSeenFromItsCamera)
{
    TerrainData& data = SampleData();
    Terrain& terrain = NewTerrain(data, Vector3f(300.0f, 0.0f, 300.0f));
    terrain.m_HeightmapPixelError = 0.35f;
    terrain.m_SplatMapDistance = 28.4f;
    terrain.m_CastShadows = false;
    Camera& camera = DownCamera(Vector3f(316.0f, 30.0f, 316.0f));
    camera.Render();
    const std::vector<unsigned char> read = gltest::ReadPixels(64, 64);
    // The picture shows about 17.3 units to each side of the centre at ground level, some 0.54 a
    // pixel. These two pixels lie about 6 units off the centre along both axes, well inside the
    // terrain.
    EXPECT_EQ((std::vector<int>{255, 255, 255}), Pixel(read, 20, 44));
    EXPECT_EQ((std::vector<int>{255, 255, 255}), Pixel(read, 44, 20));
    // The centre of column 0 is about 17 units to the left, at x of about 299, just outside the
    // edge at 300.
    EXPECT_EQ((std::vector<int>{0, 0, 0}), Pixel(read, 0, 32));
    TerrainRenderer* renderer = RendererFor(terrain, camera);
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ(kNodeSplit, renderer->GetRoot().visibility);
}

// A camera's record lives while its last use is at most 100 rendered frames old.
TEST_F(TerrainRendererTests, ARecordUnusedForMoreThan100RenderedFramesIsDropped)
{
    TimeManager& time = Produce<TimeManager>();
    time.Reset();
    // Record ages are counted in this manager's frames, so it has to be in place before the first
    // cull.
    SetManagerPtrInContext(ManagerContext::kTimeManager, &time);
    TerrainData& data = SampleData();
    Terrain& terrain = NewTerrain(data, Vector3f(0.0f, 0.0f, 0.0f));
    Camera& first = DownCamera(Vector3f(16.0f, 30.0f, 16.0f));
    Camera& second = DownCamera(Vector3f(16.0f, 40.0f, 16.0f));
    Cull(first);
    Cull(second);
    ASSERT_EQ(2u, terrain.GetRenderers().size());
    // Only the second camera is culled from here on, so its record stays fresh while the first one
    // ages to exactly 100 frames, which is still kept.
    for (int frame = 0; frame < 100; ++frame)
    {
        time.Update();
        Cull(second);
    }
    EXPECT_EQ(2u, terrain.GetRenderers().size());
    // The 101st frame takes the first record over the limit, and the cull for the other camera is
    // enough to drop it.
    time.Update();
    Cull(second);
    ASSERT_EQ(1u, terrain.GetRenderers().size());
    EXPECT_EQ(&second, terrain.GetRenderers()[0].camera);
}

TEST_F(TerrainRendererTests, LightmapSettingsReachTheRecordsAndTheProxyQuadIsMadeOnce)
{
    TerrainData& data = SampleData();
    Terrain& terrain = NewTerrain(data, Vector3f(0.0f, 0.0f, 0.0f));
    terrain.SetLightmapIndex(2);
    Camera& camera = DownCamera(Vector3f(16.0f, 30.0f, 16.0f));
    Cull(camera);
    TerrainRenderer& renderer = *RendererFor(terrain, camera);
    EXPECT_EQ(2, renderer.m_LightmapIndices[0]);
    EXPECT_EQ(255, renderer.m_LightmapIndices[1]);
    // The record exists by now, and the new values must reach it without another cull.
    terrain.SetLightmapIndex(3);
    terrain.SetLightmapIndex(1, Terrain::kDynamicLightmap);
    EXPECT_EQ(3, renderer.m_LightmapIndices[0]);
    EXPECT_EQ(1, renderer.m_LightmapIndices[1]);
    terrain.SetLightmapST(Vector4f(2.0f, 2.0f, 0.5f, 0.5f), Terrain::kStaticLightmap);
    EXPECT_EQ(Vector4f(2.0f, 2.0f, 0.5f, 0.5f), renderer.m_LightmapST[0]);
    terrain.SetLightmapST(Vector4f(2.0f, 4.0f, 0.0f, 1.0f), Terrain::kDynamicLightmap);
    terrain.SetDynamicUVST(Vector4f(0.5f, 0.5f, 0.25f, 0.5f), Vector4f(1, 1, 0, 0));
    // The dynamic UV transform is applied first and the lightmap's after it: scales 0.5 × 2 = 1
    // and 0.5 × 4 = 2, offsets 0.25 × 2 + 0 = 0.5 and 0.5 × 4 + 1 = 3.
    EXPECT_EQ(Vector4f(1.0f, 2.0f, 0.5f, 3.0f), renderer.m_LightmapST[1]);

    Mesh* quad = Manager().GetEnlightenProxyMesh(&terrain);
    ASSERT_NE(nullptr, quad);
    EXPECT_EQ(quad, terrain.GetEnlightenProxyMesh());
    EXPECT_EQ(4u, quad->GetVertexCount());
    EXPECT_EQ(61, quad->GetHideFlags());
    EXPECT_EQ(Vector3f(0.5f, 0.0f, 0.5f), quad->GetBounds().GetCenter());
    // The ID is kept because the pointer cannot be used once Reset has destroyed the quad. Looking
    // the ID up afterwards shows that the terrain owned it.
    const int id = quad->GetInstanceID();
    terrain.Reset();
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
}

TEST_F(TerrainRendererTests, DelayedHeightWritesReachThePatchesWhenApplied)
{
    TerrainData& data = SampleData();
    Terrain& terrain = NewTerrain(data, Vector3f(0.0f, 0.0f, 0.0f));
    Camera& camera = DownCamera(Vector3f(16.0f, 30.0f, 16.0f));
    Cull(camera);
    TerrainRenderer& renderer = *RendererFor(terrain, camera);
    const float before = renderer.GetRoot().maxHeightError;
    std::vector<float> peak(1, 0.9f);
    // Sample (16, 16) has even coordinates, so the root patch keeps it. The odd samples beside it
    // are then interpolated towards the peak, off by about half its rise from 0.51 to 2.95, or
    // 1.2, well above the 0.2 from before.
    data.GetHeightmap().SetHeights(16, 16, 1, 1, peak.data(), true);
    // The delayed write waits for the cull's reload of the errors: the root must split until then.
    Cull(camera);
    EXPECT_TRUE(std::isinf(renderer.GetRoot().maxHeightError));
    // Applying the write replaces the infinite error with a computed one, in the same renderer and
    // without another cull.
    terrain.ApplyDelayedHeightmapModification();
    EXPECT_FALSE(std::isinf(renderer.GetRoot().maxHeightError));
    EXPECT_GT(renderer.GetRoot().maxHeightError, before);
}
