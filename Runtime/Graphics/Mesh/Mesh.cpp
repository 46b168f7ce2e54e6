#include "Runtime/Graphics/Mesh/Mesh.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

namespace
{
VertexChannelsInfo MakeDefaultLayout()
{
    VertexChannelsInfo info;
    memset(&info, 0, sizeof(info));
    const UInt8 dimensions[kShaderChannelCount] = {3, 3, 1, 2, 2, 2, 2, 4};
    UInt8 offset = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        ChannelInfo& channel = info.channels[c];
        channel.offset = offset;
        channel.format = c == kShaderChannelColor ? kChannelFormatColor : kChannelFormatFloat;
        channel.dimension = dimensions[c];
        offset = (UInt8)(offset + (c == kShaderChannelColor ? 4 : 4 * dimensions[c]));
    }
    return info;
}

int ChannelBytes(const ChannelInfo& channel)
{
    return channel.format == kChannelFormatColor ? 4
                                                 : GetChannelFormatSize(channel.format) * channel.dimension;
}
} // namespace

const VertexChannelsInfo VertexLayouts::kVertexChannelsDefault = MakeDefaultLayout();

int CalculateVertexSize(UInt32 channelMask, const VertexChannelsInfo& layout)
{
    int size = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if ((channelMask & (1u << c)) && layout.channels[c].IsValid())
            size += ChannelBytes(layout.channels[c]);
    return size;
}

int BuildSingleStreamChannelInfo(UInt32 channelMask, const VertexChannelsInfo& source, UInt32 defaultMask,
                                 const VertexChannelsInfo& defaultLayout, VertexChannelsInfo& out)
{
    memset(&out, 0, sizeof(out));
    int offset = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const UInt32 bit = 1u << c;
        if (!(channelMask & bit))
            continue;
        const ChannelInfo* from = source.channels[c].IsValid() ? &source.channels[c] : nullptr;
        if (from == nullptr && (defaultMask & bit))
            from = &defaultLayout.channels[c];
        if (from == nullptr || !from->IsValid())
            continue;
        ChannelInfo& channel = out.channels[c];
        channel = *from;
        channel.stream = 0;
        channel.offset = (UInt8)offset;
        offset += ChannelBytes(*from);
    }
    return offset;
}

Mesh::Mesh(int instanceID)
    : m_InstanceID(instanceID)
    , m_Data(ORVEX_NEW(MeshSharedData, kMemVertexData)())
    , m_SubMeshes(kMemVertexData)
    , m_VB(nullptr)
    , m_IB(nullptr)
{
    memset(&m_VertexData, 0, sizeof(m_VertexData));
}

Mesh::~Mesh()
{
    ReleaseDeviceBuffers();
    if (m_Data->Release() == 0)
        ORVEX_DELETE(m_Data, kMemVertexData);
}

void Mesh::ReleaseDeviceBuffers()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device != nullptr)
    {
        if (m_VB != nullptr)
            device->DeleteVertexBuffer(m_VB);
        if (m_IB != nullptr)
            device->DeleteIndexBuffer(m_IB);
    }
    m_VB = nullptr;
    m_IB = nullptr;
}

void Mesh::SetVertexData(const VertexChannelsInfo& channels, UInt8 stride, const void* data, int vertexCount)
{
    ReleaseDeviceBuffers();
    const size_t bytes = (size_t)stride * (size_t)(vertexCount > 0 ? vertexCount : 0);
    m_Data->m_Vertices.resize_uninitialized(bytes);
    if (bytes > 0)
        memcpy(m_Data->m_Vertices.data(), data, bytes);
    memset(&m_VertexData, 0, sizeof(m_VertexData));
    memcpy(m_VertexData.channels, channels.channels, sizeof(m_VertexData.channels));
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (channels.channels[c].IsValid())
        {
            m_VertexData.channels[c].stream = 0;
            m_VertexData.streams[0].channelMask |= 1u << c;
        }
    m_VertexData.streams[0].stride = stride;
    m_VertexData.buffer = m_Data->m_Vertices.data();
    m_VertexData.bufferSize = (int)bytes;
    m_VertexData.vertexCount = (int)(bytes > 0 ? vertexCount : 0);
}

void Mesh::SetIndices(const UInt16* indices, int count)
{
    ReleaseDeviceBuffers();
    m_SubMeshes.clear();
    m_Data->m_Indices.assign(indices, indices + (count > 0 ? count : 0));
}

