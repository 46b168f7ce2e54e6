/*
 * Owns the loaded navigation mesh and what works on it: the queries, the crowd and the carving.
 * The first LoadData builds these systems from the asset's parameters, later ones add surfaces
 * with matching parameters, and unloading the last surface drops the mesh again. Agents, obstacles
 * and links register here and stay registered across reloads. In a frame, Update applies finished
 * carving, refreshes links and moves the crowd; UpdatePostScript then updates the obstacles and
 * starts the next carving pass. Since the carving jobs read the surface map, changes to it first
 * apply any pass in flight.
 */
#include "Runtime/NavMesh/NavMeshManager.h"

#include "External/Recast/Detour/Source/DetourAlloc.h"
#include "External/Recast/Detour/Source/DetourNavMesh.h"
#include "External/Recast/Detour/Source/DetourNavMeshQuery.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/NavMesh/NavMeshAgent.h"
#include "Runtime/NavMesh/NavMeshCarving.h"
#include "Runtime/NavMesh/NavMeshObstacle.h"
#include "Runtime/NavMesh/OffMeshLink.h"
#include "Runtime/Threads/JobFence.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/NavMesh/Crowd/DetourCrowd.h"
#include "Runtime/NavMesh/HeightMeshQuery.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <new>

namespace
{
NavMeshManager* s_NavMeshManager = nullptr;

// One job's share of the agents. The three pointers start at the same agent, so index i means the
// same agent in each.
struct TransformSlice
{
    NavMeshAgent* const* agents;
    Transform** transforms;
    int* masks;
    int count;
    float dt;
};
struct TransformJobs
{
    TransformSlice slices[16];
    int count;
};

// Slices do not overlap, so the jobs write their masks and transforms without locks. Messages are
// left to the caller, which sends them once the jobs are done.
void UpdateTransformsGetMessagesMultiThreaded(void* data, unsigned int index)
{
    const TransformSlice& slice = static_cast<TransformJobs*>(data)->slices[index];
    for (int i = 0; i < slice.count; ++i)
        slice.masks[i] = slice.agents[i]->UpdateTransformGetMessageMask(slice.dt, &slice.transforms[i]);
}

// Moves the last entry into the freed index and renumbers it.
template <class T, class HandleOf> void RemoveFromRegistry(dynamic_array<T>& registry, int& handle, HandleOf handleOf)
{
    if (handle < 0 || handle >= (int)registry.size())
        return;
    const int last = (int)registry.size() - 1;
    if (handle != last)
    {
        registry[(size_t)handle] = registry[(size_t)last];
        handleOf(registry[(size_t)handle]) = handle;
    }
    registry.resize_uninitialized((size_t)last);
    handle = -1;
}
bool s_CrowdInitializationFails = false;

const int kQueryNodes = 4096;
const int kInitialCrowdSize = 4;
const float kDefaultPredictionTime = 2.0f;
const int kDefaultIterationsPerFrame = 100;
// Must not exceed the length of TransformJobs::slices, which is filled up to this count.
const int kMaxTransformJobs = 16;

// Avoidance presets 1 to 4 sample ever more finely: divisions, rings, depth.
const unsigned char kAvoidancePresets[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};

struct NavMeshUpdate
{
    static void Forward()
    {
        if (NavMeshManager* manager = GetNavMeshManager())
            manager->Update();
    }
};

struct NavMeshUpdatePostScript
{
    static void Forward()
    {
        if (NavMeshManager* manager = GetNavMeshManager())
            manager->UpdatePostScript();
    }
};

// The index counts the asset's tiles including empty ones, so it can be used to look the tile up
// in m_NavMeshTiles.
void LogTileFailure(dtStatus status, int index)
{
    if (status & (DT_WRONG_MAGIC | DT_WRONG_VERSION))
        ErrorString("Loading NavMesh failed - wrong format. Please rebake the NavMesh.");
    else if (status & DT_OUT_OF_MEMORY)
        ErrorString("Loading NavMesh failed - out of memory.");
    else
        ErrorString(Format("Loading NavMesh tile #%i failed. Error code: %x", index, status));
}
} // namespace

// Navigation blocks are 16-byte aligned, as baked tiles are. Memory from here has to be released
// through OrvexDetourFree, which uses the same label.
void* OrvexDetourAlloc(int size)
{
    return ORVEX_MALLOC_ALIGNED(kMemNavigation, (size_t)size, 16);
}

void OrvexDetourFree(void* ptr)
{
    ORVEX_FREE(kMemNavigation, ptr);
}

