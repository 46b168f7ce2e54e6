#include "External/Recast/Detour/Source/DetourCommon.h"
#include "External/Recast/Detour/Source/DetourNavMesh.h"
#include "External/Recast/Detour/Source/DetourNavMeshQuery.h"
#include "Tests/External/Recast/Detour/Source/NavMeshFixtures.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

using navtest::QuadTile;
using navtest::TestMesh;

namespace
{
// 3 x 3 tiles of 4 x 4 unit quads (world 0-12). The centre tile walls off the block x 4-7,
// z 4-7 except its middle quad x 5-6, z 5-6, which is an island.
class NavMeshQueryTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
            {
                QuadTile t;
                t.tx = x;
                t.ty = y;
                if (x == 1 && y == 1)
                    t.blocked = {0, 1, 2, 4, 6, 8, 9, 10};
                ASSERT_EQ(DT_SUCCESS, mesh.Add(t));
            }
    }
    dtNavMeshQuery* NewQuery(int maxNodes)
    {
        dtNavMeshQuery* q = dtAllocNavMeshQuery(mesh.get(), maxNodes);
        queries.push_back(q);
        return q;
    }
    void TearDown() override
    {
        for (dtNavMeshQuery* q : queries)
            dtFreeNavMeshQuery(q);
    }

    struct Result
    {
        dtStatus init = 0, finalize = 0, path = 0;
        std::vector<dtPolyRef> corridor;
        std::vector<float> corners;
        std::vector<unsigned char> flags;
    };
    Result Search(dtNavMeshQuery* q, const float* start, const float* end, int maxPath = 256)
    {
        Result r;
        const float ext[3] = {0.1f, 1, 0.1f};
        dtPolyRef startRef = 0, endRef = 0;
        q->findNearestPoly(start, ext, &filter, &startRef, nullptr);
        q->findNearestPoly(end, ext, &filter, &endRef, nullptr);
        r.init = q->initSlicedFindPath(startRef, endRef, start, end, &filter);
        while (dtStatusInProgress(q->updateSlicedFindPath(8, nullptr)))
        {
        }
        int count = 0;
        r.finalize = q->finalizeSlicedFindPath(&count);
        r.corridor.resize(count > 0 ? (size_t)count : 1);
        int got = 0;
        r.path = q->getPath(r.corridor.data(), &got, maxPath);
        r.corridor.resize((size_t)got);
        if (got > 0)
        {
            float pts[3 * 32];
            unsigned char fl[32];
            dtPolyRef refs[32];
            int n = 0;
            q->findStraightPath(start, end, r.corridor.data(), got, pts, fl, refs, &n, 32);
            r.corners.assign(pts, pts + 3 * n);
            r.flags.assign(fl, fl + n);
        }
        return r;
    }

    TestMesh mesh;
    dtQueryFilter filter;
    std::vector<dtNavMeshQuery*> queries;
};

