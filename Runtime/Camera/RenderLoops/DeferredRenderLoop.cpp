/*
 * Renders a camera's objects by deferred shading: their surface data goes into colour buffers
 * first, and the lights are applied afterwards. DoDeferredRenderLoop sorts the objects, has
 * RenderGBuffer draw those with a deferred subshader, resolves the depth, runs the lighting and,
 * without HDR, has RenderFinalPass turn the light buffer into colour on the camera's target.
 * gbuffer[3] links the steps: it collects the light, and with HDR it is the camera's target
 * itself. Objects without a deferred subshader end up in leftovers for forward drawing; when the
 * light material, pass context, target or a temporary buffer is missing, the whole set is handed
 * back.
 */
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/DeferredUtils.h"
#include "Runtime/Camera/RenderLoops/LightmapSTCache.h"
#include "Runtime/Camera/RenderLoops/PrePassRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ReflectionProbeCache.h"
#include "Runtime/Camera/RenderLoops/SHConstantCache.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderqueue.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/GI/LightProbeSampling.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/LightmapRenderData.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderState.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Interned on every use: the name registry does not outlive the shader system.
Glintwork::FastPropertyName DeferredName(const char* text)
{
    Glintwork::FastPropertyName name;
    name.Init(text);
    return name;
}

int s_DeferredLightmapFade = -2;

// What consecutive objects must share for the pass set up for one to serve the next. The fades are
// compared through SameLODFadeBucket instead of exactly, and a renderer without custom properties
// counts as hash 0.
struct DeferredGBufferState
{
    const Orvex::Material* material;
    const Shader* shader;
    int subShader;
    float lodFade;
    // Two indices in one: the static lightmap in the low 16 bits, the real-time one in the high
    // 16. 0x000200FE is static 254 and real-time 2.
    UInt32 lightmapIndex;
    UInt32 propertyBlockHash;
    bool operator==(const DeferredGBufferState& o) const
    {
        return material == o.material && shader == o.shader && subShader == o.subShader &&
               SameLODFadeBucket(lodFade, o.lodFade) && lightmapIndex == o.lightmapIndex &&
               propertyBlockHash == o.propertyBlockHash;
    }
};

struct DeferredRenderLoop
{
    RenderLoopContext& context;
    RenderObjectDataContainer& objects;
    dynamic_array<PrePassRenderData> objectOrder;

    DeferredRenderLoop(RenderLoopContext& c, RenderObjectDataContainer& o)
        : context(c)
        , objects(o)
        , objectOrder(kMemTempAlloc)
    {
    }
    // False on a pool miss: nothing was drawn.
    bool RenderGBuffer(RenderTexture* target, const LightingLayers& layers, RenderObjectDataContainer& forward,
                       MinMaxAABB& receivers, RenderTexture* gbuffer[4], bool hdr, bool linear);
    void RenderFinalPass(RenderTexture* target, RenderTexture* lighting, bool linear, Orvex::Material& material);
};

