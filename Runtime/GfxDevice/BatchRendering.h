#pragma once

// Drawing a run of renderers that share one material pass: statically batched parts of one
// combined mesh in one multi-range draw, small meshes merged on the CPU into dynamic batches, and
// everything else one by one.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"

class BaseRenderer;
class Mesh;
struct MeshBuffers;

struct BatchInstanceData
{
    Matrix4x4f xform;
    BaseRenderer* renderer;
    SInt32 subsetIndex;
    int xformType; // TransformType bits: 2 non-uniform scale, 4 mirrored
};

struct RenderMultipleMeshData
{
    const BatchInstanceData* instances;
    int count;
    bool allowDynamicBatching;
};

enum
{
    kDynamicBatchingMaxVertices = 300,         // per mesh
    kDynamicBatchingMaxVertexComponents = 900, // vertices x channels per mesh
    kDynamicBatchMaxVertices = 65535,          // per batch
    kDynamicBatchMaxIndices = 32000,           // per batch
};

void RenderMultipleMeshes(const RenderMultipleMeshData& data, const ChannelAssigns& channels);
// Draws count statically batched instances of mesh in one DrawBuffers call.
void RenderStaticBatchDrawRanges(Mesh& mesh, const MeshBuffers& buffers, const BatchInstanceData* instances,
                                 int count, const ChannelAssigns& channels);
