/*
 * Runs the skinned renderer on small strip meshes, with a device and a physics module that record
 * what they are handed. A test builds a mesh and two bones, joins them in a renderer and makes it
 * visible, which puts it on the active list; a frame pass, a draw or the cloth pass then skins it,
 * while baking works without being visible. Results are read back from the test vertex buffer once
 * the skinning has ended, or from the recorded calls. The fixture unloads the renderers before it
 * destroys the device and the job queue. Tests that replace further globals put them back
 * themselves.
 */
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Threads/JobQueue.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"
#include "Tests/Runtime/Interfaces/NullPhysics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Counts the geometry jobs the skinning hands over.
class SkinnedTestDevice : public RecordingGfxDevice
{
  public:
    // Counts first and then calls the base GfxDevice directly, so the jobs are still scheduled and
    // CPU skinning produces real vertices.
    void ScheduleGeometryJobs(void (*function)(void*), const GeometryJobInstruction* instructions,
                              unsigned int count) override
    {
        ++schedules;
        // Kept apart from the number of calls, because one call can carry several instructions.
        scheduledInstructions += (int)count;
        GfxDevice::ScheduleGeometryJobs(function, instructions, count);
    }
    // The result is the address of an int member dressed up as a pose buffer. It is good only for
    // comparing and passing back, and must not be read through or freed, which is why the delete
    // call below just logs. Null, the default here, means the device offers no pose buffers.
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override
    {
        return offerGPUSkinning ? reinterpret_cast<GPUSkinPoseBuffer*>(&poseBufferToken) : nullptr;
    }
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer*) override { log.push_back("DeleteGPUSkinPoseBuffer"); }
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer*, const Matrix4x4f*, int boneCount) override
    {
        log.push_back("UpdateSkinPoseBuffer");
        poseBoneCount = boneCount;
    }
    // The destination is left unwritten, so after GPU skinning a test can check the recorded
    // arguments but not the vertex positions.
    void SkinOnGPU(const VertexStreamSource&, VertexBuffer*, GPUSkinPoseBuffer* poses,
                   VertexBuffer* destination, int vertexCount, int bonesPerVertex, unsigned int,
                   bool lastThisFrame) override
    {
        log.push_back("SkinOnGPU");
        gpuVertexCount = vertexCount;
        gpuLast = lastThisFrame;
    }
    // The counters run on for the whole test; clearing the log does not reset them.
    int schedules = 0;
    int scheduledInstructions = 0;
    bool offerGPUSkinning = false;
    int poseBufferToken = 0;
    int poseBoneCount = 0;
    int gpuVertexCount = 0;
    bool gpuLast = false;
};

// Records the skinned buffers handed to cloths.
class SkinnedClothPhysics : public NullPhysics
{
  public:
    // The pointers lead into the caller's own arrays, so a write here changes what the renderer
    // goes on to use. The cloth argument is not touched, which lets the tests pass a made-up
    // pointer.
    void SetUpSkinnedBuffersOnSkinnedCloth(Orvex::Cloth&, void* vertices, void* normals, void*,
                                           unsigned long stride, bool readBack) override
    {
        handed.push_back({vertices, normals, stride, readBack});
        // The simulation moves the first vertex.
        if (!readBack)
            static_cast<float*>(vertices)[1] = 5.0f;
    }

    // Keeps the addresses, not copies of the vertices, so what they point at may be read only
    // while the renderer keeps its arrays.
    struct Handed
    {
        void* vertices;
        void* normals;
        unsigned long stride;
        bool readBack;
    };
    std::vector<Handed> handed;
};

