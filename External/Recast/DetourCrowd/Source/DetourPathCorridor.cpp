/*
 * Maintains the list of polygons an agent walks through, from its position towards its target.
 * init() sets the mesh and the array, setCorridor() or reset() fills it, and findCorners() turns
 * it into points to steer by. When either end moves, the polygons passed on the way are merged
 * into that end of the list, and the optimize methods splice in better starts. m_stamp ties the
 * path to the mesh's count of off-mesh connection changes.
 */
#include "External/Recast/DetourCrowd/Source/DetourPathCorridor.h"

#include "External/Recast/Detour/Source/DetourAlloc.h"
#include "External/Recast/Detour/Source/DetourCommon.h"

#include <string.h>

namespace
{
// The pair path[i] = visited[j]: the largest i (or the smallest with lowestPath), and for it the
// smallest j. False when the lists share nothing.
// One of 256 bits for a polygon reference.
unsigned int RefBit(dtPolyRef ref)
{
    return (unsigned int)((ref * 0x9E3779B97F4A7C15ull) >> 56);
}

bool FindMatch(const dtPolyRef* path, int npath, const dtPolyRef* visited, int nvisited, bool lowestPath, int* pi,
               int* pj)
{
    // A path polygon whose bit no visited polygon sets is none of them: the long corridors a
    // shortcut or a move compares with a few visited polygons skip most of their scan. Nor is one
    // outside the visited references' span, the cheaper test: the visited polygons lie in a few
    // neighbouring tiles, and the rest of a corridor mostly in others.
    unsigned long long seen[4] = {0, 0, 0, 0};
    dtPolyRef lo = ~(dtPolyRef)0, hi = 0;
    for (int j = 0; j < nvisited; ++j)
    {
        const unsigned int b = RefBit(visited[j]);
        seen[b >> 6] |= 1ull << (b & 63);
        lo = dtMin(lo, visited[j]);
        hi = dtMax(hi, visited[j]);
    }
    const dtPolyRef span = hi - lo;
    for (int n = 0; n < npath; ++n)
    {
        // Scanning from the wanted end makes the first match the answer.
        const int i = lowestPath ? n : npath - 1 - n;
        // The subtraction is unsigned, so one comparison tests both ends: with lo = 100 and span =
        // 30, 110 gives 10 and passes, while 90 wraps to a huge value and is skipped.
        if (path[i] - lo > span)
            continue;
        const unsigned int b = RefBit(path[i]);
        if (!(seen[b >> 6] & (1ull << (b & 63))))
            continue;
        // Different references can share a bit, so a set bit still needs the exact comparison.
        for (int j = 0; j < nvisited; ++j)
            if (path[i] == visited[j])
            {
                *pi = i;
                *pj = j;
                return true;
            }
    }
    return false;
}

// A shortcut puts visited[0 .. req - 1] in place of path[0 .. orig - 1]; false when it changes nothing.
bool ShortcutSplice(const dtPolyRef* path, int npath, int maxPath, const dtPolyRef* visited, int nvisited, int* req,
                    int* orig)
{
    // The shared polygon stays in the path and is not copied from visited. Path A B C D with
    // visited A X D matches at path index 3 and visited index 2, so A X replaces A B C and the
    // result is A X D.
    int furthestPath = -1, furthestVisited = -1;
    if (!FindMatch(path, npath, visited, nvisited, false, &furthestPath, &furthestVisited))
        return false;
    *req = dtMin(furthestVisited, maxPath);
    *orig = furthestPath;
    return *req > 0;
}

// True when dtMergeCorridorStartShortcut of these visited polygons would leave the path as it is.
bool ShortcutKeepsPath(const dtPolyRef* path, int npath, int maxPath, const dtPolyRef* visited, int nvisited)
{
    int req = 0, orig = 0;
    return !ShortcutSplice(path, npath, maxPath, visited, nvisited, &req, &orig) ||
           (req == orig && memcmp(path, visited, sizeof(dtPolyRef) * req) == 0);
}
} // namespace

