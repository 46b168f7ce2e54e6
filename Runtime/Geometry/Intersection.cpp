/*
 * Answers overlap and ray questions about triangles, spheres, boxes and planes, some of them also
 * giving distances or points. Ray overloads with fewer outputs forward to the fuller ones with
 * null pointers, so they share one rule. Where a test has an Inclusive twin for the same types,
 * the plain form is strict and shapes that merely touch do not overlap, while the twin accepts
 * contact. The box-against-planes tests reject a box that is wholly behind a single plane, and
 * planes packed by PrepareOptimizedPlanes feed the batched form of that test.
 */
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Geometry/Sphere.h"
#include "Runtime/Geometry/TriTriIntersect.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cfloat>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// Solves for the hit as a + u * (b - a) + v * (c - a) and gives up as soon as u or v leaves the
// triangle; points on an edge count as hits. Both faces can be hit, since only the size of det is
// tested. t is written only on a hit and counts in lengths of m_Direction, so it is a true
// distance only for a unit direction.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float* t)
{
    const float kDeterminantEpsilon = 0.000001f;
    Vector3f e1 = b - a;
    Vector3f e2 = c - a;
    Vector3f p = Cross(ray.m_Direction, e2);
    float det = Dot(e1, p);
    if (Abs(det) < kDeterminantEpsilon)
        return false;

    float invDet = 1.0f / det;
    Vector3f toOrigin = ray.m_Origin - a;
    float u = Dot(toOrigin, p) * invDet;
    if (u < 0.0f || u > 1.0f)
        return false;

    Vector3f q = Cross(toOrigin, e1);
    float v = Dot(ray.m_Direction, q) * invDet;
    if (v < 0.0f || u + v > 1.0f)
        return false;

    float distance = Dot(e2, q) * invDet;
    if (distance < 0.0f)
        return false;
    if (t)
        *t = distance;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return IntersectRayTriangle(ray, a, b, c, nullptr);
}

// m_Direction must have unit length: m is then the distance along the ray to the point nearest the
// centre, and h the squared distance from that point to the centre. With the centre 5 straight
// ahead and radius 3, t0 is 2 and t1 is 8. From inside the sphere t0 is negative.
bool IntersectRaySphere(const Ray& ray, const Sphere& sphere, float* t0, float* t1)
{
    Vector3f l = sphere.m_Center - ray.m_Origin;
    float m = Dot(l, ray.m_Direction);
    float q = Dot(l, l);
    float r2 = sphere.m_Radius * sphere.m_Radius;
    // The test on h treats the ray as an endless line, so without this check a sphere wholly
    // behind the origin would pass.
    if (m < 0.0f && q > r2)
        return false;
    float h = q - m * m;
    if (h > r2)
        return false;
    if (t0 || t1)
    {
        float s = std::sqrt(r2 - h);
        if (t0)
            *t0 = m - s;
        if (t1)
            *t1 = m + s;
    }
    return true;
}

bool IntersectRaySphere(const Ray& ray, const Sphere& sphere)
{
    return IntersectRaySphere(ray, sphere, nullptr, nullptr);
}

// Narrows the range of ray parameters slab by slab. If x allows 2 to 6 and y allows 4 to 9, the
// ray is inside from 4 to 6; if y allows 7 to 9, tNear 7 exceeds tFar 6 and the ray misses. tNear
// starts at minus infinity, so outNear is negative when the origin is inside the box. The outputs
// are written only on a hit.
bool IntersectRayAABB(const Ray& ray, const AABB& box, float* outNear, float* outFar)
{
    float tNear = -Vector3f::infinity;
    float tFar = Vector3f::infinity;
    Vector3f boxMin = box.CalculateMin();
    Vector3f boxMax = box.CalculateMax();
    for (int i = 0; i < 3; ++i)
    {
        float invDir = 1.0f / ray.m_Direction[i];
        float t1 = (boxMin[i] - ray.m_Origin[i]) * invDir;
        float t2 = (boxMax[i] - ray.m_Origin[i]) * invDir;
        // 0 * infinity: a ray parallel to this slab starting exactly on one of its faces. The
        // origin is then within the slab (faces included), so the axis sets no limit.
        if (t1 != t1 || t2 != t2)
            continue;
        tNear = FloatMax(tNear, FloatMin(t1, t2));
        tFar = FloatMin(tFar, FloatMax(t1, t2));
        if (tNear > tFar || tFar < 0.0f)
            return false;
    }
    if (outNear)
        *outNear = tNear;
    if (outFar)
        *outFar = tFar;
    return true;
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float* t)
{
    return IntersectRayAABB(ray, box, t, nullptr);
}

