#include "Runtime/GI/EnlightenRuntimeManager.h"

#include "Runtime/GI/Enlighten/EnlightenAlbedoUpdates.h"
#include "Runtime/GI/Enlighten/GIConversions.h"
#include "Runtime/GI/Enlighten/RadiosityDataManager.h"
#include "Runtime/Interfaces/IEnlighten.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Math/Rect.h"
#include "Tests/Runtime/GI/GIBlockCacheFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
class GIMaterialUpdates : public GIBlockCacheTest
{
  protected:
    void TearDown() override
    {
        SetActiveColorSpaceQuery(nullptr);
        GIBlockCacheTest::TearDown();
    }
    static void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            GISceneManager::Get().Update();
    }
    Geo::GeoGuid SystemGuid() const { return Hash128ToGuid(m_InputHash); }
    // The lit colour of the system's first input point as the kit last solved it.
    ColorRGBAf LitPoint()
    {
        dynamic_array<EnlightenDebugPoint> points;
        EXPECT_TRUE(Runtime().GetLitDusterPoints(m_InputHash, points));
        if (points.empty())
            return ColorRGBAf(-1, -1, -1, -1);
        return ColorRGBAf(points[0].colour[0], points[0].colour[1], points[0].colour[2], points[0].colour[3]);
    }
    // A terrain of 4 x 4 chunk systems (0 to 15, row by row) and a mesh renderer of its own
    // system (16); no data is loaded, the requests only read the mapping.
    void MapChunkedTerrain()
    {
        EnlightenSceneMapping mapping;
        Orvex::GameObject& terrain = CreateGameObject("Terrain", "Transform", "MeshRenderer", nullptr);
        Orvex::GameObject& mesh = CreateGameObject("Mesh", "Transform", "MeshRenderer", nullptr);
        m_Terrain = terrain.QueryComponent<MeshRenderer>()->GetInstanceID();
        m_Mesh = mesh.QueryComponent<MeshRenderer>()->GetInstanceID();
        const int ids[2] = {m_Terrain, m_Mesh};
        for (int i = 0; i < 2; ++i)
        {
            EnlightenRendererInformation info;
            info.renderer = PPtr<Object>(ids[i]);
            info.systemId = i == 0 ? 0 : 16;
            mapping.m_Renderers.push_back(info);
        }
        for (int i = 0; i < 17; ++i)
        {
            EnlightenSystemInformation system;
            system.rendererIndex = i == 16 ? 1 : 0;
            system.rendererSize = i == 0 || i == 16 ? 1 : 0;
            system.inputSystemHash = GICacheKey(0x40, (UInt8)i);
            mapping.m_Systems.push_back(system);
        }
        EnlightenTerrainChunksInformation chunks;
        chunks.firstSystemId = 0;
        chunks.numChunksInX = chunks.numChunksInY = 4;
        mapping.m_TerrainChunks.push_back(chunks);
        mapping.BuildRemapTables();
        m_Settings->SetEnlightenSceneMapping(mapping);
    }
    static std::set<Geo::GeoGuid> ChunkSystems(const std::vector<int>& indices)
    {
        std::set<Geo::GeoGuid> out;
        for (int i : indices)
            out.insert(Hash128ToGuid(GICacheKey(0x40, (UInt8)i)));
        return out;
    }

    int m_Terrain = 0, m_Mesh = 0;
};

ColorSpace GIMaterialUpdatesLinear()
{
    return kLinearColorSpace;
}

