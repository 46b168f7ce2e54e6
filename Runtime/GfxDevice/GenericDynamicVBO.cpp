/*
 * Streams geometry through one vertex and one index buffer. GetChunk sizes the buffers, picks the
 * write offsets and maps the memory; ReleaseChunk unmaps it, records where the chunk starts and
 * moves the offsets past what was written; DrawChunk draws from those records, as often as asked,
 * until the next GetChunk. m_ChunkLocked guards that order. Where quads are not native, release
 * also builds a triangle index list for them.
 */
#include "Runtime/GfxDevice/GenericDynamicVBO.h"

#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
// Rounds 1000 up to 1024. Above 0x80000000 no 32-bit power of two is left, so the value itself is
// returned, and the loop's second test keeps the shift from overflowing to 0.
UInt32 NextPowerOfTwoAtLeast(UInt32 value)
{
    UInt32 result = 1;
    while (result < value && result < 0x80000000u)
        result <<= 1;
    return result < value ? value : result;
}
} // namespace

GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device, GfxBufferMode mode, unsigned vertexBytes,
                                     unsigned indexBytes)
    : m_Device(device)
    , m_BufferMode(mode)
    , m_VB(device.CreateVertexBuffer())
    , m_IB(device.CreateIndexBuffer())
    , m_VBWriteOffset(0)
    , m_VBChunkStart(0)
    , m_IBWriteOffset(0)
    , m_IBChunkStart(0)
    , m_VertexStride(0)
    , m_ActualVertices(0)
    , m_ActualIndices(0)
    , m_Primitive(kPrimitiveTriangles)
    , m_HasIndices(false)
    , m_ChunkLocked(false)
    , m_QuadIndices(kMemTempAlloc)
{
    ReserveVertexBuffer(vertexBytes);
    ReserveIndexBuffer(indexBytes);
}

GenericDynamicVBO::~GenericDynamicVBO()
{
    if (m_IB != nullptr)
        m_Device.DeleteIndexBuffer(m_IB);
    if (m_VB != nullptr)
        m_Device.DeleteVertexBuffer(m_VB);
}

unsigned GenericDynamicVBO::GetAllocateSize(const GfxBuffer* buffer, unsigned bytes) const
{
    if (bytes == 0 || buffer == nullptr)
        return 0;
    const UInt32 current = buffer->GetBufferSize();
    // These modes resize on any difference, so a request for 1000 bytes shrinks a 2048-byte
    // buffer. The others leave that buffer alone, and grow one of 1024 bytes to 2048 for a request
    // of 1500.
    if (m_BufferMode == kGfxBufferModeDynamic || m_BufferMode == kGfxBufferModeSystemMemory)
        return bytes != current ? bytes : 0;
    return current < bytes ? NextPowerOfTwoAtLeast(bytes) : 0;
}

bool GenericDynamicVBO::ReserveVertexBuffer(unsigned bytes)
{
    if (m_VB == nullptr)
        return bytes == 0;
    const unsigned size = GetAllocateSize(m_VB, bytes);
    if (size != 0)
        m_Device.UpdateVertexBuffer(m_VB, m_BufferMode, kGfxBufferLabelInternal, size, nullptr, 0);
    return m_VB->GetBufferSize() >= bytes;
}

bool GenericDynamicVBO::ReserveIndexBuffer(unsigned bytes)
{
    // A missing buffer still satisfies a request for nothing, so chunks without indices do not
    // depend on the index buffer.
    if (m_IB == nullptr)
        return bytes == 0;
    const unsigned size = GetAllocateSize(m_IB, bytes);
    if (size != 0)
        m_Device.UpdateIndexBuffer(m_IB, m_BufferMode, kGfxBufferLabelInternal, size, nullptr, 0);
    return m_IB->GetBufferSize() >= bytes;
}

