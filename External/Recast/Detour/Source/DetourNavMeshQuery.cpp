/*
 * Answers path, straight-path, ray, height, wall and neighbourhood questions on a navigation mesh.
 * A path search runs in order: initSlicedFindPath seeds the node pool and open list,
 * updateSlicedFindPath expands nodes over one or more calls, a finalize call reverses the parent
 * chain in place, and getPath copies it out and resets the query state. findStraightPath then
 * turns such a polygon corridor into corners. findDistanceToWall clears the same pool and open
 * list, so it must not run between the steps of a search. moveAlongSurface and
 * findLocalNeighbourhood share the tiny pool. These const methods still write the shared pools, so
 * one query object cannot serve two such calls at once.
 */
#include "External/Recast/Detour/Source/DetourNavMeshQuery.h"

#include "External/Recast/Detour/Source/DetourAlloc.h"
#include "External/Recast/Detour/Source/DetourCommon.h"
#include "External/Recast/Detour/Source/DetourNearestPoly.h"
#include "External/Recast/Detour/Source/DetourNode.h"

#include <cfloat>
#include <cstring>
#include <new>

namespace
{
// The heuristic stays just below the true distance, so the search settles ties towards the goal.
const float kHeuristicScale = 0.999f;
// Bounds how many polygons a local query can touch; when the tiny pool gives no node for a
// neighbour, that neighbour is skipped.
const int kTinyPoolNodes = 64;
const int kTinyPoolBuckets = 32;
// Length of the on-stack queue in the local queries. A polygon that finds it full is already
// marked closed, so it is not expanded later either.
const int kMaxLocalQueue = 48;
// Slots per edge in the neighbour arrays: edge j owns entries j * 4 to j * 4 + 3, and a zero entry
// ends its list early.
const int kNeighboursPerEdge = 4;

// Reads the kind from the bits of the reference alone, so it needs no mesh look-up and says
// nothing about whether the reference is still live.
bool isOffMesh(dtPolyRef ref)
{
    return dtNavMesh::decodePolyIdKind(ref) == DT_POLYTYPE_OFFMESH_CONNECTION;
}

} // namespace

// The query's nearest-polygon callback: projection onto the polygon at its surface height.
namespace queryCallbacks
{
// The base class holds the centre and the best candidate; this class supplies the filter test and
// the projection it measures with. One lives on the stack for a single mesh query.
class NearestQuery : public dtNearestPolyCollector
{
public:
    NearestQuery(const dtNavMeshQuery* query, const dtQueryFilter* filter, const float* center)
        : dtNearestPolyCollector(center), m_query(query), m_filter(filter)
    {
    }

protected:
    bool accept(const dtPoly* poly) const override { return m_filter->passFilter(poly->flags); }
    void closestPoint(const dtMeshTile* tile, const dtPoly* poly, dtPolyRef ref, float* closest) const override
    {
        m_query->closestPointOnPolyInTile(tile, poly, ref, m_center, closest);
    }

private:
    // Both pointers are borrowed and must outlive the collector.
    const dtNavMeshQuery* m_query;
    const dtQueryFilter* m_filter;
};
} // namespace queryCallbacks

namespace
{
// Gathers the references that pass the filter into the caller's array. Storing just stops at
// maxPolys, so a count equal to maxPolys may mean that more polygons matched.
class PolygonQuery : public dtQueryCallback
{
public:
    PolygonQuery(const dtQueryFilter* filter, dtPolyRef* polys, int maxPolys)
        : m_filter(filter), m_polys(polys), m_maxPolys(maxPolys), m_count(0)
    {
    }
    // The count carries over from call to call, so the mesh can hand over its polygons in batches
    // and they are appended.
    void processPolygons(const dtMeshTile*, const dtPolyRef* refs, const dtPoly** polys, int count) override
    {
        for (int i = 0; i < count && m_count < m_maxPolys; ++i)
            if (m_filter->passFilter(polys[i]->flags))
                m_polys[m_count++] = refs[i];
    }
    int count() const { return m_count; }

private:
    const dtQueryFilter* m_filter;
    dtPolyRef* m_polys;
    int m_maxPolys;
    int m_count;
};

// A detail triangle index below vertCount names one of the polygon's own corners; higher ones
// count into the tile's extra detail vertices. With vertCount 5, vertBase 100 and index 7, the
// vertex is 100 + (7 - 5) = 102, at float offset 306.
const float* detailVertex(const dtMeshTile* tile, const dtPoly* poly, const dtPolyDetail* pd, unsigned short index)
{
    if (index < poly->vertCount)
        return &tile->verts[poly->verts[index] * 3];
    return &tile->detailVerts[(pd->vertBase + (index - poly->vertCount)) * 3];
}

// The snapped end of a live connection nearer to pos (the end on a tie).
bool nearerConnectionEnd(const dtOffMeshConnection* con, const float* pos, float* closest)
{
    // A connection that is gone gives false and leaves closest untouched.
    if (!con)
        return false;
    const float d0 = dtVdist(pos, con->endPoints[0].snappedPos);
    const float d1 = dtVdist(pos, con->endPoints[1].snappedPos);
    dtVcopy(closest, d0 < d1 ? con->endPoints[0].snappedPos : con->endPoints[1].snappedPos);
    return true;
}

// The stretch of a polygon edge that one neighbour covers, in 1/255 steps of the edge. The bounds
// are short because the end markers -1 and 256 do not fit in a byte. A zero ref marks a stretch
// with no neighbour.
struct SegInterval
{
    dtPolyRef ref;
    short tmin, tmax;
};

// Keeps the list sorted along the edge; an interval that finds it full is dropped. With 0..100 and
// 200..255 stored, adding 100..200 passes the first (200 > 0), stops at the second (200 > 200 is
// false) and lands between them.
void insertInterval(SegInterval* ints, int& nints, int maxInts, short tmin, short tmax, dtPolyRef ref)
{
    if (nints + 1 > maxInts)
        return;
    int idx = 0;
    while (idx < nints && tmax > ints[idx].tmin)
        idx++;
    // The source and target ranges overlap, which memmove allows and memcpy does not.
    if (nints - idx)
        memmove(ints + idx + 1, ints + idx, sizeof(SegInterval) * (size_t)(nints - idx));
    ints[idx].ref = ref;
    ints[idx].tmin = tmin;
    ints[idx].tmax = tmax;
    nints++;
}
} // namespace

// Starts with every include bit set and each area costing 1, so ground cost equals distance. The
// search estimate is plain distance times kHeuristicScale, so an area cost below that scale can
// make it overestimate and the path found may not be the cheapest.
dtQueryFilter::dtQueryFilter() : m_includeFlags(0xffffffff)
{
    for (int i = 0; i < DT_MAX_AREAS; ++i)
        m_areaCost[i] = 1.0f;
}

// Returns null when memory runs out or maxNodes is out of range. With maxNodes 0 the query has no
// large pool, and the path search and findDistanceToWall then refuse to run. Release the result
// with dtFreeNavMeshQuery, not delete.
dtNavMeshQuery* dtAllocNavMeshQuery(const dtNavMesh* nav, int maxNodes)
{
    void* mem = dtAlloc((int)sizeof(dtNavMeshQuery));
    if (!mem)
        return nullptr;
    dtNavMeshQuery* query = new (mem) dtNavMeshQuery;
    if (dtStatusFailed(query->initPools(nav, maxNodes)))
    {
        // The constructor nulled the members, so this also releases a query whose pools were only
        // partly built.
        dtFreeNavMeshQuery(query);
        return nullptr;
    }
    return query;
}

void dtFreeNavMeshQuery(dtNavMeshQuery* query)
{
    if (!query)
        return;
    // The object was built by placement new in dtAlloc memory, so its destructor is called by hand
    // before the memory goes back.
    query->~dtNavMeshQuery();
    dtFree(query);
}

namespace
{
// Null means that the block itself could not be had. The constructor may still fail to get its own
// arrays, which is why callers also test isValid.
template <class T, class... Args>
T* allocObject(Args... args)
{
    void* mem = dtAlloc((int)sizeof(T));
    return mem ? new (mem) T(args...) : nullptr;
}

template <class T>
void freeObject(T* object)
{
    if (!object)
        return;
    object->~T();
    dtFree(object);
}
} // namespace

// The null pointers matter: initPools tests them to decide what to build, and the destructor
// relies on them when nothing was built.
dtNavMeshQuery::dtNavMeshQuery()
    : m_nav(nullptr), m_tinyNodePool(nullptr), m_nodePool(nullptr), m_openList(nullptr), m_heuristics(nullptr)
{
    memset(&m_query, 0, sizeof(m_query));
}

dtNavMeshQuery::~dtNavMeshQuery()
{
    freeObject(m_tinyNodePool);
    freeObject(m_nodePool);
    freeObject(m_openList);
    dtFree(m_heuristics);
}

// Can be called again on the same query: the tiny pool is kept, the large pool is replaced only
// when it is too small, and the open list is rebuilt for the new size. maxNodes has to stay below
// DT_NULL_IDX, the value reserved for no node.
dtStatus dtNavMeshQuery::initPools(const dtNavMesh* nav, int maxNodes)
{
    if (maxNodes < 0 || maxNodes >= (int)DT_NULL_IDX)
        return DT_FAILURE | DT_INVALID_PARAM;
    m_nav = nav;
    if (!m_tinyNodePool)
    {
        m_tinyNodePool = allocObject<dtNodePool>(kTinyPoolNodes, kTinyPoolBuckets);
        if (!m_tinyNodePool || !m_tinyNodePool->isValid())
            return DT_FAILURE | DT_OUT_OF_MEMORY;
    }
    m_tinyNodePool->clear();
    // Without a large pool the local queries still work, since they need only the tiny one.
    if (maxNodes == 0)
        return DT_SUCCESS;
    // The estimate array is tested as well because an earlier call may have built the pool and
    // then failed to get the array.
    if (!m_nodePool || !m_heuristics || m_nodePool->getMaxNodes() < maxNodes)
    {
        freeObject(m_nodePool);
        dtFree(m_heuristics);
        m_heuristics = nullptr;
        // About a quarter as many hash buckets as nodes, rounded up to a power of two and at least
        // 1: 2000 nodes give 500, so 512 buckets, and 3 nodes give 1.
        m_nodePool = allocObject<dtNodePool>(maxNodes, (int)dtNextPow2((unsigned int)dtMax(1, maxNodes / 4)));
        if (!m_nodePool || !m_nodePool->isValid())
            return DT_FAILURE | DT_OUT_OF_MEMORY;
        // One remembered estimate per node, at the node's index minus one because node indices
        // start at 1. The array is not cleared, so an entry counts only once the current search
        // has written it.
        m_heuristics = static_cast<float*>(dtAlloc((int)sizeof(float) * maxNodes));
        if (!m_heuristics)
            return DT_FAILURE | DT_OUT_OF_MEMORY;
    }
    m_nodePool->clear();
    freeObject(m_openList);
    m_openList = allocObject<dtNodeQueue>(maxNodes);
    if (!m_openList || !m_openList->isValid())
        return DT_FAILURE | DT_OUT_OF_MEMORY;
    return DT_SUCCESS;
}

