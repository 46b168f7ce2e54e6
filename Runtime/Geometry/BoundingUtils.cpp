/*
 * Builds the convex shapes used to fit frusta and lights: frustum corners and slices, clipped
 * polygon hulls, bounding spheres and spot light corners. Frustum arrays share one order, with the
 * near ring at 0 to 3, the far ring at 4 to 7, and point i + 4 at the far end of the edge from
 * point i. Both hull functions pass packed polygons through ClipPolysByPlane into fixed buffers on
 * the stack. That function checks no capacity, so its callers must reserve room before each call.
 */
#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Corners of a clip cube running from -1 to 1 on all three axes, z included. The slices, the face
// table and the sphere's choice of corners depend on this order.
const Vector3f kClipCorners[8] = {
    Vector3f(-1, -1, -1), Vector3f(1, -1, -1), Vector3f(1, 1, -1), Vector3f(-1, 1, -1),
    Vector3f(-1, -1, 1),  Vector3f(1, -1, 1),  Vector3f(1, 1, 1),  Vector3f(-1, 1, 1),
};

// Projected through m with the divide; (0, 0, 0) when w is (nearly) zero.
Vector3f ProjectPoint(const Matrix4x4f& m, const Vector3f& p)
{
    Vector3f out;
    m.PerspectiveMultiplyPoint3(p, out);
    return out;
}
} // namespace

void GetFrustumPoints(const Matrix4x4f& clipToWorld, Vector3f outPoints[8])
{
    for (int i = 0; i < 8; ++i)
        outPoints[i] = ProjectPoint(clipToWorld, kClipCorners[i]);
}

void GetFrustumPortion(const Vector3f points[8], float nearSplit, float farSplit, Vector3f outPoints[8])
{
    for (int i = 0; i < 4; ++i)
    {
        // The splits are fractions of the way from near to far: depths 1 and 101 with a split of
        // 0.25 give 26. points[i] is read again for the far ring after outPoints[i] is written, so
        // the two arrays must not overlap.
        outPoints[i] = points[i] * (1.0f - nearSplit) + points[i + 4] * nearSplit;
        outPoints[i + 4] = points[i] * (1.0f - farSplit) + points[i + 4] * farSplit;
    }
}

// Keeps the part of a convex polygon on the plane's non-negative side; points on the plane are
// kept. outCount is overwritten, but cutCount is added to, so the caller sets it to 0 before the
// first polygon and can gather the cuts of many.
bool ClipPolysByPlane(UInt8 count, const Vector3f* polygon, const Plane& plane, UInt8* outCount,
                      Vector3f* outPolygon, UInt8* cutCount, Vector3f* cutPoints)
{
    if (count < 3)
    {
        *outCount = 0;
        return false;
    }

    int written = 0;
    for (int i = 0; i < count; ++i)
    {
        // Each edge emits its crossing, then its end b if kept; a was handled by the edge before.
        // For a triangle with only A behind, AB gives a crossing and B, BC gives C, and CA gives a
        // crossing: four vertices and two cut points.
        const Vector3f& a = polygon[i];
        const Vector3f& b = polygon[i + 1 < count ? i + 1 : 0];
        bool aBehind = Dot(plane.normal, a) + plane.distance < 0.0f;
        bool bBehind = Dot(plane.normal, b) + plane.distance < 0.0f;

        if (aBehind != bBehind)
        {
            Vector3f crossing;
            if (IntersectSegmentPlane(a, b, plane, &crossing))
            {
                outPolygon[written++] = crossing;
                cutPoints[(*cutCount)++] = crossing;
            }
        }
        if (!bBehind)
            outPolygon[written++] = b;
    }
    *outCount = (UInt8)written;
    // True means that some vertex is left, not that the polygon has area: one that only touches
    // the plane also counts.
    return written != 0;
}

