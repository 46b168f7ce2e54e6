#pragma once

#include "External/Recast/DetourCrowd/Source/DetourLocalBoundary.h"
#include "External/Recast/DetourCrowd/Source/DetourPathCorridor.h"
#include "External/Recast/DetourCrowd/Source/DetourPathQueue.h"
#include "External/Recast/DetourCrowd/Source/DetourProximityGrid.h"
#include "Runtime/NavMesh/Crowd/DetourObstacleAvoidance.h"

#include <set>

class HeightMeshQuery;

// Slot index of an agent or an obstacle in the crowd; -1 when not in it.
typedef int dtCrowdHandle;

static const int DT_CROWDAGENT_MAX_NEIGHBOURS = 8;
static const int DT_CROWDAGENT_MAX_CORNERS = 4;
static const int DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS = 5;
// Per-job queries of the crowd's parallel phases, made by setNavMesh and freed by purge.
static const int DT_CROWD_MT_QUERY_COUNT = 16;
static const int DT_CROWD_MT_QUERY_NODES = 500;
extern dtNavMeshQuery* gMTNavMeshQuery[DT_CROWD_MT_QUERY_COUNT];

enum dtCrowdAgentUpdateFlags
{
    DT_CROWD_OBSTACLE_AVOIDANCE = 1,
    DT_CROWD_AUTO_TRAVERSE_OFFMESH_LINK = 2,
    DT_CROWD_AUTO_BRAKING = 4,
    DT_CROWD_AUTO_REPATH = 8
};

enum dtCrowdAgentState
{
    DT_CROWDAGENT_STATE_IDLE = 0,
    DT_CROWDAGENT_STATE_WALKING = 1,
    DT_CROWDAGENT_STATE_OFFMESH = 2,
    DT_CROWDAGENT_STATE_WAITING_OFFMESH = 3
};

enum dtCrowdAgentTargetState
{
    DT_CROWDAGENT_TARGET_NONE = 0,
    DT_CROWDAGENT_TARGET_REQUESTING = 1,
    DT_CROWDAGENT_TARGET_WAITING_FOR_PATH = 2
};

enum dtCrowdAgentFlags
{
    DT_CROWDAGENT_ACTIVE = 1,
    DT_CROWDAGENT_ARRIVING = 2,
    DT_CROWDAGENT_MOVE_TARGET = 4,
    DT_CROWDAGENT_STOPPED = 8,
    DT_CROWDAGENT_HAS_DESTINATION = 16,
    DT_CROWDAGENT_REPATH = 32
};

enum dtCrowdObstacleShape
{
    DT_CROWD_OBSTACLE_FREE = 0,
    DT_CROWD_OBSTACLE_CAPSULE = 1,
    DT_CROWD_OBSTACLE_BOX = 2
};

struct dtCrowdNeighbour
{
    int idx; // proximity index: agents first, then obstacles
    float dist;
};

struct dtCrowdAgentParams
{
    float radius;
    float height;
    float maxAcceleration;
    float maxSpeed;
    float stoppingDistance;
    unsigned int areaMask;
    // The agent component stores 99 minus its avoidance priority: larger is more important.
    unsigned char priority;
    unsigned char updateFlags;
    unsigned char obstacleAvoidanceType;
};

struct dtCrowdAgent
{
    dtPathCorridor corridor;
    dtLocalBoundary boundary;
    dtCrowdAgentParams params;
    dtCrowdNeighbour neis[DT_CROWDAGENT_MAX_NEIGHBOURS];
    int nneis; // the next free slot while the slot is free
    dtPolyRef cornerPolys[DT_CROWDAGENT_MAX_CORNERS];
    float cornerVerts[DT_CROWDAGENT_MAX_CORNERS * 3];
    unsigned char cornerFlags[DT_CROWDAGENT_MAX_CORNERS];
    int ncorners;
    float npos[3];
    float disp[3];
    float dvel[3];
    float vel[3];
    float nvel[3];
    float mvel[3];
    float remainingDistance; // -1 unknown, +infinity when the end is not among the corners
    float topologyOptTime;
    float desiredSpeed;
    float requestedDestination[3];
    float targetPos[3];
    dtPolyRef targetRef;
    unsigned char targetState;
    unsigned char state;
    unsigned char flags;
    // The corners the movement pass found, kept for the next frame's steering while the corridor,
    // the mesh and the corner count are as they were then.
    unsigned int cornerRevision;
    unsigned int cornerTiles;
    int cornerLinks;
    int cornerCount;
    dtStatus cornerStatus;
};

struct dtCrowdAnimationRecord
{
    float initPos[3];
    float startPos[3];
    float endPos[3];
    dtPolyRef polyRef; // 0 when not on a link
    float t;
    float tmax;
};