// visited runs from the old first polygon to the new one, so it goes in front reversed. With path
// A B C, visited A B leaves B C, and visited A X gives X A B C; if maxPath is 3, the far end is
// cut to leave X A B. Without a shared polygon the path stays as it is.
int dtMergeCorridorStartMoved(dtPolyRef* path, int npath, int maxPath, const dtPolyRef* visited, int nvisited)
{
    int furthestPath = -1, furthestVisited = -1;
    if (!FindMatch(path, npath, visited, nvisited, false, &furthestPath, &furthestVisited))
        return npath;
    // visited[k - 1] down to visited[j] in front, then path[i + 1] onward.
    const int req = dtMin(nvisited - furthestVisited, maxPath);
    const int orig = dtMin(furthestPath + 1, npath);
    int size = dtMax(0, npath - orig);
    if (req + size > maxPath)
        size = maxPath - req;
    // The tail moves first, because a longer new front would overwrite it.
    if (size > 0)
        memmove(path + req, path + orig, size * sizeof(dtPolyRef));
    for (int i = 0; i < req; ++i)
        path[i] = visited[nvisited - 1 - i];
    return req + dtMax(size, 0);
}

// Joins at the earliest path polygon that was visited, so a target moving back shortens the path.
// With path A B C, visited C D gives A B C D and visited C B gives A B. Polygons that would exceed
// maxPath are dropped.
int dtMergeCorridorEndMoved(dtPolyRef* path, int npath, int maxPath, const dtPolyRef* visited, int nvisited)
{
    int furthestPath = -1, furthestVisited = -1;
    if (!FindMatch(path, npath, visited, nvisited, true, &furthestPath, &furthestVisited))
        return npath;
    const int ppos = furthestPath + 1;
    const int vpos = furthestVisited + 1;
    const int count = dtMax(0, dtMin(nvisited - vpos, maxPath - ppos));
    if (count)
        memcpy(path + ppos, visited + vpos, sizeof(dtPolyRef) * count);
    return ppos + count;
}

// Unlike dtMergeCorridorStartMoved, this copies visited in its own order, since a ray or search
// result already runs forward from the agent.
int dtMergeCorridorStartShortcut(dtPolyRef* path, int npath, int maxPath, const dtPolyRef* visited, int nvisited)
{
    int req = 0, orig = 0;
    if (!ShortcutSplice(path, npath, maxPath, visited, nvisited, &req, &orig))
        return npath;
    int size = npath - orig;
    if (req + size > maxPath)
        size = maxPath - req;
    if (size > 0)
        memmove(path + req, path + orig, size * sizeof(dtPolyRef));
    memcpy(path, visited, req * sizeof(dtPolyRef));
    return req + dtMax(size, 0);
}


dtPathCorridor::dtPathCorridor()
    : m_mesh(nullptr), m_path(nullptr), m_npath(0), m_maxPath(0), m_block(0), m_flags(0), m_stamp(0), m_revision(0)
{
    dtVset(m_pos, 0, 0, 0);
    dtVset(m_target, 0, 0, 0);
}

dtPathCorridor::~dtPathCorridor()
{
    freePath();
}

void dtPathCorridor::freePath()
{
    ++m_revision;
    dtFree(m_path);
    m_path = nullptr;
    m_portals.clear();
    m_npath = 0;
    m_maxPath = 0;
}

// isPathStale() treats a zero stamp as stale, so a corridor without a mesh is stale at all times.
int dtPathCorridor::meshStamp() const
{
    return m_mesh ? m_mesh->getOffMeshConnectionChangeCount() : 0;
}

bool dtPathCorridor::init(const dtNavMesh* mesh, int block)
{
    ++m_revision;
    freePath();
    m_mesh = mesh;
    // Stored before the allocation, so that a later reserve() can try again if it fails.
    m_block = block;
    if (block <= 0 || block > (1 << 24))
        return false;
    m_path = (dtPolyRef*)dtAlloc((int)(sizeof(dtPolyRef) * block));
    if (!m_path)
        return false;
    m_maxPath = block;
    m_npath = 0;
    m_flags = kPathValid;
    m_stamp = meshStamp();
    return true;
}

