/*
 * Keeps the agents and obstacles of a crowd in growable slot arrays and manages their paths, links
 * and move requests. Handles are slot indexes, and free slots form a chain threaded through a
 * field of the records themselves. init must come first and setNavMesh second, as adding an agent
 * needs both the default filter and a query. A move order is put in a queue and later answered by
 * a corridor of polygons from setAgentPath, while filter changes only mark paths as stale.
 * Distances, corners and link occupation are derived state that each change here has to reset.
 */
#include "Runtime/NavMesh/Crowd/DetourCrowd.h"

#include "External/Recast/Detour/Source/DetourAlloc.h"
#include "External/Recast/Detour/Source/DetourCommon.h"
#include "Runtime/NavMesh/HeightMeshQuery.h"
#include "Runtime/NavMesh/HullAvoidance.h"

#include <math.h>
#include <new>
#include <string.h>

// One set for the whole process: setNavMesh of any crowd replaces these queries and purge frees
// them.
dtNavMeshQuery* gMTNavMeshQuery[DT_CROWD_MT_QUERY_COUNT];

namespace
{
const int kPathBlock = 32;
const int kGridItemsPerSlot = 8;
// These flag bits survive when a slot is given to a new agent; addAgent clears the others.
const unsigned char kKeptAgentFlags = 64 | 128;
const dtObstacleAvoidanceParams kDefaultAvoidance = {0.7f, 0.2f, 0.1f, 2.0f, 7, 3, 3};

// Grows a raw array of n0 records to n1; records are relocated bitwise (they hold no pointers to
// themselves). Null on failure, the old array kept.
template<class T> T* GrowRecords(T* old, int n0, int n1)
{
    const long long bytes = (long long)n1 * (long long)sizeof(T);
    // dtAlloc takes an int, so the size is computed in 64 bits and refused above 2147483647 bytes.
    if (n1 <= 0 || bytes > 0x7fffffff)
        return nullptr;
    T* grown = (T*)dtAlloc((int)bytes);
    if (!grown)
        return nullptr;
    if (old && n0 > 0)
        memcpy((void*)grown, (const void*)old, sizeof(T) * n0);
    return grown;
}

template<class T> bool GrowArray(T*& array, int n0, int n1)
{
    T* grown = GrowRecords(array, n0, n1);
    if (!grown)
        return false;
    // The old records are freed without running destructors, because their contents live on in the
    // bitwise copy.
    dtFree(array);
    array = grown;
    return true;
}

void SetObstacleShape(dtCrowdObstacle& o, int shape, const float* extents, const float* xAxis, const float* yAxis,
                      const float* zAxis)
{
    o.shape = shape;
    dtVcopy(o.extents, extents);
    dtVcopy(o.xAxis, xAxis);
    dtVcopy(o.yAxis, yAxis);
    dtVcopy(o.zAxis, zAxis);
    // The world extents depend on shape, size and axes together, so they are recomputed whenever
    // these are set.
    if (shape == DT_CROWD_OBSTACLE_BOX)
        CalcBoxWorldExtents(o.worldExtents, extents, xAxis, yAxis, zAxis);
    else
        CalcCapsuleWorldExtents(o.worldExtents, extents, xAxis, yAxis, zAxis);
}

// Returns the length of the path only if it is fully known from the corners, else INFINITY. From
// (0,0,0) over (3,0,0) to an end corner at (3,0,4) it is 3 + 4 = 7.
float KnownPathLength(const float* pos, int ncorners, const unsigned char* flags, const float* corners,
                      const dtPathCorridor& corridor)
{
    if (ncorners)
    {
        // The corner list has limited room. If its last entry is not the end of the path, more
        // path follows and the sum would be too short.
        if (!(flags[ncorners - 1] & DT_STRAIGHTPATH_END))
            return INFINITY;
        float len = dtVdist(pos, corners);
        for (int i = 1; i < ncorners; ++i)
            len += dtVdist(&corners[(i - 1) * 3], &corners[i * 3]);
        return len;
    }
    // With no corners and a single polygon, the agent and its target share that polygon and the
    // straight distance is the path.
    if (corridor.getPathCount() == 1)
        return dtVdist(pos, corridor.getTarget());
    return INFINITY;
}
} // namespace

