/*
 * Runs realtime GI by keeping the lighting kit in step with the scene: systems, probe sets and
 * cube maps in the data cache are compared by hash with those loaded, and the differences are
 * queued as kit commands. PostUpdate drives one frame in order: repair, albedo and bounce changes,
 * the kit's update, then upload of changed atlases. The kit writes output into atlas textures
 * through GetSystemTexturePointer. Prepare makes a new kit manager and forgets what was loaded, so
 * the next repair loads it again. m_GuidToHash links the kit's GUIDs to the hashes of the cached
 * data.
 */
#include "Runtime/GI/LightProbeSampling.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/AmbientProbeBaker.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/LightProbesLegacy.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/GI/GIAlbedoRendering.h"
#include "Runtime/GI/GICache.h"
#include "Runtime/GI/GISceneManager.h"
#include "Runtime/GI/OverlayManager.h"
#include "PlatformDependent/Linux/GIKit/KitBlocks.h"
#include "PlatformDependent/Linux/GIKit/KitSystems.h"
#include "Runtime/GI/Enlighten/AtlasedSystem.h"
#include "Runtime/GI/Enlighten/EnlightenAlbedoUpdates.h"
#include "Runtime/GI/Enlighten/EnlightenMemory.h"
#include "Runtime/GI/Enlighten/EnvironmentData.h"
#include "Runtime/GI/Enlighten/LightConversion.h"
#include "Runtime/GI/Enlighten/GIConversions.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
#include "Runtime/GI/Enlighten/OrvexGeoStream.h"
#include "Runtime/GI/Enlighten/RadiosityDataManager.h"
#include "Runtime/GI/Enlighten/RadiosityNormalTexture.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Graphics/LightProbeGroup.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Misc/SceneUnloading.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/SpookyHash.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "PlatformDependent/Linux/SystemInfo/SystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <new>

EnlightenRuntimeManager* EnlightenRuntimeManager::s_Instance = nullptr;

namespace
{
// The one instance lives in this static block and is built by placement new, so it must be ended
// by an explicit destructor call, never by delete.
alignas(EnlightenRuntimeManager) unsigned char s_RuntimeStorage[sizeof(EnlightenRuntimeManager)];

// The runtime manager's own initialize and cleanup callbacks ride on the LightProbes class, so
// registering LightProbes through this function is what brings the manager up and takes it down.
void RegisterClass_LightProbesReal()
{
    RegisterInitializeClassCallback(LightProbes::GetClassIDStatic(), LightProbes::RegisterClass,
                                    EnlightenRuntimeManager::InitializeClass, nullptr,
                                    EnlightenRuntimeManager::CleanupClass);
}

void RegisterClass_LightProbesLegacyReal()
{
    RegisterInitializeClassCallback(LightProbesLegacy::GetClassIDStatic(), LightProbesLegacy::RegisterClass,
                                    nullptr, nullptr, nullptr);
}

void RegisterClass_LightProbeGroupReal()
{
    RegisterInitializeClassCallback(LightProbeGroup::GetClassIDStatic(), LightProbeGroup::RegisterClass,
                                    nullptr, nullptr, nullptr);
}
void RegisterClass_LightmapSettingsReal()
{
    RegisterInitializeClassCallback(LightmapSettings::GetClassIDStatic(), LightmapSettings::RegisterClass,
                                    nullptr, nullptr, nullptr);
}

void RegisterClass_ReflectionProbeReal()
{
    RegisterInitializeClassCallback(ReflectionProbe::GetClassIDStatic(), ReflectionProbe::RegisterClass,
                                    nullptr, nullptr, nullptr);
}

// Additive scene loads merge lightmaps through these.
int GetLightmapCountOf(Object& settings)
{
    LightmapSettings* lightmaps = dynamic_cast<LightmapSettings*>(&settings);
    return lightmaps != nullptr ? (int)lightmaps->GetLightmaps().size() : 0;
}

int GetLightmapsModeOf(Object& settings)
{
    LightmapSettings* lightmaps = dynamic_cast<LightmapSettings*>(&settings);
    return lightmaps != nullptr ? lightmaps->m_LightmapsModeLegacy : 0;
}

void AppendLightmapsOf(Object& current, Object& loaded)
{
    LightmapSettings* to = dynamic_cast<LightmapSettings*>(&current);
    LightmapSettings* from = dynamic_cast<LightmapSettings*>(&loaded);
    // Appending a settings object to itself is refused, since the list would grow while it is
    // being read.
    if (to != nullptr && from != nullptr && to != from)
        to->AppendLightmaps(from->GetLightmaps());
}

int GetRendererLightmapIndex(Object& object, int type)
{
    Renderer* renderer = dynamic_cast<Renderer*>(&object);
    return renderer != nullptr ? renderer->GetLightmapIndexRef(type == 0 ? kStaticLightmap : kDynamicLightmap)
                               : 255;
}

void SetRendererLightmapIndex(Object& object, int type, int index)
{
    // The index is stored in 16 bits, so only its low half is kept: 65536 would become 0.
    if (Renderer* renderer = dynamic_cast<Renderer*>(&object))
        renderer->GetLightmapIndexRef(type == 0 ? kStaticLightmap : kDynamicLightmap) = (UInt16)index;
}
} // namespace

namespace
{
// Words 0, 0, 8, 0: the environment's GUID until the first Clear.
Geo::GeoGuid InitialEnvironmentGuid()
{
    Geo::GeoGuid guid;
    guid.bytes[8] = 8;
    return guid;
}
} // namespace

EnlightenRuntimeManager::EnlightenRuntimeManager()
    : m_PendingCoefficients(kMemGI)
    , m_AttachedProbesID(0)
    , m_SynchronousMode(false)
    , m_AlbedoVersion(0)
    , m_OutputVersion(0)
    , m_Data(new RadiosityDataManager())
    , m_WorkerThreadCount(1)
    , m_ProcessorCount(0)
    , m_UpdateManager(nullptr)
    , m_ThreadGroup(nullptr)
    , m_RenderingAtlases(kMemDynamicArray)
    , m_EnvironmentResolution(8)
    , m_EnvironmentData(nullptr)
    , m_EnvironmentDataSize(0)
    , m_EnvironmentGuid(InitialEnvironmentGuid())
    , m_IsBakingLightmaps(false)
    , m_ApplyOutputTextures(true)
    , m_UpdateCount(0)
{
    if (GISceneManager::IsAvailable())
        GISceneManager::Get().AttachRuntime(this);
}

// The order matters: the scene manager is detached first, the kit's manager is released before the
// thread group it runs on, and only then does ReleaseSystems drop the data the kit's systems were
// built from. DetachProbes takes the pending coefficients away from the light probes asset before
// the array is destroyed with this object.
EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    if (GISceneManager::IsAvailable())
        GISceneManager::Get().DetachRuntime(this);
    if (m_UpdateManager != nullptr)
        m_UpdateManager->Release();
    m_UpdateManager = nullptr;
    if (m_ThreadGroup != nullptr)
        m_ThreadGroup->Release();
    m_ThreadGroup = nullptr;
    if (m_EnvironmentData != nullptr)
        ORVEX_FREE(kMemGI, m_EnvironmentData);
    m_EnvironmentData = nullptr;
    ReleaseSystems();
    DetachProbes();
}

namespace
{
const EnlightenSceneMapping* RuntimeManagerMapping()
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? &settings->GetEnlightenSceneMapping() : nullptr;
}

const GISettings* GetSceneGISettings()
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? &settings->m_GISettings : nullptr;
}
} // namespace

// Forced while a bake runs, or when the scene has settings that turn baked lightmaps off. A scene
// without settings is not forced. SetIsBakingLightmaps refreshes the albedo of the loaded systems
// because both this and IsRealtimeGIAllowed depend on the bake flag.
bool EnlightenRuntimeManager::ShouldForceRealtimeGI() const
{
    const GISettings* settings = GetSceneGISettings();
    return m_IsBakingLightmaps || (settings != nullptr && !settings->m_EnableBakedLightmaps);
}

bool EnlightenRuntimeManager::IsRealtimeGIAllowed() const
{
    const GISettings* settings = GetSceneGISettings();
    return m_IsBakingLightmaps || (settings != nullptr && settings->m_EnableRealtimeLightmaps);
}

// Without settings, or with realtime lightmaps off, the result is 0. Otherwise the two masks
// differ in a single bit: 0x7C is 0x78 with 0x04 added, and that bit is left out while the world
// plays. A running bake makes no difference here, unlike in IsRealtimeGIAllowed.
UInt32 EnlightenRuntimeManager::GetCallbackFlags()
{
    const GISettings* settings = GetSceneGISettings();
    if (settings == nullptr || !settings->m_EnableRealtimeLightmaps)
        return 0;
    return IsWorldPlaying() ? 0x78u : 0x7Cu;
}

// The forced case is asked first, so a scene with both baked and realtime lightmaps off still gets
// 5, not 0. With baked lightmaps on and no bake running, the realtime setting alone decides
// between 4 and 0.
int EnlightenRuntimeManager::GetLightsTypeFilter() const
{
    if (ShouldForceRealtimeGI())
        return 5;
    return IsRealtimeGIAllowed() ? 4 : 0;
}

// The default hash stands for no environment lighting, and UpdateEnvironmentLighting takes it as
// the order to remove the environment from the kit. A real hash is computed only when lighting
// mode 0 meets enabled realtime lightmaps, or when realtime GI is forced.
Hash128 EnlightenRuntimeManager::ComputeHashForEnvironmentLighting() const
{
    const GISettings* settings = GetSceneGISettings();
    if (settings == nullptr)
        return Hash128();
    if ((settings->m_EnvironmentLightingMode == 0 && settings->m_EnableRealtimeLightmaps) ||
        ShouldForceRealtimeGI())
        return ComputeEnvironmentLightingHash();
    return Hash128();
}