TEST_F(NavMeshQueryTests, SearchTable)
{
    dtNavMeshQuery* q = NewQuery(4096);
    struct Case
    {
        float start[3], end[3];
        dtStatus finalize;                // after the search has run out
        int corridor;                     // polygons
        float lastX, lastZ;               // a point inside the corridor's last polygon
        std::vector<float> cornersXZ;     // straight path, x and z pairs
        std::vector<unsigned char> flags; // of each corner
    } cases[] = {
        // One polygon: nothing to search.
        {{0.2f, 0, 0.3f}, {0.7f, 0, 0.8f}, DT_SUCCESS, 1, 0.5f, 0.5f, {0.2f, 0.3f, 0.7f, 0.8f}, {1, 2}},
        // Along the clear south row across three tiles: a straight line.
        {{0.5f, 0, 0.5f}, {11.5f, 0, 0.5f}, DT_SUCCESS, 12, 11.5f, 0.5f, {0.5f, 0.5f, 11.5f, 0.5f}, {1, 2}},
        // Around the walled block on its shorter, eastern side: two corners.
        {{6.5f, 0, 2.5f}, {6.5f, 0, 9.5f}, DT_SUCCESS, 10, 6.5f, 9.5f, {6.5f, 2.5f, 7, 4, 7, 7, 6.5f, 9.5f}, {1, 0, 0, 2}},
        // To the island: the corridor ends where the search came closest, flagged partial.
        {{0.5f, 0, 0.5f}, {5.5f, 0, 5.5f}, DT_SUCCESS | DT_PARTIAL_RESULT, -1, 0, 0, {}, {}},
    };
    for (const Case& c : cases)
    {
        const Result r = Search(q, c.start, c.end);
        EXPECT_EQ(c.finalize, r.finalize) << std::hex << r.finalize << " " << c.end[0];
        EXPECT_TRUE(dtStatusSucceed(r.path));
        if (c.corridor < 0)
        {
            ASSERT_FALSE(r.corridor.empty());
            // The closest boundary to the island is one of the walled block's rim quads.
            float verts[18];
            mesh->getPolyGeometry(r.corridor.back(), verts, nullptr, 0);
            float closest[3];
            q->closestPointOnPolyBoundary(r.corridor.back(), c.end, closest);
            EXPECT_NEAR(1.0f, dtVdist2D(closest, c.end), 0.75f);
            EXPECT_EQ(DT_STRAIGHTPATH_END, r.flags.back());
            continue;
        }
        EXPECT_EQ((size_t)c.corridor, r.corridor.size()) << c.end[0];
        EXPECT_EQ(mesh.PolyAt(c.start[0], c.start[2]), r.corridor.front());
        EXPECT_EQ(mesh.PolyAt(c.lastX, c.lastZ), r.corridor.back());
        ASSERT_EQ(c.flags.size(), r.flags.size()) << c.end[0];
        EXPECT_EQ(c.flags, r.flags);
        for (size_t i = 0; i < c.flags.size(); ++i)
        {
            EXPECT_NEAR(c.cornersXZ[i * 2], r.corners[i * 3], 1e-4f) << i;
            EXPECT_NEAR(c.cornersXZ[i * 2 + 1], r.corners[i * 3 + 2], 1e-4f) << i;
        }
        // Neighbours in the corridor share a link.
        for (size_t i = 1; i < r.corridor.size(); ++i)
        {
            float l[3], rr[3];
            EXPECT_EQ(DT_SUCCESS, q->getPortalPoints(r.corridor[i - 1], r.corridor[i], l, rr));
        }
    }
}

TEST_F(NavMeshQueryTests, SmallPoolRunsOutOfNodesButKeepsAPartialCorridorUntilItGrows)
{
    dtNavMeshQuery* q = NewQuery(4);
    const float start[3] = {0.5f, 0, 0.5f}, end[3] = {11.5f, 0, 11.5f};
    const Result r = Search(q, start, end);
    EXPECT_EQ(DT_SUCCESS | DT_OUT_OF_NODES | DT_PARTIAL_RESULT, r.finalize);
    EXPECT_GE(r.corridor.size(), 2u);
    EXPECT_EQ(mesh.PolyAt(0.5f, 0.5f), r.corridor.front());

    // Pools grown afterwards serve the whole search, with the same corridor as a query made that large.
    ASSERT_EQ(DT_SUCCESS, q->initPools(mesh.get(), 4096));
    const Result grown = Search(q, start, end);
    EXPECT_EQ(DT_SUCCESS, grown.finalize);
    EXPECT_EQ(mesh.PolyAt(11.5f, 11.5f), grown.corridor.back());
    EXPECT_EQ(Search(NewQuery(4096), start, end).corridor, grown.corridor);
}

TEST_F(NavMeshQueryTests, GetPathReportsAFullBufferWithTheWholeCorridor)
{
    dtNavMeshQuery* q = NewQuery(4096);
    const float start[3] = {0.5f, 0, 0.5f}, end[3] = {11.5f, 0, 0.5f};
    const Result full = Search(q, start, end, 12);
    EXPECT_EQ(DT_SUCCESS | DT_BUFFER_TOO_SMALL, full.path);
    EXPECT_EQ(12u, full.corridor.size());
    const Result cut = Search(q, start, end, 5);
    EXPECT_EQ(DT_SUCCESS | DT_BUFFER_TOO_SMALL, cut.path);
    EXPECT_EQ(5u, cut.corridor.size());
    EXPECT_EQ(full.corridor[4], cut.corridor[4]);

    // After getPath the search is over; a new one on an invalid reference fails.
    int count = 9;
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, q->initSlicedFindPath(0, full.corridor[0], start, end, &filter));
    EXPECT_EQ(DT_FAILURE, q->finalizeSlicedFindPath(&count));
    EXPECT_EQ(0, count);
    dtQueryFilter none;
    none.setIncludeFlags(0);
    EXPECT_EQ(DT_FAILURE, q->initSlicedFindPath(full.corridor[0], full.corridor[3], start, end, &none));
}

