#include "Runtime/NavMesh/NavMeshTileCarving.h"

#include "Runtime/NavMesh/HullAvoidance.h"
#include "Runtime/NavMesh/NavMeshCarveData.h"
#include "Runtime/NavMesh/NavMeshObstacle.h"

#include <gtest/gtest.h>

#include <math.h>

namespace
{
NavMeshCarveData Shape(int shape, Vector3f position, Vector3f extents, Vector3f x = Vector3f(1, 0, 0),
                       Vector3f y = Vector3f(0, 1, 0), Vector3f z = Vector3f(0, 0, 1))
{
    NavMeshCarveData d;
    d.shape = shape;
    d.position = position;
    d.extents = extents;
    d.xAxis = x;
    d.yAxis = y;
    d.zAxis = z;
    float w[3];
    if (shape == kObstacleShapeBox)
        CalcBoxWorldExtents(w, extents.GetPtr(), x.GetPtr(), y.GetPtr(), z.GetPtr());
    else
        CalcCapsuleWorldExtents(w, extents.GetPtr(), x.GetPtr(), y.GetPtr(), z.GetPtr());
    d.bounds = MinMaxAABB(position - Vector3f(w), position + Vector3f(w));
    return d;
}

size_t VerticalPlanes(const dynamic_array<Plane>& hull)
{
    size_t n = 0;
    for (const Plane& p : hull)
        n += p.normal.y == 0.0f;
    return n;
}
} // namespace

TEST(CarveHullTests, UprightCapsuleIsAnOctagonalPrism)
{
    const Vector3f c(3, 1, 2);
    const NavMeshCarveData capsule = Shape(kObstacleShapeCapsule, Vector3f(3, 2, 2), Vector3f(0.5f, 1.5f, 0.5f));
    dynamic_array<Plane> hull;
    ASSERT_TRUE(CalculateCapsuleHull(hull, capsule, c, 2.0f, 0.0f));
    ASSERT_EQ(10u, hull.size());
    EXPECT_EQ(8u, VerticalPlanes(hull));
    // Plane 9 caps the top (normal up), plane 8 the bottom, lowered by the agent height.
    const float top = 1.0f + 1.5411961f, bottom = 1.0f - 1.5411961f - 2.0f;
    EXPECT_NEAR(1.0f, hull[9].normal.y, 1e-6f);
    EXPECT_NEAR(top, -hull[9].distance, 1e-5f);
    EXPECT_NEAR(-1.0f, hull[8].normal.y, 1e-6f);
    EXPECT_NEAR(bottom, hull[8].distance, 1e-5f);
    // Every vertical plane lies at the octagon's inradius, the capsule radius, from the axis.
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(-0.5f, hull[i].GetDistanceToPoint(Vector3f(0, 0, 0)), 1e-5f) << i;
}

TEST(CarveHullTests, TiltedBoxesGainHorizontalCapsAndCubesNever)
{
    const float s = sqrtf(0.5f);
    // About z by 45 degrees.
    const Vector3f x(s, s, 0), y(-s, s, 0), z(0, 0, 1);
    const Vector3f origin(0, 0, 0);
    dynamic_array<Plane> hull;
    ASSERT_TRUE(CalculateBoxHull(hull, Shape(kObstacleShapeBox, origin, Vector3f(2, 0.1f, 0.1f), x, y, z), origin, 2, 0.5f));
    const size_t k = VerticalPlanes(hull);
    ASSERT_EQ(k + 4, hull.size());
    EXPECT_NEAR(0.74f, hull[k + 1].normal.y, 0.01f);
    EXPECT_NEAR(-0.67f, hull[k + 1].normal.x, 0.01f);
    EXPECT_EQ(-1.0f, hull[k + 2].normal.y);
    EXPECT_EQ(1.0f, hull[k + 3].normal.y);

    ASSERT_TRUE(CalculateBoxHull(hull, Shape(kObstacleShapeBox, origin, Vector3f(1, 1, 1), x, y, z), origin, 2, 0.5f));
    EXPECT_EQ(VerticalPlanes(hull) + 2, hull.size());

    // A footprint collapsed to a segment makes no hull and leaves the old one.
    const size_t before = hull.size();
    EXPECT_FALSE(CalculateBoxHull(hull, Shape(kObstacleShapeBox, origin, Vector3f(1, 1, 0)), origin, 2, 0.0f));
    EXPECT_EQ(before, hull.size());
}