dtCrowd::dtCrowd()
    : m_maxAgents(0), m_firstFreeAgent(0), m_defaultFilter(nullptr), m_agents(nullptr), m_agentAnims(nullptr),
      m_agentFilters(nullptr), m_obstacleQuery(nullptr), m_grid(nullptr), m_pathResult(nullptr), m_maxPathResult(0),
      m_activeAgents(nullptr), m_activeObstacles(nullptr), m_numActiveAgents(0), m_numActiveObstacles(0),
      m_maxObstacles(0), m_firstFreeObstacle(0), m_obstacles(nullptr), m_recordPathQueryInfo(false),
      m_pathQueryInfos(nullptr), m_pathQueryInfoCount(0), m_avoidancePredictionTime(2.0f),
      m_pathfindingIterationsPerFrame(100), m_currentRequest(0), m_moveRequests(nullptr), m_moveRequestCount(0),
      m_navquery(nullptr), m_heightQuery(nullptr)
{
    dtVset(m_ext, 0, 0, 0);
    for (int i = 0; i < DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS; ++i)
        m_obstacleQueryParams[i] = kDefaultAvoidance;
}

dtCrowd::~dtCrowd()
{
    // Frees everything that init and setNavMesh allocated; the link set and the path queue are not
    // part of purge and are emptied here.
    purge();
    m_occupiedLinks.clear();
    m_pathq.purge();
}

// Returns the crowd to the state before init. Pointers and counts are cleared along with the
// memory, so it can run on a crowd that is empty or only partly initialized.
void dtCrowd::purge()
{
    // m_maxAgents counts only slots for which all the arrays exist, so both destructor loops may
    // rely on it. It is zeroed after the second loop for that reason.
    for (int i = 0; i < m_maxAgents; ++i)
        m_agents[i].~dtCrowdAgent();
    dtFree(m_agents);
    m_agents = nullptr;
    dtFree(m_agentAnims);
    m_agentAnims = nullptr;
    for (int i = 0; i < m_maxAgents; ++i)
        m_agentFilters[i].~dtQueryFilter();
    dtFree(m_agentFilters);
    m_agentFilters = nullptr;
    dtFree(m_activeAgents);
    m_activeAgents = nullptr;
    dtFree(m_moveRequests);
    m_moveRequests = nullptr;
    m_maxAgents = m_firstFreeAgent = m_numActiveAgents = m_moveRequestCount = 0;
    dtFree(m_obstacles);
    m_obstacles = nullptr;
    dtFree(m_activeObstacles);
    m_activeObstacles = nullptr;
    m_maxObstacles = m_firstFreeObstacle = m_numActiveObstacles = 0;
    dtFree(m_pathResult);
    m_pathResult = nullptr;
    m_maxPathResult = 0;
    dtFreeProximityGrid(m_grid);
    m_grid = nullptr;
    dtFreeObstacleAvoidanceQuery(m_obstacleQuery);
    m_obstacleQuery = nullptr;
    if (m_defaultFilter)
    {
        // Built with placement new in dtAlloc memory, so the destructor is called by hand before
        // dtFree.
        m_defaultFilter->~dtQueryFilter();
        dtFree(m_defaultFilter);
        m_defaultFilter = nullptr;
    }
    for (int i = 0; i < m_pathQueryInfoCount; ++i)
        dtFreePathQueryInfo(m_pathQueryInfos[i]);
    dtFree(m_pathQueryInfos);
    m_pathQueryInfos = nullptr;
    m_pathQueryInfoCount = 0;
    dtFreeNavMeshQuery(m_navquery);
    m_navquery = nullptr;
    for (dtNavMeshQuery*& q : gMTNavMeshQuery)
    {
        dtFreeNavMeshQuery(q);
        q = nullptr;
    }
    m_currentRequest = 0;
}

bool dtCrowd::init(int maxAgents)
{
    // Starting from an empty crowd makes a second init valid, and clears what a failed earlier one
    // left behind.
    purge();
    m_obstacleQuery = dtAllocObstacleAvoidanceQuery();
    if (!m_obstacleQuery)
        return false;
    for (int i = 0; i < DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS; ++i)
        m_obstacleQueryParams[i] = kDefaultAvoidance;
    void* mem = dtAlloc(sizeof(dtQueryFilter));
    if (!mem)
        return false;
    m_defaultFilter = new (mem) dtQueryFilter;
    // The default filter lets every polygon flag pass; addAgent narrows its copy to the agent's
    // own area mask.
    m_defaultFilter->setIncludeFlags(0xffffffffu);
    if (!ReserveAgents(maxAgents) || !ReserveObstacles(maxAgents))
        return false;
    m_pathResult = (dtPolyRef*)dtAlloc((int)sizeof(dtPolyRef) * kPathBlock);
    if (!m_pathResult)
        return false;
    m_maxPathResult = kPathBlock;
    return true;
}

