/*
 * Loads precomputed GI blocks from cache files named by content hash and keeps them in one map per
 * kind: systems, probe sets and cube maps. An add call reads the file through ReadHashedData,
 * which picks the extension and loader by overload on the block type, and then stores the block in
 * the hash's record, releasing any block it replaces. Separate hash lists say which entries are
 * announced to the rest of the GI code; probe sets wait in a pending list first. Records do not
 * free their blocks when destroyed, so each path that drops a record calls ReleaseData before
 * erasing it.
 */
#include "Runtime/GI/Enlighten/RadiosityDataManager.h"

#include "PlatformDependent/Linux/GIKit/KitBlocks.h"
#include "Runtime/GI/Enlighten/OrvexGeoStream.h"
#include "Runtime/GI/Enlighten/RadiosityNormalTexture.h"
#include "Runtime/GI/GICache.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include <cstring>

namespace
{
// Each block type's extension (the kit cores with the platform's suffix) and loader.
std::string WithPlatform(const char* extension, int platform)
{
    return std::string(extension) + "." + GetCurrentPlatformExtension(platform);
}

// The pointer parameter serves only to select the overload and is never read, so callers pass a
// typed null. A new block type needs its own ExtensionOf and Load, plus a Release if it is kept in
// a record.
std::string ExtensionOf(const Enlighten::InputWorkspace*, int platform)
{
    return WithPlatform("iws", platform);
}
std::string ExtensionOf(const Enlighten::RadSystemCore*, int platform)
{
    return WithPlatform("rsc", platform);
}
std::string ExtensionOf(const Enlighten::RadProbeSetCore*, int platform)
{
    return WithPlatform("rpc", platform);
}
std::string ExtensionOf(const Enlighten::RadCubeMapCore*, int platform)
{
    return WithPlatform("rcc", platform);
}
std::string ExtensionOf(const Enlighten::PrecomputedVisibilityData*, int)
{
    return "vis";
}
std::string ExtensionOf(const Enlighten::TextureAlbedoWorkspaceMaterialData*, int)
{
    return "taw";
}
std::string ExtensionOf(const RadiosityNormalTexture*, int)
{
    return "rnt";
}
std::string ExtensionOf(const ChartMask*, int)
{
    return "ecm";
}

void Load(Geo::IGeoStream& s, Enlighten::InputWorkspace*& out)
{
    out = Enlighten::ReadInputWorkspace(s, 4);
}
void Load(Geo::IGeoStream& s, Enlighten::RadSystemCore*& out)
{
    out = Enlighten::ReadRadSystemCore(s, 0);
}
void Load(Geo::IGeoStream& s, Enlighten::RadProbeSetCore*& out)
{
    out = Enlighten::ReadRadProbeSetCore(s, 0xFFFFFFFFu);
}
void Load(Geo::IGeoStream& s, Enlighten::RadCubeMapCore*& out)
{
    out = Enlighten::ReadRadCubeMapCore(s, 1);
}
void Load(Geo::IGeoStream& s, Enlighten::PrecomputedVisibilityData*& out)
{
    out = Enlighten::ReadPrecomputedVisibilityData(s);
}
void Load(Geo::IGeoStream& s, Enlighten::TextureAlbedoWorkspaceMaterialData*& out)
{
    out = Enlighten::ReadTextureAlbedoWorkspaceMaterialData(s, 1);
}
void Load(Geo::IGeoStream& s, RadiosityNormalTexture*& out)
{
    out = ReadRadiosityNormalTexture(s);
}
void Load(Geo::IGeoStream& s, ChartMask*& out)
{
    // A mask loads into an existing object, so an empty one is created first. If loading fails it
    // is released and the result is null, which ReadHashedData treats as a failed read.
    out = ChartMask::Create(0, 0);
    if (out != nullptr && !out->Load(s))
    {
        out->Release();
        out = nullptr;
    }
}

// Each block type's release.
void Release(Enlighten::InputWorkspace*& block)
{
    Enlighten::DeleteBlock(block);
}
void Release(Enlighten::RadSystemCore*& block)
{
    Enlighten::DeleteBlock(block);
}
void Release(Enlighten::RadProbeSetCore*& block)
{
    Enlighten::DeleteBlock(block);
}
void Release(Enlighten::RadCubeMapCore*& block)
{
    Enlighten::DeleteBlock(block);
}
void Release(Enlighten::TextureAlbedoWorkspaceMaterialData*& block)
{
    Enlighten::DeleteBlock(block);
}
void Release(Enlighten::PrecomputedVisibilityData*& block)
{
    Enlighten::DeleteVisibilityData(block);
}
void Release(RadiosityNormalTexture*& block)
{
    DeleteRadiosityNormalTexture(block);
    block = nullptr;
}
void Release(ChartMask*& block)
{
    if (block != nullptr)
        block->Release();
    block = nullptr;
}
void FreeTexels(UInt8*& texels)
{
    Geo::AlignedFree(texels);
    texels = nullptr;
}

// Stores a block in its slot; a block already there is released first, never leaked.
template <class T> void Store(T*& slot, T* block)
{
    // Storing the block that is already in the slot must not release it, or the slot would be left
    // pointing at freed memory.
    if (slot != block)
        Release(slot);
    slot = block;
}

// Returns a pointer to the value inside the map, const when the map is const, or null when the
// hash is absent. std::map keeps it valid while other entries come and go, until this entry is
// erased.
template <class TMap> auto FindIn(TMap& map, const Hash128& hash) -> decltype(&map.begin()->second)
{
    auto found = map.find(hash);
    return found != map.end() ? &found->second : nullptr;
}
} // namespace

