#pragma once

// Stand-alone routines over vertex arrays: smooth normals from triangles, the surface area of a
// transformed triangle mesh and the welding of vertices equal within a tolerance.

#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Matrix4x4f;
class VertexDataInfo;

struct WeldChannel
{
    UInt32 format; // VertexChannelFormat
    UInt32 dimension;
    const UInt8* data; // vertex 0's value
    UInt32 stride;
    float epsilon; // float channels only
};

struct WeldVerticesInput
{
    dynamic_array<WeldChannel> channels{kMemTempAlloc}; // the first is float3 positions
    UInt32 vertexCount = 0;
};

struct WeldVerticesOutput
{
    dynamic_array<UInt32> uniqueVertices{kMemDynamicArray}; // each welded vertex's representative
    dynamic_array<UInt32> remap{kMemDynamicArray};          // per input vertex: its welded vertex
};

void WeldVertices(const WeldVerticesInput& input, WeldVerticesOutput& output);
// Every present channel of the vertex data; extra keys (one per vertex) keep vertices apart.
void WeldVertices(const VertexDataInfo& vertexData, const dynamic_array<UInt32>& extraKeys, float epsilon,
                  WeldVerticesOutput& output);
void CalculateNormals(const Vector3f* positions, const UInt32* triangleIndices, int vertexCount, int triangleCount,
                      Vector3f* normals);
// Transforms the vertices in place, then sums the areas of the index triples.
float CalculateSurfaceArea(const Matrix4x4f& matrix, const dynamic_array<UInt32>& triangleIndices,
                           dynamic_array<Vector3f>& vertices);