bool dtCrowd::setNavMesh(const dtNavMesh* nav, const HeightMeshQuery* heightQuery, float maxAgentRadius,
                         int maxNodes)
{
    if (!m_pathq.init(kPathBlock, maxNodes, nav))
        return false;
    dtFreeNavMeshQuery(m_navquery);
    // This query serves the short lookups made here, so its node pool is capped at 512 even when
    // the path queue gets more.
    m_navquery = dtAllocNavMeshQuery(nav, dtMin(maxNodes, 512));
    if (!m_navquery)
        return false;
    for (dtNavMeshQuery*& q : gMTNavMeshQuery)
    {
        dtFreeNavMeshQuery(q);
        q = dtAllocNavMeshQuery(nav, DT_CROWD_MT_QUERY_NODES);
        if (!q)
            return false;
    }
    // Half-size of the box in which a point is matched to a polygon. A radius of 0.5 searches 1 to
    // each side and 0.75 up and down.
    dtVset(m_ext, maxAgentRadius * 2.0f, maxAgentRadius * 1.5f, maxAgentRadius * 2.0f);
    m_heightQuery = heightQuery;
    return true;
}

void dtCrowd::ResizeProximityGrid()
{
    dtProximityGrid* grid = dtAllocProximityGrid();
    if (!grid)
        return;
    // Eight entries per slot: 100 agents and 100 obstacles ask for 1600. The request is capped at
    // 65535, which more than 8191 slots together reach.
    const long long items = (long long)kGridItemsPerSlot * ((long long)m_maxObstacles + m_maxAgents);
    if (!grid->init((int)dtMin(items, 65535LL)))
    {
        dtFreeProximityGrid(grid);
        return;
    }
    // The old grid is released only after the new one works, so a failed resize leaves the crowd
    // with its previous grid.
    dtFreeProximityGrid(m_grid);
    m_grid = grid;
}

bool dtCrowd::ReserveAgents(int n)
{
    if (m_maxAgents >= n)
        return false;
    const int old = m_maxAgents;
    // Each array takes the new size as soon as it is had; the slots count only once all have.
    if (!GrowArray(m_agents, old, n))
        return false;
    for (int i = old; i < n; ++i)
    {
        dtCrowdAgent* ag = new (&m_agents[i]) dtCrowdAgent;
        ag->flags = 0;
        // A free agent's nneis holds the index of the next free slot. Growing from 4 to 8 chains
        // 4, 5, 6, 7 and ends in 8, which equals the capacity and so means that none is left.
        ag->nneis = i + 1;
    }
    if (!GrowArray(m_agentAnims, old, n) || !GrowArray(m_activeAgents, 0, n) || !GrowArray(m_agentFilters, old, n) ||
        !GrowArray(m_moveRequests, old, n))
    {
        // The agent array may already be larger while m_maxAgents still has the old value, so
        // purge would not reach these records and they are destroyed here.
        for (int i = old; i < n; ++i)
            m_agents[i].~dtCrowdAgent();
        return false;
    }
    for (int i = old; i < n; ++i)
    {
        memset(&m_agentAnims[i], 0, sizeof(dtCrowdAnimationRecord));
        new (&m_agentFilters[i]) dtQueryFilter;
    }
    m_maxAgents = n;
    // The chain restarts at the first new slot, so growth expects the old chain to be used up, as
    // it is in init and addAgent.
    m_firstFreeAgent = old;
    ResizeProximityGrid();
    return true;
}

bool dtCrowd::ReserveObstacles(int n)
{
    if (m_maxObstacles >= n)
        return true;
    const int old = m_maxObstacles;
    if (!GrowArray(m_obstacles, old, n) || !GrowArray(m_activeObstacles, 0, n))
        return false;
    for (int i = old; i < n; ++i)
    {
        memset(&m_obstacles[i], 0, sizeof(dtCrowdObstacle));
        // Obstacles are chained like agents, but through a field of their own; the last one again
        // points at the capacity.
        m_obstacles[i].nextFree = i + 1;
    }
    m_maxObstacles = n;
    m_firstFreeObstacle = old;
    ResizeProximityGrid();
    return true;
}

void dtCrowd::setObstacleAvoidanceParams(int idx, const dtObstacleAvoidanceParams* params)
{
    if (idx >= 0 && idx < DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS)
        m_obstacleQueryParams[idx] = *params;
}

const dtObstacleAvoidanceParams* dtCrowd::getObstacleAvoidanceParams(int idx) const
{
    return idx >= 0 && idx < DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS ? &m_obstacleQueryParams[idx] : nullptr;
}

bool dtCrowd::correctHeight(float* pos) const
{
    // Without height data the mesh's own height stands.
    return m_heightQuery ? m_heightQuery->SetPositionHeight(pos) : true;
}

