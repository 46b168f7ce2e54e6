/*
 * Checks that an animated character behaves the same after its bone Transforms are removed and
 * after they are rebuilt. The fixture makes a humanoid with attachments, can open an OpenGL device
 * and build a skinned body, and runs the skin matrix job directly. The tests compare an optimized
 * character with a twin that keeps its hierarchy, or with pictures of itself taken earlier. A body
 * has to be made while the full hierarchy exists, because its bones are looked up as Transforms.
 * Afterwards the path hashes stored in the mesh link it to the skeleton.
 */
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/AnimatorSkinMatrices.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"
#include "Tests/PlatformDependent/Common/LogCapture.h"
#include "Tests/Runtime/Animation/AnimatorPlayFixture.h"
#include "Tests/Runtime/Animation/HumanoidRig.h"

#include "Runtime/kinetra/skeleton/Skeleton.h"

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

// The module's start and end: OpenDevice calls the first and TearDown the second, for tests that
// draw.
void InitializeModule_Animation();
void CleanupModule_Animation();

namespace
{
// Adds drawing and skinning to the Animator fixture. Just the tests that call OpenDevice pay for a
// device, and m_Drawing records that there is something to close.
class OptimizedHierarchyTests : public AnimatorPlayFixture
{
  protected:
    // The order matters. The geometry frame ends first, then the base fixture cleans up while the
    // module and the context still exist, and after that both are closed.
    void TearDown() override
    {
        if (m_Drawing)
            GetGfxDevice().EndGeometryJobFrame();
        AnimatorPlayFixture::TearDown();
        if (m_Drawing)
        {
            CleanupModule_Animation();
            gltest::CloseMasterContext();
            // The mesh formats keep the declarations the device made; the next device makes its own.
            DestroyMeshVertexFormatManager();
        }
    }

    // The OpenGL device on a 64 x 64 pbuffer with identity transforms (clip space is the view),
    // and the animation module's service, through which skinned renderers find the Animator's pose.
    bool OpenDevice()
    {
        if (!gltest::OpenMasterContext())
            return false;
        // Set before the device is created, so that TearDown closes the context even when a later
        // step here fails.
        m_Drawing = true;
        InitializeModule_Animation();
        GfxDeviceGL* device = CreateGLGfxDevice();
        if (device == nullptr)
            return false;
        SetGfxDevice(device);
        const Matrix4x4f identity = Matrix4x4f::CreateIdentity();
        device->SetProjectionMatrix(identity);
        device->SetViewMatrix(identity);
        device->SetWorldMatrix(identity);
        device->SetViewport(RectT<int>(0, 0, 64, 64));
        // Position and colour are the two channels bound, so the picture shows the plain vertex
        // colours that Shows looks for.
        m_Channels.Bind(kShaderChannelVertex, 0);
        m_Channels.Bind(kShaderChannelColor, 1);
        return true;
    }

