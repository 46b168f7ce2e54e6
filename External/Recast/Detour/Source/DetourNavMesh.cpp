/*
 * Keeps a navigation mesh made of tile blocks that are used in place, and joins their polygons by
 * links. addTile validates a block, takes a slot, builds the portal edge tables and then links
 * polygons inside the tile and across to its neighbours; removeTile undoes the links before it
 * frees the slot. Tiles, links and off-mesh connections live in growing pools with free lists, so
 * indices survive a growth but pointers into that pool don't. References carry a salt that changes
 * when a slot is freed, which makes stale ones fail. init must come before addTile, and a tile
 * before the first connection.
 */
#include "External/Recast/Detour/Source/DetourNavMesh.h"

#include "External/Recast/Detour/Source/DetourAlloc.h"
#include "External/Recast/Detour/Source/DetourCommon.h"
#include "External/Recast/Detour/Source/DetourNearestPoly.h"

#include <atomic>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

namespace
{
// The three pools start at this size and double when their free list runs out: 4, 8, 16.
const int kInitialPoolSize = 4;
// Size of the stack arrays for the tiles of one cell; getTilesAt leaves out whatever goes beyond
// it.
const int kMaxTilesAtCell = 32;
const int kQueryBatch = 32;
// Also fixes the size of dtBorderEdge, and with it the memory addTile takes for each portal edge.
const int kMaxEdgeDetailPoints = 16;
// A portal edge gets links to at most this many polygons of one target tile.
const int kMaxConnectingPolys = 4;
// The connection index has 16 bits of the reference.
const unsigned int kMaxOffMeshConnections = 1u << DT_POLY_BITS;
// A slot index has to fit the tile bits of a reference, so the pool may not outgrow them.
const unsigned int kMaxTileSlots = 1u << DT_TILE_BITS;
// Tile coordinates the grid can reach: calcTileLoc clamps to this, and neighbour cells stay in int.
const int kMaxTileCoordinate = 1 << 30;

// The unsigned products wrap, so negative coordinates hash without signed overflow. mask must be a
// power of two minus one; init sets it from a table of 1024 heads.
int computeTileHash(int x, int y, int mask)
{
    const unsigned int h1 = 0x8da6b343u;
    const unsigned int h2 = 0xd8163841u;
    const unsigned int n = h1 * (unsigned int)x + h2 * (unsigned int)y;
    return (int)(n & (unsigned int)mask);
}

// Rounds down rather than towards zero, so -0.5 falls in cell -1 and not in cell 0. The quotient
// is limited to 16777216 either way before the cast, since converting a float that int can't hold
// is undefined.
int clampedFloorDiv(float v, float size)
{
    float q = v / size;
    // Written as a negated comparison so that NaN takes this branch too.
    if (!(q >= -16777216.0f))
        q = -16777216.0f;
    if (q > 16777216.0f)
        q = 16777216.0f;
    return (int)floorf(q);
}

// Steps to the adjacent cell in one of eight directions, where a direction and its opposite differ
// by 4. Another value of side leaves the cell as it is.
void neighbourCell(int side, int& x, int& y)
{
    switch (side)
    {
    case 0: x++; break;
    case 1: x++; y++; break;
    case 2: y++; break;
    case 3: x--; y++; break;
    case 4: x--; break;
    case 5: x--; y--; break;
    case 6: y--; break;
    case 7: x++; y--; break;
    }
}

// Packs a fraction of an edge into a byte, rounding down: 0.5 becomes 127 and 1 becomes 255. NaN
// and negative values give 0.
unsigned char quantizeT(float t)
{
    if (!(t > 0.0f))
        t = 0.0f;
    if (t > 1.0f)
        t = 1.0f;
    return (unsigned char)(t * 255.0f);
}

// A non-negative int from a float, clamped to the 16-bit tree units (NaN gives 0).
int quantClamp(float q)
{
    if (!(q > 0.0f))
        return 0;
    if (q > 65536.0f)
        return 65536;
    return (int)q;
}

// Section pointers of a block whose size has been checked against its header.
struct TileSections
{
    float* verts;
    dtPoly* polys;
    dtPolyDetail* detailMeshes;
    float* detailVerts;
    unsigned short* detailTris;
    dtBVNode* bvTree;
};

// Lays pointers over the block in its fixed order without copying or checking anything. The caller
// must have compared dtNavMeshDataSize with the real size first, or the pointers may leave the
// block. Vertices take 12 bytes and detail triangles 8 (four 16-bit values).
TileSections sectionsOf(unsigned char* data, const dtMeshHeader* h)
{
    TileSections s;
    unsigned char* d = data + sizeof(dtMeshHeader);
    s.verts = (float*)d;
    d += 12 * (size_t)h->vertCount;
    s.polys = (dtPoly*)d;
    d += sizeof(dtPoly) * (size_t)h->polyCount;
    s.detailMeshes = (dtPolyDetail*)d;
    d += sizeof(dtPolyDetail) * (size_t)h->detailMeshCount;
    s.detailVerts = (float*)d;
    d += 12 * (size_t)h->detailVertCount;
    s.detailTris = (unsigned short*)d;
    d += 8 * (size_t)h->detailTriCount;
    s.bvTree = h->bvNodeCount ? (dtBVNode*)d : nullptr;
    return s;
}

// Blocks come from files: every index the mesh and its queries follow must stay inside the block.
bool validateTile(const dtMeshHeader* h, const TileSections& s)
{
    // Bounding the coordinates lets neighbourCell add or subtract 1 without overflowing int.
    if (h->x < -kMaxTileCoordinate || h->x > kMaxTileCoordinate || h->y < -kMaxTileCoordinate ||
        h->y > kMaxTileCoordinate)
        return false;
    // Polygon and vertex indices are stored in 16 bits, and each polygon needs a detail record
    // with its own index.
    if (h->polyCount > 0xffff || h->vertCount > 0xffff || h->detailMeshCount < h->polyCount)
        return false;
    for (int i = 0; i < h->polyCount; ++i)
    {
        const dtPoly& p = s.polys[i];
        // The walk records built by addTile have DT_VERTS_PER_POLYGON places, so a larger vertex
        // count would write past them.
        if (p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON || p.area >= DT_MAX_AREAS)
            return false;
        for (int j = 0; j < p.vertCount; ++j)
        {
            if (p.verts[j] >= h->vertCount)
                return false;
            const unsigned short nei = p.neis[j];
            // A portal edge holds its direction, 0 to 7, in the low byte, and the remaining bits
            // below the flag must be clear. Any other edge holds 0 for no neighbour or the
            // neighbour's index plus one, which is why a value equal to polyCount is still
            // allowed.
            if (nei & DT_EXT_LINK)
            {
                if ((nei & 0xff) > 7 || (nei & 0x7f00))
                    return false;
            }
            else if (nei > h->polyCount)
                return false;
        }
        const dtPolyDetail& pd = s.detailMeshes[i];
        // Added in 64 bits so that a huge base can't wrap round and pass the comparison.
        if ((long long)pd.vertBase + pd.vertCount > h->detailVertCount ||
            (long long)pd.triBase + pd.triCount > h->detailTriCount)
            return false;
        for (int j = 0; j < pd.triCount; ++j)
        {
            // A triangle takes four values, of which the first three are corners. Indices below
            // the polygon's vertex count name its own corners and the next ones its detail
            // vertices, as detailTriVertex reads them.
            const unsigned short* t = &s.detailTris[(pd.triBase + j) * 4];
            for (int k = 0; k < 3; ++k)
                if (t[k] >= p.vertCount + pd.vertCount)
                    return false;
        }
    }
    if (h->bvNodeCount > 0)
    {
        // Only the root's subtree is walked; every escape must land inside it.
        const int end = s.bvTree[0].i < 0 ? -s.bvTree[0].i : 1;
        // A negative index in the root gives the length of the whole tree, so this bounds the walk
        // in queryPolygonsInTile.
        if (end > h->bvNodeCount)
            return false;
        for (int i = 0; i < end; ++i)
        {
            const int v = s.bvTree[i].i;
            // A leaf holds a polygon index. An inner node holds the negated number of nodes to
            // skip, so node 3 with -5 leads to node 8, which may not lie past the end. INT_MIN is
            // ruled out before the subtraction, which would overflow with it.
            if (v >= 0 ? v >= h->polyCount : (v == INT_MIN || i - v > end))
                return false;
        }
    }
    return true;
}

// The nearest detail surface point, for attaching connection ends and dtNavMesh::findNearestPoly.
class NearestQuery : public dtNearestPolyCollector
{
public:
    // Holds a plain pointer to the mesh, so the mesh must outlive the query.
    NearestQuery(const dtNavMesh* mesh, const float* center) : dtNearestPolyCollector(center), m_mesh(mesh) {}

protected:
    void closestPoint(const dtMeshTile* tile, const dtPoly* poly, dtPolyRef, float* closest) const override
    {
        // Left at infinity by a polygon without detail triangles, so it is never the nearest.
        dtVset(closest, FLT_MAX, FLT_MAX, FLT_MAX);
        m_mesh->closestPointOnPolyInTile(tile, poly, m_center, closest);
    }

private:
    const dtNavMesh* m_mesh;
};

// Corners of the polygon are shared with the detail mesh and not stored twice. In a polygon of 4
// vertices, index 2 is its third corner and index 5 the second detail vertex after vertBase.
const float* detailTriVertex(const dtMeshTile* tile, const dtPoly* poly, const dtPolyDetail* pd, unsigned short index)
{
    if (index < poly->vertCount)
        return &tile->verts[poly->verts[index] * 3];
    return &tile->detailVerts[(pd->vertBase + (index - poly->vertCount)) * 3];
}
} // namespace

// One portal edge prepared for matching, so that neighbours can be compared without reading its
// detail points again. It lives in the tile's own block, or in scratch memory when
// collectBorderEdges builds it.
struct dtBorderEdge
{
    int poly;
    // The coordinate across the portal: x for sides 0 and 4, z for the others. Two edges can join
    // only where these agree within 0.01.
    float fixed;
    // At least 2 for a usable edge, 0 when describing it failed, and -1 when its direction is not
    // 0 to 7, which sends connectExtLinks down its slower path.
    int npoints;
    // Pairs of position along the portal and height, ordered with the position rising.
    float slabs[kMaxEdgeDetailPoints * 2];
};

// Works in 64 bits, because counts read from a block can be large enough to overflow int. A
// negative count gives -1, which matches no real size.
long long dtNavMeshDataSize(const dtMeshHeader* h)
{
    if (h->vertCount < 0 || h->polyCount < 0 || h->detailMeshCount < 0 || h->detailVertCount < 0 ||
        h->detailTriCount < 0 || h->bvNodeCount < 0)
        return -1;
    return (long long)sizeof(dtMeshHeader) + 12LL * h->vertCount + (long long)sizeof(dtPoly) * h->polyCount +
           (long long)sizeof(dtPolyDetail) * h->detailMeshCount + 12LL * h->detailVertCount + 8LL * h->detailTriCount +
           (long long)sizeof(dtBVNode) * h->bvNodeCount;
}