// Gives each test initialised classes, a job queue and a fresh device with zeroed counters, plus
// helpers for bones, meshes and renderers.
class SkinnedMeshRendererTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        Orvex::GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        Orvex::GameObject::InitializeMessageHandlers();
        // Needed by the test that reads stored data back through the safe reader; undone in
        // TearDown.
        InitializeStdConverters();
        CreateJobQueue();
        m_Device = ORVEX_NEW(SkinnedTestDevice, kMemGfxDevice)();
        // From here on the engine holds the device and DestroyGfxDevice ends it; m_Device is only
        // a typed view of it and is not valid after that call.
        SetGfxDevice(m_Device);
    }
    void TearDown() override
    {
        m_Device->EndGeometryJobFrame();
        std::vector<Object*> alive;
        Object::FindObjectsOfType(SkinnedMeshRenderer::GetClassIDStatic(), &alive);
        // Done while the device is still there, since the renderers hold buffers created by it.
        for (Object* object : alive)
            UnloadObject(object);
        DestroyGfxDevice();
        DestroyJobQueue();
        CleanupStdConverters();
        RegisteredClassesTest::TearDown();
    }

    // The bone has no parent, so its local position is also its world position.
    Transform& NewBone(const Vector3f& position)
    {
        Orvex::GameObject& go = CreateGameObject("Bone", "Transform", nullptr);
        Transform& t = *go.QueryComponentTransform();
        t.SetLocalPosition(position);
        return t;
    }

    // Four vertices along x; the first two follow bone 0 at the origin, the others bone 1 at x = 1.
    Mesh& NewStripMesh(int secondBoneIndex = 1)
    {
        // The bind pose of bone 1 moves x by -1, which undoes a bone standing at x = 1: with bones
        // at 0 and 1 and no rotation, the skinned strip equals the original. Passing a
        // secondBoneIndex of 2 or more gives influences that name a bone the mesh has no bind pose
        // for.
        Mesh* mesh = static_cast<Mesh*>(ProduceNew(Mesh::GetClassIDStatic()));
        const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0),
                                       Vector3f(3, 0, 0)};
        mesh->SetVertices(positions, 4);
        const UInt16 indices[6] = {0, 1, 2, 1, 2, 3};
        mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles);
        Matrix4x4f bindPoses[2];
        bindPoses[0].SetIdentity();
        bindPoses[1].SetTranslate(Vector3f(-1, 0, 0));
        mesh->SetBindposes(bindPoses, 2);
        BoneInfluence weights[4] = {};
        for (int i = 0; i < 4; ++i)
        {
            weights[i].weight[0] = 1.0f;
            weights[i].boneIndex[0] = i < 2 ? 0 : secondBoneIndex;
        }
        mesh->SetBoneWeights(weights, 4);
        return *mesh;
    }

    // The order of the bones matters, as the mesh's influences refer to them by position. The
    // renderer comes back not yet visible, so the frame pass passes over it until BecameVisible is
    // called.
    SkinnedMeshRenderer& NewRenderer(Mesh& mesh, Transform& bone0, Transform& bone1)
    {
        Orvex::GameObject& go = CreateGameObject("Skinned", "Transform", "SkinnedMeshRenderer", nullptr);
        SkinnedMeshRenderer& renderer = *static_cast<SkinnedMeshRenderer*>(
            go.QueryComponentImplementation(SkinnedMeshRenderer::GetClassIDStatic()));
        dynamic_array<PPtr<Transform>> bones;
        bones.push_back(PPtr<Transform>(&bone0));
        bones.push_back(PPtr<Transform>(&bone1));
        renderer.Setup(&mesh, bones);
        return renderer;
    }

    // Reads the buffer as bare positions of 12 bytes each, so it suits only meshes without normals
    // or other channels. The renderer must already have a vertex buffer, and its skinning must
    // have ended.
    static std::vector<Vector3f> Positions(SkinnedMeshRenderer& renderer)
    {
        const std::vector<UInt8>& bytes = static_cast<TestVertexBuffer*>(renderer.GetVertexBuffer())->data;
        std::vector<Vector3f> out(bytes.size() / 12);
        memcpy(out.data(), bytes.data(), out.size() * 12);
        return out;
    }

    SkinnedTestDevice* m_Device = nullptr;
};