// Places an agent on the nearest polygon its area mask allows and returns its slot in handle. On
// failure the handle is -1 and no slot has been taken.
bool dtCrowd::addAgent(dtCrowdHandle& handle, const float* pos, const dtCrowdAgentParams* params)
{
    handle = -1;
    if (!m_navquery || !m_defaultFilter)
        return false;
    // A temporary filter is used because the slot, and with it the agent's own filter, is not
    // chosen until a polygon has been found.
    dtQueryFilter filter = *m_defaultFilter;
    filter.setIncludeFlags(params->areaMask);
    dtPolyRef ref = 0;
    float nearest[3];
    dtVcopy(nearest, pos);
    m_navquery->findNearestPoly(pos, m_ext, &filter, &ref, nearest);
    if (!ref)
        return false;
    correctHeight(nearest);
    // Doubles the capacity when the chain is at its end; the minimum of 1 covers a capacity of
    // zero. This may move the agent array, so pointers to agents do not survive it.
    if (m_firstFreeAgent >= m_maxAgents && !ReserveAgents(dtMax(1, 2 * m_maxAgents)))
        return false;
    if (!m_navquery->getAttachedNavMesh())
        return false;
    const int slot = m_firstFreeAgent;
    dtCrowdAgent* ag = &m_agents[slot];
    // The corridor is allocated before the slot leaves the chain, so a failure here needs no
    // undoing.
    if (!ag->corridor.init(m_navquery->getAttachedNavMesh(), kPathBlock))
        return false;
    m_agentFilters[slot] = *m_defaultFilter;
    m_agentFilters[slot].setIncludeFlags(params->areaMask);
    // Must be read before nneis goes back to being a neighbour count below.
    m_firstFreeAgent = ag->nneis;
    handle = slot;

    ag->corridor.reset(ref, nearest);
    ag->boundary.reset();
    ag->params = *params;
    ag->nneis = 0;
    ag->ncorners = 0;
    ag->cornerCount = -1;
    ag->topologyOptTime = 0;
    ag->desiredSpeed = 0;
    dtVset(ag->disp, 0, 0, 0);
    dtVset(ag->dvel, 0, 0, 0);
    dtVset(ag->vel, 0, 0, 0);
    dtVset(ag->nvel, 0, 0, 0);
    dtVset(ag->mvel, 0, 0, 0);
    dtVcopy(ag->npos, nearest);
    dtVcopy(ag->requestedDestination, nearest);
    // A negative distance means unknown; CalculateRemainingPath then works it out.
    ag->remainingDistance = -1;
    ag->state = DT_CROWDAGENT_STATE_IDLE;
    ag->flags = (unsigned char)((ag->flags & kKeptAgentFlags) | DT_CROWDAGENT_ACTIVE);
    ag->targetRef = 0;
    ag->targetState = DT_CROWDAGENT_TARGET_NONE;
    return true;
}

// Gives up the off-mesh link the agent is crossing, so that others can take it. A zero polyRef
// means that it is on no link and nothing changes, not even its state.
void dtCrowd::releaseLink(int slot)
{
    dtCrowdAnimationRecord& anim = m_agentAnims[slot];
    if (!anim.polyRef)
        return;
    m_occupiedLinks.erase(anim.polyRef);
    anim.polyRef = 0;
    m_agents[slot].state = DT_CROWDAGENT_STATE_WALKING;
    m_agents[slot].remainingDistance = -1;
}

void dtCrowd::removeMoveRequest(int slot)
{
    int w = 0;
    // Compacts the queue in place and keeps the order of the rest: removing 4 from 4, 7, 2 leaves
    // 7, 2.
    for (int i = 0; i < m_moveRequestCount; ++i)
        if (m_moveRequests[i] != slot)
            m_moveRequests[w++] = m_moveRequests[i];
    m_moveRequestCount = w;
}

