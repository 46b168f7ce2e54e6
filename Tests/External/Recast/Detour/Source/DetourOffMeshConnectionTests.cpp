/*
 * Checks how off-mesh connections live in a navigation mesh: when they get a reference, how their
 * ends attach to polygons, which links result and when references stop working. Each test builds
 * its own mesh through TestMesh, adds connections made by Connection, and reads the outcome from
 * references, end-point records, link chains and the change counter. A tile has to be added first,
 * because a mesh without one hands out no connection reference.
 */
#include "External/Recast/Detour/Source/DetourCommon.h"
#include "External/Recast/Detour/Source/DetourNavMesh.h"
#include "Tests/External/Recast/Detour/Source/NavMeshFixtures.h"

#include <gtest/gtest.h>

using navtest::QuadTile;
using navtest::TestMesh;

namespace
{
// The first test reads flags 1, area 2 and user id 77 back through the mesh, so these values have
// to change together with it. With linkDirection 1 the end polygon gets a link to the connection
// too; with 0 only the start polygon does.
dtOffMeshConnectionParams Connection(float x0, float y0, float z0, float x1, float y1, float z1, bool twoWay)
{
    dtOffMeshConnectionParams p = {};
    dtVset(p.startPos, x0, y0, z0);
    dtVset(p.endPos, x1, y1, z1);
    p.radius = 0.5f;
    p.costModifier = -1;
    p.linkDirection = twoWay ? 1 : 0;
    p.flags = 1;
    p.area = 2;
    p.userId = 77;
    return p;
}

// Links from a polygon to connections.
int LinksToConnections(const dtNavMesh* mesh, dtPolyRef poly)
{
    int n = 0;
    for (const dtLink* l = mesh->getFirstLink(poly); l; l = mesh->getLink(l->next))
        if (dtNavMesh::decodePolyIdKind(l->ref) == DT_POLYTYPE_OFFMESH_CONNECTION)
            n++;
    return n;
}

TEST(OffMeshConnectionTests, ReferenceNeedsATileAndEndsAttachWithinClimb)
{
    TestMesh mesh;
    const dtOffMeshConnectionParams p = Connection(0.5f, 0.3f, 0.5f, 2.5f, 0.5f, 2.5f, true);
    EXPECT_EQ(0u, mesh->addOffMeshConnection(&p)); // no tile yet
    ASSERT_EQ(DT_SUCCESS, mesh.Add(QuadTile()));
    const int changes = mesh->getOffMeshConnectionChangeCount();
    const dtPolyRef ref = mesh->addOffMeshConnection(&p);
    // The record index fills the low 16 bits, the kind starts at bit 16 and the salt at bit 48.
    EXPECT_EQ((1ull << 48) | 0x10000u, ref); // salt 1, kind 1, record 0
    EXPECT_EQ(changes + 1, mesh->getOffMeshConnectionChangeCount());

    const dtOffMeshConnection* con = mesh->getOffMeshConnection(ref);
    ASSERT_NE(nullptr, con);
    // 0.3 above the floor with climb 0.4 attaches at the floor; 0.5 above stays waiting.
    EXPECT_TRUE(con->endPoints[0].connected);
    EXPECT_FLOAT_EQ(0, con->endPoints[0].snappedPos[1]);
    EXPECT_FALSE(con->endPoints[1].connected);
    EXPECT_TRUE(mesh->isValidPolyRef(ref));
    EXPECT_EQ(1u, mesh->getPolyFlags(ref));
    EXPECT_EQ(2, mesh->getPolyArea(ref));
    unsigned int user = 0;
    EXPECT_EQ(DT_SUCCESS, mesh->getOffMeshConnectionUserId(ref, &user));
    EXPECT_EQ(77u, user);
    // The one link goes to the start polygon; the waiting end adds none.
    EXPECT_EQ(1, navtest::LinkCount(mesh.get(), ref));
}

TEST(OffMeshConnectionTests, OneWayAndTwoWayLinkTheirEndPolygons)
{
    for (bool twoWay : {false, true})
    {
        TestMesh mesh;
        mesh.AddGrid(2, 1);
        const dtOffMeshConnectionParams p = Connection(0.5f, 0, 0.5f, 6.5f, 0.1f, 2.5f, twoWay);
        const dtPolyRef ref = mesh->addOffMeshConnection(&p);
        ASSERT_NE(0u, ref);
        const dtPolyRef start = mesh.PolyAt(0.5f, 0.5f), end = mesh.PolyAt(6.5f, 2.5f);
        // The connection has a link for each attached end whatever its direction. Direction shows
        // only on the polygon side: the start polygon links to it in both passes, the end polygon
        // only when twoWay is true.
        EXPECT_EQ(2, navtest::LinkCount(mesh.get(), ref));
        EXPECT_EQ(1, LinksToConnections(mesh.get(), start));
        EXPECT_EQ(twoWay ? 1 : 0, LinksToConnections(mesh.get(), end));

        float a[3], b[3];
        // The first argument is the polygon the connection is entered from, and a gets the
        // position on that side: x 0.5 from start, x 6.5 from end, in the one-way pass as well.
        ASSERT_EQ(DT_SUCCESS, mesh->getOffMeshConnectionEndPoints(start, ref, a, b));
        EXPECT_FLOAT_EQ(0.5f, a[0]);
        EXPECT_FLOAT_EQ(0.1f, b[1]); // the requested positions, not the snapped ones
        ASSERT_EQ(DT_SUCCESS, mesh->getOffMeshConnectionEndPoints(end, ref, a, b));
        EXPECT_FLOAT_EQ(6.5f, a[0]);
        EXPECT_EQ(DT_FAILURE, mesh->getOffMeshConnectionEndPoints(mesh.PolyAt(3.5f, 3.5f), ref, a, b));
    }
}

TEST(OffMeshConnectionTests, EditsMoveTheCounterAndStaleReferencesFail)
{
    TestMesh mesh;
    mesh.AddGrid(2, 1);
    const dtOffMeshConnectionParams p = Connection(0.5f, 0, 0.5f, 6.5f, 0, 2.5f, true);
    const dtPolyRef ref = mesh->addOffMeshConnection(&p);
    int count = mesh->getOffMeshConnectionChangeCount();

    EXPECT_EQ(DT_SUCCESS, mesh->setOffMeshConnectionCostModifier(ref, -5));
    // The negative modifier -5 is stored as -1, while 2.5 below is kept as given.
    EXPECT_EQ(-1.0f, mesh->getOffMeshConnection(ref)->costModifier);
    EXPECT_EQ(++count, mesh->getOffMeshConnectionChangeCount());
    EXPECT_EQ(DT_SUCCESS, mesh->setOffMeshConnectionCostModifier(ref, 2.5f));
    EXPECT_EQ(2.5f, mesh->getOffMeshConnection(ref)->costModifier);
    EXPECT_EQ(++count, mesh->getOffMeshConnectionChangeCount());
    EXPECT_EQ(DT_SUCCESS, mesh->setOffMeshConnectionFlags(ref, 4));
    EXPECT_EQ(4u, mesh->getPolyFlags(ref));
    EXPECT_EQ(++count, mesh->getOffMeshConnectionChangeCount());

    // Tiles coming and going detach and re-attach ends without counting as edits.
    const dtTileRef east = mesh->getTileRefAt(1, 1, 0);
    // The mesh frees the tile's block here, since Add passed DT_TILE_FREE_DATA, so a new one is
    // built below. The connection's record and reference outlive the tile.
    ASSERT_EQ(DT_SUCCESS, mesh->removeTile(east, nullptr, nullptr));
    EXPECT_FALSE(mesh->getOffMeshConnection(ref)->endPoints[1].connected);
    EXPECT_TRUE(mesh->getOffMeshConnection(ref)->endPoints[0].connected);
    EXPECT_EQ(1, navtest::LinkCount(mesh.get(), ref));
    QuadTile t;
    t.tx = 1;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(t));
    EXPECT_TRUE(mesh->getOffMeshConnection(ref)->endPoints[1].connected);
    EXPECT_EQ(2, navtest::LinkCount(mesh.get(), ref));
    EXPECT_EQ(1, LinksToConnections(mesh.get(), mesh.PolyAt(6.5f, 2.5f)));
    EXPECT_EQ(count, mesh->getOffMeshConnectionChangeCount());