// When the file cannot be opened, *out is left untouched; when it opens but the block does not
// load, *out is set to null. The caller owns a block that is returned.
template <class T> bool ReadHashedData(T** out, const Hash128& hash, int platform)
{
    const std::string path = GICache::GetCachePath(hash, ExtensionOf((const T*)nullptr, platform));
    FileAccessor file;
    if (!GICache::OpenGICacheFile(file, path, kReadPermission))
        return false;
    OrvexGeoStream stream(file);
    T* block = nullptr;
    Load(stream, block);
    file.Close();
    *out = block;
    if (block == nullptr)
    {
        printf_console("Failed reading from: '%s'.\n", path.c_str());
        return false;
    }
    // Only a successful load refreshes the date, so a file that failed to parse keeps its old one.
    GICache::SetContentModificationDateToCurrentTime(path);
    return true;
}

// The template body lives in this source file, so other sources can link only against the types
// instantiated here.
template bool ReadHashedData(Enlighten::InputWorkspace**, const Hash128&, int);
template bool ReadHashedData(Enlighten::PrecomputedVisibilityData**, const Hash128&, int);
template bool ReadHashedData(Enlighten::RadSystemCore**, const Hash128&, int);
template bool ReadHashedData(Enlighten::TextureAlbedoWorkspaceMaterialData**, const Hash128&, int);
template bool ReadHashedData(RadiosityNormalTexture**, const Hash128&, int);
template bool ReadHashedData(ChartMask**, const Hash128&, int);
template bool ReadHashedData(Enlighten::RadProbeSetCore**, const Hash128&, int);
template bool ReadHashedData(Enlighten::RadCubeMapCore**, const Hash128&, int);

// Copies of a record share these pointers, so the blocks may be released through only one of them;
// the other copies then dangle.
void SystemCoreData::ReleaseData()
{
    Release(inputWorkspace);
    Release(visibilityData);
    Release(radSystemCore);
    Release(materialData);
    Release(normalTexture);
    Release(chartMask);
    ReleaseTextureData();
}

void SystemCoreData::ReleaseTextureData()
{
    FreeTexels(albedoTextureData);
    FreeTexels(emissiveTextureData);
}

bool SystemCoreData::GetAlbedoSize(int& width, int& height) const
{
    // The size comes from the system core, so without a loaded core there is no size and no texels
    // can be allocated.
    return radSystemCore != nullptr && Enlighten::GetTextureAlbedoSize(radSystemCore, width, height);
}

// Drops existing texels before allocating, so earlier pointers and contents are lost even if the
// new allocation fails. With no known size it returns before that and the old texels stay.
bool SystemCoreData::AllocateTextureData()
{
    int width = 0, height = 0;
    if (!GetAlbedoSize(width, height))
        return false;
    ReleaseTextureData();
    // Four bytes per texel: a 64 by 32 albedo takes 8192 bytes in each of the two buffers.
    const size_t bytes = (size_t)width * (size_t)height * 4;
    albedoTextureData = static_cast<UInt8*>(Geo::AlignedMalloc(bytes, 16));
    emissiveTextureData = static_cast<UInt8*>(Geo::AlignedMalloc(bytes, 16));
    if (albedoTextureData == nullptr || emissiveTextureData == nullptr)
    {
        // Both or neither.
        ReleaseTextureData();
        return false;
    }
    memset(albedoTextureData, 0, bytes);
    memset(emissiveTextureData, 0, bytes);
    return true;
}

UInt8* SystemCoreData::GetAlbedoTextureData()
{
    // Both buffers exist or neither does, so a null here means that allocating cannot discard
    // emissive texels already in use. Null is returned when the size is unknown or memory runs
    // out.
    if (albedoTextureData == nullptr && !AllocateTextureData())
        return nullptr;
    return albedoTextureData;
}