void* OrvexDetourAllocTemp(int size)
{
    return ORVEX_MALLOC_ALIGNED(kMemTempAlloc, (size_t)size, 16);
}

void OrvexDetourFreeTemp(void* ptr)
{
    ORVEX_FREE(kMemTempAlloc, ptr);
}

void* OrvexDetourRealloc(void* ptr, int size)
{
    return ORVEX_REALLOC_ALIGNED(kMemNavigation, ptr, (size_t)size, 16);
}

void NavMeshManager::SetCrowdInitializationFailsForTesting(bool fails)
{
    s_CrowdInitializationFails = fails;
}

NavMeshManager::NavMeshManager()
    : m_Params()
    , m_AvoidancePredictionTime(kDefaultPredictionTime)
    , m_PathfindingIterationsPerFrame(kDefaultIterationsPerFrame)
    , m_CrowdSystem(nullptr)
    , m_NavMesh(nullptr)
    , m_NavMeshQuery(nullptr)
    , m_HeightMeshQuery(nullptr)
    , m_Carving(nullptr)
    , m_NextSurfaceId(0)
    , m_MeshGeneration(1)
{
    // The hooks are set before any navigation object exists, so all its memory comes from and
    // returns to the same allocator.
    m_QueryExtents[0] = m_QueryExtents[1] = m_QueryExtents[2] = 0;
    dtAllocSetCustom(OrvexDetourAlloc, OrvexDetourFree, OrvexDetourAllocTemp, OrvexDetourFreeTemp,
                     OrvexDetourRealloc);
}

// Cleanup goes first, as it still needs the carving and the crowd to apply results and detach
// agents.
NavMeshManager::~NavMeshManager()
{
    Cleanup();
    if (m_Carving)
    {
        m_Carving->~NavMeshCarving();
        ORVEX_FREE(kMemNavigation, m_Carving);
        m_Carving = nullptr;
    }
    if (m_CrowdSystem)
    {
        m_CrowdSystem->~dtCrowd();
        ORVEX_FREE(kMemNavigation, m_CrowdSystem);
        m_CrowdSystem = nullptr;
    }
    // Only now, with the mesh, carving and crowd gone, is nothing left that was allocated through
    // the hooks.
    dtAllocSetCustom(nullptr, nullptr, nullptr, nullptr, nullptr);
    m_Surfaces.clear();
}

void NavMeshManager::SetAvoidancePredictionTime(float seconds)
{
    // Written so that a NaN ends up as 0 too. The value is kept because the crowd may not exist
    // yet.
    m_AvoidancePredictionTime = seconds > 0 ? seconds : 0.0f;
    if (m_CrowdSystem)
        m_CrowdSystem->setAvoidancePredictionTime(m_AvoidancePredictionTime);
}

void NavMeshManager::SetPathfindingIterationsPerFrame(int iterations)
{
    m_PathfindingIterationsPerFrame = iterations > 0 ? iterations : 0;
    if (m_CrowdSystem)
        m_CrowdSystem->setPathfindingIterationsPerFrame(m_PathfindingIterationsPerFrame);
}

bool NavMeshManager::TileDataConforms(const NavMeshData* data) const
{
    return CompareNavMeshParams(m_Params, data->m_NavMeshParams);
}

// Returns the new surface's id, or 0 on failure. An asset without tiles fails silently, since no
// mesh is built for it.
int NavMeshManager::LoadData(const NavMeshData* data)
{
    if (!data)
        return 0;
    if (!m_NavMesh)
    {
        InitializeNavMeshSystems(data);
        if (!m_NavMesh)
            return 0;
    }
    else if (!TileDataConforms(data))
    {
        ErrorString("Loading additional NavMesh failed. NavMeshes must be baked using identical bake settings.");
        return 0;
    }
    // The carving jobs read the surface records: none may be in flight while one is added.
    if (m_Carving)
        m_Carving->ApplyCarveResults();
    const int surfaceId = LoadDataInternal(data);
    if (surfaceId == 0)
    {
        // A mesh built just for this failed load is dropped, so the next asset may bring different
        // parameters.
        if (m_Surfaces.empty())
            Cleanup();
        return 0;
    }
    // Resting obstacles have to be cut into the new tiles as well; the next pass does so.
    if (m_Carving)
        m_Carving->SetDirtyLayer(surfaceId);
    for (size_t i = 0; i < m_Agents.size(); ++i)
        m_Agents[i]->OnNavMeshAdded();
    return surfaceId;
}

void NavMeshManager::CleanupWithError(const char* reason)
{
    if (reason)
        ErrorString(Format("Creating NavMesh failed: '%s'", reason));
    else
        ErrorString("Creating NavMesh failed");
    Cleanup();
}

