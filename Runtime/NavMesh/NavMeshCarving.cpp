/*
 * Cuts obstacle shapes out of loaded navigation tiles, one pass at a time. PrepareCarving picks up
 * obstacles whose version changed, finds the tiles under their old and new bounds and records the
 * shapes for each; Carve starts one job per recorded tile; ApplyCarveResults waits for the jobs
 * and swaps the tiles in the mesh. Jobs cut from the baked source tile, not the current one, so
 * cuts do not pile up and a tile left without obstacles can return to its source. m_CarveTiles and
 * m_Results match by index and must stay put while the fence is pending.
 */
#include "Runtime/NavMesh/NavMeshCarving.h"

#include "External/Recast/Detour/Source/DetourAlloc.h"
#include "Runtime/NavMesh/NavMeshManager.h"
#include "Runtime/NavMesh/NavMeshObstacle.h"
#include "Runtime/NavMesh/NavMeshTileCarving.h"
#include "Runtime/Threads/JobQueue.h"

#include <algorithm>
#include <thread>

namespace
{
// One pass's shared job description: only one pass is ever in flight.
struct CarveJobInfo
{
    size_t count;
    NavMeshCarving::CarveDataArrays* tiles;
    NavMeshCarving::CarveResult* results;
};
// Static because the jobs hold its address after Carve has returned; Carve refills it only once
// the previous fence is synced.
CarveJobInfo s_info;
} // namespace

NavMeshCarving::CarveDataArrays::CarveDataArrays()
    : surfaceId(0)
    , tileX(0)
    , tileY(0)
    , carveData(kMemNavigation)
{
}

NavMeshCarving::NavMeshCarving() {}

NavMeshCarving::~NavMeshCarving()
{
    // The jobs write into m_Results and sort inside m_CarveTiles, so both must outlive the last
    // job.
    SyncFence(m_Fence);
    // Results never applied are still ours.
    for (size_t i = 0; i < m_Results.size(); ++i)
        dtFree(m_Results[i].data);
}

// Takes the last freed slot before growing the array, so a live slot keeps its index. With slots 0
// to 2 in use and slot 1 freed, the next obstacle gets 1 and the one after it gets 3.
void NavMeshCarving::AddObstacle(NavMeshObstacle& obstacle, int& handle)
{
    if (!m_FreeSlots.empty())
    {
        handle = m_FreeSlots.back();
        m_FreeSlots.pop_back();
    }
    else
    {
        handle = (int)m_Obstacles.size();
        m_Obstacles.push_back(CarveObstacle());
    }
    CarveObstacle& slot = m_Obstacles[(size_t)handle];
    slot.carveData = NavMeshCarveData();
    slot.carveData.bounds = MinMaxAABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    slot.carvedBounds = MinMaxAABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    slot.obstacle = &obstacle;
    // Nothing is cut yet: PrepareCarving takes the shape when it finds the two versions different.
    slot.version = -1;
}

// A handle that is out of range or names a free slot is ignored, so removing twice does nothing.
// The slot is kept for reuse, as erasing it would shift the handles of others.
void NavMeshCarving::RemoveObstacle(int& handle)
{
    if (handle < 0 || handle >= (int)m_Obstacles.size() || !m_Obstacles[(size_t)handle].obstacle)
        return;
    CarveObstacle& slot = m_Obstacles[(size_t)handle];
    slot.obstacle = nullptr;
    // Has the next pass rebuild the tiles under the old cut. The slot is already free by then, so
    // only the remaining shapes are gathered.
    m_DirtyBounds.push_back(slot.carvedBounds);
    m_FreeSlots.push_back(handle);
    handle = -1;
}

// Marks a whole surface for the next pass. Obstacles at rest have no version change that would
// lead the pass to newly loaded tiles.
void NavMeshCarving::SetDirtyLayer(int surfaceId)
{
    m_DirtyLayers.insert(surfaceId);
}

