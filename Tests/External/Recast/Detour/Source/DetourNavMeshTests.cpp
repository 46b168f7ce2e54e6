/*
 * Exercises dtNavMesh directly: how tiles enter and leave the pool, how their polygons are linked
 * across borders, and how references and boxes find them again. A QuadTile describes a small grid
 * of quads, which becomes a binary block that addTile checks, registers and links to neighbouring
 * tiles. Tests that need to alter the block call BuildQuadTile and addTile themselves, and any
 * edit has to come before addTile, since linking happens there. The tests share no state: they
 * build their own meshes and compare references, link counts and status codes.
 */
#include "External/Recast/Detour/Source/DetourAlloc.h"
#include "External/Recast/Detour/Source/DetourNavMesh.h"
#include "Tests/External/Recast/Detour/Source/NavMeshFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using navtest::QuadTile;
using navtest::TestMesh;

namespace
{
// External links of a tile's polygons, by target tile.
int LinksToTile(const dtNavMesh* mesh, const dtMeshTile* from, const dtMeshTile* to)
{
    int n = 0;
    const dtPolyRef base = mesh->getPolyRefBase(from);
    // The polygon index fills the lowest bits of a reference, so or-ing it into the tile's base
    // gives that polygon's reference. Links form a chain through next, and the chain ends when
    // getLink or getFirstLink yields null. Side 0xff marks a link inside a tile, so only links
    // made across a border are counted.
    for (int i = 0; i < from->header->polyCount; ++i)
        for (const dtLink* l = mesh->getFirstLink(base | (dtPolyRef)i); l; l = mesh->getLink(l->next))
            if (mesh->getTileByRef(l->ref) == to && l->side != 0xff)
                n++;
    return n;
}

TEST(NavMeshTests, ReferencesEncodeSaltSlotKindAndPolygon)
{
    // The four fields use different digits, so a wrong shift or mask shows up in the result. From
    // the top they are 16 bits of salt (abcd), 28 of slot (1234567), 4 of kind (1) and 16 of
    // polygon (89ef).
    const dtPolyRef ref = dtNavMesh::encodePolyId(0xabcd, 0x1234567, 1, 0x89ef);
    EXPECT_EQ(0xabcd12345671'89efull, ref);
    EXPECT_EQ(0xabcdu, dtNavMesh::decodePolyIdSalt(ref));
    EXPECT_EQ(0x1234567u, dtNavMesh::decodePolyIdTile(ref));
    EXPECT_EQ(1u, dtNavMesh::decodePolyIdKind(ref));
    EXPECT_EQ(0x89efu, dtNavMesh::decodePolyIdPoly(ref));

    TestMesh mesh;
    dtTileRef tileRef = 0;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(QuadTile(), 1, &tileRef));
    // A fresh slot has salt 1; the first slot of the pool is 0.
    EXPECT_EQ(1ull << 48, tileRef);
    // One tile already gives a pool of four slots; the pool then doubles as it fills, as the next
    // test shows with nine tiles.
    EXPECT_EQ(4, mesh->getMaxTiles());
}

TEST(NavMeshTests, SurfacesShareCellsButLinkOnlyWithinThemselves)
{
    TestMesh mesh;
    mesh.AddGrid(3, 3, 1);
    EXPECT_EQ(9, mesh->getTileCount());
    EXPECT_EQ(16, mesh->getMaxTiles()); // 4, 8, 16

    QuadTile centre;
    centre.tx = centre.ty = 1;
    EXPECT_EQ(DT_FAILURE, mesh.Add(centre, 1)); // the same cell and surface again
    // The same cell is free on surface 2, because a tile is identified by its surface together
    // with its cell. The tile has no neighbours on that surface, so it must end up with no border
    // links at all.
    ASSERT_EQ(DT_SUCCESS, mesh.Add(centre, 2));

    const dtMeshTile* tiles[4];
    EXPECT_EQ(2, mesh->getTilesAt(1, 1, tiles, 4));
    const dtMeshTile* mid1 = mesh->getTileAt(1, 1, 1);
    const dtMeshTile* mid2 = mesh->getTileAt(2, 1, 1);
    const dtMeshTile* east1 = mesh->getTileAt(1, 2, 1);
    ASSERT_TRUE(mid1 && mid2 && east1);
    EXPECT_NE(mid1, mid2);
    // Four quads along each shared border, linked both ways with the full edge.
    EXPECT_EQ(4, LinksToTile(mesh.get(), mid1, east1));
    EXPECT_EQ(4, LinksToTile(mesh.get(), east1, mid1));
    EXPECT_EQ(0, LinksToTile(mesh.get(), mid2, east1));
    EXPECT_EQ(0, LinksToTile(mesh.get(), east1, mid2));
    EXPECT_EQ(0, LinksToTile(mesh.get(), mid1, mid2));

    // This quad touches the east border of the centre tile at x = 8, so its one border link must
    // lead to the quad at x 8-9.
    const dtPolyRef east = mesh.PolyAt(7.5f, 5.5f);
    bool found = false;
    for (const dtLink* l = mesh->getFirstLink(east); l; l = mesh->getLink(l->next))
        if (l->side != 0xff)
        {
            // Side 0 is the +x border and edge 2 is the quad's own +x edge. The range bmin to bmax
            // gives the linked part of the edge in 255ths, so 0 to 255 is the full edge.
            EXPECT_EQ(0, l->side);
            EXPECT_EQ(2, l->edge);
            EXPECT_EQ(0, l->bmin);
            EXPECT_EQ(255, l->bmax);
            EXPECT_EQ(mesh.PolyAt(8.5f, 5.5f), l->ref);
            found = true;
        }
    EXPECT_TRUE(found);
    EXPECT_EQ(mesh->getTileRefAt(2, 1, 1), mesh->getTileRef(mid2));
    EXPECT_EQ(0u, mesh->getTileRefAt(3, 1, 1));
}

TEST(NavMeshTests, RemovingATileInvalidatesItsReferencesAndUnlinksNeighbours)
{
    TestMesh mesh;
    mesh.AddGrid(2, 1);
    const dtPolyRef old = mesh.PolyAt(4.5f, 0.5f);
    const dtPolyRef west = mesh.PolyAt(3.5f, 0.5f);
    // The quad sits in the south-east corner of the first tile: its neighbours are one quad to the
    // west, one to the north and one over the border at x = 4.
    EXPECT_EQ(3, navtest::LinkCount(mesh.get(), west)); // two inside, one across
    const dtTileRef tileRef = mesh->getTileRefAt(1, 1, 0);

    const unsigned char* data = nullptr;
    // Starting at -1 makes it visible that removeTile writes a size even when it has no block to
    // return.
    int size = -1;
    ASSERT_EQ(DT_SUCCESS, mesh->removeTile(tileRef, &data, &size));
    EXPECT_EQ(nullptr, data); // owned by the mesh, so freed
    EXPECT_EQ(0, size);
    EXPECT_FALSE(mesh->isValidPolyRef(old));
    EXPECT_EQ(2, navtest::LinkCount(mesh.get(), west));
    // Removal changed the slot's salt, so the reference used a moment ago no longer matches and is
    // refused.
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, mesh->removeTile(tileRef, nullptr, nullptr));

