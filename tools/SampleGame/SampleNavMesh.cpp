#include "tools/SampleGame/SampleNavMesh.h"

#include "External/Recast/Detour/Source/DetourAlloc.h"
#include "External/Recast/Detour/Source/DetourNavMeshBuilder.h"
#include "Runtime/NavMesh/NavMeshData.h"

Object* MakeSampleNavMesh()
{
    // Cells of 0.25 from the tile's corner (192, 0, 0): x 34, 42, 54, 62 and z 2, 10, 30 are world
    // x 200.5, 202.5, 205.5, 207.5 and z 0.5, 2.5, 7.5; vertex zi * 4 + xi.
    const unsigned short xs[] = {34, 42, 54, 62};
    const unsigned short zs[] = {2, 10, 30};
    unsigned short verts[12 * 3];
    for (int zi = 0; zi < 3; ++zi)
        for (int xi = 0; xi < 4; ++xi)
        {
            unsigned short* v = &verts[(zi * 4 + xi) * 3];
            v[0] = xs[xi];
            v[1] = 0;
            v[2] = zs[zi];
        }
    // Each quad (x0, z0), (x0, z1), (x1, z1), (x1, z0), its edges facing -x, +z, +x, -z; 0xffff a wall.
    const unsigned short W = 0xffff;
    const unsigned short polys[5 * 8] = {
        0, 4, 5, 1, W, 1, 2, W,  // 0: x 200.5-202.5, z 0.5-2.5
        4, 8, 9, 5, W, W, W, 0,  // 1: x 200.5-202.5, z 2.5-7.5
        1, 5, 6, 2, 0, W, 3, W,  // 2: x 202.5-205.5, z 0.5-2.5
        2, 6, 7, 3, 2, 4, W, W,  // 3: x 205.5-207.5, z 0.5-2.5
        6, 10, 11, 7, W, W, W, 3, // 4: x 205.5-207.5, z 2.5-7.5
    };
    const unsigned int flags[5] = {1, 1, 1, 1, 1};
    const unsigned char areas[5] = {0, 0, 0, 0, 0};
    dtNavMeshCreateParams params = {};
    params.verts = verts;
    params.vertCount = 12;
    params.polys = polys;
    params.polyFlags = flags;
    params.polyAreas = areas;
    params.polyCount = 5;
    params.nvp = 4;
    params.tileX = 12;
    params.tileY = 0;
    params.bmin[0] = 192;
    params.bmax[0] = 208;
    params.bmax[1] = 2;
    params.bmax[2] = 16;
    params.walkableHeight = 2;
    params.walkableRadius = 0.5f;
    params.walkableClimb = 0.4f;
    params.cs = 0.25f;
    params.ch = 0.2f;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshTileData(&params, &data, &size))
        return nullptr;

    NavMeshData* asset = static_cast<NavMeshData*>(
        Object::Produce(NavMeshData::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    asset->SetName("Sample NavMesh");
    asset->m_NavMeshParams = {16, 2, 0.5f, 0.4f, 0.25f};
    asset->m_NavMeshTiles.resize(1);
    asset->m_NavMeshTiles[0].m_MeshData.assign(data, data + size);
    dtFree(data);
    return asset;
}