// Removals run first, so a changed light that stands in both lists is taken out under its old hash
// and comes back under the new one. A light that is gone or cannot be converted is skipped and not
// entered in m_Lights. The counters are reset only when a light was removed or sent.
void EnlightenRuntimeManager::UpdateLights(const JobArray<LightData, LightData>& jobs, int)
{
    HLRTManager* manager = GetUpdateManager();
    if (manager == nullptr)
        return;
    for (const LightData& removal : jobs.removals)
    {
        manager->EnqueueRemoveLight(Hash128ToGuid(removal.hash));
        m_Lights.remove(removal.hash);
    }
    bool updated = false;
    for (const LightData& addition : jobs.additions)
    {
        Light* light = GetLightFromInstanceId(addition.instanceID);
        if (light == nullptr)
            continue;
        // The record as the kit expects it before conversion: invalid type, active, the rest zero.
        Enlighten::InputLight record;
        std::memset(static_cast<void*>(&record), 0, sizeof(record));
        record.m_Type = -1;
        record.m_Active = 1;
        if (!ConvertToDynamicLight(*light, record))
            continue;
        manager->EnqueueUpdateLight(Hash128ToGuid(addition.hash), record, true, false, 0, 1);
        m_Lights.push_back(addition);
        updated = true;
    }
    if (!jobs.removals.empty() || updated)
        manager->EnqueueSetAllUpdateCounters(-1);
}

// An empty hash removes the environment from the kit, any other regenerates the data and sends it,
// and both paths ask for a full solve. Without a manager the method returns before the base class
// is told of the hash.
void EnlightenRuntimeManager::UpdateEnvironmentLighting(const Hash128& hash)
{
    HLRTManager* manager = GetUpdateManager();
    if (manager == nullptr)
        return;
    if (hash == Hash128())
    {
        manager->EnqueueRemoveEmissiveEnvironment(m_EnvironmentGuid);
        manager->EnqueueSetDoFullSolveNextFrame();
    }
    else
    {
        // The buffer is kept between calls and replaced only when its size changes: resolution 8
        // needs 8 * 8 * 96 = 6144 bytes. A failed allocation records size 0, so the next call
        // tries again.
        const int size = m_EnvironmentResolution * m_EnvironmentResolution * 96;
        if (size != m_EnvironmentDataSize)
        {
            if (m_EnvironmentData != nullptr)
                ORVEX_FREE(kMemGI, m_EnvironmentData);
            m_EnvironmentData = static_cast<float*>(ORVEX_MALLOC_ALIGNED(kMemGI, (size_t)size, 16));
            m_EnvironmentDataSize = m_EnvironmentData != nullptr ? size : 0;
        }
        if (GenerateEnvironmentData(m_EnvironmentResolution, m_EnvironmentData))
            manager->EnqueueUpdateEmissiveEnvironment(m_EnvironmentGuid, m_EnvironmentResolution, m_EnvironmentData);
        else
            manager->EnqueueRemoveEmissiveEnvironment(m_EnvironmentGuid);
        manager->EnqueueSetDoFullSolveNextFrame();
        manager->EnqueueSetAllUpdateCounters(-1);
    }
    GISceneManagerClient::UpdateEnvironmentLighting(hash);
}

// Takes the coefficients back only if the asset still points at this manager's array; an asset
// that was given another one meanwhile is left alone. The asset is looked up by instance ID, so
// one that was destroyed is simply not found. The ID is cleared in either case.
void EnlightenRuntimeManager::DetachProbes()
{
    if (m_AttachedProbesID == 0)
        return;
    if (LightProbes* probes = dynamic_cast<LightProbes*>(Object::IDToPointer(m_AttachedProbesID)))
    {
        if (probes->GetRealtimeCoefficients() == &m_PendingCoefficients)
            probes->SetRealtimeCoefficients(nullptr);
    }
    m_AttachedProbesID = 0;
}

// Loads a scene from nothing: clear, make the manager, read the system data, repair, then refresh
// the materials and patch the lightmaps. Probes come last and are optional; a scene without them
// ends early. The repairs queue the kit objects, and the update counters are reset only when a
// repair had jobs.
void EnlightenRuntimeManager::LoadRuntimeData()
{
    Clear();
    // Making the update manager forgets what is loaded: it exists before anything is recorded.
    GetUpdateManager();
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    dynamic_array<Hash128> hashes(kMemTempAlloc);
    if (settings != nullptr)
    {
        // A hash listed twice is one system: read and added once, in the mapping's order.
        std::set<Hash128> seen;
        for (const EnlightenSystemInformation& info : settings->GetEnlightenSceneMapping().m_Systems)
            if (seen.insert(info.radiositySystemHash).second)
                hashes.push_back(info.radiositySystemHash);
    }
    LoadSystemsData(hashes);
    int changed = 0;
    RepairSystemState(m_LoadedSystems, m_Data->GetSystemHashes(), &changed);
    if (changed > 0)
        if (HLRTManager* manager = GetUpdateManager())
            manager->EnqueueSetAllUpdateCounters(-1);
    UpdateAllMaterials();
    // The kit made each system's atlas textures when it allocated the system's output.
    PatchLightmapsOnLightmapSettings();
    LightProbes* probes = GetLightProbes();
    if (probes == nullptr)
        return;
    LoadProbeSetsData();
    m_Data->AppendPendingProbeSets();
    changed = 0;
    RepairProbeSetState(m_LoadedProbeSets, m_Data->GetProbeSetHashes(), &changed);
    if (changed > 0)
        if (HLRTManager* manager = GetUpdateManager())
            manager->EnqueueSetAllUpdateCounters(-1);
    SetRenderingLightProbesCoefficients();
}

// The order matters: ApplyFromSceneLoad runs before the asset's probe sets are read, and the
// coefficient array gets its size here, before the repair in LoadRuntimeData hands the kit
// pointers into it.
void EnlightenRuntimeManager::LoadProbeSetsData()
{
    LightProbes* probes = GetLightProbes();
    if (probes == nullptr)
        return;
    probes->ApplyFromSceneLoad();
    for (const ProbeSetIndex& record : probes->GetData().m_ProbeSets)
        m_Data->AddProbeSetData(record.m_Hash);
    ReallocatePendingCoefficients((int)probes->GetNumProbes());
}

void EnlightenRuntimeManager::LoadSystemsData(const dynamic_array<Hash128>& hashes)
{
    for (const Hash128& hash : hashes)
    {
        // Every block is asked for, whatever became of the others.
        bool loaded = m_Data->AddInputWorkspace(hash);
        // &= has no short circuit, so each call runs. A hash with a missing block logs one error;
        // whether the system can run is decided later in IssueSystemUpdates, which needs at least
        // its core.
        loaded &= m_Data->AddVisibilityData(hash);
        loaded &= m_Data->AddRadiosityData(hash);
        loaded &= m_Data->AddAlbedoData(hash);
        if (!loaded)
            ErrorString(("Failed loading system data for hash: 0x" + Hash128ToString(hash)).c_str());
    }
}

namespace
{
// The shared repair: nothing when the sets agree, else the job list carried out by issue; the
// number of jobs.
template <class TLoaded, class Issue>
int RuntimeManagerRepair(const SortedHashArray<TLoaded>& loaded, const SortedHashArray<Hash128>& wanted, Issue issue)
{
    if (wanted.GetCombinedHash() == loaded.GetCombinedHash())
        return 0;
    JobArray<Hash128, TLoaded> jobs(kMemTempAlloc);
    const int count = CompareHashes(loaded, wanted, jobs);
    if (count != 0 && (!jobs.additions.empty() || !jobs.removals.empty()) && !issue(jobs))
        ErrorString("EnlightenRuntimeManager::Update - Failed to update manager.");
    // The number of jobs asked for, not of jobs that succeeded, so callers reset the update
    // counters after a partly failed repair as well.
    return (int)(jobs.removals.size() + jobs.additions.size());
}
} // namespace

void EnlightenRuntimeManager::RepairSystemState(SortedHashArray<LoadedSystemData>& loaded,
                                                const SortedHashArray<Hash128>& wanted, int* changed)
{
    const int count = RuntimeManagerRepair(
        loaded, wanted, [this](const JobArray<Hash128, LoadedSystemData>& jobs) { return IssueSystemUpdates(jobs); });
    if (changed != nullptr)
        *changed = count;
}

void EnlightenRuntimeManager::RepairProbeSetState(SortedHashArray<LoadedProbeSetData>& loaded,
                                                  const SortedHashArray<Hash128>& wanted, int* changed)
{
    const int count = RuntimeManagerRepair(
        loaded, wanted, [this](const JobArray<Hash128, LoadedProbeSetData>& jobs) { return IssueProbeSetUpdates(jobs); });
    if (changed != nullptr)
        *changed = count;
}

void EnlightenRuntimeManager::UpdateSystems()
{
    int changed = 0;
    RepairSystemState(m_LoadedSystems, m_Data->GetSystemHashes(), &changed);
    if (changed > 0)
        if (HLRTManager* manager = GetUpdateManager())
            manager->EnqueueSetAllUpdateCounters(-1);
}

void EnlightenRuntimeManager::UpdateProbeSets()
{
    int changed = 0;
    RepairProbeSetState(m_LoadedProbeSets, m_Data->GetProbeSetHashes(), &changed);
    if (changed > 0)
        if (HLRTManager* manager = GetUpdateManager())
            manager->EnqueueSetAllUpdateCounters(-1);
}

