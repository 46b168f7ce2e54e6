/*
 * Checks the two box forms, centre with extents and minimum with maximum, on small cases with
 * results worked out by hand. It covers distance, corner order, growing, joining, transforming and
 * containment. For rotated, scaled and sheared boxes the fast transforms are compared with the
 * slow one, which serves as the reference.
 */
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/Runtime/Geometry/GeometryTestUtility.h"

#include <gtest/gtest.h>

namespace
{
} // namespace

// The closest point comes from clamping the coordinates to the cube's range of -1 to 1. For (-2,
// 3, 0.5) that gives (-1, 1, 0.5), and the squared distance is 1 + 4 = 5.
TEST(AABB, ClosestPointAndDistance)
{
    struct Case
    {
        Vector3f point;
        Vector3f closest;
        float sqrDistance;
    } cases[] = {
        {Vector3f(0.5f, -0.5f, 0.2f), Vector3f(0.5f, -0.5f, 0.2f), 0.0f}, // inside: the point itself
        {Vector3f(3, 0, 0), Vector3f(1, 0, 0), 4.0f},
        {Vector3f(1, 1, 1), Vector3f(1, 1, 1), 0.0f}, // on a corner
        {Vector3f(-2, 3, 0.5f), Vector3f(-1, 1, 0.5f), 5.0f},
    };
    for (const Case& c : cases)
    {
        Vector3f closest;
        // A squared distance cannot be negative, so this value shows up if the function does not
        // write its result.
        float sqrDistance = -1.0f;
        CalculateClosestPoint(c.point, kUnitCube, closest, sqrDistance);
        EXPECT_EQ(c.closest, closest);
        EXPECT_EQ(c.sqrDistance, sqrDistance);
        EXPECT_EQ(c.sqrDistance, CalculateSqrDistance(c.point, kUnitCube));
    }
}

TEST(AABB, CornerOrders)
{
    // Centre and extents are equal, so the box runs from the origin to (2, 4, 6). The different
    // sizes make a mix-up of axes visible.
    AABB box(Vector3f(1, 2, 3), Vector3f(1, 2, 3));
    Vector3f a[8], m[8];
    box.GetVertices(a);
    MinMaxAABB(box).GetVertices(m);
    // Bit 0 of the index picks the x side, bit 1 the y side and bit 2 the z side, so index 7 is
    // the maximum corner.
    EXPECT_EQ(Vector3f(0, 0, 0), a[0]);
    EXPECT_EQ(Vector3f(2, 0, 0), a[1]);
    EXPECT_EQ(Vector3f(0, 4, 0), a[2]);
    EXPECT_EQ(Vector3f(2, 4, 6), a[7]);
    // Same corners in ring order: index bits (x, y) map 0->0, 1->1, 3->2, 2->3 on each ring.
    const int ringToBits[8] = {0, 1, 3, 2, 4, 5, 7, 6};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(a[ringToBits[i]], m[i]) << i;
}

