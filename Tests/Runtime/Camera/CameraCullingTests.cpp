#include "Runtime/Camera/Camera.h"

#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"

#include <string>
#include <vector>

namespace
{
class CameraCullingTest : public CameraSceneGLTest
{
  protected:
    // A unit square at depth z, in the scene.
    static MeshRenderer& NewQuad(float z)
    {
        Mesh& mesh = Produce<Mesh>();
        const Vector3f positions[4] = {Vector3f(-0.5f, -0.5f, z), Vector3f(-0.5f, 0.5f, z),
                                       Vector3f(0.5f, 0.5f, z), Vector3f(0.5f, -0.5f, z)};
        mesh.SetVertices(positions, 4);
        const UInt32 indices[6] = {0, 1, 2, 0, 2, 3};
        mesh.SetIndices(indices, 6, 0, kPrimitiveTriangles);
        mesh.AwakeFromLoad(kAwakeFromLoadDefault);
        Orvex::GameObject& go = CreateGameObject("Quad", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        static_cast<MeshFilter&>(go.GetComponentAtIndex(1)).SetSharedMesh(PPtr<Mesh>(&mesh));
        return static_cast<MeshRenderer&>(go.GetComponentAtIndex(2));
    }
    // The handler table is built once from every registration.
    static void SetHandlers(MessagePtr preCull, MessagePtr willRender)
    {
        Orvex::GameObject::RegisterMessageHandler(Camera::GetClassIDStatic(), kPreCull, preCull,
                                                  kMessageParameterNone);
        Orvex::GameObject::RegisterMessageHandler(MeshRenderer::GetClassIDStatic(), kOnWillRenderObject,
                                                  willRender, kMessageParameterNone);
        Orvex::GameObject::InitializeMessageHandlers();
    }
};

std::vector<std::string> s_CullingLog;
Camera* s_CullingCamera = nullptr;
MeshRenderer* s_CullingEnabledThere = nullptr;
bool s_CullingNestedValid = true;
int s_CullingEnabledHandle = 0;

void CameraCullingTestPreCull(void*, int, MessageData&)
{
    s_CullingLog.push_back("OnPreCull");
}

void CameraCullingTestWillRender(void* receiver, int, MessageData&)
{
    MeshRenderer* renderer = static_cast<MeshRenderer*>(static_cast<Orvex::Component*>(receiver));
    s_CullingLog.push_back("OnWillRenderObject " + std::to_string(renderer->GetInstanceID()));
    // The same camera again, from inside its cull.
    CullResults nested;
    s_CullingCamera->Cull(nested);
    s_CullingNestedValid = nested.isValid;
    // A renderer enabled here stays out of the scene; this one, disabled, leaves at the end.
    s_CullingEnabledThere->SetEnabled(true);
    Renderer::UpdateAllRenderersInternal();
    s_CullingEnabledHandle = s_CullingEnabledThere->GetSceneHandle();
    renderer->SetEnabled(false);
}

TEST_F(CameraCullingTest, WillRenderObjectReachesTheVisibleAfterPreCullUnderTheScenesLock)
{
    CaptureErrors();
    SetHandlers(CameraCullingTestPreCull, CameraCullingTestWillRender);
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
    GetScene().GetNode(behind.GetSceneHandle()).needsWillRenderCallback = true;
    s_CullingLog.clear();
    s_CullingCamera = &camera;
    s_CullingEnabledThere = &later;

    const int seenHandle = seen.GetSceneHandle();
    CullResults results;
    camera.Cull(results);
    SetHandlers(nullptr, nullptr);

    EXPECT_EQ(
        (std::vector<std::string>{"OnPreCull", "OnWillRenderObject " + std::to_string(seen.GetInstanceID())}),
        s_CullingLog);
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_EQ("Recursive culling with the same camera is not possible.", s_Errors[0]);
    EXPECT_FALSE(s_CullingNestedValid);
    EXPECT_EQ(-1, s_CullingEnabledHandle);
    EXPECT_TRUE(results.isValid);
    // The disabled renderer stays in this cull's results and waits for the end of the render.
    ASSERT_EQ(1u, results.nodes.size());
    EXPECT_EQ(static_cast<BaseRenderer*>(&seen), results.nodes[0].renderer);
    EXPECT_EQ(2, GetScene().GetRendererCount());
    EXPECT_TRUE(GetScene().GetNode(seenHandle).pendingRemoval);
    GetScene().EndCameraRender();
    EXPECT_EQ(1, GetScene().GetRendererCount());
    // Once the lock is gone the enabled renderer joins at the next update.
    Renderer::UpdateAllRenderersInternal();
    EXPECT_NE(-1, later.GetSceneHandle());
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
    EXPECT_EQ(-3.5f, p.cullingPlanes[4].distance);
    EXPECT_EQ(Vector3f(0, 0, -1), p.cullingPlanes[5].normal);
    EXPECT_EQ(103.0f, p.cullingPlanes[5].distance);
    EXPECT_EQ(kLayerCullPlanar, p.layerCullMode);
    EXPECT_EQ(103.0f, p.layerCullDistances[1]); // 0: the far clip plane
    EXPECT_EQ(43.0f, p.layerCullDistances[2]);
    EXPECT_EQ(21, p.cameraPixelHeight); // 0.33 of 64, truncated
    EXPECT_EQ(6, p.cullingPlaneCount);
    EXPECT_EQ(Vector3f(1, 2, 3), p.position);

    camera.SetLayerCullSpherical(true);
    camera.CalculateCullingParameters(p);
    EXPECT_EQ(kLayerCullSpherical, p.layerCullMode);
    EXPECT_EQ(0.0f, p.layerCullDistances[1]);
    EXPECT_EQ(40.0f, p.layerCullDistances[2]);

    // A view set from outside: every plane from the clip matrix, base from its far plane.
    Matrix4x4f view;
    view.SetIdentity();
    view.Get(2, 2) = -1.0f;
    camera.SetWorldToCameraMatrix(view);
    Plane planes[6];
    float base = 0.0f;
    camera.CalculateFrustumPlanes(planes, camera.GetWorldToClipMatrix(), 100.0f, base, false);
    Plane expected[6];
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), expected);
    EXPECT_EQ(expected[4].distance, planes[4].distance);
    EXPECT_FLOAT_EQ(expected[5].distance - 100.0f, base);
}
} // namespace
