/*
 * Draws a strip of two arms on two bones through the OpenGL device and checks the skinning twice:
 * in pixels read back from the view, and in vertices read back from the GL buffer, which must
 * agree with what baking gives. SetUp builds the job queue, object manager and class tables the
 * helpers rely on, and TearDown unloads what the test made before taking those apart. The test
 * makes bones first, then the strip, then the renderer that joins them, so a turned bone shows in
 * both results.
 */
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/opengl/GLBuffer.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/JobQueue.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"

#include <GL/glew.h>

#include <cmath>
#include <vector>

void InstallMeshClass();

namespace
{
// A two-bone strip along x drawn by the OpenGL device in the flat 64 x 64 view.
class SkinnedMeshRendererGLTest : public GLDeviceTestFixture
{
  protected:
    void SetUp() override
    {
        GLDeviceTestFixture::SetUp();
        CreateJobQueue();
        BaseObjectManager::StaticDestroy();
        BaseObjectManager::StaticInitialize();
        // The class is installed before classes are registered and initialised, since NewStrip
        // produces its Mesh by class number.
        InstallMeshClass();
        RegisterAllClasses();
        Object::InitializeAllClasses();
        ManagerContextInitializeClasses();
        Orvex::GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        Orvex::GameObject::InitializeMessageHandlers();
        m_Channels.Bind(kShaderChannelVertex, 0);
        m_Channels.Bind(kShaderChannelColor, 1);
    }
    void TearDown() override
    {
        GetGfxDevice().EndGeometryJobFrame();
        std::vector<Object*> alive;
        Object::FindObjectsOfType(0, &alive);
        // The list is filled before the first unload, so the loop walks a fixed copy while objects
        // disappear.
        for (Object* object : alive)
            UnloadObject(object);
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            SetManagerPtrInContext(slot, nullptr);
        Object::CleanupAllClasses();
        BaseObjectManager::StaticDestroy();
        DestroyJobQueue();
        GLDeviceTestFixture::TearDown();
    }

    Transform& NewBone()
    {
        return *CreateGameObject("Bone", "Transform", nullptr).QueryComponentTransform();
    }

    // Arm 0 from x = -0.8 to 0 follows bone 0, arm 1 from 0 to 0.8 bone 1; both bones at the origin.
    Mesh& NewStrip()
    {
        Mesh& mesh = *static_cast<Mesh*>(Object::Produce(43, 0, kMemBaseObject, kObjectCreationNormal));
        // The corners at x = 0 are doubled (1 and 4, 2 and 7), so each arm owns four vertices.
        // Shared corners could follow just one bone fully, and turning it would stretch the other
        // arm.
        const Vector3f positions[8] = {Vector3f(-0.8f, -0.1f, 0), Vector3f(0, -0.1f, 0), Vector3f(0, 0.1f, 0),
                                       Vector3f(-0.8f, 0.1f, 0),  Vector3f(0, -0.1f, 0), Vector3f(0.8f, -0.1f, 0),
                                       Vector3f(0.8f, 0.1f, 0),   Vector3f(0, 0.1f, 0)};
        mesh.SetVertices(positions, 8);
        std::vector<ColorRGBA32> colours(8, ColorRGBA32(255, 255, 255, 255));
        mesh.SetColors(colours.data(), colours.size());
        const UInt16 indices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
        mesh.SetIndices(indices, 12, 0, kPrimitiveTriangles);
        Matrix4x4f bindPoses[2];
        bindPoses[0].SetIdentity();
        bindPoses[1].SetIdentity();
        mesh.SetBindposes(bindPoses, 2);
        BoneInfluence weights[8] = {};
        for (int i = 0; i < 8; ++i)
        {
            // Full weight on one bone: vertices 0 to 3 on bone 0, 4 to 7 on bone 1. The other
            // influences stay zero from the initialiser.
            weights[i].weight[0] = 1.0f;
            weights[i].boneIndex[0] = i < 4 ? 0 : 1;
        }
        mesh.SetBoneWeights(weights, 8);
        mesh.AwakeFromLoad(kAwakeFromLoadDefault);
        return mesh;
    }