bool IntersectRayAABB(const Ray& ray, const AABB& box)
{
    return IntersectRayAABB(ray, box, nullptr, nullptr);
}

// t is required and is written even when the plane lies behind the origin; only a nearly parallel
// ray leaves it untouched. A ray starting exactly on the plane returns false.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float* t)
{
    float denominator = Dot(plane.normal, ray.m_Direction);
    if (Abs(denominator) <= 0.000001f)
        return false;
    float distance = (-Dot(plane.normal, ray.m_Origin) - plane.distance) / denominator;
    *t = distance;
    return distance > 0.0f;
}

// s is the fraction of the way from p0 to p1, and both ends count. A segment lying in the plane
// has no single crossing and returns false, with result left alone.
bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f* result)
{
    Vector3f delta = p1 - p0;
    float denominator = Dot(plane.normal, delta);
    if (Abs(denominator) <= 0.000001f)
        return false;
    float s = (-Dot(plane.normal, p0) - plane.distance) / denominator;
    if (s < 0.0f || s > 1.0f)
        return false;
    *result = p0 + delta * s;
    return true;
}

bool IntersectSphereSphere(const Sphere& a, const Sphere& b)
{
    float r = a.m_Radius + b.m_Radius;
    return r * r > SqrMagnitude(a.m_Center - b.m_Center);
}

bool IntersectSphereSphereInclusive(const Sphere& a, const Sphere& b)
{
    float r = a.m_Radius + b.m_Radius;
    return r * r >= SqrMagnitude(a.m_Center - b.m_Center);
}

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    // One separating axis is enough to part the boxes. The negated comparison also makes a NaN
    // count as no overlap.
    for (int i = 0; i < 3; ++i)
        if (!(a.m_Extent[i] + b.m_Extent[i] > Abs(a.m_Center[i] - b.m_Center[i])))
            return false;
    return true;
}

bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(a.m_Extent[i] + b.m_Extent[i] >= Abs(a.m_Center[i] - b.m_Center[i])))
            return false;
    return true;
}

// Contact counts here, unlike in the centre-and-extent overload, so out can have zero thickness: x
// ranges 0 to 2 and 2 to 5 give 2 to 2. out is written only on overlap.
bool IntersectAABBAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB* out)
{
    for (int i = 0; i < 3; ++i)
        if (a.m_Min[i] > b.m_Max[i] || b.m_Min[i] > a.m_Max[i])
            return false;
    if (out)
    {
        out->m_Min = max(a.m_Min, b.m_Min);
        out->m_Max = min(a.m_Max, b.m_Max);
    }
    return true;
}

bool IntersectAABBSphere(const AABB& box, const Sphere& sphere)
{
    return sphere.m_Radius * sphere.m_Radius > CalculateSqrDistance(sphere.m_Center, box);
}

bool IntersectAABBSphereInclusive(const AABB& box, const Sphere& sphere)
{
    return sphere.m_Radius * sphere.m_Radius >= CalculateSqrDistance(sphere.m_Center, box);
}

