// A humanoid bone's axis frame as scripts see it: its rotations, signs, length and limits, and the
// conversions between muscle space and rotations. The fixed polynomials and constants are the
// runtime's own, so that results agree with what the animator computes.

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/HumanTrait.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/human/Human.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using math::float4;

namespace
{
const float kDegreesToRadians = 0.017453292f;
const float kHalfPi = 1.5707964f;

// Hamilton product: as a rotation, b acts first and a second, so swapping the arguments gives a
// different result.
float4 Mul(const float4& a, const float4& b)
{
    return float4(
        a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
        a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

// The conjugate inverts a rotation only for a unit quaternion, which GetZYPostQ relies on when it
// undoes the parent, pre and post rotations.
float4 Conj(const float4& q)
{
    return float4(-q.x, -q.y, -q.z, q.w);
}

// One refining step over the reciprocal square root, as the runtime normalises.
float4 Normalize(const float4& q)
{
    const float s = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    const float r0 = std::min(1.0f / std::sqrt(s) * 0.9999998f, FLT_MAX);
    // A Newton step for 1 / sqrt(s): with s = 4, r0 is about 0.5 and the bracket about 2, so r
    // stays about 0.5.
    const float r = 0.5f * r0 * (3.0000002f - s * r0 * r0);
    return float4(q.x * r, q.y * r, q.z * r, q.w * r);
}

// Dividing by w gives the rotation axis scaled by tan(angle / 2). For non-zero w, q and -q give
// the same result.
float4 TangentHalf(const float4& q)
{
    const float w = q.w == 0.0f ? 1e-6f : q.w;
    return float4(q.x / w, q.y / w, q.z / w, 0.0f);
}

// Only the sign bit of sgn counts, not its size, so -0.0 flips too. Applying it twice restores v,
// which is why both split directions can share it.
float4 ApplySign(float4 v, const float4& sgn)
{
    for (int i = 0; i < 4; ++i)
        if (std::signbit(sgn[i]))
            v[i] = -v[i];
    return v;
}

// Scales each side of zero by its own limit, without clamping. With limits -40 and 80, an angle of
// 40 gives 0.5, -20 gives -0.5 and 160 gives 2. A zero limit on the angle's side gives 0, and a
// limit of the wrong sign passes the angle through.
float Project(float a, float min, float max)
{
    if (a >= 0.0f)
        return max > 0.0f ? a / max : (max < 0.0f ? a : 0.0f);
    return min < 0.0f ? -a / min : (min > 0.0f ? a : 0.0f);
}

// Inverse of Project: with limits -40 and 80, 0.5 gives 40 and -0.5 gives -20. An angle that a
// zero limit turned into 0 cannot be recovered.
float Unproject(float v, float min, float max)
{
    if (v >= 0.0f)
        return max > 0.0f ? v * max : (max < 0.0f ? v : 0.0f);
    return min < 0.0f ? -v * min : (min > 0.0f ? v : 0.0f);
}

// Converts x, y and z only; the conversions here never read w of the result.
float4 Project(const float4& angles, const math::Limit& limit)
{
    float4 v;
    for (int i = 0; i < 3; ++i)
        v[i] = Project(angles[i], limit.m_Min[i], limit.m_Max[i]);
    return v;
}

float4 Unproject(const float4& values, const math::Limit& limit)
{
    float4 a;
    for (int i = 0; i < 3; ++i)
        a[i] = Unproject(values[i], limit.m_Min[i], limit.m_Max[i]);
    return a;
}

// sin(2 pi k) for k within a quarter turn.
float Poly(float k)
{
    const float k2 = k * k;
    return k * (6.2831855f - 41.283184f * k2 + 76.03546f * k2 * k2);
}

// Cosine and sine of 2 pi u.
void CosSinTurns(float u, float& c, float& s)
{
    // Dropping whole turns leaves at most half a turn, so the argument stays within the quarter
    // turn Poly needs. For u = 0 it is 0.25 and the cosine comes out at about 1.
    c = Poly(0.25f - std::fabs(u - std::nearbyint(u)));
    // The sine is the cosine a quarter turn earlier, so the same reduction serves both.
    const float v = u - 0.25f;
    s = Poly(0.25f - std::fabs(v - std::nearbyint(v)));
}

float HalfAngleTangent(float a)
{
    // Adding and subtracting half pi is not a no-op in float: it rounds the half angle to the
    // coarser steps floats have near 1.57. Simplifying it away would change results for small
    // angles.
    float h = std::copysign((std::fabs(a) * 0.5f + kHalfPi) - kHalfPi, a);
    h = std::min(std::max(h, -1.5707954f), 1.5707973f);
    float c, s;
    // 0.15915494 is 1 / (2 pi), turning radians into the turns CosSinTurns expects.
    CosSinTurns(h * 0.15915494f, c, s);
    return s / c;
}

float4 HalfAngleTangents(const float4& a)
{
    return float4(HalfAngleTangent(a.x), HalfAngleTangent(a.y), HalfAngleTangent(a.z), 0.0f);
}

// Takes the sine-like value first. The polynomial sees the smaller magnitude over the larger, from
// 0 to 1, and the branches below restore the octant and quadrant. For b = 1 and a = -1 it gives
// about 2.36. The floor on the divisor avoids 0 / 0.
float Atan2(float b, float a)
{
    const float r =
        std::min(std::fabs(a), std::fabs(b)) / std::max(std::max(std::fabs(a), std::fabs(b)), 1.1754944e-38f);
    float t = r * (0.97056276f - 0.18951416f * r * r);
    if (std::fabs(a) < std::fabs(b))
        t = kHalfPi - t;
    if (a < 0.0f)
        t = 3.1415927f - t;
    return std::copysign(t, b);
}

// Needs |s| <= 1, or the square root gets a negative argument; EulerOf keeps to this by handling
// its poles first.
float Asin(float s)
{
    const float x = std::fabs(s);
    const float a =
        1.57045996f - std::sqrt(1.0f - x) * (1.57045996f - 0.202755004f * x + 0.047259599f * s * s);
    return std::copysign(a, s);
}

// Angles of a z * y * x product, the order BackwardSplit composes for type 3. The 0.5 terms assume
// a unit quaternion.
float4 EulerOf(const float4& q)
{
    const float d = q.x * q.z - q.y * q.w;
    // Near the poles y is a quarter turn and x and z turn about the same axis, so z is set to 0
    // and x carries both.
    if (d >= 0.49999899f)
        return float4(Atan2(q.x * q.w - q.y * q.z, -q.x * q.z - q.y * q.w), -kHalfPi, 0.0f, 0.0f);
    if (d <= -0.49999899f)
        return float4(Atan2(q.x * q.y - q.z * q.w, q.y * q.y + q.w * q.w - 0.5f), kHalfPi, 0.0f, 0.0f);
    return float4(Atan2(q.x * q.w + q.y * q.z, q.z * q.z + q.w * q.w - 0.5f), -Asin(2.0f * d),
                  Atan2(q.x * q.y + q.z * q.w, q.x * q.x + q.w * q.w - 0.5f), 0.0f);
}

float4 TwiceAtan(const float4& t)
{
    return float4(2.0f * std::atan(t.x), 2.0f * std::atan(t.y), 2.0f * std::atan(t.z), 0.0f);
}

// Swing then twist (type 1), as the rotation the muscle-space values describe.
float4 SwingTwist(const float4& t)
{
    // This is the product of swing (0, y, z, 1) and twist (x, 0, 0, 1), so the twist acts first on
    // a vector.
    return Normalize(float4(t.x, t.y + t.x * t.z, t.z - t.x * t.y, 1.0f));
}

// Rotation to muscle space: half-angle tangents, split by type, signs, angles, then limits. Signs
// come before Project, so the limits apply to the sign-adjusted angles.
float4 ForwardSplit(const float4& q, const math::Axes& axes)
{
    const float4 t = TangentHalf(q);
    const float d = 1.0f + t.x * t.x;
    switch (axes.m_Type)
    {
    // Solves SwingTwist for its inputs. Tangents (1, 1, 0) compose to (1, 1, -1); here d = 2, y =
    // (1 + 1) / 2 = 1 and z = (-1 + 1) / 2 = 0.
    case 1:
        return Project(
            TwiceAtan(ApplySign(float4(t.x, (t.y - t.x * t.z) / d, (t.z + t.x * t.y) / d, 0.0f), axes.m_Sgn)),
            axes.m_Limit);
    case 2:
        return Project(
            TwiceAtan(ApplySign(float4(t.x, (t.y + t.x * t.z) / d, (t.z - t.x * t.y) / d, 0.0f), axes.m_Sgn)),
            axes.m_Limit);
    // Type 3 ignores m_Sgn, and BackwardSplit does the same.
    case 3:
        return Project(EulerOf(q), axes.m_Limit);
    default:
        return Project(TwiceAtan(ApplySign(t, axes.m_Sgn)), axes.m_Limit);
    }
}

// Undoes ForwardSplit step by step in reverse; a change to one type's formula there needs its
// counterpart here.
float4 BackwardSplit(const float4& v, const math::Axes& axes)
{
    const float4 a = Unproject(v, axes.m_Limit);
    if (axes.m_Type == 3)
    {
        float cx, sx, cy, sy, cz, sz;
        CosSinTurns(a.x * 0.5f * 0.15915494f, cx, sx);
        CosSinTurns(a.y * 0.5f * 0.15915494f, cy, sy);
        CosSinTurns(a.z * 0.5f * 0.15915494f, cz, sz);
        return float4(sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz,
                      cx * cy * cz + sx * sy * sz);
    }
    const float4 t = ApplySign(HalfAngleTangents(a), axes.m_Sgn);
    if (axes.m_Type == 1)
        return SwingTwist(t);
    // The factors of type 1 in the other order, twist * swing, which flips the sign of the cross
    // terms.
    if (axes.m_Type == 2)
        return Normalize(float4(t.x, t.y - t.x * t.z, t.z + t.x * t.y, 1.0f));
    return Normalize(float4(t.x, t.y, t.z, 1.0f));
}

float4 FromQuaternion(const Quaternionf& q)
{
    return float4(q.x, q.y, q.z, q.w);
}

Quaternionf ToQuaternion(const float4& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

Quaternionf Identity()
{
    return ToQuaternion(Normalize(float4(0.0f, 0.0f, 0.0f, 1.0f)));
}

// The axes of a script bone in the avatar's human skeleton; null without.
math::Axes* FrameOf(const Avatar& avatar, int bone)
{
    const int node = HumanTrait::GetBoneId(avatar, bone);
    // Bones without a node stop here, before the human skeleton is touched.
    if (node < 0)
        return nullptr;
    const kinetra::skeleton::Skeleton* s = avatar.GetAsset()->m_Human->m_Skeleton.Get();
    if ((UInt32)node >= s->m_Count)
        return nullptr;
    return kinetra::skeleton::SkeletonNodeAxes(s, node);
}
} // namespace

float Avatar::GetAxisLength(int bone) const
{
    const math::Axes* axes = FrameOf(*this, bone);
    return axes != nullptr ? axes->m_Length : 0.0f;
}

Quaternionf Avatar::GetPreRotation(int bone) const
{
    const math::Axes* axes = FrameOf(*this, bone);
    return axes != nullptr ? ToQuaternion(Normalize(axes->m_PreQ)) : Quaternionf();
}

Quaternionf Avatar::GetPostRotation(int bone) const
{
    const math::Axes* axes = FrameOf(*this, bone);
    return axes != nullptr ? ToQuaternion(Normalize(axes->m_PostQ)) : Quaternionf();
}

Vector3f Avatar::GetLimitSign(int bone) const
{
    const math::Axes* axes = FrameOf(*this, bone);
    return axes != nullptr ? Vector3f(axes->m_Sgn.x, axes->m_Sgn.y, axes->m_Sgn.z)
                           : Vector3f(1.0f, 1.0f, 1.0f);
}

Quaternionf Avatar::GetZYRoll(int bone, const Vector3f& uvw) const
{
    // uvw.x is the twist and y and z the swing, all in muscle units that the bone's limits turn
    // into angles.
    const math::Axes* axes = FrameOf(*this, bone);
    if (axes == nullptr)
        return Identity();
    // Always the swing-then-twist composition, whatever the frame's own split.
    const float4 a = Unproject(float4(uvw.x, uvw.y, uvw.z, 0.0f), axes->m_Limit);
    return ToQuaternion(Normalize(SwingTwist(ApplySign(HalfAngleTangents(a), axes->m_Sgn))));
}

Quaternionf Avatar::GetZYPostQ(int bone, const Quaternionf& parentQ, const Quaternionf& q) const
{
    const math::Axes* axes = FrameOf(*this, bone);
    if (axes == nullptr)
        return Identity();
    const float4 p = FromQuaternion(parentQ);
    // Takes q out of the parent's space, then the next line moves it between the pre and post
    // rotations, where the muscle axes are defined.
    const float4 local = Normalize(Mul(Conj(p), FromQuaternion(q)));
    const float4 inFrame = Normalize(Mul(Mul(Conj(axes->m_PreQ), local), axes->m_PostQ));
    float4 v = ForwardSplit(inFrame, *axes);
    // Zero in muscle space is a zero angle whatever the limits, so BackwardSplit rebuilds the
    // swing alone.
    v.x = 0.0f; // the twist goes
    const float4 swing = BackwardSplit(v, *axes);
    const float4 c = Normalize(Mul(Mul(axes->m_PreQ, swing), Conj(axes->m_PostQ)));
    // The post rotation cancels the conjugate in c, leaving parent * pre * swing.
    const float4 e = Normalize(Mul(p, Mul(c, axes->m_PostQ)));
    return ToQuaternion(Normalize(e));
}

// Writes through the pointer FrameOf returns, so later conversions on this bone use the new
// limits. Does nothing for a bone without axes. The order of min and max is not checked.
void Avatar::SetMuscleMinMax(int muscle, float minDegrees, float maxDegrees)
{
    const int bone = HumanTrait::BoneFromMuscle(muscle);
    math::Axes* axes = FrameOf(*this, bone);
    if (axes == nullptr)
        return;
    for (int axis = 0; axis < 3; ++axis)
    {
        // A bone's three axes may belong to different muscles; only the one that maps back to this
        // muscle changes.
        if (HumanTrait::MuscleFromBone(bone, axis) == muscle)
        {
            axes->m_Limit.m_Min[axis] = minDegrees * kDegreesToRadians;
            axes->m_Limit.m_Max[axis] = maxDegrees * kDegreesToRadians;
            return;
        }
    }
}