    // "Body" below the character: a square of its own colour around each bone, skinned to it
    // alone and bound in the rest pose, with the bones' path hashes for the Animator's skinning.
    SkinnedMeshRenderer& MakeBody(Animator& animator, const std::vector<std::string>& paths)
    {
        Transform& root = *animator.GetGameObject().QueryComponentTransform();
        Mesh& mesh = *static_cast<Mesh*>(Object::Produce(43, 0, kMemBaseObject, kObjectCreationNormal));
        std::vector<Vector3f> positions;
        std::vector<ColorRGBA32> colours;
        std::vector<UInt16> indices;
        std::vector<BoneInfluence> weights;
        std::vector<Matrix4x4f> bindPoses;
        dynamic_array<PPtr<Transform>> bones;
        for (size_t b = 0; b < paths.size(); ++b)
        {
            Transform& bone = *FindRelativeTransformWithPath(root, paths[b].c_str(), false);
            bones.push_back(PPtr<Transform>(&bone));
            // Taken from the pose at the time of the call. The vertices are placed around the
            // bone's world position, so in this pose bone matrix and bind pose cancel out and the
            // squares stay where they were put.
            bindPoses.push_back(bone.GetWorldToLocalMatrix());
            const Vector3f at = bone.GetPosition();
            // Two crossed squares, so that a turned bone still shows one of them.
            for (const Vector3f& across : {Vector3f(1, 0, 0), Vector3f(0, 0, 1)})
            {
                const UInt16 first = (UInt16)positions.size();
                for (const float u : {-1.0f, 1.0f})
                    for (const float v : {-1.0f, 1.0f})
                    {
                        // Half a side is 0.07 in clip space, or about 2.2 of the 64 pixels: small
                        // enough to keep neighbouring bones apart.
                        positions.push_back(at + (across * (u * v) + Vector3f(0, v, 0)) * 0.07f);
                        colours.push_back(ColorRGBA32(BoneRed(b), (UInt8)(250 - 30 * b), (UInt8)(b & 1 ? 255 : 90), 255));
                        BoneInfluence weight = {};
                        // The whole weight goes to one bone and the other influences stay zero, so
                        // a square moves rigidly and its place shows that bone's matrix alone.
                        weight.weight[0] = 1.0f;
                        weight.boneIndex[0] = (int)b;
                        weights.push_back(weight);
                    }
                for (int k : {0, 1, 3, 0, 3, 2})
                    indices.push_back((UInt16)(first + k));
            }
            // The same hash of the same path as the skeleton's node ids, which NodeOf relies on
            // too. It identifies the bone once its Transform is gone.
            mesh.m_BoneNameHashes.push_back(kinetra::crc32(paths[b].data(), paths[b].size()));
        }
        mesh.SetVertices(positions.data(), positions.size());
        mesh.SetColors(colours.data(), colours.size());
        mesh.SetIndices(indices.data(), (unsigned)indices.size(), 0, kPrimitiveTriangles);
        mesh.SetBindposes(bindPoses.data(), (int)bindPoses.size());
        mesh.SetBoneWeights(weights.data(), (int)weights.size());
        // Has to name the same bone as SetRootBone below, so that drawing with and without
        // Transforms starts from the same root.
        mesh.m_RootBoneNameHash = mesh.m_BoneNameHashes[0];
        // Comes after the hashes and weights are filled in, so that the mesh wakes up with its
        // complete data.
        mesh.AwakeFromLoad(kAwakeFromLoadDefault);

        Orvex::GameObject& go = CreateGameObject("Body", "Transform", "SkinnedMeshRenderer", nullptr);
        go.QueryComponentTransform()->SetParent(&root, kParentKeepLocalValues);
        SkinnedMeshRenderer& renderer =
            *static_cast<SkinnedMeshRenderer*>(go.QueryComponentImplementation(SkinnedMeshRenderer::GetClassIDStatic()));
        renderer.Setup(&mesh, bones);
        renderer.SetRootBone(bones[0]);
        // The skinning pass goes over visible renderers, and no camera here would mark this one as
        // visible.
        renderer.BecameVisible();
        return renderer;
    }

    // One frame: the Animator's update (none for the rest pose), the skinning pass over the visible
    // skinned meshes, the renderer drawn on black and read back.
    std::vector<unsigned char> Frame(Animator* animator, SkinnedMeshRenderer& renderer)
    {
        if (animator != nullptr)
            animator->Update(0.1f);
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNonCloth, nullptr);
        GetGfxDevice().Clear(1, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        renderer.Render(0, m_Channels);
        return gltest::ReadPixels(64, 64);
    }

    // The largest difference of one channel between two pictures.
    static int LargestDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
    {
        int largest = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            largest = std::max(largest, std::abs((int)a[i] - (int)b[i]));
        return largest;
    }

    // Steps of 25 give each bone its own red, from 60 for bone 0 to 235 for bone 7. A ninth bone
    // would reach 260 and wrap around in the byte.
    static UInt8 BoneRed(size_t bone) { return (UInt8)(60 + 25 * bone); }

    // Whether some pixel has the bone's colour.
    static bool Shows(const std::vector<unsigned char>& picture, size_t bone)
    {
        for (size_t i = 0; i < picture.size(); i += 4)
            if (picture[i] == BoneRed(bone) && picture[i + 1] == (UInt8)(250 - 30 * bone))
                return true;
        return false;
    }