// Builds the systems in the order they depend on each other: the query needs the mesh, and the
// crowd needs the mesh and the height query. Any failure cleans up what was built so far, leaving
// m_NavMesh null, which LoadData takes as failure.
void NavMeshManager::InitializeNavMeshSystems(const NavMeshData* data)
{
    Cleanup();
    if (data->m_NavMeshTiles.empty())
        return;

    m_Params = data->m_NavMeshParams;
    // Radius sideways, height vertically.
    m_QueryExtents[0] = m_Params.walkableRadius;
    m_QueryExtents[1] = m_Params.walkableHeight;
    m_QueryExtents[2] = m_Params.walkableRadius;

    m_NavMesh = dtAllocNavMesh();
    if (!m_NavMesh)
        return CleanupWithError("Out of memory");
    const dtNavMeshParams params = {m_Params.tileSize, m_Params.walkableHeight, m_Params.walkableRadius,
                                    m_Params.walkableClimb, m_Params.cellSize};
    if (dtStatusFailed(m_NavMesh->init(&params)))
        return CleanupWithError("Initialization");
    m_NavMeshQuery = dtAllocNavMeshQuery(m_NavMesh, kQueryNodes);
    if (!m_NavMeshQuery)
        return CleanupWithError("Query allocation");
    void* memory = ORVEX_MALLOC_ALIGNED(kMemNavigation, sizeof(HeightMeshQuery), 16);
    if (!memory)
        return CleanupWithError("Height query allocation");
    m_HeightMeshQuery = new (memory) HeightMeshQuery();
    // A little slack on the climb: a walkableClimb of 0.4 gives 0.42.
    m_HeightMeshQuery->Init(m_Params.walkableClimb * 1.05f, m_Params.cellSize);
    if (!InitializeCrowdSystem(m_Params.walkableRadius * 10.0f))
        return CleanupWithError("Crowd initialization");
    // Cleanup leaves the carving alive, so the slots that obstacles hold in it stay valid; it is
    // made only once.
    if (!m_Carving)
    {
        void* carving = ORVEX_MALLOC_ALIGNED(kMemNavigation, sizeof(NavMeshCarving), 16);
        if (!carving)
            return CleanupWithError("Out of memory");
        m_Carving = new (carving) NavMeshCarving();
    }
    for (size_t i = 0; i < m_Obstacles.size(); ++i)
        m_Obstacles[i].obstacle->OnNavMeshInitialize();
}

// Creates the crowd on the first call and only points it at the new mesh on later ones.
bool NavMeshManager::InitializeCrowdSystem(float maxAgentRadius)
{
    if (!m_CrowdSystem)
    {
        void* memory = ORVEX_MALLOC_ALIGNED(kMemNavigation, sizeof(dtCrowd), 16);
        if (!memory)
            return false;
        m_CrowdSystem = new (memory) dtCrowd();
        if (s_CrowdInitializationFails || !m_CrowdSystem->init(kInitialCrowdSize))
        {
            // A crowd that never initialised would never be initialised again: the next load retries.
            m_CrowdSystem->~dtCrowd();
            ORVEX_FREE(kMemNavigation, m_CrowdSystem);
            m_CrowdSystem = nullptr;
            return false;
        }
        // The presets start from preset 0 and change just the three sampling values; preset 3
        // reads row 2 and gets 7, 2 and 3.
        const dtObstacleAvoidanceParams base = *m_CrowdSystem->getObstacleAvoidanceParams(0);
        for (int preset = 1; preset <= 4; ++preset)
        {
            dtObstacleAvoidanceParams params = base;
            params.adaptiveDivs = kAvoidancePresets[preset - 1][0];
            params.adaptiveRings = kAvoidancePresets[preset - 1][1];
            params.adaptiveDepth = kAvoidancePresets[preset - 1][2];
            m_CrowdSystem->setObstacleAvoidanceParams(preset, &params);
        }
    }
    // Passed on for a reused crowd too, as Cleanup has put both settings back to their defaults.
    m_CrowdSystem->setAvoidancePredictionTime(m_AvoidancePredictionTime);
    m_CrowdSystem->setPathfindingIterationsPerFrame(m_PathfindingIterationsPerFrame);
    return m_CrowdSystem->setNavMesh(m_NavMesh, m_HeightMeshQuery, maxAgentRadius, kQueryNodes);
}

