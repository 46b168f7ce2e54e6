#pragma once

// The humanoid body plan (24 bones, 52 muscles, four IK goals, two optional hands) mapped onto one
// avatar skeleton, with what retargeting and IK need of that skeleton.

#include "Runtime/Serialize/OffsetPtr.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/kinetra/human/Hand.h"
#include "Runtime/kinetra/math/Axes.h"
#include "Runtime/kinetra/math/Collider.h"
#include "Runtime/kinetra/math/Math.h"
#include "Runtime/kinetra/memory/Allocator.h"
#include "Runtime/kinetra/skeleton/Skeleton.h"

namespace kinetra
{
namespace human
{
enum Bones
{
    kHips,
    kLeftUpperLeg,
    kRightUpperLeg,
    kLeftLowerLeg,
    kRightLowerLeg,
    kLeftFoot,
    kRightFoot,
    kSpine,
    kChest,
    kNeck,
    kHead,
    kLeftShoulder,
    kRightShoulder,
    kLeftUpperArm,
    kRightUpperArm,
    kLeftLowerArm,
    kRightLowerArm,
    kLeftHand,
    kRightHand,
    kLeftToes,
    kRightToes,
    kLeftEye,
    kRightEye,
    kJaw,
    kLastBone
};

const int kLastDoF = 52;

enum Goal
{
    kLeftFootGoal,
    kRightFootGoal,
    kLeftHandGoal,
    kRightHandGoal,
    kLastGoal
};

// Per goal: its end bone, then the top, middle and end bones of its limb.
struct HumanGoalInfo
{
    int m_Index;
    int m_TopIndex;
    int m_MidIndex;
    int m_EndIndex;
};
extern const HumanGoalInfo s_HumanGoalInfo[kLastGoal];

struct alignas(16) Handle
{
    math::xform m_X; // relative to the bone
    UInt32 m_ParentHumanIndex;
    UInt32 m_ID;

    Handle()
        : m_ParentHumanIndex(0xffffffffu)
        , m_ID(0xffffffffu)
    {
    }
    static const char* GetTypeString() { return "Handle"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_X);
        TRANSFER(m_ParentHumanIndex);
        TRANSFER(m_ID);
    }
};

struct alignas(16) Human
{
    math::xform m_RootX; // mass centre and body orientation of the reference pose
    OffsetPtr<skeleton::Skeleton> m_Skeleton;
    OffsetPtr<skeleton::SkeletonPose> m_SkeletonPose; // the reference pose, local
    OffsetPtr<hand::Hand> m_LeftHand;
    OffsetPtr<hand::Hand> m_RightHand;
    UInt32 m_HandlesCount;
    OffsetPtr<Handle> m_Handles;
    UInt32 m_ColliderCount;
    OffsetPtr<math::Collider> m_ColliderArray;
    SInt32 m_HumanBoneIndex[kLastBone]; // skeleton node, -1 when missing
    float m_HumanBoneMass[kLastBone];   // normalised
    SInt32 m_ColliderIndex[kLastBone];
    float m_Scale; // mass-centre height of the reference pose
    float m_ArmTwist;
    float m_ForeArmTwist;
    float m_UpperLegTwist;
    float m_LegTwist;
    float m_ArmStretch;
    float m_LegStretch;
    float m_FeetSpacing;
    bool m_HasLeftHand;
    bool m_HasRightHand;

    Human();

    static const char* GetTypeString() { return "Human"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_RootX);
        TRANSFER(m_Skeleton);
        TRANSFER(m_SkeletonPose);
        TRANSFER(m_LeftHand);
        TRANSFER(m_RightHand);
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_HandlesCount);
        OffsetPtrArrayTransfer<Handle> handles(m_Handles, m_HandlesCount);
        transfer.Transfer(handles, "m_Handles");
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_ColliderCount);
        OffsetPtrArrayTransfer<math::Collider> colliders(m_ColliderArray, m_ColliderCount);
        transfer.Transfer(colliders, "m_ColliderArray");
        StaticArrayTransfer<SInt32, kLastBone> bones(m_HumanBoneIndex);
        transfer.Transfer(bones, "m_HumanBoneIndex");
        StaticArrayTransfer<float, kLastBone> masses(m_HumanBoneMass);
        transfer.Transfer(masses, "m_HumanBoneMass");
        StaticArrayTransfer<SInt32, kLastBone> colliderIndices(m_ColliderIndex);
        transfer.Transfer(colliderIndices, "m_ColliderIndex");
        TRANSFER(m_Scale);
        TRANSFER(m_ArmTwist);
        TRANSFER(m_ForeArmTwist);
        TRANSFER(m_UpperLegTwist);
        TRANSFER(m_LegTwist);
        TRANSFER(m_ArmStretch);
        TRANSFER(m_LegStretch);
        TRANSFER(m_FeetSpacing);
        TRANSFER(m_HasLeftHand);
        TRANSFER(m_HasRightHand);
        if constexpr (!IsBlobLayoutTransfer<TransferFunction>::value)
            transfer.Align();
    }
};

static_assert(sizeof(Human) == 432 && alignof(Human) == 16 && sizeof(Handle) == 64,
              "the stored human layout");

// The body plan's tables.
bool RequiredBone(UInt32 bone);
const char* BoneName(UInt32 bone);
const char* MuscleName(UInt32 muscle);
// The muscle of bone about axis (0 x, 1 y, 2 z); -1 for none.
int MuscleFromBone(int bone, int axis);
int BoneFromMuscle(int muscle);
// The bone axis (0 x, 1 y, 2 z) a muscle turns.
int MuscleAxis(int muscle);
const skeleton::SetupAxesInfo& GetAxeInfo(UInt32 bone);
float BoneDefaultMass(int bone); // before normalisation
// Up to three children; returns their count.
int BoneChildren(int bone, const int** children);

Human* CreateHuman(skeleton::Skeleton* skeleton, skeleton::SkeletonPose* pose, UInt32 handleCount,
                   UInt32 colliderCount, memory::Allocator& allocator);
void DestroyHuman(Human* human, memory::Allocator& allocator);
// Moves the masses of missing optional bones to their nearest present ancestor.
void HumanAdjustMass(Human* human);
void HumanSetupAxes(Human* human, const skeleton::SkeletonPose* globalPose);

math::float4 HumanComputeBoneMassCenter(const Human* human, const skeleton::SkeletonPose* globalPose,
                                        int bone);
math::float4 HumanComputeMassCenter(const Human* human, const skeleton::SkeletonPose* globalPose);
float HumanComputeMomentumOfInertia(const Human* human, const skeleton::SkeletonPose* globalPose);
math::float4 HumanComputeOrientation(const Human* human, const skeleton::SkeletonPose* globalPose);
math::xform HumanComputeRootXform(const Human* human, const skeleton::SkeletonPose* globalPose);

math::Axes GetAxes(const Human* human, int bone);
void HumanCopyAxes(const Human* source, Human* destination);
// Radians; min 1 and max -1 when the muscle's bone has no axes.
void GetMuscleRange(const Human* human, int muscle, float& min, float& max);
math::float4 AddAxis(const Human* human, int node, const math::float4& q);
math::float4 RemoveAxis(const Human* human, int node, const math::float4& q);
} // namespace human
} // namespace kinetra
