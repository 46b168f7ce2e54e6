/*
 * Checks that cutting obstacle footprints out of a navigation mesh tile leaves the right walkable
 * area and a tile Detour still accepts. A test keeps a serialized tile in a Block, carves it with
 * Box shapes and reads the written bytes through View, which sums polygon areas. The expected
 * areas come from hand arithmetic or, for random boxes, from polygon differences computed by GEOS.
 * The Block owns both tile and result, so a View of the result lasts just until the next Carve.
 */
#include "Runtime/NavMesh/NavMeshTileCarving.h"

#include "External/Recast/Detour/Source/DetourAlloc.h"
#include "External/Recast/Detour/Source/DetourNavMesh.h"
#include "Runtime/NavMesh/HullAvoidance.h"
#include "Runtime/NavMesh/NavMeshCarveData.h"
#include "Runtime/NavMesh/NavMeshObstacle.h"
#include "Tests/External/Recast/Detour/Source/NavMeshFixtures.h"
#include "Tests/External/Recast/Detour/Source/NavMeshQuadTiles.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <math.h>
#include <random>
#include <vector>

using namespace navtest;

namespace
{
const float kTile = TileSize(4); // 4 units

// The extents are half sizes along the box's own axes, and yaw turns it about y in radians: at 0
// the axes are the world's, at pi/2 xAxis becomes (0, 0, -1).
NavMeshCarveData Box(Vector3f position, Vector3f extents, float yaw = 0.0f)
{
    NavMeshCarveData d;
    d.shape = kObstacleShapeBox;
    d.position = position;
    d.extents = extents;
    d.xAxis = Vector3f(cosf(yaw), 0, -sinf(yaw));
    d.yAxis = Vector3f(0, 1, 0);
    d.zAxis = Vector3f(sinf(yaw), 0, cosf(yaw));
    // Receives the half sizes of the upright box around the turned one, so the bounds enclose the
    // shape at any yaw.
    float w[3];
    CalcBoxWorldExtents(w, extents.GetPtr(), d.xAxis.GetPtr(), d.yAxis.GetPtr(), d.zAxis.GetPtr());
    d.bounds = MinMaxAABB(position - Vector3f(w), position + Vector3f(w));
    return d;
}

// A block and the result of carving it, both freed at the end.
struct Block
{
    Block() { data = BuildQuadTile(QuadTile(), &size); }
    // Takes ownership of d, which must come from Detour's allocator because the destructor passes
    // it to dtFree.
    explicit Block(unsigned char* d, int s) : data(d), size(s) {}
    ~Block()
    {
        dtFree(data);
        dtFree(out);
    }
    int Carve(const std::vector<NavMeshCarveData>& shapes, float height = 2.0f, float radius = 0.0f)
    {
        // Frees the previous result first, so one tile can be carved repeatedly.
        dtFree(out);
        return CarveNavMeshTile(&out, &outSize, data, size, shapes.size(), shapes.data(), height, radius, kTile);
    }
    unsigned char* data = nullptr;
    int size = 0;
    unsigned char* out = nullptr;
    int outSize = 0;
};

struct View
{
    explicit View(const unsigned char* d)
    {
        header = (const dtMeshHeader*)d;
        verts = (const float*)(d + sizeof(dtMeshHeader));
        polys = (const dtPoly*)(verts + 3 * header->vertCount);
    }
    // Walkable area in x and z of the polygons whose first vertex lies between the two heights.
    double Area(float yMin = -1e9f, float yMax = 1e9f) const
    {
        double a = 0;
        for (int i = 0; i < header->polyCount; ++i)
        {
            const dtPoly& p = polys[i];
            const float* v0 = &verts[p.verts[0] * 3];
            if (v0[1] < yMin || v0[1] > yMax)
                continue;
            // A fan from the first vertex, adding signed triangle areas. Corners (0,0), (0,4),
            // (4,4), (4,0) in x and z give 8 + 8 = 16; the opposite winding would count as
            // negative.
            for (int k = 1; k + 1 < p.vertCount; ++k)
            {
                const float* b = &verts[p.verts[k] * 3];
                const float* c = &verts[p.verts[k + 1] * 3];
                a += 0.5 * ((b[2] - v0[2]) * (c[0] - v0[0]) - (b[0] - v0[0]) * (c[2] - v0[2]));
            }
        }
        return a;
    }
    const dtMeshHeader* header;
    const float* verts;
    const dtPoly* polys;
};

// Every written block must be one the mesh takes.
void ExpectAddable(const Block& b)
{
    ASSERT_NE(nullptr, b.out);
    dtNavMesh* mesh = dtAllocNavMesh();
    const dtNavMeshParams params = MeshParams(kTile);
    ASSERT_EQ(DT_SUCCESS, mesh->init(&params));
    // The flags argument is 0, without DT_TILE_FREE_DATA, so freeing the mesh leaves b.out to its
    // Block.
    EXPECT_EQ(DT_SUCCESS, mesh->addTile(b.out, b.outSize, 0, 1, nullptr));
    const View v(b.out);
    for (int i = 0; i < v.header->polyCount; ++i)
        EXPECT_EQ(1u << v.polys[i].area, v.polys[i].flags);
    dtFreeNavMesh(mesh);
}

// Two 4 x 4 floors, 3 units apart, one quad each.
unsigned char* TwoFloors(int* size)
{
    // Corners in grid cells: 16 cells make the 4 units of a side, and 15 steps of 0.2 put the
    // second floor at height 3.
    const unsigned short verts[] = {0, 0, 0, 0, 0, 16, 16, 0, 16, 16, 0, 0, 0, 15, 0, 0, 15, 16, 16, 15, 16, 16, 15, 0};
    // Six vertex indices per polygon, padded with 0xffff, then six edge entries, where 0x8000 plus
    // a direction marks an edge on the tile's border.
    const unsigned short polys[] = {0, 1, 2, 3, 0xffff, 0xffff, 0x8000, 0x8001, 0x8002, 0x8003, 0, 0,
                                    4, 5, 6, 7, 0xffff, 0xffff, 0x8000, 0x8001, 0x8002, 0x8003, 0, 0};
    const unsigned int flags[] = {1, 1};
    const unsigned char areas[] = {0, 0};
    dtNavMeshCreateParams p = {};
    p.verts = verts;
    p.vertCount = 8;
    p.polys = polys;
    p.polyFlags = flags;
    p.polyAreas = areas;
    p.polyCount = 2;
    p.nvp = 6;
    p.bmax[0] = p.bmax[2] = kTile;
    p.bmax[1] = 5;
    p.cs = kCellSize;
    p.ch = 0.2f;
    unsigned char* data = nullptr;
    // ASSERT cannot be used in a function that returns a value; on failure data stays null and the
    // caller's own check stops the test.
    EXPECT_TRUE(dtCreateNavMeshTileData(&p, &data, size));
    return data;
}

double GeosArea(GEOSContextHandle_t ctx, const GEOSGeometry* g)
{
    double a = 0;
    GEOSArea_r(ctx, g, &a);
    return a;
}

// The footprint of a y-rotated box grown by d, as a GEOS polygon.
GEOSGeometry* Footprint(GEOSContextHandle_t ctx, const NavMeshCarveData& s, float d)
{
    // Five points because GEOS wants a ring closed by repeating its first point. World z becomes
    // the y of the plane.
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx, 5, 2);
    const float sx[5] = {-1, 1, 1, -1, -1}, sz[5] = {-1, -1, 1, 1, -1};
    for (int i = 0; i < 5; ++i)
    {
        const Vector3f p = s.position + s.xAxis * (sx[i] * (s.extents.x + d)) + s.zAxis * (sz[i] * (s.extents.z + d));
        GEOSCoordSeq_setXY_r(ctx, seq, i, p.x, p.z);
    }
    // The ring takes over the sequence and the polygon the ring, so the caller destroys just the
    // polygon.
    return GEOSGeom_createPolygon_r(ctx, GEOSGeom_createLinearRing_r(ctx, seq), nullptr, 0);
}
} // namespace