// Runs the tests in the order they depend on each other: the header must fit before it is read,
// and the size must match before the sections are followed. The address must be a multiple of 4
// because the sections are read in place.
bool dtValidateTileData(const unsigned char* data, int dataSize)
{
    if (!data || dataSize < (int)sizeof(dtMeshHeader) || ((uintptr_t)data & 3) != 0)
        return false;
    const dtMeshHeader* header = (const dtMeshHeader*)data;
    if (header->magic != DT_NAVMESH_MAGIC || header->version != DT_NAVMESH_VERSION)
        return false;
    if (dtNavMeshDataSize(header) != (long long)dataSize)
        return false;
    return validateTile(header, sectionsOf(const_cast<unsigned char*>(data), header));
}

dtNavMesh* dtAllocNavMesh()
{
    void* mem = dtAlloc((int)sizeof(dtNavMesh));
    if (!mem)
        return nullptr;
    // Constructed in memory from dtAlloc, so the mesh has to be released through dtFreeNavMesh and
    // not with delete.
    return new (mem) dtNavMesh;
}

void dtFreeNavMesh(dtNavMesh* navmesh)
{
    if (!navmesh)
        return;
    // The destructor runs by hand, since dtFree gives back the memory without knowing its type.
    navmesh->~dtNavMesh();
    dtFree(navmesh);
}

// The smallest tile starts at INT_MAX and the largest at INT_MIN, so an empty mesh has an empty
// range of cells and queryAllPolygons visits none.
dtNavMesh::dtNavMesh()
    : m_tileLutSize(0), m_tileLutMask(0), m_posLookup(nullptr), m_nextFree(-1), m_tileCapacity(0), m_tiles(nullptr),
      m_tileCount(0), m_nextFreeLink(DT_NULL_LINK), m_linkCapacity(0), m_links(nullptr), m_nextFreeOffMeshConnection(-1),
      m_offMeshConnectionCapacity(0), m_offMeshConnections(nullptr), m_firstOffMeshConnection(-1), m_offMeshChangeCount(1), m_tileChangeCount(0),
      m_minTileX(INT_MAX), m_minTileY(INT_MAX), m_maxTileX(INT_MIN), m_maxTileY(INT_MIN)
{
    // Atomic, so that meshes constructed on several threads at once still get different serials.
    static std::atomic<unsigned int> s_serials(0);
    m_serial = ++s_serials;
    memset(&m_params, 0, sizeof(m_params));
}

dtNavMesh::~dtNavMesh()
{
    for (unsigned int i = 0; i < m_tileCapacity; ++i)
    {
        dtMeshTile& tile = m_tiles[i];
        // A slot without a header is free: removeTile has already released its block and links.
        if (!tile.header)
            continue;
        // Data added without this flag still belongs to whoever passed it to addTile.
        if (tile.flags & DT_TILE_FREE_DATA)
            dtFree(tile.data);
        dtFree(tile.polyLinks);
    }
    dtFree(m_posLookup);
    dtFree(m_offMeshConnections);
    dtFree(m_links);
    dtFree(m_tiles);
}

// Stores the parameters and creates the hash table of cells, without which addTile refuses tiles
// and lookups find none. The pools aren't allocated here but grow on first use.
dtStatus dtNavMesh::init(const dtNavMeshParams* params)
{
    m_params = *params;
    dtFree(m_posLookup);
    m_tileLutSize = 1024;
    // Valid as a mask because the table size is a power of two.
    m_tileLutMask = m_tileLutSize - 1;
    m_posLookup = (int*)dtAlloc((int)sizeof(int) * m_tileLutSize);
    if (!m_posLookup)
        return DT_FAILURE | DT_OUT_OF_MEMORY;
    // -1 ends a chain; 0 is a real tile slot.
    for (int i = 0; i < m_tileLutSize; ++i)
        m_posLookup[i] = -1;
    return DT_SUCCESS;
}

// Doubles the slots and puts the new ones on the free list. The first growth chains 0, 1, 2, 3 and
// then -1. dtRealloc may move the array, so a dtMeshTile pointer taken earlier must not be used
// afterwards.
bool dtNavMesh::growTiles()
{
    const unsigned int capacity = m_tileCapacity ? m_tileCapacity * 2 : kInitialPoolSize;
    // The first comparison catches a doubled value that wrapped round.
    if (capacity <= m_tileCapacity || capacity > kMaxTileSlots)
        return false;
    dtMeshTile* tiles = (dtMeshTile*)dtRealloc(m_tiles, (int)(sizeof(dtMeshTile) * capacity));
    if (!tiles)
        return false;
    m_tiles = tiles;
    // Cleared because the added memory has no defined content, and a null header is what marks a
    // slot as free.
    memset(&m_tiles[m_tileCapacity], 0, sizeof(dtMeshTile) * (capacity - m_tileCapacity));
    for (unsigned int i = m_tileCapacity; i < capacity; ++i)
    {
        // Salts start at 1, so that the reference of slot 0 differs from 0, the value for no tile.
        m_tiles[i].salt = 1;
        // The last new slot leads on to whatever was free before.
        m_tiles[i].next = i + 1 < capacity ? (int)(i + 1) : m_nextFree;
    }
    m_nextFree = (int)m_tileCapacity;
    m_tileCapacity = capacity;
    return true;
}

// Same scheme as growTiles, for links. Growing may move m_links, so a dtLink reference may not be
// held across a call to allocLink.
bool dtNavMesh::growLinks()
{
    const unsigned int capacity = m_linkCapacity ? m_linkCapacity * 2 : kInitialPoolSize;
    // Keeps the byte count within the int that dtRealloc takes.
    if (capacity <= m_linkCapacity || capacity >= (unsigned int)INT_MAX / sizeof(dtLink))
        return false;
    dtLink* links = (dtLink*)dtRealloc(m_links, (int)(sizeof(dtLink) * capacity));
    if (!links)
        return false;
    m_links = links;
    for (unsigned int i = m_linkCapacity; i < capacity; ++i)
    {
        memset(&m_links[i], 0, sizeof(dtLink));
        m_links[i].next = i + 1 < capacity ? i + 1 : m_nextFreeLink;
    }
    m_nextFreeLink = m_linkCapacity;
    m_linkCapacity = capacity;
    return true;
}

// Same scheme again, with the size capped because a connection's index is stored in the polygon
// bits of its reference.
bool dtNavMesh::growOffMeshConnections()
{
    const unsigned int capacity = m_offMeshConnectionCapacity ? m_offMeshConnectionCapacity * 2 : kInitialPoolSize;
    if (capacity <= m_offMeshConnectionCapacity || capacity > kMaxOffMeshConnections)
        return false;
    dtOffMeshConnection* cons =
        (dtOffMeshConnection*)dtRealloc(m_offMeshConnections, (int)(sizeof(dtOffMeshConnection) * capacity));
    if (!cons)
        return false;
    m_offMeshConnections = cons;
    for (unsigned int i = m_offMeshConnectionCapacity; i < capacity; ++i)
    {
        memset(&m_offMeshConnections[i], 0, sizeof(dtOffMeshConnection));
        m_offMeshConnections[i].salt = 1;
        // An empty list of links; the 0 left by memset would name a real link.
        m_offMeshConnections[i].firstLink = -1;
        m_offMeshConnections[i].next = i + 1 < capacity ? (int)(i + 1) : m_nextFreeOffMeshConnection;
    }
    m_nextFreeOffMeshConnection = (int)m_offMeshConnectionCapacity;
    m_offMeshConnectionCapacity = capacity;
    return true;
}

// Takes the first free link and grows the pool when there is none. The link still holds the values
// of its last use, so the caller must set its fields, next among them. Returns DT_NULL_LINK when
// the pool can't grow.
unsigned int dtNavMesh::allocLink()
{
    if (m_nextFreeLink == DT_NULL_LINK && !growLinks())
        return DT_NULL_LINK;
    const unsigned int link = m_nextFreeLink;
    m_nextFreeLink = m_links[link].next;
    return link;
}

// Overwrites next, so code that walks a list has to read the following link before it frees this
// one. The caller also unhooks the link from its list.
void dtNavMesh::freeLink(unsigned int link)
{
    m_links[link].next = m_nextFreeLink;
    m_nextFreeLink = link;
}

// Different cells can share a hash chain, so the coordinates are compared as well as the surface.
// At most one tile matches, because addTile refuses a second one for the same surface and cell.
dtMeshTile* dtNavMesh::getTileAtMutable(int surfaceId, int x, int y)
{
    if (!m_posLookup)
        return nullptr;
    int i = m_posLookup[computeTileHash(x, y, m_tileLutMask)];
    while (i != -1)
    {
        dtMeshTile* tile = &m_tiles[i];
        if (tile->header && tile->header->x == x && tile->header->y == y && tile->surfaceId == surfaceId)
            return tile;
        i = tile->next;
    }
    return nullptr;
}

const dtMeshTile* dtNavMesh::getTileAt(int surfaceId, int x, int y) const
{
    return const_cast<dtNavMesh*>(this)->getTileAtMutable(surfaceId, x, y);
}

dtTileRef dtNavMesh::getTileRefAt(int surfaceId, int x, int y) const
{
    return getTileRef(getTileAt(surfaceId, x, y));
}

// Collects the tiles of all surfaces at one cell. Returns the number written, so a full array
// doesn't tell whether there were more.
int dtNavMesh::getTilesAt(int x, int y, dtMeshTile** tiles, int maxTiles)
{
    if (!m_posLookup)
        return 0;
    int n = 0;
    int i = m_posLookup[computeTileHash(x, y, m_tileLutMask)];
    while (i != -1)
    {
        dtMeshTile* tile = &m_tiles[i];
        if (tile->header && tile->header->x == x && tile->header->y == y)
        {
            if (n < maxTiles)
                tiles[n++] = tile;
        }
        i = tile->next;
    }
    return n;
}

int dtNavMesh::getTilesAt(int x, int y, const dtMeshTile** tiles, int maxTiles) const
{
    return const_cast<dtNavMesh*>(this)->getTilesAt(x, y, const_cast<dtMeshTile**>(tiles), maxTiles);
}

// x and y are copies, so the shift to the adjacent cell stays in here.
int dtNavMesh::getNeighbourTilesAt(int x, int y, int side, dtMeshTile** tiles, int maxTiles)
{
    neighbourCell(side, x, y);
    return getTilesAt(x, y, tiles, maxTiles);
}