// Resets the search record only; the pools keep their nodes until the next search clears them.
void dtNavMeshQuery::clearQuery()
{
    memset(&m_query, 0, sizeof(m_query));
}

// Cost per unit of distance through a polygon or connection, using the filter of the current
// search, which must be set. A connection that no longer exists counts as 1.
float dtNavMeshQuery::costFactor(dtPolyRef ref) const
{
    if (isOffMesh(ref))
    {
        const dtOffMeshConnection* con = m_nav->getOffMeshConnection(ref);
        if (!con)
            return 1.0f;
        // A modifier of exactly -1 means that the connection has no cost of its own and takes that
        // of its area.
        return con->costModifier == -1.0f ? m_query.filter->getAreaCost(con->area) : con->costModifier;
    }
    return m_query.filter->getAreaCost(m_nav->getPolyArea(ref));
}

// Path search.

dtStatus dtNavMeshQuery::initSlicedFindPath(dtPolyRef startRef, dtPolyRef endRef, const float* startPos,
                                            const float* endPos, const dtQueryFilter* filter)
{
    clearQuery();
    // Set before the checks, so that an early return leaves a query which the update, finalize and
    // getPath calls all treat as failed.
    m_query.status = DT_FAILURE;
    m_query.startRef = startRef;
    m_query.endRef = endRef;
    dtVcopy(m_query.startPos, startPos);
    dtVcopy(m_query.endPos, endPos);
    // Only the pointer is kept: the filter must stay alive and unchanged until the last update of
    // this search.
    m_query.filter = filter;

    if (!m_nav || !m_nodePool || !filter || !startRef || !endRef || !m_nav->isValidPolyRef(startRef) ||
        !m_nav->isValidPolyRef(endRef))
        return DT_FAILURE | DT_INVALID_PARAM;
    if (!filter->passFilter(m_nav->getPolyFlags(startRef)))
        return DT_FAILURE;
    // No nodes are needed here; the finalize calls and getPath make the same comparison and
    // produce the one-polygon path themselves.
    if (startRef == endRef)
    {
        m_query.status = DT_SUCCESS;
        return DT_SUCCESS;
    }

    // Both go together, because the open list holds pointers to nodes of the pool.
    m_nodePool->clear();
    m_openList->clear();
    float closest[3];
    closestPointOnPoly(startRef, endPos, closest);
    // Measured from the point of the start polygon nearest the end, not from startPos. With that
    // point 10 units from the end, h is 9.99.
    const float h = dtVdist(endPos, closest) * kHeuristicScale;

    dtNode* startNode = m_nodePool->getNode(startRef);
    dtVcopy(startNode->pos, startPos);
    startNode->setPidx(0);
    startNode->cost = 0;
    startNode->total = h;
    startNode->id = startRef;
    // The field packs the parent index with the flags, so this plain assignment also leaves the
    // parent at 0, which marks the root of the chain.
    startNode->pidxFlags = DT_NODE_OPEN;
    // The start node already has a flag and so counts as seen. Without -1 here, a link leading
    // back to it would read the estimate an earlier search left in this slot.
    m_heuristics[m_nodePool->getNodeIdx(startNode) - 1] = -1.0f;
    m_openList->push(startNode);

    m_query.status = DT_IN_PROGRESS;
    // The start is the first best node, so a search that gets nowhere still has a partial path to
    // give.
    m_query.lastBestNode = startNode;
    m_query.lastBestNodeCost = h;
    return m_query.status;
}

// Relaxes one link of the node being expanded: filters the neighbour, places its node on the
// shared portal, works out cost and estimate, and opens or reopens it if this way is cheaper.
// bestTile and bestPoly may be null when bestRef is a connection; bestCost is the cost per unit
// through bestRef.
void dtNavMeshQuery::updateNeighbourLink(const dtLink* link, dtPolyRef parentRef, dtPolyRef bestRef, dtNode* bestNode,
                                         const dtMeshTile* bestTile, const dtPoly* bestPoly, float bestCost)
{
    const dtPolyRef neighbourRef = link->ref;
    if (!neighbourRef || neighbourRef == parentRef)
        return;
    // Links only ever name live polygons and connections: ground neighbours resolve directly.
    const bool ground = !isOffMesh(neighbourRef);
    const dtMeshTile* neighbourTile = nullptr;
    const dtPoly* neighbourPoly = nullptr;
    if (ground)
    {
        m_nav->getTileAndPolyByRefUnsafe(neighbourRef, &neighbourTile, &neighbourPoly);
        if (!m_query.filter->passFilter(neighbourPoly->flags))
            return;
    }
    else if (!m_query.filter->passFilter(m_nav->getPolyFlags(neighbourRef)))
        return;
    dtNode* neighbourNode = m_nodePool->getNode(neighbourRef);
    if (!neighbourNode)
    {
        m_query.status |= DT_OUT_OF_NODES;
        return;
    }
    // No flags means that the pool has only just made the node, or that an earlier attempt gave up
    // before opening it. Either way it has no position yet. Once set, the position stays, even
    // when a cheaper parent is found later.
    const bool seen = neighbourNode->flags() != 0;
    if (!seen)
    {
        float left[3], right[3];
        // Between ground polygons the link in hand already gives the portal; the other branch must
        // search the links of bestRef again.
        if (ground && bestPoly)
            portalPoints(bestTile, bestPoly, link, left, right);
        else if (dtStatusFailed(getPortalPoints(bestRef, neighbourRef, left, right)))
            return;
        // A portal longer than 0.01 units is crossed at its nearest point to the previous node; a
        // shorter one, such as the single point of a connection end, is used as it is.
        if (dtVdistSqr(left, right) > 0.0001f)
        {
            float t;
            dtDistancePtSegSqr(bestNode->pos, left, right, t);
            // Keeps the crossing off the corners: on a portal 4 units wide, a nearest point at t =
            // 0 moves to 0.05, which is 0.2 units in.
            t = dtClamp(t, 0.05f, 0.95f);
            dtVlerp(neighbourNode->pos, left, right, t);
        }
        else
            dtVcopy(neighbourNode->pos, left);
    }

    // The step lies inside the polygon being left, so that polygon's cost applies: 4 units through
    // an area of cost 2 add 8.
    float cost = bestNode->cost + dtVdist(neighbourNode->pos, bestNode->pos) * bestCost;
    float heuristic;
    if (neighbourRef == m_query.endRef)
    {
        // In the end polygon the last leg to endPos is added at that polygon's own cost and the
        // estimate becomes 0, so the total is the full cost of this route.
        const float endCost = ground ? m_query.filter->getAreaCost(neighbourPoly->area) : costFactor(neighbourRef);
        cost += dtVdist(m_query.endPos, neighbourNode->pos) * endCost;
        heuristic = 0;
    }
    else
    {
        // Most polygons are reached from more than one neighbour; the end and the polygon do not move.
        float& known = m_heuristics[m_nodePool->getNodeIdx(neighbourNode) - 1];
        // Both tests are needed: a node new to this search may have an old value in its slot, and
        // the start node holds -1 until its estimate is first worked out.
        if (seen && known >= 0.0f)
            heuristic = known;
        else
        {
            float closest[3];
            if (ground)
                projectPointToPoly2D(m_query.endPos, neighbourPoly, neighbourTile, closest);
            else if (dtStatusFailed(closestPointOnPolyBoundary(neighbourRef, m_query.endPos, closest)))
                return;
            heuristic = dtVdist(m_query.endPos, closest) * kHeuristicScale;
            known = heuristic;
        }
    }
    // Tracks the reached polygon nearest the end, which becomes the tail of a partial path. The
    // comparison is strict, so the first of equals stays.
    if (heuristic < m_query.lastBestNodeCost)
    {
        m_query.lastBestNodeCost = heuristic;
        m_query.lastBestNode = neighbourNode;
    }

    const float total = cost + heuristic;
    const unsigned int state = neighbourNode->flags();
    // The estimate of a polygon is fixed during a search, so comparing totals here amounts to
    // comparing costs.
    if ((state & (DT_NODE_OPEN | DT_NODE_CLOSED)) && total >= neighbourNode->total)
        return;

    neighbourNode->setPidx(m_nodePool->getNodeIdx(bestNode));
    neighbourNode->id = neighbourRef;
    neighbourNode->cost = cost;
    neighbourNode->total = total;
    // A closed node goes back on the open list when a cheaper way turns up, which can happen
    // because node positions are fixed at first sight. The branch below tests the flags as they
    // were before this change.
    neighbourNode->pidxFlags &= ~DT_NODE_CLOSED;
    // The total dropped while the node was inside the queue, so its place must be restored; a
    // second push would list it twice.
    if (state & DT_NODE_OPEN)
        m_openList->modify(neighbourNode);
    else
    {
        neighbourNode->pidxFlags |= DT_NODE_OPEN;
        m_openList->push(neighbourNode);
    }
}

