#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/LightmapSTCache.h"
#include "Runtime/Camera/RenderLoops/ReflectionProbeCache.h"
#include "Runtime/Camera/RenderLoops/SHConstantCache.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
enum : UInt32
{
    kPassFirst = 1u << 24,
    kPassMulti = 1u << 25,
};

enum ForwardObjectFlags
{
    kObjectLightmapped = 1 << 0,
    kObjectVertexLitFallback = 1 << 2,
};

int PassIndexOf(UInt32 info)
{
    return (int)(info & 0xFFu);
}

int PassModeOf(UInt32 info)
{
    return (int)((info >> 8) & 0xFFu);
}

int InstanceIDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

// Without lights an object has no additional lights, so "FORWARDADD" passes never apply.
bool PassModeUsable(int mode, int flags, bool useRGBM)
{
    if ((flags & kObjectVertexLitFallback) == 0)
        return mode == Glintwork::kPassAlways || mode == Glintwork::kPassForwardBase;
    const bool lightmapped = (flags & kObjectLightmapped) != 0;
    switch (mode)
    {
    case Glintwork::kPassAlways:
        return true;
    case Glintwork::kPassVertex:
        return !lightmapped;
    case Glintwork::kPassVertexLM:
        return lightmapped && !useRGBM;
    case Glintwork::kPassVertexLMRGBM:
        return lightmapped && useRGBM;
    default:
        return false;
    }
}

// The state that decides whether a pass needs a set-up of its own.
struct ForwardShaderRenderState
{
    Orvex::Material* material;
    Shader* shader;
    float lodFade;
    UInt32 lightmapIndex;
    UInt32 propertyBlockHash;
    int subShaderIndex;
    int lightMode;
    int passIndex;
    int receiveShadows;

    bool operator==(const ForwardShaderRenderState& o) const
    {
        if (this == &o)
            return true;
        if (material != o.material || shader != o.shader || subShaderIndex != o.subShaderIndex)
            return false;
        const int signA = lodFade > 0.0f ? 1 : (lodFade < 0.0f ? -1 : 0);
        const int signB = o.lodFade > 0.0f ? 1 : (o.lodFade < 0.0f ? -1 : 0);
        if (signA != signB)
            return false;
        if (signA >= 0 ? std::floor(16.0f * lodFade) != std::floor(16.0f * o.lodFade)
                       : std::fabs(lodFade - o.lodFade) > 1e-6f)
            return false;
        return lightmapIndex == o.lightmapIndex && propertyBlockHash == o.propertyBlockHash &&
               lightMode == o.lightMode && passIndex == o.passIndex && receiveShadows == o.receiveShadows;
    }
};

void RenderRenderables(RenderLoopContext& context, RenderManager::Renderables::const_iterator& cursor,
                       RenderManager::Renderables::const_iterator end, int lastKey,
                       Glintwork::ShaderPassContext& passContext)
{
    for (; cursor != end && cursor->first <= lastKey; ++cursor)
        if (cursor->first >= context.queueStart)
            cursor->second->RenderRenderable(*context.cullResults, passContext);
}

