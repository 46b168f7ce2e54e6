/*
 * Builds small navigation tiles and checks the resulting byte block section by section, from the
 * header to the bounding-volume tree. Input comes from hand-written polygon tables or from the
 * shared quad fixture, and a small owner type frees each block when its test ends. The byte-order
 * tests convert the header and the data separately. Their order matters, because the data
 * conversion reads its section counts from a header in machine order.
 */
#include "External/Recast/Detour/Source/DetourAlloc.h"
#include "External/Recast/Detour/Source/DetourNavMesh.h"
#include "External/Recast/Detour/Source/DetourNavMeshBuilder.h"
#include "External/Recast/Detour/Source/DetourSwapEndian.h"
#include "Tests/External/Recast/Detour/Source/NavMeshFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// A quad (0, 1, 2, 3) and a triangle (1, 4, 2) beside it, without detail meshes.
struct QuadAndTriangle
{
    // Positions are in cells, three numbers per vertex; the last vertex (8, 0, 8) is 2 units from
    // the tile origin in x and z.
    unsigned short verts[15] = {0, 0, 0, 0, 0, 4, 4, 0, 4, 4, 0, 0, 8, 0, 8};
    // Each row holds four vertex indices, then one neighbour code for each edge. A code with
    // 0x8000 set names a border direction, and one without it is the index of the polygon across
    // that edge.
    unsigned short polys[16] = {0, 1, 2, 3, 0x8000 | 0, 1, 0x8000 | 2, 0x8000 | 3,
                                1, 4, 2, 0xffff, 0x8000 | 1, 0x8000 | 15, 0, 0xffff};
    unsigned int flags[2] = {1, 2};
    unsigned char areas[2] = {0, 5};
    // Holds pointers into this object's own arrays, so the object must outlive any use of params,
    // and a copied object would still point at the first one's arrays.
    dtNavMeshCreateParams params = {};

    explicit QuadAndTriangle(bool bvTree = false, int polyCount = 2)
    {
        params.verts = verts;
        params.vertCount = 5;
        // These rows have four slots while nvp is 6, so a test must point polys at the widened
        // rows before it builds.
        params.polys = polys;
        params.polyFlags = flags;
        params.polyAreas = areas;
        params.polyCount = polyCount;
        params.nvp = 6;
        params.tileX = 3;
        params.tileY = -2;
        params.tileLayer = 7;
        params.bmin[0] = 1;
        params.bmin[2] = 2;
        params.bmax[0] = 5;
        params.bmax[1] = 2;
        params.bmax[2] = 6;
        params.cs = 0.25f;
        params.ch = 0.5f;
        params.buildBvTree = bvTree;
    }
};

// One polygon over its own vertices, flags 1, area 0, cells of 0.25 by 0.2.
dtNavMeshCreateParams OnePolygon(const unsigned short* verts, int vertCount, const unsigned short* polys, int nvp)
{
    // Static because the returned params keep their addresses after this function ends. The
    // caller's verts and polys must likewise outlive the result.
    static const unsigned int flags = 1;
    static const unsigned char area = 0;
    dtNavMeshCreateParams p = {};
    p.verts = verts;
    p.vertCount = vertCount;
    p.polys = polys;
    p.polyFlags = &flags;
    p.polyAreas = &area;
    p.polyCount = 1;
    p.nvp = nvp;
    p.cs = 0.25f;
    p.ch = 0.2f;
    p.buildBvTree = true;
    return p;
}

// The builder reads nvp slots per polygon: widen the 4-slot rows above to 6.
std::vector<unsigned short> WidenPolys(const unsigned short* polys4, int count)
{
    // The quad row becomes 0, 1, 2, 3, 0xffff, 0xffff, 0x8000, 1, 0x8002, 0x8003, 0, 0. Padding
    // goes after each half, because the builder looks for the neighbour codes nvp slots into the
    // row. Callers keep the vector alive while params points at it.
    std::vector<unsigned short> out;
    for (int i = 0; i < count; ++i)
    {
        const unsigned short* p = &polys4[i * 8];
        for (int k = 0; k < 4; ++k)
            out.push_back(p[k]);
        out.push_back(0xffff);
        out.push_back(0xffff);
        for (int k = 0; k < 4; ++k)
            out.push_back(p[4 + k]);
        out.push_back(0);
        out.push_back(0);
    }
    return out;
}

