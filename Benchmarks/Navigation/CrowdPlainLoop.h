#pragma once
// The crowd benchmarks' world and plain loop: an open 20 x 20-tile mesh of the core's quad tiles
// with 1,000 agents in 40 columns by 25 rows, each heading for the far side of its row, and the
// plain loop over the same agents in one array (steer to the next corner of a path found once,
// string-pulled from where the agent stands each frame, brake, limit the acceleration, integrate
// and slide along the surface).
#include "External/Recast/Detour/Source/DetourCommon.h"
#include "External/Recast/Detour/Source/DetourNavMesh.h"
#include "External/Recast/Detour/Source/DetourNavMeshQuery.h"
#include "Tests/External/Recast/Detour/Source/NavMeshQuadTiles.h"

#include <benchmark/benchmark.h>

#include <math.h>
#include <string.h>
#include <vector>

namespace crowdplain
{
const int kTiles = 20;
const int kAgents = 1000;
const int kFramesPerCrossing = 400;
const float kDt = 0.02f;
const float kRadius = 0.4f;
const float kSpeed = 3.5f;
const float kAcceleration = 8.0f;

struct Agent
{
    float start[3];
    float goal[3];
};

class World
{
public:
    World()
    {
        m_mesh = dtAllocNavMesh();
        const float tileSize = navtest::TileSize(4);
        const dtNavMeshParams params = {tileSize, 2, 0.5f, 0.4f, navtest::kCellSize};
        m_mesh->init(&params);
        for (int y = 0; y < kTiles; ++y)
            for (int x = 0; x < kTiles; ++x)
            {
                navtest::QuadTile t;
                t.tx = x;
                t.ty = y;
                int size = 0;
                unsigned char* data = navtest::BuildQuadTile(t, &size);
                m_mesh->addTile(data, size, DT_TILE_FREE_DATA, 1, nullptr);
            }
        m_query = dtAllocNavMeshQuery(m_mesh, 4096);
        // 40 columns by 25 rows two units apart, each agent heading for the far side of its row.
        const float extent = kTiles * tileSize;
        for (int j = 0; j < 25; ++j)
            for (int i = 0; i < 40; ++i)
            {
                Agent a;
                dtVset(a.start, 1.0f + 2.0f * i, 0, 1.5f + 3.2f * j);
                dtVset(a.goal, extent - 1.0f - 2.0f * i, 0, 1.5f + 3.2f * j);
                m_agents.push_back(a);
            }
    }
    ~World()
    {
        dtFreeNavMeshQuery(m_query);
        dtFreeNavMesh(m_mesh);
    }

    dtNavMesh* m_mesh;
    dtNavMeshQuery* m_query;
    std::vector<Agent> m_agents;
};

inline World& GetWorld()
{
    static World world;
    return world;
}

// The plain loop's agents: position, velocity, goal and the polygons of a path found once, of
// which the first ones are dropped as the agent passes them.
struct PlainAgent
{
    float pos[3];
    float vel[3];
    float goal[3];
    std::vector<dtPolyRef> path;
    size_t first;
};

class PlainRun
{
public:
    explicit PlainRun(bool shortcutRay) : m_shortcutRay(shortcutRay)
    {
        World& world = GetWorld();
        const float ext[3] = {1, 1, 1};
        for (const Agent& a : world.m_agents)
        {
            PlainAgent p;
            dtVcopy(p.pos, a.start);
            dtVset(p.vel, 0, 0, 0);
            float nearest[3];
            dtPolyRef startRef = 0, endRef = 0;
            world.m_query->findNearestPoly(a.start, ext, &m_filter, &startRef, nearest);
            world.m_query->findNearestPoly(a.goal, ext, &m_filter, &endRef, nearest);
            world.m_query->initSlicedFindPath(startRef, endRef, a.start, a.goal, &m_filter);
            world.m_query->updateSlicedFindPath(1 << 20, nullptr);
            int n = 0;
            world.m_query->finalizeSlicedFindPath(&n);
            p.path.resize(1024);
            world.m_query->getPath(p.path.data(), &n, (int)p.path.size());
            p.path.resize(n);
            dtVcopy(p.goal, a.goal);
            p.first = 0;
            m_start.push_back(p);
        }
        m_agents = m_start;
    }

    void Frame(benchmark::State& state)
    {
        if (++m_frames == kFramesPerCrossing)
        {
            state.PauseTiming();
            m_agents = m_start;
            m_frames = 0;
            state.ResumeTiming();
        }
        const dtNavMeshQuery* query = GetWorld().m_query;
        for (PlainAgent& a : m_agents)
        {
            // The next corner of the path from where the agent stands, as a corridor finds it.
            float corners[4 * 3];
            int ncorners = 0;
            query->findStraightPath(a.pos, a.goal, a.path.data() + a.first, (int)(a.path.size() - a.first), corners,
                                    nullptr, nullptr, &ncorners, 4);
            const float* corner = a.goal;
            int ahead = 0;
            for (int c = 0; c < ncorners; ++c)
                if (dtVdist2DSqr(a.pos, &corners[c * 3]) > 0.01f)
                {
                    corner = &corners[c * 3];
                    ahead = ncorners - c;
                    break;
                }
            if (m_shortcutRay)
            {
                // As the crowd's steering casts it: from the path's first polygon toward the only
                // corner, or the second one when there are more, at most 32 polygons.
                const float* toward = ahead >= 2 ? corner + 3 : corner;
                if (dtVdist2DSqr(a.pos, toward) >= 0.0001f)
                {
                    dtRaycastResult hit;
                    memset(&hit, 0, sizeof(hit));
                    dtPolyRef res[32];
                    int nres = 0;
                    bool full = false;
                    query->raycastPrefix(a.path[a.first], a.pos, toward, &m_filter, &hit, res, &nres, 32,
                                         &full);
                    benchmark::DoNotOptimize(res);
                    benchmark::DoNotOptimize(hit);
                }
            }
            float dir[3] = {corner[0] - a.pos[0], 0, corner[2] - a.pos[2]};
            const float len = sqrtf(dir[0] * dir[0] + dir[2] * dir[2]);
            if (len > 0)
                dtVscale(dir, dir, 1.0f / len);
            // Brake within two radii of the end.
            const float left = dtVdist2D(a.pos, a.goal);
            float speed = kSpeed;
            if (left < 2 * kRadius)
                speed *= left / (2 * kRadius);
            float desired[3];
            dtVscale(desired, dir, speed);
            float dv[3];
            dtVsub(dv, desired, a.vel);
            const float dvl = sqrtf(dtVlenSqr(dv));
            const float step = kAcceleration * kDt;
            if (dvl <= step)
                dtVcopy(a.vel, desired);
            else
                dtVmad(a.vel, a.vel, dv, step / dvl);
            float target[3];
            dtVmad(target, a.pos, a.vel, kDt);
            dtPolyRef visited[16];
            int nvisited = 0;
            float result[3];
            query->moveAlongSurface(a.path[a.first], a.pos, target, &m_filter, result, visited, &nvisited, 16);
            if (nvisited > 0)
                for (size_t k = a.first; k < a.path.size(); ++k)
                    if (a.path[k] == visited[nvisited - 1])
                    {
                        a.first = k;
                        break;
                    }
            dtVcopy(a.pos, result);
        }
        benchmark::ClobberMemory();
    }

private:
    dtQueryFilter m_filter;
    bool m_shortcutRay;
    std::vector<PlainAgent> m_start;
    std::vector<PlainAgent> m_agents;
    int m_frames = 0;
};

} // namespace crowdplain
