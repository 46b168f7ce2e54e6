/*
 * Draws a list of objects with forward passes, one draw entry per usable pass.
 * DoForwardShaderRenderLoop picks a sub-shader and a light block for an object, notes which lights
 * need shadow maps, and collects pass entries. SortRenderPassData orders them, and
 * PerformRendering renders the shadow maps, then walks the entries, setting up state when it
 * differs from the previous entry and batching otherwise. Entries, offsets and light blocks are
 * tied together by the object's index in the list, so the list must not be reordered while the
 * loop runs.
 */
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/ForwardVertexRenderLoop.h"
#include "Runtime/Camera/RenderLoops/LightmapSTCache.h"
#include "Runtime/Camera/RenderLoops/ReflectionProbeCache.h"
#include "Runtime/Camera/RenderLoops/SHConstantCache.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderqueue.h"
#include "Runtime/Camera/Culling/ShadowCasterCulling.h"
#include "Runtime/Camera/ScreenSpaceShadows.h"
#include "Runtime/Camera/ShadowRendering.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/GI/LightProbeSampling.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/LightmapRenderData.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Utilities/ReadAhead.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
int PassIndexOf(UInt32 info)
{
    // passInfo holds the pass index in bits 0 to 7 and the light mode in bits 8 to 15, with the
    // first and multi flags beside them. Pass 2 in mode 5 reads 0x0502 without its flags, so both
    // numbers have to stay below 256.
    return (int)(info & 0xFFu);
}

int PassModeOf(UInt32 info)
{
    return (int)((info >> 8) & 0xFFu);
}

int InstanceIDOf(const Object* object)
{
    // Null counts as 0, so records without a shader or material sort together instead of being
    // dereferenced.
    return object != nullptr ? object->GetInstanceID() : 0;
}

int SignOf(float value)
{
    return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0);
}

// Compares lights by the addresses of their ActiveLight entries and in order, so the same lights
// in another order count as different. The spherical harmonics are deliberately not part of it:
// PerformRendering applies them per object through its cache.
bool SameLights(const ForwardLightsBlock* a, const ForwardLightsBlock* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    if (a->mainLight != b->mainLight || a->addLightCount != b->addLightCount ||
        a->vertexLightCount != b->vertexLightCount)
        return false;
    if (std::fabs(a->lastAddLightFade - b->lastAddLightFade) > 1e-6f ||
        std::fabs(a->lastVertexLightFade - b->lastVertexLightFade) > 1e-6f)
        return false;
    // Additional lights come first in the pointer array and vertex lights follow directly, so one
    // comparison covers both. With no lights in either group there is nothing left to compare.
    const int count = a->addLightCount + a->vertexLightCount;
    return count <= 0 || std::memcmp(a->GetLights(), b->GetLights(), sizeof(ActiveLight*) * (size_t)count) == 0;
}

// The weight of the realtime part of lightmaps: the GI settings' default, 1, while none are loaded.
void SetLightmapIndirectScale(GfxDevice& device)
{
    // The index is looked up once and kept; while the name is not found, the lookup is repeated on
    // the next call.
    static int s_Index = -1;
    if (s_Index < 0 && !IsVectorBuiltinParam("orvex_LightmapIndScale", &s_Index))
        return;
    const float scale = 1.0f;
    device.GetBuiltinParamValues().SetVectorParam((BuiltinShaderVectorParam)s_Index,
                                                  Vector4f(scale, scale, scale, 1.0f));
}

LightmapIndices SplitLightmapIndex(UInt32 index)
{
    LightmapIndices indices;
    // The low half is the static lightmap and the high half the realtime one: 0x00FF00FE splits
    // into 254 and 255.
    indices.staticIndex = (UInt16)(index & 0xFFFFu);
    indices.realtimeIndex = (UInt16)(index >> 16);
    return indices;
}

// A light that needs a shadow map for the list, and the bounds of the objects that receive it.
struct ForwardShadowMap
{
    const ActiveLight* light = nullptr;
    RenderTexture* shadowMap = nullptr;
    Matrix4x4f shadowMatrix = Matrix4x4f::identity;
    MinMaxAABB receiverBounds;

    ForwardShadowMap()
    {
        // An inside-out infinite box, so the first GrowBounds yields exactly the first object's
        // bounds. Starting from zero would pull the origin into the receiver volume.
        const float inf = std::numeric_limits<float>::infinity();
        receiverBounds.m_Min = Vector3f(inf, inf, inf);
        receiverBounds.m_Max = Vector3f(-inf, -inf, -inf);
    }
};

void GrowBounds(MinMaxAABB& box, const AABB& add)
{
    const Vector3f lo = add.m_Center - add.m_Extent, hi = add.m_Center + add.m_Extent;
    box.m_Min = Vector3f(std::min(box.m_Min.x, lo.x), std::min(box.m_Min.y, lo.y), std::min(box.m_Min.z, lo.z));
    box.m_Max = Vector3f(std::max(box.m_Max.x, hi.x), std::max(box.m_Max.y, hi.y), std::max(box.m_Max.z, hi.z));
}

void InflateBounds(MinMaxAABB& box, float amount)
{
    box.m_Min -= Vector3f(amount, amount, amount);
    box.m_Max += Vector3f(amount, amount, amount);
}

// Keeps one entry per light, found by the address of its ActiveLight, and grows its receiver
// bounds with each further object. The list stores that address, so the ActiveLights must outlive
// the loop.
void PutAdditionalShadowLight(const AABB& bounds, const ActiveLight& light, const Matrix4x4f& worldToCamera,
                              float shadowDistance, dynamic_array<ForwardShadowMap>& maps)
{
    for (ForwardShadowMap& map : maps)
        if (map.light == &light)
        {
            GrowBounds(map.receiverBounds, bounds);
            return;
        }
    if (light.lightType != kLightDirectional)
    {
        // The camera looks down -z in view space, hence the minus sign. With a shadow distance of
        // 50, a light 70 ahead with range 15 first reaches depth 55 and is dropped; with range 25
        // it reaches 45 and is kept. FindShadowMap later returns null for a dropped light, which
        // then draws unshadowed.
        const float depth = -worldToCamera.MultiplyPoint3(light.light->GetWorldPosition()).z;
        if (depth - light.light->GetRange() > shadowDistance)
            return;
    }
    ForwardShadowMap map;
    map.light = &light;
    GrowBounds(map.receiverBounds, bounds);
    maps.push_back(map);
}

