/*
 * Builds the triangles of one terrain patch for a given edge mask and keeps a strip of them per
 * mask. GetIndexBuffer lays down the bands of the stitched edges, then the corner fans, then the
 * plain grid over what is left, all appended to one array through a running count.
 * GetOptimizedIndexStrip puts that list through Stripify on the first request and stores the
 * 16-bit result in a table of 16 records. The table owns the strips, so pointers handed out stay
 * valid only until DestroyCachedStrip.
 */
#include "Runtime/Terrain/TerrainIndexGenerator.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/TriStripper/TriStripper.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <cstring>
#include <vector>

namespace
{
// Room for two triangles per vertex: 6 * 17 * 17 = 1734. The longest list is that of mask 15, 16 *
// 16 quads * 6 = 1536 indices, since stitching an edge removes more indices than its band and
// corners add.
const int kMaxPatchIndices = 1734;

// Null indices mean the strip has not been built; otherwise the record owns the array, allocated
// under kMemVertexData.
struct CachedStrip
{
    UInt32 count;
    UInt16* indices;
};

CachedStrip* gCachedStrips = nullptr;

// V(1, 2) is 19 and the last vertex, V(16, 16), is 288, so the indices fit the 16 bits of a cached
// strip.
inline unsigned V(int x, int z)
{
    return (unsigned)(17 * x + z);
}

inline unsigned Emit(unsigned* out, unsigned count, unsigned a, unsigned b, unsigned c)
{
    out[count] = a;
    out[count + 1] = b;
    out[count + 2] = c;
    return count + 3;
}

RegisterRuntimeInitializeAndCleanup s_CachedStripCallbacks(InitializeCachedStrip, DestroyCachedStrip);
} // namespace

void InitializeCachedStrip()
{
    if (gCachedStrips != nullptr)
        return;
    gCachedStrips = static_cast<CachedStrip*>(ORVEX_MALLOC(kMemDefault, sizeof(CachedStrip) * 16));
    // Zeroed records read as not built and of length 0, which GetOptimizedIndexStrip relies on.
    memset(gCachedStrips, 0, sizeof(CachedStrip) * 16);
}

void DestroyCachedStrip()
{
    if (gCachedStrips == nullptr)
        return;
    for (int m = 0; m < 16; ++m)
        if (gCachedStrips[m].indices != nullptr)
            ORVEX_FREE(kMemVertexData, gCachedStrips[m].indices);
    ORVEX_FREE(kMemDefault, gCachedStrips);
    // Null lets a later InitializeCachedStrip make a new table and turns a second destroy into a
    // no-op.
    gCachedStrips = nullptr;
}

unsigned int AddSliverTriangles(unsigned int* out, unsigned int count, int edge, int mask)
{
    if (mask & (1 << edge))
        return count;
    // Each step spans two cells, a to a + 2, and skips the odd border vertex between them. Six
    // steps cover 2 to 14 and add 54 indices; the ends, 0 to 2 and 14 to 16, are left to
    // AddSliverCorner.
    for (int a = 2; a <= 12; a += 2)
    {
        switch (edge)
        {
        // For a = 2 this gives 19, 2, 20, then 2, 4, 20, then 4, 21, 20: border vertex 3 is never
        // named. The winding is that of the grid triangles in GetIndexBuffer.
        case 0: // -x
            count = Emit(out, count, V(1, a), V(0, a), V(1, a + 1));
            count = Emit(out, count, V(0, a), V(0, a + 2), V(1, a + 1));
            count = Emit(out, count, V(0, a + 2), V(1, a + 2), V(1, a + 1));
            break;
        case 1: // +x
            count = Emit(out, count, V(15, a), V(15, a + 1), V(16, a));
            count = Emit(out, count, V(16, a), V(15, a + 1), V(16, a + 2));
            count = Emit(out, count, V(16, a + 2), V(15, a + 1), V(15, a + 2));
            break;
        case 2: // +z
            count = Emit(out, count, V(a, 16), V(a + 1, 15), V(a, 15));
            count = Emit(out, count, V(a + 1, 15), V(a, 16), V(a + 2, 16));
            count = Emit(out, count, V(a + 2, 16), V(a + 2, 15), V(a + 1, 15));
            break;
        default: // -z
            count = Emit(out, count, V(a, 0), V(a, 1), V(a + 1, 1));
            count = Emit(out, count, V(a + 1, 1), V(a + 2, 0), V(a, 0));
            count = Emit(out, count, V(a + 2, 0), V(a + 1, 1), V(a + 2, 1));
            break;
        }
    }
    return count;
}

