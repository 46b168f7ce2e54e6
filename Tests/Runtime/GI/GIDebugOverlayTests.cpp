/*
 * Covers the overlay's layout arithmetic, its bounding-box drawing and the manager that highlights
 * one lightmapped instance at a time. The manager's tests build a scene mapping, move the
 * highlight through it by instance or by system, and read back the index, instance ID and system
 * hash. Where a texture is needed, the mapped systems are also written to a temporary cache and
 * loaded into the runtime. Drawing then depends on three shared states: the playing flag, a clock
 * set by the test, and the lightmap settings in the manager context.
 */
#include "Runtime/GI/GIDebugDrawing.h"
#include "Runtime/GI/OverlayManager.h"

#include "PlatformDependent/Linux/GIKit/KitBlocks.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/CameraOverlayHook.h"
#include "Runtime/File/File.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIConversions.h"
#include "Runtime/GI/GICache.h"
#include "Runtime/GI/GISceneManager.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/GI/GICacheFiles.h"
#include "Tests/Runtime/GI/GIScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

void InstallTexture2DClass();

namespace
{
TEST(GIDebugDrawing, ThePanelFitsTheScreenLessItsMarginAndKeepsTheTexturesAspect)
{
    const UVOverlayLayout scaled = CalculateUVOverlayLayout(Rectf(0, 0, 1034, 778), 256, 128, 1.0f);
    EXPECT_FALSE(scaled.pixelPerfect);
    // The margin of 5 on each side leaves 1024 x 768. A 256 x 128 texture could grow 4 times in
    // width or 6 times in height, and the smaller factor gives 1024 x 512. The frame adds one
    // pixel on every side.
    EXPECT_EQ(RectT<int>(5, 5, 1024, 512), scaled.texture);
    EXPECT_EQ(RectT<int>(4, 4, 1026, 514), scaled.frame);
    // Height-limited: a tall texture on a wide screen; the screen's x moves the panel.
    const UVOverlayLayout tall = CalculateUVOverlayLayout(Rectf(100, 0, 1034, 778), 128, 256, 1.0f);
    // Here the height limits: 768 / 256 = 3 is less than 1024 / 128 = 8, so the panel is 384 x
    // 768.
    EXPECT_EQ(RectT<int>(105, 5, 384, 768), tall.texture);
    // Scale 0: the texture's own size, the orange frame.
    const UVOverlayLayout own = CalculateUVOverlayLayout(Rectf(0, 0, 1034, 778), 256, 128, 0.0f);
    EXPECT_TRUE(own.pixelPerfect);
    EXPECT_EQ(RectT<int>(5, 5, 256, 128), own.texture);
    EXPECT_EQ(RectT<int>(4, 4, 258, 130), own.frame);
}

// Keeps the vertices sent in immediate mode, in the order of drawing, so a test can check geometry
// without rendering it.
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
    // Twelve edges with two end points each. The second AABB argument is the half size, so an
    // extent of 1 is drawn from -1.01 to 1.01.
    ASSERT_EQ(24u, device.vertices.size());
    EXPECT_FLOAT_EQ(-1.01f, device.vertices[0].x);
    EXPECT_FLOAT_EQ(-2.02f, device.vertices[0].y);
    EXPECT_FLOAT_EQ(-3.03f, device.vertices[0].z);
    // Starts below any expected vertex, so each component is replaced by the true maximum.
    Vector3f high(-10, -10, -10);
    for (const Vector3f& v : device.vertices)
        high = Vector3f(std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z));
    EXPECT_FLOAT_EQ(1.01f, high.x);
    EXPECT_FLOAT_EQ(2.02f, high.y);
    EXPECT_FLOAT_EQ(3.03f, high.z);
    // Edges 9 to 12 are vertical: same x and z, the y from bottom to top.
    for (int edge = 8; edge < 12; ++edge)
    {
        // An edge's end points are neighbours in the list: edge 8 uses vertices 16 and 17, and
        // edge 11 uses 22 and 23.
        EXPECT_EQ(device.vertices[edge * 2].x, device.vertices[edge * 2 + 1].x);
        EXPECT_LT(device.vertices[edge * 2].y, device.vertices[edge * 2 + 1].y);
    }
}

class OverlayManagerTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        // The texture class is installed before the base set-up; the tear-down clears its
        // registration again after the base has finished.
        InstallTexture2DClass();
        RegisteredClassesTest::SetUp();
        // Message identifiers come first, then class initialisation, then the message handlers.
        // Keep this order.
        Orvex::GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        Orvex::GameObject::InitializeMessageHandlers();
        // Once set, the device belongs to the global device slot. The tear-down destroys it there,
        // and m_Device must not be deleted separately.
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
        // Runs before anything else is taken down, because releasing the cached texture and ending
        // the runtime need the device and the settings to be present still.
        UnloadSystems();
        OverlayManager::SetClock(nullptr);
        SetIsWorldPlaying(false);
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
        DestroyGfxDevice();
        RegisteredClassesTest::TearDown();
        g_RegisterClassTexture2D = nullptr;
    }
    // One instance a game object of its own (or the owner given), in the systems given (in
    // system order); the terrain chunk records as given.
    void MapInstances(const std::vector<int>& systems, const std::vector<Object*>& owners = {},
                      const std::vector<EnlightenTerrainChunksInformation>& terrains = {})
    {
        EnlightenSceneMapping mapping;
        int systemCount = 0;
        for (size_t r = 0; r < systems.size(); ++r)
        {
            Object* owner =
                r < owners.size() ? owners[r] : &CreateGameObject("Instance", "Transform", nullptr);
            EnlightenRendererInformation info;
            info.renderer = PPtr<Object>(owner);
            info.systemId = systems[r];
            mapping.m_Renderers.push_back(info);
            // IDs are appended in row order, so m_Objects[r] belongs to row r. A test that maps a
            // second scene must clear the list first, or the old IDs keep the low positions.
            m_Objects.push_back(owner->GetInstanceID());
            // System IDs count from 0, so the number of systems is the highest ID plus one.
            systemCount = std::max(systemCount, systems[r] + 1);
        }
        for (const EnlightenTerrainChunksInformation& terrain : terrains)
            mapping.m_TerrainChunks.push_back(terrain);
        for (int i = 0; i < systemCount; ++i)
        {
            // Both hashes follow from the index: system 1 gets 2 as the first byte of its input
            // hash and 0x81 in its radiosity hash. The row range is derived too: for {0, 0, 1, 1,
            // 2}, system 1 starts at row 2 and has 2 rows. That holds only if the rows of a system
            // are adjacent.
            EnlightenSystemInformation system;
            system.inputSystemHash.hashData.bytes[0] = (UInt8)(i + 1);
            system.radiositySystemHash.hashData.bytes[0] = (UInt8)(0x80 + i);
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
        // The remap tables are derived from the lists above, so they are built once those are
        // complete and before the settings receive the mapping.
        mapping.BuildRemapTables();
        m_Settings->SetEnlightenSceneMapping(mapping);
    }
    // Starts the runtime over the mapped systems, each with a 4 x 2 output written to the cache
    // in a temporary folder; the fixture's tear-down undoes it.
    void LoadSystems()
    {
        m_Settings->SetGIWorkflowMode(0);
        m_Runtime.Begin("gi-overlay");
        // Set as soon as the runtime has begun, so the tear-down ends it even if a later step
        // fails.
        m_LoadedSystems = true;
        for (const EnlightenSystemInformation& system : m_Settings->GetEnlightenSceneMapping().m_Systems)
        {
            // The system core, its normal texture and its chart mask, all named by the radiosity hash.
            Enlighten::RadSystemCore core;
            core.environmentResolution = 8;
            // The core's GUID comes from the input hash, although its file is stored under the
            // radiosity hash. The two must not be swapped.
            core.guid = Hash128ToGuid(system.inputSystemHash);
            core.SetOutputSize(4, 2);
            // The kit takes no system without its input workspace.
            Enlighten::InputWorkspace workspace;
            workspace.guid = core.guid;
            // Two 32-bit zeros, eight bytes, serve as the content of both the rnt and the ecm
            // file.
            const SInt32 emptyTexture[2] = {0, 0};
            const std::vector<UInt8> empty((const UInt8*)emptyTexture, (const UInt8*)(emptyTexture + 2));
            const std::pair<const char*, std::vector<UInt8>> files[] = {{"rsc.sse", GIBlockWriter::Encode(core)},
                                                                        {"iws.sse", GIBlockWriter::Encode(workspace)},
                                                                        {"rnt", empty},
                                                                        {"ecm", empty}};
            for (const auto& f : files)
            {
                WriteGICacheFile(system.radiositySystemHash, f.first, f.second);
            }
        }
        // The load reads the files written above. The count that follows makes sure that no system
        // was left out, which would otherwise appear later as a missing texture.
        GISceneManager::Get().SceneLoadedRuntime();
        ASSERT_EQ(m_Settings->GetEnlightenSceneMapping().m_Systems.size(),
                  EnlightenRuntimeManager::Get().GetSystems().size());
    }
    void UnloadSystems()
    {
        if (!m_LoadedSystems)
            return;
        // The overlay lets go of its cached texture while the runtime that made it is still up.
        m_Overlays.ResetTextures();
        m_Runtime.End();
        m_LoadedSystems = false;
    }
    // Returns 0 when there is no texture. Tests compare IDs rather than pointers, since an ID can
    // still be looked up after its object has been destroyed.
    int CachedTextureID() const
    {
        Texture2D* texture = m_Overlays.GetCachedTexture();
        return texture != nullptr ? texture->GetInstanceID() : 0;
    }

    // Static so that the captureless clock lambda can read it. The value outlives a single test,
    // so a test that depends on the time sets it first.
    static inline double s_Now = 0.0;
    bool m_LoadedSystems = false;
    GIRuntimeScratch m_Runtime;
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
    // The index is taken modulo the list length, in both directions. With five entries, 3 + 4 = 7
    // becomes 2, and 2 - 4 = -2 becomes 3.
    EXPECT_EQ(3, m_Overlays.GetCurrentIndex());
    m_Overlays.DoCycleSkipInstances(4);
    EXPECT_EQ(2, m_Overlays.GetCurrentIndex());
    EXPECT_EQ(m_Objects[2], m_Overlays.GetInstanceID());
    // Row 2 belongs to system 1, whose input hash starts with 1 + 1 = 2.
    EXPECT_EQ(2, m_Overlays.GetSystemHash().hashData.bytes[0]);
    m_Overlays.DoCycleSkipInstances(-4);
    EXPECT_EQ(3, m_Overlays.GetCurrentIndex());
    m_Overlays.DoCycleSkipInstances(0);
    EXPECT_EQ(3, m_Overlays.GetCurrentIndex());
    // Skip 0 refreshes the highlight from the list: a new scene's instance at the same index.
    m_Objects.clear();
    MapInstances({0, 0, 1, 1, 2});
    m_Overlays.DoCycleSkipInstances(0);
    EXPECT_EQ(3, m_Overlays.GetCurrentIndex());
    EXPECT_EQ(m_Objects[3], m_Overlays.GetInstanceID());

    // Systems: the next instance of another system, wrapping.
    m_Overlays.DoCycleSkipSystems(1);
    // Row 3 is the last of system 1, so one step reaches system 2 at row 4. The next step wraps to
    // row 0, and a step back returns to 4.
    EXPECT_EQ(4, m_Overlays.GetCurrentIndex());
    m_Overlays.DoCycleSkipSystems(1);
    EXPECT_EQ(0, m_Overlays.GetCurrentIndex());
    m_Overlays.DoCycleSkipSystems(-1);
    EXPECT_EQ(4, m_Overlays.GetCurrentIndex());
}

