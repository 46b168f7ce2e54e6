/*
 * Stores blend shape frames sparsely and looks their channels up by name or hash.
 * SetBlendShapeVertices filters dense per-vertex deltas and appends the survivors to one array
 * shared by all frames, and the frame remembers its range in it. Frames therefore have to be added
 * one at a time, each finished before the next begins.
 */
#include "Runtime/Graphics/Mesh/MeshBlendShape.h"

#include "Runtime/Utilities/CRC32.h"

#include <cstring>

namespace
{
const float kBlendShapeEpsilon = 0.00001f;

// Strictly greater, so a delta of exactly the epsilon length counts as unmoved.
bool IsMoved(const Vector3f& delta)
{
    return Magnitude(delta) > kBlendShapeEpsilon;
}
} // namespace

void BlendShape::UpdateFlags(const dynamic_array<BlendShapeVertex>& vertices)
{
    hasNormals = hasTangents = false;
    // The second bound stops the scan at the end of the array when the frame's range reaches past
    // it.
    for (UInt32 i = firstVertex; i < firstVertex + vertexCount && i < vertices.size(); ++i)
    {
        hasNormals |= IsMoved(vertices[i].normal);
        hasTangents |= IsMoved(vertices[i].tangent);
    }
}

// Non-empty normal and tangent arrays must be at least as long as deltaVertices, since all three
// are read at the same index.
UInt32 SetBlendShapeVertices(const std::vector<Vector3f>& deltaVertices,
                             const std::vector<Vector3f>& deltaNormals,
                             const std::vector<Vector3f>& deltaTangents,
                             dynamic_array<BlendShapeVertex>& sharedVertices, BlendShape& frame)
{
    frame.firstVertex = (UInt32)sharedVertices.size();
    sharedVertices.reserve(sharedVertices.size() + deltaVertices.size());
    frame.hasNormals = frame.hasTangents = false;
    const bool normals = !deltaNormals.empty();
    const bool tangents = !deltaTangents.empty();
    for (size_t i = 0; i < deltaVertices.size(); ++i)
    {
        const bool n = normals && IsMoved(deltaNormals[i]);
        const bool t = tangents && IsMoved(deltaTangents[i]);
        frame.hasNormals |= n;
        frame.hasTangents |= t;
        // A vertex is kept if any one delta moves it. With 10 deltas already stored and 2 of 4 new
        // vertices moved, firstVertex is 10 and vertexCount 2.
        if (!n && !t && !IsMoved(deltaVertices[i]))
            continue;
        BlendShapeVertex vertex;
        vertex.vertex = deltaVertices[i];
        vertex.normal = normals ? deltaNormals[i] : Vector3f(0.0f, 0.0f, 0.0f);
        vertex.tangent = tangents ? deltaTangents[i] : Vector3f(0.0f, 0.0f, 0.0f);
        vertex.index = (UInt32)i;
        sharedVertices.push_back(vertex);
    }
    frame.vertexCount = (UInt32)sharedVertices.size() - frame.firstVertex;
    return frame.vertexCount;
}

void InitializeChannel(const std::string& name, int frameIndex, int frameCount, BlendShapeChannel& channel)
{
    channel.name.assign(name.c_str(), kMemGeometry);
    channel.nameHash = CRCDone(CRCFeed(CRCBegin(), reinterpret_cast<const UInt8*>(name.data()), name.size()));
    channel.frameIndex = frameIndex;
    channel.frameCount = frameCount;
}

const char* GetChannelName(const BlendShapeData& data, int index)
{
    if (index < 0 || (size_t)index >= data.channels.size())
        return "";
    const char* name = data.channels[(size_t)index].name.c_str();
    return name != nullptr ? name : "";
}

// The name must not be null; a channel whose string is null matches "".
int GetChannelIndex(const BlendShapeData& data, const char* name)
{
    for (size_t i = 0; i < data.channels.size(); ++i)
    {
        const char* channel = data.channels[i].name.c_str();
        if (strcmp(channel != nullptr ? channel : "", name) == 0)
            return (int)i;
    }
    return -1;
}

int GetChannelIndex(const BlendShapeData& data, UInt32 nameHash)
{
    for (size_t i = 0; i < data.channels.size(); ++i)
        if (data.channels[i].nameHash == nameHash)
            return (int)i;
    return -1;
}

void ClearBlendShapes(BlendShapeData& data)
{
    // Emptied together, because shapes index into vertices and fullWeights runs parallel to
    // shapes.
    data.vertices.clear_dealloc();
    data.shapes.clear_dealloc();
    data.fullWeights.clear_dealloc();
    data.channels.clear();
}