// The lights found for the objects of one list, one block per object.
struct ForwardShaderRenderLoop
{
    RenderLoopContext& context;
    RenderObjectDataContainer& objects;
    // Byte offsets into lightBlocks by object index, or -1 for an object without a block. Offsets
    // are used because the buffer moves when it grows, which would invalidate pointers.
    dynamic_array<SInt32> lightBlockOffsets;
    // Blocks of varying size back to back: a ForwardLightsBlock header, then its light pointers.
    dynamic_array<UInt8> lightBlocks;
    dynamic_array<RenderPassData> passData;
    // Its receiver bounds grow while the lights are collected, but its light is set in
    // PerformRendering alone, so FindShadowMap cannot match it earlier.
    ForwardShadowMap mainShadowMap;
    dynamic_array<ForwardShadowMap> additionalShadowMaps;
    // Written in PerformRendering before the first shadow map is rendered, then read by
    // SetLightShadowProps for the fade.
    float shadowFadeParams[2] = {0.0f, 0.0f};

    ForwardShaderRenderLoop(RenderLoopContext& c, RenderObjectDataContainer& o)
        : context(c)
        , objects(o)
        , lightBlockOffsets(kMemTempAlloc)
        , lightBlocks(kMemTempAlloc)
        , passData(kMemTempAlloc)
        , additionalShadowMaps(kMemTempAlloc)
    {
    }

    void RenderLightShadowMaps(ForwardShadowMap& map, ShadowCameraData& cameraData, bool softShadows,
                               bool dualLightmapsInForward, Glintwork::ShaderPassContext& passContext);
    void SetLightShadowProps(const Light& light, Texture* shadowMap, const Matrix4x4f& shadowMatrix,
                             bool dualLightmapsInForward);
    // Null means the light has no map in this list, for instance because it lies too far away. An
    // entry can also be found whose shadowMap is null after a failed render, so callers test both.
    const ForwardShadowMap* FindShadowMap(const ActiveLight* light) const
    {
        if (light == nullptr)
            return nullptr;
        if (mainShadowMap.light == light)
            return &mainShadowMap;
        for (const ForwardShadowMap& map : additionalShadowMaps)
            if (map.light == light)
                return &map;
        return nullptr;
    }

    const ForwardLightsBlock* BlockOf(int objectIndex) const
    {
        // The returned pointer is valid until lightBlocks next grows; the drawing code uses it
        // after the last block has been appended.
        const SInt32 offset = lightBlockOffsets[(size_t)objectIndex];
        return offset >= 0 ? reinterpret_cast<const ForwardLightsBlock*>(lightBlocks.data() + offset) : nullptr;
    }

    // The sorted entries visit records, nodes, light blocks and renderers out of their order in
    // memory: each is fetched a few entries ahead, in the order each one's address becomes known,
    // so that their misses overlap instead of stalling every entry in turn. Always inlined (see
    // FetchBytes).
    __attribute__((always_inline)) void FetchAhead(size_t entry) const
    {
        const size_t count = passData.size();
        // Three stages at 12, 8 and 4 entries ahead. At entry 0 this fetches the record of entry
        // 12, the node and light block of entry 8 and the renderer of entry 4; each stage reads
        // what an earlier one has already brought in. Near the end of the list the bounds checks
        // drop the stages one by one.
        if (entry + 3 * kFetchStep < count)
            FetchBytes(&objects[(size_t)passData[entry + 3 * kFetchStep].objectIndex],
                       sizeof(RenderObjectData));
        if (entry + 2 * kFetchStep < count)
        {
            const int k = passData[entry + 2 * kFetchStep].objectIndex;
            FetchBytes(objects[(size_t)k].visibleNode, sizeof(VisibleNode));
            if (const ForwardLightsBlock* block = BlockOf(k))
                FetchBytes(block, sizeof(ForwardLightsBlock));
        }
        if (entry + kFetchStep < count)
            if (const VisibleNode* node = objects[(size_t)passData[entry + kFetchStep].objectIndex].visibleNode)
                FetchBytes(node->renderer, sizeof(BaseRenderer));
    }
    static const size_t kFetchStep = 4;

    void PerformRendering(const ActiveLight* mainShadowLight, RenderTexture* mainShadowMapRT,
                          bool disableDynamicBatching, bool sRGBWrite, bool clearFirst, bool opaque);
};


// Publishes one light's shadow values to the shaders. They are shared by all draws, so callers set
// them again for each shadowed light, ahead of SetPassWithShader.
void ForwardShaderRenderLoop::SetLightShadowProps(const Light& light, Texture* shadowMap,
                                                  const Matrix4x4f& shadowMatrix, bool dualLightmapsInForward)
{
    GfxDevice& device = GetGfxDevice();
    int index = -1;
    if (IsMatrixBuiltinParam("_World2Shadow", &index))
        device.GetBuiltinParamValues().SetMatrixParam((BuiltinShaderMatrixParam)index, shadowMatrix);
    static Glintwork::FastPropertyName s_ShadowMapTexture;
    // Index -1 marks a name that has not been interned yet, so this happens on the first call.
    if (s_ShadowMapTexture.index == -1)
        s_ShadowMapTexture.Init("_ShadowMapTexture");
    Glintwork::g_SharedPassContext->m_Properties.SetTexture(s_ShadowMapTexture, shadowMap);
    if (light.GetType() == kLightPoint)
    {
        const Vector3f& p = light.GetWorldPosition();
        // w holds the reciprocal of the range, 0.1 for a range of 10, so that a shader can
        // normalize distances by multiplying. A range of 0 gives 0 instead of a division by zero.
        SetShadowBuiltinVector(device, "_LightPositionRange",
                         Vector4f(p.x, p.y, p.z, light.GetRange() > 0.0f ? 1.0f / light.GetRange() : 0.0f));
    }
    Vector4f fade;
    CalculateLightShadowFade(*context.camera, light.GetShadowSettings().m_Strength, shadowFadeParams[0],
                             shadowFadeParams[1], fade);
    SetShadowBuiltinVector(device, "orvex_LightmapFade", fade);
    // Has to follow the line that sets orvex_LightmapFade: that value keeps the full fade, while
    // the shadow data loses its z and w.
    if (dualLightmapsInForward)
        fade.z = fade.w = 0.0f;
    SetShadowBuiltinVector(device, "_LightShadowData", fade);
    const float w = shadowMap != nullptr && shadowMap->GetGLWidth() > 0 ? (float)shadowMap->GetGLWidth() : 1.0f;
    const float h = shadowMap != nullptr && shadowMap->GetGLHeight() > 0 ? (float)shadowMap->GetGLHeight() : 1.0f;
    // Four diagonal offsets of half a texel, about 0.00049 for a map 1024 wide. Without a map the
    // size counts as 1, which avoids a division by zero.
    SetShadowBuiltinVector(device, "_ShadowOffsets0", Vector4f(-0.5f / w, -0.5f / h, 0.0f, 0.0f));
    SetShadowBuiltinVector(device, "_ShadowOffsets1", Vector4f(0.5f / w, -0.5f / h, 0.0f, 0.0f));
    SetShadowBuiltinVector(device, "_ShadowOffsets2", Vector4f(-0.5f / w, 0.5f / h, 0.0f, 0.0f));
    SetShadowBuiltinVector(device, "_ShadowOffsets3", Vector4f(0.5f / w, 0.5f / h, 0.0f, 0.0f));
}