// Removals first, then additions. A false result means that at least one addition had no
// precomputed data or no manager to go to; those are not recorded and so return as jobs on the
// next repair. Systems that are given up are recorded, which keeps them out of later job lists.
bool EnlightenRuntimeManager::IssueSystemUpdates(const JobArray<Hash128, LoadedSystemData>& jobs)
{
    HLRTManager* manager = GetUpdateManager();
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    const EnlightenSceneMapping* mapping = settings != nullptr ? &settings->GetEnlightenSceneMapping() : nullptr;
    for (const LoadedSystemData& record : jobs.removals)
    {
        if (mapping != nullptr && mapping->RadiositySystemExists(record.hash) &&
            m_LoadedSystems.find(record.hash) != m_LoadedSystems.end())
        {
            const Geo::GeoGuid guid = Hash128ToGuid(record.systemGuid);
            auto known = m_GuidToHash.find(guid);
            // The GUID may by now belong to a system with a different hash; only the record that
            // still owns it removes the system from the kit. The flush has the kit let go of the
            // system before the maps forget it.
            if (known != m_GuidToHash.end() && known->second == record.hash && manager != nullptr)
            {
                manager->EnqueueRemoveSystem(guid, 0);
                manager->FlushCommands();
                m_GuidToHash.erase(guid);
                m_Systems.erase(guid);
                const Hash128 input = GuidToHash128(guid);
                m_SystemRecords.erase(std::remove_if(m_SystemRecords.begin(), m_SystemRecords.end(),
                                                     [&](const SystemData& s) { return s.inputSystemHash == input; }),
                                      m_SystemRecords.end());
            }
        }
        m_LoadedSystems.remove(record.hash);
        // A removed system loses its given-up mark too, so if its hash is wanted again later the
        // kit gets another try.
        m_GivenUpSystems.erase(std::remove(m_GivenUpSystems.begin(), m_GivenUpSystems.end(), record.hash),
                               m_GivenUpSystems.end());
    }
    if (jobs.additions.empty())
        return true;
    bool result = true;
    // A system the kit cannot take is said once, naming it, and recorded as given up: the repair
    // would otherwise try it again every frame. The other systems go on.
    const auto giveUp = [this](const LoadedSystemData& record, const char* reason)
    {
        ErrorString(("Error adding system 0x" + Hash128ToString(record.hash) + ": " + reason +
                     " Its realtime GI is given up.")
                        .c_str());
        m_GivenUpSystems.push_back(record.hash);
        m_LoadedSystems.push_back(record);
    };
    for (const Hash128& hash : jobs.additions)
    {
        const SystemCoreData* data = m_Data->GetSystemData(hash);
        if (data == nullptr || data->radSystemCore == nullptr)
        {
            ErrorString("Error adding system: No precomputed data present.");
            result = false;
            continue;
        }
        const Geo::GeoGuid guid = data->radSystemCore->guid;
        LoadedSystemData loaded;
        loaded.hash = hash;
        loaded.systemGuid = GuidToHash128(guid);
        // A cached system that the scene mapping does not name is recorded as loaded without
        // entering the kit; otherwise it would come back as an addition on each repair.
        if (mapping == nullptr || !mapping->RadiositySystemExists(hash))
        {
            m_LoadedSystems.push_back(loaded);
            continue;
        }
        if (data->radSystemCore->environmentResolution != 8)
        {
            giveUp(loaded, "Environment resolution is not matching.");
            continue;
        }
        if (manager == nullptr)
        {
            ErrorString("Error adding system: Failed to allocate system.");
            result = false;
            continue;
        }
        Enlighten::BaseSystem* system =
            manager->AllocateSystem(data->radSystemCore, data->inputWorkspace, data->visibilityData, 1);
        if (system == nullptr)
        {
            giveUp(loaded, "Failed to allocate system.");
            continue;
        }
        if (!manager->EnqueueAddSystem(system))
        {
            manager->EnqueueRemoveSystem(guid, 0);
            giveUp(loaded, "Failed to add system to manager.");
            continue;
        }
        manager->EnqueueSetObjectParameter(guid, &Enlighten::BaseSystem::SetEmissiveEnvironment, m_EnvironmentGuid);
        m_LoadedSystems.push_back(loaded);
        // From here the system is known by pointer in m_Systems, by GUID in m_GuidToHash and by
        // its record. AlbedoUpdate comes last and marks the GUID in m_AlbedoUpdates;
        // ApplyAlbedoData later needs the m_GuidToHash entry made here to find the texels.
        m_Systems[guid] = system;
        m_GuidToHash.insert(std::make_pair(guid, hash));
        AddSystemRecord(hash, *data);
        AlbedoUpdate(guid);
    }
    return result;
}

// Like IssueSystemUpdates, but without giving up: a set that cannot be allocated or added is not
// recorded, so the next repair tries it again. AllocateAndEnqueProbeSet logs such failures itself;
// the false result here stands for missing data.
bool EnlightenRuntimeManager::IssueProbeSetUpdates(const JobArray<Hash128, LoadedProbeSetData>& jobs)
{
    HLRTManager* manager = GetUpdateManager();
    for (const LoadedProbeSetData& record : jobs.removals)
    {
        const Geo::GeoGuid guid = Hash128ToGuid(record.probeSetGuid);
        auto known = m_GuidToHash.find(guid);
        if (known != m_GuidToHash.end() && known->second == record.hash && manager != nullptr)
        {
            manager->EnqueueRemoveProbeSet(guid, 0);
            manager->FlushCommands();
            m_GuidToHash.erase(guid);
            m_ProbeSets.erase(guid);
        }
        m_LoadedProbeSets.remove(record.hash);
    }
    bool result = true;
    for (const Hash128& hash : jobs.additions)
    {
        const ProbeSetCoreData* data = m_Data->GetProbeSetData(hash);
        if (data == nullptr || data->probeSetCore == nullptr)
        {
            ErrorString("Error adding probeSet: No precomputed data present.");
            result = false;
            continue;
        }
        const Geo::GeoGuid guid = data->probeSetCore->guid;
        if (manager != nullptr && manager->HasProbeSet(guid))
        {
            manager->EnqueueRemoveProbeSet(guid, 0);
            manager->FlushCommands();
        }
        if (AllocateAndEnqueProbeSet(hash, data))
        {
            LoadedProbeSetData loaded;
            loaded.hash = hash;
            loaded.probeSetGuid = GuidToHash128(guid);
            m_LoadedProbeSets.push_back(loaded);
        }
    }
    return result;
}

// Checks the set's place in the coefficient array before the kit allocates, and releases the set
// on each refusal after that. On success the kit has the set and the maps know it by GUID;
// entering it in m_LoadedProbeSets is left to the caller.
bool EnlightenRuntimeManager::AllocateAndEnqueProbeSet(const Hash128& probeSetHash, const ProbeSetCoreData* data)
{
    HLRTManager* manager = GetUpdateManager();
    LightProbes* probes = GetLightProbes();
    const Enlighten::RadProbeSetCore* core = data != nullptr ? data->probeSetCore : nullptr;
    // The kit writes the set's probes from its offset on: a set the array cannot hold is refused,
    // never written past the array's end.
    const SInt64 offset = probes != nullptr ? probes->GetPendingCoefficientsOffset(probeSetHash) : -1;
    // Summed in 64 bits so that it cannot wrap. With 100 records, a set of 20 probes fits at
    // offset 80, since 80 + 20 = 100, but not at 81. A negative offset is refused.
    const bool fits = core != nullptr && offset >= 0 &&
                      offset + (SInt64)core->GetProbeCount() <= (SInt64)m_PendingCoefficients.size();
    // The kit is given a pointer into m_PendingCoefficients, so the array must not be resized
    // while probe sets are loaded; ReallocatePendingCoefficients detaches them first.
    Enlighten::BaseProbeSet* probeSet =
        fits && manager != nullptr
            ? manager->AllocateProbeSet(core, false, nullptr, 4,
                                        reinterpret_cast<float*>(m_PendingCoefficients.data() + offset))
            : nullptr;
    if (probeSet == nullptr)
    {
        ErrorString("Error adding probe set: Failed to allocate probe set.");
        return false;
    }
    if (core->environmentResolution != 8)
    {
        probeSet->Release();
        ErrorString("Error adding probe set: Environment resolution is not matching.");
        return false;
    }
    if (!manager->EnqueueAddProbeSet(probeSet))
    {
        probeSet->Release();
        ErrorString("Error adding probe set: Failed to add probe set to manager.");
        return false;
    }
    const Geo::GeoGuid guid = probeSet->GetId();
    manager->EnqueueSetObjectParameter(guid, &Enlighten::BaseProbeSet::SetEmissiveEnvironment, m_EnvironmentGuid);
    m_ProbeSets[guid] = probeSet;
    m_GuidToHash[guid] = probeSetHash;
    return true;
}

void EnlightenRuntimeManager::RemoveAllSystems()
{
    const SortedHashArray<Hash128> none(kMemDefault);
    RepairSystemState(m_LoadedSystems, none, nullptr);
}

void EnlightenRuntimeManager::RemoveAllProbeSets()
{
    const SortedHashArray<Hash128> none(kMemDefault);
    RepairProbeSetState(m_LoadedProbeSets, none, nullptr);
}

// Uses m_UpdateManager directly, not GetUpdateManager, so that detaching never creates a manager.
// m_LoadedProbeSets is left as it was; Clear empties it afterwards through ClearHashes.
void EnlightenRuntimeManager::DetachAllProbeSetsFromUpdateManager()
{
    HLRTManager* manager = m_UpdateManager;
    if (manager == nullptr)
        return;
    for (const LoadedProbeSetData& record : m_LoadedProbeSets)
    {
        const Geo::GeoGuid guid = Hash128ToGuid(record.probeSetGuid);
        manager->EnqueueRemoveProbeSet(guid, 0);
        m_GuidToHash.erase(guid);
        m_ProbeSets.erase(guid);
    }
    manager->FlushCommands();
}

// The kit's probe sets write through pointers into the array, so they are detached before the
// resize can move it. A negative count is taken as 0.
void EnlightenRuntimeManager::ReallocatePendingCoefficients(int probeCount)
{
    if (m_UpdateManager != nullptr)
        DetachAllProbeSetsFromUpdateManager();
    // New records are zero: the probes read the array before any solve has written them.
    SphericalHarmonicsL1 zero;
    zero.SetZero();
    m_PendingCoefficients.resize_initialized((size_t)std::max(0, probeCount), zero);
}

void EnlightenRuntimeManager::SceneLoadedRuntime()
{
    LoadRuntimeData();
}

// Gives the asset a pointer to the array, not a copy, so the probes read what the kit writes into
// it. If another asset was attached before, it is detached first and no longer reads this array.
void EnlightenRuntimeManager::SetRenderingLightProbesCoefficients()
{
    LightProbes* probes = GetLightProbes();
    if (probes == nullptr)
        return;
    if (m_AttachedProbesID != probes->GetInstanceID())
        DetachProbes();
    probes->SetRealtimeCoefficients(&m_PendingCoefficients);
    m_AttachedProbesID = probes->GetInstanceID();
}

