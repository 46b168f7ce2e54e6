#pragma once

// The realtime GI runtime in its least form: the GI scene manager's client (order 3, realtime
// lightmaps) and the engine's IEnlighten. At scene load it gives the scene's probe asset one
// realtime order-1 probe per probe, reads each system's precomputed blocks from the GI cache,
// renders the systems' albedo and emission into their charts and hands zeroed atlas textures to
// the lightmap settings. It solves nothing yet, so probes and outputs stay black. Main thread only.

#include "PlatformDependent/Linux/GIKit/KitForward.h"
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

class EnlightenRuntimeManager : public GISceneManagerClient, public IEnlighten
{
  public:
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
    void SceneLoadedRuntime() override;
    void PostUpdate() override;
    void Clear() override;
    Hash128 ComputeHashForEnvironmentLighting() const override;
    void InvalidateMaterialHashes() override { m_MaterialHashesValid = false; }

    // IEnlighten: true when the renderer belongs to a realtime GI system.
    bool FastUpdateEmissive(Renderer* renderer, const ColorRGBAf& colour) override;
    bool ScheduleMaterialUpdate(int rendererInstanceID) override;
    bool ScheduleTerrainMaterialUpdate(int terrainInstanceID, const Rectf& rect);
    void ScheduleEnvironmentUpdate() { m_EnvironmentUpdateScheduled = true; }
    bool GetSynchronousMode() const { return m_SynchronousMode; }
    void SetSynchronousMode(bool on) { m_SynchronousMode = on; }

    bool ShouldForceRealtimeGI() const;
    bool IsRealtimeGIAllowed() const;

    // The scene's probe asset gets its pending probe-set table rebuilt and the realtime probes
    // (one per probe) attached.
    void LoadRuntimeData();
    // Attaches the realtime probes again to the scene's asset.
    void SetRenderingLightProbesCoefficients();
    void PatchLightmapsOnLightmapSettings();

    // Debug textures, the system named by its input system hash.
    Hash128 GetRuntimeTextureHash(const Hash128& system, int kind) const;
    // A new texture the caller owns, or null.
    Texture2D* CreateRuntimeTexture(const Hash128& system, int kind) const;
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
        std::vector<ColorRGBA32> albedo;
        std::vector<ColorRGBA32> emissive;
    };
    const std::vector<SystemData>& GetSystems() const { return m_Systems; }
    const RadiosityDataManager& GetRadiosityDataManager() const { return *m_Data; }
    // The cube maps the kit writes into come from here.
    Enlighten::IGpuTextureAllocator& GetGPUTextureAllocator() { return m_GPUTextureAllocator; }
    const dynamic_array<SphericalHarmonicsL1>& GetProbeCoefficients() const { return m_ProbeCoefficients; }
    int GetAlbedoVersion() const { return m_AlbedoVersion; }

    static bool IsAvailable() { return s_Instance != nullptr; }
    static EnlightenRuntimeManager& Get() { return *s_Instance; }
    // Starts the GI scene manager, then creates the runtime, which attaches to it; the clean-up
    // undoes both in the other order.
    static void InitializeClass();
    static void CleanupClass();

  private:
    void DetachProbes();
    void LoadSystems();
    void ReleaseSystems();
    // Renders the system's albedo and emission; true when both rendered.
    bool UpdateAlbedo(SystemData& system);
    int FindSystemOfRenderer(int instanceID) const;

    dynamic_array<SphericalHarmonicsL1> m_ProbeCoefficients;
    int m_AttachedProbesID; // instance ID of the asset holding the array; 0: none
    std::unique_ptr<RadiosityDataManager> m_Data;
    OrvexGPUTextureAllocator m_GPUTextureAllocator;
    std::vector<SystemData> m_Systems;
    struct AtlasTextures
    {
        int ids[3] = {0, 0, 0}; // irradiance, directionality, normals; 0 none
    };
    std::map<Hash128, AtlasTextures> m_AtlasTextures; // by atlas hash
    std::set<int> m_ScheduledSystems;                 // systems whose albedo renders again in PostUpdate
    bool m_EnvironmentUpdateScheduled;
    bool m_SynchronousMode;
    bool m_MaterialHashesValid;
    int m_AlbedoVersion;

    static EnlightenRuntimeManager* s_Instance;
};

// Puts the registrations of the light-probe asset, the legacy light-probe asset, the light probe
// group, the lightmap settings and the reflection probe in the class table, installs the probe
// manager for the render settings, fills the scene loads' lightmap hooks, and has the runtime start with the
// classes (their class initialisation) so that scene loads reach it.
void InstallGIClasses();
