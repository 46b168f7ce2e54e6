#include "Runtime/GI/LightProbeSampling.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightProbesLegacy.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/GI/GIAlbedoRendering.h"
#include "Runtime/GI/GICache.h"
#include "Runtime/GI/GISceneManager.h"
#include "Runtime/GI/OverlayManager.h"
#include "PlatformDependent/Linux/GIKit/KitBlocks.h"
#include "Runtime/GI/Enlighten/EnlightenMemory.h"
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

#include <new>

EnlightenRuntimeManager* EnlightenRuntimeManager::s_Instance = nullptr;

namespace
{
alignas(EnlightenRuntimeManager) unsigned char s_RuntimeStorage[sizeof(EnlightenRuntimeManager)];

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
    if (Renderer* renderer = dynamic_cast<Renderer*>(&object))
        renderer->GetLightmapIndexRef(type == 0 ? kStaticLightmap : kDynamicLightmap) = (UInt16)index;
}
} // namespace

EnlightenRuntimeManager::EnlightenRuntimeManager()
    : m_ProbeCoefficients(kMemGI)
    , m_AttachedProbesID(0)
    , m_Data(new RadiosityDataManager())
    , m_EnvironmentUpdateScheduled(false)
    , m_SynchronousMode(false)
    , m_MaterialHashesValid(false)
    , m_AlbedoVersion(0)
{
    if (GISceneManager::IsAvailable())
        GISceneManager::Get().AttachRuntime(this);
}

EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    if (GISceneManager::IsAvailable())
        GISceneManager::Get().DetachRuntime(this);
    ReleaseSystems();
    DetachProbes();
}

namespace
{
const GISettings* GetSceneGISettings()
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? &settings->m_GISettings : nullptr;
}
} // namespace

bool EnlightenRuntimeManager::ShouldForceRealtimeGI() const
{
    const GISettings* settings = GetSceneGISettings();
    return settings != nullptr && !settings->m_EnableBakedLightmaps;
}

bool EnlightenRuntimeManager::IsRealtimeGIAllowed() const
{
    const GISettings* settings = GetSceneGISettings();
    return settings != nullptr && settings->m_EnableRealtimeLightmaps;
}

UInt32 EnlightenRuntimeManager::GetCallbackFlags()
{
    if (!IsRealtimeGIAllowed())
        return 0;
    return IsWorldPlaying() ? 0x78u : 0x7Cu;
}

int EnlightenRuntimeManager::GetLightsTypeFilter() const
{
    if (ShouldForceRealtimeGI())
        return 5;
    return IsRealtimeGIAllowed() ? 4 : 0;
}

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

void EnlightenRuntimeManager::DetachProbes()
{
    if (m_AttachedProbesID == 0)
        return;
    if (LightProbes* probes = dynamic_cast<LightProbes*>(Object::IDToPointer(m_AttachedProbesID)))
    {
        if (probes->GetRealtimeCoefficients() == &m_ProbeCoefficients)
            probes->SetRealtimeCoefficients(nullptr);
    }
    m_AttachedProbesID = 0;
}

void EnlightenRuntimeManager::LoadRuntimeData()
{
    LightProbes* probes = GetLightProbes();
    if (probes == nullptr)
        return;
    if (m_AttachedProbesID != probes->GetInstanceID())
        DetachProbes();
    probes->ApplyFromSceneLoad();
    SphericalHarmonicsL1 zero;
    zero.SetZero();
    m_ProbeCoefficients.resize_initialized(probes->GetNumProbes(), zero);
    probes->SetRealtimeCoefficients(&m_ProbeCoefficients);
    m_AttachedProbesID = probes->GetInstanceID();
}

void EnlightenRuntimeManager::SetRenderingLightProbesCoefficients()
{
    LightProbes* probes = GetLightProbes();
    if (probes == nullptr)
        return;
    if (m_AttachedProbesID != probes->GetInstanceID())
        DetachProbes();
    probes->SetRealtimeCoefficients(&m_ProbeCoefficients);
    m_AttachedProbesID = probes->GetInstanceID();
}

void EnlightenRuntimeManager::SceneLoadedRuntime()
{
    LoadRuntimeData();
    LoadSystems();
    PatchLightmapsOnLightmapSettings();
}

