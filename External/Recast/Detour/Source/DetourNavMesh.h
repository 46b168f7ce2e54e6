#pragma once

#include "External/Recast/Detour/Source/DetourStatus.h"

// Tiles of several navigation surfaces in one sparse grid, the links between their polygons and
// the off-mesh connections. A tile adopts one tile data block and reads it in place.

// Bits 0-15 polygon or connection index, 16-19 kind, 20-47 tile slot, 48-63 salt; 0 is null.
typedef unsigned long long dtPolyRef;
typedef unsigned long long dtTileRef;

static const int DT_VERTS_PER_POLYGON = 6;
static const unsigned int DT_NAVMESH_MAGIC = 'D' << 24 | 'N' << 16 | 'A' << 8 | 'V';
static const int DT_NAVMESH_VERSION = 16;
static const unsigned short DT_EXT_LINK = 0x8000;
static const unsigned int DT_NULL_LINK = 0xffffffff;
static const int DT_MAX_AREAS = 32;

static const int DT_POLY_BITS = 16;
static const int DT_KIND_BITS = 4;
static const int DT_TILE_BITS = 28;
static const int DT_SALT_BITS = 16;

enum dtPolyKind
{
    DT_POLYTYPE_GROUND = 0,
    DT_POLYTYPE_OFFMESH_CONNECTION = 1,
};

enum dtTileFlags
{
    // The mesh owns the block and frees it when the tile is removed.
    DT_TILE_FREE_DATA = 0x01,
};

enum dtStraightPathFlags
{
    DT_STRAIGHTPATH_START = 0x01,
    DT_STRAIGHTPATH_END = 0x02,
    DT_STRAIGHTPATH_OFFMESH_CONNECTION = 0x04,
};

// Stored layout: 32 bytes.
struct dtPoly
{
    unsigned short verts[DT_VERTS_PER_POLYGON];
    // 0 solid, 1..0x7fff internal neighbour + 1, bit 15 a portal with its side in the low byte.
    unsigned short neis[DT_VERTS_PER_POLYGON];
    unsigned int flags;
    unsigned char vertCount;
    unsigned char area;
    unsigned char reserved[2];
};

// Stored layout: 12 bytes.
struct dtPolyDetail
{
    unsigned int vertBase;
    unsigned int triBase;
    unsigned short vertCount;
    unsigned short triCount;
};

// Stored layout: 16 bytes. i >= 0 a leaf's polygon, i < 0 minus the subtree's node count.
struct dtBVNode
{
    unsigned short bmin[3];
    unsigned short bmax[3];
    int i;
};

// Stored layout: 72 bytes.
struct dtMeshHeader
{
    unsigned int magic;
    int version;
    int x;
    int y;
    int layer;
    int polyCount;
    int vertCount;
    int detailMeshCount;
    int detailVertCount;
    int detailTriCount;
    int bvNodeCount;
    float bmin[3];
    float bmax[3];
    float bvQuantFactor;
};

static_assert(sizeof(dtPoly) == 32, "stored polygon layout");
static_assert(sizeof(dtPolyDetail) == 12, "stored detail mesh layout");
static_assert(sizeof(dtBVNode) == 16, "stored tree node layout");
static_assert(sizeof(dtMeshHeader) == 72, "stored header layout");

// The byte size a block with this header must have; 64-bit so that no count can overflow it.
long long dtNavMeshDataSize(const dtMeshHeader* header);
// Whether a block passes every check addTile makes of the block itself (magic, version, size,
// alignment and the indices inside), without a mesh.
bool dtValidateTileData(const unsigned char* data, int dataSize);

struct dtLink
{
    dtPolyRef ref;
    unsigned int next;
    // Polygon links: the edge left through; links of connections: the connection end.
    unsigned char edge;
    // Portal side 0-7 across a tile border, 0xff otherwise.
    unsigned char side;
    // Shared part of the edge in 255ths from its first vertex.
    unsigned char bmin;
    unsigned char bmax;
};

// A portal edge of a tile described for linking: its polygon, fixed coordinate and detail points.
struct dtBorderEdge;

