/*
 * Reduces tilted boxes and capsules to flat footprints inside a height band and measures how deep
 * an upright cylinder sinks into them. A box is cut by the planes yMin and yMax, the cut points
 * are dropped onto the xz plane and wrapped in a clockwise hull; the edge expansion and the circle
 * test both rely on that winding to tell outside from inside. A capsule becomes a circle or a
 * swept circle, so its test is a distance to a point or segment. No state is kept between calls.
 */
#include "Runtime/NavMesh/HullAvoidance.h"

#include <algorithm>
#include <math.h>

namespace
{
// Each pair differs in one index bit: the ring 0, 1, 3, 2 at low z, the same ring plus 4 at high
// z, then the edges joining i to i + 4.
const int kBoxEdges[24] = {0, 1, 1, 3, 3, 2, 2, 0, 4, 5, 5, 7, 7, 6, 6, 4, 0, 4, 1, 5, 2, 6, 3, 7};

// Working lists live on the caller's stack up to their usual size.
template<size_t N> struct StackPoints
{
    explicit StackPoints(MemLabelId label) : list(label)
    {
        list.assign_external(storage, storage + N);
        list.clear();
    }
    Vector2f storage[N];
    dynamic_array<Vector2f> list;
};

bool CompareVertices(const Vector2f& a, const Vector2f& b)
{
    return a.x < b.x || (a.x == b.x && a.y < b.y);
}

// Positive when p lies right of the line from a to b, zero on it: a (0, 0), b (0, 1), p (1, 0)
// gives 1. Cross has the opposite sense, positive for v counterclockwise of u.
float Turn(const Vector2f& a, const Vector2f& b, const Vector2f& p)
{
    return (p.x - a.x) * (b.y - a.y) - (p.y - a.y) * (b.x - a.x);
}

float Cross(const Vector2f& u, const Vector2f& v)
{
    return u.x * v.y - u.y * v.x;
}

Vector2f LerpXZ(const Vector3f& l, const Vector3f& u, float t)
{
    return Vector2f(l.x * (1 - t) + u.x * t, l.z * (1 - t) + u.z * t);
}

// The point list holds 12: a box cut by two planes has at most eight faces and so at most twelve
// corners. Callers give the hull 13, one more for the start point that CalculateConvexHull pushes
// again and removes.
void ClippedBoxHull(dynamic_array<Vector2f>& hull, const float* corners, float yMin, float yMax)
{
    Vector3f cornerStorage[8];
    for (int i = 0; i < 8; ++i)
        cornerStorage[i] = Vector3f(corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2]);
    dynamic_array<Vector3f> cornerList(kMemTempAlloc);
    cornerList.assign_external(cornerStorage, cornerStorage + 8);
    StackPoints<12> points(kMemTempAlloc);
    CalculatePointsFromClippedBox(points.list, cornerList, yMin, yMax);
    CalculateConvexHull(hull, points.list);
}

float DistanceSqrToSegment(const Vector2f& c, const Vector2f& a, const Vector2f& b)
{
    const Vector2f e(b.x - a.x, b.y - a.y);
    // Squared length, so t below is a fraction of the segment. For a (0, 0), b (2, 0), c (3, 4), t
    // is 6 / 4 = 1.5 and the result is 1 + 16 = 17, measured to b.
    const float len = e.x * e.x + e.y * e.y;
    auto sqr = [](const Vector2f& p, const Vector2f& q) { return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y); };
    if (len == 0)
        return sqr(a, c);
    const float t = ((c.x - a.x) * e.x + (c.y - a.y) * e.y) / len;
    if (t <= 0)
        return sqr(a, c);
    if (t >= 1)
        return sqr(b, c);
    return sqr(Vector2f(a.x * (1 - t) + b.x * t, a.y * (1 - t) + b.y * t), c);
}

float Clamp01(float t)
{
    return t < 0 ? 0 : (t > 1 ? 1 : t);
}
} // namespace

const int* GetBoxEdgeVertices()
{
    return kBoxEdges;
}

