#pragma once

// The realtime GI runtime: the GI scene manager's client (order 3, realtime lightmaps) and the
// engine's IEnlighten. It owns the kit's update manager and its worker threads (made on first
// need), and the atlas textures the kit's systems write their output into. At scene load it gives
// the scene's probe asset one realtime order-1 probe per probe, reads each system's precomputed
// blocks from the GI cache, renders the systems' albedo and emission into their charts and hands
// the atlases to the lightmap settings. Main thread only; the kit calls the atlas functions from
// its command and update steps, which run on the main thread too.

#include "PlatformDependent/Linux/GIKit/KitForward.h"
#include "PlatformDependent/Linux/GIKit/UpdateManager.h"
#include "Runtime/GI/Enlighten/GIHashArrays.h"
#include "Runtime/GI/Enlighten/GPUTextureAdapters.h"
#include "Runtime/GI/GISceneManager.h"
#include "Runtime/Interfaces/IEnlighten.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

class LightProbes;
class Texture2D;
class RadiosityDataManager;
struct SystemCoreData;
struct ProbeSetCoreData;
class HLRTManager;
class HLRTThreadGroup;
struct ChartMask;

// Debug texture kinds of the GI visualisation.
enum GITextureType
{
    kGITextureNone = 0,
    kGITextureAlbedo = 1,
    kGITextureEmissive = 2,
    kGITextureIrradiance = 3,
    kGITextureDirectionality = 4,
    kGITextureLitInputPoints = 7,
};

// One atlas's output textures: instance IDs (0 none), then their changed flags, in the order
// irradiance, directionality, normals.
struct DynamicOutputTextures
{
    SInt32 textureIDs[3] = {0, 0, 0};
    bool changed[3] = {false, false, false};
};
static_assert(sizeof(DynamicOutputTextures) == 16, "three IDs and three flags");

// One input point of a system for the debug views: the low 24 bits of the kit point's last word
// with the top byte 1, its lit colour (alpha 1) and the kit point's two vectors (position, normal).
struct EnlightenDebugPoint
{
    UInt32 flags = 0;
    float colour[4] = {0, 0, 0, 1};
    float position[3] = {0, 0, 0};
    float normal[3] = {0, 0, 0};
};
static_assert(sizeof(EnlightenDebugPoint) == 44, "the flags, a colour and two vectors");

// A realtime cube map's texture and transform.
struct CubeMapRuntimeData
{
    SInt32 textureID = 0;
    float transform[16] = {};
};
static_assert(sizeof(CubeMapRuntimeData) == 68, "the ID and a 4x4 matrix");

class EnlightenRuntimeManager : public GISceneManagerClient, public IEnlighten
{
  public:
    enum DynamicTextureType
    {
        kIrradiance = 0,
        kDirectionality = 1,
        kNormals = 2,
    };

    // Attaches to the GI scene manager when it exists.
    EnlightenRuntimeManager();
    // Detaches, and detaches the realtime probes from the asset that holds them.
    ~EnlightenRuntimeManager() override;

    // GI scene manager client.
    int GetClientProcessingOrder() const override { return 3; }
    UInt32 GetCallbackFlags() override;
    int GetLightmapType() const override { return kLightmapTypeDynamic; }
    int GetLightsTypeFilter() const override;
    bool IsDone() const override { return true; }
    bool BuildPlayerData(int, const std::string&) override { return false; }
    void Repaint() {}
    void SceneLoadedRuntime() override;
    void PostUpdate() override;
    void Clear() override;
    Hash128 ComputeHashForEnvironmentLighting() const override;
    // The scene's light changes as kit lights: removed ones leave the kit, added ones that convert
    // are sent and known; one that does not convert stays unknown so the next diff offers it again.
    void UpdateLights(const JobArray<LightData, LightData>& jobs, int count) override;
    // Sends the sky for a non-zero hash (removes it when the sky cannot be generated), removes it
    // for the zero hash, and asks for a full solve either way.
    void UpdateEnvironmentLighting(const Hash128& hash) override;
    void OnEnterPlayMode() override { UpdateAllMaterials(); }
    void OnLeavePlayMode() override { UpdateAllMaterials(); }
    // Material changes come through the schedule requests, not the scene diff.
    void UpdateMaterials(const JobArray<MaterialData, MaterialData>&, int) override {}
    // Drops every system's albedo and emissive texels; each system's next albedo update makes
    // them again.
    void InvalidateMaterialHashes() override;