// Renders one light's map into the entry. For directional lights, where the device supports it,
// the map is then resolved into a screen-space texture. A failed render leaves a null map, which
// the drawing code treats as no shadow.
void ForwardShaderRenderLoop::RenderLightShadowMaps(ForwardShadowMap& map, ShadowCameraData& cameraData,
                                                    bool softShadows, bool dualLightmapsInForward,
                                                    Glintwork::ShaderPassContext& passContext)
{
    const Light& light = *map.light->light;
    SetShadowsKeywords(passContext, light.GetType(), light.GetShadows(), false, softShadows);
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(context.worldToCamera);
    Matrix4x4f matrices[kMaxShadowCascades];
    map.shadowMap = RenderShadowMaps(cameraData, *map.light, map.receiverBounds, passContext, matrices);
    // Just the first matrix is kept with the entry. The cascades beyond it are consumed at once by
    // the screen-space resolve below, while the matrices array still exists.
    if (map.shadowMap != nullptr)
        map.shadowMatrix = matrices[0];
    if (gGraphicsCaps.forwardShadowsFlag && map.shadowMap != nullptr && light.GetType() == kLightDirectional)
    {
        SetShadowsKeywords(passContext, kLightDirectional, light.GetShadows(), false, softShadows);
        // Rendering the map has changed the camera state, and the resolve works from the camera's
        // view, so that state is set up again first.
        context.camera->SetupRender(passContext, 0);
        SetLightShadowProps(light, map.shadowMap, matrices[0], dualLightmapsInForward);
        SetCascadedShadowShaderParams(matrices, cameraData, passContext);
        light.SetPropsToGlintwork(1.0f);
        const ShadowSettings& settings = light.GetShadowSettings();
        // From here on the entry holds the screen-space texture in place of the map it was
        // computed from, and that is what the end of PerformRendering releases.
        map.shadowMap = ComputeScreenSpaceShadowMap(*context.camera, map.shadowMap, settings.m_Softness,
                                                    settings.m_SoftnessFade, light.GetShadows(), passContext);
    }
    else
        SetNoShadowsKeywords(passContext);
}

// The cursor is the caller's and moves forward alone, so a renderable is drawn once however often
// this runs; the loop relies on ascending keys. With keys 1000, 2000 and 2500, a queueStart of
// 2000 and a lastKey of 2450, the first is passed over, the second drawn and the third left for a
// later call.
void RenderRenderables(RenderLoopContext& context, RenderManager::Renderables::const_iterator& cursor,
                       RenderManager::Renderables::const_iterator end, int lastKey,
                       Glintwork::ShaderPassContext& passContext)
{
    for (; cursor != end && cursor->first <= lastKey; ++cursor)
        if (cursor->first >= context.queueStart)
            cursor->second->RenderRenderable(*context.cullResults, passContext);
}

