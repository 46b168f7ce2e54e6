/*
 * Runs the Umbra occlusion module on a baked world of two rooms joined by one door, first directly
 * and then through the scene settings. A bake gives a byte block, the module loads it as a tome,
 * and a camera query fills a visibility object that the scene, light and shadow culls then read.
 * Door state lives outside the tome in gate bytes, so opening a door needs no new bake.
 * Visibilities, cullers and tomes are released by hand through the module. Captured warnings sit
 * in one global list shared by the tests.
 */
#include "Runtime/Umbra/UmbraModule.h"

#include "PlatformDependent/Linux/Umbra/UmbraKit.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Interfaces/IUmbra.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Threads/JobBatchDispatcher.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Umbra/SceneSettings.h"
#include "Tests/PlatformDependent/Linux/Umbra/OcclusionTomeBaker.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Global because the log callback is a plain function with no place for a context pointer.
std::vector<std::string> s_UmbraWarnings;
void CaptureUmbraWarnings(const std::string& message, const std::string&, int type)
{
    // Other message types are dropped, so tests can assert an exact number of entries.
    if (type == kLogTypeWarning || type == kLogTypeError)
        s_UmbraWarnings.push_back(message);
}

// The module published for one test, its warnings and errors captured.
struct ScopedUmbra
{
    // The umbra member is already bound when this body runs. The warning list is cleared before
    // the callback goes in, so a test starts without messages from the one before.
    ScopedUmbra()
    {
        SetIUmbra(&GetUmbraModuleInstance());
        s_UmbraWarnings.clear();
        RegisterLogCallback(CaptureUmbraWarnings, true);
    }
    ~ScopedUmbra()
    {
        RegisterLogCallback(nullptr, false);
        SetIUmbra(nullptr);
    }
    IUmbra& umbra = GetUmbraModuleInstance();
};

// With zero workers no queue is created, and the destructor must then not destroy one; the active
// flag carries that choice.
struct UmbraTestJobQueue
{
    explicit UmbraTestJobQueue(int workers)
        : active(workers > 0)
    {
        if (active)
            CreateJobQueue(workers);
    }
    ~UmbraTestJobQueue()
    {
        if (active)
            DestroyJobQueue();
    }
    bool active;
};

// A camera at eye looking along +x, 90 degrees wide.
void UmbraTestLookAlongX(const Vector3f& eye, SceneCullingParameters& p)
{
    Matrix4x4f projection, view, worldToClip;
    projection.SetPerspective(90.0f, 1.0f, 0.1f, 100.0f);
    view.SetIdentity();
    // Right = +z, up = +y, the view's -z = +x.
    view.Get(0, 0) = 0.0f, view.Get(0, 2) = 1.0f, view.Get(0, 3) = -eye.z;
    view.Get(1, 1) = 1.0f, view.Get(1, 3) = -eye.y;
    // Forward is negative z in view space. With the eye at x = -9, a point at x = -5 gets z = 5 -
    // 9 = -4, which is 4 units ahead.
    view.Get(2, 0) = -1.0f, view.Get(2, 2) = 0.0f, view.Get(2, 3) = eye.x;
    MultiplyMatrices4x4REF(&projection, &view, &worldToClip);
    Plane planes[6];
    // Taken from the combined matrix, so the planes are in world space like the bounds they are
    // tested against.
    ExtractProjectionPlanes(worldToClip, planes);
    SetCullingPlanes(p, planes, 6);
    p.worldToClipMatrix = worldToClip;
    p.position = eye;
}

// Turns minimum and maximum corners into centre and half extents: -2 to 4 on an axis becomes
// centre 1, extent 3.
AABB UmbraTestBox(const OcclusionTomeBaker::Box& box)
{
    const Vector3f mn(box.mn[0], box.mn[1], box.mn[2]), mx(box.mx[0], box.mx[1], box.mx[2]);
    return AABB((mn + mx) * 0.5f, (mx - mn) * 0.5f);
}