    // IEnlighten. The emissive colour of the renderer's instance painted into its system's
    // texels, which go to the kit at the next PostUpdate; false when the renderer is outside the
    // scene mapping or the kit painted nothing.
    bool FastUpdateEmissive(Renderer* renderer, const ColorRGBAf& colour) override;
    // The renderer's system renders its albedo and emission again at the next PostUpdate; false
    // when the renderer belongs to no system.
    bool ScheduleMaterialUpdate(int rendererInstanceID) override;
    // The chunk systems of the terrain under the normalised rect (x, y, width, height), clamped
    // to the terrain; a terrain without chunk systems is scheduled as a renderer.
    bool ScheduleTerrainMaterialUpdate(int terrainInstanceID, const Rectf& rect);
    // The albedo update of every scheduled system, the set emptied; true when all succeeded.
    bool UpdateMaterialsScheduled();
    // The albedo update of every system in the kit, in GUID order; true when all succeeded.
    bool UpdateAllMaterials();
    bool UpdateAllAlbedoAndSystems() { return UpdateAllMaterials(); }
    bool UpdateMaterialsForSystem(const Geo::GeoGuid& system) { return AlbedoUpdate(system); }
    // Queues the system's albedo and emissive texels for the kit; false without its data.
    bool ApplyAlbedoData(const Geo::GeoGuid& system);
    // Hands every recomputed system's texels to the kit (PostUpdate, after the scheduled
    // updates) and counts an albedo version when there was any.
    void FlushAlbedoUpdates();
    // Baking forces the realtime path; a change renders every system's materials again.
    void SetIsBakingLightmaps(bool baking);
    bool GetIsBakingLightmaps() const { return m_IsBakingLightmaps; }
    const std::set<Geo::GeoGuid>& GetScheduledMaterialUpdates() const { return m_ScheduledMaterialUpdates; }
    const std::set<Geo::GeoGuid>& GetAlbedoUpdates() const { return m_AlbedoUpdates; }
    // Forgets the last environment sent, so the next GI update sends it again.
    bool ScheduleEnvironmentUpdate()
    {
        m_EnvironmentHash = Hash128();
        return true;
    }
    bool GetSynchronousMode() const { return m_SynchronousMode; }
    void SetSynchronousMode(bool on) { m_SynchronousMode = on; }

    // The update manager, made (with its worker threads) on first need; null when that failed.
    static HLRTManager* GetUpdateManager();
    // (Re)creates the update manager; false when the kit made none or refused the settings.
    bool Prepare();
    // Forgets what is loaded, telling the kit nothing.
    void ClearHashes();
    // Hands the worker properties to the kit when the bounce scale changed or when forced.
    bool SetWorkerProperties(bool force);
    // max(1, min(n, trunc(n x usage / 100))) of n processors, usage the scene's CPU share (25
    // without lightmap settings) clamped to [0, 100].
    static int ComputeWorkerThreadCount();
    // The same of a given processor count: the per-frame check uses the count the manager was
    // made with, since asking the system costs a call into the kernel every frame.
    static int ComputeWorkerThreadCount(int processors);
    int GetWorkerThreadCount() const { return m_WorkerThreadCount; }
    const Enlighten::UpdateManagerWorkerProperties& GetWorkerProperties() const { return m_WorkerProperties; }
    const Geo::GeoGuid& GetEnvironmentGuid() const { return m_EnvironmentGuid; }
    int GetEnvironmentResolution() const { return m_EnvironmentResolution; }
    // The last environment block generated (resolution² × 6 faces × RGBA floats), and its size in bytes.
    const float* GetEnvironmentData() const { return m_EnvironmentData; }
    int GetEnvironmentDataSize() const { return m_EnvironmentDataSize; }
    UInt64 GetUpdateCount() const { return m_UpdateCount; }
    // True when the kit has nothing left to change in any system, probe set or cube map and no
    // atlas texture waits for its upload.
    bool IsConverged() const;
    int GetOutputVersion() const { return m_OutputVersion; }

