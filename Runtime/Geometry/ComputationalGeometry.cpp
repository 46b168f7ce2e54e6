/*
 * Measures the area that triangles and boxes cover, in the xy plane, in space or after a
 * perspective scaling, and clips convex polygons against a plane. The forms that take fov and
 * plane distances turn them into three coefficients and pass these to the matching "2" form, which
 * projects a local copy of the points and measures that. Nothing is kept between calls. Only the
 * clipper writes to the caller's memory, and it needs both of its output arrays.
 */
#include "Runtime/Geometry/ComputationalGeometry.h"

#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

#include <cmath>

namespace
{
struct RadialCoefficients
{
    float a, b, c;
};

// With fov 90, planes at 1 and 3 and screenSize 100, a is 2, b is 3 and c is 50. farPlane must
// differ from nearPlane and fov must not be 0, since both end up in a divisor.
RadialCoefficients MakeRadialCoefficients(float fov, float nearPlane, float farPlane, float screenSize)
{
    double half = fov * 0.5 / 360.0 * 2.0 * M_PI;
    RadialCoefficients k;
    k.a = (nearPlane + farPlane) / (farPlane - nearPlane);
    k.b = 2.0f * nearPlane * farPlane / (farPlane - nearPlane);
    k.c = (float)(std::cos(half) / std::sin(half)) * screenSize * 0.5f;
    return k;
}

void ProjectRadial(Vector3f& p, float a, float b, float c)
{
    // The scale depends on the distance to the viewer, not on z, so turning the view keeps it the
    // same. It is computed before x and y change because Magnitude(p) reads both.
    float s = c / (Magnitude(p) * a + b);
    p.x *= s;
    p.y *= s;
}
} // namespace

float SignedTriangleArea2D(const Vector2f& a, const Vector2f& b, const Vector2f& c)
{
    return 0.5f * ((a.x - c.x) * (a.y + c.y) + (b.x - a.x) * (b.y + a.y) + (c.x - b.x) * (b.y + c.y));
}

float SignedTriangleArea2D(const Vector3f* p)
{
    return SignedTriangleArea2D(Vector2f(p[0].x, p[0].y), Vector2f(p[1].x, p[1].y), Vector2f(p[2].x, p[2].y));
}

float TriangleArea3D(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return 0.5f * Magnitude(Cross(b - a, c - a));
}

float CalculateProjectedBoxArea2D(const Vector3f* p)
{
    // Each row walks the rim of one face; a diagonal order would make parts of the edge sum
    // cancel.
    static const int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                     {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    float total = 0.0f;
    for (const int* face : kFaces)
    {
        float sum = 0.0f;
        for (int i = 0; i < 4; ++i)
        {
            const Vector3f& v0 = p[face[i]];
            const Vector3f& v1 = p[face[(i + 1) & 3]];
            sum += (v0.x - v1.x) * (v0.y + v1.y);
        }
        // Taking the absolute value per face keeps opposite faces from cancelling. For a unit cube
        // seen along z, the two z faces give 2 each and the sides give 0, so the result is 0.5 * 4
        // = 2.
        total += std::fabs(sum);
    }
    return 0.5f * total;
}

float CalculateBoxAreaRadialFrustum(Vector3f* corners, float fov, float nearPlane, float farPlane,
                                    float screenSize)
{
    RadialCoefficients k = MakeRadialCoefficients(fov, nearPlane, farPlane, screenSize);
    return CalculateBoxAreaRadialFrustum2(corners, k.a, k.b, k.c);
}

float CalculateBoxAreaRadialFrustum2(Vector3f* corners, float a, float b, float c)
{
    Vector3f projected[8];
    for (int i = 0; i < 8; ++i)
    {
        projected[i] = corners[i];
        ProjectRadial(projected[i], a, b, c);
    }
    return CalculateProjectedBoxArea2D(projected);
}

float CalculateTriangleAreaRadialFrustum(Vector3f* p, float fov, float nearPlane, float farPlane,
                                         float screenSize)
{
    RadialCoefficients k = MakeRadialCoefficients(fov, nearPlane, farPlane, screenSize);
    return CalculateTriangleAreaRadialFrustum2(p, k.a, k.b, k.c);
}

float CalculateTriangleAreaRadialFrustum2(Vector3f* p, float a, float b, float c)
{
    Vector3f projected[3] = {p[0], p[1], p[2]};
    for (Vector3f& v : projected)
        ProjectRadial(v, a, b, c);
    return std::fabs(SignedTriangleArea2D(projected));
}

float CalculateTriangleAreaRotationless(Vector3f* p, float fov, float c, float d, const Vector3f& viewer)
{
    Vector3f cross = Cross(p[1] - p[0], p[2] - p[0]);
    float crossLength = Magnitude(cross);
    Vector3f v = viewer - (p[0] + p[1] + p[2]) / 3.0f;
    float dist = Magnitude(v);
    // A degenerate triangle has no normal and covers nothing; neither divides by zero.
    if (crossLength == 0.0f || dist == 0.0f)
        return 0.0f;
    float area = 0.5f * crossLength;
    Vector3f n = cross / crossLength;
    float s = sinf(fov * 0.5f / 360.0f * 2.0f * (float)M_PI);
    return area * s * s * c * d * std::fabs(Dot(v / dist, n)) / dist;
}

int ClipPolygonAgainstPlane(int count, const Vector3f* in, const Plane& plane, signed char* classes,
                            Vector3f* out)
{
    if (count <= 0)
        return 0;

    const float kEpsilon = 0.001f;
    bool anyFront = false, anyBack = false;
    for (int i = 0; i < count; ++i)
    {
        float dist = plane.GetDistanceToPoint(in[i]);
        classes[i] = dist > kEpsilon ? 1 : (dist < -kEpsilon ? -1 : 0);
        anyFront |= classes[i] == 1;
        anyBack |= classes[i] == -1;
    }
    // This test comes before the one for front vertices, so a polygon lying wholly within the
    // on-plane band is kept.
    if (!anyBack)
    {
        for (int i = 0; i < count; ++i)
            out[i] = in[i];
        return count;
    }
    if (!anyFront)
        return 0;

    // out must not overlap in, because a crossing point can be written before in[cur] is read.
    // Starting prev at the last vertex covers the closing edge.
    int written = 0;
    int prev = count - 1;
    for (int cur = 0; cur < count; prev = cur, ++cur)
    {
        // Only an edge from front to back (or back to front) crosses; an on-plane end adds nothing.
        bool crosses =
            (classes[cur] == 1 && classes[prev] == -1) || (classes[cur] == -1 && classes[prev] == 1);
        if (crosses)
        {
            float dp = plane.GetDistanceToPoint(in[prev]);
            float dq = plane.GetDistanceToPoint(in[cur]);
            // Distances 3 and -1 give t = 0.75. The ends have opposite signs outside the band, so
            // the divisor cannot be zero.
            float t = dp / (dp - dq);
            out[written++] = in[prev] + (in[cur] - in[prev]) * t;
        }
        if (classes[cur] != -1)
            out[written++] = in[cur];
    }
    return written;
}