// Expands at most maxIter nodes and keeps its state for the next call. doneIters, if given,
// receives the number of nodes taken off the list; the returns before the loop leave it unwritten.
dtStatus dtNavMeshQuery::updateSlicedFindPath(int maxIter, int* doneIters)
{
    if (!dtStatusInProgress(m_query.status))
        return m_query.status;
    // Tiles may have been removed since the previous call, so both ends are checked again.
    if (!m_nav->isValidPolyRef(m_query.startRef) || !m_nav->isValidPolyRef(m_query.endRef))
    {
        m_query.status = DT_FAILURE;
        return m_query.status;
    }

    int iter = 0;
    while (iter < maxIter && !m_openList->empty())
    {
        dtNode* bestNode = m_openList->pop();
        bestNode->pidxFlags &= ~DT_NODE_OPEN;
        bestNode->pidxFlags |= DT_NODE_CLOSED;
        iter++;

        const dtPolyRef bestRef = bestNode->id;
        // The search ends when the end polygon is taken off the list, not when it is first
        // reached: until then a cheaper way to it may still be waiting.
        if (bestRef == m_query.endRef)
        {
            m_query.lastBestNode = bestNode;
            // Replaces the progress state but keeps detail bits such as DT_OUT_OF_NODES.
            m_query.status = DT_SUCCESS | (m_query.status & DT_STATUS_DETAIL_MASK);
            if (doneIters)
                *doneIters = iter;
            return m_query.status;
        }
        const dtNode* parentNode = m_nodePool->getNodeAtIdx(bestNode->pidx());
        const dtPolyRef parentRef = parentNode ? parentNode->id : 0;
        // The node may have been opened in an earlier call; its polygon is looked up unchecked
        // just below, so a stale reference has to end the search here.
        if (!m_nav->isValidPolyRef(bestRef) || (parentRef && !m_nav->isValidPolyRef(parentRef)))
        {
            m_query.status = DT_FAILURE;
            if (doneIters)
                *doneIters = iter;
            return m_query.status;
        }
        const dtMeshTile* bestTile = nullptr;
        const dtPoly* bestPoly = nullptr;
        m_nav->getTileAndPolyByRefUnsafe(bestRef, &bestTile, &bestPoly);
        // A connection has no polygon, so its cost comes from the connection record.
        const float bestCost = bestPoly ? m_query.filter->getAreaCost(bestPoly->area) : costFactor(bestRef);
        for (const dtLink* link = m_nav->getFirstLink(bestRef); link; link = m_nav->getLink(link->next))
            updateNeighbourLink(link, parentRef, bestRef, bestNode, bestTile, bestPoly, bestCost);
    }
    // Running dry counts as success even when the end was not reached; finalizeSlicedFindPath
    // tells the two apart by the last node.
    if (m_openList->empty())
        m_query.status = DT_SUCCESS | (m_query.status & DT_STATUS_DETAIL_MASK);
    if (doneIters)
        *doneIters = iter;
    return m_query.status;
}

// Turns a chain of parent links around in place and returns its length: C to B to A becomes A to B
// to C, count 3. The old parent links are lost, so a chain can be reversed once; a second pass
// from C would find C alone.
int dtNavMeshQuery::reverseChain(dtNodePool* pool, dtNode* node, dtNode** head)
{
    dtNode* prev = nullptr;
    int count = 0;
    while (node)
    {
        dtNode* next = pool->getNodeAtIdx(node->pidx());
        // The parent index is overwritten here, so next has to be read first. On the first pass
        // prev is null, and its index ends the reversed chain.
        node->setPidx(pool->getNodeIdx(prev));
        prev = node;
        node = next;
        count++;
    }
    *head = prev;
    return count;
}

// Settles the two outcomes that have no node chain: a failed search, which also resets the query,
// and a start equal to the end. Returns true when result holds the answer for the caller.
bool dtNavMeshQuery::finishedWithoutChain(int* pathCount, dtStatus* result)
{
    if (dtStatusFailed(m_query.status))
    {
        // A failed search ends here.
        *result = DT_FAILURE | (m_query.status & DT_STATUS_DETAIL_MASK);
        clearQuery();
        return true;
    }
    if (m_query.startRef == m_query.endRef)
    {
        *pathCount = 1;
        *result = DT_SUCCESS;
        return true;
    }
    return false;
}

// Prepares the path for getPath and reports its length, so that the caller can size the buffer. It
// may be called while the search is still in progress and then gives the way to the nearest
// polygon reached so far.
dtStatus dtNavMeshQuery::finalizeSlicedFindPath(int* pathCount)
{
    *pathCount = 0;
    dtStatus done;
    if (finishedWithoutChain(pathCount, &done))
        return done;
    if (!m_query.lastBestNode)
        return DT_FAILURE;
    // Stored in the query's status rather than just returned, so getPath reports the partial
    // result too.
    if (m_query.lastBestNode->id != m_query.endRef)
        m_query.status |= DT_PARTIAL_RESULT;
    *pathCount = reverseChain(m_nodePool, m_query.lastBestNode, &m_query.pathHead);
    return DT_SUCCESS | (m_query.status & DT_STATUS_DETAIL_MASK);
}

// Ends the path at the furthest polygon of an existing path for which this search has a node,
// instead of at the node nearest the end.
dtStatus dtNavMeshQuery::finalizeSlicedFindPathPartial(int* pathCount, const dtPolyRef* existing, int existingSize)
{
    *pathCount = 0;
    if (existingSize <= 0 || !existing)
        return DT_FAILURE;
    dtStatus done;
    if (finishedWithoutChain(pathCount, &done))
        return done;
    dtNode* node = nullptr;
    // Goes from the far end backwards: with four existing polygons of which the pool knows the
    // first three, i = 3 misses and i = 2 is used.
    for (int i = existingSize - 1; i >= 0 && !node; --i)
        node = m_nodePool->findNode(existing[i]);
    if (!node)
        return DT_FAILURE;
    *pathCount = reverseChain(m_nodePool, node, &m_query.pathHead);
    return DT_SUCCESS | (m_query.status & DT_STATUS_DETAIL_MASK);
}

// Hands out the prepared path and then resets the query, so the path can be read once. Past the
// failure and equal-ends cases it needs an earlier finalize call, which sets pathHead.
dtStatus dtNavMeshQuery::getPath(dtPolyRef* path, int* pathCount, int maxPath)
{
    *pathCount = 0;
    if (dtStatusFailed(m_query.status))
    {
        const dtStatus status = m_query.status;
        clearQuery();
        return DT_FAILURE | (status & DT_STATUS_DETAIL_MASK);
    }
    // Taken now because clearQuery wipes the status before the return.
    dtStatus details = m_query.status & DT_STATUS_DETAIL_MASK;
    int n = 0;
    if (m_query.startRef == m_query.endRef)
    {
        if (maxPath > 0)
            path[n++] = m_query.startRef;
        if (n >= maxPath)
            details |= DT_BUFFER_TOO_SMALL;
    }
    else
    {
        if (!m_query.pathHead)
        {
            clearQuery();
            return DT_FAILURE;
        }
        for (dtNode* node = m_query.pathHead; node; node = m_nodePool->getNodeAtIdx(node->pidx()))
        {
            if (n >= maxPath)
            {
                details |= DT_BUFFER_TOO_SMALL;
                break;
            }
            path[n++] = node->id;
            // The flag means that the buffer is full, not that something was cut off: a path of 8
            // polygons in a buffer of 8 raises it as well.
            if (n == maxPath)
            {
                details |= DT_BUFFER_TOO_SMALL;
                break;
            }
        }
    }
    clearQuery();
    *pathCount = n;
    return DT_SUCCESS | details;
}

// Reads whatever the large pool holds, so the answer concerns the last search that used it.
bool dtNavMeshQuery::isInClosedList(dtPolyRef ref) const
{
    if (!m_nodePool)
        return false;
    const dtNode* node = m_nodePool->findNode(ref);
    return node && (node->flags() & DT_NODE_CLOSED);
}

// Gives the segment shared by two linked neighbours: left is the start of the edge in from's
// vertex order and right its end. When either side is a connection both are the same point.
dtStatus dtNavMeshQuery::getPortalPoints(dtPolyRef from, dtPolyRef to, float* left, float* right) const
{
    if (isOffMesh(from) || isOffMesh(to))
    {
        const dtLink* found = nullptr;
        for (const dtLink* link = m_nav->getFirstLink(from); link; link = m_nav->getLink(link->next))
        {
            if (link->ref == to)
            {
                found = link;
                break;
            }
        }
        if (!found)
            return DT_FAILURE;
        // On links that touch a connection, edge holds the index of the connection end, not a
        // polygon edge; a value above 1 would run past endPoints.
        const dtOffMeshConnection* con = m_nav->getOffMeshConnection(isOffMesh(from) ? from : to);
        if (!con || found->edge > 1)
            return DT_FAILURE;
        dtVcopy(left, con->endPoints[found->edge].snappedPos);
        dtVcopy(right, con->endPoints[found->edge].snappedPos);
        return DT_SUCCESS;
    }
    const dtMeshTile* fromTile;
    const dtPoly* fromPoly;
    const dtMeshTile* toTile;
    const dtPoly* toPoly;
    if (dtStatusFailed(m_nav->getTileAndPolyByRef(from, &fromTile, &fromPoly)) ||
        dtStatusFailed(m_nav->getTileAndPolyByRef(to, &toTile, &toPoly)))
        return DT_FAILURE | DT_INVALID_PARAM;
    const dtLink* found = nullptr;
    for (const dtLink* link = m_nav->getFirstLink(from); link; link = m_nav->getLink(link->next))
    {
        if (link->ref == to)
        {
            found = link;
            break;
        }
    }
    // Fails when the two are not linked, and keeps portalPoints from indexing a vertex that the
    // polygon does not have.
    if (!found || found->edge >= fromPoly->vertCount)
        return DT_FAILURE | DT_INVALID_PARAM;
    portalPoints(fromTile, fromPoly, found, left, right);
    return DT_SUCCESS;
}