bool GenericDynamicVBO::AllocateBufferSpace(unsigned vertexBytes, unsigned vertexStride, unsigned indexBytes)
{
    if (!ReserveVertexBuffer(vertexBytes) || !ReserveIndexBuffer(indexBytes))
        return false;
    const UInt32 vbSize = m_VB != nullptr ? m_VB->GetBufferSize() : 0;
    const UInt32 ibSize = m_IB != nullptr ? m_IB->GetBufferSize() : 0;
    if (m_BufferMode == kGfxBufferModeSystemMemory && vbSize == vertexBytes && ibSize == indexBytes)
    {
        m_VBWriteOffset = m_IBWriteOffset = 0;
        return true;
    }
    if (m_BufferMode != 2)
    {
        m_VBWriteOffset = m_IBWriteOffset = 0;
        return true;
    }
    // A ring: a chunk that would reach the end starts again at the beginning.
    if (vertexStride != 0)
        m_VBWriteOffset = (UInt32)(((UInt64)m_VBWriteOffset + vertexStride - 1) / vertexStride * vertexStride);
    // The offset is now on a whole vertex, for example moved from 100 to 120 with stride 24,
    // because DrawChunk turns it into a vertex number, 120 / 24 = 5. A chunk that would end
    // exactly at the buffer's end wraps too. The 64-bit sum cannot overflow and slip past the
    // test.
    if ((UInt64)m_VBWriteOffset + vertexBytes >= vbSize)
        m_VBWriteOffset = 0;
    if ((UInt64)m_IBWriteOffset + indexBytes >= ibSize)
        m_IBWriteOffset = 0;
    return true;
}

// Reads m_Primitive, so it turns false once FillQuadIndexBuffer has switched the chunk to
// triangles.
bool GenericDynamicVBO::ConvertsQuads() const
{
    return m_Primitive == kPrimitiveQuads && !gGraphicsCaps.hasNativeQuad;
}

bool GenericDynamicVBO::GetChunk(unsigned vertexStride, unsigned maxVertices, unsigned maxIndices,
                                 GfxPrimitiveType primitive, void** outVertices, void** outIndices)
{
    Assert(!m_ChunkLocked);
    if (maxVertices == 0 || m_ChunkLocked)
        return false;
    // Computed in 64 bits so that a huge request is refused rather than wrapped to a small size.
    const UInt64 vertexBytes = (UInt64)vertexStride * maxVertices;
    UInt64 indexBytes = 2ull * maxIndices;
    if (vertexBytes > 0xFFFFFFFFull || indexBytes > 0xFFFFFFFFull)
        return false;
    m_VertexStride = vertexStride;
    m_Primitive = primitive;
    m_HasIndices = maxIndices > 0;
    // Quads the driver cannot draw: the caller writes quad indices here, release turns them
    // into triangles in the index buffer.
    const bool quadStaging = ConvertsQuads() && m_HasIndices;
    if (quadStaging)
    {
        m_QuadIndices.resize_uninitialized(maxIndices);
        *outIndices = m_QuadIndices.data();
        // Nothing is mapped in the index buffer yet; the space needed depends on how many quads
        // are released.
        indexBytes = 0;
    }
    if (!AllocateBufferSpace((unsigned)vertexBytes, vertexStride, (unsigned)indexBytes))
        return false;
    *outVertices = m_Device.BeginWriteVertices(m_VB, m_VBWriteOffset, (unsigned long)vertexBytes);
    if (*outVertices == nullptr)
        return false;
    if (indexBytes > 0)
    {
        *outIndices = m_Device.BeginWriteIndices(m_IB, m_IBWriteOffset, (unsigned long)indexBytes);
        if (*outIndices == nullptr)
        {
            // The vertex range is already mapped and must be closed here: the chunk is not marked
            // locked, so ReleaseChunk would return early.
            m_Device.EndWriteVertices(m_VB, 0);
            return false;
        }
    }
    m_ChunkLocked = true;
    return true;
}