void dtCrowd::removeAgent(dtCrowdHandle& handle)
{
    if (handle < 0 || handle >= m_maxAgents)
        return;
    const int slot = handle;
    dtCrowdAgent* ag = &m_agents[slot];
    // Done while the slot still belongs to this agent; otherwise the link would stay occupied with
    // nobody on it.
    releaseLink(slot);
    ag->flags &= (unsigned char)~DT_CROWDAGENT_ACTIVE;
    ag->corridor.freePath();
    // The freed slot becomes the head of the chain, so the slot freed last is given out first.
    ag->nneis = m_firstFreeAgent;
    m_firstFreeAgent = slot;
    if (ag->targetState != DT_CROWDAGENT_TARGET_NONE)
    {
        if (ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH)
        {
            // An agent in this state owns the search in flight, so the search is dropped before
            // the slot can go to another agent.
            m_pathq.clear();
            m_currentRequest = 0;
        }
        removeMoveRequest(slot);
        ag->targetState = DT_CROWDAGENT_TARGET_NONE;
    }
    for (int i = 0; i < m_pathQueryInfoCount; ++i)
    {
        const dtPathQuerySnapshot* s = m_pathQueryInfos[i]->getSnapshot();
        if (s && s->agentIdx == slot)
        {
            // The snapshot is tied to the slot number and would otherwise seem to belong to the
            // next agent placed there.
            m_pathQueryInfos[i]->purge();
            break;
        }
    }
    handle = -1;
}

void dtCrowd::updateAgentParameters(dtCrowdHandle handle, const dtCrowdAgentParams* params)
{
    m_agents[handle].params = *params;
    // Only a changed area mask can make the present path invalid, so other parameters leave it
    // alone. The handle is not checked and must be that of an existing agent.
    if (m_agentFilters[handle].getIncludeFlags() != params->areaMask)
    {
        m_agentFilters[handle].setIncludeFlags(params->areaMask);
        markPathStale(handle);
    }
}

void dtCrowd::markPathStale(int slot)
{
    dtCrowdAgent* ag = &m_agents[slot];
    // An agent that has no corners, one polygon at most and no partial path has nothing to follow,
    // so it is not marked.
    if (ag->ncorners > 0 || ag->corridor.getPathCount() > 1 || ag->corridor.isPathPartial())
        ag->corridor.SetPathStale(true);
    // A search begun with the old filter would deliver an outdated path, so it is marked as well.
    if (ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH)
        m_pathq.setStaleInProgress(m_currentRequest);
}

void dtCrowd::updateAgentFilterCost(int slot, int area, float cost)
{
    if (area < 0 || area >= DT_MAX_AREAS)
        return;
    if (m_agentFilters[slot].getAreaCost(area) != cost)
    {
        m_agentFilters[slot].setAreaCost(area, cost);
        markPathStale(slot);
    }
}

void dtCrowd::UpdateFilterCost(int area, float cost)
{
    if (area < 0 || area >= DT_MAX_AREAS || !m_defaultFilter)
        return;
    // The default filter changes too, because agents added later copy their costs from it.
    // Inactive slots are skipped, as addAgent overwrites their filter.
    m_defaultFilter->setAreaCost(area, cost);
    for (int i = 0; i < m_maxAgents; ++i)
        if (m_agents[i].flags & DT_CROWDAGENT_ACTIVE)
            updateAgentFilterCost(i, area, cost);
}

void dtCrowd::initializeAgentFilter(dtCrowdHandle handle, const float* costs, int n)
{
    const int count = dtMin(n, (int)DT_MAX_AREAS);
    // Sets costs without marking the path stale, unlike updateAgentFilterCost. Entries beyond
    // DT_MAX_AREAS are ignored.
    for (int i = 0; i < count; ++i)
        m_agentFilters[handle].setAreaCost(i, costs[i]);
}

void dtCrowd::updateAgentVelocity(dtCrowdHandle handle, const float* vel)
{
    dtVcopy(m_agents[handle].vel, vel);
}

void dtCrowd::updateAgentPosition(dtCrowdHandle handle, const float* pos)
{
    dtCrowdAgent* ag = &m_agents[handle];
    dtVcopy(ag->npos, pos);
    ag->remainingDistance = -1;
    // For an agent that is not idle, only the position is replaced and the corridor is kept.
    if (ag->state != DT_CROWDAGENT_STATE_IDLE || !m_navquery)
        return;
    ag->corridor.movePosition(pos, m_navquery, &m_agentFilters[handle]);
    float at[3];
    dtVcopy(at, ag->corridor.getPos());
    // The corridor is cut down to the polygon reached, so an idle agent has no path left over from
    // its old place.
    ag->corridor.reset(ag->corridor.getFirstPoly(), at);
    dtVcopy(ag->npos, at);
    ag->ncorners = 0;
}

bool dtCrowd::moveAgent(dtCrowdHandle handle, const float* pos)
{
    dtCrowdAgent* ag = &m_agents[handle];
    if (m_navquery)
        ag->corridor.movePosition(pos, m_navquery, &m_agentFilters[handle]);
    // The position comes from the corridor, not from the caller, because the move may have been
    // stopped at the mesh border.
    dtVcopy(ag->npos, ag->corridor.getPos());
    const bool result = correctHeight(ag->npos);
    ag->remainingDistance = -1;
    return result;
}

