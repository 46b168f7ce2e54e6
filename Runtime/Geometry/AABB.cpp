/*
 * Tests, grows, measures and transforms axis-aligned boxes. In the centre and extent form a
 * transform moves the centre as a point and passes the extent through the absolute values of the
 * matrix rows, which avoids visiting eight corners. Growing and uniting work on minimum and
 * maximum corners instead, and the point distance functions share one clamping step. The
 * transforms read what they need before overwriting it, so the result may be the input box itself.
 */
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

// Constant-initialised, so safe to read from other static initialisers.
const AABB AABB::zero(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));

// Index 5 (binary 101) is +x, -y, +z. This is not the ring order of MinMaxAABB::GetVertices: index
// 2 is (-x, +y, -z) here but (max.x, max.y, min.z) there.
void AABB::GetVertices(Vector3f outVertices[8]) const
{
    for (int i = 0; i < 8; ++i)
    {
        outVertices[i] = Vector3f(m_Center.x + ((i & 1) ? m_Extent.x : -m_Extent.x),
                                  m_Center.y + ((i & 2) ? m_Extent.y : -m_Extent.y),
                                  m_Center.z + ((i & 4) ? m_Extent.z : -m_Extent.z));
    }
}

bool AABB::IsInside(const Vector3f& point) const
{
    Vector3f lo = m_Center - m_Extent;
    Vector3f hi = m_Center + m_Extent;
    for (int i = 0; i < 3; ++i)
        if (point[i] < lo[i] || point[i] > hi[i])
            return false;
    return true;
}

void AABB::Encapsulate(const Vector3f& point)
{
    // Both corners are computed before the centre changes, as each depends on it. On one axis,
    // centre 0 and extent 1 with point 3 give hi 3 and lo -1, so centre 1 and extent 2. A zero box
    // is not empty: its centre stays covered.
    Vector3f hi = max(m_Center + m_Extent, point);
    Vector3f lo = min(m_Center - m_Extent, point);
    m_Center = (hi + lo) * 0.5f;
    m_Extent = (hi - lo) * 0.5f;
}

void MinMaxAABB::GetVertices(Vector3f outVertices[8]) const
{
    outVertices[0] = Vector3f(m_Min.x, m_Min.y, m_Min.z);
    outVertices[1] = Vector3f(m_Max.x, m_Min.y, m_Min.z);
    outVertices[2] = Vector3f(m_Max.x, m_Max.y, m_Min.z);
    outVertices[3] = Vector3f(m_Min.x, m_Max.y, m_Min.z);
    outVertices[4] = Vector3f(m_Min.x, m_Min.y, m_Max.z);
    outVertices[5] = Vector3f(m_Max.x, m_Min.y, m_Max.z);
    outVertices[6] = Vector3f(m_Max.x, m_Max.y, m_Max.z);
    outVertices[7] = Vector3f(m_Min.x, m_Max.y, m_Max.z);
}

// The empty box contains no point, as its minimum is above its maximum.
bool MinMaxAABB::IsInside(const Vector3f& point) const
{
    for (int i = 0; i < 3; ++i)
        if (point[i] < m_Min[i] || point[i] > m_Max[i])
            return false;
    return true;
}

namespace
{
// Clamps the offset d from the box's centre into the box; answers the squared distance it moved.
inline float ClampIntoExtent(Vector3f& d, const Vector3f& extent)
{
    // With extent (1, 1, 1), d = (3, 0.5, -2) becomes (1, 0.5, -1), and the answer is 2*2 + 1*1 =
    // 5.
    float sqrDistance = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        float e = extent[i];
        if (d[i] < -e)
        {
            float delta = d[i] + e;
            sqrDistance += delta * delta;
            d[i] = -e;
        }
        else if (d[i] > e)
        {
            float delta = d[i] - e;
            sqrDistance += delta * delta;
            d[i] = e;
        }
    }
    return sqrDistance;
}
} // namespace

void CalculateClosestPoint(const Vector3f& p, const AABB& box, Vector3f& outPoint, float& outSqrDistance)
{
    Vector3f d = p - box.m_Center;
    float sqrDistance = ClampIntoExtent(d, box.m_Extent);

    // An inside point is returned as given, not rebuilt from centre plus offset, which could
    // differ by rounding.
    if (sqrDistance != 0.0f)
    {
        outPoint = box.m_Center + d;
        outSqrDistance = sqrDistance;
    }
    else
    {
        outPoint = p;
        outSqrDistance = 0.0f;
    }
}