// The two rooms as the scene's cull sees them: the two occlusion objects as list 0, and one moving
// object in each room as list 1.
class TwoRoomsCull
{
  public:
    TwoRoomsCull(IUmbra& umbra, const OcclusionTomeBaker& baker)
        : m_Umbra(umbra)
        , m_Block(baker.Bake())
        , m_Tome(umbra.LoadUmbraTome(m_Block.data(), m_Block.size()))
    {
        for (const OcclusionTomeBaker::Object& object : baker.objects)
            m_StaticBounds.push_back(UmbraTestBox(object.box));
        // Index 0 is in the camera's room at negative x, index 1 in the room beyond the door; the
        // tests expect these indices back.
        m_DynamicBounds = {AABB(Vector3f(-7, 2, 0), Vector3f(0.5f, 0.5f, 0.5f)),
                           AABB(Vector3f(7, 2, 0), Vector3f(0.5f, 0.5f, 0.5f))};
        m_StaticNodes.resize(m_StaticBounds.size());
        m_DynamicNodes.resize(m_DynamicBounds.size());
        // Culling only compares renderer pointers with null.
        for (Orvex::SceneNode& node : m_StaticNodes)
            node.renderer = reinterpret_cast<BaseRenderer*>(&node);
        for (Orvex::SceneNode& node : m_DynamicNodes)
            node.renderer = reinterpret_cast<BaseRenderer*>(&node);
        // Zero means closed, so the door is shut until SetDoorOpen is called.
        std::memset(m_Gates, 0, sizeof(m_Gates));
    }
    ~TwoRoomsCull() { m_Umbra.CleanupUmbraTomeData(m_Tome); }

    const Umbra::Tome* GetTome() const { return m_Tome; }
    // The baked world has a single door, at portal index 0.
    void SetDoorOpen(bool open) { m_Umbra.SetOcclusionPortalEnabled(m_Tome, m_Gates, 0, open); }

    struct Result
    {
        std::vector<int> statics;
        std::vector<int> dynamics;
        bool usedOcclusion;
    };
    // Performs one whole cull and returns plain copies, so nothing in the result points into the
    // temporary buffers freed at the end.
    Result Cull(const Vector3f& eye)
    {
        SceneCullingParameters p;
        // Fields that are not set below must read as zero, not as stack garbage.
        std::memset(static_cast<void*>(&p), 0, sizeof(p));
        // All bits set, so the layer mask rejects no object.
        p.cullingMask = ~0u;
        UmbraTestLookAlongX(eye, p);
        // Bounds and nodes are parallel arrays: an index in the output list refers to the same
        // position in both.
        p.renderers[kStaticRenderers] = {m_StaticBounds.data(), m_StaticNodes.data(), (UInt32)m_StaticNodes.size()};
        p.renderers[kDynamicRenderers] = {m_DynamicBounds.data(), m_DynamicNodes.data(),
                                          (UInt32)m_DynamicNodes.size()};
        p.occlusionTome = const_cast<Umbra::Tome*>(m_Tome);
        p.gateStates = m_Gates;
        CullingOutput output;
        std::memset(&output, 0, sizeof(output));
        // Needs p.renderers to be filled in, and must precede the visibility, which is handed the
        // static index buffer created here.
        CreateCullingOutput(p.renderers, output);
        output.visibility = m_Umbra.AllocateVisibility(m_Tome, output.visible[kStaticRenderers].indices, kMemTempAlloc);
        // This is a request. The cull turns it off when the occlusion query fails, which is how
        // usedOcclusion can come back false.
        output.useOcclusionCulling = true;
        p.cullingOutput = &output;
        JobFence occlusion, scene;
        CullScene(occlusion, scene, p, output);
        // Both fences must be passed before the lists are read or anything is freed, since the
        // jobs work on p and output, which live on this stack frame.
        SyncFence(scene);
        SyncFence(occlusion);
        Result result;
        const IndexList& statics = output.visible[kStaticRenderers];
        const IndexList& dynamics = output.visible[kDynamicRenderers];
        result.statics.assign(statics.indices, statics.indices + statics.size);
        result.dynamics.assign(dynamics.indices, dynamics.indices + dynamics.size);
        // Sorted because objects arrive in the order the query finds them; the tests care about
        // which ones are visible.
        std::sort(result.statics.begin(), result.statics.end());
        result.usedOcclusion = output.useOcclusionCulling;
        // Goes before the culling output, whose static index buffer it was given.
        m_Umbra.FreeVisibility(output.visibility, false, kMemTempAlloc);
        DestroyCullingOutput(output);
        return result;
    }