void dtCrowd::stopExplicit(dtCrowdHandle handle, bool stop)
{
    dtCrowdAgent* ag = &m_agents[handle];
    ag->flags = stop ? (unsigned char)(ag->flags | DT_CROWDAGENT_STOPPED)
                     : (unsigned char)(ag->flags & ~DT_CROWDAGENT_STOPPED);
}

bool dtCrowd::requestMoveTargetSlot(int slot, const float* pos)
{
    dtCrowdAgent* ag = &m_agents[slot];
    dtVcopy(ag->requestedDestination, pos);
    // The wish is recorded even if no polygon is found near the point, so the requested
    // destination is known after a false return as well.
    ag->flags |= DT_CROWDAGENT_HAS_DESTINATION;
    dtPolyRef ref = 0;
    float nearest[3];
    dtVcopy(nearest, pos);
    if (m_navquery)
        m_navquery->findNearestPoly(pos, m_ext, &m_agentFilters[slot], &ref, nearest);
    if (!ref)
    {
        ag->targetRef = 0;
        return false;
    }
    queueMoveRequest(slot, ref, nearest);
    // An agent on a link keeps that state until the link is completed or released.
    if (ag->state != DT_CROWDAGENT_STATE_OFFMESH)
        ag->state = DT_CROWDAGENT_STATE_WALKING;
    return true;
}

// Decides by the state of the earlier request whether the new one replaces it, cancels a running
// search, just shifts the target or joins the queue. REQUESTING marks a slot as queued, so
// repeated orders do not append it twice.
void dtCrowd::queueMoveRequest(int slot, dtPolyRef ref, const float* pos)
{
    dtCrowdAgent* ag = &m_agents[slot];
    if (ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING)
    {
        // Not searched yet: the search takes the newest request, point and polygon together.
        ag->targetRef = ref;
        dtVcopy(ag->targetPos, pos);
        return;
    }
    if (ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH)
    {
        if (ref == ag->targetRef)
            return;
        // The search in flight always belongs to the head of the queue.
        m_pathq.clear();
        m_currentRequest = 0;
        if (m_moveRequestCount > 0)
        {
            // Takes this agent's old entry off the head; it is appended at the end again below.
            memmove(m_moveRequests, m_moveRequests + 1, sizeof(int) * (m_moveRequestCount - 1));
            --m_moveRequestCount;
        }
    }
    else if (ag->targetState == DT_CROWDAGENT_TARGET_NONE && ref == ag->targetRef && !ag->corridor.isPathStale())
    {
        // The present corridor already ends in that polygon, so only its end point moves and no
        // search is needed.
        ag->corridor.updateTargetPosition(ref, pos);
        return;
    }
    if (m_moveRequestCount < m_maxAgents)
        m_moveRequests[m_moveRequestCount++] = slot;
    ag->targetRef = ref;
    ag->targetState = DT_CROWDAGENT_TARGET_REQUESTING;
    ag->flags |= DT_CROWDAGENT_MOVE_TARGET;
    dtVcopy(ag->targetPos, pos);
}

void dtCrowd::getMoveTarget(dtCrowdHandle handle, float* out) const
{
    const dtCrowdAgent* ag = &m_agents[handle];
    // While an order is pending its target is reported; otherwise it is the end of the present
    // corridor.
    dtVcopy(out, (ag->flags & DT_CROWDAGENT_MOVE_TARGET) ? ag->targetPos : ag->corridor.getTarget());
}

void dtCrowd::resetAgentPath(dtCrowdHandle handle)
{
    dtCrowdAgent* ag = &m_agents[handle];
    // Comes first because releasing a link sets the state to walking, which is overwritten with
    // idle below.
    releaseLink(handle);
    ag->ncorners = 0;
    ag->flags &= (unsigned char)~DT_CROWDAGENT_MOVE_TARGET;
    ag->corridor.reset(ag->corridor.getFirstPoly(), ag->npos);
    ag->state = DT_CROWDAGENT_STATE_IDLE;
    ag->remainingDistance = -1;
    dtVset(ag->dvel, 0, 0, 0);
    ag->flags &= (unsigned char)~(DT_CROWDAGENT_STOPPED | DT_CROWDAGENT_HAS_DESTINATION | DT_CROWDAGENT_REPATH);
    // Zero matches no polygon, so a later order to the same place starts a search instead of only
    // shifting the end of a path that is gone.
    ag->targetRef = 0;
    dtVcopy(ag->requestedDestination, ag->npos);
}

