#pragma once

// Stand-alone routines over vertex arrays: smooth normals from triangles, the surface area of a
// transformed triangle mesh and the welding of vertices equal within a tolerance.

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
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

// A pointer to the first element and the byte step between elements; null marks an absent array.
template <class T> struct StrideIterator
{
    const void* data = nullptr;
    int stride = 0;
    StrideIterator() {}
    StrideIterator(const void* d, int s)
        : data(d)
        , stride(s)
    {
    }
    const T& operator[](size_t i) const
    {
        return *reinterpret_cast<const T*>(static_cast<const UInt8*>(data) + i * (size_t)stride);
    }
};

// Per vertex into a packed destination: the position by the matrix, the normal at normalOffset
// (>= 0) by the upper 3x3 (its inverse transpose under flag 2), the word 0xFFFFFFFF under flag 1,
// extraBytes / 4 words of the extra source (when more than 3 bytes), then the tangent at
// tangentOffset by the plain 3x3 with its w copied.
void TransformVerticesStridedREF(UInt8* destination, const Matrix4x4f& matrix, int vertexCount,
                                 const UInt8* source, int normalOffset, int tangentOffset, int sourceStride,
                                 const UInt8* extraSource, int extraStride, int extraBytes, UInt32 flags);
// The same from separate arrays, normals and tangents by the 3x3 with the first column's scale
// taken out.
void TransformVerticesStridedSeparatePointersREF(UInt8* destination, const Matrix4x4f& matrix,
                                                 int vertexCount, StrideIterator<Vector3f> positions,
                                                 StrideIterator<Vector3f> normals,
                                                 StrideIterator<UInt32> colors, StrideIterator<Vector2f> uv0,
                                                 StrideIterator<Vector2f> uv1,
                                                 StrideIterator<Vector4f> tangents);
// Puts the strided transform into the device's dynamic batcher.
void InstallVertexUtilities();

void WeldVertices(const WeldVerticesInput& input, WeldVerticesOutput& output);
// Every present channel of the vertex data; extra keys (one per vertex) keep vertices apart.
void WeldVertices(const VertexDataInfo& vertexData, const dynamic_array<UInt32>& extraKeys, float epsilon,
                  WeldVerticesOutput& output);
void CalculateNormals(const Vector3f* positions, const UInt32* triangleIndices, int vertexCount,
                      int triangleCount, Vector3f* normals);
// Transforms the vertices in place, then sums the areas of the index triples.
float CalculateSurfaceArea(const Matrix4x4f& matrix, const dynamic_array<UInt32>& triangleIndices,
                           dynamic_array<Vector3f>& vertices);
