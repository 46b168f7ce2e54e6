// The crowd's frame: path upkeep, neighbours, steering, avoidance, movement and off-mesh links.
// Parallel phases are one batch of jobs over consecutive ranges of the active agents; each job
// writes only its own agents and uses only its own query, so results do not depend on the split.

#include "Runtime/NavMesh/Crowd/DetourCrowd.h"

#include "External/Recast/Detour/Source/DetourAlloc.h"
#include "External/Recast/Detour/Source/DetourCommon.h"
#include "Runtime/NavMesh/HeightMeshQuery.h"
#include "Runtime/NavMesh/HullAvoidance.h"
#include "Runtime/Threads/JobFence.h"

#include <math.h>
#include <string.h>

namespace
{
// Number of polygons at the head of a path that CheckPath tests each frame; a block further along
// is found once the agent has come closer.
const int kPathCheckPolys = 8;
// How many polygons past the last passable one CheckPath looks through for a place to rejoin the
// old path.
const int kPathCheckWindow = 21;
const int kPathCheckIterations = 128;
// Size of the stack array that takes the repaired stretch, counted in polygons.
const int kPathCheckMaxPath = 128;
// Grid hits read per agent; CollectNeighbours then keeps at most DT_CROWDAGENT_MAX_NEIGHBOURS of
// them.
const int kMaxGridQuery = 64;
const int kCollisionIterations = 4;
// The path result buffer grows in whole blocks of this many polygons.
const int kPathResultBlock = 32;
// Seconds an agent must walk on a path of more than two polygons before its topology may be
// optimized.
const float kTopologyOptimizationTime = 0.5f;
// Reach of separation in multiples of the agent's own radius: 1.25 for a radius of 0.5.
const float kSeparationDistance = 2.5f;
const float kSeparationWeight = 0.7f;
// Share of an overlap removed in one collision pass. Staying below 1 lets several contacts settle
// over the passes instead of overshooting.
const float kCollisionWeight = 0.7f;
// Distance, in multiples of the agent's radius, at which an off-mesh link counts as reached. It
// also caps the stretch spent walking to the link's start point.
const float kLinkReach = 2.25f;

// Below zero means no override; zero is a real value and forces a single job.
int s_WorkerCountOverride = -1;

// Shared by all the jobs of a phase. Each job finds its own range and its own navigation query by
// its job index, so the index must stay below both DT_CROWD_MAX_JOBS and DT_CROWD_MT_QUERY_COUNT.
struct CrowdJobData
{
    UpdateCrowdInfo ranges[DT_CROWD_MAX_JOBS];
    const ReadonlyCrowdInfo* info;
    dtCrowd* crowd;
    float dt;
    // A snap to the path's end in steering is applied after the batch, so separation in every
    // job reads the positions as they stood before it.
    float* snapPositions;
    // One byte per slot, not per active index. An entry of snapPositions holds a value only where
    // this byte is 1.
    unsigned char* snapped;
};

// The agent's index in the active list, which is its proximity index.
int ProximityIndex(const ReadonlyCrowdInfo& info, const UpdateCrowdInfo& range, int i)
{
    // The range's pointer lies inside the frame's active list, so the difference is the range's
    // offset: a range starting at entry 53 gives 55 for i = 2.
    return (int)(range.activeAgents - info.activeAgents) + i;
}

// Tells whether the reference still names a polygon of the mesh and the agent's filter lets it
// through. References kept in a corridor can outlive their tile, so validity is tested before the
// flags are used.
bool PolyPasses(const dtNavMesh* mesh, const dtQueryFilter& filter, dtPolyRef ref)
{
    if (!ref)
        return false;
    if (dtNavMesh::decodePolyIdKind(ref) == DT_POLYTYPE_OFFMESH_CONNECTION)
        return mesh->isValidPolyRef(ref) && filter.passFilter(mesh->getPolyFlags(ref));
    // A ground polygon's one look-up is both the check of the reference and its flags.
    const dtMeshTile* tile;
    const dtPoly* poly;
    return !dtStatusFailed(mesh->getTileAndPolyByRef(ref, &tile, &poly)) && filter.passFilter(poly->flags);
}

// How much an agent gives way to another by their stored priorities: nothing to a less important one.
float PriorityWeight(unsigned char own, unsigned char other, float equal, float higher)
{
    // With own 49 and other 60 the result is higher, with own 60 and other 49 it is 0. The callers
    // choose what sharing equally and giving way fully are worth.
    return own == other ? equal : (other > own ? higher : 0.0f);
}

// Path length as far as the corners show it. From (0,0,0) with corners (3,0,0) and (3,0,4) it is 3
// + 4 = 7, provided the last corner is the path's end; otherwise the rest is unknown and the
// result is infinity.
float KnownRemainingDistance(const dtCrowdAgent& ag)
{
    if (ag.ncorners)
    {
        if (!(ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END))
            return INFINITY;
        float len = dtVdist(ag.npos, ag.cornerVerts);
        for (int i = 1; i < ag.ncorners; ++i)
            len += dtVdist(&ag.cornerVerts[(i - 1) * 3], &ag.cornerVerts[i * 3]);
        return len;
    }
    // Without corners, a corridor of one polygon still has a straight line to its target.
    if (ag.corridor.getPathCount() == 1)
        return dtVdist(ag.npos, ag.corridor.getTarget());
    return INFINITY;
}

// The count is zeroed first, so a search that fails without writing it leaves no old corners in
// use.
dtStatus FindCorners(dtCrowdAgent& ag, const dtNavMeshQuery* query)
{
    ag.ncorners = 0;
    return ag.corridor.findCorners(ag.cornerVerts, ag.cornerFlags, ag.cornerPolys, &ag.ncorners,
                                   DT_CROWDAGENT_MAX_CORNERS, query);
}

// Drops the path and leaves the agent idle on start, or with an invalid corridor when start is 0.
// It works on this one agent, so a job may call it; the REPATH flag passes the need for a new
// request to the main thread.
void FailPath(dtCrowdAgent& ag, dtPolyRef start)
{
    if (start)
    {
        float at[3];
        dtVcopy(at, ag.npos);
        ag.corridor.reset(start, at);
    }
    else
        ag.corridor.invalidate();
    ag.flags |= DT_CROWDAGENT_REPATH;
    ag.boundary.reset();
    // Corners, neighbours and the target reference belong to the dropped path, and later phases of
    // this frame would otherwise still steer by them.
    ag.ncorners = 0;
    ag.nneis = 0;
    ag.flags &= (unsigned char)~DT_CROWDAGENT_MOVE_TARGET;
    ag.targetRef = 0;
    ag.state = DT_CROWDAGENT_STATE_IDLE;
    // -1 marks the distance as unknown, unlike infinity, which stands for a path whose end is not
    // yet in sight.
    ag.remainingDistance = -1;
    dtVset(ag.dvel, 0, 0, 0);
}

// Keeps the head of the path passable: repairs a blocked stretch near the agent with a short
// search, or gives up and asks for a new path.
void CheckPath(const ReadonlyCrowdInfo& info, dtNavMeshQuery* query, int slot)
{
    dtCrowdAgent& ag = info.agents[slot];
    const dtQueryFilter& filter = info.agentFilters[slot];
    const dtNavMesh* mesh = query->getAttachedNavMesh();
    dtPathCorridor& corridor = ag.corridor;
    const int n = corridor.getPathCount();
    if (n == 0)
        return;
    const dtPolyRef* path = corridor.getPath();
    const bool partial = corridor.isPathPartial();

    dtPolyRef start = path[0];
    const bool firstPasses = PolyPasses(mesh, filter, start);
    // The agent's own polygon is blocked or gone, so the agent is put on the nearest polygon its
    // filter allows. If there is none within the query extents, there is nothing to search from.
    if (!firstPasses)
    {
        float nearest[3];
        dtVcopy(nearest, ag.npos);
        start = 0;
        query->findNearestPoly(ag.npos, info.queryExtents, &filter, &start, nearest);
        if (!start)
        {
            FailPath(ag, 0);
            return;
        }
        dtVcopy(ag.npos, nearest);
    }

    const int checked = dtMin(n, kPathCheckPolys);
    // The first polygon's test above stands for the loop's first step.
    int k = firstPasses ? 0 : -1;
    bool allPass = firstPasses;
    for (int i = 1; allPass && i < checked; ++i)
    {
        if (!PolyPasses(mesh, filter, path[i]))
        {
            allPass = false;
            break;
        }
        // k ends as the index of the last passable polygon before the block, or stays -1 when even
        // the first one failed.
        k = i;
    }
    if (allPass)
        return;

    // For A B X C D with X blocked: k = 1, s = 1, and the scan below finds e = 3. A search from B
    // to C that returns B Y C then gives A B Y C D.
    const int s = dtMax(k, 0);
    int e = -1;
    for (int i = k + 1; i <= k + kPathCheckWindow && i < n; ++i)
        if (PolyPasses(mesh, filter, path[i]))
        {
            e = i;
            break;
        }
    // The repair ends at the first passable polygon after the block. If the window runs to the
    // path's end without finding one, the nearest passable polygon to the target takes its place,
    // and e = n - 1 means no old polygon is appended.
    dtPolyRef endRef = 0;
    float endPos[3];
    dtVcopy(endPos, corridor.getTarget());
    if (e >= 0)
        endRef = path[e];
    else if (k + kPathCheckWindow + 1 >= n)
    {
        float nearest[3];
        dtVcopy(nearest, corridor.getTarget());
        query->findNearestPoly(corridor.getTarget(), info.queryExtents, &filter, &endRef, nearest);
        if (endRef)
        {
            dtVcopy(endPos, nearest);
            e = n - 1;
        }
    }
    if (!endRef)
    {
        // With s above 0 the agent still has passable polygons ahead, so it keeps walking the old
        // path and the check is repeated next frame. With s = 0 the block is right in front of it
        // and the path is given up.
        if (s == 0)
            FailPath(ag, start);
        return;
    }

    dtPolyRef searchStart = start;
    float startPos[3];
    dtVcopy(startPos, ag.npos);
    // The search starts at the last passable polygon, not at the agent, so the start position must
    // be brought onto that polygon.
    if (s > 0)
    {
        searchStart = path[s];
        query->closestPointOnPoly(searchStart, ag.npos, startPos);
    }
    dtPolyRef found[kPathCheckMaxPath];
    int nfound = 0;
    dtStatus status = query->initSlicedFindPath(searchStart, endRef, startPos, endPos, &filter);
    if (!dtStatusFailed(status))
        status = query->updateSlicedFindPath(kPathCheckIterations, nullptr);
    if (!dtStatusFailed(status))
        status = query->finalizeSlicedFindPath(&nfound);
    if (!dtStatusFailed(status) && !(status & DT_PARTIAL_RESULT))
        status = query->getPath(found, &nfound, kPathCheckMaxPath);
    // A partial answer does not reach the rejoin polygon, and joining it to the old tail would
    // make a corridor whose neighbours are not connected.
    if (dtStatusFailed(status) || (status & DT_PARTIAL_RESULT) || nfound <= 0)
    {
        FailPath(ag, start);
        return;
    }

    // The start polygon, the s kept ones, the found ones without their first (already there as the
    // end of the kept part), and the old ones after e. In the example above: 1 + 1 + 2 + 1 = 5.
    const int total = 1 + s + (nfound - 1) + (n - 1 - e);
    dtPolyRef* merged = (dtPolyRef*)dtAllocTemp((int)sizeof(dtPolyRef) * total);
    if (!merged)
        return;
    int m = 0;
    merged[m++] = start;
    for (int i = 1; i <= s; ++i)
        merged[m++] = path[i];
    for (int i = 1; i < nfound; ++i)
        merged[m++] = found[i];
    for (int i = e + 1; i < n; ++i)
        merged[m++] = path[i];
    // The repair had to end on another polygon than the old path did. Once few polygons are left,
    // a fresh search for the requested destination is asked for.
    if (m <= 7 && (ag.params.updateFlags & DT_CROWD_AUTO_REPATH) && merged[m - 1] != path[n - 1])
        ag.flags |= DT_CROWDAGENT_REPATH;
    // The partial mark is carried over, since repairing the head says nothing new about whether
    // the path reaches its destination.
    corridor.setCorridor(endPos, query, merged, m, partial);
    dtFreeTemp(merged);
}

// First phase: repairs the paths of the range, then marks agents that need a new one. Agents
// crossing an off-mesh link are left out, as their movement follows the animation record.
void UpdatePathJob(void* data, unsigned int job)
{
    CrowdJobData& d = *(CrowdJobData*)data;
    const ReadonlyCrowdInfo& info = *d.info;
    const UpdateCrowdInfo& range = d.ranges[job];
    dtNavMeshQuery* query = gMTNavMeshQuery[job];
    for (int i = 0; i < range.count; ++i)
        if (range.agents[range.activeAgents[i]].state != DT_CROWDAGENT_STATE_OFFMESH)
            CheckPath(info, query, range.activeAgents[i]);
    for (int i = 0; i < range.count; ++i)
    {
        dtCrowdAgent& ag = range.agents[range.activeAgents[i]];
        if (ag.state == DT_CROWDAGENT_STATE_OFFMESH || !(ag.flags & DT_CROWDAGENT_HAS_DESTINATION) ||
            !(ag.params.updateFlags & DT_CROWD_AUTO_REPATH))
            continue;
        bool repath = !ag.corridor.isPathValid();
        // A partial path is searched again only when it is also stale and the agent stands within
        // its radius of the path's last point; before that it still has somewhere to walk.
        if (!repath && ag.corridor.isPathPartial() && ag.corridor.isPathStale() && ag.ncorners > 0 &&
            (ag.cornerFlags[0] & DT_STRAIGHTPATH_END))
            repath = dtVdist2DSqr(ag.npos, ag.cornerVerts) < dtSqr(ag.params.radius);
        // Only the flag is set here. The list of move requests is shared, so the main thread makes
        // the request after the phase.
        if (repath)
            ag.flags |= DT_CROWDAGENT_REPATH;
    }
}

// Box on the ground plane that covers the item now and after T seconds, as min x, min z, max x,
// max z. With x = 1, speed -2, T = 2 and extent 0.5 the x range is -3.5 to 1.5.
void CalculateRangeBoundsLocal(float T, float* out, const float* pos, const float* vel, const float* ext)
{
    const float fx = pos[0] + vel[0] * T;
    const float fz = pos[2] + vel[2] * T;
    out[0] = dtMin(pos[0], fx) - ext[0];
    out[1] = dtMin(pos[2], fz) - ext[2];
    out[2] = dtMax(pos[0], fx) + ext[0];
    out[3] = dtMax(pos[2], fz) + ext[2];
}

// Fills the agent's neighbour list with what could touch it within the prediction time, soonest
// first. It reads other agents' positions, velocities and parameters, none of which the proximity
// phase writes, so jobs can read across ranges.
void CollectNeighbours(dtCrowdAgent& ag, int self, const ReadonlyCrowdInfo& info)
{
    const float T = info.predictionTime;
    // The reach covers the agent's own movement; the other items' movement is already in their
    // grid boxes.
    const float range = ag.params.radius + ag.params.maxSpeed * T;
    const float bounds[4] = {ag.npos[0] - range, ag.npos[2] - range, ag.npos[0] + range, ag.npos[2] + range};
    unsigned short ids[kMaxGridQuery];
    const int nids = info.grid->queryItems(bounds, ids, kMaxGridQuery);

    float dir[2] = {0, 0};
    const float dlen = sqrtf(dtVlenSqr(ag.dvel));
    const bool directional = dlen > 0.01f;
    if (directional)
    {
        dir[0] = ag.dvel[0] / dlen;
        dir[1] = ag.dvel[2] / dlen;
    }

    ag.nneis = 0;
    for (int i = 0; i < nids; ++i)
    {
        const int id = ids[i];
        float radius, yMin, yMax;
        const float* pos;
        const float* vel;
        if (id < info.numActiveAgents)
        {
            if (id == self)
                continue;
            const dtCrowdAgent& other = info.agents[info.activeAgents[id]];
            // Less important agents are left out, so the agent ignores them in separation,
            // avoidance and collision alike. They list this agent and do the giving way.
            if (other.params.priority < ag.params.priority)
                continue;
            radius = other.params.radius;
            yMin = other.npos[1];
            yMax = other.npos[1] + other.params.height;
            pos = other.npos;
            vel = other.vel;
        }
        else
        {
            const int o = id - info.numActiveAgents;
            if (o >= info.numActiveObstacles)
                continue;
            const dtCrowdObstacle& ob = info.obstacles[info.activeObstacles[o]];
            // Half the diagonal of the world box on the ground plane, a circle that holds the
            // obstacle whichever way it is turned.
            radius = sqrtf(dtSqr(ob.worldExtents[0]) + dtSqr(ob.worldExtents[2]));
            yMin = ob.pos[1] - ob.worldExtents[1];
            yMax = ob.pos[1] + ob.worldExtents[1];
            pos = ob.pos;
            vel = ob.vel;
        }
        const float dx = pos[0] - ag.npos[0];
        const float dz = pos[2] - ag.npos[2];
        // Skips what lies behind the desired direction by more than both radii. An agent without a
        // desired direction looks all round.
        if (directional && dx * dir[0] + dz * dir[1] < -(ag.params.radius + radius))
            continue;
        // Items wholly above the head or below the feet cannot be met, as on another floor.
        if (yMin > ag.npos[1] + ag.params.height || yMax < ag.npos[1])
            continue;
        // Earliest time of contact if both went straight at each other. With a distance of 5,
        // radii of 0.5, the other's speed 2 and a maximum speed of 3, it is 4 / 5 = 0.8 seconds.
        // Overlapping items give a negative time and sort first. This time is what the neighbour's
        // dist holds.
        const float t = (sqrtf(dx * dx + dz * dz) - radius - ag.params.radius) /
                        (sqrtf(dtVlenSqr(vel)) + ag.params.maxSpeed);
        // Written as a negation so that 0 / 0, two resting items that just touch, is skipped too.
        if (!(t <= T))
            continue;
        // Insert by time, keeping the 8 nearest.
        int at = ag.nneis;
        while (at > 0 && ag.neis[at - 1].dist > t)
            --at;
        if (at >= DT_CROWDAGENT_MAX_NEIGHBOURS)
            continue;
        // In a full list the shift starts at the last slot, so the latest neighbour falls out and
        // nothing is written past the array.
        const int last = dtMin(ag.nneis, DT_CROWDAGENT_MAX_NEIGHBOURS - 1);
        for (int j = last; j > at; --j)
            ag.neis[j] = ag.neis[j - 1];
        ag.neis[at].idx = id;
        ag.neis[at].dist = t;
        ag.nneis = dtMin(ag.nneis + 1, DT_CROWDAGENT_MAX_NEIGHBOURS);
    }
}

// Needs the grid filled from the current active list, as the ids it returns are indices into that
// list. The second loop gathers the nearby mesh edges that avoidance uses as walls.
void UpdateProximityJob(void* data, unsigned int job)
{
    CrowdJobData& d = *(CrowdJobData*)data;
    const ReadonlyCrowdInfo& info = *d.info;
    const UpdateCrowdInfo& range = d.ranges[job];
    dtNavMeshQuery* query = gMTNavMeshQuery[job];
    for (int i = 0; i < range.count; ++i)
    {
        dtCrowdAgent& ag = range.agents[range.activeAgents[i]];
        if (ag.state == DT_CROWDAGENT_STATE_OFFMESH || !(ag.params.updateFlags & DT_CROWD_OBSTACLE_AVOIDANCE))
            ag.nneis = 0;
        else
            CollectNeighbours(ag, ProximityIndex(info, range, i), info);
    }
    for (int i = 0; i < range.count; ++i)
    {
        const int slot = range.activeAgents[i];
        dtCrowdAgent& ag = range.agents[slot];
        if (ag.state == DT_CROWDAGENT_STATE_OFFMESH || !(ag.params.updateFlags & DT_CROWD_OBSTACLE_AVOIDANCE))
            continue;
        // Walls are gathered only while the path leads on past the first corner. Near the path's
        // end or a link they are dropped, so they do not push the agent off its goal.
        const bool pathEndsAhead =
            ag.corridor.getFirstPoly() != ag.corridor.getLastPoly() &&
            (ag.ncorners == 0 ||
             !(ag.cornerFlags[0] & (DT_STRAIGHTPATH_END | DT_STRAIGHTPATH_OFFMESH_CONNECTION)));
        if (pathEndsAhead)
        {
            // The edges are refreshed after the agent has moved a quarter of the range. At speed
            // 3, T = 2 and radius 0.5 the range is 6.5, so that is after 1.625 units.
            const float range2 = sqrtf(dtVlenSqr(ag.vel)) * info.predictionTime + ag.params.radius;
            if (dtVdist2D(ag.npos, ag.boundary.getCenter()) >= range2 * 0.25f)
                ag.boundary.update(ag.corridor.getFirstPoly(), ag.npos, range2, query, &info.agentFilters[slot]);
        }
        else
            ag.boundary.reset();
    }
}

// Cost of the straight line under the agent's filter. Only the cost is wanted, so no buffer for
// the crossed polygons is passed.
float RayCost(const dtNavMeshQuery* query, dtPolyRef from, const float* a, const float* b,
              const dtQueryFilter& filter)
{
    dtRaycastResult hit;
    memset(&hit, 0, sizeof(hit));
    query->raycast(from, a, b, &filter, &hit, nullptr, nullptr, 0);
    return hit.pathCost;
}

// Stores the corners' key: the corridor's revision, the mesh's two change counters and the corner
// count. CornersUnchanged compares the same four, so whatever else corners come to depend on must
// be added to both.
void RememberCorners(dtCrowdAgent& ag, const dtNavMesh* mesh, dtStatus status)
{
    ag.cornerRevision = ag.corridor.getRevision();
    ag.cornerTiles = mesh->getTileChangeCount();
    ag.cornerLinks = mesh->getOffMeshConnectionChangeCount();
    ag.cornerCount = ag.ncorners;
    ag.cornerStatus = status;
}

// The corner count is compared as well because FailPath and link entry zero it without touching
// the stored key.
bool CornersUnchanged(const dtCrowdAgent& ag, const dtNavMesh* mesh)
{
    return ag.cornerCount == ag.ncorners && ag.cornerRevision == ag.corridor.getRevision() &&
           ag.cornerTiles == mesh->getTileChangeCount() && ag.cornerLinks == mesh->getOffMeshConnectionChangeCount();
}

// Refreshes corners and remaining distance, then tries to straighten the corridor toward the next
// corners. It must run before SteerAgent, which reads both. Changes made to the corridor here show
// up in the corners that the movement phase finds.
void SteerAlongCorners(dtCrowdAgent& ag, const dtNavMeshQuery* query, const dtQueryFilter& filter)
{
    const dtNavMesh* mesh = query->getAttachedNavMesh();
    // Corners depend on the corridor and the mesh alone: the movement pass's still stand.
    const dtStatus status = CornersUnchanged(ag, mesh) ? ag.cornerStatus : FindCorners(ag, query);
    ag.remainingDistance = KnownRemainingDistance(ag);
    dtPathCorridor& corridor = ag.corridor;
    if (ag.ncorners == 1)
    {
        // The path cannot be followed to its end. Marking it invalid lets UpdatePathJob ask for a
        // new one next frame if the agent repaths automatically.
        if (status & DT_PARTIAL_RESULT)
            corridor.SetPathValid(false);
        else if (dtVdist2DSqr(corridor.getPos(), ag.cornerVerts) >= 0.0001f)
            corridor.optimizePathVisibilitySimple(ag.cornerVerts, query, &filter);
    }
    else if (ag.ncorners >= 2)
    {
        const float* c0 = ag.cornerVerts;
        const float* c1 = ag.cornerVerts + 3;
        // The limit is a squared distance, so this means closer than 0.01: too short to be worth a
        // ray.
        if (dtVdist2DSqr(corridor.getPos(), c1) < 0.0001f)
            return;
        const float c02 = RayCost(query, corridor.getFirstPoly(), corridor.getPos(), c1, filter);
        // A cheap shortcut is always worth the corridor's own visibility test.
        float c0cost = INFINITY, c12 = INFINITY;
        if (c02 >= 1.0f)
        {
            c0cost = RayCost(query, corridor.getFirstPoly(), corridor.getPos(), c0, filter);
            c12 = RayCost(query, ag.cornerPolys[0], c0, c1, filter);
        }
        // Straight to the second corner must cost less than going by the first. With a direct cost
        // of 5 against 3 + 4 the shortcut is tried; where the line crosses costly areas the bend
        // stays.
        if (c02 < c0cost + c12)
            corridor.optimizePathVisibilitySimple(c1, query, &filter);
    }
}

// Sets the desired velocity in three steps: toward the first corner, slowed near the path's end,
// then pushed apart from neighbours. It does not write its own new position, since other jobs may
// be reading it.
void SteerAgent(CrowdJobData& d, const UpdateCrowdInfo& range, int i)
{
    const ReadonlyCrowdInfo& info = *d.info;
    const int slot = range.activeAgents[i];
    dtCrowdAgent& ag = range.agents[slot];
    const float dt = d.dt;
    ag.flags &= (unsigned char)~DT_CROWDAGENT_ARRIVING;
    if (ag.state == DT_CROWDAGENT_STATE_IDLE || ag.state == DT_CROWDAGENT_STATE_OFFMESH)
    {
        ag.desiredSpeed = 0;
        dtVset(ag.dvel, 0, 0, 0);
        return;
    }
    float dir[3] = {0, 0, 0};
    if (ag.state == DT_CROWDAGENT_STATE_WALKING)
    {
        const float* to = nullptr;
        if (ag.ncorners)
            to = ag.cornerVerts;
        else if (ag.corridor.getPathCount() >= 1)
            to = ag.corridor.getTarget();
        if (to)
        {
            dir[0] = to[0] - ag.npos[0];
            dir[2] = to[2] - ag.npos[2];
            const float len = sqrtf(dir[0] * dir[0] + dir[2] * dir[2]);
            if (len > 0)
            {
                dir[0] /= len;
                dir[2] /= len;
            }
        }
    }
    float speed = ag.params.maxSpeed;
    if ((ag.flags & DT_CROWDAGENT_STOPPED) || ag.state == DT_CROWDAGENT_STATE_WAITING_OFFMESH)
        speed = 0;
    // An infinite distance does not stop the agent. The corner and path tests keep the -1 of an
    // unknown distance from counting as arrival on a corridor of one polygon.
    if (ag.remainingDistance < ag.params.stoppingDistance && (ag.ncorners > 0 || ag.corridor.getPathCount() > 1))
        speed = 0;

    if (ag.params.updateFlags & DT_CROWD_AUTO_BRAKING)
    {
        // Braking begins within one diameter of the end. When the end is not among the corners,
        // end stays null and dist equals slow, so neither branch below is taken.
        const float slow = 2.0f * ag.params.radius;
        const float* end = nullptr;
        if (ag.ncorners == 0)
            end = ag.corridor.getTarget();
        else if (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END)
            end = &ag.cornerVerts[(ag.ncorners - 1) * 3];
        const float endDist = end ? dtVdist2D(ag.npos, end) : INFINITY;
        const float dist = end ? dtMin(endDist, slow) : slow;
        const float v = sqrtf(dtVlenSqr(ag.vel));
        const float step = v * dt;
        // The end is nearer than this frame's step, so the agent is placed on it instead of
        // running past. The second half covers an agent so fast that its step exceeds the whole
        // braking distance.
        if ((dist < step + 0.0001f && dist < slow) || (slow < step && end && endDist < step))
        {
            speed = 0;
            ag.corridor.setToEnd();
            // The position waits in the shared arrays, while the velocity is cleared at once. The
            // next integration therefore does not carry the agent off the end again.
            dtVcopy(&d.snapPositions[slot * 3], ag.corridor.getPos());
            d.snapped[slot] = 1;
            dtVset(ag.vel, 0, 0, 0);
            ag.boundary.reset();
            ag.flags |= DT_CROWDAGENT_ARRIVING;
        }
        else if (dist < slow && slow * v > ag.params.maxSpeed * dist)
        {
            // Stopping evenly from v over dist takes a deceleration of v * v / (2 * dist), of
            // which one frame's share is removed. With v = 3, dist = 0.6 and dt = 0.1 the speed
            // becomes 3 - 0.75 = 2.25.
            speed = v - v * v * dt / (2.0f * dist);
            ag.boundary.reset();
            ag.flags |= DT_CROWDAGENT_ARRIVING;
        }
    }
    ag.desiredSpeed = speed;
    dtVscale(ag.dvel, dir, speed);
    ag.dvel[1] = 0;

    if (ag.nneis == 0)
        return;
    const float sepDist = kSeparationDistance * ag.params.radius;
    float sum[3] = {0, 0, 0};
    float count = 0;
    for (int j = 0; j < ag.nneis; ++j)
    {
        // Obstacles share the neighbour list but have indices from the agent count upward;
        // separation is between agents.
        const int idx = ag.neis[j].idx;
        if (idx >= info.numActiveAgents)
            continue;
        const dtCrowdAgent& other = info.agents[info.activeAgents[idx]];
        const float diff[3] = {ag.npos[0] - other.npos[0], 0, ag.npos[2] - other.npos[2]};
        const float q = diff[0] * diff[0] + diff[2] * diff[2];
        if (q < 0.00001f || q > sepDist * sepDist)
            continue;
        const float dist = sqrtf(q);
        const float pw = PriorityWeight(ag.params.priority, other.params.priority, 1.0f, 2.0f);
        // Division by dist turns diff into a unit direction, so the push fades from 0.7 at contact
        // of the centres to 0 at sepDist. At half that distance it is 0.75 * 0.7 = 0.525, and
        // twice that against a more important agent.
        const float w = (1.0f - dtSqr(dist / sepDist)) * kSeparationWeight * pw / dist;
        dtVmad(sum, sum, diff, w);
        count += 1.0f;
    }
    if (count > 0.0001f)
    {
        // The mean of the pushes is used, so a crowd around the agent does not push harder than
        // one neighbour would. The desired speed is 0 for a stopped agent, so separation does not
        // set it moving.
        dtVmad(ag.dvel, ag.dvel, sum, 1.0f / count);
        const float len2 = dtVlenSqr(ag.dvel);
        const float speed2 = ag.desiredSpeed * ag.desiredSpeed;
        if (len2 > speed2)
            dtVscale(ag.dvel, ag.dvel, speed2 / len2);
    }
}

void UpdateSteeringJob(void* data, unsigned int job)
{
    CrowdJobData& d = *(CrowdJobData*)data;
    const ReadonlyCrowdInfo& info = *d.info;
    const UpdateCrowdInfo& range = d.ranges[job];
    const dtNavMeshQuery* query = gMTNavMeshQuery[job];
    for (int i = 0; i < range.count; ++i)
    {
        const int slot = range.activeAgents[i];
        if (range.agents[slot].state == DT_CROWDAGENT_STATE_WALKING)
            SteerAlongCorners(range.agents[slot], query, info.agentFilters[slot]);
    }
    for (int i = 0; i < range.count; ++i)
        SteerAgent(d, range, i);
}

// idx is a proximity index, the same kind that CollectNeighbours stores.
bool ListsNeighbour(const dtCrowdAgent& ag, int idx)
{
    for (int j = 0; j < ag.nneis; ++j)
        if (ag.neis[j].idx == idx)
            return true;
    return false;
}

// Picks the new velocity nvel from the neighbours' vel and dvel. Results go to nvel alone, so
// agents in other jobs still see the velocities from before the phase, whatever the order.
void UpdateAvoidanceJob(void* data, unsigned int job)
{
    CrowdJobData& d = *(CrowdJobData*)data;
    const ReadonlyCrowdInfo& info = *d.info;
    const UpdateCrowdInfo& range = d.ranges[job];
    // The query keeps the shapes of the agent at hand between calls, so each job makes its own. If
    // that fails, agents go on with their desired velocity.
    dtObstacleAvoidanceQuery* query = dtAllocObstacleAvoidanceQuery();
    for (int i = 0; i < range.count; ++i)
    {
        dtCrowdAgent& ag = range.agents[range.activeAgents[i]];
        if (ag.state == DT_CROWDAGENT_STATE_OFFMESH)
            continue;
        if (!(ag.params.updateFlags & DT_CROWD_OBSTACLE_AVOIDANCE) || !query)
        {
            dtVcopy(ag.nvel, ag.dvel);
            continue;
        }
        const int self = ProximityIndex(info, range, i);
        query->reset(ag.npos, ag.params.radius, ag.params.height);
        for (int j = 0; j < ag.nneis; ++j)
        {
            const int idx = ag.neis[j].idx;
            if (idx < info.numActiveAgents)
            {
                const dtCrowdAgent& other = info.agents[info.activeAgents[idx]];
                float weight = PriorityWeight(ag.params.priority, other.params.priority, 0.5f, 1.0f);
                // Two agents that list each other take half of the evasion each. One that is not
                // listed in return, because it is less important or the other does not avoid, must
                // do all of it.
                if (!ListsNeighbour(other, self))
                    weight = 1.0f;
                query->addCircle(other.npos, other.params.radius, weight, other.vel, other.dvel);
                continue;
            }
            const dtCrowdObstacle& ob = info.obstacles[info.activeObstacles[idx - info.numActiveAgents]];
            if (ob.shape == DT_CROWD_OBSTACLE_BOX)
                query->addBox(ob.pos, ob.extents, ob.xAxis, ob.yAxis, ob.zAxis, ob.vel);
            else
                query->addCapsule(ob.pos, ob.extents, ob.yAxis, ob.vel);
        }
        for (int j = 0; j < ag.boundary.getSegmentCount(); ++j)
        {
            const float* s = ag.boundary.getSegment(j);
            query->addBoundarySegment(s, s + 3);
        }
        // The preset is a plain byte in the agent's parameters and indexes a fixed array, hence
        // the clamp.
        const int preset = dtClamp((int)ag.params.obstacleAvoidanceType, 0, DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS - 1);
        query->sampleVelocityAdaptive(ag.vel, ag.dvel, ag.params.radius, ag.params.height, ag.desiredSpeed, ag.nvel,
                                      info.predictionTime, &info.avoidanceParams[preset], nullptr);
    }
    dtFreeObstacleAvoidanceQuery(query);
}

// Moves v toward target by at most step (3D).
void Approach(float* v, const float* target, float step)
{
    float dv[3];
    dtVsub(dv, target, v);
    const float len = sqrtf(dtVlenSqr(dv));
    if (len <= step)
        dtVcopy(v, target);
    else
        dtVmad(v, v, dv, step / len);
}

// Moves by the velocity of the frame before and only then changes the velocity, so the new one
// takes effect in the next frame. Every agent touched is in the job's own range.
void IntegrateJob(void* data, unsigned int job)
{
    CrowdJobData& d = *(CrowdJobData*)data;
    const UpdateCrowdInfo& range = d.ranges[job];
    for (int i = 0; i < range.count; ++i)
    {
        dtCrowdAgent& ag = range.agents[range.activeAgents[i]];
        // mvel holds the old position from here until the end of UpdateMoveJob, which turns it
        // into the velocity actually moved. Nothing in between may read it as a velocity.
        dtVcopy(ag.mvel, ag.npos);
        if (ag.state == DT_CROWDAGENT_STATE_OFFMESH)
            continue;
        dtVmad(ag.npos, ag.npos, ag.vel, d.dt);
        const float step = ag.params.maxAcceleration * d.dt;
        // An arriving agent follows its braking speed in dvel and leaves nvel aside, since
        // avoidance could turn it away from the end.
        if (!(ag.flags & DT_CROWDAGENT_ARRIVING))
            Approach(ag.vel, ag.nvel, step);
        else if (sqrtf(dtVlenSqr(ag.dvel)) <= sqrtf(dtVlenSqr(ag.vel)))
        {
            // Braking takes effect at once, free of the acceleration limit; the limit holds when
            // speeding up.
            dtVcopy(ag.vel, ag.dvel);
            dtVcopy(ag.nvel, ag.dvel);
        }
        else
        {
            Approach(ag.vel, ag.dvel, step);
            dtVcopy(ag.dvel, ag.vel);
            dtVcopy(ag.nvel, ag.vel);
        }
    }
}

// Brings the moved agents back onto the mesh, finds their new corners and works out the speed they
// really moved at. It runs after the collision passes so that their pushes are constrained by the
// corridor as well.
void UpdateMoveJob(void* data, unsigned int job)
{
    CrowdJobData& d = *(CrowdJobData*)data;
    const ReadonlyCrowdInfo& info = *d.info;
    const UpdateCrowdInfo& range = d.ranges[job];
    const dtNavMeshQuery* query = gMTNavMeshQuery[job];
    for (int i = 0; i < range.count; ++i)
    {
        const int slot = range.activeAgents[i];
        dtCrowdAgent& ag = range.agents[slot];
        if (ag.state == DT_CROWDAGENT_STATE_OFFMESH)
        {
            ag.remainingDistance = INFINITY;
            continue;
        }
        // The corridor slides the wished position along the surface the filter allows. Its answer
        // replaces the agent's position, so a push into a wall ends at the wall.
        ag.corridor.movePosition(ag.npos, query, &info.agentFilters[slot]);
        dtVcopy(ag.npos, ag.corridor.getPos());
        // An idle agent has no path to keep. Resetting to its current polygon stops the corridor
        // from growing as others push it about.
        if (ag.state == DT_CROWDAGENT_STATE_IDLE)
        {
            float at[3];
            dtVcopy(at, ag.corridor.getPos());
            ag.corridor.reset(ag.corridor.getFirstPoly(), at);
        }
        // The next steering phase uses these corners again, provided corridor and mesh are
        // unchanged by then.
        RememberCorners(ag, query->getAttachedNavMesh(), FindCorners(ag, query));
        ag.remainingDistance = KnownRemainingDistance(ag);
    }
    // Only the agent's own position is raised to the detailed height; the corridor keeps its
    // position on the polygons.
    if (info.heightQuery && info.heightQuery->HasHeightData())
        for (int i = 0; i < range.count; ++i)
        {
            dtCrowdAgent& ag = range.agents[range.activeAgents[i]];
            if (ag.state != DT_CROWDAGENT_STATE_OFFMESH)
                info.heightQuery->SetPositionHeight(ag.npos);
        }
    // Includes collision pushes, wall sliding and height changes. It divides by dt, so dt must be
    // above zero. Agents on a link come out with zero here, as they are moved afterwards.
    for (int i = 0; i < range.count; ++i)
    {
        dtCrowdAgent& ag = range.agents[range.activeAgents[i]];
        float moved[3];
        dtVsub(moved, ag.npos, ag.mvel);
        dtVscale(ag.mvel, moved, 1.0f / d.dt);
    }
}

// Returns when all n jobs are done. The phases depend on this barrier: each reads across ranges
// what the one before wrote.
void RunPhase(JobForEachFunc* job, CrowdJobData& data, int n)
{
    // A single job runs here: handing it to a worker only to wait for it wakes a thread for nothing.
    if (n == 1)
    {
        job(&data, 0);
        return;
    }
    JobFence fence;
    ScheduleForEach(fence, job, &data, n, nullptr, kHighJobPriority);
    if (!fence.IsEmpty())
        CompleteFenceInternal(fence);
}
} // namespace