// Works through the sorted entries in three parts: shadow maps, draws, then releasing the maps and
// restoring the scissor. additionalShadowMaps is empty afterwards.
void ForwardShaderRenderLoop::PerformRendering(const ActiveLight* mainShadowLight, RenderTexture* mainShadowMapRT,
                                               bool disableDynamicBatching, bool sRGBWrite, bool clearFirst,
                                               bool opaque)
{
    Glintwork::ShaderPassContext& passContext = *Glintwork::g_SharedPassContext;
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *context.camera;
    // An empty list to refer to without a manager, so the cursor code needs no special case. It is
    // static because the reference below must stay valid.
    static const RenderManager::Renderables kNoRenderables;
    RenderManager* manager = GetRenderManagerPtr();
    const RenderManager::Renderables& renderables = manager != nullptr ? manager->GetRenderables() : kNoRenderables;
    RenderManager::Renderables::const_iterator cursor = renderables.begin();
    SetNoShadowsKeywords(passContext);
    // Additional lights narrow the scissor rectangle, so the caller's setting is kept here for
    // restoring between lights and at the end.
    const bool scissorWasOn = device.IsScissorEnabled();
    const RectT<int> savedScissor = device.GetScissorRect();
    SetLightmapIndirectScale(device);

    // Shadow maps first: they change the render target.
    const bool softShadows = GetSoftShadowsEnabled();
    // Besides needing a light with shadows, this guards the later uses of shadowCullData, which
    // may be null.
    const bool anyShadows = (mainShadowLight != nullptr || !additionalShadowMaps.empty()) &&
                            context.shadowCullData != nullptr;
    bool mainShadowed = false;
    if (anyShadows)
    {
        ShadowCameraData cameraData(*context.shadowCullData);
        Vector4f centre;
        // Fills shadowFadeParams, which RenderLightShadowMaps already needs through
        // SetLightShadowProps, so it has to precede the maps.
        CalculateLightShadowCenterAndType(camera, centre, shadowFadeParams[0], shadowFadeParams[1]);
        SetShadowBuiltinVector(device, "orvex_ShadowFadeCenterAndType", centre);
        if (mainShadowLight != nullptr)
        {
            // A map supplied by the caller is used as it is. Its matrix stays the identity, and
            // the caller keeps ownership: the release at the end leaves it out.
            if (mainShadowMapRT != nullptr && gGraphicsCaps.forwardShadowsFlag)
            {
                mainShadowMap.light = mainShadowLight;
                mainShadowMap.shadowMap = mainShadowMapRT;
                mainShadowed = true;
            }
            else
            {
                // A little padding, so that flat receivers such as a ground plane still have some
                // volume.
                InflateBounds(mainShadowMap.receiverBounds, 0.01f);
                mainShadowMap.light = mainShadowLight;
                RenderLightShadowMaps(mainShadowMap, cameraData, softShadows, false, passContext);
                mainShadowed = mainShadowMap.shadowMap != nullptr;
            }
        }
        for (ForwardShadowMap& map : additionalShadowMaps)
        {
            InflateBounds(map.receiverBounds, 0.01f);
            RenderLightShadowMaps(map, cameraData, softShadows, false, passContext);
        }
        // The shadow maps moved the render target and the matrices, so the camera is set up again
        // before anything is drawn into its target.
        camera.SetupRender(passContext, 2);
        SetNoShadowsKeywords(passContext);
    }

    const LightmapRenderData* lightmapSettings = GetSceneLightmapRenderData();
    if (lightmapSettings != nullptr)
        SetupLightmaps(*lightmapSettings);
    device.SetViewMatrix(context.worldToCamera);
    // Equal to no real entry, which forces a full set-up for the first one.
    ForwardShaderRenderState previous = ForwardShaderRenderState::Initial();
    device.SetSRGBWrite(sRGBWrite);
    if (clearFirst)
        camera.ClearNoSkybox(false);
    else
        device.IgnoreNextUnresolveOnCurrentRenderTarget();
    if (const RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetupAmbient();
    camera.GetRenderEventsContext().ExecuteCommandBuffers(
        opaque ? kRenderEventBeforeForwardOpaque : kRenderEventBeforeForwardAlpha, passContext);

    RenderLoopStats stats;
    BatchRenderer batch(stats);
    SHConstantCache shCache(batch, stats);
    ReflectionProbeCache reflectionCache(batch, stats);
    LightmapSTCache lightmapCache(batch, stats);
    const ReflectionSample& defaultSample = GetDefaultReflectionSample();
    // Entries other than forward-base passes get black ambient through this, so they do not
    // inherit the values of the object before them.
    SphericalHarmonicsL2 zeroSH;
    std::memset(zeroSH.sh, 0, sizeof(zeroSH.sh));
    ReflectionSample sample;

    int lastQueue = context.queueStart;
    // Lives across iterations: entries that share a state draw with the channels of the last
    // set-up. It stays null when that set-up failed, and those entries are then skipped too.
    const ChannelAssigns* channels = nullptr;
    for (size_t e = 0; e < passData.size(); ++e)
    {
        FetchAhead(e);
        const RenderPassData& entry = passData[e];
        RenderObjectData& record = objects[(size_t)entry.objectIndex];
        const VisibleNode& node = *record.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        const ForwardLightsBlock* block = BlockOf(entry.objectIndex);
        const int mode = PassModeOf(entry.passInfo);
        const int pass = PassIndexOf(entry.passInfo);
        // A higher queue begins. The pending batch is flushed before the renderables are drawn, or
        // objects of the earlier queue would land on top of them.
        if (record.queueIndex > lastQueue)
        {
            batch.Flush();
            if (!context.skipRenderables)
                RenderRenderables(context, cursor, renderables.end(), record.queueIndex, passContext);
            lastQueue = record.queueIndex;
        }
        // The order of the tests matters: anyShadows guarantees that shadowCullData can be
        // dereferenced. The outcome is part of the state, so shadowed and unshadowed objects do
        // not share a set-up.
        const bool receiveShadows = anyShadows && renderer.m_ReceiveShadows != 0 &&
                                    IsObjectWithinShadowRange(*context.shadowCullData, node.worldAABB);
        // Whatever needs a new set-up when it changes. Property blocks are represented by their
        // hash, with 0 for none.
        const ForwardShaderRenderState state = {record.material,
                                                record.shader,
                                                node.lodFade,
                                                record.lightmapIndex,
                                                renderer.m_CustomProperties != nullptr
                                                    ? renderer.m_CustomProperties->GetHash()
                                                    : 0u,
                                                record.subShaderIndex,
                                                mode,
                                                pass,
                                                block,
                                                receiveShadows ? 1 : 0};
        // Objects outside a static batch are kept out of a shared dynamic batch when they have
        // several usable passes or when dynamic batching is turned off.
        const bool breakBatch =
            record.staticBatchIndex == 0 && ((entry.passInfo & kRenderPassMulti) != 0 || disableDynamicBatching);
        bool needsSetup = false;
        // Additional passes take the other branch even when the state is equal, because each of
        // their lights needs its own constants.
        if (mode != Glintwork::kPassForwardAdd && state == previous)
        {
            if (breakBatch || (record.shader != nullptr && ShaderDisablesBatching(*record.shader, node.lodFade)))
                batch.Flush();
        }
        else
        {
            // Pending draws belong to the old state, so they must go out before any of it changes.
            batch.Flush();
            previous = state;
            SetupLODFade(device, passContext, node.lodFade);
            needsSetup = true;
        }
        lightmapCache.Apply(renderer, record.staticBatchIndex);
        // Applied per object and outside the state comparison, so objects with equal lights but
        // different ambient can still share a pass set-up.
        shCache.Apply(mode == Glintwork::kPassForwardBase && block != nullptr ? block->sh : zeroSH);
        GetReflectionSample(&renderer, node.worldAABB, defaultSample, &sample);
        reflectionCache.Apply(sample);

        if (mode == Glintwork::kPassForwardAdd)
        {
            // Each additional light draws alone, limited to the pixels the light can reach.
            const int count = block != nullptr ? block->addLightCount : 0;
            for (int i = 0; i < count; ++i)
            {
                const ActiveLight& active = *block->GetLights()[i];
                // The fade belongs to the last additional light alone; those before it draw at
                // full strength. With three lights and a fade of 0.4 the weights are 1, 1 and 0.4.
                const float fade = i == count - 1 ? block->lastAddLightFade : 1.0f;
                LightManager::SetupForwardAddLight(active.light, fade);
                // A directional light reaches the whole screen, so there is no rectangle to limit
                // it to.
                const bool scissored = active.lightType != kLightDirectional;
                if (scissored)
                    SetLightScissorRect(active.screenRect, context.renderRect, false, device);
                const bool lightShadows = receiveShadows && active.light->GetShadows() != 0;
                if (lightShadows)
                {
                    // The light may have no map, either skipped for its distance or failed to
                    // render. It then draws with the shadow keywords still off.
                    const ForwardShadowMap* map = FindShadowMap(&active);
                    if (map != nullptr && map->shadowMap != nullptr)
                    {
                        SetLightShadowProps(*active.light, map->shadowMap, map->shadowMatrix, false);
                        SetShadowsKeywords(passContext, active.light->GetType(), active.light->GetShadows(),
                                           active.lightType == kLightDirectional, softShadows);
                    }
                }
                // Comes after the light constants and shadow keywords, because the pass is set
                // with the keywords in force at this moment.
                const ChannelAssigns* addChannels =
                    record.material->SetPassWithShader(pass, record.shader, passContext, record.subShaderIndex);
                if (addChannels != nullptr)
                    batch.RenderSingle(renderer, node, record.subsetIndex, addChannels);
                // Turned off again per light, or the next light without a map would draw with this
                // one's shadow variant.
                if (lightShadows)
                    SetNoShadowsKeywords(passContext);
                if (scissored)
                    ClearScissorRect(scissorWasOn, savedScissor, device);
            }
            // The pass bound last belongs to an additional light and must not serve a following
            // entry. previous holds the additional mode as well, so the next entry of another kind
            // sets up afresh.
            channels = nullptr;
            continue;
        }
        if (needsSetup)
        {
            const LightmapIndices indices = SplitLightmapIndex(record.lightmapIndex);
            // A range test, so it depends on the vertex-lit modes being consecutive in the
            // enumeration.
            if (mode >= Glintwork::kPassVertex && mode <= Glintwork::kPassVertexLMRGBM)
            {
                device.SetWorldMatrix(Matrix4x4f::identity);
                if (lightmapSettings != nullptr)
                    SetupObjectLightmaps(*lightmapSettings, indices);
                // The vertex lights are stored behind the additional ones, so the pointer skips
                // addLightCount entries.
                if (block != nullptr)
                    LightManager::SetupVertexLights(block->vertexLightCount, block->GetLights() + block->addLightCount);
            }
            else if (mode == Glintwork::kPassForwardBase)
            {
                device.SetWorldMatrix(Matrix4x4f::identity);
                if (block != nullptr)
                    LightManager::SetupForwardBaseLights(*block);
                if (lightmapSettings != nullptr)
                    SetupObjectLightmaps(*lightmapSettings, indices);
                const ActiveLight* main = block != nullptr ? block->mainLight : nullptr;
                // The object's main light is the one whose map was prepared as the list's main
                // shadow. Objects can have different main lights; the branch below serves those
                // whose map is among the additional ones.
                if (receiveShadows && main != nullptr && mainShadowed && main == mainShadowMap.light)
                {
                    SetLightShadowProps(*main->light, mainShadowMap.shadowMap, mainShadowMap.shadowMatrix, false);
                    SetShadowsKeywords(passContext, main->light->GetType(), main->light->GetShadows(), true,
                                       softShadows);
                }
                else if (receiveShadows && main != nullptr && main->light->GetShadows() != 0)
                {
                    const ForwardShadowMap* map = FindShadowMap(main);
                    if (map != nullptr && map != &mainShadowMap && map->shadowMap != nullptr)
                    {
                        SetLightShadowProps(*main->light, map->shadowMap, map->shadowMatrix, false);
                        SetShadowsKeywords(passContext, main->light->GetType(), main->light->GetShadows(),
                                           main->lightType == kLightDirectional, softShadows);
                    }
                }
            }
            else
            {
                // Passes that take no lighting: lights left on by an earlier vertex-lit pass are
                // switched off.
                device.DisableLights(0);
                if (lightmapSettings != nullptr)
                    SetupObjectLightmaps(*lightmapSettings, indices);
            }
            channels = record.material->SetPassWithShader(pass, record.shader, passContext, record.subShaderIndex);
            // The keywords are needed while the pass is being chosen; clearing them keeps shadows
            // out of the next set-up.
            if (mode == Glintwork::kPassForwardBase)
                SetNoShadowsKeywords(passContext);
        }
        if (channels != nullptr)
            batch.Add(renderer, node, record.subsetIndex, channels);
    }
    // Has to happen before the maps are released, since the pending draws may still sample them.
    batch.Flush();
    SetNoShadowsKeywords(passContext);
    // Shadow maps come from the pool, so there is one whenever a map is held.
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    // Returns the map to the pool unless it is the caller's.
    if (pool != nullptr && mainShadowMap.shadowMap != nullptr && mainShadowMap.shadowMap != mainShadowMapRT)
        pool->ReleaseTempBuffer(mainShadowMap.shadowMap);
    mainShadowMap.shadowMap = nullptr;
    for (ForwardShadowMap& map : additionalShadowMaps)
        if (pool != nullptr && map.shadowMap != nullptr)
            pool->ReleaseTempBuffer(map.shadowMap);
    additionalShadowMaps.clear();
    if (scissorWasOn)
        device.SetScissorRect(savedScissor);
    else
        device.DisableScissor();
    // Draws the renderables left after the last object, including the case of an empty list.
    // queueEnd is exclusive: with 2500 the last key drawn is 2499.
    if (!context.skipRenderables)
        RenderRenderables(context, cursor, renderables.end(), context.queueEnd - 1, passContext);
    device.SetSRGBWrite(false);
    device.SetViewMatrix(context.worldToCamera);
    camera.GetRenderEventsContext().ExecuteCommandBuffers(
        opaque ? kRenderEventAfterForwardOpaque : kRenderEventAfterForwardAlpha, passContext);
}
} // namespace

