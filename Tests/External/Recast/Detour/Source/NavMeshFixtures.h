#pragma once

// Small navigation meshes for the core's tests: grids of quad tiles in a mesh the test owns.
#include "External/Recast/Detour/Source/DetourAlloc.h"
#include "External/Recast/Detour/Source/DetourNavMesh.h"
#include "Tests/External/Recast/Detour/Source/NavMeshQuadTiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace navtest
{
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
        EXPECT_NE(nullptr, data);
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
