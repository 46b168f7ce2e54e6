/*
 * Runs a sliced path search for one request at a time and hands the polygon path to the holder of
 * its handle. request fills the single slot, update starts, steps and finishes the search over as
 * many calls as the iteration budget needs, and getPathResult copies the path out and frees the
 * slot. A nonzero handle marks the slot as taken, while the status decides which step update takes
 * next. When recording was asked for, the search tree is also copied into a snapshot with its own
 * memory.
 */
#include "External/Recast/DetourCrowd/Source/DetourPathQueue.h"

#include "External/Recast/Detour/Source/DetourAlloc.h"
#include "External/Recast/Detour/Source/DetourCommon.h"
#include "External/Recast/Detour/Source/DetourNode.h"

#include <new>
#include <string.h>

namespace
{
void FreeSnapshot(dtPathQuerySnapshot* s)
{
    if (!s)
        return;
    dtFree(s->parents);
    dtFree(s->positions);
    dtFree(s);
}

// The zero fill matters: null arrays and a zero nodeCount mean that only the request is held, so
// callers can stop after any failed step.
dtPathQuerySnapshot* NewSnapshot()
{
    dtPathQuerySnapshot* s = (dtPathQuerySnapshot*)dtAlloc(sizeof(dtPathQuerySnapshot));
    if (s)
        memset(s, 0, sizeof(*s));
    return s;
}
} // namespace

void dtPathQueryInfo::purge()
{
    FreeSnapshot(m_snapshot);
    m_snapshot = nullptr;
}

// Has no effect without a snapshot, so it must follow set or copyFrom.
void dtPathQueryInfo::setAgentIdx(int slot)
{
    if (m_snapshot)
        m_snapshot->agentIdx = slot;
}

// Replaces the snapshot with the request and a flat copy of the query's node pool. It has to run
// before the query starts another search, because the nodes are read straight from that pool.
void dtPathQueryInfo::set(dtPolyRef startRef, dtPolyRef endRef, const float* startPos, const float* endPos,
                          const dtNavMeshQuery* query)
{
    // The index lives inside the snapshot that purge frees, so it is carried over by hand.
    const int agent = m_snapshot ? m_snapshot->agentIdx : 0;
    purge();
    m_snapshot = NewSnapshot();
    if (!m_snapshot)
        return;
    m_snapshot->agentIdx = agent;
    m_snapshot->startRef = startRef;
    m_snapshot->endRef = endRef;
    dtVcopy(m_snapshot->startPos, startPos);
    dtVcopy(m_snapshot->endPos, endPos);
    const dtNodePool* pool = query ? query->getNodePool() : nullptr;
    if (!pool)
        return;
    // Walk order: bucket by bucket, each chain in order. walkOf maps a pool index to its walk position.
    const int maxNodes = pool->getMaxNodes();
    // dtMax keeps the request above zero bytes when the pool has no nodes.
    int* walkOf = (int*)dtAlloc((int)sizeof(int) * dtMax(1, maxNodes));
    int* order = (int*)dtAlloc((int)sizeof(int) * dtMax(1, maxNodes));
    if (!walkOf || !order)
    {
        dtFree(walkOf);
        dtFree(order);
        return;
    }
    // -1 stays for pool entries that no hash chain reaches, and a parent link to one of them then
    // reads as no parent.
    for (int i = 0; i < maxNodes; ++i)
        walkOf[i] = -1;
    // Numbering is a pass of its own because a child can be walked before its parent; parent links
    // can be translated only once every node has its position.
    int count = 0;
    for (int b = 0; b < pool->getHashSize(); ++b)
        for (dtNodeIndex i = pool->getFirst(b); i != DT_NULL_IDX && count < maxNodes; i = pool->getNext(i))
        {
            walkOf[i] = count;
            order[count++] = i;
        }
    if (count)
    {
        m_snapshot->parents = (int*)dtAlloc((int)sizeof(int) * count);
        m_snapshot->positions = (float*)dtAlloc((int)sizeof(float) * 3 * count);
        // Without both arrays the snapshot keeps the request alone.
        if (!m_snapshot->parents || !m_snapshot->positions)
        {
            dtFree(m_snapshot->parents);
            dtFree(m_snapshot->positions);
            m_snapshot->parents = nullptr;
            m_snapshot->positions = nullptr;
            count = 0;
        }
        for (int j = 0; j < count; ++j)
        {
            const dtNode* node = pool->getNodeAtPoolIndex(order[j]);
            dtVcopy(&m_snapshot->positions[j * 3], node->pos);
            const unsigned int p = node->pidx();
            // pidx is one-based with 0 for no parent. If pool entry 4 was walked second, walkOf[4]
            // is 1, and a child whose pidx is 5 stores parent 1.
            m_snapshot->parents[j] = (p && (int)p <= maxNodes) ? walkOf[p - 1] : -1;
        }
    }
    m_snapshot->nodeCount = count;
    dtFree(walkOf);
    dtFree(order);
}