// The distance stays squared, so compare it with a squared radius.
float CalculateSqrDistance(const Vector3f& p, const AABB& box)
{
    Vector3f d = p - box.m_Center;
    return ClampIntoExtent(d, box.m_Extent);
}

MinMaxAABB AddAABB(const MinMaxAABB& lhs, const MinMaxAABB& rhs)
{
    // Starts empty, so two invalid inputs give an invalid result.
    MinMaxAABB result;
    if (lhs.IsValid())
        result = lhs;
    if (rhs.IsValid())
    {
        // Both corners of rhs enter both lines, so swapped corners are still covered: min 5 and
        // max 2 on an axis add the range 2 to 5.
        result.m_Min = min(min(result.m_Min, rhs.m_Max), rhs.m_Min);
        result.m_Max = max(max(result.m_Max, rhs.m_Max), rhs.m_Min);
    }
    return result;
}

namespace
{
// |R(i,0) e.x| + |R(i,1) e.y| + |R(i,2) e.z| per row.
Vector3f RotateExtents3x3(const Vector3f& e, const Matrix3x3f& r)
{
    // Absolute values pick the farthest corner for each output axis. A unit cube's extent (1, 1,
    // 1) turned 45 degrees about z reaches 0.707 + 0.707 = 1.414 on x and y.
    Vector3f out;
    for (int i = 0; i < 3; ++i)
        out[i] = Abs(r.Get(i, 0) * e.x) + Abs(r.Get(i, 1) * e.y) + Abs(r.Get(i, 2) * e.z);
    return out;
}
} // namespace

void TransformAABB(const AABB& aabb, const Vector3f& position, const Quaternionf& rotation, AABB& result)
{
    Matrix3x3f m;
    QuaternionToMatrix(rotation, m);
    Vector3f extent = RotateExtents3x3(aabb.m_Extent, m);
    result.m_Center = m.MultiplyPoint3(aabb.m_Center) + position;
    result.m_Extent = extent;
}

// Translation is ignored, since an extent is a size; scale in the matrix does count.
Vector3f RotateExtents(const Vector3f& extents, const Matrix4x4f& rotation)
{
    Vector3f out;
    for (int i = 0; i < 3; ++i)
        out[i] = Abs(rotation.Get(i, 0) * extents.x) + Abs(rotation.Get(i, 1) * extents.y) +
                 Abs(rotation.Get(i, 2) * extents.z);
    return out;
}

void TransformAABB(const AABB& aabb, const Matrix4x4f& mat, AABB& result)
{
    Vector3f extent = RotateExtents(aabb.m_Extent, mat);
    result.m_Center = mat.MultiplyPoint3(aabb.m_Center);
    result.m_Extent = extent;
}

void TransformAABBSlow(const AABB& aabb, const Matrix4x4f& mat, AABB& result)
{
    Vector3f corners[8];
    aabb.GetVertices(corners);
    // Starts empty, so the first corner sets both ends of the range.
    MinMaxAABB range;
    for (int i = 0; i < 8; ++i)
        range.Encapsulate(mat.MultiplyPoint3(corners[i]));
    result.FromMinMaxAABB(range);
}

void InverseTransformAABB(const AABB& aabb, const Vector3f& position, const Quaternionf& rotation,
                          AABB& result)
{
    Matrix3x3f m;
    // The conjugate is the inverse only for a unit quaternion. The position is subtracted before
    // rotating, the reverse of TransformAABB's order.
    QuaternionToMatrix(Conjugate(rotation), m);
    Vector3f extent = RotateExtents3x3(aabb.m_Extent, m);
    result.m_Center = m.MultiplyPoint3(aabb.m_Center - position);
    result.m_Extent = extent;
}

// Equal boxes contain each other.
bool IsContainedInAABB(const AABB& inner, const AABB& outer)
{
    Vector3f innerMin = inner.CalculateMin(), innerMax = inner.CalculateMax();
    Vector3f outerMin = outer.CalculateMin(), outerMax = outer.CalculateMax();
    for (int i = 0; i < 3; ++i)
        if (innerMax[i] > outerMax[i] || outerMin[i] > innerMin[i])
            return false;
    return true;
}
