// The cache of generated outputs of procedural materials that cache (behaviours 4 and 5): one
// folder of the download cache per material, named by its hash, one file per output, named by its
// package UID and listed in the folder's info file. A file: the 12-byte output record (its pointer
// field meaningless on disk, written as zeros), the data size n as an int32, then n bytes of every
// level. Files are outside input: one is used only when every field fits the texture and the
// material, and is otherwise deleted and generated again.

#include "PlatformDependent/Linux/SubstanceKit/SubstanceKit.h"
#include "Runtime/File/File.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ProceduralMaterial/ProceduralMaterial.h"
#include "Runtime/Graphics/ProceduralMaterial/ProceduralTexture.h"
#include "Runtime/Graphics/ProceduralMaterial/SubstanceSystem.h"
#include "Runtime/Misc/CachingManager.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sys/stat.h>

namespace
{
const int kRecordBytes = 12;
const int kHeaderBytes = 16;

bool IsCachingBehavior(int behavior)
{
    return behavior == kProceduralCacheInputs || behavior == kProceduralDoNothingAndCache;
}

struct CacheFile
{
    explicit CacheFile(const std::string& path, const char* mode)
        : file(std::fopen(path.c_str(), mode))
    {
    }
    ~CacheFile()
    {
        if (file != nullptr)
            std::fclose(file);
    }
    CacheFile(const CacheFile&) = delete;
    CacheFile& operator=(const CacheFile&) = delete;
    long Length()
    {
        struct stat status;
        return fstat(fileno(file), &status) == 0 ? (long)status.st_size : -1;
    }
    FILE* file;
};

int32_t ReadInt32(const uint8_t* bytes)
{
    return (int32_t)((uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 | (uint32_t)bytes[3] << 24);
}

// The data size of a record for the texture: every level in the texture's device format.
size_t ExpectedDataSize(const SubstanceTexture_& record, const ProceduralTexture& texture)
{
    const int mipmaps =
        record.mipmapCount != 0 ? record.mipmapCount : CalculateMipMapCount3D(record.level0Width, record.level0Height, 1);
    return CalculateMipMapOffset(record.level0Width, record.level0Height, texture.GetTextureFormat(), mipmaps);
}

std::string CachePath(const std::string& folder, const ProceduralTexture& texture)
{
    return folder + "/" + ProceduralMaterial::GetCacheFilename(texture);
}

void RemoveName(std::vector<std::string>& names, const std::string& name)
{
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
}

// Reads the file of texture; with checkOnly only whether it is complete. A read record lands in
// results with a buffer of its own (kMemSubstance).
bool ReadCachedTexture(const ProceduralMaterial& material, std::map<ProceduralTexture*, SubstanceTexture_>* results,
                       const std::string& folder, ProceduralTexture& texture, bool checkOnly)
{
    CacheFile in(CachePath(folder, texture), "rb");
    if (in.file == nullptr)
        return false;
    const long length = in.Length();
    uint8_t header[kHeaderBytes];
    if (length < kHeaderBytes || std::fread(header, 1, kHeaderBytes, in.file) != (size_t)kHeaderBytes)
        return false;
    const int32_t size = ReadInt32(header + kRecordBytes);
    if (size < 0 || length != (long)size + kHeaderBytes)
        return false;
    if (checkOnly)
        return true;
    SubstanceTexture_ record = {};
    record.level0Width = (unsigned short)(header[4] | header[5] << 8);
    record.level0Height = (unsigned short)(header[6] | header[7] << 8);
    record.pixelFormat = header[8];
    record.channelsOrder = header[9];
    record.mipmapCount = header[10];
    // The stored size must be the material's output size and n what it takes in the texture's format.
    const int maxLog2 = kSubstanceMaxSizeLog2;
    if (material.GetWidth() < 0 || material.GetWidth() > maxLog2 || material.GetHeight() < 0 ||
        material.GetHeight() > maxLog2 || record.level0Width != (1 << material.GetWidth()) ||
        record.level0Height != (1 << material.GetHeight()) || (size_t)size != ExpectedDataSize(record, texture))
        return false;
    record.buffer = SubstanceSystem::OnMalloc((size_t)size, 16);
    if (record.buffer == nullptr)
        return false;
    if (std::fread(record.buffer, 1, (size_t)size, in.file) != (size_t)size)
    {
        SubstanceSystem::OnFree(record.buffer);
        return false;
    }
    SubstanceTexture_& slot = (*results)[&texture];
    if (slot.buffer != nullptr)
        SubstanceSystem::OnFree(slot.buffer);
    slot = record;
    return true;
}

bool WriteCachedTexture(const std::string& folder, ProceduralTexture& texture, const SubstanceTexture_& record)
{
    const std::string path = CachePath(folder, texture);
    const int state = texture.GetUploadState();
    if (IsFileCreated(path) && (state == ProceduralTexture::kUploadBaked || state == ProceduralTexture::kUploadGenerated))
        return true;
    if (record.buffer == nullptr)
        return false;
    const size_t size = ExpectedDataSize(record, texture);
    Cache* cache = GetCachingManager().GetCurrentCache();
    if (cache == nullptr || size > (size_t)INT32_MAX || !cache->FreeSpace((UInt64)size + kHeaderBytes))
        return false;
    CacheFile out(path, "wb");
    if (out.file == nullptr)
        return false;
    const uint8_t header[kHeaderBytes] = {0,
                                          0,
                                          0,
                                          0,
                                          (uint8_t)record.level0Width,
                                          (uint8_t)(record.level0Width >> 8),
                                          (uint8_t)record.level0Height,
                                          (uint8_t)(record.level0Height >> 8),
                                          record.pixelFormat,
                                          record.channelsOrder,
                                          record.mipmapCount,
                                          0,
                                          (uint8_t)size,
                                          (uint8_t)(size >> 8),
                                          (uint8_t)(size >> 16),
                                          (uint8_t)(size >> 24)};
    return std::fwrite(header, 1, kHeaderBytes, out.file) == (size_t)kHeaderBytes &&
           std::fwrite(record.buffer, 1, size, out.file) == size;
}
} // namespace

std::string ProceduralMaterial::GetCacheFolder() const
{
    return CacheFolder(true);
}

// The folder named by the hash's 16 bytes in decimal, concatenated (digits only); created for
// writing, only looked up for reading.
std::string ProceduralMaterial::CacheFolder(bool create) const
{
    Cache* cache = GetCachingManager().GetCurrentCache();
    if (cache == nullptr)
        return std::string();
    std::string name;
    for (int i = 0; i < 16; ++i)
        name += std::to_string((unsigned int)m_Hash.hashData.bytes[i]);
    return cache->GetFolder(name, create);
}

std::string ProceduralMaterial::GetCacheFilename(const ProceduralTexture& texture)
{
    char name[32];
    std::snprintf(name, sizeof(name), "%u.cache", texture.GetSubstanceBaseTextureUID());
    return name;
}

bool ProceduralMaterial::PreProcess(std::set<unsigned int>& cached)
{
    if (!IsCachingBehavior(m_LoadingBehavior) || IsFlagSet(kProcFlagInputsChanged))
        return false;
    const std::string folder = CacheFolder(false);
    std::vector<std::string> names;
    SInt32 stamp = 0;
    if (folder.empty() || !CachingManager::ReadInfoFile(folder, &stamp, &names) || names.empty())
        return false;
    const size_t listed = names.size();
    bool all = true;
    std::map<ProceduralTexture*, SubstanceTexture_> results;
    for (ProceduralTexture* texture : m_TexturePointers)
    {
        if (texture == nullptr)
            continue;
        if (ReadCachedTexture(*this, &results, folder, *texture, false))
            cached.insert(texture->GetSubstanceBaseTextureUID());
        else
        {
            DeleteFile(CachePath(folder, *texture));
            RemoveName(names, GetCacheFilename(*texture));
            all = false;
        }
    }
    // The cached records become the generating entry's outputs; outside a generation they go.
    SubstanceSystem* system = GetSubstanceSystemPtr();
    if (system == nullptr || !system->ForceSubstanceResults(results))
        for (std::pair<ProceduralTexture* const, SubstanceTexture_>& result : results)
            SubstanceSystem::OnFree(result.second.buffer);
    if (names.empty())
    {
        DeleteFileOrDirectory(folder);
        return false;
    }
    // The info file is rewritten only when it would change (rewriting it unchanged costs a
    // truncation and a flush on every read).
    const SInt32 now = CachingManager::GenerateTimeStamp();
    if (now != stamp || names.size() != listed)
    {
        CachingManager::WriteInfoFile(folder, names, now);
        if (Cache* cache = GetCachingManager().GetCurrentCache())
            cache->UpdateTimestamp(folder, now);
    }
    return all;
}

void ProceduralMaterial::PostProcess(std::map<ProceduralTexture*, SubstanceTexture_>& outputs,
                                     const std::set<unsigned int>& cached)
{
    if (!IsCachingBehavior(m_LoadingBehavior) || IsFlagSet(kProcFlagCacheWritten) ||
        IsFlagSet(kProcFlagInputsChanged))
        return;
    const std::string folder = GetCacheFolder();
    if (folder.empty())
        return;
    std::vector<std::string> names;
    SInt32 stamp = 0;
    CachingManager::ReadInfoFile(folder, &stamp, &names);
    for (std::pair<ProceduralTexture* const, SubstanceTexture_>& output : outputs)
    {
        ProceduralTexture* texture = output.first;
        if (texture == nullptr || cached.count(texture->GetSubstanceBaseTextureUID()) != 0)
            continue;
        const std::string name = GetCacheFilename(*texture);
        if (WriteCachedTexture(folder, *texture, output.second))
        {
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
        else
        {
            DeleteFile(CachePath(folder, *texture));
            RemoveName(names, name);
        }
    }
    if (names.empty())
    {
        DeleteFileOrDirectory(folder);
        return;
    }
    CachingManager::WriteInfoFile(folder, names, CachingManager::GenerateTimeStamp());
    EnableFlag(kProcFlagCacheWritten);
}

bool ProceduralMaterial::IsCachedDataAvailable() const
{
    const std::string folder = CacheFolder(false);
    std::vector<std::string> names;
    SInt32 stamp = 0;
    if (folder.empty() || !CachingManager::ReadInfoFile(folder, &stamp, &names) || names.empty())
        return false;
    for (ProceduralTexture* texture : m_TexturePointers)
        if (texture != nullptr && !ReadCachedTexture(*this, nullptr, folder, *texture, true))
            return false;
    return true;
}