// Makes a deep copy, so the source may be purged right after. Whatever was held here goes first,
// even when the source is empty. The agent index is not copied and stays 0 until setAgentIdx is
// called.
void dtPathQueryInfo::copyFrom(dtPathQueryInfo& other)
{
    purge();
    const dtPathQuerySnapshot* src = other.m_snapshot;
    if (!src)
        return;
    m_snapshot = NewSnapshot();
    if (!m_snapshot)
        return;
    m_snapshot->startRef = src->startRef;
    m_snapshot->endRef = src->endRef;
    dtVcopy(m_snapshot->startPos, src->startPos);
    dtVcopy(m_snapshot->endPos, src->endPos);
    const int n = src->nodeCount;
    if (n > 0 && src->parents && src->positions)
    {
        m_snapshot->parents = (int*)dtAlloc((int)sizeof(int) * n);
        m_snapshot->positions = (float*)dtAlloc((int)sizeof(float) * 3 * n);
        if (m_snapshot->parents && m_snapshot->positions)
        {
            memcpy(m_snapshot->parents, src->parents, sizeof(int) * n);
            memcpy(m_snapshot->positions, src->positions, sizeof(float) * 3 * n);
            // Set only once both arrays are filled, so a nonzero count guarantees that both exist.
            m_snapshot->nodeCount = n;
        }
        else
        {
            dtFree(m_snapshot->parents);
            dtFree(m_snapshot->positions);
            m_snapshot->parents = nullptr;
            m_snapshot->positions = nullptr;
        }
    }
}

dtPathQueryInfo* dtAllocPathQueryInfo()
{
    // dtAlloc returns raw memory, so the constructor is run in place; dtFreePathQueryInfo mirrors
    // this with an explicit destructor call before dtFree.
    void* mem = dtAlloc(sizeof(dtPathQueryInfo));
    return mem ? new (mem) dtPathQueryInfo : nullptr;
}

void dtFreePathQueryInfo(dtPathQueryInfo* info)
{
    if (!info)
        return;
    info->~dtPathQueryInfo();
    dtFree(info);
}

dtPathQueue::dtPathQueue() : m_nextHandle(1), m_maxPathSize(0), m_navquery(nullptr)
{
    m_queue.handle = 0;
    dtVset(m_queue.startPos, 0, 0, 0);
    dtVset(m_queue.endPos, 0, 0, 0);
    m_queue.startRef = 0;
    m_queue.endRef = 0;
    m_queue.path = nullptr;
    m_queue.npath = 0;
    m_queue.maxPath = 0;
    m_queue.status = 0;
    m_queue.keepAlive = 0;
    m_queue.stamp = 0;
    m_queue.record = false;
}

dtPathQueue::~dtPathQueue()
{
    purge();
    m_queue.info.purge();
}

// Frees the query and the path buffer but leaves the handle, status and snapshot alone; init
// resets the first two itself.
void dtPathQueue::purge()
{
    dtFreeNavMeshQuery(m_navquery);
    m_navquery = nullptr;
    dtFree(m_queue.path);
    m_queue.path = nullptr;
    m_queue.maxPath = 0;
    m_queue.npath = 0;
}

// May be called again to change mesh or sizes. A handle given out earlier stops matching, so its
// holder gets DT_FAILURE.
bool dtPathQueue::init(int maxPath, int maxNodes, const dtNavMesh* nav)
{
    purge();
    m_navquery = dtAllocNavMeshQuery(nav, maxNodes);
    if (!m_navquery)
        return false;
    m_maxPathSize = maxPath;
    m_queue.handle = 0;
    m_queue.status = 0;
    // The upper limit of 16777216 entries keeps the byte count below within an int for 4-byte and
    // 8-byte references.
    if (maxPath <= 0 || maxPath > (1 << 24))
        return false;
    m_queue.path = (dtPolyRef*)dtAlloc((int)sizeof(dtPolyRef) * maxPath);
    if (!m_queue.path)
        return false;
    m_queue.maxPath = maxPath;
    return true;
}

// Drops the current request but keeps the query and path buffer for the next one.
void dtPathQueue::clear()
{
    m_queue.handle = 0;
    m_queue.status = 0;
}

// Returns 0 when the slot is taken, otherwise a handle for the other calls. Nothing is searched
// here; status 0 tells the next update to start.
unsigned int dtPathQueue::request(dtPolyRef startRef, dtPolyRef endRef, const float* startPos, const float* endPos,
                                  const dtQueryFilter* filter, bool record)
{
    if (m_queue.handle)
        return 0;
    PathQuery& q = m_queue;
    q.handle = m_nextHandle;
    // Wraps from 0xffffffff to 1, skipping 0, which stands for an empty slot.
    m_nextHandle = m_nextHandle == 0xffffffffu ? 1 : m_nextHandle + 1;
    dtVcopy(q.startPos, startPos);
    q.startRef = startRef;
    dtVcopy(q.endPos, endPos);
    q.endRef = endRef;
    q.status = 0;
    q.npath = 0;
    q.keepAlive = 0;
    // Without a filter, the one stored by the previous request stays in force.
    if (filter)
        q.filter = *filter;
    q.record = record;
    q.info.purge();
    return q.handle;
}

