/*
 * Steps a character whose avatar skeleton holds the human's nodes at shifted indices plus two
 * extra ones, then checks what the end step writes. The test builds that skeleton and its pose
 * from the test humanoid, lets the driver fill the character's memory and workspace, and calls the
 * end step once more. It then compares the extra nodes with the avatar's own pose, and the hips
 * with the retargeted body in world space.
 */
#include "Runtime/kinetra/animation/AvatarEvaluation.h"

#include "Tests/Runtime/kinetra/KinetraTestUtilities.h"
#include "Tests/Runtime/kinetra/animation/AnimatorDriver.h"
#include "Tests/Runtime/kinetra/animation/MuscleClipFixture.h"
#include "Tests/Runtime/kinetra/human/TestHumanoid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kinetra
{
namespace avatarend_test
{
namespace
{
using math::float4;
using math::xform;

// An avatar of the test humanoid's nodes in another order and two nodes of its own: a prop under
// the right hand and a node under the root.
TEST(AvatarEndTests, NodesOutsideTheHumanKeepTheirPoseAndTheBodyKeepsItsWorldPlacement)
{
    memory::KinetraAllocator allocator(kMemAnimation);
    test::TestHumanoid body(allocator);
    const UInt32 count = test::TestHumanoid::kNodeCount + 2;
    skeleton::Skeleton* avatarSkeleton = skeleton::CreateSkeleton(count, 0, allocator);
    skeleton::SkeletonPose* avatarPose = skeleton::CreateSkeletonPose(avatarSkeleton, allocator);
    // Avatar node 1 is the extra root child; human node n is avatar node n + 1; the prop last.
    avatarSkeleton->m_ID[0] = body.m_Skeleton->m_ID[0];
    avatarSkeleton->m_ID[1] = 2000;
    avatarSkeleton->m_Node[1].m_ParentId = 0;
    avatarPose->m_X[1].t = float4(0, 0.5f, 0, 0);
    for (UInt32 n = 1; n < body.m_Skeleton->m_Count; ++n)
    {
        avatarSkeleton->m_ID[n + 1] = body.m_Skeleton->m_ID[n];
        const int parent = body.m_Skeleton->m_Node[n].m_ParentId;
        // Human node 0 is also avatar node 0, so a parent of 0 stays 0. The others shift past the
        // extra node at index 1: a human parent of 3 becomes avatar node 4.
        avatarSkeleton->m_Node[n + 1].m_ParentId = parent == 0 ? 0 : parent + 1;
        avatarPose->m_X[n + 1] = body.m_Local->m_X[n];
    }
    const UInt32 prop = count - 1;
    avatarSkeleton->m_ID[prop] = 2001;
    avatarSkeleton->m_Node[prop].m_ParentId = body.m_Human->m_HumanBoneIndex[human::kRightHand] + 1;
    avatarPose->m_X[prop].t = float4(0.1f, 0, 0, 0);
    // The prop is rotated off identity, so that resetting its rotation would fail the exact
    // comparison below.
    avatarPose->m_X[prop].q = math::quatNormalize(float4(0.2f, 0, 0, 1));

    test::MuscleClipFixture clip;
    clip.Line(animation::kMotionCurveFirst + 2, 1);
    clip.Line(animation::kMuscleCurveFirst + 7, 0.4f);
    const animation::ClipMuscleConstant& c =
        clip.Build(2, [](animation::ClipMuscleConstant& m) { m.m_LoopTime = true; });
    {
        // The kind and the character live in this inner scope, so both are gone before the
        // skeleton and pose they were built from are destroyed.
        test::CharacterKind kind(allocator, c, body.m_Human, avatarSkeleton, avatarPose);
        const animation::AvatarConstant& avatar = *kind.m_Avatar;
        // Human node 1 sits at avatar node 2; the hips check below relies on this index.
        ASSERT_EQ(2, avatar.m_HumanSkeletonIndexArray[1]);
        test::Character character(kind, true);
        test::AnimatorDriver driver;
        driver.m_Jobs = false;
        std::vector<test::Character*> one = {&character};
        for (int step = 0; step < 12; ++step)
            driver.Step(one, 1.0f / 60);

        // The end step again, on its own: the output pose is local.
        animation::EvaluateAvatarEnd(&avatar, character.m_Input, character.m_Output, character.m_Memory,
                                     character.m_Workspace);
        const skeleton::SkeletonPose& out = *character.m_Output->m_SkeletonPoseOutput;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(character.m_Memory->m_AvatarX.t[k], out.m_X[0].t[k]) << "root " << k;
        for (UInt32 n : {1u, prop})
        {
            // The tolerance is 0: these nodes have no human counterpart, so their values must come
            // through exactly.
            test::ExpectNear(avatarPose->m_X[n].t, out.m_X[n].t, "node " + std::to_string(n), 0);
            test::ExpectNear(avatarPose->m_X[n].q, out.m_X[n].q, "node " + std::to_string(n), 0);
        }
        // The hips in the world: the retargeted body root carrying the hips.
        const skeleton::SkeletonPose& retargeted = *character.m_Workspace->m_BodySkeletonPoseWs;
        const xform hips = math::xformMul(retargeted.m_X[0], retargeted.m_X[1]);
        skeleton::SkeletonPose* global = skeleton::CreateSkeletonPose(avatarSkeleton, allocator);
        skeleton::SkeletonPoseComputeGlobal(avatarSkeleton, &out, global);
        test::ExpectNear(hips.t, global->m_X[2].t, "hips position", 1e-5f);
        // A quaternion and its negation are the same rotation, so the signs are aligned before the
        // components are compared.
        test::ExpectNear(hips.q, math::quatAlign(hips.q, global->m_X[2].q), "hips rotation", 1e-5f);
        skeleton::DestroySkeletonPose(global, allocator);
    }
    skeleton::DestroySkeletonPose(avatarPose, allocator);
    skeleton::DestroySkeleton(avatarSkeleton, allocator);
}
} // namespace
} // namespace avatarend_test
} // namespace kinetra
