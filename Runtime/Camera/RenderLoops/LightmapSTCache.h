#pragma once

// The lightmap scale-offsets of the objects of one loop call; the identity pair is written once
// for any run of objects without lightmaps.

class BaseRenderer;
class BatchRenderer;
class GfxDevice;
struct RenderLoopStats;

class LightmapSTCache
{
  public:
    // Writes the identity pair.
    LightmapSTCache(BatchRenderer& batch, RenderLoopStats& stats);
    void ApplyIdentity();
    // forceIdentity: static batches carry final lightmap coordinates.
    void Apply(BaseRenderer& renderer, int forceIdentity);
    void ApplyFixedFunction(BaseRenderer& renderer, GfxDevice& device, int forceIdentity);

  private:
    bool m_IdentitySet;
    BatchRenderer& m_Batch;
    RenderLoopStats& m_Stats;
};