TEST(TileCarvingTests, ResultsForNoShapesBadBlocksAndFullCover)
{
    Block b;
    EXPECT_EQ(kCarveTileUnchanged, b.Carve({}));
    EXPECT_EQ(nullptr, b.out);
    // Beside the tile: the hull meets no detail triangle.
    EXPECT_EQ(kCarveTileUnchanged, b.Carve({Box(Vector3f(10, 0.5f, 2), Vector3f(0.5f, 0.5f, 0.5f))}));
    // The box spans -1 to 5 and covers the whole tile. That counts as carved with a null result,
    // which sets it apart from an unchanged tile.
    EXPECT_EQ(kCarveTileCarved, b.Carve({Box(Vector3f(2, 0.5f, 2), Vector3f(3, 0.5f, 3))}));
    EXPECT_EQ(nullptr, b.out);
    EXPECT_EQ(0, b.outSize);

    const std::vector<NavMeshCarveData> one = {Box(Vector3f(2, 0.5f, 2), Vector3f(0.5f, 0.5f, 0.5f))};
    ((dtMeshHeader*)b.data)->version = 15;
    EXPECT_EQ(kCarveTileInvalid, b.Carve(one));
    ((dtMeshHeader*)b.data)->version = 16;
    // A size that disagrees with the header is refused rather than read past.
    b.size -= 8;
    EXPECT_EQ(kCarveTileInvalid, b.Carve(one));
    b.size += 8;
    ((dtPoly*)(b.data + sizeof(dtMeshHeader) + 12 * ((dtMeshHeader*)b.data)->vertCount))->verts[0] = 999;
    // The size is right again, so the refusal must come from vertex index 999 in the first
    // polygon.
    EXPECT_EQ(kCarveTileInvalid, b.Carve(one));
}

