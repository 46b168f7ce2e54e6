/*
 * Collects consecutive draws in m_Entries while channel binding and renderer type stay the same,
 * and draws them together once either changes, an unbatchable draw arrives, or Flush or the
 * destructor runs. The pending entries share the one m_Channels and are drawn with whatever device
 * state is current at the flush, so a loop must flush before it changes pass, keywords or stencil.
 * The LOD-fade part sets a device value and two shader keywords for the draws that follow.
 */
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <cmath>

namespace
{
bool BuildAllowsDynamicBatching()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    // Missing build settings count as permission.
    return settings == nullptr || settings->enableDynamicBatching;
}

int g_LODFadePercentage = -1;
int g_LODFadeCrossfade = -1;
} // namespace

void InitializeLODFadeKeywords()
{
    g_LODFadePercentage = keywords::Create("LOD_FADE_PERCENTAGE");
    g_LODFadeCrossfade = keywords::Create("LOD_FADE_CROSSFADE");
}

BatchRenderer::BatchRenderer(RenderLoopStats& stats)
    : m_Entries(kMemTempAlloc)
    , m_Channels(nullptr)
    , m_RendererType(-1)
    , m_DynamicBatchingAllowed(true)
    , m_Stats(stats)
{
    m_Properties.Init(GetGfxDevice());
    m_Entries.reserve(kReservedEntries);
}

BatchRenderer::~BatchRenderer()
{
    // The loops flush before they finish; nothing drawn is ever dropped.
    FlushEntries();
}

void BatchRenderer::Add(BaseRenderer& renderer, const BaseRenderer::TransformInfo& transform, int subsetIndex,
                        const ChannelAssigns* channels)
{
    if (m_Properties.HasProperties())
        m_Properties.PerformFlushMaterialProperties();
    const bool batchable = channels != nullptr && (channels->GetSourceMap() & 1u) != 0 && renderer.AllowsBatching();
    const int type = renderer.GetRendererType();
    // An unbatchable draw flushes too, so that it can't overtake the entries before it. With
    // renderer types 1, 1, 2 and equal channels, the third call draws the first two as one
    // multi-draw (drawCalls 1, batchedObjects 2) and then waits itself.
    if (channels != m_Channels || type != m_RendererType || !batchable)
    {
        FlushEntries();
        // Only after the flush: the old entries are drawn with the old m_Channels.
        m_Channels = channels;
        m_RendererType = type;
    }
    if (!batchable)
    {
        SetupObjectMatrix(transform.worldMatrix, transform.transformType);
        if (channels != nullptr)
            renderer.Render(subsetIndex, *channels);
        ++m_Stats.drawCalls;
        return;
    }
    BatchInstanceData entry;
    entry.xform = transform.worldMatrix;
    // Kept as a pointer, so the renderer must stay alive until the flush.
    entry.renderer = &renderer;
    entry.subsetIndex = subsetIndex;
    entry.xformType = transform.transformType;
    m_Entries.push_back(entry);
}

void BatchRenderer::Flush()
{
    FlushEntries();
}

void BatchRenderer::FlushEntries()
{
    const size_t count = m_Entries.size();
    // Entries are stored only with non-null channels, so past this return m_Channels can be
    // dereferenced.
    if (count == 0)
        return;
    if (count == 1)
    {
        const BatchInstanceData& entry = m_Entries[0];
        SetupObjectMatrix(entry.xform, entry.xformType);
        entry.renderer->Render(entry.subsetIndex, *m_Channels);
    }
    else
    {
        const RenderMultipleMeshData data = {m_Entries.data(), (int)count,
                                             m_DynamicBatchingAllowed && BuildAllowsDynamicBatching()};
        m_Entries[0].renderer->RenderMultiple(data, *m_Channels);
        m_Stats.batchedObjects += (int)count;
    }
    ++m_Stats.drawCalls;
    m_Entries.resize_uninitialized(0);
}

void BatchRenderer::RenderSingle(BaseRenderer& renderer, const BaseRenderer::TransformInfo& transform,
                                 int subsetIndex, const ChannelAssigns* channels)
{
    if (m_Properties.HasProperties())
        m_Properties.PerformFlushMaterialProperties();
    SetupObjectMatrix(transform.worldMatrix, transform.transformType);
    if (channels != nullptr)
        renderer.Render(subsetIndex, *channels);
    ++m_Stats.drawCalls;
}

void SetupLODFade(GfxDevice& device, Glintwork::ShaderPassContext& context, float fade)
{
    // Looked up each time: the keyword registry may have been rebuilt since start-up.
    InitializeLODFadeKeywords();
    // The device gets only the size of the fade, the keywords carry its sign: 0.25 and -0.25 both
    // set 0.25 but enable different keywords. Each branch also disables the other keyword, which
    // may still be on from an earlier draw.
    device.SetLODFade(std::fabs(fade));
    ShaderKeywordSet& keywords = context.m_Keywords;
    if (fade > 0.0f)
    {
        keywords.Disable(g_LODFadePercentage);
        keywords.Enable(g_LODFadeCrossfade);
    }
    else if (fade < 0.0f)
    {
        keywords.Enable(g_LODFadePercentage);
        keywords.Disable(g_LODFadeCrossfade);
    }
    else
    {
        keywords.Disable(g_LODFadePercentage);
        keywords.Disable(g_LODFadeCrossfade);
    }
}