  private:
    IUmbra& m_Umbra;
    // Must stay declared before m_Tome: members are initialised in declaration order, and the load
    // reads this block.
    std::vector<uint8_t> m_Block;
    const Umbra::Tome* m_Tome;
    std::vector<AABB> m_StaticBounds, m_DynamicBounds;
    std::vector<Orvex::SceneNode> m_StaticNodes, m_DynamicNodes;
    // One byte per gate, 1 for open. The buffer is passed to both the portal setter and the cull,
    // so a change takes effect at the next cull.
    UInt8 m_Gates[4];
};

class UmbraTwoRoomsTest : public ::testing::TestWithParam<int>
{
};

TEST_P(UmbraTwoRoomsTest, AnOpenDoorShowsTheOtherRoomAndAClosedOneHidesIt)
{
    // Declared first so that it is destroyed last, after the tome is released and the module is
    // withdrawn.
    UmbraTestJobQueue queue(GetParam()); // 3 workers: six query slices merged; none: one
    ScopedUmbra module;
    TwoRoomsCull cull(module.umbra, OcclusionTomeBaker::TwoRooms());
    ASSERT_NE(nullptr, cull.GetTome());
    // Inside the left room, looking along +x towards the door.
    const Vector3f eye(-9.0f, 0.0f, 0.0f);

    cull.SetDoorOpen(true);
    TwoRoomsCull::Result open = cull.Cull(eye);
    EXPECT_TRUE(open.usedOcclusion);
    EXPECT_EQ((std::vector<int>{0, 1}), open.statics);
    EXPECT_EQ((std::vector<int>{0, 1}), open.dynamics);

    cull.SetDoorOpen(false);
    TwoRoomsCull::Result closed = cull.Cull(eye);
    EXPECT_TRUE(closed.usedOcclusion);
    EXPECT_EQ((std::vector<int>{0}), closed.statics);
    EXPECT_EQ((std::vector<int>{0}), closed.dynamics);

    // Outside every room the query fails: the planes alone cull, occlusion is off for the cull.
    TwoRoomsCull::Result outside = cull.Cull(Vector3f(-30.0f, 0.0f, 0.0f));
    EXPECT_FALSE(outside.usedOcclusion);
    // The door is still closed here, yet the far room is listed, because gates count only when
    // occlusion is in use.
    EXPECT_EQ((std::vector<int>{0, 1}), outside.statics);
    EXPECT_EQ((std::vector<int>{0, 1}), outside.dynamics);
    EXPECT_TRUE(s_UmbraWarnings.empty());
}
INSTANTIATE_TEST_SUITE_P(Workers, UmbraTwoRoomsTest, ::testing::Values(0, 3));