void SetCrowdJobWorkerCountOverride(int workers)
{
    s_WorkerCountOverride = workers;
}

// With 3 workers, 120 agents give min(16, 16, 2) = 2 jobs and 1000 agents give min(16, 16, 20) =
// 16. With no worker there is one job.
int CalculateNumberOfJobs(const UpdateCrowdInfo& all, int workers)
{
    if (workers < 0)
        workers = s_WorkerCountOverride >= 0 ? s_WorkerCountOverride : GetJobQueueThreadCount();
    const int c = all.count;
    if (workers + 1 < 2 || c < 50)
        return 1;
    return dtMin(dtMin(4 * (workers + 1), DT_CROWD_MAX_JOBS), c / 50);
}

void PrepareJobData(const UpdateCrowdInfo& all, UpdateCrowdInfo* out, int n)
{
    int left = all.count;
    const int* at = all.activeAgents;
    for (int j = 0; j < n; ++j)
    {
        // Dividing what is left by the ranges still to fill spreads the remainder over the last
        // ones: 107 agents in 3 ranges give 35, 36 and 36. Nothing is left over.
        const int take = left / (n - j);
        out[j].agents = all.agents;
        out[j].anims = all.anims;
        out[j].activeAgents = at;
        out[j].count = take;
        at += take;
        left -= take;
    }
}