// The core shrinks to a point when the shape is wider than tall, leaving a sphere. Extents (0.5,
// 2, 0.3) give radius 0.5 and half length 1.5.
void FitCapsuleToExtents(float* radius, float* halfLength, const float* extents)
{
    *radius = std::max(extents[0], extents[2]);
    *halfLength = std::max(extents[1] - *radius, 0.0f);
}

void CalcCapsuleWorldExtents(float* worldExtents, const float* extents, const float* xAxis, const float* yAxis,
                             const float* zAxis)
{
    float r, h;
    FitCapsuleToExtents(&r, &h, extents);
    for (int k = 0; k < 3; ++k)
        worldExtents[k] = fabsf(yAxis[k]) * h + r;
}

void CalcBoxWorldExtents(float* worldExtents, const float* extents, const float* xAxis, const float* yAxis,
                         const float* zAxis)
{
    for (int k = 0; k < 3; ++k)
        worldExtents[k] = fabsf(xAxis[k]) * extents[0] + fabsf(yAxis[k]) * extents[1] + fabsf(zAxis[k]) * extents[2];
}

void CalculatePointsFromClippedBox(dynamic_array<Vector2f>& points, const dynamic_array<Vector3f>& corners, float yMin,
                                   float yMax)
{
    points.clear();
    points.reserve(12);
    if (corners.size() != 8)
        return;
    for (size_t i = 0; i < 8; ++i)
        if (corners[i].y > yMin && corners[i].y < yMax)
            points.push_back(Vector2f(corners[i].x, corners[i].z));
    for (int e = 0; e < 12; ++e)
    {
        const Vector3f* l = &corners[kBoxEdges[e * 2]];
        const Vector3f* u = &corners[kBoxEdges[e * 2 + 1]];
        // With l the lower end, one edge can be tested against both planes, and the strict
        // comparisons keep the divisor above zero. An edge from y 0 to 4 in the band 1 to 3 adds
        // points at t 0.75 and 0.25.
        if (u->y < l->y)
            std::swap(l, u);
        if (l->y < yMax && yMax < u->y)
            points.push_back(LerpXZ(*l, *u, (yMax - l->y) / (u->y - l->y)));
        if (l->y < yMin && yMin < u->y)
            points.push_back(LerpXZ(*l, *u, (yMin - l->y) / (u->y - l->y)));
    }
}

void CalculateConvexHull(dynamic_array<Vector2f>& hull, dynamic_array<Vector2f>& points)
{
    hull.clear();
    const size_t count = points.size();
    if (!count)
        return;
    hull.reserve(count + 1);
    // A lambda, so that the comparison is inlined into the sort.
    std::sort(points.begin(), points.end(),
              [](const Vector2f& a, const Vector2f& b) { return CompareVertices(a, b); });
    for (size_t i = 0; i < count; ++i)
    {
        // A zero turn pops too, which is what drops collinear and repeated points.
        while (hull.size() >= 2 && Turn(hull[hull.size() - 2], hull[hull.size() - 1], points[i]) <= 0)
            hull.pop_back();
        hull.push_back(points[i]);
    }
    const size_t lower = hull.size();
    for (int i = (int)count - 2; i >= 0; --i)
    {
        // Entries up to lower are the finished first chain, whose last point starts this one and
        // must not be popped.
        while (hull.size() > lower && Turn(hull[hull.size() - 2], hull[hull.size() - 1], points[i]) <= 0)
            hull.pop_back();
        hull.push_back(points[i]);
    }
    // The return pass ends on points[0] again, which is already the first entry.
    hull.pop_back();
}

int CalculateClippedBoxConvexHull(float* hullPoints, const float* corners, float yMin, float yMax)
{
    StackPoints<13> hull(kMemTempAlloc);
    ClippedBoxHull(hull.list, corners, yMin, yMax);
    const int n = (int)std::min<size_t>(hull.list.size(), 12);
    for (int i = 0; i < n; ++i)
    {
        hullPoints[i * 3] = hull.list[i].x;
        hullPoints[i * 3 + 1] = yMin;
        hullPoints[i * 3 + 2] = hull.list[i].y;
    }
    return n;
}