TEST(UmbraModuleTest, LightsBehindAClosedDoorAreDroppedAndTheShadowedOnesComeFirst)
{
    ScopedUmbra module;
    const std::vector<uint8_t> block = OcclusionTomeBaker::TwoRooms().Bake();
    const Umbra::Tome* tome = module.umbra.LoadUmbraTome(block.data(), block.size());
    UInt8 gates[4] = {0, 0, 0, 0}; // the door closed
    // Room for the two occlusion objects of the baked world; the visibility gets this as its
    // object list.
    int list0[2];
    SceneCullingParameters p;
    std::memset(static_cast<void*>(&p), 0, sizeof(p));
    UmbraTestLookAlongX(Vector3f(-9.0f, 0.0f, 0.0f), p);
    p.occlusionTome = const_cast<Umbra::Tome*>(tome);
    p.gateStates = gates;
    CullingOutput output;
    std::memset(&output, 0, sizeof(output));
    output.visibility = module.umbra.AllocateVisibility(tome, list0, kMemTempAlloc);
    // The query returns zero on success, hence the negation. It has to run before the light cull,
    // which relies on the visibility it fills.
    output.useOcclusionCulling = !module.umbra.QueryPortalVisibility(output.visibility, p, 0, 0, 1);
    ASSERT_TRUE(output.useOcclusionCulling);
    p.cullingOutput = &output;
    // Candidates: a shadowless light in room A, one behind the door, a shadowed one in room A.
    const Vector4f spheres[3] = {Vector4f(-5, 0, 0, 1), Vector4f(7, 0, 0, 1), Vector4f(-3, 0, 0, 1)};
    // Parallel to spheres; a nonzero entry marks a light that casts shadows.
    const UInt8 shadows[3] = {0, 1, 1};
    // Holds indices into spheres. The job edits both the list and the count in place.
    int visible[3] = {0, 1, 2};
    int count = 3;
    UmbraLocalLightJobData job = {&p, spheres, shadows, visible, &count};
    BlockRange range = {0, 3, 1};
    // Light 1 is behind the door and goes, although it casts shadows. Of the remaining two, light
    // 2 is shadowed and moves ahead of light 0, so {0, 1, 2} becomes {2, 0}.
    module.umbra.OcclusionCullLocalLights(&job, range);
    ASSERT_EQ(2, count);
    EXPECT_EQ(2, visible[0]);
    EXPECT_EQ(0, visible[1]);
    // Occlusion off for the cull: nothing is filtered.
    output.useOcclusionCulling = false;
    // A fresh list and count, since the first run has reordered and shortened the others.
    int all[3] = {0, 1, 2};
    count = 3;
    job.visible = all;
    module.umbra.OcclusionCullLocalLights(&job, range);
    EXPECT_EQ(3, count);
    module.umbra.FreeVisibility(output.visibility, false, kMemTempAlloc);
    module.umbra.CleanupUmbraTomeData(tome);
}