// Works straight from a link, with no search and no check: the link must belong to fromPoly, and
// its edge must be below vertCount.
void dtNavMeshQuery::portalPoints(const dtMeshTile* fromTile, const dtPoly* fromPoly, const dtLink* link, float* left,
                                  float* right)
{
    const float* va = &fromTile->verts[fromPoly->verts[link->edge] * 3];
    // The modulo closes the ring: edge 5 of a six-sided polygon runs from vertex 5 to vertex 0.
    const float* vb = &fromTile->verts[fromPoly->verts[(link->edge + 1) % fromPoly->vertCount] * 3];
    dtVcopy(left, va);
    dtVcopy(right, vb);
    // Links across a tile border may cover part of the edge, given in 1/255 steps. On an edge 10
    // units long, bmin 51 and bmax 204 give t 0.2 and 0.8, so the portal runs from 2 to 8. Side
    // 0xff marks a link inside the tile, which uses the whole edge.
    if (link->side != 0xff && (link->bmin != 0 || link->bmax != 255))
    {
        const float tmin = dtMax(0.0f, link->bmin / 255.0f);
        const float tmax = dtMin(1.0f, link->bmax / 255.0f);
        dtVlerp(left, va, vb, tmin);
        dtVlerp(right, va, vb, tmax);
    }
}

namespace
{
// Appends a corner, or relabels the last one when the point repeats it.
dtStatus appendVertex(const float* pos, unsigned char flags, dtPolyRef ref, float* straightPath,
                      unsigned char* straightPathFlags, dtPolyRef* straightPathRefs, int* straightPathCount,
                      int maxStraightPath)
{
    // A repeated point takes no new slot, so this works with a full buffer too. The flags and
    // reference arrays are optional throughout.
    if (*straightPathCount > 0 && dtVequal(&straightPath[(*straightPathCount - 1) * 3], pos))
    {
        if (straightPathFlags)
            straightPathFlags[*straightPathCount - 1] = flags;
        if (straightPathRefs)
            straightPathRefs[*straightPathCount - 1] = ref;
        return DT_IN_PROGRESS;
    }
    if (*straightPathCount >= maxStraightPath)
        return DT_SUCCESS | DT_BUFFER_TOO_SMALL;
    dtVcopy(&straightPath[(*straightPathCount) * 3], pos);
    if (straightPathFlags)
        straightPathFlags[*straightPathCount] = flags;
    if (straightPathRefs)
        straightPathRefs[*straightPathCount] = ref;
    (*straightPathCount)++;
    // Tested after the write as well, so the corner that fills the last slot already reports the
    // buffer as full and ends the walk.
    if (*straightPathCount >= maxStraightPath)
        return DT_SUCCESS | DT_BUFFER_TOO_SMALL;
    if (flags == DT_STRAIGHTPATH_END)
        return DT_SUCCESS;
    return DT_IN_PROGRESS;
}

// One side of the string-pulling funnel: its point, the polygon after it and that polygon's kind,
// and the corridor index it was set at.
struct FunnelSide
{
    float pos[3];
    dtPolyRef ref;
    unsigned int type;
    int index;
};

// A zero reference comes from the final step, where the end position stands in for a portal, so a
// corner made from it is the end of the path.
unsigned char cornerFlags(dtPolyRef ref, unsigned int kind)
{
    if (!ref)
        return DT_STRAIGHTPATH_END;
    return kind == DT_POLYTYPE_OFFMESH_CONNECTION ? DT_STRAIGHTPATH_OFFMESH_CONNECTION : 0;
}

// The funnel over the portals that portals.get(i, left, right) gives between path[i] and path[i + 1].
template <class Portals>
dtStatus StraightPath(const dtNavMeshQuery& query, const Portals& portals, const float* startPos, const float* endPos,
                      const dtPolyRef* path, int pathSize, float* straightPath, unsigned char* straightPathFlags,
                      dtPolyRef* straightPathRefs, int* straightPathCount, int maxStraightPath)
{
    *straightPathCount = 0;
    if (!path || pathSize <= 0 || !path[0] || maxStraightPath <= 0 || !straightPath)
        return DT_FAILURE | DT_INVALID_PARAM;

    // With room for a single corner this already returns, leaving just the start point.
    dtStatus stat = appendVertex(startPos, DT_STRAIGHTPATH_START, path[0], straightPath, straightPathFlags,
                                 straightPathRefs, straightPathCount, maxStraightPath);
    if (stat != DT_IN_PROGRESS)
        return stat;

    if (pathSize > 1)
    {
        float portalApex[3];
        dtVcopy(portalApex, startPos);
        int apexIndex = 0;
        // The funnel starts with no width: both sides sit on the apex until the first portals open
        // it.
        FunnelSide funnelLeft = {{startPos[0], startPos[1], startPos[2]}, path[0], 0, 0};
        FunnelSide funnelRight = funnelLeft;
        // Applies one portal point to one side. The sign mirrors the area test so that the same
        // steps serve left and right. True means that a corner was added and the scan must restart
        // behind it; false means that the side was tightened or left alone.
        auto narrowFunnel = [&](FunnelSide& self, FunnelSide& other, const float* portal, float sign, int i,
                                dtPolyRef nextRef, unsigned int toType, dtStatus& result) {
            // The point would widen the funnel, so this side keeps its tighter position.
            if (sign * dtTriArea2D(portalApex, self.pos, portal) > 0.0f)
                return false;
            // A side still on the apex has no direction yet and takes any point. Otherwise the
            // point must not have crossed the other side.
            if (dtVequal(portalApex, self.pos) || sign * dtTriArea2D(portalApex, other.pos, portal) > 0.0f)
            {
                dtVcopy(self.pos, portal);
                self.ref = nextRef;
                self.type = toType;
                self.index = i;
                return false;
            }
            // The sides have crossed, so the path bends round the other side's point, which
            // becomes a corner and the new apex.
            dtVcopy(portalApex, other.pos);
            apexIndex = other.index;
            result = appendVertex(portalApex, cornerFlags(other.ref, other.type), other.ref, straightPath,
                                  straightPathFlags, straightPathRefs, straightPathCount, maxStraightPath);
            dtVcopy(self.pos, portalApex);
            dtVcopy(other.pos, portalApex);
            // Both sides shrink onto the new apex; the portals after apexIndex open the funnel
            // again.
            self.index = other.index = apexIndex;
            return true;
        };

        // Runs once more than there are portals: the last round feeds the end position in as a
        // portal without width, which forces out the remaining corners.
        for (int i = 0; i < pathSize; ++i)
        {
            float left[3], right[3];
            unsigned int toType;
            if (i + 1 < pathSize)
            {
                if (dtStatusFailed(portals.get(i, left, right)))
                {
                    // The corridor is broken here: end at the nearest point of the last good polygon.
                    float closestEndPos[3];
                    if (dtStatusFailed(query.closestPointOnPolyBoundary(path[i], endPos, closestEndPos)))
                        return DT_FAILURE | DT_INVALID_PARAM;
                    // Added with flags 0, not as an end corner, because this point is not the
                    // requested goal.
                    if (*straightPathCount < maxStraightPath)
                        appendVertex(closestEndPos, 0, path[i], straightPath, straightPathFlags, straightPathRefs,
                                     straightPathCount, maxStraightPath);
                    return DT_SUCCESS | DT_PARTIAL_RESULT |
                           (*straightPathCount >= maxStraightPath ? DT_BUFFER_TOO_SMALL : 0);
                }
                toType = dtNavMesh::decodePolyIdKind(path[i + 1]);
                if (i == 0)
                {
                    // A first portal under the start point adds no corner.
                    float t;
                    // The test is against 0.001 units, seen from above. Skipping the portal leaves
                    // both sides on the start point for the next one.
                    if (dtDistancePtSegSqr2D(portalApex, left, right, t) < dtSqr(0.001f))
                    {
                        if (toType == DT_POLYTYPE_OFFMESH_CONNECTION && *straightPathCount < maxStraightPath)
                        {
                            // A connection that begins right at the start still needs its flagged
                            // corner, or the caller would not learn that it has to take it.
                            stat = appendVertex(left, DT_STRAIGHTPATH_OFFMESH_CONNECTION, path[1], straightPath,
                                                straightPathFlags, straightPathRefs, straightPathCount, maxStraightPath);
                            if (stat != DT_IN_PROGRESS)
                                return stat;
                        }
                        continue;
                    }
                }
            }
            else
            {
                dtVcopy(left, endPos);
                dtVcopy(right, endPos);
                toType = DT_POLYTYPE_GROUND;
            }

            // Right side (sign 1), then left (sign -1): tighten the side, or when it crosses the
            // other side, that side's point becomes the new apex and the funnel restarts there.
            const dtPolyRef nextRef = (i + 1 < pathSize) ? path[i + 1] : 0;
            if (narrowFunnel(funnelRight, funnelLeft, right, 1.0f, i, nextRef, toType, stat) ||
                narrowFunnel(funnelLeft, funnelRight, left, -1.0f, i, nextRef, toType, stat))
            {
                if (stat != DT_IN_PROGRESS)
                    return stat;
                // The loop's increment makes the scan resume one past the apex: a corner set at
                // portal 2 and discovered at portal 5 restarts at 3. Portals can therefore be
                // asked for more than once.
                i = apexIndex;
                continue;
            }
        }
    }

    // The returned status is not needed, since the count tells whether the buffer is full.
    stat = appendVertex(endPos, DT_STRAIGHTPATH_END, 0, straightPath, straightPathFlags, straightPathRefs,
                        straightPathCount, maxStraightPath);
    return DT_SUCCESS | (*straightPathCount >= maxStraightPath ? DT_BUFFER_TOO_SMALL : 0);
}

// Looks up each requested portal afresh. It borrows the path, which must stay valid during the
// call.
struct PlainPortals
{
    const dtNavMeshQuery& query;
    const dtPolyRef* path;
    dtStatus get(int i, float* left, float* right) const { return query.getPortalPoints(path[i], path[i + 1], left, right); }
};

// Serves portals from a table indexed from the far end of the path, so entries keep their slots
// when polygons are dropped from the front. In a path of 5, last is 3 and portal 1 uses slot 2;
// without the first polygon, last is 2, that portal is number 0 and still uses slot 2.
struct CachedPortals
{
    const dtNavMeshQuery& query;
    const dtPolyRef* path;
    int last; // pathSize - 2: the index of the path's final portal
    dtPortalCache::Entry* entries;
    int capacity;

