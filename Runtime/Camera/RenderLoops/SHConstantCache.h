#pragma once

// The spherical-harmonics lighting constants of the objects of one loop call, written only when
// they change; a write flushes the pending batch first, since a batch shares its constants.

#include "Runtime/Math/SphericalHarmonics.h"

class ApplyBuiltinInstanceProperty;
class BatchRenderer;
struct RenderLoopStats;

class SHConstantCache
{
  public:
    // Writes the zero probe.
    SHConstantCache(BatchRenderer& batch, RenderLoopStats& stats);
    // Writes sh unless it equals the last one written.
    void Apply(const SphericalHarmonicsL2& sh);

    SphericalHarmonicsL2 m_CurrentSH;
    SphericalHarmonicsL2 m_LastSetSH;

  private:
    BatchRenderer& m_Batch;
    RenderLoopStats& m_Stats;
};

// Flushes the pending batch, then writes.
void SetSHConstants(BatchRenderer& batch, const SphericalHarmonicsL2& sh);
// orvex_SHAr/g/b, orvex_SHBr/g/b and orvex_SHC, without flushing.
void SetSHConstants(ApplyBuiltinInstanceProperty& applier, const SphericalHarmonicsL2& sh);
