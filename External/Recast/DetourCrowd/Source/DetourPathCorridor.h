#pragma once

#include "External/Recast/Detour/Source/DetourNavMeshQuery.h"

// Polygon-list merges; each returns the new count, never above maxPath.
int dtMergeCorridorStartMoved(dtPolyRef* path, int npath, int maxPath, const dtPolyRef* visited, int nvisited);
int dtMergeCorridorEndMoved(dtPolyRef* path, int npath, int maxPath, const dtPolyRef* visited, int nvisited);
int dtMergeCorridorStartShortcut(dtPolyRef* path, int npath, int maxPath, const dtPolyRef* visited, int nvisited);

// One agent's position, target and the polygons between them. The stamp is the mesh's connection
// change counter when the path was made; 0 or any other value means the path must be searched again.
class dtPathCorridor
{
public:
    enum
    {
        kPathValid = 1,
        kPathPartial = 2
    };

    dtPathCorridor();
    ~dtPathCorridor();

    bool init(const dtNavMesh* mesh, int block);
    void freePath();
    void reset(dtPolyRef ref, const float* pos);
    void invalidate();
    void setToEnd();
    // When the array cannot grow to hold npath, nothing changes.
    void setCorridor(const float* target, const dtNavMeshQuery* query, const dtPolyRef* path, int npath, bool partial);

    void SetPathValid(bool on) { setStateFlag(on, kPathValid); }
    void SetPathPartial(bool on) { setStateFlag(on, kPathPartial); }
    void setStateFlag(bool on, unsigned char bits) { m_flags = on ? (unsigned char)(m_flags | bits) : (unsigned char)(m_flags & ~bits); }
    bool isPathValid() const { return (m_flags & kPathValid) != 0; }
    bool isPathPartial() const { return (m_flags & kPathPartial) != 0; }
    unsigned char getFlags() const { return m_flags; }
    void SetPathStale(bool stale);
    bool isPathStale() const;
    int getStamp() const { return m_stamp; }
    // Moves on every change of position, target or path: equal revisions have equal corners.
    unsigned int getRevision() const { return m_revision; }
    void setStamp(int stamp) { m_stamp = stamp; }

    bool updateTargetPosition(dtPolyRef ref, const float* pos);
    bool containsPolyByRef(dtPolyRef ref) const;

    dtStatus findCorners(float* cornerVerts, unsigned char* cornerFlags, dtPolyRef* cornerPolys, int* ncorners,
                         int maxCorners, const dtNavMeshQuery* query) const;
    void movePosition(const float* npos, const dtNavMeshQuery* query, const dtQueryFilter* filter);
    void moveTargetPosition(const float* npos, const dtNavMeshQuery* query, const dtQueryFilter* filter);
    void optimizePathVisibilitySimple(const float* next, const dtNavMeshQuery* query, const dtQueryFilter* filter);
    void optimizePathVisibility(const float* next, float pathOptimizationRange, const dtNavMeshQuery* query,
                                const dtQueryFilter* filter);
    bool optimizePathTopology(dtNavMeshQuery* query, const dtQueryFilter* filter);
    bool moveOverOffmeshConnection(dtPolyRef offMeshConRef, float* startPos, float* endPos,
                                   const dtNavMeshQuery* query);

    const float* getPos() const { return m_pos; }
    const float* getTarget() const { return m_target; }
    dtPolyRef getFirstPoly() const { return m_npath ? m_path[0] : 0; }
    dtPolyRef getLastPoly() const { return m_npath ? m_path[m_npath - 1] : 0; }
    const dtPolyRef* getPath() const { return m_path; }
    int getPathCount() const { return m_npath; }
    int getPathCapacity() const { return m_maxPath; }
    const dtNavMesh* getNavMesh() const { return m_mesh; }

private:
    dtPathCorridor(const dtPathCorridor&);
    dtPathCorridor& operator=(const dtPathCorridor&);

    int meshStamp() const;
    // Grows to a whole number of blocks holding n; false keeps the old array.
    bool reserve(int n);
    void shortcut(const dtNavMeshQuery* query, const dtQueryFilter* filter, const float* goal);

    float m_pos[3];
    float m_target[3];
    const dtNavMesh* m_mesh;
    dtPolyRef* m_path;
    int m_npath;
    int m_maxPath;
    int m_block;
    unsigned char m_flags;
    int m_stamp;
    unsigned int m_revision;
    // What the corner search read of the mesh along this path (the portals), for the next search.
    mutable dtPortalCache m_portals;
};