void EnlightenRuntimeManager::AddSystemRecord(const Hash128& radiositySystemHash, const SystemCoreData& record)
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    const EnlightenSystemInformation* info = nullptr;
    if (settings != nullptr)
        for (const EnlightenSystemInformation& candidate : settings->GetEnlightenSceneMapping().m_Systems)
            if (candidate.radiositySystemHash == radiositySystemHash)
            {
                info = &candidate;
                break;
            }
    // A system added again (a new update manager) replaces its record.
    m_SystemRecords.erase(std::remove_if(m_SystemRecords.begin(), m_SystemRecords.end(),
                                         [&](const SystemData& s) { return s.radiositySystemHash == radiositySystemHash; }),
                          m_SystemRecords.end());
    SystemData system;
    system.inputSystemHash = info != nullptr ? info->inputSystemHash : GuidToHash128(record.radSystemCore->guid);
    system.radiositySystemHash = radiositySystemHash;
    system.core = record.radSystemCore;
    system.workspace = record.inputWorkspace;
    system.chartMask = record.chartMask;
    // Outputs of absurd sizes are no system this runtime can hold.
    int width = 0, height = 0;
    if (record.GetAlbedoSize(width, height))
    {
        system.albedoWidth = width;
        system.albedoHeight = height;
    }
    m_SystemRecords.push_back(std::move(system));
}

void EnlightenRuntimeManager::ReleaseSystems()
{
    for (const SystemData& system : m_SystemRecords)
        m_GuidToHash.erase(Hash128ToGuid(system.inputSystemHash));
    m_SystemRecords.clear();
    m_Data->Clear();
}

bool EnlightenRuntimeManager::AlbedoUpdate(const Geo::GeoGuid& system)
{
    if (!::UpdateAlbedo(system, IsRealtimeGIAllowed(), ShouldForceRealtimeGI()))
        return false;
    m_AlbedoUpdates.insert(system);
    return true;
}

namespace
{
// A chunk bound in whole chunks, clamped to [0, count]; NaN counts as 0.
int RuntimeManagerChunkBound(float value, int count)
{
    if (!(value > 0.0f))
        return 0;
    // Compared before the cast, because converting a float beyond the range of int is undefined.
    // With a count of 4, 2.0 gives 2 and 9.0 gives 4.
    return value >= (float)count ? count : (int)value;
}
} // namespace

// Changes a renderer's emission without a call to AlbedoUpdate: the mapping leads from the
// renderer to its system, and the free function works on that system's cached data. The system is
// then marked for FlushAlbedoUpdates by its input hash, the GUID under which m_GuidToHash is asked
// for it.
bool EnlightenRuntimeManager::FastUpdateEmissive(Renderer* renderer, const ColorRGBAf& colour)
{
    const EnlightenSceneMapping* mapping = RuntimeManagerMapping();
    if (mapping == nullptr)
        return false;
    const EnlightenRendererInformation* info =
        mapping->GetRendererInformation(renderer != nullptr ? renderer->GetInstanceID() : 0);
    if (info == nullptr || info->systemId < 0 || (size_t)info->systemId >= mapping->m_Systems.size())
        return false;
    const EnlightenSystemInformation& system = mapping->m_Systems[(size_t)info->systemId];
    SystemCoreData* data = m_Data->GetSystemData(system.radiositySystemHash);
    if (!::FastUpdateEmissive(Hash128ToGuid(info->instanceHash), data, colour))
        return false;
    m_AlbedoUpdates.insert(Hash128ToGuid(system.inputSystemHash));
    return true;
}

// Only notes the system; UpdateMaterialsScheduled does the work in the next PostUpdate, so a
// renderer changed several times in a frame costs its system one update. False means that no
// system was found for the renderer.
bool EnlightenRuntimeManager::ScheduleMaterialUpdate(int rendererInstanceID)
{
    const EnlightenSceneMapping* mapping = RuntimeManagerMapping();
    const Hash128 hash = mapping != nullptr ? mapping->GetInputSystemHash(rendererInstanceID) : Hash128();
    if (hash == Hash128())
        return false;
    m_ScheduledMaterialUpdates.insert(Hash128ToGuid(hash));
    return true;
}

// The rectangle is given in fractions of the terrain, from 0 to 1. An object without terrain
// chunks goes the way of a plain renderer; for a chunked one just the systems the rectangle
// touches are scheduled.
bool EnlightenRuntimeManager::ScheduleTerrainMaterialUpdate(int terrainInstanceID, const Rectf& rect)
{
    const EnlightenSceneMapping* mapping = RuntimeManagerMapping();
    int first = 0, numX = 0, numY = 0;
    if (mapping == nullptr || !mapping->GetTerrainMainChunkSystemId(first, terrainInstanceID, &numX, &numY))
        return ScheduleMaterialUpdate(terrainInstanceID);
    if (numX <= 0 || numY <= 0)
        return true;
    const float sx = 1.0f / (float)numX, sy = 1.0f / (float)numY;
    // Lower bounds round down and upper ones up, so partly covered chunks count. With 4 columns, x
    // 0.3 and width 0.3: floor(1.2) = 1 and ceil(2.4) = 3, so columns 1 and 2 are scheduled.
    const int x0 = RuntimeManagerChunkBound(std::floor(rect.x / sx), numX);
    const int x1 = RuntimeManagerChunkBound(std::ceil((rect.x + rect.width) / sx), numX);
    const int y0 = RuntimeManagerChunkBound(std::floor(rect.y / sy), numY);
    const int y1 = RuntimeManagerChunkBound(std::ceil((rect.y + rect.height) / sy), numY);
    for (int r = y0; r < y1; ++r)
        for (int c = x0; c < x1; ++c)
        {
            // The mapping checked that the terrain's chunks lie inside its system list.
            const SInt64 index = (SInt64)first + (SInt64)r * numX + c;
            // Chunks are stored row by row: with first 10 and 4 columns, row 1 and column 2 give
            // 10 + 4 + 2 = 16.
            if (index < (SInt64)mapping->m_Systems.size())
                m_ScheduledMaterialUpdates.insert(
                    Hash128ToGuid(mapping->m_Systems[(size_t)index].inputSystemHash));
        }
    return true;
}

// Runs each scheduled system once, however often it was scheduled, as the set drops duplicates.
// The set is cleared even when an update failed, so a failed system waits until it is scheduled
// again.
bool EnlightenRuntimeManager::UpdateMaterialsScheduled()
{
    bool result = true;
    for (const Geo::GeoGuid& system : m_ScheduledMaterialUpdates)
        result &= AlbedoUpdate(system);
    m_ScheduledMaterialUpdates.clear();
    return result;
}

bool EnlightenRuntimeManager::UpdateAllMaterials()
{
    bool result = true;
    for (const auto& system : m_Systems)
        result &= AlbedoUpdate(system.first);
    return result;
}

void EnlightenRuntimeManager::InvalidateMaterialHashes()
{
    GISceneManagerClient::InvalidateMaterialHashes();
    // A queued hand-over still points at the texels about to be freed.
    if (m_UpdateManager != nullptr)
        m_UpdateManager->FlushCommands();
    m_Data->ReleaseTextureData();
}

// Queues pointers to the cached texels, not a copy, so the texels must outlive the queued command;
// InvalidateMaterialHashes flushes for that reason. False means that the GUID has no cached data
// or that there is no manager.
bool EnlightenRuntimeManager::ApplyAlbedoData(const Geo::GeoGuid& system)
{
    SystemCoreData* data = m_Data->GetSystemData(GetSystemHash(system));
    if (data == nullptr)
        return false;
    HLRTManager* manager = GetUpdateManager();
    if (manager == nullptr)
        return false;
    Enlighten::SystemAlbedoData albedo;
    albedo.m_MaterialData = nullptr;
    albedo.m_AlbedoTexels = data->GetAlbedoTextureData();
    albedo.m_EmissiveTexels = data->GetEmissiveTextureData();
    albedo.m_EmissiveRange = 8.0f;
    manager->EnqueueSetObjectParameter(system, &Enlighten::BaseSystem::SetAlbedoData, albedo);
    return true;
}

// The version moves once per flush, however many systems changed, and even if one of them could
// not be applied. GetRuntimeTextureHash mixes it in, so the hashes of albedo and emissive textures
// change with it.
void EnlightenRuntimeManager::FlushAlbedoUpdates()
{
    if (m_AlbedoUpdates.empty())
        return;
    for (const Geo::GeoGuid& system : m_AlbedoUpdates)
        ApplyAlbedoData(system);
    ++m_AlbedoVersion;
    m_AlbedoUpdates.clear();
}

void EnlightenRuntimeManager::SetIsBakingLightmaps(bool baking)
{
    if (baking == m_IsBakingLightmaps)
        return;
    m_IsBakingLightmaps = baking;
    UpdateAllMaterials();
}

namespace
{
float RuntimeManagerBounceScale()
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? settings->m_GISettings.m_BounceScale : 1.0f;
}
} // namespace

namespace
{
// A kit whose systems never count down would hold the player in synchronous mode for good.
const int kRuntimeManagerMaxSynchronousUpdates = 1000;
} // namespace