ForwardShaderRenderState ForwardShaderRenderState::Initial()
{
    // The null light block alone makes it differ from any other state, as the comparison demands
    // blocks on both sides. The -1 for receiveShadows lies outside the 0 and 1 of real entries
    // too.
    return {nullptr, nullptr, -1.0f, 0x00FF00FFu, 0xFFFFFFFFu, -1, Glintwork::kPassLightModeCount, -1, nullptr, -1};
}

bool ForwardShaderRenderState::operator==(const ForwardShaderRenderState& o) const
{
    if (this == &o)
        return true;
    if (material != o.material || shader != o.shader || subShaderIndex != o.subShaderIndex)
        return false;
    // Fades of different sign are kept apart first, so 0 and a small positive fade do not match
    // either.
    const int sign = SignOf(lodFade);
    if (sign != SignOf(o.lodFade))
        return false;
    // Non-negative fades match when they fall into the same sixteenth: 0.50 and 0.55 both give 8,
    // while 0.57 gives 9. Negative ones have to agree almost exactly.
    if (sign >= 0 ? std::floor(16.0f * lodFade) != std::floor(16.0f * o.lodFade)
                  : std::fabs(lodFade - o.lodFade) > 1e-6f)
        return false;
    if (lightmapIndex != o.lightmapIndex || propertyBlockHash != o.propertyBlockHash)
        return false;
    // Both blocks must be present: a pass without lights never shares a set-up.
    if (lights == nullptr || o.lights == nullptr || !SameLights(lights, o.lights))
        return false;
    return lightMode == o.lightMode && passIndex == o.passIndex && receiveShadows == o.receiveShadows;
}