    SkinnedMeshRenderer& Show(Mesh& mesh, Transform& bone0, Transform& bone1)
    {
        Orvex::GameObject& go = CreateGameObject("Skinned", "Transform", "SkinnedMeshRenderer", nullptr);
        SkinnedMeshRenderer& renderer = *static_cast<SkinnedMeshRenderer*>(
            go.QueryComponentImplementation(SkinnedMeshRenderer::GetClassIDStatic()));
        dynamic_array<PPtr<Transform>> bones;
        // The push order is the index order of the bone weights: bone0 must come first to move arm
        // 0.
        bones.push_back(PPtr<Transform>(&bone0));
        bones.push_back(PPtr<Transform>(&bone1));
        renderer.Setup(&mesh, bones);
        renderer.SetRootBone(PPtr<Transform>(&bone0));
        renderer.BecameVisible();
        return renderer;
    }

    static bool Lit(const std::vector<unsigned char>& pixels, int x, int y)
    {
        // Four bytes a pixel, 64 pixels a row: (16, 32) starts at (32 * 64 + 16) * 4 = 8256. Red
        // alone decides, enough for a white strip.
        return pixels[((size_t)y * 64 + (size_t)x) * 4] > 128;
    }

    ChannelAssigns m_Channels;
};

TEST_F(SkinnedMeshRendererGLTest, TheTurnedBoneBendsTheStripAndBakingMatchesTheBuffer)
{
    Transform& bone0 = NewBone();
    Transform& bone1 = NewBone();
    bone1.SetLocalRotation(AxisAngleToQuaternionSafe(Vector3f(0, 0, 1), (float)M_PI / 2));
    Mesh& mesh = NewStrip();
    SkinnedMeshRenderer& renderer = Show(mesh, bone0, bone1);
    renderer.Render(0, m_Channels);

    const std::vector<unsigned char> pixels = gltest::ReadPixels(64, 64);
    // With -1 to 1 spread over 64 pixels, x = -0.5 is column 16 and y = 0.625 is row 52, both
    // inside their arms.
    EXPECT_TRUE(Lit(pixels, 16, 32)) << "the first arm stays";
    EXPECT_TRUE(Lit(pixels, 32, 52)) << "the second arm points up";
    EXPECT_FALSE(Lit(pixels, 52, 32)) << "nothing where the unbent arm would be";

    ASSERT_NE(nullptr, renderer.GetVertexBuffer());
    const VertexBufferGL& buffer = *static_cast<const VertexBufferGL*>(renderer.GetVertexBuffer());
    ASSERT_NE(0u, buffer.GetGLName());
    const int stride = mesh.GetVertexData().GetStream(0).stride;
    std::vector<UInt8> skinned((size_t)stride * 8);
    glBindBuffer(GL_ARRAY_BUFFER, buffer.GetGLName());
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)skinned.size(), skinned.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    Mesh& baked = *static_cast<Mesh*>(Object::Produce(43, 0, kMemBaseObject, kObjectCreationNormal));
    renderer.BakeMesh(baked);
    EXPECT_EQ(bone0.GetInstanceID(), renderer.GetRootBone().GetInstanceID());
    std::vector<Vector3f> positions(8);
    ASSERT_EQ(8u, baked.GetVertexCount());
    baked.ExtractVertexArray(positions.data());
    for (int i = 0; i < 8; ++i)
    {
        Vector3f fromBuffer;
        // The position is taken from the first 12 bytes of a vertex, three floats.
        memcpy(&fromBuffer, skinned.data() + (size_t)stride * (size_t)i, 12);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(fromBuffer[a], positions[(size_t)i][a], 1e-6f) << i << "," << a;
    }
    // A quarter turn about z takes (x, y) to (-y, x), so vertex 5 at (0.8, -0.1) lands on (0.1,
    // 0.8).
    EXPECT_NEAR(0.8f, positions[5].y, 1e-5f);
}
} // namespace
