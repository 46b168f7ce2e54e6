/*
 * Checks a grid that maps item rectangles to integer cells, and the list of nearby walls kept
 * around a position. An item takes one pool entry per cell it covers, so the tests count cells to
 * predict when the pool runs out, while the bounds follow the full rectangle. Queries turn their
 * rectangle into cells the same way, start at the middle cell and report an id once however many
 * cells it fills. The last test feeds the boundary by hand, then from a mesh, where the distances
 * are squared.
 */
#include "External/Recast/DetourCrowd/Source/DetourLocalBoundary.h"
#include "External/Recast/DetourCrowd/Source/DetourProximityGrid.h"
#include "Tests/External/Recast/DetourCrowd/Source/CrowdFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <float.h>
#include <math.h>

using navtest::QueryMesh;

namespace
{
// Owns one allocated grid for the length of a scope and forwards -> to it, so that tests read like
// direct calls.
struct Grid
{
    explicit Grid(int size)
    {
        grid = dtAllocProximityGrid();
        EXPECT_TRUE(grid && grid->init(size));
    }
    ~Grid() { dtFreeProximityGrid(grid); }
    dtProximityGrid* operator->() { return grid; }
    dtProximityGrid* grid;
};

TEST(ProximityGridTests, InitSizesAndBounds)
{
    // Each row is requested size, pool size, bucket count. Buckets are rounded up to a power of
    // two, 5 giving 8, and the pool stops at 65535, so 100000 gives 65535 and 65536.
    const int sizes[][3] = {{1, 1, 1}, {5, 5, 8}, {64, 64, 64}, {100000, 65535, 65536}};
    for (const auto& s : sizes)
    {
        Grid g(s[0]);
        EXPECT_EQ(s[1], g->getPoolSize()) << s[0];
        EXPECT_EQ(s[2], g->getBucketCount()) << s[0];
        int b[4];
        g->getBounds(b);
        // An empty grid has inverted bounds, minimum above maximum, so the cells of a first item
        // lower the one and raise the other.
        EXPECT_EQ(65535, b[0]);
        EXPECT_EQ(65535, b[1]);
        EXPECT_EQ(-65535, b[2]);
        EXPECT_EQ(-65535, b[3]);
        float c[2];
        g->getCellSize(c);
        EXPECT_EQ(1.0f, c[0]);
    }
}

TEST(ProximityGridTests, FullPoolStoresTheFirstCellsByRow)
{
    Grid g(10);
    const float small[4] = {0.5f, 0.5f, 1.5f, 3.5f}; // 2 x 4 cells = 8 items, 2 left
    g->addItem(1, small);
    const float wide[4] = {0.5f, 10.5f, 2.5f, 11.5f}; // 3 x 2 cells, only 2 fit
    // Cells are filled along x before y: (0, 10) and (1, 10) take the last two entries, and the
    // other four cells are dropped without undoing those two.
    g->addItem(2, wide);
    EXPECT_EQ(1, g->getItemCountAt(0, 10));
    EXPECT_EQ(1, g->getItemCountAt(1, 10));
    EXPECT_EQ(0, g->getItemCountAt(2, 10));
    EXPECT_EQ(0, g->getItemCountAt(0, 11));
    int b[4];
    g->getBounds(b); // bounds grow although the item did not fit
    EXPECT_EQ(0, b[0]);
    EXPECT_EQ(2, b[2]);
    EXPECT_EQ(11, b[3]);

    // 4 items left after a 54-item filler: the first 4 cells by row.
    Grid k(58);
    const float filler[4] = {20.5f, 20.5f, 28.5f, 25.5f}; // 9 x 6 = 54 items
    k->addItem(9, filler);
    k->addItem(2, wide);
    int stored = 0;
    for (int y = 10; y <= 11; ++y)
        for (int x = 0; x <= 2; ++x)
            stored += k->getItemCountAt(x, y);
    EXPECT_EQ(4, stored);
    // The four free entries went to (0, 10), (1, 10), (2, 10) and then (0, 11).
    EXPECT_EQ(1, k->getItemCountAt(0, 11));
    EXPECT_EQ(0, k->getItemCountAt(1, 11));
}

TEST(ProximityGridTests, QueriesSpiralFromTheCentreWithoutDuplicates)
{
    Grid g(256);
    g->resetCellSize(1.0f, 1.0f);
    const float a[4] = {0.1f, 0.1f, 3.9f, 3.9f}; // many cells
    // Covers cells 0..3 on both axes, so id 1 is stored 16 times and would come back repeatedly if
    // the query did not drop repeats.
    g->addItem(1, a);
    const float b[4] = {2.2f, 2.2f, 2.3f, 2.3f}; // cell (2, 2)
    g->addItem(2, b);
    const float c[4] = {0.2f, 0.2f, 0.3f, 0.3f};
    g->addItem(3, c);
    const float d[4] = {2.4f, 2.4f, 2.6f, 2.6f}; // (2, 2) as well
    g->addItem(4, d);

    unsigned short ids[16];
    const float all[4] = {0, 0, 4, 4};
    const int n = g->queryItems(all, ids, 16);
    ASSERT_EQ(4, n);
    std::vector<unsigned short> got(ids, ids + n);
    // The order of the ids follows the walk over the cells, so only the set is compared.
    std::sort(got.begin(), got.end());
    EXPECT_EQ((std::vector<unsigned short>{1, 2, 3, 4}), got);

    // Limit 1: from the centre cell (2, 2) first.
    const float centre[4] = {0.5f, 0.5f, 3.5f, 3.5f}; // cells 0..3, centre (1, 1)
    // (0 + 3) / 2 is 1 in whole numbers, and item 1 alone covers (1, 1); items 2 and 4 lie one
    // cell further out.
    EXPECT_EQ(1, g->queryItems(centre, ids, 1));
    EXPECT_EQ(1, ids[0]);
    // Corner cells hold 6 and 7, the centre cell (2, 2) 5: limit 1 takes the centre's.
    Grid spiral(64);
    const float corner[4] = {1.5f, 1.5f, 1.5f, 1.5f}, far[4] = {3.5f, 3.5f, 3.5f, 3.5f};
    const float mid[4] = {2.5f, 2.5f, 2.5f, 2.5f};
    spiral->addItem(6, corner);
    spiral->addItem(7, far);
    spiral->addItem(5, mid);
    const float around[4] = {1.5f, 1.5f, 3.5f, 3.5f}; // cells 1..3, centre (2, 2)
    // A plain row-by-row scan would reach (1, 1) first and answer 6.
    ASSERT_EQ(1, spiral->queryItems(around, ids, 1));
    EXPECT_EQ(5, ids[0]);
    ASSERT_EQ(3, spiral->queryItems(around, ids, 3));
    EXPECT_EQ(5, ids[0]);
    // One cell: every item stored for it.
    const float one[4] = {2.5f, 2.5f, 2.5f, 2.5f};
    // Items 1, 2 and 4 share cell (2, 2); item 3 is in (0, 0).
    EXPECT_EQ(3, g->queryItems(one, ids, 16));
    // Outside everything added.
    const float outside[4] = {50, 50, 60, 60};
    EXPECT_EQ(0, g->queryItems(outside, ids, 16));
}

TEST(ProximityGridTests, HostilePositionsAndTinyCells)
{
    Grid g(64);
    g->resetCellSize(1e-5f, 1e-5f);
    float c[2];
    g->getCellSize(c);
    EXPECT_FLOAT_EQ(dtProximityGrid::kMinCellSize, c[0]);
    const float nan = NAN;
    const float bad[4] = {nan, 0, 1, 1};
    g->addItem(1, bad); // skipped
    int b[4];
    // A minimum still at its empty value shows that the NaN item was rejected before it could
    // touch the bounds.
    g->getBounds(b);
    EXPECT_EQ(65535, b[0]);
    const float huge[4] = {-1e30f, -1e30f, 1e30f, -1e30f}; // cells clamped to 16 bits
    // This is one row of 65536 cells against a pool of 64: the row's first cell is stored, and the
    // bounds span the whole row although most of it does not fit.
    g->addItem(2, huge);
    g->getBounds(b);
    EXPECT_EQ(-32768, b[0]);
    EXPECT_EQ(32767, b[2]);
    EXPECT_EQ(1, g->getItemCountAt(-32768, -32768));
    unsigned short ids[4];
    const float q[4] = {-1e30f, -1e30f, -1e30f, -1e30f};
    // The query clamps as addItem does, so a position this far out lands on the same edge cell.
    EXPECT_EQ(1, g->queryItems(q, ids, 4));
    EXPECT_EQ(2, ids[0]);
    EXPECT_EQ(0, g->queryItems(bad, ids, 4));
}

TEST(ProximityGridTests, CellsAreTheFloorOfThePositionWithinTheClamp)
{
    // Negative fractions round down, not toward zero; whole numbers are their own cell.
    const float cases[][2] = {{-0.5f, -1},        {-1.0f, -1},       {-1.5f, -2},         {-0.0f, 0},
                              {0.75f, 0},         {2.0f, 2},         {-32767.5f, -32768}, {-32768.5f, -32768},
                              {32767.75f, 32767}, {32768.0f, 32767}, {1e-30f, 0},         {-1e-30f, -1}};
    for (const auto& c : cases)
    {
        // Bounds only widen, so each case needs a fresh grid. A single point makes minimum and
        // maximum the same cell. For example, -32768.5 has the floor -32769, which the clamp
        // raises to -32768, while -1e-30 must give -1 where truncation would give 0.
        Grid g(4);
        g->resetCellSize(1.0f, 1.0f);
        const float at[4] = {c[0], c[0], c[0], c[0]};
        g->addItem(1, at);
        int b[4];
        g->getBounds(b);
        EXPECT_EQ((int)c[1], b[0]) << c[0];
        EXPECT_EQ((int)c[1], b[3]) << c[0];
        EXPECT_EQ(1, g->getItemCountAt((int)c[1], (int)c[1])) << c[0];
    }
}

TEST(ProximityGridTests, LocalBoundaryKeepsTheEightNearestWalls)
{
    dtLocalBoundary boundary;
    EXPECT_EQ(FLT_MAX, boundary.getCenter()[0]);
    // Sorted insertion: a ninth is dropped unless nearer than the farthest.
    const float dists[] = {5, 1, 3, 7, 2, 8, 6, 4, 9};
    for (float d : dists)
    {
        const float seg[6] = {d, 0, 0, d, 0, 1};
        boundary.addSegment(d, seg);
    }
    ASSERT_EQ(8, boundary.getSegmentCount());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(i + 1.0f, boundary.getSegmentDistance(i));
    const float nearer[6] = {0.5f, 0, 0, 0.5f, 0, 1};
    boundary.addSegment(0.5f, nearer);
    EXPECT_EQ(0.5f, boundary.getSegmentDistance(0));
    // Adding 0.5 pushes out 8, the farthest, and moves the others along by one, which leaves 7
    // last.
    EXPECT_EQ(7.0f, boundary.getSegmentDistance(7));
    EXPECT_EQ(0.5f, boundary.getSegment(0)[0]);

    // On the mesh: quad (1, 0) blocked; from (0.5, 0.5) the walls around are the tile's border
    // and the blocked quad's sides, never the open portals.
    QueryMesh m(2, 1, {1});
    const float pos[3] = {0.5f, 0, 0.5f};
    // This starts the list over: the segments added by hand reach up to 7, past the limit of 1.44
    // checked below.
    boundary.update(m.mesh.PolyAt(0.5f, 0.5f), pos, 1.2f, m.query, &m.filter);
    EXPECT_EQ(0.5f, boundary.getCenter()[0]);
    ASSERT_GT(boundary.getSegmentCount(), 0);
    for (int i = 0; i < boundary.getSegmentCount(); ++i)
    {
        // On this path the stored distances are squared, so the range is squared too.
        EXPECT_LE(boundary.getSegmentDistance(i), 1.2f * 1.2f);
        if (i)
        {
            EXPECT_LE(boundary.getSegmentDistance(i - 1), boundary.getSegmentDistance(i));
        }
        const float* s = boundary.getSegment(i);
        // Open edge between quads (0, 0) and (0, 1) at z = 1, x 0..1 is no wall.
        EXPECT_FALSE(s[2] == 1 && s[5] == 1 && fminf(s[0], s[3]) == 0 && fmaxf(s[0], s[3]) == 1);
    }
    // The nearest wall is 0.5 away, stored as 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(0.25f, boundary.getSegmentDistance(0)); // x = 0, z = 0 or x = 1 walls at 0.5

    // Reference 0 names no polygon: the segments go and the centre returns to FLT_MAX, as in a new
    // boundary.
    boundary.update(0, pos, 1.2f, m.query, &m.filter);
    EXPECT_EQ(0, boundary.getSegmentCount());
    EXPECT_EQ(FLT_MAX, boundary.getCenter()[1]);
}
} // namespace