// Lists the active slots in rising order. Positions in this list serve as proximity indices for
// the whole frame, so it must not change between filling the grid and the collision passes.
void dtCrowd::UpdateActiveAgentIDs()
{
    m_numActiveAgents = 0;
    // The set is rebuilt from the animation records, so a reference added by OccupyRef lasts until
    // the next rebuild unless an active agent's record holds it.
    m_occupiedLinks.clear();
    for (int i = 0; i < m_maxAgents; ++i)
    {
        if (!(m_agents[i].flags & DT_CROWDAGENT_ACTIVE))
            continue;
        m_activeAgents[m_numActiveAgents++] = i;
        if (m_agentAnims[i].polyRef)
            m_occupiedLinks.insert(m_agentAnims[i].polyRef);
    }
}

void dtCrowd::UpdateActiveObstacleIDs()
{
    m_numActiveObstacles = 0;
    for (int i = 0; i < m_maxObstacles; ++i)
        if (m_obstacles[i].shape != DT_CROWD_OBSTACLE_FREE)
            m_activeObstacles[m_numActiveObstacles++] = i;
}

void dtCrowd::update(float dt, dtCrowdAgentDebugInfo*, int)
{
    UpdateActiveAgentIDs();
    if (m_numActiveAgents == 0)
        return;
    UpdateActiveObstacleIDs();
    ReadonlyCrowdInfo info;
    info.heightQuery = m_heightQuery;
    info.avoidanceParams = m_obstacleQueryParams;
    info.grid = m_grid;
    info.agentFilters = m_agentFilters;
    info.agents = m_agents;
    info.obstacles = m_obstacles;
    info.activeAgents = m_activeAgents;
    info.activeObstacles = m_activeObstacles;
    info.numActiveAgents = m_numActiveAgents;
    info.numActiveObstacles = m_numActiveObstacles;
    info.predictionTime = m_avoidancePredictionTime;
    info.queryExtents = m_ext;
    UpdateCrowdInfo all;
    all.agents = m_agents;
    all.anims = m_agentAnims;
    all.activeAgents = m_activeAgents;
    all.count = m_numActiveAgents;
    CrowdUpdateMultiThreaded(info, all, dt);
}

