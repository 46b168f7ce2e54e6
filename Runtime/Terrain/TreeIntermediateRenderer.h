#pragma once

// The renderers the tree renderer keeps per tree and hands to the camera's culling as scene nodes.
// Their storage comes from the owning tree renderer's forward linear allocator (s_Allocator points
// at it while one is made or destroyed); destroying one frees nothing, rewinding the allocator does.

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Utilities/dynamic_array.h"

class ForwardLinearAllocator;
class MeshRenderer;
class TreeRenderer;
struct TreeInstance;
namespace Orvex
{
class Material;
}

// What the three tree kinds share: the owner, the tree's index, the layer the owner draws with and
// the light-probe rule. Drawn meshes are not owned.
class TreeIntermediateRenderer : public MeshIntermediateRenderer
{
  public:
    enum Kind
    {
        kLegacyTreeRenderer = 0,
        kLODTreeRenderer = 1,
        kBillboardTreeRenderer = 2,
    };

    Kind GetKind() const { return m_Kind; }
    int GetInstanceIndex() const { return m_InstanceIndex; }
    TreeRenderer& GetTreeRenderer() const { return m_TreeRenderer; }
    // Null when the instance index no longer names a tree of the database.
    const TreeInstance* GetTree() const;

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    // The layer its tree renderer draws with.
    int GetLayer() const override;
    UInt32 GetLayerMask() const override { return 1u << (GetLayer() & 31); }
    // The tree renderer owns the mesh's lifetime through its rebuilds; the node stays.
    void OnAssetDeleted() override { m_Mesh = nullptr; }

    // A probe-using tree samples the terrain's baked probe of its instance (offset + index), or
    // interpolates when the terrain has none (offset -1); creation applies only the first.
    void ApplyLightProbeRule(int offset, bool atCreation);
    int GetLightProbeUsage() const { return m_LightProbeUsage; }
    int GetLightProbeIndex() const { return m_LightProbeIndex; }

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block);
    static ForwardLinearAllocator* s_Allocator;

  protected:
    TreeIntermediateRenderer(Kind kind, TreeRenderer& owner, int instanceIndex);

    Kind m_Kind;
    TreeRenderer& m_TreeRenderer;
    int m_InstanceIndex;
};

// A legacy mesh tree: the prototype mesh drawn with the prototype's material copies, one subset a
// material, with the per-tree values the tree renderer writes into its own property block.
class LegacyTreeInstanceRenderer final : public TreeIntermediateRenderer
{
  public:
    LegacyTreeInstanceRenderer(TreeRenderer& owner, int instanceIndex, Mesh* mesh,
                               const dynamic_array<Orvex::Material*>& materials, const Matrix4x4f& matrix,
                               const AABB& localBounds);

    int GetMaterialCount() const override { return (int)m_Materials->size(); }
    PPtr<Orvex::Material> GetMaterial(int index) const override;
    int GetSubsetIndex(int index) const override { return index; }
    // Casts and receives shadows only when the tree is fully faded in.
    void Update(bool fullyFadedIn);

  private:
    const dynamic_array<Orvex::Material*>* m_Materials;
};

// One mesh renderer of one mesh level of a LOD tree, drawn with its source's materials and the
// tree's SpeedTree wind; a renderer with wind of its own is not batched.
class LODTreeInstanceRenderer final : public TreeIntermediateRenderer
{
  public:
    LODTreeInstanceRenderer(TreeRenderer& owner, int instanceIndex, MeshRenderer& source,
                            const Matrix4x4f& matrix, int windIndex);

    bool AllowsBatching() const override { return m_Mesh != nullptr && !m_UseWind; }
    int GetMaterialCount() const override { return (int)m_Materials->size(); }
    PPtr<Orvex::Material> GetMaterial(int index) const override;
    int GetSubsetIndex(int index) const override { return index; }

    // The tree's wind block becomes the custom properties.
    void UpdateWind();
    int GetWindIndex() const { return m_WindIndex; }
    bool UsesWind() const { return m_UseWind; }
    bool HasNoWind() const { return m_NoWind; }

  private:
    const dynamic_array<PPtr<Orvex::Material>>* m_Materials;
    int m_WindIndex;
    bool m_UseWind;
    bool m_NoWind;
};

// A LOD tree's billboard level: the batch manager's quad mesh and batch material for the asset,
// drawn alone with "_InstanceData" or many at once through the manager's dynamic batches.
class BillboardTreeInstanceRenderer final : public TreeIntermediateRenderer
{
  public:
    BillboardTreeInstanceRenderer(TreeRenderer& owner, int instanceIndex, int windIndex, int billboardAsset,
                                  bool useLightProbes);

    // A null material leaves no material and no wind.
    void UpdateMaterialAndMesh(Orvex::Material* material, Mesh* mesh);
    void UpdateWind();

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    // Runs below 65,535 vertices and 32,000 indices, each one dynamic batch of the manager.
    void RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels) override;

    int GetBillboardAsset() const { return m_BillboardAsset; }
    int GetWindIndex() const { return m_WindIndex; }
    float GetWindPhase() const { return m_WindPhase; }
    bool HasNoWind() const { return m_NoWind; }

  private:
    int m_BillboardAsset;
    int m_WindIndex;
    float m_WindPhase;
    bool m_NoWind;
};