TEST_F(SkinnedMeshRendererTest, TheFramePassSkinsVisibleRenderersWithoutClothOnce)
{
    Mesh& mesh = NewStripMesh();
    Transform& bone0 = NewBone(Vector3f(0, 0, 0));
    Transform& bone1 = NewBone(Vector3f(1, 0, 0));
    // A quarter turn about z, so that bone 1 changes the direction of its half of the strip as
    // well as its place.
    bone1.SetLocalRotation(AxisAngleToQuaternionSafe(Vector3f(0, 0, 1), (float)M_PI / 2));

    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNonCloth, nullptr);
    EXPECT_EQ(0, m_Device->schedules) << "an empty list schedules nothing";

    SkinnedMeshRenderer& plain = NewRenderer(mesh, bone0, bone1);
    SkinnedMeshRenderer& cloth = NewRenderer(mesh, bone0, bone1);
    // Only the address serves as a cloth; there is no cloth object behind it.
    int clothStandIn = 0;
    cloth.SetCloth(reinterpret_cast<Orvex::Cloth*>(&clothStandIn));
    EXPECT_FALSE(plain.IsInActiveList());
    plain.BecameVisible();
    cloth.BecameVisible();
    EXPECT_TRUE(plain.IsInActiveList());

    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNonCloth, nullptr);
    // Two renderers are visible, but the pass for those without cloth takes up only one.
    EXPECT_EQ(1, m_Device->schedules);
    EXPECT_EQ(1, m_Device->scheduledInstructions);
    plain.EndCurrentSkinningInstance();
    const std::vector<Vector3f> skinned = Positions(plain);
    ASSERT_EQ(4u, skinned.size());
    // Vertex 3 starts at (3, 0, 0). The bind pose brings it to (2, 0, 0), the quarter turn to (0,
    // 2, 0), and the bone's position to (1, 2, 0). Vertices 0 and 1 follow bone 0 and stay put.
    const Vector3f expected[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(1, 2, 0)};
    for (int i = 0; i < 4; ++i)
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(expected[i][a], skinned[(size_t)i][a], 1e-5f) << i << "," << a;
    EXPECT_EQ(nullptr, cloth.GetVertexBuffer());

    // Disabled or invisible renderers leave the list.
    plain.BecameInvisible();
    EXPECT_FALSE(plain.IsInActiveList());
    // The pointer leads to a local variable, so it is taken away before the test ends and the
    // teardown unloads the renderer.
    cloth.SetCloth(nullptr);
}

TEST_F(SkinnedMeshRendererTest, DrawingTwiceSkinsOnce)
{
    Mesh& mesh = NewStripMesh();
    Transform& bone0 = NewBone(Vector3f(0, 0, 0));
    Transform& bone1 = NewBone(Vector3f(1, 0, 0));
    SkinnedMeshRenderer& renderer = NewRenderer(mesh, bone0, bone1);
    renderer.BecameVisible();
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 0);
    // Leaves only the entries of the two draws below to be counted.
    m_Device->log.clear();
    // No frame pass has run, so the first draw has to skin by itself. The second draws from the
    // same result, giving one schedule and two DrawBuffers entries.
    renderer.Render(0, channels);
    renderer.Render(0, channels);
    EXPECT_EQ(1, m_Device->schedules);
    EXPECT_EQ(2, (int)std::count(m_Device->log.begin(), m_Device->log.end(), "DrawBuffers"));
    EXPECT_EQ(renderer.GetVertexBuffer(), m_Device->drawnVertexBuffer);
}

TEST_F(SkinnedMeshRendererTest, BadInfluencesAndBlendShapeIndicesAreReported)
{
    // Vertices 2 and 3 name bone 4, while the mesh has two bind poses and the renderer two bones.
    Mesh& mesh = NewStripMesh(4);
    Transform& bone0 = NewBone(Vector3f(0, 0, 0));
    Transform& bone1 = NewBone(Vector3f(1, 0, 0));
    SkinnedMeshRenderer& renderer = NewRenderer(mesh, bone0, bone1);
    renderer.BecameVisible();
    s_Errors.clear();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNonCloth, nullptr);
    // The mismatch is found before any job is scheduled, so no job gets to index past the bone
    // matrices.
    EXPECT_EQ(0, m_Device->schedules);
    ASSERT_FALSE(s_Errors.empty());
    EXPECT_EQ("Bone influences do not match bones.", s_Errors.back());

    // Two channels: index 2 is out of range.
    BlendShapeData& shapes = mesh.GetBlendShapeDataForEdit();
    for (const char* name : {"A", "B"})
    {
        BlendShapeChannel channel;
        InitializeChannel(name, 0, 0, channel);
        shapes.channels.push_back(channel);
    }
    // The channels were added to the mesh behind the renderer's back; this call makes it take
    // notice of them.
    renderer.UpdateCachedMesh();
    s_Errors.clear();
    renderer.SetBlendShapeWeight(2, 50.0f);
    ASSERT_EQ(1u, s_Errors.size());
    // The size in the message is that of the weight array, which is still 0 although the mesh has
    // two channels: weights are stored only once a valid one is set.
    EXPECT_EQ("Array index (2) is out of bounds (size=0)", s_Errors[0]);
    EXPECT_EQ(0, renderer.GetValidBlendShapeWeightCount());

    for (const char* name : {"C", "D"})
    {
        BlendShapeChannel channel;
        InitializeChannel(name, 0, 0, channel);
        shapes.channels.push_back(channel);
    }
    renderer.UpdateCachedMesh();
    // With four channels index 2 is valid, and the weight array grows to hold it, with zeros
    // before it.
    renderer.SetBlendShapeWeight(2, 50.0f);
    EXPECT_EQ(0.0f, renderer.GetBlendShapeWeight(1));
    EXPECT_EQ(50.0f, renderer.GetBlendShapeWeight(2));
    EXPECT_EQ(0.0f, renderer.GetBlendShapeWeight(3));
    // Setting index 2 makes the count 3, not 4. Reading index 3, a channel that has no stored
    // weight, still gives 0.
    EXPECT_EQ(3, renderer.GetValidBlendShapeWeightCount());
}