void dtCrowd::resetInvalid(int slot, dtPolyRef cur, const float* pos)
{
    dtCrowdAgent* ag = &m_agents[slot];
    float at[3];
    dtVcopy(at, pos);
    ag->corridor.reset(cur, at);
    // The corridor still holds the agent's polygon and position, but the flag tells that it is not
    // a usable path.
    ag->corridor.SetPathValid(false);
    ag->state = DT_CROWDAGENT_STATE_IDLE;
    ag->remainingDistance = -1;
}

void dtCrowd::findAgentCorners(int slot)
{
    dtCrowdAgent* ag = &m_agents[slot];
    ag->ncorners = 0;
    if (m_navquery)
        ag->corridor.findCorners(ag->cornerVerts, ag->cornerFlags, ag->cornerPolys, &ag->ncorners,
                                 DT_CROWDAGENT_MAX_CORNERS, m_navquery);
}

// Installs a found path, joined to where the agent is now, since it may have moved after the
// search began. Any outcome that cannot be joined ends in resetInvalid, which leaves the agent
// idle at its place.
void dtCrowd::setAgentPath(dtCrowdHandle handle, const float* start, const float* end, const dtPolyRef* path,
                           int npath, bool partial)
{
    const int slot = handle;
    dtCrowdAgent* ag = &m_agents[slot];
    dtCrowdAnimationRecord& anim = m_agentAnims[slot];
    if (anim.polyRef)
    {
        m_occupiedLinks.erase(anim.polyRef);
        anim.polyRef = 0;
        dtPolyRef ref = 0;
        float nearest[3];
        dtVcopy(nearest, ag->npos);
        if (m_navquery)
            m_navquery->findNearestPoly(ag->npos, m_ext, &m_agentFilters[slot], &ref, nearest);
        // Leaving a link midway puts the corridor on the nearest polygon, so the search for the
        // agent's polygon below starts from a current value.
        resetInvalid(slot, ref, nearest);
    }
    ag->ncorners = 0;
    const dtPolyRef cur = ag->corridor.getFirstPoly();
    float pos[3];
    dtVcopy(pos, ag->npos);
    if (npath <= 0 || !m_navquery)
    {
        resetInvalid(slot, cur, pos);
        return;
    }
    int first = 0;
    if (cur)
    {
        // npath stands for not found. With path A, B, C and the agent on B, first becomes 1 and
        // the corridor gets B and C only.
        first = npath;
        for (int i = 0; i < npath; ++i)
            if (path[i] == cur)
            {
                first = i;
                break;
            }
    }
    const dtNavMesh* mesh = m_navquery->getAttachedNavMesh();
    const dtQueryFilter& filter = m_agentFilters[slot];
    // Polygons the agent has already passed are not tested; one that is still ahead and no longer
    // allowed rejects the path.
    for (int i = first; i < npath; ++i)
        if (!mesh || !filter.passFilter(mesh->getPolyFlags(path[i])))
        {
            resetInvalid(slot, cur, pos);
            return;
        }
    if (first < npath)
    {
        ag->corridor.setCorridor(end, m_navquery, path + first, npath - first, partial);
        findAgentCorners(slot);
        ag->state = DT_CROWDAGENT_STATE_WALKING;
        ag->remainingDistance = -1;
        return;
    }
    // The path does not hold the agent's polygon: follow it from its start back to the agent.
    ag->corridor.reset(path[0], start);
    ag->corridor.setCorridor(end, m_navquery, path, npath, partial);
    ag->corridor.movePosition(pos, m_navquery, &filter);
    // The path is accepted only if the move really ended in the agent's polygon; otherwise the
    // agent would jump to another place.
    if (ag->corridor.getFirstPoly() == cur)
    {
        findAgentCorners(slot);
        ag->state = DT_CROWDAGENT_STATE_WALKING;
        ag->remainingDistance = -1;
    }
    else
        resetInvalid(slot, cur, pos);
}

bool dtCrowd::hasPath(int slot) const
{
    return m_agents[slot].ncorners > 0 || m_agents[slot].corridor.getPathCount() > 1;
}

void dtCrowd::getSteerTarget(float* out, const dtCrowdAgent* agent) const
{
    // The first corner is the next point to head for; without corners the agent steers straight at
    // the target.
    dtVcopy(out, agent->ncorners ? agent->cornerVerts : agent->corridor.getTarget());
}

