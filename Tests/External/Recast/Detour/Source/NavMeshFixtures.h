#pragma once

// Small navigation meshes for the core's tests, built with the core's own tile builder: square
// tiles of 1 x 1 quads on a grid (4 cells of 0.25 to a quad), polygons wound as the mesh expects.
#include "External/Recast/Detour/Source/DetourAlloc.h"
#include "External/Recast/Detour/Source/DetourNavMesh.h"
#include "External/Recast/Detour/Source/DetourNavMeshBuilder.h"

#include <gtest/gtest.h>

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
    EXPECT_TRUE(dtCreateNavMeshTileData(&params, &data, size));
    if (quadIndex)
        *quadIndex = index;
    return data;
}

inline dtNavMeshParams MeshParams(float tileSize)
{
    dtNavMeshParams p = {};
    p.tileSize = tileSize;
    p.walkableHeight = 2;
    p.walkableRadius = 0.5f;
    p.walkableClimb = 0.4f;
    p.cellSize = kCellSize;
    return p;
}

// A mesh owned by the test, with tiles whose blocks it owns.
class TestMesh
{
public:
    // Tiles of quadsPerSide x quadsPerSide quads of 4 cells unless Add is given others of the same size.
    explicit TestMesh(int quadsPerSide = 4) : m_quads(quadsPerSide), m_tileSize(TileSize(quadsPerSide))
    {
        m_mesh = dtAllocNavMesh();
        const dtNavMeshParams params = MeshParams(m_tileSize);
        EXPECT_EQ(DT_SUCCESS, m_mesh->init(&params));
    }
    ~TestMesh() { dtFreeNavMesh(m_mesh); }
    TestMesh(const TestMesh&) = delete;
    TestMesh& operator=(const TestMesh&) = delete;

    dtStatus Add(QuadTile t, int surfaceId = 1, dtTileRef* ref = nullptr)
    {
        if (t.quadCells == kCellsPerQuad)
            t.quadsPerSide = m_quads;
        int size = 0;
        unsigned char* data = BuildQuadTile(t, &size);
        const dtStatus status = m_mesh->addTile(data, size, DT_TILE_FREE_DATA, surfaceId, ref);
        if (dtStatusFailed(status))
            dtFree(data);
        return status;
    }
    // Tiles (0..w-1) x (0..h-1) of one surface.
    void AddGrid(int w, int h, int surfaceId = 1)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                QuadTile t;
                t.tx = x;
                t.ty = y;
                EXPECT_EQ(DT_SUCCESS, Add(t, surfaceId));
            }
    }
    // The reference of the polygon under (x, z) of a surface.
    dtPolyRef PolyAt(float x, float z, int surfaceId = 1) const
    {
        const float size = m_tileSize;
        const int tx = (int)(x / size), ty = (int)(z / size);
        const dtMeshTile* tile = m_mesh->getTileAt(surfaceId, tx, ty);
        if (!tile)
            return 0;
        for (int i = 0; i < tile->header->polyCount; ++i)
        {
            const dtPoly& p = tile->polys[i];
            const float* v0 = &tile->verts[p.verts[0] * 3];
            const float* v2 = &tile->verts[p.verts[2] * 3];
            if (x >= v0[0] && x < v2[0] && z >= v0[2] && z < v2[2])
                return m_mesh->getPolyRefBase(tile) | (dtPolyRef)i;
        }
        return 0;
    }
    dtNavMesh* operator->() { return m_mesh; }
    dtNavMesh* get() { return m_mesh; }

private:
    dtNavMesh* m_mesh;
    int m_quads;
    float m_tileSize;
};

// Sections of a block, addressed from its header.
inline dtMeshHeader* Header(unsigned char* d)
{
    return (dtMeshHeader*)d;
}
inline dtPoly* Poly(unsigned char* d, int i)
{
    return (dtPoly*)(d + sizeof(dtMeshHeader) + 12 * Header(d)->vertCount) + i;
}
inline dtPolyDetail* Detail(unsigned char* d, int i)
{
    return (dtPolyDetail*)(Poly(d, 0) + Header(d)->polyCount) + i;
}
inline float* DetailVert(unsigned char* d, int i)
{
    return (float*)(Detail(d, 0) + Header(d)->detailMeshCount) + 3 * i;
}
inline unsigned short* Tri(unsigned char* d, int i)
{
    return (unsigned short*)DetailVert(d, Header(d)->detailVertCount) + 4 * i;
}
inline dtBVNode* Node(unsigned char* d, int i)
{
    return (dtBVNode*)Tri(d, Header(d)->detailTriCount) + i;
}

inline int LinkCount(const dtNavMesh* mesh, dtPolyRef ref)
{
    int n = 0;
    for (const dtLink* l = mesh->getFirstLink(ref); l; l = mesh->getLink(l->next))
        n++;
    return n;
}
} // namespace navtest
