#pragma once

// The one navigation manager: the tiled mesh every loaded NavMeshData adds a surface to, the shared
// query, the height query, the crowd, and the registries the components join. Main thread only;
// the crowd's jobs run inside its frame step.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/NavMesh/NavMeshData.h"
#include "Runtime/NavMesh/NavMeshPath.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <map>
#include <set>

class dtCrowd;
class dtQueryFilter;
class dtNavMesh;
class dtNavMeshQuery;
class HeightMeshQuery;
class NavMeshAgent;
class NavMeshCarving;
class NavMeshObstacle;
class OffMeshLink;

class NavMeshManager
{
  public:
    struct TilePosition
    {
        int x;
        int y;
    };
    struct LayerData
    {
        const NavMeshData* data;
        dynamic_array<TilePosition> tiles;
        dynamic_array<unsigned long long> connections;
    };
    struct ObstacleEntry
    {
        NavMeshObstacle* obstacle;
        int carvingHandle;
        int crowdHandle;
    };
    typedef std::map<int, LayerData> SurfaceMap;
    // A baked tile of a loaded surface and its box.
    struct TileLocation
    {
        int surfaceId;
        int x;
        int y;
        MinMaxAABB bounds;
    };

    NavMeshManager();
    ~NavMeshManager();

    // The new surface's id, 0 when nothing was loaded (the reason is logged).
    int LoadData(const NavMeshData* data);
    bool TileDataConforms(const NavMeshData* data) const;
    void UnloadData(int surfaceId);
    void PurgeData(const NavMeshData* data);
    // Drops the mesh and every surface; the crowd and the registries stay.
    void Cleanup();
    void CleanupWithError(const char* reason);
    void GetReferencedInstanceIDs(std::set<int>& ids) const;

    void SetAvoidancePredictionTime(float seconds);
    float GetAvoidancePredictionTime() const { return m_AvoidancePredictionTime; }
    void SetPathfindingIterationsPerFrame(int iterations);
    int GetPathfindingIterationsPerFrame() const { return m_PathfindingIterationsPerFrame; }

    // The frame steps before and after the scripts' Update.
    void Update();
    void UpdatePostScript();
    void UpdateCrowdSystem();

    void UpdateAllNavMeshAgentCosts(int area, float cost);

    // The components' registries: handle is the entry's index, -1 once it left; the last entry
    // moves into a freed index.
    void RegisterAgent(NavMeshAgent& agent, int& handle);
    void UnregisterAgent(int& handle);
    void RegisterObstacle(NavMeshObstacle& obstacle, int& handle);
    void UnregisterObstacle(int& handle);
    void RegisterOffMeshLink(OffMeshLink& link, int& handle);
    void UnregisterOffMeshLink(int& handle);

    // Run-time off-mesh connections; without a mesh they do nothing and answer 0 or false.
    unsigned long long AddOffMeshConnection(const Vector3f& start, const Vector3f& end, int userId, bool bidirectional,
                                            unsigned char area);
    void RemoveOffMeshConnection(unsigned long long ref);
    void SetOffMeshConnectionCostOverride(unsigned long long ref, float cost);
    void SetOffMeshConnectionActive(unsigned long long ref, bool active);
    bool GetOffMeshConnection(unsigned long long ref, Vector3f& start, Vector3f& end, float& radius) const;
    bool IsOffMeshConnectionOccupied(unsigned long long ref) const;
    // Moves each time the mesh is dropped: references of an older mesh name nothing in the new one.
    unsigned int GetMeshGeneration() const { return m_MeshGeneration; }

    void UpdateOffMeshLinks();
    void UpdateNavMeshObstacles();

    // Tile services of carving. The source tiles are the loaded assets' blocks; the jobs read them
    // and the surface records, which change only after pending carving results are applied.
    void GetSourceTileDataBounds(dynamic_array<TileLocation>& out) const;
    const NavMeshTileData* GetSourceTileDataAt(int surfaceId, int x, int y) const;
    void RemoveTileAt(int surfaceId, int x, int y);
    // Puts the baked tile back in place of whatever stands there.
    void RestoreTileAt(int surfaceId, int x, int y);
    // The mesh takes the block; a block it refuses is freed.
    void AddTile(unsigned char* data, int dataSize, int surfaceId);
    // Created with the first mesh, kept across unloads until the manager goes.
    NavMeshCarving* GetCarving() const { return m_Carving; }