TEST_F(SkinnedMeshRendererTest, BakeMeshHoldsThePoseAndKeepsTheRootBone)
{
    Mesh& mesh = NewStripMesh();
    Transform& bone0 = NewBone(Vector3f(0, 0, 0));
    Transform& bone1 = NewBone(Vector3f(1, 0, 0));
    bone1.SetLocalRotation(AxisAngleToQuaternionSafe(Vector3f(0, 0, 1), (float)M_PI / 2));
    SkinnedMeshRenderer& renderer = NewRenderer(mesh, bone0, bone1);
    // A root bone that is moved and turned, so baking in the wrong frame would show in the
    // positions.
    renderer.SetRootBone(PPtr<Transform>(&bone1));
    Mesh& baked = *static_cast<Mesh*>(ProduceNew(Mesh::GetClassIDStatic()));
    renderer.BakeMesh(baked);
    // Baking must leave the renderer's own root bone as it was.
    EXPECT_EQ(bone1.GetInstanceID(), renderer.GetRootBone().GetInstanceID());
    ASSERT_EQ(4u, baked.GetVertexCount());
    std::vector<Vector3f> positions(4);
    baked.ExtractVertexArray(positions.data());
    // Vertex 3 is at (1, 2, 0) in the frame of the renderer's own transform, which sits at the
    // origin. In the frame of the root bone it would be (2, 0, 0).
    EXPECT_NEAR(1.0f, positions[3].x, 1e-5f);
    EXPECT_NEAR(2.0f, positions[3].y, 1e-5f);
    EXPECT_EQ(6u, baked.GetTotalIndexCount());
    // The pose is already in the vertices, so the baked mesh carries no influences that could
    // apply it again.
    EXPECT_TRUE(baked.GetSharedMeshData().m_Skin.m_Skin.empty());
}

// Shrinking the vertices leaves the blend shapes naming vertices past the end: skinning applies
// the deltas of the vertices that are left and no others.
TEST_F(SkinnedMeshRendererTest, AMeshShrunkBelowItsBlendShapeVerticesSkinsWhatIsLeft)
{
    Mesh& mesh = NewStripMesh();
    BlendShapeData& shapes = mesh.GetBlendShapeDataForEdit();
    // The last number is the vertex the delta belongs to: one moves vertex 1, which survives the
    // shrinking, the other vertex 3, which does not.
    shapes.vertices.push_back({Vector3f(0, 1, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1});
    shapes.vertices.push_back({Vector3f(0, 9, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), 3});
    BlendShape frame;
    frame.firstVertex = 0, frame.vertexCount = 2;
    shapes.shapes.push_back(frame);
    // The frame applies in full at a weight of 100, the weight the test sets later.
    shapes.fullWeights.push_back(100.0f);
    BlendShapeChannel channel;
    InitializeChannel("Lift", 0, 1, channel);
    shapes.channels.push_back(channel);
    // The triangles are replaced first. If the old ones, which name vertices 2 and 3, were still
    // there when the vertices shrink to two, they would point past the end.
    const UInt16 indices[3] = {0, 1, 0};
    ASSERT_TRUE(mesh.SetIndices(indices, 3, 0, kPrimitiveTriangles));
    const Vector3f positions[2] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0)};
    mesh.SetVertices(positions, 2);
    ASSERT_EQ(2u, mesh.GetVertexCount());

    Transform& bone0 = NewBone(Vector3f(0, 0, 0));
    Transform& bone1 = NewBone(Vector3f(1, 0, 0));
    SkinnedMeshRenderer& renderer = NewRenderer(mesh, bone0, bone1);
    renderer.SetBlendShapeWeight(0, 100.0f);
    Mesh& baked = *static_cast<Mesh*>(ProduceNew(Mesh::GetClassIDStatic()));
    s_Errors.clear();
    renderer.BakeMesh(baked);
    ASSERT_EQ(2u, baked.GetVertexCount());
    std::vector<Vector3f> out(2);
    baked.ExtractVertexArray(out.data());
    EXPECT_EQ(Vector3f(0, 0, 0), out[0]);
    // Vertex 1 goes from (1, 0, 0) by the delta (0, 1, 0) to (1, 1, 0). Vertex 0 has no delta, and
    // the lift of 9 for vertex 3 reaches nothing, without an error being reported.
    EXPECT_EQ(Vector3f(1, 1, 0), out[1]);
    EXPECT_TRUE(s_Errors.empty()) << s_Errors.front();
}