// Owns one tile block, and releases it even when a failed ASSERT leaves the test early. It must
// not be copied, since both copies would free the same data. The accessors return pointers to the
// first element of a section, valid only while the block lives.
struct Block
{
    unsigned char* data = nullptr;
    int size = 0;
    ~Block() { dtFree(data); }
    const dtMeshHeader* header() const { return navtest::Header(data); }
    const dtPoly* polys() const { return navtest::Poly(data, 0); }
    const dtPolyDetail* details() const { return navtest::Detail(data, 0); }
    const unsigned short* tris() const { return navtest::Tri(data, 0); }
    const dtBVNode* nodes() const { return navtest::Node(data, 0); }
};

TEST(NavMeshTileDataTests, QuadAndTriangleLayoutFansAndNeighbourCodes)
{
    QuadAndTriangle in;
    const std::vector<unsigned short> polys = WidenPolys(in.polys, 2);
    in.params.polys = polys.data();
    Block b;
    // An ASSERT rather than an EXPECT, because everything after it reads through b.data.
    ASSERT_TRUE(dtCreateNavMeshTileData(&in.params, &b.data, &b.size));
    // header + 5 vertices + 2 polygons + 2 detail meshes + 3 fan triangles, no tree
    EXPECT_EQ(72 + 5 * 12 + 2 * 32 + 2 * 12 + 3 * 8, b.size);
    EXPECT_EQ(0, memcmp(b.data, "VAND", 4));
    const dtMeshHeader* h = b.header();
    EXPECT_EQ(16, h->version);
    EXPECT_EQ(3, h->x);
    EXPECT_EQ(-2, h->y);
    EXPECT_EQ(7, h->layer);
    EXPECT_EQ(2, h->detailMeshCount);
    EXPECT_EQ(0, h->detailVertCount);
    // A polygon with n vertices is fanned into n - 2 triangles: 2 for the quad and 1 for the
    // triangle.
    EXPECT_EQ(3, h->detailTriCount);
    EXPECT_EQ(0, h->bvNodeCount);
    // The inverse of the cell size, 1 / 0.25.
    EXPECT_FLOAT_EQ(4.0f, h->bvQuantFactor);
    // The vertices follow the 72-byte header directly.
    const float* v = (const float*)(b.data + 72);
    EXPECT_FLOAT_EQ(1 + 8 * 0.25f, v[4 * 3 + 0]); // x = vx * cs + bmin.x
    EXPECT_FLOAT_EQ(2 + 8 * 0.25f, v[4 * 3 + 2]);

    const dtPoly* p = b.polys();
    EXPECT_EQ(4, p[0].vertCount);
    EXPECT_EQ(3, p[1].vertCount);
    EXPECT_EQ(5, p[1].area);
    EXPECT_EQ(2u, p[1].flags);
    // Source border directions 0, 2, 3 become portal sides 4, 0, 6; an index becomes index + 1.
    EXPECT_EQ(0x8004, p[0].neis[0]);
    // Storing index + 1 leaves 0 free to mean that nothing lies across the edge.
    EXPECT_EQ(2, p[0].neis[1]);
    EXPECT_EQ(0x8000, p[0].neis[2]);
    EXPECT_EQ(0x8006, p[0].neis[3]);
    EXPECT_EQ(0x8002, p[1].neis[0]); // direction 1
    EXPECT_EQ(0, p[1].neis[1]);      // 15: a border with no tile beyond
    EXPECT_EQ(1, p[1].neis[2]);

    const dtPolyDetail* d = b.details();
    EXPECT_EQ(0u, d[0].triBase);
    EXPECT_EQ(2, d[0].triCount);
    // The triangle's fan starts after the quad's two entries in the shared triangle list.
    EXPECT_EQ(2u, d[1].triBase);
    EXPECT_EQ(1, d[1].triCount);
    // Three polygon-local corners and a flag word per triangle. The flags set bit 0, 2 or 4 for
    // each side on the polygon's outline: 0-1-2 of the quad has its first two sides there, 1 + 4 =
    // 5, while 0-2-3 has its last two, 4 + 16 = 20. The lone triangle has all three, 21.
    const unsigned short expected[] = {0, 1, 2, 5, 0, 2, 3, 20, 0, 1, 2, 21};
    EXPECT_EQ(0, memcmp(expected, b.tris(), sizeof(expected)));
}