void EnlightenRuntimeManager::LoadSystems()
{
    ReleaseSystems();
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr || !IsRealtimeGIAllowed())
        return;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    for (const EnlightenSystemInformation& info : mapping.m_Systems)
    {
        // Every block is asked for, whatever became of the others.
        const Hash128& hash = info.radiositySystemHash;
        bool loaded = m_Data->AddInputWorkspace(hash);
        loaded &= m_Data->AddVisibilityData(hash);
        loaded &= m_Data->AddRadiosityData(hash);
        loaded &= m_Data->AddAlbedoData(hash);
        if (!loaded)
            ErrorString(("Failed loading system data for hash: 0x" + Hash128ToString(hash)).c_str());
        const SystemCoreData* record = m_Data->GetSystemData(hash);
        if (record == nullptr || record->radSystemCore == nullptr)
            continue;
        SystemData system;
        system.inputSystemHash = info.inputSystemHash;
        system.radiositySystemHash = hash;
        system.core = record->radSystemCore;
        system.workspace = record->inputWorkspace;
        system.chartMask = record->chartMask;
        // Outputs of absurd sizes are no system this runtime can hold.
        int width = 0, height = 0;
        if (record->GetAlbedoSize(width, height))
        {
            system.albedoWidth = width;
            system.albedoHeight = height;
        }
        m_Systems.push_back(std::move(system));
        UpdateAlbedo(m_Systems.back());
    }
    for (const EnlightenSystemAtlasInformation& atlas : mapping.m_SystemAtlases)
    {
        if (atlas.atlasSize <= 0 || atlas.atlasSize > 4096 || m_AtlasTextures.count(atlas.atlasHash) != 0)
            continue;
        AtlasTextures& textures = m_AtlasTextures[atlas.atlasHash];
        for (int& id : textures.ids)
        {
            Texture2D* texture = BuildSystemTexture(atlas.atlasSize, atlas.atlasSize, kTexFormatRGBA32);
            id = texture != nullptr ? texture->GetInstanceID() : 0;
        }
    }
}

void EnlightenRuntimeManager::ReleaseSystems()
{
    m_Systems.clear();
    m_Data->Clear();
    for (auto& entry : m_AtlasTextures)
        for (int id : entry.second.ids)
            if (Object* texture = id != 0 ? Object::IDToPointer(id) : nullptr)
                DestroySingleObject(texture);
    m_AtlasTextures.clear();
    m_ScheduledSystems.clear();
}

bool EnlightenRuntimeManager::UpdateAlbedo(SystemData& system)
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr || system.albedoWidth <= 0 || system.albedoHeight <= 0)
        return false;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    const int systemId = mapping.GetSystemIdFromInputSystemHash(system.inputSystemHash);
    const EnlightenRendererInformation* renderers = mapping.GetRenderersBegin(systemId);
    const int count = mapping.GetRenderersSize(systemId);
    AlbedoRendererObjects objects;
    for (int i = 0; renderers != nullptr && i < count; ++i)
    {
        AlbedoRendererObject object;
        object.instanceID = renderers[i].renderer.GetInstanceID();
        object.uvScaleOffset = renderers[i].dynamicLightmapSTInSystem;
        objects.push_back(object);
    }
    const size_t texels = (size_t)system.albedoWidth * (size_t)system.albedoHeight;
    std::vector<ColorRGBA32> albedo(texels), emissive(texels);
    const int width = system.albedoWidth * 2, height = system.albedoHeight * 2;
    const int emission = ShouldForceRealtimeGI() ? kGIRenderRealtimeEmission | kGIRenderBakedEmission
                                                 : kGIRenderRealtimeEmission;
    const bool renderedAlbedo =
        RenderAlbedo(width, height, objects, albedo.data(), 1, 1, 0, true, system.chartMask);
    const bool renderedEmission =
        RenderEmissive(width, height, objects, emissive.data(), 1, 1, emission, true, system.chartMask);
    if (renderedAlbedo)
        system.albedo.swap(albedo);
    if (renderedEmission)
        system.emissive.swap(emissive);
    if (renderedAlbedo || renderedEmission)
        ++m_AlbedoVersion;
    return renderedAlbedo && renderedEmission;
}

int EnlightenRuntimeManager::FindSystemOfRenderer(int instanceID) const
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr)
        return -1;
    const Hash128 hash = settings->GetEnlightenSceneMapping().GetInputSystemHash(instanceID);
    for (size_t i = 0; i < m_Systems.size(); ++i)
        if (m_Systems[i].inputSystemHash == hash)
            return (int)i;
    return -1;
}

bool EnlightenRuntimeManager::FastUpdateEmissive(Renderer* renderer, const ColorRGBAf& colour)
{
    return renderer != nullptr && ScheduleMaterialUpdate(renderer->GetInstanceID());
}

bool EnlightenRuntimeManager::ScheduleMaterialUpdate(int rendererInstanceID)
{
    const int system = FindSystemOfRenderer(rendererInstanceID);
    if (system < 0)
        return false;
    m_ScheduledSystems.insert(system);
    return true;
}

