#pragma once

#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxDeviceClient;

// The client device's dynamic vertex buffer. Without a render thread to feed (the client does
// not serialise) every chunk goes straight to the real device's own dynamic buffer.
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
};