    dtStatus get(int i, float* left, float* right) const
    {
        const int k = last - i;
        if (k >= capacity)
            return query.getPortalPoints(path[i], path[i + 1], left, right);
        dtPortalCache::Entry& e = entries[k];
        // The slot counts only if it holds this very pair, because the path may have changed at
        // its far end. A zero from marks an empty slot.
        if (e.from && e.from == path[i] && e.to == path[i + 1])
        {
            dtVcopy(left, e.left);
            dtVcopy(right, e.right);
            return DT_SUCCESS;
        }
        const dtStatus status = query.getPortalPoints(path[i], path[i + 1], left, right);
        // Failures and portals of connections are not stored, so they are asked for again each
        // time.
        if (dtStatusSucceed(status) && !isOffMesh(path[i]) && !isOffMesh(path[i + 1]))
        {
            e.from = path[i];
            e.to = path[i + 1];
            dtVcopy(e.left, left);
            dtVcopy(e.right, right);
        }
        return status;
    }
};
} // namespace

dtPortalCache::~dtPortalCache()
{
    dtFree(m_entries);
}

// The stamps can stay as they are, because prepare compares them only while there is a table.
void dtPortalCache::clear()
{
    dtFree(m_entries);
    m_entries = nullptr;
    m_capacity = 0;
}

// Returns a table with at least n slots that suits the mesh as it is now. Another mesh, or any
// counted change to tiles or connections, empties the whole table, since the stored points could
// be out of date. Null means that the table could not grow.
dtPortalCache::Entry* dtPortalCache::prepare(const dtNavMesh* mesh, int n)
{
    if (m_entries && (m_meshSerial != mesh->getSerial() || m_tileStamp != mesh->getTileChangeCount() ||
                      m_linkStamp != mesh->getOffMeshConnectionChangeCount()))
        memset(m_entries, 0, sizeof(Entry) * (size_t)m_capacity);
    m_meshSerial = mesh->getSerial();
    m_tileStamp = mesh->getTileChangeCount();
    m_linkStamp = mesh->getOffMeshConnectionChangeCount();
    if (n > m_capacity)
    {
        // Grows in steps of 32: n = 32 gives 32 and n = 33 gives 64.
        const int grown = (n + 31) / 32 * 32;
        // Kept in a local first, so a failed growth leaves m_entries and m_capacity describing the
        // old table.
        Entry* entries = (Entry*)dtRealloc(m_entries, (int)(sizeof(Entry) * (size_t)grown));
        if (!entries)
            return nullptr;
        // Only the added slots are emptied; stored portals survive the growth.
        memset(entries + m_capacity, 0, sizeof(Entry) * (size_t)(grown - m_capacity));
        m_entries = entries;
        m_capacity = grown;
    }
    return m_entries;
}

dtStatus dtNavMeshQuery::findStraightPath(const float* startPos, const float* endPos, const dtPolyRef* path, int pathSize,
                                          float* straightPath, unsigned char* straightPathFlags,
                                          dtPolyRef* straightPathRefs, int* straightPathCount, int maxStraightPath) const
{
    const PlainPortals portals = {*this, path};
    return StraightPath(*this, portals, startPos, endPos, path, pathSize, straightPath, straightPathFlags,
                        straightPathRefs, straightPathCount, maxStraightPath);
}

dtStatus dtNavMeshQuery::findStraightPath(const float* startPos, const float* endPos, const dtPolyRef* path, int pathSize,
                                          float* straightPath, unsigned char* straightPathFlags,
                                          dtPolyRef* straightPathRefs, int* straightPathCount, int maxStraightPath,
                                          dtPortalCache* cache) const
{
    dtPortalCache::Entry* entries = nullptr;
    // A single polygon has no portals. The upper bound limits the table size, which prepare passes
    // on as an int.
    if (cache && m_nav && pathSize > 1 && pathSize < (1 << 24))
        entries = cache->prepare(m_nav, pathSize - 1);
    // Without a table the result is the same; only the stored look-ups are missing.
    if (!entries)
        return findStraightPath(startPos, endPos, path, pathSize, straightPath, straightPathFlags, straightPathRefs,
                                straightPathCount, maxStraightPath);
    const CachedPortals portals = {*this, path, pathSize - 2, entries, cache->capacity()};
    return StraightPath(*this, portals, startPos, endPos, path, pathSize, straightPath, straightPathFlags,
                        straightPathRefs, straightPathCount, maxStraightPath);
}

// Local queries.

void dtNavMeshQuery::projectPointToPoly2D(const float* pos, const dtPoly* poly, const dtMeshTile* tile, float* out) const
{
    // Sized for the largest polygon a tile may hold; the arrays below are filled per vertex.
    float verts[DT_VERTS_PER_POLYGON * 3];
    float edged[DT_VERTS_PER_POLYGON];
    float edget[DT_VERTS_PER_POLYGON];
    const int nv = poly->vertCount;
    for (int i = 0; i < nv; ++i)
        dtVcopy(&verts[i * 3], &tile->verts[poly->verts[i] * 3]);
    // Inside is judged from above. A point inside comes back with its own height, while one
    // outside gets the height of the edge it lands on, so the result need not lie on the detailed
    // surface.
    if (dtDistancePtPolyEdgesSqr(pos, verts, nv, edged, edget))
    {
        dtVcopy(out, pos);
        return;
    }
    // Picks the nearest edge; edget then says how far along it the point lies. On a tie the lower
    // edge wins.
    int imin = 0;
    for (int i = 1; i < nv; ++i)
        if (edged[i] < edged[imin])
            imin = i;
    dtVlerp(out, &verts[imin * 3], &verts[((imin + 1) % nv) * 3], edget[imin]);
}

// Projects from above, then replaces the height with that of the detail surface. tile, poly and
// ref must all name the same live ground polygon, because the height is looked up by ref.
void dtNavMeshQuery::closestPointOnPolyInTile(const dtMeshTile* tile, const dtPoly* poly, dtPolyRef ref, const float* pos,
                                              float* closest) const
{
    projectPointToPoly2D(pos, poly, tile, closest);
    float h;
    getPolyHeight(ref, closest, &h);
    closest[1] = h;
}

dtStatus dtNavMeshQuery::closestPointOnPoly(dtPolyRef ref, const float* pos, float* closest) const
{
    if (isOffMesh(ref))
        return nearerConnectionEnd(m_nav->getOffMeshConnection(ref), pos, closest) ? DT_SUCCESS : DT_FAILURE;
    const dtMeshTile* tile;
    const dtPoly* poly;
    if (dtStatusFailed(m_nav->getTileAndPolyByRef(ref, &tile, &poly)))
        return DT_FAILURE | DT_INVALID_PARAM;
    closestPointOnPolyInTile(tile, poly, ref, pos, closest);
    return DT_SUCCESS;
}

// Cheaper than closestPointOnPoly because no detail height is sampled, and a position already over
// the polygon is returned unchanged. The path search uses it for its distance estimates.
dtStatus dtNavMeshQuery::closestPointOnPolyBoundary(dtPolyRef ref, const float* pos, float* closest) const
{
    if (isOffMesh(ref))
        return nearerConnectionEnd(m_nav->getOffMeshConnection(ref), pos, closest) ? DT_SUCCESS
                                                                                  : DT_FAILURE | DT_INVALID_PARAM;
    const dtMeshTile* tile;
    const dtPoly* poly;
    if (dtStatusFailed(m_nav->getTileAndPolyByRef(ref, &tile, &poly)))
        return DT_FAILURE | DT_INVALID_PARAM;
    projectPointToPoly2D(pos, poly, tile, closest);
    return DT_SUCCESS;
}

// Height of the detail surface at pos. A null height pointer is allowed and turns the call into a
// check of the reference.
dtStatus dtNavMeshQuery::getPolyHeight(dtPolyRef ref, const float* pos, float* height) const
{
    if (isOffMesh(ref))
    {
        const dtOffMeshConnection* con = m_nav->getOffMeshConnection(ref);
        if (!con)
            return DT_FAILURE | DT_INVALID_PARAM;
        const float* v0 = con->endPoints[0].snappedPos;
        const float* v1 = con->endPoints[1].snappedPos;
        const float d0 = dtVdist(pos, v0);
        const float d1 = dtVdist(pos, v1);
        // Both ends on the position: the start's height rather than 0/0.
        const float sum = d0 + d1;
        // Blends the end heights by distance: 1 unit from the start and 3 from the end give u =
        // 0.25, so heights 2 and 6 yield 3.
        const float u = sum > 0.0f ? d0 / sum : 0.0f;
        if (height)
            *height = v0[1] + (v1[1] - v0[1]) * u;
        return DT_SUCCESS;
    }
    const dtMeshTile* tile;
    const dtPoly* poly;
    if (dtStatusFailed(m_nav->getTileAndPolyByRef(ref, &tile, &poly)))
        return DT_FAILURE | DT_INVALID_PARAM;
    // detailMeshes runs parallel to polys, so the polygon's position in its array is also its
    // detail index.
    const unsigned int ip = (unsigned int)(poly - tile->polys);
    const dtPolyDetail* pd = &tile->detailMeshes[ip];
    for (int j = 0; j < pd->triCount; ++j)
    {
        const unsigned short* t = &tile->detailTris[(pd->triBase + j) * 4];
        float h;
        // Takes the first triangle that contains the point seen from above; the fourth value of
        // each triangle holds edge flags and is not needed here.
        if (dtClosestHeightPointTriangle(pos, detailVertex(tile, poly, pd, t[0]), detailVertex(tile, poly, pd, t[1]),
                                         detailVertex(tile, poly, pd, t[2]), h))
        {
            if (height)
                *height = h;
            return DT_SUCCESS;
        }
    }
    // Outside every triangle: the height of the nearest point of any triangle edge.
    float best = FLT_MAX;
    // A point projected onto the polygon's border can miss all triangles by rounding, and this
    // second pass gives it a height. FLT_MAX would remain only if no edge were measured.
    float bestHeight = FLT_MAX;
    for (int j = 0; j < pd->triCount; ++j)
    {
        const unsigned short* t = &tile->detailTris[(pd->triBase + j) * 4];
        const float* v[3] = {detailVertex(tile, poly, pd, t[0]), detailVertex(tile, poly, pd, t[1]),
                             detailVertex(tile, poly, pd, t[2])};
        // m trails k by one, so the edges come as 2-0, 0-1 and 1-2.
        for (int k = 0, m = 2; k < 3; m = k++)
        {
            float tseg;
            const float d = dtDistancePtSegSqr2D(pos, v[m], v[k], tseg);
            if (d < best)
            {
                best = d;
                bestHeight = v[m][1] + (v[k][1] - v[m][1]) * tseg;
            }
        }
    }
    if (height)
        *height = bestHeight;
    return DT_SUCCESS;
}