    QuadTile again;
    again.tx = 1;
    dtTileRef newRef = 0;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(again, 1, &newRef));
    // The freed slot is used again, with its salt one higher. Without that step the old polygon
    // reference would name a polygon of the new tile, as slot and index are the same.
    EXPECT_EQ(dtNavMesh::decodePolyIdTile(tileRef), dtNavMesh::decodePolyIdTile(newRef));
    EXPECT_EQ(dtNavMesh::decodePolyIdSalt(tileRef) + 1, dtNavMesh::decodePolyIdSalt(newRef));
    EXPECT_FALSE(mesh->isValidPolyRef(old));
    EXPECT_TRUE(mesh->isValidPolyRef(mesh.PolyAt(4.5f, 0.5f)));
    EXPECT_EQ(3, navtest::LinkCount(mesh.get(), west));

    // A block the mesh does not own is handed back.
    int mySize = 0;
    QuadTile third;
    third.tx = 5;
    unsigned char* mine = navtest::BuildQuadTile(third, &mySize);
    dtTileRef mineRef = 0;
    // Flags of 0 leave out DT_TILE_FREE_DATA, so the block stays the caller's. removeTile returns
    // the same pointer and size, and the test must free it.
    ASSERT_EQ(DT_SUCCESS, mesh->addTile(mine, mySize, 0, 1, &mineRef));
    ASSERT_EQ(DT_SUCCESS, mesh->removeTile(mineRef, &data, &size));
    EXPECT_EQ(mine, data);
    EXPECT_EQ(mySize, size);
    dtFree(mine);
}

// Records how many polygons arrive in each processPolygons call, so that a test can check both the
// batch sizes and the number of calls.
class CountingCallback : public dtQueryCallback
{
public:
    std::vector<int> batches;
    void processPolygons(const dtMeshTile*, const dtPolyRef*, const dtPoly**, int count) override
    {
        batches.push_back(count);
    }
};