struct dtCrowdObstacle
{
    float pos[3];
    float vel[3];
    float extents[3];
    float worldExtents[3];
    float xAxis[3];
    float yAxis[3];
    float zAxis[3];
    int shape;
    int nextFree;
};

struct dtCrowdAgentDebugInfo;
class dtCrowd;

// What every job of one frame reads; built by update from the crowd's arrays.
struct ReadonlyCrowdInfo
{
    const HeightMeshQuery* heightQuery;
    const dtObstacleAvoidanceParams* avoidanceParams;
    const dtProximityGrid* grid;
    dtQueryFilter* agentFilters;
    dtCrowdAgent* agents;
    const dtCrowdObstacle* obstacles;
    const int* activeAgents;
    const int* activeObstacles;
    int numActiveAgents;
    int numActiveObstacles;
    float predictionTime;
    const float* queryExtents;
};

// A run of consecutive active agents one job works on.
struct UpdateCrowdInfo
{
    dtCrowdAgent* agents;
    dtCrowdAnimationRecord* anims;
    const int* activeAgents; // where the range starts in the active list
    int count;
};

static const int DT_CROWD_MAX_JOBS = 16;

// The frame's job count: one job below 50 agents or without a worker, else up to four a thread
// and 16 in all, never fewer than 50 agents a job. workers < 0 asks the job queue.
int CalculateNumberOfJobs(const UpdateCrowdInfo& all, int workers = -1);
// Cuts all into n consecutive ranges; later ranges are never smaller than earlier ones.
void PrepareJobData(const UpdateCrowdInfo& all, UpdateCrowdInfo* out, int n);
// Tests and benchmarks fix the split as if the queue had this many workers; -1 asks the queue.
void SetCrowdJobWorkerCountOverride(int workers);

// The agents, obstacles, per-agent filters, move requests and path searches of one navigation mesh.
// Slots never move: a handle stays valid until it is removed. Handles are not validated.
class dtCrowd
{
public:
    dtCrowd();
    ~dtCrowd();

    bool init(int maxAgents);
    bool setNavMesh(const dtNavMesh* nav, const HeightMeshQuery* heightQuery, float maxAgentRadius, int maxNodes);
    void purge();
    // Advances every active agent by dt seconds (main thread; the parallel phases run as jobs).
    void update(float dt, dtCrowdAgentDebugInfo* debug = nullptr, int debugIndex = -1);
    bool ReserveAgents(int n);
    bool ReserveObstacles(int n);
    void ResizeProximityGrid();

    void setObstacleAvoidanceParams(int idx, const dtObstacleAvoidanceParams* params);
    const dtObstacleAvoidanceParams* getObstacleAvoidanceParams(int idx) const;

    bool addAgent(dtCrowdHandle& handle, const float* pos, const dtCrowdAgentParams* params);
    void removeAgent(dtCrowdHandle& handle);
    dtCrowdAgent* getAgent(dtCrowdHandle handle) { return &m_agents[handle]; }
    const dtCrowdAgent* getAgent(dtCrowdHandle handle) const { return &m_agents[handle]; }
    dtCrowdAnimationRecord* getAgentAnimation(dtCrowdHandle handle) { return &m_agentAnims[handle]; }
    void setAgentAnimationPolyRef(dtCrowdHandle handle, dtPolyRef ref) { m_agentAnims[handle].polyRef = ref; }
    const dtQueryFilter* getAgentFilter(int slot) const { return &m_agentFilters[slot]; }
    void updateAgentParameters(dtCrowdHandle handle, const dtCrowdAgentParams* params);
    void markPathStale(int slot);
    void updateAgentFilterCost(int slot, int area, float cost);
    void UpdateFilterCost(int area, float cost);
    void initializeAgentFilter(dtCrowdHandle handle, const float* costs, int n);
    void updateAgentVelocity(dtCrowdHandle handle, const float* vel);
    void updateAgentPosition(dtCrowdHandle handle, const float* pos);
    bool moveAgent(dtCrowdHandle handle, const float* pos);
    void stopExplicit(dtCrowdHandle handle, bool stop);
    bool requestMoveTarget(dtCrowdHandle handle, const float* pos) { return requestMoveTargetSlot(handle, pos); }
    bool requestMoveTargetSlot(int slot, const float* pos);
    void getMoveTarget(dtCrowdHandle handle, float* out) const;
    void resetAgentPath(dtCrowdHandle handle);
    void setAgentPath(dtCrowdHandle handle, const float* start, const float* end, const dtPolyRef* path, int npath,
                      bool partial);
    bool hasPath(int slot) const;
    void getSteerTarget(float* out, const dtCrowdAgent* agent) const;
    float CalculateRemainingPath(dtCrowdHandle handle) const;
    void completeOffMeshLink(int slot, bool teleport);
    bool IsRefOccupied(dtPolyRef ref) const { return m_occupiedLinks.count(ref) != 0; }
    void OccupyRef(dtPolyRef ref) { m_occupiedLinks.insert(ref); }
    int getAgentNeighbours(dtCrowdHandle handle, dtCrowdHandle* out, int max) const;
    const dtCrowdAgent* getAgentFromProximityIndex(int i) const;
    const dtCrowdObstacle* getObstacleFromProximityIndex(int i) const;

