#pragma once

// The one in-memory vertex format: up to eight channels spread over up to four interleaved
// streams, with the layout arithmetic every producer of vertices shares. The records and the
// layout functions are header-only so that the device layer, which sits below the meshes, reads
// the same layout; the owning VertexData and its conversions live in the mesh library.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/Types.h"

#include <cstring>

enum VertexChannelFormat : UInt8
{
    kChannelFormatFloat = 0,   // IEEE single, 4 bytes
    kChannelFormatFloat16 = 1, // IEEE half, 2 bytes
    kChannelFormatColor = 2,   // unsigned byte, 0..255 for 0..1
    kChannelFormatByte = 3,    // signed byte, -127..127 for -1..1
    kChannelFormatCount
};

enum
{
    kMaxVertexStreams = 4,
    kShaderChannelsAll = 0xFF,
};

inline constexpr UInt8 kVertexChannelFormatSizes[kChannelFormatCount] = {4, 2, 1, 1};

// Bytes of one component; 0 for a format outside the table.
inline int GetChannelFormatSize(UInt8 format)
{
    return format < kChannelFormatCount ? kVertexChannelFormatSizes[format] : 0;
}

struct ChannelFormatDimension
{
    UInt8 format;
    UInt8 dimension;
};

struct ChannelInfo
{
    UInt8 stream;
    UInt8 offset; // within one vertex of the stream
    UInt8 format;
    UInt8 dimension; // 0: the channel is absent

    bool IsValid() const { return dimension != 0; }
    int GetSize() const { return GetChannelFormatSize(format) * dimension; }
    bool operator==(const ChannelInfo& o) const
    {
        return stream == o.stream && offset == o.offset && format == o.format && dimension == o.dimension;
    }
    bool operator!=(const ChannelInfo& o) const { return !(*this == o); }

    static const char* GetTypeString() { return "ChannelInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(stream, "stream", 1);
        transfer.Transfer(offset, "offset", 1);
        transfer.Transfer(format, "format", 1);
        transfer.Transfer(dimension, "dimension", 1);
    }
};
static_assert(sizeof(ChannelInfo) == 4, "channel records are compared as bytes");

// Compared as whole words: the bytes after the stride stay zero.
struct StreamInfo
{
    UInt32 channelMask;
    UInt32 offset; // from the start of the vertex bytes
    UInt8 stride;
    UInt8 dividerOp;
    UInt16 frequency;

    bool operator==(const StreamInfo& o) const { return memcmp(this, &o, sizeof(StreamInfo)) == 0; }
};
static_assert(sizeof(StreamInfo) == 12, "stream records are three words");

struct VertexChannelsLayout
{
    ChannelFormatDimension channels[kShaderChannelCount];
};

struct VertexStreamsLayout
{
    UInt32 channelMasks[kMaxVertexStreams];
};

// The eight channel records as one key, ordered by their 32 bytes.
struct VertexChannelsInfo
{
    ChannelInfo channels[kShaderChannelCount];

    // Trivial: declare it value-initialised ({}) or clear it.
    VertexChannelsInfo() = default;
    explicit VertexChannelsInfo(const ChannelInfo (&source)[kShaderChannelCount])
    {
        memcpy(channels, source, sizeof(channels));
    }
    bool operator<(const VertexChannelsInfo& o) const
    {
        return memcmp(channels, o.channels, sizeof(channels)) < 0;
    }
    bool operator==(const VertexChannelsInfo& o) const
    {
        return memcmp(channels, o.channels, sizeof(channels)) == 0;
    }
};

// The device's view of a mesh's vertices: the layout and the bytes it points at.
struct VertexBufferData
{
    enum
    {
        kMaxVertexStreams = ::kMaxVertexStreams
    };
    ChannelInfo channels[kShaderChannelCount];
    StreamInfo streams[kMaxVertexStreams];
    UInt8* buffer;
    int bufferSize;
    int vertexCount;
};

namespace VertexLayouts
{
inline constexpr VertexChannelsLayout kVertexChannelsDefault = {{
    {kChannelFormatFloat, 3}, // vertex
    {kChannelFormatFloat, 3}, // normal
    {kChannelFormatColor, 4}, // color
    {kChannelFormatFloat, 2}, // texcoord
    {kChannelFormatFloat, 2}, // texcoord1
    {kChannelFormatFloat, 2}, // texcoord2
    {kChannelFormatFloat, 2}, // texcoord3
    {kChannelFormatFloat, 4}, // tangent
}};
inline constexpr VertexStreamsLayout kVertexStreamsDefault = {{kShaderChannelsAll, 0, 0, 0}};
// Deformation writes only stream 0: position, normal and tangent.
inline constexpr VertexStreamsLayout kVertexStreamsSkinnedHotColdSplit = {{0x83, 0x7C, 0, 0}};
} // namespace VertexLayouts

