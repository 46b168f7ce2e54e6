#pragma once

// Square navigation tiles of unit quads (4 cells of 0.25 to a quad's side by default), built with
// the core's own tile builder, polygons wound as the mesh expects; for the core's tests and benchmarks.
#include "External/Recast/Detour/Source/DetourNavMesh.h"
#include "External/Recast/Detour/Source/DetourNavMeshBuilder.h"

#include <vector>

namespace navtest
{
const float kCellSize = 0.25f;
const int kCellsPerQuad = 4;

// One tile of quadsPerSide x quadsPerSide unit quads; blocked quads are left out and the edges
// towards them are walls. Border edges are portals towards the neighbouring tile.
struct QuadTile
{
    int tx = 0;
    int ty = 0;
    int quadsPerSide = 4;
    int quadCells = kCellsPerQuad; // cells along a quad's side
    std::vector<int> blocked; // quad index z * quadsPerSide + x
    bool bvTree = true;
    unsigned int flags = 1;
    unsigned char area = 0;
    float y = 0;
};

inline float TileSize(int quadsPerSide, int quadCells = kCellsPerQuad)
{
    return quadsPerSide * quadCells * kCellSize;
}

// The block (dtAlloc'ed, the caller's) and its size; the polygon index of each open quad in
// quadIndex (-1 for blocked).
inline unsigned char* BuildQuadTile(const QuadTile& t, int* size, std::vector<int>* quadIndex = nullptr)
{
    const int n = t.quadsPerSide;
    std::vector<int> index(n * n, 0);
    for (int b : t.blocked)
        index[b] = -1;
    int polyCount = 0;
    for (int& i : index)
        if (i == 0)
            i = polyCount++;
    std::vector<unsigned short> verts;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x)
        {
            verts.push_back((unsigned short)(x * t.quadCells));
            verts.push_back(0);
            verts.push_back((unsigned short)(z * t.quadCells));
        }
    auto vertexAt = [&](int x, int z) { return (unsigned short)(z * (n + 1) + x); };
    const int nvp = 6;
    std::vector<unsigned short> polys;
    std::vector<unsigned int> flags;
    std::vector<unsigned char> areas;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
        {
            if (index[z * n + x] < 0)
                continue;
            unsigned short p[12];
            for (unsigned short& v : p)
                v = 0xffff;
            // (x0, z0), (x0, z1), (x1, z1), (x1, z0): edge k faces -x, +z, +x, -z.
            p[0] = vertexAt(x, z);
            p[1] = vertexAt(x, z + 1);
            p[2] = vertexAt(x + 1, z + 1);
            p[3] = vertexAt(x + 1, z);
            const int dx[4] = {-1, 0, 1, 0};
            const int dz[4] = {0, 1, 0, -1};
            for (int e = 0; e < 4; ++e)
            {
                const int nx = x + dx[e], nz = z + dz[e];
                if (nx < 0 || nz < 0 || nx >= n || nz >= n)
                    p[nvp + e] = (unsigned short)(0x8000 | e);
                else if (index[nz * n + nx] < 0)
                    p[nvp + e] = 0xffff;
                else
                    p[nvp + e] = (unsigned short)index[nz * n + nx];
            }
            polys.insert(polys.end(), p, p + 12);
            flags.push_back(t.flags);
            areas.push_back(t.area);
        }
    dtNavMeshCreateParams params = {};
    params.verts = verts.data();
    params.vertCount = (int)verts.size() / 3;
    params.polys = polys.data();
    params.polyFlags = flags.data();
    params.polyAreas = areas.data();
    params.polyCount = polyCount;
    params.nvp = nvp;
    params.tileX = t.tx;
    params.tileY = t.ty;
    const float tileSize = TileSize(n, t.quadCells);
    params.bmin[0] = t.tx * tileSize;
    params.bmin[1] = t.y;
    params.bmin[2] = t.ty * tileSize;
    params.bmax[0] = (t.tx + 1) * tileSize;
    params.bmax[1] = t.y + 2;
    params.bmax[2] = (t.ty + 1) * tileSize;
    params.cs = kCellSize;
    params.ch = 0.2f;
    params.buildBvTree = t.bvTree;
    unsigned char* data = nullptr;
    *size = 0;
    if (!dtCreateNavMeshTileData(&params, &data, size))
        return nullptr;
    if (quadIndex)
        *quadIndex = index;
    return data;
}

} // namespace navtest