// Every input point reads albedo texel (0, 0), one of instance 0's: its emission, painted through
// the engine, reaches the kit at the next frame as RGBM of range 8, the colour in linear space
// with alpha 1.
TEST_F(GIMaterialUpdates, EmissionSetOnARendererLightsItsSystemAtTheNextFrame)
{
    Load();
    Frames(2);
    EXPECT_EQ(0.0f, LitPoint().r) << "no light, no sky, no emission";
    SetActiveColorSpaceQuery(&GIMaterialUpdatesLinear);
    const struct
    {
        ColorRGBAf colour;
        float expected; // the point's lit red: RGBM (254, 0, 0, 32) and (249, 249, 249, 7) at range 8
    } kCases[] = {{ColorRGBAf(1, 0, 0, 0.2f), 254.0f / 255 * 32 / 255 * 8},
                  {ColorRGBAf(0.5f, 0.5f, 0.5f, 0.2f), 249.0f / 255 * 7 / 255 * 8}};
    for (const auto& c : kCases)
    {
        ASSERT_TRUE(GetIEnlighten()->FastUpdateEmissive(m_Renderers[0], c.colour));
        EXPECT_EQ(std::set<Geo::GeoGuid>{SystemGuid()}, Runtime().GetAlbedoUpdates());
        const int version = Runtime().GetAlbedoVersion();
        Frames(1);
        EXPECT_TRUE(Runtime().GetAlbedoUpdates().empty());
        EXPECT_EQ(version + 1, Runtime().GetAlbedoVersion());
        const ColorRGBAf lit = LitPoint();
        EXPECT_NEAR(c.expected, lit.r, 1e-4f) << c.colour.r;
        EXPECT_NEAR(c.colour.g == 0 ? 0.0f : c.expected, lit.g, 1e-4f) << c.colour.r;
    }
    // A frame without changes hands nothing over.
    const int version = Runtime().GetAlbedoVersion();
    Frames(1);
    EXPECT_EQ(version, Runtime().GetAlbedoVersion());

    // A renderer outside the mapping, or an instance the kit has no texels of, changes nothing.
    EXPECT_FALSE(GetIEnlighten()->FastUpdateEmissive(nullptr, ColorRGBAf(1, 0, 0, 1)));
    Orvex::GameObject& stray = CreateGameObject("Stray", "Transform", "MeshRenderer", nullptr);
    EXPECT_FALSE(
        GetIEnlighten()->FastUpdateEmissive(stray.QueryComponent<MeshRenderer>(), ColorRGBAf(1, 0, 0, 1)));
    EXPECT_TRUE(Runtime().GetAlbedoUpdates().empty());
    EXPECT_FALSE(Runtime().ApplyAlbedoData(Hash128ToGuid(GICacheKey(0x77))));
}

TEST_F(GIMaterialUpdates, WithoutTexelListsTheEmissionFailsAndNothingWaits)
{
    Load(false);
    Frames(1);
    EXPECT_FALSE(GetIEnlighten()->FastUpdateEmissive(m_Renderers[0], ColorRGBAf(1, 0, 0, 1)));
    EXPECT_TRUE(Runtime().GetAlbedoUpdates().empty());
}

// Requests collect per system and run once at the next frame; dropped texels come back with it.
TEST_F(GIMaterialUpdates, RequestsForOneSystemRecomputeItOnceAtTheNextFrame)
{
    Load();
    Frames(1);
    Orvex::GameObject& stray = CreateGameObject("Stray", "Transform", "MeshRenderer", nullptr);
    EXPECT_FALSE(Runtime().ScheduleMaterialUpdate(stray.QueryComponent<MeshRenderer>()->GetInstanceID()));
    EXPECT_TRUE(Runtime().GetScheduledMaterialUpdates().empty());

    Runtime().InvalidateMaterialHashes();
    EXPECT_EQ(nullptr, static_cast<const SystemCoreData*>(Record())->GetAlbedoTextureData());
    int width = 0, height = 0;
    EXPECT_FALSE(Runtime().GetRuntimeTextureSize(m_InputHash, kGITextureAlbedo, width, height));
    ASSERT_NE(nullptr, GetIEnlighten());
    EXPECT_TRUE(GetIEnlighten()->ScheduleMaterialUpdate(m_Renderers[0]->GetInstanceID()));
    EXPECT_TRUE(Runtime().ScheduleMaterialUpdate(m_Renderers[1]->GetInstanceID()));
    EXPECT_EQ(std::set<Geo::GeoGuid>{SystemGuid()}, Runtime().GetScheduledMaterialUpdates());
    Frames(1);
    EXPECT_TRUE(Runtime().GetScheduledMaterialUpdates().empty());
    // The update made the texels again (zero: the recording device renders nothing, so nothing
    // is handed to the kit either).
    EXPECT_NE(nullptr, static_cast<const SystemCoreData*>(Record())->GetAlbedoTextureData());
    EXPECT_TRUE(Runtime().GetRuntimeTextureSize(m_InputHash, kGITextureAlbedo, width, height));
    EXPECT_EQ(4, width);
    EXPECT_TRUE(Runtime().GetAlbedoUpdates().empty());
}