// What a ray needs of a polygon at each step, in one place: its corners' x and z in order and,
// across each inner edge, 1 + the polygon of the tile its link names (0 for a portal or solid edge,
// or an inner edge left unlinked: the link list decides those). Inner links are made with the tile
// and live as long as it does, so the record never goes stale.
struct dtPolyWalk
{
    float xz[DT_VERTS_PER_POLYGON * 2];
    unsigned short inner[DT_VERTS_PER_POLYGON];
};

struct dtMeshTile
{
    int surfaceId;
    unsigned int salt;
    dtMeshHeader* header;
    int* polyLinks;
    dtPoly* polys;
    float* verts;
    dtPolyDetail* detailMeshes;
    float* detailVerts;
    unsigned short* detailTris;
    dtBVNode* bvTree;
    unsigned char* data;
    int dataSize;
    int flags;
    int next;
    // Bit s set when some polygon edge is a portal towards side s (set when the tile is added).
    unsigned int borderSides;
    // Every portal edge towards another tile, in polygon and edge order: polygon << 3 | edge (in
    // the block of the link heads).
    const unsigned int* portalEdges;
    int portalEdgeCount;
    // Each portal edge described once, when the tile is added (same block): npoints < 2 for an
    // edge that links nothing, -1 for one facing none of the eight sides.
    const dtBorderEdge* borderEdges;
    // The portal edges facing side s that link, in portal order: borderEdgeOrder[borderEdgeStart[s]]
    // up to borderEdgeOrder[borderEdgeStart[s + 1]] (indices into portalEdges and borderEdges).
    const int* borderEdgeOrder;
    int borderEdgeStart[9];
    // Each polygon's walk record (same block, after the border edges).
    dtPolyWalk* walks;
};

struct dtNavMeshParams
{
    float tileSize;
    float walkableHeight;
    // Horizontal and vertical reach of off-mesh connection ends.
    float walkableRadius;
    float walkableClimb;
    // Vertical tolerance of portal edges between tiles.
    float cellSize;
};

struct dtOffMeshConnectionParams
{
    float startPos[3];
    float endPos[3];
    float radius;
    // -1: the filter's area cost applies.
    float costModifier;
    // Bit 0: may also be entered from its end.
    unsigned char linkDirection;
    unsigned int flags;
    unsigned char area;
    unsigned short linkType;
    unsigned int userId;
};

struct dtOffMeshConnectionEnd
{
    float pos[3];
    float snappedPos[3];
    int tileX;
    int tileY;
    bool connected;
};

struct dtOffMeshConnection
{
    dtOffMeshConnectionEnd endPoints[2];
    float radius;
    float costModifier;
    unsigned char linkDirection;
    unsigned int flags;
    unsigned char area;
    unsigned short linkType;
    unsigned int userId;
    int firstLink;
    unsigned int salt;
    int next;
};

class dtQueryCallback
{
public:
    virtual ~dtQueryCallback() {}
    // At most 32 polygons of one tile per call.
    virtual void processPolygons(const dtMeshTile* tile, const dtPolyRef* refs, const dtPoly** polys, int count) = 0;
};

class dtNavMesh
{
public:
    dtNavMesh();
    ~dtNavMesh();

    dtStatus init(const dtNavMeshParams* params);
    const dtNavMeshParams* getParams() const { return &m_params; }

    // Adopts the block in place; with DT_TILE_FREE_DATA the mesh frees it on removal. Every count
    // and index of the block is checked first: a block that does not hold together fails with
    // DT_WRONG_MAGIC and the mesh stays as it was.
    dtStatus addTile(const unsigned char* data, int dataSize, int flags, int surfaceId, dtTileRef* result);
    // Hands back a block the mesh does not own (null and 0 for an owned one, which is freed).
    dtStatus removeTile(dtTileRef ref, const unsigned char** data, int* dataSize);

    const dtMeshTile* getTileAt(int surfaceId, int x, int y) const;
    dtTileRef getTileRefAt(int surfaceId, int x, int y) const;
    int getTilesAt(int x, int y, dtMeshTile** tiles, int maxTiles);
    int getTilesAt(int x, int y, const dtMeshTile** tiles, int maxTiles) const;
    int getNeighbourTilesAt(int x, int y, int side, dtMeshTile** tiles, int maxTiles);
    int getNeighbourTilesAt(int x, int y, int side, const dtMeshTile** tiles, int maxTiles) const;
    void calcTileLoc(const float* pos, int* tx, int* ty) const;
    dtTileRef getTileRef(const dtMeshTile* tile) const;
    dtPolyRef getPolyRefBase(const dtMeshTile* tile) const;
    const dtMeshTile* getTileByRef(dtTileRef ref) const;
    int getMaxTiles() const { return (int)m_tileCapacity; }
    const dtMeshTile* getTile(int i) const { return &m_tiles[i]; }
    int getTileCount() const { return m_tileCount; }

