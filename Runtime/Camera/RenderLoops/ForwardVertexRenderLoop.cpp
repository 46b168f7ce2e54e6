/*
 * Draws one object list with vertex lighting in two stages. The first walks the objects, settles
 * sub-shader and lightmap state, appends the lights of each object that has a sub-shader to one
 * shared byte buffer and adds an entry per usable pass. After a sort, the second walks the
 * entries, sets up the device where the state differs from the entry before, and lets the batch
 * renderer gather the rest. Object indices link the stages, reaching records and light offsets
 * alike, so the object list must keep its order and size throughout.
 */
#include "Runtime/Camera/RenderLoops/ForwardVertexRenderLoop.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/LightmapSTCache.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderqueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/LightmapRenderData.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <algorithm>
#include <cstring>

namespace
{
// The pass index has only the low eight bits, so it must stay below 256. 0x30002 is pass 2 with
// both flags set.
int VertexLitPassOf(UInt32 passData)
{
    return (int)(passData & 0xFFu);
}

int VertexLitInstanceID(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

// Both sets present, the same count and the same lights.
bool SameVertexLights(const VertexLightsBlock* a, const VertexLightsBlock* b)
{
    // Two null sets differ as well, so entries without a light block never share a set-up.
    if (a == nullptr || b == nullptr)
        return false;
    if (a->lightCount != b->lightCount)
        return false;
    // Compares the pointers in order: the same lights listed in another order count as a different
    // set. Empty sets are equal without a look at memory.
    return a->lightCount <= 0 ||
           std::memcmp(a->GetLights(), b->GetLights(), sizeof(ActiveLight*) * (size_t)a->lightCount) == 0;
}

// What neighbouring entries must have in common to skip the set-up. A value that affects drawing
// and is set up only on a change has to be listed here, or an object would draw with its
// predecessor's.
struct VertexLitState
{
    const Orvex::Material* material;
    const Shader* shader;
    int subShaderIndex;
    int passIndex;
    float lodFade;
    // Static lightmap index in the low 16 bits, real-time index in the high 16.
    UInt32 lightmapIndex;
    UInt32 propertyBlockHash;
    const VertexLightsBlock* lights;

    bool operator==(const VertexLitState& o) const
    {
        return material == o.material && shader == o.shader && subShaderIndex == o.subShaderIndex &&
               passIndex == o.passIndex && SameLODFadeBucket(lodFade, o.lodFade) &&
               lightmapIndex == o.lightmapIndex && propertyBlockHash == o.propertyBlockHash &&
               SameVertexLights(lights, o.lights);
    }
};

struct ForwardVertexRenderLoop
{
    RenderLoopContext& context;
    RenderObjectDataContainer& objects;
    // Byte offset of each object's block in vertexLightData, -1 where no sub-shader was found.
    // Offsets survive the buffer's reallocation while blocks are appended; pointers would not.
    dynamic_array<SInt32> vertexLightOffsets;
    dynamic_array<UInt8> vertexLightData;
    dynamic_array<RPDataVLit> passes;

    ForwardVertexRenderLoop(RenderLoopContext& c, RenderObjectDataContainer& o)
        : context(c)
        , objects(o)
        , vertexLightOffsets(kMemTempAlloc)
        , vertexLightData(kMemTempAlloc)
        , passes(kMemTempAlloc)
    {
    }

    const VertexLightsBlock* LightsOf(int objectIndex) const
    {
        const SInt32 offset = vertexLightOffsets[(size_t)objectIndex];
        return offset >= 0 ? reinterpret_cast<const VertexLightsBlock*>(vertexLightData.data() + offset) : nullptr;
    }

    void PerformRendering(bool sRGBWrite, bool clearFirst, bool opaque);
};

// Resumes at cursor and leaves it at the first renderable past lastQueue, so calls with rising
// queues draw each one once. This needs the list in ascending queue order. With queueStart 2000,
// lastQueue 2450 and renderables at 1000, 2000 and 3000, the first is passed over, the second
// drawn and the third left for a later call.
void RenderRenderablesUpTo(const RenderLoopContext& context, RenderManager::Renderables::const_iterator& cursor,
                           RenderManager::Renderables::const_iterator end, int lastQueue,
                           Glintwork::ShaderPassContext& passContext)
{
    for (; cursor != end && cursor->first <= lastQueue; ++cursor)
        if (cursor->first >= context.queueStart)
            cursor->second->RenderRenderable(*context.cullResults, passContext);
}

void ForwardVertexRenderLoop::PerformRendering(bool sRGBWrite, bool clearFirst, bool opaque)
{
    Glintwork::ShaderPassContext& passContext = *Glintwork::g_SharedPassContext;
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *context.camera;
    device.SetViewMatrix(context.worldToCamera);
    device.SetSRGBWrite(sRGBWrite);
    if (clearFirst)
        camera.ClearNoSkybox(false);
    if (const RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetupAmbient();
    camera.GetRenderEventsContext().ExecuteCommandBuffers(
        opaque ? kRenderEventBeforeForwardOpaque : kRenderEventBeforeForwardAlpha, *Glintwork::g_SharedPassContext);

    // An empty list with static lifetime gives the reference and the cursor something valid to
    // refer to when there is no render manager.
    static const RenderManager::Renderables kNoRenderables;
    RenderManager* manager = GetRenderManagerPtr();
    const RenderManager::Renderables& renderables = manager != nullptr ? manager->GetRenderables() : kNoRenderables;
    RenderManager::Renderables::const_iterator cursor = renderables.begin();
    const LightmapRenderData* lightmapSettings = GetSceneLightmapRenderData();

    RenderLoopStats stats;
    BatchRenderer batch(stats);
    LightmapSTCache lightmapCache(batch, stats);
    VertexLitState previous = {nullptr, nullptr, -1, -1, -1.0f, 0xFFFFFFFFu, 0xFFFFFFFFu, nullptr};
    bool anyState = false;
    int currentQueue = context.queueStart;
    const ChannelAssigns* channels = nullptr;
    for (const RPDataVLit& entry : passes)
    {
        RenderObjectData& record = objects[(size_t)entry.objectIndex];
        const VisibleNode& node = *record.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        const VertexLightsBlock* lights = LightsOf(entry.objectIndex);
        const int pass = VertexLitPassOf(entry.passData);
        if (record.queueIndex > currentQueue)
        {
            // Objects already gathered were sorted ahead of this one and must reach the device
            // before the renderables. With queueStart 2000 and objects in queues 2000 and 2100,
            // renderables from 2000 to 2100 draw between the two objects.
            batch.Flush();
            if (!context.skipRenderables)
                RenderRenderablesUpTo(context, cursor, renderables.end(), record.queueIndex, passContext);
            currentQueue = record.queueIndex;
        }
        const VertexLitState state = {record.material,
                                      record.shader,
                                      record.subShaderIndex,
                                      pass,
                                      node.lodFade,
                                      record.lightmapIndex,
                                      renderer.m_CustomProperties != nullptr ? renderer.m_CustomProperties->GetHash()
                                                                             : 0u,
                                      lights};
        bool changed = false;
        if (anyState && state == previous)
        {
            // Equal state alone does not allow batching: a shader can forbid it, and an object
            // outside static batches with two or more passes starts a new batch for each entry.
            if ((record.shader != nullptr && ShaderDisablesBatching(*record.shader, node.lodFade)) ||
                (record.staticBatchIndex == 0 && (entry.passData & kVLitMultiPass) != 0))
                batch.Flush();
        }
        else
        {
            // What is gathered so far was meant for the old state, so it is drawn before any of
            // the new state is set.
            batch.Flush();
            previous = state;
            anyState = true;
            SetupLODFade(device, passContext, node.lodFade);
            changed = true;
        }
        device.SetWorldMatrix(Matrix4x4f::identity);
        // Can flush the batch and write new constants, so it has to run before this object is
        // added.
        lightmapCache.Apply(renderer, record.staticBatchIndex);
        lightmapCache.ApplyFixedFunction(renderer, device, record.staticBatchIndex);
        if (changed)
        {
            if (lightmapSettings != nullptr)
            {
                LightmapIndices indices;
                indices.staticIndex = (UInt16)(record.lightmapIndex & 0xFFFFu);
                indices.realtimeIndex = (UInt16)(record.lightmapIndex >> 16);
                SetupObjectLightmaps(*lightmapSettings, indices);
            }
            // Without a block the lights of the previous set-up are switched off instead of
            // lighting this object too.
            if (lights != nullptr)
                LightManager::SetupVertexLights(lights->lightCount, lights->GetLights());
            else
                device.DisableLights(0);
            // The result serves the following entries of equal state too, which skip this call;
            // when it is null, that whole run stays undrawn.
            channels = record.material->SetPassWithShader(pass, record.shader, passContext, record.subShaderIndex);
        }
        if (channels != nullptr)
            batch.Add(renderer, node, record.subsetIndex, channels);
    }
    batch.Flush();
    device.SetSRGBWrite(false);
    device.SetViewMatrix(context.worldToCamera);
    // queueEnd is exclusive, hence the - 1. This also covers an empty object list, where the loop
    // above has drawn no renderable.
    if (!context.skipRenderables)
        RenderRenderablesUpTo(context, cursor, renderables.end(), context.queueEnd - 1, passContext);
    camera.GetRenderEventsContext().ExecuteCommandBuffers(
        opaque ? kRenderEventAfterForwardOpaque : kRenderEventAfterForwardAlpha, *Glintwork::g_SharedPassContext);
}

// The slice of the cull results' per-object lights for the record's node; none without them.
const CulledLight* NodeLights(const CullResults* results, const RenderObjectData& record, unsigned& count)
{
    count = 0;
    if (results == nullptr || results->perObjectLightOffsets.empty() || results->nodes.empty())
        return nullptr;
    const size_t node = (size_t)(record.visibleNode - results->nodes.data());
    // The offsets have one more element than there are nodes. With offsets 0, 2, 5, node 1 owns
    // lights 2 to 4, a count of 3; a node 2 would have no end offset and gets none.
    if (node + 1 >= results->perObjectLightOffsets.size())
        return nullptr;
    const UInt32 begin = results->perObjectLightOffsets[node];
    const UInt32 end = results->perObjectLightOffsets[node + 1];
    if (begin > end || end > results->perObjectLights.size())
        return nullptr;
    count = end - begin;
    return results->perObjectLights.data() + begin;
}
} // namespace

// A lightmapped object matches one of the two lightmap modes, picked by useRGBM, and never VERTEX;
// ALWAYS passes ignore both flags.
bool VertexLitPassModeUsable(int lightMode, bool lightmapped, bool useRGBM)
{
    switch (lightMode)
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

bool VertexLitObjectSorter::operator()(const RPDataVLit& a, const RPDataVLit& b) const
{
    const RenderObjectData& ra = objects[a.objectIndex];
    const RenderObjectData& rb = objects[b.objectIndex];
    if (ra.sortingKey != rb.sortingKey)
        return ra.sortingKey < rb.sortingKey;
    if (ra.queueIndex != rb.queueIndex)
        return ra.queueIndex < rb.queueIndex;
    const bool firstA = (a.passData & kVLitFirstPass) != 0, firstB = (b.passData & kVLitFirstPass) != 0;
    const UInt16 lightmapA = (UInt16)(ra.lightmapIndex & 0xFFFFu), lightmapB = (UInt16)(rb.lightmapIndex & 0xFFFFu);
    const int passA = VertexLitPassOf(a.passData), passB = VertexLitPassOf(b.passData);
    // Blending depends on draw order, so distance comes before the state keys for transparent
    // objects, rising from far to near; the keys below only settle ties.
    if (!opaque)
    {
        if (ra.distance != rb.distance)
            return ra.distance < rb.distance;
        // Compared as unsigned 16-bit values: a priority of -1 counts as 65535 and goes last.
        if ((UInt16)ra.distanceSortPriority != (UInt16)rb.distanceSortPriority)
            return (UInt16)ra.distanceSortPriority < (UInt16)rb.distanceSortPriority;
        if (ra.sourceMaterialIndex != rb.sourceMaterialIndex)
            return ra.sourceMaterialIndex < rb.sourceMaterialIndex;
    }
    // Within a queue the opaque list draws all first passes before any further pass.
    if (firstA != firstB)
        return firstA;
    if (lightmapA != lightmapB)
        return lightmapA < lightmapB;
    if (ra.staticBatchIndex != rb.staticBatchIndex)
        return ra.staticBatchIndex < rb.staticBatchIndex;
    if (ra.material != rb.material)
    {
        const int idA = VertexLitInstanceID(ra.material), idB = VertexLitInstanceID(rb.material);
        if (idA != idB)
            return idA < idB;
    }
    if (!opaque)
        return passA != passB ? passA < passB : a.objectIndex < b.objectIndex;
    if (passA != passB)
        return passA < passB;
    // Reversed against the transparent case: nearest first, so that the depth test can reject what
    // lies behind.
    if (ra.distance != rb.distance)
        return ra.distance > rb.distance;
    if ((UInt16)ra.distanceSortPriority != (UInt16)rb.distanceSortPriority)
        return (UInt16)ra.distanceSortPriority > (UInt16)rb.distanceSortPriority;
    // Ends every tie, since std::sort keeps no order between equal entries.
    return a.objectIndex < b.objectIndex;
}

void DoForwardVertexRenderLoop(RenderLoopContext& context, RenderObjectDataContainer& objects, bool opaque,
                               ActiveLights& lights, bool linear, bool clearFirst)
{
    if (Glintwork::g_SharedPassContext == nullptr)
        return;
    ForwardVertexRenderLoop loop(context, objects);
    const size_t n = objects.size();
    loop.vertexLightOffsets.reserve(n);
    loop.passes.reserve(n);
    // A set holds pointers: sized by the block, not by a fixed 16 bytes an object.
    loop.vertexLightData.reserve(n * (sizeof(VertexLightsBlock) + sizeof(ActiveLight*)));
    const int renderOptions = BaseRenderer::GetCurrentRenderOptions();
    const LightmapRenderData* lightmapSettings = GetSceneLightmapRenderData();
    // The OpenGL device offers no RGBM vertex-lit lightmaps.
    const bool deviceHasRGBMVertexLit = false;
    const bool useRGBM = gGraphicsCaps.maxTexUnits >= 3 && deviceHasRGBMVertexLit;
    CullResults* results = context.cullResults;
    // Waits until the per-object lights are complete, as NodeLights reads them below.
    if (results != nullptr)
        SyncFence(results->perObjectLightsFence);
    LightManager* lightManager = GetLightManagerPtr();

    for (size_t k = 0; k < n; ++k)
    {
        RenderObjectData& record = objects[k];
        // Pushed even for objects skipped below, to keep offsets and object indices in step.
        loop.vertexLightOffsets.push_back(-1);
        const UInt16 staticIndex = (UInt16)(record.lightmapIndex & 0xFFFFu);
        bool lightmapped = false;
        if (lightmapSettings != nullptr && staticIndex < lightmapSettings->GetLightmaps().size())
            lightmapped = lightmapSettings->GetLightmaps()[staticIndex].m_Lightmap.GetInstanceID() != 0;
        Glintwork::IntShader* shader = record.shader != nullptr ? record.shader->GetGlintworkShader() : nullptr;
        if (shader == nullptr)
            continue;
        int subShader = record.subShaderIndex;
        if (subShader == -1)
        {
            subShader = shader->GetRenderPathSubShader(lightmapped ? Glintwork::kRenderPathVertexLitLightmapped
                                                                   : Glintwork::kRenderPathVertexLit);
            if (subShader < 0)
                continue; // no vertex-lit sub-shader: not drawn on this path
            // Stored in the record because PerformRendering passes it on to SetPassWithShader.
            record.subShaderIndex = (SInt16)subShader;
        }
        if (subShader >= shader->GetSubShaderCount())
            continue;
        loop.vertexLightOffsets[k] = (SInt32)loop.vertexLightData.size();
        unsigned count = 0;
        const CulledLight* nodeLights = NodeLights(results, record, count);
        if (lightManager != nullptr)
            lightManager->FindVertexLightsForObject(loop.vertexLightData, nodeLights, count, lights,
                                                    *record.visibleNode);
        else
        {
            // An empty block instead of none: two empty sets compare equal and can batch, two
            // missing ones cannot.
            VertexLightsBlock empty;
            empty.lightCount = 0;
            const size_t at = loop.vertexLightData.size();
            loop.vertexLightData.resize_uninitialized(at + sizeof(empty));
            std::memcpy(loop.vertexLightData.data() + at, &empty, sizeof(empty));
        }

        const Glintwork::SubShader& sub = shader->GetSubShader(subShader);
        const int passCount = sub.GetPassCount();
        const auto usable = [&](int p)
        {
            const Glintwork::Pass* pass = sub.GetPass(p);
            // Each option the pass asks for must be on: options 5 against render options 4 leave
            // 1, and the pass is dropped.
            return (pass->m_PassOptions & ~renderOptions) == 0 &&
                   VertexLitPassModeUsable(pass->m_State.m_LightMode, lightmapped, useRGBM);
        };
        int usableCount = 0;
        for (int p = 0; p < passCount && usableCount < 2; ++p)
            usableCount += usable(p) ? 1 : 0;
        const UInt32 multi = usableCount >= 2 ? (UInt32)kVLitMultiPass : 0u;
        bool first = true;
        for (int p = 0; p < passCount; ++p)
        {
            if (!usable(p))
                continue;
            RPDataVLit data;
            data.objectIndex = (SInt32)k;
            // The first flag goes to the first usable pass, which need not be pass 0: with passes
            // 1 and 2 usable the entries are 0x30001 and 0x20002.
            data.passData = (UInt32)p | (first ? (UInt32)kVLitFirstPass : 0u) | multi;
            loop.passes.push_back(data);
            first = false;
        }
    }
    VertexLitObjectSorter sorter = {objects.data(), opaque};
    std::sort(loop.passes.begin(), loop.passes.end(), sorter);
    RenderTexture* target = context.camera->GetCurrentTargetTexture();
    const bool sRGBWrite = linear && (target == nullptr || target->GetSRGBReadWrite());
    loop.PerformRendering(sRGBWrite, clearFirst, opaque);
}
