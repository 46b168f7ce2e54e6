/*
 * Estimates how much world area a mesh spends per unit of UV area, as one number that leans toward
 * its more stretched triangles. ApproximateUVDistribution copies triangles, positions and UVs into
 * temporary arrays, derives a smallest world area from the spread of the triangle areas, then
 * collects one ratio for each triangle that passes the length, angle and area tests. The ratios
 * are reduced to their mean plus an upper spread. When no ratio is left, the answer falls back to
 * a value taken from the matrix, or to 1.
 */
#include "Runtime/Streaming/ApproximateUVDistribution.h"

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
const float kMinEdgeLength = 0.001f;
const float kMinAngle = 0.08726647f; // 5 degrees
const float kMinWorldArea = 0.001f;
const float kMinRatio = 0.001f;

float TriangleArea(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2)
{
    // The cross product's length is the area of the parallelogram on the two edges. Legs of 3 and
    // 4 at a right angle give 12, halved to 6.
    return 0.5f * Magnitude(Cross(p1 - p0, p2 - p0));
}

float UVArea(const Vector2f& t0, const Vector2f& t1, const Vector2f& t2)
{
    // The absolute value makes mirrored UVs, which wind the other way, count the same as
    // unmirrored ones.
    return 0.5f * std::fabs((t1.x - t0.x) * (t2.y - t0.y) - (t2.x - t0.x) * (t1.y - t0.y));
}

// The angle between the sides a and b, opposite the side c.
float AngleBetween(float a, float b, float c)
{
    // Law of cosines, so a and b must not be zero; sides 3, 4 and 5 give 0, a right angle.
    // Rounding on a very thin triangle can push the value just past 1 or -1, where acos returns
    // NaN, hence the clamp that follows.
    const float cosine = (a * a + b * b - c * c) / (2.0f * a * b);
    return std::acos(std::min(1.0f, std::max(-1.0f, cosine)));
}

// The mean plus the root mean square of the values' distance from it, over those above it.
float MeanPlusUpperSpread(const dynamic_array<float>& values)
{
    // The values must not be empty, as their count is a divisor. For 1 and 3 the mean is 2, the
    // one value above it is 1 away, and the result is 3. Equal values give just the mean.
    float sum = 0.0f;
    for (float v : values)
        sum += v;
    const float mean = sum / (float)values.size();
    float squares = 0.0f;
    unsigned above = 0;
    for (float v : values)
        if (v > mean)
        {
            squares += (v - mean) * (v - mean);
            ++above;
        }
    return mean + (above > 0 ? std::sqrt(squares / (float)above) : 0.0f);
}
} // namespace

float GetDefaultMetric(const Matrix4x4f& matrix)
{
    // A uniform scale of 2 gives 2 * 2 * 2 = 8, squared to 64. Translation and rotation have no
    // effect.
    const float scale =
        Magnitude(matrix.GetAxisX()) * Magnitude(matrix.GetAxisY()) * Magnitude(matrix.GetAxisZ());
    return scale * scale;
}

float EvalTriUVUsingEdgeLen(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector2f& t0,
                            const Vector2f& t1, const Vector2f& t2)
{
    const Vector3f* world[3][2] = {{&p0, &p1}, {&p0, &p2}, {&p1, &p2}};
    const Vector2f* uv[3][2] = {{&t0, &t1}, {&t0, &t2}, {&t1, &t2}};
    float best = 0.0f;
    for (int e = 0; e < 3; ++e)
    {
        const float worldLength = Magnitude(*world[e][1] - *world[e][0]);
        const Vector2f d = *uv[e][1] - *uv[e][0];
        const float uvLength = std::sqrt(d.x * d.x + d.y * d.y);
        // Skipping short UV edges also keeps the division below away from zero.
        if (worldLength < kMinEdgeLength || uvLength < kMinEdgeLength)
            continue;
        // A world edge of 2 over a UV edge of 0.5 gives 4, squared to 16.
        const float ratio = worldLength / uvLength;
        best = std::max(best, ratio * ratio);
    }
    return best;
}