// Decides whether a pass yields an entry for this object. An additional pass needs at least one
// additional light, since it would otherwise be sorted and set up without drawing anything.
bool ForwardPassModeUsable(int mode, UInt32 flags, int additionalLightCount, bool useRGBM)
{
    if ((flags & FindForwardLightsParams::kVertexLitFallback) == 0)
        return mode == Glintwork::kPassAlways || mode == Glintwork::kPassForwardBase ||
               (mode == Glintwork::kPassForwardAdd && additionalLightCount > 0);
    // The vertex-lit fallback takes the passes the vertex-lit loop would.
    return VertexLitPassModeUsable(mode, (flags & FindForwardLightsParams::kLightmapped) != 0, useRGBM);
}

// The reference order, which MakeSortKey packs into integers; a change here has to be made there
// as well. Opaque lists put state before distance to save set-ups, transparent ones put distance
// first because blending depends on it.
bool RenderObjectSorter::operator()(const RenderPassData& a, const RenderPassData& b) const
{
    const RenderObjectData& ra = objects[a.objectIndex];
    const RenderObjectData& rb = objects[b.objectIndex];
    if (ra.sortingKey != rb.sortingKey)
        return ra.sortingKey < rb.sortingKey;
    if (ra.queueIndex != rb.queueIndex)
        return ra.queueIndex < rb.queueIndex;
    const bool firstA = (a.passInfo & kRenderPassFirst) != 0, firstB = (b.passInfo & kRenderPassFirst) != 0;
    // Lightmap, static batch, shader, material and pass: the keys that keep equal set-ups together.
    const auto byState = [&](bool& decided) -> bool
    {
        // The flag is needed because a result of false can mean either "sorts after" or "equal so
        // far", and only the latter may go on to the next keys.
        decided = true;
        if (ra.lightmapIndex != rb.lightmapIndex)
            return ra.lightmapIndex < rb.lightmapIndex;
        if (ra.staticBatchIndex != rb.staticBatchIndex)
            return ra.staticBatchIndex > rb.staticBatchIndex;
        // Instance IDs are compared instead of addresses, so the order does not depend on where
        // the objects happen to be allocated.
        if (ra.shader != rb.shader)
            return InstanceIDOf(ra.shader) < InstanceIDOf(rb.shader);
        if (ra.material != rb.material)
            return InstanceIDOf(ra.material) < InstanceIDOf(rb.material);
        if (PassIndexOf(a.passInfo) != PassIndexOf(b.passInfo))
            return PassIndexOf(a.passInfo) < PassIndexOf(b.passInfo);
        decided = false;
        return false;
    };
    bool decided = false;
    if (opaque)
    {
        // First passes of the whole queue come before later ones, so the base passes have been
        // laid down before additional lights are drawn over them.
        if (firstA != firstB)
            return firstA;
        const bool result = byState(decided);
        if (decided)
            return result;
        if (ra.distance != rb.distance)
            return ra.distance > rb.distance;
        if ((UInt16)ra.distanceSortPriority != (UInt16)rb.distanceSortPriority)
            return (UInt16)ra.distanceSortPriority > (UInt16)rb.distanceSortPriority;
        // The last resort. Two entries of the same object already differ in their pass index, so
        // no two entries compare as equal.
        return a.objectIndex < b.objectIndex;
    }
    if (ra.distance != rb.distance)
        return ra.distance < rb.distance;
    if ((UInt16)ra.distanceSortPriority != (UInt16)rb.distanceSortPriority)
        return (UInt16)ra.distanceSortPriority < (UInt16)rb.distanceSortPriority;
    if (ra.sourceMaterialIndex != rb.sourceMaterialIndex)
        return ra.sourceMaterialIndex < rb.sourceMaterialIndex;
    if (firstA != firstB)
        return firstA;
    const bool result = byState(decided);
    if (decided)
        return result;
    return a.objectIndex < b.objectIndex;
}