void PerformRendering(RenderLoopContext& context, RenderObjectDataContainer& objects,
                      const dynamic_array<RenderPassData>& passes, bool disableDynamicBatching, bool sRGBWrite,
                      bool clearFirst, bool opaque)
{
    Glintwork::ShaderPassContext& passContext = *Glintwork::g_SharedPassContext;
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *context.camera;
    static const RenderManager::Renderables kNoRenderables;
    RenderManager* manager = GetRenderManagerPtr();
    const RenderManager::Renderables& renderables = manager != nullptr ? manager->GetRenderables() : kNoRenderables;
    RenderManager::Renderables::const_iterator cursor = renderables.begin();
    SetNoShadowsKeywords(passContext);

    device.SetViewMatrix(context.worldToCamera);
    ForwardShaderRenderState previous = {nullptr, nullptr, -1.0f, 0x00FF00FFu, 0xFFFFFFFFu, -1, 11, -1, -1};
    device.SetSRGBWrite(sRGBWrite);
    if (clearFirst)
        camera.ClearNoSkybox(false);
    else
        device.IgnoreNextUnresolveOnCurrentRenderTarget();
    camera.GetRenderEventsContext().ExecuteCommandBuffers(
        opaque ? kRenderEventBeforeForwardOpaque : kRenderEventBeforeForwardAlpha, camera);

    RenderLoopStats stats;
    BatchRenderer batch(stats);
    SHConstantCache shCache(batch, stats);
    ReflectionProbeCache reflectionCache(batch, stats);
    LightmapSTCache lightmapCache(batch, stats);
    const ReflectionSample& defaultSample = GetDefaultReflectionSample();
    SphericalHarmonicsL2 zeroSH;
    std::memset(zeroSH.sh, 0, sizeof(zeroSH.sh));
    ReflectionSample sample;

    int lastQueue = context.queueStart;
    const ChannelAssigns* channels = nullptr;
    for (const RenderPassData& entry : passes)
    {
        RenderObjectData& record = objects[(size_t)entry.objectIndex];
        const VisibleNode& node = *record.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        const int mode = PassModeOf(entry.passInfo);
        const int pass = PassIndexOf(entry.passInfo);
        if (record.queueIndex > lastQueue)
        {
            batch.Flush();
            if (!context.skipRenderables)
                RenderRenderables(context, cursor, renderables.end(), record.queueIndex, passContext);
            lastQueue = record.queueIndex;
        }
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
                                                0};
        const bool breakBatch =
            record.staticBatchIndex == 0 && ((entry.passInfo & kPassMulti) != 0 || disableDynamicBatching);
        bool needsSetup = false;
        if (state == previous)
        {
            if (breakBatch || (record.shader != nullptr && ShaderDisablesBatching(*record.shader, node.lodFade)))
                batch.Flush();
        }
        else
        {
            batch.Flush();
            previous = state;
            SetupLODFade(device, passContext, node.lodFade);
            needsSetup = true;
        }
        lightmapCache.Apply(renderer, record.staticBatchIndex);
        // No lights yet: the base pass's SH is the zero probe as for every other pass.
        shCache.Apply(zeroSH);
        GetReflectionSample(&renderer, node.worldAABB, defaultSample, &sample);
        reflectionCache.Apply(sample);
        if (needsSetup)
        {
            if ((mode >= Glintwork::kPassVertex && mode <= Glintwork::kPassVertexLMRGBM) || mode == Glintwork::kPassForwardBase)
                device.SetWorldMatrix(Matrix4x4f::identity);
            channels = record.material->SetPassWithShader(pass, record.shader, passContext, record.subShaderIndex);
        }
        if (channels != nullptr)
            batch.Add(renderer, node, record.subsetIndex, channels);
    }
    batch.Flush();
    SetNoShadowsKeywords(passContext);
    if (!context.skipRenderables)
        RenderRenderables(context, cursor, renderables.end(), context.queueEnd - 1, passContext);
    device.SetSRGBWrite(false);
    device.SetViewMatrix(context.worldToCamera);
    camera.GetRenderEventsContext().ExecuteCommandBuffers(
        opaque ? kRenderEventAfterForwardOpaque : kRenderEventAfterForwardAlpha, camera);
}
} // namespace

