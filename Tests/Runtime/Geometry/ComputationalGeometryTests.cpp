/*
 * Checks the area and clipping helpers against values that can be worked out by hand. The area
 * tests start with plain triangles and boxes, then go through the screen-size estimates, where the
 * variants taking a field of view are held to the ones taking ready-made factors. The clipping
 * test feeds one polygon after another to a single plane and looks at the returned count, the
 * output vertices and the class given to each input vertex. The classes and out buffers are reused
 * from call to call, so only the entries covered by the latest count mean anything.
 */
#include "Runtime/Geometry/ComputationalGeometry.h"

#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Corners of the box [min, max] in index order (bit 0 +x, bit 1 +y, bit 2 +z).
void BoxCorners(const Vector3f& min, const Vector3f& max, Vector3f* out)
{
    // Index 5 is binary 101, so it gives (max.x, min.y, max.z). The caller's array must hold eight
    // elements.
    for (int i = 0; i < 8; ++i)
        out[i] = Vector3f(i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z);
}
} // namespace

TEST(ComputationalGeometry, TriangleAreas)
{
    // Counter-clockwise order in a y-up plane gives a negative area; swapping the last two points
    // flips the sign.
    EXPECT_EQ(-0.5f, SignedTriangleArea2D(Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)));
    EXPECT_EQ(0.5f, SignedTriangleArea2D(Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 0)));
    // The z values differ on purpose: the overload for 3D points must use x and y only, giving 2 *
    // 2 / 2 = 2, negative for this winding.
    const Vector3f p[3] = {Vector3f(0, 0, 5), Vector3f(2, 0, -1), Vector3f(0, 2, 3)};
    EXPECT_EQ(-2.0f, SignedTriangleArea2D(p));
    EXPECT_EQ(0.5f, TriangleArea3D(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)));
    EXPECT_EQ(0.0f, TriangleArea3D(Vector3f(0, 0, 0), Vector3f(1, 1, 1), Vector3f(2, 2, 2)));
    EXPECT_FLOAT_EQ(1.5f, TriangleArea3D(Vector3f(0, 0, 0), Vector3f(0, 3, 0), Vector3f(0, 0, 1)));
}

TEST(ComputationalGeometry, ProjectedBoxArea)
{
    Vector3f corners[8];
    BoxCorners(Vector3f(0, 0, 0), Vector3f(1, 1, 1), corners);
    EXPECT_EQ(2.0f, CalculateProjectedBoxArea2D(corners));
    BoxCorners(Vector3f(-1, 0, 2), Vector3f(2, 0.5f, 7), corners);
    // The result is twice the xy rectangle: 3 * 0.5 = 1.5 for the front face and the same for the
    // back, while the z extent of 5 adds nothing.
    EXPECT_EQ(3.0f, CalculateProjectedBoxArea2D(corners));
}

TEST(ComputationalGeometry, RadialFrustumAreas)
{
    const float fov = 60.0f, nearPlane = 0.3f, farPlane = 1000.0f, screen = 768.0f;
    // The half angle stays in double until c is cast, because the results below are compared with
    // EXPECT_EQ and a different rounding of a, b or c could break them. Here half is pi / 6 and c
    // is about 1.732 * 384 = 665.
    double half = fov * 0.5 / 360.0 * 2.0 * M_PI;
    float a = (nearPlane + farPlane) / (farPlane - nearPlane);
    float b = 2.0f * nearPlane * farPlane / (farPlane - nearPlane);
    float c = (float)(std::cos(half) / std::sin(half)) * screen * 0.5f;

    Vector3f tri[3] = {Vector3f(0, 0, 10), Vector3f(1, 0, 10), Vector3f(0, 1, 10)};
    float area = CalculateTriangleAreaRadialFrustum(tri, fov, nearPlane, farPlane, screen);
    EXPECT_EQ(CalculateTriangleAreaRadialFrustum2(tri, a, b, c), area);
    // tri[0] lies on the view axis, so scaling leaves its x and y at 0, and the other two form a
    // right angle with legs s1. The distance is sqrt(101), about 10.05, so s1 is about 62.4 and
    // the area about 1948.
    float s1 = c / (Magnitude(tri[1]) * a + b); // both moved points lie at the same distance
    EXPECT_NEAR(0.5f * s1 * s1, area, 1e-3f * area);
    EXPECT_EQ(10.0f, tri[1].z); // the inputs are left alone

    Vector3f box[8];
    BoxCorners(Vector3f(-1, -1, 9), Vector3f(1, 1, 11), box);
    float boxArea = CalculateBoxAreaRadialFrustum(box, fov, nearPlane, farPlane, screen);
    EXPECT_EQ(CalculateBoxAreaRadialFrustum2(box, a, b, c), boxArea);
    EXPECT_GT(boxArea, 0.0f);
    EXPECT_EQ(-1.0f, box[0].x);
}