TEST(NavMeshTileDataTests, BuilderRefusesBadInput)
{
    QuadAndTriangle in;
    const std::vector<unsigned short> polys = WidenPolys(in.polys, 2);
    in.params.polys = polys.data();
    struct Case
    {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*spoil)(dtNavMeshCreateParams&);
    } cases[] = {
        {"nvp 7", [](dtNavMeshCreateParams& p) { p.nvp = 7; }},
        {"no vertices", [](dtNavMeshCreateParams& p) { p.vertCount = 0; }},
        {"0xffff vertices", [](dtNavMeshCreateParams& p) { p.vertCount = 0xffff; }},
        {"null vertices", [](dtNavMeshCreateParams& p) { p.verts = nullptr; }},
        {"no polygons", [](dtNavMeshCreateParams& p) { p.polyCount = 0; }},
        {"null polygons", [](dtNavMeshCreateParams& p) { p.polys = nullptr; }},
        {"vertex index past the vertices", [](dtNavMeshCreateParams& p) { p.vertCount = 4; }},
    };
    for (const Case& c : cases)
    {
        // Each row spoils a new copy of valid params, so a refusal can only come from that one
        // change. With 4 vertices, for instance, the triangle's index 4 is out of range.
        dtNavMeshCreateParams p = in.params;
        c.spoil(p);
        unsigned char* data = nullptr;
        int size = -1;
        EXPECT_FALSE(dtCreateNavMeshTileData(&p, &data, &size)) << c.what;
        // No block is handed out on refusal, so there is nothing to free here.
        EXPECT_EQ(nullptr, data) << c.what;
    }
}

TEST(NavMeshTileDataTests, SixSlotPolygonNeedsNoTerminator)
{
    // A hexagon using all 6 slots.
    const unsigned short verts[] = {0, 0, 0, 0, 0, 4, 4, 0, 8, 8, 0, 4, 8, 0, 0, 4, 0, -0};
    // Vertex slots take the first half and neighbour codes the second; with all six slots used, no
    // 0xffff ends the vertex list.
    const unsigned short polys[] = {0, 1, 2, 3, 4, 5, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff};
    const dtNavMeshCreateParams p = OnePolygon(verts, 6, polys, 6);
    Block b;
    ASSERT_TRUE(dtCreateNavMeshTileData(&p, &b.data, &b.size));
    EXPECT_EQ(6, b.polys()[0].vertCount);
    // Six vertices make 6 - 2 = 4 fan triangles.
    EXPECT_EQ(4, b.header()->detailTriCount);
    // One polygon: a leaf, then the spare zero node.
    ASSERT_EQ(2, b.header()->bvNodeCount);
    // A value of zero or more marks a leaf and is its polygon index.
    EXPECT_EQ(0, b.nodes()[0].i);
    EXPECT_EQ(8, b.nodes()[0].bmax[0]);
    const dtBVNode zero = {};
    EXPECT_EQ(0, memcmp(&zero, &b.nodes()[1], sizeof(zero)));
}