UInt8* SystemCoreData::GetEmissiveTextureData()
{
    if (emissiveTextureData == nullptr && !AllocateTextureData())
        return nullptr;
    return emissiveTextureData;
}

void ProbeSetCoreData::ReleaseData()
{
    Release(probeSetCore);
}

void CubeMapCoreData::ReleaseData()
{
    Release(cubeMapCore);
}

// Channels are expected in 0 to 1; 0.5 becomes 127 because 127.5 is truncated. The buffer must
// hold 4 * count bytes, and a count of 0 or less writes nothing.
void FillAlbedoWithColour(const ColorRGBAf& colour, void* texels, int count)
{
    const UInt8 bytes[4] = {(UInt8)(int)(colour.r * 255.0f), (UInt8)(int)(colour.g * 255.0f),
                            (UInt8)(int)(colour.b * 255.0f), (UInt8)(int)(colour.a * 255.0f)};
    UInt8* out = static_cast<UInt8*>(texels);
    for (int i = 0; i < count; ++i)
        memcpy(out + 4 * (size_t)i, bytes, 4);
}

RadiosityDataManager::RadiosityDataManager()
    : m_SystemHashes(kMemDefault)
    , m_ProbeSetHashes(kMemDefault)
    , m_PendingProbeSetHashes(kMemDefault)
    , m_CubeMapHashes(kMemDefault)
{
}

RadiosityDataManager::~RadiosityDataManager()
{
    Clear();
}

namespace
{
// The member pointer names which slot of the record receives the block, so one function serves
// every system block type. The file is read before the map is touched, so a failed load creates no
// empty record.
template <class T> bool AddSystemBlock(std::map<Hash128, SystemCoreData>& records, const Hash128& hash,
                                       T* SystemCoreData::*slot)
{
    T* block = nullptr;
    if (!ReadHashedData(&block, hash, -1))
        return false;
    // operator[] makes the record on first use, so the blocks of one hash can arrive in any order
    // and gather in the same record.
    Store(records[hash].*slot, block);
    return true;
}
} // namespace

bool RadiosityDataManager::AddInputWorkspace(const Hash128& hash)
{
    return AddSystemBlock(m_SystemData, hash, &SystemCoreData::inputWorkspace);
}

bool RadiosityDataManager::AddVisibilityData(const Hash128& hash)
{
    return AddSystemBlock(m_SystemData, hash, &SystemCoreData::visibilityData);
}

bool RadiosityDataManager::AddAlbedoData(const Hash128& hash)
{
    return AddSystemBlock(m_SystemData, hash, &SystemCoreData::materialData);
}

// Of the system add calls, this is the only one that lists the hash; a record holding just a
// workspace, visibility or material data stays unlisted.
bool RadiosityDataManager::AddRadiosityData(const Hash128& hash)
{
    if (!AddSystemBlock(m_SystemData, hash, &SystemCoreData::radSystemCore))
        return false;
    if (!AddSystemBlock(m_SystemData, hash, &SystemCoreData::normalTexture) ||
        !AddSystemBlock(m_SystemData, hash, &SystemCoreData::chartMask))
    {
        // This also drops blocks added earlier under the hash, such as its input workspace. A
        // failure of the core itself returns above and leaves the record as it was.
        RemoveSystemCoreData(hash);
        return false;
    }
    m_SystemHashes.push_back(hash);
    return true;
}

void RadiosityDataManager::RemoveSystemCoreData(const Hash128& hash)
{
    auto found = m_SystemData.find(hash);
    if (found == m_SystemData.end())
        return;
    // Erasing alone would leak the blocks, since the record has no destructor that frees them.
    found->second.ReleaseData();
    m_SystemData.erase(found);
}

bool RadiosityDataManager::FindSystemCoreData(const Hash128& hash, SystemCoreData& out) const
{
    auto found = m_SystemData.find(hash);
    if (found == m_SystemData.end())
        return false;
    // The copy is shallow: its pointers still belong to the stored record and dangle once that is
    // removed or cleared.
    out = found->second;
    return true;
}

SystemCoreData* RadiosityDataManager::GetSystemData(const Hash128& hash)
{
    return FindIn(m_SystemData, hash);
}

const SystemCoreData* RadiosityDataManager::GetSystemData(const Hash128& hash) const
{
    return FindIn(m_SystemData, hash);
}

// The core can be found through GetProbeSetData at once, but its hash appears in GetProbeSetHashes
// only after AppendPendingProbeSets.
bool RadiosityDataManager::AddProbeSetData(const Hash128& hash)
{
    Enlighten::RadProbeSetCore* core = nullptr;
    if (!ReadHashedData(&core, hash, -1))
        return false;
    Store(m_ProbeSetData[hash].probeSetCore, core);
    m_PendingProbeSetHashes.push_back(hash);
    return true;
}

