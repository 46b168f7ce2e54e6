/*
 * Hands out vertex and index memory for short-lived geometry and passes the filled part on. The
 * calls go in the order GetChunk, ReleaseChunk, DrawChunk; the first picks the route, and the
 * other two follow it through m_Direct. On the serialising route the chunk lives in two arrays
 * that are reused from one chunk to the next, and release and draw each become a command in the
 * client's queue.
 */
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"

#include "Runtime/GfxDevice/threaded/ClientDeviceRecords.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Runtime/Utilities/LogAssert.h"

ThreadedDynamicVBO::ThreadedDynamicVBO(GfxDeviceClient& client)
    : m_Client(client)
    , m_Vertices(kMemGfxThread)
    , m_Indices(kMemGfxThread)
    , m_Stride(0)
    , m_Primitive(kPrimitiveTriangles)
    , m_Direct(true)
{
}

DynamicVBO& ThreadedDynamicVBO::RealVBO()
{
    return m_Client.GetRealDevice()->GetDynamicVBO();
}

bool ThreadedDynamicVBO::GetChunk(unsigned vertexStride, unsigned maxVertices, unsigned maxIndices,
                                  GfxPrimitiveType primitive, void** outVertices, void** outIndices)
{
    m_Direct = !m_Client.IsSerializing();
    if (m_Direct)
        return RealVBO().GetChunk(vertexStride, maxVertices, maxIndices, primitive, outVertices, outIndices);
    m_Stride = vertexStride;
    m_Primitive = primitive;
    // Resizing may move the array, so pointers from an earlier chunk end here. The contents are
    // not cleared: the caller must write every vertex and index it later reports as used.
    m_Vertices.resize_uninitialized((size_t)vertexStride * maxVertices);
    m_Indices.resize_uninitialized(maxIndices);
    *outVertices = m_Vertices.data();
    if (outIndices != nullptr)
        *outIndices = maxIndices > 0 ? m_Indices.data() : nullptr;
    return true;
}

void ThreadedDynamicVBO::ReleaseChunk(unsigned actualVertices, unsigned actualIndices)
{
    if (m_Direct)
    {
        RealVBO().ReleaseChunk(actualVertices, actualIndices);
        return;
    }
    // With a stride of 24 and 100 vertices reserved the array holds 2400 bytes; releasing 101
    // would need 2424, so nothing is written to the stream.
    if (actualVertices * (size_t)m_Stride > m_Vertices.size() || actualIndices > m_Indices.size())
    {
        AssertString("ThreadedDynamicVBO: more was used than the chunk holds");
        return;
    }
    ThreadedStreamBuffer& stream = *m_Client.GetCommandQueue();
    stream.WriteValueType<UInt32>(kGfxCmd_DynamicVBOChunk, 4);
    GfxCmdDynamicVBOChunk chunk = {(SInt32)m_Stride, (SInt32)actualVertices, (SInt32)actualIndices,
                                   (SInt32)m_Primitive};
    stream.WriteValueType(chunk, 4);
    stream.WriteStreamingData(m_Vertices.data(), (UInt32)(actualVertices * m_Stride), 4, kGfxStreamChunkSize);
    // Index data is left out when there is none, so the reader has to go by the count in the chunk
    // record. Each index takes 2 bytes.
    if (actualIndices > 0)
        stream.WriteStreamingData(m_Indices.data(), actualIndices * 2u, 4, kGfxStreamChunkSize);
}

void ThreadedDynamicVBO::DrawChunk(const ChannelAssigns& channels, VertexDeclaration* declaration)
{
    if (m_Direct)
    {
        // With a threaded client the declaration is a wrapper, and the real device needs the one
        // inside it.
        if (m_Client.IsThreaded() && declaration != nullptr)
            declaration = static_cast<ThreadedVertexDeclaration*>(declaration)->real;
        RealVBO().DrawChunk(channels, declaration);
        return;
    }
    ThreadedStreamBuffer& stream = *m_Client.GetCommandQueue();
    stream.WriteValueType<UInt32>(kGfxCmd_DynamicVBODraw, 4);
    GfxCmdDynamicVBODraw draw = {channels, declaration};
    stream.WriteValueType(draw, 4);
    stream.WriteSubmitData();
}