// The status is success whatever the collector met, so the caller has to look at the reference to
// learn whether a polygon was found.
dtStatus dtNavMeshQuery::findNearestPoly(const float* center, const float* extents, const dtQueryFilter* filter,
                                         dtPolyRef* nearestRef, float* nearestPt) const
{
    queryCallbacks::NearestQuery query(this, filter, center);
    m_nav->queryPolygons(center, extents, &query);
    if (nearestRef)
        *nearestRef = query.nearestRef();
    if (nearestPt)
        dtVcopy(nearestPt, query.nearestPoint());
    return DT_SUCCESS;
}

dtStatus dtNavMeshQuery::queryPolygons(const float* center, const float* extents, const dtQueryFilter* filter,
                                       dtPolyRef* polys, int* polyCount, int maxPolys) const
{
    PolygonQuery query(filter, polys, maxPolys);
    m_nav->queryPolygons(center, extents, &query);
    if (polyCount)
        *polyCount = query.count();
    return DT_SUCCESS;
}

dtStatus dtNavMeshQuery::moveAlongSurface(dtPolyRef startRef, const float* startPos, const float* endPos,
                                          const dtQueryFilter* filter, float* resultPos, dtPolyRef* visited,
                                          int* visitedCount, int maxVisitedSize) const
{
    *visitedCount = 0;
    // Both early failures leave resultPos unwritten and the visited count at 0.
    if (!startRef || !m_nav->isValidPolyRef(startRef))
        return DT_FAILURE | DT_INVALID_PARAM;
    if (!filter->passFilter(m_nav->getPolyFlags(startRef)))
        return DT_FAILURE;

    dtStatus status = DT_SUCCESS;
    // Spreads from the start polygon in breadth-first order. The first polygon that contains the
    // end position settles the result; otherwise it is the point on the walls met that lies
    // nearest to the end.
    m_tinyNodePool->clear();
    dtNode* startNode = m_tinyNodePool->getNode(startRef);
    // Nodes are closed when they are queued, not when they are taken out, so none is queued twice.
    // The assignment also clears the parent index, making this the root of the chain.
    startNode->pidxFlags = DT_NODE_CLOSED;
    startNode->cost = 0;
    startNode->total = 0;
    startNode->id = startRef;
    dtNode* stack[kMaxLocalQueue];
    int nstack = 0;
    stack[nstack++] = startNode;

    float bestPos[3];
    float bestDist = FLT_MAX;
    dtNode* bestNode = nullptr;
    // The result if no polygon yields an edge or contains the end: no movement.
    dtVcopy(bestPos, startPos);

    float searchPos[3];
    // The search stays within a circle whose diameter is the move itself. From (0, 0, 0) to (4, 0,
    // 0) the centre is (2, 0, 0) and the radius 2.001; the extra 0.001 keeps edges that just touch
    // it.
    dtVlerp(searchPos, startPos, endPos, 0.5f);
    const float searchRadSqr = dtSqr(dtVdist(startPos, endPos) / 2.0f + 0.001f);

    float verts[DT_VERTS_PER_POLYGON * 3];
    dtPolyRef neis[DT_VERTS_PER_POLYGON * kNeighboursPerEdge];
    while (nstack)
    {
        dtNode* curNode = stack[0];
        // Takes from the front and shifts the rest, which keeps the order breadth first and costs
        // at most 47 moves.
        for (int i = 0; i < nstack - 1; ++i)
            stack[i] = stack[i + 1];
        nstack--;

        const int nverts = m_nav->getPolyGeometry(curNode->id, verts, neis, kNeighboursPerEdge);
        if (!nverts)
            continue;
        // Tested from above, and the end position is taken with its own height; a caller that
        // needs the surface height must ask getPolyHeight.
        if (dtPointInPolygon(endPos, verts, nverts))
        {
            bestNode = curNode;
            dtVcopy(bestPos, endPos);
            break;
        }
        // j trails i, so edge j runs from vertex j to vertex i, and its neighbours are stored
        // under j.
        for (int i = 0, j = nverts - 1; i < nverts; j = i++)
        {
            const float* vj = &verts[j * 3];
            const float* vi = &verts[i * 3];
            float tseg;
            const float edgeDistSqr = dtDistancePtSegSqr2D(searchPos, vj, vi, tseg);
            bool accepted = false;
            for (int k = 0; k < kNeighboursPerEdge; ++k)
            {
                const dtPolyRef nei = neis[j * kNeighboursPerEdge + k];
                if (!nei)
                    break;
                dtNode* neighbourNode = m_tinyNodePool->getNode(nei);
                if (!neighbourNode || (neighbourNode->flags() & DT_NODE_CLOSED))
                    continue;
                if (!filter->passFilter(m_nav->getPolyFlags(nei)))
                    continue;
                if (edgeDistSqr > searchRadSqr)
                    continue;
                accepted = true;
                neighbourNode->setPidx(m_tinyNodePool->getNodeIdx(curNode));
                neighbourNode->pidxFlags |= DT_NODE_CLOSED;
                // With a full queue the polygon stays closed and unexplored, yet its edge still
                // counts as passable.
                if (nstack < kMaxLocalQueue)
                    stack[nstack++] = neighbourNode;
            }
            if (!accepted)
            {
                // A wall, or a way only to polygons already visited or outside the circle.
                const float distSqr = dtDistancePtSegSqr2D(endPos, vj, vi, tseg);
                // Keeps the wall point nearest to the requested end and the polygon it belongs to,
                // from which the visited chain is built.
                if (distSqr < bestDist)
                {
                    dtVlerp(bestPos, vj, vi, tseg);
                    bestDist = distSqr;
                    bestNode = curNode;
                }
            }
        }
    }

    int n = 0;
    if (bestNode)
    {
        dtNode* head = nullptr;
        // The parents lead from the final polygon back to the start; after the reversal the list
        // below runs from start to finish.
        reverseChain(m_tinyNodePool, bestNode, &head);
        for (dtNode* node = head; node; node = m_tinyNodePool->getNodeAtIdx(node->pidx()))
        {
            if (n >= maxVisitedSize)
            {
                status |= DT_BUFFER_TOO_SMALL;
                break;
            }
            visited[n++] = node->id;
            // An exactly filled array raises the flag too; the test before the write covers a size
            // of zero.
            if (n >= maxVisitedSize)
            {
                status |= DT_BUFFER_TOO_SMALL;
                break;
            }
        }
    }
    dtVcopy(resultPos, bestPos);
    *visitedCount = n;
    return status;
}

// Walks to the end of the ray even if path fills up; the null last argument switches off the early
// stop.
dtStatus dtNavMeshQuery::raycast(dtPolyRef startRef, const float* startPos, const float* endPos,
                                 const dtQueryFilter* filter, dtRaycastResult* result, dtPolyRef* path, int* pathCount,
                                 int maxPath) const
{
    return raycastWalk(startRef, startPos, endPos, filter, result, path, pathCount, maxPath, nullptr);
}

// Like raycast, but ends the walk once path is full. stoppedFull then says that the ray was cut
// short by the buffer: t tells how far it got, while lastPoly and hitPoly stay 0.
dtStatus dtNavMeshQuery::raycastPrefix(dtPolyRef startRef, const float* startPos, const float* endPos,
                                       const dtQueryFilter* filter, dtRaycastResult* result, dtPolyRef* path,
                                       int* pathCount, int maxPath, bool* stoppedFull) const
{
    *stoppedFull = false;
    return raycastWalk(startRef, startPos, endPos, filter, result, path, pathCount, maxPath, stoppedFull);
}