    EXPECT_EQ(DT_SUCCESS, mesh->removeOffMeshConnection(ref));
    EXPECT_EQ(++count, mesh->getOffMeshConnectionChangeCount());
    EXPECT_EQ(0, LinksToConnections(mesh.get(), mesh.PolyAt(0.5f, 0.5f)));
    const dtPolyRef again = mesh->addOffMeshConnection(&p);
    // The freed record is used again, so only the salt tells the two references apart. This comes
    // before the checks below so that the old reference names an occupied slot and still has to
    // fail.
    EXPECT_EQ(dtNavMesh::decodePolyIdPoly(ref), dtNavMesh::decodePolyIdPoly(again));
    EXPECT_NE(ref, again);
    unsigned int user;
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, mesh->getOffMeshConnectionUserId(ref, &user));
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, mesh->setOffMeshConnectionFlags(ref, 1));
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, mesh->setOffMeshConnectionCostModifier(ref, 1));
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, mesh->removeOffMeshConnection(ref));
    EXPECT_EQ(nullptr, mesh->getOffMeshConnection(ref));
    EXPECT_FALSE(mesh->isValidPolyRef(ref));
    EXPECT_EQ(mesh->getOffMeshConnection(again), mesh->getFirstOffMeshConnection());
    EXPECT_EQ(nullptr, mesh->getNextOffMeshConnection(mesh->getFirstOffMeshConnection()));

    // Read afresh, since adding again moved the counter. Clearing then drops references and links
    // without moving it, whereas the single removal above added one.
    count = mesh->getOffMeshConnectionChangeCount();
    mesh->clearAllOffMeshConnection();
    EXPECT_EQ(nullptr, mesh->getFirstOffMeshConnection());
    EXPECT_FALSE(mesh->isValidPolyRef(again));
    EXPECT_EQ(0, LinksToConnections(mesh.get(), mesh.PolyAt(0.5f, 0.5f)));
    EXPECT_EQ(count, mesh->getOffMeshConnectionChangeCount());
}

