#pragma once

// Outline tessellation into convex polygons: contours go in, polygons of at most polySize
// vertices come out. The region follows the winding rule (odd: inner outlines cut holes,
// overlapping ones cancel). Backed by GLU's tessellator, which needs no GL context; its
// triangles are merged greedily into convex pieces. Piece order is unspecified.

typedef float TESSreal;
typedef int TESSindex;
typedef struct TESStesselator TESStesselator;
typedef struct TESSalloc TESSalloc;

enum TessWindingRule
{
    TESS_WINDING_ODD,
    TESS_WINDING_NONZERO,
    TESS_WINDING_POSITIVE,
    TESS_WINDING_NEGATIVE,
    TESS_WINDING_ABS_GEQ_TWO,
};

enum TessElementType
{
    TESS_POLYGONS,
};

#define TESS_UNDEF (~(TESSindex)0)

// The allocator is not used (null asks for the default one).
TESStesselator* tessNewTess(TESSalloc* alloc);
void tessDeleteTess(TESStesselator* tess);
// size: 2 coordinates per vertex (a third is ignored); stride in bytes between vertices.
void tessAddContour(TESStesselator* tess, int size, const void* pointer, int stride, int count);
// 1 on success, 0 when the tessellator failed (the output is then empty). vertexSize must be 2;
// normal is ignored (the outlines lie in the XY plane).
int tessTesselate(TESStesselator* tess, int windingRule, int elementType, int polySize, int vertexSize,
                  const TESSreal* normal);
int tessGetVertexCount(TESStesselator* tess);
const TESSreal* tessGetVertices(TESStesselator* tess);
// polySize indices per element, unused slots TESS_UNDEF.
int tessGetElementCount(TESStesselator* tess);
const TESSindex* tessGetElements(TESStesselator* tess);
