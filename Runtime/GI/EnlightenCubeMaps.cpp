// The runtime manager's realtime cube maps: the kit's cube maps kept in line with the data
// cache's wanted set, and the texture and transform of each filed under its cube-map index for
// the reflection probes.

#include "Runtime/GI/EnlightenRuntimeManager.h"

#include "PlatformDependent/Linux/GIKit/KitBlocks.h"
#include "PlatformDependent/Linux/GIKit/KitSystems.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GI/Enlighten/GIConversions.h"
#include "Runtime/GI/Enlighten/GPUTextureAdapters.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/RadiosityDataManager.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <string>

namespace
{
Geo::Matrix EnlightenCubeMapsIdentity()
{
    Geo::Matrix identity;
    std::memset(&identity, 0, sizeof(identity));
    for (int i = 0; i < 4; ++i)
        identity.v[i][i] = 1.0f;
    return identity;
}

// The instance ID of the engine cube map the kit writes into, 0 when there is none or it is gone.
int EnlightenCubeMapsTextureID(Enlighten::IGpuTexture* texture)
{
    // The kit hands back its updater by base class; one of another type casts to null and counts
    // as no cube map.
    const OrvexGPUCubeMapTextureUpdater* updater =
        dynamic_cast<const OrvexGPUCubeMapTextureUpdater*>(texture->GetUpdater());
    const int id = updater != nullptr ? updater->GetCubeMapInstanceID() : 0;
    return id != 0 && Object::IDToPointer(id) != nullptr ? id : 0;
}
} // namespace

// Compares the combined hashes first, so an unchanged set costs one comparison per call. The
// update counters are reset only when no addition failed; a failed addition is not entered in
// m_LoadedCubeMaps, so the next call finds it missing and tries it again.
void EnlightenRuntimeManager::UpdateCubeMaps()
{
    const SortedHashArray<CubeMapHash>& wanted = m_Data->GetCubeMapHashes();
    if (wanted.GetCombinedHash() == m_LoadedCubeMaps.GetCombinedHash())
        return;
    JobArray<CubeMapHash, LoadedCubeMapData> jobs(kMemTempAlloc);
    if (CompareHashes(m_LoadedCubeMaps, wanted, jobs) == 0)
        return;
    if (UpdateCubeMaps(jobs))
    {
        if (HLRTManager* manager = GetUpdateManager())
            manager->EnqueueSetAllUpdateCounters(-1);
    }
    else
        ErrorString("EnlightenRuntimeManager::Update - Failed to update manager.");
}

