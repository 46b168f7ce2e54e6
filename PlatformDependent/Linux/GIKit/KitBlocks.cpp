#include "PlatformDependent/Linux/GIKit/KitBlocks.h"

#include <cstring>
#include <memory>

namespace Enlighten
{
const KitSection* KitBlock::FindSection(UInt32 id) const
{
    for (const KitSection& section : sections)
        if (section.id == id)
            return &section;
    return nullptr;
}

namespace
{
bool ReadU32(Geo::IGeoStream& stream, UInt32& value)
{
    return stream.Read(&value, 4, 1) == 1;
}

SInt32 ReadCoreInt(const std::vector<UInt8>& core, size_t index)
{
    SInt32 value = 0;
    const size_t offset = 16 + index * 4;
    if (core.size() >= offset + 4)
        memcpy(&value, core.data() + offset, 4);
    return value;
}

// Header, then sections up to the end of the stream.
bool ReadBlock(Geo::IGeoStream& stream, UInt16 version, UInt32 mask, KitBlock& block)
{
    UInt32 magic = 0;
    UInt16 header[2] = {0, 0};
    if (!ReadU32(stream, magic) || magic != kKitBlockMagic || stream.Read(header, 2, 2) != 2 ||
        header[0] != version)
        return false;
    block.version = header[0];
    block.solverType = header[1];
    bool haveCore = false;
    for (;;)
    {
        UInt32 id = 0, length = 0;
        if (!ReadU32(stream, id) || !ReadU32(stream, length) || length > stream.BytesLeft())
            return false;
        if (id == kKitSectionEnd)
            break;
        if (id == 0)
        {
            if (haveCore || length < 16)
                return false;
            std::vector<UInt8> core(length);
            if (stream.Read(core.data(), 1, length) != length)
                return false;
            memcpy(block.guid.bytes, core.data(), 16);
            block.environmentResolution = ReadCoreInt(core, 0);
            block.outputWidth = ReadCoreInt(core, 1);
            block.outputHeight = ReadCoreInt(core, 2);
            haveCore = true;
        }
        else if ((id & mask) != 0)
        {
            KitSection section;
            section.id = id;
            section.bytes.resize(length);
            if (length > 0 && stream.Read(section.bytes.data(), 1, length) != length)
                return false;
            block.sections.push_back(std::move(section));
        }
        else if (!stream.SetPosition(stream.GetPosition() + length))
            return false;
    }
    return haveCore && stream.IsOk();
}

template <class T> T* ReadKind(Geo::IGeoStream& stream, UInt16 version, UInt32 mask)
{
    std::unique_ptr<T> block(new T());
    if (!ReadBlock(stream, version, mask, *block))
        return nullptr;
    return block.release();
}
} // namespace

RadSystemCore* ReadRadSystemCore(Geo::IGeoStream& stream, UInt32 sections)
{
    return ReadKind<RadSystemCore>(stream, kRadSystemCoreVersion, sections);
}

InputWorkspace* ReadInputWorkspace(Geo::IGeoStream& stream, UInt32 sections)
{
    return ReadKind<InputWorkspace>(stream, kInputWorkspaceVersion, sections);
}

RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream& stream, UInt32 sections)
{
    return ReadKind<RadProbeSetCore>(stream, kRadProbeSetCoreVersion, sections);
}

RadCubeMapCore* ReadRadCubeMapCore(Geo::IGeoStream& stream, UInt32 sections)
{
    return ReadKind<RadCubeMapCore>(stream, kRadCubeMapCoreVersion, sections);
}

TextureAlbedoWorkspaceMaterialData* ReadTextureAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream,
                                                                           UInt32 sections)
{
    return ReadKind<TextureAlbedoWorkspaceMaterialData>(stream, kTextureAlbedoWorkspaceVersion, sections);
}

PrecomputedVisibilityData* ReadPrecomputedVisibilityData(Geo::IGeoStream& stream)
{
    UInt32 length = 0;
    if (!ReadU32(stream, length) || length > stream.BytesLeft())
        return nullptr;
    PrecomputedVisibilityData* visibility = new PrecomputedVisibilityData();
    visibility->length = length;
    visibility->data = Geo::AlignedMalloc(length > 0 ? length : 16, 16);
    if (visibility->data == nullptr)
    {
        delete visibility;
        return nullptr;
    }
    if (length > 0)
        stream.Read(visibility->data, 1, length);
    // The stored bytes are little-endian, as this machine: the kit's conversion changes nothing.
    if (!stream.IsOk())
        DeleteVisibilityData(visibility);
    return visibility;
}

bool GetTextureAlbedoSize(const RadSystemCore* core, int& width, int& height)
{
    if (core == nullptr || core->outputWidth <= 0 || core->outputHeight <= 0 ||
        core->outputWidth > kMaxAlbedoSide || core->outputHeight > kMaxAlbedoSide)
        return false;
    width = core->outputWidth;
    height = core->outputHeight;
    return true;
}

void DeleteVisibilityData(PrecomputedVisibilityData*& data)
{
    if (data != nullptr)
        Geo::AlignedFree(data->data);
    delete data;
    data = nullptr;
}
} // namespace Enlighten

GIBlockWriter::GIBlockWriter(UInt16 version, UInt16 solverType)
    : m_Version(version)
    , m_SolverType(solverType)
    , m_Core(16, 0)
{
}

void GIBlockWriter::SetCore(const Geo::GeoGuid& guid, const std::vector<SInt32>& values)
{
    m_Core.assign(guid.bytes, guid.bytes + 16);
    for (SInt32 value : values)
    {
        const UInt8* bytes = reinterpret_cast<const UInt8*>(&value);
        m_Core.insert(m_Core.end(), bytes, bytes + 4);
    }
}

void GIBlockWriter::AddSection(UInt32 id, const void* bytes, size_t length)
{
    Enlighten::KitSection section;
    section.id = id;
    section.bytes.assign(static_cast<const UInt8*>(bytes), static_cast<const UInt8*>(bytes) + length);
    m_Sections.push_back(std::move(section));
}

namespace
{
void Append(std::vector<UInt8>& out, const void* data, size_t length)
{
    out.insert(out.end(), static_cast<const UInt8*>(data), static_cast<const UInt8*>(data) + length);
}

void AppendSection(std::vector<UInt8>& out, UInt32 id, const std::vector<UInt8>& bytes)
{
    const UInt32 length = (UInt32)bytes.size();
    Append(out, &id, 4);
    Append(out, &length, 4);
    if (!bytes.empty())
        Append(out, bytes.data(), bytes.size());
}
} // namespace

std::vector<UInt8> GIBlockWriter::Finish() const
{
    std::vector<UInt8> out;
    const UInt32 magic = Enlighten::kKitBlockMagic;
    Append(out, &magic, 4);
    Append(out, &m_Version, 2);
    Append(out, &m_SolverType, 2);
    AppendSection(out, 0, m_Core);
    for (const Enlighten::KitSection& section : m_Sections)
        AppendSection(out, section.id, section.bytes);
    AppendSection(out, Enlighten::kKitSectionEnd, std::vector<UInt8>());
    return out;
}

bool GIBlockWriter::Write(Geo::IGeoStream& stream) const
{
    const std::vector<UInt8> bytes = Finish();
    return stream.Write(bytes.data(), 1, bytes.size()) == bytes.size();
}
