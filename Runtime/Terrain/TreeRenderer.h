#pragma once

// A terrain's trees drawn for one camera: legacy mesh trees near by, camera-facing billboards
// from the imposter atlas far away (whole far leaves of the spatial tree as cached batch meshes),
// a squashing cross-fade between. LOD trees are per-instance renderers in scene nodes of this
// renderer's own LOD group manager, which the camera's culling and LOD selection choose among;
// their SpeedTree wind is ticked once per cull for the instances culling found visible. Every
// piece of state is this camera's. Main thread only.

#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/LOD/LODGroupManager.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Terrain/SpeedTreeWind.h"
#include "Runtime/Network/ForwardLinearAllocator.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <deque>
#include <list>
#include <map>
#include <memory>
#include <vector>

class BillboardAsset;
class Camera;
struct IndexList;
class SpeedTreeWindAsset;
class ImposterRenderTexture;
class Light;
class Mesh;
class TreeBinaryTree;
class TreeDatabase;
class TreeIntermediateRenderer;
struct TreeInstance;
namespace Orvex
{
class Material;
}

class TreeRenderer
{
  public:
    // A mesh renderer of a LOD prototype: its transform relative to the prefab root and the levels
    // listing it (bit l for level l).
    struct RendererLODInfo
    {
        Matrix4x4f matrix;
        UInt32 lodMask = 0;
    };
    struct PrototypeInfo
    {
        std::map<int, RendererLODInfo> rendererLODInfos; // by renderer instance ID
        PPtr<SpeedTreeWindAsset> windAsset;
        SpeedTreeWindAsset* resolvedWindAsset = nullptr; // null when none or unresolvable
    };
    enum
    {
        kWindTickedThisCull = 1,
        kWindFoundData = 2,
    };
    // The wind record of one LOD-tree instance; its index is the instance renderers' wind index.
    struct LODTreeInstanceData
    {
        UInt16 flags = 0;
        UInt16 prototypeIndex = 0;
        AABB bounds;
        SpeedTreeWindAsset* windAsset = nullptr;
        LightweightSTWindInstance windInstance;
        MaterialPropertyBlock meshLODProperties;
        MaterialPropertyBlock billboardProperties;
    };
    // A billboard asset of a LOD prototype, registered with the batch manager, and the
    // billboard nodes drawing it.
    struct BillboardAssetRecord
    {
        PPtr<BillboardAsset> asset;
        int material = 0; // the batch manager's batch material's instance ID, 0 when none
        int mesh = 0;     // the batch manager's quad mesh's, 0 when none
        dynamic_array<UInt32> renderers{kMemTerrain}; // indices into the LOD tree nodes
    };
    struct WindProperties
    {
        const MaterialPropertyBlock* block;
        bool hasWind;
        float phase;
    };

    TreeRenderer(TreeDatabase& database, const Vector3f& position);
    ~TreeRenderer();
    TreeRenderer(const TreeRenderer&) = delete;
    TreeRenderer& operator=(const TreeRenderer&) = delete;