    // The kit's view of the atlases: where a system's output of a type goes (creating the
    // atlas's textures on first need), the row pitch, and the flag of a written texture. Null and
    // 0 for a system without an atlas or whose rectangle of width x height does not lie inside it.
    UInt8* GetSystemTexturePointer(const Geo::GeoGuid& system, Enlighten::OutputTextureType type, int width,
                                   int height);
    int GetSystemTexturePitch(const Geo::GeoGuid& system, Enlighten::OutputTextureType type) const;
    void MarkSystemTextureUpdate(const Geo::GeoGuid& system, Enlighten::OutputTextureType type);
    // Types 0 and 1 stay; every other type counts as irradiance.
    static DynamicTextureType RemapOutputTextureType(Enlighten::OutputTextureType type);
    void ClearSystemAtlasArray(bool destroyTextures);
    void FreeRenderingAtlases();
    void CopyAtlasesToRenderingAtlases();
    const std::map<Hash128, DynamicOutputTextures>& GetSystemAtlases() const { return m_SystemAtlases; }
    const dynamic_array<DynamicOutputTextures>& GetRenderingAtlases() const { return m_RenderingAtlases; }
    // Uploads every atlas texture flagged changed (a destroyed one is skipped) and clears its flag;
    // true when any flag was set.
    bool UploadChangedAtlases();
    // The size and pixels of a debug texture; pixelCount bounds what is written.
    bool GetRuntimeTextureSize(const Hash128& system, int kind, int& width, int& height) const;
    bool GetRuntimeTextureData(const Hash128& system, int kind, ColorRGBA32* pixels, int pixelCount) const;

    bool ShouldForceRealtimeGI() const;
    bool IsRealtimeGIAllowed() const;

    // The whole scene load: everything of the previous scene leaves the kit, the scene's systems
    // and probe sets are read from the GI cache and put into it, and the scene's probe asset gets
    // the realtime probes the probe sets write into.
    void LoadRuntimeData();
    // Reads the four blocks of each system hash into the data cache.
    void LoadSystemsData(const dynamic_array<Hash128>& hashes);
    // The probe sets' data and the probe array alone; nothing is put into the kit.
    void LoadProbeSetsData();
    void LoadCubeMapData() {}
    // Bring the kit in line with the wanted set; changed (may be null) gets the number of jobs.
    void RepairSystemState(SortedHashArray<LoadedSystemData>& loaded, const SortedHashArray<Hash128>& wanted,
                           int* changed);
    void RepairProbeSetState(SortedHashArray<LoadedProbeSetData>& loaded, const SortedHashArray<Hash128>& wanted,
                             int* changed);
    void UpdateSystems();
    void UpdateProbeSets();
    // Carry out a job list; true when every add succeeded (probe sets: only missing data fails).
    bool IssueSystemUpdates(const JobArray<Hash128, LoadedSystemData>& jobs);
    bool IssueProbeSetUpdates(const JobArray<Hash128, LoadedProbeSetData>& jobs);
    bool AllocateAndEnqueProbeSet(const Hash128& probeSetHash, const ProbeSetCoreData* data);
    void RemoveAllSystems();
    void RemoveAllProbeSets();
    // Takes every probe set out of the kit, still counting it as loaded.
    void DetachAllProbeSetsFromUpdateManager();
    // Sizes the probe array; records that were not there before are zero.
    void ReallocatePendingCoefficients(int probeCount);
    // Attaches the realtime probes again to the scene's asset.
    void SetRenderingLightProbesCoefficients();
    const SortedHashArray<LoadedSystemData>& GetLoadedSystems() const { return m_LoadedSystems; }
    const SortedHashArray<LoadedProbeSetData>& GetLoadedProbeSets() const { return m_LoadedProbeSets; }
    void PatchLightmapsOnLightmapSettings();