// Moves the pending hashes to the main list; clearing afterwards keeps a second call from
// appending them again.
void RadiosityDataManager::AppendPendingProbeSets()
{
    const Hash128* first = m_PendingProbeSetHashes.begin();
    m_ProbeSetHashes.append(first, m_PendingProbeSetHashes.end());
    m_PendingProbeSetHashes.clear();
}

void RadiosityDataManager::RemoveProbeSetData(const Hash128& hash)
{
    auto found = m_ProbeSetData.find(hash);
    if (found == m_ProbeSetData.end())
        return;
    found->second.ReleaseData();
    m_ProbeSetData.erase(found);
}

const ProbeSetCoreData* RadiosityDataManager::GetProbeSetData(const Hash128& hash) const
{
    return FindIn(m_ProbeSetData, hash);
}

bool RadiosityDataManager::AddCubeMapData(const Hash128& hash, int cubeMapId, const Matrix4x4f& transform)
{
    Enlighten::RadCubeMapCore* core = nullptr;
    if (!ReadHashedData(&core, hash, -1))
        return false;
    // Adding a hash again reuses its record: Store releases the old core and the transform is
    // overwritten.
    CubeMapCoreData& record = m_CubeMapData[hash];
    Store(record.cubeMapCore, core);
    record.transform = transform;
    // The id is kept only in the list entry, not in the record, so it has to be looked up through
    // GetCubeMapHashes.
    CubeMapHash listed;
    listed.hash = hash;
    listed.cubeMapIndex = cubeMapId;
    m_CubeMapHashes.push_back(listed);
    return true;
}

void RadiosityDataManager::RemoveCubeMapData(const Hash128& hash)
{
    auto found = m_CubeMapData.find(hash);
    if (found == m_CubeMapData.end())
        return;
    found->second.ReleaseData();
    m_CubeMapData.erase(found);
}

CubeMapCoreData* RadiosityDataManager::GetCubeMapData(const Hash128& hash)
{
    return FindIn(m_CubeMapData, hash);
}

const CubeMapCoreData* RadiosityDataManager::GetCubeMapData(const Hash128& hash) const
{
    return FindIn(m_CubeMapData, hash);
}

namespace
{
template <class T> void Purge(SortedHashArray<T>& list, const SortedHashArray<Hash128>& wanted)
{
    // Removals are collected in a temporary array first, so the list is not modified while it is
    // being compared. They have the list's own element type, and the functor extracts the hash,
    // which lets plain hashes and CubeMapHash entries share this code.
    JobArray<Hash128, T> jobs(kMemTempAlloc);
    if (CompareHashes(list, wanted, jobs) > 0)
        for (const T& removal : jobs.removals)
            list.remove(DefaultHashFunctor<T>()(removal));
}
} // namespace

void RadiosityDataManager::PurgeSystems(const SortedHashArray<Hash128>& wanted)
{
    Purge(m_SystemHashes, wanted);
}

// Pending hashes are not considered here; they can be purged only after they have been appended.
void RadiosityDataManager::PurgeProbeSets(const SortedHashArray<Hash128>& wanted)
{
    Purge(m_ProbeSetHashes, wanted);
}

void RadiosityDataManager::PurgeCubeMaps(const SortedHashArray<Hash128>& wanted)
{
    Purge(m_CubeMapHashes, wanted);
}

// Blocks are released before the map is cleared, because clearing it would only discard the
// pointers. The list is emptied as well, so it names no hash whose data is gone.
void RadiosityDataManager::ClearSystemData()
{
    for (auto& entry : m_SystemData)
        entry.second.ReleaseData();
    m_SystemData.clear();
    m_SystemHashes.clear();
}

void RadiosityDataManager::ClearProbeSetData()
{
    for (auto& entry : m_ProbeSetData)
        entry.second.ReleaseData();
    m_ProbeSetData.clear();
    m_ProbeSetHashes.clear();
    // Without this, a later AppendPendingProbeSets would list hashes whose cores have just been
    // released.
    m_PendingProbeSetHashes.clear();
}

void RadiosityDataManager::ClearCubeMapData()
{
    for (auto& entry : m_CubeMapData)
        entry.second.ReleaseData();
    m_CubeMapData.clear();
    m_CubeMapHashes.clear();
}

void RadiosityDataManager::Clear()
{
    ClearSystemData();
    ClearProbeSetData();
    ClearCubeMapData();
}

// Frees only the texels; records and kit blocks stay. Pointers obtained earlier from the texture
// getters become invalid, and the next non-const getter call allocates zeroed buffers again.
void RadiosityDataManager::ReleaseTextureData()
{
    for (auto& entry : m_SystemData)
        entry.second.ReleaseTextureData();
}