TEST(NavMeshTileDataTests, TreeIsDepthFirstWithEscapeOffsets)
{
    navtest::QuadTile t;
    t.quadsPerSide = 2; // four quads
    int size = 0;
    unsigned char* data = navtest::BuildQuadTile(t, &size);
    Block b;
    // The block takes over the fixture's allocation and frees it at the end.
    b.data = data;
    b.size = size;
    ASSERT_EQ(8, b.header()->bvNodeCount);
    const dtBVNode* n = b.nodes();
    // Root over 4, two inner nodes over 2, each with two leaves; 7 nodes used, the 8th zero.
    EXPECT_EQ(-7, n[0].i);
    EXPECT_EQ(-3, n[1].i);
    EXPECT_GE(n[2].i, 0);
    EXPECT_GE(n[3].i, 0);
    EXPECT_EQ(-3, n[4].i);
    EXPECT_GE(n[5].i, 0);
    EXPECT_GE(n[6].i, 0);
    EXPECT_EQ(0, n[7].i);
    EXPECT_EQ(0, n[0].bmin[0]);
    EXPECT_EQ(8, n[0].bmax[0]); // 2 quads of 4 cells
    EXPECT_EQ(8, n[0].bmax[2]);
    // Each leaf's box is its polygon's box.
    for (int i : {2, 3, 5, 6})
    {
        // The polygon is looked up through the leaf, so the test does not depend on the order in
        // which the builder sorted the quads.
        const dtPoly& p = b.polys()[n[i].i];
        const float* v0 = (const float*)(b.data + 72) + p.verts[0] * 3;
        // Dividing by the cell size turns the stored position back into cells. This relies on the
        // polygon's first vertex being its low x, low z corner.
        EXPECT_EQ((int)(v0[0] / 0.25f), n[i].bmin[0]);
        EXPECT_EQ((int)(v0[2] / 0.25f), n[i].bmin[2]);
        EXPECT_EQ(n[i].bmin[0] + 4, n[i].bmax[0]);
    }
}

TEST(NavMeshTileDataTests, SourceDetailMeshesAreCopiedPastThePolygonVertices)
{
    // One triangle whose detail mesh adds a centre vertex: 3 triangles over 4 detail vertices.
    const unsigned short verts[] = {0, 0, 0, 0, 0, 8, 8, 0, 0};
    const unsigned short polys[] = {0, 1, 2, 0xffff, 0xffff, 0xffff};
    // First vertex, vertex count, first triangle and triangle count. The four vertices include the
    // polygon's three corners, which come first.
    const unsigned int detailMeshes[] = {0, 4, 0, 3};
    const float detailVerts[] = {0, 0, 0, 0, 0, 2, 2, 0, 0, 0.5f, 1.5f, 0.5f};
    const unsigned short detailTris[] = {0, 1, 3, 1, 1, 2, 3, 0, 2, 0, 3, 1};
    dtNavMeshCreateParams p = OnePolygon(verts, 3, polys, 3);
    p.detailMeshes = detailMeshes;
    p.detailVerts = detailVerts;
    p.detailVertsCount = 4;
    p.detailTris = detailTris;
    p.detailTriCount = 3;
    int dv = 0, dt = 0;
    dtDetailMeshesInfo(&p, &dv, &dt);
    // Only the centre vertex counts as extra, 4 - 3 = 1, as the corners are already stored with
    // the polygon.
    EXPECT_EQ(1, dv);
    EXPECT_EQ(3, dt);
    Block b;
    ASSERT_TRUE(dtCreateNavMeshTileData(&p, &b.data, &b.size));
    // Header, 3 vertices, polygon, detail mesh, 1 extra vertex, 3 triangles and 2 tree nodes, 220
    // bytes in all.
    EXPECT_EQ(72 + 36 + 32 + 12 + 12 + 24 + 32, b.size);
    const dtPolyDetail& d = b.details()[0];
    EXPECT_EQ(0u, d.vertBase);
    EXPECT_EQ(1, d.vertCount);
    EXPECT_EQ(3, d.triCount);
    const float* dverts = navtest::DetailVert(b.data, 0);
    EXPECT_FLOAT_EQ(1.5f, dverts[1]);
    // The triangles are copied unchanged: index 3 is past the polygon's corners 0 to 2 and so
    // means the first extra vertex.
    EXPECT_EQ(0, memcmp(detailTris, b.tris(), sizeof(detailTris)));
    // The tree's y range covers the raised detail vertex: ceil(1.5) / 0.25.
    EXPECT_EQ(8, b.nodes()[0].bmax[1]);
}

