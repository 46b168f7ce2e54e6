/*
 * Runs whole camera culls against a small scene and checks what comes out: visible nodes, culling
 * planes, layer distances, LOD data, terrain trees and occlusion through portals. Most tests place
 * quads along z before a camera looking down +z, bring the scene up to date with
 * UpdateAllRenderersInternal, then call Cull and read the results. Message handlers are plain
 * functions, so they share file-level variables that a test must fill before its cull. Handlers
 * and managers installed globally are taken out again before the objects they use go away.
 */
#include "Runtime/Camera/Camera.h"

#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/LOD/LODGroupManager.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Interfaces/ITerrainManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Interfaces/IUmbra.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Umbra/SceneSettings.h"
#include "Runtime/Umbra/UmbraModule.h"
#include "Tests/Common/ScopedJobQueue.h"
#include "Tests/PlatformDependent/Linux/Umbra/OcclusionTomeBaker.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"
#include "Tests/Runtime/Camera/StubRenderer.h"

#include <string>
#include <vector>

namespace
{
class CameraCullingTest : public CameraSceneGLTest
{
  protected:
    // The handler table is built once from every registration.
    static void SetHandlers(MessagePtr preCull, MessagePtr willRender)
    {
        Orvex::GameObject::RegisterMessageHandler(Camera::GetClassIDStatic(), kPreCull, preCull,
                                                  kMessageParameterNone);
        Orvex::GameObject::RegisterMessageHandler(MeshRenderer::GetClassIDStatic(), kOnWillRenderObject,
                                                  willRender, kMessageParameterNone);
        // Both registrations must come before this call, because the table is built from what is
        // registered at that moment. Tests call SetHandlers again with null pointers to take their
        // handlers out.
        Orvex::GameObject::InitializeMessageHandlers();
    }
};

// State shared between the test below and its handlers, which receive no user pointer of their
// own.
std::vector<std::string> s_CullingLog;
Camera* s_CullingCamera = nullptr;
MeshRenderer* s_CullingEnabledThere = nullptr;
bool s_CullingNestedValid = true;
// Starts at 0 rather than -1, so the later check for -1 also proves that the handler ran and
// stored a value.
int s_CullingEnabledHandle = 0;

void CameraCullingTestPreCull(void*, int, MessageData&)
{
    s_CullingLog.push_back("OnPreCull");
}

void CameraCullingTestWillRender(void* receiver, int, MessageData&)
{
    // The untyped pointer is cast to Component first and only then down to MeshRenderer, so the
    // compiler can apply any base class offset; a direct cast from void* would skip it.
    MeshRenderer* renderer = static_cast<MeshRenderer*>(static_cast<Orvex::Component*>(receiver));
    s_CullingLog.push_back("OnWillRenderObject " + std::to_string(renderer->GetInstanceID()));
    // The same camera again, from inside its cull.
    CullResults nested;
    // The outer cull of this camera is still running, so this one must be refused: it logs an
    // error and leaves nested invalid.
    s_CullingCamera->Cull(nested);
    s_CullingNestedValid = nested.isValid;
    // A renderer enabled here stays out of the scene; this one, disabled, leaves at the end.
    s_CullingEnabledThere->SetEnabled(true);
    // Asks for the update that would normally give the newly enabled renderer a scene handle.
    // During the cull it must stay at -1.
    Renderer::UpdateAllRenderersInternal();
    s_CullingEnabledHandle = s_CullingEnabledThere->GetSceneHandle();
    renderer->SetEnabled(false);
}

TEST_F(CameraCullingTest, WillRenderObjectReachesTheVisibleAfterPreCullUnderTheScenesLock)
{
    CaptureErrors();
    SetHandlers(CameraCullingTestPreCull, CameraCullingTestWillRender);
    // From z = -3 the camera looks towards +z, so the quads at z = 0 are in view and the one at z
    // = -10 is behind it.
    Camera& camera = NewCamera(Vector3f(0, 0, -3));
    MeshRenderer& seen = NewQuad(0.0f);
    MeshRenderer& behind = NewQuad(-10.0f);
    MeshRenderer& later = NewQuad(0.0f);
    later.SetEnabled(false);
    Renderer::UpdateAllRenderersInternal();
    ASSERT_NE(-1, seen.GetSceneHandle());
    ASSERT_NE(-1, behind.GetSceneHandle());
    ASSERT_EQ(-1, later.GetSceneHandle());
    // Both game objects handle the message.
    GetScene().GetNode(seen.GetSceneHandle()).needsWillRenderCallback = true;
    // The hidden quad is flagged as well, so its absence from the log shows that visibility, not a
    // missing flag, decides who is called.
    GetScene().GetNode(behind.GetSceneHandle()).needsWillRenderCallback = true;
    s_CullingLog.clear();
    s_CullingCamera = &camera;
    s_CullingEnabledThere = &later;

    // Read before the cull because the handler disables this renderer; the node is looked up
    // through this handle afterwards.
    const int seenHandle = seen.GetSceneHandle();
    CullResults results;
    camera.Cull(results);
    SetHandlers(nullptr, nullptr);

    EXPECT_EQ(
        (std::vector<std::string>{"OnPreCull", "OnWillRenderObject " + std::to_string(seen.GetInstanceID())}),
        s_CullingLog);
    // The single error comes from the nested cull; the outer one must add none.
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_EQ("Recursive culling with the same camera is not possible.", s_Errors[0]);
    EXPECT_FALSE(s_CullingNestedValid);
    EXPECT_EQ(-1, s_CullingEnabledHandle);
    EXPECT_TRUE(results.isValid);
    // The disabled renderer stays in this cull's results and waits for the end of the render.
    ASSERT_EQ(1u, results.nodes.size());
    EXPECT_EQ(static_cast<BaseRenderer*>(&seen), results.nodes[0].renderer);
    // Both seen and behind still count here, although seen is marked for removal. Ending the
    // render drops it, which leaves 1.
    EXPECT_EQ(2, GetScene().GetRendererCount());
    EXPECT_TRUE(GetScene().GetNode(seenHandle).pendingRemoval);
    GetScene().EndCameraRender();
    EXPECT_EQ(1, GetScene().GetRendererCount());
    // Once the lock is gone the enabled renderer joins at the next update.
    Renderer::UpdateAllRenderersInternal();
    EXPECT_NE(-1, later.GetSceneHandle());
}

std::vector<MeshRenderer*> s_CullingMoved;

void CameraCullingTestWillRenderMoves(void*, int, MessageData&)
{
    for (MeshRenderer* renderer : s_CullingMoved)
    {
        // An x of 0.25 marks a moved renderer, as the quads are otherwise expected at x = 0. The
        // value is exact in binary, so the test can compare it with ==.
        renderer->GetGameObject().QueryComponentTransform()->SetLocalPosition(Vector3f(0.25f, 0, 0));
        // The table SetHandlers built holds only its own two handlers: the renderer's transform
        // message is raised by hand.
        renderer->m_TransformDirty = true;
    }
}

// Enough visible renderers for the transform copy to go out in slices. A will-render handler
// moves every hundredth one after the scene refreshed them all, so their slices leave them to
// the main thread.
TEST_F(CameraCullingTest, EveryVisibleNodeCarriesItsRenderersTransformAfterTheHandlersWithWorkers)
{
    ScopedJobQueue queue(3);
    SetHandlers(nullptr, CameraCullingTestWillRenderMoves);
    Camera& camera = NewCamera(Vector3f(0, 0, -3));
    std::vector<MeshRenderer*> renderers;
    for (int i = 0; i < 1200; ++i)
        renderers.push_back(&NewQuad(0.0f));
    Renderer::UpdateAllRenderersInternal();
    // Only the first renderer asks for the callback, so the handler runs for one node and moves
    // the whole list in that one call.
    GetScene().GetNode(renderers[0]->GetSceneHandle()).needsWillRenderCallback = true;
    s_CullingMoved.clear();
    // Picks indices 50, 150 and so on up to 1150, which makes 12 of the 1200 renderers.
    for (size_t i = 50; i < renderers.size(); i += 100)
        s_CullingMoved.push_back(renderers[i]);
    CullResults results;
    camera.Cull(results);
    SetHandlers(nullptr, nullptr);
    ASSERT_EQ(renderers.size(), results.nodes.size());
    size_t moved = 0;
    for (const VisibleNode& node : results.nodes)
    {
        moved += node.worldMatrix.GetPosition().x == 0.25f ? 1 : 0;
        const Transform* transform =
            static_cast<MeshRenderer*>(node.renderer)->GetGameObject().QueryComponentTransform();
        // Holds for moved and unmoved nodes alike: the copied matrix must agree with the transform
        // as the handler left it, and no renderer may still be dirty.
        ASSERT_EQ(transform->GetPosition(), node.worldMatrix.GetPosition());
        ASSERT_FALSE(node.renderer->IsTransformInfoDirty());
    }
    EXPECT_EQ(s_CullingMoved.size(), moved);
    GetScene().EndCameraRender();
}

TEST_F(CameraCullingTest, PlanesAndLayerDistancesFromTheTransformOrTheClipMatrix)
{
    Camera& camera = NewCamera(Vector3f(1, 2, 3));
    camera.SetNear(0.5f);
    camera.SetFar(100.0f);
    float distances[Camera::kLayerCount] = {};
    distances[2] = 40.0f;
    camera.SetLayerCullDistances(distances);
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 0.33f));
    CullResults results;
    CullingParameters& p = results.sceneCullParameters;
    camera.CalculateCullingParameters(p);
    // Looking down +z from z = 3: near z >= 3.5, far z <= 103 exactly.
    EXPECT_EQ(Vector3f(0, 0, 1), p.cullingPlanes[4].normal);
    // A point is inside when dot(normal, point) + distance is not negative. The near plane gives z
    // - 3.5 >= 0 from 3 + 0.5, and the far plane gives 103 - z >= 0 from 3 + 100.
    EXPECT_EQ(-3.5f, p.cullingPlanes[4].distance);
    EXPECT_EQ(Vector3f(0, 0, -1), p.cullingPlanes[5].normal);
    EXPECT_EQ(103.0f, p.cullingPlanes[5].distance);
    EXPECT_EQ(kLayerCullPlanar, p.layerCullMode);
    EXPECT_EQ(103.0f, p.layerCullDistances[1]); // 0: the far clip plane
    // In planar mode the distance is taken along the view axis from the world origin, so the
    // camera's z is added: 3 + 40 = 43.
    EXPECT_EQ(43.0f, p.layerCullDistances[2]);
    EXPECT_EQ(21, p.cameraPixelHeight); // 0.33 of 64, truncated
    EXPECT_EQ(6, p.cullingPlaneCount);
    EXPECT_EQ(Vector3f(1, 2, 3), p.position);

    camera.SetLayerCullSpherical(true);
    camera.CalculateCullingParameters(p);
    EXPECT_EQ(kLayerCullSpherical, p.layerCullMode);
    // In spherical mode the distances stay as they were set, with neither the camera's position
    // nor the far plane worked in, so a layer without one keeps 0.
    EXPECT_EQ(0.0f, p.layerCullDistances[1]);
    EXPECT_EQ(40.0f, p.layerCullDistances[2]);

    // A view set from outside: every plane from the clip matrix, base from its far plane.
    Matrix4x4f view;
    // This view only negates z and has no translation, so it disagrees with the transform at (1,
    // 2, 3); planes taken from the transform would show up as wrong distances.
    view.SetIdentity();
    view.Get(2, 2) = -1.0f;
    camera.SetWorldToCameraMatrix(view);
    Plane planes[6];
    float base = 0.0f;
    camera.CalculateFrustumPlanes(planes, camera.GetWorldToClipMatrix(), 100.0f, base, false);
    Plane expected[6];
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), expected);
    EXPECT_EQ(expected[4].distance, planes[4].distance);
    // The base is the far plane's distance less the far clip distance. With the transform's planes
    // that would be 103 - 100 = 3, which matches 40 becoming 43 above.
    EXPECT_FLOAT_EQ(expected[5].distance - 100.0f, base);
}

