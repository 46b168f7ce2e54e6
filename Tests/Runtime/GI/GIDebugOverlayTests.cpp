#include "Runtime/GI/GIDebugDrawing.h"
#include "Runtime/GI/OverlayManager.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <vector>

void InstallTexture2DClass();

namespace
{
TEST(GIDebugDrawing, ThePanelFitsTheScreenLessItsMarginAndKeepsTheTexturesAspect)
{
    const UVOverlayLayout scaled = CalculateUVOverlayLayout(Rectf(0, 0, 1034, 778), 256, 128, 1.0f);
    EXPECT_FALSE(scaled.pixelPerfect);
    EXPECT_EQ(RectT<int>(5, 5, 1024, 512), scaled.texture);
    EXPECT_EQ(RectT<int>(4, 4, 1026, 514), scaled.frame);
    // Height-limited: a tall texture on a wide screen; the screen's x moves the panel.
    const UVOverlayLayout tall = CalculateUVOverlayLayout(Rectf(100, 0, 1034, 778), 128, 256, 1.0f);
    EXPECT_EQ(RectT<int>(105, 5, 384, 768), tall.texture);
    // Scale 0: the texture's own size, the orange frame.
    const UVOverlayLayout own = CalculateUVOverlayLayout(Rectf(0, 0, 1034, 778), 256, 128, 0.0f);
    EXPECT_TRUE(own.pixelPerfect);
    EXPECT_EQ(RectT<int>(5, 5, 256, 128), own.texture);
    EXPECT_EQ(RectT<int>(4, 4, 258, 130), own.frame);
}

class VertexRecordingDevice : public RecordingGfxDevice
{
  public:
    void ImmediateVertex(float x, float y, float z) override { vertices.push_back(Vector3f(x, y, z)); }
    std::vector<Vector3f> vertices;
};

TEST(GIDebugDrawing, BoxesAreDrawnOnePercentLargerAsTwelveEdges)
{
    VertexRecordingDevice device;
    RenderBoundingBox(device, AABB(Vector3f(0, 0, 0), Vector3f(1, 2, 3)));
    ASSERT_EQ(24u, device.vertices.size());
    EXPECT_FLOAT_EQ(-1.01f, device.vertices[0].x);
    EXPECT_FLOAT_EQ(-2.02f, device.vertices[0].y);
    EXPECT_FLOAT_EQ(-3.03f, device.vertices[0].z);
    Vector3f high(-10, -10, -10);
    for (const Vector3f& v : device.vertices)
        high = Vector3f(std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z));
    EXPECT_FLOAT_EQ(1.01f, high.x);
    EXPECT_FLOAT_EQ(2.02f, high.y);
    EXPECT_FLOAT_EQ(3.03f, high.z);
    // Edges 9 to 12 are vertical: same x and z, the y from bottom to top.
    for (int edge = 8; edge < 12; ++edge)
    {
        EXPECT_EQ(device.vertices[edge * 2].x, device.vertices[edge * 2 + 1].x);
        EXPECT_LT(device.vertices[edge * 2].y, device.vertices[edge * 2 + 1].y);
    }
}

class OverlayManagerTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        InstallTexture2DClass();
        RegisteredClassesTest::SetUp();
        Orvex::GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        Orvex::GameObject::InitializeMessageHandlers();
        m_Device = ORVEX_NEW(RecordingGfxDevice, kMemGfxDevice)();
        SetGfxDevice(m_Device);
        m_Settings = dynamic_cast<LightmapSettings*>(ProduceNew(LightmapSettings::GetClassIDStatic()));
        ASSERT_NE(nullptr, m_Settings);
        m_Settings->Reset();
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, m_Settings);
        OverlayManager::SetClock([] { return s_Now; });
    }
    void TearDown() override
    {
        OverlayManager::SetClock(nullptr);
        SetIsWorldPlaying(false);
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
        DestroyGfxDevice();
        RegisteredClassesTest::TearDown();
        g_RegisterClassTexture2D = nullptr;
    }
    // One instance a game object of its own, in the systems given (in system order).
    void MapInstances(const std::vector<int>& systems)
    {
        EnlightenSceneMapping mapping;
        int systemCount = 0;
        for (int system : systems)
        {
            Orvex::GameObject& go = CreateGameObject("Instance", "Transform", nullptr);
            EnlightenRendererInformation info;
            info.renderer = PPtr<Object>(&go);
            info.systemId = system;
            mapping.m_Renderers.push_back(info);
            m_Objects.push_back(go.GetInstanceID());
            systemCount = std::max(systemCount, system + 1);
        }
        for (int i = 0; i < systemCount; ++i)
        {
            EnlightenSystemInformation system;
            system.inputSystemHash.hashData.bytes[0] = (UInt8)(i + 1);
            // The instances of a system lie together.
            for (size_t r = 0; r < systems.size(); ++r)
                if (systems[r] == i && system.rendererSize++ == 0)
                    system.rendererIndex = (UInt32)r;
            system.atlasIndex = 0;
            mapping.m_Systems.push_back(system);
        }
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = 8;
        atlas.firstSystemId = 0;
        mapping.m_SystemAtlases.push_back(atlas);
        mapping.BuildRemapTables();
        m_Settings->SetEnlightenSceneMapping(mapping);
    }
    static inline double s_Now = 0.0;
    RecordingGfxDevice* m_Device = nullptr;
    LightmapSettings* m_Settings = nullptr;
    std::vector<int> m_Objects;
    OverlayManager m_Overlays;
};

