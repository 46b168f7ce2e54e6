#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Tests/Runtime/Geometry/GeometryTestUtility.h"

#include <gtest/gtest.h>

namespace
{
// World-space corners of an orthographic camera's box [l, r] x [b, t] x [-far, -near].
void OrthoCorners(float l, float r, float b, float t, float n, float f, Vector3f out[8])
{
    Matrix4x4f projection, inverse;
    projection.SetOrtho(l, r, b, t, n, f);
    ASSERT_TRUE(Matrix4x4f::Invert_Full(projection, inverse));
    GetFrustumPoints(inverse, out);
}
} // namespace

TEST(BoundingUtils, FrustumPoints)
{
    Vector3f p[8];
    OrthoCorners(-1, 3, -2, 2, 1, 5, p);
    const Vector3f expected[8] = {
        Vector3f(-1, -2, -1), Vector3f(3, -2, -1), Vector3f(3, 2, -1), Vector3f(-1, 2, -1),
        Vector3f(-1, -2, -5), Vector3f(3, -2, -5), Vector3f(3, 2, -5), Vector3f(-1, 2, -5),
    };
    for (int i = 0; i < 8; ++i)
        ExpectNear(expected[i], p[i], 1e-5f);

    // A w row that vanishes at corner 0 (-1, -1, -1): w = x + 1 there.
    Matrix4x4f m = Matrix4x4f::identity;
    m.SetRow(3, Vector4f(1, 0, 0, 1));
    GetFrustumPoints(m, p);
    EXPECT_EQ(Vector3f::zero, p[0]);
    ExpectNear(Vector3f(0.5f, -0.5f, -0.5f), p[1], 1e-6f);

    Vector3f same[8], slice[8];
    OrthoCorners(-1, 3, -2, 2, 1, 5, p);
    GetFrustumPortion(p, 0.0f, 1.0f, same);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p[i], same[i]);
    GetFrustumPortion(p, 0.25f, 0.5f, slice);
    ExpectNear(Vector3f(-1, -2, -2), slice[0], 1e-5f);
    ExpectNear(Vector3f(3, 2, -3), slice[6], 1e-5f);
}

TEST(BoundingUtils, ClipPolysByPlane)
{
    Plane keepAboveY0(Vector3f(0, 1, 0), 0.0f);
    Vector3f out[8], cuts[8];
    UInt8 outCount = 99, cutCount = 0;

    const Vector3f below[3] = {Vector3f(0, -1, 0), Vector3f(1, -1, 0), Vector3f(0, -2, 0)};
    EXPECT_FALSE(ClipPolysByPlane(3, below, keepAboveY0, &outCount, out, &cutCount, cuts));
    EXPECT_EQ(0, outCount);
    EXPECT_EQ(0, cutCount);

    const Vector3f quad[4] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
    ASSERT_TRUE(ClipPolysByPlane(4, quad, keepAboveY0, &outCount, out, &cutCount, cuts));
    ASSERT_EQ(4, outCount);
    ASSERT_EQ(2, cutCount);
    EXPECT_EQ(Vector3f(1, 0, 0), out[0]);
    EXPECT_EQ(Vector3f(1, 1, 0), out[1]);
    EXPECT_EQ(Vector3f(-1, 1, 0), out[2]);
    EXPECT_EQ(Vector3f(-1, 0, 0), out[3]);
    EXPECT_EQ(Vector3f(1, 0, 0), cuts[0]);
    EXPECT_EQ(Vector3f(-1, 0, 0), cuts[1]);

    // Too few vertices; the cut count is shared across calls.
    EXPECT_FALSE(ClipPolysByPlane(2, quad, keepAboveY0, &outCount, out, &cutCount, cuts));
    EXPECT_EQ(0, outCount);
    EXPECT_EQ(2, cutCount);
}

TEST(BoundingUtils, CalcHullBounds)
{
    // Two quads, one half behind the plane z >= -2; the projection halves x and y.
    const Vector3f points[8] = {
        Vector3f(-1, -1, -1), Vector3f(1, -1, -1), Vector3f(1, 1, -1), Vector3f(-1, 1, -1),
        Vector3f(-8, 0, 0),   Vector3f(8, 0, 0),   Vector3f(8, 1, -4), Vector3f(-8, 1, -4),
    };
    const UInt8 counts[2] = {4, 4};
    Matrix4x4f halve;
    halve.SetScale(Vector3f(0.5f, 0.5f, 1));
    MinMaxAABB bounds;
    CalcHullBounds(points, counts, 2, Plane(Vector3f(0, 0, 1), 2.0f), halve, bounds);
    EXPECT_EQ(Vector3f(-1, -0.5f, -2), bounds.m_Min); // x limited to -1; z not limited
    EXPECT_EQ(Vector3f(1, 0.5f, 0), bounds.m_Max);
}