// The terrain module as culling sees it: the masks it is asked to cull for, and one tree.
class CameraCullingTestTerrain : public ITerrainManager
{
  public:
    void* Heightmap_GetPxHeightField(Heightmap&) override { return nullptr; }
    Vector3f Heightmap_GetSize(Heightmap&) override { return Vector3f(); }
    bool GetInterpolatedHeight(const Object*, const Vector3f&, const Vector3f&, float&) override
    {
        return false;
    }
    void CullAllTerrains(int cullingMask) override { masks.push_back(cullingMask); }
    void ClearLightmapsOnAllTerrains() override {}
    void AddTerrain(Terrain*) override {}
    void RemoveTerrain(Terrain*) override {}
    Terrain* GetActiveTerrain() const override { return nullptr; }
    const TerrainList& GetActiveTerrains() const override
    {
        return *reinterpret_cast<const TerrainList*>(this);
    }
    void UnloadTerrainsFromGfxDevice() override {}
    void ReloadTerrainsToGfxDevice() override {}
    Orvex::Material* TryGetSplatBaseMaterial(Terrain*) override { return nullptr; }
    Glintwork::FastPropertyName GetSplatBaseMaterialTextureName() const override
    {
        return Glintwork::FastPropertyName();
    }
    AABB GetWorldAABB(Terrain*) override { return AABB::zero; }
    Mesh* GetEnlightenProxyMesh(Terrain*) override { return nullptr; }
    void CollectTreeRenderers(dynamic_array<Orvex::SceneNode, 16>& nodes,
                              dynamic_array<AABB, 16>& bounds) override
    {
        // Nodes and bounds are filled in step, one box for each node. The box around z = 5 lies
        // ahead of the test's camera at z = -3, so the tree is expected to be visible.
        Orvex::SceneNode node = {&tree, 0, -1, 0, 0, 0, false, false, false};
        nodes.push_back(node);
        bounds.push_back(AABB(Vector3f(0, 0, 5), Vector3f(1, 1, 1)));
    }
    // Keeps only the number of slots offered and writes no manager into them; the test compares it
    // with the size of the LOD group ID pool.
    void CollectLODGroupManagers(const LODGroupManager**, int count) override { managerSlots = count; }
    Orvex::GameObject* CreateTerrainGameObject(TerrainData*) override { return nullptr; }
    void ReconnectTerrainData() override {}

