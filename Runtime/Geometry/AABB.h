#pragma once

#include "Runtime/Math/Vector3.h"

class Matrix4x4f;
struct Quaternionf;
class MinMaxAABB;

// Axis-aligned box as centre and half sizes (extent, non-negative for a valid box).
class AABB
{
  public:
    Vector3f m_Center;
    Vector3f m_Extent;

    AABB() {}
    AABB(const Vector3f& c, const Vector3f& e)
        : m_Center(c)
        , m_Extent(e)
    {
    }
    explicit AABB(const MinMaxAABB& box) { FromMinMaxAABB(box); }

    void SetCenterAndExtent(const Vector3f& c, const Vector3f& e)
    {
        m_Center = c;
        m_Extent = e;
    }
    Vector3f& GetCenter() { return m_Center; }
    const Vector3f& GetCenter() const { return m_Center; }
    Vector3f& GetExtent() { return m_Extent; }
    const Vector3f& GetExtent() const { return m_Extent; }
    Vector3f CalculateMin() const { return m_Center - m_Extent; }
    Vector3f CalculateMax() const { return m_Center + m_Extent; }

    inline void FromMinMaxAABB(const MinMaxAABB& box);

    static const char* GetTypeString() { return "AABB"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Vector nodes carry meta flag 0x200000 in the type tree.
        transfer.Transfer(m_Center, "m_Center", 0x200000);
        transfer.Transfer(m_Extent, "m_Extent", 0x200000);
    }

    // Index bit 0 chooses +x, bit 1 +y, bit 2 +z.
    void GetVertices(Vector3f outVertices[8]) const;
    // Faces included.
    bool IsInside(const Vector3f& point) const;
    void Encapsulate(const Vector3f& point);

    bool operator==(const AABB& b) const { return m_Center == b.m_Center && m_Extent == b.m_Extent; }
    bool operator!=(const AABB& b) const { return !(*this == b); }

    static const AABB zero;
};

// Axis-aligned box as minimum and maximum corners. The empty box (min +infinity, max -infinity)
// is what Init sets and what grows by per-axis minima and maxima.
class MinMaxAABB
{
  public:
    Vector3f m_Min;
    Vector3f m_Max;

    MinMaxAABB() { Init(); }
    MinMaxAABB(const Vector3f& min, const Vector3f& max)
        : m_Min(min)
        , m_Max(max)
    {
    }
    explicit MinMaxAABB(const AABB& box) { FromAABB(box); }

    void Init()
    {
        m_Min = Vector3f::infinityVec;
        m_Max = -Vector3f::infinityVec;
    }
    void FromAABB(const AABB& box)
    {
        m_Min = box.m_Center - box.m_Extent;
        m_Max = box.m_Center + box.m_Extent;
    }

    const Vector3f& GetMin() const { return m_Min; }
    const Vector3f& GetMax() const { return m_Max; }
    Vector3f GetCenter() const { return (m_Min + m_Max) * 0.5f; }
    Vector3f GetExtent() const { return (m_Max - m_Min) * 0.5f; }
    Vector3f GetSize() const { return m_Max - m_Min; }

    void Encapsulate(const Vector3f& point)
    {
        m_Min = min(m_Min, point);
        m_Max = max(m_Max, point);
    }
    void Encapsulate(const MinMaxAABB& other)
    {
        m_Min = min(m_Min, other.m_Min);
        m_Max = max(m_Max, other.m_Max);
    }
    void Expand(float amount)
    {
        Vector3f v(amount, amount, amount);
        m_Min -= v;
        m_Max += v;
    }

    // Valid unless min is (+inf, +inf, +inf) or max is (-inf, -inf, -inf).
    bool IsValid() const { return !(m_Min == Vector3f::infinityVec || m_Max == -Vector3f::infinityVec); }

    // Two rings, the min-z ring first: (min.x, min.y), (max.x, min.y), (max.x, max.y), (min.x, max.y).
    void GetVertices(Vector3f outVertices[8]) const;
    // Faces included.
    bool IsInside(const Vector3f& point) const;
};

inline void AABB::FromMinMaxAABB(const MinMaxAABB& box)
{
    m_Center = (box.m_Min + box.m_Max) * 0.5f;
    m_Extent = (box.m_Max - box.m_Min) * 0.5f;
}

// Closest point of the box to p and its squared distance; p itself and 0 when inside.
void CalculateClosestPoint(const Vector3f& p, const AABB& box, Vector3f& outPoint, float& outSqrDistance);
// 0 inside.
float CalculateSqrDistance(const Vector3f& p, const AABB& box);

// Union; invalid inputs are ignored.
MinMaxAABB AddAABB(const MinMaxAABB& lhs, const MinMaxAABB& rhs);

void TransformAABB(const AABB& aabb, const Vector3f& position, const Quaternionf& rotation, AABB& result);
// Affine matrix: the box of the transformed box, scale and shear included.
void TransformAABB(const AABB& aabb, const Matrix4x4f& mat, AABB& result);
// The same through the eight corners.
void TransformAABBSlow(const AABB& aabb, const Matrix4x4f& mat, AABB& result);
// The box in the local space of a position and (unit) rotation.
void InverseTransformAABB(const AABB& aabb, const Vector3f& position, const Quaternionf& rotation,
                          AABB& result);

// Faces included.
bool IsContainedInAABB(const AABB& inner, const AABB& outer);
// Extent after the matrix's upper-left 3x3.
Vector3f RotateExtents(const Vector3f& extents, const Matrix4x4f& rotation);
