#pragma once

// A mesh's blend shapes: named channels of frames, each frame a sparse list of per-vertex deltas
// with the channel weight at which it is fully applied.

#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/ConstantString.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <string>
#include <vector>

struct BlendShapeVertex
{
    Vector3f vertex;  // position delta
    Vector3f normal;  // normal delta
    Vector3f tangent; // delta of the tangent's x, y, z
    UInt32 index;     // the mesh vertex the deltas apply to

    static const char* GetTypeString() { return "BlendShapeVertex"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct BlendShape
{
    UInt32 firstVertex = 0; // into BlendShapeData::vertices
    UInt32 vertexCount = 0;
    bool hasNormals = false;  // some normal delta is longer than 0.00001
    bool hasTangents = false; // likewise for the tangent deltas

    // Recomputes both flags from the frame's deltas.
    void UpdateFlags(const dynamic_array<BlendShapeVertex>& vertices);

    static const char* GetTypeString() { return "MeshBlendShape"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct BlendShapeChannel
{
    ConstantString name;
    UInt32 nameHash = 0; // CRC-32 of the name's bytes
    SInt32 frameIndex = 0;
    SInt32 frameCount = 0;

    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct BlendShapeData
{
    dynamic_array<BlendShapeVertex> vertices{kMemDynamicArray}; // all frames, frame after frame
    dynamic_array<BlendShape> shapes{kMemDynamicArray};         // one per frame
    std::vector<BlendShapeChannel> channels;
    dynamic_array<float> fullWeights{kMemDynamicArray}; // parallel to shapes

    static const char* GetTypeString() { return "BlendShapeData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// Appends one frame's moved vertices from dense delta arrays (normals and tangents may be empty)
// and fills the frame; returns the number of deltas kept.
UInt32 SetBlendShapeVertices(const std::vector<Vector3f>& deltaVertices,
                             const std::vector<Vector3f>& deltaNormals,
                             const std::vector<Vector3f>& deltaTangents,
                             dynamic_array<BlendShapeVertex>& sharedVertices, BlendShape& frame);
void InitializeChannel(const std::string& name, int frameIndex, int frameCount, BlendShapeChannel& channel);
// "" for an index out of range.
const char* GetChannelName(const BlendShapeData& data, int index);
// The first channel with that exact name or hash, else -1.
int GetChannelIndex(const BlendShapeData& data, const char* name);
int GetChannelIndex(const BlendShapeData& data, UInt32 nameHash);
void ClearBlendShapes(BlendShapeData& data);