// With a single system the search for another one comes back to where it began. It must end there
// and keep both the index and the instance.
TEST_F(OverlayManagerTest, OneSystemLeavesTheHighlightAfterAFullTurn)
{
    MapInstances({0, 0, 0});
    m_Overlays.DoCycleSkipInstances(1);
    const int highlighted = m_Overlays.GetInstanceID();
    m_Overlays.DoCycleSkipSystems(1);
    EXPECT_EQ(1, m_Overlays.GetCurrentIndex());
    EXPECT_EQ(highlighted, m_Overlays.GetInstanceID());
}

// Moves the clock by hand. A step needs the world playing, the cycle not paused and the due time
// reached, and the test removes these conditions one at a time.
TEST_F(OverlayManagerTest, CycleModeStepsOnTheClockOnlyWhilePlaying)
{
    MapInstances({0, 1, 2});
    s_Now = 10.0;
    m_Overlays.SetCycleMode(true);
    // The interval is 2: switched on at 10, the first step is due at 12, and the first instance is
    // highlighted at once.
    EXPECT_EQ(12.0, m_Overlays.GetNextCycleTime());
    EXPECT_EQ(m_Objects[0], m_Overlays.GetInstanceID());
    s_Now = 13.0;
    m_Overlays.RenderOverlays(); // not playing: no step
    EXPECT_EQ(0, m_Overlays.GetCurrentIndex());

    SetIsWorldPlaying(true);
    // Drawing while playing needs a runtime manager. The test creates one if none exists and
    // cleans up only what it created.
    const bool hadRuntime = EnlightenRuntimeManager::IsAvailable();
    if (!hadRuntime)
        EnlightenRuntimeManager::InitializeClass();
    m_Overlays.RenderOverlays();
    EXPECT_EQ(1, m_Overlays.GetCurrentIndex());
    // The next step is due 2 after the moment of this one, 13 + 2 = 15, not 2 after the missed
    // time of 12.
    EXPECT_EQ(15.0, m_Overlays.GetNextCycleTime());
    m_Overlays.RenderOverlays(); // the same moment: once per interval, not once per frame
    EXPECT_EQ(1, m_Overlays.GetCurrentIndex());
    m_Overlays.SetPauseCycleMode(true);
    // The time is well past 15, so only the pause can hold the step back.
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
TEST_F(OverlayManagerTest, SkippingSystemsStepsToTheNextInstanceOfAnotherSystem)
{
    MapInstances({0, 0, 1, 1, 2}); // A, A, B, B, C
    // A skip of 0 highlights row 0 without moving, which gives the loop below a known start.
    m_Overlays.DoCycleSkipInstances(0);
    for (int expected : {2, 4, 0})
    {
        m_Overlays.DoCycleSkipSystems(1);
        EXPECT_EQ(expected, m_Overlays.GetCurrentIndex());
        EXPECT_EQ(m_Objects[(size_t)expected], m_Overlays.GetInstanceID());
    }
    // The skip counts systems, not instances: from row 0 in A, two steps pass B and land on row 4
    // in C.
    m_Overlays.DoCycleSkipSystems(2);
    EXPECT_EQ(4, m_Overlays.GetCurrentIndex());
    m_Overlays.DoCycleSkipSystems(0);
    EXPECT_EQ(4, m_Overlays.GetCurrentIndex());
}

// A scene change can shorten the list under a stored index. Index 8 then counts as the last of
// three entries, 2, and never reads beyond the list.
TEST_F(OverlayManagerTest, AnIndexLeftFromALongerListStaysInsideTheNewOne)
{
    MapInstances({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    m_Overlays.DoCycleSkipInstances(8);
    ASSERT_EQ(8, m_Overlays.GetCurrentIndex());
    m_Objects.clear();
    MapInstances({0, 1, 2});
    m_Overlays.DoCycleSkipSystems(1); // from the last entry: wraps to the first
    EXPECT_EQ(0, m_Overlays.GetCurrentIndex());
    EXPECT_EQ(m_Objects[0], m_Overlays.GetInstanceID());
    m_Overlays.DoCycleSkipSystems(-1);
    EXPECT_EQ(2, m_Overlays.GetCurrentIndex());
}

// The cached texture is tied to the runtime's hash for the highlighted system and texture kind. It
// is kept while that hash stays the same, and destroyed and replaced when it changes.
TEST_F(OverlayManagerTest, TheCachedTextureFollowsTheRuntimeTextureHash)
{
    MapInstances({0, 1});
    LoadSystems();
    m_Overlays.DoCycleSkipInstances(1);
    ASSERT_EQ(m_Objects[1], m_Overlays.GetInstanceID());

    m_Overlays.RenderOverlays(); // outside play: nothing is made
    EXPECT_EQ(0, CachedTextureID());

    SetIsWorldPlaying(true);
    m_Overlays.RenderOverlays(); // the highlight draws without cycle mode
    const int irradiance = CachedTextureID();
    ASSERT_NE(0, irradiance);
    EXPECT_EQ(4, m_Overlays.GetCachedTexture()->GetDataWidth());
    // Drawn point-filtered, then the texture's own filter is back.
    Texture2D* fresh = EnlightenRuntimeManager::Get().CreateRuntimeTexture(m_Overlays.GetSystemHash(), 3);
    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ(fresh->GetFilterMode(), m_Overlays.GetCachedTexture()->GetFilterMode());
    // The comparison texture was created for this test and is not the overlay's, so the test
    // destroys it.
    DestroySingleObject(fresh);
    m_Overlays.RenderOverlays();
    EXPECT_EQ(irradiance, CachedTextureID()); // created once

    m_Overlays.SetTexType(4);
    m_Overlays.RenderOverlays();
    const int directionality = CachedTextureID();
    EXPECT_NE(0, directionality);
    EXPECT_NE(irradiance, directionality);
    // The lookup by ID gives null once the object has gone, without touching a stale pointer.
    EXPECT_EQ(nullptr, Object::IDToPointer(irradiance)); // the old one is destroyed

    // A kind the runtime makes nothing of (baked lightmaps, none here): no texture, kept with its
    // hash (not made again).
    m_Overlays.SetTexType(5);
    m_Overlays.RenderOverlays();
    EXPECT_EQ(0, CachedTextureID());
    EXPECT_EQ(nullptr, Object::IDToPointer(directionality));

    // The script's reset: a new texture at the next draw.
    m_Overlays.SetTexType(3);
    m_Overlays.RenderOverlays();
    const int before = CachedTextureID();
    ASSERT_NE(0, before);
    EnlightenRuntimeManager::Get().InvalidateMaterialHashes();
    m_Overlays.ResetTextures();
    // The reset destroys the old texture immediately; the new one appears only at the next draw,
    // under a different ID.
    EXPECT_EQ(nullptr, Object::IDToPointer(before));
    m_Overlays.RenderOverlays();
    EXPECT_NE(0, CachedTextureID());
    EXPECT_NE(before, CachedTextureID());

    // A destroyed highlight draws nothing and keeps the texture.
    const int kept = CachedTextureID();
    DestroyObjectHighLevel(Object::IDToPointer(m_Objects[1]), true);
    // Changing the kind would replace the texture if the highlight were alive, so an unchanged ID
    // shows that drawing stopped before the texture was considered.
    m_Overlays.SetTexType(4);
    m_Overlays.RenderOverlays();
    EXPECT_EQ(kept, CachedTextureID());
}

TEST_F(OverlayManagerTest, StartsEmptyAndIsMadeAtRuntimeInitialisation)
{
    EXPECT_EQ(0, m_Overlays.GetInstanceID());
    EXPECT_EQ(3, m_Overlays.GetTexType());
    EXPECT_EQ(Hash128(), m_Overlays.GetSystemHash());
    EXPECT_EQ(nullptr, m_Overlays.GetCachedTexture());
    EXPECT_FALSE(m_Overlays.GetCycleMode());
    EXPECT_FALSE(m_Overlays.GetPauseCycleMode());
    EXPECT_EQ(0, m_Overlays.GetCurrentIndex());
    EXPECT_EQ(0.0, m_Overlays.GetNextCycleTime());

    // Registered at order 0 with the engine start's table, which this executable links as the
    // player does.
    int found = -1;
    // The table is searched by function pointer because the position of an entry in it is not
    // fixed; -1 stands for not found.
    for (int i = 0; i < gNumRegisteredCallbacks; ++i)
        if (gCallbacks[i].initialise == OverlayManager::InitializeClass)
            found = i;
    ASSERT_NE(-1, found);
    EXPECT_EQ(0, gCallbacks[found].order);
    EXPECT_EQ(&OverlayManager::CleanupClass, gCallbacks[found].cleanup);
    // Remembers whether the manager existed already, so that the test removes it only when it was
    // the one to create it.
    const bool wasAvailable = OverlayManager::IsAvailable();
    OverlayManager::InitializeClass();
    EXPECT_TRUE(OverlayManager::IsAvailable());
    EXPECT_EQ(0, OverlayManager::Get()->GetInstanceID());
    // Every camera render reaches the manager from then on.
    EXPECT_NE(nullptr, g_RenderCameraOverlays);
    if (!wasAvailable)
    {
        // The clean-up must take the camera hook away together with the manager, or a later camera
        // render would call into a manager that no longer exists.
        OverlayManager::CleanupClass();
        EXPECT_FALSE(OverlayManager::IsAvailable());
        EXPECT_EQ(nullptr, g_RenderCameraOverlays);
    }
}
// A terrain has one row per chunk in the mapping but should be a single stop when cycling. Its
// rows fold into one entry that carries the main chunk's system.
TEST_F(OverlayManagerTest, AChunkedTerrainIsListedOnceAtItsMainChunk)
{
    // The engine's terrain stand-in: its class ID is all the overlay reads of it.
    Object* terrain = ProduceNew(218);
    ASSERT_NE(nullptr, terrain);
    Orvex::GameObject& before = CreateGameObject("Before", "Transform", nullptr);
    Orvex::GameObject& after = CreateGameObject("After", "Transform", nullptr);
    EnlightenTerrainChunksInformation chunks;
    // Two chunks by one, starting at system 1, cover systems 1 and 2, which are the two rows owned
    // by the terrain below.
    chunks.firstSystemId = 1;
    chunks.numChunksInX = 2;
    chunks.numChunksInY = 1;
    MapInstances({0, 1, 2, 3}, {&before, terrain, terrain, &after}, {chunks});

    LightmapInstanceList list(kMemTempAlloc);
    GetLightmapInstances(list);
    // Four rows give three entries, because the terrain's second chunk is left out.
    ASSERT_EQ(3u, list.size());
    EXPECT_EQ(&before, list[0].first);
    EXPECT_EQ(terrain, list[1].first);
    EXPECT_EQ(2, list[1].second.hashData.bytes[0]); // the main chunk's system
    EXPECT_EQ(&after, list[2].first);
    // The row after the terrain keeps its own system, 3, so its hash starts with 4 although it is
    // now entry 2.
    EXPECT_EQ(4, list[2].second.hashData.bytes[0]);

    // A highlighted terrain without a terrain manager draws no box but still gets its texture.
    LoadSystems();
    SetIsWorldPlaying(true);
    // Index 1 refers to the folded list, so one step from the start lands on the terrain.
    m_Overlays.DoCycleSkipInstances(1);
    EXPECT_EQ(terrain->GetInstanceID(), m_Overlays.GetInstanceID());
    m_Overlays.RenderOverlays();
    EXPECT_NE(0, CachedTextureID());
}
} // namespace