bool Mesh::AddSubMesh(GfxPrimitiveType topology, UInt32 firstIndex, UInt32 indexCount, UInt32 firstVertex,
                      UInt32 vertexCount)
{
    const UInt64 indexEnd = (UInt64)firstIndex + indexCount;
    const UInt64 vertexEnd = (UInt64)firstVertex + vertexCount;
    if (indexEnd > m_Data->m_Indices.size() || vertexEnd > (UInt64)m_VertexData.vertexCount)
    {
        ErrorString("Mesh sub-mesh range lies outside the mesh data");
        return false;
    }
    SubMesh subMesh;
    subMesh.topology = topology;
    subMesh.firstByte = firstIndex * 2;
    subMesh.indexCount = indexCount;
    subMesh.firstVertex = firstVertex;
    subMesh.vertexCount = vertexCount;
    subMesh.indicesInRange = true;
    for (UInt32 i = firstIndex; i < indexEnd; ++i)
    {
        const UInt32 index = m_Data->m_Indices[i];
        if (index < firstVertex || index >= vertexEnd)
        {
            subMesh.indicesInRange = false;
            break;
        }
    }
    m_SubMeshes.push_back(subMesh);
    return true;
}

const UInt16* Mesh::GetSubMeshBuffer16(int index) const
{
    return m_Data->m_Indices.data() + GetSubMesh(index).firstByte / 2;
}

DrawBuffersRange Mesh::GetSubMeshDrawBuffersRange(int index, bool asPatches) const
{
    // Patch topologies belong to tessellation, which this device layer does not draw.
    const SubMesh& subMesh = GetSubMesh(index);
    DrawBuffersRange range;
    range.topology = subMesh.topology;
    range.firstIndexByte = subMesh.firstByte;
    range.indexCount = subMesh.indexCount;
    range.baseVertex = 0;
    range.firstVertex = subMesh.firstVertex;
    range.vertexCount = subMesh.vertexCount;
    return range;
}

UInt32 Mesh::GetAvailableChannels() const
{
    return m_VertexData.streams[0].channelMask;
}

VertexBuffer* Mesh::GetDeviceVertexBuffer()
{
    if (m_VB != nullptr || !HasVertexData() || !IsGfxDevice())
        return m_VB;
    GfxDevice& device = GetGfxDevice();
    m_VB = device.CreateVertexBuffer();
    if (m_VB == nullptr)
        return nullptr;
    device.UpdateVertexBuffer(m_VB, kGfxBufferModeStatic, kGfxBufferLabelDefault, m_Data->m_Vertices.size(),
                              m_Data->m_Vertices.data(), 0);
    if (!m_Data->m_Indices.empty())
    {
        m_IB = device.CreateIndexBuffer();
        if (m_IB != nullptr)
            device.UpdateIndexBuffer(m_IB, kGfxBufferModeStatic, kGfxBufferLabelDefault,
                                     m_Data->m_Indices.size() * 2, m_Data->m_Indices.data(), 0);
    }
    return m_VB;
}

void Mesh::GetMeshBuffers(MeshBuffers& buffers, UInt32 usedChannels, const Mesh* additionalStreams)
{
    memset(&buffers, 0, sizeof(buffers));
    buffers.vertexBuffer = GetDeviceVertexBuffer();
    if (buffers.vertexBuffer == nullptr)
        return;
    buffers.vertexStreams[0].buffer = buffers.vertexBuffer;
    buffers.vertexStreams[0].stride = m_VertexData.streams[0].stride;
    buffers.vertexStreamCount = 1;
    buffers.indexBuffer = m_IB;
    MeshVertexFormatManager& formats = GetMeshVertexFormatManager();
    VertexChannelsInfo channels;
    memcpy(channels.channels, m_VertexData.channels, sizeof(channels.channels));
    const MeshVertexFormat* second = nullptr;
    Mesh* extra = const_cast<Mesh*>(additionalStreams);
    if (extra != nullptr && extra != this && extra->GetDeviceVertexBuffer() != nullptr)
    {
        buffers.vertexStreams[1].buffer = extra->m_VB;
        buffers.vertexStreams[1].stride = extra->m_VertexData.streams[0].stride;
        buffers.vertexStreamCount = 2;
        VertexChannelsInfo extraChannels;
        memcpy(extraChannels.channels, extra->m_VertexData.channels, sizeof(extraChannels.channels));
        second = formats.GetMeshVertexFormat(extraChannels);
    }
    buffers.vertexDecl = formats.GetMeshVertexFormat(channels)->GetVertexDeclaration(usedChannels, second);
}

SharedMeshData* Mesh::AcquireSharedMeshData()
{
    m_Data->AddRef();
    return m_Data;
}
