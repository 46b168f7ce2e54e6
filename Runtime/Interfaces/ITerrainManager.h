#pragma once

#include <cstddef>

class Object;
class Heightmap;
class Terrain;
class TerrainData;
class TerrainList;
class Mesh;
class AABB;
class LODGroupManager;
struct Vector3f;
struct Vector4f;
template <class T, size_t Align> class dynamic_array;
namespace Glintwork
{
struct FastPropertyName;
}
namespace Orvex
{
class GameObject;
class Material;
struct SceneNode;
} // namespace Orvex

// The terrain module's services to culling, physics, navigation and global illumination. Null
// where the module may be absent; callers there test it.
class ITerrainManager
{
  public:
    virtual ~ITerrainManager() {}
    // The physics height field of a heightmap, made on first use.
    virtual void* Heightmap_GetPxHeightField(Heightmap& heightmap) = 0;
    virtual Vector3f Heightmap_GetSize(Heightmap& heightmap) = 0;
    // terrainData must be a TerrainData placed at origin; false when the position is off it.
    virtual bool GetInterpolatedHeight(const Object* terrainData, const Vector3f& origin,
                                       const Vector3f& worldPosition, float& outHeight) = 0;
    virtual void CullAllTerrains(int cullingMask) = 0;
    virtual void ClearLightmapsOnAllTerrains() = 0;
    virtual void AddTerrain(Terrain* terrain) = 0;
    virtual void RemoveTerrain(Terrain* terrain) = 0;
    virtual Terrain* GetActiveTerrain() const = 0;
    virtual const TerrainList& GetActiveTerrains() const = 0;
    virtual void UnloadTerrainsFromGfxDevice() = 0;
    virtual void ReloadTerrainsToGfxDevice() = 0;
    virtual Orvex::Material* TryGetSplatBaseMaterial(Terrain* terrain) = 0;
    virtual Glintwork::FastPropertyName GetSplatBaseMaterialTextureName() const = 0;
    virtual AABB GetWorldAABB(Terrain* terrain) = 0;
    virtual Mesh* GetEnlightenProxyMesh(Terrain* terrain) = 0;
    // The terrain's realtime lightmap scale-offset of its chunks (m_ChunkDynamicUVST); false,
    // with out untouched, when the module has none.
    virtual bool GetChunkDynamicUVST(Terrain*, Vector4f&) { return false; }
    virtual void CollectTreeRenderers(dynamic_array<Orvex::SceneNode, 16>& nodes,
                                      dynamic_array<AABB, 16>& bounds) = 0;
    virtual void CollectLODGroupManagers(const LODGroupManager** managers, int count) = 0;
    virtual Orvex::GameObject* CreateTerrainGameObject(TerrainData* data) = 0;
    virtual void ReconnectTerrainData() = 0;
};

ITerrainManager* GetITerrainManager();
void SetITerrainManager(ITerrainManager* manager);
