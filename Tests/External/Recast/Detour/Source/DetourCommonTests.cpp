/*
 * Pins the results of the Detour geometry helpers on small shapes worked out by hand, then checks
 * that allocation passes through replaceable hooks. Polygons are flat arrays of x, y, z triples,
 * and the 2D tests work in the x-z plane. Output arguments are often preset to impossible values
 * so that a missing or an unwanted write shows up. The hook test changes process-wide state and
 * puts the defaults back before it ends.
 */
#include "External/Recast/Detour/Source/DetourAlloc.h"
#include "External/Recast/Detour/Source/DetourCommon.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
TEST(DetourCommonTests, DistancePointSegment2DIgnoresHeightAndClampsT)
{
    // In the last row p and q differ only in y, so the segment has no length in the plane and the
    // result is 3 * 3 + 4 * 4 = 25.
    struct Case
    {
        float pt[3], p[3], q[3]; // point, segment
        float distSqr, t;        // expected
    } cases[] = {
        {{0.5f, 9, 1}, {0, 0, 0}, {1, -3, 0}, 1.0f, 0.5f},  // over the middle, y never matters
        {{-2, 0, 0}, {0, 0, 0}, {1, 0, 0}, 4.0f, 0.0f},     // before the start: t clamps to 0
        {{3, 0, 0}, {0, 0, 0}, {1, 0, 0}, 4.0f, 1.0f},      // past the end: t clamps to 1
        {{3, 5, 4}, {0, 1, 0}, {0, 7, 0}, 25.0f, 0.0f},     // degenerate segment: distance to p, t 0
    };
    for (const Case& c : cases)
    {
        // Lies outside the 0 to 1 range of a valid t, so a call that leaves t alone fails in every
        // row.
        float t = -1;
        EXPECT_FLOAT_EQ(c.distSqr, dtDistancePtSegSqr2D(c.pt, c.p, c.q, t));
        EXPECT_FLOAT_EQ(c.t, t);
    }
}

TEST(DetourCommonTests, ClosestHeightPointTriangleToleranceAndHeight)
{
    // u runs along a->c (x), v along a->b (z); heights 0, 2 and 4.
    const float a[3] = {0, 0, 0}, b[3] = {0, 2, 1}, c[3] = {1, 4, 0};
    // The height is 4u + 2v: at (0.25, 0.25) that is 1 + 0.5 = 1.5, and at u = -0.00005, v = 0.5
    // it is 0.9998. The last inside test fails because 0.6 + 0.6 exceeds 1.
    struct Case
    {
        float p[3];
        bool inside;
        float h;
    } cases[] = {
        {{0.25f, 0, 0.25f}, true, 1.5f},
        {{-0.00005f, 0, 0.5f}, true, 0.9998f}, // 0.00005 outside the a-b edge
        {{-0.001f, 0, 0.5f}, false, 0},        // 0.001 outside
        {{0.6f, 0, 0.6f}, false, 0},           // beyond the hypotenuse
    };
    for (const Case& k : cases)
    {
        float h = -7;
        EXPECT_EQ(k.inside, dtClosestHeightPointTriangle(k.p, a, b, c, h));
        if (k.inside)
            EXPECT_NEAR(k.h, h, 1e-4f);
        else
            EXPECT_EQ(-7, h); // written only on a hit
    }
}

TEST(DetourCommonTests, PointInPolygonCountsEdgesInsideAndDependsOnWinding)
{
    // Wound as the mesh's polygons: (x0, z0), (x0, z1), (x1, z1), (x1, z0).
    const float quad[] = {0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0};
    // The same corners listed backwards, which turns the inside point into a miss.
    const float reversed[] = {1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0};
    const float inside[3] = {0.5f, 3, 0.5f}, onEdge[3] = {0, 0, 0.5f}, outside[3] = {1.5f, 0, 0.5f};
    EXPECT_TRUE(dtPointInPolygon(inside, quad, 4));
    EXPECT_TRUE(dtPointInPolygon(onEdge, quad, 4));
    EXPECT_FALSE(dtPointInPolygon(outside, quad, 4));
    EXPECT_FALSE(dtPointInPolygon(inside, reversed, 4));

    // One squared distance and one t per edge, so both arrays need as many entries as the polygon
    // has vertices.
    float ed[4], et[4];
    EXPECT_TRUE(dtDistancePtPolyEdgesSqr(inside, quad, 4, ed, et));
    EXPECT_FALSE(dtDistancePtPolyEdgesSqr(outside, quad, 4, ed, et));
    // These values come from the second call, as it overwrote the first. The outside point is also
    // 0.5 away from edge 2, at its middle, so a miss still fills the arrays.
    EXPECT_FLOAT_EQ(0.25f, ed[2]); // edge 2 runs (1, 1) -> (1, 0)
    EXPECT_FLOAT_EQ(0.5f, et[2]);
}

TEST(DetourCommonTests, IntersectSegmentPoly2DEntryExitAndMisses)
{
    const float quad[] = {0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0};
    // tmin and tmax are fractions of p0 to p1, and -1 means that no edge was crossed at that end.
    // The third row travels 2.5 in z and reaches z = 1 after 0.5, hence 0.2.
    struct Case
    {
        float p0[3], p1[3];
        bool hit;
        float tmin, tmax;
        int segMin, segMax;
    } cases[] = {
        {{0.2f, 0, 0.5f}, {0.8f, 0, 0.5f}, true, 0, 1, -1, -1},      // wholly inside
        {{-1, 0, 0.5f}, {2, 0, 0.5f}, true, 1.0f / 3, 2.0f / 3, 0, 2}, // through: enters edge 0, leaves edge 2
        {{0.5f, 0, 0.5f}, {0.5f, 0, 3}, true, 0, 0.2f, -1, 1},        // leaves through +z (edge 1)
        {{-1, 0, 2}, {2, 0, 2}, false, 0, 1, -1, -1},                 // parallel outside
    };
    for (const Case& c : cases)
    {
        float tmin, tmax;
        int segMin, segMax;
        EXPECT_EQ(c.hit, dtIntersectSegmentPoly2D(c.p0, c.p1, quad, 4, tmin, tmax, segMin, segMax));
        // The limits in a missing row are placeholders and are not compared.
        if (!c.hit)
            continue;
        EXPECT_NEAR(c.tmin, tmin, 1e-6f);
        EXPECT_NEAR(c.tmax, tmax, 1e-6f);
        EXPECT_EQ(c.segMin, segMin);
        EXPECT_EQ(c.segMax, segMax);
    }
}

