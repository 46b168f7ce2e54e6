#pragma once

// Engine vectors and rotations as the kit's, and back.
#include "PlatformDependent/Linux/PhysicsKit/PhysicsKit.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

inline physx::PxVec3 ToPxVec(const Vector3f& v)
{
    return physx::PxVec3(v.x, v.y, v.z);
}

inline Vector3f FromPxVec(const physx::PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

inline physx::PxQuat ToPxQuat(const Quaternionf& rotation)
{
    return physx::PxQuat(rotation.x, rotation.y, rotation.z, rotation.w);
}

inline physx::PxTransform ToPxTransform(const Vector3f& position, const Quaternionf& rotation)
{
    return physx::PxTransform(ToPxVec(position), ToPxQuat(rotation));
}

inline Quaternionf FromPxQuat(const physx::PxQuat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

// The pose b taken in the frame of a (a shape's world pose: actor pose × local pose).
inline physx::PxTransform ComposePose(const physx::PxTransform& a, const physx::PxTransform& b)
{
    return physx::PxTransform(ToPxVec(FromPxVec(a.p) + RotateVectorByQuat(FromPxQuat(a.q), FromPxVec(b.p))),
                              ToPxQuat(FromPxQuat(a.q) * FromPxQuat(b.q)));
}