bool EnlightenRuntimeManager::ScheduleTerrainMaterialUpdate(int terrainInstanceID, const Rectf&)
{
    return ScheduleMaterialUpdate(terrainInstanceID);
}

void EnlightenRuntimeManager::PostUpdate()
{
    for (int system : m_ScheduledSystems)
        if (system >= 0 && (size_t)system < m_Systems.size())
            UpdateAlbedo(m_Systems[system]);
    m_ScheduledSystems.clear();
    // The environment goes to the solver, which is not here yet.
    m_EnvironmentUpdateScheduled = false;
}

void EnlightenRuntimeManager::Clear()
{
    GISceneManagerClient::Clear();
    ReleaseSystems();
    DetachProbes();
    m_ProbeCoefficients.clear_dealloc();
}

Texture2D* EnlightenRuntimeManager::GetSystemTexture(const Hash128& inputSystemHash, int index) const
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr || index < 0 || index > 2)
        return nullptr;
    const EnlightenSystemAtlasInformation* atlas =
        settings->GetEnlightenSceneMapping().GetSystemAtlasForInputSystemHash(inputSystemHash);
    if (atlas == nullptr)
        return nullptr;
    auto found = m_AtlasTextures.find(atlas->atlasHash);
    if (found == m_AtlasTextures.end() || found->second.ids[index] == 0)
        return nullptr;
    return dynamic_cast<Texture2D*>(Object::IDToPointer(found->second.ids[index]));
}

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

Hash128 EnlightenRuntimeManager::GetRuntimeTextureHash(const Hash128& system, int kind) const
{
    Hash128 hash = system;
    const SInt32 type = kind;
    SInt32 version;
    if (kind == kGITextureAlbedo || kind == kGITextureEmissive)
        version = m_AlbedoVersion;
    else if (kind == kGITextureIrradiance || kind == kGITextureDirectionality ||
             kind == kGITextureLitInputPoints)
        version = 0; // the solver writes no output yet
    else
    {
        FoldValue(hash, type);
        return hash;
    }
    // The overlay asks every frame: both words in one call.
    SpookyHash::HashTwoWords((UInt32)type, (UInt32)version, &hash.hashData.u64[0], &hash.hashData.u64[1]);
    return hash;
}

Texture2D* EnlightenRuntimeManager::CreateRuntimeTexture(const Hash128& system, int kind) const
{
    const SystemData* data = nullptr;
    for (const SystemData& candidate : m_Systems)
        if (candidate.inputSystemHash == system)
            data = &candidate;
    if (data == nullptr || data->albedoWidth <= 0)
        return nullptr;
    const std::vector<ColorRGBA32>* pixels = nullptr;
    if (kind == kGITextureAlbedo)
        pixels = &data->albedo;
    else if (kind == kGITextureEmissive)
        pixels = &data->emissive;
    else if (kind != kGITextureIrradiance && kind != kGITextureDirectionality)
        return nullptr;
    if (pixels != nullptr && pixels->size() != (size_t)data->albedoWidth * data->albedoHeight)
        return nullptr;
    Texture2D* texture = BuildSystemTexture(data->albedoWidth, data->albedoHeight, kTexFormatRGBA32);
    if (texture == nullptr)
        return nullptr;
    if (pixels != nullptr)
    {
        texture->SetPixels32(0, pixels->data(), (int)pixels->size());
        texture->UpdateImageDataDontTouchMipmap();
        texture->SetFilterMode(0);
    }
    return texture;
}

void EnlightenRuntimeManager::InitializeClass()
{
    GISceneManager::InitializeClass();
    Geo::SetMemoryAllocator(&GetEnlightenMemoryAllocator());
    if (s_Instance == nullptr)
        s_Instance = new (s_RuntimeStorage) EnlightenRuntimeManager();
    SetIEnlighten(s_Instance);
}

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

void InstallGIClasses()
{
    g_RegisterClassLightProbes = RegisterClass_LightProbesReal;
    g_RegisterClassLightProbesLegacy = RegisterClass_LightProbesLegacyReal;
    g_RegisterClassLightProbeGroup = RegisterClass_LightProbeGroupReal;
    g_RegisterClassLightmapSettings = RegisterClass_LightmapSettingsReal;
    g_RegisterClassReflectionProbe = RegisterClass_ReflectionProbeReal;
    InstallReflectionProbes();
    InstallLightProbeSampling();
    LevelCompletionHooks& hooks = GetLevelCompletionHooks();
    hooks.getLightmapCount = GetLightmapCountOf;
    hooks.getLightmapsMode = GetLightmapsModeOf;
    hooks.appendLightmaps = AppendLightmapsOf;
    hooks.getLightmapIndex = GetRendererLightmapIndex;
    hooks.setLightmapIndex = SetRendererLightmapIndex;
}