int dtNavMesh::getNeighbourTilesAt(int x, int y, int side, const dtMeshTile** tiles, int maxTiles) const
{
    neighbourCell(side, x, y);
    return getTilesAt(x, y, tiles, maxTiles);
}

// Cells are counted from the world origin, and the tile's y comes from the point's z. With a tile
// size of 10, the point (25, 3, -4) lies in tile (2, -1).
void dtNavMesh::calcTileLoc(const float* pos, int* tx, int* ty) const
{
    *tx = clampedFloorDiv(pos[0], m_params.tileSize);
    *ty = clampedFloorDiv(pos[2], m_params.tileSize);
}

// The index comes from pointer arithmetic, so tile must point into m_tiles and not at a copy.
dtTileRef dtNavMesh::getTileRef(const dtMeshTile* tile) const
{
    if (!tile)
        return 0;
    const unsigned int it = (unsigned int)(tile - m_tiles);
    return encodePolyId(tile->salt, it, 0, 0);
}

// The reference of polygon 0. The polygon index sits in the low bits, so base | i is the reference
// of polygon i.
dtPolyRef dtNavMesh::getPolyRefBase(const dtMeshTile* tile) const
{
    return getTileRef(tile);
}

// A removed tile's slot has a new salt, so a reference from before the removal gives null even
// when the slot is in use again.
const dtMeshTile* dtNavMesh::getTileByRef(dtTileRef ref) const
{
    if (!ref)
        return nullptr;
    const unsigned int it = decodePolyIdTile(ref);
    if (it >= m_tileCapacity)
        return nullptr;
    const dtMeshTile* tile = &m_tiles[it];
    if (tile->salt != decodePolyIdSalt(ref))
        return nullptr;
    return tile;
}

// Resolves a connection reference, or gives null when its kind, index or salt doesn't fit. The
// tile bits must be 0, as getOffMeshConnectionRef leaves them. The pointer holds until the
// connection pool grows.
const dtOffMeshConnection* dtNavMesh::liveConnection(dtPolyRef ref) const
{
    if (!ref || decodePolyIdKind(ref) != DT_POLYTYPE_OFFMESH_CONNECTION)
        return nullptr;
    const unsigned int ip = decodePolyIdPoly(ref);
    if (ip >= m_offMeshConnectionCapacity || decodePolyIdTile(ref) != 0)
        return nullptr;
    const dtOffMeshConnection* con = &m_offMeshConnections[ip];
    if (con->salt != decodePolyIdSalt(ref))
        return nullptr;
    return con;
}

// A live connection succeeds with null in both outputs, so callers have to tell the kinds apart
// before they use the tile. On failure the outputs aren't written.
dtStatus dtNavMesh::getTileAndPolyByRef(dtPolyRef ref, const dtMeshTile** tile, const dtPoly** poly) const
{
    if (!ref)
        return DT_FAILURE;
    if (decodePolyIdKind(ref) == DT_POLYTYPE_OFFMESH_CONNECTION)
    {
        if (!liveConnection(ref))
            return DT_FAILURE | DT_INVALID_PARAM;
        *tile = nullptr;
        *poly = nullptr;
        return DT_SUCCESS;
    }
    if (decodePolyIdKind(ref) != DT_POLYTYPE_GROUND)
        return DT_FAILURE | DT_INVALID_PARAM;
    const unsigned int it = decodePolyIdTile(ref);
    const unsigned int ip = decodePolyIdPoly(ref);
    if (it >= m_tileCapacity)
        return DT_FAILURE | DT_INVALID_PARAM;
    const dtMeshTile* t = &m_tiles[it];
    // The header is tested as well because a free slot also has a current salt that a reference
    // could carry.
    if (t->salt != decodePolyIdSalt(ref) || !t->header)
        return DT_FAILURE | DT_INVALID_PARAM;
    if (ip >= (unsigned int)t->header->polyCount)
        return DT_FAILURE | DT_INVALID_PARAM;
    *tile = t;
    *poly = &t->polys[ip];
    return DT_SUCCESS;
}

// Does no salt or range tests, so the caller must know that the reference is live. Connections
// give null for both outputs, as in getTileAndPolyByRef.
void dtNavMesh::getTileAndPolyByRefUnsafe(dtPolyRef ref, const dtMeshTile** tile, const dtPoly** poly) const
{
    if (decodePolyIdKind(ref) != DT_POLYTYPE_GROUND)
    {
        *tile = nullptr;
        *poly = nullptr;
        return;
    }
    const dtMeshTile* t = &m_tiles[decodePolyIdTile(ref)];
    *tile = t;
    *poly = &t->polys[decodePolyIdPoly(ref)];
}

bool dtNavMesh::isValidPolyRef(dtPolyRef ref) const
{
    const dtMeshTile* tile;
    const dtPoly* poly;
    // Accepts live connections as well as polygons.
    return ref && !dtStatusFailed(getTileAndPolyByRef(ref, &tile, &poly));
}

// Starts the walk over a node's links, whether the node is a polygon or a connection.
const dtLink* dtNavMesh::getFirstLink(dtPolyRef ref) const
{
    if (!ref)
        return nullptr;
    unsigned int first = DT_NULL_LINK;
    if (decodePolyIdKind(ref) == DT_POLYTYPE_OFFMESH_CONNECTION)
    {
        const dtOffMeshConnection* con = liveConnection(ref);
        if (!con)
            return nullptr;
        // List heads are int with -1 for empty, which as unsigned is DT_NULL_LINK.
        first = (unsigned int)con->firstLink;
    }
    else
    {
        const dtMeshTile* tile;
        const dtPoly* poly;
        if (dtStatusFailed(getTileAndPolyByRef(ref, &tile, &poly)))
            return nullptr;
        first = (unsigned int)tile->polyLinks[decodePolyIdPoly(ref)];
    }
    return getLink(first);
}

// Clears the outputs first, so a null or stale reference reads as flags 0 and area 0. Either
// pointer may be null.
void dtNavMesh::getPolyFlagsAndArea(dtPolyRef ref, unsigned int* flags, unsigned char* area) const
{
    if (flags)
        *flags = 0;
    if (area)
        *area = 0;
    if (!ref)
        return;
    if (decodePolyIdKind(ref) == DT_POLYTYPE_OFFMESH_CONNECTION)
    {
        const dtOffMeshConnection* con = liveConnection(ref);
        if (!con)
            return;
        if (flags)
            *flags = con->flags;
        if (area)
            *area = con->area;
        return;
    }
    const dtMeshTile* tile;
    const dtPoly* poly;
    if (dtStatusFailed(getTileAndPolyByRef(ref, &tile, &poly)))
        return;
    if (flags)
        *flags = poly->flags;
    if (area)
        *area = poly->area;
}

unsigned int dtNavMesh::getPolyFlags(dtPolyRef ref) const
{
    // Left unset here, because getPolyFlagsAndArea writes 0 before its first return.
    unsigned int flags;
    getPolyFlagsAndArea(ref, &flags, nullptr);
    return flags;
}

unsigned char dtNavMesh::getPolyArea(dtPolyRef ref) const
{
    unsigned char area;
    getPolyFlagsAndArea(ref, nullptr, &area);
    return area;
}

// Copies the corners and the polygons linked to each edge, and returns the vertex count, 0 for
// anything but a live polygon. verts needs 3 floats for each vertex and neighbours
// maxNeighboursPerEdge places for each edge.
int dtNavMesh::getPolyGeometry(dtPolyRef ref, float* verts, dtPolyRef* neighbours, int maxNeighboursPerEdge) const
{
    if (!ref || decodePolyIdKind(ref) != DT_POLYTYPE_GROUND)
        return 0;
    const dtMeshTile* tile;
    const dtPoly* poly;
    if (dtStatusFailed(getTileAndPolyByRef(ref, &tile, &poly)))
        return 0;
    const int nv = poly->vertCount;
    if (verts)
        for (int i = 0; i < nv; ++i)
            dtVcopy(&verts[i * 3], &tile->verts[poly->verts[i] * 3]);
    if (neighbours && maxNeighboursPerEdge > 0)
    {
        // 0 marks an unused place, which the fill loop below relies on to find the next one.
        for (int i = 0; i < nv * maxNeighboursPerEdge; ++i)
            neighbours[i] = 0;
        for (unsigned int k = (unsigned int)tile->polyLinks[decodePolyIdPoly(ref)]; k != DT_NULL_LINK; k = m_links[k].next)
        {
            const dtLink& link = m_links[k];
            // Links to off-mesh connections are left out: their edge field holds an end of the
            // connection and not an edge of the polygon.
            if (decodePolyIdKind(link.ref) != DT_POLYTYPE_GROUND || link.edge >= nv)
                continue;
            // With 4 places per edge, the row of edge 2 starts at index 8. Neighbours beyond a
            // full row are dropped.
            dtPolyRef* row = &neighbours[link.edge * maxNeighboursPerEdge];
            for (int j = 0; j < maxNeighboursPerEdge; ++j)
            {
                if (!row[j])
                {
                    row[j] = link.ref;
                    break;
                }
            }
        }
    }
    return nv;
}

// Tiles.

