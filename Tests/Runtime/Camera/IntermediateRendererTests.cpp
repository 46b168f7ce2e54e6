/*
 * Queues one-frame mesh and sprite renderers, on the scene or on one camera, and checks what the
 * culls, the clamping of values and the deletion of assets make of them. A submission with a null
 * camera goes to the scene's list, one with a camera to that camera's own list; a full cull draws
 * on both. The lists outlive a cull and are emptied by separate calls, so the tests clear what
 * they queued. That order matters, as some checks count the entries of the scene's list from zero.
 */
#include "Runtime/Camera/IntermediateRenderer.h"


#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/Camera/RenderManagerHooks.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/CameraCullingParameters.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"

#include <algorithm>
#include <vector>

namespace
{
class IntermediateRendererTest : public CameraSceneGLTest
{
  protected:
    // A unit square at depth z with two submeshes (both the same two triangles).
    static Mesh& NewSquareMesh(float z)
    {
        // With z = 0 the corners run from -0.5 to 0.5 around the origin, so the box centre of a
        // submitted square is simply the translation of its matrix.
        Mesh& mesh = Produce<Mesh>();
        const Vector3f positions[4] = {Vector3f(-0.5f, -0.5f, z), Vector3f(-0.5f, 0.5f, z),
                                       Vector3f(0.5f, 0.5f, z), Vector3f(0.5f, -0.5f, z)};
        mesh.SetVertices(positions, 4);
        mesh.SetSubMeshCount(2);
        const UInt32 indices[6] = {0, 1, 2, 0, 2, 3};
        mesh.SetIndices(indices, 6, 0, kPrimitiveTriangles);
        mesh.SetIndices(indices, 6, 1, kPrimitiveTriangles);
        mesh.AwakeFromLoad(kAwakeFromLoadDefault);
        return mesh;
    }
    // The one-frame renderers a camera's cull keeps.
    static std::vector<BaseRenderer*> CulledIntermediates(Camera& camera)
    {
        // The results die with this call, but the returned pointers belong to the scene's or the
        // camera's list and stay usable until that list is cleared.
        CullResults results;
        camera.Cull(results);
        std::vector<BaseRenderer*> found;
        // The scene may hold ordinary renderers as well, so nodes are filtered by type; their
        // order in the results is kept, and the tests compare it.
        for (const VisibleNode& node : results.nodes)
            if (node.renderer->GetRendererType() == kRendererIntermediate)
                found.push_back(node.renderer);
        GetScene().EndCameraRender();
        return found;
    }
};

TEST_F(IntermediateRendererTest, SceneRequestsReachEveryCameraAndCameraRequestsOnlyTheirs)
{
    // Both cameras have the square at z = 0 in front of them, at distances 3 and 5, so any
    // difference between their culls comes from the camera argument and not from the planes.
    Camera& a = NewCamera(Vector3f(0, 0, -3));
    Camera& b = NewCamera(Vector3f(0, 0, -5));
    Mesh& mesh = NewSquareMesh(0.0f);
    BaseRenderer* everyone = AddMeshIntermediateRenderer(Matrix4x4f::identity, &mesh, PPtr<Orvex::Material>(),
                                                         0, 0, false, 0, nullptr);
    BaseRenderer* onlyA =
        AddMeshIntermediateRenderer(Matrix4x4f::identity, &mesh, PPtr<Orvex::Material>(), 0, 0, false, 0, &a);
    // The comparison is ordered: the scene's renderer is expected ahead of the camera's own.
    EXPECT_EQ((std::vector<BaseRenderer*>{everyone, onlyA}), CulledIntermediates(a));
    EXPECT_EQ((std::vector<BaseRenderer*>{everyone}), CulledIntermediates(b));

    // The frame loop empties the scene's list; the camera's render its own.
    ASSERT_NE(nullptr, GetRenderManagerHooks().clearSceneIntermediateRenderers);
    // From here on the pointer in everyone must not be used, while onlyA is still queued on its
    // camera.
    GetRenderManagerHooks().clearSceneIntermediateRenderers();
    EXPECT_EQ(0, GetScene().GetIntermediateRenderers().GetRendererCount());
    EXPECT_EQ(1, a.GetIntermediateRenderers().GetRendererCount());
    // The argument is the number of entries to keep, so 0 empties the list. With both lists empty
    // the next cull finds nothing.
    a.GetIntermediateRenderers().Clear(0);
    EXPECT_TRUE(CulledIntermediates(a).empty());

    // A camera destroyed before its render gives its requests back.
    AddMeshIntermediateRenderer(Matrix4x4f::identity, &mesh, PPtr<Orvex::Material>(), 0, 0, false, 0, &b);
    // The request is still queued on b at this point. Its list is not cleared by hand, and b must
    // not be touched after this line.
    DestroyObjectHighLevel(&b.GetGameObject(), true);
}

// The cull of a camera's own one-frame renderers alone: all of them, in order, whatever the planes
// say, with their transform data; the scene's are left out.
TEST_F(IntermediateRendererTest, TheIntermediateOnlyCullKeepsEveryOneOfTheCamerasOwn)
{
    Camera& camera = NewCamera(Vector3f(0, 0, -3));
    Mesh& mesh = NewSquareMesh(0.0f);
    // Belongs to the scene: the full cull below must return it and the intermediate-only cull must
    // not.
    AddMeshIntermediateRenderer(Matrix4x4f::identity, &mesh, PPtr<Orvex::Material>(), 0, 0, false, 0, nullptr);
    Matrix4x4f behind;
    // The camera stands at z = -3, so a square moved to z = -10 lies 7 units behind it.
    behind.SetTranslate(Vector3f(0, 0, -10));
    Matrix4x4f inView;
    inView.SetTranslate(Vector3f(0.25f, 0, 0));
    BaseRenderer* hidden =
        AddMeshIntermediateRenderer(behind, &mesh, PPtr<Orvex::Material>(), 0, 0, false, 0, &camera);
    BaseRenderer* seen = AddMeshIntermediateRenderer(inView, &mesh, PPtr<Orvex::Material>(), 0, 0, false, 0, &camera);
    // The full cull drops the one behind the camera.
    const std::vector<BaseRenderer*> culled = CulledIntermediates(camera);
    // The two are the scene's renderer and the one in view.
    EXPECT_EQ(2u, culled.size());
    EXPECT_TRUE(std::find(culled.begin(), culled.end(), hidden) == culled.end());

    // The same two nodes must come out whether or not the cull is asked for lights.
    for (bool lights : {false, true})
    {
        SCOPED_TRACE(lights);
        CullResults results;
        // Fills results.sceneCullParameters, which the cull on the next line reads, so it has to
        // run first on each new set of results.
        camera.PrepareSceneCullingParameters(CameraCullingParameters(camera, lights ? kCullLights : 0),
                                             camera.CalculateRenderingPath(), results);
        CullIntermediateRenderersOnly(results.sceneCullParameters, results);
        // The per-object light work has to be finished before the results are read and, at the end
        // of the pass, destroyed.
        SyncFence(results.perObjectLightsFence);
        ASSERT_EQ(2u, results.nodes.size());
        // Submission order: the renderer behind the camera was added first and is kept here
        // although the full cull dropped it.
        EXPECT_EQ(hidden, results.nodes[0].renderer);
        EXPECT_EQ(seen, results.nodes[1].renderer);
        // Column 3 of the matrix holds the translation, so (2, 3) is the z of -10 and (0, 3) below
        // is the x of 0.25.
        EXPECT_EQ(-10.0f, results.nodes[0].worldMatrix.Get(2, 3));
        EXPECT_EQ(0.25f, results.nodes[1].worldMatrix.Get(0, 3));
        EXPECT_EQ(0.0f, results.nodes[1].lodFade);
    }
    GetScene().EndCameraRender();
    // Both lists hold entries from this test, so both are emptied.
    GetRenderManagerHooks().clearSceneIntermediateRenderers();
    camera.GetIntermediateRenderers().Clear(0);
}

TEST_F(IntermediateRendererTest, SubmissionsKeepTheirValuesInRange)
{
    Mesh& mesh = NewSquareMesh(0.0f);
    struct Case
    {
        int submesh, layer;
        int expectedSubmesh, expectedLayer;
    };
    // The mesh has submeshes 0 and 1, so 5 and -1 become 0 while 1 stays. Layers run from 0 to 31:
    // 40 becomes 0 rather than wrapping to 8, and -2 becomes 0 rather than 30.
    const Case cases[] = {{5, 3, 0, 3}, {-1, 31, 0, 31}, {1, 40, 1, 0}, {0, -2, 0, 0}};
    IntermediateRenderers& list = GetScene().GetIntermediateRenderers();
    for (const Case& c : cases)
    {
        MeshIntermediateRenderer* renderer =
            static_cast<MeshIntermediateRenderer*>(AddMeshIntermediateRenderer(
                Matrix4x4f::identity, &mesh, PPtr<Orvex::Material>(), c.layer, 1, true, c.submesh, nullptr));
        EXPECT_EQ(c.expectedSubmesh, renderer->GetSubsetIndex(0)) << c.submesh;
        EXPECT_EQ(c.expectedLayer, renderer->GetLayer()) << c.layer;
        // The shift is unsigned because layer 31 sets the top bit, which a signed 1 could not
        // hold.
        EXPECT_EQ(1u << c.expectedLayer, renderer->GetLayerMask());
        // A new renderer goes to the end of the list, and its scene node has to carry the
        // corrected layer too, not the submitted one.
        EXPECT_EQ(c.expectedLayer, list.GetSceneNodes()[list.GetRendererCount() - 1].layer);
        EXPECT_TRUE(renderer->AllowsBatching());
        EXPECT_TRUE(renderer->IsVisibleInScene());
    }

    // Without a mesh: zero bounds, no batching, nothing drawn.
    BaseRenderer* empty = AddMeshIntermediateRenderer(Matrix4x4f::identity, nullptr, PPtr<Orvex::Material>(),
                                                      0, 0, false, 3, nullptr);
    AABB bounds;
    empty->GetWorldAABB(bounds);
    EXPECT_EQ(Vector3f::zero, bounds.GetExtent());
    EXPECT_FALSE(empty->AllowsBatching());
    // With no mesh there is no submesh count to check against, so the 3 is kept as given.
    EXPECT_EQ(3, empty->GetSubsetIndex(0));

    // Clearing from 3 keeps the first three with their nodes and boxes.
    ASSERT_EQ(5, list.GetRendererCount());
    // The five are the four cases and the renderer without a mesh. The pointer is taken before
    // clearing to show that the kept entry is the same object afterwards.
    BaseRenderer* third = list.GetSceneNodes()[2].renderer;
    // Keeps indices 0 to 2 and drops the fourth case and the renderer without a mesh.
    list.Clear(3);
    EXPECT_EQ(3, list.GetRendererCount());
    EXPECT_EQ(third, list.GetSceneNodes()[2].renderer);
    list.Clear(0);
}

TEST_F(IntermediateRendererTest, ADeletedMeshLeavesItsRenderersQueuedButWithNothingToDraw)
{
    Mesh& mesh = NewSquareMesh(0.0f);
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(2.0f, 0.0f, 0.0f));
    MeshIntermediateRenderer* renderer = static_cast<MeshIntermediateRenderer*>(
        AddMeshIntermediateRenderer(moved, &mesh, PPtr<Orvex::Material>(), 0, 0, false, 0, nullptr));
    AABB before;
    renderer->GetWorldAABB(before);
    EXPECT_EQ(Vector3f(2.0f, 0.0f, 0.0f), before.GetCenter());
    // New bounds of the mesh leave the submitted ones alone.
    const Vector3f far[4] = {Vector3f(9, 9, 9), Vector3f(9, 10, 9), Vector3f(10, 10, 9), Vector3f(10, 9, 9)};
    // Had the box followed the mesh, its centre would now be (11.5, 9.5, 9) instead of (2, 0, 0).
    mesh.SetVertices(far, 4);
    AABB after;
    renderer->GetWorldAABB(after);
    EXPECT_EQ(before.GetCenter(), after.GetCenter());