// Looks tiles up by position instead of keeping references, because carving removes and adds tiles
// after the load. Positions without a tile are skipped.
void NavMeshManager::RemoveTiles(int surfaceId, const dynamic_array<TilePosition>& tiles)
{
    for (const TilePosition& at : tiles)
        if (dtTileRef ref = m_NavMesh->getTileRefAt(surfaceId, at.x, at.y))
            m_NavMesh->removeTile(ref, nullptr, nullptr);
}

// Adds all tiles, height data and links of an asset under one new surface id. The surface is
// recorded last, so a failed load leaves no entry behind.
int NavMeshManager::LoadDataInternal(const NavMeshData* data)
{
    // Ids start at 1, since 0 tells the caller that loading failed.
    if (m_NextSurfaceId == 0)
        m_NextSurfaceId = 1;
    const int surfaceId = m_NextSurfaceId++;

    LayerData layer;
    layer.data = data;
    int index = 0;
    for (const NavMeshTileData& tile : data->m_NavMeshTiles)
    {
        // Counted before empty tiles are skipped, to keep the number in the error equal to the
        // tile's place in the asset.
        const int k = index++;
        if (tile.m_MeshData.empty())
            continue;
        dtTileRef ref = 0;
        // The flags are 0, so the mesh does not own the bytes: they stay part of the asset, which
        // must outlive the surface.
        const dtStatus status =
            m_NavMesh->addTile(tile.m_MeshData.data(), (int)tile.m_MeshData.size(), 0, surfaceId, &ref);
        if (dtStatusFailed(status))
        {
            LogTileFailure(status, k);
            // The tiles added so far read the asset's bytes and belong to no surface: they go now.
            RemoveTiles(surfaceId, layer.tiles);
            return 0;
        }
        const dtMeshHeader* header = m_NavMesh->getTileByRef(ref)->header;
        layer.tiles.push_back(TilePosition{header->x, header->y});
    }

    m_HeightMeshQuery->AddHeightData(surfaceId, &data->m_HeightMeshes, &data->m_Heightmaps);
    for (const AutoOffMeshLinkData& link : data->m_OffMeshLinks)
    {
        dtOffMeshConnectionParams params;
        params.startPos[0] = link.m_Start.x;
        params.startPos[1] = link.m_Start.y;
        params.startPos[2] = link.m_Start.z;
        params.endPos[0] = link.m_End.x;
        params.endPos[1] = link.m_End.y;
        params.endPos[2] = link.m_End.z;
        params.radius = link.m_Radius;
        params.costModifier = -1.0f;
        params.linkDirection = link.m_LinkDirection;
        // One flag bit per area: area 3 gives 8. Areas of 32 or more were dropped when the asset
        // was read.
        params.flags = 1u << link.m_Area;
        params.area = link.m_Area;
        params.linkType = link.m_LinkType;
        params.userId = 0;
        // A link that gets no connection is skipped without failing the load.
        if (dtPolyRef ref = m_NavMesh->addOffMeshConnection(&params))
            layer.connections.push_back(ref);
    }
    m_Surfaces[surfaceId] = layer;
    return surfaceId;
}

// Unknown ids are ignored. A carving pass in flight is applied first: its jobs read this surface,
// and its results would otherwise be added after the tiles are gone.
void NavMeshManager::UnloadData(int surfaceId)
{
    SurfaceMap::iterator it = m_Surfaces.find(surfaceId);
    if (it == m_Surfaces.end())
        return;
    if (m_Carving)
        m_Carving->ApplyCarveResults();
    m_HeightMeshQuery->RemoveHeightData(surfaceId);
    RemoveTiles(surfaceId, it->second.tiles);
    for (unsigned long long ref : it->second.connections)
        m_NavMesh->removeOffMeshConnection(ref);
    // Erased last, as the tile and connection lists used above live in this entry.
    m_Surfaces.erase(it);
    if (m_Surfaces.empty())
        Cleanup();
}

// One asset can be loaded as several surfaces. The ids are gathered first because UnloadData
// erases from the map being walked.
void NavMeshManager::PurgeData(const NavMeshData* data)
{
    dynamic_array<int> ids;
    for (const SurfaceMap::value_type& surface : m_Surfaces)
        if (surface.second.data == data)
            ids.push_back(surface.first);
    for (int id : ids)
        UnloadData(id);
}