    // maxMeshTrees is accepted and not used: there is no cap on mesh trees.
    void Render(Camera& camera, const std::vector<Light*>& lights, float treeDistance,
                float billboardDistance, float crossFadeLength, int maxMeshTrees, int layer);
    // The database appended this instance (its last).
    void InjectTree(const TreeInstance& instance);
    // The arguments are not used: everything is reloaded.
    void RemoveTrees(const Vector3f& position, float radius, int prototype);
    void ReloadTrees();
    void ReloadTrees(int maxTreesPerLeaf);
    // This frame's mesh trees' and every LOD tree's scene nodes and world bounds, appended, for
    // the camera's culling; every wind record may be ticked again.
    void CollectTreeRenderers(dynamic_array<Orvex::SceneNode, 16>& nodes, dynamic_array<AABB, 16>& bounds);
    // After culling: the wind of every visible LOD and billboard tree node not yet updated.
    static void WillRenderTrees(const IndexList& visible, const Orvex::SceneNode* nodes,
                                dynamic_array<bool>& updated);
    // The wind block of a record (ticked at most once a cull), whether wind data was found, and
    // the wind phase; nothing for -1, a missing record or one without a wind asset.
    WindProperties ComputeWindProperties(int windIndex, bool billboard);
    int GetLastLayer() const { return m_LastLayer; }
    // The first of the terrain's baked tree probes, or -1; re-targets the trees that use probes.
    void UpdateProbeIndex(int offset);
    const dynamic_array<Orvex::SceneNode>& GetLegacyTreeNodes() const { return m_LegacyTreeNodes; }
    const dynamic_array<Orvex::SceneNode>& GetLODTreeNodes() const { return m_LODTreeNodes; }
    const dynamic_array<AABB>& GetLODTreeBounds() const { return m_LODTreeBounds; }
    const std::vector<PrototypeInfo>& GetPrototypeInfos() const { return m_PrototypeInfos; }
    const std::deque<LODTreeInstanceData>& GetLODTreeInstanceData() const { return m_LODTreeInstanceData; }
    const std::list<BillboardAssetRecord>& GetBillboardAssetRecords() const
    {
        return m_BillboardAssetRecords;
    }
    const LODGroupManager& GetLODGroupManager() const { return m_LODGroupManager; }
    // Wind ticks asked of the wind manager so far.
    int GetWindTickCount() const { return m_WindTickCount; }
    void CleanupBillboardMeshes();
    Vector3f GetTreePosition(const TreeInstance& instance) const;

    // The traversal of one camera: last frame's batches marked, the tree walked, the batches no
    // longer drawn destroyed. billboards collects the single billboards (unsorted).
    void TraverseSpatialTree(const Plane planes[6], const Vector3f& camera,
                             dynamic_array<UInt32>& billboards);
    void RenderRecurse(TreeBinaryTree* node, const Plane* planes, dynamic_array<UInt32>& billboards,
                       const Vector3f& camera);
    void RenderBatch(TreeBinaryTree& leaf, float unused);
    // Four vertices a tree in list order; withIndices adds the triangles in that order. At most
    // kMaxBillboardsPerMesh trees.
    void GenerateBillboardMesh(Mesh& mesh, const UInt32* trees, size_t count, bool withIndices);
    // The leaf's index order for camera cell v, farthest trees first.
    void RebuildBatchIndices(TreeBinaryTree& leaf, int cell);
    // Squared distances the traversal compares against (set by Render from its distances).
    void SetSquaredDistances(float sqrTreeDistance, float sqrMeshTreeDistance)
    {
        m_SqrTreeDistance = sqrTreeDistance;
        m_SqrMeshTreeDistance = sqrMeshTreeDistance;
    }
    // Far to near by this camera's distances.
    void SortBillboards(dynamic_array<UInt32>& billboards) const;

    TreeDatabase* GetDatabase() const { return m_Database; }
    const Vector3f& GetPosition() const { return m_Position; }
    TreeBinaryTree* GetSpatialTree() const { return m_TreeBinaryTree.get(); }
    const dynamic_array<UInt32>& GetVisibleMeshTrees() const { return m_VisibleMeshTrees; }
    const dynamic_array<TreeBinaryTree*>& GetRenderedBatches() const { return m_RenderedBatches; }
    const dynamic_array<float>& GetTemporaryDistances() const { return m_TemporaryDistances; }

    Orvex::Material* GetBillboardMaterial() const { return m_BillboardMaterial; }
    ImposterRenderTexture* GetImposterRenderTexture() const { return m_ImposterRenderTexture.get(); }
    const MaterialPropertyBlock& GetPropertyBlock() const { return m_PropertyBlock; }
    float GetSqrMeshTreeDistance() const { return m_SqrMeshTreeDistance; }
    float GetCrossFadeLength() const { return m_CrossFadeLength; }
    // The squash fade of a mesh tree at this horizontal distance: 1 up to the billboard start, 0
    // at its end.
    float FadeValue(float distance) const;
    void ComputeDistances(float treeDistance, float billboardDistance, float crossFadeLength);