// Rounds up to whole blocks and never shrinks: n = 300 with blocks of 256 gives 512. The
// arithmetic is 64-bit so that a large n fails the size check instead of wrapping. On failure
// m_path and m_maxPath keep their values.
bool dtPathCorridor::reserve(int n)
{
    if (n <= m_maxPath)
        return true;
    if (m_block <= 0)
        return false;
    const long long blocks = ((long long)n + m_block - 1) / m_block;
    const long long capacity = blocks * m_block;
    const long long bytes = capacity * (long long)sizeof(dtPolyRef);
    if (bytes > 0x7fffffff)
        return false;
    dtPolyRef* grown = (dtPolyRef*)dtRealloc(m_path, (int)bytes);
    if (!grown)
        return false;
    m_path = grown;
    m_maxPath = (int)capacity;
    return true;
}

void dtPathCorridor::reset(dtPolyRef ref, const float* pos)
{
    ++m_revision;
    // A corridor that never got its array takes the single polygon only once it has one.
    if (!m_path && !reserve(1))
    {
        m_flags = 0;
        return;
    }
    m_path[0] = ref;
    m_npath = 1;
    if (ref)
    {
        dtVcopy(m_pos, pos);
        dtVcopy(m_target, pos);
        m_flags = kPathValid;
    }
    else
        m_flags = 0;
    m_stamp = meshStamp();
}

// Position and target survive. The path becomes a single null reference, so a non-zero m_npath
// alone does not mean a usable path.
void dtPathCorridor::invalidate()
{
    ++m_revision;
    if (m_path || reserve(1))
    {
        m_path[0] = 0;
        m_npath = 1;
    }
    m_flags = 0;
    m_stamp = meshStamp();
}

void dtPathCorridor::setToEnd()
{
    ++m_revision;
    dtVcopy(m_pos, m_target);
    if (m_npath > 1)
    {
        m_path[0] = m_path[m_npath - 1];
        m_npath = 1;
    }
}

void dtPathCorridor::setCorridor(const float* target, const dtNavMeshQuery* query, const dtPolyRef* path, int npath,
                                 bool partial)
{
    ++m_revision;
    if (npath < 0)
        npath = 0;
    // A path that cannot be held leaves the corridor as it was.
    if (!reserve(npath))
        return;
    const int n = npath;
    dtVcopy(m_target, target);
    if (n)
        memcpy(m_path, path, sizeof(dtPolyRef) * n);
    m_npath = n;
    m_flags = (unsigned char)((n > 0 ? kPathValid : 0) | (partial ? kPathPartial : 0));
    // The target takes the surface height of the last polygon; without a successful lookup the
    // height passed in stays.
    if (n && query)
    {
        float h = 0;
        if (dtStatusSucceed(query->getPolyHeight(m_path[n - 1], m_target, &h)))
            m_target[1] = h;
    }
}

void dtPathCorridor::SetPathStale(bool stale)
{
    m_stamp = stale ? 0 : meshStamp();
}

bool dtPathCorridor::isPathStale() const
{
    return m_stamp == 0 || m_stamp != meshStamp();
}

// Moves the target without a new path, which is accepted only while it stays in the last polygon
// and the path is not stale. The height is taken as given.
bool dtPathCorridor::updateTargetPosition(dtPolyRef ref, const float* pos)
{
    ++m_revision;
    if (!m_npath || m_path[m_npath - 1] != ref || isPathStale())
        return false;
    dtVcopy(m_target, pos);
    return true;
}

bool dtPathCorridor::containsPolyByRef(dtPolyRef ref) const
{
    for (int i = 0; i < m_npath; ++i)
        if (m_path[i] == ref)
            return true;
    return false;
}

