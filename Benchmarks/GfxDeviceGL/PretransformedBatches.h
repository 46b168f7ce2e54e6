#pragma once
// The driver's share of a dynamic batch: meshes' vertices transformed once into system memory and
// drawn as the batches draw them (an identity world matrix, then one call per batch of at most
// 32000 indices), with no work of ours a frame. Beside one-by-one draws of the same meshes, the
// lowest ratio batching can reach on this driver. The same batches drawn by plain OpenGL calls
// from the same bytes in system memory are the fair peer of a dynamic batch: all of its work but
// ours.
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/BatchTransforms.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

#include <GL/glew.h>

#include <vector>

struct PretransformedBatches
{
    VertexBuffer* vertices = nullptr;
    IndexBuffer* indices = nullptr;
    VertexStreamSource stream;
    std::vector<DrawBuffersRange> ranges;
    // The bytes the buffers hold, for the plain calls.
    std::vector<UInt8> vertexBytes;
    std::vector<UInt16> indexValues;
    UInt32 stride = 0;
};

// Each mesh's first sub-mesh at its matrix; channels are the ones the batch would write.
inline void MakePretransformedBatches(PretransformedBatches& batches, const std::vector<Mesh*>& meshes,
                                      const std::vector<Matrix4x4f>& matrices, UInt32 channels, UInt32 stride)
{
    std::vector<UInt8> vertices;
    std::vector<UInt16> indices;
    UInt32 vertexCount = 0;
    for (size_t m = 0; m < meshes.size(); ++m)
    {
        Mesh& mesh = *meshes[m];
        const SubMesh& subMesh = mesh.GetSubMesh(0);
        if (batches.ranges.empty() ||
            batches.ranges.back().indexCount + subMesh.indexCount > kDynamicBatchMaxIndices)
        {
            DrawBuffersRange range = {kPrimitiveTriangles, (UInt32)indices.size() * 2, 0, 0, vertexCount, 0};
            batches.ranges.push_back(range);
        }
        vertices.resize((size_t)(vertexCount + subMesh.vertexCount) * stride);
        TransformVertices(&vertices[(size_t)vertexCount * stride], matrices[m], mesh.GetVertexBufferData(), 0,
                          subMesh.vertexCount, channels, 0);
        const UInt16* source = mesh.GetSubMeshBuffer16(0);
        for (UInt32 i = 0; i < subMesh.indexCount; ++i)
            indices.push_back((UInt16)(source[i] + vertexCount));
        batches.ranges.back().indexCount += subMesh.indexCount;
        batches.ranges.back().vertexCount += subMesh.vertexCount;
        vertexCount += subMesh.vertexCount;
    }
    GfxDevice& device = GetGfxDevice();
    batches.vertices = device.CreateVertexBuffer();
    batches.indices = device.CreateIndexBuffer();
    device.UpdateVertexBuffer(batches.vertices, kGfxBufferModeSystemMemory, kGfxBufferLabelDefault,
                              vertices.size(), vertices.data(), 0);
    device.UpdateIndexBuffer(batches.indices, kGfxBufferModeSystemMemory, kGfxBufferLabelDefault,
                             indices.size() * 2, indices.data(), 0);
    batches.stream.buffer = batches.vertices;
    batches.stream.stride = stride;
    batches.vertexBytes = std::move(vertices);
    batches.indexValues = std::move(indices);
    batches.stride = stride;
}

// The batches by plain OpenGL calls from system memory: positions, and normals after them when
// withNormals, under the device's view and projection (the batches' world matrix is the identity,
// so the same pixels are covered); one draw a batch. Changes the array state behind the device's
// back, so the device's state must be invalidated before it draws again.
inline void DrawPretransformedBatchesRawGL(const PretransformedBatches& batches, bool withNormals)
{
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixf(GetGfxDevice().GetViewMatrix().GetPtr());
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, (GLsizei)batches.stride, batches.vertexBytes.data());
    if (withNormals)
    {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, (GLsizei)batches.stride, batches.vertexBytes.data() + 12);
    }
    // The vertex range given, as a skilled caller would: the driver need not scan the indices.
    for (const DrawBuffersRange& range : batches.ranges)
        glDrawRangeElements(GL_TRIANGLES, range.firstVertex, range.firstVertex + range.vertexCount - 1,
                            (GLsizei)range.indexCount, GL_UNSIGNED_SHORT,
                            reinterpret_cast<const UInt8*>(batches.indexValues.data()) +
                                range.firstIndexByte);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopMatrix();
}

inline void DrawPretransformedBatches(const PretransformedBatches& batches, VertexDeclaration* declaration,
                                      const ChannelAssigns& channels)
{
    GfxDevice& device = GetGfxDevice();
    for (const DrawBuffersRange& range : batches.ranges)
    {
        device.SetWorldMatrix(Matrix4x4f::CreateIdentity());
        device.DrawBuffers(batches.indices, &batches.stream, 1, &range, 1, declaration, channels);
    }
}