    bool AddObstacle(dtCrowdHandle& handle);
    void RemoveObstacle(dtCrowdHandle& handle);
    dtCrowdObstacle* GetObstacle(dtCrowdHandle handle) { return &m_obstacles[handle]; }
    const dtCrowdObstacle* GetObstacle(dtCrowdHandle handle) const { return &m_obstacles[handle]; }
    void SetObstaclePositionAndVelocity(dtCrowdHandle handle, const float* centre, const float* velocity);
    void SetObstacleCylinder(dtCrowdHandle handle, const float* extents, const float* xAxis, const float* yAxis,
                             const float* zAxis);
    void SetObstacleBox(dtCrowdHandle handle, const float* extents, const float* xAxis, const float* yAxis,
                        const float* zAxis);

    int getAgentCapacity() const { return m_maxAgents; }
    int getObstacleCapacity() const { return m_maxObstacles; }
    const float* getQueryExtents() const { return m_ext; }
    const dtNavMeshQuery* getNavMeshQuery() const { return m_navquery; }
    const dtProximityGrid* getGrid() const { return m_grid; }
    const dtPathQueue* getPathQueue() const { return &m_pathq; }
    int getMoveRequestCount() const { return m_moveRequestCount; }
    const int* getMoveRequests() const { return m_moveRequests; }
    int getPathResultCapacity() const { return m_maxPathResult; }
    void setAvoidancePredictionTime(float t) { m_avoidancePredictionTime = t < 0 ? 0 : t; }
    float getAvoidancePredictionTime() const { return m_avoidancePredictionTime; }
    void setPathfindingIterationsPerFrame(int n) { m_pathfindingIterationsPerFrame = n < 0 ? 0 : n; }
    int getPathfindingIterationsPerFrame() const { return m_pathfindingIterationsPerFrame; }

    void UpdateActiveAgentIDs();
    void UpdateActiveObstacleIDs();
    int getActiveAgentCount() const { return m_numActiveAgents; }
    const int* getActiveAgents() const { return m_activeAgents; }

private:
    dtCrowd(const dtCrowd&);
    dtCrowd& operator=(const dtCrowd&);

    void releaseLink(int slot);
    void queueMoveRequest(int slot, dtPolyRef ref, const float* pos);
    void removeMoveRequest(int slot);
    void resetInvalid(int slot, dtPolyRef cur, const float* pos);
    void findAgentCorners(int slot);
    void CrowdUpdateMultiThreaded(const ReadonlyCrowdInfo& info, UpdateCrowdInfo& all, float dt);
    void UpdateMoveRequest();
    void UpdateTopologyOptimization(float dt);
    void UpdateProximityGrid();
    void UpdateProximityGridCellSize(dtProximityGrid* grid, int agents, int obstacles);
    void InsertActiveAgentsIntoProximityGrid(dtProximityGrid* grid, int agents, int obstacles);
    void ResolveCollisions();
    void EnterOffMeshLinks(float dt);
    void TraverseOffMeshLinks(float dt);
    dtPathQueryInfo* findPathQueryInfo(int slot) const;
    bool correctHeight(float* pos) const;

    int m_maxAgents;
    int m_firstFreeAgent;
    dtQueryFilter* m_defaultFilter;
    dtCrowdAgent* m_agents;
    dtCrowdAnimationRecord* m_agentAnims;
    dtQueryFilter* m_agentFilters;
    dtPathQueue m_pathq;
    dtObstacleAvoidanceParams m_obstacleQueryParams[DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS];
    dtObstacleAvoidanceQuery* m_obstacleQuery;
    dtProximityGrid* m_grid;
    dtPolyRef* m_pathResult;
    int m_maxPathResult;
    std::set<dtPolyRef> m_occupiedLinks;
    int* m_activeAgents;
    int* m_activeObstacles;
    int m_numActiveAgents;
    int m_numActiveObstacles;
    int m_maxObstacles;
    int m_firstFreeObstacle;
    dtCrowdObstacle* m_obstacles;
    bool m_recordPathQueryInfo;
    dtPathQueryInfo** m_pathQueryInfos;
    int m_pathQueryInfoCount;
    float m_ext[3];
    float m_avoidancePredictionTime;
    int m_pathfindingIterationsPerFrame;
    unsigned int m_currentRequest;
    int* m_moveRequests;
    int m_moveRequestCount;
    dtNavMeshQuery* m_navquery;
    const HeightMeshQuery* m_heightQuery;
};