// Drops the mesh, queries and surfaces but keeps the carving, the crowd and the registries for the
// next load. Calling it with nothing loaded is fine: both InitializeNavMeshSystems and the
// destructor do so.
void NavMeshManager::Cleanup()
{
    // Waits for a pass in flight: its jobs read the surfaces dropped below.
    if (m_Carving)
        m_Carving->ApplyCarveResults();
    // The components stay registered; agents rejoin and links are re-made when data is loaded again.
    for (size_t i = 0; i < m_Agents.size(); ++i)
        m_Agents[i]->RemoveFromCrowdSystem();
    for (size_t i = 0; i < m_OffMeshLinks.size(); ++i)
        m_OffMeshLinks[i]->OnNavMeshCleanup();
    for (size_t i = 0; i < m_Obstacles.size(); ++i)
        m_Obstacles[i].obstacle->OnNavMeshCleanup();
    // Changes only when a mesh really goes, so a holder of an older number can tell that its mesh
    // is gone.
    if (m_NavMesh)
        ++m_MeshGeneration;
    dtFreeNavMesh(m_NavMesh);
    m_NavMesh = nullptr;
    dtFreeNavMeshQuery(m_NavMeshQuery);
    m_NavMeshQuery = nullptr;
    if (m_HeightMeshQuery)
    {
        m_HeightMeshQuery->~HeightMeshQuery();
        ORVEX_FREE(kMemNavigation, m_HeightMeshQuery);
        m_HeightMeshQuery = nullptr;
    }
    // Numbering starts over, so ids from before are reused by later loads.
    m_NextSurfaceId = 0;
    m_Surfaces.clear();
    m_PathfindingIterationsPerFrame = kDefaultIterationsPerFrame;
    m_AvoidancePredictionTime = kDefaultPredictionTime;
}

void NavMeshManager::GetReferencedInstanceIDs(std::set<int>& ids) const
{
    for (const SurfaceMap::value_type& surface : m_Surfaces)
        if (surface.second.data)
            ids.insert(surface.second.data->GetInstanceID());
}

void NavMeshManager::UpdateAllNavMeshAgentCosts(int area, float cost)
{
    if (m_CrowdSystem)
        m_CrowdSystem->UpdateFilterCost(area, cost);
}

// Aims at about ten agents per job, at most 16 jobs. Dividing what is left by the jobs left
// spreads the remainder: 25 agents make 3 jobs of 8, 8 and 9. Up to 9 agents make a single job,
// which the caller runs itself.
int SplitTransformJobs(int agents, int* sliceSizes)
{
    const int jobs = agents / 10 + 1 < kMaxTransformJobs ? agents / 10 + 1 : kMaxTransformJobs;
    int left = agents;
    for (int j = 0; j < jobs; ++j)
    {
        sliceSizes[j] = left / (jobs - j);
        left -= sliceSizes[j];
    }
    return jobs;
}

// Without a query no mesh is loaded and there is nothing to do. Carved tiles go in first, so that
// links and agents work on the mesh as it now is.
void NavMeshManager::Update()
{
    if (!m_NavMeshQuery)
        return;
    if (m_Carving)
        m_Carving->ApplyCarveResults();
    // Agents crossing a link stay on it when the link re-makes its connection under a new reference.
    dynamic_array<AgentLinkState> states(kMemTempAlloc);
    ExtractAgentLinkStates(m_Agents, states);
    UpdateOffMeshLinks();
    UpdateAgentLinkStates(states, m_Agents);
    UpdateCrowdSystem();
}

// In play mode the links use UpdateMovedPositions, outside it UpdatePositions.
void NavMeshManager::UpdateOffMeshLinks()
{
    const bool playing = IsWorldPlaying();
    for (size_t i = 0; i < m_OffMeshLinks.size(); ++i)
    {
        if (playing)
            m_OffMeshLinks[i]->UpdateMovedPositions();
        else
            m_OffMeshLinks[i]->UpdatePositions();
    }
}

