#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class VertexDeclaration;

// Per-frame geometry written straight into device memory, one chunk at a time: GetChunk, then
// ReleaseChunk with what was really written, then any number of DrawChunk calls for that chunk.
// Indices are 16-bit; outIndices is written only when maxIndices > 0.
class DynamicVBO
{
  public:
    virtual ~DynamicVBO() {}
    virtual bool GetChunk(unsigned vertexStride, unsigned maxVertices, unsigned maxIndices,
                          GfxPrimitiveType primitive, void** outVertices, void** outIndices) = 0;
    virtual void ReleaseChunk(unsigned actualVertices, unsigned actualIndices) = 0;
    virtual void DrawChunk(const ChannelAssigns& channels, VertexDeclaration* declaration) = 0;
};