    // Realtime cube maps follow the data cache's wanted set by the same compare and repair as
    // systems; a failed add stays out of the loaded set, so the next frame tries it again.
    void UpdateCubeMaps();
    // Carries out a job list; true when every add succeeded.
    bool UpdateCubeMaps(const JobArray<CubeMapHash, LoadedCubeMapData>& jobs);
    // The texture and transform of the cube map filed under index, or null.
    const CubeMapRuntimeData* GetCubemap(int index) const;
    // Every cube map's record, in cube-map hash order.
    void GetCubemaps(dynamic_array<CubeMapRuntimeData>& out) const;
    // False while the input lighting any kit cube map gathers still changes.
    bool AreCubeMapsConverged() const;
    const SortedHashArray<LoadedCubeMapData>& GetLoadedCubeMaps() const { return m_LoadedCubeMaps; }

    // Debug textures, the system named by its input system hash.
    Hash128 GetRuntimeTextureHash(const Hash128& system, int kind) const;
    // A new texture the caller owns, or null.
    Texture2D* CreateRuntimeTexture(const Hash128& system, int kind) const;
    // The data hash of a kit GUID (for a system its radiosity system hash), or the zero hash.
    Hash128 GetSystemHash(const Geo::GeoGuid& guid) const;
    // The system named by its input system hash: its input points, -1 when not loaded; the
    // points appended to the caller's array, lit as the kit last solved them (black when the kit
    // holds no lighting of the system).
    int GetNumLitDusterPoints(const Hash128& system) const;
    bool GetLitDusterPoints(const Hash128& system, dynamic_array<EnlightenDebugPoint>& points) const;
    // By radiosity system hash: the input workspace; with it a copy of the system's input
    // lighting the caller frees with Geo::AlignedFree.
    bool GetInputWorkspace(const Hash128& hash, const Enlighten::InputWorkspace*& workspace) const;
    bool GetInputLightingData(const Hash128& hash, const Enlighten::InputWorkspace*& workspace,
                              Enlighten::InputLightingBuffer*& buffer);

    // Atlas texture 0 irradiance, 1 directionality, 2 normals of the system's atlas.
    Texture2D* GetSystemTexture(const Hash128& inputSystemHash, int index) const;

    // The blocks belong to the data cache's record of the radiosity system hash.
    struct SystemData
    {
        Hash128 inputSystemHash;
        Hash128 radiositySystemHash;
        Enlighten::RadSystemCore* core = nullptr;
        Enlighten::InputWorkspace* workspace = nullptr;
        ChartMask* chartMask = nullptr;
        int albedoWidth = 0;
        int albedoHeight = 0;
    };
    const std::vector<SystemData>& GetSystems() const { return m_SystemRecords; }
    const RadiosityDataManager& GetRadiosityDataManager() const { return *m_Data; }
    RadiosityDataManager& GetRadiosityDataManager() { return *m_Data; }
    // The cube maps the kit writes into come from here.
    Enlighten::IGpuTextureAllocator& GetGPUTextureAllocator() { return m_TextureAllocator; }
    const dynamic_array<SphericalHarmonicsL1>& GetProbeCoefficients() const { return m_PendingCoefficients; }
    int GetAlbedoVersion() const { return m_AlbedoVersion; }

