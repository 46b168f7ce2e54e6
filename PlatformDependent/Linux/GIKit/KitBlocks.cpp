/*
 * Reads and writes the kit's binary blocks: a magic, version and solver type, then sections of id,
 * length and bytes up to an end marker. The public readers go through ReadKind and ReadBlock,
 * which load each wanted section into memory and hand it to the ParseCore or ParseSection overload
 * of the block's type. Counts are checked against the bytes left before anything is allocated, and
 * a bad block gives null. GIBlockWriter's Encode overloads write the same layouts field by field,
 * so a change to a parser needs the matching change there.
 */
#include "PlatformDependent/Linux/GIKit/KitBlocks.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace Enlighten
{
// Finds only sections kept as raw bytes; those parsed into typed fields are not in this list. The
// pointer lasts until the list changes.
const KitSection* KitBlock::FindSection(UInt32 id) const
{
    for (const KitSection& section : sections)
        if (section.id == id)
            return &section;
    return nullptr;
}

// Resets the core to a blank one: albedo takes the output's size, and old texels and transport are
// dropped. The transport keeps one offset more than it has rows, all 0, so every row is empty: 4 x
// 2 gives 8 texels and 9 offsets. A width or height of 0 or less leaves no texels and a single
// offset.
void RadSystemCore::SetOutputSize(SInt32 width, SInt32 height)
{
    outputWidth = albedoWidth = width;
    outputHeight = albedoHeight = height;
    const size_t count = width > 0 && height > 0 ? (size_t)width * (size_t)height : 0;
    texels.assign(count, RadTexel());
    texelTransport = Transport();
    texelTransport.offsets.assign(count + 1, 0);
}

namespace
{
// Bounded little-endian reads over one section's bytes; the first failure sticks.
class KitBlocksCursor
{
  public:
    // Borrows the bytes: the vector must outlive the cursor and keep its storage while the cursor
    // is read.
    KitBlocksCursor(const std::vector<UInt8>& bytes)
        : m_Data(bytes.data())
        , m_Size(bytes.size())
    {
    }

    // Reports 0 after a failure, so later size checks see nothing left.
    UInt64 Left() const { return m_Ok ? (UInt64)(m_Size - m_Position) : 0; }
    bool AtEnd() const { return m_Ok && m_Position == m_Size; }
    // Whether count elements of elementSize bytes can still follow, without overflow.
    bool Fits(UInt64 count, UInt64 elementSize) const { return m_Ok && count <= Left() / elementSize; }

    bool Bytes(void* out, UInt64 length)
    {
        // A read that does not fit copies nothing and leaves the position where it was; the values
        // read so far stay in the output.
        if (!m_Ok || length > Left())
            return m_Ok = false;
        if (length > 0)
            memcpy(out, m_Data + m_Position, (size_t)length);
        m_Position += (size_t)length;
        return true;
    }
    bool U32(UInt32& value) { return Bytes(&value, 4); }
    bool I32(SInt32& value) { return Bytes(&value, 4); }
    bool F32(float& value) { return Bytes(&value, 4); }
    bool U16(UInt16& value) { return Bytes(&value, 2); }
    bool Guid(Geo::GeoGuid& guid) { return Bytes(guid.bytes, 16); }
    bool Vec3(KitVec3& v) { return F32(v.x) && F32(v.y) && F32(v.z); }
    bool Texel(AlbedoTexel& texel) { return U16(texel.x) && U16(texel.y); }
    // A width, height or resolution: 0..kMaxKitSize.
    bool Size(SInt32& value) { return I32(value) && value >= 0 && value <= kMaxKitSize; }

  private:
    const UInt8* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
    bool m_Ok = true;
};

// rows, count and the offsets; the entries of entrySize bytes must fit in what is left.
bool ReadTransportOffsets(KitBlocksCursor& in, UInt64 rows, UInt64 entrySize, std::vector<UInt32>& offsets)
{
    UInt32 storedRows = 0, count = 0;
    // The stored row count must equal what the core implies. Rows + 1 offsets are checked for
    // first, so the subtraction in the next test cannot wrap.
    if (!in.U32(storedRows) || !in.U32(count) || storedRows != rows || !in.Fits(rows + 1, 4))
        return false;
    if (!in.Fits(count, entrySize) || (UInt64)count * entrySize > in.Left() - (rows + 1) * 4)
        return false;
    // Row r owns the entries from offsets[r] up to offsets[r + 1]. Offsets 0, 3, 5 describe two
    // rows of three and two entries, with a count of 5.
    offsets.resize((size_t)rows + 1);
    UInt32 previous = 0;
    for (size_t i = 0; i <= rows; ++i)
    {
        // Starting at 0 and never falling, and ending exactly at count below, the offsets keep
        // each row's range inside the entry arrays.
        if (!in.U32(offsets[i]) || offsets[i] < previous || (i == 0 && offsets[i] != 0))
            return false;
        previous = offsets[i];
    }
    return previous == count;
}

// An entry is a 4-byte source and a 4-byte weight, stored interleaved but split into two arrays
// here. A source at or past sourceBound fails the block, so solvers may index by it without
// another check against that bound.
bool ReadTransport(KitBlocksCursor& in, UInt64 rows, UInt64 sourceBound, Transport& transport)
{
    if (!ReadTransportOffsets(in, rows, 8, transport.offsets))
        return false;
    const size_t count = transport.offsets.back();
    transport.sources.resize(count);
    transport.weights.resize(count);
    for (size_t i = 0; i < count; ++i)
        if (!in.U32(transport.sources[i]) || transport.sources[i] >= sourceBound || !in.F32(transport.weights[i]))
            return false;
    return true;
}

// Like ReadTransport, but an entry takes 24 bytes: a system index, a point index and the weights.
// The system index is checked against the list of systems read earlier.
bool ReadProbeTransport(KitBlocksCursor& in, UInt64 rows, UInt64 systemBound, ProbeTransport& transport)
{
    if (!ReadTransportOffsets(in, rows, 24, transport.offsets))
        return false;
    transport.entries.resize(transport.offsets.back());
    for (ProbeTransportEntry& entry : transport.entries)
    {
        if (!in.U32(entry.system) || entry.system >= systemBound || !in.U32(entry.point))
            return false;
        for (float& weight : entry.weights)
            if (!in.F32(weight))
                return false;
    }
    return true;
}

// A count followed by that many 16-byte GUIDs. A count of 0 gives an empty list and succeeds.
bool ReadGuids(KitBlocksCursor& in, std::vector<Geo::GeoGuid>& guids)
{
    UInt32 count = 0;
    if (!in.U32(count) || !in.Fits(count, 16))
        return false;
    guids.resize(count);
    for (Geo::GeoGuid& guid : guids)
        if (!in.Guid(guid))
            return false;
    return true;
}

bool ReadFloats(KitBlocksCursor& in, UInt64 count, std::vector<float>& values)
{
    if (!in.Fits(count, 4))
        return false;
    values.resize((size_t)count);
    // The values are copied in one go; an empty list skips the copy.
    return count == 0 || in.Bytes(values.data(), count * 4);
}

// Each kind: its core after the GUID, and its own sections (known false for ids it does not define).
bool ParseCore(KitBlocksCursor& in, RadSystemCore& core)
{
    if (!in.Size(core.environmentResolution) || !in.U32(core.pointCount) || !in.Size(core.outputWidth) ||
        !in.Size(core.outputHeight) || !in.Size(core.albedoWidth) || !in.Size(core.albedoHeight))
        return false;
    // Widened before multiplying, so the product of two 32-bit sizes cannot overflow.
    const UInt64 texels = (UInt64)core.outputWidth * (UInt64)core.outputHeight;
    // A texel is seven floats, 28 bytes: position, normal and sky visibility. Checking here keeps
    // a false size from causing a huge resize.
    if (!in.Fits(texels, 28))
        return false;
    core.texels.resize((size_t)texels);
    for (RadTexel& texel : core.texels)
        if (!in.Vec3(texel.position) || !in.Vec3(texel.normal) || !in.F32(texel.skyVisibility))
            return false;
    // One row per output texel; the sources are indices below pointCount.
    return ReadTransport(in, texels, core.pointCount, core.texelTransport);
}

// This kind has no typed sections, so each one the caller's mask selects is kept as raw bytes.
bool ParseSection(UInt32, KitBlocksCursor&, RadSystemCore&, bool& known)
{
    known = false;
    return true;
}

bool ParseCore(KitBlocksCursor& in, InputWorkspace& workspace)
{
    UInt32 count = 0;
    // A point is six floats and two 16-bit texel coordinates, 28 bytes.
    if (!in.U32(count) || !in.Fits(count, 28))
        return false;
    workspace.points.resize(count);
    for (InputPoint& point : workspace.points)
        if (!in.Vec3(point.position) || !in.Vec3(point.normal) || !in.Texel(point.albedoTexel))
            return false;
    return true;
}

bool ParseSection(UInt32 id, KitBlocksCursor& in, InputWorkspace& workspace, bool& known)
{
    known = id == kInputWorkspaceTransportSection;
    if (!known)
        return true;
    // Points gather from points, so the rows and the source bound are the same number. It comes
    // from the core, which must be parsed already; ReadBlock makes sure of that by requiring
    // section 0 first.
    const UInt64 n = workspace.points.size();
    return ReadTransport(in, n, n, workspace.pointTransport) && ReadFloats(in, n, workspace.pointSkyVisibility);
}

bool ParseCore(KitBlocksCursor& in, RadProbeSetCore& core)
{
    UInt32 count = 0;
    // A probe is three position floats and a sky visibility, 16 bytes.
    if (!in.Size(core.environmentResolution) || !in.U32(count) || !in.Fits(count, 16))
        return false;
    core.probes.resize(count);
    for (ProbePoint& probe : core.probes)
        if (!in.Vec3(probe.position) || !in.F32(probe.skyVisibility))
            return false;
    return true;
}

bool ParseSection(UInt32 id, KitBlocksCursor& in, RadProbeSetCore& core, bool& known)
{
    known = id == kProbeSetSystemsSection || id == kProbeSetTransportSection;
    if (id == kProbeSetSystemsSection)
        return ReadGuids(in, core.systems);
    // Rows are the core's probes and system indices are bounded by the list loaded just before.
    // With that list empty, a transport holding any entry is refused.
    if (id == kProbeSetTransportSection)
        return ReadProbeTransport(in, core.probes.size(), core.systems.size(), core.probeTransport);
    return true;
}

bool ParseCore(KitBlocksCursor& in, RadCubeMapCore& core)
{
    if (!in.Size(core.environmentResolution) || !in.Size(core.faceSize))
        return false;
    // No count is stored: six square faces give it. A face size of 16 means 6 * 256 = 1536 floats.
    return ReadFloats(in, 6 * (UInt64)core.faceSize * (UInt64)core.faceSize, core.skyVisibility);
}

bool ParseSection(UInt32 id, KitBlocksCursor& in, RadCubeMapCore& core, bool& known)
{
    known = id == kCubeMapTransportSection;
    if (!known)
        return true;
    // The section carries its own list of systems ahead of the transport, because the sources are
    // indices into it. There is one row per face texel, counted by the core's sky visibility.
    return ReadGuids(in, core.systems) &&
           ReadTransport(in, core.skyVisibility.size(), core.systems.size(), core.texelTransport);
}

bool ParseCore(KitBlocksCursor& in, TextureAlbedoWorkspaceMaterialData& data)
{
    return in.Size(data.albedoWidth) && in.Size(data.albedoHeight);
}

bool ParseSection(UInt32 id, KitBlocksCursor& in, TextureAlbedoWorkspaceMaterialData& data, bool& known)
{
    known = id == kAlbedoInstancesSection;
    if (!known)
        return true;
    UInt32 count = 0;
    // An instance takes at least its GUID and its texel count.
    if (!in.U32(count) || !in.Fits(count, 20))
        return false;
    data.instances.resize(count);
    for (AlbedoInstance& instance : data.instances)
    {
        UInt32 texels = 0;
        if (!in.Guid(instance.guid) || !in.U32(texels) || !in.Fits(texels, 4))
            return false;
        // Each instance's texel count is checked against the bytes left at this point, after the
        // GUID and count were taken.
        instance.texels.resize(texels);
        // Texels must lie inside the albedo size from the core; a single one outside rejects the
        // block.
        for (AlbedoTexel& texel : instance.texels)
            if (!in.Texel(texel) || texel.x >= data.albedoWidth || texel.y >= data.albedoHeight)
                return false;
    }
    return true;
}

bool ReadU32(Geo::IGeoStream& stream, UInt32& value)
{
    return stream.Read(&value, 4, 1) == 1;
}

// The length must already be bounded by the stream's remaining bytes, as ReadBlock does, since the
// buffer is sized before reading.
bool ReadSectionBytes(Geo::IGeoStream& stream, UInt32 length, std::vector<UInt8>& bytes)
{
    bytes.resize(length);
    return length == 0 || stream.Read(bytes.data(), 1, length) == length;
}

// Header, then sections up to the end marker.
template <class T> bool ReadBlock(Geo::IGeoStream& stream, UInt16 version, UInt32 mask, T& block)
{
    UInt32 magic = 0;
    UInt16 header[2] = {0, 0};
    // The version has to match exactly; older and newer blocks are both refused.
    if (!ReadU32(stream, magic) || magic != kKitBlockMagic || stream.Read(header, 2, 2) != 2 ||
        header[0] != version)
        return false;
    block.version = header[0];
    block.solverType = header[1];
    bool haveCore = false;
    UInt32 previousId = 0;
    for (;;)
    {
        UInt32 id = 0, length = 0;
        // Also applied to the end marker, whose length is read before its id is looked at.
        if (!ReadU32(stream, id) || !ReadU32(stream, length) || length > stream.BytesLeft())
            return false;
        if (id == kKitSectionEnd)
            break;
        // The core must come first and ids must then rise strictly: 0, 1, 2 passes, while 0, 2, 1
        // and the repeated 0, 1, 1 fail. Parsers may thus rely on the core and on lower sections
        // that were loaded.
        if (haveCore ? id <= previousId : id != 0)
            return false;
        previousId = id;
        // The core is read whatever the mask says; other sections only when they share a bit with
        // it.
        if (id == 0 || (id & mask) != 0)
        {
            std::vector<UInt8> bytes;
            if (!ReadSectionBytes(stream, length, bytes))
                return false;
            KitBlocksCursor in(bytes);
            // Stays true for the core, which sends it through the full-length check below like a
            // typed section.
            bool known = true;
            if (id == 0)
            {
                if (!in.Guid(block.guid) || !ParseCore(in, block))
                    return false;
                haveCore = true;
            }
            else if (!ParseSection(id, in, block, known))
                return false;
            if (!known)
            {
                KitSection section;
                section.id = id;
                // The cursor points into these bytes and is not used again once they are moved.
                section.bytes = std::move(bytes);
                block.sections.push_back(std::move(section));
            }
            else
            {
                // A parser must use up its section exactly; bytes left over reject the block.
                if (!in.AtEnd())
                    return false;
                // Records only typed sections, as the core's id adds no bit and raw ones go to the
                // list above. The Encode overloads ask HasSection before writing a typed section
                // back.
                block.loadedSections |= id;
            }
        }
        else if (!stream.SetPosition(stream.GetPosition() + length))
            return false;
    }
    // An end marker before any core is a failure, even though the loop ended normally.
    return haveCore && stream.IsOk();
}

template <class T> T* ReadKind(Geo::IGeoStream& stream, UInt16 version, UInt32 mask)
{
    // Holds the block while it is filled, so a failure part way frees it. On success the caller
    // takes ownership.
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
    // The transport names systems by index: it is checked against, and useless without, their list.
    if ((sections & kProbeSetTransportSection) != 0)
        sections |= kProbeSetSystemsSection;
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

// Visibility data has no block header or sections, just a 32-bit length and that many bytes. The
// result is owned by the caller and released with DeleteVisibilityData, since its buffer came from
// AlignedMalloc.
PrecomputedVisibilityData* ReadPrecomputedVisibilityData(Geo::IGeoStream& stream)
{
    UInt32 length = 0;
    if (!ReadU32(stream, length) || length > stream.BytesLeft())
        return nullptr;
    PrecomputedVisibilityData* visibility = new PrecomputedVisibilityData();
    visibility->length = length;
    // An empty block still gets 16 bytes, so data is non-null in every result that is returned.
    visibility->data = Geo::AlignedMalloc(length > 0 ? length : 16, 16);
    if (visibility->data == nullptr)
    {
        delete visibility;
        return nullptr;
    }
    if (length > 0)
        stream.Read(visibility->data, 1, length);
    // DeleteVisibilityData takes the pointer by reference and sets it to null, so the return below
    // yields null after a failed read.
    if (!stream.IsOk() || !SwapVisibilityDataBytes(visibility))
        DeleteVisibilityData(visibility);
    return visibility;
}

bool SwapVisibilityDataBytes(PrecomputedVisibilityData* data)
{
    // Each entry is one byte, so either byte order holds the same bytes.
    return data != nullptr;
}

// The outputs are written only on success; a null core, an empty side or one above kMaxAlbedoSide
// leaves them as they were.
bool GetTextureAlbedoSize(const RadSystemCore* core, int& width, int& height)
{
    if (core == nullptr || core->albedoWidth <= 0 || core->albedoHeight <= 0 ||
        core->albedoWidth > kMaxAlbedoSide || core->albedoHeight > kMaxAlbedoSide)
        return false;
    width = core->albedoWidth;
    height = core->albedoHeight;
    return true;
}

// A null workspace counts as having no points.
int GetNumberOfPointsInInputWorkspace(const InputWorkspace* workspace)
{
    return workspace != nullptr ? (int)workspace->points.size() : 0;
}

int GetInputWorkspaceListLength(const RadProbeSetCore* core)
{
    return core != nullptr ? (int)core->systems.size() : 0;
}

int GetInputWorkspaceListLength(const RadCubeMapCore* core)
{
    return core != nullptr ? (int)core->systems.size() : 0;
}

size_t CalcMaterialGuidsLookupWorkspaceSize(const TextureAlbedoWorkspaceMaterialData* data)
{
    // One (GUID, instance index) pair per instance, sorted by GUID for the lookup; never empty.
    const size_t instances = data != nullptr ? data->instances.size() : 0;
    // Each pair takes 24 bytes, the entry size UpdateMaterialInAlbedoTextures lays over the
    // buffer: 3 instances need 72 bytes, and none or null data still gives 24.
    return std::max<size_t>(instances, 1) * (sizeof(Geo::GeoGuid) + 8);
}

// Frees the buffer before the struct that points to it, then clears the caller's pointer, so a
// second call does nothing.
void DeleteVisibilityData(PrecomputedVisibilityData*& data)
{
    if (data != nullptr)
        Geo::AlignedFree(data->data);
    delete data;
    data = nullptr;
}
} // namespace Enlighten

// The core starts as 16 zero bytes, the invalid GUID, so Finish has a core section to write even
// if none was set.
GIBlockWriter::GIBlockWriter(UInt16 version, UInt16 solverType)
    : m_Version(version)
    , m_SolverType(solverType)
    , m_Core(16, 0)
{
}

// Replaces the core set before. The values follow the GUID as four bytes each in the machine's own
// order.
void GIBlockWriter::SetCore(const Geo::GeoGuid& guid, const std::vector<SInt32>& values)
{
    m_Core.assign(guid.bytes, guid.bytes + 16);
    for (SInt32 value : values)
    {
        const UInt8* bytes = reinterpret_cast<const UInt8*>(&value);
        m_Core.insert(m_Core.end(), bytes, bytes + 4);
    }
}

void GIBlockWriter::SetCoreBytes(const Geo::GeoGuid& guid, const std::vector<UInt8>& bytes)
{
    m_Core.assign(guid.bytes, guid.bytes + 16);
    m_Core.insert(m_Core.end(), bytes.begin(), bytes.end());
}

// Sections are written in the order they are added and are not sorted here. ReadBlock wants rising
// ids, so callers must add them that way; id 0 is taken by the core.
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

// Writes the id, the length and the bytes; an empty section is just the 8-byte head, which is also
// how the end marker looks.
void AppendSection(std::vector<UInt8>& out, UInt32 id, const std::vector<UInt8>& bytes)
{
    const UInt32 length = (UInt32)bytes.size();
    Append(out, &id, 4);
    Append(out, &length, 4);
    if (!bytes.empty())
        Append(out, bytes.data(), bytes.size());
}

// Little-endian appends for the typed encoders.
struct KitBlocksOut
{
    std::vector<UInt8> bytes;

    void U32(UInt32 value) { Append(bytes, &value, 4); }
    void I32(SInt32 value) { Append(bytes, &value, 4); }
    void F32(float value) { Append(bytes, &value, 4); }
    void U16(UInt16 value) { Append(bytes, &value, 2); }
    void Guid(const Geo::GeoGuid& guid) { Append(bytes, guid.bytes, 16); }
    void Vec3(const Enlighten::KitVec3& v)
    {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    void Texel(const Enlighten::AlbedoTexel& texel)
    {
        U16(texel.x);
        U16(texel.y);
    }
    void Guids(const std::vector<Geo::GeoGuid>& guids)
    {
        U32((UInt32)guids.size());
        for (const Geo::GeoGuid& guid : guids)
            Guid(guid);
    }
    // Written as held, so that fixtures can store bad transports too; no offsets mean one row-less 0.
    void Offsets(const std::vector<UInt32>& offsets, size_t count)
    {
        // Rows are one fewer than the offsets: 0, 3, 5 is written as 2 rows, the entry count, then
        // the three offsets.
        U32(offsets.empty() ? 0 : (UInt32)offsets.size() - 1);
        U32((UInt32)count);
        if (offsets.empty())
            U32(0);
        for (UInt32 offset : offsets)
            U32(offset);
    }
    void Transport(const Enlighten::Transport& transport)
    {
        // The number of sources sets the entry count; a missing weight is written as 0 and surplus
        // weights are left out.
        Offsets(transport.offsets, transport.sources.size());
        for (size_t i = 0; i < transport.sources.size(); ++i)
        {
            U32(transport.sources[i]);
            F32(i < transport.weights.size() ? transport.weights[i] : 0.0f);
        }
    }
};

typedef std::vector<std::pair<UInt32, std::vector<UInt8>>> KitBlocksSectionList;

// Joins the typed sections with the raw ones the block kept from reading, so sections this code
// does not interpret survive a read and write.
std::vector<UInt8> EncodeKitBlock(const Enlighten::KitBlock& block, UInt16 version, const KitBlocksOut& core,
                                  KitBlocksSectionList sections)
{
    GIBlockWriter writer(version, block.solverType);
    writer.SetCoreBytes(block.guid, core.bytes);
    for (const Enlighten::KitSection& raw : block.sections)
        sections.push_back(std::make_pair(raw.id, raw.bytes));
    // Raw ids may fall between typed ones, and ReadBlock refuses ids out of order. Being stable,
    // the sort leaves a typed section ahead of a raw one with the same id.
    std::stable_sort(sections.begin(), sections.end(),
                     [](const KitBlocksSectionList::value_type& a, const KitBlocksSectionList::value_type& b) {
                         return a.first < b.first;
                     });
    for (const KitBlocksSectionList::value_type& section : sections)
        writer.AddSection(section.first, section.second.data(), section.second.size());
    return writer.Finish();
}
} // namespace

std::vector<UInt8> GIBlockWriter::Encode(const Enlighten::RadSystemCore& block)
{
    KitBlocksOut core;
    core.I32(block.environmentResolution);
    core.U32(block.pointCount);
    core.I32(block.outputWidth);
    core.I32(block.outputHeight);
    core.I32(block.albedoWidth);
    core.I32(block.albedoHeight);
    // The texel count is not stored: the reader derives it from outputWidth * outputHeight, so the
    // list must have that many entries to be read back.
    for (const Enlighten::RadTexel& texel : block.texels)
    {
        core.Vec3(texel.position);
        core.Vec3(texel.normal);
        core.F32(texel.skyVisibility);
    }
    core.Transport(block.texelTransport);
    return EncodeKitBlock(block, Enlighten::kRadSystemCoreVersion, core, {});
}

std::vector<UInt8> GIBlockWriter::Encode(const Enlighten::InputWorkspace& block)
{
    KitBlocksOut core;
    core.U32((UInt32)block.points.size());
    for (const Enlighten::InputPoint& point : block.points)
    {
        core.Vec3(point.position);
        core.Vec3(point.normal);
        core.Texel(point.albedoTexel);
    }
    KitBlocksSectionList sections;
    // A section that was not loaded is left out, so the result differs from one that is present
    // but empty.
    if (block.HasSection(Enlighten::kInputWorkspaceTransportSection))
    {
        KitBlocksOut transport;
        transport.Transport(block.pointTransport);
        // Follows the transport without a count; the reader takes one value per point.
        for (float s : block.pointSkyVisibility)
            transport.F32(s);
        sections.push_back(std::make_pair((UInt32)Enlighten::kInputWorkspaceTransportSection, transport.bytes));
    }
    return EncodeKitBlock(block, Enlighten::kInputWorkspaceVersion, core, sections);
}

std::vector<UInt8> GIBlockWriter::Encode(const Enlighten::RadProbeSetCore& block)
{
    KitBlocksOut core;
    core.I32(block.environmentResolution);
    core.U32((UInt32)block.probes.size());
    for (const Enlighten::ProbePoint& probe : block.probes)
    {
        core.Vec3(probe.position);
        core.F32(probe.skyVisibility);
    }
    KitBlocksSectionList sections;
    // The systems and the transport are separate sections here, so either can be written alone.
    // Reading the transport back needs the systems too, as its entries index them.
    if (block.HasSection(Enlighten::kProbeSetSystemsSection))
    {
        KitBlocksOut systems;
        systems.Guids(block.systems);
        sections.push_back(std::make_pair((UInt32)Enlighten::kProbeSetSystemsSection, systems.bytes));
    }
    if (block.HasSection(Enlighten::kProbeSetTransportSection))
    {
        KitBlocksOut transport;
        transport.Offsets(block.probeTransport.offsets, block.probeTransport.entries.size());
        for (const Enlighten::ProbeTransportEntry& entry : block.probeTransport.entries)
        {
            transport.U32(entry.system);
            transport.U32(entry.point);
            for (float weight : entry.weights)
                transport.F32(weight);
        }
        sections.push_back(std::make_pair((UInt32)Enlighten::kProbeSetTransportSection, transport.bytes));
    }
    return EncodeKitBlock(block, Enlighten::kRadProbeSetCoreVersion, core, sections);
}

std::vector<UInt8> GIBlockWriter::Encode(const Enlighten::RadCubeMapCore& block)
{
    KitBlocksOut core;
    core.I32(block.environmentResolution);
    core.I32(block.faceSize);
    // Written without a count; the reader expects six times faceSize squared.
    for (float s : block.skyVisibility)
        core.F32(s);
    KitBlocksSectionList sections;
    if (block.HasSection(Enlighten::kCubeMapTransportSection))
    {
        KitBlocksOut transport;
        // The systems share the transport's section and must precede it, because the reader bounds
        // the sources by their number.
        transport.Guids(block.systems);
        transport.Transport(block.texelTransport);
        sections.push_back(std::make_pair((UInt32)Enlighten::kCubeMapTransportSection, transport.bytes));
    }
    return EncodeKitBlock(block, Enlighten::kRadCubeMapCoreVersion, core, sections);
}

std::vector<UInt8> GIBlockWriter::Encode(const Enlighten::TextureAlbedoWorkspaceMaterialData& block)
{
    KitBlocksOut core;
    core.I32(block.albedoWidth);
    core.I32(block.albedoHeight);
    KitBlocksSectionList sections;
    if (block.HasSection(Enlighten::kAlbedoInstancesSection))
    {
        KitBlocksOut instances;
        instances.U32((UInt32)block.instances.size());
        for (const Enlighten::AlbedoInstance& instance : block.instances)
        {
            // GUID, texel count, then the texels: an instance with two texels takes 16 + 4 + 8 =
            // 28 bytes.
            instances.Guid(instance.guid);
            instances.U32((UInt32)instance.texels.size());
            for (const Enlighten::AlbedoTexel& texel : instance.texels)
                instances.Texel(texel);
        }
        sections.push_back(std::make_pair((UInt32)Enlighten::kAlbedoInstancesSection, instances.bytes));
    }
    return EncodeKitBlock(block, Enlighten::kTextureAlbedoWorkspaceVersion, core, sections);
}

// Builds the bytes ReadPrecomputedVisibilityData takes, without using a writer's header or core.
std::vector<UInt8> GIBlockWriter::EncodeVisibilityData(const std::vector<UInt8>& visibility)
{
    std::vector<UInt8> out;
    const UInt32 length = (UInt32)visibility.size();
    Append(out, &length, 4);
    if (!visibility.empty())
        Append(out, visibility.data(), visibility.size());
    return out;
}

// Assembles the whole block in memory and leaves the writer unchanged, so it can be called again
// after adding more. With no core values and no sections the result is 40 bytes: 8 of header, 8 +
// 16 for the core and 8 for the end marker.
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
    // An item size of 1 makes the stream's return value a byte count, so a partial write shows up
    // as false.
    return stream.Write(bytes.data(), 1, bytes.size()) == bytes.size();
}
