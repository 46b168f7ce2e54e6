#pragma once

// Builds one tile data block from a polygon mesh in cell units.
struct dtNavMeshCreateParams
{
    const unsigned short* verts; // 3 per vertex, cell units
    int vertCount;
    const unsigned short* polys; // 2 * nvp per polygon: vertex slots (0xffff empty), neighbour codes
    const unsigned int* polyFlags;
    const unsigned char* polyAreas;
    int polyCount;
    int nvp;
    const unsigned int* detailMeshes; // 4 per polygon: first vertex, vertex count, first triangle, count; may be null
    const float* detailVerts;
    int detailVertsCount;
    const unsigned short* detailTris; // 4 per triangle: three local indices and the edge flags
    int detailTriCount;
    int tileLayer;
    int tileX;
    int tileY;
    float bmin[3];
    float bmax[3];
    float walkableHeight;
    float walkableRadius;
    float walkableClimb;
    float cs;
    float ch;
    bool buildBvTree;
};

// On success the block is the caller's, allocated with dtAlloc.
bool dtCreateNavMeshTileData(const dtNavMeshCreateParams* params, unsigned char** outData, int* outDataSize);
void dtDetailMeshesInfo(const dtNavMeshCreateParams* params, int* detailVertCount, int* detailTriCount);
