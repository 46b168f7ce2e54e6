#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstring>

MeshVertexFormat::MeshVertexFormat(int streamCount, const VertexChannelsInfo& channels, bool flag)
    : m_Channels(channels)
    , m_StreamCount(streamCount)
{
}

VertexDeclaration* MeshVertexFormat::GetVertexDeclaration(UInt32 usedChannels,
                                                          const MeshVertexFormat* second) const
{
    return GetVertexDeclaration(GetGfxDevice(), usedChannels, second);
}

VertexDeclaration* MeshVertexFormat::GetVertexDeclaration(GfxDevice& device, UInt32 usedChannels,
                                                          const MeshVertexFormat* second) const
{
    VertexChannelsInfo channels = m_Channels;
    if (second != nullptr)
        for (int c = 0; c < kShaderChannelCount; ++c)
            if (second->m_Channels.channels[c].IsValid())
            {
                channels.channels[c] = second->m_Channels.channels[c];
                channels.channels[c].stream = (UInt8)(second->m_Channels.channels[c].stream + m_StreamCount);
            }
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (!(usedChannels & (1u << c)))
            memset(&channels.channels[c], 0, sizeof(ChannelInfo));
    return device.GetVertexDeclaration(channels);
}

MeshVertexFormat* MeshVertexFormatManager::GetMeshVertexFormat(const VertexChannelsInfo& channels)
{
    MeshVertexFormat*& format = m_Formats[channels];
    if (format == nullptr)
    {
        int streams = 1;
        for (const ChannelInfo& channel : channels.channels)
            if (channel.IsValid() && channel.stream + 1 > streams)
                streams = channel.stream + 1;
        format = ORVEX_NEW(MeshVertexFormat, kMemGfxDevice)(streams, channels, false);
    }
    return format;
}

MeshVertexFormat* MeshVertexFormatManager::GetDefault(UInt32 channelMask)
{
    MeshVertexFormat*& format = m_Defaults[channelMask];
    if (format == nullptr)
    {
        VertexChannelsInfo packed{};
        BuildSingleStreamChannelInfo(channelMask, VertexLayouts::kVertexChannelsDefault, packed.channels);
        format = ORVEX_NEW(MeshVertexFormat, kMemGfxDevice)(1, packed, false);
    }
    return format;
}

void MeshVertexFormatManager::ReleaseAll()
{
    for (auto& entry : m_Formats)
        ORVEX_DELETE(entry.second, kMemGfxDevice);
    for (auto& entry : m_Defaults)
        ORVEX_DELETE(entry.second, kMemGfxDevice);
    m_Formats.clear();
    m_Defaults.clear();
}

MeshVertexFormatManager& GetMeshVertexFormatManager()
{
    static MeshVertexFormatManager s_Manager;
    return s_Manager;
}