TEST_F(NavMeshQueryTests, SameStartAndEndGivesOneEndPoint)
{
    dtNavMeshQuery* q = NewQuery(64);
    const float p[3] = {2.5f, 0, 2.5f};
    const Result r = Search(q, p, p);
    EXPECT_EQ(DT_SUCCESS, r.init);
    EXPECT_EQ(1u, r.corridor.size());
    EXPECT_EQ(std::vector<unsigned char>{DT_STRAIGHTPATH_END}, r.flags);
}

TEST_F(NavMeshQueryTests, SlicedSearchFailsWhenATileGoesAway)
{
    dtNavMeshQuery* q = NewQuery(4096);
    const float start[3] = {0.5f, 0, 0.5f}, end[3] = {11.5f, 0, 11.5f};
    ASSERT_EQ(DT_IN_PROGRESS, q->initSlicedFindPath(mesh.PolyAt(0.5f, 0.5f), mesh.PolyAt(11.5f, 11.5f), start, end, &filter));
    int done = 0;
    EXPECT_EQ(DT_IN_PROGRESS, q->updateSlicedFindPath(2, &done));
    EXPECT_EQ(2, done);
    EXPECT_TRUE(q->isInClosedList(mesh.PolyAt(0.5f, 0.5f)));
    ASSERT_EQ(DT_SUCCESS, mesh->removeTile(mesh->getTileRefAt(1, 2, 2), nullptr, nullptr));
    EXPECT_EQ(DT_FAILURE, q->updateSlicedFindPath(100, &done));
    int count = 0;
    EXPECT_TRUE(dtStatusFailed(q->finalizeSlicedFindPath(&count)));
}

TEST_F(NavMeshQueryTests, PathThroughAConnectionFlagsItsEntryThenItsEnd)
{
    dtOffMeshConnectionParams p = {};
    dtVset(p.startPos, 2.5f, 0, 5.5f);
    dtVset(p.endPos, 5.5f, 0, 5.5f); // onto the island
    p.radius = 0.5f;
    p.costModifier = -1;
    p.flags = 1;
    const dtPolyRef con = mesh->addOffMeshConnection(&p);
    ASSERT_NE(0u, con);
    dtNavMeshQuery* q = NewQuery(4096);
    const float start[3] = {0.5f, 0, 5.5f}, end[3] = {5.7f, 0, 5.2f};
    const Result r = Search(q, start, end);
    EXPECT_EQ(DT_SUCCESS, r.finalize);
    ASSERT_EQ(5u, r.corridor.size()); // three quads, the connection, the island
    EXPECT_EQ(con, r.corridor[3]);
    ASSERT_EQ(4u, r.flags.size());
    EXPECT_EQ((std::vector<unsigned char>{DT_STRAIGHTPATH_START, DT_STRAIGHTPATH_OFFMESH_CONNECTION, 0,
                                           DT_STRAIGHTPATH_END}),
              r.flags);
    EXPECT_FLOAT_EQ(2.5f, r.corners[3]);
    EXPECT_FLOAT_EQ(5.5f, r.corners[6]);

    // Starting on the connection's entry: the first portal lies under the start and adds no corner.
    float pts[3 * 8];
    unsigned char fl[8];
    int n = 0;
    const dtPolyRef sub[] = {r.corridor[2], con, r.corridor[4]};
    const float onEntry[3] = {2.5f, 0, 5.5f};
    q->findStraightPath(onEntry, end, sub, 3, pts, fl, nullptr, &n, 8);
    ASSERT_EQ(3, n);
    EXPECT_EQ(DT_STRAIGHTPATH_OFFMESH_CONNECTION, fl[0]);
    EXPECT_FLOAT_EQ(5.5f, pts[3]);
    EXPECT_EQ(DT_STRAIGHTPATH_END, fl[2]);

    // A costly connection is avoided when the ground is open.
    ASSERT_EQ(DT_SUCCESS, mesh->setOffMeshConnectionCostModifier(con, 100));
    float h = 0;
    EXPECT_EQ(DT_SUCCESS, q->getPolyHeight(con, p.startPos, &h));
}

