#pragma once

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxBuffer;
class GfxDevice;
class IndexBuffer;
class VertexBuffer;

// A dynamic vertex buffer over one vertex and one index buffer of the device. The buffer mode
// picks the policy: mode 2 writes consecutive chunks one after the other as a ring; every other
// mode writes each chunk at the start. Modes 1 and 4 size the buffers to each request; the
// others grow them to powers of two and never shrink them.
class GenericDynamicVBO : public DynamicVBO
{
  public:
    GenericDynamicVBO(GfxDevice& device, GfxBufferMode mode, unsigned vertexBytes, unsigned indexBytes);
    ~GenericDynamicVBO() override;

    bool GetChunk(unsigned vertexStride, unsigned maxVertices, unsigned maxIndices,
                  GfxPrimitiveType primitive, void** outVertices, void** outIndices) override;
    void ReleaseChunk(unsigned actualVertices, unsigned actualIndices) override;
    void DrawChunk(const ChannelAssigns& channels, VertexDeclaration* declaration) override;

    GfxBufferMode GetBufferMode() const { return m_BufferMode; }
    // Resize by the sizing rule; true when the buffer now holds at least bytes.
    bool ReserveVertexBuffer(unsigned bytes);
    bool ReserveIndexBuffer(unsigned bytes);
    // Makes room for one chunk and places it; false when a buffer cannot hold it.
    bool AllocateBufferSpace(unsigned vertexBytes, unsigned vertexStride, unsigned indexBytes);
    // The new size for a request of bytes; 0 keeps the buffer as it is.
    unsigned GetAllocateSize(const GfxBuffer* buffer, unsigned bytes) const;

    unsigned GetVertexChunkStart() const { return m_VBChunkStart; }
    unsigned GetIndexChunkStart() const { return m_IBChunkStart; }
    unsigned GetVertexWriteOffset() const { return m_VBWriteOffset; }

  private:
    // Writes triangle indices for the released quads (a, b, c, a, c, d per quad).
    void FillQuadIndexBuffer();
    bool ConvertsQuads() const;

    GfxDevice& m_Device;
    GfxBufferMode m_BufferMode;
    VertexBuffer* m_VB;
    IndexBuffer* m_IB;
    UInt32 m_VBWriteOffset;
    UInt32 m_VBChunkStart;
    UInt32 m_IBWriteOffset;
    UInt32 m_IBChunkStart;
    UInt32 m_VertexStride;
    UInt32 m_ActualVertices;
    UInt32 m_ActualIndices;
    GfxPrimitiveType m_Primitive;
    bool m_HasIndices;
    bool m_ChunkLocked;
    dynamic_array<UInt16> m_QuadIndices;
};