// Walks objectOrder and sets a pass only when state, pass index or stencil differs from the last
// draw, so that runs of like objects can reach the batch together. A miss on the third buffer
// leaves gbuffer[0] and gbuffer[1] filled and already registered with the render loop.
bool DeferredRenderLoop::RenderGBuffer(RenderTexture* target, const LightingLayers& layers,
                                       RenderObjectDataContainer& forward, MinMaxAABB& receivers,
                                       RenderTexture* gbuffer[4], bool hdr, bool linear)
{
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *context.camera;
    Glintwork::ShaderPassContext& passContext = *Glintwork::g_SharedPassContext;
    const float shadowDistance = context.shadowCullData != nullptr ? context.shadowCullData->shadowDistance : 0.0f;
    device.SetBackfaceMode(false);
    const DeviceStencilState* baseStencil = GetDeferredBaseStencilState(device);

    const RenderTextureFormat wide = gGraphicsCaps.supportsRenderTextureFormat[8] ? (RenderTextureFormat)8
                                                                                  : kRTFormatARGB32;
    const RenderTextureFormat formats[4] = {kRTFormatARGB32, kRTFormatARGB32, wide, wide};
    // Buffers 2 and 3 hold encoded normals and light, not surface colours, so an sRGB conversion
    // would distort their values.
    const RenderTextureReadWrite readWrite[4] = {kRTReadWriteDefault, kRTReadWriteDefault, kRTReadWriteLinear,
                                                 kRTReadWriteLinear};
    const int created = hdr ? 3 : 4;
    for (int i = 0; i < created; ++i)
    {
        RenderTexture* texture =
            GetRenderBufferManager().GetTempBuffer(-1, -1, kDepthFormatNone, formats[i], 0, readWrite[i], 1);
        if (texture == nullptr)
            return false;
        texture->SetName("Deferred GBuffer");
        texture->SetFilterMode(0);
        texture->Create();
        gbuffer[i] = texture;
        AddRenderLoopTempBuffer(context.renderLoop, (BuiltinRenderTextureType)(kDeferredSlotGBuffer0 + i), texture);
    }
    if (hdr)
    {
        // With HDR the camera's target takes the light directly. Its background is cleared first,
        // as the objects are drawn over it.
        gbuffer[3] = target;
        RenderTexture::SetActive(target);
        camera.ClearNoSkybox(true);
    }
    const bool keepAll = camera.GetClearFlags() == Camera::kDontClear;
    const UInt32 flags = 4u | (keepAll ? 0u : 8u) | (hdr ? 1u : 0u);
    RenderSurfaceHandle colors[4];
    for (int i = 0; i < created; ++i)
        colors[i] = gbuffer[i]->GetColorSurfaceHandle();
    // Only the created buffers are bound for this clear. With HDR, slot 3 is the camera's target,
    // and clearing it to zero would wipe the background just laid down, so it is attached
    // afterwards.
    RenderTexture::SetActive(created, colors, target->GetDepthSurfaceHandle(), gbuffer[0], 0, kCubeFaceUnknown, flags);
    device.Clear(keepAll ? 1u : 7u, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    if (hdr)
    {
        colors[3] = target->GetColorSurfaceHandle();
        RenderTexture::SetActive(4, colors, target->GetDepthSurfaceHandle(), gbuffer[0], 0, kCubeFaceUnknown, flags);
    }
    device.SetSRGBWrite(linear);
    device.SetViewMatrix(context.worldToCamera);
    camera.GetRenderEventsContext().ExecuteCommandBuffers(kRenderEventBeforeGBuffer, *Glintwork::g_SharedPassContext);

    const LightmapRenderData* lightmaps = GetSceneLightmapRenderData();
    if (lightmaps != nullptr)
        SetupLightmaps(*lightmaps);
    RenderLoopStats stats;
    BatchRenderer batch(stats);
    SHConstantCache shCache(batch, stats);
    ReflectionProbeCache reflectionCache(batch, stats);
    LightmapSTCache lightmapCache(batch, stats);
    const ReflectionSample& defaultSample = GetDefaultReflectionSample();
    ReflectionSample sample;
    SphericalHarmonicsL2 ambient;
    std::memset(ambient.sh, 0, sizeof(ambient.sh));
    if (const RenderSettings* settings = GetRenderSettingsPtr())
        ambient = settings->GetFinalAmbientProbe();
    // The scene's light probes: baked at all, and with cells to interpolate in.
    bool probesUsable = false, probesBaked = false;
    GetLightProbeSceneState(probesUsable, probesBaked);
    probesUsable = probesUsable && probesBaked;
    forward.reserve(objects.size() / 16);
    const Vector4f viewAxis(context.worldToCamera.Get(2, 0), context.worldToCamera.Get(2, 1),
                            context.worldToCamera.Get(2, 2), context.worldToCamera.Get(2, 3));

    // Subshader -2 matches no object, since -1 is sent forward before the comparison and real
    // indices start at 0. The first deferred object therefore sets everything up.
    DeferredGBufferState previous = {nullptr, nullptr, -2, 0.0f, 0, 0};
    int lastPass = -1;
    UInt32 lastStencil = 0xFFFFFFFFu;
    const ChannelAssigns* channels = nullptr;
    for (const PrePassRenderData& entry : objectOrder)
    {
        RenderObjectData& record = objects[entry.objectIndex];
        const VisibleNode& node = *record.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        Glintwork::IntShader* shader = record.shader != nullptr ? record.shader->GetGlintworkShader() : nullptr;
        const int subShader =
            record.subShaderIndex != -1
                ? record.subShaderIndex
                : (shader != nullptr ? shader->GetRenderPathSubShader(Glintwork::kRenderPathDeferredShading) : -1);
        const bool within =
            WithinShadowDistance(record.depth, node.worldAABB.GetExtent(), viewAxis, shadowDistance);
        // Nothing is drawn here, so the pending batch and the last pass set-up stay valid for the
        // next deferred object. The object still widens the receiver bounds if it takes shadows
        // within range.
        if (subShader == -1 || shader == nullptr)
        {
            if (within && renderer.m_ReceiveShadows)
                GrowReceiverBounds(receivers, node.worldAABB);
            forward.push_back(record);
            continue;
        }
        const DeferredGBufferState state = {
            record.material, record.shader, subShader, node.lodFade, record.lightmapIndex,
            renderer.m_CustomProperties != nullptr ? renderer.m_CustomProperties->GetHash() : 0u};
        bool changed = false;
        if (state == previous)
        {
            // The pass set-up is still good, only merging is not allowed: the flush keeps this
            // object out of the previous ones' draw.
            if (ShaderDisablesBatching(*record.shader, node.lodFade))
                batch.Flush();
        }
        else
        {
            // Comes before the new fade is set, or the pending objects would be drawn with this
            // object's fade and keywords.
            batch.Flush();
            SetupLODFade(device, passContext, node.lodFade);
            previous = state;
            changed = true;
        }
        lightmapCache.Apply(renderer, record.staticBatchIndex);
        SphericalHarmonicsL2 sh;
        GetAmbientAndLightProbeSHConstants(node, ambient, probesBaked, sh);
        shCache.Apply(sh);
        GetReflectionSample(&renderer, node.worldAABB, defaultSample, &sample);
        reflectionCache.Apply(sample);
        const UInt16 staticIndex = (UInt16)(record.lightmapIndex & 0xFFFFu);
        // Lit in real time only: no lightmap, and no light probes either.
        const bool realtimeOnly = (staticIndex == 254 || staticIndex == 255) &&
                                  !IsUsingLightProbesForRendering(&renderer, probesUsable, probesBaked);
        // Depends on layer, shadow distance and kind of lighting, so objects of one material can
        // differ in it. That is why it is compared apart from the state, at each deferred pass.
        const UInt32 stencil = DeferredObjectStencil(realtimeOnly, within, renderer.GetLayer(), layers);
        const Glintwork::SubShader& sub = shader->GetSubShader(subShader);
        // A single deferred pass lets like objects batch, since p stays the same from object to
        // object. With two, at indices 0 and 1, objects A and B draw as A0, A1, B0, B1, and each
        // step flushes because p differs from lastPass.
        for (int p = 0; p < sub.GetPassCount(); ++p)
        {
            if (sub.GetPass(p)->m_State.m_LightMode != Glintwork::kPassDeferred)
                continue;
            if (p != lastPass || stencil != lastStencil)
            {
                // The waiting draws belong to the previous pass and stencil, so they go out before
                // either is replaced.
                batch.Flush();
                changed = true;
            }
            if (changed)
            {
                if (lightmaps != nullptr)
                {
                    LightmapIndices indices;
                    indices.staticIndex = staticIndex;
                    indices.realtimeIndex = (UInt16)(record.lightmapIndex >> 16);
                    SetupObjectLightmaps(*lightmaps, indices);
                }
                channels = record.material->SetPassWithShader(p, record.shader, passContext, subShader);
                device.SetStencilState(baseStencil, (int)stencil | device.GetStencilRefWhenSkipped());
                lastPass = p;
                lastStencil = stencil;
                changed = false;
            }
            GrowReceiverBounds(receivers, node.worldAABB);
            // When setting the pass returned null, like objects that follow skip their draw as
            // well: lastPass is already recorded, so the pass is not tried again for them.
            if (channels != nullptr)
                batch.Add(renderer, node, record.subsetIndex, channels);
        }
    }
    // The last batch has to go out while the buffers, stencil and sRGB writes of this pass still
    // hold, and before the event's command buffers can change them.
    batch.Flush();
    camera.GetRenderEventsContext().ExecuteCommandBuffers(kRenderEventAfterGBuffer, *Glintwork::g_SharedPassContext);
    device.SetSRGBWrite(false);
    return true;
}

// Turns the light buffer, which holds exp2(-light), into colour on the target; used without HDR
// only. A stored 0.25 gives -log2(0.25) = 2, and 1 gives 0, so the white texture that replaces a
// missing buffer comes out black.
void DeferredRenderLoop::RenderFinalPass(RenderTexture* target, RenderTexture* lighting, bool linear,
                                         Orvex::Material& material)
{
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *context.camera;
    Glintwork::ShaderPassContext& passContext = *Glintwork::g_SharedPassContext;
    device.SetBackfaceMode(false);
    RenderTexture::SetActive(target);
    const bool wireframe = device.GetWireframe();
    // A full-screen quad in wireframe would fill only its edges; the previous setting returns at
    // the end.
    device.SetWireframe(false);
    passContext.m_Properties.SetFloat(DeferredName("_StencilNonBackground"), 128.0f);
    device.SetSRGBWrite(linear && (target == nullptr || target->GetSRGBReadWrite()));
    // The background goes in first, with sRGB writing already set. The quad then replaces it just
    // where its stencil test passes.
    camera.ClearNoSkybox(true);
    const Glintwork::FastPropertyName lightBufferName = DeferredName("_LightBuffer");
    if (lighting != nullptr)
        lighting->SetGlobalProperty(lightBufferName);
    else if (Texture2D* white = builtintex::GetWhiteTexture())
        passContext.m_Properties.SetTextureWithPlacement(lightBufferName, white, Vector2f(1, 1), Vector2f(0, 0));
    camera.GetRenderEventsContext().ExecuteCommandBuffers(kRenderEventBeforeFinalPass, *Glintwork::g_SharedPassContext);
    // A full-screen pass 1 of the light material, limited by its stencil test to drawn pixels.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, true, device);
    device.SetWorldMatrix(Matrix4x4f::identity);
    if (const ChannelAssigns* channels = SetMaterialPass(material, 1, passContext))
        GraphicsHelper::DrawQuad(device, channels, false, 1.0f, 1.0f);
    // Put back before the event below, so that its command buffers run with the earlier matrices
    // and not the full-screen ones.
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
    camera.GetRenderEventsContext().ExecuteCommandBuffers(kRenderEventAfterFinalPass, *Glintwork::g_SharedPassContext);
    device.SetSRGBWrite(false);
    device.SetWireframe(wireframe);
}
} // namespace

