// libFuzzer target over the precomputed realtime GI data read from outside files: the first byte
// picks the reader (the five kit block kinds, each with every section loaded, with none and with
// the probe transport alone, an accepted block then held to its own bounds; the visibility data, the normal texture, the chart mask, reads through the kit's file stream); the
// rest is the file. A chart mask that loads then guides a dilation of an image of its own size, as
// the albedo charts use it. With
// ORVEX_GIDATA_FUZZER_SEEDS set to a folder, the initialiser writes the seeds there through the
// engine's own writers and exits.

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GI/GIAlbedoRendering.h"
#include "Runtime/GI/GICache.h"
#include "PlatformDependent/Linux/GIKit/KitBlocks.h"
#include "Runtime/GI/Enlighten/OrvexGeoStream.h"
#include "Runtime/GI/Enlighten/RadiosityNormalTexture.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstring>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
template <class T> void Drop(T* block)
{
    Enlighten::DeleteBlock(block);
}

// An accepted block keeps its promises: every row inside its transport, every source below its
// bound, every texel inside the albedo. A broken one is a finding.
void CheckTransport(const Enlighten::Transport& transport, UInt64 rows, UInt64 bound)
{
    if (transport.GetRowCount() != rows || transport.offsets.front() != 0 ||
        transport.offsets.back() != transport.GetCount() || transport.weights.size() != transport.sources.size())
        abort();
    for (UInt32 row = 0; row < transport.GetRowCount(); ++row)
        for (UInt32 k = transport.RowBegin(row); k < transport.RowEnd(row); ++k)
            if (k >= transport.GetCount() || transport.sources[k] >= bound)
                abort();
}

void Check(const Enlighten::RadSystemCore& core)
{
    if (core.texels.size() != (UInt64)core.outputWidth * (UInt64)core.outputHeight)
        abort();
    CheckTransport(core.texelTransport, core.texels.size(), core.pointCount);
}

void Check(const Enlighten::InputWorkspace& workspace)
{
    if (workspace.HasSection(Enlighten::kInputWorkspaceTransportSection))
    {
        CheckTransport(workspace.pointTransport, workspace.points.size(), workspace.points.size());
        if (workspace.pointSkyVisibility.size() != workspace.points.size())
            abort();
    }
}

void Check(const Enlighten::RadProbeSetCore& core)
{
    if (!core.HasSection(Enlighten::kProbeSetTransportSection))
        return;
    const Enlighten::ProbeTransport& transport = core.probeTransport;
    if (transport.GetRowCount() != core.probes.size() || transport.offsets.back() != transport.GetCount())
        abort();
    for (const Enlighten::ProbeTransportEntry& entry : transport.entries)
        if (entry.system >= core.systems.size())
            abort();
}

void Check(const Enlighten::RadCubeMapCore& core)
{
    if (core.skyVisibility.size() != 6 * (UInt64)core.faceSize * (UInt64)core.faceSize)
        abort();
    if (core.HasSection(Enlighten::kCubeMapTransportSection))
        CheckTransport(core.texelTransport, core.skyVisibility.size(), core.systems.size());
}

void Check(const Enlighten::TextureAlbedoWorkspaceMaterialData& data)
{
    for (const Enlighten::AlbedoInstance& instance : data.instances)
        for (const Enlighten::AlbedoTexel& texel : instance.texels)
            if (texel.x >= data.albedoWidth || texel.y >= data.albedoHeight)
                abort();
}

template <class T> void CheckAndDrop(T* block)
{
    if (block != nullptr)
        Check(*block);
    Drop(block);
}

void ReadKitBlock(UInt8 kind, Geo::IGeoStream& stream, UInt32 mask)
{
    switch (kind)
    {
    case 0:
        CheckAndDrop(Enlighten::ReadRadSystemCore(stream, mask));
        break;
    case 1:
        CheckAndDrop(Enlighten::ReadInputWorkspace(stream, mask));
        break;
    case 2:
        CheckAndDrop(Enlighten::ReadRadProbeSetCore(stream, mask));
        break;
    case 3:
        CheckAndDrop(Enlighten::ReadRadCubeMapCore(stream, mask));
        break;
    default:
        CheckAndDrop(Enlighten::ReadTextureAlbedoWorkspaceMaterialData(stream, mask));
        break;
    }
}

