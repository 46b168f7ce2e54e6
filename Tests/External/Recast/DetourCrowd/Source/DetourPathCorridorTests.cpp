/*
 * Exercises the path corridor, which holds a list of polygons with a position at its head and a
 * target at its tail. A table checks the merge functions on bare numbers; the other tests run on
 * small quad meshes from QueryMesh. Most of these follow one order: init, reset to a first polygon
 * and position, setCorridor with a path and target, then the move, shortcut or corner call under
 * test. One test instead compares string pulling with and without a portal cache.
 */
#include "External/Recast/DetourCrowd/Source/DetourPathCorridor.h"
#include "Tests/External/Recast/DetourCrowd/Source/CrowdFixtures.h"

#include <gtest/gtest.h>

#include <string.h>

using navtest::QueryMesh;

namespace
{
// The shape shared by the three merges: path, its length, its capacity, visited, its length. The
// path is rewritten in place and the new length returned.
typedef int (*Merge)(dtPolyRef*, int, int, const dtPolyRef*, int);

struct MergeCase
{
    const char* name;
    Merge merge;
    std::vector<dtPolyRef> path;
    std::vector<dtPolyRef> visited;
    int capacity;
    std::vector<dtPolyRef> expected;
};

TEST(PathCorridorTests, MergesTakeTheirMatchAndStayWithinCapacity)
{
    // With path {1, 2, 3} and visited {1, 7, 8}, a moved start matches at 1 and puts 8, 7 in
    // front, giving {8, 7, 1, 2, 3}; capacity 4 cuts the tail. In {5, 1, 6, 1} polygon 1 is
    // matched at its first place, so 1, 6 go in front. A shortcut whose match is the first visited
    // polygon has nothing to insert and leaves the path alone.
    const MergeCase cases[] = {
        // Start moved: the largest path index, the visited run reversed in front.
        {"start moved within path", dtMergeCorridorStartMoved, {1, 2, 3, 4}, {1, 5, 2}, 8, {2, 3, 4}},
        {"start moved off path", dtMergeCorridorStartMoved, {1, 2, 3}, {1, 7, 8}, 8, {8, 7, 1, 2, 3}},
        {"start moved cut", dtMergeCorridorStartMoved, {1, 2, 3}, {1, 7, 8}, 4, {8, 7, 1, 2}},
        {"start moved smallest visited", dtMergeCorridorStartMoved, {1, 2, 3}, {5, 1, 6, 1}, 8, {1, 6, 1, 2, 3}},
        {"start moved no match", dtMergeCorridorStartMoved, {1, 2, 3}, {7, 8}, 8, {1, 2, 3}},
        // End moved: the smallest path index, the visited run after it appended.
        {"end moved", dtMergeCorridorEndMoved, {1, 2, 3}, {3, 4, 5}, 8, {1, 2, 3, 4, 5}},
        {"end moved back", dtMergeCorridorEndMoved, {1, 2, 3}, {2, 9}, 8, {1, 2, 9}},
        {"end moved cut", dtMergeCorridorEndMoved, {1, 2, 3}, {3, 4, 5}, 4, {1, 2, 3, 4}},
        {"end moved no match", dtMergeCorridorEndMoved, {1, 2, 3}, {7}, 8, {1, 2, 3}},
        // Shortcut: visited before the match, then the path from the match on.
        {"shortcut", dtMergeCorridorStartShortcut, {1, 2, 3, 4, 5}, {1, 6, 4}, 8, {1, 6, 4, 5}},
        {"shortcut cut", dtMergeCorridorStartShortcut, {1, 2, 3, 4, 5}, {1, 6, 7, 4}, 4, {1, 6, 7, 4}},
        {"shortcut first visited", dtMergeCorridorStartShortcut, {1, 2, 3}, {3}, 8, {1, 2, 3}},
        {"shortcut no match", dtMergeCorridorStartShortcut, {1, 2, 3}, {8, 9}, 8, {1, 2, 3}},
    };
    for (const MergeCase& c : cases)
    {
        std::vector<dtPolyRef> path = c.path;
        // A merge can make the path longer than it was, as when three polygons become five, so it
        // needs room past the original length.
        path.resize(16, 0);
        const int n = c.merge(path.data(), (int)c.path.size(), c.capacity, c.visited.data(), (int)c.visited.size());
        path.resize(n);
        EXPECT_EQ(c.expected, path) << c.name;
        for (size_t i = c.capacity; i < 16 && i >= c.path.size(); ++i)
            EXPECT_EQ(0u, path.size() > i ? path[i] : 0u) << c.name;
    }
}

TEST(PathCorridorTests, ResetSetAndGrowth)
{
    QueryMesh m;
    dtPathCorridor c;
    ASSERT_TRUE(c.init(m.mesh.get(), 32));
    const float p[3] = {1.5f, 0, 1.5f};
    c.reset(m.mesh.PolyAt(1.5f, 1.5f), p);
    EXPECT_EQ(1, c.getPathCount());
    EXPECT_TRUE(c.isPathValid());

    const float q[3] = {3.5f, 0, 3.5f};
    // A reset to reference 0 only takes away validity: the path count, position and target stay
    // those of the reset before.
    c.reset(0, q);
    EXPECT_EQ(1, c.getPathCount());
    EXPECT_FALSE(c.isPathValid());
    EXPECT_EQ(1.5f, c.getPos()[0]);
    EXPECT_EQ(1.5f, c.getTarget()[2]);

    // 33 polygons into 32: one more block.
    std::vector<dtPolyRef> path(33);
    // Filler rather than a route: i % 8 runs along the bottom row of both tiles and jumps back to
    // x 0.5 after 7.5. Only the length of 33 matters for the growth.
    for (int i = 0; i < 33; ++i)
        path[i] = m.mesh.PolyAt(0.5f + (i % 8), 0.5f);
    const float target[3] = {7.5f, 5, 0.5f};
    c.setCorridor(target, m.query, path.data(), 33, true);
    EXPECT_EQ(64, c.getPathCapacity());
    EXPECT_EQ(33, c.getPathCount());
    EXPECT_EQ(path.back(), c.getLastPoly());
    EXPECT_EQ(dtPathCorridor::kPathValid | dtPathCorridor::kPathPartial, c.getFlags());
    EXPECT_FLOAT_EQ(0, c.getTarget()[1]); // onto the last polygon

    c.setCorridor(target, m.query, path.data(), 0, false);
    EXPECT_EQ(0, c.getFlags());
    EXPECT_EQ(64, c.getPathCapacity());
}

void* RefusedRealloc(void*, int)
{
    return nullptr;
}

TEST(PathCorridorTests, RefusedGrowthKeepsTheOldPath)
{
    QueryMesh m;
    dtPathCorridor c;
    ASSERT_TRUE(c.init(m.mesh.get(), 32));
    std::vector<dtPolyRef> path(40);
    for (int i = 0; i < 40; ++i)
        path[i] = m.mesh.PolyAt(0.5f + (i % 8), 0.5f);
    const float target[3] = {3.5f, 0, 0.5f};
    c.setCorridor(target, m.query, path.data(), 3, false);
    // Only the realloc hook is replaced, so growing from 32 to hold 40 fails. The hook is global
    // and must be put back before the checks; a return in between would leave it in force for
    // later tests.
    dtAllocSetCustom(nullptr, nullptr, nullptr, nullptr, RefusedRealloc);
    const float other[3] = {7.5f, 0, 0.5f};
    c.setCorridor(other, m.query, path.data(), 40, true);
    dtAllocSetCustom(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(32, c.getPathCapacity());
    EXPECT_EQ(3, c.getPathCount());
    EXPECT_EQ(3.5f, c.getTarget()[0]);
    // The refused call passed true for partial, so the plain valid flag shows that nothing of it
    // was taken over.
    EXPECT_EQ(dtPathCorridor::kPathValid, c.getFlags());
}

TEST(PathCorridorTests, StaleAfterConnectionEditsAndRefusesTargetUpdate)
{
    QueryMesh m;
    dtPathCorridor c;
    ASSERT_TRUE(c.init(m.mesh.get(), 32));
    const float p[3] = {0.5f, 0, 0.5f};
    const dtPolyRef ref = m.mesh.PolyAt(0.5f, 0.5f);
    c.reset(ref, p);
    EXPECT_FALSE(c.isPathStale());
    const float t[3] = {0.7f, 0, 0.6f};
    EXPECT_TRUE(c.updateTargetPosition(ref, t));
    EXPECT_FALSE(c.updateTargetPosition(m.mesh.PolyAt(1.5f, 0.5f), p)); // not the last polygon

    dtOffMeshConnectionParams link = {};
    dtVset(link.startPos, 0.5f, 0, 0.5f);
    dtVset(link.endPos, 2.5f, 0, 2.5f);
    link.radius = 0.5f;
    link.costModifier = -1;
    link.flags = 1;
    ASSERT_NE(0u, m.mesh->addOffMeshConnection(&link));
    // The added connection alone makes the corridor stale; its own path was not touched.
    EXPECT_TRUE(c.isPathStale());
    const float u[3] = {0.2f, 0, 0.2f};
    // ref is still the last polygon, so this refusal comes from staleness, and the target keeps
    // the x of 0.7 set before the edit.
    EXPECT_FALSE(c.updateTargetPosition(ref, u));
    EXPECT_EQ(0.7f, c.getTarget()[0]);

    c.setCorridor(u, m.query, &ref, 1, false);
    EXPECT_TRUE(c.isPathStale()); // installing a path leaves the stamp
    // Whoever installs a new path after an edit has to mark it current as a separate step.
    c.SetPathStale(false);
    EXPECT_FALSE(c.isPathStale());
    c.SetPathStale(true);
    EXPECT_TRUE(c.isPathStale());
}

TEST(PathCorridorTests, CornersMovesAndShortcuts)
{
    // Quad (1, 1) of the first tile is blocked: the way from (0.5, 1.5) to (2.5, 1.5) bends.
    QueryMesh m(2, 1, {1 * 4 + 1});
    dtPathCorridor c;
    ASSERT_TRUE(c.init(m.mesh.get(), 32));
    const float start[3] = {0.5f, 0, 1.5f};
    const float end[3] = {2.5f, 0, 1.5f};
    const std::vector<dtPolyRef> path = m.Path(0.5f, 1.5f, 2.5f, 1.5f);
    ASSERT_GE(path.size(), 3u);
    // reset comes first because it cuts the corridor to one polygon; after setCorridor it would
    // throw the path away.
    c.reset(path[0], start);
    c.setCorridor(end, m.query, path.data(), (int)path.size(), false);

    float verts[4 * 3];
    unsigned char flags[4];
    dtPolyRef polys[4];
    int n = 0;
    EXPECT_EQ(DT_SUCCESS, c.findCorners(verts, flags, polys, &n, 4, m.query));
    // The shortest way round the blocked quad bends at two of its corners, for example (1, 2) and
    // (2, 2), and then reaches the end, so four slots are enough.
    ASSERT_GE(n, 2);
    EXPECT_EQ(DT_STRAIGHTPATH_END, flags[n - 1]);
    EXPECT_FLOAT_EQ(2.5f, verts[(n - 1) * 3]);

    // Sliding along the corridor drops the polygons left behind.
    const float ahead[3] = {0.5f, 0, 2.5f};
    c.movePosition(ahead, m.query, &m.filter);
    EXPECT_EQ(m.mesh.PolyAt(0.5f, 2.5f), c.getFirstPoly());
    EXPECT_FLOAT_EQ(2.5f, c.getPos()[2]);
    EXPECT_TRUE(c.containsPolyByRef(path.back()));
    // The path goes round by the upper row, so quad (0, 2) is already in it and the move cuts off
    // what came before.
    EXPECT_FALSE(c.containsPolyByRef(path[0]));

    // Moving the target one quad on extends the end.
    const float further[3] = {3.5f, 0, 1.5f};
    c.moveTargetPosition(further, m.query, &m.filter);
    EXPECT_EQ(m.mesh.PolyAt(3.5f, 1.5f), c.getLastPoly());
    EXPECT_FLOAT_EQ(3.5f, c.getTarget()[0]);

    // Standing on the only corner: none left.
    c.setToEnd();
    EXPECT_EQ(1, c.getPathCount());
    // Having no corner is a success with n at 0, so callers must look at n before using flags[n -
    // 1].
    EXPECT_EQ(DT_SUCCESS, c.findCorners(verts, flags, polys, &n, 4, m.query));
    EXPECT_EQ(0, n);
}

// The string pull through a path's kept portals gives the plain one's corners, byte for byte,
// while the path loses polygons at its head, and never reads what it kept from another mesh.
TEST(PathCorridorTests, KeptPortalsGiveThePlainCorners)
{
    QueryMesh m(2, 1, {5, 6, 9});
    const std::vector<dtPolyRef> path = m.Path(0.5f, 0.5f, 7.5f, 3.5f);
    ASSERT_GE(path.size(), 8u);
    const float end[3] = {7.5f, 0, 3.5f};
    // Zeroed arrays matter here: same compares them whole, so slots that a pull did not write must
    // hold equal bytes in both results.
    struct Corners
    {
        float verts[4 * 3] = {};
        unsigned char flags[4] = {};
        dtPolyRef refs[4] = {};
        int n = 0;
        dtStatus status = 0;
    };
    auto pull = [&](const dtNavMeshQuery* query, size_t head, dtPortalCache* cache) {
        Corners c;
        float start[3];
        // The start is the point of the head polygon nearest the end, so it moves along as
        // polygons are dropped.
        query->closestPointOnPoly(path[head], end, start);
        const dtPolyRef* p = path.data() + head;
        const int n = (int)(path.size() - head);
        c.status = cache ? query->findStraightPath(start, end, p, n, c.verts, c.flags, c.refs, &c.n, 4, cache)
                         : query->findStraightPath(start, end, p, n, c.verts, c.flags, c.refs, &c.n, 4);
        return c;
    };
    auto same = [](const Corners& a, const Corners& b) {
        return a.n == b.n && a.status == b.status && !memcmp(a.verts, b.verts, sizeof(a.verts)) &&
               !memcmp(a.flags, b.flags, sizeof(a.flags)) && !memcmp(a.refs, b.refs, sizeof(a.refs));
    };
    dtPortalCache cache;
    // The first pass begins with an empty cache and shortens the path step by step. The second
    // goes back to the full path with a cache last used for a single polygon.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t head = 0; head < path.size(); ++head)
            EXPECT_TRUE(same(pull(m.query, head, nullptr), pull(m.query, head, &cache))) << pass << " " << head;

    // The same layout a unit higher: the same references, other portals.
    navtest::TestMesh raised;
    // Tiles are added in the same order with the same blocked quads, so the references match those
    // in path and only the heights differ. A cache that went by references alone would return
    // portals at height 0.
    for (int x = 0; x < 2; ++x)
    {
        navtest::QuadTile t;
        t.tx = x;
        t.y = 1;
        if (x == 0)
            t.blocked = {5, 6, 9};
        ASSERT_EQ(DT_SUCCESS, raised.Add(t));
    }
    dtNavMeshQuery* query = dtAllocNavMeshQuery(raised.get(), 2048);
    const Corners plain = pull(query, 0, nullptr);
    const Corners kept = pull(query, 0, &cache);
    EXPECT_TRUE(same(plain, kept));
    // Height 1 can only come from the raised mesh.
    EXPECT_EQ(1.0f, kept.verts[1]);
    dtFreeNavMeshQuery(query);
}

TEST(PathCorridorTests, VisibilityShortcutAndTopology)
{
    QueryMesh m;
    dtPathCorridor c;
    ASSERT_TRUE(c.init(m.mesh.get(), 32));
    // A detour through the row above, although the straight row is open.
    std::vector<dtPolyRef> detour;
    detour.push_back(m.mesh.PolyAt(0.5f, 0.5f));
    for (int x = 0; x < 4; ++x)
        detour.push_back(m.mesh.PolyAt(0.5f + x, 1.5f));
    detour.push_back(m.mesh.PolyAt(3.5f, 0.5f));
    const float start[3] = {0.5f, 0, 0.5f};
    const float end[3] = {3.5f, 0, 0.5f};
    c.reset(detour[0], start);
    c.setCorridor(end, m.query, detour.data(), (int)detour.size(), false);

    // A look far past the mesh's edge stops short of 0.99 of the way: no shortcut.
    c.optimizePathVisibility(end, 10.0f, m.query, &m.filter);
    // From x 0.5 the ray leaves the mesh at x 8, about three quarters of its 10 units, so all six
    // polygons stay.
    EXPECT_EQ(6, c.getPathCount());
    c.optimizePathVisibility(end, 3.0f, m.query, &m.filter);
    ASSERT_EQ(4, c.getPathCount());
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(m.mesh.PolyAt(0.5f + x, 0.5f), c.getPath()[x]);
    // The detour is installed again before each optimizer, since the one before has shortened it.
    c.setCorridor(end, m.query, detour.data(), (int)detour.size(), false);
    c.optimizePathVisibilitySimple(end, m.query, &m.filter);
    EXPECT_EQ(4, c.getPathCount());

    c.setCorridor(end, m.query, detour.data(), (int)detour.size(), false);
    EXPECT_TRUE(c.optimizePathTopology(m.query, &m.filter));
    EXPECT_LT(c.getPathCount(), (int)detour.size());
    EXPECT_EQ(detour.back(), c.getLastPoly());

    // With two polygons there is nothing between the ends to replace, so the call returns false
    // and keeps the path.
    c.setCorridor(end, m.query, detour.data(), 2, false);
    EXPECT_FALSE(c.optimizePathTopology(m.query, &m.filter));
    EXPECT_EQ(2, c.getPathCount());
}

TEST(PathCorridorTests, OffMeshConnectionCrossing)
{
    QueryMesh m;
    dtOffMeshConnectionParams link = {};
    dtVset(link.startPos, 0.5f, 0, 0.5f);
    dtVset(link.endPos, 6.5f, 0, 2.5f);
    link.radius = 0.5f;
    link.costModifier = -1;
    link.flags = 1;
    const dtPolyRef con = m.mesh->addOffMeshConnection(&link);
    ASSERT_NE(0u, con);
    dtPathCorridor c;
    ASSERT_TRUE(c.init(m.mesh.get(), 32));
    const dtPolyRef path[3] = {m.mesh.PolyAt(0.5f, 0.5f), con, m.mesh.PolyAt(6.5f, 2.5f)};
    const float start[3] = {0.5f, 0, 0.5f};
    const float end[3] = {6.5f, 0, 2.5f};
    c.reset(path[0], start);
    c.setCorridor(end, m.query, path, 3, false);
    c.SetPathStale(false);

    float verts[4 * 3];
    unsigned char flags[4];
    dtPolyRef polys[4];
    int n = 0;
    c.findCorners(verts, flags, polys, &n, 4, m.query);
    ASSERT_EQ(1, n); // the link's start ends the corners
    // The link starts exactly at the corridor's position, yet its corner is kept, while a plain
    // end underfoot was dropped in CornersMovesAndShortcuts. The flag tells the caller that a
    // connection comes next.
    EXPECT_EQ(DT_STRAIGHTPATH_OFFMESH_CONNECTION, flags[0] & DT_STRAIGHTPATH_OFFMESH_CONNECTION);

    float a[3], b[3];
    // A reference that is not in the path is refused and leaves all three polygons in place.
    EXPECT_FALSE(c.moveOverOffmeshConnection(con + 1, a, b, m.query));
    EXPECT_EQ(3, c.getPathCount());
    EXPECT_TRUE(c.moveOverOffmeshConnection(con, a, b, m.query));
    // Crossing drops the connection and everything before it, leaving the landing polygon, and
    // puts the position at the link's far end.
    EXPECT_EQ(1, c.getPathCount());
    EXPECT_EQ(path[2], c.getFirstPoly());
    EXPECT_FLOAT_EQ(6.5f, c.getPos()[0]);
}
} // namespace