TEST(AABB, InsideAndEncapsulate)
{
    // Points on the surface count as inside.
    EXPECT_TRUE(kUnitCube.IsInside(Vector3f(1, -1, 1)));
    EXPECT_FALSE(kUnitCube.IsInside(Vector3f(1.0001f, 0, 0)));
    MinMaxAABB mm(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    EXPECT_TRUE(mm.IsInside(Vector3f(-1, 1, 0)));
    EXPECT_FALSE(mm.IsInside(Vector3f(0, 0, -1.5f)));

    AABB box = kUnitCube;
    // x grows to -1..3, giving centre 1 and extent 2; z grows to -2..1, giving centre -0.5 and
    // extent 1.5. y already holds the point and stays.
    box.Encapsulate(Vector3f(3, 0, -2));
    EXPECT_EQ(Vector3f(1, 0, -0.5f), box.m_Center);
    EXPECT_EQ(Vector3f(2, 1, 1.5f), box.m_Extent);
    EXPECT_EQ(AABB(Vector3f::zero, Vector3f::zero), AABB::zero);
}

TEST(AABB, AddIgnoresInvalidBoxes)
{
    MinMaxAABB empty;
    MinMaxAABB b(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    // Its finite maximum must not leak into a sum: merging by plain minimum and maximum would give
    // (9, 9, 9) instead of (4, 5, 6).
    MinMaxAABB minOnlyInvalid(Vector3f::infinityVec, Vector3f(9, 9, 9));
    EXPECT_FALSE(empty.IsValid());
    EXPECT_FALSE(minOnlyInvalid.IsValid());
    EXPECT_FALSE(AddAABB(empty, empty).IsValid());

    struct Case
    {
        MinMaxAABB a, b;
        Vector3f min, max;
    } cases[] = {
        {empty, b, b.m_Min, b.m_Max},
        {b, empty, b.m_Min, b.m_Max},
        {minOnlyInvalid, b, b.m_Min, b.m_Max},
        {b, MinMaxAABB(Vector3f(-1, 3, 3), Vector3f(0, 7, 4)), Vector3f(-1, 2, 3), Vector3f(4, 7, 6)},
    };
    for (const Case& c : cases)
    {
        MinMaxAABB sum = AddAABB(c.a, c.b);
        EXPECT_EQ(c.min, sum.m_Min);
        EXPECT_EQ(c.max, sum.m_Max);
    }
}

TEST(AABB, TransformUnitCubeTurnedAboutY)
{
    Quaternionf q = AxisAngleToQuaternionSafe(Vector3f::yAxis, kPI / 4.0f);
    AABB out;
    TransformAABB(kUnitCube, Vector3f(5, 0, 0), q, out);
    // Turned by 45 degrees, the x and z extents become cos + sin = 1.4142135, while y lies along
    // the axis and keeps 1.
    ExpectNear(Vector3f(1.4142135f, 1, 1.4142135f), out.m_Extent, 1e-6f);
    ExpectNear(Vector3f(5, 0, 0), out.m_Center, 1e-6f);

    Matrix4x4f m;
    m.SetTRS(Vector3f(5, 0, 0), q, Vector3f(1, 1, 1));
    AABB viaMatrix, slow;
    TransformAABB(kUnitCube, m, viaMatrix);
    TransformAABBSlow(kUnitCube, m, slow);
    ExpectNear(out.m_Extent, viaMatrix.m_Extent, 1e-6f);
    ExpectNear(viaMatrix.m_Center, slow.m_Center, 1e-5f);
    ExpectNear(viaMatrix.m_Extent, slow.m_Extent, 1e-5f);

    AABB back;
    InverseTransformAABB(out, Vector3f(5, 0, 0), q, back);
    ExpectNear(Vector3f::zero, back.m_Center, 1e-6f);
    // Undoing the turn restores the centre but not the size: 1.4142135 times 1.4142135 gives 2.
    ExpectNear(Vector3f(2, 1, 2), back.m_Extent, 1e-5f); // the box of the box grows again
}

TEST(AABB, TransformWithScaleAndShearMatchesTheCorners)
{
    Matrix4x4f m;
    // The negative y scale mirrors the box; extents must still come out positive, as they do from
    // the corners.
    m.SetTRS(Vector3f(1, -2, 3), AxisAngleToQuaternionSafe(Vector3f(1, 2, 3), 0.7f), Vector3f(2, -0.5f, 3));
    m.Get(0, 1) += 0.4f; // shear
    AABB box(Vector3f(0.5f, 1, -1), Vector3f(1, 2, 0.25f));
    AABB fast, slow;
    TransformAABB(box, m, fast);
    TransformAABBSlow(box, m, slow);
    ExpectNear(slow.m_Center, fast.m_Center, 1e-5f);
    ExpectNear(slow.m_Extent, fast.m_Extent, 1e-5f);
    // The tolerance is zero: RotateExtents has to give the very same extents as the matrix
    // transform.
    ExpectNear(fast.m_Extent, RotateExtents(box.m_Extent, m), 0.0f);
}

// The first box must lie within the second, and shared faces are allowed: inner covers x from 0 to
// 1. Moved to 0.6 it reaches 1.1 and no longer fits.
TEST(AABB, Containment)
{
    AABB inner(Vector3f(0.5f, 0, 0), Vector3f(0.5f, 1, 1));
    EXPECT_TRUE(IsContainedInAABB(kUnitCube, kUnitCube));
    EXPECT_TRUE(IsContainedInAABB(inner, kUnitCube));
    EXPECT_FALSE(IsContainedInAABB(kUnitCube, inner));
    EXPECT_FALSE(IsContainedInAABB(AABB(Vector3f(0.6f, 0, 0), Vector3f(0.5f, 1, 1)), kUnitCube));
}