void ReadChartMask(const UInt8* data, size_t size)
{
    Geo::MemoryGeoStream stream(data, size);
    ChartMask* mask = ChartMask::Create(0, 0);
    if (mask->Load(stream) && mask->width >= 2 && mask->height >= 2 && mask->GetTexelCount() <= 4096)
    {
        const size_t texels = (size_t)mask->GetTexelCount();
        std::vector<ColorRGBA32> image(texels), out(texels);
        for (size_t i = 0; i < texels; ++i)
            image[i].a = (UInt8)(i % 3 == 0 ? 255 : 0);
        DilateAndDownsample(image.data(), mask->width, mask->height, 0, 2, out.data(), mask);
    }
    mask->Release();
}

// A file over the fuzzer's bytes, read at absolute positions, for the kit's file stream.
class BytesAccessor : public FileAccessorHandler
{
  public:
    BytesAccessor(const UInt8* data, size_t size)
        : m_Data(data)
        , m_Size(size)
    {
    }
    bool Open(FileEntryData&, FilePermission, FileAutoBehavior) override { return true; }
    bool Read(FileEntryData&, UInt64 position, UInt64 size, void* destination, UInt64* read) override
    {
        *read = position < m_Size ? std::min<UInt64>(size, m_Size - position) : 0;
        if (*read > 0)
            memcpy(destination, m_Data + position, (size_t)*read);
        return true;
    }
    bool Read(FileEntryData&, UInt64, void*, UInt64*) override { return false; }
    bool Write(FileEntryData&, UInt64, UInt64, const void*, UInt64*) override { return false; }
    bool Write(FileEntryData&, UInt64, const void*, UInt64*) override { return false; }
    bool Close(FileEntryData&) override { return true; }
    bool Seek(FileEntryData&, SInt64, FileOrigin) override { return false; }
    UInt64 Size(const FileEntryData&) override { return m_Size; }

  private:
    const UInt8* m_Data;
    size_t m_Size;
};

// The first 64 bytes are operations (position, element size, count); the rest is the file. Every
// read lands in a buffer of exactly the bytes asked for, the normal texture reads the rest.
void ReadThroughFileStream(const UInt8* data, size_t size)
{
    const size_t script = std::min<size_t>(size, 64);
    BytesAccessor accessor(data + script, size - script);
    FileEntryData entry = {};
    entry.accessor = &accessor;
    FileAccessor file;
    file.Open(entry, kReadPermission, kNoAutoBehavior);
    OrvexGeoStream stream(file);
    for (size_t i = 0; i + 4 <= script; i += 4)
    {
        const UInt64 position = (UInt64)data[i] | ((UInt64)data[i + 1] << 8);
        const size_t elementSize = data[i + 2] % 64;
        const size_t count = data[i + 3] * 97u;
        std::vector<UInt8> buffer(elementSize * count);
        stream.SetPosition(position);
        const size_t read = stream.Read(buffer.data(), elementSize, count);
        if (read > count)
            abort();
    }
    stream.SetPosition(0);
    DeleteRadiosityNormalTexture(ReadRadiosityNormalTexture(stream));
    file.Close();
}

