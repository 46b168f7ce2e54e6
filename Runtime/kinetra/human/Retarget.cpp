/*
 * Carries a muscle-space pose onto a skeleton (RetargetTo) and reads muscles, root and goals back
 * from a skeleton's pose (RetargetFrom). Muscles cannot hold every rotation, so the way back
 * alternates between reducing bones to what muscles express and helpers that turn neighbouring
 * bones to recover end points and end rotations. The helpers work on a local and a global pose
 * together, and global entries outside their chain can be out of date, so the order of calls
 * matters. Positions in a HumanPose are stored divided by the human's scale.
 */
#include "Runtime/kinetra/human/Retarget.h"

#include "Runtime/kinetra/human/HumanCollider.h"

#include <cmath>
#include <initializer_list>

namespace kinetra
{
namespace human
{
using math::float4;
using math::xform;
using skeleton::SkeletonPose;

namespace
{
const float kRadToDeg = 57.2957795f;

int Node(const Human* human, int bone)
{
    return bone >= 0 && bone < kLastBone ? human->m_HumanBoneIndex[bone] : -1;
}

int Parent(const Human* human, int node)
{
    return node > 0 ? human->m_Skeleton->m_Node[node].m_ParentId : -1;
}

// A rotation expressed in the node's axis frame.
float4 InAxisFrame(const math::Axes& axes, const float4& q)
{
    return math::quatNormalize(math::quatMul(math::quatMul(math::quatConj(axes.m_PreQ), q), axes.m_PostQ));
}

float HalfAngleDegrees(float component, float w)
{
    // A component of 0.2588 with w 0.9659 gives 30 degrees. At a half turn w is 0, and the tiny
    // substitute gives almost 180 instead of a division by zero.
    return 2 * std::atan(component / (w != 0 ? w : 0.000001f)) * kRadToDeg;
}

// The axis-frame rotation's angles (radians) as the node's degrees of freedom split it, before
// the limits scale them.
float4 FrameAngles(const math::Axes& axes, const float4& q)
{
    const float4 r = InAxisFrame(axes, q);
    const float w = r.w != 0 ? r.w : 0.000001f;
    const float4 t(r.x / w, r.y / w, r.z / w, 0);
    // The values are tangents of half angles. Types 1 and 2 divide the x part out of y and z, and
    // d is at least 1. Type 1 with tangents 1, 1, 0 has d = 2 and becomes 1, 0.5, 0.5, about 90,
    // 53 and 53 degrees.
    const float d = 1.0f + t.x * t.x;
    float4 v = t;
    if (axes.m_Type == 1)
        v = float4(t.x, (t.y - t.z * t.x) / d, (t.y * t.x + t.z) / d, 0);
    else if (axes.m_Type == 2)
        v = float4(t.x, (t.z * t.x + t.y) / d, (t.z - t.y * t.x) / d, 0);
    return float4(2 * std::atan(v.x), 2 * std::atan(v.y), 2 * std::atan(v.z), 0);
}

// The local rotation of those angles: the inverse of FrameAngles.
float4 FromFrameAngles(const math::Axes& axes, const float4& angles)
{
    float4 t;
    for (int i = 0; i < 3; ++i)
        t[i] = std::tan(std::max(-1.57079542f, std::min(1.57079732f, 0.5f * angles[i])));
    // Puts back the cross terms FrameAngles removed for the same type, so the two sets of formulas
    // must change together.
    float4 r(t.x, t.y, t.z, 1);
    if (axes.m_Type == 1)
        r = float4(t.x, t.y + t.x * t.z, t.z - t.x * t.y, 1);
    else if (axes.m_Type == 2)
        r = float4(t.x, t.y - t.x * t.z, t.x * t.y + t.z, 1);
    return math::quatNormalize(
        math::quatMul(math::quatMul(axes.m_PreQ, math::quatNormalize(r)), math::quatConj(axes.m_PostQ)));
}

// Rotation by angle (radians) about the node's axis-frame axis `axis` (0 x, 1 y), as a local
// rotation to apply after q.
float4 AboutAxisFrame(const math::Axes& axes, int axis, float angle)
{
    float4 r(0, 0, 0, std::cos(angle * 0.5f));
    r[axis] = std::sin(angle * 0.5f);
    // Placed after a local rotation PreQ * a * conj(PostQ), this gives PreQ * a * r * conj(PostQ):
    // the inner pair cancels and the turn happens in the axis frame.
    return math::quatNormalize(math::quatMul(math::quatMul(axes.m_PostQ, r), math::quatConj(axes.m_PostQ)));
}

xform Compose(const xform& x, const xform& y)
{
    return xform(x.t + math::quatMulVec(x.q, x.s * y.t), math::quatMul(x.q, y.q), x.s * y.s);
}

float4 FootOffset(const Human* human, int goal, const xform& g)
{
    const float h = HumanGetFootHeight(human, goal == kLeftFootGoal);
    // Leads from a stored foot goal back to the foot's node, against the goal's x axis: height 0.1
    // at scale 2 moves 0.2. RetargetTo adds it and RetargetFrom subtracts it.
    return math::quatMulVec(g.q, float4(-h * g.s.x, 0, 0, 0));
}

void SetBodyRotations(const Human* human, HumanPose* out, SkeletonPose* local)
{
    // This changes out as well as the skeleton: muscles of missing bones stay folded for the
    // caller.
    HumanPoseAdjustForMissingBones(human, out);
    Human2SkeletonPose(human, out, local);
}

void ComputeGlobalQChain(const Human* human, const SkeletonPose* local, SkeletonPose* global, int node,
                         int stop)
{
    skeleton::SkeletonPoseComputeGlobalQ(human->m_Skeleton.Get(), local, global, node, stop);
}
} // namespace

// The cross product with |from||to| + dot as w is an unscaled half-angle quaternion, so the inputs
// need no unit length: x to y gives (0, 0, 1, 1), 90 degrees about z. Exactly opposite or zero
// vectors give all zeros, hence the identity.
float4 ShortestRotation(const float4& from, const float4& to)
{
    const float4 c = math::cross(from, to);
    const float4 q(c.x, c.y, c.z, math::length3(from) * math::length3(to) + math::dot3(from, to));
    return math::dot(q, q) > 0 ? math::quatNormalize(q) : math::quatIdentity();
}

// Without limbPose everything comes from pose. With it, pose still decides the mass centre and the
// hips, while goals and final muscles come from limbPose. On return global holds the pose from
// before the hips were moved, so it does not match local.
void RetargetTo(const Human* human, const HumanPose* pose, const HumanPose* limbPose, const xform& x,
                HumanPose* out, SkeletonPose* local, SkeletonPose* global)
{
    const skeleton::Skeleton* skeleton = human->m_Skeleton.Get();
    if (out != pose)
        HumanPoseCopy(*out, *pose, false);
    xform root = out->m_RootX;
    root.t = root.t * human->m_Scale;
    out->m_RootX = Compose(x, root);
    const HumanPose& goals = limbPose != nullptr ? *limbPose : *pose;
    for (int g = 0; g < kLastGoal; ++g)
    {
        xform goal = goals.m_GoalArray[g].m_X;
        goal.t = goal.t * human->m_Scale;
        goal = Compose(x, goal);
        // Follows the composition with x, since the offset depends on the goal's final rotation
        // and scale.
        if (g == kLeftFootGoal || g == kRightFootGoal)
            goal.t = goal.t + FootOffset(human, g, goal);
        out->m_GoalArray[g].m_X = goal;
    }

    skeleton::SkeletonPoseCopy(human->m_SkeletonPose.Get(), local);
    SetBodyRotations(human, out, local);
    skeleton::SkeletonPoseComputeGlobal(skeleton, local, global);
    const float4 centre = HumanComputeMassCenter(human, global);
    const float4 orientation = HumanComputeOrientation(human, global);
    const int hips = Node(human, kHips);
    if (hips >= 0)
    {
        // Expresses the hips in the mass-centre frame, so that giving node 0 the root transform
        // puts the mass centre there. The result is used as a local transform directly under node
        // 0.
        const float4 inverse = math::quatConj(orientation);
        const float4 offset = global->m_X[hips].t - centre;
        float4 t = math::quatMulVec(inverse, offset);
        t.w = offset.w;
        local->m_X[hips] =
            xform(t, math::quatNormalize(math::quatMul(inverse, global->m_X[hips].q)), global->m_X[hips].s);
    }
    if (limbPose != nullptr)
    {
        HumanPoseCopy(*out, *limbPose, true);
        SetBodyRotations(human, out, local);
    }
    // Comes last because the mass centre was measured with node 0 still at its reference.
    if (local->m_Count != 0)
        local->m_X[0] = out->m_RootX;
}

void HumanAlignSkeletonPose(const Human* human, const SkeletonPose* sourceGlobal, HumanPose* pose,
                            SkeletonPose* global, SkeletonPose* local, int bone, int referenceBone)
{
    const int node = Node(human, bone), reference = Node(human, referenceBone);
    if (node < 0 || reference < 0)
        return;
    // Writing back the muscles just read strips the bone's rotation of what they cannot hold, so
    // the alignment against sourceGlobal starts from a rotation they can express.
    Skeleton2HumanPose(human, local, pose, bone);
    Human2SkeletonPose(human, pose, local, bone);
    ComputeGlobalQChain(human, local, global, node, reference);
    skeleton::SkeletonAlign(human->m_Skeleton.Get(), sourceGlobal, global, node);
    skeleton::SkeletonPoseComputeLocalQ(human->m_Skeleton.Get(), global, local, node, reference);
}

// Sets the middle bone's y angle to 0, then turns the top bone so that the limb's tip points where
// it did before. Does nothing unless bone is the direct parent of midBone. tolerance is in
// degrees.
void HumanFixMidDoF(const Human* human, SkeletonPose* local, SkeletonPose* global, int bone, int midBone,
                    float tolerance, int iterations)
{
    const skeleton::Skeleton* skeleton = human->m_Skeleton.Get();
    const int top = Node(human, bone), mid = Node(human, midBone);
    const math::Axes* axes = skeleton::SkeletonNodeAxes(skeleton, mid);
    if (top < 0 || mid < 0 || axes == nullptr || Parent(human, mid) != top)
        return;
    // The end point the limb must keep: the middle bone's tip.
    skeleton::SkeletonPoseComputeGlobal(skeleton, local, global, mid, top);
    const float4 end = skeleton::SkeletonNodeEndPoint(skeleton, mid, global);
    float previous = 360;
    for (int i = 0; i < iterations; ++i)
    {
        float4 angles = FrameAngles(*axes, local->m_X[mid].q);
        const float size = std::fabs(angles.y * kRadToDeg);
        // Growth ends the loop only close to zero: with tolerance 0.1, 0.5 after 0.4 stops, while
        // 5 after 4 goes on.
        if (size < tolerance || (size < 10 * tolerance && size > previous))
            break;
        previous = size;
        angles.y = 0;
        local->m_X[mid].q = FromFrameAngles(*axes, angles);
        skeleton::SkeletonPoseComputeGlobal(skeleton, local, global, mid, top);
        const float4 from = skeleton::SkeletonNodeEndPoint(skeleton, mid, global) - global->m_X[top].t;
        const float4 to = end - global->m_X[top].t;
        global->m_X[top].q =
            math::quatNormalize(math::quatMul(ShortestRotation(from, to), global->m_X[top].q));
        skeleton::SkeletonPoseComputeLocalQ(skeleton, global, local, top, top);
        skeleton::SkeletonPoseComputeGlobal(skeleton, local, global, mid, top);
    }
}

// Moves the end bone's twist about x into the middle bone while the end keeps its global rotation.
// global is scratch space: the middle bone's parent is overwritten with identity, so pass a pose
// that can be spared.
void HumanFixEndDoF(const Human* human, SkeletonPose* local, SkeletonPose* global, int midBone, int endBone,
                    float tolerance, int iterations)
{
    const skeleton::Skeleton* skeleton = human->m_Skeleton.Get();
    const int mid = Node(human, midBone), end = Node(human, endBone);
    const math::Axes* midAxes = skeleton::SkeletonNodeAxes(skeleton, mid);
    const math::Axes* endAxes = skeleton::SkeletonNodeAxes(skeleton, end);
    if (mid < 0 || end < 0 || midAxes == nullptr || endAxes == nullptr || Parent(human, end) != mid)
        return;
    const int parent = Parent(human, mid);
    if (parent >= 0)
        global->m_X[parent].q = math::quatIdentity();
    ComputeGlobalQChain(human, local, global, end, mid);
    float previous = 360;
    for (int i = 0; i < iterations; ++i)
    {
        const float4 r = InAxisFrame(*endAxes, local->m_X[end].q);
        const float twist = HalfAngleDegrees(r.x, r.w);
        const float size = std::fabs(twist);
        if (size < tolerance || (i >= 2 && size > previous))
            break;
        previous = size;
        const float4 endGlobal = global->m_X[end].q;
        const float4 before = local->m_X[mid].q;
        float4 turned = math::quatNormalize(
            math::quatMul(local->m_X[mid].q, AboutAxisFrame(*midAxes, 0, twist / kRadToDeg)));
        skeleton::SkeletonAlign(skeleton, before, turned, mid);
        local->m_X[mid].q = turned;
        ComputeGlobalQChain(human, local, global, end, mid);
        // The recomputed chain carried the end along; with its old global rotation back, its local
        // one absorbs the opposite turn.
        global->m_X[end].q = endGlobal;
        skeleton::SkeletonPoseComputeLocalQ(skeleton, global, local, end, end);
    }
}

void HumanFixTwist(const Human* human, SkeletonPose* local, SkeletonPose* global, int bone, int childBone,
                   const math::float1& twist)
{
    const skeleton::Skeleton* skeleton = human->m_Skeleton.Get();
    const int a = Node(human, bone), c = Node(human, childBone);
    if (a < 0 || c < 0 || Parent(human, c) != a)
        return;
    const int parent = Parent(human, a);
    xform* l = local->m_X.Get();
    xform* g = global->m_X.Get();
    // The chain steps written out (a's global rotation under an identity parent, then c's, and
    // c's local one back), in the order and with the operations of the pose's chain passes: eight
    // bones a step do not need the walk.
    auto globalOfBone = [&]
    { g[a].q = parent >= 0 ? math::quatNormalize(math::quatMul(g[parent].q, l[a].q)) : l[a].q; };
    if (parent >= 0)
        g[parent].q = math::quatIdentity();
    globalOfBone();
    g[c].q = math::quatNormalize(math::quatMul(g[a].q, l[c].q));
    const float4 kept = l[a].q;
    const float4 child = g[c].q;
    float4 dof = skeleton::SkeletonGetDoF(skeleton, local, a);
    dof.x *= twist.x;
    skeleton::SkeletonSetDoF(skeleton, local, dof, a);
    skeleton::SkeletonAlign(skeleton, kept, l[a].q, a);
    // The child's global rotation is the kept one: only the bone's is made again.
    globalOfBone();
    g[c].q = child;
    l[c].q = math::quatNormalize(math::quatMul(math::quatConj(g[a].q), g[c].q));
}

// Aims the top bone at the source's end position, seen from the top's own place in global. Only
// that global rotation changes, so the caller has to renew the local one and the chain below.
void Human2LimbAlign(const Human* human, const SkeletonPose* sourceGlobal, SkeletonPose* global,
                     SkeletonPose*, int endBone, int topBone)
{
    const int end = Node(human, endBone), top = Node(human, topBone);
    if (end < 0 || top < 0)
        return;
    const float4 t = global->m_X[top].t;
    const float4 turn = ShortestRotation(global->m_X[end].t - t, sourceGlobal->m_X[end].t - t);
    global->m_X[top].q = math::quatNormalize(math::quatMul(turn, global->m_X[top].q));
}

void HumanFixEndPointsSkeletonPose(const Human* human, const SkeletonPose* sourceGlobal, HumanPose*,
                                   SkeletonPose* global, SkeletonPose* local, SkeletonPose*, int bone)
{
    const int node = Node(human, bone);
    if (node <= 0)
        return;
    global->m_X[node].q = sourceGlobal->m_X[node].q;
    // The local rotation is derived from the parent's global one, which therefore has to be
    // current.
    skeleton::SkeletonPoseComputeLocalQ(human->m_Skeleton.Get(), global, local, node, node);
}

void ReachGoalRotation(const Human* human, const float4& goalRotation, int goal, SkeletonPose* local,
                       SkeletonPose* global, SkeletonPose* workspace)
{
    const HumanGoalInfo& info = s_HumanGoalInfo[goal];
    const int end = Node(human, info.m_EndIndex);
    const int parent = end >= 0 ? Parent(human, end) : -1;
    if (parent < 0)
        return;
    local->m_X[end].q =
        math::quatNormalize(math::quatMul(math::quatConj(global->m_X[parent].q), goalRotation));
    // Gets workspace instead of global because the twist step overwrites the parent's rotation.
    HumanFixEndDoF(human, local, workspace, info.m_MidIndex, info.m_EndIndex, 0.05f, 1);
}

// a holds the source's global pose to the end, b is the working global pose, c the working local
// one and d scratch for the twist step.
void RetargetFrom(const Human* human, const SkeletonPose* source, HumanPose* out, SkeletonPose* a,
                  SkeletonPose* b, SkeletonPose* c, SkeletonPose* d, int)
{
    const skeleton::Skeleton* skeleton = human->m_Skeleton.Get();
    const SkeletonPose* reference = human->m_SkeletonPose.Get();
    skeleton::SkeletonPoseComputeGlobal(skeleton, source, a);
    skeleton::SkeletonPoseCopy(a, b);
    skeleton::SkeletonPoseCopy(source, c);

    // Nodes that carry no muscles take their reference rotations.
    for (UInt32 node = 1; node < skeleton->m_Count; ++node)
    {
        const int parent = skeleton->m_Node[node].m_ParentId;
        // Uses the parent's already corrected rotation, so parents have to precede their children
        // in node order.
        if (skeleton->m_Node[node].m_AxesId == -1 && parent >= 0)
            b->m_X[node].q = math::quatNormalize(math::quatMul(b->m_X[parent].q, reference->m_X[node].q));
    }
    // Nodes with axes still have their source global rotation in b, so their local ones now
    // compensate for the changed nodes above.
    skeleton::SkeletonPoseComputeLocalQ(skeleton, b, c);

    auto align = [&](int bone, int referenceBone)
    { HumanAlignSkeletonPose(human, a, out, b, c, bone, referenceBone); };
    for (int shoulder : {kLeftShoulder, kRightShoulder})
        align(shoulder, shoulder);
    for (int arm : {kLeftUpperArm, kRightUpperArm})
        align(arm, Node(human, arm - 2) >= 0 ? arm - 2 : arm);
    align(kLeftUpperLeg, kLeftUpperLeg);
    align(kRightUpperLeg, kRightUpperLeg);
    align(kLeftLowerArm, kLeftUpperArm);
    align(kRightLowerArm, kRightUpperArm);
    align(kLeftLowerLeg, kLeftUpperLeg);
    align(kRightLowerLeg, kRightUpperLeg);

    const int limbs[4][3] = {{kLeftUpperArm, kLeftLowerArm, kLeftHand},
                             {kRightUpperArm, kRightLowerArm, kRightHand},
                             {kLeftUpperLeg, kLeftLowerLeg, kLeftFoot},
                             {kRightUpperLeg, kRightLowerLeg, kRightFoot}};
    for (const int* limb : limbs)
        HumanFixMidDoF(human, c, b, limb[0], limb[1], 0.1f, 10);

    // Reduces c to what the folded muscles express; the next loop then aims the limbs at the
    // source's end positions again.
    Skeleton2HumanPose(human, c, out);
    SetBodyRotations(human, out, c);
    skeleton::SkeletonPoseComputeGlobal(skeleton, c, b);
    for (const int* limb : limbs)
    {
        Human2LimbAlign(human, a, b, d, limb[2], limb[0]);
        const int top = Node(human, limb[0]);
        if (top >= 0)
        {
            // The top's local rotation has to be renewed first, as the chain below is computed
            // from it. Without an end bone the chain is just the top.
            skeleton::SkeletonPoseComputeLocalQ(skeleton, b, c, top, top);
            skeleton::SkeletonPoseComputeGlobal(skeleton, c, b,
                                                Node(human, limb[2]) >= 0 ? Node(human, limb[2]) : top, top);
        }
    }
    for (int end : {kLeftHand, kRightHand, kLeftFoot, kRightFoot, kHead})
        HumanFixEndPointsSkeletonPose(human, a, out, b, c, d, end);
    // Runs after the ends took the source's rotations, since that step can put twist into them
    // that the middle bones should share.
    for (const int* limb : limbs)
        HumanFixEndDoF(human, c, d, limb[1], limb[2], 0.1f, 5);

    Skeleton2HumanPose(human, c, out);
    // Rebuilds the pose from the reference, the source's root and hips and the stored muscles, so
    // the mass centre and goals match what those muscles reproduce.
    skeleton::SkeletonPoseCopy(reference, c);
    if (source->m_Count != 0)
        c->m_X[0] = source->m_X[0];
    const int hips = Node(human, kHips);
    if (hips >= 0)
        c->m_X[hips] = source->m_X[hips];
    SetBodyRotations(human, out, c);
    skeleton::SkeletonPoseComputeGlobal(skeleton, c, b);
    out->m_RootX.t = HumanComputeMassCenter(human, b) * (1.0f / human->m_Scale);
    out->m_RootX.q = HumanComputeOrientation(human, b);
    out->m_RootX.s = float4(1, 1, 1, 1);
    for (int g = 0; g < kLastGoal; ++g)
    {
        const int end = Node(human, s_HumanGoalInfo[g].m_EndIndex);
        if (end < 0)
            continue;
        xform goal = b->m_X[end];
        goal.q = AddAxis(human, end, goal.q);
        if (g == kLeftFootGoal || g == kRightFootGoal)
            goal.t = goal.t - FootOffset(human, g, goal);
        // RetargetTo multiplies by the scale before adding the foot offset, so the division here
        // follows its removal.
        goal.t = goal.t * (1.0f / human->m_Scale);
        out->m_GoalArray[g].m_X = goal;
    }
}
} // namespace human
} // namespace kinetra