int CalculateExpandedClippedBoxConvexHull(float* edges, float* hullPoints, const float* corners, float yMin, float yMax,
                                          float expand)
{
    StackPoints<13> hull(kMemTempAlloc);
    ClippedBoxHull(hull.list, corners, yMin, yMax);
    const int n = (int)std::min<size_t>(hull.list.size(), 12);
    if (n < 3)
        return 0;
    for (int k = 0; k < n; ++k)
    {
        const Vector2f& a = hull.list[k];
        const Vector2f& b = hull.list[(k + 1) % n];
        const Vector2f d(b.x - a.x, b.y - a.y);
        const float len = sqrtf(d.x * d.x + d.y * d.y);
        Vector2f normal(0, 0);
        // On a clockwise hull the left-hand normal points outward: the edge (0, 0) to (0, 1) with
        // expand 0.5 moves to x -0.5. Edges move separately, so neighbours no longer share an end;
        // a near-zero edge stays put instead of dividing by a tiny length.
        if (len > Vector2f::epsilon)
            normal = Vector2f(-d.y / len, d.x / len);
        edges[k * 4] = a.x + normal.x * expand;
        edges[k * 4 + 1] = a.y + normal.y * expand;
        edges[k * 4 + 2] = b.x + normal.x * expand;
        edges[k * 4 + 3] = b.y + normal.y * expand;
        hullPoints[k * 2] = a.x;
        hullPoints[k * 2 + 1] = a.y;
    }
    return n;
}

// Seen from the mean of the corners, the hull splits into one wedge per edge, and the wedge
// holding the circle's centre decides alone. For a square of half side 1 and radius 0.5, a centre
// 1.25 out along x gives 0.5 - 0.25 = 0.25; one 0.5 out is inside and gives 0.5 + 0.5 = 1.
bool CircleHullOverlap(float* depth, const dynamic_array<Vector2f>& hull, const Vector2f& centre, float radius)
{
    *depth = 0;
    const size_t count = hull.size();
    if (!count)
        return false;
    Vector2f m(0, 0);
    for (size_t i = 0; i < count; ++i)
    {
        m.x += hull[i].x;
        m.y += hull[i].y;
    }
    const float inv = 1.0f / (float)count;
    m.x *= inv;
    m.y *= inv;
    const Vector2f c(centre.x - m.x, centre.y - m.y);
    for (size_t i = 0; i < count; ++i)
    {
        const Vector2f& pj = hull[i == 0 ? count - 1 : i - 1];
        const Vector2f& pi = hull[i];
        // In clockwise order the centre must not lie before pj or past pi. A centre exactly on m
        // passes both tests and takes the first edge.
        if (Cross(Vector2f(pj.x - m.x, pj.y - m.y), c) > 0 || Cross(Vector2f(pi.x - m.x, pi.y - m.y), c) < 0)
            continue;
        const float distSqr = DistanceSqrToSegment(centre, pj, pi);
        const float dist = sqrtf(distSqr);
        const Vector2f e(pi.x - pj.x, pi.y - pj.y);
        const float side = e.x * (centre.y - pj.y) - e.y * (centre.x - pj.x);
        // Right of a clockwise edge is inside, where getting clear takes the distance to the edge
        // plus the whole radius.
        if (side < 0)
        {
            *depth = dist + radius;
            return true;
        }
        if (distSqr >= radius * radius)
            return false;
        *depth = radius - dist;
        return true;
    }
    return false;
}

bool AlignedCylinderOverlapsOrientedBox(float* depth, const float* corners, const float* centre, float radius,
                                        float yMin, float yMax)
{
    *depth = 0;
    StackPoints<13> hull(kMemTempAlloc);
    ClippedBoxHull(hull.list, corners, yMin, yMax);
    if (hull.list.size() <= 2)
        return false;
    return CircleHullOverlap(depth, hull.list, Vector2f(centre[0], centre[2]), radius);
}