// Decides what one tile needs. Unless a dirty or a new bounds touches it, it is left alone.
// Otherwise all overlapping shapes are collected, not just the changed ones, because the tile is
// cut afresh from its source. If obstacles A and B overlap a tile and A leaves, A's old bounds
// select the tile and it is carved with B alone; without B it is restored.
CarveOperation NavMeshCarving::CollectCarveDataAndOperation(CarveDataArrays& tile, const CarveBox& tileBox,
                                                            const dynamic_array<MinMaxAABB>& newBounds,
                                                            const CarveBox* boxes) const
{
    bool restore = false;
    for (size_t i = 0; i < m_DirtyBounds.size() && !restore; ++i)
        restore = CarveBoxesOverlap(ToCarveBox(m_DirtyBounds[i]), tileBox);
    if (!restore)
    {
        bool arrived = false;
        for (size_t i = 0; i < newBounds.size() && !arrived; ++i)
            arrived = CarveBoxesOverlap(ToCarveBox(newBounds[i]), tileBox);
        if (!arrived)
            return kCarveOperationNone;
    }
    for (size_t i = 0; i < m_Obstacles.size(); ++i)
        if (m_Obstacles[i].obstacle &&
            CarveBoxesOverlap(boxes ? boxes[i] : ToCarveBox(m_Obstacles[i].carvedBounds), tileBox))
            tile.carveData.push_back(m_Obstacles[i].carveData);
    if (!tile.carveData.empty())
        return kCarveOperationCarve;
    return restore ? kCarveOperationRestore : kCarveOperationNone;
}

void NavMeshCarving::PrepareCarving()
{
    // A pass still pending is applied first: its results must not be lost or overwritten.
    if (!m_CarveTiles.empty() || !m_Fence.IsEmpty())
        ApplyCarveResults();
    size_t occupied = 0;
    for (size_t i = 0; i < m_Obstacles.size(); ++i)
        occupied += m_Obstacles[i].obstacle != nullptr;
    // With no obstacle and nothing to undo, marked layers alone need no pass. They stay marked
    // until an obstacle arrives.
    if (occupied == 0 && m_DirtyBounds.empty())
        return;

    dynamic_array<MinMaxAABB> newBounds(kMemTempAlloc);
    for (size_t i = 0; i < m_Obstacles.size(); ++i)
    {
        CarveObstacle& slot = m_Obstacles[i];
        if (!slot.obstacle || slot.version == slot.obstacle->GetVersion())
            continue;
        slot.version = slot.obstacle->GetVersion();
        // Pushed before the new bounds replace it: the old bounds find the tiles the obstacle
        // left, newBounds those it entered.
        m_DirtyBounds.push_back(slot.carvedBounds);
        slot.obstacle->GetCarveData(slot.carveData);
        slot.carvedBounds = slot.carveData.bounds;
        newBounds.push_back(slot.carvedBounds);
    }
    if (newBounds.empty() && m_DirtyBounds.empty() && m_DirtyLayers.empty())
        return;

    NavMeshManager* manager = GetNavMeshManager();
    if (!manager)
        return;
    const float h = manager->GetNavMeshParams().walkableHeight;
    const float r = manager->GetNavMeshParams().walkableRadius;
    dynamic_array<NavMeshManager::TileLocation> locations(kMemTempAlloc);
    manager->GetSourceTileDataBounds(locations);
    dynamic_array<CarveBox> boxes(kMemTempAlloc);
    boxes.resize_uninitialized(m_Obstacles.size());
    for (size_t i = 0; i < boxes.size(); ++i)
        boxes[i] = ToCarveBox(m_Obstacles[i].carvedBounds);
    // Without the memory, each test works the two boxes out itself.
    const CarveBox* boxData = boxes.size() == m_Obstacles.size() ? boxes.data() : nullptr;
    m_CarveTiles.reserve(locations.size());
    for (size_t t = 0; t < locations.size(); ++t)
    {
        const NavMeshManager::TileLocation& at = locations[t];
        // Grown by the agent's size, since an obstacle outside the tile can still block an agent
        // standing in it. With radius 0.5 each side moves out by 0.7075; with height 2 a tile
        // whose top is at 3 is tested up to 5.
        MinMaxAABB box = at.bounds;
        // 1.415 rather than the square root of two, as the baked tiles were cut with it.
        box.m_Min.x -= 1.415f * r;
        box.m_Min.z -= 1.415f * r;
        box.m_Max.x += 1.415f * r;
        box.m_Max.z += 1.415f * r;
        box.m_Max.y += h;
        const CarveBox tileBox = ToCarveBox(box);
        CarveDataArrays record;
        record.surfaceId = at.surfaceId;
        record.tileX = at.x;
        record.tileY = at.y;
        if (m_DirtyLayers.find(at.surfaceId) == m_DirtyLayers.end())
        {
            if (CollectCarveDataAndOperation(record, tileBox, newBounds, boxData) != kCarveOperationNone)
                m_CarveTiles.push_back(std::move(record));
        }
        else
        {
            // On a marked surface one overlapping obstacle is enough, changed or not. Tiles
            // without one get no record.
            for (size_t i = 0; i < m_Obstacles.size(); ++i)
                if (m_Obstacles[i].obstacle &&
                    CarveBoxesOverlap(boxData ? boxData[i] : ToCarveBox(m_Obstacles[i].carvedBounds),
                                      tileBox))
                    record.carveData.push_back(m_Obstacles[i].carveData);
            if (!record.carveData.empty())
                m_CarveTiles.push_back(std::move(record));
        }
    }
    CarveResult zero = {nullptr, 0, 0, 0};
    m_Results.resize_initialized(m_CarveTiles.size(), zero);
    // Cleared only after the tiles are recorded; the early returns above keep the marks for a
    // later pass.
    m_DirtyLayers.clear();
    m_DirtyBounds.clear();
}