dtStatus dtNavMeshQuery::raycastWalk(dtPolyRef startRef, const float* startPos, const float* endPos,
                                     const dtQueryFilter* filter, dtRaycastResult* result, dtPolyRef* path,
                                     int* pathCount, int maxPath, bool* stoppedFull) const
{
    // Everything not set later reads as zero, such as the hit normal of a ray that meets no wall.
    memset(result, 0, sizeof(*result));
    if (pathCount)
        *pathCount = 0;
    // Each polygon is looked up once, the first one here, where its look-up is also the check of
    // the reference (a link's reference passes with no polygon): when the ray moves on, the one
    // found for the next polygon's flags is the one walked next (a ground polygon, or none).
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    // The start polygon is not put to the filter; only the polygons entered later are.
    if (!startRef || dtStatusFailed(m_nav->getTileAndPolyByRef(startRef, &tile, &poly)))
        return DT_FAILURE | DT_INVALID_PARAM;

    dtStatus status = DT_SUCCESS;
    float costSum = 0;
    dtPolyRef curRef = startRef;
    dtPolyRef prevRef = startRef;
    int n = 0;
    // The ray's ends and how far it got in registers: the result's fields written as the walk goes
    // might be the ends.
    const float from[3] = {startPos[0], startPos[1], startPos[2]};
    const float to[3] = {endPos[0], endPos[1], endPos[2]};
    float rayT = 0;
    for (;;)
    {
        const int nv = poly ? (int)poly->vertCount : 0;
        // The polygon's vertices, read in place in its tile.
        const float* tileVerts = tile ? tile->verts : nullptr;
        const unsigned short* index = poly ? poly->verts : nullptr;
        auto vertex = [tileVerts, index](int i) { return &tileVerts[index[i] * 3]; };
        // A reference without a polygon, as when the start is a connection, cannot be walked, so
        // the ray ends with t still at 0.
        if (!nv)
        {
            result->lastPoly = prevRef;
            result->hitPoly = curRef;
            break;
        }
        // The corners from the polygon's walk record: one block, no index to follow.
        const dtPolyWalk& walk = tile->walks[poly - tile->polys];
        const float* xz = walk.xz;
        // The record stores two floats per corner, x and z, unlike the three of the tile's
        // vertices.
        auto corner = [xz](int i) { return &xz[i * 2]; };
        float tmin, tmax;
        int segMin, segMax;
        // Clips the ray against the convex polygon. tmax is where the ray leaves and segMax the
        // edge it leaves through, or -1 when it ends inside.
        if (!dtIntersectSegmentPolyVertices2D<1>(from, to, corner, nv, tmin, tmax, segMin, segMax))
        {
            // The ray does not reach this polygon: keep the old t.
            result->lastPoly = prevRef;
            result->hitPoly = curRef;
            break;
        }
        if (tmax > rayT)
        {
            // Sums fractions of the ray weighted by area cost: going from t = 0.2 to 0.5 through
            // an area of cost 2 adds 0.6. The length is multiplied in at the end.
            costSum += (tmax - rayT) * filter->getAreaCost(poly->area);
            rayT = tmax;
        }
        // The flag is raised for a polygon that did not fit, so a path that exactly fills the
        // array passes without it. A null path raises it as well.
        if (path && n < maxPath)
            path[n++] = curRef;
        else
            status |= DT_BUFFER_TOO_SMALL;

        if (segMax == -1)
        {
            // The end was reached. t = 1 with hitPoly equal to lastPoly is how a caller recognises
            // an unblocked ray.
            rayT = 1.0f;
            result->lastPoly = curRef;
            result->hitPoly = curRef;
            break;
        }
        if (stoppedFull && path && n >= maxPath)
        {
            *stoppedFull = true;
            break;
        }

        // An inner edge's neighbour is in the record (in this tile: the walked polygon's reference
        // with the polygon bits replaced, which is what the link holds); portal edges ask the links.
        const unsigned int inner = walk.inner[segMax];
        // The record stores the neighbour's index plus one, so that 0 can mean none: 8 stands for
        // polygon 7, placed in the low DT_POLY_BITS of the current reference.
        dtPolyRef nextRef = inner ? (curRef & ~(dtPolyRef)((1u << DT_POLY_BITS) - 1)) | (dtPolyRef)(inner - 1) : 0;
        for (const dtLink* link = nextRef ? nullptr : m_nav->getLink(tile->polyLinks[poly - tile->polys]);
             link; link = m_nav->getLink(link->next))
        {
            if ((int)link->edge != segMax || isOffMesh(link->ref))
                continue;
            // The neighbour covers the whole edge, so where the ray crosses it does not matter.
            if (link->side == 0xff || (link->bmin == 0 && link->bmax == 255))
            {
                nextRef = link->ref;
                break;
            }
            // A partly covered edge is measured along one axis: z for sides 0 and 4, x for the
            // other even sides. Odd sides are passed over.
            if (link->side & 1)
                continue;
            const float* v0 = vertex(link->edge);
            const float* v1 = vertex((link->edge + 1) % nv);
            const int axis = (link->side == 0 || link->side == 4) ? 2 : 0;
            const float s = 1.0f / 255.0f;
            // Turns the covered stretch into coordinates: an edge from z = 10 to 20 with bmin 51
            // and bmax 102 is open from 12 to 14, so a ray crossing at 13 takes this link and one
            // at 15 tries the next.
            float lmin = v0[axis] + (v1[axis] - v0[axis]) * (link->bmin * s);
            float lmax = v0[axis] + (v1[axis] - v0[axis]) * (link->bmax * s);
            // The edge may run towards falling coordinates, and the range test needs the smaller
            // bound first.
            if (lmin > lmax)
                dtSwap(lmin, lmax);
            const float x = from[axis] + (to[axis] - from[axis]) * tmax;
            if (x >= lmin && x <= lmax)
            {
                nextRef = link->ref;
                break;
            }
        }

        const dtMeshTile* nextTile = nullptr;
        const dtPoly* nextPoly = nullptr;
        if (nextRef && (nextRef >> DT_POLY_BITS) == (curRef >> DT_POLY_BITS))
        {
            // A ground polygon of the tile just walked (same salt, tile and kind bits): what the
            // full look-up would find, without its checks of the tile.
            const unsigned int ip = dtNavMesh::decodePolyIdPoly(nextRef);
            if (ip < (unsigned int)tile->header->polyCount)
            {
                nextTile = tile;
                nextPoly = &tile->polys[ip];
            }
        }
        else if (nextRef && dtStatusFailed(m_nav->getTileAndPolyByRef(nextRef, &nextTile, &nextPoly)))
            nextPoly = nullptr;
        if (nextPoly && filter->passFilter(nextPoly->flags))
        {
            // prevRef remembers the polygon being left, which becomes lastPoly if the ray turns
            // out to miss the next one.
            prevRef = curRef;
            curRef = nextRef;
            tile = nextTile;
            poly = nextPoly;
            continue;
        }
        // The ray is blocked here. The normal is the edge turned by a right angle, stored as x and
        // z: an edge from (0, 0) to (4, 0) gives (0, -1). An edge without length leaves it at
        // zero.
        const float* va = vertex(segMax);
        const float* vb = vertex((segMax + 1) % nv);
        const float dx = vb[0] - va[0];
        const float dz = vb[2] - va[2];
        const float len = dtSqrt(dx * dx + dz * dz);
        if (len > 0.0f)
        {
            result->hitNormal[0] = dz / len;
            result->hitNormal[1] = -dx / len;
        }
        // Zero for a plain wall; otherwise the polygon that could not be entered, for example
        // because the filter refused it.
        result->hitPoly = nextRef;
        result->lastPoly = curRef;
        break;
    }
    result->t = rayT;
    // costSum is in fractions of the ray, so it is scaled by the ray's full length: 0.6 on a ray
    // of 10 units costs 6.
    result->pathCost = dtVdist(startPos, endPos) * costSum;
    if (pathCount)
        *pathCount = n;
    return status;
}

dtStatus dtNavMeshQuery::findLocalNeighbourhood(dtPolyRef startRef, const float* centerPos, float radius,
                                                const dtQueryFilter* filter, dtPolyRef* resultRef,
                                                dtPolyRef* resultParent, int* resultCount, int maxResult) const
{
    *resultCount = 0;
    if (!startRef || !m_nav->isValidPolyRef(startRef))
        return DT_FAILURE | DT_INVALID_PARAM;

    // Spreads breadth first over portals that touch the circle and keeps polygons that do not
    // overlap those already kept, so the result can be treated as a flat patch of ground.
    m_tinyNodePool->clear();
    dtNode* startNode = m_tinyNodePool->getNode(startRef);
    startNode->pidxFlags = DT_NODE_CLOSED;
    startNode->id = startRef;
    dtNode* stack[kMaxLocalQueue];
    int nstack = 0;
    stack[nstack++] = startNode;
    const float radiusSqr = dtSqr(radius);

    dtStatus status = DT_SUCCESS;
    int n = 0;
    // The start polygon is the first result by rule, so there must be room for at least one.
    if (maxResult < 1)
        return DT_SUCCESS | DT_BUFFER_TOO_SMALL;
    resultRef[n] = startNode->id;
    if (resultParent)
        resultParent[n] = 0;
    ++n;

    float pa[DT_VERTS_PER_POLYGON * 3];
    float pb[DT_VERTS_PER_POLYGON * 3];
    while (nstack)
    {
        dtNode* curNode = stack[0];
        for (int i = 0; i < nstack - 1; ++i)
            stack[i] = stack[i + 1];
        nstack--;
        const dtPolyRef curRef = curNode->id;

        for (const dtLink* link = m_nav->getFirstLink(curRef); link; link = m_nav->getLink(link->next))
        {
            const dtPolyRef neighbourRef = link->ref;
            if (!neighbourRef || isOffMesh(neighbourRef))
                continue;
            dtNode* neighbourNode = m_tinyNodePool->getNode(neighbourRef);
            if (!neighbourNode || (neighbourNode->flags() & DT_NODE_CLOSED))
                continue;
            if (!filter->passFilter(m_nav->getPolyFlags(neighbourRef)))
                continue;
            float va[3], vb[3];
            if (dtStatusFailed(getPortalPoints(curRef, neighbourRef, va, vb)))
                continue;
            float tseg;
            // The portal itself must come within the radius, so a polygon is entered only where it
            // can be reached inside the circle.
            if (dtDistancePtSegSqr2D(centerPos, va, vb, tseg) > radiusSqr)
                continue;
            // Closed before the overlap test, so a polygon that is refused there is not tried
            // again from another neighbour.
            neighbourNode->pidxFlags |= DT_NODE_CLOSED;
            neighbourNode->setPidx(m_tinyNodePool->getNodeIdx(curNode));

            const int npa = m_nav->getPolyGeometry(neighbourRef, pa, nullptr, 0);
            bool overlap = false;
            // Compares outlines from above and ignores height, so a floor above or below a kept
            // polygon counts as overlapping.
            for (int j = 0; j < n && !overlap; ++j)
            {
                const dtPolyRef pastRef = resultRef[j];
                bool connected = false;
                // Polygons linked to the current one are taken not to overlap the candidate and
                // skip the costlier outline test.
                for (const dtLink* k = m_nav->getFirstLink(curRef); k; k = m_nav->getLink(k->next))
                {
                    if (k->ref == pastRef)
                    {
                        connected = true;
                        break;
                    }
                }
                if (connected)
                    continue;
                const int npb = m_nav->getPolyGeometry(pastRef, pb, nullptr, 0);
                if (dtOverlapPolyPoly2D(pa, npa, pb, npb))
                    overlap = true;
            }
            if (overlap)
                continue;

            // When the result is full the search still goes on; the flag says that further
            // polygons qualified.
            if (n < maxResult)
            {
                resultRef[n] = neighbourRef;
                if (resultParent)
                    resultParent[n] = curRef;
                ++n;
            }
            else
                status |= DT_BUFFER_TOO_SMALL;
            if (nstack < kMaxLocalQueue)
                stack[nstack++] = neighbourNode;
        }
    }
    *resultCount = n;
    return status;
}