// One frame of work, in an order that is needed: objects are repaired first, so that material
// updates find their systems; worker properties and albedo are queued before the kit's update, so
// that it can use them in this frame; atlases are uploaded after it, because the kit writes into
// them while it runs.
void EnlightenRuntimeManager::PostUpdate()
{
    if (m_UpdateManager == nullptr && (!Prepare() || m_UpdateManager == nullptr))
        return;
    // A new CPU share recreates the manager with its threads; the repairs below load everything
    // again, and the next frame resends the lights and the sky.
    if (ComputeWorkerThreadCount(m_ProcessorCount) != m_WorkerThreadCount && !Prepare())
        return;
    HLRTManager* manager = m_UpdateManager;
    if (manager == nullptr)
        return;

    int changed = 0;
    RepairSystemState(m_LoadedSystems, m_Data->GetSystemHashes(), &changed);
    if (changed > 0)
        manager->EnqueueSetAllUpdateCounters(-1);
    changed = 0;
    RepairProbeSetState(m_LoadedProbeSets, m_Data->GetProbeSetHashes(), &changed);
    if (changed > 0)
        manager->EnqueueSetAllUpdateCounters(-1);
    UpdateCubeMaps();

    UpdateMaterialsScheduled();

    // A refused bounce scale stays in the properties: the next frame finds no difference, so the
    // error shows once per change.
    const float bounce = RuntimeManagerBounceScale();
    if (!(bounce == m_WorkerProperties.m_BounceScale) || m_WorkerProperties.m_ForceResend)
    {
        ApplyBounceScale(bounce);
        if (manager->EnqueueSetWorkerProperties(m_WorkerProperties))
            manager->EnqueueSetAllUpdateCounters(-1);
        else
            ErrorString("EnlightenRuntimeManager: Failed to set worker properties.\n");
    }

    FlushAlbedoUpdates();

    if (m_SynchronousMode)
    {
        // Each counter is set to 1 and the kit is updated until none is above 0, so the whole
        // countdown happens within this frame. A counter that never falls ends the loop after 1000
        // updates.
        for (const auto& system : m_Systems)
            if (system.second != nullptr)
                system.second->SetUpdateCounter(1);
        for (int updates = 0; updates < kRuntimeManagerMaxSynchronousUpdates; ++updates)
        {
            manager->Update();
            ++m_UpdateCount;
            bool remaining = false;
            for (const auto& system : m_Systems)
                remaining |= system.second != nullptr && system.second->GetUpdateCounter() > 0;
            if (!remaining)
                break;
        }
    }
    else
    {
        manager->Update();
        ++m_UpdateCount;
    }

    // With output textures switched off the changed flags are left standing, so the uploads follow
    // once it is switched on again.
    const bool outputChanged = m_ApplyOutputTextures && UploadChangedAtlases();
    for (const auto& probeSet : m_ProbeSets)
        if (probeSet.second != nullptr)
            probeSet.second->GetAndClearUpdated();
    if (outputChanged)
        ++m_OutputVersion;
}

// True when nothing is left to change: the lighting buffers of systems, probe sets and cube maps
// are static and no existing atlas texture waits for its upload. A null object counts as settled.
// A changed flag whose texture is gone does not hold this up, though UploadChangedAtlases counts
// it.
bool EnlightenRuntimeManager::IsConverged() const
{
    for (const auto& entry : m_Systems)
    {
        const Enlighten::BaseSystem* system = entry.second;
        if (system == nullptr)
            continue;
        const AtlasedSystem* atlased = dynamic_cast<const AtlasedSystem*>(system);
        if (!(atlased != nullptr ? atlased->IsLightingBufferStatic() : system->IsStatic()))
            return false;
    }
    for (const auto& entry : m_SystemAtlases)
        for (int index = 0; index < 3; ++index)
            if (entry.second.changed[index] && ResolveAtlasTexture(entry.second, index) != nullptr)
                return false;
    for (const auto& entry : m_ProbeSets)
    {
        const Enlighten::BaseProbeSet* probeSet = entry.second;
        if (probeSet == nullptr || probeSet->GetInputLightingBuffers() == nullptr)
            continue;
        // The core's list bounds the walk, and so does the array the kit holds.
        const int count = std::min(Enlighten::GetInputWorkspaceListLength(probeSet->GetRadProbeSetCore()),
                                   probeSet->GetNumInputLightingBuffers());
        for (int i = 0; i < count; ++i)
        {
            const Enlighten::InputLightingBuffer* buffer = probeSet->GetInputLightingBuffer(i);
            if (buffer != nullptr && !buffer->IsStatic())
                return false;
        }
    }
    return AreCubeMapsConverged();
}

// Resets only the local copy; nothing reaches the kit until the properties are passed to
// EnqueueSetWorkerProperties.
void EnlightenRuntimeManager::ResetWorkerProperties()
{
    m_WorkerProperties = Enlighten::UpdateManagerWorkerProperties();
    m_WorkerProperties.m_Iterations = 1;
    m_WorkerProperties.m_IndirectScale = 1.0f;
    m_WorkerProperties.m_BounceScale = 0.9f;
    m_WorkerProperties.m_TemporalCoherence = 0.75f;
    m_WorkerProperties.m_EnvironmentScale = 1.0f;
    m_WorkerProperties.m_StaticSolveInterval = 0.0625f;
    m_WorkerProperties.m_ProbeScale = 1.0f;
    m_WorkerProperties.m_FreezeInputLighting = false;
    m_WorkerProperties.m_DebugOutput = false;
    m_WorkerProperties.m_UpdateProbes = true;
    m_WorkerProperties.m_UpdateCubeMaps = true;
    m_WorkerProperties.m_UpdateSystems = true;
    m_WorkerProperties.m_ForceResend = false;
}

void EnlightenRuntimeManager::ApplyBounceScale(float bounce)
{
    m_WorkerProperties.m_StaticSolveInterval = 0.125f;
    m_WorkerProperties.m_ForceResend = false;
    m_WorkerProperties.m_BounceScale = bounce;
    m_WorkerProperties.m_FreezeInputLighting = false;
}

int EnlightenRuntimeManager::ComputeWorkerThreadCount()
{
    return ComputeWorkerThreadCount(systeminfo::GetProcessorCount());
}

// Takes the usage as a percentage of the processors, 25 without settings, rounded down but at
// least 1. With 8 processors, 25 gives 2; with 2 processors it gives 0.5, which is cut to 0 and
// then raised to 1. A usage of 150 is treated as 100.
int EnlightenRuntimeManager::ComputeWorkerThreadCount(int processors)
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    const int usage = settings != nullptr ? settings->m_RuntimeCPUUsage : 25;
    const float fraction = std::min(1.0f, std::max(0.0f, (float)usage / 100.0f));
    int count = std::min(processors, (int)((float)processors * fraction));
    if (count <= 0)
        count = 1;
    return count;
}

// Makes the manager on first use. Since Prepare calls ClearHashes, a first call in the middle of
// recording would lose what was recorded so far; LoadRuntimeData therefore calls it up front. Null
// without an instance or when Prepare fails.
HLRTManager* EnlightenRuntimeManager::GetUpdateManager()
{
    if (s_Instance == nullptr)
        return nullptr;
    if (s_Instance->m_UpdateManager == nullptr && !s_Instance->Prepare())
        return nullptr;
    return s_Instance->m_UpdateManager;
}

// Builds a fresh thread group and manager after tearing down the old pair. The records are
// emptied, so the repairs see each cached system and probe set as missing and add it again. If
// either creation fails it returns false with m_UpdateManager null, and the next PostUpdate tries
// again.
bool EnlightenRuntimeManager::Prepare()
{
    if (m_UpdateManager != nullptr)
    {
        m_UpdateManager->FlushCommands();
        m_UpdateManager->StopWorking();
        m_UpdateManager->Release();
        m_UpdateManager = nullptr;
    }
    // The group runs only under the manager released above.
    if (m_ThreadGroup != nullptr)
        m_ThreadGroup->Release();
    m_ThreadGroup = nullptr;
    ClearHashes();
    // The GI scene manager sends the environment and every light again.
    m_EnvironmentHash = Hash128();
    m_Lights.clear_dealloc();

    m_ProcessorCount = systeminfo::GetProcessorCount();
    m_WorkerThreadCount = ComputeWorkerThreadCount(m_ProcessorCount);
    m_ThreadGroup = HLRTThreadGroup::Create(m_WorkerThreadCount);
    if (m_ThreadGroup == nullptr)
        return false;
    Enlighten::UpdateManagerProperties properties;
    properties.m_TextureAllocator = &m_TextureAllocator;
    properties.m_Flags = 0;
    properties.m_IrradianceFormat = 6;
    properties.m_DirectionalFormat = 6;
    properties.m_SolveProbes = 1;
    properties.m_SolveCubeMaps = 1;
    properties.m_ProbeOutputOrder = 4;
    properties.m_Reserved0 = 0;
    properties.m_Reserved1 = 0;
    properties.m_Reserved2 = 0;
    properties.m_ThreadGroup = m_ThreadGroup;
    properties.m_CommandThreadPriority = 0;
    properties.m_CommandThreadStackSize = 0;
    properties.m_CommandThreadAffinity = -1;
    properties.m_WorkerThreadAffinity = -1;
    properties.m_ProfileFlags = 0;
    properties.m_Profiling = false;
    m_UpdateManager = HLRTManager::Create(properties);
    if (m_UpdateManager == nullptr)
        return false;
    ApplyBounceScale(RuntimeManagerBounceScale());
    if (!m_UpdateManager->EnqueueSetWorkerProperties(m_WorkerProperties))
        return false;
    m_UpdateManager->EnqueueSetAllUpdateCounters(-1);
    return true;
}

// Returns true without sending anything when the scene's scale is already in the properties and
// neither force nor m_ForceResend asks for more. The new scale is stored before the sending, so it
// stays there even when the sending fails.
bool EnlightenRuntimeManager::SetWorkerProperties(bool force)
{
    const float bounce = RuntimeManagerBounceScale();
    if (!force && bounce == m_WorkerProperties.m_BounceScale && !m_WorkerProperties.m_ForceResend)
        return true;
    ApplyBounceScale(bounce);
    HLRTManager* manager = GetUpdateManager();
    if (manager == nullptr || !manager->EnqueueSetWorkerProperties(m_WorkerProperties))
        return false;
    manager->EnqueueSetAllUpdateCounters(-1);
    return true;
}

// Forgets the records only; nothing is released or removed in the kit. Clear therefore queues its
// removals from these lists first, and Prepare calls this once the old manager is gone.
void EnlightenRuntimeManager::ClearHashes()
{
    m_LoadedSystems.clear();
    m_GivenUpSystems.clear();
    m_LoadedProbeSets.clear();
    m_LoadedCubeMaps.clear();
    m_GuidToHash.clear();
    m_Systems.clear();
    m_ProbeSets.clear();
    m_CubeMaps.clear();
    m_CubeMapIndexToHash.clear();
    m_CubeMapRuntimeData.clear();
}