// Runs the phases in a fixed order. Paths come first, then the grid that neighbours need, the
// neighbours that steering needs, and the steering that avoidance needs. The work on shared lists
// is done on the main thread between the batches.
void dtCrowd::CrowdUpdateMultiThreaded(const ReadonlyCrowdInfo& info, UpdateCrowdInfo& all, float dt)
{
    if (!m_navquery || !m_grid || !gMTNavMeshQuery[0])
        return;
    CrowdJobData data;
    const int n = CalculateNumberOfJobs(all);
    PrepareJobData(all, data.ranges, n);
    data.info = &info;
    data.crowd = this;
    data.dt = dt;
    // Indexed by slot, so sized by capacity and not by the active count.
    data.snapPositions = (float*)dtAllocTemp((int)sizeof(float) * 3 * m_maxAgents);
    data.snapped = (unsigned char*)dtAllocTemp(m_maxAgents);
    if (!data.snapPositions || !data.snapped)
    {
        dtFreeTemp(data.snapPositions);
        dtFreeTemp(data.snapped);
        return;
    }
    memset(data.snapped, 0, (size_t)m_maxAgents);

    RunPhase(UpdatePathJob, data, n);
    // Turns the jobs' repath flags into requests in active order, which keeps the queue's order
    // free of the split into jobs. The flag goes whatever the request returns; a later path check
    // may raise it again.
    for (int i = 0; i < m_numActiveAgents; ++i)
    {
        dtCrowdAgent& ag = m_agents[m_activeAgents[i]];
        if (ag.flags & DT_CROWDAGENT_REPATH)
        {
            float dest[3];
            dtVcopy(dest, ag.requestedDestination);
            requestMoveTargetSlot(m_activeAgents[i], dest);
            ag.flags &= (unsigned char)~DT_CROWDAGENT_REPATH;
        }
    }
    UpdateMoveRequest();
    UpdateTopologyOptimization(dt);
    UpdateProximityGrid();
    RunPhase(UpdateProximityJob, data, n);
    RunPhase(UpdateSteeringJob, data, n);
    // Steering is finished, so moving the arrived agents no longer affects any separation. It must
    // precede avoidance, which works from the final positions.
    for (int i = 0; i < m_numActiveAgents; ++i)
    {
        const int slot = m_activeAgents[i];
        if (data.snapped[slot])
            dtVcopy(m_agents[slot].npos, &data.snapPositions[slot * 3]);
    }
    // Every new velocity is chosen from the velocities and positions before any integration.
    RunPhase(UpdateAvoidanceJob, data, n);
    RunPhase(IntegrateJob, data, n);
    ResolveCollisions();
    RunPhase(UpdateMoveJob, data, n);
    EnterOffMeshLinks(dt);
    TraverseOffMeshLinks(dt);
    dtFreeTemp(data.snapped);
    dtFreeTemp(data.snapPositions);
}