TEST(UmbraModuleTest, ShadowCasterCullsKeepEveryCasterOfTheirRange)
{
    ScopedUmbra module;
    const std::vector<uint8_t> block = OcclusionTomeBaker::TwoRooms().Bake();
    const Umbra::Tome* tome = module.umbra.LoadUmbraTome(block.data(), block.size());
    SceneCullingParameters p;
    std::memset(static_cast<void*>(&p), 0, sizeof(p));
    UmbraTestLookAlongX(Vector3f(-9.0f, 0.0f, 0.0f), p);
    p.occlusionTome = const_cast<Umbra::Tome*>(tome);
    int list0[2];
    Umbra::Visibility* visibility = module.umbra.AllocateVisibility(tome, list0, kMemTempAlloc);
    Umbra::ShadowCuller* culler = module.umbra.CreateShadowCuller();
    ASSERT_NE(nullptr, culler);
    // Zero means success. The culler is built from the visibility, so that has to exist first.
    EXPECT_EQ(0, module.umbra.BuildMaskShadowCuller(culler, visibility, p, Vector3f(0, -1, 0), nullptr, 0));
    EXPECT_TRUE(culler->isBuilt());
    // Our layer keeps every caster: the range of a dynamic list, and the slice of the static one.
    const std::vector<AABB> bounds(6, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    // The node pointer is null: this cull gets by with bounds alone.
    RendererCullData dynamics = {bounds.data(), nullptr, 6};
    // The -1 marks slots that the cull has not written.
    int output[6] = {-1, -1, -1, -1, -1, -1};
    UmbraShadowCasterJobData job = {&p, 1, &dynamics, culler, output};
    // The range starts at 4 and covers 2 entries. Their indices land in slots 4 and 5, not at the
    // front, and the return value is the number kept, so jobs with separate ranges can share one
    // output array.
    EXPECT_EQ(2, module.umbra.CullShadowCastersWithUmbraThreaded(&job, BlockRange{4, 2, 2}, 1));
    EXPECT_EQ(4, output[4]);
    EXPECT_EQ(5, output[5]);
    EXPECT_EQ(-1, output[0]); // outside the range: untouched
    RendererCullData statics = {bounds.data(), nullptr, 2};
    // List 0 is the static list, list 1 the dynamic one; the job's index and its data must change
    // together.
    job.listIndex = 0;
    job.renderers = &statics;
    // Starts at 1 with one entry, so slot 1 changes from -1 to 1.
    EXPECT_EQ(1, module.umbra.CullShadowCastersWithUmbraThreaded(&job, BlockRange{1, 1, 2}, 1));
    EXPECT_EQ(1, output[1]);
    // Released in reverse order of creation: culler, visibility, tome.
    module.umbra.DeleteShadowCuller(culler);
    module.umbra.FreeVisibility(visibility, false, kMemTempAlloc);
    module.umbra.CleanupUmbraTomeData(tome);
}

TEST(UmbraModuleTest, OverlappingSlicesMergeIntoOneEntryEach)
{
    ScopedUmbra module;
    OcclusionTomeBaker baker = OcclusionTomeBaker::TwoRooms();
    const std::vector<uint8_t> block = baker.Bake();
    const Umbra::Tome* tome = module.umbra.LoadUmbraTome(block.data(), block.size());
    ASSERT_NE(nullptr, tome);
    int list0[2];
    // The first visibility writes to the caller's list. The other two get no buffer and use the
    // job allocator, which the matching free calls below must name as well.
    Umbra::Visibility* visibilities[3] = {module.umbra.AllocateVisibility(tome, list0, kMemTempAlloc),
                                          module.umbra.AllocateVisibility(tome, nullptr, kMemTempJobAlloc),
                                          module.umbra.AllocateVisibility(tome, nullptr, kMemTempJobAlloc)};
    const int found[3][2] = {{1, -1}, {1, 0}, {0, 1}}; // -1: no second entry
    for (int v = 0; v < 3; ++v)
    {
        Umbra::IndexList& objects = *visibilities[v]->getOutputObjects();
        for (int k = 0; k < 2 && found[v][k] >= 0; ++k)
            objects.pushBack(found[v][k]);
        // Gives clusters 0, 1 and 0, so the merge must reduce three entries to two.
        visibilities[v]->getOutputClusters()->pushBack(v % 2);
    }
    // Starts empty with room for two entries, the number of distinct objects.
    IndexList output = {list0, 0, 2};
    // Objects keep the order in which they are first met: slice 0 gives 1, slice 1 repeats 1 and
    // adds 0, slice 2 brings nothing new. The result is {1, 0}.
    module.umbra.RemoveDuplicatesFromMultipleIndexLists(output, tome, visibilities, 3);
    EXPECT_EQ(2, output.size);
    EXPECT_EQ(1, list0[0]);
    EXPECT_EQ(0, list0[1]);
    // The first visibility also ends up holding the merged objects and clusters, not just its own.
    EXPECT_EQ(2, visibilities[0]->getOutputObjects()->getSize());
    EXPECT_EQ(2, visibilities[0]->getOutputClusters()->getSize());
    module.umbra.FreeVisibility(visibilities[0], false, kMemTempAlloc);
    // These two pass true where the first passes false, in line with having been allocated without
    // a caller's list.
    module.umbra.FreeVisibility(visibilities[1], true, kMemTempJobAlloc);
    module.umbra.FreeVisibility(visibilities[2], true, kMemTempJobAlloc);
    module.umbra.CleanupUmbraTomeData(tome);
}

TEST(UmbraModuleTest, ForeignOrCorruptDataIsRefusedWithTheRebakeWarning)
{
    ScopedUmbra module;
    std::vector<uint8_t> foreign = OcclusionTomeBaker::TwoRooms().Bake();
    // Flips every bit of the first byte, so the start of the block no longer matches.
    foreign[0] ^= 0xFF;
    std::vector<uint8_t> truncated = OcclusionTomeBaker::TwoRooms().Bake();
    // Here the start is intact but the last four bytes are gone.
    truncated.resize(truncated.size() - 4);
    for (const std::vector<uint8_t>* block : {&foreign, &truncated})
    {
        // Cleared for each block, so the count of one below belongs to this load alone.
        s_UmbraWarnings.clear();
        EXPECT_EQ(nullptr, module.umbra.LoadUmbraTome(block->data(), block->size()));
        ASSERT_EQ(1u, s_UmbraWarnings.size());
        EXPECT_EQ("Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion culling data.",
                  s_UmbraWarnings[0]);
    }
    // Null data is refused whatever the size, and so is a size of zero with a valid pointer.
    EXPECT_EQ(nullptr, module.umbra.LoadUmbraTome(nullptr, 10));
    EXPECT_EQ(nullptr, module.umbra.LoadUmbraTome(foreign.data(), 0));
}

TEST(UmbraModuleTest, APortalIndexOutsideTheGatesIsAnError)
{
    ScopedUmbra module;
    const std::vector<uint8_t> block = OcclusionTomeBaker::TwoRooms().Bake();
    const Umbra::Tome* tome = module.umbra.LoadUmbraTome(block.data(), block.size());
    UInt8 gates[4] = {0, 0, 0, 0};
    module.umbra.SetOcclusionPortalEnabled(tome, gates, 0, true);
    EXPECT_EQ(1, gates[0]);
    // The buffer has four bytes but the tome has one gate, so index 1 is refused by the tome's
    // count, not the buffer's size.
    module.umbra.SetOcclusionPortalEnabled(tome, gates, 1, true);
    ASSERT_EQ(1u, s_UmbraWarnings.size());
    EXPECT_EQ("Invalid portal index", s_UmbraWarnings[0]);
    module.umbra.SetOcclusionPortalEnabled(tome, nullptr, 0, false); // no buffer: nothing
    module.umbra.CleanupUmbraTomeData(tome);
}

// The scene settings and the scene's occlusion order, with the module running as at engine start.
class SceneSettingsTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        // The module must be running before the scene is torn down and created again, so that the
        // new scene starts with it in place.
        InitializeModule_Umbra();
        Orvex::Scene::CleanupClass();
        Orvex::Scene::InitializeClass();
    }
    void TearDown() override
    {
        // The base class goes first, then the scene drops its occlusion data, and the module stops
        // last because that data came from it.
        RegisteredClassesTest::TearDown();
        GetScene().CleanupUmbra();
        CleanupModule_Umbra();
    }

    SceneSettings& NewSettings()
    {
        SceneSettings& settings = *static_cast<SceneSettings*>(ProduceNew(29));
        // Makes this object the current scene settings. The copy in the write and read test skips
        // this step, so it does not replace them.
        SetManagerPtrInContext(ManagerContext::kSceneSettings, &settings);
        return settings;
    }

    Renderer& NewRendererInScene(const char* name)
    {
        Orvex::GameObject& go = CreateGameObject(name, "Transform", "MeshRenderer", nullptr);
        Renderer& renderer = *go.QueryComponent<Renderer>();
        Renderer::UpdateAllRenderersInternal(); // a new renderer enters the scene at the next update
        EXPECT_TRUE(renderer.IsInScene());
        return renderer;
    }
};

