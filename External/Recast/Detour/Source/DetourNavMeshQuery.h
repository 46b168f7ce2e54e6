#pragma once

#include "External/Recast/Detour/Source/DetourNavMesh.h"

class dtNodePool;
class dtNodeQueue;
struct dtNode;

// 32 area cost factors and the include mask; a polygon passes when its flags share a bit with it.
class dtQueryFilter
{
public:
    dtQueryFilter();
    bool passFilter(unsigned int flags) const { return (flags & m_includeFlags) != 0; }
    float getAreaCost(int i) const { return m_areaCost[i]; }
    void setAreaCost(int i, float cost) { m_areaCost[i] = cost; }
    unsigned int getIncludeFlags() const { return m_includeFlags; }
    void setIncludeFlags(unsigned int flags) { m_includeFlags = flags; }

private:
    float m_areaCost[DT_MAX_AREAS];
    unsigned int m_includeFlags;
};

struct dtRaycastResult
{
    // Fraction of the segment where the ray stopped, 1 at its end.
    float t;
    // x and z of the unit normal of the wall that stopped it, 0 and 0 for none.
    float hitNormal[2];
    float pathCost;
    dtPolyRef lastPoly;
    // Across the edge that stopped the ray (0 for a solid edge); lastPoly when the end was reached.
    dtPolyRef hitPoly;
};

// The portal points of a path's consecutive polygons, kept from one string pull of the path to
// the next. Entry k holds the pair k places before the path's end, so a path that loses or gains
// polygons at its head keeps its other entries where they are. An entry counts only while both of
// its references match and the mesh is the one it was read from (serial and change counters).
// Links to off-mesh connections are never kept.
class dtPortalCache
{
public:
    struct Entry
    {
        dtPolyRef from;
        dtPolyRef to;
        float left[3];
        float right[3];
    };

    dtPortalCache() {}
    ~dtPortalCache();
    void clear();
    // Entries for at least n portals of a path on mesh, the ones still good kept; null without memory.
    Entry* prepare(const dtNavMesh* mesh, int n);
    int capacity() const { return m_capacity; }

private:
    dtPortalCache(const dtPortalCache&);
    dtPortalCache& operator=(const dtPortalCache&);

    Entry* m_entries = nullptr;
    int m_capacity = 0;
    unsigned int m_meshSerial = 0;
    unsigned int m_tileStamp = 0;
    int m_linkStamp = 0;
};

class dtNavMeshQuery
{
public:
    dtNavMeshQuery();
    ~dtNavMeshQuery();

    // maxNodes below 65535; 0 leaves only the small pool of the local searches.
    dtStatus initPools(const dtNavMesh* nav, int maxNodes);
    const dtNavMesh* getAttachedNavMesh() const { return m_nav; }

    // Sliced search: init, update until no longer in progress, finalize, then getPath.
    dtStatus initSlicedFindPath(dtPolyRef startRef, dtPolyRef endRef, const float* startPos, const float* endPos,
                                const dtQueryFilter* filter);
    dtStatus updateSlicedFindPath(int maxIter, int* doneIters);
    dtStatus finalizeSlicedFindPath(int* pathCount);
    dtStatus finalizeSlicedFindPathPartial(int* pathCount, const dtPolyRef* existing, int existingSize);
    dtStatus getPath(dtPolyRef* path, int* pathCount, int maxPath);
    dtStatus getPortalPoints(dtPolyRef from, dtPolyRef to, float* left, float* right) const;
    dtStatus findStraightPath(const float* startPos, const float* endPos, const dtPolyRef* path, int pathSize,
                              float* straightPath, unsigned char* straightPathFlags, dtPolyRef* straightPathRefs,
                              int* straightPathCount, int maxStraightPath) const;
    // The same corners, with the portals read through (and kept in) the cache of this path.
    dtStatus findStraightPath(const float* startPos, const float* endPos, const dtPolyRef* path, int pathSize,
                              float* straightPath, unsigned char* straightPathFlags, dtPolyRef* straightPathRefs,
                              int* straightPathCount, int maxStraightPath, dtPortalCache* cache) const;
    bool isInClosedList(dtPolyRef ref) const;
    const dtNodePool* getNodePool() const { return m_nodePool; }