// Clips the packed polygons by the plane, projects what is left and grows bounds by it. The caller
// initialises bounds, as earlier contents are kept.
void CalcHullBounds(const Vector3f* points, const UInt8* counts, UInt8 polygonCount, const Plane& plane,
                    const Matrix4x4f& matrix, MinMaxAABB& bounds)
{
    const int kMaxPolygons = 64;
    // With room for two vertices per edge checked against 128, the UInt8 counts cannot overflow.
    const int kMaxVertices = 128;
    Vector3f clipped[kMaxVertices];
    // Filled only because ClipPolysByPlane requires it; every crossing is also a vertex of a
    // clipped polygon, so the bounds lose nothing.
    Vector3f cut[kMaxVertices];
    UInt8 cutCount = 0;
    int clippedPolygons = 0;
    int usedVertices = 0;

    const Vector3f* src = points;
    for (int i = 0; i < polygonCount; ++i)
    {
        int count = counts[i];
        // A polygon can gain at most one vertex per edge; refuse what would overrun the buffers.
        if (clippedPolygons == kMaxPolygons || usedVertices + 2 * count > kMaxVertices ||
            cutCount + count > kMaxVertices)
        {
            AssertString("CalcHullBounds: too many polygons or vertices");
            // Polygons clipped so far still contribute to the bounds.
            break;
        }
        UInt8 outCount = 0;
        if (ClipPolysByPlane((UInt8)count, src, plane, &outCount, clipped + usedVertices, &cutCount, cut))
        {
            ++clippedPolygons;
            usedVertices += outCount;
        }
        // Advances past dropped polygons too, as src follows the input counts.
        src += count;
    }

    for (int i = 0; i < usedVertices; ++i)
        bounds.Encapsulate(ProjectPoint(matrix, clipped[i]));

    // Only x and y are limited to the clip range; z keeps its full extent. Empty bounds stay
    // empty, since +infinity and -infinity pass through these limits.
    bounds.m_Min.x = FloatMax(bounds.m_Min.x, -1.0f);
    bounds.m_Min.y = FloatMax(bounds.m_Min.y, -1.0f);
    bounds.m_Max.x = FloatMin(bounds.m_Max.x, 1.0f);
    bounds.m_Max.y = FloatMin(bounds.m_Max.y, 1.0f);
}

namespace
{
// Polygons are packed back to back: each starts at the sum of the counts before it.
struct PolygonBuffer
{
    static const int kMaxPolygons = 128;
    static const int kMaxVertices = 256;
    Vector3f vertices[kMaxVertices];
    UInt8 counts[kMaxPolygons];
    int polygonCount;
    int vertexCount;
};

// Exit parameter of the ray origin + t * dir, t >= 0, through the box; false when it misses.
bool RayExitsBox(const Vector3f& origin, const Vector3f& dir, const MinMaxAABB& box, float& tFar)
{
    // Intersects the ray's parameter ranges between the three pairs of faces. Starting at 0
    // rejects boxes behind the origin.
    float tNear = 0.0f;
    tFar = 1e30f;
    for (int axis = 2; axis >= 0; --axis)
    {
        // A ray parallel to these faces is never bounded by them; it misses only if it starts
        // outside them.
        if (Abs(dir[axis]) <= 1e-10f)
        {
            if (origin[axis] < box.m_Min[axis] || origin[axis] > box.m_Max[axis])
                return false;
            continue;
        }
        // For a box from 0 to 10 and origin 2, direction 1 gives -2 and 8, so the exit is 8.
        // Direction -1 gives 2 and -8, and the swap puts the entry first.
        float t1 = (box.m_Min[axis] - origin[axis]) / dir[axis];
        float t2 = (box.m_Max[axis] - origin[axis]) / dir[axis];
        if (t1 > t2)
        {
            float t = t1;
            t1 = t2;
            t2 = t;
        }
        tNear = FloatMax(tNear, t1);
        tFar = FloatMin(tFar, t2);
        if (tNear > tFar || tNear > 1e30f)
            return false;
    }
    return true;
}
} // namespace