float dtCrowd::CalculateRemainingPath(dtCrowdHandle handle) const
{
    const dtCrowdAgent* ag = &m_agents[handle];
    // A stored distance is used as it is. A computed one is not stored, as the method is const.
    if (ag->remainingDistance >= 0)
        return ag->remainingDistance;
    if (ag->state == DT_CROWDAGENT_STATE_OFFMESH)
        return INFINITY;
    // Corners are searched afresh into local arrays, so the agent's own corners stay unchanged.
    float verts[DT_CROWDAGENT_MAX_CORNERS * 3];
    unsigned char flags[DT_CROWDAGENT_MAX_CORNERS];
    dtPolyRef polys[DT_CROWDAGENT_MAX_CORNERS];
    int n = 0;
    if (m_navquery)
        ag->corridor.findCorners(verts, flags, polys, &n, DT_CROWDAGENT_MAX_CORNERS, m_navquery);
    return KnownPathLength(ag->npos, n, flags, verts, ag->corridor);
}

void dtCrowd::completeOffMeshLink(int slot, bool teleport)
{
    dtCrowdAnimationRecord& anim = m_agentAnims[slot];
    if (!anim.polyRef)
        return;
    m_occupiedLinks.erase(anim.polyRef);
    anim.polyRef = 0;
    dtCrowdAgent* ag = &m_agents[slot];
    ag->state = DT_CROWDAGENT_STATE_WALKING;
    ag->remainingDistance = -1;
    if (teleport)
        dtVcopy(ag->npos, anim.endPos);
}

int dtCrowd::getAgentNeighbours(dtCrowdHandle handle, dtCrowdHandle* out, int max) const
{
    const dtCrowdAgent* ag = &m_agents[handle];
    const int n = dtMin(max, dtMin(ag->nneis, DT_CROWDAGENT_MAX_NEIGHBOURS));
    int written = 0;
    for (int i = 0; i < n; ++i)
    {
        const int idx = ag->neis[i].idx;
        // Neighbour indexes count active agents first and obstacles after them. With 5 active
        // agents, index 6 is an obstacle and is left out.
        if (idx >= 0 && idx < m_numActiveAgents)
            out[written++] = m_activeAgents[idx];
    }
    return written;
}

const dtCrowdAgent* dtCrowd::getAgentFromProximityIndex(int i) const
{
    return i >= 0 && i < m_numActiveAgents ? &m_agents[m_activeAgents[i]] : nullptr;
}

const dtCrowdObstacle* dtCrowd::getObstacleFromProximityIndex(int i) const
{
    // Obstacles follow the agents in that numbering: with 5 active agents, index 6 is active
    // obstacle 1.
    const int o = i - m_numActiveAgents;
    return o >= 0 && o < m_numActiveObstacles ? &m_obstacles[m_activeObstacles[o]] : nullptr;
}

bool dtCrowd::AddObstacle(dtCrowdHandle& handle)
{
    handle = -1;
    if (m_firstFreeObstacle >= m_maxObstacles && !ReserveObstacles(dtMax(1, 2 * m_maxObstacles)))
        return false;
    const int slot = m_firstFreeObstacle;
    dtCrowdObstacle& o = m_obstacles[slot];
    // Must be read before the memset below erases the link.
    m_firstFreeObstacle = o.nextFree;
    memset(&o, 0, sizeof(o));
    o.shape = DT_CROWD_OBSTACLE_CAPSULE;
    handle = slot;
    return true;
}

void dtCrowd::RemoveObstacle(dtCrowdHandle& handle)
{
    if (handle < 0 || handle >= m_maxObstacles)
        return;
    dtCrowdObstacle& o = m_obstacles[handle];
    // Marks the slot as free for code that goes through the records, as the chain alone cannot
    // tell this for a given slot.
    o.shape = DT_CROWD_OBSTACLE_FREE;
    o.nextFree = m_firstFreeObstacle;
    m_firstFreeObstacle = handle;
    handle = -1;
}

void dtCrowd::SetObstaclePositionAndVelocity(dtCrowdHandle handle, const float* centre, const float* velocity)
{
    dtVcopy(m_obstacles[handle].pos, centre);
    dtVcopy(m_obstacles[handle].vel, velocity);
}

void dtCrowd::SetObstacleCylinder(dtCrowdHandle handle, const float* extents, const float* xAxis,
                                  const float* yAxis, const float* zAxis)
{
    SetObstacleShape(m_obstacles[handle], DT_CROWD_OBSTACLE_CAPSULE, extents, xAxis, yAxis, zAxis);
}

void dtCrowd::SetObstacleBox(dtCrowdHandle handle, const float* extents, const float* xAxis, const float* yAxis,
                             const float* zAxis)
{
    SetObstacleShape(m_obstacles[handle], DT_CROWD_OBSTACLE_BOX, extents, xAxis, yAxis, zAxis);
}
