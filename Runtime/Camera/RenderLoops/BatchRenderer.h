#pragma once

// The render loops' drawing front end: consecutive draws that share a pass set-up (the same
// channel binding) and renderer kind are collected and handed to the kind's multi-draw, which
// batches them; everything else draws at once. Lives for one loop call; flush before it goes.

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RenderLoops/ApplyBuiltinInstanceProperty.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/Utilities/dynamic_array.h"

class ShaderKeywordSet;
namespace Glintwork
{
class ShaderPassContext;
}

// What a loop call counts of its drawing.
struct RenderLoopStats
{
    int drawCalls = 0;       // Render and RenderMultiple hand-overs
    int batchedObjects = 0;  // objects handed over in multi-draws
    int constantWrites = 0;  // cache writes that reached the device
};

class BatchRenderer
{
  public:
    enum
    {
        kReservedEntries = 128
    };
    explicit BatchRenderer(RenderLoopStats& stats);
    ~BatchRenderer();

    void Add(BaseRenderer& renderer, const BaseRenderer::TransformInfo& transform, int subsetIndex,
             const ChannelAssigns* channels);
    // Draws the pending entries: one alone, two or more through the first one's multi-draw.
    void Flush();
    // Draws at once; the caller flushes the pending batch first.
    void RenderSingle(BaseRenderer& renderer, const BaseRenderer::TransformInfo& transform, int subsetIndex,
                      const ChannelAssigns* channels);

    void SetDynamicBatchingAllowed(bool allowed) { m_DynamicBatchingAllowed = allowed; }
    ApplyBuiltinInstanceProperty& GetProperties() { return m_Properties; }
    int GetPendingCount() const { return (int)m_Entries.size(); }

  private:
    void FlushEntries();

    ApplyBuiltinInstanceProperty m_Properties;
    dynamic_array<BatchInstanceData> m_Entries;
    const ChannelAssigns* m_Channels;
    int m_RendererType;
    bool m_DynamicBatchingAllowed;
    RenderLoopStats& m_Stats;
};

// The LOD cross-fade of a draw: negative fades by percentage, positive cross-fades, 0 neither.
void SetupLODFade(GfxDevice& device, Glintwork::ShaderPassContext& context, float fade);
// Registers the two LOD-fade keywords.
void InitializeLODFadeKeywords();