dtStatus dtNavMesh::addTile(const unsigned char* data, int dataSize, int flags, int surfaceId, dtTileRef* result)
{
    // Counted before the checks, so a refused tile changes the count as well.
    ++m_tileChangeCount;
    // Nothing of the header is read before the block is known to hold one; sections are read in place.
    if (!data || dataSize < (int)sizeof(dtMeshHeader))
        return DT_FAILURE | DT_WRONG_MAGIC;
    if (((uintptr_t)data & 3) != 0)
        return DT_FAILURE | DT_INVALID_PARAM;
    dtMeshHeader* header = (dtMeshHeader*)const_cast<unsigned char*>(data);
    if (header->magic != DT_NAVMESH_MAGIC)
        return DT_FAILURE | DT_WRONG_MAGIC;
    if (header->version != DT_NAVMESH_VERSION)
        return DT_FAILURE | DT_WRONG_VERSION;
    // init hasn't succeeded yet, so there is no table to enter the tile in.
    if (!m_posLookup)
        return DT_FAILURE | DT_INVALID_PARAM;
    // One tile per surface and cell: the old one has to be removed before its replacement is
    // added.
    if (getTileAt(surfaceId, header->x, header->y))
        return DT_FAILURE;
    // The size must match exactly before sectionsOf turns the counts into pointers.
    if (dtNavMeshDataSize(header) != (long long)dataSize)
        return DT_FAILURE;
    const TileSections sections = sectionsOf(const_cast<unsigned char*>(data), header);
    if (!validateTile(header, sections))
        return DT_FAILURE | DT_WRONG_MAGIC;

    // Growing may move m_tiles, so it happens before a tile pointer is taken. If a later
    // allocation fails, the new slots simply stay on the free list.
    if (m_nextFree == -1 && !growTiles())
        return DT_FAILURE | DT_OUT_OF_MEMORY;
    // The link heads come first so that a failure leaves the mesh as it was; the list of portal
    // edges shares their block.
    int portalEdgeCount = 0;
    for (int i = 0; i < header->polyCount; ++i)
        for (int j = 0; j < sections.polys[i].vertCount; ++j)
            portalEdgeCount += (sections.polys[i].neis[j] & DT_EXT_LINK) != 0;
    // At least one entry, so that a tile without polygons still asks for memory and null means
    // failure.
    const int linkHeads = dtMax(header->polyCount, 1);
    // Then the portal edges, their order by side and their descriptions, and the polygons' walk
    // records (all 4-byte aligned).
    const size_t walksOffset =
        sizeof(int) * (size_t)linkHeads +
        (sizeof(unsigned int) + sizeof(int) + sizeof(dtBorderEdge)) * (size_t)portalEdgeCount;
    // With 3 polygons and 2 portal edges, the heads take 12 bytes and each portal edge 4 + 4 +
    // 140, so the walk records start at byte 308.
    const size_t blockSize = walksOffset + sizeof(dtPolyWalk) * (size_t)header->polyCount;
    // dtAlloc takes its size as an int.
    if (blockSize > 0x7fffffff)
        return DT_FAILURE | DT_OUT_OF_MEMORY;
    int* polyLinks = (int*)dtAlloc((int)blockSize);
    if (!polyLinks)
        return DT_FAILURE | DT_OUT_OF_MEMORY;

    // From here on the tile is in the mesh and no step returns a failure.
    const int tileIndex = m_nextFree;
    dtMeshTile* tile = &m_tiles[tileIndex];
    // next serves the free list and the hash chain in turn, so the free list has to move on before
    // the field is reused below.
    m_nextFree = tile->next;
    const int h = computeTileHash(header->x, header->y, m_tileLutMask);
    tile->next = m_posLookup[h];
    m_posLookup[h] = tileIndex;

    // These pointers lead into the caller's block, which must stay in place, unchanged in layout,
    // until removeTile.
    tile->header = header;
    tile->verts = sections.verts;
    tile->polys = sections.polys;
    tile->detailMeshes = sections.detailMeshes;
    tile->detailVerts = sections.detailVerts;
    tile->detailTris = sections.detailTris;
    tile->bvTree = sections.bvTree;
    tile->surfaceId = surfaceId;
    tile->data = const_cast<unsigned char*>(data);
    tile->dataSize = dataSize;
    tile->flags = flags;
    tile->polyLinks = polyLinks;
    tile->borderSides = 0;
    // Follows the link heads in the same block, so freeing polyLinks frees this list too.
    unsigned int* portalEdges = (unsigned int*)(polyLinks + linkHeads);
    tile->portalEdges = portalEdges;
    tile->portalEdgeCount = portalEdgeCount;
    tile->walks = (dtPolyWalk*)((unsigned char*)polyLinks + walksOffset);
    int portal = 0;
    for (int i = 0; i < header->polyCount; ++i)
    {
        // Empty before any linking starts, since the connect methods push onto these heads.
        tile->polyLinks[i] = -1;
        const dtPoly& poly = tile->polys[i];
        dtPolyWalk& walk = tile->walks[i];
        for (int j = 0; j < DT_VERTS_PER_POLYGON; ++j)
        {
            // Corners are copied as x and z pairs, and places past the vertex count are zeroed so
            // that they hold defined values.
            const float* v = j < poly.vertCount ? &tile->verts[poly.verts[j] * 3] : nullptr;
            walk.xz[j * 2 + 0] = v ? v[0] : 0.0f;
            walk.xz[j * 2 + 1] = v ? v[2] : 0.0f;
            walk.inner[j] = 0;
        }
        for (int j = 0; j < poly.vertCount; ++j)
            if (poly.neis[j] & DT_EXT_LINK)
            {
                tile->borderSides |= 1u << (poly.neis[j] & 0x1f);
                // Polygon index above, edge in the low 3 bits: polygon 5, edge 2 is stored as 42,
                // which gives back 42 >> 3 = 5 and 42 & 7 = 2.
                portalEdges[portal++] = (unsigned int)i << 3 | (unsigned int)j;
            }
    }
    // Each portal edge is described once here rather than each time a neighbour links to it.
    int* borderEdgeOrder = (int*)(portalEdges + portalEdgeCount);
    dtBorderEdge* borderEdges = (dtBorderEdge*)(borderEdgeOrder + portalEdgeCount);
    tile->borderEdges = borderEdges;
    tile->borderEdgeOrder = borderEdgeOrder;
    // Sorts the edge numbers by side, so that a neighbour reads one run of borderEdgeOrder. With
    // two edges on side 0 and one on side 4, the starts are 0, 2, 2, 2, 2, 3, 3, 3, 3.
    int ordered = 0;
    for (int side = 0; side < 8; ++side)
    {
        tile->borderEdgeStart[side] = ordered;
        const unsigned short m = (unsigned short)(DT_EXT_LINK | (unsigned short)side);
        for (int e = 0; e < portalEdgeCount; ++e)
        {
            const int i = (int)(portalEdges[e] >> 3), j = (int)(portalEdges[e] & 7);
            const unsigned short nei = tile->polys[i].neis[j];
            if ((nei & 0xff) != side)
                continue;
            // An edge that can't be described keeps its entry, so that positions in borderEdges
            // and portalEdges still match, but it enters no run.
            if (!describeBorderEdge(tile, i, j, side, borderEdges[e]))
                borderEdges[e].npoints = 0;
            else if (nei == m)
                borderEdgeOrder[ordered++] = e;
        }
    }
    // Closes the run of side 7, so that start[side + 1] can be read for each of the eight sides.
    tile->borderEdgeStart[8] = ordered;
    for (int e = 0; e < portalEdgeCount; ++e)
    {
        const int i = (int)(portalEdges[e] >> 3), j = (int)(portalEdges[e] & 7);
        if ((tile->polys[i].neis[j] & 0xff) >= 8)
            borderEdges[e].npoints = -1;
    }

    // Needs the empty heads and cleared walk records from above.
    connectIntLinks(tile);

    // Tiles of other surfaces at the same cell, then the eight neighbouring cells. Indices, not
    // pointers: taking links may not move tiles, but keep it plain.
    dtMeshTile* neis[kMaxTilesAtCell];
    int nneis = getTilesAt(header->x, header->y, neis, kMaxTilesAtCell);
    for (int j = 0; j < nneis; ++j)
    {
        if (neis[j] == tile)
            continue;
        connectExtLinks(tile, neis[j], -1);
        connectExtLinks(neis[j], tile, -1);
    }
    for (int i = 0; i < 8; ++i)
    {
        nneis = getNeighbourTilesAt(header->x, header->y, i, neis, kMaxTilesAtCell);
        for (int j = 0; j < nneis; ++j)
        {
            // Links are one-way records, so both directions are made: a neighbour at side 0 sees
            // this tile at its side 4. Both tiles' border tables must be filled by now.
            connectExtLinks(tile, neis[j], i);
            connectExtLinks(neis[j], tile, dtOppositeTile(i));
        }
    }

    connectOffMeshConnectionsToTile(tile);

    if (result)
        *result = getTileRef(tile);
    m_tileCount++;
    // The range grows here and isn't reduced by removeTile, so it may cover cells that are empty
    // again. queryAllPolygons limits its loop to it.
    m_minTileX = dtMin(m_minTileX, header->x);
    m_minTileY = dtMin(m_minTileY, header->y);
    m_maxTileX = dtMax(m_maxTileX, header->x);
    m_maxTileY = dtMax(m_maxTileY, header->y);
    return DT_SUCCESS;
}

// Turns the neighbour indices stored in the polygons into links. Edges are taken from last to
// first because each link goes to the front of the list, which leaves the list in rising edge
// order.
void dtNavMesh::connectIntLinks(dtMeshTile* tile)
{
    const dtPolyRef base = getPolyRefBase(tile);
    for (int i = 0; i < tile->header->polyCount; ++i)
    {
        const dtPoly* poly = &tile->polys[i];
        for (int j = poly->vertCount - 1; j >= 0; --j)
        {
            const unsigned short nei = poly->neis[j];
            if (nei == 0 || (nei & DT_EXT_LINK))
                continue;
            const unsigned int idx = allocLink();
            // Out of memory costs this link, not the tile: the polygons stay usable but aren't
            // joined across the edge.
            if (idx == DT_NULL_LINK)
                continue;
            // Taken after allocLink, which may have moved the array.
            dtLink& link = m_links[idx];
            // Neighbours are stored as index plus one: value 3 means polygon 2.
            link.ref = base | (dtPolyRef)(nei - 1);
            link.edge = (unsigned char)j;
            // Marks a link that doesn't cross a tile border; its range is left at 0.
            link.side = 0xff;
            link.bmin = link.bmax = 0;
            link.next = (unsigned int)tile->polyLinks[i];
            tile->polyLinks[i] = (int)idx;
            // The only link on this edge a ray can take: later links lead to connections or
            // leave through portal edges.
            tile->walks[i].inner[j] = nei;
        }
    }
}

