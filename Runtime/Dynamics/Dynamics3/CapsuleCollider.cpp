/*
 * Turns a radius, a tip-to-tip height and an axis number into a kit capsule. GetGlobalExtents
 * folds the world scale into a radius and a segment length, and the geometry code halves that
 * length for the kit. The axis and centre act through the pose, which combines the transform's
 * rotation with GetLocalRotation. Setters store first and touch the kit only when there is a shape
 * to change, so Create picks up whatever was set before it.
 */
#include "Runtime/Dynamics/Dynamics3/CapsuleCollider.h"

#include "PlatformDependent/Linux/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Dynamics3/ColliderTransfer.h"
#include "Runtime/Dynamics/Dynamics3/PxConversions.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectBounds.h"

#include <algorithm>
#include <cmath>

using namespace physx;

namespace
{
// Floor for radius and length, which a kit capsule needs above zero.
const float kSmallest = 1e-5f;

bool Differs(float a, float b)
{
    return !(a == b);
}
} // namespace

ORVEX_IMPLEMENT_OBJECT_CLASS(CapsuleCollider, "CapsuleCollider", true)
ORVEX_IMPLEMENT_PHYSICS_TRANSFER(CapsuleCollider)

CapsuleCollider::CapsuleCollider(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Radius(0.5f)
    , m_Height(1)
    , m_Direction(1)
    , m_Center(0, 0, 0)
{
}

template <class TransferFunction> void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Radius, "m_Radius", 0x800);
    transfer.Transfer(m_Height, "m_Height", 0x800);
    transfer.Transfer(m_Direction, "m_Direction");
    transfer.Transfer(m_Center, "m_Center");
}

Vector2f CapsuleCollider::GetGlobalExtents(const Vector3f& scale) const
{
    const Vector3f lossy = GetTransform().GetWorldScaleLossy();
    const Vector3f s(lossy.x * scale.x, lossy.y * scale.y, lossy.z * scale.z);
    // Directions past Z count as Z, below X as X.
    const int d = std::min(std::max(m_Direction, 0), 2);
    // For each axis, the two axes that cross it; their scales act on the radius.
    const int across[3][2] = {{1, 2}, {2, 0}, {0, 1}};
    // The larger cross scale wins, so the section stays round. Along Y with scale (2, 3, 1),
    // radius 0.5 and height 2, r is max(1, 2) * 0.5 = 1, a is 6 and the length is 6 - 2 = 4.
    const float r = std::max(std::fabs(s[across[d][0]]), std::fabs(s[across[d][1]])) * m_Radius;
    const float a = std::max(std::fabs(m_Height * s[d]), kSmallest);
    const float radius = r < kSmallest ? kSmallest : r;
    // When the end spheres use up the whole height, the capsule shrinks to nearly a sphere: radius
    // 0.5 and height 1 at unit scale leave 1 - 1 = 0, raised to the floor.
    const float length = std::max(a - 2 * r, kSmallest);
    return Vector2f(radius, length);
}

Quaternionf CapsuleCollider::GetLocalRotation() const
{
    // A quarter turn about Z takes the kit's X axis onto the Y line, and the one below about Y
    // takes it onto the Z line. Both land on the negative side, which makes no difference to a
    // symmetric capsule.
    if (m_Direction == 1)
        return Quaternionf(0, 0, -0.70710677f, 0.70710677f);
    if (m_Direction == 2)
        return Quaternionf(0, 0.70710677f, 0, 0.70710677f);
    return Quaternionf::identity();
}

Matrix4x4f CapsuleCollider::CalculateTransform() const
{
    Matrix4x4f matrix;
    GetPositionAndRotation(GetTransform(), matrix);
    return matrix;
}

void CapsuleCollider::GetPositionAndRotation(const Transform& transform, Matrix4x4f& out) const
{
    // The matrix carries no scale: the centre gets it from TransformPoint, and the radius and
    // length already have it from GetGlobalExtents.
    out.SetTR(transform.TransformPoint(m_Center), transform.GetRotation() * GetLocalRotation());
}

void CapsuleCollider::FetchPoseFromTransform()
{
    if (m_Shape == nullptr)
        return;
    const Transform& transform = GetTransform();
    // This moves the actor that holds the shape, not the shape's pose within the actor.
    m_Shape->getActor()->setGlobalPose(
        ToPxTransform(transform.TransformPoint(m_Center), transform.GetRotation() * GetLocalRotation()), true);
}

