/*
 * Keeps the scene's lights in a linked list threaded through the lights themselves, and works out
 * which of them light an object and in what way. The Find methods for objects take its culled
 * lights in falling importance and append a header with light pointers to a byte buffer. The Setup
 * methods turn such a block, or single lights, into shader parameters and device state. The
 * pointers lead into the ActiveLights array, which must stay in place until the blocks have been
 * used. InitializeClass has to create the shared instance first.
 */
#include "Runtime/Camera/LightManager.h"

#include "Runtime/GI/LightProbeSampling.h"

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <algorithm>
#include <cstring>

namespace
{
LightManager* s_LightManager = nullptr;

// Equals the number of components in a Vector4f: SetupForwardBaseLights packs one light into each
// component.
const int kMaxForwardVertexLights = 4;

// The smaller of what the device can do and what the code supports.
int MaxFixedFunctionLights()
{
    return std::min(gGraphicsCaps.maxLights, (int)kMaxSupportedVertexLights);
}

// The faded share of entry k between its neighbours; false when they belong to different render
// modes (a gap of the important bias or more).
bool ComputeFade(const CulledLight* lights, int k, float& fade)
{
    // Reads both neighbours, so k must be at least 1 and at most count - 2. The callers check
    // this.
    const float before = lights[k - 1].importance;
    const float at = lights[k].importance;
    const float after = lights[k + 1].importance;
    if (!(before - after < GetRenderModeSortBias(kLightImportant)))
        return false;
    // Shows how far entry k stands above the next one. Importances of 10, 6 and 2 give 4 / 8.001,
    // about 0.5; close to the following light the fade nears 0, so a change of order does not show
    // as a jump. The 0.001 prevents a division by zero when all three are equal, which gives 0.
    fade = std::min(std::max((at - after) / ((before - after) + 0.001f), 0.0f), 1.0f);
    return true;
}

// Appends size bytes to the buffer; the new bytes' offset.
size_t Grow(dynamic_array<UInt8>& buffer, size_t size)
{
    // Growing may move the buffer, so an offset is returned and not a pointer. Pointers into it
    // must be taken after the call, and the new bytes are uninitialized.
    const size_t offset = buffer.size();
    buffer.resize_uninitialized(offset + size);
    return offset;
}
// Read only where a light leaves out layers: the layer is on the renderer's game object, one more
// cache miss per object.
UInt32 LightManagerRendererLayerMask(const BaseRenderer& renderer)
{
    return 1u << (renderer.GetLayer() & 31);
}
} // namespace

LightManager::LightManager()
    : m_Head(nullptr)
    , m_Tail(nullptr)
    , m_Count(0)
{
}

// Unlinks the lights without deleting them, so none keeps pointers into a list that is gone.
LightManager::~LightManager()
{
    while (m_Head != nullptr)
        RemoveLight(m_Head);
}

// A second call keeps the existing instance and its lights.
void LightManager::InitializeClass()
{
    if (s_LightManager == nullptr)
        s_LightManager = new LightManager();
    keywords::Create("VERTEXLIGHT_ON");
}

void LightManager::CleanupClass()
{
    delete s_LightManager;
    s_LightManager = nullptr;
}

// Valid only between InitializeClass and CleanupClass; GetLightManagerPtr returns null outside
// that time.
LightManager& GetLightManager()
{
    return *s_LightManager;
}

LightManager* GetLightManagerPtr()
{
    return s_LightManager;
}

// Appends at the tail. Removing the light first makes a repeated add move it to the end, with no
// double link or double count. List order matters to FindMainLight, which keeps the first of
// equally bright lights.
void LightManager::AddLight(Light* light)
{
    RemoveLight(light);
    light->m_ManagerPrev = m_Tail;
    light->m_ManagerNext = nullptr;
    if (m_Tail != nullptr)
        m_Tail->m_ManagerNext = light;
    else
        m_Head = light;
    m_Tail = light;
    light->m_ManagerLinked = true;
    ++m_Count;
}

