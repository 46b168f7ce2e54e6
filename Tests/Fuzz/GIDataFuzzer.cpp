// libFuzzer target over the precomputed realtime GI data read from outside files: the first byte
// picks the reader (the five kit block kinds, each with every section loaded and with none, the
// visibility data, the normal texture, the chart mask, reads through the kit's file stream); the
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

void ReadKitBlock(UInt8 kind, Geo::IGeoStream& stream, UInt32 mask)
{
    switch (kind)
    {
    case 0:
        Drop(Enlighten::ReadRadSystemCore(stream, mask));
        break;
    case 1:
        Drop(Enlighten::ReadInputWorkspace(stream, mask));
        break;
    case 2:
        Drop(Enlighten::ReadRadProbeSetCore(stream, mask));
        break;
    case 3:
        Drop(Enlighten::ReadRadCubeMapCore(stream, mask));
        break;
    default:
        Drop(Enlighten::ReadTextureAlbedoWorkspaceMaterialData(stream, mask));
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
    static const UInt16 kVersions[5] = {Enlighten::kRadSystemCoreVersion, Enlighten::kInputWorkspaceVersion,
                                        Enlighten::kRadProbeSetCoreVersion, Enlighten::kRadCubeMapCoreVersion,
                                        Enlighten::kTextureAlbedoWorkspaceVersion};
    static const char* const kNames[5] = {"system-core", "input-workspace", "probe-set", "cube-map",
                                          "albedo"};
    for (int kind = 0; kind < 5; ++kind)
    {
        GIBlockWriter writer(kVersions[kind], 1);
        Geo::GeoGuid guid;
        guid.bytes[0] = (UInt8)(kind + 1);
        writer.SetCore(guid, {8, 4, 2});
        const UInt8 section[6] = {1, 2, 3, 4, 5, 6};
        writer.AddSection(1, section, sizeof(section));
        writer.AddSection(4, section, 3);
        WriteFuzzSeed(folder, kNames[kind], (UInt8)kind, writer.Finish());
    }
    const std::vector<UInt8> visibility = {4, 0, 0, 0, 9, 8, 7, 6};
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
    if (const char* folder = getenv("ORVEX_GIDATA_FUZZER_SEEDS"))
    {
        WriteSeeds(folder);
        exit(0);
    }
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
        for (UInt32 mask : {0u, 0xFFFFFFFFu})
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
