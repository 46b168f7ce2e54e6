/*
 * Draws a camera's objects with deferred lighting in three steps: a base pass writes normals and
 * stencil marks, the lights are then drawn one by one from depth and normals into a light buffer,
 * and a final pass draws the objects again with that buffer bound. One index list, sorted once,
 * drives both object passes, and objects without a pre-pass sub-shader go to a leftover list. The
 * receiver bounds collected by the base pass decide whether lights draw shadow maps. The lighting
 * step also serves deferred shading, where inputs.deferredShading makes it draw into a target
 * supplied by the caller.
 */
#include "Runtime/Camera/RenderLoops/PrePassRenderLoop.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/DeferredUtils.h"
#include "Runtime/Camera/RenderLoops/LightmapSTCache.h"
#include "Runtime/Camera/RenderLoops/ReflectionProbeCache.h"
#include "Runtime/Camera/RenderLoops/SHConstantCache.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderqueue.h"
#include "Runtime/Camera/ScreenSpaceShadows.h"
#include "Runtime/Camera/ShadowRendering.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/GI/LightProbeSampling.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/LightmapRenderData.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
int PrePassInstanceID(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

// Interned on every use: the name registry does not outlive the shader system.
Glintwork::FastPropertyName PrePassName(const char* text)
{
    Glintwork::FastPropertyName name;
    name.Init(text);
    return name;
}

// A state for the light passes: blend, depth and raster described here, made by the device.
void SetLightPassStates(GfxDevice& device, int cull, int depthFunc)
{
    GfxDepthState depth;
    std::memset(&depth, 0, sizeof(depth));
    // A light volume is only tested against the scene's depth; writing its own would spoil the
    // test for the lights after it.
    depth.depthWrite = false;
    depth.depthFunc = (UInt8)depthFunc;
    device.SetDepthState(device.CreateDepthState(depth));
    GfxRasterState raster;
    std::memset(&raster, 0, sizeof(raster));
    raster.cullMode = cull;
    device.SetRasterState(device.CreateRasterState(raster));
}

// Note the argument order: pass comes before fail and depth fail. Front and back faces share their
// operations, which the volume tagging in RenderLight needs, as it draws both sides of the volume
// in one go.
const DeviceStencilState* StencilState(GfxDevice& device, bool enable, UInt8 readMask, UInt8 writeMask, UInt8 func,
                                       UInt8 pass, UInt8 fail, UInt8 depthFail)
{
    GfxStencilState s;
    std::memset(&s, 0, sizeof(s));
    s.stencilEnable = enable;
    s.readMask = readMask;
    s.writeMask = writeMask;
    s.stencilFuncFront = s.stencilFuncBack = func;
    s.stencilPassOpFront = s.stencilPassOpBack = pass;
    s.stencilFailOpFront = s.stencilFailOpBack = fail;
    s.stencilZFailOpFront = s.stencilZFailOpBack = depthFail;
    return device.CreateStencilState(s);
}

// Legacy mode 1 gives lights of class 1 their second pass in RenderLight and keeps the lightmap
// fade for the final pass; a scene without lightmap data counts as not dual.
bool DualLightmaps()
{
    const LightmapRenderData* settings = GetSceneLightmapRenderData();
    return settings != nullptr && settings->GetLightmapsModeLegacy() == 1;
}

int s_LightmapFadeIndex = -2;
int s_ShadowFadeIndex = -2;
int s_LightShadowDataIndex = -2;

// The 16 x 16 light buffer of a frame where no light was drawn.
RenderTexture* MakeFakeLightBuffer(RenderLoopContext& context, const DeferredLightingInputs& inputs)
{
    RenderTexture* fake =
        GetRenderBufferManager().GetTempBuffer(16, 16, kDepthFormatNone, kRTFormatARGB32, 0, kRTReadWriteLinear, 1);
    // On a pool miss the caller keeps a null light buffer, and RenderFinalPass binds a constant
    // texture in its place.
    if (fake == nullptr)
        return nullptr;
    fake->SetName("Fake Light Buffer");
    fake->Create();
    RenderTexture::SetActive(fake);
    const bool hdr = context.camera->GetUsingHDR();
    // No light is 0 in an HDR buffer and 1 otherwise. RenderLight's clear and the constant texture
    // of RenderFinalPass use the same pair, and the three must agree, or unlit pixels would look
    // different depending on which one was used.
    const float v = hdr ? 0.0f : 1.0f;
    GfxDevice& device = GetGfxDevice();
    device.Clear(1, ColorRGBAf(v, v, v, v), 1.0f, 0);
    if (inputs.cameraTarget != nullptr)
        device.IgnoreNextUnresolveOnRS(inputs.cameraTarget->GetDepthSurfaceHandle());
    return fake;
}

struct PrePassRenderLoop
{
    RenderLoopContext& context;
    RenderObjectDataContainer& objects;
    // Indices are sorted, not the records, so the object list stays as it came and both object
    // passes walk the same order.
    dynamic_array<PrePassRenderData> objectOrder;

    PrePassRenderLoop(RenderLoopContext& c, RenderObjectDataContainer& o)
        : context(c)
        , objects(o)
        , objectOrder(kMemTempAlloc)
    {
    }
    RenderTexture* RenderBasePass(RenderTexture* target, const LightingLayers& layers,
                                  RenderObjectDataContainer& forward, MinMaxAABB& receivers);
    void RenderFinalPass(RenderTexture* target, RenderTexture* lightBuffer, bool hdr, bool linear);
};

// The state a run of objects shares. Pass index and stencil value are left out, as the loops track
// them separately in lastPass and lastStencil.
struct PassState
{
    const Orvex::Material* material;
    const Shader* shader;
    int subShader;
    float lodFade;
    UInt32 lightmapIndex;
    UInt32 propertyBlockHash;
    bool operator==(const PassState& o) const
    {
        return material == o.material && shader == o.shader && subShader == o.subShader &&
               SameLODFadeBucket(lodFade, o.lodFade) && lightmapIndex == o.lightmapIndex &&
               propertyBlockHash == o.propertyBlockHash;
    }
};

PassState StateOf(const RenderObjectData& record, int subShader)
{
    const BaseRenderer& renderer = *record.visibleNode->renderer;
    return {record.material,
            record.shader,
            subShader,
            record.visibleNode->lodFade,
            record.lightmapIndex,
            renderer.m_CustomProperties != nullptr ? renderer.m_CustomProperties->GetHash() : 0u};
}

// A sub-shader already chosen in the record wins; otherwise the shader is asked, and -1 means it
// has none for this path. The answer is not stored, so the base and the final pass each ask and
// must get the same one, or an object could be drawn in both lists or in neither.
int PathSubShader(const RenderObjectData& record, int path)
{
    if (record.subShaderIndex != -1)
        return record.subShaderIndex;
    Glintwork::IntShader* shader = record.shader != nullptr ? record.shader->GetGlintworkShader() : nullptr;
    return shader != nullptr ? shader->GetRenderPathSubShader(path) : -1;
}

// Returns the normals buffer, or null on a pool miss. That exit comes before anything is moved to
// forward, so the caller can hand back the whole list without duplicates.
RenderTexture* PrePassRenderLoop::RenderBasePass(RenderTexture* target, const LightingLayers& layers,
                                                 RenderObjectDataContainer& forward, MinMaxAABB& receivers)
{
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *context.camera;
    Glintwork::ShaderPassContext& passContext = *Glintwork::g_SharedPassContext;
    const float shadowDistance = context.shadowCullData != nullptr ? context.shadowCullData->shadowDistance : 0.0f;
    device.SetBackfaceMode(false);
    const DeviceStencilState* baseStencil = GetDeferredBaseStencilState(device);

    RenderTexture* normals =
        GetRenderBufferManager().GetTempBuffer(-1, -1, kDepthFormatNone, kRTFormatARGB32, 0, kRTReadWriteLinear, 1);
    if (normals == nullptr)
        return nullptr;
    normals->SetName("Deferred NormalsSpec");
    normals->SetFilterMode(0);
    normals->Create();
    const bool keepAll = camera.GetClearFlags() == Camera::kDontClear;
    RenderSurfaceHandle color = normals->GetColorSurfaceHandle();
    // The normals are bound together with the target's own depth surface, so the depth and stencil
    // marks written here are what the light passes test later.
    RenderTexture::SetActive(1, &color, target->GetDepthSurfaceHandle(), normals, 0, kCubeFaceUnknown,
                             keepAll ? 4u : 12u);
    AddRenderLoopTempBuffer(context.renderLoop, (BuiltinRenderTextureType)kDeferredSlotNormalsSpec, normals);
    // Mask 1 clears colour alone, 7 depth and stencil as well. A camera that does not clear keeps
    // the depth already in its target, while the normals buffer comes from a pool and is cleared
    // in both cases.
    device.Clear(keepAll ? 1u : 7u, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    device.SetViewMatrix(context.worldToCamera);
    camera.GetRenderEventsContext().ExecuteCommandBuffers(kRenderEventBeforeGBuffer, *Glintwork::g_SharedPassContext);

    forward.reserve(objects.size() / 16);
    RenderLoopStats stats;
    BatchRenderer batch(stats);
    ReflectionProbeCache reflectionCache(batch, stats);
    const ReflectionSample& defaultSample = GetDefaultReflectionSample();
    ReflectionSample sample;
    // The scene's light probes: baked at all, and with cells to interpolate in.
    bool probesUsable = false, probesBaked = false;
    GetLightProbeSceneState(probesUsable, probesBaked);
    probesUsable = probesUsable && probesBaked;
    // The third row of the view matrix: its dot product with a world position and w = 1 gives the
    // view-space depth.
    const Vector4f viewAxis(context.worldToCamera.Get(2, 0), context.worldToCamera.Get(2, 1),
                            context.worldToCamera.Get(2, 2), context.worldToCamera.Get(2, 3));
    // Sub-shader -2 matches no object, since -1 has been skipped before the comparison, so the
    // first object is set up.
    PassState previous = {nullptr, nullptr, -2, 0.0f, 0, 0};
    int lastPass = -1;
    UInt32 lastStencil = 0xFFFFFFFFu;
    const ChannelAssigns* channels = nullptr;
    for (const PrePassRenderData& entry : objectOrder)
    {
        RenderObjectData& record = objects[entry.objectIndex];
        const VisibleNode& node = *record.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        const bool within =
            WithinShadowDistance(record.depth, node.worldAABB.GetExtent(), viewAxis, shadowDistance);
        const int subShader = PathSubShader(record, Glintwork::kRenderPathPrePass);
        if (subShader == -1)
        {
            // A leftover is drawn forward later but can still receive shadows, so it has to count
            // in the bounds used to decide and draw the shadow maps.
            if (within && renderer.m_ReceiveShadows)
                GrowReceiverBounds(receivers, node.worldAABB);
            forward.push_back(record);
            continue;
        }
        const PassState state = StateOf(record, subShader);
        bool changed = false;
        if (!(state == previous))
        {
            batch.Flush();
            SetupLODFade(device, passContext, node.lodFade);
            previous = state;
            changed = true;
        }
        GetReflectionSample(&renderer, node.worldAABB, defaultSample, &sample);
        reflectionCache.Apply(sample);
        const UInt16 staticIndex = (UInt16)(record.lightmapIndex & 0xFFFFu);
        // Lit in real time only: no lightmap, and no light probes either.
        const bool realtimeOnly = (staticIndex == 254 || staticIndex == 255) &&
                                  !IsUsingLightProbesForRendering(&renderer, probesUsable, probesBaked);
        // These bits are what RenderLight's stencil tests read: they tell a light which pixels are
        // real-time only and which layers it must leave alone.
        const UInt32 stencil = DeferredObjectStencil(realtimeOnly, within, renderer.GetLayer(), layers);
        const Glintwork::SubShader& sub = record.shader->GetGlintworkShader()->GetSubShader(subShader);
        for (int p = 0; p < sub.GetPassCount(); ++p)
        {
            if (sub.GetPass(p)->m_State.m_LightMode != Glintwork::kPassPrePassBase)
                continue;
            // The stencil value depends on the layer and the shadow distance, so equal materials
            // can still need a new set-up. Objects with one base pass share theirs in a run; with
            // base passes 0 and 1, lastPass flips on each draw and nothing is shared.
            if (p != lastPass || stencil != lastStencil || changed)
            {
                batch.Flush();
                channels = record.material->SetPassWithShader(p, record.shader, passContext, subShader);
                device.SetStencilState(baseStencil, (int)stencil | device.GetStencilRefWhenSkipped());
                lastPass = p;
                lastStencil = stencil;
                changed = false;
            }
            GrowReceiverBounds(receivers, node.worldAABB);
            if (channels != nullptr)
                batch.Add(renderer, node, record.subsetIndex, channels);
        }
    }
    batch.Flush();
    camera.GetRenderEventsContext().ExecuteCommandBuffers(kRenderEventAfterGBuffer, *Glintwork::g_SharedPassContext);
    return normals;
}

void PrePassRenderLoop::RenderFinalPass(RenderTexture* target, RenderTexture* lightBuffer, bool hdr, bool linear)
{
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *context.camera;
    Glintwork::ShaderPassContext& passContext = *Glintwork::g_SharedPassContext;
    device.SetBackfaceMode(false);
    RenderTexture::SetActive(target);
    // HDR targets take linear values as they are; conversion on write applies to other targets
    // that support it, in linear colour space.
    device.SetSRGBWrite(linear && !hdr && (target == nullptr || target->GetSRGBReadWrite()));
    camera.ClearNoSkybox(true);
    const Glintwork::FastPropertyName lightBufferName = PrePassName("_LightBuffer");
    // With no light buffer at all, black for HDR and white otherwise read as unlit.
    if (lightBuffer != nullptr)
        lightBuffer->SetGlobalProperty(lightBufferName);
    else if (Texture2D* constant = hdr ? builtintex::GetBlackTexture() : builtintex::GetWhiteTexture())
        passContext.m_Properties.SetTextureWithPlacement(lightBufferName, constant, Vector2f(1, 1), Vector2f(0, 0));
    camera.GetRenderEventsContext().ExecuteCommandBuffers(kRenderEventBeforeFinalPass, *Glintwork::g_SharedPassContext);
    static int s_IndScale = -2;
    SetBuiltinVectorByName("orvex_LightmapIndScale", s_IndScale, Vector4f(1, 1, 1, 1));
    const LightmapRenderData* lightmaps = GetSceneLightmapRenderData();
    if (lightmaps != nullptr)
        SetupLightmaps(*lightmaps);
    RenderLoopStats stats;
    BatchRenderer batch(stats);
    SHConstantCache shCache(batch, stats);
    LightmapSTCache lightmapCache(batch, stats);
    SphericalHarmonicsL2 ambient;
    std::memset(ambient.sh, 0, sizeof(ambient.sh));
    if (const RenderSettings* settings = GetRenderSettingsPtr())
        ambient = settings->GetFinalAmbientProbe();
    bool hasTetrahedra = false, probesBaked = false;
    GetLightProbeSceneState(hasTetrahedra, probesBaked);
    device.SetViewMatrix(context.worldToCamera);
    PassState previous = {nullptr, nullptr, -2, 0.0f, 0, 0};
    int lastPass = -1;
    const ChannelAssigns* channels = nullptr;
    for (const PrePassRenderData& entry : objectOrder)
    {
        RenderObjectData& record = objects[entry.objectIndex];
        const VisibleNode& node = *record.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        const int subShader = PathSubShader(record, Glintwork::kRenderPathPrePass);
        if (subShader == -1)
            continue;
        const PassState state = StateOf(record, subShader);
        bool changed = false;
        if (!(state == previous))
        {
            batch.Flush();
            SetupLODFade(device, passContext, node.lodFade);
            previous = state;
            changed = true;
        }
        lightmapCache.Apply(renderer, record.staticBatchIndex);
        SphericalHarmonicsL2 sh;
        GetAmbientAndLightProbeSHConstants(node, ambient, probesBaked, sh);
        shCache.Apply(sh);
        const Glintwork::SubShader& sub = record.shader->GetGlintworkShader()->GetSubShader(subShader);
        for (int p = 0; p < sub.GetPassCount(); ++p)
        {
            if (sub.GetPass(p)->m_State.m_LightMode != Glintwork::kPassPrePassFinal)
                continue;
            // A change of state has flushed already; this covers a change of pass within equal
            // state, which would otherwise mix two passes in one batch.
            if (p != lastPass)
                batch.Flush();
            if (p != lastPass || changed)
            {
                if (lightmaps != nullptr)
                {
                    LightmapIndices indices;
                    indices.staticIndex = (UInt16)(record.lightmapIndex & 0xFFFFu);
                    indices.realtimeIndex = (UInt16)(record.lightmapIndex >> 16);
                    SetupObjectLightmaps(*lightmaps, indices);
                }
                channels = record.material->SetPassWithShader(p, record.shader, passContext, subShader);
                lastPass = p;
                changed = false;
            }
            if (channels != nullptr)
                batch.Add(renderer, node, record.subsetIndex, channels);
        }
    }
    batch.Flush();
    camera.GetRenderEventsContext().ExecuteCommandBuffers(kRenderEventAfterFinalPass, *Glintwork::g_SharedPassContext);
    device.SetSRGBWrite(false);
}
} // namespace

// Groups objects by lightmap, static batch and material to keep state changes few, then goes from
// near to far so that the depth test rejects hidden pixels. The whole 32-bit lightmap index
// counts, static and real-time halves together. Entries alike in all keys come in no fixed order,
// but both object passes see the same one, as the list is sorted once.
bool RenderPrePassObjectSorter::operator()(const PrePassRenderData& a, const PrePassRenderData& b) const
{
    const RenderObjectData& ra = objects[a.objectIndex];
    const RenderObjectData& rb = objects[b.objectIndex];
    if (ra.sortingKey != rb.sortingKey)
        return ra.sortingKey < rb.sortingKey;
    if (ra.queueIndex != rb.queueIndex)
        return ra.queueIndex < rb.queueIndex;
    if (ra.lightmapIndex != rb.lightmapIndex)
        return ra.lightmapIndex < rb.lightmapIndex;
    if (ra.staticBatchIndex != rb.staticBatchIndex)
        return ra.staticBatchIndex > rb.staticBatchIndex;
    if (ra.material != rb.material)
    {
        const int idA = PrePassInstanceID(ra.material), idB = PrePassInstanceID(rb.material);
        if (idA != idB)
            return idA < idB;
    }
    if (ra.distance != rb.distance)
        return ra.distance > rb.distance;
    return (UInt16)ra.distanceSortPriority > (UInt16)rb.distanceSortPriority;
}

// Like the pre-pass order, but it ends at distance: the sort priority has no say, so objects at
// equal distance come in no fixed order.
bool RenderDeferredObjectSorter::operator()(const PrePassRenderData& a, const PrePassRenderData& b) const
{
    const RenderObjectData& ra = objects[a.objectIndex];
    const RenderObjectData& rb = objects[b.objectIndex];
    if (ra.sortingKey != rb.sortingKey)
        return ra.sortingKey < rb.sortingKey;
    if (ra.queueIndex != rb.queueIndex)
        return ra.queueIndex < rb.queueIndex;
    if (ra.lightmapIndex != rb.lightmapIndex)
        return ra.lightmapIndex < rb.lightmapIndex;
    if (ra.staticBatchIndex != rb.staticBatchIndex)
        return ra.staticBatchIndex > rb.staticBatchIndex;
    if (ra.material != rb.material)
        return PrePassInstanceID(ra.material) < PrePassInstanceID(rb.material);
    return ra.distance > rb.distance;
}

// Sets the fade centre for all lights and returns the fade values that each light's passes reuse.
// RenderLight fills x of _LightShadowData with the light's own 1 - strength and takes y, z and w
// from here.
Vector4f SetupDeferredShadowFade(const RenderLoopContext& context)
{
    Vector4f centre(context.cameraPosition.x, context.cameraPosition.y, context.cameraPosition.z, 0.0f);
    float shadowDistance = 0.0f, fadeDistance = 0.0f;
    CalculateLightShadowCenterAndType(*context.camera, centre, shadowDistance, fadeDistance);
    SetBuiltinVectorByName("orvex_ShadowFadeCenterAndType", s_ShadowFadeIndex, centre);
    Vector4f fade;
    CalculateLightShadowFade(*context.camera, 1.0f, shadowDistance, fadeDistance, fade);
    return fade;
}

namespace
{
// The light's shadow map before its light pass: the map itself for a spot light, the screen-space
// term for a directional one. Null, with the no-shadow keywords, when there is nothing to cast.
RenderTexture* RenderDeferredLightShadowMap(RenderLoopContext& context, const DeferredLightingInputs& inputs,
                                            const DeviceStencilState* noStencil, RenderTexture* lightBuffer,
                                            const ActiveLight& active, int shadowQuality, Orvex::Material& material,
                                            Glintwork::ShaderPassContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    Light& light = *active.light;
    const int type = light.GetType();
    // Shadow quality 1 turns soft shadows into hard ones; a light without shadows keeps none.
    const int shadowType = shadowQuality == 1 && light.GetShadows() != kShadowNone ? (int)kShadowHard
                                                                                  : light.GetShadows();
    SetShadowsKeywords(passContext, type, shadowType, false, true);
    device.SetViewMatrix(context.worldToCamera);
    device.SetStencilState(noStencil, 0);
    device.IgnoreNextUnresolveOnCurrentRenderTarget();
    // A local copy, so that drawing this light's map does not alter the fields other lights read
    // from the context.
    ShadowCameraData data(*context.shadowCullData);
    Matrix4x4f matrices[kMaxShadowCascades];
    RenderTexture* shadowMap = RenderShadowMaps(data, active, inputs.receiverBounds, passContext, matrices);
    if (shadowMap != nullptr)
    {
        const ShadowSettings& settings = light.GetShadowSettings();
        // x is the light left in full shadow: strength 0.75 gives 0.25.
        SetShadowBuiltinVector(device, "_LightShadowData", Vector4f(1.0f - settings.m_Strength, 0.0f, 0.0f, 0.0f));
        if (type == kLightSpot || type == kLightDirectional)
            SetShadowBuiltinMatrix(device, "_World2Shadow", matrices[0]);
        if (type == kLightDirectional)
        {
            // The map's casters were drawn with the light's camera values: the collector reads the
            // camera's again.
            context.camera->SetupRender(passContext, 0);
            SetCascadedShadowShaderParams(matrices, data, passContext);
            shadowMap = ComputeScreenSpaceShadowMap(*context.camera, shadowMap, settings.m_Softness,
                                                    settings.m_SoftnessFade, shadowType, passContext);
        }
    }
    // Tested again because for a directional light the pointer is now the screen-space result,
    // which has to be checked in its own right.
    if (shadowMap != nullptr)
    {
        // Offsets of half a texel to the four corners around a sample: for a map 1024 wide, x is
        // 0.5 / 1024, about 0.00049. A size of 0 counts as 1 and avoids the division by zero.
        const float w = shadowMap->GetGLWidth() > 0 ? (float)shadowMap->GetGLWidth() : 1.0f;
        const float h = shadowMap->GetGLHeight() > 0 ? (float)shadowMap->GetGLHeight() : 1.0f;
        SetShadowBuiltinVector(device, "_ShadowOffsets0", Vector4f(-0.5f / w, -0.5f / h, 0.0f, 0.0f));
        SetShadowBuiltinVector(device, "_ShadowOffsets1", Vector4f(0.5f / w, -0.5f / h, 0.0f, 0.0f));
        SetShadowBuiltinVector(device, "_ShadowOffsets2", Vector4f(-0.5f / w, 0.5f / h, 0.0f, 0.0f));
        SetShadowBuiltinVector(device, "_ShadowOffsets3", Vector4f(0.5f / w, 0.5f / h, 0.0f, 0.0f));
        material.SetTexture(PrePassName("_ShadowMapTexture"), shadowMap);
        if (!inputs.deferredShading)
        {
            // Drawing the shadow map changed the render target. The light buffer goes back with
            // the camera's depth surface, which holds the stencil marks; for deferred shading
            // RenderLight rebinds its target itself.
            RenderTexture* target = lightBuffer != nullptr ? lightBuffer : inputs.cameraTarget;
            RenderSurfaceHandle color = target->GetColorSurfaceHandle();
            RenderTexture::SetActive(1, &color, inputs.cameraTarget->GetDepthSurfaceHandle(), target, 0,
                                     kCubeFaceUnknown, 0);
        }
    }
    else
        SetNoShadowsKeywords(passContext);
    // Restored whether or not a map was made, since shadow drawing works with the light's matrices
    // and the light's geometry needs the camera's.
    device.SetProjectionMatrix(inputs.savedProjection);
    device.SetViewMatrix(inputs.savedView);
    SetClippingPlaneShaderProps(device);
    device.SetBackfaceMode(false);
    return shadowMap;
}
} // namespace

// Draws one light in up to three steps: its shadow map, a stencil tag for its volume, then one or
// two lighting passes. lightBuffer is created by the first light that needs it and kept for the
// next. The result is the main light's shadow map, which then belongs to the caller; null also
// means a light without shadows or one that is not the main light, so it is no sign of failure.
RenderTexture* RenderLight(RenderLoopContext& context, const DeferredLightingInputs& inputs,
                           const DeviceStencilState* noStencil, RenderTexture*& lightBuffer,
                           const ActiveLight& active, bool isMainLight, Glintwork::ShaderPassContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *context.camera;
    Orvex::Material* material = GetDeferredLightMaterial(!inputs.deferredShading);
    if (material == nullptr)
        return nullptr;
    Light& light = *active.light;
    const int type = light.GetType();
    const int lightClass = type == kLightArea ? 2 : active.lightmappingState;
    // A directional light has no volume, and one that crosses both the near and the far plane has
    // no side that is sure to be drawn whole, so both cover the screen instead.
    const bool drawAsQuad = type == kLightDirectional || (active.intersectsNear && active.intersectsFar);
    Matrix4x4f localToWorld;
    // In the inverse, column 3 is the light's position in the world and column 2 its z axis.
    Matrix4x4f::Invert_Full(light.GetWorldToLocalMatrix(), localToWorld);
    const Vector3f position(localToWorld.Get(0, 3), localToWorld.Get(1, 3), localToWorld.Get(2, 3));
    const Vector3f direction(localToWorld.Get(0, 2), localToWorld.Get(1, 2), localToWorld.Get(2, 2));
    const bool insideVolume =
        active.intersectsNear && !active.intersectsFar && (type == kLightSpot || type == kLightPoint);
    const bool hdr = camera.GetUsingHDR();

    // Created on demand: a frame in which no light is drawn gets the 16 x 16 buffer of
    // MakeFakeLightBuffer instead of a full-size one.
    if (!inputs.deferredShading && lightBuffer == nullptr)
    {
        lightBuffer = GetRenderBufferManager().GetTempBuffer(-1, -1, kDepthFormatNone,
                                                             hdr ? device.GetDefaultHDRRTFormat() : kRTFormatARGB32, 0,
                                                             kRTReadWriteLinear, 1);
        if (lightBuffer == nullptr)
            return nullptr;
        lightBuffer->SetName("Light Buffer");
        lightBuffer->Create();
        lightBuffer->SetFilterMode(0);
        RenderSurfaceHandle color = lightBuffer->GetColorSurfaceHandle();
        RenderTexture::SetActive(1, &color, inputs.cameraTarget->GetDepthSurfaceHandle(), lightBuffer, 0,
                                 kCubeFaceUnknown, 4);
        const float v = hdr ? 0.0f : 1.0f;
        device.Clear(1, ColorRGBAf(v, v, v, v), 1.0f, 0);
    }
    light.SetLightKeyword();

    Vector4f color(light.GetColor().r, light.GetColor().g, light.GetColor().b, light.GetColor().a);
    // Conversion comes before scaling because the gamma curve is not linear. In gamma space a red
    // of 0.5 at intensity 1.5 becomes 0.5 * 3 = 1.5.
    if (GetActiveColorSpace() == kLinearColorSpace)
        color = GammaToLinearColor(color);
    const float scale = light.GetIntensity() * 2.0f;
    const Vector4f lightColor(color.x * scale, color.y * scale, color.z * scale, color.w * scale);

    const Matrix4x4f& W = light.GetWorldToLocalMatrix();
    Matrix4x4f T;
    T.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    if (type == kLightPoint)
        values.SetMatrixParam(kShaderMatLightMatrix, W);
    else if (type == kLightDirectional)
    {
        // A cookie size of 0 would divide by zero: 1e-4 at least, as the light's own matrix.
        const float size = std::max(light.GetCookieSize(), 1e-4f);
        // The product works from right to left: into light space, divided by the cookie size,
        // shifted by half. With size 10, a point 5 units along the light's x axis gets 0.5 + 0.5 =
        // 1, the cookie's edge.
        Matrix4x4f s;
        s.SetScale(Vector3f(1.0f / size, 1.0f / size, 0.0f));
        values.SetMatrixParam(kShaderMatLightMatrix, T * s * W);
    }
    else if (type == kLightSpot)
    {
        // T adds half of w here, since it comes after the perspective matrix; a divide by w then
        // leaves the cone centred at 0.5.
        Matrix4x4f perspective, s;
        perspective.SetPerspectiveCotan(light.GetCotanHalfSpotAngle(), 0.0f, light.GetRange());
        s.SetScale(Vector3f(-0.5f, -0.5f, 1.0f));
        values.SetMatrixParam(kShaderMatLightMatrix, T * perspective * s * W);
    }

    AssignCookieToMaterial(light, *material);
    Glintwork::PropertySheet& sheet = passContext.m_Properties;
    sheet.SetFloat(PrePassName("_LightAsQuad"), drawAsQuad ? 1.0f : 0.0f);
    const float range = light.GetRange();
    // w holds 1 / range squared, 0.01 for a range of 10; a range of 0 gives 0 instead of a
    // division by zero.
    sheet.SetVector(PrePassName("_LightPos"),
                    Vector4f(position.x, position.y, position.z, range > 0.0f ? 1.0f / (range * range) : 0.0f));
    sheet.SetVector(PrePassName("_LightDir"), Vector4f(direction.x, direction.y, direction.z, 0.0f));
    sheet.SetVector(PrePassName("_LightColor"), lightColor);
    // Checked by class: the generated texture is kept by instance ID, which an object registry
    // rebuilt since may have given to another object.
    Texture2D* attenuation = builtintex::GetAttenuationTexture();
    if (attenuation != nullptr &&
        Object::IsDerivedFromClassID(attenuation->GetClassID(), Texture2D::GetClassIDStatic()))
        material->SetTexture(PrePassName("_LightTextureB0"), attenuation);

    RenderTexture* shadowMap = nullptr;
    const QualitySetting* quality = GetShadowQualitySetting();
    const int shadowQuality = quality != nullptr ? quality->shadows : 0;
    const MinMaxAABB& receivers = inputs.receiverBounds;
    const float kInfinity = std::numeric_limits<float>::infinity();
    // A box that nothing has grown keeps its minimum at +infinity and its maximum at -infinity,
    // and the padding in RenderDeferredLighting leaves infinities as they are. One differing
    // component proves a receiver.
    const bool anyReceivers = receivers.m_Min.x != kInfinity || receivers.m_Min.y != kInfinity ||
                              receivers.m_Min.z != kInfinity || receivers.m_Max.x != -kInfinity ||
                              receivers.m_Max.y != -kInfinity || receivers.m_Max.z != -kInfinity;
    if (active.shadowedLight != nullptr && anyReceivers && shadowQuality != 0 && context.shadowCullData != nullptr)
        shadowMap = RenderDeferredLightShadowMap(context, inputs, noStencil, lightBuffer, active, shadowQuality,
                                                 *material, passContext);
    else
        SetNoShadowsKeywords(passContext);
    if (shadowMap == nullptr)
    {
        // The sun's pass reads the term always: no shadow is white.
        Texture2D* white = builtintex::GetWhiteTexture();
        if (white != nullptr && Object::IsDerivedFromClassID(white->GetClassID(), Texture2D::GetClassIDStatic()))
            material->SetTexture(PrePassName("_ShadowMapTexture"), white);
    }

    if (inputs.deferredShading && inputs.lightingTarget != nullptr &&
        RenderTexture::GetActive() != inputs.lightingTarget)
    {
        RenderSurfaceHandle target = inputs.lightingTarget->GetColorSurfaceHandle();
        RenderTexture::SetActive(1, &target, inputs.cameraTarget->GetDepthSurfaceHandle(), inputs.lightingTarget, 0,
                                 kCubeFaceUnknown, 0);
    }

    // Class 0 takes marked pixels of both kinds in one pass with reference 0x80. The other classes
    // first ask for kStencilRealtimeOnly pixels; class 1 goes on to the pixels without that bit
    // only when dual lightmaps are on.
    UInt32 reference0 = kStencilRealtimeOnly, reference1 = 0;
    int passes = 2;
    if (lightClass == 0)
    {
        reference0 = 0;
        passes = 1;
    }
    else if (lightClass == 1 && !DualLightmaps())
        passes = 1;
    // These bits enter the read mask but not the reference, so a pixel that carries one of them is
    // left out. For an untagged light of class 0 with m = 1 the test reads 0x81 and wants 0x80:
    // pixel 0x80 is lit, 0x81 is not.
    const UInt32 m = LightMask(light, *inputs.layers);

    bool tagged = false;
    // Tagging needs a closed volume: were a face cut off by the near or far plane, the count of
    // flips below would be wrong.
    if (lightClass == 0 && !active.intersectsNear && !active.intersectsFar && (type == kLightSpot || type == kLightPoint))
    {
        // Only the binding of the pass matters: no colour is written. Without a default material
        // the light pass's own binding serves.
        Orvex::Material* defaultMaterial = Orvex::Material::GetDefault();
        const ChannelAssigns* channels =
            defaultMaterial != nullptr ? SetMaterialPass(*defaultMaterial, 0, passContext) : nullptr;
        if (channels == nullptr)
            channels = SetMaterialPass(*material, 0, passContext);
        GfxBlendState blend;
        std::memset(&blend, 0, sizeof(blend));
        blend.renderTargetWriteMask = 0;
        blend.srcBlend = blend.srcBlendAlpha = 1;
        device.SetBlendState(device.CreateBlendState(blend), 0.0f);
        SetLightPassStates(device, 0, kDeferredCompareLessEqual);
        // Each face that fails the depth test flips the tag bit. For a surface inside the volume
        // the back face alone fails, and one flip sets the tag; in front of the volume both fail
        // and two flips clear it; behind it neither fails. The write mask keeps the other stencil
        // bits unchanged.
        device.SetStencilState(StencilState(device, true, 0xFF, kStencilVolumeTag,
                                            m != 0 ? kDeferredCompareNotEqual : kDeferredCompareAlways,
                                            kDeferredStencilKeep, kDeferredStencilKeep, kDeferredStencilInvert),
                               (int)(m | 0xC0));
        RenderLightGeom(context, active, position, localToWorld, false, channels);
        tagged = true;
    }

    const Vector4f& fade = inputs.lightFade;
    for (int p = 0; p < passes; ++p)
    {
        // The two fades exclude each other: the first pass gets z and w as shadow fade and 0 as
        // lightmap fade, the second pass the reverse.
        const bool first = lightClass == 0 || p == 0;
        SetBuiltinVectorByName("orvex_LightmapFade", s_LightmapFadeIndex,
                               Vector4f(fade.x, fade.y, first ? 0.0f : fade.z, first ? 0.0f : fade.w));
        const float strength = light.GetShadowSettings().m_Strength;
        // Written again for every pass, because RenderDeferredLightShadowMap has set the strength
        // with all fade values at 0.
        SetBuiltinVectorByName("_LightShadowData", s_LightShadowDataIndex,
                               Vector4f(1.0f - strength, fade.y, first ? fade.z : 0.0f, first ? fade.w : 0.0f));
        int materialPass = 0;
        if (inputs.deferredShading)
        {
            // Deferred shading has one material pass whose blending follows these properties; for
            // the light buffer the material has a pass per encoding, 1 for HDR and 0 otherwise.
            material->SetFloat(PrePassName("_SrcBlend"), hdr ? 1.0f : 2.0f);
            material->SetFloat(PrePassName("_DstBlend"), hdr ? 1.0f : 0.0f);
        }
        else
            materialPass = hdr ? 1 : 0;
        const ChannelAssigns* channels =
            SetMaterialPass(*material, materialPass, passContext);
        // 0x80 is in each read mask and each reference, so pixels where the stencil is still 0,
        // such as cleared background, are never lit. The wider mask of class 1 also compares bit
        // 0x40.
        UInt32 readMask = lightClass == 1 ? (m | 0xC0) : (m | 0x80);
        if (p == 1 && lightClass == 1)
            readMask = m | 0xE0;
        UInt32 reference = 0x80 + (p == 0 ? reference0 : reference1);
        UInt8 writeMask = 0xFF;
        UInt8 op = kDeferredStencilKeep;
        if (tagged)
        {
            // The light pass now also demands the tag, and since the write mask covers just this
            // bit, setting zero erases the tag and leaves the object marks alone. The next light
            // must find the bit clear, as its flips start from there.
            readMask |= kStencilVolumeTag;
            reference |= kStencilVolumeTag;
            writeMask = kStencilVolumeTag;
            op = kDeferredStencilZero; // the pass erases the tag it uses
        }
        device.SetStencilState(
            StencilState(device, true, (UInt8)readMask, writeMask, kDeferredCompareEqual, op, op, op), (int)reference);
        // With the near plane inside the volume its front faces can be cut away, so the far side
        // is drawn, with the depth test reversed to keep pixels whose surface lies in front of it.
        if (insideVolume)
            SetLightPassStates(device, 1, kDeferredCompareGreater);
        else
            SetLightPassStates(device, 2, kDeferredCompareLessEqual);
        RenderLightGeom(context, active, position, localToWorld, drawAsQuad, channels);
    }
    // Released right after its passes, so the next light can reuse the buffer; the main light's
    // map lives on for the caller.
    if (shadowMap != nullptr && !isMainLight)
    {
        GetRenderBufferManager().ReleaseTempBuffer(shadowMap);
        shadowMap = nullptr;
    }
    return isMainLight ? shadowMap : nullptr;
}

void SetDeferredAmbient(bool linear)
{
    static int s_AmbientIndex = -2;
    Vector4f ambient(0, 0, 0, 1);
    if (const RenderSettings* settings = GetRenderSettingsPtr())
    {
        const ColorRGBAf& equator = settings->GetAmbientEquatorColor();
        ambient = Vector4f(equator.r, equator.g, equator.b, equator.a);
    }
    SetBuiltinVectorByName("orvex_Ambient", s_AmbientIndex, linear ? GammaToLinearColor(ambient) : ambient);
}

void InitDeferredLightingInputs(DeferredLightingInputs& inputs, bool deferredShading, RenderTexture* target,
                                const LightingLayers& layers, const Vector4f& lightFade)
{
    std::memset(static_cast<void*>(&inputs), 0, sizeof(inputs));
    // Must follow the memset: an all-zero box would be a valid one at the origin and count as a
    // receiver. For the textures, zero is the right start, as null means not supplied.
    inputs.receiverBounds.Init();
    inputs.deferredShading = deferredShading;
    inputs.cameraTarget = target;
    // A pointer, not a copy: the layers must outlive the inputs.
    inputs.layers = &layers;
    inputs.lightFade = lightFade;
}

// Draws the lights of the list, the main one last, and returns the main light's shadow map or
// null. Matrices and wireframe state are put back at the end; the early return for a missing
// material comes before they are changed and leaves lightBuffer as it was.
RenderTexture* RenderDeferredLighting(RenderLoopContext& context, const ActiveLights& lights,
                                      DeferredLightingInputs& inputs, RenderTexture*& lightBuffer)
{
    RenderTexture* mainShadowMap = nullptr;
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *context.camera;
    Glintwork::ShaderPassContext& passContext = *Glintwork::g_SharedPassContext;
    MinMaxAABB& bounds = inputs.receiverBounds;
    // Gives flat receivers some volume: a ground plane of height 0 becomes a box 0.02 high.
    bounds.m_Min -= Vector3f(0.01f, 0.01f, 0.01f);
    bounds.m_Max += Vector3f(0.01f, 0.01f, 0.01f);
    Orvex::Material* material = GetDeferredLightMaterial(!inputs.deferredShading);
    if (material == nullptr)
        return nullptr;
    InitLightMeshes();

    RenderTexture* target = inputs.cameraTarget;
    if (inputs.depthTextureID.m_ID != 0 && gGraphicsCaps.supportsRenderTextureFormat[kRTFormatDepth])
    {
        const int w = target != nullptr ? target->GetWidth() : 1, h = target != nullptr ? target->GetHeight() : 1;
        passContext.m_Properties.SetRectTextureID(PrePassName("_CameraDepthTexture"), inputs.depthTextureID, w,
                                                  h, 1.0f / (float)w, 1.0f / (float)h, 1.0f, 1.0f);
    }
    if (inputs.normals != nullptr)
        inputs.normals->SetGlobalProperty(PrePassName("_CameraNormalsTexture"));
    if (inputs.deferredShading)
    {
        static const char* const kNames[4] = {"_CameraGBufferTexture0", "_CameraGBufferTexture1",
                                              "_CameraGBufferTexture2", "_CameraGBufferTexture3"};
        for (int i = 0; i < 4; ++i)
            if (inputs.gbuffer[i] != nullptr)
                inputs.gbuffer[i]->SetGlobalProperty(PrePassName(kNames[i]));
    }
    // The light shaders turn the depth back into world positions through this.
    Matrix4x4f cameraToWorld;
    Matrix4x4f::Invert_Full(context.worldToCamera, cameraToWorld);
    static int s_CameraToWorld = -2;
    // -2 means not looked up yet and -1 that there is no such parameter; the search runs once and
    // the write below is skipped for -1.
    if (s_CameraToWorld == -2)
    {
        int index = -1;
        s_CameraToWorld = IsMatrixBuiltinParam("_CameraToWorld", &index) ? index : -1;
    }
    if (s_CameraToWorld >= 0)
        device.GetBuiltinParamValues().SetMatrixParam((BuiltinShaderMatrixParam)s_CameraToWorld, cameraToWorld);

    // Volumes and quads drawn as lines would light a few pixels only, so wireframe is off for the
    // lights and comes back at the end.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    device.SetBackfaceMode(false);
    const DeviceStencilState* noStencil =
        StencilState(device, false, 0xFF, 0xFF, kDeferredCompareAlways, kDeferredStencilKeep, kDeferredStencilKeep,
                     kDeferredStencilKeep);
    // Saved before the first light, because RenderDeferredLightShadowMap restores view and
    // projection from inputs after each map.
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    device.SetWorldMatrix(Matrix4x4f::identity);
    inputs.savedView = savedView;
    inputs.savedProjection = savedProjection;
    camera.GetRenderEventsContext().ExecuteCommandBuffers(kRenderEventBeforeLighting, *Glintwork::g_SharedPassContext);

    const size_t count = lights.lights.size();
    for (size_t i = 0; i < count; ++i)
    {
        const ActiveLight& active = lights.lights[i];
        if (!active.onScreen || (i == 0 && lights.hasMainLight))
            continue;
        RenderLight(context, inputs, noStencil, lightBuffer, active, false, passContext);
    }
    if (lights.hasMainLight && count > 0)
    {
        mainShadowMap = RenderLight(context, inputs, noStencil, lightBuffer, lights.lights[0], true, passContext);
        if (mainShadowMap != nullptr)
            AddRenderLoopTempBuffer(context.renderLoop, (BuiltinRenderTextureType)kDeferredSlotShadowMap,
                                    mainShadowMap);
    }
    // The last light's shadow keywords would otherwise carry over into whatever is drawn next.
    SetNoShadowsKeywords(passContext);
    if (!inputs.deferredShading)
    {
        const Vector4f& fade = inputs.lightFade;
        const bool dual = DualLightmaps();
        // Replaces the fade left by the last light's pass for the final pass: z and w are the real
        // fade with dual lightmaps and 1 without.
        SetBuiltinVectorByName("orvex_LightmapFade", s_LightmapFadeIndex,
                               Vector4f(fade.x, fade.y, dual ? fade.z : 1.0f, dual ? fade.w : 1.0f));
    }
    device.SetStencilState(noStencil, 0);
    if (!inputs.deferredShading)
    {
        if (lightBuffer == nullptr)
            lightBuffer = MakeFakeLightBuffer(context, inputs);
        if (lightBuffer != nullptr)
            AddRenderLoopTempBuffer(context.renderLoop, (BuiltinRenderTextureType)kDeferredSlotLightBuffer,
                                    lightBuffer);
    }
    camera.GetRenderEventsContext().ExecuteCommandBuffers(kRenderEventAfterLighting, *Glintwork::g_SharedPassContext);
    device.SetWorldMatrix(savedWorld);
    device.SetViewMatrix(savedView);
    device.SetProjectionMatrix(savedProjection);
    device.SetWireframe(wireframe);
    return mainShadowMap;
}

void DoPrePassRenderLoop(RenderLoopContext& context, RenderObjectDataContainer& objects,
                         RenderObjectDataContainer& leftovers, RenderTexture*& depthRT, RenderTexture*& depthNormalsRT,
                         RenderTexture*& shadowRT, ActiveLights& lights, bool linear, bool& depthResolved)
{
    depthRT = nullptr;
    depthNormalsRT = nullptr;
    depthResolved = false;
    Camera& camera = *context.camera;
    RenderTexture* target = camera.GetCurrentTargetTexture();
    if (Glintwork::g_SharedPassContext == nullptr || target == nullptr)
    {
        // No target to take the scene depth from: the objects draw forward this frame.
        HandBackToForward(context, objects, leftovers);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    PrePassRenderLoop loop(context, objects);
    loop.objectOrder.resize_uninitialized(objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
        loop.objectOrder[i].objectIndex = (UInt32)i;
    std::sort(loop.objectOrder.begin(), loop.objectOrder.end(), RenderPrePassObjectSorter{objects.data()});

    const Vector4f fade = SetupDeferredShadowFade(context);
    SetBuiltinVectorByName("orvex_LightmapFade", s_LightmapFadeIndex, fade);
    SetDeferredAmbient(linear);
    // The base pass takes the target's depth surface, so the target has to exist by then.
    target->Create();
    const LightingLayers layers(CalculateLightingLayers());
    // Stencil set by shaders is switched off while the stencil holds the object marks. Each exit
    // below has to set this back to true.
    Glintwork::g_GlobalAllowShaderStencil = false;

    DeferredLightingInputs inputs;
    InitDeferredLightingInputs(inputs, false, target, layers, fade);
    RenderTexture* normals = loop.RenderBasePass(target, layers, leftovers, inputs.receiverBounds);
    if (normals == nullptr)
    {
        // A pool miss: the objects draw forward this frame.
        Glintwork::g_GlobalAllowShaderStencil = true;
        HandBackToForward(context, objects, leftovers);
        return;
    }
    depthRT = normals;
    TextureID depthID = target->GetSecondaryTextureID();
    RenderSurfaceHandle colorSurface = normals->GetColorSurfaceHandle();
    RenderSurfaceHandle depthSurface = target->GetDepthSurfaceHandle();
    // A device that cannot read the base pass's depth gets a depth pass of its own.
    const int renderer = device.GetRenderer();
    if (renderer == 8 || (renderer == kGfxRendererOpenGL && gGraphicsCaps.needsPrePassBaseDepth))
    {
        if (RenderTexture* baseDepth =
                RenderBasePassDepth(context, objects, loop.objectOrder.data(), loop.objectOrder.size(),
                                    *Glintwork::g_SharedPassContext))
        {
            depthRT = baseDepth;
            depthID = baseDepth->GetTextureID();
            colorSurface = baseDepth->GetColorSurfaceHandle();
            depthSurface = baseDepth->GetDepthSurfaceHandle();
            depthResolved = true;
        }
    }
    // Leftovers are missing from the depth so far. They are added when the camera wants a depth
    // texture (bit 1) or when a shadowed directional main light will collect its shadows from
    // depth in screen space.
    if (gGraphicsCaps.supportsRenderTextureFormat[kRTFormatDepth] &&
        ((lights.hasMainLight && !lights.lights.empty() && lights.lights[0].light->GetType() == kLightDirectional &&
          lights.lights[0].light->GetShadows() != 0) ||
         (camera.GetDepthTextureMode() & 1) != 0))
        RenderForwardObjectsIntoDepth(context, normals, &leftovers, colorSurface, depthSurface,
                                      (camera.GetDepthTextureMode() & 1) != 0);
    if (!depthResolved)
        ResolveDepthIntoTextureIfNeeded(device, *context.renderLoop, target->GetDepthFormat(), depthRT, depthID,
                                        depthResolved);
    inputs.depthTextureID = depthID;
    inputs.normals = normals;
    RenderTexture* lightBuffer = nullptr;
    shadowRT = RenderDeferredLighting(context, lights, inputs, lightBuffer);
    Glintwork::g_GlobalAllowShaderStencil = true;
    // Mask 4 clears the stencil alone; earlier, the clear would erase the marks the lights test.
    if (camera.GetClearStencilAfterLightingPass())
        device.Clear(4, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    loop.RenderFinalPass(target, lightBuffer, camera.GetUsingHDR(), linear);
    if (lightBuffer != nullptr)
    {
        RenderSurfaceHandle color = lightBuffer->GetColorSurfaceHandle();
        RenderSurfaceHandle depth = lightBuffer->GetDepthSurfaceHandle();
        device.SetSurfaceFlags(color, 0, 0xFFFFFFFCu);
        device.SetSurfaceFlags(depth, 0, 0xFFFFFFFCu);
    }
    // Combining depth and normals draws to another target, so the camera's own is bound again
    // afterwards.
    if ((camera.GetDepthTextureMode() & 2) != 0)
    {
        depthNormalsRT = CombineDepthNormalsTexture(context, objects);
        RenderTexture::SetActive(target);
    }
    device.SetViewMatrix(context.worldToCamera);
    device.SetBackfaceMode(false);
}
