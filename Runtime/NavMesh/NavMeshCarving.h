#pragma once

// Cuts resting carving obstacles out of the loaded mesh. Every affected tile is rebuilt from its
// baked source tile on a job after the scripts, and the results replace the tiles at the start of
// the next navigation update. Main thread only, except the job body.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/NavMesh/NavMeshCarveData.h"
#include "Runtime/Threads/JobFence.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <set>
#include <vector>

class NavMeshObstacle;
struct CarveBox;

enum CarveOperation
{
    kCarveOperationNone = 0,
    kCarveOperationRestore = 1,
    kCarveOperationCarve = 2
};

class NavMeshCarving
{
  public:
    struct CarveObstacle
    {
        NavMeshCarveData carveData;
        MinMaxAABB carvedBounds; // what the carved tiles reflect for this obstacle
        NavMeshObstacle* obstacle; // not owned; null for a free slot
        int version; // -1 until the first pass takes the shape
    };
    struct CarveDataArrays
    {
        CarveDataArrays();
        int surfaceId;
        int tileX;
        int tileY;
        dynamic_array<NavMeshCarveData> carveData;
    };
    struct CarveResult
    {
        unsigned char* data; // dtAlloc'ed block or null
        int dataSize;
        int status; // CarveTileStatus
        int done;   // set (release) by the tile's job once the rest is written
    };

    NavMeshCarving();
    ~NavMeshCarving();

    void AddObstacle(NavMeshObstacle& obstacle, int& handle);
    void RemoveObstacle(int& handle);
    void SetDirtyLayer(int surfaceId);
    void PrepareCarving();
    void Carve();
    void ApplyCarveResults();
    static void CarveJobMultithreaded(void* description, unsigned index);
    static bool CompareCarveData(const NavMeshCarveData& a, const NavMeshCarveData& b);

    // What the pass in preparation or in flight holds, for tests and the frame step.
    const std::vector<CarveDataArrays>& GetCarveTiles() const { return m_CarveTiles; }
    size_t GetObstacleSlotCount() const { return m_Obstacles.size(); }

  private:
    // tileBox: the tile's bounds grown for the agent; boxes: each slot's carved bounds, or null to
    // work them out.
    CarveOperation CollectCarveDataAndOperation(CarveDataArrays& tile, const CarveBox& tileBox,
                                                const dynamic_array<MinMaxAABB>& newBounds,
                                                const CarveBox* boxes) const;
    NavMeshCarving(const NavMeshCarving&);
    NavMeshCarving& operator=(const NavMeshCarving&);

    JobFence m_Fence; // the pass in flight; its jobs own m_CarveTiles' shape order and m_Results
    dynamic_array<CarveObstacle> m_Obstacles;
    dynamic_array<int> m_FreeSlots;
    dynamic_array<MinMaxAABB> m_DirtyBounds;
    std::set<int> m_DirtyLayers;
    std::vector<CarveDataArrays> m_CarveTiles;
    dynamic_array<CarveResult> m_Results;
};