// Does nothing for a light that is not linked. The flag is needed because the only light in the
// list also has two null neighbours.
void LightManager::RemoveLight(Light* light)
{
    if (!light->m_ManagerLinked)
        return;
    if (light->m_ManagerPrev != nullptr)
        light->m_ManagerPrev->m_ManagerNext = light->m_ManagerNext;
    else
        m_Head = light->m_ManagerNext;
    if (light->m_ManagerNext != nullptr)
        light->m_ManagerNext->m_ManagerPrev = light->m_ManagerPrev;
    else
        m_Tail = light->m_ManagerPrev;
    // After this GetNextLight returns null for the light, so a loop that removes lights must fetch
    // the next one beforehand.
    light->m_ManagerPrev = light->m_ManagerNext = nullptr;
    light->m_ManagerLinked = false;
    --m_Count;
}

std::vector<Light*> LightManager::GetLights(int type, int layer) const
{
    std::vector<Light*> lights;
    // The layer wraps at 32 to keep the shift in range: layer 33 tests bit 1.
    const UInt32 bit = 1u << (layer & 31);
    for (Light* light = m_Head; light != nullptr; light = light->m_ManagerNext)
        if (light->GetType() == type && (light->GetCullingMask() & bit) != 0)
            lights.push_back(light);
    return lights;
}

Light* LightManager::GetFirstLight() const
{
    return m_Head;
}

Light* LightManager::GetNextLight(const Light* light) const
{
    return light->m_ManagerNext;
}

int LightManager::GetLightCount() const
{
    return m_Count;
}

// Adds a light to the object's spherical harmonics as if it were directional, seen from the centre
// of the object. This is the cheap path for lights that get no pixel or vertex slot, and weight
// lets a fading light add only part of itself.
void AddLightToSH(const VisibleNode& node, const Light& light, ForwardLightsBlock* block, float weight)
{
    const Vector3f centre = node.worldAABB.GetCenter();
    Vector3f direction;
    float intensity = light.GetIntensity();
    if (light.GetType() == kLightDirectional)
        direction = light.GetWorldDirection();
    else
    {
        const Vector3f toLight = light.GetWorldPosition() - centre;
        const float distance = Magnitude(toLight);
        // A light at the object's centre has no direction; the zero vector avoids dividing by
        // zero.
        direction = distance > Vector3f::epsilon ? toLight / distance : Vector3f(0.0f, 0.0f, 0.0f);
        const float range2 = light.GetRange() * light.GetRange();
        const float r2 = SqrMagnitude(node.localAABB.GetExtent());
        // An object larger than the light's range is lit only in part, so the light is weakened.
        // Range 2 and a half diagonal of 4 give 4 / 16 = 0.25.
        if (r2 > range2)
            intensity *= range2 / r2;
        const float d2 = SqrMagnitude(centre - light.GetWorldPosition());
        // Using the object's own size as the least distance keeps a light close to or inside it
        // from becoming extremely bright.
        intensity *= light.AttenuateApprox(std::max(r2, d2));
    }
    // The factor 2 matches the one in SetupForwardBaseLights, so a light keeps its strength when
    // it moves between the two paths.
    const ColorRGBAf color = LinearizedColor(light.GetColor()) * (intensity * 2.0f * weight);
    block->sh.AddDirectionalLight(direction, color);
}