TEST(NavMeshTests, QueryPolygonsReportsBatchesOf32WithAndWithoutTree)
{
    for (bool tree : {true, false})
    {
        TestMesh mesh(7);
        QuadTile t;
        t.blocked = {0, 1, 2, 3, 4, 5, 6, 7, 8}; // 49 - 9 = 40 polygons
        t.bvTree = tree;
        ASSERT_EQ(DT_SUCCESS, mesh.Add(t));
        CountingCallback cb;
        // The box spans -0.5 to 7.5 on x and z, more than the whole 7 x 7 tile, so all 40 polygons
        // are reported: one full batch of 32, then the remaining 8.
        const float center[3] = {3.5f, 0, 3.5f}, ext[3] = {4, 1, 4};
        EXPECT_EQ(DT_SUCCESS, mesh->queryPolygons(center, ext, &cb));
        EXPECT_EQ((std::vector<int>{32, 8}), cb.batches) << tree;

        // Only what overlaps: a box inside one quad. The tree widens it to whole cell pairs
        // (x and z 5.0 to 6.25), which touch or enter the eight quads around.
        CountingCallback one;
        const float c1[3] = {5.5f, 0, 5.5f}, e1[3] = {0.25f, 1, 0.25f};
        mesh->queryPolygons(c1, e1, &one);
        EXPECT_EQ(std::vector<int>{tree ? 9 : 1}, one.batches) << tree;

        CountingCallback none;
        // No tile lies near x = 30, and the callback is then not called at all, rather than called
        // with a count of 0.
        const float c2[3] = {30, 0, 3}, e2[3] = {1, 1, 1};
        mesh->queryPolygons(c2, e2, &none);
        EXPECT_TRUE(none.batches.empty());
    }
}

TEST(NavMeshTests, PortalEdgesMatchWithinTheFirstVertexTolerance)
{
    struct Case
    {
        float shift; // of the east tile's west edge along x
        int links;
    } cases[] = {{0.0f, 4}, {0.005f, 4}, {0.02f, 0}};
    for (const Case& c : cases)
    {
        TestMesh mesh;
        ASSERT_EQ(DT_SUCCESS, mesh.Add(QuadTile()));
        QuadTile east;
        east.tx = 1;
        int size = 0;
        unsigned char* data = navtest::BuildQuadTile(east, &size);
        dtMeshHeader* h = (dtMeshHeader*)data;
        float* verts = (float*)(data + sizeof(dtMeshHeader));
        // Vertices directly follow the header. Those at exactly x = 4 form the east tile's west
        // border, and 4 has an exact float value, so the comparison is reliable. Moving them
        // before addTile matters because borders are matched when the tile is added.
        for (int i = 0; i < h->vertCount; ++i)
            if (verts[i * 3] == 4.0f)
                verts[i * 3] += c.shift;
        ASSERT_EQ(DT_SUCCESS, mesh->addTile(data, size, DT_TILE_FREE_DATA, 1, nullptr));
        // Both directions are counted, since a link is stored separately on each side. Either all
        // four quad pairs match or none do: a gap of 0.005 is accepted and 0.02 is not.
        EXPECT_EQ(c.links, LinksToTile(mesh.get(), mesh->getTileAt(1, 0, 0), mesh->getTileAt(1, 1, 0))) << c.shift;
        EXPECT_EQ(c.links, LinksToTile(mesh.get(), mesh->getTileAt(1, 1, 0), mesh->getTileAt(1, 0, 0))) << c.shift;
    }
}

