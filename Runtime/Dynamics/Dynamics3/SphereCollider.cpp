/*
 * Maintains one kit sphere sized by the local radius and the largest world scale, and placed by
 * the local centre. The setters store their value and then update a live shape: a radius rewrites
 * the geometry and the body's mass, a centre goes through TransformChanged as an own move. Without
 * a shape they only store, and Create reads the radius later. Loading and SmartReset push their
 * values through the same paths.
 */
#include "Runtime/Dynamics/Dynamics3/SphereCollider.h"

#include "PlatformDependent/Linux/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Dynamics3/ColliderTransfer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectBounds.h"

#include <algorithm>
#include <cmath>

using namespace physx;

ORVEX_IMPLEMENT_OBJECT_CLASS(SphereCollider, "SphereCollider", true)
ORVEX_IMPLEMENT_PHYSICS_TRANSFER(SphereCollider)

SphereCollider::SphereCollider(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Radius(0.5f)
    , m_Center(0, 0, 0)
{
}

template <class TransferFunction> void SphereCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Align();
    transfer.Transfer(m_Radius, "m_Radius", 0x800);
    transfer.Transfer(m_Center, "m_Center", 0x200000);
}

// With a world scale of (1, -3, 2), a scale argument of one and a radius of 0.5, the largest
// magnitude is 3 and the result is 1.5. The argument multiplies the world scale per axis before
// the largest is chosen, which lets the terrain size a prefab's sphere for each tree.
float SphereCollider::GetScaledRadius(const Vector3f& scale) const
{
    const Vector3f lossy = GetTransform().GetWorldScaleLossy();
    float largest = 0;
    for (int axis = 0; axis < 3; ++axis)
        largest = std::max(largest, std::fabs(lossy[axis] * scale[axis]));
    // A zero scale or radius gives 1e-5, because the kit's sphere geometry needs a radius above
    // zero.
    return std::max(std::fabs(largest * m_Radius), 1e-5f);
}

Vector3f SphereCollider::GetGlobalCenter() const
{
    return GetTransform().TransformPoint(m_Center);
}

AABB SphereCollider::GetBounds() const
{
    if (m_Shape == nullptr)
        return Super::GetBounds();
    const float r = GetScaledRadius();
    return AABB(GetGlobalCenter(), Vector3f(r, r, r));
}

void SphereCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    m_Shape->setGeometry(PxSphereGeometry(GetScaledRadius()));
    // Follows the new geometry, so the body's mass is worked out from the new size.
    RigidbodyMassDistributionChanged();
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    if (center.x == m_Center.x && center.y == m_Center.y && center.z == m_Center.z)
        return;
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(kOwnChangeMoved);
}

void SphereCollider::Create(const Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        Cleanup();
    PxSphereGeometry sphere(GetScaledRadius());
    FinalizeCreate(sphere, ignore);
}

void SphereCollider::ScaleChanged()
{
    if (m_Shape != nullptr)
        m_Shape->setGeometry(PxSphereGeometry(GetScaledRadius()));
}

void SphereCollider::GetPositionAndRotation(const Transform& transform, Matrix4x4f& out) const
{
    GetPositionAndRotationUtility(transform, m_Center, out);
}

void SphereCollider::FetchPoseFromTransform()
{
    FetchPoseFromTransformUtility(m_Center);
}

void SphereCollider::TransformChanged(int mask)
{
    // Resizes before the body's mass is computed again, so the mass sees the new size.
    RePoseAfterTransformChange(mask);
}

void SphereCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        // Passing the field to its own setter works because SetRadius has no test for an equal
        // value; with one, a loaded radius would never reach the shape.
        SetRadius(m_Radius);
        if (m_Shape != nullptr)
            TransformChanged(kOwnChangeMoved);
    }
    Super::AwakeFromLoad(mode);
}

void SphereCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Center = Vector3f::zero;
}

void SphereCollider::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && CalculateLocalAABB(GetGameObject(), &bounds))
    {
        const Vector3f extents = bounds.GetExtent();
        // The largest half-extent, not the diagonal: extents of (1, 2, 0.5) give a radius of 2,
        // while the box's corners lie about 2.29 from its centre and stick out.
        SetRadius(std::max(extents.x, std::max(extents.y, extents.z)));
        m_Center = bounds.GetCenter();
    }
    else
    {
        SetRadius(0.5f);
        m_Center = Vector3f::zero;
    }
    // Both branches write m_Center directly, so this one call moves the shape for either.
    if (m_Shape != nullptr)
        TransformChanged(kOwnChangeMoved);
}