// Adds links from tile to target and not back, so addTile calls it once for each direction. side
// is where target lies as seen from tile, and -1 accepts portal edges of any direction.
void dtNavMesh::connectExtLinks(dtMeshTile* tile, dtMeshTile* target, int side)
{
    if (!tile || !target || tile->surfaceId != target->surfaceId)
        return;
    // Most sides of most tiles (the corners) have no portals: nothing to walk the polygons for.
    if (side >= 0 && side < 32 && !(tile->borderSides & (1u << side)))
        return;
    // The target's border edges facing each side, read once for all of this tile's edges.
    BorderEdge* targetEdges[8] = {};
    int targetEdgeCounts[8];
    bool collected[8] = {};
    for (int e = 0; e < tile->portalEdgeCount; ++e)
    {
        const int i = (int)(tile->portalEdges[e] >> 3);
        const int j = (int)(tile->portalEdges[e] & 7);
        const dtPoly* poly = &tile->polys[i];
        const int nv = poly->vertCount;
        const int dir = (int)(poly->neis[j] & 0xff);
        // Edges facing another way are handled when the neighbour on that side is connected.
        if (side != -1 && dir != side)
            continue;
        dtPolyRef nei[kMaxConnectingPolys];
        float neia[kMaxConnectingPolys * 2];
        // The target's matching edges face back at this one: 0 pairs with 4 and 2 with 6.
        const int targetSide = dtOppositeTile(dir);
        int nnei = 0;
        const dtBorderEdge& own = tile->borderEdges[e];
        if (own.npoints >= 0 && targetSide >= 0 && targetSide < 8)
        {
            // Both edges as described when their tiles were added: the slabs and fixed coordinate
            // the points would give (opposite sides share their axes).
            const int first = target->borderEdgeStart[targetSide];
            nnei = own.npoints < 2 ? 0
                                   : findConnectingPolys(own.slabs, own.npoints, own.fixed, target,
                                                         target->borderEdges, target->borderEdgeOrder + first,
                                                         target->borderEdgeStart[targetSide + 1] - first, nei,
                                                         neia, kMaxConnectingPolys);
        }
        else
        {
            // For edges without a stored description: reads the points again and gathers the
            // target's edges on the spot.
            float points[kMaxEdgeDetailPoints * 3];
            int npoints = 0;
            getPolyEdgeDetailPoints(tile, i, j, points, &npoints, kMaxEdgeDetailPoints);
            const BorderEdge* edges = nullptr;
            int nedges = -1;
            if (targetSide >= 0 && targetSide < 8)
            {
                if (!collected[targetSide])
                {
                    // Filled on first use and kept for the remaining edges. When scratch memory
                    // runs out the count is -1, which makes findConnectingPolys walk the target's
                    // polygons itself.
                    targetEdgeCounts[targetSide] =
                        collectBorderEdges(target, targetSide, &targetEdges[targetSide]);
                    collected[targetSide] = true;
                }
                edges = targetEdges[targetSide];
                nedges = targetEdgeCounts[targetSide];
            }
            nnei = findConnectingPolys(points, npoints, target, targetSide, edges, nedges, nei, neia,
                                       kMaxConnectingPolys);
        }
        const float* va = &tile->verts[poly->verts[j] * 3];
        const float* vb = &tile->verts[poly->verts[(j + 1) % nv] * 3];
        for (int k = 0; k < nnei; ++k)
        {
            const unsigned int idx = allocLink();
            if (idx == DT_NULL_LINK)
                continue;
            dtLink& link = m_links[idx];
            link.ref = nei[k];
            link.edge = (unsigned char)j;
            link.side = (unsigned char)dir;
            link.next = (unsigned int)tile->polyLinks[i];
            tile->polyLinks[i] = (int)idx;
            // Sides 0 and 4 run along z, 2 and 6 along x.
            const int axis = (dir == 0 || dir == 4) ? 2 : 0;
            // The shared stretch is stored as fractions of this edge. For an edge from z 10 to z
            // 20 and a neighbour from 12.5 to 20, t runs from 0.25 to 1 and is stored as 63 and
            // 255.
            const float a = va[axis], b = vb[axis];
            // An edge without extent along the axis gets the range 0 to 0 instead of a division by
            // zero.
            const float inv = (b - a) != 0.0f ? 1.0f / (b - a) : 0.0f;
            const float t1 = (neia[k * 2 + 0] - a) * inv;
            const float t2 = (neia[k * 2 + 1] - a) * inv;
            // The edge may run against the axis, so the two fractions are put in order first.
            link.bmin = quantizeT(dtMin(t1, t2));
            link.bmax = quantizeT(dtMax(t1, t2));
        }
    }
    for (BorderEdge* edges : targetEdges)
        dtFreeTemp(edges);
}

// Lists the points along one polygon edge from its first corner to its second, including detail
// vertices that lie on it, so that its height profile can be compared with a neighbour's.
dtStatus dtNavMesh::getPolyEdgeDetailPoints(const dtMeshTile* tile, int polyIndex, int edge, float* points, int* count,
                                            int maxPoints) const
{
    static const int kMaxWorkPoints = 64;
    // Squared, so vertices closer than 0.01 to the edge in x and z count as on it.
    static const float kOnEdgeDistanceSqr = 0.0001f;
    const dtPoly* poly = &tile->polys[polyIndex];
    const float* a = &tile->verts[poly->verts[edge] * 3];
    const float* b = &tile->verts[poly->verts[(edge + 1) % poly->vertCount] * 3];
    const float len = dtVdist2D(a, b);
    const float inv = len > 0 ? 1.0f / len : 0.0f;

    float ts[kMaxWorkPoints];
    float pts[kMaxWorkPoints * 3];
    int n = 0;
    // The two corners go in first with t 0 and 1. Inner points are later inserted between them, so
    // they stay first and last.
    ts[n] = 0;
    dtVcopy(&pts[n * 3], a);
    n++;
    ts[n] = 1;
    dtVcopy(&pts[n * 3], b);
    n++;

    const dtPolyDetail* pd = &tile->detailMeshes[polyIndex];
    for (int i = 0; i < pd->vertCount; ++i)
    {
        const float* v = &tile->detailVerts[(pd->vertBase + i) * 3];
        float tseg;
        if (dtDistancePtSegSqr2D(v, a, b, tseg) >= kOnEdgeDistanceSqr)
            continue;
        const float t = dtVdist2D(a, v) * inv;
        // Skips points that fall on a corner, which is in the list already, and those that no
        // longer fit the work arrays.
        if (t < 0.0001f || t > 0.9999f || n >= kMaxWorkPoints)
            continue;
        // Insertion by t keeps the list sorted; detail vertices come in no particular order.
        int at = 0;
        while (at < n && ts[at] < t)
            at++;
        for (int k = n; k > at; --k)
        {
            ts[k] = ts[k - 1];
            dtVcopy(&pts[k * 3], &pts[(k - 1) * 3]);
        }
        ts[at] = t;
        dtVcopy(&pts[at * 3], v);
        n++;
    }

    // Drop the inner points that bend the edge least until the rest fit.
    const int keep = dtMax(maxPoints, 2);
    // Removes one point at a time and measures again, because each removal changes the neighbours
    // that the next distances are taken from.
    while (n > keep)
    {
        int best = 1;
        float bestd = FLT_MAX;
        // The loop leaves out both ends, so the corners are kept.
        for (int i = 1; i < n - 1; ++i)
        {
            float tseg;
            // Measured in all three axes: the points are nearly in line in x and z, so it's mostly
            // height that tells them apart.
            const float d = dtDistancePtSegSqr(&pts[i * 3], &pts[(i - 1) * 3], &pts[(i + 1) * 3], tseg);
            if (d < bestd)
            {
                bestd = d;
                best = i;
            }
        }
        for (int k = best; k < n - 1; ++k)
        {
            ts[k] = ts[k + 1];
            dtVcopy(&pts[k * 3], &pts[(k + 1) * 3]);
        }
        n--;
    }
    // Differs from n only when maxPoints is below 2, where the corners alone don't fit.
    const int out = dtMin(n, maxPoints);
    for (int i = 0; i < out; ++i)
        dtVcopy(&points[i * 3], &pts[i * 3]);
    *count = out;
    return DT_SUCCESS;
}

namespace
{
// (u, y) of each edge point, u along the portal; ordered with u rising.
void makeDetailEdgeSlabs(const float* points, int n, int side, float* slabs)
{
    // Sides 0 and 4 run along z, 2 and 6 along x; the diagonal ones have no axis to run along.
    const int u = (side == 0 || side == 4) ? 2 : ((side == 2 || side == 6) ? 0 : -1);
    if (u < 0)
    {
        // Slabs of zeros have no width, and slabsConnect finds no overlap in them: lo becomes 0.01
        // and hi -0.01.
        for (int i = 0; i < n * 2; ++i)
            slabs[i] = 0;
        return;
    }
    // Edges of facing tiles usually run in opposite directions, so the order is turned where
    // needed to let both be compared from low to high.
    const bool forward = points[(n - 1) * 3 + u] > points[u];
    for (int i = 0; i < n; ++i)
    {
        const float* p = &points[(forward ? i : n - 1 - i) * 3];
        slabs[i * 2 + 0] = p[u];
        slabs[i * 2 + 1] = p[1];
    }
}

// Height of the segment pq at position u. A segment without width gives the height of p instead of
// dividing by zero.
float slabHeightAt(const float* p, const float* q, float u)
{
    const float du = q[0] - p[0];
    if (du == 0.0f)
        return p[1];
    return p[1] + (q[1] - p[1]) * (u - p[0]) / du;
}

// Compares each pair of segments from the two profiles over the stretch they share. One pair that
// fits is enough to connect the edges. thr is a squared height.
bool slabsConnect(const float* a, int na, const float* b, int nb, float thr)
{
    static const float kShrink = 0.01f;
    for (int i = 0; i + 1 < na; ++i)
    {
        const float* p = &a[i * 2];
        const float* q = &a[(i + 1) * 2];
        for (int j = 0; j + 1 < nb; ++j)
        {
            const float* r = &b[j * 2];
            const float* s = &b[(j + 1) * 2];
            // Both ends of the shared stretch are pulled in, so segments that merely meet do not
            // connect: 0 to 4 and 4 to 8 give lo 4.01 and hi 3.99.
            const float lo = dtMax(p[0], r[0]) + kShrink;
            const float hi = dtMin(q[0], s[0]) - kShrink;
            if (lo > hi)
                continue;
            const float d0 = slabHeightAt(p, q, lo) - slabHeightAt(r, s, lo);
            const float d1 = slabHeightAt(p, q, hi) - slabHeightAt(r, s, hi);
            // Connects when the heights are close at either end, or when the profiles cross
            // between them. Differences of -1 and 2 have a negative product, so the heights are
            // equal somewhere in between.
            if (d0 * d1 < 0.0f || d0 * d0 <= thr || d1 * d1 <= thr)
                return true;
        }
    }
    return false;
}
} // namespace

// Reduces an edge to its profile along the portal and its one coordinate across it. On false out
// isn't written, so the caller has to mark or skip the entry itself.
bool dtNavMesh::describeBorderEdge(const dtMeshTile* tile, int poly, int edge, int side, BorderEdge& out) const
{
    const int fixedAxis = (side == 0 || side == 4) ? 0 : 2;
    const dtPoly* p = &tile->polys[poly];
    float points[kMaxEdgeDetailPoints * 3];
    int npoints = 0;
    getPolyEdgeDetailPoints(tile, poly, edge, points, &npoints, kMaxEdgeDetailPoints);
    if (npoints < 2)
        return false;
    makeDetailEdgeSlabs(points, npoints, side, out.slabs);
    out.poly = poly;
    // Read from the first corner alone, which takes a portal edge to run straight along its side.
    out.fixed = tile->verts[p->verts[edge] * 3 + fixedAxis];
    out.npoints = npoints;
    return true;
}