TEST(NavMeshTests, OneWideEdgeLinksToThreeNarrowPolygonsAndGeometryKeepsTheFirstTwo)
{
    TestMesh mesh(3);
    QuadTile wide;
    wide.quadsPerSide = 1;
    wide.quadCells = 12;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(wide));
    QuadTile narrow;
    narrow.tx = 1;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(narrow));

    const dtPolyRef big = mesh.PolyAt(1.5f, 1.5f);
    // Each narrow quad covers about a third of the wide edge, roughly 85 of 255. The sum shows
    // that the three ranges together span the edge without a large gap or overlap; the margin of 2
    // allows for rounding to bytes.
    int covered = 0;
    for (const dtLink* l = mesh->getFirstLink(big); l; l = mesh->getLink(l->next))
    {
        EXPECT_EQ(2, l->edge);
        EXPECT_EQ(0, l->side);
        EXPECT_LT(l->bmin, l->bmax);
        covered += l->bmax - l->bmin;
    }
    EXPECT_EQ(3, navtest::LinkCount(mesh.get(), big));
    EXPECT_NEAR(255, covered, 2);

    float verts[18];
    dtPolyRef neis[4 * 4];
    ASSERT_EQ(4, mesh->getPolyGeometry(big, verts, neis, 4));
    // Neighbours are stored in a fixed number of slots per edge. With four slots, edge 2 owns
    // entries 8 to 11: three hold the narrow quads and the last stays 0. Edge 0 has no neighbour,
    // so its first slot is 0 too.
    EXPECT_NE(0u, neis[2 * 4 + 2]);
    EXPECT_EQ(0u, neis[2 * 4 + 3]);
    EXPECT_EQ(0u, neis[0]);
    dtPolyRef two[4 * 2];
    // With room for two per edge the stride shrinks, so edge 2 now starts at entry 4. The third
    // neighbour is dropped and the first two keep their order.
    ASSERT_EQ(4, mesh->getPolyGeometry(big, verts, two, 2));
    EXPECT_EQ(neis[2 * 4 + 0], two[2 * 2 + 0]);
    EXPECT_EQ(neis[2 * 4 + 1], two[2 * 2 + 1]);
    EXPECT_FLOAT_EQ(3, verts[2 * 3 + 0]);
}

TEST(NavMeshTests, NearestPolygonAndLookupsByReference)
{
    TestMesh mesh;
    mesh.AddGrid(2, 2);
    const float center[3] = {5.2f, 0.3f, 6.7f}, ext[3] = {1, 1, 1};
    float nearest[3];
    const dtPolyRef ref = mesh->findNearestPoly(center, ext, nearest);
    EXPECT_EQ(mesh.PolyAt(5.2f, 6.7f), ref);
    EXPECT_FLOAT_EQ(5.2f, nearest[0]);
    EXPECT_FLOAT_EQ(0, nearest[1]);
    EXPECT_FLOAT_EQ(6.7f, nearest[2]);
    const float away[3] = {50, 0, 50};
    EXPECT_EQ(0u, mesh->findNearestPoly(away, ext, nearest));
    EXPECT_EQ(0, nearest[0]);

    int tx, ty;
    // Tiles are 4 units wide, so -0.5 / 4 must round down to -1, where truncation would give 0; 9
    // / 4 = 2.25 gives 2.
    const float pos[3] = {-0.5f, 0, 9.0f};
    mesh->calcTileLoc(pos, &tx, &ty);
    EXPECT_EQ(-1, tx);
    EXPECT_EQ(2, ty);
    // Converting a float this large straight to int is undefined in C++, hence the limit of 2^24
    // in either direction.
    const float huge[3] = {1e30f, 0, -1e30f};
    mesh->calcTileLoc(huge, &tx, &ty);
    EXPECT_EQ(16777216, tx); // quotients clamped before the floor
    EXPECT_EQ(-16777216, ty);

    unsigned int flags = 9;
    unsigned char area = 9;
    mesh->getPolyFlagsAndArea(ref, &flags, &area);
    EXPECT_EQ(1u, flags);
    EXPECT_EQ(0, area);
    // Adding 100 changes just the polygon index, which then exceeds the tile's 16 polygons. The
    // flags become 0 instead of keeping their earlier value.
    mesh->getPolyFlagsAndArea(ref + 100, &flags, &area); // past polyCount
    EXPECT_EQ(0u, flags);
    const dtMeshTile* tile;
    const dtPoly* poly;
    EXPECT_EQ(DT_FAILURE, mesh->getTileAndPolyByRef(0, &tile, &poly));
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, mesh->getTileAndPolyByRef(ref + 100, &tile, &poly));
    // Bit 20 is where the slot field starts, so this names a slot of at least 99, beyond the pool.
    // Adding 1 at bit 48 in the next check keeps the slot and alters the salt. A zero reference,
    // by contrast, gives plain DT_FAILURE without the parameter flag.
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, mesh->getTileAndPolyByRef(ref | (99ull << 20), &tile, &poly));
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, mesh->getTileAndPolyByRef(ref + (1ull << 48), &tile, &poly));
    EXPECT_EQ(nullptr, mesh->getTileByRef(ref + (1ull << 48)));
}