// Hands the jobs raw pointers into both arrays, which is why PrepareCarving applies a pending pass
// before it fills them again.
void NavMeshCarving::Carve()
{
    if (m_CarveTiles.empty())
        return;
    SyncFence(m_Fence);
    s_info.count = m_CarveTiles.size();
    s_info.tiles = m_CarveTiles.data();
    s_info.results = m_Results.data();
    ScheduleForEach(m_Fence, CarveJobMultithreaded, &s_info, (int)m_CarveTiles.size(), nullptr, kHighJobPriority);
}

// Runs on worker threads. An index touches only its own tile and result, so no lock is needed.
void NavMeshCarving::CarveJobMultithreaded(void* description, unsigned index)
{
    CarveJobInfo& info = *static_cast<CarveJobInfo*>(description);
    const NavMeshManager* manager = GetNavMeshManager();
    const NavMeshParams& params = manager->GetNavMeshParams();
    CarveResult& result = info.results[index];
    result.data = nullptr;
    result.dataSize = 0;
    // Stands if the source tile is not found; ApplyCarveResults then removes the live tile and
    // adds nothing.
    result.status = kCarveTileInvalid;
    CarveDataArrays& tile = info.tiles[index];
    const NavMeshTileData* source = manager->GetSourceTileDataAt(tile.surfaceId, tile.tileX, tile.tileY);
    if (source)
    {
        // Slots are reused in varying order; sorting keeps the cut from depending on it.
        if (!tile.carveData.empty())
            std::sort(tile.carveData.begin(), tile.carveData.end(), CompareCarveData);
        result.status = CarveNavMeshTile(&result.data, &result.dataSize, source->m_MeshData.data(),
                                         (int)source->m_MeshData.size(), tile.carveData.size(),
                                         tile.carveData.data(), params.walkableHeight, params.walkableRadius,
                                         params.tileSize);
    }
    __atomic_store_n(&result.done, 1, __ATOMIC_RELEASE);
}

// Orders by x, then z, then y; at one position the larger shape goes first, so extents (2,1,1)
// with 6 come before (1,1,1) with 3.
bool NavMeshCarving::CompareCarveData(const NavMeshCarveData& a, const NavMeshCarveData& b)
{
    if (a.position.x != b.position.x)
        return a.position.x < b.position.x;
    if (a.position.z != b.position.z)
        return a.position.z < b.position.z;
    if (a.position.y != b.position.y)
        return a.position.y < b.position.y;
    return SqrMagnitude(a.extents) > SqrMagnitude(b.extents);
}

void NavMeshCarving::ApplyCarveResults()
{
    NavMeshManager* manager = GetNavMeshManager();
    // Tiles go in in pass order (the mesh hands out tile slots and links in the order it is
    // given them), each as soon as its job is done, while the later ones are still being cut; a
    // wait runs other jobs meanwhile. The jobs read only the source blocks, never the mesh.
    JobQueue* queue = GetJobQueue();
    const bool inFlight = !m_Fence.IsEmpty();
    for (size_t i = 0; i < m_CarveTiles.size() && i < m_Results.size(); ++i)
    {
        const CarveDataArrays& tile = m_CarveTiles[i];
        CarveResult& result = m_Results[i];
        if (inFlight)
            while (!__atomic_load_n(&result.done, __ATOMIC_ACQUIRE))
                if (!queue || !queue->ExecuteOneJob())
                    std::this_thread::yield();
        if (!manager)
        {
            dtFree(result.data);
            continue;
        }
        if (result.status == kCarveTileUnchanged)
            manager->RestoreTileAt(tile.surfaceId, tile.tileX, tile.tileY);
        else
        {
            manager->RemoveTileAt(tile.surfaceId, tile.tileX, tile.tileY);
            if (result.status == kCarveTileCarved && result.data && result.dataSize > 0)
                manager->AddTile(result.data, result.dataSize, tile.surfaceId);
            else
                dtFree(result.data);
        }
        // The block now belongs to the mesh or is freed, so the record must not keep it.
        result.data = nullptr;
    }
    // A job sets done before it has fully returned, so the fence is still synced before the arrays
    // go.
    SyncFence(m_Fence);
    m_CarveTiles.clear();
    m_Results.clear_dealloc();
}