// Counts first and then fills an array of that size. Returns 0 with a null array when the side has
// no edges and -1 when memory runs out; the caller releases the array with dtFreeTemp.
int dtNavMesh::collectBorderEdges(const dtMeshTile* tile, int side, BorderEdge** edges) const
{
    *edges = nullptr;
    const unsigned short m = (unsigned short)(DT_EXT_LINK | (unsigned short)side);
    int count = 0;
    for (int e = 0; e < tile->portalEdgeCount; ++e)
        count += tile->polys[tile->portalEdges[e] >> 3].neis[tile->portalEdges[e] & 7] == m;
    if (!count)
        return 0;
    BorderEdge* out = (BorderEdge*)dtAllocTemp((int)(sizeof(BorderEdge) * (size_t)count));
    if (!out)
        return -1;
    int n = 0;
    for (int e = 0; e < tile->portalEdgeCount; ++e)
    {
        const int i = (int)(tile->portalEdges[e] >> 3), j = (int)(tile->portalEdges[e] & 7);
        if (tile->polys[i].neis[j] == m && describeBorderEdge(tile, i, j, side, out[n]))
            n++;
    }
    *edges = out;
    return n;
}

// Builds the profile from raw points and passes it to the overload below, either with the given
// edges or, when nedges is negative, with edges that it describes one by one.
int dtNavMesh::findConnectingPolys(const float* points, int npoints, const dtMeshTile* tile, int side,
                                   const BorderEdge* edges, int nedges, dtPolyRef* refs, float* areas,
                                   int maxCount) const
{
    if (!tile || npoints < 2)
        return 0;
    float slabs[kMaxEdgeDetailPoints * 2];
    makeDetailEdgeSlabs(points, npoints, side, slabs);
    const int fixedAxis = (side == 0 || side == 4) ? 0 : 2;
    // The first point stands for the whole edge, as in describeBorderEdge.
    const float c = points[fixedAxis];
    if (nedges >= 0)
        return findConnectingPolys(slabs, npoints, c, tile, edges, nullptr, nedges, refs, areas, maxCount);
    int n = 0;
    const unsigned short m = (unsigned short)(DT_EXT_LINK | (unsigned short)side);
    for (int i = 0; i < tile->header->polyCount; ++i)
    {
        const dtPoly* poly = &tile->polys[i];
        for (int j = 0; j < poly->vertCount; ++j)
        {
            BorderEdge e;
            if (poly->neis[j] != m || !describeBorderEdge(tile, i, j, side, e))
                continue;
            // A polygon connects by its first edge that does; once maxCount are found nothing more is taken.
            if (n >= maxCount)
                return n;
            // Offers a single edge and the room that is left, so results go behind those already
            // found.
            const int found = findConnectingPolys(slabs, npoints, c, tile, &e, nullptr, 1, refs + n,
                                                  areas + n * 2, maxCount - n);
            n += found;
            if (found > 0)
                break;
        }
    }
    return n;
}

// The matching itself: writes the polygons of tile whose border edges meet the given profile, and
// for each the stretch they share. order, when given, picks entries of edges; without it they are
// taken in sequence.
int dtNavMesh::findConnectingPolys(const float* slabs, int npoints, float c, const dtMeshTile* tile,
                                   const BorderEdge* edges, const int* order, int nedges, dtPolyRef* refs,
                                   float* areas, int maxCount) const
{
    if (!tile || npoints < 2)
        return 0;
    const float half = m_params.cellSize * 0.5f;
    // The two halves add up to one cell, so surfaces may differ in height by cellSize: 0.3 gives a
    // squared limit of 0.09.
    const float thr = dtSqr(half + half);
    const dtPolyRef base = getPolyRefBase(tile);
    int n = 0;
    // Remembering one polygon is enough because edges are listed polygon by polygon, and sorting
    // them by side keeps that order.
    int done = -1;
    for (int k = 0; k < nedges; ++k)
    {
        const BorderEdge& e = edges[order ? order[k] : k];
        // A polygon connects by its first edge that does.
        if (e.poly == done || fabsf(e.fixed - c) > 0.01f ||
            !slabsConnect(slabs, npoints, e.slabs, e.npoints, thr))
            continue;
        done = e.poly;
        if (n < maxCount)
        {
            refs[n] = base | (dtPolyRef)e.poly;
            // The shared stretch runs from the larger start to the smaller end: 0 to 10 against 4
            // to 16 gives 4 to 10.
            areas[n * 2 + 0] = dtMax(slabs[0], e.slabs[0]);
            areas[n * 2 + 1] = dtMin(slabs[(npoints - 1) * 2], e.slabs[(e.npoints - 1) * 2]);
            n++;
        }
    }
    return n;
}

// Takes a tile out of the mesh and retires its slot. Data owned by the mesh is freed and reported
// as null; other data goes back to the caller through data and dataSize.
dtStatus dtNavMesh::removeTile(dtTileRef ref, const unsigned char** data, int* dataSize)
{
    ++m_tileChangeCount;
    if (!ref)
        return DT_FAILURE | DT_INVALID_PARAM;
    const unsigned int tileIndex = decodePolyIdTile(ref);
    if (tileIndex >= m_tileCapacity)
        return DT_FAILURE | DT_INVALID_PARAM;
    dtMeshTile* tile = &m_tiles[tileIndex];
    if (tile->salt != decodePolyIdSalt(ref) || !tile->header)
        return DT_FAILURE | DT_INVALID_PARAM;

    // The chain is found from the header's coordinates, so this comes before the header is
    // cleared.
    const int h = computeTileHash(tile->header->x, tile->header->y, m_tileLutMask);
    int prev = -1;
    int cur = m_posLookup[h];
    while (cur != -1)
    {
        if (cur == (int)tileIndex)
        {
            if (prev == -1)
                m_posLookup[h] = m_tiles[cur].next;
            else
                m_tiles[prev].next = m_tiles[cur].next;
            break;
        }
        prev = cur;
        cur = m_tiles[cur].next;
    }

    // Links go while the header, polygons and salt are still in place, because the links of
    // neighbours are found by this tile's current references.
    unconnectLinks(tile);
    // A one-way connection that ends on this tile has no link on the polygon's side, so the call
    // above can't find it; this one goes through the connections instead.
    unconnectOffMeshConnectionsToTile(tile);

    if (tile->flags & DT_TILE_FREE_DATA)
    {
        dtFree(tile->data);
        if (data)
            *data = nullptr;
        if (dataSize)
            *dataSize = 0;
    }
    else
    {
        if (data)
            *data = tile->data;
        if (dataSize)
            *dataSize = tile->dataSize;
    }
    // Also releases the portal edges, border edges and walk records, which share this block; their
    // pointers are just cleared.
    dtFree(tile->polyLinks);
    tile->polyLinks = nullptr;
    tile->portalEdges = nullptr;
    tile->portalEdgeCount = 0;
    tile->borderEdges = nullptr;
    tile->borderEdgeOrder = nullptr;
    tile->walks = nullptr;
    // Marks the slot as free for lookups, queries and the destructor.
    tile->header = nullptr;
    tile->flags = 0;
    tile->data = nullptr;
    tile->dataSize = 0;
    tile->polys = nullptr;
    tile->verts = nullptr;
    tile->detailMeshes = nullptr;
    tile->detailVerts = nullptr;
    tile->detailTris = nullptr;
    tile->bvTree = nullptr;
    tile->surfaceId = 0;
    // Makes old references to this slot fail. The salt has 16 bits, and after 65535 it goes on at
    // 1, as 0 is left out.
    tile->salt = (tile->salt + 1) & 0xffff;
    if (tile->salt == 0)
        tile->salt = 1;
    tile->next = m_nextFree;
    m_nextFree = (int)tileIndex;
    m_tileCount--;
    return DT_SUCCESS;
}

// Frees the links of the tile's polygons together with the links that lead back from other tiles
// and from connections.
void dtNavMesh::unconnectLinks(dtMeshTile* tile)
{
    const dtPolyRef base = getPolyRefBase(tile);
    // Covers the bits above the polygon index, so comparing with base tells whether a link stays
    // inside the tile.
    const dtPolyRef tileBits = ~(dtPolyRef)((1u << DT_POLY_BITS) - 1);
    for (int i = 0; i < tile->header->polyCount; ++i)
    {
        unsigned int k = (unsigned int)tile->polyLinks[i];
        tile->polyLinks[i] = -1;
        while (k != DT_NULL_LINK)
        {
            // Read first, since freeLink reuses the field for the free list.
            const unsigned int next = m_links[k].next;
            // A link to a polygon of this tile (same salt, slot and kind) has its way back freed
            // with that polygon's links: nothing to search for.
            if ((m_links[k].ref & tileBits) != base)
                removeLinkBetween(m_links[k].ref, base | (dtPolyRef)i);
            freeLink(k);
            k = next;
        }
    }
}

// Removes the first link that leads from one node to the other and does nothing if there is none
// or from is stale. Two polygons joined by several links need a call for each of them.
void dtNavMesh::removeLinkBetween(dtPolyRef from, dtPolyRef to)
{
    if (decodePolyIdKind(from) == DT_POLYTYPE_OFFMESH_CONNECTION)
    {
        dtOffMeshConnection* con = const_cast<dtOffMeshConnection*>(liveConnection(from));
        if (!con)
            return;
        unsigned int prev = DT_NULL_LINK;
        for (unsigned int k = (unsigned int)con->firstLink; k != DT_NULL_LINK; prev = k, k = m_links[k].next)
        {
            if (m_links[k].ref != to)
                continue;
            // Without a previous link the list's head itself has to move on.
            if (prev == DT_NULL_LINK)
                con->firstLink = (int)m_links[k].next;
            else
                m_links[prev].next = m_links[k].next;
            // In a connection's links, edge is the number of the end. Clearing the mark lets
            // connectOffMeshConnection attach that end again later.
            if (m_links[k].edge < 2)
                con->endPoints[m_links[k].edge].connected = false;
            freeLink(k);
            return;
        }
        return;
    }
    const dtMeshTile* tile;
    const dtPoly* poly;
    if (dtStatusFailed(getTileAndPolyByRef(from, &tile, &poly)))
        return;
    // A pointer to the stored head, so that unhooking the first link changes the tile and not a
    // copy.
    int* head = &const_cast<dtMeshTile*>(tile)->polyLinks[decodePolyIdPoly(from)];
    unsigned int prev = DT_NULL_LINK;
    for (unsigned int k = (unsigned int)*head; k != DT_NULL_LINK; prev = k, k = m_links[k].next)
    {
        if (m_links[k].ref != to)
            continue;
        if (prev == DT_NULL_LINK)
            *head = (int)m_links[k].next;
        else
            m_links[prev].next = m_links[k].next;
        freeLink(k);
        return;
    }
}

// Spatial queries.