// A valid 2 x 2 block, spoiled one way per case; each must be refused and leave the mesh empty.
TEST(NavMeshTests, HostileBlocksAreRefusedWithAStatus)
{
    // Several cases use the first value past a limit: the block has 9 vertices and 4 polygons, so
    // vertex 9 and tree leaf 4 are just out of range. Neighbour 5 is too, because neighbours are
    // stored as index plus one.
    struct Case
    {
        const char* what;
        // Added to the real size, except that 40 stands for an absolute length of 40 bytes.
        int sizeChange;
        void (*spoil)(unsigned char* data);
        dtStatus expected;
    } cases[] = {
        {"shorter than a header", 40 - 0, nullptr, DT_FAILURE | DT_WRONG_MAGIC},
        {"one byte more", +1, nullptr, DT_FAILURE},
        {"wrong magic", 0, [](unsigned char* d) { d[0] = 'X'; }, DT_FAILURE | DT_WRONG_MAGIC},
        {"wrong version", 0, [](unsigned char* d) { ((dtMeshHeader*)d)->version = 15; }, DT_FAILURE | DT_WRONG_VERSION},
        {"count past the block", 0, [](unsigned char* d) { ((dtMeshHeader*)d)->polyCount = 0x7fffffff; }, DT_FAILURE},
        {"negative count", 0, [](unsigned char* d) { ((dtMeshHeader*)d)->vertCount = -1; }, DT_FAILURE},
        {"counts shifted, total kept", 0,
         [](unsigned char* d) {
             // The total still equals the block's length, so a size check alone would accept it;
             // the block has to be refused for what it contains.
             dtMeshHeader* h = (dtMeshHeader*)d;
             h->vertCount -= 8; // -96 bytes
             h->polyCount += 3; // +96 bytes
         },
         DT_FAILURE | DT_WRONG_MAGIC},
        {"bad vertex index", 0, [](unsigned char* d) { navtest::Poly(d, 1)->verts[2] = 9; }, DT_FAILURE | DT_WRONG_MAGIC},
        {"area 40", 0, [](unsigned char* d) { navtest::Poly(d, 0)->area = 40; }, DT_FAILURE | DT_WRONG_MAGIC},
        {"seven vertices", 0, [](unsigned char* d) { navtest::Poly(d, 0)->vertCount = 7; }, DT_FAILURE | DT_WRONG_MAGIC},
        {"neighbour past the polygons", 0, [](unsigned char* d) { navtest::Poly(d, 0)->neis[1] = 5; },
         DT_FAILURE | DT_WRONG_MAGIC},
        {"portal side 9", 0, [](unsigned char* d) { navtest::Poly(d, 0)->neis[0] = 0x8009; }, DT_FAILURE | DT_WRONG_MAGIC},
        {"detail triangles past the block", 0, [](unsigned char* d) { navtest::Detail(d, 3)->triBase = 7; },
         DT_FAILURE | DT_WRONG_MAGIC},
        {"detail vertex past the polygon", 0, [](unsigned char* d) { navtest::Tri(d, 0)[2] = 4; },
         DT_FAILURE | DT_WRONG_MAGIC},
        {"tree leaf past the polygons", 0, [](unsigned char* d) { navtest::Node(d, 2)->i = 4; },
         DT_FAILURE | DT_WRONG_MAGIC},
        {"tree escape past the tree", 0, [](unsigned char* d) { navtest::Node(d, 1)->i = -9; },
         DT_FAILURE | DT_WRONG_MAGIC},
    };
    for (const Case& c : cases)
    {
        TestMesh mesh(2);
        QuadTile t;
        t.quadsPerSide = 2;
        int size = 0;
        unsigned char* built = navtest::BuildQuadTile(t, &size);
        const int given = c.sizeChange == 40 ? 40 : size + c.sizeChange;
        // A copy of the given length, so that a read past it is the sanitizer's to see.
        unsigned char* data = (unsigned char*)dtAlloc(given);
        memcpy(data, built, (size_t)(given < size ? given : size));
        // The added byte lies outside the copy, so it is set here to avoid passing on
        // uninitialised memory.
        if (given > size)
            data[size] = 0;
        dtFree(built);
        if (c.spoil)
            c.spoil(data);
        // A refused block remains the caller's even with DT_TILE_FREE_DATA set, which is why the
        // test frees it at the end of the loop.
        EXPECT_EQ(c.expected, mesh->addTile(data, given, DT_TILE_FREE_DATA, 1, nullptr)) << c.what;
        EXPECT_EQ(0, mesh->getTileCount()) << c.what;
        // The box covers the whole tile area, so finding nothing shows that no part of the refused
        // tile was left registered in its cell.
        const float center[3] = {1, 0, 1}, ext[3] = {2, 2, 2};
        EXPECT_EQ(0u, mesh->findNearestPoly(center, ext, nullptr)) << c.what;
        dtFree(data);
    }
}
} // namespace