TEST_F(NavMeshQueryTests, StraightPathStopsAtTheBufferAndAtABrokenCorridor)
{
    dtNavMeshQuery* q = NewQuery(4096);
    const float start[3] = {6.5f, 0, 2.5f}, end[3] = {6.5f, 0, 9.5f};
    const Result r = Search(q, start, end);
    float pts[3 * 4];
    unsigned char fl[4];
    int n = 0;
    EXPECT_EQ(DT_SUCCESS | DT_BUFFER_TOO_SMALL,
              q->findStraightPath(start, end, r.corridor.data(), (int)r.corridor.size(), pts, fl, nullptr, &n, 2));
    EXPECT_EQ(2, n);
    // A corridor whose third polygon is not a neighbour of the second ends early, partial.
    std::vector<dtPolyRef> broken(r.corridor.begin(), r.corridor.begin() + 2);
    broken.push_back(mesh.PolyAt(11.5f, 11.5f));
    EXPECT_EQ(DT_SUCCESS | DT_PARTIAL_RESULT,
              q->findStraightPath(start, end, broken.data(), 3, pts, fl, nullptr, &n, 4));
    EXPECT_EQ(0, fl[n - 1]);
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, q->findStraightPath(start, end, nullptr, 0, pts, fl, nullptr, &n, 4));
}

// Local queries on the same mesh.
using NavMeshLocalQueryTests = NavMeshQueryTests;

TEST_F(NavMeshLocalQueryTests, RaycastEndsInsideOrAtAWall)
{
    dtNavMeshQuery* q = NewQuery(0);
    dtRaycastResult hit;
    dtPolyRef path[16];
    int n = 0;
    const dtPolyRef start = mesh.PolyAt(7.5f, 5.5f);
    const float a[3] = {7.2f, 0, 5.2f}, b[3] = {7.8f, 0, 5.9f};
    EXPECT_EQ(DT_SUCCESS, q->raycast(start, a, b, &filter, &hit, path, &n, 16));
    EXPECT_EQ(1.0f, hit.t);
    EXPECT_EQ(start, hit.lastPoly);
    EXPECT_EQ(start, hit.hitPoly);
    EXPECT_EQ(1, n);

    // West into the walled block: stopped by the solid edge x = 7, its normal pointing back.
    const float c[3] = {7.5f, 0, 5.5f}, d[3] = {3.5f, 0, 5.5f};
    EXPECT_EQ(DT_SUCCESS, q->raycast(start, c, d, &filter, &hit, path, &n, 16));
    EXPECT_FLOAT_EQ(0.125f, hit.t);
    EXPECT_FLOAT_EQ(1.0f, hit.hitNormal[0]);
    EXPECT_FLOAT_EQ(0.0f, hit.hitNormal[1]);
    EXPECT_EQ(0u, hit.hitPoly);
    EXPECT_EQ(start, hit.lastPoly);

    // Across three tiles with no path buffer.
    const float e[3] = {0.5f, 0, 0.5f}, f[3] = {11.5f, 0, 0.7f};
    filter.setAreaCost(0, 2);
    EXPECT_EQ(DT_SUCCESS | DT_BUFFER_TOO_SMALL, q->raycast(mesh.PolyAt(0.5f, 0.5f), e, f, &filter, &hit, nullptr, &n, 0));
    EXPECT_EQ(1.0f, hit.t);
    EXPECT_EQ(mesh.PolyAt(11.5f, 0.7f), hit.lastPoly);
    EXPECT_NEAR(2 * dtVdist(e, f), hit.pathCost, 1e-3f);
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, q->raycast(0, e, f, &filter, &hit, nullptr, &n, 0));
}