void dtNavMesh::queryPolygonsInTile(const dtMeshTile* tile, const float* center, const float* extents,
                                    dtQueryCallback* cb) const
{
    // The extents are half sizes, measured from the centre to each side.
    float qmin[3], qmax[3];
    dtVsub(qmin, center, extents);
    dtVadd(qmax, center, extents);
    dtPolyRef refs[kQueryBatch];
    const dtPoly* polys[kQueryBatch];
    int n = 0;
    const dtPolyRef base = getPolyRefBase(tile);
    // Collects hits and hands them over in groups of 32. A full group is sent when the next hit
    // arrives, so the last one is left for the end of the method.
    auto report = [&](int i) {
        if (n == kQueryBatch)
        {
            cb->processPolygons(tile, refs, polys, n);
            n = 0;
        }
        refs[n] = base | (dtPolyRef)i;
        polys[n] = &tile->polys[i];
        n++;
    };

    if (tile->bvTree)
    {
        const float* tbmin = tile->header->bmin;
        const float* tbmax = tile->header->bmax;
        const float qfac = tile->header->bvQuantFactor;
        int bmin[3], bmax[3];
        for (int k = 0; k < 3; ++k)
        {
            // Clamped to the tile's bounds and made relative to them, as the tree stores its boxes
            // in units counted from the tile's minimum.
            const float mn = dtClamp(qmin[k], tbmin[k], tbmax[k]) - tbmin[k];
            const float mx = dtClamp(qmax[k], tbmin[k], tbmax[k]) - tbmin[k];
            // Rounds outwards, so that quantizing can't lose a hit: a minimum of 7.6 becomes 6.
            bmin[k] = quantClamp(qfac * mn) & 0xfffe;
            // A maximum of 9.2 becomes 10 and then 11.
            bmax[k] = quantClamp(qfac * mx + 1) | 1;
        }
        // The builder's last node is an unused zero slot: only the root's subtree is the tree.
        const int end = tile->bvTree[0].i < 0 ? -tile->bvTree[0].i : 1;
        int i = 0;
        // The nodes are stored parent first, so the walk needs no stack. It goes to the next node
        // after a hit or a leaf, and a missed inner node jumps over its whole subtree.
        while (i < end)
        {
            const dtBVNode* node = &tile->bvTree[i];
            const bool overlap = bmin[0] <= node->bmax[0] && bmax[0] >= node->bmin[0] && bmin[1] <= node->bmax[1] &&
                                 bmax[1] >= node->bmin[1] && bmin[2] <= node->bmax[2] && bmax[2] >= node->bmin[2];
            const bool leaf = node->i >= 0;
            if (leaf && overlap)
                report(node->i);
            if (overlap || leaf)
                i++;
            else
                i += -node->i;
        }
    }
    else
    {
        // Without a tree, each polygon's box is computed from its corners; detail vertices don't
        // widen it.
        for (int i = 0; i < tile->header->polyCount; ++i)
        {
            const dtPoly* p = &tile->polys[i];
            float bmin[3], bmax[3];
            const float* v = &tile->verts[p->verts[0] * 3];
            dtVcopy(bmin, v);
            dtVcopy(bmax, v);
            for (int j = 1; j < p->vertCount; ++j)
            {
                v = &tile->verts[p->verts[j] * 3];
                dtVmin(bmin, v);
                dtVmax(bmax, v);
            }
            if (dtOverlapBounds(qmin, qmax, bmin, bmax))
                report(i);
        }
    }
    // Sends the last, partly filled group. A tile without hits doesn't reach the callback.
    if (n)
        cb->processPolygons(tile, refs, polys, n);
}

// Succeeds even when nothing lies in the box; the callback is what tells.
dtStatus dtNavMesh::queryPolygons(const float* center, const float* extents, dtQueryCallback* cb) const
{
    queryAllPolygons(center, extents, cb);
    return DT_SUCCESS;
}

// Goes through the cells that the box touches and searches each tile there, whatever its surface.
void dtNavMesh::queryAllPolygons(const float* center, const float* extents, dtQueryCallback* cb) const
{
    float bmin[3], bmax[3];
    dtVsub(bmin, center, extents);
    dtVadd(bmax, center, extents);
    int minx, miny, maxx, maxy;
    calcTileLoc(bmin, &minx, &miny);
    calcTileLoc(bmax, &maxx, &maxy);
    // Limits the loops to cells that have held a tile, so huge extents don't visit millions of
    // empty ones. In an empty mesh the minimum ends up above the maximum and nothing runs.
    minx = dtMax(minx, m_minTileX);
    miny = dtMax(miny, m_minTileY);
    maxx = dtMin(maxx, m_maxTileX);
    maxy = dtMin(maxy, m_maxTileY);
    const dtMeshTile* tiles[kMaxTilesAtCell];
    for (int y = miny; y <= maxy; ++y)
    {
        for (int x = minx; x <= maxx; ++x)
        {
            const int n = getTilesAt(x, y, tiles, kMaxTilesAtCell);
            for (int j = 0; j < n; ++j)
                queryPolygonsInTile(tiles[j], center, extents, cb);
        }
    }
}

// nearestPt is written even if no polygon was found, so the returned reference has to be tested
// before the point is used.
dtPolyRef dtNavMesh::findNearestPoly(const float* center, const float* extents, float* nearestPt) const
{
    NearestQuery query(this, center);
    queryAllPolygons(center, extents, &query);
    if (nearestPt)
        dtVcopy(nearestPt, query.nearestPoint());
    return query.nearestRef();
}

// Tries the detail triangles in turn and keeps the closest point. closest isn't written when the
// polygon has no triangles, so the caller must set it beforehand, as NearestQuery does. poly must
// belong to tile, since its index comes from the pointer difference.
void dtNavMesh::closestPointOnPolyInTile(const dtMeshTile* tile, const dtPoly* poly, const float* pos, float* closest) const
{
    const unsigned int ip = (unsigned int)(poly - tile->polys);
    const dtPolyDetail* pd = &tile->detailMeshes[ip];
    float closestDistSqr = FLT_MAX;
    for (int j = 0; j < pd->triCount; ++j)
    {
        const unsigned short* t = &tile->detailTris[(pd->triBase + j) * 4];
        float pt[3];
        dtClosestPtPointTriangle(pt, pos, detailTriVertex(tile, poly, pd, t[0]), detailTriVertex(tile, poly, pd, t[1]),
                                 detailTriVertex(tile, poly, pd, t[2]));
        const float d = dtVdistSqr(pos, pt);
        // On equal distances the earlier triangle wins.
        if (d < closestDistSqr)
        {
            dtVcopy(closest, pt);
            closestDistSqr = d;
        }
    }
}

// Off-mesh connections.

dtPolyRef dtNavMesh::getOffMeshConnectionRef(const dtOffMeshConnection* con) const
{
    if (!con)
        return 0;
    const unsigned int index = (unsigned int)(con - m_offMeshConnections);
    // The index goes into the polygon bits and the tile bits stay 0, which liveConnection insists
    // on.
    return encodePolyId(con->salt, 0, DT_POLYTYPE_OFFMESH_CONNECTION, index);
}

// Goes from INT_MAX back to 1, so the count stays positive and doesn't overflow.
void dtNavMesh::bumpOffMeshChangeCount()
{
    m_offMeshChangeCount = m_offMeshChangeCount == INT_MAX ? 1 : m_offMeshChangeCount + 1;
}

// Stores a connection and tries to attach both ends at once. The reference is returned even if
// neither end found a polygon; 0 means that the mesh has no tiles or the pool can't grow.
dtPolyRef dtNavMesh::addOffMeshConnection(const dtOffMeshConnectionParams* params)
{
    if (m_tileCount == 0)
        return 0;
    if (m_nextFreeOffMeshConnection == -1 && !growOffMeshConnections())
        return 0;
    const unsigned int index = (unsigned int)m_nextFreeOffMeshConnection;
    dtOffMeshConnection* con = &m_offMeshConnections[index];
    // Read before the record is cleared below.
    m_nextFreeOffMeshConnection = con->next;
    // Carried over the memset, or references to the slot's former connection could match again.
    const unsigned int salt = con->salt;
    memset(con, 0, sizeof(*con));
    con->salt = salt;
    // New connections go to the front of the list of active ones.
    con->next = m_firstOffMeshConnection;
    m_firstOffMeshConnection = (int)index;

    dtVcopy(con->endPoints[0].pos, params->startPos);
    dtVcopy(con->endPoints[1].pos, params->endPos);
    con->radius = params->radius;
    con->costModifier = params->costModifier;
    con->linkDirection = params->linkDirection;
    con->flags = params->flags;
    con->area = params->area;
    con->linkType = params->linkType;
    con->userId = params->userId;
    con->firstLink = -1;
    for (int e = 0; e < 2; ++e)
    {
        dtOffMeshConnectionEnd& end = con->endPoints[e];
        // The cell of each end is kept so that an added or removed tile can find the ends that
        // concern it.
        calcTileLoc(end.pos, &end.tileX, &end.tileY);
    }
    connectOffMeshConnection(index);
    bumpOffMeshChangeCount();
    return getOffMeshConnectionRef(con);
}

// Attaches the ends that aren't connected yet, each on its own: finds the nearest polygon, then
// links the connection to it and, where travel allows, the polygon to the connection. An end
// without a polygon in reach stays open.
void dtNavMesh::connectOffMeshConnection(unsigned int index)
{
    if (index >= m_offMeshConnectionCapacity)
        return;
    // Half sizes of the search box: the walkable radius sideways and the climb height up and down.
    const float ext[3] = {m_params.walkableRadius, m_params.walkableClimb, m_params.walkableRadius};
    for (int e = 0; e < 2; ++e)
    {
        // The pool may move while links are taken: look the record up each time.
        if (m_offMeshConnections[index].endPoints[e].connected)
            continue;
        const float* pos = m_offMeshConnections[index].endPoints[e].pos;
        NearestQuery query(this, pos);
        queryAllPolygons(pos, ext, &query);
        const dtPolyRef ref = query.nearestRef();
        const float* nearest = query.nearestPoint();
        if (!ref)
            continue;
        // The search box is square but the reach is round. With radius 0.5, a point off by 0.4 in
        // both x and z gives 0.32 against 0.25 and is refused.
        if (dtSqr(nearest[0] - pos[0]) + dtSqr(nearest[2] - pos[2]) > dtSqr(m_params.walkableRadius))
            continue;
        if (fabsf(nearest[1] - pos[1]) > m_params.walkableClimb)
            continue;
        if (!isValidPolyRef(ref))
            continue;
        // Kept beside pos, which remains the position that was asked for.
        dtVcopy(m_offMeshConnections[index].endPoints[e].snappedPos, nearest);

        const dtPolyRef conRef = getOffMeshConnectionRef(&m_offMeshConnections[index]);
        unsigned int idx = allocLink();
        if (idx != DT_NULL_LINK)
        {
            dtOffMeshConnection* con = &m_offMeshConnections[index];
            dtLink& link = m_links[idx];
            link.ref = ref;
            // Here edge stores which end this is, 0 or 1; getOffMeshConnectionEndPoints reads the
            // direction of travel from it.
            link.edge = (unsigned char)e;
            link.side = 0xff;
            link.bmin = link.bmax = 0;
            link.next = (unsigned int)con->firstLink;
            con->firstLink = (int)idx;
        }
        // The link from polygon to connection is the way in. The start has one in any case, the
        // far end only when bit 0 of linkDirection allows travel both ways.
        if (e == 0 || (m_offMeshConnections[index].linkDirection & 1))
        {
            idx = allocLink();
            if (idx != DT_NULL_LINK)
            {
                const dtMeshTile* tile;
                const dtPoly* poly;
                getTileAndPolyByRefUnsafe(ref, &tile, &poly);
                // The polygon's list head lives in the tile's block, so it is changed through a
                // pointer.
                int* head = &const_cast<dtMeshTile*>(tile)->polyLinks[decodePolyIdPoly(ref)];
                dtLink& link = m_links[idx];
                link.ref = conRef;
                link.edge = (unsigned char)e;
                link.side = 0xff;
                link.bmin = link.bmax = 0;
                link.next = (unsigned int)*head;
                *head = (int)idx;
            }
        }
        // Keeps later calls from linking this end a second time.
        m_offMeshConnections[index].endPoints[e].connected = true;
    }
}