TEST_F(SceneSettingsTest, EveryOcclusionObjectGetsItsNodeInDataOrder)
{
    Renderer& first = NewRendererInScene("First");
    Renderer& second = NewRendererInScene("Second");
    Renderer& unnamed = NewRendererInScene("Dynamic");
    // Objects: the second renderer, a missing reference, a user ID past the references, the
    // second renderer again, then the first.
    OcclusionTomeBaker baker = OcclusionTomeBaker::TwoRooms();
    // Copied by value, because the clear on the next line empties the vector it comes from.
    const OcclusionTomeBaker::Object object = baker.objects[0];
    baker.objects.clear();
    // A user ID is an index into the references below: 0 is the first renderer, 1 the second, 2
    // the empty reference, and 99 lies past the end.
    for (int userID : {1, 2, 99, 1, 0})
    {
        baker.objects.push_back(object);
        baker.objects.back().userID = userID;
    }
    baker.gates[0].userID = 3; // after the three references
    const std::vector<uint8_t> block = baker.Bake();
    dynamic_array<PPtr<Renderer>> references(kMemTempAlloc);
    references.push_back(PPtr<Renderer>(first.GetInstanceID()));
    references.push_back(PPtr<Renderer>(second.GetInstanceID()));
    references.push_back(PPtr<Renderer>());
    SceneSettings& settings = NewSettings();
    settings.SetUmbraTome(references, dynamic_array<PPtr<OcclusionPortal>>(kMemTempAlloc), block.data(),
                          (int)block.size());
    ASSERT_NE(nullptr, settings.GetUmbraTome());

    Orvex::Scene& scene = GetScene();
    scene.BeginCameraRender(); // the rebuild the settings asked for
    ASSERT_EQ(5, scene.GetStaticObjectCount());
    EXPECT_EQ(static_cast<const void*>(settings.GetUmbraTome()), static_cast<const void*>(scene.GetOcclusionTome()));
    // Objects without a usable renderer keep a null placeholder, so that node index and occlusion
    // object index stay equal. Object 3 names the second renderer again, but node 0 already has
    // it, so node 3 stays null.
    const BaseRenderer* expected[5] = {&second, nullptr, nullptr, nullptr, &first};
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_EQ(expected[k], scene.GetNode(k).renderer) << k;
        EXPECT_EQ(k, scene.GetNode(k).occlusionObjectIndex) << k;
    }
    EXPECT_EQ(0, second.GetSceneHandle());
    EXPECT_EQ(4, first.GetSceneHandle());
    // The renderer that no object refers to is counted as dynamic.
    EXPECT_EQ(1, scene.GetDynamicObjectCount());
    EXPECT_EQ(&unnamed, scene.GetNode(unnamed.GetSceneHandle()).renderer);
    // No portal references: no gate states.
    EXPECT_EQ(nullptr, scene.GetGateStates());

    // Dropping the data removes the placeholders; the renderers stay.
    settings.InvalidatePVSOnScene();
    // The five nodes drop to none, while the three real renderers remain in the scene, now without
    // occlusion data.
    EXPECT_EQ(0, scene.GetStaticObjectCount());
    EXPECT_EQ(3, scene.GetRendererCount());
}