void CapsuleCollider::SetRadius(float radius)
{
    if (!Differs(radius, m_Radius))
        return;
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    PxCapsuleGeometry capsule(0, 0);
    // Reads the live geometry into the placeholder first, so setting the radius keeps the half
    // height.
    m_Shape->getCapsuleGeometry(capsule);
    capsule.radius = GetGlobalExtents(Vector3f::one).x;
    m_Shape->setGeometry(capsule);
    RigidbodyMassDistributionChanged();
}

void CapsuleCollider::SetHeight(float height)
{
    if (!Differs(height, m_Height))
        return;
    m_Height = height;
    if (m_Shape == nullptr)
        return;
    PxCapsuleGeometry capsule(0, 0);
    m_Shape->getCapsuleGeometry(capsule);
    // The kit measures from the middle to one sphere centre, so a segment length of 4 becomes 2.
    capsule.halfHeight = 0.5f * GetGlobalExtents(Vector3f::one).y;
    m_Shape->setGeometry(capsule);
    RigidbodyMassDistributionChanged();
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    if (center.x == m_Center.x && center.y == m_Center.y && center.z == m_Center.z)
        return;
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(kOwnChangeMoved);
}

void CapsuleCollider::SetDirection(int direction)
{
    if (direction == m_Direction)
        return;
    m_Direction = direction;
    // The axis is no field of the kit geometry; it shows in the pose rotation, hence the transform
    // path.
    TransformChanged(kOwnChange);
}

void CapsuleCollider::Create(const Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        Cleanup();
    const Vector2f extents = GetGlobalExtents(Vector3f::one);
    PxCapsuleGeometry capsule(extents.x, 0.5f * extents.y);
    FinalizeCreate(capsule, ignore);
}

void CapsuleCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    const Vector2f extents = GetGlobalExtents(Vector3f::one);
    m_Shape->setGeometry(PxCapsuleGeometry(extents.x, 0.5f * extents.y));
}

AABB CapsuleCollider::GetBounds() const
{
    // Without a shape the base class answers; otherwise the box is worked out from the transform
    // and fields, without asking the kit.
    if (m_Shape == nullptr)
        return Collider::GetBounds();
    const Transform& transform = GetTransform();
    const Vector2f extents = GetGlobalExtents(Vector3f::one);
    Vector3f axis = Vector3f::zero;
    // Half the segment as a local vector, with the axis clamped as in GetGlobalExtents so that the
    // index stays within 0 to 2.
    axis[std::min(std::max(m_Direction, 0), 2)] = 0.5f * extents.y;
    const Vector3f d = transform.TransformDirection(axis);
    const float r = extents.x;
    // The box around two spheres: the turned half segment plus the radius on each axis. Half
    // segment 2 and radius 1, turned 45 degrees from Y towards X, give about (2.41, 2.41, 1).
    return AABB(transform.TransformPoint(m_Center), Vector3f(r + std::fabs(d.x), r + std::fabs(d.y), r + std::fabs(d.z)));
}

void CapsuleCollider::TransformChanged(int mask)
{
    RePoseAfterTransformChange(mask);
}

void CapsuleCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        // Each setter refreshes its part of the live shape from the current fields.
        const float radius = m_Radius, height = m_Height;
        // NaN makes Differs true for any value, so neither setter below returns early.
        m_Radius = NAN;
        m_Height = NAN;
        SetRadius(radius);
        SetHeight(height);
        if (m_Shape != nullptr)
            TransformChanged(kOwnChangeMoved);
    }
    Super::AwakeFromLoad(mode);
}

void CapsuleCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Height = 1;
    m_Direction = 1;
    m_Center = Vector3f::zero;
}

void CapsuleCollider::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && CalculateLocalAABB(GetGameObject(), &bounds))
    {
        // The capsule is to stand along Y, so the wider of the X and Z half sizes becomes the
        // radius: extents (1, 2, 0.5) give radius 1 and height 4.
        SetRadius(std::max(bounds.GetExtent().x, bounds.GetExtent().z));
        SetHeight(2 * bounds.GetExtent().y);
        m_Center = bounds.GetCenter();
    }
    else
    {
        SetRadius(0.5f);
        SetHeight(1);
        m_Center = Vector3f::zero;
    }
    if (m_Shape != nullptr)
        TransformChanged(kOwnChangeMoved);
    // Matches the fit above, which took the height from the Y extent.
    m_Direction = 1;
    TransformChanged(kOwnChange);
}
