/*
 * Turns integer polygon mesh arrays, with optional detail meshes, into one block in the stored
 * tile layout, ready for a mesh to adopt and read in place. dtCreateNavMeshTileData checks the
 * source counts and indices first, since the filling steps rely on them, then sizes the block,
 * allocates it once and fills its sections. The optional bounding volume tree comes last:
 * temporary per-polygon boxes are sorted and split recursively into a flat node array. No state is
 * kept between calls.
 */
#include "External/Recast/Detour/Source/DetourNavMeshBuilder.h"

#include "External/Recast/Detour/Source/DetourAlloc.h"
#include "External/Recast/Detour/Source/DetourCommon.h"
#include "External/Recast/Detour/Source/DetourNavMesh.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{
// Marks an unused vertex slot; vertCount is kept below this value so that no real index can equal
// it.
const unsigned short kMeshNullIdx = 0xffff;

// One polygon's box in quantized units. Sorting moves the items about, so i carries the polygon
// index to its leaf.
struct BVItem
{
    unsigned short bmin[3];
    unsigned short bmax[3];
    int i;
};

// The three comparators order by the box's lower bound alone. Equal bounds give 0, and qsort
// leaves the order of such items unspecified, so the tree may differ between C libraries.
int compareItemX(const void* va, const void* vb)
{
    const BVItem* a = (const BVItem*)va;
    const BVItem* b = (const BVItem*)vb;
    return a->bmin[0] < b->bmin[0] ? -1 : (a->bmin[0] > b->bmin[0] ? 1 : 0);
}
int compareItemY(const void* va, const void* vb)
{
    const BVItem* a = (const BVItem*)va;
    const BVItem* b = (const BVItem*)vb;
    return a->bmin[1] < b->bmin[1] ? -1 : (a->bmin[1] > b->bmin[1] ? 1 : 0);
}
int compareItemZ(const void* va, const void* vb)
{
    const BVItem* a = (const BVItem*)va;
    const BVItem* b = (const BVItem*)vb;
    return a->bmin[2] < b->bmin[2] ? -1 : (a->bmin[2] > b->bmin[2] ? 1 : 0);
}

// Covers the half-open range [imin, imax), which must not be empty because the first item seeds
// the box.
void calcExtends(const BVItem* items, int imin, int imax, unsigned short* bmin, unsigned short* bmax)
{
    for (int k = 0; k < 3; ++k)
    {
        bmin[k] = items[imin].bmin[k];
        bmax[k] = items[imin].bmax[k];
    }
    for (int i = imin + 1; i < imax; ++i)
    {
        for (int k = 0; k < 3; ++k)
        {
            bmin[k] = dtMin(bmin[k], items[i].bmin[k]);
            bmax[k] = dtMax(bmax[k], items[i].bmax[k]);
        }
    }
}

// Ties go to the earlier axis: (3, 5, 5) gives 1 and (4, 4, 4) gives 0.
int longestAxis(unsigned short x, unsigned short y, unsigned short z)
{
    if (x >= y && x >= z)
        return 0;
    if (y > x && y >= z)
        return 1;
    return 2;
}

// Writes the nodes depth first: a node, its left subtree, then its right one. With 3 polygons the
// root at 0 gets -5, its left leaf is node 1, and the right node at 2 gets -3 with leaves 3 and 4.
// The range must hold an item, as an empty one would never reach the leaf case.
void subdivide(BVItem* items, int nitems, int imin, int imax, int& curNode, dtBVNode* nodes)
{
    const int inum = imax - imin;
    // The recursion shares and advances curNode, so this node's own index is kept for the escape
    // offset, which is known only after both halves are written.
    const int icur = curNode;
    dtBVNode& node = nodes[curNode++];
    if (inum == 1)
    {
        for (int k = 0; k < 3; ++k)
        {
            node.bmin[k] = items[imin].bmin[k];
            node.bmax[k] = items[imin].bmax[k];
        }
        node.i = items[imin].i;
        return;
    }
    calcExtends(items, imin, imax, node.bmin, node.bmax);
    const int axis = longestAxis((unsigned short)(node.bmax[0] - node.bmin[0]), (unsigned short)(node.bmax[1] - node.bmin[1]),
                                 (unsigned short)(node.bmax[2] - node.bmin[2]));
    int (*compare)(const void*, const void*) = axis == 0 ? compareItemX : (axis == 1 ? compareItemY : compareItemZ);
    qsort(items + imin, (size_t)inum, sizeof(BVItem), compare);
    // Splits by count, not position: 5 items become 2 and 3. Both halves are non-empty even when
    // all boxes coincide, and the depth stays logarithmic.
    const int isplit = imin + inum / 2;
    subdivide(items, nitems, imin, isplit, curNode, nodes);
    subdivide(items, nitems, isplit, imax, curNode, nodes);
    // The escape offset: minus the subtree's node count, this node included.
    nodes[icur].i = icur - curNode;
}

