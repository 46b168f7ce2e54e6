/*
 * Writes spherical-harmonics lighting to the shader constants and skips the write when the probe
 * equals the last one written through the cache. Writing through the free functions bypasses that
 * memory, so a later Apply may compare against values no longer set.
 */
#include "Runtime/Camera/RenderLoops/SHConstantCache.h"

#include "Runtime/Camera/RenderLoops/BatchRenderer.h"

#include <cstring>

SHConstantCache::SHConstantCache(BatchRenderer& batch, RenderLoopStats& stats)
    : m_Batch(batch)
    , m_Stats(stats)
{
    std::memset(m_CurrentSH.sh, 0, sizeof(m_CurrentSH.sh));
    std::memset(m_LastSetSH.sh, 0, sizeof(m_LastSetSH.sh));
    SetSHConstants(m_Batch, m_LastSetSH);
}

void SHConstantCache::Apply(const SphericalHarmonicsL2& sh)
{
    // The first differing float triggers one full write. A probe holding a NaN never equals itself
    // and is written each time.
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        if (sh.sh[i] != m_LastSetSH.sh[i])
        {
            m_LastSetSH = sh;
            SetSHConstants(m_Batch, sh);
            ++m_Stats.constantWrites;
            return;
        }
}

void SetSHConstants(BatchRenderer& batch, const SphericalHarmonicsL2& sh)
{
    batch.Flush();
    SetSHConstants(batch.GetProperties(), sh);
}

void SetSHConstants(ApplyBuiltinInstanceProperty& applier, const SphericalHarmonicsL2& sh)
{
    static const char* const kA[3] = {"orvex_SHAr", "orvex_SHAg", "orvex_SHAb"};
    static const char* const kB[3] = {"orvex_SHBr", "orvex_SHBg", "orvex_SHBb"};
    static int s_A[3] = {-2, -2, -2}, s_B[3] = {-2, -2, -2}, s_C = -2;
    for (int c = 0; c < 3; ++c)
    {
        // Nine coefficients per colour channel. k[6] is split between two constants: with k[0] =
        // 0.5 and k[6] = 0.1, A.w is 0.4 and B.z is 0.3.
        const float* k = sh.sh + c * 9;
        applier.SetBuiltinVector(kA[c], s_A[c], Vector4f(k[3], k[1], k[2], k[0] - k[6]));
        applier.SetBuiltinVector(kB[c], s_B[c], Vector4f(k[4], k[5], 3.0f * k[6], k[7]));
    }
    applier.SetBuiltinVector("orvex_SHC", s_C, Vector4f(sh.sh[8], sh.sh[17], sh.sh[26], 1.0f));
}