dtStatus dtPathCorridor::findCorners(float* cornerVerts, unsigned char* cornerFlags, dtPolyRef* cornerPolys,
                                     int* ncorners, int maxCorners, const dtNavMeshQuery* query) const
{
    *ncorners = 0;
    int n = 0;
    const dtStatus status = query->findStraightPath(m_pos, m_target, m_path, m_npath, cornerVerts, cornerFlags,
                                                    cornerPolys, &n, maxCorners, &m_portals);
    if (n == 0)
        return DT_SUCCESS;
    // Points under the agent's feet are no corners, unless a link starts there.
    int first = 0;
    // The distance is squared, so 0.0001 means within 0.01 units in the horizontal plane.
    while (first < n && !(cornerFlags[first] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) &&
           dtVdist2DSqr(&cornerVerts[first * 3], m_pos) <= 0.0001f)
        ++first;
    if (first)
    {
        n -= first;
        memmove(cornerVerts, cornerVerts + first * 3, sizeof(float) * 3 * n);
        memmove(cornerFlags, cornerFlags + first, n);
        if (cornerPolys)
            memmove(cornerPolys, cornerPolys + first, sizeof(dtPolyRef) * n);
    }
    // Corners past the first link matter only after crossing it, so the list ends with the link's
    // start.
    for (int i = 0; i < n; ++i)
        if (cornerFlags[i] & DT_STRAIGHTPATH_OFFMESH_CONNECTION)
        {
            n = i + 1;
            break;
        }
    *ncorners = n;
    // Of the query's status only the partial flag is passed on, so callers have to look at
    // ncorners.
    return DT_SUCCESS | (status & DT_PARTIAL_RESULT);
}

void dtPathCorridor::movePosition(const float* npos, const dtNavMeshQuery* query, const dtQueryFilter* filter)
{
    ++m_revision;
    if (!m_npath || (m_pos[0] == npos[0] && m_pos[2] == npos[2]))
        return;
    static const int kMaxVisited = 16;
    dtPolyRef visited[kMaxVisited];
    int nvisited = 0;
    float result[3];
    const dtStatus status =
        query->moveAlongSurface(m_path[0], m_pos, npos, filter, result, visited, &nvisited, kMaxVisited);
    if (dtStatusFailed(status))
    {
        SetPathValid(false);
        return;
    }
    m_npath = dtMergeCorridorStartMoved(m_path, m_npath, m_maxPath, visited, nvisited);
    // The merge has to come first: it puts the polygon reached into m_path[0], where the height is
    // sampled. The old height is the fallback for a lookup that writes none.
    float h = m_pos[1];
    query->getPolyHeight(m_path[0], result, &h);
    result[1] = h;
    dtVcopy(m_pos, result);
}

void dtPathCorridor::moveTargetPosition(const float* npos, const dtNavMeshQuery* query, const dtQueryFilter* filter)
{
    ++m_revision;
    if (!m_npath)
        return;
    static const int kMaxVisited = 16;
    dtPolyRef visited[kMaxVisited];
    int nvisited = 0;
    float result[3];
    const dtStatus status = query->moveAlongSurface(m_path[m_npath - 1], m_target, npos, filter, result, visited,
                                                    &nvisited, kMaxVisited);
    if (dtStatusFailed(status))
    {
        SetPathValid(false);
        return;
    }
    // The mirror of movePosition at the far end. The last index must be read again after this
    // merge, since m_npath may have changed.
    m_npath = dtMergeCorridorEndMoved(m_path, m_npath, m_maxPath, visited, nvisited);
    float h = m_target[1];
    query->getPolyHeight(m_path[m_npath - 1], result, &h);
    result[1] = h;
    dtVcopy(m_target, result);
}

void dtPathCorridor::shortcut(const dtNavMeshQuery* query, const dtQueryFilter* filter, const float* goal)
{
    ++m_revision;
    static const int kMaxRes = 32;
    dtPolyRef res[kMaxRes];
    int nres = 0;
    dtRaycastResult hit;
    memset(&hit, 0, sizeof(hit));
    // Only the ray's first kMaxRes polygons are merged: when they would change nothing, how far
    // the rest of the ray gets cannot matter, and a long straight corridor skips most of its walk.
    bool full = false;
    query->raycastPrefix(m_path[0], m_pos, goal, filter, &hit, res, &nres, kMaxRes, &full);
    if (full)
    {
        if (ShortcutKeepsPath(m_path, m_npath, m_maxPath, res, nres))
            return;
        query->raycast(m_path[0], m_pos, goal, filter, &hit, res, &nres, kMaxRes);
    }
    // A ray that stopped short shows no straight way to the goal, and a single polygon means it
    // never left the first one. When res holds just the start of a long ray, the merge still joins
    // it to the old path at a shared polygon.
    if (nres > 1 && hit.t > 0.99f)
        m_npath = dtMergeCorridorStartShortcut(m_path, m_npath, m_maxPath, res, nres);
}

