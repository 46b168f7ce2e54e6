/*
 * Decides from the current quality level and the graphics capabilities whether shadows apply,
 * picks the shadow keywords of a light, and works out the cascade and fade values that shaders
 * read. Keywords go into the pass context, while vectors and matrices go by name into the device's
 * built-in parameters. No state is kept here: the quality level is looked up again on each call,
 * and its absence is handled wherever it is read. CalculateLightShadowCenterAndType yields the
 * pair of distances that CalculateLightShadowFade turns into a ramp.
 */
#include "Runtime/Camera/Shadows.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/ShadowRendering.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <cmath>
#include <limits>

// The level count is checked before GetCurrent, so an empty settings object gives null just like a
// missing one. Callers must test the result; the functions below fall back to no shadows, one
// cascade or fixed splits.
const QualitySetting* GetShadowQualitySetting()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && quality->GetQualitySettingsCount() > 0 ? &quality->GetCurrent() : nullptr;
}

void SetShadowBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    int index = -1;
    // The index is used only after a successful lookup, so the initial -1 never reaches the
    // parameter table.
    if (IsVectorBuiltinParam(name, &index))
        device.GetBuiltinParamValues().SetVectorParam((BuiltinShaderVectorParam)index, value);
}

void SetShadowBuiltinMatrix(GfxDevice& device, const char* name, const Matrix4x4f& value)
{
    int index = -1;
    if (IsMatrixBuiltinParam(name, &index))
        device.GetBuiltinParamValues().SetMatrixParam((BuiltinShaderMatrixParam)index, value);
}

// With checkDistance false, a level that has shadows on but a shadow distance of 0 still returns
// true.
bool ShouldUseShadows(bool checkDistance)
{
    const QualitySetting* quality = GetShadowQualitySetting();
    if (!CheckPlatformSupportsShadows() || quality == nullptr || quality->shadows == 0)
        return false;
    return !checkDistance || quality->shadowDistance > 0.0f;
}

// Needs a stored level of 2 or more, whereas ShouldUseShadows accepts 1 as well. Platform support
// is not tested here, so a true result does not replace that call.
bool GetSoftShadowsEnabled()
{
    const QualitySetting* quality = GetShadowQualitySetting();
    return !gGraphicsCaps.disableSoftShadows && quality != nullptr && quality->shadows >= 2 &&
           quality->shadowDistance > 0.0f;
}

// Rounds the stored count down to one that the split code handles: 0 gives 1, 3 gives 2 and 8
// gives 4.
int GetQualityShadowCascades()
{
    const QualitySetting* quality = GetShadowQualitySetting();
    if (quality == nullptr)
        return 1;
    const int cascades = quality->shadowCascades;
    if (cascades >= 4)
        return 4;
    return cascades >= 2 ? 2 : 1;
}

void SetNoShadowsKeywords(Glintwork::ShaderPassContext& context)
{
    // Relies on the shadow keywords being numbered without gaps from kShadowsOff to
    // kShadowsSingleCascade. The loop clears kShadowsOff too, so enabling it has to come
    // afterwards.
    for (int k = keywords::kShadowsOff; k <= keywords::kShadowsSingleCascade; ++k)
        context.m_Keywords.Disable(k);
    context.m_Keywords.Enable(keywords::kShadowsOff);
}

// Leaves kShadowsSingleCascade alone; SetCascadedShadowShaderParams decides that one from the
// cascade count.
void SetShadowsKeywords(Glintwork::ShaderPassContext& context, int lightType, int shadowType, bool screenSpace,
                        bool softAllowed)
{
    ShaderKeywordSet& set = context.m_Keywords;
    set.Disable(keywords::kShadowsOff);
    set.Disable(keywords::kShadowsSoft);
    set.Disable(keywords::kShadowsNative);
    if (shadowType == kShadowSoft && softAllowed)
        set.Enable(keywords::kShadowsSoft);
    const QualitySetting* quality = GetShadowQualitySetting();
    const int projection = quality != nullptr ? quality->shadowProjection : 0;
    // Split spheres need projection 1, a shadowed light and light type 1. Without a quality level
    // the projection counts as 0, so they stay off.
    if (projection == 1 && shadowType != kShadowNone && lightType == 1)
        set.Enable(keywords::kShadowsSplitSpheres);
    else
    {
        set.Disable(keywords::kShadowsSplitSpheres);
        set.Disable(keywords::kShadowsNative);
        set.Disable(keywords::kShadowsOff);
    }
    // The context may still carry the previous light's choice, so the map kinds are cleared before
    // one of screen, cube or depth is enabled. Screen space wins over the light type.
    set.Disable(keywords::kShadowsOff);
    set.Disable(keywords::kShadowsDepth);
    set.Disable(keywords::kShadowsScreen);
    set.Disable(keywords::kShadowsCube);
    set.Disable(keywords::kShadowsNative);
    if (screenSpace)
    {
        set.Enable(keywords::kShadowsScreen);
        if (gGraphicsCaps.hasNativeShadowMap && !gGraphicsCaps.forwardShadowsFlag)
            set.Enable(keywords::kShadowsNative);
    }
    else if (lightType == 2) // point
        set.Enable(keywords::kShadowsCube);
    else
    {
        set.Enable(keywords::kShadowsDepth);
        if (gGraphicsCaps.hasNativeShadowMap)
            set.Enable(keywords::kShadowsNative);
    }
}

