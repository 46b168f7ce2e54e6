#pragma once

// Five fingers of three phalanges each mapped onto skeleton nodes, and the hand's pose in muscle
// space: four values per finger, each one DoF of one phalange normalised by that bone's limits.

#include "Runtime/Serialize/OffsetPtr.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/kinetra/math/Math.h"
#include "Runtime/kinetra/memory/Allocator.h"
#include "Runtime/kinetra/skeleton/Skeleton.h"

namespace kinetra
{
namespace hand
{
enum Finger
{
    kThumb,
    kIndex,
    kMiddle,
    kRing,
    kLittle,
    kLastFinger
};
enum Phalange
{
    kProximal,
    kIntermediate,
    kDistal,
    kLastPhalange
};
enum FingerDoF
{
    kProximalDownUp, // "1 Stretched"
    kProximalInOut,  // "Spread"
    kIntermediateCloseOpen,
    kDistalCloseOpen,
    kLastFingerDoF
};

const int s_BoneCount = kLastFinger * kLastPhalange; // finger * 3 + phalange
const int s_DoFCount = kLastFinger * kLastFingerDoF; // finger * 4 + finger DoF

struct Hand
{
    SInt32 m_HandBoneIndex[s_BoneCount]; // skeleton node, -1 when the avatar has none

    Hand();
    static const char* GetTypeString() { return "Hand"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        StaticArrayTransfer<SInt32, s_BoneCount> bones(m_HandBoneIndex);
        transfer.Transfer(bones, "m_HandBoneIndex");
    }
};

struct alignas(16) HandPose
{
    math::xform m_GrabX;
    float m_DoFArray[s_DoFCount];
    float m_Override;  // how much the three controls below replace the muscle values
    float m_CloseOpen; // added to every stretch muscle
    float m_InOut;     // added to every spread muscle
    float m_Grab;

    HandPose();
    static const char* GetTypeString() { return "HandPose"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_GrabX);
        StaticArrayTransfer<float, s_DoFCount> muscles(m_DoFArray);
        transfer.Transfer(muscles, "m_DoFArray");
        TRANSFER(m_Override);
        TRANSFER(m_CloseOpen);
        TRANSFER(m_InOut);
        TRANSFER(m_Grab);
    }
};

static_assert(sizeof(Hand) == 60 && sizeof(HandPose) == 144, "the stored hand layouts");

const char* FingerName(UInt32 finger);
const char* PhalangeName(UInt32 phalange);
const char* FingerDoFName(UInt32 dof);
const skeleton::SetupAxesInfo& GetAxeInfo(UInt32 bone);
// The hand muscle that DoF component dof (0 x, 1 y, 2 z) of hand bone bone drives; -1 for none.
int MuscleFromBone(int bone, int dof);
int BoneFromMuscle(int muscle);

Hand* CreateHand(memory::Allocator& allocator);
void DestroyHand(Hand* hand, memory::Allocator& allocator);
// The 20 muscle values only.
void HandPoseCopy(const HandPose* source, HandPose* destination);

void HandSetupAxes(const Hand* hand, const skeleton::SkeletonPose* globalPose, skeleton::Skeleton* skeleton,
                   bool side);
void HandCopyAxes(const Hand* sourceHand, const skeleton::Skeleton* sourceSkeleton,
                  const Hand* destinationHand, skeleton::Skeleton* destinationSkeleton);

// The override, close-open and in-out controls applied to the muscle values.
void HandPoseSolve(const HandPose* source, HandPose* destination);
void Hand2SkeletonPose(const Hand* hand, const skeleton::Skeleton* skeleton, const HandPose* handPose,
                       skeleton::SkeletonPose* localPose);
void Skeleton2HandPose(const Hand* hand, const skeleton::Skeleton* skeleton,
                       const skeleton::SkeletonPose* localPose, HandPose* handPose, float offset);

void FingerLengths(const Hand* hand, const skeleton::Skeleton* skeleton, float* lengths);
void FingerBaseFromPose(const Hand* hand, const skeleton::SkeletonPose* globalPose, math::float4* positions);
void FingerTipsFromPose(const Hand* hand, const skeleton::Skeleton* skeleton,
                        const skeleton::SkeletonPose* globalPose, math::float4* positions);
void FingersIKSolve(const Hand* hand, const skeleton::Skeleton* skeleton, const math::float4* goals,
                    const float* weights, skeleton::SkeletonPose* localPose,
                    skeleton::SkeletonPose* globalPose);
} // namespace hand
} // namespace kinetra