TEST(TileCarvingTests, HoleKeepsPortalsFlagsAndUntouchedDetail)
{
    Block b;
    ASSERT_EQ(kCarveTileCarved, b.Carve({Box(Vector3f(2, 0.5f, 2), Vector3f(0.5f, 0.5f, 0.5f))}));
    ExpectAddable(b);
    const View v(b.out);
    // Each side is twice the half size 0.5 plus the hull's 0.011, so about 14.9555 of the 16
    // square units remain.
    const double hole = (1.022) * (1.022);
    EXPECT_NEAR(16.0 - hole, v.Area(), 1e-3);
    int portals[8] = {};
    for (int i = 0; i < v.header->polyCount; ++i)
        for (int k = 0; k < v.polys[i].vertCount; ++k)
            if (v.polys[i].neis[k] & 0x8000)
                ++portals[v.polys[i].neis[k] & 7];
    // Four quads along each side, untouched by the hole in the middle.
    EXPECT_EQ(4, portals[0]);
    EXPECT_EQ(4, portals[2]);
    EXPECT_EQ(4, portals[4]);
    EXPECT_EQ(4, portals[6]);
    EXPECT_EQ(0, v.header->bvNodeCount);
}

TEST(TileCarvingTests, OnlyFloorsTheHullReachesAreCut)
{
    int size = 0;
    unsigned char* floors = TwoFloors(&size);
    Block b(floors, size);
    ASSERT_NE(nullptr, b.data);
    // One unit tall on the lower floor, agent height 2: the upper floor at 3 is above the top.
    ASSERT_EQ(kCarveTileCarved, b.Carve({Box(Vector3f(2, 0.5f, 2), Vector3f(0.5f, 0.5f, 0.5f))}));
    ExpectAddable(b);
    const View v(b.out);
    EXPECT_NEAR(16.0, v.Area(2.9f, 3.1f), 1e-4);
    EXPECT_NEAR(16.0 - 1.022 * 1.022, v.Area(-0.1f, 0.1f), 1e-3);
    // Hovering one unit above the lower floor it still cuts it: the hull reaches down by the agent height.
    ASSERT_EQ(kCarveTileCarved, b.Carve({Box(Vector3f(2, 1.5f, 2), Vector3f(0.5f, 0.5f, 0.5f))}));
    // A new view is needed because the second Carve freed the block that v reads.
    const View w(b.out);
    EXPECT_NEAR(16.0 - 1.022 * 1.022, w.Area(-0.1f, 0.1f), 1e-3);
}

TEST(TileCarvingTests, WalkableAreaMatchesGeosDifference)
{
    GEOSContextHandle_t ctx = GEOS_init_r();
    std::mt19937 rng(214);
    std::uniform_real_distribution<float> centre(0.3f, 3.7f), half(0.1f, 0.9f), angle(0.0f, 3.14159265f);
    int carved = 0;
    for (int seed = 0; seed < 50; ++seed)
    {
        std::vector<NavMeshCarveData> shapes;
        const int count = 1 + seed % 2;
        for (int i = 0; i < count; ++i)
            shapes.push_back(Box(Vector3f(centre(rng), 0.5f, centre(rng)), Vector3f(half(rng), 0.5f, half(rng)), angle(rng)));
        Block b;
        const int status = b.Carve(shapes);
        ASSERT_NE(kCarveTileInvalid, status);
        // The reference: the tile minus every footprint grown by the detail hull's 0.011.
        GEOSGeometry* rest = GEOSGeom_createRectangle_r(ctx, 0, 0, kTile, kTile);
        for (const NavMeshCarveData& s : shapes)
        {
            GEOSGeometry* hole = Footprint(ctx, s, 0.011f);
            // Subtracting one footprint at a time counts overlapping boxes once. The result is a
            // new geometry, so both inputs still have to be destroyed.
            GEOSGeometry* next = GEOSDifference_r(ctx, rest, hole);
            GEOSGeom_destroy_r(ctx, hole);
            GEOSGeom_destroy_r(ctx, rest);
            rest = next;
        }
        const double expected = GeosArea(ctx, rest);
        GEOSGeom_destroy_r(ctx, rest);
        double got = 16.0;
        if (status == kCarveTileCarved)
        {
            ++carved;
            got = 0.0;
            // A null result counts as area 0. Two boxes with sides under 1.9 cannot cover 16
            // square units, so it would fail the comparison below.
            if (b.out)
            {
                ExpectAddable(b);
                got = View(b.out).Area();
            }
        }
        // Each outline may lose a corner to the 0.01 simplification of the detail hull.
        EXPECT_NEAR(expected, got, 3e-3 * count) << "seed " << seed;
    }
    // Every centre lies inside the tile, so each of the 50 rounds must cut something.
    EXPECT_EQ(50, carved);
    GEOS_finish_r(ctx);
}