dtPathQueryInfo* dtCrowd::findPathQueryInfo(int slot) const
{
    for (int i = 0; i < m_pathQueryInfoCount; ++i)
    {
        const dtPathQuerySnapshot* s = m_pathQueryInfos[i]->getSnapshot();
        if (s && s->agentIdx == slot)
            return m_pathQueryInfos[i];
    }
    return nullptr;
}

// Works through the move requests in order, within the frame's iteration budget. A request goes
// from REQUESTING to WAITING_FOR_PATH once its search has started, and stays in the list over as
// many frames as the search takes. m_currentRequest is the one search under way.
void dtCrowd::UpdateMoveRequest()
{
    int budget = m_pathfindingIterationsPerFrame;
    int i = 0;
    while (i < m_moveRequestCount)
    {
        const int slot = m_moveRequests[i];
        dtCrowdAgent* ag = &m_agents[slot];
        const dtQueryFilter& filter = m_agentFilters[slot];
        bool remove = false;
        // The agent was removed, or FailPath cleared its flag, while the request stood in the
        // list; the entry is dropped.
        if (!(ag->flags & DT_CROWDAGENT_ACTIVE) || !(ag->flags & DT_CROWDAGENT_MOVE_TARGET))
        {
            ag->targetState = DT_CROWDAGENT_TARGET_NONE;
            remove = true;
        }
        else if (ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING)
        {
            dtPolyRef ref = 0;
            float nearest[3];
            dtVcopy(nearest, ag->requestedDestination);
            m_navquery->findNearestPoly(ag->requestedDestination, m_ext, &filter, &ref, nearest);
            if (!ref)
            {
                ag->targetState = DT_CROWDAGENT_TARGET_NONE;
                remove = true;
            }
            else
            {
                ag->targetRef = ref;
                dtVcopy(ag->targetPos, nearest);
                // Without a polygon to start from no search is made, m_currentRequest stays 0 and
                // the request is dropped.
                const dtPolyRef first = ag->corridor.getFirstPoly();
                if (first)
                    m_currentRequest = m_pathq.request(first, ref, ag->corridor.getPos(), ag->targetPos, &filter,
                                                       m_recordPathQueryInfo);
                if (!m_currentRequest)
                {
                    ag->targetState = DT_CROWDAGENT_TARGET_NONE;
                    remove = true;
                }
                else
                {
                    ag->targetState = DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
                    float at[3];
                    dtVcopy(at, ag->corridor.getPos());
                    // The corridor shrinks to the polygon the search starts from. As the agent
                    // moves on meanwhile, that polygon stays the corridor's last one, which is
                    // where the result is joined on.
                    ag->corridor.reset(first, at);
                }
            }
        }
        if (!remove && ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH)
        {
            int done = 0;
            m_pathq.update(budget, &done);
            budget -= done;
            const dtStatus status = m_pathq.getRequestStatus(m_currentRequest);
            if (dtStatusFailed(status))
            {
                // For agents that repath automatically, the invalid path makes UpdatePathJob ask
                // again.
                ag->corridor.SetPathValid(false);
                ag->targetState = DT_CROWDAGENT_TARGET_NONE;
                remove = true;
            }
            else if (dtStatusSucceed(status))
            {
                const int size = m_pathq.getRequestPathSize(m_currentRequest);
                if (size > m_maxPathResult)
                {
                    // Rounds up to a whole block: a path of 33 polygons gets room for 64. If the
                    // allocation fails the old buffer stays, and its capacity, passed below,
                    // limits what is copied.
                    const int grown = (size + kPathResultBlock - 1) / kPathResultBlock * kPathResultBlock;
                    dtPolyRef* buffer = (dtPolyRef*)dtAlloc((int)sizeof(dtPolyRef) * grown);
                    if (buffer)
                    {
                        dtFree(m_pathResult);
                        m_pathResult = buffer;
                        m_maxPathResult = grown;
                    }
                }
                dtPathQueryInfo* info = nullptr;
                if (m_recordPathQueryInfo)
                    info = dtAllocPathQueryInfo();
                int npath = 0;
                float endPos[3];
                dtVcopy(endPos, ag->targetPos);
                unsigned int stamp = 0;
                const dtStatus taken = m_pathq.getPathResult(m_currentRequest, m_pathResult, &npath, endPos, &stamp,
                                                             info, m_maxPathResult);
                if (info)
                {
                    // One record is kept per agent slot, so a newer one frees and replaces the
                    // older. The array takes ownership; when it cannot grow, the record is freed
                    // instead.
                    info->setAgentIdx(slot);
                    int at = -1;
                    for (int k = 0; k < m_pathQueryInfoCount; ++k)
                    {
                        const dtPathQuerySnapshot* s = m_pathQueryInfos[k]->getSnapshot();
                        if (s && s->agentIdx == slot && m_pathQueryInfos[k] != info)
                            at = k;
                    }
                    if (at >= 0)
                    {
                        dtFreePathQueryInfo(m_pathQueryInfos[at]);
                        m_pathQueryInfos[at] = info;
                    }
                    else
                    {
                        dtPathQueryInfo** grown =
                            (dtPathQueryInfo**)dtAlloc((int)sizeof(dtPathQueryInfo*) * (m_pathQueryInfoCount + 1));
                        if (grown)
                        {
                            if (m_pathQueryInfoCount)
                                memcpy(grown, m_pathQueryInfos, sizeof(dtPathQueryInfo*) * m_pathQueryInfoCount);
                            grown[m_pathQueryInfoCount++] = info;
                            dtFree(m_pathQueryInfos);
                            m_pathQueryInfos = grown;
                        }
                        else
                            dtFreePathQueryInfo(info);
                    }
                }
                dtPathCorridor& corridor = ag->corridor;
                // The result must begin where the corridor now ends. If the corridor has been
                // changed in some other way, the two do not fit and the result is discarded.
                bool usable = !dtStatusFailed(taken) && npath > 0 && m_pathResult[0] == corridor.getLastPoly();
                if (usable && corridor.getPathCount() > 1)
                {
                    // A corridor of C B A and a result of A D E give a prefix of 2 and the path C
                    // B A D E. The shared A comes from the result.
                    const int prefix = corridor.getPathCount() - 1;
                    const int kept = dtMin(npath, m_maxPathResult - prefix);
                    if (kept <= 0)
                        usable = false;
                    else
                    {
                        // The result moves up first, as the prefix is then written over its old
                        // place. Both ranges lie in one buffer, hence memmove.
                        memmove(m_pathResult + prefix, m_pathResult, sizeof(dtPolyRef) * kept);
                        memcpy(m_pathResult, corridor.getPath(), sizeof(dtPolyRef) * prefix);
                        npath = prefix + kept;
                    }
                }
                // The path stops short of the target, either partial or cut to the buffer's size.
                // Its end point must lie on the last polygon it has.
                if (usable && m_pathResult[npath - 1] != ag->targetRef)
                {
                    float closest[3];
                    if (dtStatusFailed(m_navquery->closestPointOnPoly(m_pathResult[npath - 1], endPos, closest)))
                        usable = false;
                    else
                        dtVcopy(endPos, closest);
                }
                if (usable)
                {
                    corridor.setCorridor(endPos, m_navquery, m_pathResult, npath, (taken & DT_PARTIAL_RESULT) != 0);
                    corridor.setStamp((int)stamp);
                }
                ag->targetState = DT_CROWDAGENT_TARGET_NONE;
                remove = true;
            }
        }
        if (remove)
        {
            // Whatever the outcome, the search queue is emptied and the id zeroed, so the next
            // entry starts afresh. i stays put, because the next entry has moved into this place.
            ag->flags &= (unsigned char)~DT_CROWDAGENT_MOVE_TARGET;
            m_pathq.clear();
            m_currentRequest = 0;
            memmove(m_moveRequests + i, m_moveRequests + i + 1, sizeof(int) * (m_moveRequestCount - i - 1));
            --m_moveRequestCount;
        }
        else
            ++i;
        // Tested after the work, so even with a budget of 0 the first entry gets its turn.
        if (budget <= 0)
            break;
    }
}