    // True from the moment the context is open, not when the device is ready.
    bool m_Drawing = false;
    ChannelAssigns m_Channels;

    // The humanoid "Mover" with a prop carrying a component below the left hand and a bare
    // Transform below the right hand.
    Animator& MakeCharacter()
    {
        Animator& animator = MakeMover(MakeSlideController(false, true), "Character");
        Orvex::GameObject& go = animator.GetGameObject();
        animator.SetAvatarInstanceID(MakeHumanoid(go).GetInstanceID());
        Transform& root = *go.QueryComponentTransform();
        Orvex::GameObject& prop = CreateGameObject("Prop", "Transform", "MeshFilter", nullptr);
        prop.QueryComponentTransform()->SetParent(FindTransformWithName(&root, "LeftHand"), kParentKeepLocalValues);
        // Set after parenting, so it is an offset from the hand. It makes the prop's position
        // depend on the hand's rotation as well as on its place.
        prop.QueryComponentTransform()->SetLocalPosition(Vector3f(0.1f, 0, 0));
        // Carries nothing but a Transform, so it gives optimizing no reason to keep it or the
        // right hand above it.
        CreateGameObject("Bare", "Transform", nullptr)
            .QueryComponentTransform()
            ->SetParent(FindTransformWithName(&root, "RightHand"), kParentKeepLocalValues);
        // An expectation and not an assertion, because an assertion returns without a value and
        // this function has to return the Animator.
        EXPECT_TRUE(animator.IsOptimizable());
        return animator;
    }

    // Direct children only, as a set: comparisons ignore the order, and children with equal names
    // count once.
    static std::set<std::string> ChildNames(Transform& t)
    {
        std::set<std::string> names;
        for (int i = 0; i < t.GetChildrenCount(); ++i)
            names.insert(t.GetChild(i).GetName());
        return names;
    }

    // The skeleton node of a path below the avatar root.
    static UInt16 NodeOf(Animator& animator, const std::string& path)
    {
        const kinetra::skeleton::Skeleton& skeleton = *animator.GetAvatar()->GetAsset()->m_AvatarSkeleton;
        const UInt32 id = kinetra::crc32(path.data(), path.size());
        for (UInt32 i = 0; i < skeleton.m_Count; ++i)
            if (skeleton.m_ID[i] == id)
                return (UInt16)i;
        ADD_FAILURE() << path;
        return 0;
    }

    // Runs the job at once on the calling thread. It uses up one reference to the mesh data, so a
    // caller who goes on using the mesh has to add one before.
    static void Skin(Animator& animator, const UInt16* indices, int rootIndex, int count, SharedMeshData* mesh,
                     Matrix4x4f* out)
    {
        // Raw memory without a constructor, so each field is assigned below. The task is handed
        // over to the job and not touched here afterwards.
        CalculateSkinMatricesTask* task = static_cast<CalculateSkinMatricesTask*>(
            ORVEX_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(CalculateSkinMatricesTask), 16));
        task->animator = &animator;
        task->skeletonIndices = indices;
        task->rootIndex = rootIndex;
        task->boneCount = count;
        task->sharedMeshData = mesh;
        task->output = out;
        DoCalculateAnimatorSkinMatrices(task);
    }
};

