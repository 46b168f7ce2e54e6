/*
 * Does the arithmetic on muscle-space poses: conversion to and from a skeleton's local rotations,
 * copying, mirroring, differences, blending and layering. Transforms (the root and the goals) go
 * through ForEachX, which also passes their mask index, while muscles and fingers are plain floats
 * handled one by one. A delta from HumanPoseSub can be scaled by HumanPoseWeight and put back by
 * HumanPoseAdd or HumanPoseAddAdditiveLayer. These operations leave look-at values and the goals'
 * weights and hints alone.
 */
#include "Runtime/kinetra/human/HumanPose.h"

#include <cmath>

namespace kinetra
{
namespace human
{
namespace
{
using math::float4;
using math::xform;

// Muscles below 18 have no counterpart on the other side to swap with; the ones listed here change
// sign instead.
const int kMirrorNegated[] = {1, 2, 4, 5, 7, 8, 10, 11, 13, 15, 17};
// Left and right ranges are swapped by offset, so both sides must list their muscles in the same
// order. Together the four ranges cover 18 to 51, the last muscle.
const int kLeftLegFirst = 18, kRightLegFirst = 26, kLegCount = 8;
const int kLeftArmFirst = 34, kRightArmFirst = 43, kArmCount = 9;

// Calls function(transform, mask index) for the root, then each goal. The index lets a callback
// test a mask or find the same transform in another pose with XOf.
template <class Function> void ForEachX(HumanPose& pose, Function function)
{
    function(pose.m_RootX, kMaskRootIndex);
    for (int g = 0; g < kLastGoal; ++g)
        function(pose.m_GoalArray[g].m_X, kMaskGoalStartIndex + g);
}

void ClearFingers(hand::HandPose& pose)
{
    for (float& value : pose.m_DoFArray)
        value = 0;
}

void SwapFingers(hand::HandPose& a, hand::HandPose& b)
{
    for (int i = 0; i < hand::s_DoFCount; ++i)
    {
        const float t = a.m_DoFArray[i];
        a.m_DoFArray[i] = b.m_DoFArray[i];
        b.m_DoFArray[i] = t;
    }
}

float4 MirrorPosition(const float4& t)
{
    return float4(-t.x, t.y, t.z, t.w);
}

// Reflects a goal across the plane x = 0, which negates x of the position and y and z of the
// quaternion. k multiplies from the right, so it turns the result about the goal's own axes.
xform MirrorGoal(const xform& x, const float4& k)
{
    const float4 m(x.q.x, -x.q.y, -x.q.z, x.q.w);
    return xform(MirrorPosition(x.t), math::quatNormalize(math::quatMul(m, k)), x.s);
}

void Swap(float& a, float& b)
{
    const float t = a;
    a = b;
    b = t;
}

// The two layer rules for one float: override replaces by w, additive adds w times.
float Override(float dst, float layer, float w)
{
    // Full weight returns the layer value itself, whatever dst held. Below that, dst 0.2, layer
    // 0.6 and w 0.25 give 0.15 + 0.15 = 0.3.
    return w >= 1 ? layer : dst * (1.0f - w) + layer * w;
}
} // namespace

HumanPose::HumanPose()
{
    for (float& value : m_DoFArray)
        value = 0;
}

HumanPoseMask FullBodyMask()
{
    HumanPoseMask mask;
    mask.setAll();
    return mask;
}

bool MaskHasLeftFootGoal(const HumanPoseMask& mask)
{
    return mask.test(kMaskGoalStartIndex + kLeftFootGoal);
}
bool MaskHasRightFootGoal(const HumanPoseMask& mask)
{
    return mask.test(kMaskGoalStartIndex + kRightFootGoal);
}

float4 HumanGetGoalOrientationOffset(Goal goal)
{
    const float s = 0.70710677f;
    switch (goal)
    {
    case kLeftFootGoal:
    case kRightFootGoal:
        return float4(0.5f, -0.5f, 0.5f, 0.5f);
    case kLeftHandGoal:
        return float4(s, 0, s, 0);
    default:
        return float4(0, s, 0, s);
    }
}

void Human2SkeletonPose(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* localPose,
                        int bone)
{
    const int node = human->m_HumanBoneIndex[bone];
    if (node < 0)
        return;
    float4 dof;
    for (int axis = 0; axis < 3; ++axis)
    {
        const int muscle = MuscleFromBone(bone, axis);
        dof[axis] = muscle >= 0 ? pose->m_DoFArray[muscle] : 0.0f;
    }
    skeleton::SkeletonSetDoF(human->m_Skeleton.Get(), localPose, dof, node);
}

void Human2SkeletonPose(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* localPose)
{
    for (int bone = 1; bone < kLastBone; ++bone)
        Human2SkeletonPose(human, pose, localPose, bone);
    if (human->m_HasLeftHand)
        hand::Hand2SkeletonPose(human->m_LeftHand.Get(), human->m_Skeleton.Get(), &pose->m_LeftHandPose,
                                localPose);
    if (human->m_HasRightHand)
        hand::Hand2SkeletonPose(human->m_RightHand.Get(), human->m_Skeleton.Get(), &pose->m_RightHandPose,
                                localPose);
}

// For a missing bone, or an axis without a muscle, nothing is written, so those muscles keep the
// values pose came with.
void Skeleton2HumanPose(const Human* human, const skeleton::SkeletonPose* localPose, HumanPose* pose,
                        int bone)
{
    const int node = human->m_HumanBoneIndex[bone];
    if (node < 0)
        return;
    const float4 dof = skeleton::SkeletonGetDoF(human->m_Skeleton.Get(), localPose, node);
    for (int axis = 0; axis < 3; ++axis)
    {
        const int muscle = MuscleFromBone(bone, axis);
        if (muscle >= 0)
            pose->m_DoFArray[muscle] = dof[axis];
    }
}

void Skeleton2HumanPose(const Human* human, const skeleton::SkeletonPose* localPose, HumanPose* pose)
{
    for (int bone = 1; bone < kLastBone; ++bone)
        Skeleton2HumanPose(human, localPose, pose, bone);
    if (human->m_HasLeftHand)
        hand::Skeleton2HandPose(human->m_LeftHand.Get(), human->m_Skeleton.Get(), localPose,
                                &pose->m_LeftHandPose, 0);
    if (human->m_HasRightHand)
        hand::Skeleton2HandPose(human->m_RightHand.Get(), human->m_Skeleton.Get(), localPose,
                                &pose->m_RightHandPose, 0);
}

// Has to run before the muscles go to the skeleton, since Human2SkeletonPose skips a missing bone
// and its motion would be lost. Folded muscles become 0, so a second call adds nothing.
void HumanPoseAdjustForMissingBones(const Human* human, HumanPose* pose)
{
    float* m = pose->m_DoFArray;
    struct Fold
    {
        int bone, from, to, count;
        float factor;
    };
    // The shoulder factors put a shoulder's swing into the arm in the proportion of their ranges.
    const Fold folds[] = {{kNeck, 6, 9, 3, 1.0f},
                          {kChest, 3, 0, 3, 1.0f},
                          {kLeftShoulder, 34, 36, 1, 0.15f},
                          {kLeftShoulder, 35, 37, 1, 0.28125f},
                          {kRightShoulder, 43, 45, 1, 0.15f},
                          {kRightShoulder, 44, 46, 1, 0.28125f}};
    for (const Fold& fold : folds)
    {
        if (human->m_HumanBoneIndex[fold.bone] >= 0)
            continue;
        for (int i = 0; i < fold.count; ++i)
        {
            // Without a left shoulder, muscle 34 at 1.0 adds 0.15 to muscle 36; without a neck,
            // muscles 6 to 8 go in full to 9 to 11.
            m[fold.to + i] += fold.factor * m[fold.from + i];
            m[fold.from + i] = 0;
        }
    }
}

void HumanPoseClear(HumanPose& pose)
{
    ForEachX(pose, [](xform& x, int) { x = xform(); });
    for (float& value : pose.m_DoFArray)
        value = 0;
    ClearFingers(pose.m_LeftHandPose);
    ClearFingers(pose.m_RightHandPose);
}

// Fingers count as muscles here. With musclesOnly the root and goal transforms of dst survive,
// which RetargetTo needs when it takes a second pose's muscles after placing them.
void HumanPoseCopy(HumanPose& dst, const HumanPose& src, bool musclesOnly)
{
    if (!musclesOnly)
    {
        dst.m_RootX = src.m_RootX;
        for (int g = 0; g < kLastGoal; ++g)
            dst.m_GoalArray[g].m_X = src.m_GoalArray[g].m_X;
    }
    for (int i = 0; i < kLastDoF; ++i)
        dst.m_DoFArray[i] = src.m_DoFArray[i];
    dst.m_LeftHandPose = src.m_LeftHandPose;
    dst.m_RightHandPose = src.m_RightHandPose;
}

void HumanPoseCopy(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask)
{
    if (mask.all())
    {
        HumanPoseCopy(dst, src, false);
        return;
    }
    for (int i = 0; i < kLastDoF; ++i)
        dst.m_DoFArray[i] = mask.test(kMaskDoFStartIndex + i) ? src.m_DoFArray[i] : 0.0f;
    const bool left = mask.test(kMaskLeftHand), right = mask.test(kMaskRightHand);
    for (int i = 0; i < hand::s_DoFCount; ++i)
    {
        dst.m_LeftHandPose.m_DoFArray[i] = left ? src.m_LeftHandPose.m_DoFArray[i] : 0.0f;
        dst.m_RightHandPose.m_DoFArray[i] = right ? src.m_RightHandPose.m_DoFArray[i] : 0.0f;
    }
    dst.m_RootX = mask.test(kMaskRootIndex) ? src.m_RootX : xform();
    for (int g = 0; g < kLastGoal; ++g)
        dst.m_GoalArray[g].m_X = mask.test(kMaskGoalStartIndex + g) ? src.m_GoalArray[g].m_X : xform();
}

namespace
{
// dst = op(a, b) over the muscle and finger values.
template <class Op> void CombineValues(HumanPose& dst, const HumanPose& a, const HumanPose& b, Op op)
{
    // Each element is read before the same element of dst is written, so dst may be a or b.
    for (int i = 0; i < kLastDoF; ++i)
        dst.m_DoFArray[i] = op(a.m_DoFArray[i], b.m_DoFArray[i]);
    for (int i = 0; i < hand::s_DoFCount; ++i)
    {
        dst.m_LeftHandPose.m_DoFArray[i] = op(a.m_LeftHandPose.m_DoFArray[i], b.m_LeftHandPose.m_DoFArray[i]);
        dst.m_RightHandPose.m_DoFArray[i] =
            op(a.m_RightHandPose.m_DoFArray[i], b.m_RightHandPose.m_DoFArray[i]);
    }
}

const xform& XOf(const HumanPose& pose, int maskIndex)
{
    // maskIndex has to be the root's or a goal's, as ForEachX hands out; a muscle's index would
    // fall before the start of m_GoalArray.
    return maskIndex == kMaskRootIndex ? pose.m_RootX : pose.m_GoalArray[maskIndex - kMaskGoalStartIndex].m_X;
}
} // namespace

void HumanPoseAdd(HumanPose& dst, const HumanPose& a, const HumanPose& b)
{
    ForEachX(dst, [&](xform& x, int i) { x = math::xformMul(XOf(a, i), XOf(b, i)); });
    CombineValues(dst, a, b, [](float u, float v) { return u + v; });
}

// Yields the transform that leads from b to a, expressed in b's axes, with its scale set to 1.
// Muscles simply subtract: 0.5 in a and 0.2 in b leave 0.3.
void HumanPoseSub(HumanPose& dst, const HumanPose& a, const HumanPose& b)
{
    ForEachX(dst,
             [&](xform& x, int i)
             {
                 const xform& xa = XOf(a, i);
                 const xform& xb = XOf(b, i);
                 const float4 inverse = math::quatConj(xb.q);
                 x = xform(math::quatMulVec(inverse, xa.t - xb.t),
                           math::quatNormalize(math::quatMul(inverse, xa.q)), float4(1, 1, 1, 1));
             });
    CombineValues(dst, a, b, [](float u, float v) { return u - v; });
}

void HumanPoseWeight(HumanPose& dst, const HumanPose& src, float w)
{
    ForEachX(dst,
             [&](xform& x, int i)
             {
                 const xform& s = XOf(src, i);
                 // The rotation needs quatWeight: multiplying its four components by w would still
                 // be the same rotation after normalizing.
                 x = xform(s.t * w, math::quatWeight(s.q, w), float4(1, 1, 1, 1));
             });
    CombineValues(dst, src, src, [w](float u, float) { return u * w; });
}

void HumanPoseMirror(HumanPose& pose, const HumanPose&)
{
    float* m = pose.m_DoFArray;
    for (int i : kMirrorNegated)
        m[i] = -m[i];
    for (int i = 0; i < kLegCount; ++i)
        Swap(m[kLeftLegFirst + i], m[kRightLegFirst + i]);
    for (int i = 0; i < kArmCount; ++i)
        Swap(m[kLeftArmFirst + i], m[kRightArmFirst + i]);

    const float4 feet(0, 1, 0, 0), hands(0, 0, 1, 0);
    // The left goals are saved because they are overwritten before the right ones are made from
    // them.
    const xform leftFoot = pose.m_GoalArray[kLeftFootGoal].m_X;
    const xform leftHand = pose.m_GoalArray[kLeftHandGoal].m_X;
    pose.m_GoalArray[kLeftFootGoal].m_X = MirrorGoal(pose.m_GoalArray[kRightFootGoal].m_X, feet);
    pose.m_GoalArray[kRightFootGoal].m_X = MirrorGoal(leftFoot, feet);
    pose.m_GoalArray[kLeftHandGoal].m_X = MirrorGoal(pose.m_GoalArray[kRightHandGoal].m_X, hands);
    pose.m_GoalArray[kRightHandGoal].m_X = MirrorGoal(leftHand, hands);

    pose.m_RootX.t = MirrorPosition(pose.m_RootX.t);
    pose.m_RootX.q = float4(pose.m_RootX.q.x, -pose.m_RootX.q.y, -pose.m_RootX.q.z, pose.m_RootX.q.w);
    SwapFingers(pose.m_LeftHandPose, pose.m_RightHandPose);
}

// Translations and muscles are plain weighted sums, not divided by the weight total, so weights
// 0.25 and 0.5 reach only three quarters of a full pose. With count 0 the rotations become
// identity and the muscles 0.
void HumanPoseBlend(HumanPose& dst, HumanPose** poses, float* weights, UInt32 count)
{
    // The rotations start as all zeros because they are running sums until the end. This wipes dst
    // before the poses are read, so dst cannot be an input.
    ForEachX(dst, [](xform& x, int) { x = xform(float4(), float4(0, 0, 0, 0), float4(1, 1, 1, 1)); });
    CombineValues(dst, dst, dst, [](float, float) { return 0.0f; });
    float sum = 0;
    for (UInt32 p = 0; p < count; ++p)
    {
        const float w = weights[p];
        const HumanPose& pose = *poses[p];
        ForEachX(dst,
                 [&](xform& x, int i)
                 {
                     const xform& px = XOf(pose, i);
                     x.t = x.t + px.t * w;
                     // q and -q are the same rotation; taking the sign nearer to the running sum
                     // keeps similar rotations from cancelling out.
                     const float4 q = math::dot(x.q, px.q) < 0 ? -px.q : px.q;
                     x.q = x.q + q * w;
                 });
        CombineValues(dst, dst, pose, [w](float u, float v) { return u + v * w; });
        sum += w;
    }
    // Weight left over goes to the identity rotation: weights 0.25 and 0.5 leave 0.25, which is
    // added to w. At a sum of 1 or more nothing is added.
    float rest = 1.0f - sum;
    rest = rest < 0 ? 0 : rest > 1 ? 1 : rest;
    ForEachX(dst,
             [rest](xform& x, int)
             {
                 x.q.w += rest;
                 x.q = math::quatNormalize(x.q);
             });
}

void HumanPoseAddOverrideLayer(HumanPose& dst, const HumanPose& layer, float w, const HumanPoseMask& mask)
{
    // The negated test also turns away a NaN weight, along with zero and negative ones.
    if (!(w > 0))
        return;
    for (int i = 0; i < kLastDoF; ++i)
        if (mask.test(kMaskDoFStartIndex + i))
            dst.m_DoFArray[i] = Override(dst.m_DoFArray[i], layer.m_DoFArray[i], w);
    for (int i = 0; i < hand::s_DoFCount; ++i)
    {
        if (mask.test(kMaskLeftHand))
            dst.m_LeftHandPose.m_DoFArray[i] =
                Override(dst.m_LeftHandPose.m_DoFArray[i], layer.m_LeftHandPose.m_DoFArray[i], w);
        if (mask.test(kMaskRightHand))
            dst.m_RightHandPose.m_DoFArray[i] =
                Override(dst.m_RightHandPose.m_DoFArray[i], layer.m_RightHandPose.m_DoFArray[i], w);
    }
    ForEachX(dst,
             [&](xform& x, int i)
             {
                 if (!mask.test(i))
                     return;
                 const xform& l = XOf(layer, i);
                 if (w >= 1)
                 {
                     x = l;
                     return;
                 }
                 x.t = x.t + (l.t - x.t) * w;
                 x.s = x.s + (l.s - x.s) * w;
                 const float4 q = math::dot(l.q, x.q) < 0 ? -l.q : l.q;
                 x.q = math::quatNormalize(x.q + (q - x.q) * w);
             });
}

void HumanPoseAddAdditiveLayer(HumanPose& dst, const HumanPose& layer, float w, const HumanPoseMask& mask)
{
    if (!(w > 0))
        return;
    for (int i = 0; i < kLastDoF; ++i)
        if (mask.test(kMaskDoFStartIndex + i))
            dst.m_DoFArray[i] += layer.m_DoFArray[i] * w;
    for (int i = 0; i < hand::s_DoFCount; ++i)
    {
        if (mask.test(kMaskLeftHand))
            dst.m_LeftHandPose.m_DoFArray[i] += layer.m_LeftHandPose.m_DoFArray[i] * w;
        if (mask.test(kMaskRightHand))
            dst.m_RightHandPose.m_DoFArray[i] += layer.m_RightHandPose.m_DoFArray[i] * w;
    }
    ForEachX(dst,
             [&](xform& x, int i)
             {
                 if (!mask.test(i))
                     return;
                 const xform& l = XOf(layer, i);
                 // The layer's step is turned and scaled by dst's own frame, so it has to be
                 // computed before x.q changes in the next statement. The layer's scale is not
                 // used.
                 x.t = x.t + math::quatMulVec(x.q, l.t * w * x.s);
                 x.q = math::quatNormalize(math::quatMul(x.q, math::quatWeight(l.q, w)));
             });
}

// Sums depth first, so a bone's children are complete before it returns. Bones past kRightLowerArm
// count as ends and are not searched for children. Entries outside the subtree are not written.
float ComputeHierarchicMass(int bone, float* masses)
{
    masses[bone] = BoneDefaultMass(bone);
    if (bone < kRightLowerArm + 1)
    {
        const int* children;
        const int count = BoneChildren(bone, &children);
        for (int c = 0; c < count; ++c)
            masses[bone] += ComputeHierarchicMass(children[c], masses);
    }
    return masses[bone];
}

float DeltaPoseQuality(HumanPose& pose, float tolerance)
{
    float masses[kLastBone];
    // The array starts unset, so each bone that carries a muscle must lie under the hips for its
    // entry to be filled.
    ComputeHierarchicMass(kHips, masses);
    float quality = 0, total = 0;
    for (int i = 0; i < kLastDoF; ++i)
    {
        const float mass = masses[BoneFromMuscle(i)];
        // With tolerance 0.2, a muscle at 0.05 scores 0.75, and one at 0.3 would score -0.5 and is
        // held at 0. The mass makes bones that carry more of the body count more.
        float q = (tolerance - std::fabs(pose.m_DoFArray[i])) / tolerance;
        q = q < 0 ? 0 : q > 1 ? 1 : q;
        quality += mass * q;
        total += mass;
    }
    return quality / total;
}
} // namespace human
} // namespace kinetra