TEST(OffMeshConnectionTests, AnEndReachingAcrossATileBorderDetachesWithThatTile)
{
    TestMesh mesh;
    QuadTile west;
    // Without this quad no polygon lies under the end at (3.99, 2.5). The east quad starting at x
    // 4 is 0.01 away, the west quads beside the gap 0.5.
    west.blocked = {2 * 4 + 3}; // the quad x 3-4, z 2-3
    ASSERT_EQ(DT_SUCCESS, mesh.Add(west));
    QuadTile east;
    east.tx = 1;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(east));
    // The end lies in cell (0, 0) just short of the border and snaps to the east tile's edge.
    const dtOffMeshConnectionParams p = Connection(0.5f, 0, 0.5f, 3.99f, 0, 2.5f, false);
    dtNavMesh* nav = mesh.get();
    const dtPolyRef ref = nav->addOffMeshConnection(&p);
    ASSERT_NE(0u, ref);
    ASSERT_TRUE(nav->getOffMeshConnection(ref)->endPoints[1].connected);
    EXPECT_FLOAT_EQ(4.0f, nav->getOffMeshConnection(ref)->endPoints[1].snappedPos[0]);
    // The removed tile is not the one whose cell holds the end, so detaching has to go by the
    // attached polygon, not by the requested position.
    ASSERT_EQ(DT_SUCCESS, nav->removeTile(nav->getTileRefAt(1, 1, 0), nullptr, nullptr));
    EXPECT_FALSE(nav->getOffMeshConnection(ref)->endPoints[1].connected);
    EXPECT_EQ(1, navtest::LinkCount(nav, ref));
    for (const dtLink* l = nav->getFirstLink(ref); l; l = nav->getLink(l->next))
        EXPECT_TRUE(nav->isValidPolyRef(l->ref));
}

TEST(OffMeshConnectionTests, PoolGrowsAndStopsAtTheIndexWidth)
{
    TestMesh mesh;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(QuadTile()));
    dtOffMeshConnectionParams p = Connection(10.5f, 0, 10.5f, 12.5f, 0, 12.5f, true); // both ends waiting
    dtPolyRef last = 0;
    int added = 0;
    // One try more than 16 bits can index: records 0 to 65535 succeed, then the 65537th call
    // returns 0 and ends the loop.
    for (int i = 0; i < 65537; ++i)
    {
        const dtPolyRef ref = mesh->addOffMeshConnection(&p);
        if (!ref)
            break;
        last = ref;
        added++;
    }
    EXPECT_EQ(65536, added);
    EXPECT_EQ(0xffffu, dtNavMesh::decodePolyIdPoly(last));
    // Still kind 1 at index 0xffff, so the index has not run over into the kind bits.
    EXPECT_EQ(1u, dtNavMesh::decodePolyIdKind(last));
}
} // namespace