    // The scripts' and agents' questions about the loaded mesh, through the shared query; each
    // reports "nothing found" without a mesh and never logs.
    struct Triangulation
    {
        dynamic_array<int> areas;
        dynamic_array<int> indices;
        dynamic_array<Vector3f> vertices;
    };
    bool Raycast(NavMeshHit* hit, const Vector3f& source, const Vector3f& target, const dtQueryFilter& filter);
    bool MapPosition(unsigned long long* polygon, Vector3f* mapped, const Vector3f& position, const Vector3f& extents,
                     const dtQueryFilter& filter) const;
    bool DistanceToEdge(NavMeshHit* hit, const Vector3f& position, const dtQueryFilter& filter);
    bool SamplePosition(NavMeshHit* hit, const Vector3f& position, const dtQueryFilter& filter, float maxDistance);
    // The polygon count, 0 when there is no path.
    int CalculatePolygonPath(NavMeshPath* path, const Vector3f& source, const Vector3f& target,
                             const dtQueryFilter& filter);
    int CalculatePathCorners(Vector3f* corners, int maxCorners, const NavMeshPath& path) const;
    void Triangulate(Triangulation& out) const;

    const dtNavMesh* GetInternalNavMesh() const { return m_NavMesh; }
    const dtNavMeshQuery* GetInternalNavMeshQuery() const { return m_NavMeshQuery; }
    const HeightMeshQuery* GetHeightMeshQuery() const { return m_HeightMeshQuery; }
    dtCrowd* GetCrowdSystem() const { return m_CrowdSystem; }
    const SurfaceMap& GetSurfaces() const { return m_Surfaces; }
    const NavMeshParams& GetNavMeshParams() const { return m_Params; }
    const float* GetQueryExtents() const { return m_QueryExtents; }
    size_t GetAgentCount() const { return m_Agents.size(); }
    size_t GetObstacleCount() const { return m_Obstacles.size(); }
    size_t GetOffMeshLinkCount() const { return m_OffMeshLinks.size(); }

    // Tests make the crowd's initialisation fail, as running out of memory would.
    static void SetCrowdInitializationFailsForTesting(bool fails);

  private:
    NavMeshManager(const NavMeshManager&);
    NavMeshManager& operator=(const NavMeshManager&);

    void InitializeNavMeshSystems(const NavMeshData* data);
    int LoadDataInternal(const NavMeshData* data);
    bool InitializeCrowdSystem(float maxAgentRadius);
    void RemoveTiles(int surfaceId, const dynamic_array<TilePosition>& tiles);

    NavMeshParams m_Params;
    float m_QueryExtents[3];
    float m_AvoidancePredictionTime;
    int m_PathfindingIterationsPerFrame;
    dynamic_array<NavMeshAgent*> m_Agents;
    dynamic_array<ObstacleEntry> m_Obstacles;
    dynamic_array<OffMeshLink*> m_OffMeshLinks;
    dtCrowd* m_CrowdSystem;
    dtNavMesh* m_NavMesh;
    dtNavMeshQuery* m_NavMeshQuery;
    HeightMeshQuery* m_HeightMeshQuery;
    NavMeshCarving* m_Carving;
    int m_NextSurfaceId;
    unsigned int m_MeshGeneration;
    SurfaceMap m_Surfaces;
};

// The transform pass of the frame step: one job per ten agents, at most 16, each slice taking
// (left / jobs left) agents. Returns the job count and writes each slice's size.
int SplitTransformJobs(int agents, int* sliceSizes);

// Created by NavMeshSettings' class initialisation, destroyed by its clean-up; null outside.
void InitializeNavMeshManager();
void CleanupNavMeshManager();
NavMeshManager* GetNavMeshManager();

// The navigation core's allocation hooks: navigation memory, and the calling thread's temporary memory.
void* OrvexDetourAlloc(int size);
void OrvexDetourFree(void* ptr);
void* OrvexDetourAllocTemp(int size);
void OrvexDetourFreeTemp(void* ptr);
void* OrvexDetourRealloc(void* ptr, int size);