dtStatus dtNavMeshQuery::getPolyWallSegments(dtPolyRef ref, const dtQueryFilter* filter, float* segmentVerts,
                                             dtPolyRef* segmentRefs, int* segmentCount, int maxSegments) const
{
    *segmentCount = 0;
    const dtMeshTile* tile;
    const dtPoly* poly;
    if (isOffMesh(ref) || dtStatusFailed(m_nav->getTileAndPolyByRef(ref, &tile, &poly)))
        return DT_FAILURE | DT_INVALID_PARAM;

    // Up to 16 links per edge plus the two end markers added below.
    static const int kMaxIntervals = 16 + 2;
    SegInterval ints[kMaxIntervals];
    int n = 0;
    dtStatus status = DT_SUCCESS;
    // Without segmentRefs the caller gets walls alone; with it, passages are listed too, each with
    // the neighbour's reference.
    const bool storePortals = segmentRefs != nullptr;
    const dtPolyRef base = m_nav->getPolyRefBase(tile);
    const int nv = poly->vertCount;
    // Writes one segment as two points, six floats in all, cut from the edge between tmin and
    // tmax. Once the output is full, further segments are dropped and the status says so.
    auto emit = [&](const float* vj, const float* vi, float tmin, float tmax, dtPolyRef segRef) {
        if (n >= maxSegments)
        {
            status |= DT_BUFFER_TOO_SMALL;
            return;
        }
        float* seg = &segmentVerts[n * 6];
        dtVlerp(seg + 0, vj, vi, tmin);
        dtVlerp(seg + 3, vj, vi, tmax);
        if (segmentRefs)
            segmentRefs[n] = segRef;
        n++;
    };

    for (int i = 0, j = nv - 1; i < nv; j = i++)
    {
        const float* vj = &tile->verts[poly->verts[j] * 3];
        const float* vi = &tile->verts[poly->verts[i] * 3];
        const unsigned short nei = poly->neis[j];
        // An edge on the tile border can have several neighbours, each covering a stretch, and
        // these are known only through the links.
        if (nei & DT_EXT_LINK)
        {
            int nints = 0;
            for (const dtLink* link = m_nav->getFirstLink(ref); link; link = m_nav->getLink(link->next))
            {
                if (link->edge != j || isOffMesh(link->ref) || nints >= 16)
                    continue;
                if (filter->passFilter(m_nav->getPolyFlags(link->ref)))
                    insertInterval(ints, nints, kMaxIntervals, link->bmin, link->bmax, link->ref);
            }
            // The markers close off both ends so that gaps there are found as well. With one
            // neighbour at 51..204, the walls come out as 0..51 and 204..255, which on an edge of
            // 10 units are 0 to 2 and 8 to 10.
            insertInterval(ints, nints, kMaxIntervals, -1, 0, 0);
            insertInterval(ints, nints, kMaxIntervals, 255, 256, 0);
            for (int k = 1; k < nints; ++k)
            {
                // Each round gives out the interval before k, then the gap up to k. The last
                // marker is never the earlier one, and the first has no reference.
                if (storePortals && ints[k - 1].ref)
                    emit(vj, vi, ints[k - 1].tmin / 255.0f, ints[k - 1].tmax / 255.0f, ints[k - 1].ref);
                const int imin = ints[k - 1].tmax;
                const int imax = ints[k].tmin;
                if (imin != imax)
                    emit(vj, vi, imin / 255.0f, imax / 255.0f, 0);
            }
            continue;
        }
        dtPolyRef neiRef = 0;
        if (nei)
        {
            // nei holds the neighbour's index in this tile plus one, with 0 for none.
            neiRef = base | (dtPolyRef)(nei - 1);
            // When only walls are wanted, an edge leading to a polygon that passes the filter is
            // not one.
            if (!storePortals && filter->passFilter(tile->polys[nei - 1].flags))
                continue;
            if (!storePortals)
                neiRef = 0;
        }
        emit(vj, vi, 0.0f, 1.0f, neiRef);
    }
    *segmentCount = n;
    return status;
}

dtStatus dtNavMeshQuery::findDistanceToWall(dtPolyRef startRef, const float* centerPos, const dtQueryFilter* filter,
                                            float* hitDist, float* hitPos, float* hitNormal, unsigned int* hitFlags) const
{
    *hitDist = FLT_MAX;
    // The outputs get their defaults before the checks, so after a failure they read as no wall,
    // the centre itself and a zero normal.
    dtVcopy(hitPos, centerPos);
    dtVset(hitNormal, 0, 0, 0);
    if (hitFlags)
        *hitFlags = 0;
    if (!startRef || !m_nav->isValidPolyRef(startRef))
        return DT_FAILURE | DT_INVALID_PARAM;
    if (!m_nodePool)
        return DT_FAILURE | DT_INVALID_PARAM;

    m_nodePool->clear();
    m_openList->clear();
    dtNode* startNode = m_nodePool->getNode(startRef);
    dtVcopy(startNode->pos, centerPos);
    startNode->setPidx(0);
    startNode->cost = 0;
    startNode->total = 0;
    startNode->id = startRef;
    startNode->pidxFlags = DT_NODE_OPEN;
    m_openList->push(startNode);

    // Squared distance to the nearest wall so far. It starts unlimited and shrinks with every
    // nearer wall, which prunes the rest of the search.
    float radiusSqr = FLT_MAX;
    bool found = false;
    dtStatus status = DT_SUCCESS;
    float verts[DT_VERTS_PER_POLYGON * 3];
    dtPolyRef neis[DT_VERTS_PER_POLYGON * kNeighboursPerEdge];
    // Expands polygons in order of distance travelled. Edges further away than the nearest wall
    // are not crossed, so the search ends by itself once nothing closer can lie behind them.
    while (!m_openList->empty())
    {
        dtNode* bestNode = m_openList->pop();
        bestNode->pidxFlags &= ~DT_NODE_OPEN;
        bestNode->pidxFlags |= DT_NODE_CLOSED;
        const dtPolyRef bestRef = bestNode->id;
        const dtNode* parentNode = m_nodePool->getNodeAtIdx(bestNode->pidx());
        const dtPolyRef parentRef = parentNode ? parentNode->id : 0;

        const int nv = m_nav->getPolyGeometry(bestRef, verts, neis, kNeighboursPerEdge);
        if (!nv)
            continue;
        const unsigned int bestFlags = m_nav->getPolyFlags(bestRef);

        for (int i = 0, j = nv - 1; i < nv; j = i++)
        {
            // An edge is a wall unless at least one neighbour passes the filter, so an edge to a
            // forbidden polygon counts as a wall.
            bool wall = true;
            for (int k = 0; k < kNeighboursPerEdge; ++k)
            {
                const dtPolyRef nei = neis[j * kNeighboursPerEdge + k];
                if (!nei)
                    break;
                if (filter->passFilter(m_nav->getPolyFlags(nei)))
                {
                    wall = false;
                    break;
                }
            }
            if (!wall)
                continue;
            const float* vj = &verts[j * 3];
            const float* vi = &verts[i * 3];
            float tseg;
            const float distSqr = dtDistancePtSegSqr2D(centerPos, vj, vi, tseg);
            if (distSqr > radiusSqr)
                continue;
            radiusSqr = distSqr;
            found = true;
            dtVlerp(hitPos, vj, vi, tseg);
            if (hitFlags)
                *hitFlags = bestFlags;
        }

        // Runs after the wall pass so that this polygon's own walls have already reduced the
        // radius.
        for (int i = 0, j = nv - 1; i < nv; j = i++)
        {
            const float* vj = &verts[j * 3];
            const float* vi = &verts[i * 3];
            for (int k = 0; k < kNeighboursPerEdge; ++k)
            {
                const dtPolyRef nei = neis[j * kNeighboursPerEdge + k];
                if (!nei)
                    break;
                if (nei == parentRef)
                    continue;
                float tseg;
                if (dtDistancePtSegSqr2D(centerPos, vj, vi, tseg) > radiusSqr)
                    continue;
                if (!filter->passFilter(m_nav->getPolyFlags(nei)))
                    continue;
                dtNode* neighbourNode = m_nodePool->getNode(nei);
                if (!neighbourNode)
                {
                    status |= DT_OUT_OF_NODES;
                    continue;
                }
                if (neighbourNode->flags() & DT_NODE_CLOSED)
                    continue;
                // A node seen for the first time is placed at the middle of the edge; a shorter
                // way found later changes its total and parent but not its position.
                if (neighbourNode->flags() == 0)
                    dtVlerp(neighbourNode->pos, vj, vi, 0.5f);
                // Distance alone, without area costs, because the question is how far the wall is
                // and not how dear the way would be.
                const float total = bestNode->total + dtVdist(bestNode->pos, neighbourNode->pos);
                if ((neighbourNode->flags() & DT_NODE_OPEN) && total >= neighbourNode->total)
                    continue;
                neighbourNode->id = nei;
                neighbourNode->pidxFlags &= ~DT_NODE_CLOSED;
                neighbourNode->setPidx(m_nodePool->getNodeIdx(bestNode));
                neighbourNode->total = total;
                // A node already queued is moved to its new place rather than pushed a second
                // time.
                if (neighbourNode->flags() & DT_NODE_OPEN)
                    m_openList->modify(neighbourNode);
                else
                {
                    neighbourNode->pidxFlags |= DT_NODE_OPEN;
                    m_openList->push(neighbourNode);
                }
            }
        }
    }

    // If no wall was met, the distance stays FLT_MAX and the position stays at the centre.
    if (found)
    {
        *hitDist = dtSqrt(radiusSqr);
        float n[3];
        // The normal points from the wall to the centre, flattened and scaled to length 1: centre
        // x = 3 and wall x = 0 at the same z give (1, 0, 0) and distance 3. A centre right on the
        // wall leaves it at zero.
        dtVsub(n, centerPos, hitPos);
        n[1] = 0;
        const float len = dtSqrt(n[0] * n[0] + n[2] * n[2]);
        if (len > 0.0f)
            dtVscale(hitNormal, n, 1.0f / len);
    }
    return status;
}
