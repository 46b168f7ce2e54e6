#pragma once

// The terrain module's service object: the ordered list of active terrains, terrain culling per
// camera, and the height and height-field answers physics and navigation ask for.

#include "Runtime/Interfaces/ITerrainManager.h"
#include "Runtime/Misc/LoadLevelOperation.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <list>
#include <string>

class AwakeFromLoadQueue;
struct IndexList;
struct RendererCullData;

// Registered terrains, in registration order.
class TerrainList : public std::list<Terrain*>
{
};

class TerrainManager final : public ITerrainManager
{
  public:
    TerrainManager();
    ~TerrainManager() override;

    void* Heightmap_GetPxHeightField(Heightmap& heightmap) override;
    Vector3f Heightmap_GetSize(Heightmap& heightmap) override;
    bool GetInterpolatedHeight(const Object* terrainData, const Vector3f& origin, const Vector3f& worldPosition,
                               float& outHeight) override;
    void CullAllTerrains(int cullingMask) override;
    void ClearLightmapsOnAllTerrains() override;
    void AddTerrain(Terrain* terrain) override;
    void RemoveTerrain(Terrain* terrain) override;
    Terrain* GetActiveTerrain() const override;
    const TerrainList& GetActiveTerrains() const override { return m_ActiveTerrains; }
    void UnloadTerrainsFromGfxDevice() override;
    void ReloadTerrainsToGfxDevice() override;
    Orvex::Material* TryGetSplatBaseMaterial(Terrain* terrain) override;
    Glintwork::FastPropertyName GetSplatBaseMaterialTextureName() const override;
    AABB GetWorldAABB(Terrain* terrain) override;
    Mesh* GetEnlightenProxyMesh(Terrain* terrain) override;
    bool GetChunkDynamicUVST(Terrain* terrain, Vector4f& out) override;
    void CollectTreeRenderers(dynamic_array<Orvex::SceneNode, 16>& nodes, dynamic_array<AABB, 16>& bounds) override;
    void CollectLODGroupManagers(const LODGroupManager** managers, int count) override;
    Orvex::GameObject* CreateTerrainGameObject(TerrainData* data) override;
    void ReconnectTerrainData() override;

    const TerrainList& GetCulledTerrains() const { return m_CulledTerrains; }

    // After an additive load: the loaded terrains' static lightmap indices move past the current
    // scene's lightmaps.
    static void PostLoadLevelAdditiveStatic(const std::string& path, AwakeFromLoadQueue& queue,
                                            LoadLevelOperation::LoadingMode mode);
    static void AfterCullingOutputReady(const IndexList* lists, const RendererCullData* cullData);

    // The first probe of the terrain's baked tree probes, or -1; a count that differs from the
    // trees turns the terrain's tree probes off with an error.
    static int GetTreeProbeIndex(Terrain& terrain);

    // One flag per tree scene node collected for the current camera: its wind was updated.
    const dynamic_array<bool>& GetTreeWindUpdated() const { return m_TreeWindUpdated; }

  private:
    TerrainList m_CulledTerrains;
    TerrainList m_ActiveTerrains;
    dynamic_array<bool> m_TreeWindUpdated;
};

void RegisterModule_Terrain();
// Makes and installs the manager; clean-up destroys it and installs null.
void InitializeModule_Terrain();
void CleanupModule_Terrain();
// Puts RegisterModule_Terrain into the module manager's slot; the player calls it at start-up.
void InstallTerrainModule();
