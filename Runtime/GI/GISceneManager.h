#pragma once

// The hub between the scene and the GI back ends. Clients attach themselves; once a frame the
// manager hands each one only what changed in the scene's lights and environment lighting since
// that client last saw it, and it forwards scene loads and clears. It does nothing while the
// scene uses the legacy GI workflow (mode 2). Libraries below GI reach Clear and
// SceneLoadedRuntime through GISceneEvents, so they need not link this one. Main thread only.

#include "Runtime/Core/Callbacks/GISceneEvents.h"
#include "Runtime/GI/GIHashing.h"

#include <string>

// The lightmap type a GI client answers: -1 it makes no lightmaps, 0 baked, 1 realtime (the
// renderers' LightmapType values, with none added).
enum
{
    kLightmapTypeNone = -1,
    kLightmapTypeStatic = 0,
    kLightmapTypeDynamic = 1,
};

// Bits of a client's callback flags that the per-frame update reads.
enum GICallbackFlags
{
    kGICallbackUpdateLights = 0x08,
    kGICallbackUpdateEnvironment = 0x10,
    kGICallbackPreUpdate = 0x20,
    kGICallbackPostUpdate = 0x40,
};

// Change records of the kinds this player never gathers.
struct GeometryData
{
    Hash128 hash;
    int instanceID = 0;
};
struct InstanceData
{
    Hash128 hash;
    int instanceID = 0;
};
struct MaterialData
{
    Hash128 hash;
    int instanceID = 0;
};
struct UniqueMaterialHashes;

class GISceneManagerClient
{
  public:
    GISceneManagerClient();
    virtual ~GISceneManagerClient();

    virtual int GetClientProcessingOrder() const { return 0x7FFFFFFF; }
    virtual UInt32 GetCallbackFlags() { return 0; }
    virtual void OnEnterPlayMode() {}
    virtual void OnLeavePlayMode() {}
    virtual void SceneLoadedEditor() {}
    virtual void SceneLoadedRuntime() {}
    virtual bool IsDone() const = 0;
    virtual bool BuildPlayerData(int buildTarget, const std::string& folder) { return true; }
    virtual void PreUpdate() {}
    virtual void UpdateGeometries(const JobArray<GeometryData, Hash128>& jobs, int count) {}
    virtual void UpdateInstances(const JobArray<InstanceData, Hash128>& jobs, int count) {}
    virtual void UpdateMaterials(const JobArray<MaterialData, MaterialData>& jobs, int count) {}
    // The base keeps its known light set in step; an override must do the same.
    virtual void UpdateLights(const JobArray<LightData, LightData>& jobs, int count);
    virtual void UpdateEnvironmentLighting(const Hash128& hash) { m_EnvironmentHash = hash; }
    virtual void OnGeometriesUpToDate() {}
    virtual void OnInstancesUpToDate() {}
    // Lights whose lightmapping mode bits lie within the mask reach this client.
    virtual int GetLightsTypeFilter() const { return 3; }
    virtual void PostUpdate() {}
    virtual void ComputeMaterialHashes(UniqueMaterialHashes& hashes) const {}
    virtual void AbortJobs() {}
    // Forgets what the client was told: every light and the environment come again as new.
    virtual void Clear();
    virtual void GetHashes(dynamic_array<Hash128>& hashes) const {}
    virtual int GetLightmapType() const { return kLightmapTypeNone; }
    virtual void InvalidateMaterialHashes() {}
    virtual Hash128 ComputeHashForEnvironmentLighting() const { return ComputeEnvironmentLightingHash(); }
    virtual bool GetActive() const { return m_Active && m_Enabled; }

    const SortedHashArray<LightData>& GetKnownLights() const { return m_Lights; }
    const Hash128& GetKnownEnvironmentHash() const { return m_EnvironmentHash; }

  protected:
    SortedHashArray<LightData> m_Lights;
    Hash128 m_EnvironmentHash;
    bool m_Active = true;
    bool m_Enabled = true;
};

class GISceneManager : public GISceneEvents
{
  public:
    GISceneManager();
    virtual ~GISceneManager();

    void AttachRuntime(GISceneManagerClient* client);
    void AttachEditor(GISceneManagerClient* client) { AttachRuntime(client); }
    void DetachRuntime(GISceneManagerClient* client);
    void DetachEditor(GISceneManagerClient* client) { DetachRuntime(client); }

    // The per-frame step: pre-update, light diffing, environment diffing, post-update.
    void Update();
    // Forgets every client's diffing state (engine clean-up), whatever the workflow.
    void Clear() override;
    // A scene was loaded while playing: every client hears it unless the workflow is legacy.
    void SceneLoadedRuntime() override;
    void SceneLoadedEditor();
    void OnEnterPlayMode();
    void OnLeavePlayMode();
    void ManageGIWorkflowMode();
    void AbortJobs();
    bool IsDone() const;
    int GetCurrentLightmapType() const;

    const dynamic_array<GISceneManagerClient*>& GetClients() const { return m_Clients; }
    int GetWorkflowMode() const { return m_WorkflowMode; }

    // Creates and publishes the manager and fills its player-loop slot; the clean-up undoes it.
    static void InitializeClass();
    static void CleanupClass();
    static bool IsAvailable() { return s_Instance != nullptr; }
    static GISceneManager& Get() { return *s_Instance; }
    // Publishes a manager that stays its owner's; null unpublishes.
    static void Set(GISceneManager* manager)
    {
        s_Instance = manager;
        GISceneEvents::Publish(manager);
    }

  private:
    bool ReadWorkflowIsLegacy();

    dynamic_array<GISceneManagerClient*> m_Clients;
    int m_WorkflowMode;

    static inline GISceneManager* s_Instance = nullptr;
};

// Null sorts last; lower processing orders run first.
bool SortByProcessingOrder(const GISceneManagerClient* a, const GISceneManagerClient* b);

// The player-loop slot's step: nothing while no manager exists.
void GISceneManagerUpdate();