int CalculateClippedCapsule(float* segment, float* radius, const float* centre, const float* extents,
                            const float* axis, float yMin, float yMax)
{
    float r, h;
    FitCapsuleToExtents(&r, &h, extents);
    float a[3] = {axis[0], axis[1], axis[2]};
    if (a[1] < 0)
        a[0] = -a[0], a[1] = -a[1], a[2] = -a[2];
    // 0 for an upright capsule, 1 for a lying one. The cuts below are widened by u * r, because
    // the round side of a tilted capsule reaches into the band from core points outside it.
    const float u = 1 - a[1];
    const float T[3] = {centre[0] + a[0] * h, centre[1] + a[1] * h, centre[2] + a[2] * h};
    const float B[3] = {centre[0] - a[0] * h, centre[1] - a[1] * h, centre[2] - a[2] * h};
    const float span = T[1] - B[1];
    auto at = [&](float t, float* out) {
        t = Clamp01(t);
        out[0] = B[0] * (1 - t) + T[0] * t;
        out[1] = B[2] * (1 - t) + T[2] * t;
    };
    // A flat core has no height to interpolate over: its ends stand as they are.
    auto param = [&](float num) { return span > 0 ? num / span : 0.0f; };
    if (B[1] <= yMax && T[1] >= yMin)
    {
        segment[0] = B[0];
        segment[1] = B[2];
        if (B[1] < yMin)
            at(param((yMin - B[1]) - u * r), segment);
        segment[2] = T[0];
        segment[3] = T[2];
        if (T[1] > yMax)
            at(param(u * r + (yMax - B[1])), segment + 2);
        *radius = r;
        return 2;
    }
    if (T[1] < yMin)
    {
        // The core ends below the band, so yMin slices the sphere at T, dy above its centre: r 0.5
        // and dy 0.3 leave a circle of radius 0.4.
        const float dy = yMin - T[1];
        if (dy > r)
            return 0;
        segment[0] = T[0];
        segment[1] = T[2];
        *radius = sqrtf(r * r - dy * dy);
        if (a[1] > 0.99f)
            return 1;
        if (yMin - B[1] < r)
        {
            segment[2] = B[0];
            segment[3] = B[2];
        }
        else
            at(param((yMin - B[1]) - r * u), segment + 2);
        return 2;
    }
    // Here the core lies wholly above the band, and yMax slices the sphere at B.
    const float dy = B[1] - yMax;
    if (dy > r)
        return 0;
    segment[0] = B[0];
    segment[1] = B[2];
    *radius = sqrtf(r * r - dy * dy);
    if (a[1] > 0.99f)
        return 1;
    if (T[1] - yMax < r)
    {
        segment[2] = T[0];
        segment[3] = T[2];
    }
    else
        at(param(r * u + dy), segment + 2);
    return 2;
}

bool AlignedCylinderOverlapsOrientedCapsule(float* depth, const float* capsuleCentre, const float* capsuleExtents,
                                            const float* capsuleAxis, const float* cylinderCentre,
                                            float cylinderRadius, float yMin, float yMax)
{
    *depth = 0;
    float seg[4];
    float r = 0;
    const int n = CalculateClippedCapsule(seg, &r, capsuleCentre, capsuleExtents, capsuleAxis, yMin, yMax);
    if (!n)
        return false;
    const float cx = cylinderCentre[0], cz = cylinderCentre[2];
    float dist;
    if (n == 2)
    {
        float dx = seg[2] - seg[0], dz = seg[3] - seg[1];
        const float len = sqrtf(dx * dx + dz * dz);
        if (len > Vector2f::epsilon)
        {
            dx /= len;
            dz /= len;
        }
        const float s = (cx - seg[0]) * dx + (cz - seg[1]) * dz;
        const float w = s < 0 ? 0 : std::min(len, s);
        const float px = seg[0] + dx * w - cx, pz = seg[1] + dz * w - cz;
        dist = sqrtf(px * px + pz * pz);
    }
    else
    {
        const float px = seg[0] - cx, pz = seg[1] - cz;
        dist = sqrtf(px * px + pz * pz);
    }
    // Touching counts as overlap with depth 0, while CircleHullOverlap rejects it. Segment (0, 0)
    // to (2, 0), both radii 0.5 and a cylinder at (1, 0.75) give 0.75 - 1 = -0.25, a depth of
    // 0.25.
    const float v = dist - r - cylinderRadius;
    if (v > 0)
        return false;
    *depth = -v;
    return true;
}
