/*
 * Maps vertex channel layouts to shared format objects, and turns a format plus the channels a
 * draw requests into a device vertex declaration. A request is trimmed to what the layout can
 * serve, then looked up in the format's sorted cache, and only a miss builds channel records and
 * asks the device. One process-wide manager owns the formats it hands out; start-up or first use
 * creates it and cleanup deletes it. Neither the cache nor the manager takes a lock, so callers
 * must stay on one thread. The last functions convert channel formats to and from scripting type
 * numbers.
 */
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <algorithm>
#include <tuple>

namespace
{

// Null until start-up or the first GetMeshVertexFormatManager call, and again after cleanup.
MeshVertexFormatManager* s_Manager = nullptr;

UInt32 AvailableChannelsOf(const VertexChannelsInfo& channels)
{
    UInt32 mask = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (channels.channels[c].IsValid())
            mask |= 1u << c;
    return mask;
}

// Highest stream index plus one, so gaps count: channels in streams 0 and 2 give 3. A layout with
// no valid channel still gives 1.
int UsedStreamCountOf(const VertexChannelsInfo& channels)
{
    int highest = 0;
    for (const ChannelInfo& channel : channels.channels)
        if (channel.IsValid() && channel.stream > highest)
            highest = channel.stream;
    return highest + 1;
}

bool IsTexCoordChannel(int channel)
{
    return channel >= kShaderChannelTexCoord0 && channel <= kShaderChannelTexCoord3;
}

void StartMeshVertexFormats()
{
    CreateMeshVertexFormatManager();
}

void StopMeshVertexFormats()
{
    DestroyMeshVertexFormatManager();
}

RegisterRuntimeInitializeAndCleanup s_RegisterMeshVertexFormats(StartMeshVertexFormats, StopMeshVertexFormats,
                                                                0);
} // namespace

MeshVertexFormat::MeshVertexFormat(UInt32 formatID, const VertexChannelsInfo& channels, bool useRealDevice)
    : m_FormatID(formatID)
    , m_AvailableChannels(AvailableChannelsOf(channels))
    , m_Channels(channels)
    , m_VertexDecls(kMemGfxDevice)
    , m_UseRealDevice(useRealDevice)
{
}

MeshVertexFormat::~MeshVertexFormat() {}

// Bits 1 and 7 survive only if the layout has them. Of bits 3 to 6, missing ones below the lowest
// present bit go, while missing ones above it stay, because CreateVertexDeclaration fills those
// from a lower set. With available 0x21 and requested 0x7B, the first mask gives 0x79 and the 0x20
// branch gives 0x61: bit 6 stays although the layout lacks it.
UInt32 MeshVertexFormat::RemoveUnusedChannels(UInt32 requested) const
{
    const UInt32 available = m_AvailableChannels;
    UInt32 mask = requested & (available | ~0x82u);
    if (available & 0x08)
        return mask;
    if (available & 0x10)
        return mask & ~0x08u;
    if (available & 0x20)
        return mask & ~0x18u;
    return mask & ((available & 0x40) | ~0x78u);
}

int MeshVertexFormat::GetUsedStreamCount() const
{
    return UsedStreamCountOf(m_Channels);
}

VertexDeclaration* MeshVertexFormat::GetVertexDeclaration(UInt32 requested, const MeshVertexFormat* second)
{
    return GetVertexDeclaration(m_UseRealDevice ? GetRealGfxDevice() : GetGfxDevice(), requested, second);
}