    static bool IsAvailable() { return s_Instance != nullptr; }
    static EnlightenRuntimeManager& Get() { return *s_Instance; }
    // Starts the GI scene manager, then creates the runtime, which attaches to it; the clean-up
    // undoes both in the other order.
    static void InitializeClass();
    static void CleanupClass();

  private:
    void DetachProbes();
    // The record albedo and the debug textures read, for a system just put into the kit.
    void AddSystemRecord(const Hash128& radiositySystemHash, const SystemCoreData& data);
    void ReleaseSystems();
    // Renders the system's albedo (and emission while realtime GI is allowed) into its record;
    // a success waits in m_AlbedoUpdates for the hand-over to the kit.
    bool AlbedoUpdate(const Geo::GeoGuid& system);
    void ResetWorkerProperties();
    // Worker properties 6, 13, 3 and 8 as every hand-over sets them.
    void ApplyBounceScale(float bounce);
    // The atlas texture of the record at index when it resolves, else null.
    static Texture2D* ResolveAtlasTexture(const DynamicOutputTextures& record, int index);
    const SystemData* FindSystemData(const Hash128& inputSystemHash) const;

    // The realtime probes, in the asset's probe order; the kit's probe sets write into them.
    dynamic_array<SphericalHarmonicsL1> m_PendingCoefficients;
    SortedHashArray<LoadedSystemData> m_LoadedSystems;
    // Loaded systems the kit could not take: recorded as loaded so that the repair does not try
    // them again every frame, but nothing of them is in the kit.
    std::vector<Hash128> m_GivenUpSystems;
    SortedHashArray<LoadedProbeSetData> m_LoadedProbeSets;
    SortedHashArray<LoadedCubeMapData> m_LoadedCubeMaps;
    int m_AttachedProbesID; // instance ID of the asset holding the array; 0: none
    std::vector<SystemData> m_SystemRecords;

    bool m_SynchronousMode;
    std::set<Geo::GeoGuid> m_ScheduledMaterialUpdates;
    std::set<Geo::GeoGuid> m_AlbedoUpdates;
    int m_AlbedoVersion;
    int m_OutputVersion;
    std::unique_ptr<RadiosityDataManager> m_Data;
    int m_WorkerThreadCount;
    int m_ProcessorCount;           // as the last Prepare read it
    HLRTManager* m_UpdateManager;   // owned, released with the kit's Release
    HLRTThreadGroup* m_ThreadGroup; // owned; outlives the update manager that runs on it
    Enlighten::UpdateManagerWorkerProperties m_WorkerProperties;
    OrvexGPUTextureAllocator m_TextureAllocator;
    std::map<Geo::GeoGuid, Hash128> m_GuidToHash;
    std::map<Geo::GeoGuid, Enlighten::BaseSystem*> m_Systems;
    std::map<Hash128, DynamicOutputTextures> m_SystemAtlases; // by atlas hash
    dynamic_array<DynamicOutputTextures> m_RenderingAtlases;
    std::map<Geo::GeoGuid, Enlighten::BaseProbeSet*> m_ProbeSets;
    std::map<Geo::GeoGuid, Enlighten::BaseCubeMap*> m_CubeMaps;
    std::map<int, Hash128> m_CubeMapIndexToHash;
    std::map<Hash128, CubeMapRuntimeData> m_CubeMapRuntimeData;
    int m_EnvironmentResolution;
    float* m_EnvironmentData; // owned, 16-byte aligned
    int m_EnvironmentDataSize;
    Geo::GeoGuid m_EnvironmentGuid;
    bool m_IsBakingLightmaps;
    bool m_ApplyOutputTextures;
    UInt64 m_UpdateCount;

    static EnlightenRuntimeManager* s_Instance;
};

// Puts the registrations of the light-probe asset, the legacy light-probe asset, the light probe
// group, the lightmap settings and the reflection probe in the class table, installs the probe
// manager for the render settings, fills the scene loads' lightmap hooks, and has the runtime start with the
// classes (their class initialisation) so that scene loads reach it.
void InstallGIClasses();