// Takes the scene out while the manager itself stays. The kit's removals are queued from the
// loaded lists and flushed before ReleaseSystems empties the data cache those objects were built
// from; ClearHashes comes later, since it wipes the very lists read here.
void EnlightenRuntimeManager::Clear()
{
    GISceneManagerClient::Clear();
    m_ScheduledMaterialUpdates.clear();
    m_AlbedoUpdates.clear();
    m_AlbedoVersion = 0;
    m_OutputVersion = 0;
    if (m_UpdateManager != nullptr)
    {
        // Given-up systems are in the loaded list only to stop further tries; the kit does not
        // hold them, so no removal is queued.
        for (const LoadedSystemData& system : m_LoadedSystems)
            if (std::find(m_GivenUpSystems.begin(), m_GivenUpSystems.end(), system.hash) == m_GivenUpSystems.end())
                m_UpdateManager->EnqueueRemoveSystem(Hash128ToGuid(system.systemGuid), 0);
        DetachAllProbeSetsFromUpdateManager();
        for (const LoadedCubeMapData& cubeMap : m_LoadedCubeMaps)
            m_UpdateManager->EnqueueRemoveCubeMap(Hash128ToGuid(cubeMap.cubeMapGuid), 0);
        m_UpdateManager->FlushCommands();
        m_UpdateManager->Clear();
    }
    ReleaseSystems();
    ResetWorkerProperties();
    ClearSystemAtlasArray(true);
    FreeRenderingAtlases();
    m_EnvironmentResolution = 8;
    if (m_EnvironmentData != nullptr)
        ORVEX_FREE(kMemGI, m_EnvironmentData);
    m_EnvironmentData = nullptr;
    m_EnvironmentDataSize = 0;
    std::memset(m_EnvironmentGuid.bytes, 0xFF, sizeof(m_EnvironmentGuid.bytes));
    m_IsBakingLightmaps = false;
    m_UpdateCount = 0;
    ClearHashes();
    // The array stays (a scene without probes keeps it); the asset stops reading it until the
    // next load hands it over again.
    DetachProbes();
}

// Whatever is not directional counts as irradiance. The normals slot is never returned:
// GetSystemTexturePointer fills it from cached data together with directionality.
EnlightenRuntimeManager::DynamicTextureType EnlightenRuntimeManager::RemapOutputTextureType(
    Enlighten::OutputTextureType type)
{
    return type == Enlighten::ENLIGHTEN_OUTPUT_DIRECTIONAL ? kDirectionality : kIrradiance;
}

// Textures are held by instance ID, not by pointer, so one destroyed elsewhere resolves to null,
// and the user can make it again or skip it.
Texture2D* EnlightenRuntimeManager::ResolveAtlasTexture(const DynamicOutputTextures& record, int index)
{
    const int id = record.textureIDs[index];
    return id != 0 ? dynamic_cast<Texture2D*>(static_cast<Object*>(PPtr<Object>(id))) : nullptr;
}

namespace
{
// The atlas side as the textures are made; sides no texture can have give no atlas.
bool RuntimeManagerAtlasUsable(const EnlightenSystemAtlasInformation& atlas)
{
    return atlas.atlasSize > 0 && atlas.atlasSize <= 16384;
}

// Scene data: the rectangle must lie inside the atlas on both axes.
bool RuntimeManagerRectangleInside(int offset, int size, int atlasSize)
{
    // Summed in 64 bits, as the values come from scene data: in 32 bits an offset of 2147483647
    // plus 1 would overflow. In an atlas of 1024, offset 1000 holds a size of 24 but not 25.
    return offset >= 0 && size >= 0 && (long long)offset + size <= atlasSize;
}

Texture2D* RuntimeManagerBuildAtlasTexture(int size, bool rgbm)
{
    Texture2D* texture = BuildSystemTexture(size, size, kTexFormatRGBA32);
    if (texture != nullptr && rgbm)
        texture->SetUsageMode(kTexUsageLightmapRGBM);
    return texture;
}
} // namespace

// Gives the address of a system's rectangle inside its shared atlas, making the atlas texture on
// first use. Whoever writes there has to step from row to row by GetSystemTexturePitch, since a
// row of the atlas may be wider than the rectangle. Null is returned for an unknown system, an
// unusable atlas or a rectangle that sticks out.
UInt8* EnlightenRuntimeManager::GetSystemTexturePointer(const Geo::GeoGuid& guid, Enlighten::OutputTextureType type,
                                                        int width, int height)
{
    const EnlightenSceneMapping* mapping = RuntimeManagerMapping();
    if (mapping == nullptr)
        return nullptr;
    const EnlightenSystemInformation* info = mapping->GetEnlightenSystemForInputSystemHash(GuidToHash128(guid));
    const int index = RemapOutputTextureType(type);
    const EnlightenSystemAtlasInformation* atlas = info != nullptr ? mapping->GetSystemAtlas(info) : nullptr;
    if (info == nullptr || atlas == nullptr || !RuntimeManagerAtlasUsable(*atlas))
        return nullptr;
    const int size = atlas->atlasSize;
    if (!RuntimeManagerRectangleInside(info->atlasOffsetX, width, size) ||
        !RuntimeManagerRectangleInside(info->atlasOffsetY, height, size))
        return nullptr;
    DynamicOutputTextures& record = m_SystemAtlases[atlas->atlasHash];
    if (ResolveAtlasTexture(record, index) == nullptr)
    {
        Texture2D* texture = RuntimeManagerBuildAtlasTexture(size, true);
        record.textureIDs[index] = texture != nullptr ? texture->GetInstanceID() : 0;
        record.changed[index] = true;
    }
    // Normals come from the cached data, not from the kit, so they are copied when the directional
    // output is asked for. Without a source texture the normals atlas is still made, and just this
    // system's part of it goes without a copy.
    if (index == kDirectionality)
    {
        Texture2D* normals = ResolveAtlasTexture(record, kNormals);
        if (normals == nullptr)
        {
            normals = RuntimeManagerBuildAtlasTexture(size, false);
            record.textureIDs[kNormals] = normals != nullptr ? normals->GetInstanceID() : 0;
        }
        const SystemCoreData* data = m_Data->GetSystemData(info->radiositySystemHash);
        const RadiosityNormalTexture* source = data != nullptr ? data->normalTexture : nullptr;
        ImageReference destination;
        if (normals != nullptr && source != nullptr && source->data != nullptr && source->width > 0 &&
            source->height > 0 && normals->GetWriteImageReference(&destination, 0, 0))
        {
            const ImageReference from(source->width, source->height,
                                      (int)GetRowBytesFromWidthAndFormat(source->width, kTexFormatRGBA32),
                                      kTexFormatRGBA32, source->data);
            // The blit is cut to the atlas: a normal texture larger than its rectangle stays inside.
            ImageReference target = destination.ClipImage(info->atlasOffsetX, info->atlasOffsetY, source->width,
                                                          source->height);
            target.BlitImage(0, 0, from);
        }
        record.changed[kNormals] = true;
    }
    Texture2D* texture = ResolveAtlasTexture(record, index);
    if (texture == nullptr)
        return nullptr;
    texture->UnshareTextureData();
    UInt8* base = texture->GetRawImageData(0);
    if (base == nullptr)
        return nullptr;
    // Full rows before the rectangle plus the texels to its left: in an atlas of 1024 with 4096
    // bytes a row, offset (16, 8) gives 8 * 4096 + 16 * 4 = 32832 bytes.
    return base + (size_t)GetRowBytesFromWidthAndFormat(size, kTexFormatRGBA32) * (size_t)info->atlasOffsetY +
           (size_t)info->atlasOffsetX * (size_t)GetBytesFromTextureFormat(kTexFormatRGBA32);
}

// The stride of a whole atlas row, not of the system's own width: an atlas of 512 gives 512 * 4 =
// 2048 bytes. 0 means that there is no usable atlas.
int EnlightenRuntimeManager::GetSystemTexturePitch(const Geo::GeoGuid& guid, Enlighten::OutputTextureType) const
{
    const EnlightenSceneMapping* mapping = RuntimeManagerMapping();
    if (mapping == nullptr)
        return 0;
    const EnlightenSystemInformation* info = mapping->GetEnlightenSystemForInputSystemHash(GuidToHash128(guid));
    const EnlightenSystemAtlasInformation* atlas = info != nullptr ? mapping->GetSystemAtlas(info) : nullptr;
    if (atlas == nullptr || !RuntimeManagerAtlasUsable(*atlas))
        return 0;
    return (int)GetRowBytesFromWidthAndFormat(atlas->atlasSize, kTexFormatRGBA32);
}

// Only sets a flag. Several systems of one atlas may set it during an update, and
// UploadChangedAtlases then uploads the texture once.
void EnlightenRuntimeManager::MarkSystemTextureUpdate(const Geo::GeoGuid& guid, Enlighten::OutputTextureType type)
{
    const EnlightenSceneMapping* mapping = RuntimeManagerMapping();
    const EnlightenSystemAtlasInformation* atlas =
        mapping != nullptr ? mapping->GetSystemAtlasForInputSystemHash(GuidToHash128(guid)) : nullptr;
    if (atlas == nullptr)
        return;
    m_SystemAtlases[atlas->atlasHash].changed[RemapOutputTextureType(type)] = true;
}

bool EnlightenRuntimeManager::UploadChangedAtlases()
{
    // A flag counts as a change even when its texture is gone, so the output version still moves.
    bool changed = false;
    for (auto& entry : m_SystemAtlases)
    {
        for (int index = 0; index < 3; ++index)
        {
            if (!entry.second.changed[index])
                continue;
            entry.second.changed[index] = false;
            changed = true;
            if (Texture2D* texture = ResolveAtlasTexture(entry.second, index))
                texture->Apply(false, false);
        }
    }
    return changed;
}

void EnlightenRuntimeManager::ClearSystemAtlasArray(bool destroyTextures)
{
    if (destroyTextures)
        for (const auto& entry : m_SystemAtlases)
            for (int index = 0; index < 3; ++index)
                if (Texture2D* texture = ResolveAtlasTexture(entry.second, index))
                    DestroySingleObject(texture);
    m_SystemAtlases.clear();
}

// CopyAtlasesToRenderingAtlases copies IDs, so a record here may name a texture that
// ClearSystemAtlasArray has already destroyed; it then resolves to null and is skipped.
void EnlightenRuntimeManager::FreeRenderingAtlases()
{
    for (const DynamicOutputTextures& record : m_RenderingAtlases)
        for (int index = 0; index < 3; ++index)
            if (Texture2D* texture = ResolveAtlasTexture(record, index))
                DestroySingleObject(texture);
    m_RenderingAtlases.clear_dealloc();
}

