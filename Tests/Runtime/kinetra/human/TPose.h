/*
 * Builds a complete human in code, without an asset. The constructor creates the skeleton, two
 * poses and the human, writes the joint positions into the global pose and links parents from the
 * bone hierarchy. Mapping bones to nodes, masses and axes are left to Build, so a test calls it
 * after construction and before using the human. The destructor releases the four objects in the
 * reverse order of their creation.
 */
#pragma once

#include "Runtime/kinetra/human/Human.h"

namespace kinetra
{
namespace test
{
// A 24-bone T-pose built in code: node n is human bone n, upright along y, the right side at +x,
// every node with an axes record. Bones for which keep returns false are left out of the human.
class TPose
{
  public:
    TPose()
        : m_Allocator(kMemAnimation)
    {
        using math::float4;
        // Entry i is the global position of bone i, so the table has to follow the order of the
        // bone enumeration. Paired bones sit next to each other and mirror in x, as entries 1 and
        // 2 do at -0.1 and 0.1.
        const float4 positions[human::kLastBone] = {float4(0, 1, 0, 0),
                                                    float4(-0.1f, 1, 0, 0),
                                                    float4(0.1f, 1, 0, 0),
                                                    float4(-0.1f, 0.55f, 0, 0),
                                                    float4(0.1f, 0.55f, 0, 0),
                                                    float4(-0.1f, 0.1f, 0, 0),
                                                    float4(0.1f, 0.1f, 0, 0),
                                                    float4(0, 1.1f, 0, 0),
                                                    float4(0, 1.3f, 0, 0),
                                                    float4(0, 1.5f, 0, 0),
                                                    float4(0, 1.6f, 0, 0),
                                                    float4(-0.05f, 1.45f, 0, 0),
                                                    float4(0.05f, 1.45f, 0, 0),
                                                    float4(-0.2f, 1.45f, 0, 0),
                                                    float4(0.2f, 1.45f, 0, 0),
                                                    float4(-0.45f, 1.45f, 0, 0),
                                                    float4(0.45f, 1.45f, 0, 0),
                                                    float4(-0.7f, 1.45f, 0, 0),
                                                    float4(0.7f, 1.45f, 0, 0),
                                                    float4(-0.1f, 0, 0.15f, 0),
                                                    float4(0.1f, 0, 0.15f, 0),
                                                    float4(-0.03f, 1.65f, 0.08f, 0),
                                                    float4(0.03f, 1.65f, 0.08f, 0),
                                                    float4(0, 1.58f, 0.05f, 0)};
        // The second count is the number of axes records, one for each node here.
        m_Skeleton = skeleton::CreateSkeleton(human::kLastBone, human::kLastBone, m_Allocator);
        m_Local = skeleton::CreateSkeletonPose(m_Skeleton, m_Allocator);
        m_Global = skeleton::CreateSkeletonPose(m_Skeleton, m_Allocator);
        for (int bone = 0; bone < human::kLastBone; ++bone)
        {
            // Node, bone and axes record share one number, so a test can use a bone number as an
            // index into any of them.
            m_Skeleton->m_Node[bone].m_AxesId = bone;
            m_Global->m_X[bone].t = positions[bone];
            const int* children;
            // The hierarchy is given from parent to children, but a node stores its parent, so the
            // link is written into the child. A bone that is nobody's child keeps the parent
            // CreateSkeleton gave it.
            const int count = human::BoneChildren(bone, &children);
            for (int c = 0; c < count; ++c)
                m_Skeleton->m_Node[children[c]].m_ParentId = bone;
        }
        m_Human = human::CreateHuman(m_Skeleton, m_Local, 0, human::kLastBone, m_Allocator);
    }
    // Maps the bones, then builds the human the way the avatar builder does.
    template <class Keep> void Build(Keep keep)
    {
        // A bone that keep rejects gets index -1, but its node stays in the skeleton: rejecting
        // bone 3 leaves node 3 in place with its position and parent.
        for (int bone = 0; bone < human::kLastBone; ++bone)
            m_Human->m_HumanBoneIndex[bone] = keep(bone) ? bone : -1;
        // Comes after the loop so that the whole mapping is in place before the set-up steps run.
        human::HumanAdjustMass(m_Human);
        // Takes the global pose because that is where the constructor put the positions. No
        // colliders are set up here, so a test that needs them has to call HumanSetupCollider
        // itself.
        human::HumanSetupAxes(m_Human, m_Global);
    }
    void Build()
    {
        // With each bone kept, the mapping is the identity: bone n has index n.
        Build([](int) { return true; });
    }
    ~TPose()
    {
        // The human goes first because it was made from the skeleton and the local pose.
        human::DestroyHuman(m_Human, m_Allocator);
        skeleton::DestroySkeletonPose(m_Global, m_Allocator);
        skeleton::DestroySkeletonPose(m_Local, m_Allocator);
        skeleton::DestroySkeleton(m_Skeleton, m_Allocator);
    }

    // Held by value, so it outlives the destructor's body, which returns the four objects to it.
    memory::KinetraAllocator m_Allocator;
    skeleton::Skeleton* m_Skeleton;
    skeleton::SkeletonPose* m_Local;
    skeleton::SkeletonPose* m_Global;
    human::Human* m_Human;
};
} // namespace test
} // namespace kinetra