// Bytes per vertex of the mask's channels packed in one stream in channel order; each present
// channel's offset goes to offsets[channel] when offsets are given.
inline int CalculateVertexSize(UInt32 channelMask, const VertexChannelsLayout& layout,
                               unsigned* offsets = nullptr)
{
    int size = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(channelMask & (1u << c)))
            continue;
        if (offsets != nullptr)
            offsets[c] = (unsigned)size;
        size += GetChannelFormatSize(layout.channels[c].format) * layout.channels[c].dimension;
    }
    return size;
}

// Fills stream 0, offset, format and dimension of the mask's channels only; returns the stride.
inline int BuildSingleStreamChannelInfo(UInt32 channelMask, const VertexChannelsLayout& layout,
                                        ChannelInfo* out)
{
    UInt8 offset = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(channelMask & (1u << c)))
            continue;
        const ChannelFormatDimension& fd = layout.channels[c];
        out[c].stream = 0;
        out[c].offset = offset;
        out[c].format = fd.format;
        out[c].dimension = fd.dimension;
        offset = (UInt8)(offset + GetChannelFormatSize(fd.format) * fd.dimension);
    }
    return offset;
}

// The union of both masks in channel order, each channel taking its format from layout A when it
// is in mask A, else from layout B; returns the stride.
inline int BuildSingleStreamChannelInfo(UInt32 maskA, const VertexChannelsLayout& layoutA, UInt32 maskB,
                                        const VertexChannelsLayout& layoutB, ChannelInfo* out)
{
    UInt8 offset = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const UInt32 bit = 1u << c;
        if (!((maskA | maskB) & bit))
            continue;
        const ChannelFormatDimension& fd = (maskA & bit) ? layoutA.channels[c] : layoutB.channels[c];
        out[c].stream = 0;
        out[c].offset = offset;
        out[c].format = fd.format;
        out[c].dimension = fd.dimension;
        offset = (UInt8)(offset + GetChannelFormatSize(fd.format) * fd.dimension);
    }
    return offset;
}

// The channels layout of eight records (absent channels 0/0).
inline VertexChannelsLayout GetChannelsLayout(const ChannelInfo* channels)
{
    VertexChannelsLayout layout;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        layout.channels[c].format = channels[c].IsValid() ? channels[c].format : 0;
        layout.channels[c].dimension = channels[c].dimension;
    }
    return layout;
}

// The older six-channel mask (tangent in bit 5) in the eight-channel numbering.
inline UInt32 ConvertLegacyShaderChannelMask(UInt32 mask)
{
    return (mask & 0x1F) | ((mask & 0x20) << 2);
}

// The description of a vertex buffer: channel and stream records, sizes and the bytes.
class VertexDataInfo
{
  public:
    VertexDataInfo() { memset(this, 0, sizeof(VertexDataInfo)); }

    // Recomputes the records and sizes for a new channel set; the bytes are not touched.
    void UpdateStreams(unsigned vertexCount, UInt32 addChannels, UInt32 removeChannels,
                       const VertexStreamsLayout& streams, const VertexChannelsLayout& channels);
    VertexChannelsLayout GetChannelsLayout() const { return ::GetChannelsLayout(m_Channels); }
    VertexStreamsLayout GetStreamsLayout() const
    {
        VertexStreamsLayout layout;
        for (int s = 0; s < kMaxVertexStreams; ++s)
            layout.channelMasks[s] = m_Streams[s].channelMask;
        return layout;
    }
    int GetActiveStreamCount() const
    {
        int count = 0;
        for (int s = 0; s < kMaxVertexStreams; ++s)
            count += m_Streams[s].channelMask != 0;
        return count;
    }
    int GetStreamIndex(ShaderChannel channel) const
    {
        for (int s = 0; s < kMaxVertexStreams; ++s)
            if (m_Streams[s].channelMask & (1u << channel))
                return s;
        return -1;
    }
    // A view of an outside array holding one channel; never owns the bytes.
    void SetAsSingleChannel(void* data, unsigned vertexCount, ShaderChannel channel,
                            const ChannelFormatDimension& fd);

    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    const ChannelInfo* GetChannels() const { return m_Channels; }
    const ChannelInfo (&GetChannelsInfoArray() const)[kShaderChannelCount] { return m_Channels; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    const StreamInfo* GetStreams() const { return m_Streams; }
    UInt32 GetChannelMask() const { return m_CurrentChannels; }
    bool HasChannel(ShaderChannel channel) const { return (m_CurrentChannels & (1u << channel)) != 0; }
    unsigned GetVertexCount() const { return m_VertexCount; }
    unsigned GetVertexSize() const { return m_VertexSize; }
    unsigned GetDataSize() const { return m_DataSize; }
    UInt8* GetDataPtr() const { return m_Data; }
    // The first byte of the channel in vertex 0 and its step.
    UInt8* GetChannelDataPtr(int channel) const
    {
        const ChannelInfo& info = m_Channels[channel];
        return m_Data + m_Streams[info.stream].offset + info.offset;
    }
    int GetChannelStride(int channel) const { return m_Streams[m_Channels[channel].stream].stride; }
    // The device's view of this description.
    VertexBufferData GetVertexBufferData() const
    {
        VertexBufferData data;
        memcpy(data.channels, m_Channels, sizeof(data.channels));
        memcpy(data.streams, m_Streams, sizeof(data.streams));
        data.buffer = m_Data;
        data.bufferSize = (int)m_DataSize;
        data.vertexCount = (int)m_VertexCount;
        return data;
    }

  protected:
    ChannelInfo m_Channels[kShaderChannelCount];
    StreamInfo m_Streams[kMaxVertexStreams];
    UInt32 m_VertexSize;
    UInt8* m_Data;
    UInt32 m_CurrentChannels;
    UInt32 m_VertexCount;
    UInt32 m_DataSize;
};

// While one lives, the messages of a vertex-data read on this thread name the mesh being read
// and carry its instance ID.
class VertexDataReadOwner
{
  public:
    VertexDataReadOwner(int instanceID, const char* name);
    ~VertexDataReadOwner();
    VertexDataReadOwner(const VertexDataReadOwner&) = delete;
    VertexDataReadOwner& operator=(const VertexDataReadOwner&) = delete;
    // Logs message as an error, naming the current mesh when there is one.
    static void LogError(const char* message);