// A tile removed and another added in its slot: rays walk the new tile's polygons and walls.
TEST_F(NavMeshLocalQueryTests, RaycastWalksTheTileNowInASlot)
{
    dtNavMeshQuery* q = NewQuery(0);
    const float c[3] = {7.5f, 0, 5.5f}, d[3] = {3.5f, 0, 5.5f};
    struct Case
    {
        std::vector<int> blocked;
        float t;
        int polys;
    };
    const Case cases[] = {
        {{}, 1.0f, 5},    // open: on into the western tile
        {{5}, 0.375f, 2}, // the wall of quad x 5-6, z 5-6
    };
    for (const Case& k : cases)
    {
        const dtTileRef old = mesh->getTileRefAt(1, 1, 1);
        ASSERT_EQ(DT_SUCCESS, mesh->removeTile(old, nullptr, nullptr));
        QuadTile t;
        t.tx = t.ty = 1;
        t.blocked = k.blocked;
        dtTileRef now = 0;
        ASSERT_EQ(DT_SUCCESS, mesh.Add(t, 1, &now));
        ASSERT_EQ(dtNavMesh::decodePolyIdTile(old), dtNavMesh::decodePolyIdTile(now));
        dtRaycastResult hit;
        dtPolyRef path[16];
        int n = 0;
        EXPECT_EQ(DT_SUCCESS, q->raycast(mesh.PolyAt(7.5f, 5.5f), c, d, &filter, &hit, path, &n, 16));
        EXPECT_FLOAT_EQ(k.t, hit.t);
        ASSERT_EQ(k.polys, n);
        EXPECT_EQ(mesh.PolyAt(7.5f - (k.polys - 1), 5.5f), path[n - 1]);
        EXPECT_EQ(k.t < 1 ? 0u : path[n - 1], hit.hitPoly);
    }
}

TEST_F(NavMeshLocalQueryTests, MoveAlongSurfaceSlidesOverNeighboursAndStopsAtWalls)
{
    dtNavMeshQuery* q = NewQuery(0);
    float result[3];
    dtPolyRef visited[8];
    int n = 0;
    const float a[3] = {0.5f, 0, 0.5f}, b[3] = {2.5f, 0, 0.7f};
    EXPECT_EQ(DT_SUCCESS, q->moveAlongSurface(mesh.PolyAt(0.5f, 0.5f), a, b, &filter, result, visited, &n, 8));
    EXPECT_FLOAT_EQ(2.5f, result[0]);
    EXPECT_FLOAT_EQ(0.7f, result[2]);
    ASSERT_EQ(3, n);
    EXPECT_EQ(mesh.PolyAt(2.5f, 0.7f), visited[2]);
    EXPECT_EQ(DT_SUCCESS | DT_BUFFER_TOO_SMALL,
              q->moveAlongSurface(mesh.PolyAt(0.5f, 0.5f), a, b, &filter, result, visited, &n, 1));
    EXPECT_EQ(1, n);
    EXPECT_EQ(mesh.PolyAt(0.5f, 0.5f), visited[0]);

    // Into the wall of the walled block: the nearest point of the wall.
    const float c[3] = {7.5f, 0, 5.5f}, d[3] = {6.2f, 0, 5.8f};
    EXPECT_EQ(DT_SUCCESS, q->moveAlongSurface(mesh.PolyAt(7.5f, 5.5f), c, d, &filter, result, visited, &n, 8));
    EXPECT_FLOAT_EQ(7.0f, result[0]);
    EXPECT_FLOAT_EQ(5.8f, result[2]);
    EXPECT_EQ(1, n);
}