bool IntersectTransformedAABBSphere(const AABB& box, const Matrix4x4f& m, TransformType type,
                                    const Sphere& sphere)
{
    float r = sphere.m_Radius;
    // type must match m, because this branch reads the scale from the x axis alone and takes the
    // three axes as perpendicular.
    if ((type & kTransformTypeNonUniformScale) == 0)
    {
        // Rigid or uniformly scaled: bring the sphere into the box's space.
        float e = type != kTransformTypeNoScale ? 1.0f / Magnitude(m.GetAxisX()) : 1.0f;
        Vector3f local = m.GetPosition();
        Vector3f rel = sphere.m_Center - local;
        Vector3f localCenter(Dot(m.GetAxisX(), rel), Dot(m.GetAxisY(), rel), Dot(m.GetAxisZ(), rel));
        // The dot product with a scaled axis multiplies by the scale where the inverse should
        // divide by it, hence e squared. With scale 2 and rel (4, 0, 0), the dot is 8 and the
        // local x is 8 * 0.25 = 2.
        localCenter *= e * e;
        float localRadius = r * e;
        return localRadius * localRadius > CalculateSqrDistance(localCenter, box);
    }

    Vector3f d = sphere.m_Center - m.MultiplyPoint3(box.m_Center);
    // A sphere that contains the box's centre overlaps it whatever the axes are.
    if (r * r > Dot(d, d))
        return true;

    Vector3f columns[3] = {m.GetAxisX(), m.GetAxisY(), m.GetAxisZ()};
    Vector3f axes[3];
    float lengths[3];
    for (int i = 0; i < 3; ++i)
    {
        lengths[i] = Magnitude(columns[i]);
        // An axis collapsed to zero length stays a zero vector instead of being divided by zero.
        axes[i] = lengths[i] > 0.0f ? columns[i] / lengths[i] : columns[i];
    }

    // The largest cosine between any two axes, which is 0 when all three are perpendicular.
    float skew = FloatMax(0.0f, Abs(Dot(axes[0], axes[1])));
    skew = FloatMax(skew, Abs(Dot(axes[1], axes[2])));
    skew = FloatMax(skew, Abs(Dot(axes[0], axes[2])));

    if (skew > 0.0001f)
    {
        // Sheared box: separate along the face normals. Normal i is row i of the inverse basis
        // (perpendicular to the other two axes), i.e. column i of the inverse transposed.
        Matrix4x4f basis, inverse;
        basis.SetBasis(axes[0], axes[1], axes[2]);
        InvertMatrix4x4_General3D(basis.GetPtr(), inverse.GetPtr());
        inverse.Transpose();
        Vector3f normals[3] = {inverse.GetAxisX(), inverse.GetAxisY(), inverse.GetAxisZ()};
        for (int i = 0; i < 3; ++i)
        {
            float len = Magnitude(normals[i]);
            normals[i] = len > Vector3f::epsilon ? normals[i] / len : Vector3f::zero;
        }
        float maxGap = 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            // Normal i is perpendicular to the other two axes, so axis i alone gives the box's
            // half width along it.
            float gap =
                FloatMax(0.0f, Abs(Dot(normals[i], d)) - Abs(box.m_Extent[i] * Dot(columns[i], normals[i])));
            maxGap = FloatMax(maxGap, gap);
        }
        // These normals are not perpendicular to one another, so their gaps cannot be summed as
        // squares. Each gap is a lower bound on the distance, so the largest misses no real
        // overlap, though a sphere near an edge or corner can pass without touching.
        return r > maxGap;
    }

    float sqrGap = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        float gap = FloatMax(0.0f, Abs(Dot(axes[i], d)) - Abs(lengths[i] * box.m_Extent[i]));
        // Perpendicular axes let the gaps combine into the exact squared distance to the box. Gaps
        // 3, 4 and 0 give 25, so a radius of 5 only touches and returns false.
        sqrGap += gap * gap;
    }
    return sqrGap < r * r;
}

namespace
{
// Wholly behind the plane: even the box's farthest corner along the normal is behind it.
inline bool IsBehindPlane(const AABB& box, const Plane& p)
{
    float dist = Dot(p.normal, box.m_Center) + p.distance;
    // How far the box reaches along the normal. With normal (1, 0, 0), distance 0, centre x -3 and
    // extent 2, the sum is -1 and the box is behind; with extent 3 it is 0 and the box stays.
    float radius = Abs(p.normal.x) * box.m_Extent.x + Abs(p.normal.y) * box.m_Extent.y +
                   Abs(p.normal.z) * box.m_Extent.z;
    return dist + radius < 0.0f;
}
} // namespace