TEST(CarveHullTests, OutlineToolsSimplifyOffsetSplitAndWeld)
{
    dynamic_array<Vector2f> line;
    line.push_back(Vector2f(0, 0));
    line.push_back(Vector2f(0.5f, 0.005f));
    line.push_back(Vector2f(1, 0));
    line.push_back(Vector2f(1, 1));
    line.push_back(Vector2f(0.5f, 1.02f));
    line.push_back(Vector2f(0, 1));
    SimplifyPolyline(line, 0.01f);
    EXPECT_EQ(5u, line.size());

    // Clockwise with x right and z up.
    dynamic_array<Vector2f> square, grown;
    square.push_back(Vector2f(0, 0));
    square.push_back(Vector2f(0, 1));
    square.push_back(Vector2f(1, 1));
    square.push_back(Vector2f(1, 0));
    OffsetPolygon(grown, square, 0.1f);
    ASSERT_EQ(4u, grown.size());
    const float ex[4][2] = {{-0.1f, -0.1f}, {-0.1f, 1.1f}, {1.1f, 1.1f}, {1.1f, -0.1f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(ex[i][0], grown[i].x, 1e-6f);
        EXPECT_NEAR(ex[i][1], grown[i].y, 1e-6f);
    }
    const float t = tanf(5.0f * 3.14159265f / 180.0f);
    dynamic_array<Vector2f> spike;
    spike.push_back(Vector2f(0, 0));
    spike.push_back(Vector2f(-t, 1));
    spike.push_back(Vector2f(t, 1));
    OffsetPolygon(grown, spike, 0.1f);
    EXPECT_EQ(6u, grown.size());

    dynamic_array<Vector3f> tri, out;
    tri.push_back(Vector3f(1, 0, 0));
    tri.push_back(Vector3f(0, 0, 1));
    tri.push_back(Vector3f(0, 0, -1));
    EXPECT_EQ(-1, SplitPolyByPlane(out, tri, Plane(1, 0, 0, -1)));
    EXPECT_EQ(0, SplitPolyByPlane(out, tri, Plane(-1, 0, 0, 1)));
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(1.0f, out[0].x);

    dynamic_array<Vector3f> welded;
    VertexWelder<64> welder(welded, 0.01f);
    EXPECT_EQ(0, welder.add(Vector3f(0, 0, 0)));
    EXPECT_EQ(0, welder.add(Vector3f(0.009f, 0, 0)));
    EXPECT_EQ(1, welder.add(Vector3f(0.011f, 0, 0)));
    // Across a cell boundary (cells of 0.1) the neighbour cell is searched too.
    const int across = welder.add(Vector3f(0.105f, 0, 0));
    EXPECT_EQ(across, welder.add(Vector3f(0.097f, 0, 0)));
}

TEST(CarveHullTests, WireMeshOutlinesEveryFace)
{
    const NavMeshCarveData box = Shape(kObstacleShapeBox, Vector3f(5, 1, 5), Vector3f(1, 1, 1));
    dynamic_array<Vector3f> lines;
    CalculateHullWireMesh(lines, box, 2, 0);
    // Six faces of four edges, two points each.
    EXPECT_EQ(48u, lines.size());
    for (const Vector3f& p : lines)
    {
        EXPECT_NEAR(5.0f, p.x, 1.0f + 1e-4f);
        EXPECT_GE(p.y, -2.0f - 1e-4f);
        EXPECT_LE(p.y, 2.0f + 1e-4f);
    }
    NavMeshCarveData other = box;
    other.shape = 7;
    lines.clear();
    CalculateHullWireMesh(lines, other, 2, 0);
    EXPECT_TRUE(lines.empty());
}
