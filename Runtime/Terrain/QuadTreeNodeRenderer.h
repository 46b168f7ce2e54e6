#pragma once

// One terrain patch drawn with one material for one frame: an intermediate renderer from the
// "QuadTreeNodeRenderer" pool that draws its node's buffers, making them when the node has none
// or they are dirty, so several material passes of one node share one fill.

#include "Runtime/Camera/IntermediateRenderer.h"

class TerrainRenderer;
struct QuadTreeNode;

class QuadTreeNodeRenderer final : public IntermediateRenderer
{
  public:
    static const int s_PoolSize = 6200;

    ~QuadTreeNodeRenderer() override = default;

    void Setup(TerrainRenderer* renderer, QuadTreeNode* node)
    {
        m_TerrainRenderer = renderer;
        m_Node = node;
    }
    void SetLightmapParams(UInt16 index, const Vector4f& st, LightmapType type)
    {
        GetLightmapIndexRef(type) = index;
        GetLightmapSTRef(type) = st;
    }
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    void RenderWithSecondaryStream(const ChannelAssigns& channels, const VertexStreamSource* second);
    void OnAssetDeleted() override {}

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block);
    static void StaticInitialize();
    static void StaticDestroy();

  private:
    TerrainRenderer* m_TerrainRenderer = nullptr;
    QuadTreeNode* m_Node = nullptr;
};
