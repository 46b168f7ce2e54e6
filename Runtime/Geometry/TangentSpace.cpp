/*
 * Builds a tangent frame for each vertex of an indexed mesh in two passes. The first walks the
 * triangles, solves for the 3D directions in which u and v grow, and adds both as unit vectors to
 * the sums of the three corners. The second normalises those sums and writes them to outFrames
 * with the given normal. The sums live in temporary arrays, so nothing is kept between calls.
 */
#include "Runtime/Geometry/TangentSpace.h"

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cmath>

void CreateTangentSpaceTangents(const Vector3f* positions, const Vector2f* uvs, const Vector3f* normals,
                                Matrix3x3f* outFrames, int vertexCount, const int* indices, int triangleCount)
{
    if (vertexCount <= 0)
        return;

    dynamic_array<Vector3f> tangents(kMemTempAlloc);
    dynamic_array<Vector3f> binormals(kMemTempAlloc);
    tangents.resize_initialized((size_t)vertexCount, Vector3f(0.0f, 0.0f, 0.0f));
    binormals.resize_initialized((size_t)vertexCount, Vector3f(0.0f, 0.0f, 0.0f));
    if (tangents.size() != (size_t)vertexCount || binormals.size() != (size_t)vertexCount)
    {
        ErrorString("Failed to allocate the tangent-space accumulators");
        return;
    }

    for (int tri = 0; tri < triangleCount; ++tri)
    {
        int i0 = indices[tri * 3 + 0];
        int i1 = indices[tri * 3 + 1];
        int i2 = indices[tri * 3 + 2];
        // A triangle with a bad index is dropped whole, before any vertex array is read with it.
        if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
            continue;

        const Vector3f& p0 = positions[i0];
        float u0 = uvs[i0].x, v0 = uvs[i0].y;
        float du1 = uvs[i1].x - u0, dv1 = uvs[i1].y - v0;
        float du2 = uvs[i2].x - u0, dv2 = uvs[i2].y - v0;
        Vector3f e1 = positions[i1] - p0;
        Vector3f e2 = positions[i2] - p0;

        float det = du1 * dv2 - dv1 * du2;
        if (std::fabs(det) < 0.000001f)
            continue;

        // Position in the triangle's plane at texture point (u, v).
        auto positionAt = [&](float u, float v)
        {
            float s = ((u - u0) * dv2 - (v - v0) * du2) / det;
            float t = ((v - v0) * du1 - (u - u0) * dv1) / det;
            return p0 + e1 * s + e2 * t;
        };
        // Subtracting the origin leaves pure directions. With corners at UV (0, 0), (1, 0) and (0,
        // 1), det is 1, the tangent is e1 and the binormal is e2.
        Vector3f origin = positionAt(0.0f, 0.0f);
        Vector3f binormal = positionAt(0.0f, 1.0f) - origin;
        Vector3f tangent = positionAt(1.0f, 0.0f) - origin;

        // Parallel 3D edges give a zero direction: such a triangle has no frame to add.
        float binormalLength = std::sqrt(SqrMagnitude(binormal));
        float tangentLength = std::sqrt(SqrMagnitude(tangent));
        // The negated comparisons also skip a NaN length, which would otherwise spoil the sums of
        // shared vertices.
        if (!(binormalLength > 0.0f) || !(tangentLength > 0.0f))
            continue;
        binormal /= binormalLength;
        tangent /= tangentLength;

        tangents[i0] += tangent;
        tangents[i1] += tangent;
        tangents[i2] += tangent;
        binormals[i0] += binormal;
        binormals[i1] += binormal;
        binormals[i2] += binormal;
    }

    for (int i = 0; i < vertexCount; ++i)
    {
        const Vector3f& normal = normals[i];
        Vector3f binormal = NormalizeRobust(binormals[i]);
        // A summed length below 0.01 counts as none; the replacement is perpendicular to both
        // binormal and normal.
        Vector3f tangent = tangents[i];
        // Too short to have a direction (no triangle, or mappings that cancel out).
        if (SqrMagnitude(tangent) < 0.0001f)
            tangent = Cross(binormal, normal);
        tangent = NormalizeRobust(tangent);
        outFrames[i].SetBasis(tangent, binormal, normal);
    }
}
