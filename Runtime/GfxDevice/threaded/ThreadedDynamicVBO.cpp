#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"

#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Utilities/LogAssert.h"

ThreadedDynamicVBO::ThreadedDynamicVBO(GfxDeviceClient& client)
    : m_Client(client)
{
}

DynamicVBO& ThreadedDynamicVBO::RealVBO()
{
    // A serialising client needs the command stream, which this client never has.
    Assert(!m_Client.IsSerializing());
    return m_Client.GetRealDevice()->GetDynamicVBO();
}

bool ThreadedDynamicVBO::GetChunk(unsigned vertexStride, unsigned maxVertices, unsigned maxIndices,
                                  GfxPrimitiveType primitive, void** outVertices, void** outIndices)
{
    return RealVBO().GetChunk(vertexStride, maxVertices, maxIndices, primitive, outVertices, outIndices);
}

void ThreadedDynamicVBO::ReleaseChunk(unsigned actualVertices, unsigned actualIndices)
{
    RealVBO().ReleaseChunk(actualVertices, actualIndices);
}

void ThreadedDynamicVBO::DrawChunk(const ChannelAssigns& channels, VertexDeclaration* declaration)
{
    RealVBO().DrawChunk(channels, declaration);
}