VertexDeclaration* MeshVertexFormat::GetVertexDeclaration(GfxDevice& device, UInt32 requested,
                                                          const MeshVertexFormat* second)
{
    // Trimming before the key is built lets requests that differ only in dropped channels share
    // one declaration.
    const UInt32 trimmed = RemoveUnusedChannels(requested);
    // Manager IDs start at 1, so 0 in the high half means no second format. The device is not part
    // of the key, so a cached entry is returned whichever device is passed.
    const UInt64 key = ((UInt64)(second != nullptr ? second->m_FormatID : 0) << 32) | trimmed;
    CachedDeclaration* end = m_VertexDecls.end();
    CachedDeclaration* found =
        std::lower_bound(m_VertexDecls.begin(), end, key,
                         [](const CachedDeclaration& entry, UInt64 value) { return entry.first < value; });
    if (found != end && found->first == key)
        return found->second;
    VertexDeclaration* declaration = CreateVertexDeclaration(device, trimmed, second);
    const size_t at = (size_t)(found - m_VertexDecls.begin());
    // Inserting at the lower bound keeps the array ascending, which the search above depends on.
    m_VertexDecls.insert(m_VertexDecls.begin() + at, CachedDeclaration{key, declaration});
    return declaration;
}

VertexDeclaration* MeshVertexFormat::CreateVertexDeclaration(UInt32 mask,
                                                             const MeshVertexFormat* second) const
{
    return CreateVertexDeclaration(m_UseRealDevice ? GetRealGfxDevice() : GetGfxDevice(), mask, second);
}

VertexDeclaration* MeshVertexFormat::CreateVertexDeclaration(GfxDevice& device, UInt32 mask,
                                                             const MeshVertexFormat* second) const
{
    const int firstStreams = GetUsedStreamCount();
    int totalStreams = firstStreams;
    VertexChannelsInfo shifted{};
    if (second != nullptr)
    {
        shifted = second->m_Channels;
        // The second format's streams are renumbered to follow this one's: with two streams here,
        // its stream 0 becomes 2. Only the local copy changes, as the format itself is shared.
        for (ChannelInfo& channel : shifted.channels)
            if (channel.IsValid())
                channel.stream = (UInt8)(channel.stream + firstStreams);
        totalStreams = firstStreams + second->GetUsedStreamCount();
    }

    VertexChannelsInfo records{};
    ChannelInfo lastTexCoord{};
    // The second test ends the loop after the highest requested bit; a mask of 0 never enters it.
    for (int c = 0; c < kShaderChannelCount && (1u << c) <= mask; ++c)
    {
        const ChannelInfo& source =
            second != nullptr && shifted.channels[c].IsValid() ? shifted.channels[c] : m_Channels.channels[c];
        // Tracked before the mask test, so a set that was not requested can still stand in for a
        // missing later one.
        if (IsTexCoordChannel(c) && source.IsValid())
            lastTexCoord = source;
        if (!(mask & (1u << c)))
            continue;
        // A missing texture coordinate repeats the last present set: with only the first set
        // present, a request for two gives both the same stream and offset. Other missing channels
        // keep their zeroed record.
        if (source.IsValid())
            records.channels[c] = source;
        else if (IsTexCoordChannel(c))
            records.channels[c] = lastTexCoord;
    }
    // A device that needs colours gets them from an extra stream of opaque white.
    if ((mask & kColorBit) && (gGraphicsCaps.vertexStreamCapsMask & kColorBit) &&
        !records.channels[kShaderChannelColor].IsValid())
    {
        ChannelInfo& color = records.channels[kShaderChannelColor];
        // Streams count from 0, so the total is the first free index: 2 + 1 streams occupy 0 to 2
        // and the colour stream is 3.
        color.stream = (UInt8)totalStreams;
        color.offset = 0;
        color.format = kChannelFormatColor;
        color.dimension = 4;
    }
    return device.GetVertexDeclaration(records);
}

MeshVertexFormat* MeshVertexFormatManager::GetMeshVertexFormat(const VertexChannelsInfo& channels)
{
    auto found = m_Formats.lower_bound(channels);
    if (found != m_Formats.end() && found->first == channels)
        return &found->second;
    ++m_FormatCount;
    // Piecewise construction builds the format inside its map node, since it can be neither copied
    // nor moved. The lower bound doubles as the insertion hint.
    found = m_Formats.emplace_hint(found, std::piecewise_construct, std::forward_as_tuple(channels),
                                   std::forward_as_tuple((UInt32)m_FormatCount, channels, false));
    return &found->second;
}