TEST(BoundingUtils, FocusedLightHull)
{
    Vector3f frustum[8];
    OrthoCorners(-1, 1, -1, 1, 1, 3, frustum); // box [-1, 1] x [-1, 1] x [-3, -1]
    const Vector3f down(0, -1, 0);

    std::vector<Vector3f> out(1, Vector3f(7, 7, 7));
    CalculateFocusedLightHull(frustum, down, MinMaxAABB(Vector3f(10, 10, 10), Vector3f(20, 20, 20)), out);
    EXPECT_EQ(1u, out.size());

    // Wholly inside: nothing is cut; each face vertex is followed by its exit point towards the light.
    out.clear();
    MinMaxAABB scene(Vector3f(-5, -5, -5), Vector3f(5, 5, 5));
    CalculateFocusedLightHull(frustum, down, scene, out);
    ASSERT_EQ(48u, out.size());
    for (size_t i = 0; i < out.size(); i += 2)
    {
        EXPECT_TRUE(MinMaxAABB(Vector3f(-1, -1, -3), Vector3f(1, 1, -1)).IsInside(out[i]));
        ExpectNear(Vector3f(out[i].x, 5, out[i].z), out[i + 1], 1e-5f);
    }

    // The scene cuts the frustum at z = -2: every kept point lies in both.
    out.clear();
    MinMaxAABB half(Vector3f(-5, -5, -2), Vector3f(5, 5, 5));
    CalculateFocusedLightHull(frustum, down, half, out);
    ASSERT_FALSE(out.empty());
    bool sawCut = false;
    for (const Vector3f& p : out)
    {
        EXPECT_GE(p.z, -2.0f - 1e-5f);
        EXPECT_LE(p.z, -1.0f + 1e-5f);
        sawCut = sawCut || Abs(p.z + 2.0f) < 1e-5f;
    }
    EXPECT_TRUE(sawCut);
}

TEST(BoundingUtils, BoundingSpheres)
{
    // Four points of the sphere around (1, 2, 3) with radius 2, in general position.
    const Vector3f onSphere[4] = {Vector3f(3, 2, 3), Vector3f(1, 4, 3), Vector3f(1, 2, 1),
                                  Vector3f(-1, 2, 3)};
    Vector3f center;
    float radius;
    CalculateSphereFrom4Points(onSphere, center, radius);
    ExpectNear(Vector3f(1, 2, 3), center, 1e-5f);
    EXPECT_NEAR(2.0f, radius, 1e-5f);

    // The corners of a cube: both two-point candidates fail; the sphere through corners 0, 3, 5
    // and 7 is the cube's own.
    Vector3f cube[8];
    OrthoCorners(-1, 1, -1, 1, -1, 1, cube);
    CalculateBoundingSphereFromFrustumPoints(cube, center, radius);
    ExpectNear(Vector3f::zero, center, 1e-6f);
    EXPECT_NEAR(std::sqrt(3.0f), radius, 1e-6f);

    // A wide far plane: the sphere on the far diagonal (corners 5 and 7) holds the near corners.
    Vector3f wide[8] = {
        Vector3f(-0.1f, -0.1f, 0), Vector3f(0.1f, -0.1f, 0), Vector3f(0.1f, 0.1f, 0),
        Vector3f(-0.1f, 0.1f, 0),  Vector3f(-10, -10, 1),    Vector3f(10, -10, 1),
        Vector3f(10, 10, 1),       Vector3f(-10, 10, 1),
    };
    CalculateBoundingSphereFromFrustumPoints(wide, center, radius);
    EXPECT_EQ(Vector3f(0, 0, 1), center);
    EXPECT_FLOAT_EQ(std::sqrt(200.0f), radius);

    // Every corner of a perspective frustum lies inside the result.
    Matrix4x4f projection, inverse;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 50.0f);
    ASSERT_TRUE(Matrix4x4f::Invert_Full(projection, inverse));
    Vector3f frustum[8];
    GetFrustumPoints(inverse, frustum);
    CalculateBoundingSphereFromFrustumPoints(frustum, center, radius);
    for (int i = 0; i < 8; ++i)
        EXPECT_LE(Magnitude(frustum[i] - center), radius * 1.0001f) << i;
}

TEST(BoundingUtils, SpotLightBounds)
{
    SpotLightBounds bounds;
    CalculateSpotLightBounds(10.0f, 1.0f, Matrix4x4f::identity, bounds);
    const Vector3f expected[5] = {Vector3f(0, 0, 0), Vector3f(-10, -10, 10), Vector3f(10, -10, 10),
                                  Vector3f(10, 10, 10), Vector3f(-10, 10, 10)};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(expected[i], bounds.points[i]);

    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(1, 2, 3));
    CalculateSpotLightBounds(4.0f, 2.0f, moved, bounds);
    EXPECT_EQ(Vector3f(1, 2, 3), bounds.points[0]);
    EXPECT_EQ(Vector3f(3, 4, 7), bounds.points[3]);
}
