/*
 * Supplies the ITerrainManager overrides with empty bodies and neutral results, so a test can
 * stand up a terrain manager without terrains. Registration is not remembered: after AddTerrain,
 * GetActiveTerrain still returns null. A test that needs a terrain overrides that query itself.
 */
#pragma once

// A terrain manager that answers nothing: tests override what they need.
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Interfaces/ITerrainManager.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Shaders/FastPropertyName.h"

class TerrainManagerStub : public ITerrainManager
{
  public:
    void* Heightmap_GetPxHeightField(Heightmap&) override { return nullptr; }
    Vector3f Heightmap_GetSize(Heightmap&) override { return Vector3f(); }
    // False reports that there is no height here; the output reference is left unwritten, so
    // callers must look at the result first.
    bool GetInterpolatedHeight(const Object*, const Vector3f&, const Vector3f&, float&) override { return false; }
    void CullAllTerrains(int) override {}
    void ClearLightmapsOnAllTerrains() override {}
    void AddTerrain(Terrain*) override {}
    void RemoveTerrain(Terrain*) override {}
    Terrain* GetActiveTerrain() const override { return nullptr; }
    // No caller here walks the list.
    const TerrainList& GetActiveTerrains() const override { return *reinterpret_cast<const TerrainList*>(this); }
    void UnloadTerrainsFromGfxDevice() override {}
    void ReloadTerrainsToGfxDevice() override {}
    Orvex::Material* TryGetSplatBaseMaterial(Terrain*) override { return nullptr; }
    Glintwork::FastPropertyName GetSplatBaseMaterialTextureName() const override { return Glintwork::FastPropertyName(); }
    // The terrain argument is ignored: whichever one is passed, the bounds are the zero box.
    AABB GetWorldAABB(Terrain*) override { return AABB::zero; }
    Mesh* GetEnlightenProxyMesh(Terrain*) override { return nullptr; }
    // Neither array is touched, so what a caller had already collected stays and nothing is added.
    void CollectTreeRenderers(dynamic_array<Orvex::SceneNode, 16>&, dynamic_array<AABB, 16>&) override {}
    void CollectLODGroupManagers(const LODGroupManager**, int) override {}
    Orvex::GameObject* CreateTerrainGameObject(TerrainData*) override { return nullptr; }
    void ReconnectTerrainData() override {}
};