float ApproximateUVDistribution(const Matrix4x4f* matrix, const Mesh& mesh, const Vector2f& uvScale,
                                float minUVArea, int uvSet)
{
    const float fallback = matrix != nullptr ? GetDefaultMetric(*matrix) : 1.0f;
    std::vector<UInt32> indices;
    mesh.GetTriangles(indices);
    const size_t indexCount = indices.size();
    const size_t triangleCount = indexCount / 3;
    const unsigned vertexCount = mesh.GetVertexCount();
    // Past this point there is at least one triangle, so the divisions by a count below are never
    // by zero.
    if (triangleCount == 0 || vertexCount == 0)
        return fallback;

    dynamic_array<Vector3f> positions((size_t)vertexCount, Vector3f(0, 0, 0), kMemTempAlloc);
    mesh.ExtractVertexArray(positions.data());
    if (matrix != nullptr)
        TransformPoints3x4(*matrix, positions.data(), positions.data(), (int)vertexCount);
    // A missing UV set reads as zeros: no triangle has UV area then.
    dynamic_array<Vector2f> uvs((size_t)vertexCount, Vector2f(0, 0), kMemTempAlloc);
    // Fills the array as pairs of floats, one pair for each vertex, so it must already hold
    // vertexCount elements.
    mesh.ExtractUvArray(uvSet, &uvs.data()->x, 2);
    if (uvScale.x != 1.0f || uvScale.y != 1.0f)
        for (Vector2f& t : uvs)
        {
            t.x *= uvScale.x;
            t.y *= uvScale.y;
        }

    // A triangle with an index past the vertices (bad data) has no area and is never kept.
    auto inRange = [&](size_t t)
    {
        return indices[t * 3] < vertexCount && indices[t * 3 + 1] < vertexCount &&
               indices[t * 3 + 2] < vertexCount;
    };
    dynamic_array<float> areas(triangleCount, 0.0f, kMemTempAlloc);
    for (size_t t = 0; t < triangleCount; ++t)
        if (inRange(t))
            areas[t] = TriangleArea(positions[indices[t * 3]], positions[indices[t * 3 + 1]],
                                    positions[indices[t * 3 + 2]]);
    // Ascending, so that the largest tenth is left out of the statistics.
    std::sort(areas.begin(), areas.end());

    // One triangle in ten is left out: 300 indices are 100 triangles, and 300 / 30 = 10 leaves 90.
    // Below 30 indices nothing is left out.
    const size_t considered = triangleCount - indexCount / 30;
    float minArea = kMinWorldArea;
    if (considered > 0)
    {
        float sum = 0.0f;
        for (size_t i = 0; i < considered; ++i)
            sum += areas[i];
        const float mean = sum / (float)considered;
        float squares = 0.0f;
        unsigned below = 0;
        for (size_t i = 0; i < considered; ++i)
            if (areas[i] < mean)
            {
                squares += (areas[i] - mean) * (areas[i] - mean);
                ++below;
            }
        const float spread = below > 0 ? std::sqrt(squares / (float)below) : 0.0f;
        // Areas 1, 2 and 3 have mean 2 and a lower spread of 1, so triangles under 1 are dropped.
        // With nearly equal areas, or a result under the fixed minimum, the fixed minimum stays.
        if (spread >= 0.1f && mean - spread > kMinWorldArea)
            minArea = mean - spread;
    }

    dynamic_array<float> ratios(kMemTempAlloc);
    for (size_t t = 0; t < considered; ++t)
    {
        if (!inRange(t))
            continue;
        const UInt32* tri = &indices[t * 3];
        const Vector3f &p0 = positions[tri[0]], &p1 = positions[tri[1]], &p2 = positions[tri[2]];
        const float e01 = Magnitude(p1 - p0), e02 = Magnitude(p2 - p0), e12 = Magnitude(p1 - p2);
        // Must come before the angle test, which divides by these lengths.
        if (e01 < kMinEdgeLength || e02 < kMinEdgeLength || e12 < kMinEdgeLength)
            continue;
        if (AngleBetween(e01, e02, e12) < kMinAngle || AngleBetween(e02, e12, e01) < kMinAngle ||
            AngleBetween(e01, e12, e02) < kMinAngle)
            continue;
        const float worldArea = TriangleArea(p0, p1, p2);
        if (worldArea < minArea)
            continue;
        const float uvArea = UVArea(uvs[tri[0]], uvs[tri[1]], uvs[tri[2]]);
        // Keeps triangles with collapsed UVs from producing huge ratios that would swamp the mean.
        if (uvArea < minUVArea)
            continue;
        const float ratio = worldArea / uvArea;
        if (ratio > kMinRatio)
            ratios.push_back(ratio);
    }
    if (ratios.empty())
        return fallback;
    const float result = MeanPlusUpperSpread(ratios);
    return result > kMinRatio ? result : fallback;
}

float ApproximateUVDistribution(const Mesh& mesh, int uvSet)
{
    return ApproximateUVDistribution(nullptr, mesh, Vector2f(1.0f, 1.0f), 1e-9f, uvSet);
}
