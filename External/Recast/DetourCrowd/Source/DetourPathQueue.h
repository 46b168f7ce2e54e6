/*
 * Declares the single-slot path search queue and the snapshot type that can keep a search for
 * inspection. A caller polls with the handle from request while update advances the work, then
 * collects the path and, if recorded, the snapshot through getPathResult. The queue owns its query
 * and path buffer, and each info object owns its snapshot, so copying either class is disabled.
 */
#pragma once

#include "External/Recast/Detour/Source/DetourNavMeshQuery.h"

// A finished search kept for inspection: the request and every node of the search tree.
struct dtPathQuerySnapshot
{
    int agentIdx;
    dtPolyRef startRef;
    dtPolyRef endRef;
    float startPos[3];
    float endPos[3];
    // For each node, the position of its parent in these same arrays, or -1 for none.
    int* parents;
    // Three floats per node, in the same order as parents.
    float* positions;
    // Zero when the arrays are missing.
    int nodeCount;
};

class dtPathQueryInfo
{
public:
    dtPathQueryInfo() : m_snapshot(nullptr) {}
    ~dtPathQueryInfo() { purge(); }
    void purge();
    void set(dtPolyRef startRef, dtPolyRef endRef, const float* startPos, const float* endPos,
             const dtNavMeshQuery* query);
    void setAgentIdx(int slot);
    void copyFrom(dtPathQueryInfo& other);
    const dtPathQuerySnapshot* getSnapshot() const { return m_snapshot; }

private:
    dtPathQueryInfo(const dtPathQueryInfo&);
    dtPathQueryInfo& operator=(const dtPathQueryInfo&);

    dtPathQuerySnapshot* m_snapshot;
};

dtPathQueryInfo* dtAllocPathQueryInfo();
void dtFreePathQueryInfo(dtPathQueryInfo* info);

// One sliced search at a time, advanced under a per-frame iteration budget.
class dtPathQueue
{
public:
    dtPathQueue();
    ~dtPathQueue();

    bool init(int maxPath, int maxNodes, const dtNavMesh* nav);
    void purge();
    void clear();
    unsigned int request(dtPolyRef startRef, dtPolyRef endRef, const float* startPos, const float* endPos,
                         const dtQueryFilter* filter, bool record);
    void update(int maxIters, int* doneIters);
    dtStatus getRequestStatus(unsigned int handle) const;
    int getRequestPathSize(unsigned int handle) const;
    void setStaleInProgress(unsigned int handle);
    dtStatus getPathResult(unsigned int handle, dtPolyRef* path, int* pathSize, float* endPos, unsigned int* stamp,
                           dtPathQueryInfo* info, int maxPath);
    // Null before init and after purge.
    const dtNavMeshQuery* getNavQuery() const { return m_navquery; }
    int getPathCapacity() const { return m_queue.maxPath; }
    unsigned int getRequestStamp() const { return (unsigned int)m_queue.stamp; }

private:
    dtPathQueue(const dtPathQueue&);
    dtPathQueue& operator=(const dtPathQueue&);

    struct PathQuery
    {
        // 0 while the slot is free.
        unsigned int handle;
        float startPos[3];
        float endPos[3];
        dtPolyRef startRef;
        dtPolyRef endRef;
        dtPolyRef* path;
        int npath;
        int maxPath;
        // 0 between request and the first update, then what the query returned last.
        dtStatus status;
        // Updates seen since the search finished, not since the request.
        int keepAlive;
        // The mesh's off-mesh connection change count when the search began, or 0 once marked
        // stale.
        int stamp;
        dtQueryFilter filter;
        bool record;
        dtPathQueryInfo info;
    };

    PathQuery m_queue;
    unsigned int m_nextHandle;
    // Also the step by which the path buffer grows.
    int m_maxPathSize;
    dtNavMeshQuery* m_navquery;
};