// Bit i of mask enables planes[i], so 5 tests planes 0 and 2, and 0 accepts every box. True does
// not prove overlap: a box outside near a corner may be behind no single plane. The i < 32 check
// must come first, since shifting a 32-bit value by 32 is undefined.
bool IntersectAABBFrustum(const AABB& box, const Plane* planes, unsigned mask)
{
    for (unsigned i = 0; i < 32 && (1u << i) <= mask; ++i)
        if ((mask & (1u << i)) && IsBehindPlane(box, planes[i]))
            return false;
    return true;
}

bool IntersectAABBFrustumFull(const AABB& box, const Plane planes[6])
{
    for (int i = 0; i < 6; ++i)
        if (IsBehindPlane(box, planes[i]))
            return false;
    return true;
}

bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
        if (IsBehindPlane(box, planes[i]))
            return false;
    return true;
}

bool TestPlanesAABB(const Plane* planes, int count, const AABB& box)
{
    if (count <= 0)
        return true;
    if (count == 6)
        return IntersectAABBFrustum(box, planes, 63u);
    // Sets the lowest count bits, so 5 planes give 31. At 32 the shift would be undefined.
    if (count < 32)
        return IntersectAABBFrustum(box, planes, (1u << count) - 1u);
    // More planes than mask bits: the same rule over all of them.
    return IntersectAABBPlaneBounds(box, planes, count);
}

// Packs planes in sets of four, with all x first, then y, z and distance, so that one load fetches
// the same component of four planes. The last set is filled up with the final plane, and testing
// that twice cannot change the answer. Six planes become sets 0, 1, 2, 3 and 4, 5, 5, 5, and the
// result is 8. out needs four floats per returned plane, here 32.
int PrepareOptimizedPlanes(const Plane* planes, int count, float* out)
{
    if (count <= 0)
        return 0;
    int rounded = (count + 3) & ~3;
    for (int set = 0; set < rounded / 4; ++set)
    {
        float* dst = out + set * 16;
        for (int k = 0; k < 4; ++k)
        {
            int index = set * 4 + k;
            const Plane& p = planes[index < count ? index : count - 1];
            dst[k] = p.normal.x;
            dst[4 + k] = p.normal.y;
            dst[8 + k] = p.normal.z;
            dst[12 + k] = p.distance;
        }
    }
    return rounded;
}

// count must be the rounded value that PrepareOptimizedPlanes returned. The loop takes whole sets
// only, so a raw 6 would leave planes 4 and 5 untested.
bool IntersectAABBPlaneBoundsOptimized(const AABB& box, const float* preparedPlanes, int count)
{
#if defined(__SSE__)
    const __m128 signMask = _mm_set1_ps(-0.0f);
    const __m128 zero = _mm_setzero_ps();
    __m128 cx = _mm_set1_ps(box.m_Center.x), cy = _mm_set1_ps(box.m_Center.y),
           cz = _mm_set1_ps(box.m_Center.z);
    __m128 ex = _mm_set1_ps(box.m_Extent.x), ey = _mm_set1_ps(box.m_Extent.y),
           ez = _mm_set1_ps(box.m_Extent.z);
    for (int i = 0; i + 4 <= count; i += 4)
    {
        const float* set = preparedPlanes + i * 4;
        __m128 nx = _mm_loadu_ps(set), ny = _mm_loadu_ps(set + 4), nz = _mm_loadu_ps(set + 8);
        __m128 d = _mm_loadu_ps(set + 12);
        // Same operation order as the scalar rule, so both agree bit for bit.
        __m128 dist =
            _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, cx), _mm_mul_ps(ny, cy)), _mm_mul_ps(nz, cz)), d);
        // Clearing the sign bit of each normal component gives its absolute value.
        __m128 radius = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_andnot_ps(signMask, nx), ex),
                                              _mm_mul_ps(_mm_andnot_ps(signMask, ny), ey)),
                                   _mm_mul_ps(_mm_andnot_ps(signMask, nz), ez));
        // A single lane behind its plane rejects the box.
        if (_mm_movemask_ps(_mm_cmplt_ps(_mm_add_ps(dist, radius), zero)) != 0)
            return false;
    }
    return true;