    // Local queries; none of them allocates.
    dtStatus closestPointOnPoly(dtPolyRef ref, const float* pos, float* closest) const;
    dtStatus closestPointOnPolyBoundary(dtPolyRef ref, const float* pos, float* closest) const;
    void closestPointOnPolyInTile(const dtMeshTile* tile, const dtPoly* poly, dtPolyRef ref, const float* pos,
                                  float* closest) const;
    dtStatus getPolyHeight(dtPolyRef ref, const float* pos, float* height) const;
    dtStatus findNearestPoly(const float* center, const float* extents, const dtQueryFilter* filter, dtPolyRef* nearestRef,
                             float* nearestPt) const;
    dtStatus queryPolygons(const float* center, const float* extents, const dtQueryFilter* filter, dtPolyRef* polys,
                           int* polyCount, int maxPolys) const;
    dtStatus moveAlongSurface(dtPolyRef startRef, const float* startPos, const float* endPos, const dtQueryFilter* filter,
                              float* resultPos, dtPolyRef* visited, int* visitedCount, int maxVisitedSize) const;
    dtStatus raycast(dtPolyRef startRef, const float* startPos, const float* endPos, const dtQueryFilter* filter,
                     dtRaycastResult* result, dtPolyRef* path, int* pathCount, int maxPath) const;
    // As raycast, but the walk ends once path holds maxPath polygons with more of the segment left
    // (*stoppedFull then true, result not final): a caller that needs the rest only for some
    // prefixes looks at the prefix first.
    dtStatus raycastPrefix(dtPolyRef startRef, const float* startPos, const float* endPos, const dtQueryFilter* filter,
                           dtRaycastResult* result, dtPolyRef* path, int* pathCount, int maxPath,
                           bool* stoppedFull) const;
    dtStatus findLocalNeighbourhood(dtPolyRef startRef, const float* centerPos, float radius, const dtQueryFilter* filter,
                                    dtPolyRef* resultRef, dtPolyRef* resultParent, int* resultCount, int maxResult) const;
    dtStatus getPolyWallSegments(dtPolyRef ref, const dtQueryFilter* filter, float* segmentVerts, dtPolyRef* segmentRefs,
                                 int* segmentCount, int maxSegments) const;
    // A wall is reported only while hitDist is below FLT_MAX; until then the outputs are the
    // position, a zero normal and FLT_MAX.
    dtStatus findDistanceToWall(dtPolyRef startRef, const float* centerPos, const dtQueryFilter* filter, float* hitDist,
                                float* hitPos, float* hitNormal, unsigned int* hitFlags) const;

private:
    dtNavMeshQuery(const dtNavMeshQuery&);
    dtNavMeshQuery& operator=(const dtNavMeshQuery&);

    struct QueryData
    {
        dtStatus status;
        dtNode* lastBestNode;
        dtNode* pathHead;
        float lastBestNodeCost;
        dtPolyRef startRef;
        dtPolyRef endRef;
        float startPos[3];
        float endPos[3];
        const dtQueryFilter* filter;
    };

    void clearQuery();
    // A failed search (cleared) or one of a single polygon: nothing to reverse.
    bool finishedWithoutChain(int* pathCount, dtStatus* result);
    float costFactor(dtPolyRef ref) const;
    void updateNeighbourLink(const dtLink* link, dtPolyRef parentRef, dtPolyRef bestRef, dtNode* bestNode,
                             const dtMeshTile* bestTile, const dtPoly* bestPoly, float bestCost);
    // The portal of a ground link whose owner is resolved.
    static void portalPoints(const dtMeshTile* fromTile, const dtPoly* fromPoly, const dtLink* link, float* left,
                             float* right);
    static int reverseChain(dtNodePool* pool, dtNode* node, dtNode** head);
    void projectPointToPoly2D(const float* pos, const dtPoly* poly, const dtMeshTile* tile, float* out) const;
    dtStatus raycastWalk(dtPolyRef startRef, const float* startPos, const float* endPos, const dtQueryFilter* filter,
                         dtRaycastResult* result, dtPolyRef* path, int* pathCount, int maxPath,
                         bool* stoppedFull) const;

    const dtNavMesh* m_nav;
    QueryData m_query;
    dtNodePool* m_tinyNodePool;
    dtNodePool* m_nodePool;
    dtNodeQueue* m_openList;
    // Per node of m_nodePool (by index), the path search's heuristic, fixed for a search: a node
    // reached again takes it from here; negative where it was not computed (the start).
    float* m_heuristics;
};

dtNavMeshQuery* dtAllocNavMeshQuery(const dtNavMesh* nav, int maxNodes);
void dtFreeNavMeshQuery(dtNavMeshQuery* query);
