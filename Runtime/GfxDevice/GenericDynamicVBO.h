#pragma once

#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxDevice;
class IndexBuffer;
class VertexBuffer;

// A dynamic vertex buffer over one vertex and one index buffer of the device, grown to each
// chunk and rewritten for every chunk.
class GenericDynamicVBO : public DynamicVBO
{
  public:
    GenericDynamicVBO(GfxDevice& device, GfxBufferMode mode, UInt32 vertexBytes, UInt32 indexBytes);
    ~GenericDynamicVBO() override;

    bool GetChunk(unsigned vertexStride, unsigned maxVertices, unsigned maxIndices,
                  GfxPrimitiveType primitive, void** outVertices, void** outIndices) override;
    void ReleaseChunk(unsigned actualVertices, unsigned actualIndices) override;
    void DrawChunk(const ChannelAssigns& channels, VertexDeclaration* declaration) override;

    GfxBufferMode GetBufferMode() const { return m_Mode; }

  private:
    // The buffer made or grown to hold bytes; null when the device makes none.
    template <class Buffer, class Create, class Update>
    Buffer* Reserve(Buffer*& buffer, UInt32& capacity, UInt64 bytes, Create create, Update update);

    GfxDevice& m_Device;
    GfxBufferMode m_Mode;
    VertexBuffer* m_VertexBuffer;
    IndexBuffer* m_IndexBuffer;
    UInt32 m_VertexCapacity;
    UInt32 m_IndexCapacity;
    GfxPrimitiveType m_Primitive;
    unsigned m_Stride;
    unsigned m_VertexCount;
    unsigned m_IndexCount;
    bool m_Writing;
};