void GenericDynamicVBO::ReleaseChunk(unsigned actualVertices, unsigned actualIndices)
{
    Assert(m_ChunkLocked);
    if (!m_ChunkLocked)
        return;
    m_ChunkLocked = false;
    m_ActualVertices = actualVertices;
    m_ActualIndices = m_HasIndices ? actualIndices : 0;
    const UInt32 vertexBytes = actualVertices * m_VertexStride;
    m_Device.EndWriteVertices(m_VB, vertexBytes);
    // Kept before the offset moves on. FillQuadIndexBuffer may also set m_VBWriteOffset back to 0
    // through AllocateBufferSpace, and the draw must still find these vertices.
    m_VBChunkStart = m_VBWriteOffset;
    m_VBWriteOffset += vertexBytes;
    if (ConvertsQuads())
    {
        // Needs the counts stored above and the staged indices, which are freed only afterwards.
        FillQuadIndexBuffer();
        m_QuadIndices.clear_dealloc();
    }
    else if (m_HasIndices)
    {
        const UInt32 indexBytes = 2 * m_ActualIndices;
        m_Device.EndWriteIndices(m_IB, indexBytes);
        m_IBChunkStart = m_IBWriteOffset;
        m_IBWriteOffset += indexBytes;
    }
}

// Takes the corners from the staged indices or, without any, from consecutive vertices. Leftovers
// are dropped: 10 entries make 2 quads.
void GenericDynamicVBO::FillQuadIndexBuffer()
{
    const UInt32 n = m_HasIndices ? m_ActualIndices : m_ActualVertices;
    if (n == 0)
        return;
    // Staged indices cannot be more than were asked for.
    const UInt32 quads = (m_HasIndices ? std::min<UInt32>(n, (UInt32)m_QuadIndices.size()) : n) / 4;
    // Six 16-bit indices per quad, so 2 quads take 24 bytes.
    const UInt32 bytes = quads * 12;
    UInt16* out = nullptr;
    if (quads > 0 && AllocateBufferSpace(0, 0, bytes))
        out = static_cast<UInt16*>(m_Device.BeginWriteIndices(m_IB, m_IBWriteOffset, bytes));
    if (out == nullptr)
    {
        // Zero counts make DrawChunk skip the chunk, so quads that could not be converted are
        // never sent to the device.
        m_ActualVertices = m_ActualIndices = 0;
        return;
    }
    for (UInt32 q = 0; q < quads; ++q, out += 6)
    {
        UInt16 c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = m_HasIndices ? m_QuadIndices[q * 4 + k] : (UInt16)(q * 4 + k);
        // Without staged indices, quad 1 has corners 4 to 7 and gives 4, 5, 6 and 4, 6, 7.
        out[0] = c[0];
        out[1] = c[1];
        out[2] = c[2];
        out[3] = c[0];
        out[4] = c[2];
        out[5] = c[3];
    }
    // Switched only after the loop, which reads m_HasIndices to choose its source.
    m_Primitive = kPrimitiveTriangles;
    m_HasIndices = true;
    m_ActualIndices = quads * 6;
    m_Device.EndWriteIndices(m_IB, bytes);
    m_IBChunkStart = m_IBWriteOffset;
    m_IBWriteOffset += bytes;
}

void GenericDynamicVBO::DrawChunk(const ChannelAssigns& channels, VertexDeclaration* declaration)
{
    // The stride test also protects the divisions below.
    if ((m_HasIndices && m_ActualIndices == 0) || m_ActualVertices == 0 || m_ChunkLocked || m_VertexStride == 0)
        return;
    VertexStreamSource source;
    source.buffer = m_VB;
    source.stride = m_VertexStride;
    DrawBuffersRange range;
    range.topology = m_Primitive;
    range.vertexCount = m_ActualVertices;
    if (m_HasIndices)
    {
        range.firstIndexByte = m_IBChunkStart;
        range.indexCount = m_ActualIndices;
        // Indices count from the chunk's own first vertex, so its start goes into baseVertex; a
        // draw without indices takes it as firstVertex. A chunk at byte 240 with stride 24 starts
        // at vertex 10.
        range.baseVertex = m_VBChunkStart / m_VertexStride;
        range.firstVertex = 0;
    }
    else
    {
        range.firstIndexByte = 0;
        range.indexCount = 0;
        range.baseVertex = 0;
        range.firstVertex = m_VBChunkStart / m_VertexStride;
    }
    m_Device.DrawBuffers(m_HasIndices ? m_IB : nullptr, &source, 1, &range, 1, declaration, channels);
}