TEST_F(SkinnedMeshRendererTest, SkinnedTransformInfoKeepsOnlyTheMirroredBit)
{
    Mesh& mesh = NewStripMesh();
    Transform& bone0 = NewBone(Vector3f(0, 0, 0));
    Transform& bone1 = NewBone(Vector3f(1, 0, 0));
    SkinnedMeshRenderer& renderer = NewRenderer(mesh, bone0, bone1);
    Transform& own = *renderer.GetGameObject().QueryComponentTransform();
    // The negative x mirrors the transform and the unequal factors make its scale non-uniform;
    // just the mirroring may remain in the transform type.
    own.SetLocalScale(Vector3f(-2, 1, 1));
    renderer.UpdateTransformInfo();
    EXPECT_EQ((int)kTransformTypeMirrored, renderer.GetTransformInfo().transformType);
    // Updating the transform info also computes the stored box, which clears the dirty mark.
    EXPECT_FALSE(renderer.IsAABBDirty());
    // The bones' bounds, x from 0 to 3 in the world, brought into the root's full (scaled) frame.
    EXPECT_NEAR(-0.75f, renderer.GetStoredAABB().GetCenter().x, 1e-5f);
    // Centre 1.5 divided by -2 gives -0.75. The extent of 1.5 is halved to 0.75 and keeps no sign.
    EXPECT_NEAR(0.75f, renderer.GetStoredAABB().GetExtent().x, 1e-5f);
    // The world bounds apply that scale again.
    EXPECT_NEAR(1.5f, renderer.GetTransformInfo().worldAABB.GetCenter().x, 1e-5f);
    // Going back, -0.75 times -2 gives a centre of 1.5, and the extent doubles to 1.5, which is
    // again the span from 0 to 3.
    EXPECT_NEAR(1.5f, renderer.GetTransformInfo().worldAABB.GetExtent().x, 1e-5f);
}
TEST_F(SkinnedMeshRendererTest, StoredFormIsVersionTwoAndReadsTheOldMeshName)
{
    Mesh& mesh = NewStripMesh();
    Transform& bone0 = NewBone(Vector3f(0, 0, 0));
    Transform& bone1 = NewBone(Vector3f(1, 0, 0));
    SkinnedMeshRenderer& source = NewRenderer(mesh, bone0, bone1);
    // Set to distinct values so that they can be recognised after the round trip.
    source.SetQuality(2);
    source.SetLocalAABB(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    TypeTree tree;
    // The same flag is used for the tree, the writing and the reading, since the tree has to
    // describe exactly the bytes that are written.
    BuildTypeTree(source, tree, kTransferSkipObjectLinks);
    EXPECT_EQ(2, tree.Root().GetNode().m_Version);
    std::vector<std::string> names;
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
        names.push_back(field.Name());
    const std::vector<std::string> own = {"m_Quality",
                                          "m_UpdateWhenOffscreen",
                                          "m_Mesh",
                                          "m_Bones",
                                          "m_BlendShapeWeights",
                                          "m_RootBone",
                                          "m_AABB",
                                          "m_DirtyAABB"};
    // Guards the subtraction below, which would otherwise step in front of the first name.
    ASSERT_GE(names.size(), own.size());
    // Just the tail is compared, because the fields of the base classes come before the renderer's
    // own.
    EXPECT_EQ(own, std::vector<std::string>(names.end() - (long)own.size(), names.end()));

    TypeTreeIterator field = FindAttributeInTypeTreeNoArrays(tree.Root(), "m_Mesh");
    ASSERT_FALSE(field.IsNull());
    // Renames the field in the description alone; the bytes stay the same. The reader matches
    // fields by name, so the mesh arrives only if the old name is still accepted for m_Mesh.
    tree.AssignNameString(field, "m_LodMesh");
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(source, kTransferSkipObjectLinks);
    SkinnedMeshRenderer* read =
        static_cast<SkinnedMeshRenderer*>(ProduceNew(SkinnedMeshRenderer::GetClassIDStatic()));
    ASSERT_TRUE(ReadSafe(*read, tree, bytes.data(), bytes.size(), kTransferSkipObjectLinks));
    EXPECT_EQ(mesh.GetInstanceID(), read->GetMesh()->GetInstanceID());
    EXPECT_EQ(2, read->GetQuality());
    EXPECT_EQ(2u, read->GetBones().size());
    EXPECT_EQ(Vector3f(4, 5, 6), read->GetStoredAABB().GetExtent());
    // A box set by hand is stored as not dirty, and that mark has to survive the reading too.
    EXPECT_FALSE(read->IsAABBDirty());
}
TEST_F(SkinnedMeshRendererTest, DeviceSkinningRunsOnlyWhereTheDeviceOffersIt)
{
    Mesh& mesh = NewStripMesh();
    Transform& bone0 = NewBone(Vector3f(0, 0, 0));
    Transform& bone1 = NewBone(Vector3f(1, 0, 0));
    // A global hook, as are the graphics caps changed below; both are put back at the end so that
    // later tests do not see them.
    g_PlayerSettingsGPUSkinning = [] { return true; };
    // The OpenGL device offers no pose buffers: CPU skinning.
    SkinnedMeshRenderer& cpu = NewRenderer(mesh, bone0, bone1);
    cpu.AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_FALSE(cpu.DoesQualifyForGPUSkinning());

    m_Device->offerGPUSkinning = true;
    // The caps and the device's offer are both switched on before the second renderer wakes.
    gGraphicsCaps.hasGPUSkinning = true;
    SkinnedMeshRenderer& gpu = NewRenderer(mesh, bone0, bone1);
    gpu.AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_TRUE(gpu.DoesQualifyForGPUSkinning());
    // Leaves the second renderer as the only one for the pass.
    cpu.BecameInvisible();
    gpu.BecameVisible();
    m_Device->log.clear();
    m_Device->GetFrameStats().ResetFrame();
    // Brackets just this pass, so the counts below belong to it alone.
    m_Device->GetFrameStats().BeginFrameStats();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNonCloth, nullptr);
    m_Device->GetFrameStats().EndClientFrameStats();
    EXPECT_EQ(0, m_Device->schedules);
    // The measured frame counts the mesh the device skinned, with its vertices.
    EXPECT_EQ(1u, m_Device->GetFrameStats().GetDrawStats().skinnedMeshes);
    EXPECT_EQ(4u, m_Device->GetFrameStats().GetDrawStats().skinnedVerts);
    const std::vector<std::string> expected = {"UpdateSkinPoseBuffer", "SkinOnGPU"};
    std::vector<std::string> calls;
    // Other device calls may be logged in between, so the two of interest are picked out. Their
    // order counts: the pose has to be uploaded before the skinning that reads it.
    for (const std::string& call : m_Device->log)
        if (call == "UpdateSkinPoseBuffer" || call == "SkinOnGPU")
            calls.push_back(call);
    EXPECT_EQ(expected, calls);
    EXPECT_EQ(2, m_Device->poseBoneCount);
    EXPECT_EQ(4, m_Device->gpuVertexCount);
    // The only mesh skinned in this pass is also the last one.
    EXPECT_TRUE(m_Device->gpuLast);

    // An active blend-shape weight keeps the renderer on the CPU.
    BlendShapeChannel channel;
    InitializeChannel("Open", 0, 0, channel);
    mesh.GetBlendShapeDataForEdit().channels.push_back(channel);
    gpu.UpdateCachedMesh();
    gpu.SetBlendShapeWeight(0, 10.0f);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNonCloth, nullptr);
    // The counter was 0 after the GPU pass and was not reset, so this one schedule comes from the
    // CPU path.
    EXPECT_EQ(1, m_Device->schedules);
    gpu.EndCurrentSkinningInstance();
    g_PlayerSettingsGPUSkinning = nullptr;
    gGraphicsCaps = GraphicsCaps();
}
TEST_F(SkinnedMeshRendererTest, TheClothPassFeedsTheClothAndUploadsWhatItWroteBack)
{
    SkinnedClothPhysics physics;
    // The module is a local variable, so it has to be uninstalled before the test returns.
    SetIPhysics(&physics);
    Mesh& mesh = NewStripMesh();
    Transform& bone0 = NewBone(Vector3f(0, 0, 0));
    Transform& bone1 = NewBone(Vector3f(1, 0, 0));
    SkinnedMeshRenderer& plain = NewRenderer(mesh, bone0, bone1);
    SkinnedMeshRenderer& cloth = NewRenderer(mesh, bone0, bone1);
    int clothStandIn = 0;
    cloth.SetCloth(reinterpret_cast<Orvex::Cloth*>(&clothStandIn));
    plain.BecameVisible();
    cloth.BecameVisible();
    PhysicsSkinnedClothUpdate();
    // Both renderers are visible, yet the cloth pass hands over only the one that has a cloth; the
    // other does not even get a vertex buffer.
    ASSERT_EQ(1u, physics.handed.size());
    // The physics is given the renderer's own vertex array, so whatever the simulation writes
    // needs no copying back.
    EXPECT_EQ(cloth.GetSkinnedVertices().data(), physics.handed[0].vertices);
    // The strip mesh has no normals, so null is passed for them, and the stride is that of a bare
    // position.
    EXPECT_EQ(nullptr, physics.handed[0].normals);
    EXPECT_EQ(12u, physics.handed[0].stride);
    EXPECT_FALSE(physics.handed[0].readBack);
    // The cloth needs finished vertices at once, so this pass skins without handing over geometry
    // jobs.
    EXPECT_EQ(0, m_Device->schedules);
    EXPECT_EQ(nullptr, plain.GetVertexBuffer());
    const std::vector<Vector3f> uploaded = Positions(cloth);
    ASSERT_EQ(4u, uploaded.size());
    EXPECT_EQ(5.0f, uploaded[0].y);
    EXPECT_EQ(3.0f, uploaded[3].x);

    // Unskinned vertices with an active blend shape reach the cloth in the root's world scale.
    Mesh& flat = *static_cast<Mesh*>(ProduceNew(Mesh::GetClassIDStatic()));
    const Vector3f positions[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    flat.SetVertices(positions, 3);
    const UInt16 indices[3] = {0, 1, 2};
    flat.SetIndices(indices, 3, 0, kPrimitiveTriangles);
    BlendShapeData& shapes = flat.GetBlendShapeDataForEdit();
    shapes.vertices.push_back({Vector3f(1, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0});
    BlendShape frame;
    frame.vertexCount = 1;
    shapes.shapes.push_back(frame);
    shapes.fullWeights.push_back(100.0f);
    BlendShapeChannel channel;
    InitializeChannel("Puff", 0, 1, channel);
    shapes.channels.push_back(channel);
    // Set before the cloth data is updated, as the scale is worked into the vertices that are
    // handed over.
    cloth.GetGameObject().QueryComponentTransform()->SetLocalScale(Vector3f(2, 2, 2));
    physics.handed.clear();
    cloth.SetMesh(&flat);
    cloth.SetBlendShapeWeight(0, 100.0f);
    cloth.UpdateClothData();
    ASSERT_FALSE(physics.handed.empty());
    EXPECT_TRUE(physics.handed.back().readBack);
    const float* fed = static_cast<const float*>(physics.handed.back().vertices);
    // Vertex 0 has x = 1, gets 1 from the blend shape at full weight and is scaled by 2, giving 4.
    // Float 4 is the y of vertex 1, which has no delta: 1 times 2 gives 2.
    EXPECT_FLOAT_EQ(4.0f, fed[0]);
    EXPECT_FLOAT_EQ(2.0f, fed[4]);
    // Both the cloth pointer and the physics module lead to local variables, so both are detached
    // before the teardown unloads the renderers.
    cloth.SetCloth(nullptr);
    SetIPhysics(nullptr);
}
} // namespace