    std::vector<int> masks;
    int managerSlots = 0;
    // The collected node holds this member's address, so the terrain object must outlive any
    // results that list the tree.
    StubRenderer tree; // a tree renderer of the terrain's
};

TEST_F(CameraCullingTest, TerrainsTreesAndLODSlotsOfOneCull)
{
    CameraCullingTestTerrain terrain;
    SetITerrainManager(&terrain);
    Camera& camera = NewCamera(Vector3f(0, 0, -3));
    // A renderer of a group without a record: LOD group index 0, level 1.
    MeshRenderer& grouped = NewQuad(0.0f);
    Renderer::UpdateAllRenderersInternal();
    // The mask has one bit for each level, so 2 is 1 << 1. Record 0 answers 0xFF, and 2 & 0xFF is
    // not zero, so the quad stays visible.
    GetScene().GetNode(grouped.GetSceneHandle()).lodLevelMask = 2;

    CullResults results;
    camera.Cull(results);
    // A mask of -1 has every bit set: the new camera sees all layers, and the terrains are asked
    // once.
    EXPECT_EQ(std::vector<int>{-1}, terrain.masks);
    EXPECT_EQ(LODGroupManager::GetIDPoolSize(), terrain.managerSlots);
    // Record 0 shows every level, unfaded.
    ASSERT_GE(results.lodDataArrays.size(), 1u);
    ASSERT_EQ(1, results.lodDataArrays[0].count);
    EXPECT_EQ(0xFF, results.lodDataArrays[0].lodMasks[0]);
    EXPECT_EQ(0.0f, results.lodDataArrays[0].lodFades[0]);
    // The parameters point into the array owned by the same results object, so the pointer is good
    // only while that array lives and is not reallocated.
    EXPECT_EQ(results.lodDataArrays.data(), results.sceneCullParameters.lodData);
    // The dynamic renderer first, then the tree of list 4.
    ASSERT_EQ(2u, results.nodes.size());
    EXPECT_EQ(static_cast<BaseRenderer*>(&grouped), results.nodes[0].renderer);
    EXPECT_EQ(&terrain.tree, results.nodes[1].renderer);
    EXPECT_EQ(1, results.sceneCullingOutput.visible[kTreeRenderers].size);

    // A camera that sees no layer does not ask the terrains to cull.
    camera.SetCullingMask(0);
    CullResults none;
    camera.Cull(none);
    // Still 1 from the first cull. The second cull is valid but empty, unlike a refused one, which
    // is not valid.
    EXPECT_EQ(1u, terrain.masks.size());
    EXPECT_TRUE(none.isValid);
    EXPECT_TRUE(none.nodes.empty());
    // The terrain is a local object, so the global pointer has to be cleared before it goes out of
    // scope.
    SetITerrainManager(nullptr);
}

