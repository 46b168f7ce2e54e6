/*
 * Solves limb chains in closed form, without iterating: the bend of the inner joints is set first,
 * then the upper joint is turned so that the end points at the goal. Both solvers turn joints in
 * global space, convert back through LocalFromGlobal and blend the local rotations with those
 * found on entry. The local pose is therefore the result, while the global pose is also working
 * storage and can be left holding an unblended chain. The hint and length adjustments are separate
 * passes over the same poses.
 */
#include "Runtime/kinetra/skeleton/SkeletonIK.h"

#include "Runtime/kinetra/math/Approx.h"

#include <cmath>

namespace kinetra
{
namespace skeleton
{
namespace
{
using math::float4;

float Length4(const float4& v)
{
    return std::sqrt(math::dot(v, v));
}

float Clamp(float v, float low, float high)
{
    return v < low ? low : v > high ? high : v;
}

// Not normalised: (u x v, |u| |v| + u . v).
float4 ShortestArc(const float4& u, const float4& v)
{
    // Normalising halves the angle between u and v. For u = (1, 0, 0) and v = (0, 1, 0) this gives
    // (0, 0, 1, 1), or (0, 0, 0.707, 0.707) normalised: 90 degrees about z. The lengths cancel, so
    // neither input has to be a unit vector.
    const float4 axis = math::cross(u, v);
    return float4(axis.x, axis.y, axis.z, Length4(u) * Length4(v) + math::dot(u, v));
}

// The node's local from its global and its parent's global; a root's local is its global.
void LocalFromGlobal(const Skeleton* skeleton, int index, SkeletonPose* localPose,
                     const SkeletonPose* globalPose)
{
    const int parent = index == 0 ? -1 : skeleton->m_Node[index].m_ParentId;
    localPose->m_X[index] = parent >= 0 ? math::xformInvMul(globalPose->m_X[parent], globalPose->m_X[index])
                                        : globalPose->m_X[index];
}
} // namespace

void Skeleton2BoneIK(const Skeleton* skeleton, int a, int b, int c, const float4& goal, float weight,
                     SkeletonPose* localPose, SkeletonPose* globalPose)
{
    const float4 keptA = localPose->m_X[a].q;
    const float4 keptB = localPose->m_X[b].q;

    // Keep the twist and most of the bend, so that the plane of the limb survives.
    const float4 dof = SkeletonGetDoF(skeleton, localPose, b);
    SkeletonSetDoF(skeleton, localPose, float4(dof.x, 0, 0.9f * dof.z, 0), b);
    SkeletonPoseComputeGlobal(skeleton, localPose, globalPose, c, a);

    const float4 A = globalPose->m_X[a].t, B = globalPose->m_X[b].t, C = globalPose->m_X[c].t;
    const float lab = Length4(B - A), lbc = Length4(C - B), lac = Length4(C - A), lat = Length4(goal - A);
    // Law of cosines for the inner angle at b. With both bones 1 long, a goal at distance 1 wants
    // 60 degrees; one at 2.5 gives -2.125, which clamps to -1 and a straight limb.
    const float current =
        math::Acos(Clamp((lab * lab + lbc * lbc - lac * lac) / (2.0f * lab * lbc), -1.0f, 1.0f));
    const float wanted =
        math::Acos(Clamp((lab * lab + lbc * lbc - lat * lat) / (2.0f * lab * lbc), -1.0f, 1.0f));

    const float4 n = math::normalize3(math::cross(B - A, C - B));
    // A positive turn about n folds the limb further, so going from 90 to 60 degrees turns by 30,
    // stored as a half angle of 15.
    const float half = 0.5f * (current - wanted);
    const float sine = math::Sin(half);
    const float4 turn(n.x * sine, n.y * sine, n.z * sine, math::Cos(half));
    globalPose->m_X[b].q = math::quatNormalize(math::quatMul(turn, globalPose->m_X[b].q));
    LocalFromGlobal(skeleton, b, localPose, globalPose);
    // Blend b before a is aimed: the globals recomputed below then place the end where the blended
    // bend really puts it.
    localPose->m_X[b].q = math::quatLerp(keptB, localPose->m_X[b].q, weight);
    SkeletonPoseComputeGlobal(skeleton, localPose, globalPose, c, b);

    const float4 end = globalPose->m_X[c].t;
    const float4 aim = ShortestArc(end - A, goal - A);
    globalPose->m_X[a].q = math::quatNormalize(math::quatMul(aim, globalPose->m_X[a].q));
    LocalFromGlobal(skeleton, a, localPose, globalPose);
    // The fourth power makes a follow the goal sooner than b: at weight 0.5 only 0.0625 of the old
    // rotation is left.
    localPose->m_X[a].q = math::quatLerp(localPose->m_X[a].q, keptA, math::Pow4(1.0f - weight));
}

void Skeleton3BoneIK(const Skeleton* skeleton, int a, int b, int c, const float4& goal, float weight,
                     SkeletonPose* localPose, SkeletonPose* globalPose)
{
    if (!(weight > 0))
        return;
    const float4 keptA = localPose->m_X[a].q;
    const float4 keptB = localPose->m_X[b].q;
    const float4 keptC = localPose->m_X[c].q;

    const float length =
        SkeletonNodeLength(skeleton, a) + SkeletonNodeLength(skeleton, b) + SkeletonNodeLength(skeleton, c);
    const float4 A = globalPose->m_X[a].t;
    const float reach = Clamp(Length4(A - goal) / length, 0.0f, 1.0f);
    // Runs from -1 with the goal at a to 1 at full length; half the length gives 2 * 0.0625 - 1 =
    // -0.875. Both b and c get the same bend.
    const float4 bend(0, 0, 2.0f * math::Pow4(reach) - 1.0f, 0);
    SkeletonSetDoF(skeleton, localPose, bend, b);
    SkeletonSetDoF(skeleton, localPose, bend, c);
    SkeletonPoseComputeGlobal(skeleton, localPose, globalPose, c, b);

    const math::xform& tip = globalPose->m_X[c];
    const math::Axes* axes = SkeletonNodeAxes(skeleton, c);
    const float4 postQ = axes != nullptr ? axes->m_PostQ : math::quatIdentity();
    // The tip has no node of its own, so it is built from c's length along the x axis of its
    // post-rotated frame.
    const float4 along = math::quatMulVec(postQ, float4(1, 0, 0, 0)) * SkeletonNodeLength(skeleton, c);
    const float4 end = tip.t + math::quatMulVec(tip.q, tip.s * along);

    const float4 aim = math::quatNormalize(ShortestArc(end - A, goal - A));
    globalPose->m_X[a].q = math::quatMul(aim, globalPose->m_X[a].q);
    LocalFromGlobal(skeleton, a, localPose, globalPose);

    // The aim was solved against the full bend, so blending has to wait until here.
    localPose->m_X[a].q = math::quatLerp(keptA, localPose->m_X[a].q, weight);
    localPose->m_X[b].q = math::quatLerp(keptB, localPose->m_X[b].q, weight);
    localPose->m_X[c].q = math::quatLerp(keptC, localPose->m_X[c].q, weight);
}

void Skeleton2BoneAdjustHint(const Skeleton* skeleton, int a, int b, int c, const float4& hint, float weight,
                             SkeletonPose* localPose, SkeletonPose* globalPose, float minimumBend)
{
    const float4 A = globalPose->m_X[a].t, B = globalPose->m_X[b].t, C = globalPose->m_X[c].t;
    const float4 ac = C - A;
    const float lac = Length4(ac);
    if (!(lac > 0))
        return;
    const float4 u = ac * (1.0f / lac);
    // Only the parts perpendicular to a-c count. Both lie in one plane, so the swing turns about
    // that line and leaves c in place.
    const float4 bPerp = (B - A) - u * math::dot(B - A, u);
    const float lb = Length4(bPerp);
    if (!(lb > 0))
        return;
    const float4 hPerp = (hint - A) - u * math::dot(hint - A, u);
    const float lh = Length4(hPerp);
    if (!(lh > 0))
        return;
    const float m = (Length4(B - A) + Length4(C - B)) * minimumBend;
    if (!(m < lb))
        return;
    // Fades the swing in as the limb bends. With bones of 1 and 1 and minimumBend 0.05, m is 0.1:
    // an offset of 0.15 gives 0.5, and above 0.2 the full weight applies.
    const float k = (2.0f * m < lb ? 1.0f : (lb - m) / m) * weight;
    const float4 axis = math::cross(bPerp, hPerp) * k;
    const float4 swing =
        math::quatNormalize(float4(axis.x, axis.y, axis.z, lb * lh + math::dot(bPerp, hPerp)));
    globalPose->m_X[a].q = math::quatNormalize(math::quatMul(swing, globalPose->m_X[a].q));
    LocalFromGlobal(skeleton, a, localPose, globalPose);
}

void Skeleton2BoneAdjustLength(const Skeleton*, int a, int b, int c, const float4& goal,
                               const math::float1& stretch, SkeletonPose* localPose,
                               const SkeletonPose* globalPose)
{
    const float4 A = globalPose->m_X[a].t, B = globalPose->m_X[b].t, C = globalPose->m_X[c].t;
    const float length = Length4(B - A) + Length4(C - B);
    const float r = Length4(goal - A) / length;
    const float s = stretch.x;
    if (!(r > 1.0f - s))
        return;
    // The ramp covers 1 - s to 1 + s and is squared for a soft start. With s = 0.1, a goal at
    // exactly the limb's length gives u = 0.5 and f = 1.025; at 1.1 times the length f reaches
    // 1.1.
    const float u = Clamp((r - (1.0f - s)) / (2.0f * s), 0.0f, 1.0f);
    const float f = 1.0f + s * u * u;
    localPose->m_X[b].t = localPose->m_X[b].t * f;
    localPose->m_X[c].t = localPose->m_X[c].t * f;
}
} // namespace skeleton
} // namespace kinetra