TEST_F(SceneSettingsTest, PortalsBindToTheirGatesAndTheDataSurvivesAWriteAndRead)
{
    Orvex::GameObject& door = CreateGameObject("Door", "Transform", "OcclusionPortal", nullptr);
    OcclusionPortal& portal = *door.QueryComponent<OcclusionPortal>();
    // Closed before the scene binds it, so the gate's starting value can be checked.
    portal.SetIsOpen(false);
    const std::vector<uint8_t> block = OcclusionTomeBaker::TwoRooms().Bake();
    dynamic_array<PPtr<Renderer>> references(kMemTempAlloc);
    // The references are empty but still count, since gate user IDs continue after the renderer
    // references.
    references.resize_initialized(2);
    dynamic_array<PPtr<OcclusionPortal>> portals(kMemTempAlloc);
    portals.push_back(PPtr<OcclusionPortal>(portal.GetInstanceID()));
    SceneSettings& settings = NewSettings();
    settings.SetUmbraTome(references, portals, block.data(), (int)block.size());
    Orvex::Scene& scene = GetScene();
    scene.BeginCameraRender();
    ASSERT_NE(nullptr, scene.GetGateStates());
    EXPECT_EQ(0, portal.GetPortalIndex());
    EXPECT_EQ(0, scene.GetGateStates()[0]); // closed
    // A bound portal writes straight to its gate byte; no further BeginCameraRender is needed.
    portal.SetIsOpen(true);
    EXPECT_EQ(1, scene.GetGateStates()[0]);

    dynamic_array<UInt8, 16> stored(kMemTempAlloc);
    WriteObjectToVector(settings, &stored);
    SceneSettings& copy = *static_cast<SceneSettings*>(ProduceNew(29));
    ReadObjectFromVector(&copy, stored);
    ASSERT_NE(nullptr, copy.GetUmbraTome());
    // The sizes must agree before the bytes are compared, or the comparison could run past the
    // loaded tome.
    ASSERT_EQ(block.size(), GetUmbraModuleInstance().GetTomeSize(copy.GetUmbraTome()));
    EXPECT_EQ(0, std::memcmp(block.data(), copy.GetUmbraTome(), block.size()));
    EXPECT_EQ(1u, copy.GetPVSPortalsArray().size());
    EXPECT_TRUE(copy.ShouldWriteForBuild());
    // Empty data leaves the copy without any, whatever its references.
    copy.SetUmbraTome(references, portals, nullptr, 0);
    EXPECT_EQ(nullptr, copy.GetUmbraTome());
    EXPECT_FALSE(copy.ShouldWriteForBuild());
}
} // namespace