MeshVertexFormat* MeshVertexFormatManager::GetDefault(UInt32 channelMask)
{
    // The null test is needed because m_LastDefaultMask starts at 0, which a caller may also ask
    // for.
    if (m_LastDefault != nullptr && m_LastDefaultMask == channelMask)
        return m_LastDefault;
    VertexChannelsInfo packed{};
    BuildSingleStreamChannelInfo(channelMask, VertexLayouts::kVertexChannelsDefault, packed.channels);
    m_LastDefault = GetMeshVertexFormat(packed);
    m_LastDefaultMask = channelMask;
    return m_LastDefault;
}

// Formats, their IDs and the remembered default survive; the next request on a format builds its
// declarations again.
void MeshVertexFormatManager::ReleaseAll()
{
    for (auto& entry : m_Formats)
        entry.second.ReleaseDeclarations();
}

void CreateMeshVertexFormatManager()
{
    if (s_Manager == nullptr)
        s_Manager = ORVEX_NEW(MeshVertexFormatManager, kMemDefault)();
}

// Frees the formats too, so pointers obtained from the manager end here. With the pointer cleared,
// a later GetMeshVertexFormatManager call starts a new manager, numbering from 1 again.
void DestroyMeshVertexFormatManager()
{
    ORVEX_DELETE(s_Manager, kMemDefault);
    s_Manager = nullptr;
}

MeshVertexFormatManager& GetMeshVertexFormatManager()
{
    if (s_Manager == nullptr)
        CreateMeshVertexFormatManager();
    return *s_Manager;
}

// Scripting conversions --------------------------------------------------------------------------

ChannelFormatDimension ScriptingToNativeVertexDataType(int type)
{
    // The row number is the scripting type, so row order must match
    // NativeToScriptingVertexDataType: row 5 is half x 2, and that pair maps back to 5.
    static const ChannelFormatDimension kTable[] = {
        {kChannelFormatFloat, 0},   {kChannelFormatFloat, 1}, {kChannelFormatFloat, 2},
        {kChannelFormatFloat, 3},   {kChannelFormatFloat, 4}, {kChannelFormatFloat16, 2},
        {kChannelFormatFloat16, 4}, {kChannelFormatColor, 4},
    };
    if (type < 0 || type >= (int)(sizeof(kTable) / sizeof(kTable[0])))
    {
        ErrorString("Unknown VertexDataType");
        return ChannelFormatDimension{0, 0};
    }
    return kTable[type];
}

// Colour gives 7 whatever its dimension. A pair without a number, such as half x 3, logs an error
// and gives 0, the same result as float x 0.
int NativeToScriptingVertexDataType(ChannelFormatDimension fd)
{
    switch (fd.format)
    {
    case kChannelFormatColor:
        return 7;
    case kChannelFormatFloat16:
        if (fd.dimension == 2)
            return 5;
        if (fd.dimension == 4)
            return 6;
        break;
    case kChannelFormatFloat:
        if (fd.dimension <= 4)
            return fd.dimension;
        break;
    default:
        break;
    }
    ErrorString("Format does not match a VertexDataType");
    return 0;
}

// Only the slots of valid channels are written, so the others keep the caller's values. Unlike
// UsedStreamCountOf, a layout with no valid channel gives 0.
int NativeToScriptingVertexLayout(const VertexChannelsInfo& channels, ScriptingVertexDataLayout* layouts,
                                  int& streamCount)
{
    streamCount = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& channel = channels.channels[c];
        if (!channel.IsValid())
            continue;
        layouts[channel.stream].types[c] =
            NativeToScriptingVertexDataType(ChannelFormatDimension{channel.format, channel.dimension});
        if (channel.stream + 1 > streamCount)
            streamCount = channel.stream + 1;
    }
    return streamCount;
}