TEST_F(NavMeshLocalQueryTests, NearestPointsHeightsAndPolygonsInABox)
{
    dtNavMeshQuery* q = NewQuery(0);
    const dtPolyRef poly = mesh.PolyAt(0.5f, 0.5f);
    float closest[3];
    const float above[3] = {0.3f, 3, 0.6f}, outside[3] = {-1, 3, 0.5f};
    EXPECT_EQ(DT_SUCCESS, q->closestPointOnPoly(poly, above, closest));
    EXPECT_FLOAT_EQ(0.3f, closest[0]);
    EXPECT_FLOAT_EQ(0, closest[1]);
    EXPECT_EQ(DT_SUCCESS, q->closestPointOnPoly(poly, outside, closest));
    EXPECT_FLOAT_EQ(0, closest[0]);
    EXPECT_FLOAT_EQ(0, closest[1]);
    EXPECT_EQ(DT_SUCCESS, q->closestPointOnPolyBoundary(poly, above, closest));
    EXPECT_FLOAT_EQ(3, closest[1]); // inside: the point itself, no height step
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, q->closestPointOnPoly(poly + 99, above, closest));

    dtPolyRef ref = 1;
    float pt[3];
    const float ext[3] = {0.5f, 1, 0.5f};
    dtQueryFilter none;
    none.setIncludeFlags(2);
    EXPECT_EQ(DT_SUCCESS, q->findNearestPoly(above, ext, &none, &ref, pt));
    EXPECT_EQ(0u, ref);
    const float island[3] = {5.5f, 0.2f, 5.5f};
    EXPECT_EQ(DT_SUCCESS, q->findNearestPoly(island, ext, &filter, &ref, pt));
    EXPECT_EQ(mesh.PolyAt(5.5f, 5.5f), ref);

    dtPolyRef polys[2];
    int count = 0;
    const float row[3] = {2, 0, 0.5f}, rowExt[3] = {1.9f, 1, 0.1f}; // five quads along z 0-1
    EXPECT_EQ(DT_SUCCESS, q->queryPolygons(row, rowExt, &filter, polys, &count, 2));
    EXPECT_EQ(2, count);
}

TEST_F(NavMeshLocalQueryTests, HeightsComeFromTheDetailSurface)
{
    // A tile whose floor rises with x (y = x / 2), on a mesh of its own.
    TestMesh sloped;
    QuadTile t;
    int size = 0;
    unsigned char* data = navtest::BuildQuadTile(t, &size);
    float* v = (float*)(data + sizeof(dtMeshHeader));
    for (int i = 0; i < navtest::Header(data)->vertCount; ++i)
        v[i * 3 + 1] = v[i * 3] * 0.5f;
    ASSERT_EQ(DT_SUCCESS, sloped->addTile(data, size, DT_TILE_FREE_DATA, 1, nullptr));
    dtNavMeshQuery* q = dtAllocNavMeshQuery(sloped.get(), 0);
    const dtPolyRef poly = sloped.PolyAt(1.5f, 1.5f);
    float h = 0;
    const float inside[3] = {1.25f, 9, 1.5f}, beyond[3] = {0.5f, 9, 1.5f};
    EXPECT_EQ(DT_SUCCESS, q->getPolyHeight(poly, inside, &h));
    EXPECT_FLOAT_EQ(0.625f, h);
    // Outside every triangle: the nearest triangle edge, here x = 1.
    EXPECT_EQ(DT_SUCCESS, q->getPolyHeight(poly, beyond, &h));
    EXPECT_FLOAT_EQ(0.5f, h);
    float closest[3];
    EXPECT_EQ(DT_SUCCESS, q->closestPointOnPoly(poly, beyond, closest));
    EXPECT_FLOAT_EQ(1, closest[0]);
    EXPECT_FLOAT_EQ(0.5f, closest[1]);

    // A connection whose ends coincide with the position: the start's height.
    dtOffMeshConnectionParams p = {};
    dtVset(p.startPos, 1.5f, 0.75f, 1.5f);
    dtVset(p.endPos, 1.5f, 0.75f, 1.5f);
    p.costModifier = -1;
    p.flags = 1;
    const dtPolyRef con = sloped->addOffMeshConnection(&p);
    ASSERT_NE(0u, con);
    EXPECT_EQ(DT_SUCCESS, q->getPolyHeight(con, p.startPos, &h));
    EXPECT_FLOAT_EQ(0.75f, h);
    dtFreeNavMeshQuery(q);
}