// Values outside 16 bits stick to the nearest end instead of wrapping round to an unrelated cell.
unsigned short clampQuant(int v)
{
    return (unsigned short)dtClamp(v, 0, 0xffff);
}

// The first null index ends the polygon; a polygon that uses all nvp slots has no terminator.
int polyVertCount(const unsigned short* p, int nvp)
{
    for (int i = 0; i < nvp; ++i)
        if (p[i] == kMeshNullIdx)
            return i;
    return nvp;
}

bool createBVTree(const dtNavMeshCreateParams* params, dtBVNode* nodes)
{
    BVItem* items = (BVItem*)dtAllocTemp((int)sizeof(BVItem) * params->polyCount);
    if (!items)
        return false;
    // 4 bytes per polygon: its quantized y range from the world heights of its polygon and detail
    // vertices. Without it the heights come from the polygon's integer vertices alone.
    unsigned short* yRange = (unsigned short*)dtAllocTemp(4 * params->polyCount);
    const int nvp = params->nvp;
    for (int i = 0; i < params->polyCount; ++i)
    {
        BVItem& it = items[i];
        it.i = i;
        const unsigned short* p = &params->polys[i * nvp * 2];
        const int nv = polyVertCount(p, nvp);
        const unsigned short* v0 = &params->verts[p[0] * 3];
        // x and z already count cells of cs from bmin, the unit of the tree. Only y, counted in
        // ch, is converted below.
        it.bmin[0] = it.bmax[0] = v0[0];
        it.bmin[1] = it.bmax[1] = v0[1];
        it.bmin[2] = it.bmax[2] = v0[2];
        for (int j = 1; j < nv; ++j)
        {
            const unsigned short* v = &params->verts[p[j] * 3];
            for (int k = 0; k < 3; ++k)
            {
                it.bmin[k] = dtMin(it.bmin[k], v[k]);
                it.bmax[k] = dtMax(it.bmax[k], v[k]);
            }
        }
        if (yRange)
        {
            // Detail vertices are world-space floats and can lie above or below the polygon's
            // corners, so both are compared as world heights.
            float ymin = params->bmin[1] + it.bmin[1] * params->ch;
            float ymax = params->bmin[1] + it.bmax[1] * params->ch;
            if (params->detailMeshes)
            {
                const unsigned int vb = params->detailMeshes[i * 4 + 0];
                const unsigned int nd = params->detailMeshes[i * 4 + 1];
                for (unsigned int j = 0; j < nd; ++j)
                {
                    const float y = params->detailVerts[(vb + j) * 3 + 1];
                    ymin = dtMin(ymin, y);
                    ymax = dtMax(ymax, y);
                }
            }
            yRange[i * 2 + 0] = clampQuant((int)(floorf(ymin - params->bmin[1]) / params->cs));
            yRange[i * 2 + 1] = clampQuant((int)(ceilf(ymax - params->bmin[1]) / params->cs));
            it.bmin[1] = yRange[i * 2 + 0];
            it.bmax[1] = yRange[i * 2 + 1];
        }
        else
        {
            // From ch steps to cs steps, rounded outwards: with ch 0.25 and cs 0.5, a height of 7
            // is 3.5 cells, giving 3 as a lower and 4 as an upper bound.
            it.bmin[1] = clampQuant((int)floorf(it.bmin[1] * params->ch / params->cs));
            it.bmax[1] = clampQuant((int)ceilf(it.bmax[1] * params->ch / params->cs));
        }
    }
    int curNode = 0;
    subdivide(items, params->polyCount, 0, params->polyCount, curNode, nodes);
    dtFreeTemp(yRange);
    dtFreeTemp(items);
    return true;
}

// Source neighbour code to the stored form.
unsigned short convertNeighbour(unsigned short code)
{
    // An internal neighbour is stored plus one, which leaves 0 for a solid edge: polygon 6 becomes
    // 7.
    if (!(code & 0x8000))
        return (unsigned short)(code + 1);
    // The four source directions map to the even ones of the eight portal sides, so 0x8001 becomes
    // 0x8002. Any other low nibble, as in 0xffff, makes the edge solid.
    switch (code & 0xf)
    {
    case 0: return DT_EXT_LINK | 4;
    case 1: return DT_EXT_LINK | 2;
    case 2: return DT_EXT_LINK | 0;
    case 3: return DT_EXT_LINK | 6;
    default: return 0;
    }
}
} // namespace