// Sorts the object's lights into one main light, additional per-pixel lights, up to four vertex
// lights and spherical harmonics for the remainder. The block appended is a header, then the
// additional light pointers, then the vertex light pointers.
void LightManager::FindForwardLightsForObject(dynamic_array<UInt8>& buffer, const CulledLight* lights,
                                              unsigned count, const ActiveLights& activeLights,
                                              const VisibleNode& node,
                                              const FindForwardLightsParams& params) const
{
    const BaseRenderer& renderer = *node.renderer;
    const bool useProbes =
        IsUsingLightProbesForRendering(&renderer, params.hasLightProbeTetrahedra, params.lightProbesBaked);
    const bool probesNotDual = useProbes && (params.flags & FindForwardLightsParams::kDualLightmaps) == 0;

    // Off-screen lights only count for the vertex-lit fallback.
    dynamic_array<CulledLight> scratch(kMemTempAlloc);
    // The node flag saves the copy when no off-screen light reaches the object. From here on
    // lights points into scratch, which must therefore live to the end of the function.
    if ((params.flags & FindForwardLightsParams::kVertexLitFallback) == 0 && node.reachedByOffscreenLights)
    {
        scratch.reserve(count);
        for (unsigned i = 0; i < count; ++i)
            if (!activeLights.lights[(size_t)lights[i].lightIndex].isOffscreen)
                scratch.push_back(lights[i]);
        lights = scratch.data();
        count = (unsigned)scratch.size();
    }

    ForwardLightsBlock header;
    header.mainLight = nullptr;
    header.addLightCount = 0;
    header.vertexLightCount = 0;
    header.lastAddLightFade = 1.0f;
    header.lastVertexLightFade = 1.0f;

    if ((params.flags & FindForwardLightsParams::kVertexLitFallback) != 0)
    {
        header.sh.SetZero();
        const unsigned n = std::min(count, (unsigned)MaxFixedFunctionLights());
        // The count has to be set before GetSize, which must also cover the pointers written
        // behind the header.
        header.vertexLightCount = (int)n;
        const size_t offset = Grow(buffer, header.GetSize());
        std::memcpy(buffer.data() + offset, &header, sizeof(header));
        const ActiveLight** out =
            reinterpret_cast<const ActiveLight**>(buffer.data() + offset + sizeof(header));
        for (unsigned i = 0; i < n; ++i)
            out[i] = &activeLights.lights[(size_t)lights[i].lightIndex];
        return;
    }

    if (activeLights.hasMainLight && !activeLights.lights.empty())
    {
        const ActiveLight& first = activeLights.lights[0];
        // A full mask is tested first, so the renderer's layer is looked up only when needed. If
        // entry 0 is refused, the loop below can still pick another directional light.
        if ((first.cullingMask == ~0u ||
             (first.cullingMask & LightManagerRendererLayerMask(renderer)) != 0) &&
            !first.hasCookie && !(probesNotDual && first.lightmappingState == 1))
            header.mainLight = &first;
    }
    // With probes the sum starts at zero and the sampled probe is added near the end; otherwise
    // the ambient term is the base.
    if (useProbes)
        header.sh.SetZero();
    else
        header.sh = params.ambientSH;

    // The additional lights and the vertex lights, gathered apart and laid out one after the other.
    dynamic_array<const ActiveLight*> addLights(kMemTempAlloc);
    addLights.reserve(count);
    // One slot more than the limit, for the shift that inserts a fading light at the front.
    const ActiveLight* vertexLights[kMaxForwardVertexLights + 1];
    int vertexCount = 0;
    int lastAutoPixel = -1;
    const bool lightmapped = (params.flags & FindForwardLightsParams::kLightmapped) != 0;
    const bool noAddPass = (params.flags & FindForwardLightsParams::kNoAddPass) != 0;
    for (unsigned i = 0; i < count; ++i)
    {
        const ActiveLight& light = activeLights.lights[(size_t)lights[i].lightIndex];
        const bool notBaked = lightmapped && light.lightmappingState == 0;
        if (lights[i].lightIndex == 0 && header.mainLight != nullptr && !notBaked)
            continue;
        if (header.mainLight == nullptr && light.lightType == kLightDirectional &&
            light.renderMode != kLightNotImportant && !light.hasCookie && !notBaked)
        {
            header.mainLight = &light;
            continue;
        }
        // Important lights are per-pixel even beyond the limit, yet they use it up for the
        // automatic ones. With a limit of 2 and three important lights, all three are per-pixel
        // and no automatic light that follows is.
        bool perPixel = light.renderMode == kLightImportant ||
                        (light.renderMode == kLightAuto && (int)addLights.size() < params.pixelLightCount);
        if (noAddPass)
            perPixel = false;
        if (perPixel)
        {
            addLights.push_back(&light);
            // Remembers the automatic light that took the last pixel slot. The value is a position
            // in lights, not in addLights, because ComputeFade compares neighbours there.
            if ((int)addLights.size() == params.pixelLightCount && light.renderMode != kLightImportant)
                lastAutoPixel = (int)i;
            continue;
        }
        // Lightmapped objects take no vertex or harmonics light, so what is not per-pixel is
        // dropped.
        if (lightmapped)
            continue;
        if (light.lightType == kLightDirectional || vertexCount >= kMaxForwardVertexLights)
            AddLightToSH(node, *light.light, &header, 1.0f);
        else
            vertexLights[vertexCount++] = &light;
    }
    const int addCount = (int)addLights.size();
    const int vertexCountBefore = vertexCount;

    bool capped = false;
    // Both neighbours must exist, so the first and last entries are not faded.
    if (lastAutoPixel > 0 && lastAutoPixel < (int)count - 1)
    {
        float fade = 1.0f;
        if (ComputeFade(lights, lastAutoPixel, fade))
        {
            header.lastAddLightFade = fade;
            if (!lightmapped)
            {
                // The additional pass draws this light with fade, and the missing 1 - fade is
                // supplied by harmonics or a vertex slot. A fade of 0.7 leaves 0.3.
                const ActiveLight& faded = activeLights.lights[(size_t)lights[lastAutoPixel].lightIndex];
                if (faded.lightType == kLightDirectional)
                    AddLightToSH(node, *faded.light, &header, 1.0f - fade);
                else
                {
                    // Listed twice: the last additional light and the first vertex light.
                    for (int v = vertexCount; v > 0; --v)
                        vertexLights[v] = vertexLights[v - 1];
                    vertexLights[0] = &faded;
                    ++vertexCount;
                    if (vertexCount > kMaxForwardVertexLights)
                    {
                        // The insertion made five, so the last vertex light falls off the end.
                        vertexCount = kMaxForwardVertexLights;
                        capped = true;
                    }
                }
            }
        }
    }

    if (vertexCount > 0)
    {
        header.lastVertexLightFade = 1.0f;
        // With 2 additional and 4 vertex lights j is 5, or 4 when the insertion pushed the last
        // one out.
        const int j = addCount + vertexCountBefore - 1 - (capped ? 1 : 0);
        float fade = 1.0f;
        if (j > 0 && j < (int)count - 1 && ComputeFade(lights, j, fade))
            header.lastVertexLightFade = fade;
    }

    header.addLightCount = addCount;
    header.vertexLightCount = vertexCount;
    SphericalHarmonicsL2 probeSH;
    // Interpolation keeps its cell hint in the renderer.
    if (useProbes && GetLightProbeCoefficients(const_cast<BaseRenderer*>(&renderer), node.worldAABB, probeSH))
        header.sh += probeSH;
    const size_t offset = Grow(buffer, header.GetSize());
    std::memcpy(buffer.data() + offset, &header, sizeof(header));
    const ActiveLight** out = reinterpret_cast<const ActiveLight**>(buffer.data() + offset + sizeof(header));
    for (int i = 0; i < addCount; ++i)
        out[i] = addLights[(size_t)i];
    for (int i = 0; i < vertexCount; ++i)
        out[addCount + i] = vertexLights[i];
}