// On an early exit depthRT and depthNormalsRT stay null and depthResolved false, so the caller
// gets no deferred textures along with the objects handed back.
void DoDeferredRenderLoop(RenderLoopContext& context, RenderObjectDataContainer& objects,
                          RenderObjectDataContainer& leftovers, RenderTexture*& depthRT, RenderTexture*& depthNormalsRT,
                          RenderTexture*& shadowRT, ActiveLights& lights, bool linear, bool& depthResolved)
{
    depthRT = nullptr;
    depthNormalsRT = nullptr;
    depthResolved = false;
    Camera& camera = *context.camera;
    Orvex::Material* material = GetDeferredLightMaterial(false);
    if (material == nullptr)
    {
        // Without a light material the objects would not be drawn at all: they go forward.
        static bool s_Warned = false;
        if (!s_Warned)
        {
            WarningString("No deferred light shader: rendering forward.");
            s_Warned = true;
        }
        HandBackToForward(context, objects, leftovers);
        return;
    }
    RenderTexture* target = camera.GetCurrentTargetTexture();
    if (Glintwork::g_SharedPassContext == nullptr || target == nullptr)
    {
        HandBackToForward(context, objects, leftovers);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    DeferredRenderLoop loop(context, objects);
    loop.objectOrder.resize_uninitialized(objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
        loop.objectOrder[i].objectIndex = (UInt32)i;
    std::sort(loop.objectOrder.begin(), loop.objectOrder.end(), RenderDeferredObjectSorter{objects.data()});

    const Vector4f fade = SetupDeferredShadowFade(context);
    SetDeferredAmbient(linear);
    target->Create();
    const LightingLayers layers(CalculateLightingLayers());
    // Keeps shaders from using a stencil of their own until the lighting is done, as the stencil
    // buffer carries the object marks until then. Each exit after this line has to set it back to
    // true.
    Glintwork::g_GlobalAllowShaderStencil = false;
    const LightmapRenderData* lightmaps = GetSceneLightmapRenderData();
    const bool dual = lightmaps != nullptr && lightmaps->GetLightmapsModeLegacy() == 1;
    // For the object passes z and w carry the fade only in legacy lightmap mode 1, else 1; the
    // lighting gets the full fade further down.
    SetBuiltinVectorByName("orvex_LightmapFade", s_DeferredLightmapFade,
                           Vector4f(fade.x, fade.y, dual ? fade.z : 1.0f, dual ? fade.w : 1.0f));

    DeferredLightingInputs inputs;
    // Set up ahead of the G-buffer, because RenderGBuffer widens inputs.receiverBounds as it
    // draws; the textures are filled in once they exist.
    InitDeferredLightingInputs(inputs, true, target, layers, fade);
    const bool hdr = camera.GetUsingHDR();
    RenderTexture* gbuffer[4] = {nullptr, nullptr, nullptr, nullptr};
    RenderObjectDataContainer forward(kMemTempAlloc);
    if (!loop.RenderGBuffer(target, layers, forward, inputs.receiverBounds, gbuffer, hdr, linear))
    {
        // A pool miss: the objects draw forward this frame.
        Glintwork::g_GlobalAllowShaderStencil = true;
        RenderTexture::SetActive(target);
        HandBackToForward(context, objects, leftovers);
        return;
    }
    leftovers = forward;
    depthRT = gbuffer[0];
    TextureID depthID = target->GetSecondaryTextureID();
    // The leftover objects were not drawn with the G-buffer, so its depth lacks them. They are
    // added before the resolve when the first light is a directional main light with shadows or
    // the camera asks for a depth texture; otherwise they would be missing there.
    if (gGraphicsCaps.supportsRenderTextureFormat[kRTFormatDepth] &&
        ((lights.hasMainLight && !lights.lights.empty() && lights.lights[0].light->GetType() == kLightDirectional &&
          lights.lights[0].light->GetShadows() != 0) ||
         (camera.GetDepthTextureMode() & 1) != 0))
        RenderForwardObjectsIntoDepth(context, gbuffer[0], &leftovers, gbuffer[0]->GetColorSurfaceHandle(),
                                      target->GetDepthSurfaceHandle(), (camera.GetDepthTextureMode() & 1) != 0);
    ResolveDepthIntoTextureIfNeeded(device, *context.renderLoop, target->GetDepthFormat(), depthRT, depthID,
                                    depthResolved);
    SetBuiltinVectorByName("orvex_LightmapFade", s_DeferredLightmapFade, fade);
    inputs.depthTextureID = depthID;
    inputs.normals = gbuffer[2];
    for (int i = 0; i < 4; ++i)
        inputs.gbuffer[i] = gbuffer[i];
    inputs.lightingTarget = gbuffer[3];
    RenderTexture* unusedLightBuffer = nullptr;
    shadowRT = RenderDeferredLighting(context, lights, inputs, unusedLightBuffer);
    Glintwork::g_GlobalAllowShaderStencil = true;
    if (camera.GetClearStencilAfterLightingPass())
        device.Clear(4, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    // With HDR the light is already in the target as colour, so there is nothing to convert. Both
    // events still run, so command buffers hooked to them work in either mode.
    if (hdr)
    {
        camera.GetRenderEventsContext().ExecuteCommandBuffers(kRenderEventBeforeFinalPass, *Glintwork::g_SharedPassContext);
        camera.GetRenderEventsContext().ExecuteCommandBuffers(kRenderEventAfterFinalPass, *Glintwork::g_SharedPassContext);
    }
    else
        loop.RenderFinalPass(target, gbuffer[3], linear, *material);
    if ((camera.GetDepthTextureMode() & 2) != 0)
        depthNormalsRT = CombineDepthNormalsTexture(context, objects);
    // The steps above bind other targets, so the camera's target and view are set again for
    // whatever draws next.
    RenderTexture::SetActive(target);
    device.SetViewMatrix(context.worldToCamera);
    device.SetBackfaceMode(false);
}