// Clips the frustum to the scene box, then adds for each vertex the point where a ray towards the
// light leaves the box, so that casters between the light and the visible part are covered. Points
// are appended to out; nothing is added when frustum and box do not meet.
void CalculateFocusedLightHull(const Vector3f frustum[8], const Vector3f& lightDirection,
                               const MinMaxAABB& sceneBounds, std::vector<Vector3f>& out)
{
    const Vector3f& bmin = sceneBounds.m_Min;
    const Vector3f& bmax = sceneBounds.m_Max;
    // Normals point into the box, so the kept side is the inside: the first plane keeps y - bmin.y
    // >= 0, the second bmax.y - y >= 0.
    const Plane planes[6] = {
        Plane(Vector3f(0, 1, 0), -bmin.y), Plane(Vector3f(0, -1, 0), bmax.y),
        Plane(Vector3f(1, 0, 0), -bmin.x), Plane(Vector3f(-1, 0, 0), bmax.x),
        Plane(Vector3f(0, 0, 1), -bmin.z), Plane(Vector3f(0, 0, -1), bmax.z),
    };
    // The near face, the far face, then the four sides joining them, as indices into the frustum
    // order.
    static const int kFaces[6][4] = {
        {0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2},
    };

    // Two buffers of some 7 KB each, swapped after every pass.
    PolygonBuffer buffers[2];
    PolygonBuffer* src = &buffers[0];
    PolygonBuffer* dst = &buffers[1];
    src->polygonCount = 6;
    src->vertexCount = 24;
    for (int f = 0; f < 6; ++f)
    {
        src->counts[f] = 4;
        for (int k = 0; k < 4; ++k)
            src->vertices[f * 4 + k] = frustum[kFaces[f][k]];
    }

    for (int p = 0; p < 6; ++p)
    {
        Vector3f cutPoints[PolygonBuffer::kMaxVertices];
        UInt8 cutCount = 0;
        dst->polygonCount = 0;
        dst->vertexCount = 0;

        const Vector3f* polygon = src->vertices;
        for (int i = 0; i < src->polygonCount; ++i)
        {
            // The cut points stop at 255, one below the buffer size, because cutCount is a UInt8
            // and would wrap to 0 at 256.
            int count = src->counts[i];
            if (dst->polygonCount == PolygonBuffer::kMaxPolygons ||
                dst->vertexCount + 2 * count > PolygonBuffer::kMaxVertices ||
                cutCount + count > PolygonBuffer::kMaxVertices - 1)
            {
                AssertString("CalculateFocusedLightHull: too many polygons or vertices");
                break;
            }
            UInt8 outCount = 0;
            if (ClipPolysByPlane((UInt8)count, polygon, planes[p], &outCount,
                                 dst->vertices + dst->vertexCount, &cutCount, cutPoints))
            {
                dst->counts[dst->polygonCount++] = outCount;
                dst->vertexCount += outCount;
            }
            polygon += count;
        }

        // The cut face is carried into the later passes as one more polygon.
        if (p < 5 && cutCount > 0)
        {
            // The last pass needs no such polygon: its cut points are already vertices of the
            // clipped polygons, and no plane follows.
            if (dst->polygonCount < PolygonBuffer::kMaxPolygons &&
                dst->vertexCount + cutCount <= PolygonBuffer::kMaxVertices)
            {
                for (int i = 0; i < cutCount; ++i)
                    dst->vertices[dst->vertexCount + i] = cutPoints[i];
                dst->counts[dst->polygonCount++] = cutCount;
                dst->vertexCount += cutCount;
            }
            else
            {
                AssertString("CalculateFocusedLightHull: too many polygons or vertices");
            }
        }

        // After the swap src holds the newest result, also once the loop has ended.
        PolygonBuffer* t = src;
        src = dst;
        dst = t;
    }

    if (src->polygonCount == 0)
        return;

    out.reserve(out.size() + 2 * (size_t)src->vertexCount);
    Vector3f towardsLight = -lightDirection;
    for (int i = 0; i < src->vertexCount; ++i)
    {
        const Vector3f& v = src->vertices[i];
        out.push_back(v);
        float tFar;
        // A vertex that rounding has put just outside the box may miss it; it is then kept without
        // a second point.
        if (RayExitsBox(v, towardsLight, sceneBounds, tFar))
            out.push_back(v + towardsLight * tFar);
    }
}