void NavMeshManager::UpdateCrowdSystem()
{
    TimeManager* time = GetTimeManagerPtr();
    const float dt = time ? time->GetDeltaTime() : 0.0f;
    // With no time passed, as when paused, agents stay where they are and no messages are sent.
    if (dt == 0.0f || m_Agents.empty() || !m_CrowdSystem)
        return;
    m_CrowdSystem->update(dt);

    const int count = (int)m_Agents.size();
    dynamic_array<Transform*> transforms(kMemTempAlloc);
    dynamic_array<int> masks(kMemTempAlloc);
    transforms.resize_initialized((size_t)count, nullptr);
    masks.resize_initialized((size_t)count, 0);
    int sizes[kMaxTransformJobs];
    TransformJobs jobs;
    jobs.count = SplitTransformJobs(count, sizes);
    int first = 0;
    for (int j = 0; j < jobs.count; ++j)
    {
        // Each slice starts where the previous one ended, so together they cover all agents
        // exactly once.
        jobs.slices[j] = TransformSlice{m_Agents.data() + first, transforms.data() + first, masks.data() + first,
                                        sizes[j], dt};
        first += sizes[j];
    }
    if (jobs.count == 1)
        UpdateTransformsGetMessagesMultiThreaded(&jobs, 0);
    else
    {
        JobFence fence;
        ScheduleForEach(fence, UpdateTransformsGetMessagesMultiThreaded, &jobs, jobs.count, nullptr,
                        kHighJobPriority);
        // The jobs use arrays and a description on this stack frame, so they must finish before it
        // is left.
        CompleteFenceInternal(fence);
    }

    // The agents do not react to the changes they made themselves; everything else does.
    MessageHandler* handler = Orvex::GameObject::GetMessageHandlerPtr();
    if (handler)
        handler->SetMessageEnabled(NavMeshAgent::GetClassIDStatic(), kTransformChanged.messageID, false);
    // Sent from this thread after all agents have moved, so receivers do not see a half-updated
    // crowd. A mask of 0 means no change to report.
    for (int i = 0; i < count; ++i)
        if (masks[(size_t)i] != 0)
            transforms[(size_t)i]->SendTransformChanged(masks[(size_t)i]);
    if (handler)
        handler->SetMessageEnabled(NavMeshAgent::GetClassIDStatic(), kTransformChanged.messageID, true);
}

// The handle is the index in m_Agents; the manager rewrites it when a removal moves the agent.
void NavMeshManager::RegisterAgent(NavMeshAgent& agent, int& handle)
{
    handle = (int)m_Agents.size();
    m_Agents.push_back(&agent);
}

void NavMeshManager::UnregisterAgent(int& handle)
{
    RemoveFromRegistry(m_Agents, handle, [](NavMeshAgent* agent) -> int& { return agent->GetManagerHandle(); });
}

namespace
{
const char* const kAgentAndObstacleWarning =
    "NavMeshAgent and NavMeshObstacle components are active at the same time. This can lead to errorneous behavior.";

// A component counts only while it holds a manager handle, so one that exists but is not
// registered raises no warning.
template <class T> bool HasRegistered(Orvex::GameObject* gameObject)
{
    T* component = gameObject ? gameObject->QueryComponent<T>() : nullptr;
    return component && component->GetManagerHandle() != -1;
}
} // namespace

void NavMeshManager::RegisterObstacle(NavMeshObstacle& obstacle, int& handle)
{
    handle = (int)m_Obstacles.size();
    ObstacleEntry entry = {&obstacle, -1, -1};
    m_Obstacles.push_back(entry);
    Orvex::GameObject* gameObject = obstacle.GetGameObjectPtr();
    if (HasRegistered<NavMeshAgent>(gameObject))
        WarningStringObject(kAgentAndObstacleWarning, gameObject);
}

// Leaves the carving and the crowd before the registry entry goes, since the entry holds the
// handles for both. The entry moved into its place brings its own handles along.
void NavMeshManager::UnregisterObstacle(int& handle)
{
    if (handle < 0 || handle >= (int)m_Obstacles.size())
        return;
    ObstacleEntry& entry = m_Obstacles[(size_t)handle];
    if (entry.carvingHandle != -1 && m_Carving)
        m_Carving->RemoveObstacle(entry.carvingHandle);
    if (entry.crowdHandle != -1 && m_CrowdSystem)
        m_CrowdSystem->RemoveObstacle(entry.crowdHandle);
    entry.crowdHandle = -1;
    RemoveFromRegistry(m_Obstacles, handle,
                       [](ObstacleEntry& moved) -> int& { return moved.obstacle->GetManagerHandle(); });
}

void NavMeshManager::RegisterOffMeshLink(OffMeshLink& link, int& handle)
{
    handle = (int)m_OffMeshLinks.size();
    m_OffMeshLinks.push_back(&link);
}

void NavMeshManager::UnregisterOffMeshLink(int& handle)
{
    RemoveFromRegistry(m_OffMeshLinks, handle, [](OffMeshLink* link) -> int& { return link->GetManagerHandle(); });
}

// Returns 0 without a mesh or for an area that has no flag bit. The link takes the agent radius
// the mesh was baked for.
unsigned long long NavMeshManager::AddOffMeshConnection(const Vector3f& start, const Vector3f& end, int userId,
                                                        bool bidirectional, unsigned char area)
{
    if (!m_NavMesh || area >= 32)
        return 0;
    dtOffMeshConnectionParams params;
    for (int i = 0; i < 3; ++i)
    {
        params.startPos[i] = start[i];
        params.endPos[i] = end[i];
    }
    params.radius = m_Params.walkableRadius;
    params.costModifier = -1.0f;
    params.linkDirection = bidirectional ? 1 : 0;
    params.flags = 1u << area;
    params.area = area;
    params.linkType = 0;
    params.userId = (unsigned int)userId;
    return m_NavMesh->addOffMeshConnection(&params);
}

