#pragma once

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDeviceClient;

// The client device's dynamic vertex buffer. While the client serialises, a chunk is filled in
// memory of its own and streamed to the worker, which copies it into the real device's dynamic
// buffer; otherwise every chunk goes straight to the real device's own buffer.
class ThreadedDynamicVBO : public DynamicVBO
{
  public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client);

    bool GetChunk(unsigned vertexStride, unsigned maxVertices, unsigned maxIndices,
                  GfxPrimitiveType primitive, void** outVertices, void** outIndices) override;
    void ReleaseChunk(unsigned actualVertices, unsigned actualIndices) override;
    void DrawChunk(const ChannelAssigns& channels, VertexDeclaration* declaration) override;

  private:
    DynamicVBO& RealVBO();

    GfxDeviceClient& m_Client;
    dynamic_array<UInt8> m_Vertices;
    dynamic_array<UInt16> m_Indices;
    unsigned m_Stride;
    GfxPrimitiveType m_Primitive;
    bool m_Direct; // the chunk being filled is the real device's
};
