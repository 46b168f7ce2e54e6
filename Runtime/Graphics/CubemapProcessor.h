#pragma once

// The cube-map processor's geometry: float face surfaces, the face orientation and adjacency
// tables, texel <-> direction mapping (with the border fix-ups), texel solid angles, the
// normalizer cube, seam fix-up and the spherical-harmonic diffuse convolution. Plain
// single-threaded computation on caller-owned surfaces; the filtering kernels build on it.

#include "Runtime/Utilities/Types.h"

#include <cstddef>

// A float image: width x height texels of channels floats, row by row.
struct CImageSurface
{
    int width;
    int height;
    int channels;
    float* data; // 16-byte aligned, owned

    CImageSurface()
        : width(0)
        , height(0)
        , channels(0)
        , data(nullptr)
    {
    }
    ~CImageSurface() { Clear(); }
    CImageSurface(const CImageSurface&) = delete;
    CImageSurface& operator=(const CImageSurface&) = delete;

    // Frees any previous data and allocates width x height x channels uninitialised floats.
    void Init(int width, int height, int channels);
    void Clear();
    float* GetSurfaceTexelPtr(int u, int v) const
    {
        return data + ((size_t)u + (size_t)v * (size_t)width) * (size_t)channels;
    }
};

// An integer box; a fresh or cleared box is empty (minima above maxima).
struct CBBoxInt32
{
    int minX, minY, minZ;
    int maxX, maxY, maxZ;

    CBBoxInt32() { Clear(); }
    void Clear();
    bool Empty() const { return maxX < minX || maxY < minY || maxZ < minZ; }
    void Augment(int x, int y, int z);
    void ClampMin(int x, int y, int z);
    void ClampMax(int x, int y, int z);
};

enum CubemapEdge
{
    kCubeEdgeLeft = 0,   // u = 0, walked with increasing v
    kCubeEdgeRight = 1,  // u = size - 1, walked with increasing v
    kCubeEdgeTop = 2,    // v = 0, walked with increasing u
    kCubeEdgeBottom = 3, // v = size - 1, walked with increasing u
};

// Per face: u axis, v axis, face axis.
extern const float sgFace2DMapping[6][3][3];
// Per face and edge: the face across the edge and its shared edge.
struct CubeNeighbour
{
    int face;
    int edge;
};
extern const CubeNeighbour sg_CubeNgh[6][4];
// The 12 cube edges once each, as (face, edge).
extern const CubeNeighbour sg_CubeEdgeList[12];
// The cube corner at each face corner: (0, 0), (size - 1, 0), (0, size - 1), (size - 1, size - 1).
extern const int sg_CubeCornerList[6][4];

// Whether texel i of a face's edge lies against texel size - 1 - i of the neighbour's edge.
inline bool CubeEdgeReversed(int edge, int neighbourEdge)
{
    return neighbourEdge == edge || neighbourEdge + edge == 3;
}

// Fix-up types: 0 none; 1-4 seam averaging with linear / cubic pulls and blends; 5-7 change the
// mapping only (corner bending, cubic warp, stretched texel centres).
void TexelCoordToVect(int face, float u, float v, int size, float out[3], int fixupType);
// Ties favour x, then y. A direction without length falls into texel (0, 0) of face 0.
void VectToTexelCoord(const float dir[3], int size, int* face, int* u, int* v);
float* GetCubeMapTexelPtr(const float dir[3], CImageSurface cube[6]);
float TexelCoordSolidAngle(int face, float u, float v, int size);
// Six size x size surfaces of 4 channels: direction (x, y, z) and solid angle per texel.
void BuildNormalizerSolidAngleCubemap(int size, CImageSurface cube[6], int fixupType);
// Rows [firstRow, endRow) of all six faces, which already have their size x size x 4 storage;
// disjoint row ranges may be built at once.
void BuildNormalizerSolidAngleRows(int size, CImageSurface cube[6], int fixupType, int firstRow, int endRow);
// Spherical interpolation of unit vectors; dst may be b. Opposite vectors give zero.
void slerp(float dst[3], const float a[3], const float b[3], float t);
void FixupCubeEdges(CImageSurface cube[6], int fixupType, int width);

enum
{
    kSHCoefficientCount = 25
};
void EvalSHBasis(const float dir[3], double out[kSHCoefficientCount]);
extern const double SHBandFactor[kSHCoefficientCount];

// The scratch of one filtering pass, read-only while its jobs run.
struct PrecomputeContext
{
    enum
    {
        lutSize = 4096
    };
    CImageSurface normalizer[6]; // per source texel: direction and solid angle
    float* angleWeightLUT;       // entry i: the kernel weight for cosine i / (lutSize - 1)

    PrecomputeContext();
    ~PrecomputeContext();
    PrecomputeContext(const PrecomputeContext&) = delete;
    PrecomputeContext& operator=(const PrecomputeContext&) = delete;
};

// Cosine convolution of src into dst through 25 spherical-harmonic coefficients per channel;
// the context's normalizer is rebuilt (source size, then destination size) and used as scratch.
void SHFilterCubeMap(CImageSurface src[6], CImageSurface dst[6], bool useSolidAngle, int fixupType,
                     PrecomputeContext& ctx);