// Source detail counts include the polygon's own corners, which the tile does not store twice: 4
// corners with 6 detail vertices add 2. Without detail meshes a polygon of nv corners adds nv - 2
// triangles. The vertex sum can be negative for inconsistent input, since nothing is checked here.
void dtDetailMeshesInfo(const dtNavMeshCreateParams* params, int* detailVertCount, int* detailTriCount)
{
    long long verts = 0, tris = 0;
    const int nvp = params->nvp;
    for (int i = 0; i < params->polyCount; ++i)
    {
        const int nv = polyVertCount(&params->polys[i * nvp * 2], nvp);
        if (params->detailMeshes)
            verts += (long long)params->detailMeshes[i * 4 + 1] - nv;
        else
            tris += nv - 2;
    }
    if (params->detailMeshes)
        tris = params->detailTriCount;
    *detailVertCount = (int)dtClamp(verts, (long long)INT_MIN, (long long)INT_MAX);
    *detailTriCount = (int)dtClamp(tris, (long long)INT_MIN, (long long)INT_MAX);
}

bool dtCreateNavMeshTileData(const dtNavMeshCreateParams* params, unsigned char** outData, int* outDataSize)
{
    // The stored polygon has room for DT_VERTS_PER_POLYGON corners.
    if (params->nvp > DT_VERTS_PER_POLYGON || params->nvp < 3)
        return false;
    if (params->vertCount <= 0 || params->vertCount >= 0xffff || !params->verts)
        return false;
    // Polygon indices must fit the 16 index bits of a dtPolyRef.
    if (params->polyCount <= 0 || params->polyCount > 0xffff || !params->polys)
        return false;

    const int nvp = params->nvp;
    // Every polygon needs a face: fewer than 3 vertices would give a negative fan.
    for (int i = 0; i < params->polyCount; ++i)
    {
        const unsigned short* p = &params->polys[i * nvp * 2];
        const int nv = polyVertCount(p, nvp);
        if (nv < 3)
            return false;
        for (int j = 0; j < nv; ++j)
            if (p[j] >= params->vertCount)
                return false;
        // Keeps the unsigned ndv - nv below from wrapping to a huge copy size.
        if (params->detailMeshes && params->detailMeshes[i * 4 + 1] < (unsigned int)nv)
            return false;
    }

    int detailVertCount = 0, detailTriCount = 0;
    dtDetailMeshesInfo(params, &detailVertCount, &detailTriCount);
    // The running detail-vertex base is 16 bits wide.
    if (detailVertCount < 0 || detailVertCount > 0xffff || detailTriCount < 0)
        return false;

    dtMeshHeader counts;
    memset(&counts, 0, sizeof(counts));
    counts.vertCount = params->vertCount;
    counts.polyCount = params->polyCount;
    counts.detailMeshCount = params->polyCount;
    counts.detailVertCount = detailVertCount;
    counts.detailTriCount = detailTriCount;
    counts.bvNodeCount = params->buildBvTree ? params->polyCount * 2 : 0;
    // The size comes from the same counts that go into the header, so block and header agree. The
    // tree's polyCount * 2 is one more than the 2n - 1 nodes that subdivide writes.
    const long long size = dtNavMeshDataSize(&counts);
    if (size > INT_MAX)
        return false;
    const int dataSize = (int)size;

    unsigned char* data = (unsigned char*)dtAlloc(dataSize);
    if (!data)
        return false;
    // Unused vertex and neighbour slots, reserved bytes and the spare tree node are not written
    // later and stay zero.
    memset(data, 0, (size_t)dataSize);

    // The sections follow each other in a fixed order without padding. Each has a size divisible
    // by 4, so the floats and ints of the next one stay aligned; a new section must keep that and
    // be counted in dtNavMeshDataSize.
    unsigned char* d = data;
    dtMeshHeader* header = (dtMeshHeader*)d;
    d += sizeof(dtMeshHeader);
    float* navVerts = (float*)d;
    d += sizeof(float) * 3 * counts.vertCount;
    dtPoly* navPolys = (dtPoly*)d;
    d += sizeof(dtPoly) * counts.polyCount;
    dtPolyDetail* navDMeshes = (dtPolyDetail*)d;
    d += sizeof(dtPolyDetail) * counts.detailMeshCount;
    float* navDVerts = (float*)d;
    d += sizeof(float) * 3 * counts.detailVertCount;
    unsigned short* navDTris = (unsigned short*)d;
    d += sizeof(unsigned short) * 4 * counts.detailTriCount;
    dtBVNode* navBvtree = (dtBVNode*)d;

    *header = counts;
    header->magic = DT_NAVMESH_MAGIC;
    header->version = DT_NAVMESH_VERSION;
    header->x = params->tileX;
    header->y = params->tileY;
    header->layer = params->tileLayer;
    dtVcopy(header->bmin, params->bmin);
    dtVcopy(header->bmax, params->bmax);
    // One factor serves all three axes, which is why tree heights are in cs units too.
    header->bvQuantFactor = 1.0f / params->cs;

    for (int i = 0; i < params->vertCount; ++i)
    {
        const unsigned short* iv = &params->verts[i * 3];
        float* v = &navVerts[i * 3];
        v[0] = params->bmin[0] + iv[0] * params->cs;
        v[1] = params->bmin[1] + iv[1] * params->ch;
        v[2] = params->bmin[2] + iv[2] * params->cs;
    }

    for (int i = 0; i < params->polyCount; ++i)
    {
        const unsigned short* src = &params->polys[i * nvp * 2];
        dtPoly* p = &navPolys[i];
        p->vertCount = 0;
        p->flags = params->polyFlags ? params->polyFlags[i] : 0;
        p->area = params->polyAreas ? params->polyAreas[i] : 0;
        for (int j = 0; j < nvp; ++j)
        {
            if (src[j] == kMeshNullIdx)
                break;
            p->verts[j] = src[j];
            p->neis[j] = convertNeighbour(src[nvp + j]);
            p->vertCount++;
        }
    }

    if (params->detailMeshes)
    {
        unsigned short vbase = 0;
        for (int i = 0; i < params->polyCount; ++i)
        {
            dtPolyDetail& dtl = navDMeshes[i];
            const unsigned int vb = params->detailMeshes[i * 4 + 0];
            const unsigned int ndv = params->detailMeshes[i * 4 + 1];
            const unsigned int nv = navPolys[i].vertCount;
            // Bases count only the extra vertices: two quads with 6 and 5 detail vertices get
            // bases 0 and 2.
            dtl.vertBase = (unsigned int)vbase;
            dtl.vertCount = (unsigned short)(ndv - nv);
            dtl.triBase = params->detailMeshes[i * 4 + 2];
            dtl.triCount = (unsigned short)params->detailMeshes[i * 4 + 3];
            // The polygon's own vertices lead its detail vertices in the source.
            if (ndv - nv)
            {
                memcpy(&navDVerts[vbase * 3], &params->detailVerts[(vb + nv) * 3], sizeof(float) * 3 * (ndv - nv));
                vbase = (unsigned short)(vbase + (unsigned short)(ndv - nv));
            }
        }
        // The triangles are copied whole and in order, so the source's triBase values remain
        // right.
        memcpy(navDTris, params->detailTris, sizeof(unsigned short) * 4 * params->detailTriCount);
    }
    else
    {
        int tbase = 0;
        for (int i = 0; i < params->polyCount; ++i)
        {
            dtPolyDetail& dtl = navDMeshes[i];
            const int nv = navPolys[i].vertCount;
            dtl.vertBase = 0;
            dtl.vertCount = 0;
            dtl.triBase = (unsigned int)tbase;
            dtl.triCount = (unsigned short)(nv - 2);
            // A fan from vertex 0; the edge words mark the edges on the polygon's boundary.
            for (int j = 2; j < nv; ++j)
            {
                unsigned short* t = &navDTris[tbase * 4];
                t[0] = 0;
                t[1] = (unsigned short)(j - 1);
                t[2] = (unsigned short)j;
                // Two bits per edge, starting at t[0]-t[1]. The edge opposite vertex 0 is always
                // on the boundary, the other two only in the first and last triangle: a quad gives
                // (0,1,2) with 5 and (0,2,3) with 20.
                t[3] = (1 << 2);
                if (j == 2)
                    t[3] |= (1 << 0);
                if (j == nv - 1)
                    t[3] |= (1 << 4);
                tbase++;
            }
        }
    }

    // Until success the block belongs to this function, so a failed tree frees it and leaves the
    // outputs untouched. On true it passes to the caller.
    if (params->buildBvTree && !createBVTree(params, navBvtree))
    {
        dtFree(data);
        return false;
    }

    *outData = data;
    *outDataSize = dataSize;
    return true;
}