TEST_F(OverlayManagerTest, SkippingInstancesWrapsBothWays)
{
    m_Overlays.DoCycleSkipInstances(1); // an empty mapping changes nothing
    EXPECT_EQ(0, m_Overlays.GetCurrentIndex());
    EXPECT_EQ(0, m_Overlays.GetInstanceID());

    MapInstances({0, 0, 1, 1, 2});
    m_Overlays.DoCycleSkipInstances(3);
    EXPECT_EQ(3, m_Overlays.GetCurrentIndex());
    m_Overlays.DoCycleSkipInstances(4);
    EXPECT_EQ(2, m_Overlays.GetCurrentIndex());
    EXPECT_EQ(m_Objects[2], m_Overlays.GetInstanceID());
    EXPECT_EQ(2, m_Overlays.GetSystemHash().hashData.bytes[0]);
    m_Overlays.DoCycleSkipInstances(-4);
    EXPECT_EQ(3, m_Overlays.GetCurrentIndex());
    m_Overlays.DoCycleSkipInstances(0);
    EXPECT_EQ(3, m_Overlays.GetCurrentIndex());

    // Systems: the next instance of another system, wrapping.
    m_Overlays.DoCycleSkipSystems(1);
    EXPECT_EQ(4, m_Overlays.GetCurrentIndex());
    m_Overlays.DoCycleSkipSystems(1);
    EXPECT_EQ(0, m_Overlays.GetCurrentIndex());
    m_Overlays.DoCycleSkipSystems(-1);
    EXPECT_EQ(4, m_Overlays.GetCurrentIndex());
}

TEST_F(OverlayManagerTest, OneSystemLeavesTheHighlightAfterAFullTurn)
{
    MapInstances({0, 0, 0});
    m_Overlays.DoCycleSkipInstances(1);
    const int highlighted = m_Overlays.GetInstanceID();
    m_Overlays.DoCycleSkipSystems(1);
    EXPECT_EQ(1, m_Overlays.GetCurrentIndex());
    EXPECT_EQ(highlighted, m_Overlays.GetInstanceID());
}

TEST_F(OverlayManagerTest, CycleModeStepsOnTheClockOnlyWhilePlaying)
{
    MapInstances({0, 1, 2});
    s_Now = 10.0;
    m_Overlays.SetCycleMode(true);
    EXPECT_EQ(12.0, m_Overlays.GetNextCycleTime());
    EXPECT_EQ(m_Objects[0], m_Overlays.GetInstanceID());
    s_Now = 13.0;
    m_Overlays.RenderOverlays(); // not playing: no step
    EXPECT_EQ(0, m_Overlays.GetCurrentIndex());

    SetIsWorldPlaying(true);
    const bool hadRuntime = EnlightenRuntimeManager::IsAvailable();
    if (!hadRuntime)
        EnlightenRuntimeManager::InitializeClass();
    m_Overlays.RenderOverlays();
    EXPECT_EQ(1, m_Overlays.GetCurrentIndex());
    EXPECT_EQ(15.0, m_Overlays.GetNextCycleTime());
    m_Overlays.RenderOverlays(); // the same moment: once per interval, not once per frame
    EXPECT_EQ(1, m_Overlays.GetCurrentIndex());
    m_Overlays.SetPauseCycleMode(true);
    s_Now = 20.0;
    m_Overlays.RenderOverlays();
    EXPECT_EQ(1, m_Overlays.GetCurrentIndex());
    if (!hadRuntime)
        EnlightenRuntimeManager::CleanupClass();

    // Turning cycle mode off clears the highlight.
    m_Overlays.SetCycleMode(false);
    EXPECT_EQ(0, m_Overlays.GetInstanceID());
    EXPECT_EQ(0, m_Overlays.GetCurrentIndex());
}
} // namespace