// Appends the count and the first n lights for vertex-lit drawing, with no main light or
// harmonics.
void LightManager::FindVertexLightsForObject(dynamic_array<UInt8>& buffer, const CulledLight* lights,
                                             unsigned count, const ActiveLights& activeLights,
                                             const VisibleNode&) const
{
    const unsigned n = std::min(count, (unsigned)MaxFixedFunctionLights());
    const size_t offset = Grow(buffer, sizeof(VertexLightsBlock) + sizeof(ActiveLight*) * n);
    VertexLightsBlock header;
    header.lightCount = (int)n;
    std::memcpy(buffer.data() + offset, &header, sizeof(header));
    const ActiveLight** out =
        reinterpret_cast<const ActiveLight**>(buffer.data() + offset + sizeof(VertexLightsBlock));
    for (unsigned i = 0; i < n; ++i)
        out[i] = &activeLights.lights[(size_t)lights[i].lightIndex];
}

// Writes all four vertex slots, used or not, so no light of the previously drawn object remains.
// The main light follows.
void LightManager::SetupForwardBaseLights(const ForwardLightsBlock& block)
{
    if (!IsGfxDevice())
        return;
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    // The vertex lights come after the additional ones in the block.
    const ActiveLight* const* lights = block.GetLights() + block.addLightCount;
    const int vertexCount = std::min(block.vertexLightCount, kMaxForwardVertexLights);
    Vector4f posX(0.0f, 0.0f, 0.0f, 0.0f), posY(0.0f, 0.0f, 0.0f, 0.0f), posZ(0.0f, 0.0f, 0.0f, 0.0f);
    Vector4f atten(1.0f, 1.0f, 1.0f, 1.0f);
    for (int s = 0; s < kMaxForwardVertexLights; ++s)
    {
        Vector4f color(0.0f, 0.0f, 0.0f, 0.0f);
        if (s < vertexCount)
        {
            const Light& light = *lights[s]->light;
            float factor = light.GetIntensity() * 2.0f;
            // A light listed twice sits in slot 0 and gets the share its additional pass leaves
            // over. This takes precedence over the fade of the last vertex light when there is
            // only one slot.
            if (s == 0 && block.lastAddLightFade != 1.0f)
                factor *= 1.0f - block.lastAddLightFade;
            else if (s == vertexCount - 1)
                factor *= block.lastVertexLightFade;
            const ColorRGBAf c = LinearizedColor(light.GetColor()) * factor;
            color = Vector4f(c.r, c.g, c.b, c.a);
            const Vector3f& p = light.GetWorldPosition();
            (&posX.x)[s] = p.x;
            (&posY.x)[s] = p.y;
            (&posZ.x)[s] = p.z;
            (&atten.x)[s] = Light::CalcQuadFac(light.GetRange());
        }
        // Relies on the four colour parameters having consecutive enum values.
        values.SetVectorParam((BuiltinShaderVectorParam)(kShaderVecLightColor0 + s), color);
    }
    values.SetVectorParam(kShaderVec4LightPosX0, posX);
    values.SetVectorParam(kShaderVec4LightPosY0, posY);
    values.SetVectorParam(kShaderVec4LightPosZ0, posZ);
    values.SetVectorParam(kShaderVec4LightAtten0, atten);
    if (Glintwork::g_SharedPassContext != nullptr)
    {
        ShaderKeywordSet& set = Glintwork::g_SharedPassContext->m_Keywords;
        // The keyword set is shared between draws, so it must also be switched off.
        if (vertexCount > 0)
            set.Enable(keywords::kVertexLightOn);
        else
            set.Disable(keywords::kVertexLightOn);
    }
    if (block.mainLight == nullptr)
    {
        // Only the colour is cleared to black; position, matrix and light keyword keep their
        // previous values.
        values.SetVectorParam(kShaderVecPixelLightColor0, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        return;
    }
    const Light& main = *block.mainLight->light;
    const Vector3f direction = main.GetWorldDirection();
    // The fourth component tells the cases apart: 0 for a direction, 1 for a position as in
    // SetupForwardAddLight.
    values.SetVectorParam(kShaderVecWorldSpaceLightPos0,
                          Vector4f(direction.x, direction.y, direction.z, 0.0f));
    main.GetMatrix(main.GetWorldToLocalMatrix(), values.GetWritableMatrixParam(kShaderMatLightMatrix));
    main.SetLightKeyword();
    main.SetPropsToGlintwork(1.0f);
}

// Sets up one additional light; fade scales it, as with lastAddLightFade for the last automatic
// one.
void LightManager::SetupForwardAddLight(Light* light, float fade)
{
    if (!IsGfxDevice() || light == nullptr)
        return;
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    if (light->GetType() == kLightDirectional)
    {
        const Vector3f direction = light->GetWorldDirection();
        values.SetVectorParam(kShaderVecWorldSpaceLightPos0,
                              Vector4f(direction.x, direction.y, direction.z, 0.0f));
    }
    else
    {
        const Vector3f& p = light->GetWorldPosition();
        values.SetVectorParam(kShaderVecWorldSpaceLightPos0, Vector4f(p.x, p.y, p.z, 1.0f));
    }
    light->GetMatrix(light->GetWorldToLocalMatrix(), values.GetWritableMatrixParam(kShaderMatLightMatrix));
    light->SetLightKeyword();
    light->SetPropsToGlintwork(fade);
}

void LightManager::SetupVertexLights(int count, const ActiveLight* const* lights)
{
    if (!IsGfxDevice())
        return;
    const int n = std::min(count, gGraphicsCaps.maxLights);
    // visibilityFade is 1 on screen and lower for lights outside the frustum, so they fade out
    // gradually.
    for (int i = 0; i < n; ++i)
        lights[i]->light->SetupVertexLight(i, lights[i]->visibilityFade);
    // Turns off the slots from n on, which may still hold lights of an earlier object; a negative
    // count is treated as 0.
    GetGfxDevice().DisableLights(n < 0 ? 0 : n);
}