void dtPathCorridor::optimizePathVisibilitySimple(const float* next, const dtNavMeshQuery* query,
                                                  const dtQueryFilter* filter)
{
    if (!m_npath)
        return;
    shortcut(query, filter, next);
}

void dtPathCorridor::optimizePathVisibility(const float* next, float pathOptimizationRange,
                                            const dtNavMeshQuery* query, const dtQueryFilter* filter)
{
    if (!m_npath)
        return;
    const float dist = dtVdist2D(m_pos, next);
    if (dist < 0.01f)
        return;
    // Looks past next when it is near: with a range of 30, a distance of 9.99 gives scale 3 and a
    // goal 29.97 away. From about the range upward the scale is 1 and the goal is next itself.
    const float scale = pathOptimizationRange / dtMin(dist + 0.01f, pathOptimizationRange);
    float goal[3];
    float delta[3];
    dtVsub(delta, next, m_pos);
    dtVmad(goal, m_pos, delta, scale);
    shortcut(query, filter, goal);
}

bool dtPathCorridor::optimizePathTopology(dtNavMeshQuery* query, const dtQueryFilter* filter)
{
    ++m_revision;
    // With fewer than three polygons there is nothing between the ends to improve.
    if (m_npath < 3)
        return false;
    static const int kMaxIter = 8;
    static const int kMaxRes = 8;
    dtPolyRef res[kMaxRes];
    int nres = 0;
    query->initSlicedFindPath(m_path[0], m_path[m_npath - 1], m_pos, m_target, filter);
    const dtStatus update = query->updateSlicedFindPath(kMaxIter, nullptr);
    if (!dtStatusSucceed(update) || dtStatusInProgress(update))
        return false;
    int count = 0;
    // The current path is passed in so that the result ends on one of its polygons, where the
    // merge can join it to the rest.
    dtStatus status = query->finalizeSlicedFindPathPartial(&count, m_path, m_npath);
    if (dtStatusSucceed(status))
        status = query->getPath(res, &nres, kMaxRes);
    if (dtStatusSucceed(status) && nres > 0)
    {
        m_npath = dtMergeCorridorStartShortcut(m_path, m_npath, m_maxPath, res, nres);
        return true;
    }
    return false;
}

// Drops everything up to and including the link, so A B L D becomes D when L is the link, and puts
// the agent at the link's far end. The path is shortened before the end points are looked up, so a
// false result can come with a changed path.
bool dtPathCorridor::moveOverOffmeshConnection(dtPolyRef offMeshConRef, float* startPos, float* endPos,
                                               const dtNavMeshQuery* query)
{
    ++m_revision;
    dtPolyRef prevRef = 0;
    int index = -1;
    for (int i = 0; i < m_npath; ++i)
    {
        if (m_path[i] == offMeshConRef)
        {
            index = i;
            break;
        }
        // The polygon before the link tells the mesh from which side it is entered; it stays 0
        // when the link comes first.
        prevRef = m_path[i];
    }
    if (index < 0)
        return false;
    if (index > 0)
    {
        const int removed = index + 1;
        // The path keeps at least the landing polygon's slot.
        if (removed < m_npath)
        {
            memmove(m_path, m_path + removed, sizeof(dtPolyRef) * (m_npath - removed));
            m_npath -= removed;
        }
        else
            m_npath = 0;
    }
    const dtNavMesh* mesh = query->getAttachedNavMesh();
    if (!mesh || dtStatusFailed(mesh->getOffMeshConnectionEndPoints(prevRef, offMeshConRef, startPos, endPos)))
        return false;
    dtVcopy(m_pos, endPos);
    return true;
}