// Goes through the whole cycle on one character: deoptimizing without effect, optimizing,
// optimizing again, playing, and rebuilding the hierarchy.
TEST_F(OptimizedHierarchyTests, OptimizingKeepsTheRootTheTransformsWithComponentsTheirAncestorsAndTheExposed)
{
    Animator& animator = MakeCharacter();
    Transform& root = *animator.GetGameObject().QueryComponentTransform();
    // Remembered before anything changes. The head moved below is not above the prop, so this
    // position still holds when the hierarchy is flattened.
    const Vector3f propBefore = FindTransformWithName(&root, "Prop")->GetPosition();
    // With its hierarchy, deoptimizing does nothing: a moved bone keeps its place.
    const std::set<std::string> children = ChildNames(root);
    FindTransformWithName(&root, "Head")->SetLocalPosition(Vector3f(0, 0.5f, 0));
    DeoptimizeTransformHierarchy(animator.GetGameObject());
    EXPECT_EQ(ChildNames(root), children);
    EXPECT_EQ(FindTransformWithName(&root, "Head")->GetLocalPosition(), Vector3f(0, 0.5f, 0));
    EXPECT_TRUE(animator.GetHasTransformHierarchy());
    const std::string exposed = "Hips/Spine/Chest/Head";
    // Exposes one bone by its path below the root; without this the head, which carries no
    // component, would be removed.
    OptimizeTransformHierarchy(animator.GetGameObject(), &exposed, 1);
    EXPECT_FALSE(animator.GetHasTransformHierarchy());
    // Flattened below the root: the hand that carries the prop and the exposed head.
    EXPECT_EQ(ChildNames(root), (std::set<std::string>{"LeftHand", "Head"}));
    Transform* prop = FindTransformWithName(&root, "Prop");
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(std::string(prop->GetParent()->GetName()), "LeftHand");
    // The hand is now a direct child of the root, so its local values must have absorbed the
    // removed arm for the prop to stay where it was.
    EXPECT_LT(Magnitude(prop->GetPosition() - propBefore), 1e-5f);
    // Once optimized, optimizing again does nothing.
    OptimizeTransformHierarchy(animator.GetGameObject(), nullptr, 0);
    EXPECT_EQ(ChildNames(root), (std::set<std::string>{"LeftHand", "Head"}));

    // The pose moves the exposed Transforms where a twin with its full hierarchy has them.
    Animator& twin = MakeCharacter();
    // Both take the same step from the same start, so any difference in position comes from the
    // flattened hierarchy.
    animator.Update(0.1f);
    twin.Update(0.1f);
    ASSERT_TRUE(animator.IsInitialize());
    Transform& twinRoot = *twin.GetGameObject().QueryComponentTransform();
    for (const char* name : {"Prop", "LeftHand", "Head"})
        EXPECT_LT(Magnitude(FindTransformWithName(&root, name)->GetPosition() -
                            FindTransformWithName(&twinRoot, name)->GetPosition()),
                  1e-5f)
            << name;
    // Bones are the Transforms kept: the head and the hand, not the removed hips.
    Transform* head = FindTransformWithName(&root, "Head");
    EXPECT_EQ(animator.GetBoneTransform(10), head);
    EXPECT_EQ(animator.GetBoneTransform(17), FindTransformWithName(&root, "LeftHand"));
    EXPECT_TRUE(animator.IsBoneTransform(head));
    // Bone 0 is the hips. Its Transform is gone, so the answer is null and not the nearest one
    // that was kept.
    EXPECT_EQ(animator.GetBoneTransform(0), nullptr);
    // Kept and moved along, but not part of the humanoid.
    EXPECT_FALSE(animator.IsBoneTransform(prop));
    // Deoptimizing rebuilds the skeleton in its default pose.
    DeoptimizeTransformHierarchy(animator.GetGameObject());
    EXPECT_TRUE(animator.GetHasTransformHierarchy());
    Transform* hand = FindRelativeTransformWithPath(root, "Hips/Spine/Chest/LeftUpperArm/LeftLowerArm/LeftHand", false);
    ASSERT_NE(hand, nullptr);
    // The kept hand has gone back to its full path and not been replaced by a new one, so the prop
    // is still attached.
    EXPECT_EQ(hand, prop->GetParent());
    // The default pose and not the one just played: deoptimizing does not carry the animation
    // over.
    EXPECT_LT(Magnitude(hand->GetPosition() - Vector3f(-0.8f, 1.4f, 0)), 1e-5f);
    EXPECT_NE(FindRelativeTransformWithPath(root, "Hips/RightUpperLeg/RightLowerLeg/RightFoot", false), nullptr);
    // The right arm is rebuilt from the skeleton, but an attachment that is not in the skeleton
    // stays lost.
    EXPECT_EQ(FindTransformWithName(&root, "Bare"), nullptr);
}