namespace
{
// Unsigned keys that order like the values they come from.
UInt32 SignedKey(SInt32 value)
{
    // Flipping the sign bit moves negative numbers below positive ones: -1 becomes 0x7FFFFFFF, 0
    // becomes 0x80000000 and 1 becomes 0x80000001.
    return (UInt32)value ^ 0x80000000u;
}

UInt32 SignedKey16(SInt16 value)
{
    // The cast to UInt16 comes first so that a negative value does not spread its sign into the
    // upper half: -1 becomes 0x7FFF and 0 becomes 0x8000.
    return (UInt32)(UInt16)value ^ 0x8000u;
}

UInt32 FloatKey(float value)
{
    // -0 and +0 compare equal and must share a key.
    if (value == 0.0f)
        value = 0.0f;
    UInt32 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    // Positive floats already order like their bits and just get the top bit; negative ones run
    // backwards and are inverted. 1.0 gives 0xBF800000, -1.0 gives 0x407FFFFF and -2.0 gives
    // 0x3FFFFFFF.
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// RenderObjectSorter's keys of one entry from the most significant down, then the entry itself.
struct RenderPassSortKey
{
    // Compared as one long number, with the first differing word deciding.
    UInt64 words[5];
    RenderPassData entry;

    bool operator<(const RenderPassSortKey& o) const
    {
        for (int i = 0; i < 5; ++i)
            if (words[i] != o.words[i])
                return words[i] < o.words[i];
        return false;
    }
};

RenderPassSortKey MakeSortKey(const RenderObjectData& r, const RenderPassData& entry, bool opaque)
{
    const UInt64 notFirst = (entry.passInfo & kRenderPassFirst) != 0 ? 0u : 1u;
    const UInt64 pass = (UInt64)PassIndexOf(entry.passInfo);
    // The sorting key fills the upper 32 bits and the queue the 16 below it. The lowest 16 stay
    // free for the first-pass flag or half of the distance.
    const UInt64 layering = (UInt64)r.sortingKey << 32 | (UInt64)SignedKey16(r.queueIndex) << 16;
    // Larger static batch indices first.
    const UInt64 lightmapAndBatch = (UInt64)r.lightmapIndex << 32 | (UInt64)~SignedKey(r.staticBatchIndex);
    // Instance IDs of different objects differ, so comparing them equals comparing pointers first.
    const UInt64 shaderAndMaterial =
        (UInt64)SignedKey(InstanceIDOf(r.shader)) << 32 | (UInt64)SignedKey(InstanceIDOf(r.material));
    const UInt64 distance = FloatKey(r.distance);
    const UInt64 priority = (UInt16)r.distanceSortPriority;
    RenderPassSortKey key;
    key.entry = entry;
    if (opaque)
    {
        // Nearer (larger distance) and larger priorities first.
        key.words[0] = layering | notFirst << 15;
        key.words[1] = lightmapAndBatch;
        key.words[2] = shaderAndMaterial;
        // Pass in bits 56 to 63, distance in 24 to 55 and priority in 8 to 23. Inverting a field
        // turns its order round; the masks are needed because inverting a 64-bit value also sets
        // the bits above the field, which would overwrite its neighbours.
        key.words[3] = pass << 56 | (~distance & 0xFFFFFFFFu) << 24 | (~priority & 0xFFFFu) << 8;
        key.words[4] = SignedKey(entry.objectIndex);
    }
    else
    {
        // The 32-bit distance does not fit into the free 16 bits, so its upper half goes here and
        // its lower half to the top of the next word, where the comparison simply carries on.
        key.words[0] = layering | distance >> 16;
        // Below the rest of the distance come the priority in bits 32 to 47, the source material
        // index in bits 16 to 31 and the first-pass flag in bit 15. The material index has to fit
        // into 16 bits, or it would spill into the priority.
        key.words[1] = (distance & 0xFFFFu) << 48 | priority << 32 | (UInt64)r.sourceMaterialIndex << 16 |
                       notFirst << 15;
        key.words[2] = lightmapAndBatch;
        key.words[3] = shaderAndMaterial;
        key.words[4] = pass << 32 | SignedKey(entry.objectIndex);
    }
    return key;
}
} // namespace

// Builds a key per entry once and sorts those, so the comparisons do not go back to the scattered
// records. std::sort is not stable, but object index and pass index together make each key unique,
// so the order is fully determined.
void SortRenderPassData(const RenderObjectData* objects, bool opaque, RenderPassData* entries, size_t count)
{
    dynamic_array<RenderPassSortKey> keys(kMemTempAlloc);
    // The elements can stay uninitialized, as the loop below writes each one before the sort reads
    // it.
    keys.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
        keys[i] = MakeSortKey(objects[entries[i].objectIndex], entries[i], opaque);
    std::sort(keys.begin(), keys.end());
    for (size_t i = 0; i < count; ++i)
        entries[i] = keys[i].entry;
}

// Collects lights, shadow casters and pass entries for the list, then sorts and draws. It also
// writes the chosen sub-shader back into the records, which the drawing code reads from there.
void DoForwardShaderRenderLoop(RenderLoopContext& context, RenderObjectDataContainer& objects, bool opaque,
                               bool disableDynamicBatching, RenderTexture* mainShadowMapRT, ActiveLights& lights,
                               bool linear, bool clearFirst)
{
    if (Glintwork::g_SharedPassContext == nullptr)
        return;
    const bool useRGBM = false; // RGBM lightmaps are not offered by the OpenGL device
    ForwardShaderRenderLoop loop(context, objects);
    loop.lightBlockOffsets.reserve(objects.size());
    // A header and three lights per object; more grow the buffer.
    loop.lightBlocks.reserve(objects.size() * (sizeof(ForwardLightsBlock) + 3 * sizeof(ActiveLight*)));
    loop.passData.reserve(objects.size());
    const int renderOptions = BaseRenderer::GetCurrentRenderOptions();

    FindForwardLightsParams params;
    params.flags = 0;
    const LightmapRenderData* lightmapSettings = GetSceneLightmapRenderData();
    if (lightmapSettings != nullptr && lightmapSettings->GetLightmapsModeLegacy() == 1)
        params.flags |= FindForwardLightsParams::kDualLightmaps;
    params.pixelLightCount = GetCurrentQualitySetting().pixelLightCount;
    GetLightProbeSceneState(params.hasLightProbeTetrahedra, params.lightProbesBaked);
    if (const RenderSettings* settings = GetRenderSettingsPtr())
        params.ambientSH = settings->GetFinalAmbientProbe();
    else
        std::memset(params.ambientSH.sh, 0, sizeof(params.ambientSH.sh));
    CullResults* results = context.cullResults;
    // Waits for the per-object light lists to be finished before their arrays are read below.
    if (results != nullptr)
        SyncFence(results->perObjectLightsFence);
    const bool hasObjectLights =
        results != nullptr && !results->perObjectLightOffsets.empty() && !results->nodes.empty();
    LightManager* lightManager = GetLightManagerPtr();
    // Transparent lists never collect shadows.
    const bool shadowsHere = opaque && context.shadowCullData != nullptr && context.camera->CalculateCanDoShadows();
    const float shadowDistance = GetCurrentQualitySetting().shadowDistance;
    const ActiveLight* mainShadowLight = nullptr;

    for (size_t k = 0; k < objects.size(); ++k)
    {
        // The records and nodes lie in list order; their renderers anywhere.
        if (k + 4 < objects.size() && objects[k + 4].visibleNode != nullptr)
            FetchBytes(objects[k + 4].visibleNode->renderer, sizeof(BaseRenderer));
        RenderObjectData& record = objects[k];
        // Added before any of the early exits, so the offsets stay aligned with the objects even
        // when one is skipped; -1 then marks it as having no block.
        loop.lightBlockOffsets.push_back(-1);
        // These three flags describe a single object, so they start out cleared for each one.
        UInt32 flags = params.flags & ~(FindForwardLightsParams::kVertexLitFallback | FindForwardLightsParams::kNoAddPass |
                                        FindForwardLightsParams::kLightmapped);
        // 254 and 255 in the low half are the values that mean no static lightmap.
        if ((record.lightmapIndex & 0xFFFFu) != 254 && (record.lightmapIndex & 0xFFFFu) != 255)
            flags |= FindForwardLightsParams::kLightmapped;
        Glintwork::IntShader* shader = record.shader != nullptr ? record.shader->GetGlintworkShader() : nullptr;
        if (shader == nullptr)
            continue;
        int subShader = record.subShaderIndex;
        // -1 means no sub-shader has been chosen yet. The forward one is preferred; without it the
        // object falls back to vertex lighting, with the variant depending on whether it has a
        // lightmap.
        if (subShader == -1)
        {
            subShader = shader->GetRenderPathSubShader(Glintwork::kRenderPathForward);
            if (subShader < 0)
            {
                subShader = shader->GetRenderPathSubShader((flags & FindForwardLightsParams::kLightmapped) != 0
                                                               ? Glintwork::kRenderPathVertexLitLightmapped
                                                               : Glintwork::kRenderPathVertexLit);
                flags |= FindForwardLightsParams::kVertexLitFallback;
            }
            record.subShaderIndex = (SInt16)subShader;
        }
        // The fallback may be missing too. The object then gets no entries and is not drawn by
        // this loop.
        if (subShader < 0 || subShader >= shader->GetSubShaderCount())
            continue;
        const Glintwork::SubShader& sub = shader->GetSubShader(subShader);
        const int passCount = sub.GetPassCount();
        if ((flags & FindForwardLightsParams::kVertexLitFallback) == 0)
        {
            bool hasAddPass = false;
            for (int p = 0; p < passCount && !hasAddPass; ++p)
                hasAddPass = sub.GetPass(p)->m_State.m_LightMode == Glintwork::kPassForwardAdd;
            // Tells the light search that this sub-shader has no pass that could draw additional
            // lights.
            if (!hasAddPass)
                flags |= FindForwardLightsParams::kNoAddPass;
        }

        // The current end of the buffer, taken before the new block is appended there.
        loop.lightBlockOffsets[k] = (SInt32)loop.lightBlocks.size();
        const CulledLight* nodeLights = nullptr;
        unsigned nodeLightCount = 0;
        if (hasObjectLights)
        {
            // The subtraction gives an index because the visible node points into the nodes array
            // of the same cull results.
            const size_t nodeIndex = (size_t)(record.visibleNode - results->nodes.data());
            // The node's lights run from its own offset up to the next one, so the array needs one
            // entry more than there are nodes. With offsets 0, 2, 5, node 1 has the lights 2 to 4.
            // A range that does not fit leaves the object without culled lights.
            if (nodeIndex + 1 < results->perObjectLightOffsets.size())
            {
                const UInt32 begin = results->perObjectLightOffsets[nodeIndex];
                const UInt32 end = results->perObjectLightOffsets[nodeIndex + 1];
                if (begin <= end && end <= results->perObjectLights.size())
                {
                    nodeLights = results->perObjectLights.data() + begin;
                    nodeLightCount = end - begin;
                }
            }
        }
        // A copy, so that this object's flags do not carry over to the next.
        FindForwardLightsParams objectParams = params;
        objectParams.flags = flags;
        if (lightManager != nullptr)
            lightManager->FindForwardLightsForObject(loop.lightBlocks, nodeLights, nodeLightCount, lights,
                                                     *record.visibleNode, objectParams);
        else
        {
            // Without a light manager the object still gets an empty block with the ambient SH.
            ForwardLightsBlock empty;
            empty.sh = params.ambientSH;
            empty.mainLight = nullptr;
            empty.addLightCount = empty.vertexLightCount = 0;
            empty.lastAddLightFade = empty.lastVertexLightFade = 1.0f;
            const size_t at = loop.lightBlocks.size();
            loop.lightBlocks.resize_uninitialized(at + sizeof(empty));
            std::memcpy(loop.lightBlocks.data() + at, &empty, sizeof(empty));
        }
        ForwardLightsBlock header;
        // Read through a copy of the header, because appending the block may have moved the
        // buffer.
        std::memcpy(&header, loop.lightBlocks.data() + loop.lightBlockOffsets[k], sizeof(header));
        const int additionalLights = header.addLightCount;
        const VisibleNode& visible = *record.visibleNode;
        if (shadowsHere && visible.renderer->m_ReceiveShadows != 0 &&
            IsObjectWithinShadowRange(*context.shadowCullData, visible.worldAABB))
        {
            const ForwardLightsBlock* block =
                reinterpret_cast<const ForwardLightsBlock*>(loop.lightBlocks.data() + loop.lightBlockOffsets[k]);
            const ActiveLight* main = block->mainLight;
            if (main != nullptr && main->light->GetShadows() != 0)
            {
                // The first shadowed main light met in list order becomes the main one for the
                // whole list. Objects with another main light add theirs to the additional maps.
                if (mainShadowLight == nullptr)
                    mainShadowLight = main;
                if (main == mainShadowLight)
                    GrowBounds(loop.mainShadowMap.receiverBounds, visible.worldAABB);
                else
                    PutAdditionalShadowLight(visible.worldAABB, *main, context.worldToCamera, shadowDistance,
                                             loop.additionalShadowMaps);
            }
            // Additional lights get maps only if the sub-shader asks for shadows in its additional
            // passes; otherwise the maps would be rendered for nothing.
            if (sub.m_ForwardAddShadows)
                for (int i = 0; i < block->addLightCount; ++i)
                {
                    const ActiveLight* add = block->GetLights()[i];
                    if (add->light->GetShadows() != 0 && add->insideShadowRange && add != mainShadowLight)
                        PutAdditionalShadowLight(visible.worldAABB, *add, context.worldToCamera, shadowDistance,
                                                 loop.additionalShadowMaps);
                }
        }

        int usable = 0;
        // Stops at two, since the question is just whether there is more than one usable pass.
        // This needs a loop of its own because the multi flag goes into the first entry as well.
        for (int p = 0; p < passCount && usable < 2; ++p)
        {
            const Glintwork::Pass* pass = sub.GetPass(p);
            // A pass is skipped when it asks for a render option that is not currently on.
            if ((pass->m_PassOptions & ~renderOptions) == 0 &&
                ForwardPassModeUsable(pass->m_State.m_LightMode, flags, additionalLights, useRGBM))
                ++usable;
        }
        const UInt32 multi = usable >= 2 ? kRenderPassMulti : 0u;
        bool first = true;
        for (int p = 0; p < passCount; ++p)
        {
            const Glintwork::Pass* pass = sub.GetPass(p);
            const int mode = pass->m_State.m_LightMode;
            if ((pass->m_PassOptions & ~renderOptions) != 0 ||
                !ForwardPassModeUsable(mode, flags, additionalLights, useRGBM))
                continue;
            RenderPassData data;
            data.objectIndex = (SInt32)k;
            // The first flag goes to the first usable pass, which need not be pass 0. If pass 0 is
            // unusable, pass 1 carries it.
            data.passInfo = (UInt32)p | ((UInt32)mode << 8) | (first ? kRenderPassFirst : 0u) | multi;
            loop.passData.push_back(data);
            first = false;
        }
    }
    SortRenderPassData(objects.data(), opaque, loop.passData.data(), loop.passData.size());
    RenderTexture* target = context.camera->GetCurrentTargetTexture();
    // Conversion on write is for linear rendering alone, and then just for targets that support
    // it. A null target counts as supporting it.
    const bool sRGBWrite = linear && (target == nullptr || target->GetSRGBReadWrite());
    loop.PerformRendering(mainShadowLight, mainShadowMapRT, disableDynamicBatching, sRGBWrite, clearFirst, opaque);
}
