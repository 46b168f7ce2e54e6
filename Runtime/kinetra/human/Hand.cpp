/*
 * Translates between the skeleton nodes of a hand's phalanges and its muscle values, and sets up
 * the axes that give those values their meaning. HandSetupAxes or HandCopyAxes fills in the axes
 * first. After that HandPoseSolve mixes the hand controls into the muscles, Hand2SkeletonPose
 * writes them to a local pose and Skeleton2HandPose reads them back. The finger measurements and
 * the finger IK use the same node lookup. A phalange may be missing, marked by a negative node,
 * and the code then passes over it.
 */
#include "Runtime/kinetra/human/Hand.h"

#include "Runtime/kinetra/skeleton/SkeletonIK.h"

namespace kinetra
{
namespace hand
{
namespace
{
using math::float4;

const char* const kFingerNames[kLastFinger] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kPhalangeNames[kLastPhalange] = {"Proximal", "Intermediate", "Distal"};
const char* const kFingerDoFNames[kLastFingerDoF] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};

// By phalange, then skeleton DoF component z, y, x.
const int kPhalange2DoF[kLastPhalange][3] = {
    {kProximalDownUp, kProximalInOut, -1}, {kIntermediateCloseOpen, -1, -1}, {kDistalCloseOpen, -1, -1}};
// The inverse of MuscleFromBone. A finger has four entries, the first two naming its proximal
// bone, which has both a stretch and a spread muscle.
const int kDoF2Bone[s_DoFCount] = {0, 0, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11, 12, 12, 13, 14};

skeleton::SetupAxesInfo Info(float mainY, float preY, float preZ, float minY, float minZ, float maxY,
                             float maxZ, float sx, float sy, float sz, float sw)
{
    skeleton::SetupAxesInfo info;
    // The quaternion is not of unit length: with w at 1, a single y or z entry is the tangent of
    // half the angle, so 0.2 stands for about 22.6 degrees. x stays 0 here and in the limits, as
    // no finger muscle turns about x.
    info.m_PreQ = float4(0, preY, preZ, 1);
    info.m_MainAxis = mainY != 0 ? float4(0, 1, 0, 0) : float4(0, 0, 1, 0);
    info.m_Min = float4(0, minY, minZ, 0);
    info.m_Max = float4(0, maxY, maxZ, 0);
    info.m_Sgn = float4(sx, sy, sz, sw);
    info.m_Type = 1;
    info.m_ForceAxis = 0;
    return info;
}

// Rows run finger by finger, proximal to distal. Only proximal rows have a y range, matching the
// single spread muscle. The y sign changes between middle and ring, so it has to be kept in step
// when rows are edited.
const skeleton::SetupAxesInfo kAxes[s_BoneCount] = {
    Info(1, 0.125f, 0.125f, -25, -20, 25, 20, -1, -1, 1, -1),
    Info(1, -0.2f, 0, 0, -40, 0, 35, -1, 1, 1, -1),
    Info(1, -0.2f, 0, 0, -40, 0, 35, -1, 1, 1, -1),
    Info(0, 0.08f, 0.3f, -20, -50, 20, 50, -1, -1, -1, -1),
    Info(0, 0, 0.33f, 0, -45, 0, 45, -1, 1, -1, -1),
    Info(0, 0, 0.33f, 0, -45, 0, 45, -1, 1, -1, -1),
    Info(0, 0.04f, 0.3f, -7.5f, -50, 7.5f, 50, -1, -1, -1, -1),
    Info(0, 0, 0.33f, 0, -45, 0, 45, -1, 1, -1, -1),
    Info(0, 0, 0.33f, 0, -45, 0, 45, -1, 1, -1, -1),
    Info(0, -0.04f, 0.3f, -7.5f, -50, 7.5f, 50, -1, 1, -1, -1),
    Info(0, 0, 0.33f, 0, -45, 0, 45, -1, 1, -1, -1),
    Info(0, 0, 0.33f, 0, -45, 0, 45, -1, 1, -1, -1),
    Info(0, -0.08f, 0.3f, -20, -50, 20, 50, -1, 1, -1, -1),
    Info(0, 0, 0.33f, 0, -45, 0, 45, -1, 1, -1, -1),
    Info(0, 0, 0.33f, 0, -45, 0, 45, -1, 1, -1, -1),
};

// Ring distal, for example, is 3 * 3 + 2 = 11. The arguments are not range checked.
int Node(const Hand* hand, int finger, int phalange)
{
    return hand->m_HandBoneIndex[finger * kLastPhalange + phalange];
}
} // namespace

Hand::Hand()
{
    // 0 would be a valid node, so an unmapped bone has to be -1.
    for (SInt32& index : m_HandBoneIndex)
        index = -1;
}

// With all controls at 0, HandPoseSolve passes the muscle values through unchanged.
HandPose::HandPose()
    : m_Override(0)
    , m_CloseOpen(0)
    , m_InOut(0)
    , m_Grab(0)
{
    for (float& value : m_DoFArray)
        value = 0;
}

const char* FingerName(UInt32 finger)
{
    // The name lookups do not check their index; it must be below the matching kLast value.
    return kFingerNames[finger];
}
const char* PhalangeName(UInt32 phalange)
{
    return kPhalangeNames[phalange];
}
const char* FingerDoFName(UInt32 dof)
{
    return kFingerDoFNames[dof];
}
const skeleton::SetupAxesInfo& GetAxeInfo(UInt32 bone)
{
    // Valid for 0 to s_BoneCount - 1; the reference is to a constant table and needs no release.
    return kAxes[bone];
}

int MuscleFromBone(int bone, int dof)
{
    if (bone < 0 || bone >= s_BoneCount || dof < 0 || dof > 2)
        return -1;
    // The table lists z first, hence 2 - dof. Bone 4 about z: 4 % 3 = 1 selects the intermediate
    // row, which gives 2, and one finger further on makes muscle 6. kDoF2Bone[6] leads back to
    // bone 4.
    const int fingerDoF = kPhalange2DoF[bone % kLastPhalange][2 - dof];
    return fingerDoF < 0 ? -1 : fingerDoF + kLastFingerDoF * (bone / kLastPhalange);
}

int BoneFromMuscle(int muscle)
{
    return muscle >= 0 && muscle < s_DoFCount ? kDoF2Bone[muscle] : -1;
}

Hand* CreateHand(memory::Allocator& allocator)
{
    return memory::Construct<Hand>(allocator, 4);
}

// Needs the allocator that CreateHand was given. Null is accepted.
void DestroyHand(Hand* hand, memory::Allocator& allocator)
{
    if (hand != nullptr)
        allocator.Deallocate(hand);
}

void HandPoseCopy(const HandPose* source, HandPose* destination)
{
    // The grab transform and the controls of the destination keep their values.
    for (int i = 0; i < s_DoFCount; ++i)
        destination->m_DoFArray[i] = source->m_DoFArray[i];
}

void HandSetupAxes(const Hand* hand, const skeleton::SkeletonPose* globalPose, skeleton::Skeleton* skeleton,
                   bool side)
{
    for (int f = 0; f < kLastFinger; ++f)
    {
        const int p = Node(hand, f, kProximal), i = Node(hand, f, kIntermediate), d = Node(hand, f, kDistal);
        const int first = f * kLastPhalange;
        // The proximal points toward the intermediate; when that is missing, i is -1 and no
        // reference node is given.
        if (p >= 0)
            skeleton::SetupAxes(skeleton, globalPose, kAxes[first], p, i, side, 1.0f);
        if (i >= 0)
        {
            // Without a distal bone the intermediate continues the proximal's direction.
            if (d >= 0)
                skeleton::SetupAxes(skeleton, globalPose, kAxes[first + 1], i, d, side, 1.0f);
            else if (p >= 0)
                skeleton::SetupAxes(skeleton, globalPose, kAxes[first + 1], i, p, side, -0.75f);
            else
                skeleton::SetupAxes(skeleton, globalPose, kAxes[first + 1], i, -1, side, 1.0f);
        }
        // No bone follows the distal, so it is measured against the intermediate behind it. The
        // negative factor reverses that direction to point outward.
        if (d >= 0)
        {
            if (i >= 0)
                skeleton::SetupAxes(skeleton, globalPose, kAxes[first + 2], d, i, side, -0.75f);
            else
                skeleton::SetupAxes(skeleton, globalPose, kAxes[first + 2], d, -1, side, 1.0f);
        }
    }
}

void HandCopyAxes(const Hand* sourceHand, const skeleton::Skeleton* sourceSkeleton,
                  const Hand* destinationHand, skeleton::Skeleton* destinationSkeleton)
{
    for (int b = 0; b < s_BoneCount; ++b)
    {
        const math::Axes* from = skeleton::SkeletonNodeAxes(sourceSkeleton, sourceHand->m_HandBoneIndex[b]);
        math::Axes* to = skeleton::SkeletonNodeAxes(destinationSkeleton, destinationHand->m_HandBoneIndex[b]);
        // Bones that only one hand has are left out, so the destination keeps its own axes there.
        if (from != nullptr && to != nullptr)
            *to = *from;
    }
}

void HandPoseSolve(const HandPose* source, HandPose* destination)
{
    for (int f = 0; f < kLastFinger; ++f)
        for (int k = 0; k < kLastFingerDoF; ++k)
        {
            const int m = f * kLastFingerDoF + k;
            // The override fades the stored muscle, but the control is added in full whatever the
            // override is. With override 0.25, muscle 0.8 and close-open 0.1 the result is 0.6 +
            // 0.1 = 0.7. Nothing is clamped. Source and destination may be the same pose, since
            // each value depends only on itself and the controls.
            destination->m_DoFArray[m] = (1.0f - source->m_Override) * source->m_DoFArray[m] +
                                         (k == kProximalInOut ? source->m_InOut : source->m_CloseOpen);
        }
}

void Hand2SkeletonPose(const Hand* hand, const skeleton::Skeleton* skeleton, const HandPose* handPose,
                       skeleton::SkeletonPose* localPose)
{
    for (int f = 0; f < kLastFinger; ++f)
    {
        // Points at the finger's own four values, so the FingerDoF names index them directly.
        const float* v = handPose->m_DoFArray + f * kLastFingerDoF;
        const int p = Node(hand, f, kProximal), i = Node(hand, f, kIntermediate), d = Node(hand, f, kDistal);
        if (p >= 0)
            skeleton::SkeletonSetDoF(skeleton, localPose, float4(0, v[kProximalInOut], v[kProximalDownUp], 0),
                                     p);
        if (i >= 0)
            skeleton::SkeletonSetDoF(skeleton, localPose, float4(0, 0, v[kIntermediateCloseOpen], 0), i);
        if (d >= 0)
            skeleton::SkeletonSetDoF(skeleton, localPose, float4(0, 0, v[kDistalCloseOpen], 0), d);
    }
}

// The reverse of Hand2SkeletonPose, with offset added to each value read. Muscles of missing bones
// keep what handPose held before.
void Skeleton2HandPose(const Hand* hand, const skeleton::Skeleton* skeleton,
                       const skeleton::SkeletonPose* localPose, HandPose* handPose, float offset)
{
    for (int f = 0; f < kLastFinger; ++f)
    {
        float* v = handPose->m_DoFArray + f * kLastFingerDoF;
        const int p = Node(hand, f, kProximal), i = Node(hand, f, kIntermediate), d = Node(hand, f, kDistal);
        if (p >= 0)
        {
            const float4 dof = skeleton::SkeletonGetDoF(skeleton, localPose, p);
            v[kProximalInOut] = dof.y + offset;
            v[kProximalDownUp] = dof.z + offset;
        }
        if (i >= 0)
            v[kIntermediateCloseOpen] = skeleton::SkeletonGetDoF(skeleton, localPose, i).z + offset;
        if (d >= 0)
            v[kDistalCloseOpen] = skeleton::SkeletonGetDoF(skeleton, localPose, d).z + offset;
    }
}

void FingerLengths(const Hand* hand, const skeleton::Skeleton* skeleton, float* lengths)
{
    for (int f = 0; f < kLastFinger; ++f)
    {
        // Starts from 0, so a finger without bones gets length 0 rather than an old value.
        lengths[f] = 0;
        for (int p = 0; p < kLastPhalange; ++p)
            if (Node(hand, f, p) >= 0)
                lengths[f] += skeleton::SkeletonNodeLength(skeleton, Node(hand, f, p));
    }
}

// Entries of fingers without a proximal bone are not written, so the caller has to give positions
// a starting value. FingerTipsFromPose does the same for a missing distal.
void FingerBaseFromPose(const Hand* hand, const skeleton::SkeletonPose* globalPose, float4* positions)
{
    for (int f = 0; f < kLastFinger; ++f)
        if (Node(hand, f, kProximal) >= 0)
            positions[f] = globalPose->m_X[Node(hand, f, kProximal)].t;
}

void FingerTipsFromPose(const Hand* hand, const skeleton::Skeleton* skeleton,
                        const skeleton::SkeletonPose* globalPose, float4* positions)
{
    // The tip is the far end of the distal bone, not the node's own position.
    for (int f = 0; f < kLastFinger; ++f)
        if (Node(hand, f, kDistal) >= 0)
            positions[f] = skeleton::SkeletonNodeEndPoint(skeleton, Node(hand, f, kDistal), globalPose);
}

void FingersIKSolve(const Hand* hand, const skeleton::Skeleton* skeleton, const float4* goals,
                    const float* weights, skeleton::SkeletonPose* localPose,
                    skeleton::SkeletonPose* globalPose)
{
    for (int f = 0; f < kLastFinger; ++f)
    {
        const int p = Node(hand, f, kProximal), i = Node(hand, f, kIntermediate), d = Node(hand, f, kDistal);
        // The solver needs the full chain, so a finger lacking any phalange is not moved. goals
        // and weights are read by finger number, so both need five entries.
        if (p >= 0 && i >= 0 && d >= 0)
            skeleton::Skeleton3BoneIK(skeleton, p, i, d, goals[f], weights[f], localPose, globalPose);
    }
}
} // namespace hand
} // namespace kinetra
