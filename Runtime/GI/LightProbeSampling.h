#pragma once

// Light probes as rendering reads them: whether a renderer is lit by the scene's light probes and
// the probe lighting at it. The cameras and render loops below the GI library reach the scene's
// probes through g_LightProbeSamplingSlot, which the GI library fills; without it no renderer uses
// light probes.

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Math/SphericalHarmonics.h"

struct LightProbeSamplingSlot
{
    // The scene's lightmap settings' answers: probe cells to interpolate in, probes baked at all.
    void (*getSceneState)(bool* hasTetrahedra, bool* probesBaked) = nullptr;
    bool (*getLightProbeCoefficients)(BaseRenderer* renderer, const AABB& worldBounds,
                                      SphericalHarmonicsL2& out) = nullptr;
};
inline LightProbeSamplingSlot g_LightProbeSamplingSlot;

inline void GetLightProbeSceneState(bool& hasTetrahedra, bool& probesBaked)
{
    hasTetrahedra = probesBaked = false;
    if (g_LightProbeSamplingSlot.getSceneState != nullptr)
        g_LightProbeSamplingSlot.getSceneState(&hasTetrahedra, &probesBaked);
}

// Mode 1 interpolates the scene's probes, mode 2 takes one stored probe; either only for a
// renderer without lightmaps (both indices 254 or 255). Reads renderer fields only: culling jobs
// call it.
inline bool IsUsingLightProbesForRendering(const BaseRenderer* renderer, bool hasTetrahedra, bool probesBaked)
{
    const bool wanted = (renderer->m_LightProbeUsage == 1 && hasTetrahedra) ||
                        (renderer->m_LightProbeUsage == 2 && probesBaked);
    const auto unlit = [](int index) { return index == 254 || index == 255; };
    return wanted && unlit(renderer->m_LightmapIndex) && unlit(renderer->m_LightmapIndexDynamic);
}

// The probe lighting at the renderer (its anchor's position, else its bounds' centre); false, with
// out unchanged, for a renderer that takes no probes. The scene having probes is the caller's test.
// Interpolating updates the renderer's cell hint.
inline bool GetLightProbeCoefficients(BaseRenderer* renderer, const AABB& worldBounds, SphericalHarmonicsL2& out)
{
    return g_LightProbeSamplingSlot.getLightProbeCoefficients != nullptr &&
           g_LightProbeSamplingSlot.getLightProbeCoefficients(renderer, worldBounds, out);
}

// The 27 SH values of an object: its probe lighting alone when it uses probes and has some, else
// the ambient.
inline void GetAmbientAndLightProbeSHConstants(const VisibleNode& node, const SphericalHarmonicsL2& ambient,
                                               bool useLightProbes, SphericalHarmonicsL2& out)
{
    if (!useLightProbes || !GetLightProbeCoefficients(node.renderer, node.worldAABB, out))
        out = ambient;
}

// Fills the slot from the scene's lightmap settings; the GI library's class installation calls it.
void InstallLightProbeSampling();