bool RenderObjectSorter::operator()(const RenderPassData& a, const RenderPassData& b) const
{
    const RenderObjectData& ra = objects[a.objectIndex];
    const RenderObjectData& rb = objects[b.objectIndex];
    if (ra.sortingKey != rb.sortingKey)
        return ra.sortingKey < rb.sortingKey;
    if (ra.queueIndex != rb.queueIndex)
        return ra.queueIndex < rb.queueIndex;
    const bool firstA = (a.passInfo & kPassFirst) != 0, firstB = (b.passInfo & kPassFirst) != 0;
    const auto byState = [&](bool& decided) -> bool
    {
        decided = true;
        if (ra.lightmapIndex != rb.lightmapIndex)
            return ra.lightmapIndex < rb.lightmapIndex;
        if (ra.staticBatchIndex != rb.staticBatchIndex)
            return ra.staticBatchIndex > rb.staticBatchIndex;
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
        if (firstA != firstB)
            return firstA;
        const bool result = byState(decided);
        if (decided)
            return result;
        if (ra.distance != rb.distance)
            return ra.distance > rb.distance;
        if (ra.distanceSortPriority != rb.distanceSortPriority)
            return (UInt16)ra.distanceSortPriority > (UInt16)rb.distanceSortPriority;
        return a.objectIndex < b.objectIndex;
    }
    if (ra.distance != rb.distance)
        return ra.distance < rb.distance;
    if (ra.distanceSortPriority != rb.distanceSortPriority)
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

void DoForwardShaderRenderLoop(RenderLoopContext& context, RenderObjectDataContainer& objects, bool opaque,
                               bool disableDynamicBatching, RenderTexture* mainShadowMapRT, ActiveLights& lights,
                               bool linear, bool clearFirst)
{
    if (Glintwork::g_SharedPassContext == nullptr)
        return;
    const bool useRGBM = false; // RGBM lightmaps are not offered by the OpenGL device
    const int renderOptions = BaseRenderer::GetCurrentRenderOptions();
    dynamic_array<RenderPassData> passes(kMemTempAlloc);
    passes.reserve(objects.size());
    for (size_t k = 0; k < objects.size(); ++k)
    {
        RenderObjectData& record = objects[k];
        int flags = 0;
        if ((record.lightmapIndex & 0xFFFFu) != 254 && (record.lightmapIndex & 0xFFFFu) != 255)
            flags |= kObjectLightmapped;
        Glintwork::IntShader* shader = record.shader != nullptr ? record.shader->GetGlintworkShader() : nullptr;
        if (shader == nullptr)
            continue;
        int subShader = record.subShaderIndex;
        if (subShader == -1)
        {
            subShader = shader->GetRenderPathSubShader(Glintwork::kRenderPathForward);
            if (subShader < 0)
            {
                subShader = shader->GetRenderPathSubShader((flags & kObjectLightmapped) != 0
                                                               ? Glintwork::kRenderPathVertexLitLightmapped
                                                               : Glintwork::kRenderPathVertexLit);
                flags |= kObjectVertexLitFallback;
            }
            record.subShaderIndex = (SInt16)subShader;
        }
        if (subShader < 0 || subShader >= shader->GetSubShaderCount())
            continue;
        const Glintwork::SubShader& sub = shader->GetSubShader(subShader);
        const int passCount = sub.GetPassCount();
        int usable = 0;
        for (int p = 0; p < passCount && usable < 2; ++p)
        {
            const Glintwork::Pass* pass = sub.GetPass(p);
            if ((pass->m_PassOptions & ~renderOptions) == 0 && PassModeUsable(pass->m_State.m_LightMode, flags, useRGBM))
                ++usable;
        }
        const UInt32 multi = usable >= 2 ? kPassMulti : 0u;
        bool first = true;
        for (int p = 0; p < passCount; ++p)
        {
            const Glintwork::Pass* pass = sub.GetPass(p);
            const int mode = pass->m_State.m_LightMode;
            if ((pass->m_PassOptions & ~renderOptions) != 0 || !PassModeUsable(mode, flags, useRGBM))
                continue;
            RenderPassData data;
            data.objectIndex = (SInt32)k;
            data.passInfo = (UInt32)p | ((UInt32)mode << 8) | (first ? kPassFirst : 0u) | multi;
            passes.push_back(data);
            first = false;
        }
    }
    RenderObjectSorter sorter = {objects.data(), opaque};
    std::sort(passes.begin(), passes.end(), sorter);
    RenderTexture* target = context.camera->GetCurrentTargetTexture();
    const bool sRGBWrite = linear && (target == nullptr || target->GetSRGBReadWrite());
    PerformRendering(context, objects, passes, disableDynamicBatching, sRGBWrite, clearFirst, opaque);
}
