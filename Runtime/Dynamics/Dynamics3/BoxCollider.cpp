/*
 * Turns a local-space size and centre into a kit box shape and keeps the two in step. World scale
 * goes into the box's half extents through GetGlobalExtents, while the centre acts only on the
 * pose. The setters store the field first and then touch the kit only if a shape exists, so values
 * set earlier wait for Create. Loading and SmartReset push their values through the same paths.
 */
#include "Runtime/Dynamics/Dynamics3/BoxCollider.h"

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
// Floor for a half extent: a kit box must have extents above zero, which a flat size or a zero
// scale would not give.
const float kSmallestHalfExtent = 1.1920929e-7f;

// Unequal also when either holds a NaN.
bool Differs(const Vector3f& a, const Vector3f& b)
{
    return !(a.x == b.x && a.y == b.y && a.z == b.z);
}
} // namespace

ORVEX_IMPLEMENT_OBJECT_CLASS(BoxCollider, "BoxCollider", true)
ORVEX_IMPLEMENT_PHYSICS_TRANSFER(BoxCollider)

BoxCollider::BoxCollider(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Center(0, 0, 0)
    , m_Size(0, 0, 0)
{
}

template <class TransferFunction> void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Align();
    if (transfer.IsOldVersion(1))
    {
        // Seeded from the current size, so one transfer path serves both directions: stored
        // extents of 0.5 come back as a size of 1.
        Vector3f extents = m_Size * 0.5f;
        transfer.Transfer(extents, "m_Extents");
        m_Size = extents * 2.0f;
    }
    else
        transfer.Transfer(m_Size, "m_Size", 0x800);
    transfer.Transfer(m_Center, "m_Center");
}

Vector3f BoxCollider::GetGlobalExtents(const Vector3f& scale) const
{
    const Vector3f lossy = GetTransform().GetWorldScaleLossy();
    Vector3f extents;
    // The absolute value lets mirrored scales work: lossy -2, scale 1 and size 3 give a half
    // extent of 3. A size of 0 ends at the floor.
    for (int axis = 0; axis < 3; ++axis)
        extents[axis] = std::max(std::fabs(lossy[axis] * scale[axis] * m_Size[axis] * 0.5f), kSmallestHalfExtent);
    return extents;
}

void BoxCollider::SetSize(const Vector3f& size)
{
    if (!Differs(size, m_Size))
        return;
    m_Size = size;
    if (m_Shape == nullptr)
        return;
    // The zeros are placeholders that getBoxGeometry overwrites.
    PxBoxGeometry box(0, 0, 0);
    m_Shape->getBoxGeometry(box);
    const Vector3f extents = GetGlobalExtents(Vector3f::one);
    box.halfExtents = PxVec3(extents.x, extents.y, extents.z);
    m_Shape->setGeometry(box);
    // The body's mass distribution depends on the shapes attached to it, so a new size has to be
    // reported.
    RigidbodyMassDistributionChanged();
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    if (!Differs(center, m_Center))
        return;
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(kOwnChangeMoved);
}

void BoxCollider::Create(const Rigidbody* ignore)
{
    // An existing shape is torn down first, so a repeated Create does not leave two.
    if (m_Shape != nullptr)
        Cleanup();
    const Vector3f extents = GetGlobalExtents(Vector3f::one);
    PxBoxGeometry box(extents.x, extents.y, extents.z);
    FinalizeCreate(box, ignore);
}

void BoxCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    const Vector3f extents = GetGlobalExtents(Vector3f::one);
    m_Shape->setGeometry(PxBoxGeometry(extents.x, extents.y, extents.z));
}

void BoxCollider::GetPositionAndRotation(const Transform& transform, Matrix4x4f& out) const
{
    GetPositionAndRotationUtility(transform, m_Center, out);
}

void BoxCollider::FetchPoseFromTransform()
{
    FetchPoseFromTransformUtility(m_Center);
}

void BoxCollider::TransformChanged(int mask)
{
    RePoseAfterTransformChange(mask);
}

void BoxCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        // Refreshes the live geometry and mass from the fields as they are now.
        const Vector3f size = m_Size;
        // NaN equals nothing, so SetSize gets past its early return although the size is
        // unchanged.
        m_Size = Vector3f(NAN, NAN, NAN);
        SetSize(size);
        if (m_Shape != nullptr)
            TransformChanged(kOwnChangeMoved);
    }
    Super::AwakeFromLoad(mode);
}

void BoxCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f::zero;
    m_Size = Vector3f::one;
}

void BoxCollider::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && CalculateLocalAABB(GetGameObject(), &bounds))
    {
        // The bounds hold half sizes, so an extent of 0.5 gives a size of 1.
        SetSize(bounds.GetExtent() * 2.0f);
        m_Center = bounds.GetCenter();
    }
    else
    {
        SetSize(Vector3f::one);
        m_Center = Vector3f::zero;
    }
    // The centre was written straight to the field in both branches, so a live shape is moved once
    // here.
    if (m_Shape != nullptr)
        TransformChanged(kOwnChangeMoved);
}
