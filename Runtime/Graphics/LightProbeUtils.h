#pragma once

#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace LightProbeUtils
{
// Appends each position in order unless an earlier input position (kept or not) lies closer than
// 0.05 (squared distance below 0.0025).
void RemoveDuplicateLightProbePositions(const Vector3f* positions, int count,
                                        dynamic_array<Vector3f>& output);

// Barycentric coordinates of the point's projection into the triangle, projected along the axis
// of the normal's largest component.
Vector3f BarycentricCoordinates3DTriangle(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2,
                                          const Vector3f& point);
} // namespace LightProbeUtils