// Starting, stepping and finishing can all happen in one call if maxIters is enough; otherwise the
// status stays in progress and the next call resumes. doneIters receives the iterations used, 0
// when no stepping was done.
void dtPathQueue::update(int maxIters, int* doneIters)
{
    static const int kMaxKeepAlive = 2;
    PathQuery& q = m_queue;
    int used = 0;
    if (q.handle && m_navquery)
    {
        if (q.status & (DT_SUCCESS | DT_FAILURE))
        {
            // A result nobody collects is dropped on the third update after it finished.
            if (++q.keepAlive > kMaxKeepAlive)
            {
                q.handle = 0;
                q.status = 0;
            }
        }
        else
        {
            if (q.status == 0)
            {
                q.status = m_navquery->initSlicedFindPath(q.startRef, q.endRef, q.startPos, q.endPos, &q.filter);
                const dtNavMesh* nav = m_navquery->getAttachedNavMesh();
                // Taken as the search starts, not when it ends, so a connection change during the
                // slices leaves an older stamp on the result.
                q.stamp = nav ? nav->getOffMeshConnectionChangeCount() : 0;
            }
            if (dtStatusInProgress(q.status))
            {
                int iters = 0;
                q.status = m_navquery->updateSlicedFindPath(maxIters, &iters);
                used = iters;
            }
            if (dtStatusSucceed(q.status) && !dtStatusInProgress(q.status))
            {
                int count = 0;
                q.status = m_navquery->finalizeSlicedFindPath(&count);
                if (dtStatusSucceed(q.status))
                {
                    if (count > q.maxPath && m_maxPathSize > 0)
                    {
                        // Rounds up to whole multiples of the initial size: with 256 and a count
                        // of 300, (300 + 255) / 256 is 2, giving 512 entries. The 64-bit
                        // arithmetic lets the size check work before the cast to int.
                        const long long capacity =
                            (((long long)count + m_maxPathSize - 1) / m_maxPathSize) * m_maxPathSize;
                        const long long bytes = capacity * (long long)sizeof(dtPolyRef);
                        dtPolyRef* grown = bytes <= 0x7fffffff ? (dtPolyRef*)dtRealloc(q.path, (int)bytes) : nullptr;
                        // If growing fails, the old buffer and its capacity stay, and getPath is
                        // limited to that.
                        if (grown)
                        {
                            q.path = grown;
                            q.maxPath = (int)capacity;
                        }
                    }
                    q.status = m_navquery->getPath(q.path, &q.npath, q.maxPath);
                }
                // Recorded even if finalizing or getPath failed, so such a search can be inspected
                // too.
                if (q.record)
                    q.info.set(q.startRef, q.endRef, q.startPos, q.endPos, m_navquery);
            }
        }
    }
    if (doneIters)
        *doneIters = used;
}

dtStatus dtPathQueue::getRequestStatus(unsigned int handle) const
{
    return handle && m_queue.handle == handle ? m_queue.status : DT_FAILURE;
}

int dtPathQueue::getRequestPathSize(unsigned int handle) const
{
    return handle && m_queue.handle == handle ? m_queue.npath : 0;
}

// Stamp 0 marks the coming path as one to search again. The search itself runs on, and update does
// not overwrite the 0 because it stamps only at the start.
void dtPathQueue::setStaleInProgress(unsigned int handle)
{
    if (handle && m_queue.handle == handle && dtStatusInProgress(m_queue.status))
        m_queue.stamp = 0;
}

// Collecting works once: the slot is freed, and a second call with the same handle fails. Each
// output pointer may be null. Read getRequestPathSize beforehand to size the array, since the path
// is cut to maxPath.
dtStatus dtPathQueue::getPathResult(unsigned int handle, dtPolyRef* path, int* pathSize, float* endPos,
                                    unsigned int* stamp, dtPathQueryInfo* info, int maxPath)
{
    if (!handle || m_queue.handle != handle)
        return DT_FAILURE;
    PathQuery& q = m_queue;
    // Only the handle and status are reset, so the path, end position and stamp can still be read
    // below until the next request.
    q.handle = 0;
    q.status = 0;
    const int n = dtMax(0, dtMin(q.npath, maxPath));
    if (n && path)
        memcpy(path, q.path, sizeof(dtPolyRef) * n);
    if (pathSize)
        *pathSize = n;
    if (endPos)
        dtVcopy(endPos, q.endPos);
    if (stamp)
        *stamp = (unsigned int)q.stamp;
    if (info)
    {
        info->copyFrom(q.info);
        q.info.purge();
    }
    return DT_SUCCESS;
}