void NavMeshManager::RemoveOffMeshConnection(unsigned long long ref)
{
    if (m_NavMesh)
        m_NavMesh->removeOffMeshConnection(ref);
}

void NavMeshManager::SetOffMeshConnectionCostOverride(unsigned long long ref, float cost)
{
    if (m_NavMesh)
        m_NavMesh->setOffMeshConnectionCostModifier(ref, cost);
}

// A link is active while its flags are not 0. Switching it off clears them but leaves the area,
// from which the flag is rebuilt later: area 5 gives 32.
void NavMeshManager::SetOffMeshConnectionActive(unsigned long long ref, bool active)
{
    if (!m_NavMesh)
        return;
    unsigned int flags = 0;
    unsigned char area = 0;
    m_NavMesh->getPolyFlagsAndArea(ref, &flags, &area);
    // Already in the wanted state, so the mesh is not touched.
    if ((flags != 0) == active)
        return;
    m_NavMesh->setOffMeshConnectionFlags(ref, active ? 1u << (area & 31) : 0u);
}

// On false the three outputs keep their old values.
bool NavMeshManager::GetOffMeshConnection(unsigned long long ref, Vector3f& start, Vector3f& end, float& radius) const
{
    const dtOffMeshConnection* connection = m_NavMesh ? m_NavMesh->getOffMeshConnection(ref) : nullptr;
    if (!connection)
        return false;
    start = Vector3f(connection->endPoints[0].pos[0], connection->endPoints[0].pos[1], connection->endPoints[0].pos[2]);
    end = Vector3f(connection->endPoints[1].pos[0], connection->endPoints[1].pos[1], connection->endPoints[1].pos[2]);
    radius = connection->radius;
    return true;
}

bool NavMeshManager::IsOffMeshConnectionOccupied(unsigned long long ref) const
{
    return m_CrowdSystem && m_CrowdSystem->IsRefOccupied(ref);
}

// The order matters: obstacles are added to or removed from the carving first, PrepareCarving then
// gathers the affected tiles, and Carve starts the jobs for them.
void NavMeshManager::UpdatePostScript()
{
    UpdateNavMeshObstacles();
    if (!m_Carving)
        return;
    m_Carving->PrepareCarving();
    m_Carving->Carve();
    // Outside play mode nothing runs the next update soon: the results go in at once.
    if (!IsWorldPlaying())
        m_Carving->ApplyCarveResults();
}

// Reads the baked tiles rather than the live mesh, so a tile that carving has removed altogether
// is still listed and can come back.
void NavMeshManager::GetSourceTileDataBounds(dynamic_array<TileLocation>& out) const
{
    out.clear();
    for (const SurfaceMap::value_type& surface : m_Surfaces)
    {
        if (!surface.second.data)
            continue;
        for (const NavMeshTileData& tile : surface.second.data->m_NavMeshTiles)
        {
            // Covers empty tiles too; a header may only be read from a blob that can hold one.
            if (tile.m_MeshData.size() < sizeof(dtMeshHeader))
                continue;
            const dtMeshHeader* h = reinterpret_cast<const dtMeshHeader*>(tile.m_MeshData.data());
            TileLocation at;
            at.surfaceId = surface.first;
            at.x = h->x;
            at.y = h->y;
            at.bounds = MinMaxAABB(Vector3f(h->bmin), Vector3f(h->bmax));
            out.push_back(at);
        }
    }
}

// Called from the carving jobs, so it only reads. The result points into the asset and stays valid
// while the surface is loaded; null if the surface or position is unknown.
const NavMeshTileData* NavMeshManager::GetSourceTileDataAt(int surfaceId, int x, int y) const
{
    SurfaceMap::const_iterator it = m_Surfaces.find(surfaceId);
    if (it == m_Surfaces.end() || !it->second.data)
        return nullptr;
    for (const NavMeshTileData& tile : it->second.data->m_NavMeshTiles)
    {
        if (tile.m_MeshData.size() < sizeof(dtMeshHeader))
            continue;
        const dtMeshHeader* h = reinterpret_cast<const dtMeshHeader*>(tile.m_MeshData.data());
        if (h->x == x && h->y == y)
            return &tile;
    }
    return nullptr;
}

