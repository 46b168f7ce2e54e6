/*
 * Checks with worked numbers how boxes and capsules are cut to a horizontal band of heights, and
 * how deep a circle or upright cylinder reaches into what is left. An oriented box first becomes
 * eight corners, the corners become a footprint in x and z, and that footprint is compared with a
 * hull worked out by hand. Hulls run clockwise with x to the right and z up, starting at the point
 * with the smallest x, then the smallest z, so the comparisons depend on order as well as
 * position. The tests share only the constant axes and the small helpers, so they can run in any
 * order.
 */
#include "Runtime/NavMesh/HullAvoidance.h"

#include "External/Recast/Detour/Source/DetourCommon.h"

#include <gtest/gtest.h>

#include <math.h>

namespace
{
// The axes are handed over one by one, so passing them in another order turns a shape: kY, kX, kZ
// lays a capsule along x.
const float kX[3] = {1, 0, 0}, kY[3] = {0, 1, 0}, kZ[3] = {0, 0, 1};

struct UnitBox
{
    // The extents are half sizes: 1 on each axis gives corners at -1 and 1, a box two units wide
    // centred on the origin.
    UnitBox()
    {
        const float c[3] = {0, 0, 0}, e[3] = {1, 1, 1};
        CalculateOrientedBoxCorners(corners, c, e, kX, kY, kZ);
    }
    // Eight corners of three floats each, in the order that the edge table's indices refer to.
    float corners[24];
};

// Flattens the hull for comparison: the y of each returned Vector2f holds the world z.
std::vector<Vector2f> Hull(const float* corners, float yMin, float yMax)
{
    // Room for twelve points of three floats; the returned count says how many were written.
    float pts[12 * 3];
    const int n = CalculateClippedBoxConvexHull(pts, corners, yMin, yMax);
    std::vector<Vector2f> out;
    for (int i = 0; i < n; ++i)
    {
        // The footprint is flat: its points lie at the bottom of the band, whatever height they
        // were cut at.
        EXPECT_EQ(yMin, pts[i * 3 + 1]);
        out.push_back(Vector2f(pts[i * 3], pts[i * 3 + 2]));
    }
    return out;
}

void ExpectPoints(const std::vector<Vector2f>& expected, const std::vector<Vector2f>& got, const char* what)
{
    // A fatal assertion needs a function returning void, and it ends only this helper, not the
    // calling test. It must come before the loop, which indexes expected by the size of got.
    ASSERT_EQ(expected.size(), got.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
    {
        EXPECT_NEAR(expected[i].x, got[i].x, 1e-5f) << what << " " << i;
        EXPECT_NEAR(expected[i].y, got[i].y, 1e-5f) << what << " " << i;
    }
}

TEST(HullAvoidanceTests, BoxFootprintsInABand)
{
    const int* e = GetBoxEdgeVertices();
    // Pairs of corner indices: a ring 0, 1, 3, 2, the same ring for 4 to 7, then the four edges
    // joining them. The two ends of an edge differ in a single bit of their index, such as 1 and
    // 3.
    const int edges[24] = {0, 1, 1, 3, 3, 2, 2, 0, 4, 5, 5, 7, 7, 6, 6, 4, 0, 4, 1, 5, 2, 6, 3, 7};
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(edges[i], e[i]);

    UnitBox box;
    // The sides are vertical, so every band that cuts through the box must give this same square.
    const std::vector<Vector2f> square = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    ExpectPoints(square, Hull(box.corners, -2, 2), "all corners inside");
    ExpectPoints(square, Hull(box.corners, 0, 2), "upper corners and crossings");
    ExpectPoints(square, Hull(box.corners, -0.5f, 0.5f), "crossings only");
    ExpectPoints({}, Hull(box.corners, 1, 3), "band at the top face: strict tests");
    ExpectPoints({}, Hull(box.corners, 2, 3), "band above");

    // Corner counts of the footprint: strict inside, plus crossings of each bound.
    dynamic_array<Vector3f> corners(kMemTempAlloc);
    for (int i = 0; i < 8; ++i)
        corners.push_back(Vector3f(box.corners[i * 3], box.corners[i * 3 + 1], box.corners[i * 3 + 2]));
    dynamic_array<Vector2f> points(kMemTempAlloc);
    // Bottom, top and expected count. Band 0 to 2 holds the four corners at y 1 and cuts the four
    // upright edges at y 0, making 8. Band -1 to 1 gives 0, because corners lying on a bound are
    // not inside and no edge passes through it.
    const float bands[][3] = {{-2, 2, 8}, {0, 2, 8}, {-0.5f, 0.5f, 8}, {-1, 1, 0}, {2, 3, 0}};
    for (const auto& b : bands)
    {
        CalculatePointsFromClippedBox(points, corners, b[0], b[1]);
        EXPECT_EQ((size_t)b[2], points.size()) << b[0] << ".." << b[1];
    }
    // Seven corners are no box: the band that took all eight corners before now gives no points at
    // all, rather than seven.
    corners.pop_back();
    CalculatePointsFromClippedBox(points, corners, -2, 2);
    EXPECT_EQ(0u, points.size());

    // A box turned 45 degrees about y: a diamond, clockwise from its smallest point.
    const float s = sqrtf(0.5f);
    // Both axes keep unit length, since s * s + s * s is 1, and are at right angles. A corner's x
    // is then s + s = 1.414, 0 or -1.414, which makes the diamond.
    const float rx[3] = {s, 0, -s}, rz[3] = {s, 0, s};
    const float c[3] = {0, 0, 0}, ext[3] = {1, 1, 1};
    float turned[24];
    CalculateOrientedBoxCorners(turned, c, ext, rx, kY, rz);
    const float r2 = sqrtf(2.0f);
    ExpectPoints({{-r2, 0}, {0, r2}, {r2, 0}, {0, -r2}}, Hull(turned, -2, 2), "diamond");
    float world[3];
    // The half size along a world axis adds up the absolute share of each box axis: s + 0 + s =
    // 1.414 for x and z, and 1 for y.
    CalcBoxWorldExtents(world, ext, rx, kY, rz);
    EXPECT_NEAR(r2, world[0], 1e-5f);
    EXPECT_NEAR(1, world[1], 1e-5f);
    EXPECT_NEAR(r2, world[2], 1e-5f);

    // Expanded: each edge pushed outward.
    float edgesOut[12 * 4], hullOut[12 * 2];
    // Two outputs: four floats per moved edge (x, z of both ends) and two per hull point. The left
    // edge x = -1 moves out by 0.5 to -1.5 while its z stays -1 to 1, so neighbouring edges no
    // longer meet.
    ASSERT_EQ(4, CalculateExpandedClippedBoxConvexHull(edgesOut, hullOut, box.corners, -2, 2, 0.5f));
    const float firstEdge[4] = {-1.5f, -1, -1.5f, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(firstEdge[i], edgesOut[i]);
    EXPECT_FLOAT_EQ(1.5f, edgesOut[4 + 1]); // the top edge moved up
    // The hull itself comes back unexpanded, so its first x is still -1.
    EXPECT_EQ(-1, hullOut[0]);
    EXPECT_EQ(0, CalculateExpandedClippedBoxConvexHull(edgesOut, hullOut, box.corners, 2, 3, 0.5f));
}

TEST(HullAvoidanceTests, ConvexHullDropsCollinearPoints)
{
    struct Case
    {
        std::vector<Vector2f> points;
        std::vector<Vector2f> hull;
    };
    // Fewer than two points give an empty hull, and points on one line leave just the two ends. In
    // the last case the repeated (0, 0), the midpoint (1, 0) and the inner (1, 0.5) are all
    // dropped.
    const Case cases[] = {
        {{}, {}},
        {{{1, 1}}, {}},
        {{{0, 0}, {2, 2}}, {{0, 0}, {2, 2}}},
        {{{2, 2}, {0, 0}, {1, 1}}, {{0, 0}, {2, 2}}},
        {{{0, 0}, {1, 0}, {2, 0}, {1, 1}, {1, 0.5f}, {0, 0}}, {{0, 0}, {1, 1}, {2, 0}}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<Vector2f> points(kMemTempAlloc), hull(kMemTempAlloc);
        for (const Vector2f& p : c.points)
            points.push_back(p);
        CalculateConvexHull(hull, points);
        ExpectPoints(c.hull, std::vector<Vector2f>(hull.begin(), hull.end()), "hull");
    }
}

TEST(HullAvoidanceTests, CircleAndCylinderDepths)
{
    dynamic_array<Vector2f> square(kMemTempAlloc);
    for (const Vector2f& p : {Vector2f(-1, -1), Vector2f(-1, 1), Vector2f(1, 1), Vector2f(1, -1)})
        square.push_back(p);
    struct Case
    {
        Vector2f centre;
        bool hit;
        float depth;
    };
    // Depth is how far the circle of radius 0.5 must move to get clear: 0.5 + 0.2 = 0.7 from
    // inside, 0.5 - 0.2 = 0.3 from outside.
    const Case cases[] = {
        {{0.8f, 0}, true, 0.7f},  // inside, 0.2 from the edge
        {{1.2f, 0}, true, 0.3f},  // outside by 0.2
        {{1.6f, 0}, false, 0},    // outside by 0.6
        {{1, 0}, true, 0.5f},     // on the edge counts as outside
        {{0, -0.9f}, true, 0.6f}, // inside near the bottom edge
    };
    for (const Case& c : cases)
    {
        // Starting from -1 shows that a miss writes 0 instead of leaving the value untouched.
        float depth = -1;
        EXPECT_EQ(c.hit, CircleHullOverlap(&depth, square, c.centre, 0.5f)) << c.centre.x << "," << c.centre.y;
        EXPECT_NEAR(c.depth, depth, 1e-5f) << c.centre.x << "," << c.centre.y;
    }
    dynamic_array<Vector2f> empty(kMemTempAlloc);
    float depth = -1;
    EXPECT_FALSE(CircleHullOverlap(&depth, empty, Vector2f(0, 0), 1));
    EXPECT_EQ(0, depth);

    UnitBox box;
    const float centre[3] = {1.2f, 0, 0};
    EXPECT_TRUE(AlignedCylinderOverlapsOrientedBox(&depth, box.corners, centre, 0.5f, 0, 2));
    EXPECT_NEAR(0.3f, depth, 1e-5f);
    // Only the band differs from the hit above: the box ends at y 1, below the band's bottom at 2.
    EXPECT_FALSE(AlignedCylinderOverlapsOrientedBox(&depth, box.corners, centre, 0.5f, 2, 4));
    EXPECT_EQ(0, depth);
}

TEST(HullAvoidanceTests, CapsulesFitClipAndOverlap)
{
    const float ext[3] = {0.5f, 1, 0.5f};
    float r = 0, h = 0;
    // The radius is the larger of the x and z extents, and the core's half height is what remains
    // of y: 1 - 0.5 = 0.5. With extents 2, 1, 0.5 the radius exceeds y, so the height stops at 0
    // and the capsule becomes a sphere.
    FitCapsuleToExtents(&r, &h, ext);
    EXPECT_EQ(0.5f, r);
    EXPECT_EQ(0.5f, h);
    const float flat[3] = {2, 1, 0.5f};
    FitCapsuleToExtents(&r, &h, flat);
    EXPECT_EQ(2, r);
    EXPECT_EQ(0, h);

    float world[3];
    // The core's half height 0.5 along its own axis plus the radius 0.5 gives 1; across the axis
    // only the radius counts.
    CalcCapsuleWorldExtents(world, ext, kX, kY, kZ);
    EXPECT_FLOAT_EQ(0.5f, world[0]);
    EXPECT_FLOAT_EQ(1, world[1]);
    EXPECT_FLOAT_EQ(0.5f, world[2]);
    CalcCapsuleWorldExtents(world, ext, kY, kX, kZ); // lying along x
    EXPECT_FLOAT_EQ(1, world[0]);
    EXPECT_FLOAT_EQ(0.5f, world[1]);
    EXPECT_FLOAT_EQ(0.5f, world[2]);

    const float origin[3] = {0, 0, 0};
    const float down[3] = {0, -1, 0};
    float seg[4], radius = 0;
    // Upright, core (0, -0.5 .. 0.5) reaching the band: a degenerate segment.
    ASSERT_EQ(2, CalculateClippedCapsule(seg, &radius, origin, ext, down, 0, 2));
    EXPECT_EQ(0, seg[0]);
    // The clipped core stands upright, so both ends fall on the same x and z.
    EXPECT_EQ(seg[0], seg[2]);
    EXPECT_EQ(seg[1], seg[3]);
    EXPECT_EQ(0.5f, radius);
    // Core 0.3 above the band: a circle of the cross-section's radius.
    ASSERT_EQ(1, CalculateClippedCapsule(seg, &radius, origin, ext, kY, -2, -0.8f));
    // The cut is 0.3 from the end of the core, so the sphere's circle there has radius 0.4.
    EXPECT_NEAR(sqrtf(0.25f - 0.09f), radius, 1e-5f);
    // Here and in the next call the band is 0.6 from the core's end, more than the radius 0.5, so
    // nothing remains.
    EXPECT_EQ(0, CalculateClippedCapsule(seg, &radius, origin, ext, kY, -3, -1.1f));
    EXPECT_EQ(0, CalculateClippedCapsule(seg, &radius, origin, ext, kY, 1.1f, 3));
    // Lying along x inside the band: the whole core.
    ASSERT_EQ(2, CalculateClippedCapsule(seg, &radius, origin, ext, kX, -1, 1));
    EXPECT_FLOAT_EQ(-0.5f, seg[0]);
    EXPECT_FLOAT_EQ(0.5f, seg[2]);
    EXPECT_EQ(0, seg[1]);

    float depth = -1;
    const float near[3] = {0.8f, 0, 0};
    EXPECT_TRUE(AlignedCylinderOverlapsOrientedCapsule(&depth, origin, ext, kY, near, 0.5f, 0, 2));
    // The two radii sum to 1 and the axes are 0.8 apart, leaving 0.2; the lying capsule below
    // gives 1 - 0.9 = 0.1 in the same way.
    EXPECT_NEAR(0.2f, depth, 1e-5f);
    const float side[3] = {0.2f, 0, 0.9f}; // beside the lying core
    EXPECT_TRUE(AlignedCylinderOverlapsOrientedCapsule(&depth, origin, ext, kX, side, 0.5f, -1, 1));
    EXPECT_NEAR(0.1f, depth, 1e-5f);
    const float far[3] = {1.2f, 0, 0};
    EXPECT_FALSE(AlignedCylinderOverlapsOrientedCapsule(&depth, origin, ext, kY, far, 0.5f, 0, 2));
    EXPECT_EQ(0, depth);
    // Near enough sideways, but the capsule reaches only up to y 1, so the band decides.
    EXPECT_FALSE(AlignedCylinderOverlapsOrientedCapsule(&depth, origin, ext, kY, near, 0.5f, 5, 6));
}
} // namespace
