#pragma once

// The reflection-probe constants of the objects of one loop call, written only when the sample
// changes (compared bytewise).

#include "Runtime/GI/ReflectionProbes.h"

class BatchRenderer;
struct RenderLoopStats;

class ReflectionProbeCache
{
  public:
    // Writes the default-constructed sample once.
    ReflectionProbeCache(BatchRenderer& batch, RenderLoopStats& stats);
    void Apply(const ReflectionSample& sample);

    ReflectionSample m_Sample;

  private:
    BatchRenderer& m_Batch;
    RenderLoopStats& m_Stats;
};

// Flushes the pending batch, then writes both probes' constants.
void SetReflections(BatchRenderer& batch, const ReflectionSample& sample);