// Calls the job with no mesh data, with too few bind poses and with a full set, and compares with
// a twin whose Transforms give the expected matrices.
TEST_F(OptimizedHierarchyTests, SkinMatricesComeFromThePoseRelativeToTheRootBoneThroughTheBindPoses)
{
    Animator& animator = MakeCharacter();
    Animator& twin = MakeCharacter();
    Transform& twinRoot = *twin.GetGameObject().QueryComponentTransform();
    const std::vector<std::string> paths = {"Hips", "Hips/Spine/Chest/LeftUpperArm/LeftLowerArm/LeftHand",
                                            "Hips/Spine/Chest/Head"};
    OptimizeTransformHierarchy(animator.GetGameObject(), nullptr, 0);
    animator.Update(0.1f);
    twin.Update(0.1f);
    std::vector<Matrix4x4f> before;
    // World matrices of the twin, in the same order as nodes, so that index b means the same bone
    // in both.
    for (const std::string& path : paths)
        before.push_back(FindRelativeTransformWithPath(twinRoot, path.c_str(), false)->GetLocalToWorldMatrix());
    std::vector<UInt16> nodes;
    for (const std::string& path : paths)
        nodes.push_back(NodeOf(animator, path));
    nodes.push_back(999); // outside the skeleton: identity

    // Without mesh data: the bones' global matrices, as the Transforms had them.
    Matrix4x4f out[4];
    Skin(animator, nodes.data(), nodes[0], 4, nullptr, out);
    for (int b = 0; b < 3; ++b)
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(out[b].m_Data[k], before[(size_t)b].m_Data[k], 1e-5f) << paths[(size_t)b] << " " << k;
    EXPECT_TRUE(out[3].IsIdentity(0.0f));

    // A copy, because the next call writes into out again.
    const std::vector<Matrix4x4f> globals(out, out + 4);
    // Fewer bind poses than bones: none is read past, the matrices stay global.
    SharedMeshData* few = ORVEX_NEW(SharedMeshData, kMemVertexData)();
    // Two bind poses for four bones. The job must then leave out the bind poses altogether and not
    // apply them to the first two bones.
    few->m_Skin.m_BindPose.resize_initialized(2, Matrix4x4f::CreateIdentity());
    // The job gives one reference back: the count goes from 1 to 2 here and is 1 again after the
    // call, which leaves the last one to the Release below.
    few->AddRef();
    Skin(animator, nodes.data(), nodes[0], 4, few, out);
    EXPECT_EQ(few->GetRefCount(), 1);
    few->Release();
    for (int b = 0; b < 4; ++b)
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(out[b].m_Data[k], globals[(size_t)b].m_Data[k]) << b << " " << k;

    // With bind poses that undo the pose, every bone maps to the root bone's inverse.
    SharedMeshData* mesh = ORVEX_NEW(SharedMeshData, kMemVertexData)();
    for (int b = 0; b < 4; ++b)
    {
        Matrix4x4f inverse;
        // At this point out still holds the global matrices, as the call with too few bind poses
        // left them unchanged.
        InvertMatrix4x4_Full(out[b].m_Data, inverse.m_Data);
        mesh->m_Skin.m_BindPose.push_back(inverse);
    }
    mesh->AddRef();
    Skin(animator, nodes.data(), nodes[0], 4, mesh, out);
    EXPECT_EQ(mesh->GetRefCount(), 1);
    Matrix4x4f rootInverse;
    InvertMatrix4x4_Full(before[0].m_Data, rootInverse.m_Data);
    // Each result is inverse(root) * global * bind pose. With bind pose = inverse(global) the last
    // two cancel, and inverse(root) remains for each bone.
    for (int b = 0; b < 3; ++b)
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(out[b].m_Data[k], rootInverse.m_Data[k], 1e-5f) << b << " " << k;
    mesh->Release();
}