unsigned int AddSliverCorner(unsigned int* out, unsigned int count, int corner, int mask)
{
    // The corner's x edge and z edge: (-x, +z), (+x, +z), (-x, -z), (+x, -z).
    static const int kXEdge[4] = {1, 2, 1, 2};
    static const int kZEdge[4] = {4, 4, 8, 8};
    const bool xStitched = (mask & kXEdge[corner]) == 0;
    const bool zStitched = (mask & kZEdge[corner]) == 0;
    if (!xStitched && !zStitched)
        return count;
    // Per corner and case (both, x only, z only), four triangles of (x, z) pairs; the third case
    // of each has three.
    struct Tri
    {
        signed char v[6];
    };
    // When just one edge is stitched, the other keeps its odd vertex, such as (1, 16) in the first
    // corner's second case. A leading -1 ends a fan of three.
    static const Tri kFans[4][3][4] = {
        // (-x, +z), c = (1, 15)
        {{{{0, 14, 1, 15, 1, 14}}, {{1, 15, 2, 16, 2, 15}}, {{0, 16, 1, 15, 0, 14}}, {{2, 16, 1, 15, 0, 16}}},
         {{{1, 15, 1, 14, 0, 14}}, {{0, 16, 1, 15, 0, 14}}, {{1, 15, 0, 16, 1, 16}}, {{-1}}},
         {{{0, 16, 1, 15, 0, 15}}, {{1, 15, 2, 16, 2, 15}}, {{2, 16, 1, 15, 0, 16}}, {{-1}}}},
        // (+x, +z), c = (15, 15)
        {{{{15, 15, 16, 14, 15, 14}}, {{14, 16, 15, 15, 14, 15}}, {{15, 15, 16, 16, 16, 14}}, {{15, 15, 14, 16, 16, 16}}},
         {{{15, 14, 15, 15, 16, 14}}, {{15, 15, 16, 16, 16, 14}}, {{16, 16, 15, 15, 15, 16}}, {{-1}}},
         {{{15, 15, 16, 16, 16, 15}}, {{14, 16, 15, 15, 14, 15}}, {{15, 15, 14, 16, 16, 16}}, {{-1}}}},
        // (-x, -z), c = (1, 1)
        {{{{1, 1, 0, 2, 1, 2}}, {{2, 0, 1, 1, 2, 1}}, {{1, 1, 0, 0, 0, 2}}, {{1, 1, 2, 0, 0, 0}}},
         {{{1, 2, 1, 1, 0, 2}}, {{1, 1, 0, 0, 0, 2}}, {{0, 0, 1, 1, 1, 0}}, {{-1}}},
         {{{1, 1, 0, 0, 0, 1}}, {{2, 0, 1, 1, 2, 1}}, {{1, 1, 2, 0, 0, 0}}, {{-1}}}},
        // (+x, -z), c = (15, 1)
        {{{{16, 2, 15, 1, 15, 2}}, {{15, 1, 14, 0, 14, 1}}, {{16, 0, 15, 1, 16, 2}}, {{14, 0, 15, 1, 16, 0}}},
         {{{15, 1, 15, 2, 16, 2}}, {{16, 0, 15, 1, 16, 2}}, {{15, 1, 16, 0, 15, 0}}, {{-1}}},
         {{{16, 0, 15, 1, 16, 1}}, {{15, 1, 14, 0, 14, 1}}, {{14, 0, 15, 1, 16, 0}}, {{-1}}}},
    };
    const int which = xStitched && zStitched ? 0 : (xStitched ? 1 : 2);
    for (const Tri& t : kFans[corner][which])
    {
        if (t.v[0] < 0)
            break;
        count = Emit(out, count, V(t.v[0], t.v[1]), V(t.v[2], t.v[3]), V(t.v[4], t.v[5]));
    }
    return count;
}

unsigned int* TerrainIndexGenerator::GetIndexBuffer(int mask, unsigned int& count, int)
{
    unsigned* out = static_cast<unsigned*>(ORVEX_MALLOC(kMemVertexData, sizeof(unsigned) * kMaxPatchIndices));
    count = 0;
    for (int edge = 0; edge < 4; ++edge)
        count = AddSliverTriangles(out, count, edge, mask);
    for (int corner = 0; corner < 4; ++corner)
        count = AddSliverCorner(out, count, corner, mask);
    // A stitched edge gives up its outer row of cells to the bands and fans: mask 15 leaves 16 x
    // 16 quads here, mask 0 leaves 14 x 14. These bounds must agree with the area those cover, or
    // the patch gets holes or overlaps.
    const int xs = (mask & 1) ? 0 : 1, xe = (mask & 2) ? 16 : 15;
    const int zs = (mask & 8) ? 0 : 1, ze = (mask & 4) ? 16 : 15;
    for (int z = zs; z < ze; ++z)
    {
        for (int x = xs; x < xe; ++x)
        {
            count = Emit(out, count, V(x, z), V(x, z + 1), V(x + 1, z + 1));
            count = Emit(out, count, V(x, z), V(x + 1, z + 1), V(x + 1, z));
        }
    }
    return out;
}

const UInt16* TerrainIndexGenerator::GetOptimizedIndexStrip(int mask, unsigned int& count)
{
    InitializeCachedStrip();
    CachedStrip& record = gCachedStrips[mask & 15];
    // An empty strip leaves the record null, so the next request for that mask runs the stripifier
    // again.
    if (record.indices == nullptr)
    {
        unsigned listCount = 0;
        unsigned* list = GetIndexBuffer(mask & 15, listCount);
        std::vector<UInt32> strip;
        Stripify(list, (int)listCount, strip);
        ORVEX_FREE(kMemVertexData, list);
        // A stripifier that gives nothing leaves this mask drawing nothing.
        if (!strip.empty())
        {
            record.indices = static_cast<UInt16*>(ORVEX_MALLOC(kMemVertexData, sizeof(UInt16) * strip.size()));
            for (size_t i = 0; i < strip.size(); ++i)
                record.indices[i] = (UInt16)strip[i];
            record.count = (UInt32)strip.size();
        }
    }
    count = record.count;
    return record.indices;
}
