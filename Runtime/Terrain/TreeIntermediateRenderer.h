#pragma once

// The renderers the tree renderer keeps per tree and hands to the camera's culling as scene nodes.
// Their storage comes from the owning tree renderer's forward linear allocator (s_Allocator points
// at it while one is made or destroyed); destroying one frees nothing, rewinding the allocator does.

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Utilities/dynamic_array.h"

class ForwardLinearAllocator;
class TreeRenderer;
struct TreeInstance;
namespace Orvex
{
class Material;
}

// A legacy mesh tree: the prototype mesh drawn with the prototype's material copies, one subset a
// material, with the per-tree values the tree renderer writes into its own property block.
class LegacyTreeInstanceRenderer : public MeshIntermediateRenderer
{
  public:
    LegacyTreeInstanceRenderer(TreeRenderer& owner, int instanceIndex, Mesh* mesh,
                               const dynamic_array<Orvex::Material*>& materials, const Matrix4x4f& matrix,
                               const AABB& localBounds);

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    int GetMaterialCount() const override { return (int)m_Materials->size(); }
    PPtr<Orvex::Material> GetMaterial(int index) const override;
    int GetSubsetIndex(int index) const override { return index; }
    // The layer its tree renderer draws with.
    int GetLayer() const override;
    UInt32 GetLayerMask() const override { return 1u << (GetLayer() & 31); }
    // Casts and receives shadows only when the tree is fully faded in.
    void Update(bool fullyFadedIn);
    int GetInstanceIndex() const { return m_InstanceIndex; }
    // A probe-using tree samples the terrain's baked probe of its instance (offset + index), or
    // interpolates when the terrain has none (offset -1); creation applies only the first.
    void ApplyLightProbeRule(int offset, bool atCreation);
    int GetLightProbeUsage() const { return m_LightProbeUsage; }
    int GetLightProbeIndex() const { return m_LightProbeIndex; }
    const TreeInstance& GetTree() const;

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block);
    static ForwardLinearAllocator* s_Allocator;

  private:
    TreeRenderer& m_TreeRenderer;
    int m_InstanceIndex;
    const dynamic_array<Orvex::Material*>* m_Materials;
};