// The job has to give usable output even when the Animator has no pose, and optimizing has to
// leave a character without an avatar as it is.
TEST_F(OptimizedHierarchyTests, WithoutAPoseTheMatricesAreIdentityAndTheFailureIsSaid)
{
    Animator& bare = MakeAnimator("Bare");
    const UInt16 nodes[] = {0, 1};
    Matrix4x4f out[2];
    // Starts away from identity, so that an output left untouched would be noticed.
    out[0].SetTRS(Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    LogCapture log;
    Skin(bare, nodes, 0, 2, nullptr, out);
    EXPECT_TRUE(log.Contains("no animated pose. thread failure."));
    EXPECT_TRUE(out[0].IsIdentity(0.0f));
    EXPECT_TRUE(out[1].IsIdentity(0.0f));
    // A generic Animator without an avatar has nothing to optimize.
    Animator& generic = MakeMover(MakeSlideController(), "Generic");
    OptimizeTransformHierarchy(generic.GetGameObject(), nullptr, 0);
    EXPECT_TRUE(generic.GetHasTransformHierarchy());
    // The child is still there, so nothing was removed.
    EXPECT_EQ(generic.GetGameObject().QueryComponentTransform()->GetChildrenCount(), 1);
}

// Draws one character four times: at rest, played, optimized and rebuilt. The last three must
// agree, which tests the skin matrices through to the pixels.
TEST_F(OptimizedHierarchyTests, ASkinnedCharacterDrawsTheSameOptimizedAndDeoptimized)
{
    ASSERT_TRUE(OpenDevice());
    Animator& animator = MakeCharacter();
    const std::vector<std::string> paths = {"Hips",
                                            "Hips/Spine/Chest",
                                            "Hips/Spine/Chest/Head",
                                            "Hips/Spine/Chest/LeftUpperArm/LeftLowerArm",
                                            "Hips/Spine/Chest/LeftUpperArm/LeftLowerArm/LeftHand",
                                            "Hips/Spine/Chest/RightUpperArm/RightLowerArm/RightHand",
                                            "Hips/LeftUpperLeg/LeftLowerLeg/LeftFoot",
                                            "Hips/RightUpperLeg/RightLowerLeg/RightFoot"};
    // Has to come before optimizing, while each path still leads to a Transform.
    SkinnedMeshRenderer& renderer = MakeBody(animator, paths);
    // The played pose is not the rest pose: the picture shows the matrices.
    const std::vector<unsigned char> rest = Frame(nullptr, renderer);
    const std::vector<unsigned char> full = Frame(&animator, renderer);
    // The feet, last, end up behind the hips in the played pose.
    for (size_t b = 0; b + 2 < paths.size(); ++b)
        ASSERT_TRUE(Shows(full, b)) << paths[b];
    // Without this, matrices that had no effect would make all the pictures equal and the
    // comparisons below would prove nothing.
    EXPECT_GT(LargestDifference(rest, full), 1);

    OptimizeTransformHierarchy(animator.GetGameObject(), nullptr, 0);
    ASSERT_FALSE(animator.GetHasTransformHierarchy());
    // The renderer holds no bones any more, so the next picture can come only from the pose and
    // the path hashes in the mesh.
    EXPECT_TRUE(renderer.GetBones().empty());
    EXPECT_EQ(renderer.GetRootBone().GetInstanceID(), 0);
    const std::vector<unsigned char> optimized = Frame(&animator, renderer);
    // One level of 255 is allowed for rounding. Each frame has also moved time on by 0.1 s, so the
    // comparison rests on a pose that draws the same at both times.
    EXPECT_LE(LargestDifference(full, optimized), 1);

    DeoptimizeTransformHierarchy(animator.GetGameObject());
    ASSERT_TRUE(animator.GetHasTransformHierarchy());
    // Rebuilding has to fill the renderer's bone list again, one entry for each bone of the mesh.
    ASSERT_EQ(renderer.GetBones().size(), paths.size());
    Transform& root = *animator.GetGameObject().QueryComponentTransform();
    // Looked up again, because the hips were removed and the renderer must point to the Transform
    // that now stands at that path.
    EXPECT_EQ(renderer.GetRootBone().GetInstanceID(), FindRelativeTransformWithPath(root, "Hips", false)->GetInstanceID());
    const std::vector<unsigned char> deoptimized = Frame(&animator, renderer);
    EXPECT_LE(LargestDifference(full, deoptimized), 1);
}
} // namespace
