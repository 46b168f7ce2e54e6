#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/AnimatorSkinMatrices.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Tests/PlatformDependent/Common/LogCapture.h"
#include "Tests/Runtime/Animation/AnimatorPlayFixture.h"
#include "Tests/Runtime/Animation/HumanoidRig.h"

#include "Runtime/kinetra/skeleton/Skeleton.h"

#include <set>
#include <string>
#include <vector>

namespace
{
class OptimizedHierarchyTests : public AnimatorPlayFixture
{
  protected:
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
        prop.QueryComponentTransform()->SetLocalPosition(Vector3f(0.1f, 0, 0));
        CreateGameObject("Bare", "Transform", nullptr)
            .QueryComponentTransform()
            ->SetParent(FindTransformWithName(&root, "RightHand"), kParentKeepLocalValues);
        EXPECT_TRUE(animator.IsOptimizable());
        return animator;
    }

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

    static void Skin(Animator& animator, const UInt16* indices, int rootIndex, int count, SharedMeshData* mesh,
                     Matrix4x4f* out)
    {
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

TEST_F(OptimizedHierarchyTests, OptimizingKeepsTheRootTheTransformsWithComponentsTheirAncestorsAndTheExposed)
{
    Animator& animator = MakeCharacter();
    Transform& root = *animator.GetGameObject().QueryComponentTransform();
    const Vector3f propBefore = FindTransformWithName(&root, "Prop")->GetPosition();
    const std::string exposed = "Hips/Spine/Chest/Head";
    OptimizeTransformHierarchy(animator.GetGameObject(), &exposed, 1);
    EXPECT_FALSE(animator.GetHasTransformHierarchy());
    // Flattened below the root: the hand that carries the prop and the exposed head.
    EXPECT_EQ(ChildNames(root), (std::set<std::string>{"LeftHand", "Head"}));
    Transform* prop = FindTransformWithName(&root, "Prop");
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(std::string(prop->GetParent()->GetName()), "LeftHand");
    EXPECT_LT(Magnitude(prop->GetPosition() - propBefore), 1e-5f);
    // Once optimized, optimizing again does nothing.
    OptimizeTransformHierarchy(animator.GetGameObject(), nullptr, 0);
    EXPECT_EQ(ChildNames(root), (std::set<std::string>{"LeftHand", "Head"}));

    // The pose moves the exposed Transforms where a twin with its full hierarchy has them.
    Animator& twin = MakeCharacter();
    animator.Update(0.1f);
    twin.Update(0.1f);
    ASSERT_TRUE(animator.IsInitialize());
    Transform& twinRoot = *twin.GetGameObject().QueryComponentTransform();
    for (const char* name : {"Prop", "LeftHand", "Head"})
        EXPECT_LT(Magnitude(FindTransformWithName(&root, name)->GetPosition() -
                            FindTransformWithName(&twinRoot, name)->GetPosition()),
                  1e-5f)
            << name;
    // Deoptimizing rebuilds the skeleton in its default pose.
    DeoptimizeTransformHierarchy(animator.GetGameObject());
    EXPECT_TRUE(animator.GetHasTransformHierarchy());
    Transform* hand = FindRelativeTransformWithPath(root, "Hips/Spine/Chest/LeftUpperArm/LeftLowerArm/LeftHand", false);
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand, prop->GetParent());
    EXPECT_LT(Magnitude(hand->GetPosition() - Vector3f(-0.8f, 1.4f, 0)), 1e-5f);
    EXPECT_NE(FindRelativeTransformWithPath(root, "Hips/RightUpperLeg/RightLowerLeg/RightFoot", false), nullptr);
    EXPECT_EQ(FindTransformWithName(&root, "Bare"), nullptr);
}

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

    // With bind poses that undo the pose, every bone maps to the root bone's inverse.
    SharedMeshData* mesh = ORVEX_NEW(SharedMeshData, kMemVertexData)();
    for (int b = 0; b < 4; ++b)
    {
        Matrix4x4f inverse;
        InvertMatrix4x4_Full(out[b].m_Data, inverse.m_Data);
        mesh->m_Skin.m_BindPose.push_back(inverse);
    }
    mesh->AddRef();
    Skin(animator, nodes.data(), nodes[0], 4, mesh, out);
    EXPECT_EQ(mesh->GetRefCount(), 1);
    Matrix4x4f rootInverse;
    InvertMatrix4x4_Full(before[0].m_Data, rootInverse.m_Data);
    for (int b = 0; b < 3; ++b)
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(out[b].m_Data[k], rootInverse.m_Data[k], 1e-5f) << b << " " << k;
    mesh->Release();
}

TEST_F(OptimizedHierarchyTests, WithoutAPoseTheMatricesAreIdentityAndTheFailureIsSaid)
{
    Animator& bare = MakeAnimator("Bare");
    const UInt16 nodes[] = {0, 1};
    Matrix4x4f out[2];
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
    EXPECT_EQ(generic.GetGameObject().QueryComponentTransform()->GetChildrenCount(), 1);
}
} // namespace