TEST(DetourCommonTests, OverlapPolyPoly2DNeedsMoreThanTouching)
{
    const float a[] = {0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0};
    // Shares only the edge x = 1 with a, so the x ranges [0, 1] and [1, 2] meet without any common
    // width.
    const float touching[] = {1, 0, 0, 1, 0, 1, 2, 0, 1, 2, 0, 0};
    const float overlapping[] = {0.5f, 0, 0.5f, 0.5f, 0, 1.5f, 1.5f, 0, 1.5f, 1.5f, 0, 0.5f};
    EXPECT_FALSE(dtOverlapPolyPoly2D(a, 4, touching, 4));
    EXPECT_TRUE(dtOverlapPolyPoly2D(a, 4, overlapping, 4));
}

TEST(DetourCommonTests, ClassifyPointAndBoxHelpers)
{
    const float bmin[3] = {0, 0, 0}, bmax[3] = {1, 1, 1};
    // The codes go round the box in eighths from +x towards +z, odd ones at the corners, and 255
    // means inside.
    struct Case
    {
        float pt[3];
        unsigned char side;
    } cases[] = {
        {{2, 0, 0.5f}, 0}, {{2, 0, 2}, 1}, {{0.5f, 0, 2}, 2}, {{-1, 0, 2}, 3}, {{-1, 0, 0.5f}, 4},
        {{-1, 0, -1}, 5},  {{0.5f, 0, -1}, 6}, {{2, 0, -1}, 7}, {{0.5f, 0, 0.5f}, 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.side, classifyPoint(c.pt, bmin, bmax)) << c.pt[0] << "," << c.pt[2];

    // Outside by 3 in x and 4 in z and level in y, so the result 5 is a plain distance, not a
    // squared one.
    const float far[3] = {4, 1, 5};
    EXPECT_FLOAT_EQ(5.0f, dtDistancePtAABB(far, bmin, bmax));
    const float in[3] = {0.5f, 0.5f, 0.5f};
    EXPECT_EQ(0.0f, dtDistancePtAABB(in, bmin, bmax));

    const float center[3] = {10, 0, 0}, ext[3] = {1, 2, 3};
    const float ax[3] = {0, 0, 1}, ay[3] = {0, 1, 0}, az[3] = {-1, 0, 0}; // turned a quarter about y
    float corners[24];
    CalculateOrientedBoxCorners(corners, center, ext, ax, ay, az);
    EXPECT_FLOAT_EQ(13, corners[0]); // corner 0: every term negative, -3 * -x
    EXPECT_FLOAT_EQ(-2, corners[1]);
    EXPECT_FLOAT_EQ(-1, corners[2]);
    // Corner 7 takes every term positive: 10 + 3 * -1 = 7 in x, 2 in y and 1 in z.
    EXPECT_FLOAT_EQ(7, corners[7 * 3 + 0]);
    EXPECT_FLOAT_EQ(2, corners[7 * 3 + 1]);
    EXPECT_FLOAT_EQ(1, corners[7 * 3 + 2]);
}

// Running totals that start at zero and are not reset, so the expected numbers cover the whole
// test.
int s_Allocs, s_Frees, s_TempAllocs, s_TempFrees, s_Reallocs;
void* CountAlloc(int size)
{
    s_Allocs++;
    return malloc((size_t)size);
}
void CountFree(void* p)
{
    s_Frees++;
    free(p);
}
void* CountTempAlloc(int size)
{
    s_TempAllocs++;
    return malloc((size_t)size);
}
void CountTempFree(void* p)
{
    s_TempFrees++;
    free(p);
}
void* CountRealloc(void* p, int size)
{
    s_Reallocs++;
    return realloc(p, (size_t)size);
}

TEST(DetourCommonTests, AllocationGoesThroughTheInstalledHooks)
{
    dtAllocSetCustom(CountAlloc, CountFree, CountTempAlloc, CountTempFree, CountRealloc);
    void* p = dtAlloc(16);
    p = dtRealloc(p, 64);
    dtFree(p);
    dtFreeTemp(dtAllocTemp(8));
    // Freeing null must not reach the hook, which is why the count of frees below stays at 1.
    dtFree(nullptr);
    EXPECT_EQ(1, s_Allocs);
    EXPECT_EQ(1, s_Reallocs);
    EXPECT_EQ(1, s_Frees);
    EXPECT_EQ(1, s_TempAllocs);
    EXPECT_EQ(1, s_TempFrees);
    EXPECT_EQ(nullptr, dtAlloc(-1));
    // Hooks left null fall back to the C library instead of calling null.
    dtAllocSetCustom(nullptr, nullptr, nullptr, nullptr, nullptr);
    void* q = dtAlloc(8);
    EXPECT_NE(nullptr, q);
    dtFree(q);
    // Still 1, so neither the refused negative size nor the allocation after the reset reached
    // CountAlloc.
    EXPECT_EQ(1, s_Allocs);
}
} // namespace