void WriteSeeds(const std::string& folder)
{
    // One block of each kind with every section it has, from the kit's writer.
    Geo::GeoGuid guid;
    guid.bytes[0] = 1;
    Enlighten::RadSystemCore system;
    system.guid = guid;
    system.environmentResolution = 8;
    system.SetOutputSize(2, 2);
    system.pointCount = 2;
    system.texelTransport.offsets = {0, 1, 1, 3, 3};
    system.texelTransport.sources = {0, 1, 0};
    system.texelTransport.weights = {0.5f, 0.25f, 0.125f};
    WriteFuzzSeed(folder, "system-core", 0, GIBlockWriter::Encode(system));
    Enlighten::InputWorkspace workspace;
    workspace.guid = guid;
    workspace.points.resize(2);
    workspace.points[1].albedoTexel.x = 1;
    workspace.loadedSections = Enlighten::kInputWorkspaceTransportSection;
    workspace.pointTransport.offsets = {0, 1, 1};
    workspace.pointTransport.sources = {1};
    workspace.pointTransport.weights = {0.5f};
    workspace.pointSkyVisibility = {1.0f, 0.5f};
    WriteFuzzSeed(folder, "input-workspace", 1, GIBlockWriter::Encode(workspace));
    Enlighten::RadProbeSetCore probes;
    probes.guid = guid;
    probes.environmentResolution = 8;
    probes.probes.resize(2);
    probes.loadedSections = Enlighten::kProbeSetSystemsSection | Enlighten::kProbeSetTransportSection;
    probes.systems.resize(1);
    probes.probeTransport.offsets = {0, 1, 2};
    probes.probeTransport.entries.resize(2);
    probes.probeTransport.entries[1].point = 1;
    WriteFuzzSeed(folder, "probe-set", 2, GIBlockWriter::Encode(probes));
    Enlighten::RadCubeMapCore cube;
    cube.guid = guid;
    cube.environmentResolution = 8;
    cube.faceSize = 1;
    cube.skyVisibility.assign(6, 0.5f);
    cube.loadedSections = Enlighten::kCubeMapTransportSection;
    cube.systems.resize(1);
    cube.texelTransport.offsets = {0, 1, 1, 1, 1, 1, 1};
    cube.texelTransport.sources = {0};
    cube.texelTransport.weights = {1.0f};
    WriteFuzzSeed(folder, "cube-map", 3, GIBlockWriter::Encode(cube));
    Enlighten::TextureAlbedoWorkspaceMaterialData albedo;
    albedo.guid = guid;
    albedo.albedoWidth = 3;
    albedo.albedoHeight = 2;
    albedo.loadedSections = Enlighten::kAlbedoInstancesSection;
    albedo.instances.resize(2);
    albedo.instances[0].texels.resize(2);
    albedo.instances[0].texels[1].x = 2;
    albedo.instances[0].texels[1].y = 1;
    WriteFuzzSeed(folder, "albedo", 4, GIBlockWriter::Encode(albedo));
    const std::vector<UInt8> visibility = GIBlockWriter::EncodeVisibilityData({9, 8, 7, 6});
    WriteFuzzSeed(folder, "visibility", 5, visibility);
    const std::vector<UInt8> normals = {1, 0, 0, 0, 1, 0, 0, 0, 128, 128, 255, 255};
    WriteFuzzSeed(folder, "normals", 6, normals);
    ChartMask* mask = ChartMask::Create(3, 2);
    for (int i = 0; i < 6; ++i)
        mask->data[i] = (UInt32)(i / 2);
    Geo::MemoryGeoStream stream;
    if (!mask->Save(stream))
        abort();
    mask->Release();
    WriteFuzzSeed(folder, "chart-mask", 7, stream.GetBytes());
    std::vector<UInt8> script(64, 0);
    const UInt8 reads[] = {0, 0, 4, 1, 250, 15, 4, 1, 0, 16, 1, 40};
    memcpy(script.data(), reads, sizeof(reads));
    script.insert(script.end(), normals.begin(), normals.end());
    WriteFuzzSeed(folder, "file-stream", 8, script);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    MemoryManager::StaticInitialize();
    SetLogEntryHandler(SilenceFuzzLogs);
    WriteFuzzSeedsWhenAsked("ORVEX_GIDATA_FUZZER_SEEDS", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const UInt8 kind = data[0] % 9;
    // The bytes stay in the fuzzer's buffer: a read past them is the sanitizer's to see.
    const UInt8* file = data + 1;
    const size_t length = size - 1;
    if (kind < 5)
    {
        for (UInt32 mask : {0u, 0xFFFFFFFFu, (UInt32)Enlighten::kProbeSetTransportSection})
        {
            Geo::MemoryGeoStream stream(file, length);
            ReadKitBlock(kind, stream, mask);
        }
    }
    else if (kind == 5)
    {
        Geo::MemoryGeoStream stream(file, length);
        Enlighten::PrecomputedVisibilityData* visibility = Enlighten::ReadPrecomputedVisibilityData(stream);
        Enlighten::DeleteVisibilityData(visibility);
    }
    else if (kind == 6)
    {
        Geo::MemoryGeoStream stream(file, length);
        DeleteRadiosityNormalTexture(ReadRadiosityNormalTexture(stream));
    }
    else if (kind == 7)
        ReadChartMask(file, length);
    else
        ReadThroughFileStream(file, length);
    return 0;
}
