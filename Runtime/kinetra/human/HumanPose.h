#pragma once

// The muscle-space pose of a humanoid, in which clips are stored, blended, layered and mirrored,
// and its conversion to and from the rotations of a skeleton pose.

#include "Runtime/kinetra/generic/bitset.h"
#include "Runtime/kinetra/human/Hand.h"
#include "Runtime/kinetra/human/Human.h"
#include "Runtime/kinetra/math/Math.h"

namespace kinetra
{
namespace human
{
struct alignas(16) HumanGoal
{
    math::xform m_X;
    float m_WeightT;
    float m_WeightR;
    math::float4 m_HintT; // knee or elbow
    float m_HintWeightT;

    HumanGoal()
        : m_WeightT(0)
        , m_WeightR(0)
        , m_HintWeightT(0)
    {
    }
    static const char* GetTypeString() { return "HumanGoal"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_X);
        TRANSFER(m_WeightT);
        TRANSFER(m_WeightR);
        TRANSFER(m_HintT);
        TRANSFER(m_HintWeightT);
    }
};

struct alignas(16) HumanPose
{
    math::xform m_RootX; // the mass-centre frame
    math::float4 m_LookAtPosition;
    math::float4 m_LookAtWeight;
    HumanGoal m_GoalArray[kLastGoal];
    hand::HandPose m_LeftHandPose;
    hand::HandPose m_RightHandPose;
    float m_DoFArray[kLastDoF];

    HumanPose();
    static const char* GetTypeString() { return "HumanPose"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_RootX);
        TRANSFER(m_LookAtPosition);
        TRANSFER(m_LookAtWeight);
        StaticArrayTransfer<HumanGoal, kLastGoal> goals(m_GoalArray);
        transfer.Transfer(goals, "m_GoalArray");
        TRANSFER(m_LeftHandPose);
        TRANSFER(m_RightHandPose);
        StaticArrayTransfer<float, kLastDoF> muscles(m_DoFArray);
        transfer.Transfer(muscles, "m_DoFArray");
    }
};

static_assert(sizeof(HumanGoal) == 96 && sizeof(HumanPose) == 960, "the stored pose layouts");

// Bit 0 the root, muscle m at m + 1, goal g at 53 + g, the left and right hands at 57 and 58.
typedef kinetra::bitset<59> HumanPoseMask;
const int kMaskRootIndex = 0;
const int kMaskDoFStartIndex = 1;
const int kMaskGoalStartIndex = kMaskDoFStartIndex + kLastDoF;
const int kMaskLeftHand = kMaskGoalStartIndex + kLastGoal;
const int kMaskRightHand = kMaskLeftHand + 1;
static_assert(sizeof(HumanPoseMask) == 8, "the body mask is two 32-bit words");
static_assert(kMaskRightHand + 1 == 59, "the full-body mask is every bit of HumanPoseMask");

HumanPoseMask FullBodyMask();
bool MaskHasLeftFootGoal(const HumanPoseMask& mask);
bool MaskHasRightFootGoal(const HumanPoseMask& mask);
// Between a goal's end-bone frame and the goal frame scripts see.
math::float4 HumanGetGoalOrientationOffset(Goal goal);

void Human2SkeletonPose(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* localPose,
                        int bone);
// Bones 1-23, then the hands that are present.
void Human2SkeletonPose(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* localPose);
void Skeleton2HumanPose(const Human* human, const skeleton::SkeletonPose* localPose, HumanPose* pose,
                        int bone);
void Skeleton2HumanPose(const Human* human, const skeleton::SkeletonPose* localPose, HumanPose* pose);
// Folds the muscles of missing optional bones into their neighbours.
void HumanPoseAdjustForMissingBones(const Human* human, HumanPose* pose);

void HumanPoseClear(HumanPose& pose);
void HumanPoseCopy(HumanPose& dst, const HumanPose& src, bool musclesOnly);
// What the mask leaves out is cleared.
void HumanPoseCopy(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask);
void HumanPoseAdd(HumanPose& dst, const HumanPose& a, const HumanPose& b);
void HumanPoseSub(HumanPose& dst, const HumanPose& a, const HumanPose& b);
void HumanPoseWeight(HumanPose& dst, const HumanPose& src, float w);
// Mirrors pose in place; same is not read.
void HumanPoseMirror(HumanPose& pose, const HumanPose& same);
// dst must not be one of the poses.
void HumanPoseBlend(HumanPose& dst, HumanPose** poses, float* weights, UInt32 count);
void HumanPoseAddOverrideLayer(HumanPose& dst, const HumanPose& layer, float w, const HumanPoseMask& mask);
void HumanPoseAddAdditiveLayer(HumanPose& dst, const HumanPose& layer, float w, const HumanPoseMask& mask);

// Fills masses[bone] and its descendants with the default masses they carry; returns masses[bone].
float ComputeHierarchicMass(int bone, float* masses);
// 1 when every muscle of the delta pose is 0, 0 when each is at or beyond tolerance (> 0).
float DeltaPoseQuality(HumanPose& pose, float tolerance);
} // namespace human
} // namespace kinetra