    dtStatus getTileAndPolyByRef(dtPolyRef ref, const dtMeshTile** tile, const dtPoly** poly) const;
    // Only for references known to be valid ground polygons; a connection gives null and null.
    void getTileAndPolyByRefUnsafe(dtPolyRef ref, const dtMeshTile** tile, const dtPoly** poly) const;
    bool isValidPolyRef(dtPolyRef ref) const;
    const dtLink* getFirstLink(dtPolyRef ref) const;
    // The link at index, null for DT_NULL_LINK; follow dtLink::next through here.
    const dtLink* getLink(unsigned int index) const { return index < m_linkCapacity ? &m_links[index] : nullptr; }
    unsigned int getPolyFlags(dtPolyRef ref) const;
    unsigned char getPolyArea(dtPolyRef ref) const;
    void getPolyFlagsAndArea(dtPolyRef ref, unsigned int* flags, unsigned char* area) const;
    // Vertex count (0 for a connection or a bad reference), the vertices and, per edge, up to
    // maxNeighboursPerEdge ground neighbours (0 fills the rest of a row).
    int getPolyGeometry(dtPolyRef ref, float* verts, dtPolyRef* neighbours, int maxNeighboursPerEdge) const;

    dtStatus queryPolygons(const float* center, const float* extents, dtQueryCallback* cb) const;
    void queryPolygonsInTile(const dtMeshTile* tile, const float* center, const float* extents, dtQueryCallback* cb) const;
    dtPolyRef findNearestPoly(const float* center, const float* extents, float* nearestPt) const;
    void closestPointOnPolyInTile(const dtMeshTile* tile, const dtPoly* poly, const float* pos, float* closest) const;
    dtStatus getPolyEdgeDetailPoints(const dtMeshTile* tile, int poly, int edge, float* points, int* count,
                                     int maxPoints) const;

    // Off-mesh connections.
    dtPolyRef addOffMeshConnection(const dtOffMeshConnectionParams* params);
    dtStatus removeOffMeshConnection(dtPolyRef ref);
    const dtOffMeshConnection* getOffMeshConnection(dtPolyRef ref) const;
    dtOffMeshConnection* getOffMeshConnectionUnsafe(dtPolyRef ref);
    dtStatus getOffMeshConnectionEndPoints(dtPolyRef prevRef, dtPolyRef conRef, float* startPos, float* endPos) const;
    dtStatus setOffMeshConnectionCostModifier(dtPolyRef ref, float cost);
    dtStatus setOffMeshConnectionFlags(dtPolyRef ref, unsigned int flags);
    dtStatus getOffMeshConnectionUserId(dtPolyRef ref, unsigned int* userId) const;
    const dtOffMeshConnection* getFirstOffMeshConnection() const;
    const dtOffMeshConnection* getNextOffMeshConnection(const dtOffMeshConnection* con) const;
    dtPolyRef getOffMeshConnectionRef(const dtOffMeshConnection* con) const;
    void connectOffMeshConnection(unsigned int index);
    void unconnectOffMeshConnection(unsigned int index);
    void connectOffMeshConnectionsToTile(const dtMeshTile* tile);
    void unconnectOffMeshConnectionsToTile(const dtMeshTile* tile);
    void clearAllOffMeshConnection();
    // Moves on every connection edit (never 0); corridors compare it to notice them.
    int getOffMeshConnectionChangeCount() const { return m_offMeshChangeCount; }
    // Moves whenever a tile is added or removed.
    unsigned int getTileChangeCount() const { return m_tileChangeCount; }
    // Distinct for every mesh the process makes, so that what was read from a freed mesh is never
    // taken for a new one at the same address.
    unsigned int getSerial() const { return m_serial; }

