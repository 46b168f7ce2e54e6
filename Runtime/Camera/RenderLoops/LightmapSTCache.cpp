/*
 * Sends lightmap scale-offsets to the batch renderer, flushing first so that queued objects keep
 * the pair they were collected with. Apply skips the write while the identity pair is already in
 * place; ApplyFixedFunction keeps no such state and writes on each call.
 */
#include "Runtime/Camera/RenderLoops/LightmapSTCache.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
const Vector4f kIdentityST(1.0f, 1.0f, 0.0f, 0.0f);
int s_LightmapST = -2, s_DynamicLightmapST = -2;

bool IsLightmapped(const BaseRenderer& renderer)
{
    // 254 and 255 both mean no lightmap; either index being real is enough.
    const auto none = [](UInt16 index) { return index == 254 || index == 255; };
    return !(none(renderer.m_LightmapIndex) && none(renderer.m_LightmapIndexDynamic));
}

void WritePair(BatchRenderer& batch, const Vector4f& lightmap, const Vector4f& dynamicLightmap)
{
    batch.Flush();
    ApplyBuiltinInstanceProperty& applier = batch.GetProperties();
    applier.SetBuiltinVector("orvex_LightmapST", s_LightmapST, lightmap);
    applier.SetBuiltinVector("orvex_DynamicLightmapST", s_DynamicLightmapST, dynamicLightmap);
}
} // namespace

LightmapSTCache::LightmapSTCache(BatchRenderer& batch, RenderLoopStats& stats)
    : m_IdentitySet(false)
    , m_Batch(batch)
    , m_Stats(stats)
{
    ApplyIdentity();
}

void LightmapSTCache::ApplyIdentity()
{
    WritePair(m_Batch, kIdentityST, kIdentityST);
    m_IdentitySet = true;
}

void LightmapSTCache::Apply(BaseRenderer& renderer, int forceIdentity)
{
    if (forceIdentity != 0 || !IsLightmapped(renderer))
    {
        // A mapped object clears m_IdentitySet, so the next unmapped one writes once more.
        if (!m_IdentitySet)
        {
            ApplyIdentity();
            ++m_Stats.constantWrites;
        }
        return;
    }
    // Written even when the pair equals the last one, so each mapped object flushes the batch.
    WritePair(m_Batch, renderer.m_LightmapTilingOffset, renderer.m_LightmapTilingOffsetDynamic);
    m_IdentitySet = false;
    ++m_Stats.constantWrites;
}

void LightmapSTCache::ApplyFixedFunction(BaseRenderer& renderer, GfxDevice& device, int forceIdentity)
{
    const bool identity = forceIdentity != 0 || !IsLightmapped(renderer);
    device.SetFFLightmapScaleOffset(identity ? kIdentityST : renderer.m_LightmapTilingOffset);
}