TEST(ComputationalGeometry, RotationlessAreaFacesTheViewer)
{
    Vector3f tri[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    Vector3f centre = (tri[0] + tri[1] + tri[2]) / 3.0f;
    // The sine of half the 60 degree angle is 0.5, so the expected value below is 0.5 * 0.25 * 2 *
    // 3 / 4 = 0.1875.
    float s = sinf(60.0f * 0.5f / 360.0f * 2.0f * (float)M_PI);
    float facing = CalculateTriangleAreaRotationless(tri, 60.0f, 2.0f, 3.0f, centre + Vector3f(0, 0, 4));
    EXPECT_NEAR(0.5f * s * s * 2.0f * 3.0f / 4.0f, facing, 1e-6f);
    // Seen from within its own plane the triangle is edge-on, so only rounding error may remain.
    EXPECT_NEAR(0.0f, CalculateTriangleAreaRotationless(tri, 60.0f, 2.0f, 3.0f, centre + Vector3f(4, 0, 0)),
                1e-7f);

    Vector3f flat[3] = {Vector3f(0, 0, 0), Vector3f(1, 1, 1), Vector3f(2, 2, 2)};
    // Collinear points have no normal, and a viewer at the centroid has no view direction; both
    // must give exactly 0 and not NaN.
    EXPECT_EQ(0.0f, CalculateTriangleAreaRotationless(flat, 60.0f, 1.0f, 1.0f, Vector3f(0, 0, 5)));
    EXPECT_EQ(0.0f, CalculateTriangleAreaRotationless(tri, 60.0f, 1.0f, 1.0f, centre));
}

TEST(ComputationalGeometry, ClipPolygonAgainstPlane)
{
    const Plane plane(Vector3f(0, 0, 1), 0.0f); // keeps z >= 0
    signed char classes[8];
    Vector3f out[8];

    EXPECT_EQ(0, ClipPolygonAgainstPlane(0, nullptr, plane, classes, out));

    // All within the band: copied unchanged.
    const Vector3f onPlane[3] = {Vector3f(0, 0, 0.0005f), Vector3f(1, 0, -0.0009f), Vector3f(0, 1, 0)};
    ASSERT_EQ(3, ClipPolygonAgainstPlane(3, onPlane, plane, classes, out));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(onPlane[i], out[i]);
        EXPECT_EQ(0, classes[i]);
    }

    // Entirely behind (or touching): nothing.
    const Vector3f behind[3] = {Vector3f(0, 0, -1), Vector3f(1, 0, 0), Vector3f(0, 1, -2)};
    // The vertex on the plane is not enough to keep the polygon: without a vertex in front the
    // result is empty, unlike the case where all of them are on the plane.
    EXPECT_EQ(0, ClipPolygonAgainstPlane(3, behind, plane, classes, out));

    // A square half behind: the two front vertices and two crossings on the plane.
    const Vector3f square[4] = {Vector3f(0, 0, -1), Vector3f(1, 0, -1), Vector3f(1, 0, 1), Vector3f(0, 0, 1)};
    ASSERT_EQ(4, ClipPolygonAgainstPlane(4, square, plane, classes, out));
    // Output starts with the crossing on the closing edge from vertex 3 to vertex 0, then the one
    // between vertices 1 and 2, then the two kept vertices.
    const Vector3f expected[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 0, 1), Vector3f(0, 0, 1)};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(CompareApproximately(expected[i], out[i]))
            << i << ": " << out[i].x << " " << out[i].y << " " << out[i].z;
    EXPECT_EQ(-1, classes[0]);
    EXPECT_EQ(1, classes[2]);

    // An on-plane vertex next to a back vertex adds no crossing point.
    const Vector3f touching[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, -1), Vector3f(0, 1, 1)};
    ASSERT_EQ(3, ClipPolygonAgainstPlane(3, touching, plane, classes, out));
    EXPECT_EQ(touching[0], out[0]);
    // The edge from (1, 0, -1) to (0, 1, 1) meets z = 0 halfway, at (0.5, 0.5, 0).
    EXPECT_TRUE(CompareApproximately(Vector3f(0.5f, 0.5f, 0), out[1]));
    EXPECT_EQ(touching[2], out[2]);
}