#else
    for (int i = 0; i + 4 <= count; i += 4)
    {
        const float* set = preparedPlanes + i * 4;
        for (int k = 0; k < 4; ++k)
            if (IsBehindPlane(box, Plane(set[k], set[4 + k], set[8 + k], set[12 + k])))
                return false;
    }
    return true;
#endif
}

// Among the planes that the point is behind, the signed distance nearest zero wins: 4, -5 and -2
// give 2. A point behind none of them, or a count of 0, gives 0. The w of point is ignored, and
// the normals must have unit length for the result to be a distance.
float PointDistanceToFrustum(const Vector4f& point, const Plane* planes, int count)
{
    Vector3f p(point.x, point.y, point.z);
    bool found = false;
    float closest = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        float dist = Dot(planes[i].normal, p) + planes[i].distance;
        // closest starts at 0, which no negative dist exceeds, so found is needed to let the first
        // one in.
        if (dist < 0.0f && (!found || dist > closest))
        {
            closest = dist;
            found = true;
        }
    }
    return found ? -closest : 0.0f;
}

// p, q and coplanar are all required, as they are used on every call.
bool IntersectTriTri(const Vector3f& a0, const Vector3f& a1, const Vector3f& a2, const Vector3f& b0,
                     const Vector3f& b1, const Vector3f& b2, Vector3f* p, Vector3f* q, bool* coplanar)
{
    int isCoplanar = 0;
    int hit =
        tri_tri_intersect_with_isectline(a0.GetPtr(), a1.GetPtr(), a2.GetPtr(), b0.GetPtr(), b1.GetPtr(),
                                         b2.GetPtr(), &isCoplanar, p->GetPtr(), q->GetPtr());
    *coplanar = isCoplanar != 0;
    return hit != 0;
}