    // The mesh reference is dead after this line. The renderer is not: it stays in the scene's
    // list, answers null for its mesh and stops batching.
    DestroyObjectHighLevel(&mesh, true);
    EXPECT_EQ(nullptr, renderer->GetMesh());
    EXPECT_FALSE(renderer->AllowsBatching());
    EXPECT_EQ(1, GetScene().GetIntermediateRenderers().GetRendererCount());
    GetScene().ClearIntermediateRenderers();
}
TEST_F(IntermediateRendererTest, ASpriteDrawsWithTheDefaultMaterialItsTextureAndNoShadows)
{
    // The sprite's texture names nothing here: its properties are the empty ones.
    Sprite sprite(kMemBaseObject, kObjectCreationNormal);
    // The expected box below implies 100 pixels to a unit, which makes this rectangle 2 units wide
    // and 1 high.
    sprite.m_Rect = RectT<float>(0.0f, 0.0f, 200.0f, 100.0f);
    sprite.m_Offset = Vector2f(-50.0f, 0.0f); // the pivot 50 pixels left of the centre
    sprite.GetWritableRenderData().texture = PPtr<Texture2D>(424242);
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(0.0f, 3.0f, 0.0f));
    Orvex::Material* fallback = SpriteRenderer::GetDefaultSpriteMaterial();
    // The default material may be missing, in which case the expected ID is 0; comparing IDs works
    // in both cases.
    const int fallbackID = fallback != nullptr ? fallback->GetInstanceID() : 0;

    // Neither no material nor one that names nothing is kept.
    for (int materialID : {0, 987654})
    {
        // Layer 40 is out of range and must come back as 0, as it does for meshes. The blue of 51
        // becomes 51 / 255 = 0.2.
        SpriteIntermediateRenderer& renderer = *static_cast<SpriteIntermediateRenderer*>(AddSpriteIntermediateRenderer(
            moved, &sprite, PPtr<Orvex::Material>(materialID), 40, ColorRGBA32(255, 0, 51, 255), nullptr));
        EXPECT_EQ(fallbackID, renderer.GetMaterial(0).GetInstanceID()) << materialID;
        EXPECT_EQ(0, renderer.m_CastShadows);
        EXPECT_EQ(0, renderer.m_ReceiveShadows);
        EXPECT_EQ(0, renderer.GetLayer());
        EXPECT_FALSE(renderer.AllowsBatching());
        EXPECT_EQ(ColorRGBAf(1.0f, 0.0f, 0.2f, 1.0f), renderer.GetColor());
        // The sprite's rectangle in units about its pivot, moved by the matrix.
        AABB bounds;
        renderer.GetWorldAABB(bounds);
        // The pivot lies 50 pixels left of the centre, so the centre sits 0.5 units right of it;
        // the matrix adds 3 in y. Half of 2 by 1 units gives the extents 1 and 0.5, and the flat
        // sprite still has 0.1 in depth.
        EXPECT_EQ(Vector3f(0.5f, 3.0f, 0.0f), bounds.GetCenter());
        EXPECT_EQ(Vector3f(1.0f, 0.5f, 0.1f), bounds.GetExtent());
        // The texture's properties are the renderer's own block.
        ASSERT_NE(nullptr, renderer.GetCustomProperties());
        Glintwork::FastPropertyName texelSize, mainTex;
        texelSize.Init("_MainTex_TexelSize");
        mainTex.Init("_MainTex");
        // The lookup returns a pointer to four floats inside the property block, hence the null
        // check before they are read.
        const float* size = renderer.GetCustomProperties()->FindVector(texelSize);
        ASSERT_NE(nullptr, size);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(0.0f, size[k]);
        // The expression is 1 when the property is missing, so expecting 0 means that _MainTex is
        // present even though the texture ID it holds is the empty one.
        EXPECT_EQ(0, renderer.GetCustomProperties()->GetPropertyIndex(mainTex) < 0 ? 1 : 0);
        EXPECT_EQ(TextureID(), renderer.GetCustomProperties()->FindTexture(mainTex));
    }

    // Without a sprite: a zero box and nothing to draw.
    SpriteIntermediateRenderer& empty = *static_cast<SpriteIntermediateRenderer*>(AddSpriteIntermediateRenderer(
        Matrix4x4f::identity, nullptr, PPtr<Orvex::Material>(), 0, ColorRGBA32(255, 255, 255, 255), nullptr));
    AABB bounds;
    empty.GetWorldAABB(bounds);
    EXPECT_EQ(Vector3f::zero, bounds.GetExtent());

    // The sprite going away leaves its renderers queued with nothing to draw.
    IntermediateRenderers& list = GetScene().GetIntermediateRenderers();
    // Two renderers from the loop and the one without a sprite.
    ASSERT_EQ(3, list.GetRendererCount());
    // The sprite is a local object, so its cleanup is run directly instead of through
    // DestroyObjectHighLevel.
    sprite.MainThreadCleanup();
    // Only the first two entries ever had a sprite to lose.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(nullptr, static_cast<SpriteIntermediateRenderer*>(list.GetSceneNodes()[i].renderer)->GetSprite());
    GetScene().ClearIntermediateRenderers();
}
} // namespace
