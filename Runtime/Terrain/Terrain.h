#pragma once

// The scene component that shows a terrain data asset at its game object's position (class 218).
// While enabled on an active game object it is listed by the terrain manager, which drives its
// drawing from camera culling, and is a user of its data, so it hears every change. It keeps one
// record of renderers per camera that drew it. Main thread only.

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
class DetailRenderer;
class Mesh;
class SplatMaterials;
class TerrainData;
class TerrainRenderer;
class TreeRenderer;
struct TreeInstance;
namespace Orvex
{
class Material;
}

class Terrain final : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Terrain, Behaviour, 218)
    Terrain(MemLabelId label, ObjectCreationMode mode);
    ~Terrain() override;

    enum RenderFlags
    {
        kRenderHeightmap = 1,
        kRenderTrees = 2,
        kRenderDetails = 4,
        kRenderAll = 7,
    };
    enum LightmapType
    {
        kStaticLightmap = 0,
        kDynamicLightmap = 1,
    };

    // One camera's renderers. The camera is compared by address only.
    struct PerCameraRenderers
    {
        Camera* camera;
        TerrainRenderer* terrainRenderer;
        TreeRenderer* treeRenderer;
        DetailRenderer* detailRenderer;
        UInt32 lastUsedFrame;
    };

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    static void InitializeClass() {}
    static void CleanupClass() {}
    void Reset() override;
    void SmartReset() override;
    void MainThreadCleanup() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    TerrainData* GetTerrainData() const;
    PPtr<TerrainData> GetTerrainDataReference() const { return m_TerrainData; }
    void SetTerrainData(PPtr<TerrainData> data);
    PPtr<Orvex::Material> GetMaterialTemplate() const { return m_MaterialTemplate; }
    void SetMaterialTemplate(PPtr<Orvex::Material> material);

    Vector3f GetPosition() const;
    AABB GetWorldAABB() const;
    // Relative to the terrain's own position: its y is not added.
    float SampleHeight(const Vector3f& worldPosition) const;
    void SetNeighbors(Terrain* left, Terrain* top, Terrain* right, Terrain* bottom);
    void SetDetailObjectDensity(float density);

    // -1 and 255 mean none; anything outside -1..255 is refused with an error and stored as 255.
    void SetLightmapIndex(int index, LightmapType type = kStaticLightmap);
    int GetLightmapIndex() const { return m_LightmapIndex == 255 ? -1 : m_LightmapIndex; }
    UInt16 GetStoredLightmapIndex(LightmapType type) const
    {
        return type == kStaticLightmap ? m_LightmapIndex : m_LightmapIndexDynamic;
    }
    void ShiftLightmapIndex(int offset);
    void SetLightmapST(const Vector4f& st, LightmapType type);
    Vector4f GetLightmapSTConsideringDynamicUVRect(LightmapType type) const;
    void SetDynamicUVST(const Vector4f& dynamicUVST, const Vector4f& chunkDynamicUVST);
    void UpdateTerrainRendererLightmapST(LightmapType type);
    // Null while unregistered.
    SplatMaterials* GetSplatMaterials() const { return m_SplatMaterials; }
    Orvex::Material* TryGetSplatBaseMaterial() const;
    // The unit quad real-time GI draws scaled to the terrain; made on first use, owned here.
    Mesh* GetEnlightenProxyMesh();
    // Recomputes the patch errors a delayed heightmap write left invalid and refreshes the records.
    void ApplyDelayedHeightmapModification();
    const Vector4f& GetChunkDynamicUVST() const { return m_ChunkDynamicUVST; }
    // Through the tree database; every camera's tree renderer then takes the new tree (or is made
    // anew for the first one), or reloads after a removal.
    void AddTreeInstance(const TreeInstance& instance);
    // position and radius normalised to the terrain; prototypeIndex -1 for any.
    void RemoveTrees(const Vector2f& position, float radius, int prototypeIndex);

    // The current camera's record, made when missing; null without a current camera, when its
    // culling mask lacks this terrain's layer, or without data.
    PerCameraRenderers* GetRenderer();
    TerrainRenderer* GetTerrainRendererDontCreate();
    void GarbageCollectRenderers();
    void Flush();
    void FlushDirty();
    void OnTerrainChanged(int flags);
    const dynamic_array<PerCameraRenderers>& GetRenderers() const { return m_Renderers; }
    bool IsRegisteredWithManager() const { return m_RegisteredWithManager; }
    // The last position culling saw; a change drops every record.
    bool TakeMovedPosition();

    // Settings, read and written as the scripts' properties do.
    int m_EditorRenderFlags;
    float m_HeightmapPixelError;
    int m_HeightmapMaximumLOD;
    float m_SplatMapDistance;
    float m_TreeDistance;
    float m_TreeBillboardDistance;
    float m_TreeCrossFadeLength;
    int m_TreeMaximumFullLODCount;
    float m_DetailObjectDistance;
    float m_DetailObjectDensity;
    bool m_CastShadows;
    bool m_DrawHeightmap;
    bool m_DrawTreesAndFoliage;
    bool m_CollectDetailPatches;
    bool m_BakeLightProbesForTrees;
    PPtr<Terrain> m_LeftNeighbor;
    PPtr<Terrain> m_RightNeighbor;
    PPtr<Terrain> m_BottomNeighbor;
    PPtr<Terrain> m_TopNeighbor;

  private:
    void SetDefaults();
    void DestroyEnlightenProxyMesh();
    // The render manager's current camera when its culling mask holds this terrain's layer.
    Camera* GetCameraDrawingThis() const;
    void DestroyRecord(PerCameraRenderers& record);

    bool m_RegisteredWithManager;
    Vector3f m_LastPosition;
    PPtr<TerrainData> m_TerrainData;
    PPtr<Orvex::Material> m_MaterialTemplate;
    Vector4f m_LightmapTilingOffset;
    Vector4f m_LightmapTilingOffsetDynamic;
    UInt16 m_LightmapIndex;
    UInt16 m_LightmapIndexDynamic;
    Vector4f m_DynamicUVST;
    Vector4f m_ChunkDynamicUVST;
    int m_PendingChanges;
    SplatMaterials* m_SplatMaterials;
    PPtr<Mesh> m_EnlightenProxyMesh; // by instance id: unloading everything may take it first
    dynamic_array<PerCameraRenderers> m_Renderers;
};

void InstallTerrainComponentClass();