namespace
{
// Minimum of a * u * u + 2 * b * u + c over u in [0, 1], with a >= 0: the squared distance along
// an edge that starts at the triangle's base corner.
float SqrDistanceOnEdge(float a, float b, float c)
{
    if (b >= 0.0f)
        return c;
    if (-b >= a)
        return a + 2.0f * b + c;
    // The tests above leave 0 < -b < a, so the division is by a positive number. With a 4, b -2
    // and c 5, the minimum is at u = 0.5 and comes to -2 * 0.5 + 5 = 4.
    return b * (-b / a) + c;
}

// Squared distance from point to the triangle base + s * edge0 + t * edge1 by regions of the
// (s, t) parameter plane.
float SqrDistancePointTriangle(const Vector3f& point, const Vector3f& base, const Vector3f& edge0,
                               const Vector3f& edge1)
{
    Vector3f diff = base - point;
    float a00 = Dot(edge0, edge0);
    float a01 = Dot(edge0, edge1);
    float a11 = Dot(edge1, edge1);
    float b0 = Dot(diff, edge0);
    float b1 = Dot(diff, edge1);
    float c = Dot(diff, diff);
    // s and t below are where the squared distance is smallest on the triangle's whole plane,
    // still multiplied by det. Comparing them with 0 and det picks the region without a division.
    float det = Abs(a00 * a11 - a01 * a01);
    float s = a01 * b1 - a11 * b0;
    float t = a01 * b0 - a00 * b1;
    float sqrDistance;

    // The squared distance at parameters (u, v).
    auto sqrDistanceAt = [&](float u, float v)
    { return u * (a00 * u + a01 * v + 2.0f * b0) + v * (a01 * u + a11 * v + 2.0f * b1) + c; };
    // On the edge from (0, 1) to (1, 0), where s = numer / denom runs from 0 to 1.
    auto sqrDistanceOnFarEdge = [&](float numer)
    {
        // Callers pass a positive numer, so once the next check is passed denom is positive as
        // well.
        float denom = a00 - 2.0f * a01 + a11;
        if (numer >= denom)
            return a00 + 2.0f * b0 + c;
        float u = numer / denom;
        return sqrDistanceAt(u, 1.0f - u);
    };

    if (s + t <= det)
    {
        if (s < 0.0f)
        {
            // Beyond the base corner either edge may hold the nearest point. A negative b0 means
            // that the distance shrinks when moving along edge0; otherwise edge1 or the corner
            // itself is nearest.
            if (t < 0.0f) // region 4
                sqrDistance = b0 < 0.0f ? SqrDistanceOnEdge(a00, b0, c) : SqrDistanceOnEdge(a11, b1, c);
            else // region 3
                sqrDistance = SqrDistanceOnEdge(a11, b1, c);
        }
        else if (t < 0.0f) // region 5
            sqrDistance = SqrDistanceOnEdge(a00, b0, c);
        else // region 0: the interior
        {
            // det is 0 for a triangle without area. FLT_MAX then reads as out of reach; the caller
            // has already tested the corners.
            if (det == 0.0f)
                return FLT_MAX;
            float invDet = 1.0f / det;
            sqrDistance = sqrDistanceAt(s * invDet, t * invDet);
        }
    }
    else
    {
        // Beyond corner (0, 1) the nearest point is on the far edge or on edge1. tmp1 > tmp0 means
        // that leaving the corner along the far edge shortens the distance.
        if (s < 0.0f) // region 2
        {
            float tmp0 = a01 + b0;
            float tmp1 = a11 + b1;
            if (tmp1 > tmp0)
                sqrDistance = sqrDistanceOnFarEdge(tmp1 - tmp0);
            else
            {
                if (tmp1 <= 0.0f)
                    sqrDistance = a11 + 2.0f * b1 + c;
                else if (b1 >= 0.0f)
                    sqrDistance = c;
                else
                    sqrDistance = b1 * (-b1 / a11) + c;
            }
        }
        else if (t < 0.0f) // region 6
        {
            // Mirrors region 2 at corner (1, 0), with the roles of s and t exchanged.
            float tmp0 = a01 + b1;
            float tmp1 = a00 + b0;
            if (tmp1 > tmp0)
            {
                // The far edge walked from the other end: t = numer / denom.
                float numer = tmp1 - tmp0;
                float denom = a00 - 2.0f * a01 + a11;
                if (numer >= denom)
                    sqrDistance = a11 + 2.0f * b1 + c;
                else
                {
                    float v = numer / denom;
                    sqrDistance = sqrDistanceAt(1.0f - v, v);
                }
            }
            else
            {
                if (tmp1 <= 0.0f)
                    sqrDistance = a00 + 2.0f * b0 + c;
                else if (b0 >= 0.0f)
                    sqrDistance = c;
                else
                    sqrDistance = b0 * (-b0 / a00) + c;
            }
        }
        else // region 1
        {
            // At zero or below, the distance only grows when moving along the far edge from (0,
            // 1), so that corner is nearest.
            float numer = a11 + b1 - a01 - b0;
            if (numer <= 0.0f)
                sqrDistance = a11 + 2.0f * b1 + c;
            else
                sqrDistance = sqrDistanceOnFarEdge(numer);
        }
    }
    return sqrDistance;
}
} // namespace

// Contact counts, since every comparison includes equality. The corner tests settle the cheap
// cases and also cover a triangle collapsed to a point, which the region search cannot measure.
bool IntersectSphereTriangle(const Sphere& sphere, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    float r2 = sphere.m_Radius * sphere.m_Radius;
    const Vector3f& center = sphere.m_Center;
    if (SqrMagnitude(b - center) <= r2 || SqrMagnitude(c - center) <= r2 || SqrMagnitude(a - center) <= r2)
        return true;
    float sqrDistance = SqrDistancePointTriangle(center, a, b - a, c - a);
    // The magnitude absorbs a slightly negative value from rounding.
    return r2 >= Abs(sqrDistance);
}
