#pragma once

// A quad-tile mesh with a query over it, and a full search helper, for the crowd's building blocks.
#include "External/Recast/Detour/Source/DetourCommon.h"
#include "External/Recast/Detour/Source/DetourNavMeshQuery.h"
#include "Tests/External/Recast/Detour/Source/NavMeshFixtures.h"

#include <vector>

namespace navtest
{
struct QueryMesh
{
    // w x h tiles of 4 x 4 unit quads; blocked quads of tile (0, 0) given by index z * 4 + x.
    explicit QueryMesh(int w = 2, int h = 1, std::vector<int> blocked = {})
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                QuadTile t;
                t.tx = x;
                t.ty = y;
                if (x == 0 && y == 0)
                    t.blocked = blocked;
                EXPECT_EQ(DT_SUCCESS, mesh.Add(t));
            }
        query = dtAllocNavMeshQuery(mesh.get(), 2048);
        EXPECT_NE(nullptr, query);
    }
    ~QueryMesh() { dtFreeNavMeshQuery(query); }
    QueryMesh(const QueryMesh&) = delete;
    QueryMesh& operator=(const QueryMesh&) = delete;

    std::vector<dtPolyRef> Path(float x0, float z0, float x1, float z1)
    {
        const float s[3] = {x0, 0, z0}, e[3] = {x1, 0, z1};
        query->initSlicedFindPath(mesh.PolyAt(x0, z0), mesh.PolyAt(x1, z1), s, e, &filter);
        query->updateSlicedFindPath(100000, nullptr);
        int n = 0;
        query->finalizeSlicedFindPath(&n);
        std::vector<dtPolyRef> path(256);
        query->getPath(path.data(), &n, (int)path.size());
        path.resize(n);
        return path;
    }

    TestMesh mesh;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
};
} // namespace navtest