// Improves one corridor a frame, that of the agent that has waited longest, which spreads the
// searches over time. Corridors of one or two polygons have nothing to shorten and their timers
// stand still.
void dtCrowd::UpdateTopologyOptimization(float dt)
{
    int best = -1;
    for (int i = 0; i < m_numActiveAgents; ++i)
    {
        dtCrowdAgent& ag = m_agents[m_activeAgents[i]];
        if (ag.state != DT_CROWDAGENT_STATE_WALKING || ag.corridor.getPathCount() <= 2)
            continue;
        ag.topologyOptTime += dt;
        if (ag.topologyOptTime > kTopologyOptimizationTime &&
            (best < 0 || ag.topologyOptTime > m_agents[best].topologyOptTime))
            best = m_activeAgents[i];
    }
    if (best < 0)
        return;
    dtCrowdAgent& ag = m_agents[best];
    ag.corridor.optimizePathTopology(m_navquery, &m_agentFilters[best]);
    ag.topologyOptTime = 0;
    // The corridor may now run over other polygons, so the stored record is brought in line with
    // it.
    if (m_recordPathQueryInfo)
        if (dtPathQueryInfo* info = findPathQueryInfo(best))
        {
            info->set(ag.corridor.getFirstPoly(), ag.corridor.getLastPoly(), ag.corridor.getPos(),
                      ag.corridor.getTarget(), m_navquery);
            info->setAgentIdx(best);
        }
}

