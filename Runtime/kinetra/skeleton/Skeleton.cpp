/*
 * Builds, copies and searches node hierarchies, converts poses between local and global, and
 * splits a node's rotation into three degrees of freedom. The pose conversions are four one-node
 * steps driven by shared passes or parent-chain walks; what a step reads from the parent fixes the
 * order in which nodes are visited, and lets one pose serve as both input and output. SetupAxes
 * derives a node's rotation frame from a global pose; SkeletonGetDoF, SkeletonSetDoF,
 * SkeletonNodeEndPoint and SkeletonAlign then work through that frame. Nothing here allocates
 * outside the Create functions, so the arrays handed to the others must already be large enough.
 */
#include "Runtime/kinetra/skeleton/Skeleton.h"

#include "Runtime/kinetra/math/Approx.h"

#include <cmath>

namespace kinetra
{
namespace skeleton
{
namespace
{
using math::Asin;
using math::Cos;
using math::kHalfPi;
using math::kPi;
using math::Sin;
// Where the middle Euler angle reaches +-90 degrees and the outer two become one.
const float kEulerLock = 0.499998987f;

// Node 0 is the root whatever its record says.
int ParentOf(const Skeleton* skeleton, int index)
{
    return index == 0 ? -1 : skeleton->m_Node[index].m_ParentId;
}

const math::Axes* AxesOf(const Skeleton* skeleton, int index)
{
    // The index is taken as valid here; SkeletonNodeAxes is the variant that accepts a null
    // skeleton or a negative index.
    const SInt32 axesId = skeleton->m_Node[index].m_AxesId;
    return axesId >= 0 ? skeleton->m_AxesArray.Get() + axesId : nullptr;
}

// t = min / max of |n| and |d| through a cubic, folded into the octant of (d, n).
float Atan2(float n, float d)
{
    const float an = std::fabs(n), ad = std::fabs(d);
    float big = an > ad ? an : ad;
    // The floor keeps 0 / 0 out: with n and d both 0, t is 0 and so is the angle.
    if (big < 1.17549435e-38f)
        big = 1.17549435e-38f;
    const float t = (an < ad ? an : ad) / big;
    // At t = 1 this gives about 0.7810 where pi / 4 is 0.7854, so expect errors of a few
    // thousandths of a radian.
    float p = t * (0.970562756f - 0.18951416f * t * t);
    // The cubic covers only 0 to 45 degrees. For a steeper angle t was d over n, so the complement
    // is taken: n = 1, d = 0 gives p = 0 and then pi / 2.
    if (ad < an)
        p = kHalfPi - p;
    if (d < 0)
        p = kPi - p;
    return std::copysign(p, n);
}

// An angle over the limit: 1 at the maximum, -1 at the minimum; a limit of 0 locks, a limit on the
// wrong side of 0 leaves radians.
float ToDoF(float a, float min, float max)
{
    // With limits -1 and 2, an angle of 0.5 becomes 0.25 and -0.5 becomes -0.5: each side is
    // scaled by its own limit.
    if (a >= 0)
        return max > 0 ? a / max : max < 0 ? a : 0.0f;
    return min < 0 ? a / -min : min > 0 ? a : 0.0f;
}
float FromDoF(float dof, float min, float max)
{
    if (dof >= 0)
        return max > 0 ? dof * max : max < 0 ? dof : 0.0f;
    // Both dof and min are negative here, so the extra minus keeps the angle negative: dof -0.5
    // with a minimum of -1 gives -0.5.
    return min < 0 ? -dof * min : min > 0 ? dof : 0.0f;
}

// SetupAxes puts the bone's direction in the x column of its frame, so applied to a frame's
// rotation this tells where the bone points.
math::float4 XAxis(const math::float4& q)
{
    return math::quatMulVec(q, math::float4(1, 0, 0, 0));
}

// The rotation whose matrix has the columns u, n, v.
math::float4 QuatFromColumns(const math::float4& u, const math::float4& n, const math::float4& v)
{
    const float m00 = u.x, m10 = u.y, m20 = u.z;
    const float m01 = n.x, m11 = n.y, m21 = n.z;
    const float m02 = v.x, m12 = v.y, m22 = v.z;
    const float trace = m00 + m11 + m22;
    math::float4 q;
    if (trace > 0)
    {
        // In this branch s is a factor, in the other three a divisor. For the identity the trace
        // is 3, s is 0.25 and w comes out as 1.
        const float s = 0.5f / std::sqrt(trace + 1.0f);
        q = math::float4((m21 - m12) * s, (m02 - m20) * s, (m10 - m01) * s, 0.25f / s);
    }
    else if (m00 > m11 && m00 > m22)
    {
        // Dividing by the component of the largest diagonal entry keeps the divisor well away from
        // 0. A half turn about x has the diagonal 1, -1, -1, so s is 4 and x is 1.
        const float s = 2.0f * std::sqrt(1.0f + m00 - m11 - m22);
        q = math::float4(0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s);
    }
    else if (m11 > m22)
    {
        const float s = 2.0f * std::sqrt(1.0f + m11 - m00 - m22);
        q = math::float4((m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s);
    }
    else
    {
        const float s = 2.0f * std::sqrt(1.0f + m22 - m00 - m11);
        q = math::float4((m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s);
    }
    return math::quatNormalize(q);
}

math::float4 ForcedAxis(int force)
{
    switch (force)
    {
    case 1:
        return math::float4(1, 0, 0, 0);
    case 2:
        return math::float4(0, 1, 0, 0);
    case 3:
        return math::float4(0, 0, 1, 0);
    case -1:
        return math::float4(-1, 0, 0, 0);
    case -2:
        return math::float4(0, -1, 0, 0);
    // Stands for every value not listed, 0 included, which is why SetupAxes tests for 0 before it
    // calls.
    default:
        return math::float4(0, 0, -1, 0);
    }
}

void GlobalOf(const Skeleton* skeleton, const math::xform* local, math::xform* global, int i)
{
    const int parent = ParentOf(skeleton, i);
    // Reads the parent's global, so the parent has to be converted first.
    global[i] = parent >= 0 ? math::xformMul(global[parent], local[i]) : local[i];
}
void LocalOf(const Skeleton* skeleton, const math::xform* global, math::xform* local, int i)
{
    const int parent = ParentOf(skeleton, i);
    // Needs the parent still in global form. When both poses are one, writing local[i] destroys
    // global[i], so the children of i must be done by then.
    local[i] = parent >= 0 ? math::xformInvMul(global[parent], global[i]) : global[i];
}
void GlobalQOf(const Skeleton* skeleton, const math::xform* local, math::xform* global, int i)
{
    const int parent = ParentOf(skeleton, i);
    // Only the rotation is written; the rest of global[i] keeps what it held. Normalising at each
    // node stops rounding errors from growing down a long chain.
    global[i].q = parent >= 0 ? math::quatNormalize(math::quatMul(global[parent].q, local[i].q)) : local[i].q;
}
void LocalQOf(const Skeleton* skeleton, const math::xform* global, math::xform* local, int i)
{
    const int parent = ParentOf(skeleton, i);
    local[i].q = parent >= 0
                     ? math::quatNormalize(math::quatMul(math::quatConj(global[parent].q), global[i].q))
                     : global[i].q;
}

// One node's conversion: the first pose is read, the second written, though a step may also read
// the parent's result from the second.
typedef void (*PoseStep)(const Skeleton*, const math::xform*, math::xform*, int);

// Parents before children, so that the two poses may be one.
template <PoseStep Step> void ForwardPass(const Skeleton* skeleton, const math::xform* from, math::xform* to)
{
    // Relies on a parent's index being below its children's: by the time i is reached, its
    // parent's result is in place.
    for (UInt32 i = 0; i < skeleton->m_Count; ++i)
        Step(skeleton, from, to, (int)i);
}
// Children before parents, for the same reason.
template <PoseStep Step> void BackwardPass(const Skeleton* skeleton, const math::xform* from, math::xform* to)
{
    // The test comes before the decrement, so an unsigned i never wraps in the body: 3 nodes run
    // as 2, 1, 0, and a count of 0 runs nothing.
    for (UInt32 i = skeleton->m_Count; i-- > 0;)
        Step(skeleton, from, to, (int)i);
}

// From stopIndex (or the root the walk reaches) down to index.
template <PoseStep Step>
void GlobalChain(const Skeleton* skeleton, const math::xform* local, math::xform* global, int index,
                 int stopIndex)
{
    const int parent = ParentOf(skeleton, index);
    // Recursing before the step makes the ancestors run first. On a chain 0-1-2-3 with index 3 and
    // stopIndex 1, the steps run for 1, 2, 3, and node 1 uses the global already stored for node
    // 0.
    if (index != stopIndex && parent >= 0)
        GlobalChain<Step>(skeleton, local, global, parent, stopIndex);
    Step(skeleton, local, global, index);
}
// From index up to stopIndex (or a root).
template <PoseStep Step>
void LocalChain(const Skeleton* skeleton, const math::xform* global, math::xform* local, int index,
                int stopIndex)
{
    for (int n = index; n >= 0; n = ParentOf(skeleton, n))
    {
        // The step runs before the stop test, so stopIndex itself is converted too. Going upwards
        // leaves each parent global until its child has used it.
        Step(skeleton, global, local, n);
        if (n == stopIndex)
            break;
    }
}
} // namespace

Skeleton* CreateSkeleton(UInt32 nodeCount, UInt32 axesCount, memory::Allocator& allocator)
{
    Skeleton* skeleton = memory::Construct<Skeleton>(allocator, 4);
    if (skeleton == nullptr)
        return nullptr;
    // The first array that fails ends the chain, and what was built goes back through
    // DestroySkeleton.
    if (!memory::ConstructArray(allocator, nodeCount, 4, skeleton->m_Node) ||
        !memory::ConstructArray(allocator, nodeCount, 4, skeleton->m_ID) ||
        !memory::ConstructArray(allocator, axesCount, 16, skeleton->m_AxesArray))
    {
        DestroySkeleton(skeleton, allocator);
        return nullptr;
    }
    // The counts are set once all three arrays exist. Filling in nodes, identifiers and axes is
    // left to the caller.
    skeleton->m_Count = nodeCount;
    skeleton->m_AxesCount = axesCount;
    return skeleton;
}

void DestroySkeleton(Skeleton* skeleton, memory::Allocator& allocator)
{
    if (skeleton == nullptr)
        return;
    // The links to the arrays lie inside the skeleton, so it has to be released last. The pose and
    // the mask follow the same order.
    memory::DeallocateArray(allocator, skeleton->m_Node);
    memory::DeallocateArray(allocator, skeleton->m_ID);
    memory::DeallocateArray(allocator, skeleton->m_AxesArray);
    allocator.Deallocate(skeleton);
}

SkeletonPose* CreateSkeletonPose(const Skeleton* skeleton, memory::Allocator& allocator)
{
    SkeletonPose* pose = memory::Construct<SkeletonPose>(allocator, 4);
    if (pose == nullptr)
        return nullptr;
    if (!memory::ConstructArray(allocator, skeleton->m_Count, 16, pose->m_X))
    {
        allocator.Deallocate(pose);
        return nullptr;
    }
    // A pose is sized for this skeleton; the conversions run to the skeleton's count and do not
    // look at the pose's own.
    pose->m_Count = skeleton->m_Count;
    return pose;
}

void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator)
{
    if (pose == nullptr)
        return;
    memory::DeallocateArray(allocator, pose->m_X);
    allocator.Deallocate(pose);
}

SkeletonMask* CreateSkeletonMask(UInt32 count, const SkeletonMaskElement* elements,
                                 memory::Allocator& allocator)
{
    SkeletonMask* mask = memory::Construct<SkeletonMask>(allocator, 4);
    if (mask == nullptr)
        return nullptr;
    if (!memory::ConstructArray(allocator, count, 4, mask->m_Data))
    {
        allocator.Deallocate(mask);
        return nullptr;
    }
    mask->m_Count = count;
    // The elements are copied, so the caller's array is not needed afterwards.
    for (UInt32 i = 0; i < count; ++i)
        mask->m_Data[i] = elements[i];
    return mask;
}

void DestroySkeletonMask(SkeletonMask* mask, memory::Allocator& allocator)
{
    if (mask == nullptr)
        return;
    memory::DeallocateArray(allocator, mask->m_Data);
    allocator.Deallocate(mask);
}

void SkeletonCopy(const Skeleton* source, Skeleton* destination)
{
    // Takes over the source's counts without resizing anything, so the destination's arrays must
    // have room for that many entries.
    destination->m_Count = source->m_Count;
    for (UInt32 i = 0; i < source->m_Count; ++i)
    {
        destination->m_Node[i] = source->m_Node[i];
        destination->m_ID[i] = source->m_ID[i];
    }
    destination->m_AxesCount = source->m_AxesCount;
    for (UInt32 i = 0; i < source->m_AxesCount; ++i)
        destination->m_AxesArray[i] = source->m_AxesArray[i];
}

void SkeletonPoseCopy(const SkeletonPose* source, SkeletonPose* destination)
{
    // Copying 5 transforms into a pose of 3 writes 3; in a longer destination the tail keeps its
    // values.
    const UInt32 count = source->m_Count < destination->m_Count ? source->m_Count : destination->m_Count;
    for (UInt32 i = 0; i < count; ++i)
        destination->m_X[i] = source->m_X[i];
}

void SkeletonPoseCopy(const SkeletonPose* source, SkeletonPose* destination, UInt32 count,
                      const SInt32* indices)
{
    // Every index must name a destination node. The -1 that SkeletonBuildIndexArray writes for a
    // missing node is not skipped here.
    for (UInt32 i = 0; i < count; ++i)
        destination->m_X[indices[i]] = source->m_X[i];
}

void SkeletonPoseCopy(const Skeleton* sourceSkeleton, const SkeletonPose* sourcePose,
                      const Skeleton* destinationSkeleton, SkeletonPose* destinationPose)
{
    for (UInt32 i = 0; i < sourceSkeleton->m_Count; ++i)
    {
        // A linear search for each source node, so the cost grows with the product of both counts.
        // Destination nodes without a match keep their transforms.
        const int to = SkeletonFindNode(destinationSkeleton, sourceSkeleton->m_ID[i]);
        if (to != -1)
            destinationPose->m_X[to] = sourcePose->m_X[i];
    }
}

int SkeletonFindNode(const Skeleton* skeleton, UInt32 id)
{
    for (UInt32 i = 0; i < skeleton->m_Count; ++i)
        if (skeleton->m_ID[i] == id)
            return (int)i;
    return -1;
}

int SkeletonFindNodeUp(const Skeleton* skeleton, int index, UInt32 id)
{
    // A negative index skips the loop and gives -1.
    for (int n = index; n >= 0; n = ParentOf(skeleton, n))
        if (skeleton->m_ID[n] == id)
            return n;
    return -1;
}

void SkeletonBuildIndexArray(SInt32* indices, const Skeleton* source, const Skeleton* destination)
{
    // The array needs one entry per source node.
    for (UInt32 i = 0; i < source->m_Count; ++i)
        indices[i] = SkeletonFindNode(destination, source->m_ID[i]);
}

void SkeletonBuildReverseIndexArray(SInt32* reverse, const SInt32* indices, const Skeleton* source,
                                    const Skeleton* destination)
{
    // Destination nodes that no source node maps to are not written by the second loop, so they
    // need their -1 from here.
    for (UInt32 i = 0; i < destination->m_Count; ++i)
        reverse[i] = -1;
    // With indices 1, -1, 0 and three destination nodes, reverse becomes 2, 0, -1.
    for (UInt32 i = 0; i < source->m_Count; ++i)
        if (indices[i] != -1)
            reverse[indices[i]] = (SInt32)i;
}

void SkeletonPoseSetDirty(const Skeleton* skeleton, UInt32* flags, int index, int stopIndex, UInt32 mask)
{
    for (int n = index; n >= 0; n = ParentOf(skeleton, n))
    {
        // Or-ing leaves the other bits alone. The walk goes on past nodes that already carry the
        // mask.
        flags[n] |= mask;
        if (n == stopIndex)
            break;
    }
}

void SkeletonPoseComputeGlobal(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global)
{
    ForwardPass<GlobalOf>(skeleton, local->m_X.Get(), global->m_X.Get());
}

void SkeletonPoseComputeLocal(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local)
{
    BackwardPass<LocalOf>(skeleton, global->m_X.Get(), local->m_X.Get());
}

void SkeletonPoseComputeGlobalQ(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global)
{
    ForwardPass<GlobalQOf>(skeleton, local->m_X.Get(), global->m_X.Get());
}

void SkeletonPoseComputeLocalQ(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local)
{
    BackwardPass<LocalQOf>(skeleton, global->m_X.Get(), local->m_X.Get());
}

void SkeletonPoseComputeGlobal(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global,
                               int index, int stopIndex)
{
    // The index must name a node, since the chain looks up its parent before anything else; the
    // local chains simply do nothing for a negative index.
    GlobalChain<GlobalOf>(skeleton, local->m_X.Get(), global->m_X.Get(), index, stopIndex);
}

void SkeletonPoseComputeLocal(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local,
                              int index, int stopIndex)
{
    LocalChain<LocalOf>(skeleton, global->m_X.Get(), local->m_X.Get(), index, stopIndex);
}

void SkeletonPoseComputeGlobalQ(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global,
                                int index, int stopIndex)
{
    GlobalChain<GlobalQOf>(skeleton, local->m_X.Get(), global->m_X.Get(), index, stopIndex);
}

void SkeletonPoseComputeLocalQ(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local,
                               int index, int stopIndex)
{
    LocalChain<LocalQOf>(skeleton, global->m_X.Get(), local->m_X.Get(), index, stopIndex);
}

math::Axes* SkeletonNodeAxes(const Skeleton* skeleton, int index)
{
    if (skeleton == nullptr || index < 0)
        return nullptr;
    const SInt32 axesId = skeleton->m_Node[index].m_AxesId;
    return axesId >= 0 ? skeleton->m_AxesArray.Get() + axesId : nullptr;
}

float SkeletonNodeLength(const Skeleton* skeleton, int index)
{
    const math::Axes* axes = SkeletonNodeAxes(skeleton, index);
    return axes != nullptr ? axes->m_Length : 0.0f;
}

math::float4 SkeletonGetDoF(const Skeleton* skeleton, const SkeletonPose* localPose, int index)
{
    const math::float4 q = localPose->m_X[index].q;
    const math::Axes* axes = AxesOf(skeleton, index);
    if (axes == nullptr)
    {
        const float w = q.w != 0 ? q.w : 0.000001f;
        return math::float4(q.x / w, q.y / w, q.z / w, 0);
    }
    // Moves the rotation into the axes' frame. SkeletonSetDoF undoes exactly this with m_PreQ * r
    // * conj(m_PostQ).
    const math::float4 r =
        math::quatNormalize(math::quatMul(math::quatMul(math::quatConj(axes->m_PreQ), q), axes->m_PostQ));
    math::float4 angles;
    if (axes->m_Type == 3)
    {
        // For a unit r, -2s is the sine of the middle angle: 30 degrees about y gives s = -0.25.
        // The lock sets in about 0.12 degrees short of 90; z is then reported as 0 and x carries
        // the sum or difference of the two outer angles.
        const float s = r.x * r.z - r.w * r.y;
        if (s >= kEulerLock)
            angles = math::float4(Atan2(r.w * r.x - r.z * r.y, -(r.x * r.z + r.w * r.y)), -kHalfPi, 0, 0);
        else if (s <= -kEulerLock)
            angles = math::float4(Atan2(r.x * r.y - r.z * r.w, r.y * r.y + r.w * r.w - 0.5f), kHalfPi, 0, 0);
        else
            angles = math::float4(Atan2(r.x * r.w + r.y * r.z, r.z * r.z + r.w * r.w - 0.5f), -Asin(2.0f * s),
                                  Atan2(r.x * r.y + r.w * r.z, r.x * r.x + r.w * r.w - 0.5f), 0);
    }
    else
    {
        const float w = r.w != 0 ? r.w : 0.000001f;
        const math::float4 t(r.x / w, r.y / w, r.z / w, 0);
        // Types 1 and 2 solve the products SkeletonSetDoF forms for the original three tangents.
        // For type 1, tangents 1, 1, 0 were stored as 1, 1, -1; with d = 2 they come back as 1, 1,
        // 0. Since d is at least 1, the division cannot fail.
        const float d = 1.0f + t.x * t.x;
        math::float4 v = t;
        if (axes->m_Type == 1)
            v = math::float4(t.x, (t.y - t.z * t.x) / d, (t.y * t.x + t.z) / d, 0);
        else if (axes->m_Type == 2)
            v = math::float4(t.x, (t.z * t.x + t.y) / d, (t.z - t.y * t.x) / d, 0);
        for (int i = 0; i < 3; ++i)
            angles[i] = 2.0f * std::atan(std::signbit(axes->m_Sgn[i]) ? -v[i] : v[i]);
    }
    for (int i = 0; i < 3; ++i)
        angles[i] = ToDoF(angles[i], axes->m_Limit.m_Min[i], axes->m_Limit.m_Max[i]);
    angles.w = 0;
    return angles;
}

void SkeletonSetDoF(const Skeleton* skeleton, SkeletonPose* localPose, const math::float4& dof, int index)
{
    const math::Axes* axes = AxesOf(skeleton, index);
    math::float4& q = localPose->m_X[index].q;
    if (axes == nullptr)
    {
        // The inverse of the branch without axes in SkeletonGetDoF: dof holds half-angle tangents,
        // not radians.
        q = math::quatNormalize(math::float4(dof.x, dof.y, dof.z, 1));
        return;
    }
    math::float4 r;
    if (axes->m_Type == 3)
    {
        const float sx = Sin(0.5f * dof.x), cx = Cos(0.5f * dof.x);
        const float sy = Sin(0.5f * dof.y), cy = Cos(0.5f * dof.y);
        const float sz = Sin(0.5f * dof.z), cz = Cos(0.5f * dof.z);
        // The product of the z, y and x turns, in that order, written out from half angles;
        // SkeletonGetDoF solves the same product for its type 3 angles.
        r = math::float4(sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz,
                         cx * cy * sz - sx * sy * cz, cx * cy * cz + sx * sy * sz);
    }
    else
    {
        math::float4 t;
        for (int i = 0; i < 3; ++i)
        {
            // Half the angle, because the quaternion below is built from half-angle tangents: dof
            // 0.5 with a maximum of 90 degrees is 45 degrees, and its tangent term is about 0.414.
            float half = 0.5f * FromDoF(dof[i], axes->m_Limit.m_Min[i], axes->m_Limit.m_Max[i]);
            half = half < -1.57079542f ? -1.57079542f : half > 1.57079732f ? 1.57079732f : half;
            const float tangent = Sin(half) / Cos(half);
            t[i] = std::signbit(axes->m_Sgn[i]) ? -tangent : tangent;
        }
        // Type 1 is the y-z part times the x turn, type 2 the same two factors the other way
        // round, and other types use the three tangents as they are. With w fixed at 1 the result
        // is not of unit length, hence the normalising below.
        if (axes->m_Type == 1)
            r = math::float4(t.x, t.y + t.x * t.z, t.z - t.x * t.y, 1);
        else if (axes->m_Type == 2)
            r = math::float4(t.x, t.y - t.x * t.z, t.x * t.y + t.z, 1);
        else
            r = math::float4(t.x, t.y, t.z, 1);
        r = math::quatNormalize(r);
    }
    q = math::quatNormalize(math::quatMul(math::quatMul(axes->m_PreQ, r), math::quatConj(axes->m_PostQ)));
}

void SetupAxes(Skeleton* skeleton, const SkeletonPose* globalPose, const SetupAxesInfo& info, int index,
               int childIndex, bool side, float lengthFactor)
{
    const SInt32 axesId = skeleton->m_Node[index].m_AxesId;
    if (axesId < 0)
        return;
    math::Axes& axes = skeleton->m_AxesArray[axesId];
    const float kDegrees = 0.017453292f;
    axes.m_Limit.m_Min =
        math::float4(info.m_Min.x * kDegrees, info.m_Min.y * kDegrees, info.m_Min.z * kDegrees, 0);
    axes.m_Limit.m_Max =
        math::float4(info.m_Max.x * kDegrees, info.m_Max.y * kDegrees, info.m_Max.z * kDegrees, 0);
    // For side = false the x and z signs flip while y keeps its own; sigma itself is stored in w.
    const float sigma = side ? 1.0f : -1.0f;
    axes.m_Sgn = math::float4(info.m_Sgn.x * sigma, info.m_Sgn.y, info.m_Sgn.z * sigma, sigma);
    axes.m_Type = info.m_Type;

    const math::xform* g = globalPose->m_X.Get();
    // Without a child the length stays 1, so m_Length becomes the size of lengthFactor.
    float length = 1;
    math::float4 frame = math::quatIdentity();
    math::float4 u, n, v;
    bool haveFrame = false;
    if (childIndex != -1)
    {
        const math::float4 d = g[childIndex].t - g[index].t;
        length = math::length3(d);
        // A negative lengthFactor turns the bone away from the child: a child 0.4 away with a
        // factor of -0.5 gives the opposite direction and a length of 0.2.
        u = math::normalize3(lengthFactor * d);
        haveFrame = true;
    }
    if (info.m_ForceAxis != 0)
    {
        // Replaces only the direction; a length measured to the child still stands.
        u = ForcedAxis(info.m_ForceAxis);
        haveFrame = true;
    }
    if (haveFrame)
    {
        // The main axis must not be parallel to u, or the cross product has no direction. With u
        // along x and the main axis along z, n is y and v is z, which is the identity frame.
        n = math::normalize3(math::cross(info.m_MainAxis, u));
        v = math::cross(u, n);
        frame = QuatFromColumns(u, n, v);
    }
    axes.m_Length = std::fabs(lengthFactor) * length;
    // Expresses the frame in the node's own space, so that the node's global rotation times
    // m_PostQ gives the frame back.
    axes.m_PostQ = math::quatNormalize(math::quatMul(math::quatConj(g[index].q), frame));
    const int parent = ParentOf(skeleton, index);
    const math::float4 parentQ = parent >= 0 ? g[parent].q : math::quatIdentity();
    // Negating w alone turns the rotation into its inverse, so sides with opposite sigma get
    // opposite offsets.
    const math::float4 pre(info.m_PreQ.x, info.m_PreQ.y, info.m_PreQ.z, info.m_PreQ.w * sigma);
    // Expresses the offset frame in the parent's space. If m_PreQ in info is the identity, the
    // setup pose itself comes out as no rotation in the axes' frame, so the degrees of freedom are
    // measured from that pose.
    axes.m_PreQ = math::quatNormalize(math::quatMul(math::quatMul(math::quatConj(parentQ), pre), frame));
}

math::float4 SkeletonNodeEndPoint(const Skeleton* skeleton, int index, const SkeletonPose* globalPose)
{
    const math::xform& g = globalPose->m_X[index];
    const math::Axes* axes = AxesOf(skeleton, index);
    if (axes == nullptr)
        return g.t;
    // The tip in the node's own space, lying along the bone at m_Length; scale, rotation and
    // translation are then applied in that order.
    const math::float4 e = axes->m_Length * XAxis(axes->m_PostQ);
    return g.t + math::quatMulVec(g.q, g.s * e);
}

void SkeletonAlign(const Skeleton* skeleton, const math::float4& reference, math::float4& rotation, int index)
{
    const math::Axes* axes = AxesOf(skeleton, index);
    if (axes == nullptr)
        return;
    const math::float4 a = XAxis(math::quatNormalize(math::quatMul(reference, axes->m_PostQ)));
    const math::float4 b = XAxis(math::quatNormalize(math::quatMul(rotation, axes->m_PostQ)));
    const math::float4 c = math::cross(b, a);
    // Cross product and 1 + cosine make an unnormalised quaternion for the shortest turn from b to
    // a. Perpendicular directions give w = 1 beside a unit cross product, which is 90 degrees;
    // equal ones give a zero cross product and w = 2, no turn.
    const math::float4 turn(c.x, c.y, c.z, math::length3(a) * math::length3(b) + math::dot3(a, b));
    // The turn is applied on the left, in the space both rotations are expressed in, so reference
    // and rotation must share that space.
    rotation = math::quatNormalize(math::quatMul(turn, rotation));
}

void SkeletonAlign(const Skeleton* skeleton, const SkeletonPose* referencePose, SkeletonPose* pose, int index)
{
    // Only the node's rotation in pose changes; its children are not updated.
    SkeletonAlign(skeleton, referencePose->m_X[index].q, pose->m_X[index].q, index);
}
} // namespace skeleton
} // namespace kinetra
