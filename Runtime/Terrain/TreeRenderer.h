#pragma once

// A terrain's trees drawn for one camera: legacy mesh trees near by, camera-facing billboards
// from the imposter atlas far away (whole far leaves of the spatial tree as cached batch meshes),
// a squashing cross-fade between. Every piece of state is this camera's. Main thread only.

#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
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

  private:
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
};