TEST_F(GIMaterialUpdates, BakingForcesTheRealtimePathAndRendersEverySystemAgain)
{
    const struct
    {
        bool baked, realtime, baking;
        bool force, allowed;
        int filter;
    } kCases[] = {
        // scene settings   baking    forced, allowed, light filter
        {true, true, false, false, true, 4},
        {true, false, false, false, false, 0},
        {false, false, false, true, false, 5},
        {true, false, true, true, true, 5},
    };
    for (const auto& c : kCases)
    {
        Settings().m_EnableBakedLightmaps = c.baked;
        Settings().m_EnableRealtimeLightmaps = c.realtime;
        Runtime().SetIsBakingLightmaps(c.baking);
        EXPECT_EQ(c.force, Runtime().ShouldForceRealtimeGI()) << c.baked << c.realtime << c.baking;
        EXPECT_EQ(c.allowed, Runtime().IsRealtimeGIAllowed()) << c.baked << c.realtime << c.baking;
        EXPECT_EQ(c.filter, Runtime().GetLightsTypeFilter()) << c.baked << c.realtime << c.baking;
        Runtime().SetIsBakingLightmaps(false);
    }

    Settings().m_EnableBakedLightmaps = Settings().m_EnableRealtimeLightmaps = true;
    Load();
    Runtime().InvalidateMaterialHashes();
    // Unchanged, nothing renders; a change renders every system (the texels are made again).
    Runtime().SetIsBakingLightmaps(false);
    EXPECT_EQ(nullptr, static_cast<const SystemCoreData*>(Record())->GetAlbedoTextureData());
    Runtime().SetIsBakingLightmaps(true);
    EXPECT_NE(nullptr, static_cast<const SystemCoreData*>(Record())->GetAlbedoTextureData());
    EXPECT_TRUE(Runtime().GetIsBakingLightmaps());
    Runtime().Clear();
    EXPECT_FALSE(Runtime().GetIsBakingLightmaps());
}

TEST_F(GIMaterialUpdates, ARectSchedulesTheTerrainChunksItTouchesClampedToTheTerrain)
{
    MapChunkedTerrain();
    std::vector<int> all;
    for (int i = 0; i < 16; ++i)
        all.push_back(i);
    const struct
    {
        Rectf rect;               // x, y, width, height in the terrain's [0, 1] square
        std::vector<int> systems; // chunk systems scheduled
    } kCases[] = {
        {Rectf(0.3f, 0.3f, 0.4f, 0.4f), {5, 6, 9, 10}}, {Rectf(-1.0f, -1.0f, 3.0f, 3.0f), all},
        {Rectf(0.9f, 0.9f, 0.5f, 0.5f), {15}},          {Rectf(0.0f, 0.0f, 0.25f, 0.25f), {0}},
        {Rectf(0.5f, 0.25f, 0.0f, 0.0f), {}},           {Rectf(2.0f, 0.0f, 1.0f, 1.0f), {}},
    };
    for (const auto& c : kCases)
    {
        EXPECT_TRUE(Runtime().ScheduleTerrainMaterialUpdate(m_Terrain, c.rect)) << c.rect.x;
        EXPECT_EQ(ChunkSystems(c.systems), Runtime().GetScheduledMaterialUpdates())
            << c.rect.x << " " << c.rect.width;
        Runtime().UpdateMaterialsScheduled(); // empties the set (nothing is loaded to render)
        EXPECT_TRUE(Runtime().GetScheduledMaterialUpdates().empty());
    }
    // Not a chunked terrain: the renderer's own system, or nothing for an unknown object.
    EXPECT_TRUE(Runtime().ScheduleTerrainMaterialUpdate(m_Mesh, Rectf(0.3f, 0.3f, 0.4f, 0.4f)));
    EXPECT_EQ(ChunkSystems({16}), Runtime().GetScheduledMaterialUpdates());
    EXPECT_FALSE(Runtime().ScheduleTerrainMaterialUpdate(m_Mesh + 1000, Rectf(0, 0, 1, 1)));
}

TEST_F(GIMaterialUpdates, AChunkPlacementComposesWithTheRenderersScaleOffset)
{
    const struct
    {
        Vector4f st, terrain, expected; // (x, y, z, w) -> (x·T.x, y·T.y, x·T.z + z, y·T.w + w)
    } kCases[] = {
        {Vector4f(1, 1, 0, 0), Vector4f(1, 1, 0, 0), Vector4f(1, 1, 0, 0)},
        {Vector4f(0.5f, 0.25f, 0.125f, 0.5f), Vector4f(2, 4, 0.5f, 0.25f), Vector4f(1, 1, 0.375f, 0.5625f)},
    };
    for (const auto& c : kCases)
    {
        const Vector4f out = ComposeTerrainChunkLightmapST(c.st, c.terrain);
        EXPECT_EQ(c.expected.x, out.x);
        EXPECT_EQ(c.expected.y, out.y);
        EXPECT_EQ(c.expected.z, out.z);
        EXPECT_EQ(c.expected.w, out.w);
    }
}
} // namespace
