/*
 * Fits one collider to each present human bone of a posed skeleton, then converts between bone and
 * collider transforms. HumanSetupCollider must run first, because it fills the slot index and
 * local transform that the two conversions read through BoneCollider. Those conversions work in
 * the bone's axis frame, which is the bone rotation followed by m_PostQ. The foot and handle
 * queries need only the skeleton's axes, not the colliders.
 */
#include "Runtime/kinetra/human/HumanCollider.h"

#include "Runtime/kinetra/math/Collider.h"

namespace kinetra
{
namespace human
{
using math::float4;
using math::xform;

namespace
{
// One row of settings, filled by position in the switch below: {4, {2, 2, 2}, true, -70, 10, 45,
// 60} gives x the range -70 to 10, y the maximum 45 and z the maximum 60.
struct ColliderShape
{
    UInt32 type;
    UInt32 motion[3];
    bool limits; // false: the limits keep their creation values
    // Only x carries a minimum; SetShape leaves the lower limits of y and z alone.
    float minX, maxX, maxY, maxZ;
};

// Type and motion are written in every case, the limits only when the row asks for them.
void SetShape(math::Collider& collider, const ColliderShape& shape)
{
    collider.m_Type = shape.type;
    collider.m_XMotionType = shape.motion[0];
    collider.m_YMotionType = shape.motion[1];
    collider.m_ZMotionType = shape.motion[2];
    if (shape.limits)
    {
        collider.m_MinLimitX = shape.minX;
        collider.m_MaxLimitX = shape.maxX;
        collider.m_MaxLimitY = shape.maxY;
        collider.m_MaxLimitZ = shape.maxZ;
    }
}

// Returns null unless the bone has a node, a slot below m_ColliderCount and axes. On success axes
// is non-null too, so callers need test only the result.
const math::Collider* BoneCollider(const Human* human, int bone, const math::Axes** axes)
{
    if (bone < 0 || bone >= kLastBone)
        return nullptr;
    const int node = human->m_HumanBoneIndex[bone];
    const int index = human->m_ColliderIndex[bone];
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (node < 0 || index < 0 || (UInt32)index >= human->m_ColliderCount)
        return nullptr;
    *axes = skeleton::SkeletonNodeAxes(human->m_Skeleton.Get(), node);
    return *axes != nullptr ? &human->m_ColliderArray[index] : nullptr;
}

// The x, y and z of v must be non-zero, as nothing here guards the division.
float4 Reciprocal(const float4& v)
{
    return float4(1 / v.x, 1 / v.y, 1 / v.z, 1 / v.w);
}
} // namespace

// Sizes come from bone lengths and two body widths, so globalPose must hold global transforms for
// the human's own skeleton. On entry m_ColliderCount is the capacity of m_ColliderArray; on return
// it is the number of slots used.
void HumanSetupCollider(Human* human, const skeleton::SkeletonPose* globalPose)
{
    const skeleton::Skeleton* skeleton = human->m_Skeleton.Get();
    // A missing bone yields the default vector, so the widths below are true distances only when
    // both bones of the pair exist.
    auto position = [&](int bone)
    {
        const int node = human->m_HumanBoneIndex[bone];
        return node >= 0 ? globalPose->m_X[node].t : float4();
    };
    const float A = math::length3(position(kLeftUpperArm) - position(kRightUpperArm));
    const float L = math::length3(position(kLeftUpperLeg) - position(kRightUpperLeg));
    UInt32 slot = 0;
    for (int bone = 0; bone < kLastBone; ++bone)
    {
        const int node = human->m_HumanBoneIndex[bone];
        // Slots go out in bone order without gaps. A bone skipped here keeps the m_ColliderIndex
        // it had.
        if (node < 0 || slot >= human->m_ColliderCount)
            continue;
        human->m_ColliderIndex[bone] = (SInt32)slot;
        math::Collider& collider = human->m_ColliderArray[slot++];
        const math::Axes* axes = skeleton::SkeletonNodeAxes(skeleton, node);
        // The fallback length only keeps the sizes finite: BoneCollider rejects a bone without
        // axes.
        const float len = axes != nullptr ? axes->m_Length : 1.0f;
        float4& t = collider.m_X.t;
        float4& s = collider.m_X.s;
        s.x = len;
        // Puts the centre halfway along the bone: a length of 0.4 gives t.x = 0.2. Cases below
        // override this where needed.
        t.x = len * 0.5f;
        switch (bone)
        {
        case kHips:
            // The hips box is centred on the bone itself instead of halfway along it.
            t.x = 0;
            s.z = 1.5f * L;
            s.y = L;
            SetShape(collider, {1, {0, 0, 0}, false, 0, 0, 0, 0});
            break;
        case kLeftUpperLeg:
        case kRightUpperLeg:
            s.z = s.y = 0.175f * len;
            SetShape(collider, {4, {2, 2, 2}, true, -70, 10, 45, 60});
            break;
        case kLeftLowerLeg:
        case kRightLowerLeg:
            s.z = s.y = 0.175f * len;
            SetShape(collider, {4, {2, 1, 2}, true, 0, 130, 0, 10});
            break;
        case kLeftFoot:
        case kRightFoot:
            s.z = 0.4f * A;
            s.y = 0.85f * A;
            // Depends on s.y being set just above: with A = 0.4, s.y is 0.34 and t.y is -0.085.
            t.y = -0.25f * s.y;
            SetShape(collider, {1, {2, 2, 2}, true, -45, 20, 30, 50});
            break;
        case kSpine:
            s.z = 1.2f * L;
            s.y = 0.8f * L;
            SetShape(collider, {2, {2, 2, 2}, true, -7, 7, 7, 7});
            break;
        case kChest:
            s.z = A;
            s.y = 0.6f * A;
            SetShape(collider, {1, {2, 2, 2}, true, -11, 11, 11, 11});
            break;
        case kNeck:
            t.y = 0.1f * len;
            s.z = s.y = 0.33f * len;
            SetShape(collider, {2, {2, 2, 2}, true, -10, 10, 20, 5});
            break;
        case kHead:
            // Replaces the bone length before t.y is derived from it: with A = 0.3, s.x is 0.18
            // and t.y is 0.036. t.x still comes from the bone length.
            s.x = 0.6f * A;
            t.y = 0.2f * s.x;
            s.z = 0.4f * A;
            s.y = 0.45f * A;
            SetShape(collider, {2, {2, 2, 2}, true, -5, 8, 20, 10});
            break;
        case kLeftShoulder:
        case kRightShoulder:
            s.z = 0.1f * A;
            s.y = 0.2f * A;
            SetShape(collider, {0, {0, 0, 0}, false, 0, 0, 0, 0});
            break;
        case kLeftUpperArm:
        case kRightUpperArm:
            s.z = s.y = 0.25f * len;
            SetShape(collider, {4, {2, 2, 2}, true, -100, 100, 20, 45});
            break;
        // The lower arms need separate cases because their x ranges are mirrored, -130 to 0 here
        // and 0 to 130 on the right.
        case kLeftLowerArm:
            s.z = s.y = 0.25f * len;
            SetShape(collider, {4, {2, 1, 2}, true, -130, 0, 5, 20});
            break;
        case kRightLowerArm:
            s.z = s.y = 0.25f * len;
            SetShape(collider, {4, {2, 1, 2}, true, 0, 130, 5, 20});
            break;
        case kLeftHand:
        case kRightHand:
            s.z = 0.5f * len;
            s.y = 0.2f * len;
            SetShape(collider, {1, {2, 2, 2}, true, -30, 30, 40, 25});
            break;
        case kLeftToes:
        case kRightToes:
            s.z = 0.4f * A;
            s.y = 0.2f * A;
            t.y = -0.5f * s.y;
            SetShape(collider, {0, {0, 0, 0}, false, 0, 0, 0, 0});
            break;
        default: // eyes and jaw
            SetShape(collider, {0, {0, 0, 0}, false, 0, 0, 0, 0});
            break;
        }
    }
    // Shrinks the count to the filled slots, so 24 slots and 20 present bones leave 20. A later
    // call can fill no more than that.
    human->m_ColliderCount = slot;
}

// Composes the bone's axis frame with the collider's local transform. A bone without a usable
// collider gives a default xform, not boneGlobal.
xform HumanGetColliderXform(const Human* human, const xform& boneGlobal, int bone)
{
    const math::Axes* axes = nullptr;
    const math::Collider* collider = BoneCollider(human, bone, &axes);
    if (collider == nullptr)
        return xform();
    xform x = boneGlobal;
    // m_PostQ multiplies on the right, so it turns within the bone's own frame.
    x.q = math::quatNormalize(math::quatMul(boneGlobal.q, axes->m_PostQ));
    const xform& c = collider->m_X;
    return xform(x.t + math::quatMulVec(x.q, x.s * c.t), math::quatNormalize(math::quatMul(x.q, c.q)),
                 x.s * c.s);
}

// Undoes HumanGetColliderXform, recovering the bone's global transform from the collider's.
xform HumanSubColliderXform(const Human* human, const xform& colliderGlobal, int bone)
{
    const math::Axes* axes = nullptr;
    const math::Collider* collider = BoneCollider(human, bone, &axes);
    if (collider == nullptr)
        return xform();
    const xform& c = collider->m_X;
    const float4 inverseScale = Reciprocal(c.s);
    const float4 q = math::quatNormalize(math::quatMul(colliderGlobal.q, math::quatConj(c.q)));
    const float4 s = colliderGlobal.s * inverseScale;
    // The offset was added using the axis frame's rotation and scale, so both must be recovered
    // before it can be subtracted. m_PostQ comes off last, since q must still include it here.
    const float4 t = colliderGlobal.t - math::quatMulVec(q, s * c.t);
    return xform(t, math::quatNormalize(math::quatMul(q, math::quatConj(axes->m_PostQ))), s);
}

float HumanGetFootHeight(const Human* human, bool left)
{
    return skeleton::SkeletonNodeLength(human->m_Skeleton.Get(),
                                        human->m_HumanBoneIndex[left ? kLeftFoot : kRightFoot]);
}

math::float1 HumanGetFootBottom(const Human* human, bool left)
{
    return math::float1(HumanGetFootHeight(human, left));
}

// An out-of-range handle gives a default xform; a handle whose bone is absent gives its stored
// transform unchanged.
xform NormalizedHandleX(const Human* human, int handle)
{
    if (handle < 0 || (UInt32)handle >= human->m_HandlesCount)
        return xform();
    const Handle& h = human->m_Handles[handle];
    const UInt32 bone = h.m_ParentHumanIndex;
    // The bound check also catches the 0xffffffff that a new Handle carries as its parent.
    const int node = bone < (UInt32)kLastBone ? human->m_HumanBoneIndex[bone] : -1;
    if (node < 0)
        return h.m_X;
    // The handle's frame relative to the bone, carried into the bone's axis frame.
    const math::Axes* axes = skeleton::SkeletonNodeAxes(human->m_Skeleton.Get(), node);
    // Without axes the identity leaves the handle in the bone's frame.
    const float4 postQ = axes != nullptr ? axes->m_PostQ : math::quatIdentity();
    xform axisFrame;
    axisFrame.q = postQ;
    return math::xformInvMul(axisFrame, h.m_X);
}
} // namespace human
} // namespace kinetra