void NavMeshManager::RemoveTileAt(int surfaceId, int x, int y)
{
    if (!m_NavMesh)
        return;
    if (dtTileRef ref = m_NavMesh->getTileRefAt(surfaceId, x, y))
        m_NavMesh->removeTile(ref, nullptr, nullptr);
}

// Puts the baked tile back in place of a carved one, which has to go first to free the position.
// The flags are 0 again, as the bytes belong to the asset.
void NavMeshManager::RestoreTileAt(int surfaceId, int x, int y)
{
    RemoveTileAt(surfaceId, x, y);
    const NavMeshTileData* source = GetSourceTileDataAt(surfaceId, x, y);
    if (m_NavMesh && source)
        m_NavMesh->addTile(source->m_MeshData.data(), (int)source->m_MeshData.size(), 0, surfaceId, nullptr);
}

// Takes over the block in every case: the mesh frees it with the tile, or it is freed here when it
// cannot be added. The caller must not use it afterwards.
void NavMeshManager::AddTile(unsigned char* data, int dataSize, int surfaceId)
{
    if (!m_NavMesh || dtStatusFailed(m_NavMesh->addTile(data, dataSize, DT_TILE_FREE_DATA, surfaceId, nullptr)))
        dtFree(data);
}

// Moves each obstacle between two treatments by its current state, so it is either cut out of the
// mesh or avoided by the crowd. An obstacle that starts moving leaves the carving and joins the
// crowd in the same call.
void NavMeshManager::UpdateNavMeshObstacles()
{
    for (size_t i = 0; i < m_Obstacles.size(); ++i)
    {
        ObstacleEntry& entry = m_Obstacles[i];
        NavMeshObstacle& obstacle = *entry.obstacle;
        // Has to come first, as the choice below depends on whether the obstacle is moving.
        obstacle.UpdateState();
        // A carving obstacle at rest is cut out of the mesh instead of being avoided.
        const bool carves = obstacle.GetCarving() && !obstacle.IsMoving();
        if (m_Carving && carves && entry.carvingHandle == -1)
            m_Carving->AddObstacle(obstacle, entry.carvingHandle);
        else if (m_Carving && !carves && entry.carvingHandle != -1)
            m_Carving->RemoveObstacle(entry.carvingHandle);
        if (!m_CrowdSystem)
            continue;
        if (carves)
        {
            if (entry.crowdHandle != -1)
                m_CrowdSystem->RemoveObstacle(entry.crowdHandle);
            entry.crowdHandle = -1;
            continue;
        }
        // If the crowd takes no further obstacle, this one is passed over for now and tried again
        // on the next call.
        if (entry.crowdHandle == -1 && !m_CrowdSystem->AddObstacle(entry.crowdHandle))
            continue;
        const Vector3f extents = obstacle.GetWorldExtents();
        const Vector3f velocity = obstacle.GetVelocity();
        Vector3f centre, x, y, z;
        obstacle.GetWorldCenterAndAxes(centre, x, y, z);
        m_CrowdSystem->SetObstaclePositionAndVelocity(entry.crowdHandle, centre.GetPtr(), velocity.GetPtr());
        if (obstacle.GetShape() == kObstacleShapeCapsule)
            m_CrowdSystem->SetObstacleCylinder(entry.crowdHandle, extents.GetPtr(), x.GetPtr(), y.GetPtr(), z.GetPtr());
        else
            m_CrowdSystem->SetObstacleBox(entry.crowdHandle, extents.GetPtr(), x.GetPtr(), y.GetPtr(), z.GetPtr());
    }
}

void InitializeNavMeshManager()
{
    void* memory = ORVEX_MALLOC_ALIGNED(kMemNavigation, sizeof(NavMeshManager), 16);
    s_NavMeshManager = new (memory) NavMeshManager();
    // The callbacks look the manager up on each call, so they may stay installed after it is gone
    // and then do nothing.
    gPlayerLoopCallbacks.NavMeshUpdate = NavMeshUpdate::Forward;
    gPlayerLoopCallbacks.NavMeshUpdatePostScript = NavMeshUpdatePostScript::Forward;
}

void CleanupNavMeshManager()
{
    if (!s_NavMeshManager)
        return;
    // The pointer is cleared only afterwards: the destructor applies a pending carving pass, whose
    // jobs and results reach the manager through GetNavMeshManager.
    s_NavMeshManager->~NavMeshManager();
    ORVEX_FREE(kMemNavigation, s_NavMeshManager);
    s_NavMeshManager = nullptr;
}

NavMeshManager* GetNavMeshManager()
{
    return s_NavMeshManager;
}
