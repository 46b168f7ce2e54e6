#pragma once

// Merging mesh instances (a mesh, one of its submeshes and a transform) into one mesh: the script
// call that combines meshes and the two halves static batching runs at different times.

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <vector>

class Mesh;

struct CombineInstance
{
    Mesh* mesh = nullptr;                    // null entries are skipped
    Mesh* additionalVertexStreams = nullptr; // same vertex count; its channels replace the mesh's
    SInt32 subMeshIndex = 0;
    Matrix4x4f transform = Matrix4x4f::identity;
    Vector4f lightmapScaleOffset = Vector4f(1.0f, 1.0f, 0.0f, 0.0f); // scale u, v; offset u, v
    Vector4f realtimeLightmapScaleOffset = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    SInt32 vertexOffset = 0; // first vertex in the destination when the caller supplies offsets
};

typedef std::vector<CombineInstance> CombineInstances;

// Checks the destination and every instance (rejected ones are reported and left out), then
// replaces the destination's vertices, skinning data and indices and recomputes its bounds.
void CombineMeshes(const CombineInstances& in, Mesh& out, bool mergeSubMeshes, bool useMatrices);

// Replaces the destination's vertex data, bone weights, bind poses and bone name hashes with the
// usable instances' (transformed with useTransforms, lightmap coordinates baked in). False, with
// the destination unchanged, when the result would need more than 16-bit indices or the
// destination is one of the inputs.
bool CombineMeshVerticesForStaticBatching(const CombineInstances& in, const char* combinedMeshName, Mesh& out,
                                          bool useTransforms);

// Replaces the destination's submeshes and indices: one submesh, or one per instance. Vertex bases
// run over the instances' vertex counts, or come from their vertexOffset. False, with the
// destination unchanged, when a base would take an index past 16 bits.
bool CombineMeshIndicesForStaticBatching(const CombineInstances& in, Mesh& out, bool mergeSubMeshes,
                                         bool useVertexOffsets);

// Appends the instance's submesh as triangles raised by its vertex base (the winding reversed under
// a mirroring transform) and advances the running base; returns the number appended.
size_t ExtractMeshIndices(std::vector<UInt32>& triangles, const CombineInstance& in, bool useVertexOffsets,
                          SInt32& vertexBase, dynamic_array<UInt16>& out);