// Picks the connections with an open end in this tile's cell and hands them to
// connectOffMeshConnection, which tries both of their open ends.
void dtNavMesh::connectOffMeshConnectionsToTile(const dtMeshTile* tile)
{
    if (!tile || !tile->header)
        return;
    for (int i = m_firstOffMeshConnection; i != -1; i = m_offMeshConnections[i].next)
    {
        const dtOffMeshConnection& con = m_offMeshConnections[i];
        bool waiting = false;
        for (int e = 0; e < 2; ++e)
        {
            const dtOffMeshConnectionEnd& end = con.endPoints[e];
            if (!end.connected && end.tileX == tile->header->x && end.tileY == tile->header->y)
                waiting = true;
        }
        if (waiting)
            connectOffMeshConnection((unsigned int)i);
    }
}

// Detaches connection ends from a tile that is about to go. The connections themselves stay in the
// list with those ends marked open.
void dtNavMesh::unconnectOffMeshConnectionsToTile(const dtMeshTile* tile)
{
    if (!tile || !tile->header)
        return;
    const unsigned int tileIndex = (unsigned int)(tile - m_tiles);
    for (int i = m_firstOffMeshConnection; i != -1; i = m_offMeshConnections[i].next)
    {
        dtOffMeshConnection* con = &m_offMeshConnections[i];
        const dtPolyRef conRef = getOffMeshConnectionRef(con);
        unsigned int prev = DT_NULL_LINK;
        unsigned int k = (unsigned int)con->firstLink;
        while (k != DT_NULL_LINK)
        {
            const unsigned int next = m_links[k].next;
            // A copy, because the reference is still needed after the link has gone back to the
            // pool.
            const dtLink link = m_links[k];
            const int e = link.edge < 2 ? link.edge : 0;
            const dtOffMeshConnectionEnd& end = con->endPoints[e];
            // By cell, and also an end that reached across the border into this tile.
            const bool inCell = end.connected && end.tileX == tile->header->x && end.tileY == tile->header->y;
            // The slot alone identifies the tile here, since it hasn't been retired yet.
            const bool onTile = decodePolyIdKind(link.ref) == DT_POLYTYPE_GROUND && decodePolyIdTile(link.ref) == tileIndex;
            if (!inCell && !onTile)
            {
                prev = k;
                k = next;
                continue;
            }
            // prev stays where it is after a removal, as it's still the link before the next one.
            if (prev == DT_NULL_LINK)
                con->firstLink = (int)next;
            else
                m_links[prev].next = next;
            con->endPoints[e].connected = false;
            freeLink(k);
            // Takes out the polygon's link as well. For a one-way end there is none, and the call
            // changes nothing.
            removeLinkBetween(link.ref, conRef);
            k = next;
        }
    }
}

// Drops the connection's links in both directions. The connected marks aren't cleared, which does
// no harm because both callers retire the slot and addOffMeshConnection clears the record on
// reuse.
void dtNavMesh::unconnectOffMeshConnection(unsigned int index)
{
    if (index >= m_offMeshConnectionCapacity)
        return;
    dtOffMeshConnection* con = &m_offMeshConnections[index];
    const dtPolyRef conRef = getOffMeshConnectionRef(con);
    unsigned int k = (unsigned int)con->firstLink;
    // Emptied first; the loop goes on from the index it has already read.
    con->firstLink = -1;
    while (k != DT_NULL_LINK)
    {
        const unsigned int next = m_links[k].next;
        removeLinkBetween(m_links[k].ref, conRef);
        freeLink(k);
        k = next;
    }
}

// Unlinks the connection, takes it off the active list and frees its slot. The order matters:
// unlinking needs the current salt to form the reference that polygons hold.
dtStatus dtNavMesh::removeOffMeshConnection(dtPolyRef ref)
{
    if (!liveConnection(ref))
        return DT_FAILURE | DT_INVALID_PARAM;
    const unsigned int index = decodePolyIdPoly(ref);
    unconnectOffMeshConnection(index);
    int prev = -1;
    // The list is linked one way, so the entry before this one has to be searched for.
    for (int i = m_firstOffMeshConnection; i != -1; prev = i, i = m_offMeshConnections[i].next)
    {
        if (i != (int)index)
            continue;
        if (prev == -1)
            m_firstOffMeshConnection = m_offMeshConnections[i].next;
        else
            m_offMeshConnections[prev].next = m_offMeshConnections[i].next;
        break;
    }
    dtOffMeshConnection* con = &m_offMeshConnections[index];
    // Outdates the references handed out for this slot, skipping 0 as for tiles.
    con->salt = (con->salt + 1) & 0xffff;
    if (con->salt == 0)
        con->salt = 1;
    // Reuses the field that held the active list, so the slot must have been unhooked by now.
    con->next = m_nextFreeOffMeshConnection;
    m_nextFreeOffMeshConnection = (int)index;
    bumpOffMeshChangeCount();
    return DT_SUCCESS;
}

void dtNavMesh::clearAllOffMeshConnection()
{
    int i = m_firstOffMeshConnection;
    while (i != -1)
    {
        // Saved first, because next is about to join the slot to the free list.
        const int next = m_offMeshConnections[i].next;
        unconnectOffMeshConnection((unsigned int)i);
        dtOffMeshConnection* con = &m_offMeshConnections[i];
        con->salt = (con->salt + 1) & 0xffff;
        if (con->salt == 0)
            con->salt = 1;
        con->next = m_nextFreeOffMeshConnection;
        m_nextFreeOffMeshConnection = i;
        i = next;
    }
    // The slots were freed one by one without mending the active list, so its head is reset at the
    // end.
    m_firstOffMeshConnection = -1;
}

const dtOffMeshConnection* dtNavMesh::getOffMeshConnection(dtPolyRef ref) const
{
    return liveConnection(ref);
}

// Gives null for a stale reference just like the const form. Changes made through the pointer
// don't raise the change count; the setters below do.
dtOffMeshConnection* dtNavMesh::getOffMeshConnectionUnsafe(dtPolyRef ref)
{
    return const_cast<dtOffMeshConnection*>(liveConnection(ref));
}

// Gives the two positions in the order of travel, found from the end that prevRef is linked to.
// Coming from the polygon at end 1, the positions are swapped. The outputs aren't written on
// failure.
dtStatus dtNavMesh::getOffMeshConnectionEndPoints(dtPolyRef prevRef, dtPolyRef conRef, float* startPos, float* endPos) const
{
    const dtOffMeshConnection* con = liveConnection(conRef);
    if (!con)
        return DT_FAILURE | DT_INVALID_PARAM;
    for (unsigned int k = (unsigned int)con->firstLink; k != DT_NULL_LINK; k = m_links[k].next)
    {
        const dtLink& link = m_links[k];
        if (link.ref != prevRef)
            continue;
        if (link.edge == 0)
        {
            // The positions as given to addOffMeshConnection, not the snapped ones.
            dtVcopy(startPos, con->endPoints[0].pos);
            dtVcopy(endPos, con->endPoints[1].pos);
            return DT_SUCCESS;
        }
        if (link.edge == 1)
        {
            dtVcopy(startPos, con->endPoints[1].pos);
            dtVcopy(endPos, con->endPoints[0].pos);
            return DT_SUCCESS;
        }
        return DT_FAILURE;
    }
    return DT_FAILURE;
}

// Any negative cost is stored as -1, so -3 and -0.5 read back the same.
dtStatus dtNavMesh::setOffMeshConnectionCostModifier(dtPolyRef ref, float cost)
{
    dtOffMeshConnection* con = getOffMeshConnectionUnsafe(ref);
    if (!con)
        return DT_FAILURE | DT_INVALID_PARAM;
    con->costModifier = cost < 0.0f ? -1.0f : cost;
    // Tells holders of the count that connection data has changed.
    bumpOffMeshChangeCount();
    return DT_SUCCESS;
}

dtStatus dtNavMesh::setOffMeshConnectionFlags(dtPolyRef ref, unsigned int flags)
{
    dtOffMeshConnection* con = getOffMeshConnectionUnsafe(ref);
    if (!con)
        return DT_FAILURE | DT_INVALID_PARAM;
    con->flags = flags;
    bumpOffMeshChangeCount();
    return DT_SUCCESS;
}

// userId may be null, in which case the call just reports whether the connection is live.
dtStatus dtNavMesh::getOffMeshConnectionUserId(dtPolyRef ref, unsigned int* userId) const
{
    const dtOffMeshConnection* con = liveConnection(ref);
    if (!con)
        return DT_FAILURE | DT_INVALID_PARAM;
    if (userId)
        *userId = con->userId;
    return DT_SUCCESS;
}

// Starts with the connection added last, since new ones go to the front.
const dtOffMeshConnection* dtNavMesh::getFirstOffMeshConnection() const
{
    return m_firstOffMeshConnection == -1 ? nullptr : &m_offMeshConnections[m_firstOffMeshConnection];
}

// con must still be active. After its removal next leads into the free list, so a loop that
// removes connections has to fetch the next one first.
const dtOffMeshConnection* dtNavMesh::getNextOffMeshConnection(const dtOffMeshConnection* con) const
{
    if (!con || con->next == -1)
        return nullptr;
    return &m_offMeshConnections[con->next];
}