    static dtPolyRef encodePolyId(unsigned int salt, unsigned int tile, unsigned int kind, unsigned int poly)
    {
        return ((dtPolyRef)salt << (DT_POLY_BITS + DT_KIND_BITS + DT_TILE_BITS)) |
               ((dtPolyRef)tile << (DT_POLY_BITS + DT_KIND_BITS)) | ((dtPolyRef)kind << DT_POLY_BITS) | (dtPolyRef)poly;
    }
    static unsigned int decodePolyIdSalt(dtPolyRef ref)
    {
        return (unsigned int)((ref >> (DT_POLY_BITS + DT_KIND_BITS + DT_TILE_BITS)) & 0xffff);
    }
    static unsigned int decodePolyIdTile(dtPolyRef ref)
    {
        return (unsigned int)((ref >> (DT_POLY_BITS + DT_KIND_BITS)) & ((1u << DT_TILE_BITS) - 1));
    }
    static unsigned int decodePolyIdKind(dtPolyRef ref) { return (unsigned int)((ref >> DT_POLY_BITS) & 0xf); }
    static unsigned int decodePolyIdPoly(dtPolyRef ref) { return (unsigned int)(ref & 0xffff); }

private:
    dtNavMesh(const dtNavMesh&);
    dtNavMesh& operator=(const dtNavMesh&);

    dtMeshTile* getTileAtMutable(int surfaceId, int x, int y);
    bool growTiles();
    bool growLinks();
    bool growOffMeshConnections();
    unsigned int allocLink();
    void freeLink(unsigned int link);
    void connectIntLinks(dtMeshTile* tile);
    void connectExtLinks(dtMeshTile* tile, dtMeshTile* target, int side);
    void unconnectLinks(dtMeshTile* tile);
    void removeLinkBetween(dtPolyRef from, dtPolyRef to);
    // A border edge of a tile facing one side: its polygon, fixed coordinate and detail points as slabs.
    typedef dtBorderEdge BorderEdge;
    bool describeBorderEdge(const dtMeshTile* tile, int poly, int edge, int side, BorderEdge& out) const;
    // Every border edge of tile facing side, in polygon and edge order (dtAllocTemp'ed, the
    // caller's); -1 without memory.
    int collectBorderEdges(const dtMeshTile* tile, int side, BorderEdge** edges) const;
    // edges: collectBorderEdges(tile, side) once for all of one tile's edges, or null (nedges < 0)
    // to read the tile's edges for this call alone.
    int findConnectingPolys(const float* points, int npoints, const dtMeshTile* tile, int side,
                            const BorderEdge* edges, int nedges, dtPolyRef* refs, float* areas, int maxCount) const;
    // The same for an edge already described (slabs along the portal, fixed coordinate c) against
    // edges[order[k]] (order null: edges[k]), k < nedges.
    int findConnectingPolys(const float* slabs, int npoints, float c, const dtMeshTile* tile,
                            const BorderEdge* edges, const int* order, int nedges, dtPolyRef* refs,
                            float* areas, int maxCount) const;
    void queryAllPolygons(const float* center, const float* extents, dtQueryCallback* cb) const;
    const dtOffMeshConnection* liveConnection(dtPolyRef ref) const;
    void bumpOffMeshChangeCount();

    // Position lookup.
    int m_tileLutSize;
    int m_tileLutMask;
    int* m_posLookup;
    // Tile pool.
    int m_nextFree;
    unsigned int m_tileCapacity;
    dtMeshTile* m_tiles;
    int m_tileCount;
    // Link pool.
    unsigned int m_nextFreeLink;
    unsigned int m_linkCapacity;
    dtLink* m_links;
    // Off-mesh connection pool and the list of live ones, newest first.
    int m_nextFreeOffMeshConnection;
    unsigned int m_offMeshConnectionCapacity;
    dtOffMeshConnection* m_offMeshConnections;
    int m_firstOffMeshConnection;
    int m_offMeshChangeCount;
    unsigned int m_tileChangeCount;
    unsigned int m_serial;
    // Occupied grid range, widened by every tile and never narrowed.
    int m_minTileX, m_minTileY, m_maxTileX, m_maxTileY;
    dtNavMeshParams m_params;
};

dtNavMesh* dtAllocNavMesh();
void dtFreeNavMesh(dtNavMesh* navmesh);
