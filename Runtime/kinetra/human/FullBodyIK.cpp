/*
 * Poses a humanoid in three stages: trunk, head and eyes turn toward the look-at target, then arms
 * and legs reach for their goals, then hands and feet take their goal rotations. The trunk goes
 * first because turning it also moves the shoulders and hands from which the arms start. local
 * carries the result, and global is rebuilt from it between steps so that a step measures the pose
 * the previous one left. The human's m_SkeletonPose and m_RootX must already describe the
 * reference pose, since the look axes come from them. Sharing out twist is a separate pass over
 * the same two poses.
 */
#include "Runtime/kinetra/human/FullBodyIK.h"

#include "Runtime/kinetra/human/Retarget.h"
#include "Runtime/kinetra/skeleton/SkeletonIK.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace kinetra
{
namespace human
{
using math::float4;
using skeleton::SkeletonPose;

namespace
{
float Clamp01(float v)
{
    return std::max(0.0f, std::min(1.0f, v));
}

// Gives -1 both for a bone number out of range and for a bone the avatar lacks, so callers need a
// single test.
int NodeOf(const Human* human, int bone)
{
    return bone >= 0 && bone < kLastBone ? human->m_HumanBoneIndex[bone] : -1;
}

// The node's global rotation in the reference pose.
float4 ReferenceRotation(const Human* human, int node)
{
    const skeleton::Skeleton* skeleton = human->m_Skeleton.Get();
    const SkeletonPose* reference = human->m_SkeletonPose.Get();
    float4 q = math::quatIdentity();
    // Each parent is multiplied on the left while walking up. The walk ends before node 0, so that
    // node's own rotation is not part of the product.
    for (int n = node; n > 0; n = skeleton->m_Node[n].m_ParentId)
        q = math::quatMul(reference->m_X[n].q, q);
    return math::quatNormalize(q);
}

// The direction a head or eye looks, in the node's own frame: the body's forward of the
// reference pose.
float4 LookAxis(const Human* human, int node)
{
    // m_RootX.q turns +z into the body's forward; the conjugate below then brings that direction
    // into the node's frame, where it stays fixed however the node turns later.
    const float4 forward = math::quatMulVec(human->m_RootX.q, float4(0, 0, 1, 0));
    return math::normalize3(math::quatMulVec(math::quatConj(ReferenceRotation(human, node)), forward));
}

// Turns node by the look-at delta about its own position, then brings local and global up to date.
void TurnToward(const Human* human, int node, const float4& eyePosition, const float4& eyeRotation,
                const float4& eyeAxis, const float4& target, float weight, SkeletonPose* local,
                SkeletonPose* global)
{
    const skeleton::Skeleton* skeleton = human->m_Skeleton.Get();
    const float4 delta =
        GetLookAtDeltaQ(global->m_X[node].t, eyePosition, eyeRotation, eyeAxis, target, math::float1(weight));
    // delta is a rotation in global space, so it goes on the left. The local rotation is derived
    // from the new global one, and the full global pass then carries the turn to the nodes below;
    // without it the next HeadEye would still see the old head.
    global->m_X[node].q = math::quatNormalize(math::quatMul(delta, global->m_X[node].q));
    skeleton::SkeletonPoseComputeLocalQ(skeleton, global, local, node, node);
    skeleton::SkeletonPoseComputeGlobal(skeleton, local, global);
}

struct Eye
{
    float4 position;
    float4 rotation;
    float4 axis;
};

// Where the head looks from: between the eyes when both exist, else the head.
Eye HeadEye(const Human* human, const SkeletonPose* global)
{
    // The head's index is used unchecked, so the bone must exist; FullBodySolve tests that before
    // its first call.
    const int head = NodeOf(human, kHead);
    const math::xform& x = global->m_X[head];
    Eye eye{x.t, x.q, LookAxis(human, head)};
    const int left = NodeOf(human, kLeftEye), right = NodeOf(human, kRightEye);
    if (left >= 0 && right >= 0)
    {
        const SkeletonPose* reference = human->m_SkeletonPose.Get();
        // These translations are relative to the parent node. Their midpoint is in the head's
        // frame only if both eyes hang directly from the head, which the test below ensures;
        // otherwise the head's own position stays.
        const float4 middle = (reference->m_X[left].t + reference->m_X[right].t) * 0.5f;
        if (human->m_Skeleton->m_Node[left].m_ParentId == head &&
            human->m_Skeleton->m_Node[right].m_ParentId == head)
            eye.position = x.t + math::quatMulVec(x.q, x.s * middle);
    }
    return eye;
}
} // namespace

float4 GetLookAtDeltaQ(const float4& pivot, const float4& eyePosition, const float4& eyeRotation,
                       const float4& eyeAxis, const float4& target, const math::float1& weight)
{
    const float4 offset = target - eyePosition;
    const float d = std::sqrt(math::dot(offset, offset));
    // The point now looked at, taken at the target's distance and seen from the pivot. Rotating it
    // onto the target's direction gives the turn the pivot needs, even when the eye lies away from
    // the pivot.
    const float4 from = eyePosition + math::quatMulVec(eyeRotation, eyeAxis * d) - pivot;
    const float4 to = target - pivot;
    const float4 q = ShortestRotation(from, to);
    // Scaling only x, y and z before normalising shrinks the angle: weight 0 leaves no turn and 1
    // the full one. In between it is not linear: a 90 degree turn at 0.5 becomes (0.354, 0.707) in
    // sine and cosine parts, about 53 degrees.
    return math::quatNormalize(float4(weight.x * q.x, weight.x * q.y, weight.x * q.z, q.w));
}

float4 HumanGetHintPosition(const Human* human, const SkeletonPose* global, Goal goal)
{
    const int mid = NodeOf(human, s_HumanGoalInfo[goal].m_MidIndex);
    return mid >= 0 ? global->m_X[mid].t : float4();
}

void FullBodySolve(const Human* human, const HumanPose* pose, SkeletonPose* local, SkeletonPose* global,
                   SkeletonPose* workspace)
{
    const skeleton::Skeleton* skeleton = human->m_Skeleton.Get();
    // x limits how far the target may lie from the look direction, y weighs spine and chest, z
    // neck and head, w the eyes.
    const float4 w(Clamp01(pose->m_LookAtWeight.x), Clamp01(pose->m_LookAtWeight.y),
                   Clamp01(pose->m_LookAtWeight.z), Clamp01(pose->m_LookAtWeight.w));
    float4 target = pose->m_LookAtPosition;
    const int head = NodeOf(human, kHead);
    // The clamp weight alone starts nothing, because it only moves the target for the other three.
    if (head >= 0 && (w.y > 0 || w.z > 0 || w.w > 0))
    {
        // The clamp keeps the target inside a cone about where the head looks.
        if (w.x > 0)
        {
            const Eye eye = HeadEye(human, global);
            const float4 direction = math::quatMulVec(eye.rotation, eye.axis);
            const float4 toTarget = target - eye.position;
            float4 q = ShortestRotation(direction, toTarget);
            // c: the cosine of the widest half angle allowed (a clamp of 1 allows none, 0.5 a
            // quarter turn).
            const float c = std::cos((1 - w.x) * 3.14159265f * 0.5f);
            const float s = math::length3(q);
            // w is the cosine of half the turn, so a smaller w means a wider turn than allowed.
            // The test on s avoids dividing by zero when there is no axis to scale.
            if (q.w < c && s > 0)
            {
                // Rescales the vector part to the sine that belongs to c, keeping the axis. With a
                // clamp of 0.5 both c and that sine are 0.707, and the target moves onto the edge
                // of the cone at its old distance.
                const float sine = std::sqrt(std::max(0.0f, 1 - c * c)) / s;
                q = math::quatNormalize(float4(q.x * sine, q.y * sine, q.z * sine, c));
                target = eye.position + math::quatMulVec(q, direction) * math::length3(toTarget);
            }
        }
        if (w.y > 0)
        {
            const int spine = NodeOf(human, kSpine), chest = NodeOf(human, kChest);
            // With a chest the weight is split evenly, so 1 becomes 0.5 for the spine and 0.5 for
            // the chest; without one the spine takes it all.
            const float share = chest >= 0 ? w.y * 0.5f : w.y;
            for (int node : {spine, chest})
                if (node >= 0)
                {
                    // Measured again for each node, as the turn before has moved the head.
                    const Eye eye = HeadEye(human, global);
                    TurnToward(human, node, eye.position, eye.rotation, eye.axis, target, share, local,
                               global);
                }
        }
        if (w.z > 0)
        {
            const int neck = NodeOf(human, kNeck);
            if (neck >= 0)
            {
                const Eye eye = HeadEye(human, global);
                TurnToward(human, neck, eye.position, eye.rotation, eye.axis, target, w.z * 0.5f, local,
                           global);
            }
            // The head turns about its own node while the look starts between the eyes, so one
            // turn can leave a remainder. Each pass measures afresh and works on what is left, at
            // the squared weight: 0.5 gives 0.25 per pass.
            for (int pass = 0; pass < 3; ++pass)
            {
                const Eye eye = HeadEye(human, global);
                TurnToward(human, head, eye.position, eye.rotation, eye.axis, target, w.z * w.z, local,
                           global);
            }
        }
        if (w.w > 0)
            for (int bone : {kLeftEye, kRightEye})
            {
                const int node = NodeOf(human, bone);
                if (node < 0)
                    continue;
                skeleton::SkeletonPoseComputeGlobal(skeleton, local, global);
                // Here pivot and eye position are the same point, so one turn at full weight aims
                // exactly and no repeat is needed.
                TurnToward(human, node, global->m_X[node].t, global->m_X[node].q, LookAxis(human, node),
                           target, w.w, local, global);
            }
    }

    for (int g = 0; g < kLastGoal; ++g)
    {
        const HumanGoal& goal = pose->m_GoalArray[g];
        const HumanGoalInfo& info = s_HumanGoalInfo[g];
        const int top = NodeOf(human, info.m_TopIndex), mid = NodeOf(human, info.m_MidIndex),
                  end = NodeOf(human, info.m_EndIndex);
        if (goal.m_WeightT <= 0 || top < 0 || mid < 0 || end < 0)
            continue;
        // The previous goal may have changed local after its last global pass.
        skeleton::SkeletonPoseComputeGlobal(skeleton, local, global);
        const float wt = Clamp01(goal.m_WeightT);
        // The length step aims at a point blended by weight, whereas Skeleton2BoneIK below gets
        // the full goal and the weight separately.
        const float4 reach = global->m_X[end].t + (goal.m_X.t - global->m_X[end].t) * wt;
        const float stretch =
            (g == kLeftFootGoal || g == kRightFootGoal ? human->m_LegStretch : human->m_ArmStretch) * wt;
        skeleton::Skeleton2BoneAdjustLength(skeleton, top, mid, end, reach, math::float1(stretch), local,
                                            global);
        skeleton::SkeletonPoseComputeGlobal(skeleton, local, global);
        skeleton::Skeleton2BoneIK(skeleton, top, mid, end, goal.m_X.t, wt, local, global);
        if (goal.m_HintWeightT > 0)
        {
            skeleton::SkeletonPoseComputeGlobal(skeleton, local, global);
            skeleton::Skeleton2BoneAdjustHint(skeleton, top, mid, end, goal.m_HintT,
                                              Clamp01(goal.m_HintWeightT), local, global, 0.05f);
        }
    }

    // Rotations wait until the limbs are placed, because an end's local rotation depends on its
    // parent's global one, which the loop above changes.
    for (int g = 0; g < kLastGoal; ++g)
    {
        const HumanGoal& goal = pose->m_GoalArray[g];
        const HumanGoalInfo& info = s_HumanGoalInfo[g];
        const int end = NodeOf(human, info.m_EndIndex);
        // Node 0 has no parent to be relative to, and a missing bone gives -1; both are skipped.
        const int parent = end > 0 ? skeleton->m_Node[end].m_ParentId : -1;
        if (goal.m_WeightR <= 0 || parent < 0)
            continue;
        skeleton::SkeletonPoseComputeGlobal(skeleton, local, global);
        const math::Axes* axes = skeleton::SkeletonNodeAxes(skeleton, end);
        const float4 postQ = axes != nullptr ? axes->m_PostQ : math::quatIdentity();
        // The goal rotation includes the bone's postQ, so current is put in that form for the
        // blend and postQ is taken off again afterwards.
        const float4 current = math::quatNormalize(math::quatMul(global->m_X[end].q, postQ));
        // A quaternion and its negative are the same rotation, but the component blend below would
        // take the long way between opposite signs.
        const float4 wanted = math::quatAlign(current, goal.m_X.q);
        const float wr = Clamp01(goal.m_WeightR);
        const float4 blended = math::quatNormalize(current + (wanted - current) * wr);
        const float4 rotation = math::quatNormalize(math::quatMul(blended, math::quatConj(postQ)));
        // Dividing out the parent's global rotation turns the global result into a local one.
        local->m_X[end].q =
            math::quatNormalize(math::quatMul(math::quatConj(global->m_X[parent].q), rotation));
        HumanFixEndDoF(human, local, workspace, info.m_MidIndex, info.m_EndIndex, 0.05f, 1);
    }
    // The last end rotations were written to local only.
    skeleton::SkeletonPoseComputeGlobal(skeleton, local, global);
}

void TwistSolve(const Human* human, SkeletonPose* local, SkeletonPose* global)
{
    struct Share
    {
        int bone, child;
        float twist;
    };
    // Lower and upper bones have fractions of their own, and left and right share them.
    const Share shares[8] = {{kLeftLowerArm, kLeftHand, human->m_ForeArmTwist},
                             {kLeftUpperArm, kLeftLowerArm, human->m_ArmTwist},
                             {kRightLowerArm, kRightHand, human->m_ForeArmTwist},
                             {kRightUpperArm, kRightLowerArm, human->m_ArmTwist},
                             {kLeftLowerLeg, kLeftFoot, human->m_LegTwist},
                             {kLeftUpperLeg, kLeftLowerLeg, human->m_UpperLegTwist},
                             {kRightLowerLeg, kRightFoot, human->m_LegTwist},
                             {kRightUpperLeg, kRightLowerLeg, human->m_UpperLegTwist}};
    for (const Share& share : shares)
        HumanFixTwist(human, local, global, share.bone, share.child, math::float1(share.twist));
}
} // namespace human
} // namespace kinetra