void dtCrowd::UpdateProximityGrid()
{
    const int agents = dtMin(m_numActiveAgents, 65535);
    // Grid ids are unsigned short. Agents take the lower ids and obstacles what is left, so the
    // largest id is 65534.
    const int obstacles = dtMin(m_numActiveObstacles, 65535 - agents);
    UpdateProximityGridCellSize(m_grid, agents, obstacles);
    InsertActiveAgentsIntoProximityGrid(m_grid, agents, obstacles);
}

// Cells get the mean size of the swept boxes. Two agents of radius 0.5, one at speed 3 along x and
// T = 2, give a width of (7 + 1) / 2 = 4 and a depth of 1. Much smaller cells would spread each
// item over many of them.
void dtCrowd::UpdateProximityGridCellSize(dtProximityGrid* grid, int agents, int obstacles)
{
    if (agents + obstacles == 0)
    {
        grid->resetCellSize(1, 1);
        return;
    }
    const float T = m_avoidancePredictionTime;
    float width = 0, depth = 0;
    for (int i = 0; i < agents; ++i)
    {
        const dtCrowdAgent& ag = m_agents[m_activeAgents[i]];
        width += 2 * ag.params.radius + fabsf(ag.vel[0]) * T;
        depth += 2 * ag.params.radius + fabsf(ag.vel[2]) * T;
    }
    for (int i = 0; i < obstacles; ++i)
    {
        const dtCrowdObstacle& ob = m_obstacles[m_activeObstacles[i]];
        width += 2 * ob.worldExtents[0] + fabsf(ob.vel[0]) * T;
        depth += 2 * ob.worldExtents[2] + fabsf(ob.vel[2]) * T;
    }
    const float count = (float)(agents + obstacles);
    grid->resetCellSize(width / count, depth / count);
}

void dtCrowd::InsertActiveAgentsIntoProximityGrid(dtProximityGrid* grid, int agents, int obstacles)
{
    const float T = m_avoidancePredictionTime;
    float bounds[4];
    for (int i = 0; i < agents; ++i)
    {
        const dtCrowdAgent& ag = m_agents[m_activeAgents[i]];
        const float ext[3] = {ag.params.radius, 0, ag.params.radius};
        CalculateRangeBoundsLocal(T, bounds, ag.npos, ag.vel, ext);
        grid->addItem((unsigned short)i, bounds);
    }
    for (int j = 0; j < obstacles; ++j)
    {
        const dtCrowdObstacle& ob = m_obstacles[m_activeObstacles[j]];
        CalculateRangeBoundsLocal(T, bounds, ob.pos, ob.vel, ob.worldExtents);
        grid->addItem((unsigned short)(m_numActiveAgents + j), bounds);
    }
}

