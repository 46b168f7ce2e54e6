/*
 * Checks what the runtime's debug queries answer about a system, for hashes it does not know and
 * for one it has loaded. The loaded system goes by two keys: the lit point, point count and
 * texture queries take its input hash, the workspace and lighting buffer queries its radiosity
 * hash. One test reads the system unlit; the other first runs a light through the kit's command
 * queue, so that the values can be worked out from the light's direction and the points' normals.
 */
#include "PlatformDependent/Linux/GIKit/KitSystems.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/RadiosityDataManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Tests/Runtime/GI/GIBlockCacheFixture.h"

#include <gtest/gtest.h>

namespace
{
class GIDebugQueries : public GIBlockCacheTest
{
  protected:
    // The system in the runtime's kit, lit by a white light shining down and along -x.
    void LightInKit()
    {
        // A failed ASSERT leaves only this helper: the calling test runs on with the failure
        // recorded.
        HLRTManager* manager = EnlightenRuntimeManager::GetUpdateManager();
        ASSERT_NE(nullptr, manager);
        SystemCoreData* record = Record();
        ASSERT_NE(nullptr, record);
        Enlighten::BaseSystem* system =
            manager->AllocateSystem(record->radSystemCore, record->inputWorkspace, record->visibilityData, 1);
        ASSERT_NE(nullptr, system);
        ASSERT_TRUE(manager->EnqueueAddSystem(system));
        Enlighten::InputLight light;
        light.m_Type = Enlighten::LIGHT_TYPE_DIRECTIONAL_LIGHT;
        // The vector has unit length (0.36 + 0.64 = 1) and is the way the light travels, so n·l
        // takes its negation: 0.8 for a +z normal, 0.6 for +x.
        light.m_Direction = Geo::v128{-0.6f, 0, -0.8f, 0};
        light.m_Colour = Geo::v128{1, 1, 1, 1};
        Geo::GeoGuid lightGuid;
        lightGuid.bytes[0] = 9;
        manager->EnqueueUpdateLight(lightGuid, light, true, false, 0, 1);
        manager->EnqueueSetAllUpdateCounters(-1);
        // The calls above only queue their work; Update comes last so that the light is in the
        // values the tests read.
        manager->Update();
    }
    void TearDown() override
    {
        if (HLRTManager* manager = EnlightenRuntimeManager::GetUpdateManager())
        {
            // The kit knows the system by its input hash as a GUID. The removal is only queued,
            // hence the flush before the fixture's own teardown.
            manager->EnqueueRemoveSystem(Hash128ToGuid(m_InputHash), 0);
            manager->FlushCommands();
        }
        GIBlockCacheTest::TearDown();
    }
};

TEST_F(GIDebugQueries, UnknownSystemsAnswerTheZeroHashMinusOneAndFalse)
{
    Load();
    EnlightenRuntimeManager& runtime = Runtime();
    Hash128 unknown;
    // One nonzero byte keeps this apart from the zero hash, so a zero answer cannot be the
    // question handed back.
    unknown.hashData.bytes[0] = 0x77;
    dynamic_array<EnlightenDebugPoint> points;
    const Enlighten::InputWorkspace* workspace = nullptr;
    Enlighten::InputLightingBuffer* buffer = nullptr;
    EXPECT_EQ(Hash128(), runtime.GetSystemHash(Hash128ToGuid(unknown)));
    // -1 rather than 0 tells an unknown system from one without points.
    EXPECT_EQ(-1, runtime.GetNumLitDusterPoints(unknown));
    EXPECT_FALSE(runtime.GetLitDusterPoints(unknown, points));
    EXPECT_FALSE(runtime.GetInputWorkspace(unknown, workspace));
    EXPECT_FALSE(runtime.GetInputLightingData(unknown, workspace, buffer));
    EXPECT_TRUE(points.empty());
    // A radiosity hash is no input system hash.
    EXPECT_EQ(-1, runtime.GetNumLitDusterPoints(m_RadiosityHash));

    EXPECT_EQ(m_RadiosityHash, runtime.GetSystemHash(Hash128ToGuid(m_InputHash)));
    EXPECT_EQ(3, runtime.GetNumLitDusterPoints(m_InputHash));
    EXPECT_TRUE(runtime.GetInputWorkspace(m_RadiosityHash, workspace));
    EXPECT_EQ(Record()->inputWorkspace, workspace);
    // The load put the system into the kit: its lighting (black, nothing lights it yet) is copied.
    ASSERT_TRUE(runtime.GetInputLightingData(m_RadiosityHash, workspace, buffer));
    EXPECT_NE(nullptr, buffer);
    // The buffer is a copy the caller has to free; the workspace is the record's own pointer and
    // is left alone.
    Geo::AlignedFree(buffer);

    // Points of a system nothing lights come back black.
    ASSERT_TRUE(runtime.GetLitDusterPoints(m_InputHash, points));
    ASSERT_EQ(3u, points.size());
    EXPECT_EQ(0.0f, points[1].colour[0]);
    EXPECT_EQ(1.0f, points[1].colour[3]);

    GISceneManager::Get().Clear();
    EXPECT_EQ(Hash128(), runtime.GetSystemHash(Hash128ToGuid(m_InputHash)));
    EXPECT_EQ(-1, runtime.GetNumLitDusterPoints(m_InputHash));
}

TEST_F(GIDebugQueries, LitPointsCarryTheKitsLightingFlagsAndVectorsAndAppend)
{
    Load();
    LightInKit();
    EnlightenRuntimeManager& runtime = Runtime();
    dynamic_array<EnlightenDebugPoint> points;
    ASSERT_TRUE(runtime.GetLitDusterPoints(m_InputHash, points));
    ASSERT_EQ(3u, points.size());
    // n·l: 0.8 facing up, 0.6 facing +x.
    const float expected[3] = {0.8f, 0.6f, 0.8f};
    for (int i = 0; i < 3; ++i)
    {
        // The low bits carry the point's index: point 2 has 0x01000002.
        EXPECT_EQ(0x01000000u | (UInt32)i, points[i].flags) << i;
        EXPECT_NEAR(expected[i], points[i].colour[0], 1e-5f) << i;
        EXPECT_NEAR(expected[i], points[i].colour[2], 1e-5f) << i;
        EXPECT_EQ(1.0f, points[i].colour[3]);
        EXPECT_EQ((float)i, points[i].position[0]);
    }
    EXPECT_EQ(1.0f, points[1].normal[0]);
    EXPECT_EQ(1.0f, points[0].normal[2]);
    // The caller's array keeps what it held.
    ASSERT_TRUE(runtime.GetLitDusterPoints(m_InputHash, points));
    EXPECT_EQ(6u, points.size());

    const Enlighten::InputWorkspace* workspace = nullptr;
    Enlighten::InputLightingBuffer* buffer = nullptr;
    ASSERT_TRUE(runtime.GetInputLightingData(m_RadiosityHash, workspace, buffer));
    EXPECT_EQ(Record()->inputWorkspace, workspace);
    ASSERT_EQ(3, buffer->GetNumPoints());
    // Four floats a point, so index 4 is the first channel of point 1, the one facing +x.
    EXPECT_NEAR(0.6f, buffer->GetValues()[4], 1e-5f);
    Geo::AlignedFree(buffer);

    // The debug texture of lit points: 3 points in 1 x 4, the last pixel transparent black.
    int width = 0, height = 0;
    ASSERT_TRUE(runtime.GetRuntimeTextureSize(m_InputHash, kGITextureLitInputPoints, width, height));
    EXPECT_EQ(1, width);
    EXPECT_EQ(4, height);
    ColorRGBA32 pixels[4];
    ASSERT_TRUE(runtime.GetRuntimeTextureData(m_InputHash, kGITextureLitInputPoints, pixels, 4));
    // 0.8 × 255 = 204, and 0.6 × 255 = 153 for the next point.
    EXPECT_EQ(204, pixels[0].r);
    EXPECT_EQ(153, pixels[1].g);
    EXPECT_EQ(255, pixels[2].a);
    EXPECT_EQ(0, pixels[3].a);
    // Room for 2 pixels is less than the 1 × 4 needed, so the query answers false.
    EXPECT_FALSE(runtime.GetRuntimeTextureData(m_InputHash, kGITextureLitInputPoints, pixels, 2));
    Texture2D* texture = runtime.CreateRuntimeTexture(m_InputHash, kGITextureLitInputPoints);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(4, texture->GetDataHeight());
    // The created texture belongs to the caller, who destroys it.
    DestroySingleObject(texture);
}
} // namespace
