#pragma once

// A terrain's trees drawn for one camera: legacy mesh trees near by, camera-facing billboards
// from the imposter atlas far away (whole far leaves of the spatial tree as cached batch meshes),
// a squashing cross-fade between. Every piece of state is this camera's. Main thread only.

#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/ForwardLinearAllocator.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <memory>
#include <vector>

class Camera;
class ImposterRenderTexture;
class Light;
class Mesh;
class TreeBinaryTree;
class TreeDatabase;
struct TreeInstance;
namespace Orvex
{
class Material;
}

class TreeRenderer
{
  public:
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
    // This frame's mesh trees' scene nodes and world bounds, appended, for the camera's culling.
    void CollectTreeRenderers(dynamic_array<Orvex::SceneNode, 16>& nodes, dynamic_array<AABB, 16>& bounds) const;
    int GetLastLayer() const { return m_LastLayer; }
    // The first of the terrain's baked tree probes, or -1; re-targets the trees that use probes.
    void UpdateProbeIndex(int offset);
    const dynamic_array<Orvex::SceneNode>& GetLegacyTreeNodes() const { return m_LegacyTreeNodes; }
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
    float m_BillboardStart = 0;
    Vector3f m_CameraPosition = Vector3f(0, 0, 0);
    // Working space of the batches' index order, kept from leaf to leaf (as large as the largest
    // mesh of a leaf sorted so far) rather than allocated for each.
    dynamic_array<UInt32> m_SortKeys{kMemTerrain}, m_SortCounts{kMemTerrain};
    dynamic_array<UInt64> m_SortEntries{kMemTerrain}, m_SortScratch{kMemTerrain};
    dynamic_array<UInt16> m_SortIndices{kMemTerrain};
};
