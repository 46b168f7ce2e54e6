/*
 * Connects the renderers' probe queries to the scene's lightmap settings by placing two functions
 * in g_LightProbeSamplingSlot. Until InstallLightProbeSampling runs, the slot's callers get their
 * fallbacks.
 */
#include "Runtime/GI/LightProbeSampling.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Transform/Transform.h"

namespace
{
// With no lightmap settings both answers are false, so no renderer counts as lit by probes.
void GetSceneLightProbeState(bool* hasTetrahedra, bool* probesBaked)
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    *hasTetrahedra = settings != nullptr && settings->HasLightProbeTetrahedra();
    *probesBaked = settings != nullptr && settings->AreLightProbesBaked();
}

bool GetSceneLightProbeCoefficients(BaseRenderer* renderer, const AABB& worldBounds, SphericalHarmonicsL2& out)
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    if (renderer == nullptr || settings == nullptr)
        return false;
    // Usage 2 reads the stored probe at m_LightProbeIndex; under usage 1 the same field is the
    // cell hint for interpolation.
    if (renderer->m_LightProbeUsage == 2)
        return settings->GetNonInterpolatedLightProbe(renderer->m_LightProbeIndex, out);
    if (renderer->m_LightProbeUsage != 1)
        return false;
    Vector3f position = worldBounds.GetCenter();
    // A missing anchor, or one that is not a Transform, leaves the bounds' centre in place.
    if (Transform* anchor = dynamic_cast<Transform*>(static_cast<Object*>(PPtr<Object>(renderer->m_ProbeAnchor))))
        position = anchor->GetPosition();
    // Without probe data the interpolation writes nothing: no light rather than stale values.
    out.SetZero();
    settings->GetInterpolatedLightProbe(position, renderer->m_LightProbeIndex, out);
    return true;
}
} // namespace

void InstallLightProbeSampling()
{
    g_LightProbeSamplingSlot.getSceneState = GetSceneLightProbeState;
    g_LightProbeSamplingSlot.getLightProbeCoefficients = GetSceneLightProbeCoefficients;
}
