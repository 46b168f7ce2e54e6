#include "Runtime/GfxDevice/GenericDynamicVBO.h"

#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <limits>

GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device, GfxBufferMode mode, UInt32 vertexBytes,
                                     UInt32 indexBytes)
    : m_Device(device)
    , m_Mode(mode)
    , m_VertexBuffer(nullptr)
    , m_IndexBuffer(nullptr)
    , m_VertexCapacity(vertexBytes)
    , m_IndexCapacity(indexBytes)
    , m_Primitive(kPrimitiveTriangles)
    , m_Stride(0)
    , m_VertexCount(0)
    , m_IndexCount(0)
    , m_Writing(false)
{
}

GenericDynamicVBO::~GenericDynamicVBO()
{
    if (m_VertexBuffer != nullptr)
        m_Device.DeleteVertexBuffer(m_VertexBuffer);
    if (m_IndexBuffer != nullptr)
        m_Device.DeleteIndexBuffer(m_IndexBuffer);
}

template <class Buffer, class Create, class Update>
Buffer* GenericDynamicVBO::Reserve(Buffer*& buffer, UInt32& capacity, UInt64 bytes, Create create,
                                   Update update)
{
    if (bytes > std::numeric_limits<UInt32>::max())
        return nullptr;
    if (buffer == nullptr)
    {
        buffer = create();
        if (buffer == nullptr)
            return nullptr;
        capacity = 0;
    }
    if (buffer->GetBufferSize() < bytes || capacity < bytes)
    {
        capacity = (UInt32)bytes;
        update(buffer, capacity);
    }
    return buffer->GetBufferSize() >= bytes ? buffer : nullptr;
}

bool GenericDynamicVBO::GetChunk(unsigned vertexStride, unsigned maxVertices, unsigned maxIndices,
                                 GfxPrimitiveType primitive, void** outVertices, void** outIndices)
{
    if (m_Writing || vertexStride == 0 || maxVertices == 0)
        return false;
    VertexBuffer* vertices = Reserve(
        m_VertexBuffer, m_VertexCapacity, (UInt64)vertexStride * maxVertices,
        [this] { return m_Device.CreateVertexBuffer(); },
        [this](VertexBuffer* b, UInt32 size)
        { m_Device.UpdateVertexBuffer(b, m_Mode, kGfxBufferLabelInternal, size, nullptr, 0); });
    if (vertices == nullptr)
        return false;
    IndexBuffer* indices = nullptr;
    if (maxIndices > 0)
    {
        indices = Reserve(
            m_IndexBuffer, m_IndexCapacity, (UInt64)maxIndices * 2,
            [this] { return m_Device.CreateIndexBuffer(); },
            [this](IndexBuffer* b, UInt32 size)
            { m_Device.UpdateIndexBuffer(b, m_Mode, kGfxBufferLabelInternal, size, nullptr, 0); });
        if (indices == nullptr)
            return false;
    }
    *outVertices = m_Device.BeginWriteVertices(vertices, 0, (unsigned long)vertexStride * maxVertices);
    if (*outVertices == nullptr)
        return false;
    if (indices != nullptr)
    {
        *outIndices = m_Device.BeginWriteIndices(indices, 0, (unsigned long)maxIndices * 2);
        if (*outIndices == nullptr)
        {
            m_Device.EndWriteVertices(vertices, 0);
            return false;
        }
    }
    m_Stride = vertexStride;
    m_Primitive = primitive;
    m_IndexCount = maxIndices;
    m_Writing = true;
    return true;
}

void GenericDynamicVBO::ReleaseChunk(unsigned actualVertices, unsigned actualIndices)
{
    if (!m_Writing)
        return;
    m_Device.EndWriteVertices(m_VertexBuffer, (unsigned long)actualVertices * m_Stride);
    if (m_IndexCount > 0)
        m_Device.EndWriteIndices(m_IndexBuffer, (unsigned long)actualIndices * 2);
    m_VertexCount = actualVertices;
    m_IndexCount = m_IndexCount > 0 ? actualIndices : 0;
    m_Writing = false;
}

void GenericDynamicVBO::DrawChunk(const ChannelAssigns& channels, VertexDeclaration* declaration)
{
    if (m_Writing || m_VertexCount == 0)
        return;
    VertexStreamSource stream;
    stream.buffer = m_VertexBuffer;
    stream.stride = m_Stride;
    DrawBuffersRange range;
    range.topology = m_Primitive;
    range.firstIndexByte = 0;
    range.indexCount = m_IndexCount;
    range.baseVertex = 0;
    range.firstVertex = 0;
    range.vertexCount = m_VertexCount;
    m_Device.DrawBuffers(m_IndexCount > 0 ? m_IndexBuffer : nullptr, &stream, 1, &range, 1, declaration,
                         channels);
}