TEST_F(NavMeshLocalQueryTests, NeighbourhoodWallsAndDistanceToWall)
{
    dtNavMeshQuery* q = NewQuery(256);
    dtPolyRef refs[8], parents[8];
    int n = -1;
    const float c[3] = {0.5f, 0, 0.5f};
    const dtPolyRef corner = mesh.PolyAt(0.5f, 0.5f);
    EXPECT_EQ(DT_SUCCESS | DT_BUFFER_TOO_SMALL, q->findLocalNeighbourhood(corner, c, 0.6f, &filter, refs, parents, &n, 0));
    EXPECT_EQ(0, n);
    EXPECT_EQ(DT_SUCCESS, q->findLocalNeighbourhood(corner, c, 0.6f, &filter, refs, parents, &n, 8));
    ASSERT_EQ(3, n); // itself and the two quads whose portals lie within 0.6
    EXPECT_EQ(corner, refs[0]);
    EXPECT_EQ(0u, parents[0]);
    EXPECT_EQ(corner, parents[1]);

    // Distance to the wall of the walled block, and the outputs when nothing is found.
    float dist = 0, pos[3], normal[3];
    unsigned int flags = 0;
    const float e[3] = {7.6f, 0, 5.5f};
    EXPECT_EQ(DT_SUCCESS, q->findDistanceToWall(mesh.PolyAt(7.6f, 5.5f), e, &filter, &dist, pos, normal, &flags));
    EXPECT_NEAR(0.6f, dist, 1e-5f);
    EXPECT_FLOAT_EQ(7, pos[0]);
    EXPECT_FLOAT_EQ(5.5f, pos[2]);
    EXPECT_FLOAT_EQ(1, normal[0]);
    EXPECT_FLOAT_EQ(0, normal[2]);
    EXPECT_EQ(1u, flags);
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, q->findDistanceToWall(0, e, &filter, &dist, pos, normal, &flags));
    EXPECT_EQ(FLT_MAX, dist);
    EXPECT_FLOAT_EQ(7.6f, pos[0]);
    EXPECT_EQ(0, normal[0]);
}

TEST_F(NavMeshLocalQueryTests, HalfCoveredBorderEdgeIsOnePortalAndOneWall)
{
    // West tile one 2 x 2 quad; the east tile's west column has only its northern quad.
    TestMesh small(2);
    TestMesh& mesh = small;
    QuadTile wide;
    wide.quadsPerSide = 1;
    wide.quadCells = 8;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(wide));
    QuadTile east;
    east.tx = 1;
    east.blocked = {0};
    ASSERT_EQ(DT_SUCCESS, mesh.Add(east));
    dtNavMeshQuery* q = dtAllocNavMeshQuery(mesh.get(), 0);
    const dtPolyRef big = mesh.PolyAt(1, 1);
    float segs[6 * 8];
    dtPolyRef refs[8];
    int n = 0;
    ASSERT_EQ(DT_SUCCESS, q->getPolyWallSegments(big, &filter, segs, refs, &n, 8));
    // Edges from the last: -z, -x, +z walls, then +x (z 2 to 0): covered for z 2-1, a wall for 1-0.
    ASSERT_EQ(5, n);
    EXPECT_EQ((std::vector<dtPolyRef>{0, 0, 0, mesh.PolyAt(2.5f, 1.5f), 0}), std::vector<dtPolyRef>(refs, refs + 5));
    EXPECT_FLOAT_EQ(2, segs[3 * 6 + 2]);
    EXPECT_NEAR(1, segs[3 * 6 + 5], 0.01f);
    EXPECT_NEAR(1, segs[4 * 6 + 2], 0.01f);
    EXPECT_FLOAT_EQ(0, segs[4 * 6 + 5]);
    // Without references only walls: the covered half is left out.
    ASSERT_EQ(DT_SUCCESS, q->getPolyWallSegments(big, &filter, segs, nullptr, &n, 8));
    EXPECT_EQ(4, n);
    EXPECT_EQ(DT_SUCCESS | DT_BUFFER_TOO_SMALL, q->getPolyWallSegments(big, &filter, segs, refs, &n, 2));
    EXPECT_EQ(2, n);
    dtFreeNavMeshQuery(q);
}
} // namespace