  private:
    void BindImposterTexture();
    void DestroyExtraBillboardMeshes();
    void SetLightProperties(const std::vector<Light*>& lights);
    void UpdateShaderProps();
    void SubmitBillboards(Mesh& mesh, Camera& camera, int layer);
    // Writes each visible mesh tree's properties into its renderer.
    void RenderMeshTrees(const Vector3f& forward, int layer);
    void PopulateRenderers();
    void ClearRenderers();
    void CreateMeshTreeRendererForTree(int instance);
    void CreateBillboardAssetRecords();
    void InitializePrototypeInfos();
    void CreateLODRenderersForTree(int instance);
    void UpdateWindAssetPointers();
    void RenderLODTrees(Camera& camera, int layer);
    void AppendLODNode(TreeIntermediateRenderer& renderer, int groupIndex, UInt32 lodMask, bool disabled);

    TreeDatabase* m_Database; // null when no prototype is usable: the renderer does nothing
    Vector3f m_TerrainSize;
    Vector3f m_Position;
    std::unique_ptr<TreeBinaryTree> m_TreeBinaryTree;
    float m_SqrTreeDistance;
    float m_CrossFadeLength;
    float m_SqrMeshTreeDistance;
    int m_LastLayer;
    dynamic_array<UInt32> m_VisibleMeshTrees;
    dynamic_array<TreeBinaryTree*> m_RenderedBatches;
    // Per instance, this camera's squared horizontal distance of the last traversal.
    dynamic_array<float> m_TemporaryDistances;
    std::unique_ptr<ImposterRenderTexture> m_ImposterRenderTexture;
    Orvex::Material* m_BillboardMaterial;
    MaterialPropertyBlock m_PropertyBlock;
    Mesh* m_DynamicBillboardMesh;
    // Single billboards past the first mesh's 16,384, kept for the frame they are drawn in.
    std::vector<Mesh*> m_ExtraBillboardMeshes;
    // The per-tree renderers' storage; rewound by ClearRenderers.
    ForwardLinearAllocator m_RendererAllocator;
    bool m_RenderersDirty = false;
    dynamic_array<Orvex::SceneNode> m_LegacyTreeNodes;
    dynamic_array<AABB> m_LegacyTreeBounds;
    // Per instance: its index in m_LegacyTreeNodes, or -1.
    dynamic_array<int> m_InstanceToLegacyNode;
    int m_LightProbeIndexOffset = -1;
    LODGroupManager m_LODGroupManager{kMemTerrain};
    std::vector<PrototypeInfo> m_PrototypeInfos;
    // A deque: records stay where they are as instances are injected, since renderers point at
    // their blocks.
    std::deque<LODTreeInstanceData> m_LODTreeInstanceData;
    dynamic_array<Orvex::SceneNode> m_LODTreeNodes{kMemTerrain};
    dynamic_array<AABB> m_LODTreeBounds{kMemTerrain};
    std::list<BillboardAssetRecord> m_BillboardAssetRecords;
    int m_WindTickCount = 0;
    float m_BillboardStart = 0;
    Vector3f m_CameraPosition = Vector3f(0, 0, 0);
    // Working space of the batches' index order, kept from leaf to leaf (as large as the largest
    // mesh of a leaf sorted so far) rather than allocated for each.
    dynamic_array<UInt32> m_SortKeys{kMemTerrain}, m_SortCounts{kMemTerrain};
    dynamic_array<UInt64> m_SortEntries{kMemTerrain}, m_SortScratch{kMemTerrain};
    dynamic_array<UInt16> m_SortIndices{kMemTerrain};
};