// Pushes overlapping agents apart in several passes on the main thread. A pass works out all
// displacements first and applies them afterwards, so the order of the agents does not matter.
void dtCrowd::ResolveCollisions()
{
    // An agent without neighbours moves by zero, and adding zero a second time changes nothing:
    // after the first pass only agents with neighbours are visited.
    bool anyNeighbours = false;
    for (int iter = 0; iter < kCollisionIterations && (iter == 0 || anyNeighbours); ++iter)
    {
        for (int i = 0; i < m_numActiveAgents; ++i)
        {
            const int slot = m_activeAgents[i];
            dtCrowdAgent& ag = m_agents[slot];
            if (ag.state == DT_CROWDAGENT_STATE_OFFMESH || (iter > 0 && ag.nneis == 0))
                continue;
            anyNeighbours |= ag.nneis > 0;
            dtVset(ag.disp, 0, 0, 0);
            float count = 0;
            for (int j = 0; j < ag.nneis; ++j)
            {
                const int idx = ag.neis[j].idx;
                if (idx < m_numActiveAgents)
                {
                    const int otherSlot = m_activeAgents[idx];
                    const dtCrowdAgent& other = m_agents[otherSlot];
                    float diff[3] = {ag.npos[0] - other.npos[0], 0, ag.npos[2] - other.npos[2]};
                    const float q = diff[0] * diff[0] + diff[2] * diff[2];
                    const float r = ag.params.radius + other.params.radius;
                    if (q > r * r)
                        continue;
                    const float dist = sqrtf(q);
                    float pen;
                    if (dist < 0.0001f)
                    {
                        // On one spot: step aside across the desired direction, each its own way.
                        if (otherSlot < slot)
                            dtVset(diff, -ag.dvel[2], 0, ag.dvel[0]);
                        else
                            dtVset(diff, ag.dvel[2], 0, -ag.dvel[0]);
                        pen = 0.01f;
                    }
                    else
                        pen = (r - dist) * PriorityWeight(ag.params.priority, other.params.priority, 0.5f, 1.0f) *
                              kCollisionWeight / dist;
                    // For r = 1, a distance of 0.6 and equal priority, the agent moves 0.4 * 0.5 *
                    // 0.7 = 0.14. The other does the same, so a pass takes 0.28 off the overlap of
                    // 0.4.
                    dtVmad(ag.disp, ag.disp, diff, pen);
                    count += 1.0f;
                    continue;
                }
                const int o = idx - m_numActiveAgents;
                if (o >= m_numActiveObstacles)
                    continue;
                const dtCrowdObstacle& ob = m_obstacles[m_activeObstacles[o]];
                float depth = 0;
                bool overlap;
                if (ob.shape == DT_CROWD_OBSTACLE_BOX)
                {
                    float corners[24];
                    CalculateOrientedBoxCorners(corners, ob.pos, ob.extents, ob.xAxis, ob.yAxis, ob.zAxis);
                    overlap = AlignedCylinderOverlapsOrientedBox(&depth, corners, ag.npos, ag.params.radius,
                                                                 ag.npos[1], ag.npos[1] + ag.params.height);
                }
                else
                    overlap = AlignedCylinderOverlapsOrientedCapsule(&depth, ob.pos, ob.extents, ob.yAxis, ag.npos,
                                                                     ag.params.radius, ag.npos[1],
                                                                     ag.npos[1] + ag.params.height);
                if (!overlap)
                    continue;
                // The push is horizontal and away from the obstacle's centre, whatever its shape.
                // An agent right at the centre has no such direction and goes along x.
                float dir[3] = {ag.npos[0] - ob.pos[0], 0, ag.npos[2] - ob.pos[2]};
                const float len = sqrtf(dir[0] * dir[0] + dir[2] * dir[2]);
                if (len < 0.0001f)
                    dtVset(dir, 1, 0, 0);
                else
                    dtVscale(dir, dir, 1.0f / len);
                dtVmad(ag.disp, ag.disp, dir, depth * kCollisionWeight);
                count += 1.0f;
            }
            // The mean again: an agent squeezed from several sides is not thrown by the sum of all
            // contacts.
            if (count > 0.0001f)
                dtVscale(ag.disp, ag.disp, 1.0f / count);
        }
        for (int i = 0; i < m_numActiveAgents; ++i)
        {
            dtCrowdAgent& ag = m_agents[m_activeAgents[i]];
            if (ag.state != DT_CROWDAGENT_STATE_OFFMESH && (iter == 0 || ag.nneis > 0))
                dtVadd(ag.npos, ag.npos, ag.disp);
        }
    }
}

// Lets agents whose last corner is an off-mesh link step onto it, one agent per link. It uses the
// corners UpdateMoveJob has just found.
void dtCrowd::EnterOffMeshLinks(float dt)
{
    for (int i = 0; i < m_numActiveAgents; ++i)
    {
        const int slot = m_activeAgents[i];
        dtCrowdAgent& ag = m_agents[slot];
        if (ag.state == DT_CROWDAGENT_STATE_OFFMESH)
            continue;
        bool reached = false;
        if (ag.ncorners > 0 && (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_OFFMESH_CONNECTION))
        {
            // Near enough for a radius of 0.5 is 1.125. The second test catches a fast agent whose
            // step in one frame would carry it past the link's start.
            const float d2 = dtVdist2DSqr(ag.npos, &ag.cornerVerts[(ag.ncorners - 1) * 3]);
            reached = d2 < dtSqr(kLinkReach * ag.params.radius) || d2 < dtVlenSqr(ag.vel) * dt * dt;
        }
        // A waiting agent that has been pushed away, or whose path has changed, walks again.
        if (!reached)
        {
            if (ag.state == DT_CROWDAGENT_STATE_WAITING_OFFMESH)
                ag.state = DT_CROWDAGENT_STATE_WALKING;
            continue;
        }
        ag.state = DT_CROWDAGENT_STATE_WAITING_OFFMESH;
        const dtPolyRef link = ag.cornerPolys[ag.ncorners - 1];
        // The agent waits with a desired speed of 0 and tries again next frame. Inserting the link
        // below at once keeps out agents later in this same loop.
        if (m_occupiedLinks.count(link))
            continue;
        dtCrowdAnimationRecord& anim = m_agentAnims[slot];
        if (ag.corridor.moveOverOffmeshConnection(link, anim.startPos, anim.endPos, m_navquery))
        {
            m_occupiedLinks.insert(link);
            dtVcopy(anim.initPos, ag.npos);
            anim.polyRef = link;
            anim.t = 0;
            // t and tmax are distances along the link, not times.
            anim.tmax = dtVdist2D(anim.startPos, anim.endPos);
            ag.state = DT_CROWDAGENT_STATE_OFFMESH;
            ag.ncorners = 0;
            ag.nneis = 0;
        }
        else
            ag.corridor.SetPathValid(false);
    }
}

// Moves agents along their links by linear interpolation. An agent that has just entered makes its
// first step in the same frame. One without the automatic flag stays on the link until something
// else completes it.
void dtCrowd::TraverseOffMeshLinks(float dt)
{
    for (int i = 0; i < m_numActiveAgents; ++i)
    {
        const int slot = m_activeAgents[i];
        dtCrowdAgent& ag = m_agents[slot];
        dtCrowdAnimationRecord& anim = m_agentAnims[slot];
        if ((ag.flags & DT_CROWDAGENT_STOPPED) || !anim.polyRef ||
            !(ag.params.updateFlags & DT_CROWD_AUTO_TRAVERSE_OFFMESH_LINK))
            continue;
        anim.t += 2.0f * ag.params.maxSpeed * dt;
        const float length = anim.tmax;
        // The first part of the run leads from where the agent stood to the link's start. With
        // radius 0.5 and length 10 it is min(1.125, 1.5) = 1.125, leaving 8.875 for the link
        // itself.
        const float approach = dtMin(kLinkReach * ag.params.radius, 0.15f * length);
        float dir[3];
        if (anim.t < approach)
        {
            const float u = approach > 0 ? anim.t / approach : 1.0f;
            dtVlerp(ag.npos, anim.initPos, anim.startPos, u);
            dtVsub(dir, anim.startPos, anim.initPos);
        }
        else
        {
            const float span = length - approach;
            // A link of no length has a span of 0 and is completed at once with u = 1.
            const float u = span != 0 ? (anim.t - approach) / span : 1.0f;
            if (anim.t < length)
            {
                dtVlerp(ag.npos, anim.startPos, anim.endPos, u);
                dtVsub(dir, anim.endPos, anim.startPos);
            }
            else
            {
                float end[3];
                dtVcopy(end, anim.endPos);
                completeOffMeshLink(slot, false);
                float to[3];
                // u is not clamped, so the overshoot is not lost: t = 10.5 in the example gives u
                // = 1.056, a point past the link's end. The corridor then moves toward it along
                // the mesh.
                dtVlerp(to, anim.startPos, end, u);
                ag.corridor.movePosition(to, m_navquery, &m_agentFilters[slot]);
                dtVcopy(ag.npos, ag.corridor.getPos());
                dtVsub(dir, ag.npos, end);
            }
        }
        dir[1] = 0;
        const float len = sqrtf(dir[0] * dir[0] + dir[2] * dir[2]);
        if (len > 0)
            dtVscale(dir, dir, 1.0f / len);
        // Walking resumes at full speed in the direction of travel. Setting nvel as well keeps the
        // two velocities equal.
        dtVscale(ag.vel, dir, ag.params.maxSpeed);
        dtVcopy(ag.nvel, ag.vel);
    }
}