void CalculatePSSMDistances(float nearPlane, float shadowDistance, int cascadeCount, float* distances,
                            float* percentages)
{
    // The clamp must precede the writes below, because cascadeCount indexes arrays of five
    // entries. Entries beyond the clamped count are left as the caller had them.
    if (cascadeCount < 1)
        cascadeCount = 1;
    if (cascadeCount > 4)
        cascadeCount = 4;
    distances[0] = nearPlane;
    distances[cascadeCount] = shadowDistance;
    percentages[0] = 0.0f;
    percentages[cascadeCount] = 1.0f;
    const QualitySetting* quality = GetShadowQualitySetting();
    if (cascadeCount == 4)
    {
        const Vector3f split = quality != nullptr ? quality->shadowCascade4Split
                                                  : Vector3f(0.06666667f, 0.2f, 0.46666667f);
        percentages[1] = split.x;
        percentages[2] = split.y;
        percentages[3] = split.z;
    }
    else if (cascadeCount == 2)
        percentages[1] = quality != nullptr ? quality->shadowCascade2Split : 1.0f / 3.0f;
    else if (cascadeCount == 3)
        percentages[1] = percentages[2] = 1.0f; // never asked for: a stored 3 is read as 2
    // Percentages are fractions of the range from near plane to shadow distance. With near 1,
    // distance 151 and the fallback four-way split, the borders are 1, 11, 31, 71 and 151.
    for (int i = 1; i < cascadeCount; ++i)
        distances[i] = nearPlane + percentages[i] * (shadowDistance - nearPlane);
}

// Reads four matrices, five split distances and four spheres whatever the cascade count, so unused
// entries must hold valid values too.
void SetCascadedShadowShaderParams(const Matrix4x4f* matrices, const ShadowCameraData& data,
                                   Glintwork::ShaderPassContext& context)
{
    GfxDevice& device = GetGfxDevice();
    SetShadowBuiltinMatrix(device, "_World2Shadow1", matrices[1]);
    SetShadowBuiltinMatrix(device, "_World2Shadow2", matrices[2]);
    SetShadowBuiltinMatrix(device, "_World2Shadow3", matrices[3]);
    const float* d = data.splitDistances;
    SetShadowBuiltinVector(device, "_LightSplitsNear", Vector4f(d[0], d[1], d[2], d[3]));
    SetShadowBuiltinVector(device, "_LightSplitsFar", Vector4f(d[1], d[2], d[3], d[4]));
    static const char* const kSpheres[4] = {"orvex_ShadowSplitSpheres0", "orvex_ShadowSplitSpheres1",
                                            "orvex_ShadowSplitSpheres2", "orvex_ShadowSplitSpheres3"};
    for (int i = 0; i < 4; ++i)
        SetShadowBuiltinVector(device, kSpheres[i], data.splitSphereCentersAndSquaredRadii[i]);
    const Vector4f* s = data.splitSphereCentersAndSquaredRadii;
    SetShadowBuiltinVector(device, "orvex_ShadowSplitSqRadii", Vector4f(s[0].w, s[1].w, s[2].w, s[3].w));
    // The length of a matrix's x axis tells how strongly that cascade scales the world. Lengths
    // 0.1 for cascade 0 and 0.05 for cascade 1 give cascade 1 a scale of about 2. The small addend
    // prevents division by zero for an all-zero matrix.
    const float first = Magnitude(matrices[0].GetAxisX()) + 1e-6f;
    float scales[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (int i = 1; i < 4; ++i)
        scales[i] = first / (Magnitude(matrices[i].GetAxisX()) + 1e-6f);
    SetShadowBuiltinVector(device, "orvex_ShadowCascadeScales", Vector4f(scales[0], scales[1], scales[2], scales[3]));
    if (data.cascadeCount < 2)
        context.m_Keywords.Enable(keywords::kShadowsSingleCascade);
    else
        context.m_Keywords.Disable(keywords::kShadowsSingleCascade);
}

void CalculateLightShadowFade(const Camera& camera, float shadowStrength, float shadowDistance, float fadeDistance,
                              Vector4f& out)
{
    out.x = 1.0f - shadowStrength;
    if (fadeDistance > 0.0f)
    {
        out.y = camera.GetFar() / shadowDistance;
        // The ramp distance * z + w covers the last fifth of the shadow distance. With both
        // distances 100, start is 80, z is 0.05 and w is -4, giving 0 at 80 and 1 at 100.
        const float start = fadeDistance - 0.2f * shadowDistance;
        out.z = 1.0f / (fadeDistance - start);
        out.w = -start * out.z;
    }
    else
    {
        // Without a fade distance the ramp is constant: z of 0 and w of 1 give 1 at any distance.
        out.y = std::numeric_limits<float>::infinity();
        out.z = 0.0f;
        out.w = 1.0f;
    }
}

bool CalculateLightShadowCenterAndType(const Camera& camera, Vector4f& out, float& shadowDistance,
                                       float& fadeDistance)
{
    // Both distances and the centre start from the camera's own values before the spherical range
    // is asked for. The w component of out repeats the returned flag for shaders: 1 for spherical,
    // 0 otherwise.
    shadowDistance = fadeDistance = camera.CalculateShadowDistance();
    Vector3f centre = camera.GetPosition();
    const bool spherical = CalculateSphericalShadowRange(camera, centre, fadeDistance);
    out = Vector4f(centre.x, centre.y, centre.z, spherical ? 1.0f : 0.0f);
    return spherical;
}