// Carries out removals before additions, so a cube map whose hash changed while its GUID stayed
// leaves the kit before its successor enters. Returns false when at least one addition failed, yet
// the other additions are still tried.
bool EnlightenRuntimeManager::UpdateCubeMaps(const JobArray<CubeMapHash, LoadedCubeMapData>& jobs)
{
    HLRTManager* manager = GetUpdateManager();
    for (const LoadedCubeMapData& record : jobs.removals)
    {
        const Geo::GeoGuid guid = Hash128ToGuid(record.cubeMapGuid);
        // A later cube map of the same GUID took the kit's place: the old record leaves alone.
        auto owner = m_GuidToHash.find(guid);
        const bool ours = owner == m_GuidToHash.end() || owner->second == record.hash;
        if (ours && manager != nullptr && manager->HasCubeMap(guid))
        {
            manager->EnqueueRemoveCubeMap(guid, 0);
            // Flushed before RemoveCubeMapData below, so the kit has run the removal by the time
            // the cached data the cube map was built from is dropped.
            manager->FlushCommands();
        }
        m_Data->RemoveCubeMapData(record.hash);
        if (ours)
            m_CubeMaps.erase(guid);
        m_LoadedCubeMaps.remove(record.hash);
        m_CubeMapRuntimeData.erase(record.hash);
        auto filed = m_CubeMapIndexToHash.find(record.cubeMapIndex);
        // The index may already belong to a newer cube map; the entry goes only while it still
        // names this record's hash.
        if (filed != m_CubeMapIndexToHash.end() && filed->second == record.hash)
            m_CubeMapIndexToHash.erase(filed);
    }
    if (jobs.additions.empty())
        return true;

    bool result = true;
    for (const CubeMapHash& addition : jobs.additions)
    {
        const CubeMapCoreData* data = m_Data->GetCubeMapData(addition.hash);
        if (data == nullptr || data->cubeMapCore == nullptr)
        {
            ErrorString("Error adding cubeMap: No precomputed data present.");
            result = false;
            continue;
        }
        const Enlighten::RadCubeMapCore* core = data->cubeMapCore;
        const Geo::GeoGuid guid = core->guid;
        // A cube map with the same GUID is taken out of the kit before the new one is allocated;
        // the flush carries the removal out now rather than some time later.
        if (manager != nullptr && manager->HasCubeMap(guid))
        {
            manager->EnqueueRemoveCubeMap(guid, 0);
            manager->FlushCommands();
            printf_console("EnlightenRuntimeManager: Cube map already present, removing Guid: %s\n",
                           guid.ToHexString().c_str());
        }
        Enlighten::BaseCubeMap* cubeMap =
            manager != nullptr ? manager->AllocateCubeMap(core, nullptr, 1, EnlightenCubeMapsIdentity()) : nullptr;
        if (cubeMap == nullptr)
        {
            ErrorString("Error adding cube map: Failed to allocate cube map.");
            result = false;
            continue;
        }
        // Checked after the allocation, so this refusal has to release the cube map, as the
        // refused hand-over below does. Once EnqueueAddCubeMap has accepted it, this method no
        // longer releases it.
        if (core->environmentResolution != 8)
        {
            cubeMap->Release();
            ErrorString("Error adding cube map: Environment resolution is not matching.");
            result = false;
            continue;
        }
        if (!manager->EnqueueAddCubeMap(cubeMap))
        {
            cubeMap->Release();
            ErrorString("Error adding cube map: Failed to add cube map to manager.");
            result = false;
            continue;
        }
        manager->EnqueueSetObjectParameter(guid, &Enlighten::BaseCubeMap::SetEmissiveEnvironment, m_EnvironmentGuid);
        LoadedCubeMapData loaded;
        loaded.hash = addition.hash;
        loaded.cubeMapGuid = GuidToHash128(guid);
        loaded.cubeMapIndex = addition.cubeMapIndex;
        m_LoadedCubeMaps.push_back(loaded);
        m_CubeMaps[guid] = cubeMap;
        // A cube map without a texture stays in the kit and in the loaded list, but it gets no
        // runtime data and is not filed under its index.
        if (Enlighten::IGpuTexture* texture = cubeMap->GetGpuTexture())
        {
            CubeMapRuntimeData runtime;
            runtime.textureID = EnlightenCubeMapsTextureID(texture);
            std::memcpy(runtime.transform, data->transform.GetPtr(), sizeof(runtime.transform));
            m_CubeMapRuntimeData.insert(std::make_pair(addition.hash, runtime));
            m_CubeMapIndexToHash[addition.cubeMapIndex] = addition.hash;
        }
        else
            ErrorString(("Failed to allocate texture for cube map: 0x" + Hash128ToString(addition.hash)).c_str());
        m_GuidToHash[guid] = addition.hash;
    }
    return result;
}

// Two lookups, from index to hash and from hash to data; a miss in either gives null. The pointer
// leads to the stored entry, so do not keep it past the next UpdateCubeMaps or Clear.
const CubeMapRuntimeData* EnlightenRuntimeManager::GetCubemap(int index) const
{
    auto filed = m_CubeMapIndexToHash.find(index);
    if (filed == m_CubeMapIndexToHash.end())
        return nullptr;
    auto found = m_CubeMapRuntimeData.find(filed->second);
    return found != m_CubeMapRuntimeData.end() ? &found->second : nullptr;
}

// Hands out copies, so unlike the pointer from GetCubemap they stay valid after the next update.
void EnlightenRuntimeManager::GetCubemaps(dynamic_array<CubeMapRuntimeData>& out) const
{
    out.clear();
    out.reserve(m_CubeMapRuntimeData.size());
    for (const auto& entry : m_CubeMapRuntimeData)
        out.push_back(entry.second);
}

// Converged means that no lighting buffer feeding a cube map is still changing: the first one that
// is not static ends the walk with false. Cube maps without a core or buffers, and null buffers,
// are passed over, so an empty set gives true.
bool EnlightenRuntimeManager::AreCubeMapsConverged() const
{
    for (const auto& entry : m_CubeMaps)
    {
        const Enlighten::BaseCubeMap* cubeMap = entry.second;
        if (cubeMap == nullptr || cubeMap->GetRadCubeMapCore() == nullptr || cubeMap->GetInputLightingBuffers() == nullptr)
            continue;
        const int count = Enlighten::GetInputWorkspaceListLength(cubeMap->GetRadCubeMapCore());
        for (int i = 0; i < count; ++i)
        {
            const Enlighten::InputLightingBuffer* buffer = cubeMap->GetInputLightingBuffer(i);
            if (buffer != nullptr && !buffer->IsStatic())
                return false;
        }
    }
    return true;
}