TEST_F(CameraCullingTest, ADisabledCameraCullsOnlyStandAlone)
{
    Camera& camera = NewCamera(Vector3f(0, 0, -3));
    NewQuad(0.0f);
    Renderer::UpdateAllRenderersInternal();
    camera.SetEnabled(false);
    CullResults frame;
    // The quad is in view, so the empty result comes from the camera being disabled; the
    // stand-alone cull below finds that same quad.
    camera.Cull(frame);
    EXPECT_FALSE(frame.isValid);
    EXPECT_TRUE(frame.nodes.empty());
    CullResults standalone;
    camera.StandaloneCull(nullptr, std::string(), standalone);
    EXPECT_TRUE(standalone.isValid);
    EXPECT_EQ(1u, standalone.nodes.size());
}
TEST_F(CameraCullingTest, ACameraCullsWithTheScenesOcclusionDataThroughItsPortals)
{
    InitializeModule_Umbra();
    // Room A holds the camera (z -10..0), room B lies beyond a door at z = 0.
    OcclusionTomeBaker baker;
    // The two boxes share the plane z = 0. The gate below straddles it from z = -0.1 to 0.1 and is
    // the opening between the rooms.
    baker.clusters = {{{-5, -5, -10}, {5, 5, 0}}, {{-5, -5, 0}, {5, 5, 10}}};
    baker.gates = {{0, 1, 2, {{-1, -1, -0.1f}, {1, 1, 0.1f}}}};
    // Object 0 lies at z = -1 in room A and object 1 at z = 5 in room B, matching the two quads
    // created below.
    baker.objects = {{0, {{-0.5f, -0.5f, -1}, {0.5f, 0.5f, -1}}, {0}}, {1, {{-0.5f, -0.5f, 5}, {0.5f, 0.5f, 5}}, {1}}};
    const std::vector<uint8_t> block = baker.Bake();
    Camera& camera = NewCamera(Vector3f(0, 0, -3));
    MeshRenderer& near = NewQuad(-1.0f);
    MeshRenderer& beyond = NewQuad(5.0f);
    Orvex::GameObject& door = CreateGameObject("Door", "Transform", "OcclusionPortal", nullptr);
    OcclusionPortal& portal = *door.QueryComponent<OcclusionPortal>();
    Renderer::UpdateAllRenderersInternal();
    SceneSettings& settings = *static_cast<SceneSettings*>(
        Object::Produce(SceneSettings::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    SetManagerPtrInContext(ManagerContext::kSceneSettings, &settings);
    dynamic_array<PPtr<Renderer>> renderers(kMemTempAlloc);
    // The order must follow the baked objects: near is object 0 and beyond is object 1. Swapped,
    // each quad would be culled with the other's data.
    renderers.push_back(PPtr<Renderer>(near.GetInstanceID()));
    renderers.push_back(PPtr<Renderer>(beyond.GetInstanceID()));
    dynamic_array<PPtr<OcclusionPortal>> portals(kMemTempAlloc);
    portals.push_back(PPtr<OcclusionPortal>(portal.GetInstanceID()));
    settings.SetUmbraTome(renderers, portals, block.data(), (int)block.size());
    Orvex::Scene& scene = GetScene();
    scene.BeginCameraRender();
    // Both quads must have become static objects of the scene; otherwise the culls below would not
    // test the baked data.
    ASSERT_EQ(2, scene.GetStaticObjectCount());

    // Copies the renderer pointers out before the results are destroyed, and ends the render so
    // that each call leaves the scene ready for the next cull.
    const auto culled = [&camera]() {
        CullResults results;
        camera.Cull(results);
        std::vector<BaseRenderer*> found;
        for (const VisibleNode& node : results.nodes)
            found.push_back(node.renderer);
        GetScene().EndCameraRender();
        return found;
    };
    EXPECT_EQ((std::vector<BaseRenderer*>{&near, &beyond}), culled());
    // Closing the portal blocks the only gate between the rooms, so beyond disappears although it
    // is still inside the frustum.
    portal.SetIsOpen(false);
    EXPECT_EQ((std::vector<BaseRenderer*>{&near}), culled());
    // A camera that does not ask for occlusion culling sees through the door.
    camera.SetOcclusionCulling(false);
    EXPECT_EQ((std::vector<BaseRenderer*>{&near, &beyond}), culled());

    // The settings are withdrawn from the manager slot before being destroyed, so the slot never
    // holds a dangling pointer.
    SetManagerPtrInContext(ManagerContext::kSceneSettings, nullptr);
    DestroySingleObject(&settings);
    // Destroying the settings must also take their occlusion data out of the scene; this is
    // checked before the module is shut down.
    EXPECT_EQ(nullptr, scene.GetOcclusionTome());
    CleanupModule_Umbra();
}
} // namespace