void EnlightenRuntimeManager::CopyAtlasesToRenderingAtlases()
{
    m_RenderingAtlases.reserve(m_SystemAtlases.size());
    for (const auto& entry : m_SystemAtlases)
        m_RenderingAtlases.push_back(entry.second);
}

// Takes the input system hash and an index from 0 to 2. Systems that share an atlas get the same
// texture, so where a system lies in it must be taken from the mapping.
Texture2D* EnlightenRuntimeManager::GetSystemTexture(const Hash128& inputSystemHash, int index) const
{
    const EnlightenSceneMapping* mapping = RuntimeManagerMapping();
    if (mapping == nullptr || index < 0 || index > 2)
        return nullptr;
    const EnlightenSystemAtlasInformation* atlas = mapping->GetSystemAtlasForInputSystemHash(inputSystemHash);
    if (atlas == nullptr)
        return nullptr;
    auto found = m_SystemAtlases.find(atlas->atlasHash);
    if (found == m_SystemAtlases.end())
        return nullptr;
    return ResolveAtlasTexture(found->second, index);
}

// Builds one record per atlas in the mapping's order, so a position in the list is an atlas index.
// Each atlas is looked up through its first system, and GetTextureIDOrBlackFallback stands in for
// a texture that does not exist. With no atlases an empty list is handed over.
void EnlightenRuntimeManager::PatchLightmapsOnLightmapSettings()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr)
        return;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    const size_t count = mapping.m_SystemAtlases.size();
    if (count == 0)
    {
        settings->SetDynamicGILightmapTextures(nullptr, 0);
        return;
    }
    std::vector<RealtimeLightmapIDData> records(count);
    for (size_t j = 0; j < count; ++j)
    {
        const int first = mapping.m_SystemAtlases[j].firstSystemId;
        Hash128 hash;
        if (first >= 0 && (size_t)first < mapping.m_Systems.size())
            hash = mapping.m_Systems[first].inputSystemHash;
        records[j].lightmap = GetTextureIDOrBlackFallback(GetSystemTexture(hash, 0));
        records[j].directionality = GetTextureIDOrBlackFallback(GetSystemTexture(hash, 1));
        records[j].normal = GetTextureIDOrBlackFallback(GetSystemTexture(hash, 2));
    }
    settings->SetDynamicGILightmapTextures(records.data(), (UInt32)count);
}

// The hash changes when the texture's content may have changed, so a copy kept under the old hash
// is not taken for the new one. Albedo and emissive follow m_AlbedoVersion, outputs and lit points
// m_OutputVersion; other kinds have no version and keep one hash per system.
Hash128 EnlightenRuntimeManager::GetRuntimeTextureHash(const Hash128& system, int kind) const
{
    Hash128 hash = system;
    const SInt32 type = kind;
    SInt32 version;
    if (kind == kGITextureAlbedo || kind == kGITextureEmissive)
        version = m_AlbedoVersion;
    else if (kind == kGITextureIrradiance || kind == kGITextureDirectionality ||
             kind == kGITextureLitInputPoints)
        version = m_OutputVersion;
    else
    {
        FoldValue(hash, type);
        return hash;
    }
    // The overlay asks every frame: both words in one call.
    SpookyHash::HashTwoWords((UInt32)type, (UInt32)version, &hash.hashData.u64[0], &hash.hashData.u64[1]);
    return hash;
}

namespace
{
// A copy of the system's input lighting as the kit holds it once every queued command ran; null
// when the kit has none of the system.
Enlighten::InputLightingBuffer* RuntimeManagerCopyInputLighting(HLRTManager* manager, const Geo::GeoGuid& system)
{
    // The worker writes through the address of this local, so the flush below must have run the
    // command before the function returns. The caller owns the copy and frees it, as
    // GetLitDusterPoints does with Geo::AlignedFree.
    Enlighten::InputLightingBuffer* copy = nullptr;
    if (manager == nullptr)
        return nullptr;
    Enlighten::CopyInputLightingBufferInfo info;
    info.m_SystemId = system;
    info.m_Buffer = &copy;
    manager->EnqueueWorkerFunctionCall(&Enlighten::CopyInputLightingBuffer, info);
    manager->FlushCommands();
    return copy;
}
} // namespace

// Leads from the kit's GUID, which for systems is also used as the input system hash, to the
// radiosity hash under which m_Data files the system. An unknown GUID gives an empty hash.
Hash128 EnlightenRuntimeManager::GetSystemHash(const Geo::GeoGuid& guid) const
{
    const auto found = m_GuidToHash.find(guid);
    return found != m_GuidToHash.end() ? found->second : Hash128();
}

int EnlightenRuntimeManager::GetNumLitDusterPoints(const Hash128& system) const
{
    const auto found = m_GuidToHash.find(Hash128ToGuid(system));
    if (found == m_GuidToHash.end())
        return -1;
    const SystemCoreData* record = m_Data->GetSystemData(found->second);
    if (record == nullptr || record->inputWorkspace == nullptr)
        return -1;
    return Enlighten::GetNumberOfPointsInInputWorkspace(record->inputWorkspace);
}

// Appends to points without clearing it first. Points the workspace cannot give are skipped, so
// the result may be shorter than GetNumLitDusterPoints says, and its indices need not be those of
// the workspace. Copying the lighting flushes the kit's command queue.
bool EnlightenRuntimeManager::GetLitDusterPoints(const Hash128& system, dynamic_array<EnlightenDebugPoint>& points) const
{
    const Geo::GeoGuid guid = Hash128ToGuid(system);
    const auto found = m_GuidToHash.find(guid);
    if (found == m_GuidToHash.end())
        return false;
    const SystemCoreData* record = m_Data->GetSystemData(found->second);
    if (record == nullptr || record->inputWorkspace == nullptr)
        return false;
    const Enlighten::InputWorkspace* workspace = record->inputWorkspace;
    Enlighten::InputLightingBuffer* lighting = RuntimeManagerCopyInputLighting(GetUpdateManager(), guid);
    const int count = Enlighten::GetNumberOfPointsInInputWorkspace(workspace);
    for (int i = 0; i < count; ++i)
    {
        Enlighten::InputWorkspaceDebugPoint point;
        if (!Enlighten::GetInputWorkspaceDebugPoint(workspace, &point, i))
            continue;
        // Unlit (black) when the kit holds no lighting of the system.
        Enlighten::GetInputWorkspaceLitDebugPoint(workspace, &point, i, lighting);
        EnlightenDebugPoint out;
        // Keeps the low 24 bits and sets the top byte to 1: 0xAB000005 becomes 0x01000005.
        out.flags = (point.m_Flags & 0xFFFFFFu) | 0x01000000u;
        for (int c = 0; c < 3; ++c)
        {
            out.colour[c] = point.m_Colour[c];
            out.position[c] = point.m_Position[c];
            out.normal[c] = point.m_Normal[c];
        }
        out.colour[3] = 1.0f;
        points.push_back(out);
    }
    Geo::AlignedFree(lighting, "inputBuffer");
    return true;
}

// The hash is the radiosity hash, passed to m_Data as it is. Without a record, workspace is left
// untouched; with a record that has no workspace it is set to null and the result is false.
bool EnlightenRuntimeManager::GetInputWorkspace(const Hash128& hash, const Enlighten::InputWorkspace*& workspace) const
{
    const SystemCoreData* record = m_Data->GetSystemData(hash);
    if (record == nullptr)
        return false;
    workspace = record->inputWorkspace;
    return workspace != nullptr;
}

// Here too the hash is the radiosity hash, and the system's GUID is found through m_SystemRecords.
// On success the caller owns buffer and must free it, while workspace still belongs to the data
// cache. When the kit has no lighting for the system, the result is false although workspace has
// been set.
bool EnlightenRuntimeManager::GetInputLightingData(const Hash128& hash, const Enlighten::InputWorkspace*& workspace,
                                                   Enlighten::InputLightingBuffer*& buffer)
{
    HLRTManager* manager = GetUpdateManager();
    const auto loaded = std::find_if(m_SystemRecords.begin(), m_SystemRecords.end(),
                                     [&](const SystemData& system) { return system.radiositySystemHash == hash; });
    if (loaded == m_SystemRecords.end())
        return false;
    const Geo::GeoGuid guid = Hash128ToGuid(loaded->inputSystemHash);
    const SystemCoreData* record = m_Data->GetSystemData(hash);
    if (record == nullptr || record->inputWorkspace == nullptr)
        return false;
    workspace = record->inputWorkspace;
    buffer = RuntimeManagerCopyInputLighting(manager, guid);
    return buffer != nullptr;
}

const EnlightenRuntimeManager::SystemData* EnlightenRuntimeManager::FindSystemData(const Hash128& inputSystemHash) const
{
    for (const SystemData& candidate : m_SystemRecords)
        if (candidate.inputSystemHash == inputSystemHash)
            return &candidate;
    return nullptr;
}

namespace
{
// The record's albedo (kind 1) or emissive texels as they stand, and their size; null while the
// system has no core or the texels were not made (or were dropped).
const UInt8* RuntimeManagerAlbedoTexels(const RadiosityDataManager& data, const Hash128& hash, int kind,
                                        int& width, int& height)
{
    const SystemCoreData* record = data.GetSystemData(hash);
    if (record == nullptr || record->radSystemCore == nullptr)
        return nullptr;
    const UInt8* texels =
        kind == kGITextureAlbedo ? record->GetAlbedoTextureData() : record->GetEmissiveTextureData();
    int w = 0, h = 0;
    if (texels == nullptr || !record->GetAlbedoSize(w, h))
        return nullptr;
    width = w;
    height = h;
    return texels;
}
} // namespace