TEST(NavMeshTileDataTests, HeaderSwapsBothWaysAndRefusesOtherMagic)
{
    QuadAndTriangle in;
    const std::vector<unsigned short> polys = WidenPolys(in.polys, 2);
    in.params.polys = polys.data();
    Block b;
    ASSERT_TRUE(dtCreateNavMeshTileData(&in.params, &b.data, &b.size));
    const std::vector<unsigned char> original(b.data, b.data + b.size);

    ASSERT_TRUE(dtNavMeshHeaderSwapEndian(b.data, b.size));
    EXPECT_EQ(0, memcmp(b.data, "DNAV", 4)); // the other machine's order
    // Version 16 is 0x10 in the lowest byte, which moves from offset 4 to offset 7 of the header.
    EXPECT_EQ(0x10, b.data[7]);
    ASSERT_TRUE(dtNavMeshHeaderSwapEndian(b.data, b.size));
    EXPECT_EQ(original, std::vector<unsigned char>(b.data, b.data + b.size));

    b.data[0] ^= 1;
    EXPECT_FALSE(dtNavMeshHeaderSwapEndian(b.data, b.size));
    // The refused call left the changed byte as it was.
    EXPECT_EQ(original[0] ^ 1, b.data[0]);
    // Restores the magic so that the next two refusals can only be due to the size.
    b.data[0] ^= 1;
    // A block shorter than its header is refused before anything is read.
    EXPECT_FALSE(dtNavMeshHeaderSwapEndian(b.data, 40));
    EXPECT_FALSE(dtNavMeshDataSwapEndian(b.data, 40));
}

TEST(NavMeshTileDataTests, DataSwapConvertsEverySectionAndChecksTheSizeFirst)
{
    navtest::QuadTile t;
    t.quadsPerSide = 2;
    Block b;
    b.data = navtest::BuildQuadTile(t, &b.size);
    const std::vector<unsigned char> original(b.data, b.data + b.size);

    // Off by one: refused, nothing converted.
    EXPECT_FALSE(dtNavMeshDataSwapEndian(b.data, b.size + 1));
    EXPECT_FALSE(dtNavMeshDataSwapEndian(b.data, b.size - 1));
    EXPECT_EQ(original, std::vector<unsigned char>(b.data, b.data + b.size));

    // Swapped: every word reversed but the polygons' vertex count and area bytes.
    ASSERT_TRUE(dtNavMeshDataSwapEndian(b.data, b.size));
    // The vertex count can still be read here because the data conversion leaves the header alone.
    const int polyOffset = 72 + 12 * b.header()->vertCount;
    // Within a 32-byte polygon the vertex indices start at 0, the flags at 24, and the two single
    // bytes sit at 28 and 29.
    EXPECT_EQ(original[polyOffset + 0], b.data[polyOffset + 1]); // verts[0] as uint16
    EXPECT_EQ(original[polyOffset + 24], b.data[polyOffset + 27]); // flags as uint32
    EXPECT_EQ(original[polyOffset + 28], b.data[polyOffset + 28]); // vertCount stays
    EXPECT_EQ(original[polyOffset + 29], b.data[polyOffset + 29]); // area stays
    // The tree is the last section, so its start is found by counting 16-byte nodes back from the
    // end.
    const int nodeOffset = b.size - 16 * b.header()->bvNodeCount;
    EXPECT_EQ(original[nodeOffset + 12], b.data[nodeOffset + 15]); // the root's escape as int32
    // The header stays in machine order, so the same call converts back.
    ASSERT_TRUE(dtNavMeshDataSwapEndian(b.data, b.size));
    EXPECT_EQ(original, std::vector<unsigned char>(b.data, b.data + b.size));

    // A big-endian image: header then data, back to this machine's order.
    ASSERT_TRUE(dtNavMeshDataSwapEndian(b.data, b.size));
    ASSERT_TRUE(dtNavMeshHeaderSwapEndian(b.data, b.size));
    EXPECT_FALSE(dtNavMeshDataSwapEndian(b.data, b.size)); // needs the header in machine order
    ASSERT_TRUE(dtNavMeshHeaderSwapEndian(b.data, b.size));
    ASSERT_TRUE(dtNavMeshDataSwapEndian(b.data, b.size));
    EXPECT_EQ(original, std::vector<unsigned char>(b.data, b.data + b.size));
}
} // namespace
