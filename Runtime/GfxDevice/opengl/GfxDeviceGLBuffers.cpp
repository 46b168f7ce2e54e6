/*
 * Creates, fills, maps and deletes index and vertex buffers for the OpenGL device, and draws
 * ranges of them. Each buffer call casts the engine's base pointer to the OpenGL class and
 * forwards to it, so a buffer passed in must come from this device's own create call. A draw binds
 * the vertex streams, runs the per-draw hook, binds the indices, then issues one OpenGL call per
 * range and adds to the statistics while they are collected.
 */
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/DrawImmediate.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/opengl/GLBuffer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <GL/glew.h>

namespace
{
const GLenum kTopologyGL[6] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_QUADS, GL_LINES, GL_LINE_STRIP, GL_POINTS};

GLenum TopologyGL(GfxPrimitiveType type)
{
    // The unsigned cast turns a negative value into a huge one, so one comparison catches both
    // ends; anything outside the table draws as a triangle list.
    return (unsigned)type < 6 ? kTopologyGL[type] : GL_TRIANGLES;
}

template <class Buffer> void DeleteBuffer(Buffer* buffer)
{
    ORVEX_DELETE(buffer, kMemGfxDevice);
}
} // namespace

IndexBuffer* GfxDeviceGL::CreateIndexBuffer()
{
    IndexBufferGL* buffer = ORVEX_NEW_ALIGNED(IndexBufferGL, kMemGfxDevice, 16)();
    OnCreateIndexBuffer(buffer);
    return buffer;
}

VertexBuffer* GfxDeviceGL::CreateVertexBuffer()
{
    VertexBufferGL* buffer = ORVEX_NEW_ALIGNED(VertexBufferGL, kMemGfxDevice, 16)();
    OnCreateVertexBuffer(buffer);
    return buffer;
}

void GfxDeviceGL::UpdateIndexBuffer(IndexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label,
                                    unsigned long size, const void* data, unsigned int)
{
    static_cast<IndexBufferGL*>(buffer)->UpdateBuffer(mode, label, (UInt32)size, data);
}

void GfxDeviceGL::UpdateVertexBuffer(VertexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label,
                                     unsigned long size, const void* data, unsigned int)
{
    static_cast<VertexBufferGL*>(buffer)->UpdateBuffer(mode, label, (UInt32)size, data);
}

void* GfxDeviceGL::BeginWriteIndices(IndexBuffer* buffer, unsigned long offset, unsigned long size)
{
    return static_cast<IndexBufferGL*>(buffer)->Map((UInt32)offset, (UInt32)size);
}

void* GfxDeviceGL::BeginWriteVertices(VertexBuffer* buffer, unsigned long offset, unsigned long size)
{
    return static_cast<VertexBufferGL*>(buffer)->Map((UInt32)offset, (UInt32)size);
}

void GfxDeviceGL::EndWriteIndices(IndexBuffer* buffer, unsigned long)
{
    static_cast<IndexBufferGL*>(buffer)->Unmap();
}

void GfxDeviceGL::EndWriteVertices(VertexBuffer* buffer, unsigned long)
{
    static_cast<VertexBufferGL*>(buffer)->Unmap();
}

void GfxDeviceGL::DeleteIndexBuffer(IndexBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // The hook runs first, while the buffer still exists.
    OnDeleteIndexBuffer(buffer);
    DeleteBuffer(static_cast<IndexBufferGL*>(buffer));
}

void GfxDeviceGL::DeleteVertexBuffer(VertexBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    OnDeleteVertexBuffer(buffer);
    DeleteBuffer(static_cast<VertexBufferGL*>(buffer));
}

VertexDeclaration* GfxDeviceGL::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    return m_VertexDeclCache->GetVertexDecl(channels);
}

DynamicVBO* GfxDeviceGL::CreateDynamicVBO()
{
    return ORVEX_NEW(GenericDynamicVBO, kMemGfxDevice)(*this, kGfxBufferModeSystemMemory, 0, 0);
}

void GfxDeviceGL::DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                              const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                              const ChannelAssigns& channels)
{
    // The streams are bound once, so all ranges share one declaration and one set of channels. A
    // negative stream count is passed as zero.
    BindChannelDataGL(channels, declaration, streams, streamCount > 0 ? (unsigned long)streamCount : 0);
    BeforeDrawCall();

    const IndexBufferGL* indices = static_cast<const IndexBufferGL*>(indexBuffer);
    if (indices != nullptr)
    {
        // A buffer that reports itself missing ends the call before any range is drawn or counted.
        if (indices->IsMissing())
            return;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->GetGLName());
    }
    GfxDeviceStats::DrawStats& stats = m_Stats.GetDrawStats();
    for (int i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& range = ranges[i];
        if (indices != nullptr)
        {
            // With system data the indices start at a memory address; when it is null, the range's
            // byte offset counts from the start of the buffer bound above.
            const UInt8* base = indices->GetSystemData();
            // Client-side indices are read by the driver straight from our memory.
            if (base != nullptr &&
                (UInt64)range.firstIndexByte + (UInt64)range.indexCount * 2 > indices->GetBufferSize())
            {
                // Indices are two bytes each: a range at byte 6 with 6 indices ends at byte 18, so
                // with a 16-byte buffer it is skipped and the loop goes on. The sum is 64-bit so
                // that large values cannot wrap past the test.
                AssertString("index range outside its buffer");
                continue;
            }
            // The end of the vertex range is inclusive: first vertex 4 with 8 vertices gives 4 to
            // 11. A range with no vertex count has no last vertex and takes the plain call.
            if (base != nullptr && range.vertexCount > 0)
                glDrawRangeElements(TopologyGL(range.topology), range.firstVertex,
                                    range.firstVertex + range.vertexCount - 1, (GLsizei)range.indexCount,
                                    GL_UNSIGNED_SHORT, BufferPointerGL(base, range.firstIndexByte));
            else
                glDrawElements(TopologyGL(range.topology), (GLsizei)range.indexCount, GL_UNSIGNED_SHORT,
                               BufferPointerGL(base, range.firstIndexByte));
        }
        else
            glDrawArrays(TopologyGL(range.topology), (GLint)range.firstVertex, (GLsizei)range.vertexCount);

        if (!m_Stats.IsCollecting())
            continue;
        const UInt32 primitives = (UInt32)CountPrimitives(
            range.topology, (int)(indices != nullptr ? range.indexCount : range.vertexCount));
        stats.calls += 1;
        stats.tris += primitives;
        stats.trisSent += primitives;
        stats.verts += range.vertexCount;
        // Three drawn ranges add three calls but one batch.
        if (i == 0)
            stats.batches += 1;
    }
}