// The sizes come from different places: albedo and emissive from the cached record, whose texels
// must exist; the output kinds from the core; lit points from their count. Read width and height
// only when the result is true.
bool EnlightenRuntimeManager::GetRuntimeTextureSize(const Hash128& system, int kind, int& width, int& height) const
{
    const SystemData* data = FindSystemData(system);
    switch (kind)
    {
        case kGITextureAlbedo:
        case kGITextureEmissive:
        {
            const Hash128 hash = GetSystemHash(Hash128ToGuid(system));
            return RuntimeManagerAlbedoTexels(*m_Data, hash, kind, width, height) != nullptr;
        }
        case kGITextureNone:
        case kGITextureIrradiance:
        case kGITextureDirectionality:
            if (data == nullptr || data->core == nullptr)
                return false;
            width = data->core->outputWidth;
            height = data->core->outputHeight;
            return true;
        case kGITextureLitInputPoints:
        {
            const int count = GetNumLitDusterPoints(system);
            if (count < 1)
                return false;
            // A nearly square grid with room for each point: 10 points give width 3 and height 3 +
            // 1 = 4, so 12 cells. 9 points also give 3 by 4, with a row to spare.
            width = std::max(1, (int)std::sqrt((double)count));
            height = (int)((float)count / (float)width) + 1;
            return true;
        }
        default:
            return false;
    }
}

// Serves lit points, albedo and emissive only; irradiance and directionality lie in an atlas, and
// CreateRuntimeTexture reads them there. pixelCount bounds the write: a buffer that is too small
// gives false and stays untouched.
bool EnlightenRuntimeManager::GetRuntimeTextureData(const Hash128& system, int kind, ColorRGBA32* pixels,
                                                    int pixelCount) const
{
    if (kind == kGITextureLitInputPoints)
    {
        dynamic_array<EnlightenDebugPoint> points;
        if (pixels == nullptr || pixelCount < 0 || !GetLitDusterPoints(system, points) ||
            points.size() > (size_t)pixelCount)
            return false;
        std::fill(pixels, pixels + pixelCount, ColorRGBA32(0, 0, 0, 0));
        for (size_t i = 0; i < points.size(); ++i)
        {
            UInt8 channels[4];
            // Rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128 and 1.0 becomes 255. NaN ends up as
            // 0, because std::max returns its first argument when the comparison with NaN fails.
            for (int c = 0; c < 4; ++c)
                channels[c] = (UInt8)(std::min(1.0f, std::max(0.0f, points[i].colour[c])) * 255.0f + 0.5f);
            pixels[i] = ColorRGBA32(channels[0], channels[1], channels[2], channels[3]);
        }
        return true;
    }
    if (kind != kGITextureAlbedo && kind != kGITextureEmissive)
        return false;
    int width = 0, height = 0;
    if (pixels == nullptr || !GetRuntimeTextureSize(system, kind, width, height))
        return false;
    // The caller's buffer bounds what is written.
    if ((long long)width * height > (long long)pixelCount)
        return false;
    const UInt8* source =
        RuntimeManagerAlbedoTexels(*m_Data, GetSystemHash(Hash128ToGuid(system)), kind, width, height);
    // source is not null here, since the size call above succeeds only when the same lookup finds
    // texels. They are copied byte for byte, without conversion.
    std::memcpy(pixels, source, (size_t)width * (size_t)height * sizeof(ColorRGBA32));
    return true;
}

// Builds a separate texture for one system, or for the whole terrain when the system is one of its
// chunks. Outputs are read back from the atlas, other kinds are put together chunk by chunk, and a
// plain system is copied as it is. The texture is made last, so an earlier failure returns null
// with nothing to destroy.
Texture2D* EnlightenRuntimeManager::CreateRuntimeTexture(const Hash128& system, int kind) const
{
    int w = 0, h = 0;
    if (!GetRuntimeTextureSize(system, kind, w, h) || w <= 0 || h <= 0)
        return nullptr;
    const EnlightenSceneMapping* mapping = RuntimeManagerMapping();
    const EnlightenSystemInformation* info =
        mapping != nullptr ? mapping->GetEnlightenSystemForInputSystemHash(system) : nullptr;
    if (info == nullptr)
        return nullptr;
    int numX = 0, numY = 0;
    // The limit of 4096 chunks bounds the loop over them below; the product is taken in 64 bits so
    // that it cannot overflow before it is compared. A larger grid is treated as a single system.
    const bool chunked = mapping->GetTerrainNumChunks(numX, numY, system) && numX > 0 && numY > 0 &&
                         (long long)numX * numY <= 4096;
    int W = w, H = h;
    std::vector<ColorRGBA32> pixels;
    if (kind == kGITextureIrradiance || kind == kGITextureDirectionality)
    {
        Texture2D* atlasTexture = GetSystemTexture(system, kind == kGITextureIrradiance ? 0 : 1);
        if (atlasTexture == nullptr)
            return nullptr;
        // Four chunks of 17 texels in a row span (17 - 1) * 4 + 1 = 65 texels, not 68.
        if (chunked)
        {
            // Neighbouring chunks share their border texel.
            W = (w - 1) * numX + 1;
            H = (h - 1) * numY + 1;
        }
        pixels.resize((size_t)W * H);
        if (!atlasTexture->GetPixels(info->atlasOffsetX, info->atlasOffsetY, W, H, 0, pixels.data(), 0))
            return nullptr;
    }
    else if (chunked)
    {
        W = w * numX;
        H = h * numY;
        pixels.assign((size_t)W * H, ColorRGBA32(0, 0, 0, 0));
        const int first = mapping->GetSystemIdFromInputSystemHash(system);
        const EnlightenRendererInformation* renderers = mapping->GetRenderersBegin(first);
        if (renderers == nullptr)
            return nullptr;
        const int terrain = renderers->renderer.GetInstanceID();
        std::vector<ColorRGBA32> chunkPixels((size_t)w * h);
        for (int i = 0; i < numX * numY; ++i)
        {
            if (first < 0 || (size_t)first + i >= mapping->m_Systems.size())
                return nullptr;
            const Hash128& chunk = mapping->m_Systems[first + i].inputSystemHash;
            Vector4f uvst;
            if (!GetRuntimeTextureData(chunk, kind, chunkPixels.data(), w * h) ||
                !mapping->GetTerrainChunkUVST(uvst, terrain, chunk))
                return nullptr;
            // A placement of scale 0 or outside the grid is no chunk of this terrain.
            if (!(uvst.x != 0.0f) || !(uvst.y != 0.0f))
                return nullptr;
            // Offset divided by scale is the chunk's cell: scale 0.25 and offset 0.5 give 2.
            // Adding 0.5 before the floor rounds to nearest, so 1.9999 also gives 2.
            const float fx = std::floor(uvst.z / uvst.x + 0.5f), fy = std::floor(uvst.w / uvst.y + 0.5f);
            if (!(fx >= 0.0f && fx < (float)numX && fy >= 0.0f && fy < (float)numY))
                return nullptr;
            const int cx = (int)fx, cy = (int)fy;
            // Copied row by row, because the target is wider than a chunk. With chunks of 16 by 16
            // and W 64, row 0 of the chunk in cell (2, 1) starts at 16 * 64 + 2 * 16 = 1056.
            for (int r = 0; r < h; ++r)
                std::copy(chunkPixels.begin() + (size_t)r * w, chunkPixels.begin() + (size_t)(r + 1) * w,
                          pixels.begin() + ((size_t)(cy * h + r) * W + (size_t)cx * w));
        }
    }
    else
    {
        pixels.resize((size_t)w * h);
        if (!GetRuntimeTextureData(system, kind, pixels.data(), w * h))
            return nullptr;
    }
    Texture2D* texture = BuildSystemTexture(W, H, kTexFormatRGBA32);
    if (texture == nullptr)
        return nullptr;
    texture->SetPixels32(0, pixels.data(), W * H);
    texture->UpdateImageDataDontTouchMipmap();
    if (kind != kGITextureIrradiance && kind != kGITextureDirectionality)
        texture->SetFilterMode(0);
    return texture;
}

// The constructor attaches to the scene manager, so that one is started first, and the kit's
// allocator is set before this manager can ask the kit for anything. A second call keeps the
// existing instance.
void EnlightenRuntimeManager::InitializeClass()
{
    GISceneManager::InitializeClass();
    Geo::SetMemoryAllocator(&GetEnlightenMemoryAllocator());
    if (s_Instance == nullptr)
        s_Instance = new (s_RuntimeStorage) EnlightenRuntimeManager();
    SetIEnlighten(s_Instance);
}

// Undoes InitializeClass in reverse. The interface is cleared only if it still points here, so
// another implementation stays in place. The destructor releases kit objects and detaches from the
// scene manager, so it has to run before the allocator is taken away and the scene manager is
// cleaned up.
void EnlightenRuntimeManager::CleanupClass()
{
    if (GetIEnlighten() == s_Instance)
        SetIEnlighten(nullptr);
    if (s_Instance != nullptr)
    {
        s_Instance->~EnlightenRuntimeManager();
        s_Instance = nullptr;
    }
    Geo::SetMemoryAllocator(nullptr);
    GISceneManager::CleanupClass();
}

namespace
{
// Here rather than beside the class: the player reaches this file through InstallGIClasses, so the
// linker keeps the registration.
RegisterRuntimeInitializeAndCleanup s_RegisterOverlayManager(OverlayManager::InitializeClass,
                                                             OverlayManager::CleanupClass, 0);
} // namespace

// The class slots are only filled here; a class is registered when its slot is called. The level
// completion hooks take plain Object references, so the code that calls them needs no knowledge of
// LightmapSettings or Renderer.
void InstallGIClasses()
{
    g_RegisterClassLightProbes = RegisterClass_LightProbesReal;
    g_RegisterClassLightProbesLegacy = RegisterClass_LightProbesLegacyReal;
    g_RegisterClassLightProbeGroup = RegisterClass_LightProbeGroupReal;
    g_RegisterClassLightmapSettings = RegisterClass_LightmapSettingsReal;
    g_RegisterClassReflectionProbe = RegisterClass_ReflectionProbeReal;
    InstallReflectionProbes();
    InstallLightProbeSampling();
    g_AmbientProbeBakeSlot = AmbientProbeBaker::BakeAmbientProbe;
    LevelCompletionHooks& hooks = GetLevelCompletionHooks();
    hooks.getLightmapCount = GetLightmapCountOf;
    hooks.getLightmapsMode = GetLightmapsModeOf;
    hooks.appendLightmaps = AppendLightmapsOf;
    hooks.getLightmapIndex = GetRendererLightmapIndex;
    hooks.setLightmapIndex = SetRendererLightmapIndex;
}
