#pragma once

// Between the engine's vectors and quaternions and the evaluation's four-float records.

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/kinetra/math/Math.h"

namespace animatormath
{
inline math::float4 ToFloat4(const Vector3f& v)
{
    return math::float4(v.x, v.y, v.z, 0.0f);
}
inline Vector3f ToVector3(const math::float4& v)
{
    return Vector3f(v.x, v.y, v.z);
}
inline Quaternionf ToQuaternion(const math::float4& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}
inline math::float4 ToQuat4(const Quaternionf& q)
{
    return math::float4(q.x, q.y, q.z, q.w);
}
} // namespace animatormath
