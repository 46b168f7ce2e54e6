#pragma once

// Avatar constants built with the runtime's constructors: a humanoid (the small test humanoid,
// both hands mapped onto its hand nodes) and a generic three-node rig, each in its own allocator.

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/ChainedAllocator.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/human/Hand.h"
#include "Tests/Runtime/kinetra/human/TestHumanoid.h"

#include <memory>
#include <vector>

struct TestAvatarConstant
{
    kinetra::memory::ChainedAllocator allocator{4096};
    kinetra::animation::AvatarConstant* constant = nullptr;
    std::unique_ptr<kinetra::test::TestHumanoid> humanoid;

    enum Kind
    {
        kHumanoid, // finger bone j of each hand on the hand node and the two nodes before it
        kHumanoidNoHands,
        kRig, // the root, "Spinner" (root motion) and "Spinner/Tip"
    };
    explicit TestAvatarConstant(Kind kind)
    {
        if (kind == kRig)
            BuildRig();
        else
            BuildHumanoid(kind == kHumanoid);
    }
    TestAvatarConstant(const TestAvatarConstant&) = delete;

    void BuildHumanoid(bool hands)
    {
        using namespace kinetra;
        humanoid.reset(new test::TestHumanoid(allocator));
        human::Human* h = humanoid->m_Human;
        if (hands)
        {
            h->m_LeftHand = hand::CreateHand(allocator);
            h->m_RightHand = hand::CreateHand(allocator);
            for (int j = 0; j < hand::s_BoneCount; ++j)
            {
                h->m_LeftHand->m_HandBoneIndex[j] = 12 - j % 3;
                h->m_RightHand->m_HandBoneIndex[j] = 15 - j % 3;
            }
            h->m_HasLeftHand = h->m_HasRightHand = true;
        }
        h->m_Scale = 1.25f;
        skeleton::SkeletonPose* defaultPose = skeleton::CreateSkeletonPose(humanoid->m_Skeleton, allocator);
        constant = animation::CreateAvatarConstant(humanoid->m_Skeleton, humanoid->m_Local, defaultPose, h,
                                                   nullptr, -1, math::xform(), allocator);
    }
    void BuildRig()
    {
        using namespace kinetra;
        TestAvatarConstant& made = *this;
        skeleton::Skeleton* s = skeleton::CreateSkeleton(3, 0, made.allocator);
        for (UInt32 i = 0; i < 3; ++i)
        {
            s->m_Node[i].m_ParentId = (SInt32)i - 1;
            s->m_ID[i] = 100 + i;
        }
        skeleton::SkeletonPose* pose = skeleton::CreateSkeletonPose(s, made.allocator);
        skeleton::SkeletonPose* defaultPose = skeleton::CreateSkeletonPose(s, made.allocator);
        skeleton::Skeleton* chain = skeleton::CreateSkeleton(2, 0, made.allocator);
        chain->m_Node[1].m_ParentId = 0;
        chain->m_ID[0] = 100;
        chain->m_ID[1] = 101;
        made.constant = animation::CreateAvatarConstant(s, pose, defaultPose, nullptr, chain, 1,
                                                        math::xform(), made.allocator);
    }
};

// The bytes CopyBlob makes of a constant.
inline std::vector<UInt8> AvatarBlobBytes(const kinetra::animation::AvatarConstant& constant)
{
    kinetra::memory::ChainedAllocator allocator(4096);
    size_t size = 0;
    const UInt8* bytes =
        reinterpret_cast<const UInt8*>(kinetra::animation::CopyBlob(constant, allocator, size));
    return std::vector<UInt8>(bytes, bytes + size);
}
