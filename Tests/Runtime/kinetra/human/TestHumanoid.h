/*
 * Turns one table of bones into a ready human within the constructor. The objects are created
 * empty first, a single loop then fills in parents, ids, positions and the bone mapping, and the
 * set-up calls that depend on them come last. The caller's allocator is kept by reference and must
 * outlive the object, because the destructor gives the memory back to it.
 */
#pragma once

// The small humanoid of the humanoid tests: a root at the origin and 15 body bones (hips, spine,
// head, both legs and arms), the right side at +x, built the way the avatar builder does (masses,
// axes, colliders).

#include "Runtime/kinetra/human/Human.h"
#include "Runtime/kinetra/human/HumanCollider.h"
#include "Runtime/kinetra/memory/Allocator.h"
#include "Runtime/kinetra/skeleton/Skeleton.h"

namespace kinetra
{
namespace test
{
class TestHumanoid
{
  public:
    // Node 0 is the root, which is no human bone, and nodes 1 to 15 are the rows of the table.
    static const int kNodeCount = 16;

    explicit TestHumanoid(memory::Allocator& allocator, float feetSpacing = 0)
        : m_Allocator(allocator)
    {
        using math::float4;
        struct Bone
        {
            int bone, parent; // parent node
            float4 position;
        };
        // Row i becomes node i + 1, and parents are node numbers, not rows: the left lower leg is
        // row 4, so node 5, and its parent 4 is the left upper leg in row 3. Inserting a row
        // shifts the parent numbers after it.
        const Bone bones[kNodeCount - 1] = {
            {human::kHips, 0, float4(0, 1, 0, 0)},
            {human::kSpine, 1, float4(0, 1.1f, 0, 0)},
            {human::kHead, 2, float4(0, 1.6f, 0, 0)},
            {human::kLeftUpperLeg, 1, float4(-0.1f, 1, 0, 0)},
            {human::kLeftLowerLeg, 4, float4(-0.1f, 0.55f, 0, 0)},
            {human::kLeftFoot, 5, float4(-0.1f, 0.1f, 0, 0)},
            {human::kRightUpperLeg, 1, float4(0.1f, 1, 0, 0)},
            {human::kRightLowerLeg, 7, float4(0.1f, 0.55f, 0, 0)},
            {human::kRightFoot, 8, float4(0.1f, 0.1f, 0, 0)},
            {human::kLeftUpperArm, 2, float4(-0.2f, 1.4f, 0, 0)},
            {human::kLeftLowerArm, 10, float4(-0.5f, 1.4f, 0, 0)},
            {human::kLeftHand, 11, float4(-0.8f, 1.4f, 0, 0)},
            {human::kRightUpperArm, 2, float4(0.2f, 1.4f, 0, 0)},
            {human::kRightLowerArm, 13, float4(0.5f, 1.4f, 0, 0)},
            {human::kRightHand, 14, float4(0.8f, 1.4f, 0, 0)},
        };
        m_Skeleton = skeleton::CreateSkeleton(kNodeCount, kNodeCount, allocator);
        m_Local = skeleton::CreateSkeletonPose(m_Skeleton, allocator);
        m_Global = skeleton::CreateSkeletonPose(m_Skeleton, allocator);
        // The root is set outside the loop because it has no row; its id is followed by 1001 to
        // 1015 for the bones.
        m_Skeleton->m_ID[0] = 1000;
        // The human is created before its mapping is known, and the loop below fills it.
        m_Human = human::CreateHuman(m_Skeleton, m_Local, 0, human::kLastBone, allocator);
        for (int i = 0; i < kNodeCount - 1; ++i)
        {
            const int node = i + 1;
            m_Skeleton->m_Node[node].m_ParentId = bones[i].parent;
            m_Skeleton->m_Node[node].m_AxesId = node;
            m_Skeleton->m_ID[node] = 1000 + node;
            m_Global->m_X[node].t = bones[i].position;
            m_Human->m_HumanBoneIndex[bones[i].bone] = node;
        }
        m_Human->m_FeetSpacing = feetSpacing;
        // From here on the mapping and global positions are read, so these calls stay after the
        // loop.
        human::HumanAdjustMass(m_Human);
        human::HumanSetupAxes(m_Human, m_Global);
        // RetargetTests depends on this step for its 15 colliders and the foot height of 0.1.
        human::HumanSetupCollider(m_Human, m_Global);
    }
    // The object owns four raw pointers, and a copy would destroy them a second time.
    TestHumanoid(const TestHumanoid&) = delete;
    ~TestHumanoid()
    {
        human::DestroyHuman(m_Human, m_Allocator);
        skeleton::DestroySkeletonPose(m_Global, m_Allocator);
        skeleton::DestroySkeletonPose(m_Local, m_Allocator);
        skeleton::DestroySkeleton(m_Skeleton, m_Allocator);
    }

    // Not owned.
    memory::Allocator& m_Allocator;
    skeleton::Skeleton* m_Skeleton;
    skeleton::SkeletonPose* m_Local;  // the reference pose (the human's)
    skeleton::SkeletonPose* m_Global; // and its global form
    human::Human* m_Human;
};
} // namespace test
} // namespace kinetra
