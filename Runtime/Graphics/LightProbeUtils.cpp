/*
 * Geometry helpers for light probes: thinning out positions that nearly coincide, and weighting a
 * point against a triangle's corners.
 */
#include "Runtime/Graphics/LightProbeUtils.h"

#include <cmath>

namespace LightProbeUtils
{
void RemoveDuplicateLightProbePositions(const Vector3f* positions, int count, dynamic_array<Vector3f>& output)
{
    // Earlier contents are discarded, so the positions must not lie in the output array itself.
    output.clear_dealloc();
    for (int i = 0; i < count; ++i)
    {
        bool duplicate = false;
        // Dropped positions count too: with x at 0, 0.04 and 0.08, the third falls to the second,
        // though it is 0.08 from the only one kept.
        for (int j = 0; j < i && !duplicate; ++j)
        {
            const float dx = positions[i].x - positions[j].x;
            const float dy = positions[i].y - positions[j].y;
            const float dz = positions[i].z - positions[j].z;
            duplicate = (dx * dx + dy * dy) + dz * dz < 0.0025f;
        }
        if (!duplicate)
            output.push_back(positions[i]);
    }
}

Vector3f BarycentricCoordinates3DTriangle(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2,
                                          const Vector3f& point)
{
    // The triangle must have area, or the denominator below is 0.
    const Vector3f n = Cross(p1 - p0, p2 - p0);
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // The two kept coordinates (A, B) and the denominator.
    int A, B;
    float denominator;
    if (ax >= ay && ax >= az)
    {
        A = 1;
        B = 2;
        denominator = n.x;
    }
    else if (ay >= ax && ay >= az)
    {
        A = 0;
        B = 2;
        // Keeping (x, z) in that order reverses the winding, hence the minus sign.
        denominator = -n.y;
    }
    else
    {
        A = 0;
        B = 1;
        denominator = n.z;
    }
    const float u = (point[A] - p1[A]) * (p1[B] - p2[B]) - (point[B] - p1[B]) * (p1[A] - p2[A]);
    const float v = (point[A] - p2[A]) * (p2[B] - p0[B]) - (point[B] - p2[B]) * (p2[A] - p0[A]);
    const float k = 1.0f / denominator;
    // For corners (0,0,0), (1,0,0), (0,1,0) and point (0.25, 0.5, 0) this gives (0.25, 0.25, 0.5),
    // the weights of p0, p1 and p2.
    return Vector3f(u * k, v * k, 1.0f - u * k - v * k);
}
} // namespace LightProbeUtils