  private:
    const VertexDataReadOwner* m_Previous;
    int m_InstanceID;
    const char* m_Name;
};

// A VertexDataInfo that owns its bytes: m_DataSize + 16 bytes, 32-byte aligned, under
// kMemVertexData.
class VertexData : public VertexDataInfo
{
  public:
    enum
    {
        kVertexDataAlign = 32,
        kVertexDataPadding = 16,
    };
    VertexData() {}
    VertexData(const VertexData&) = delete;
    // The mask's channels of src in its own layouts.
    VertexData(const VertexData& src, UInt32 copyChannels);
    // The mask's channels of src in new layouts; the copies take the given formats.
    VertexData(const VertexData& src, UInt32 copyChannels, const VertexStreamsLayout& streams,
               const VertexChannelsLayout& channels);
    ~VertexData() { Deallocate(); }
    VertexData& operator=(const VertexData&) = delete;

    void Resize(unsigned vertexCount, UInt32 addChannels, UInt32 removeChannels,
                const VertexStreamsLayout& streams, const VertexChannelsLayout& channels);
    void Deallocate()
    {
        if (m_Data != nullptr)
            ORVEX_FREE(kMemVertexData, m_Data);
        m_Data = nullptr;
    }
    void Swap(VertexData& other)
    {
        VertexDataInfo temp = *this;
        static_cast<VertexDataInfo&>(*this) = other;
        static_cast<VertexDataInfo&>(other) = temp;
    }
    void SwapEndianess();
    // Copies the first count records into channels 0..count-1, clears channels count..6 and puts
    // record count into the tangent.
    void ConvertLegacyShaderChannels(const ChannelInfo* records, int count);

    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "VertexData"; }

  private:
    void Allocate();
    bool LayoutFits() const;
    // Describes the layout of data read from outside; false, leaving the data empty, when it is
    // inconsistent.
    bool ValidateReadLayout(UInt64 storedSize, UInt64 bytesLeft);
};

inline void swap(VertexData& a, VertexData& b)
{
    a.Swap(b);
}

// Copies (and converts) the mask's channels of vertices 0..vertexCount-1; both infos describe their
// buffers already.
void CopyVertexDataChannels(unsigned vertexCount, UInt32 channelMask, const VertexDataInfo& src,
                            VertexDataInfo& dst);
// Colour bytes to 0xFF, every other channel's bytes to 0.
void ClearVertexDataChannels(unsigned firstVertex, unsigned vertexCount, UInt32 channelMask,
                             VertexDataInfo& data);
// New vertex i holds old vertex remap[i].
void RemapVertexDataChannels(const unsigned* remap, unsigned newVertexCount, VertexData& data);
// The conversion core: channels of the mask from one layout into another.
void CopyChannels(unsigned vertexCount, UInt32 channelMask, const StreamInfo* srcStreams,
                  const ChannelInfo* srcChannels, const UInt8* srcData, const StreamInfo* dstStreams,
                  const ChannelInfo* dstChannels, UInt8* dstData);

extern const char* const kShaderChannelNames[kShaderChannelCount];

// Swaps bytes 0 and 2 of every colour of a colour x 4 channel (the stored order against the device's).
void SwapVertexColorRedBlue(VertexData& data);