void CalculateBoundingSphereFromFrustumPoints(const Vector3f points[8], Vector3f& outCenter, float& outRadius)
{
    // Four corners stand for all eight. In a frustum symmetric about its axis, the other corners
    // of each ring are equally far from a centre on that axis.
    Vector3f q[4] = {points[0], points[3], points[5], points[7]};

    // Tries the far face's diagonal as the diameter first. With far half sizes 4 and 3 the squared
    // radius is 25; near corners with half sizes 1 and 1 at distance 4 are at 16 + 2 = 18, so this
    // sphere is enough.
    Vector3f center = (q[2] + q[3]) * 0.5f;
    float sqrRadius = SqrMagnitude(q[2] - center);
    if (sqrRadius >= SqrMagnitude(q[0] - center) && sqrRadius >= SqrMagnitude(q[1] - center))
    {
        outCenter = center;
        outRadius = std::sqrt(sqrRadius);
        return;
    }

    center = (q[0] + q[1]) * 0.5f;
    sqrRadius = SqrMagnitude(q[0] - center);
    if (sqrRadius >= SqrMagnitude(q[2] - center) && sqrRadius >= SqrMagnitude(q[3] - center))
    {
        outCenter = center;
        outRadius = std::sqrt(sqrRadius);
        return;
    }

    // Neither pair spans a large enough sphere, so the one through all four points is used.
    CalculateSphereFrom4Points(q, outCenter, outRadius);
}

namespace
{
// Determinant of the 4x4 matrix whose rows are the given columns of the four points.
double Det4(const float a[4], const float b[4], const float c[4], const float d[4])
{
    Matrix4x4f m;
    for (int i = 0; i < 4; ++i)
    {
        m.Get(i, 0) = a[i];
        m.Get(i, 1) = b[i];
        m.Get(i, 2) = c[i];
        m.Get(i, 3) = d[i];
    }
    return m.GetDeterminant();
}
} // namespace

// Solves the sphere equation for four points by ratios of determinants. The points must not lie in
// one plane: m11 is then 0 and is divided by.
void CalculateSphereFrom4Points(const Vector3f points[4], Vector3f& outCenter, float& outRadius)
{
    float x[4], y[4], z[4], s[4], ones[4];
    for (int i = 0; i < 4; ++i)
    {
        x[i] = points[i].x;
        y[i] = points[i].y;
        z[i] = points[i].z;
        s[i] = SqrMagnitude(points[i]);
        ones[i] = 1.0f;
    }
    double m11 = Det4(x, y, z, ones);
    double m12 = Det4(s, y, z, ones);
    double m13 = Det4(x, s, z, ones);
    double m14 = Det4(x, y, s, ones);
    double m15 = Det4(s, x, y, z);

    outCenter = Vector3f((float)(0.5 * m12 / m11), (float)(0.5 * m13 / m11), (float)(0.5 * m14 / m11));
    // m15 / m11 equals the centre's squared length minus the squared radius, hence the
    // subtraction.
    outRadius = std::sqrt((float)(SqrMagnitude(outCenter) - m15 / m11));
}

void CalculateSpotLightBounds(float range, float cotanHalfSpotAngle, const Matrix4x4f& lightToWorld,
                              SpotLightBounds& outBounds)
{
    // Range times the tangent of the half angle: at 45 degrees the cotangent is 1, so range 10
    // gives h = 10. The apex and this square form a pyramid around the cone, whose base circle has
    // radius h.
    float h = range / cotanHalfSpotAngle;
    outBounds.points[0] = lightToWorld.GetPosition();
    outBounds.points[1] = lightToWorld.MultiplyPoint3(Vector3f(-h, -h, range));
    outBounds.points[2] = lightToWorld.MultiplyPoint3(Vector3f(h, -h, range));
    outBounds.points[3] = lightToWorld.MultiplyPoint3(Vector3f(h, h, range));
    outBounds.points[4] = lightToWorld.MultiplyPoint3(Vector3f(-h, h, range));
}
