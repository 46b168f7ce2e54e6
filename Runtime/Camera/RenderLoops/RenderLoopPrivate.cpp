/*
 * Drives one camera's render from cull results to finished image and publishes the entry points
 * through the render-loop slot. DoRenderLoop resets the per-frame state, sorts the visible nodes
 * into two lists and hands them to the path loops, which all read the shared context. Depth and
 * shadow textures made by the deferred paths flow on into the forward pass over the leftovers and
 * into the depth top-up. Temporary textures outlive DoRenderLoop and are returned by
 * CleanupAfterRenderLoop, which has to run before the next frame is prepared.
 */
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderLoopSlot.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderLoops/DeferredUtils.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ForwardVertexRenderLoop.h"
#include "Runtime/Camera/RenderLoops/PrePassRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"
#include "Runtime/Camera/Renderqueue.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/LightmapRenderData.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Utilities/ReadAhead.h"

#include <cmath>
#include <cstring>

RenderLoop::RenderLoop(Camera& camera)
    : m_Objects{RenderObjectDataContainer(kMemRenderer), RenderObjectDataContainer(kMemRenderer)}
{
    // Clears the whole context in one go, so the cull pointers start null and the flags false; the
    // camera, loop and identity matrix are then set on top and must stay after this line.
    std::memset(static_cast<void*>(&m_Context), 0, sizeof(m_Context));
    m_Context.camera = &camera;
    m_Context.renderLoop = this;
    m_Context.worldToCamera = Matrix4x4f::identity;
    for (RenderTexture*& texture : m_TempBuffers)
        texture = nullptr;
}

void RenderLoop::PrepareFrame(bool skipRenderables, bool hasReplacementShader)
{
    Camera& camera = *m_Context.camera;
    m_Context.worldToCamera = camera.GetWorldToCameraMatrix();
    m_Context.cameraPosition = camera.GetPosition();
    m_Context.renderRect = camera.GetRenderRectangle();
    const int sortMode = camera.GetTransparencySortMode();
    // Mode 2 forces sorting by view depth and mode 1 forces sorting by distance to the camera;
    // with other modes the camera's own projection decides.
    m_Context.sortOrthographic = sortMode == 2 ? true : (sortMode == 1 ? false : camera.GetOrthographic());
    m_Context.skipRenderables = skipRenderables;
    m_Context.hasReplacementShader = hasReplacementShader;
    m_Objects[0].resize_uninitialized(0);
    m_Objects[1].resize_uninitialized(0);
    // The slots are only nulled here, not released. A texture still held at this point would lose
    // its last reference in the loop and not return to the pool through it.
    for (RenderTexture*& texture : m_TempBuffers)
        texture = nullptr;
}

RenderLoop* CreateRenderLoop(Camera& camera)
{
    return ORVEX_NEW(RenderLoop, kMemRenderer)(camera);
}

void DeleteRenderLoop(RenderLoop* loop)
{
    if (loop != nullptr)
        ORVEX_DELETE(loop, kMemRenderer);
}

ImageFilters& GetRenderLoopImageFilters(RenderLoop& loop)
{
    return loop.m_ImageFilters;
}

void AddRenderLoopTempBuffer(RenderLoop* loop, BuiltinRenderTextureType type, RenderTexture* texture)
{
    // A null loop or a type outside the slot range is silently ignored, so the caller keeps
    // responsibility for a texture that was not stored.
    if (loop != nullptr && type >= 0 && type < kBuiltinRenderTextureTypeCount)
        loop->m_TempBuffers[type] = texture;
}

RenderTexture* GetRenderLoopTempBuffer(RenderLoop* loop, BuiltinRenderTextureType type)
{
    // Tested before the loop pointer, so the active texture can be asked for even when there is no
    // loop.
    if (type == kBuiltinRTCurrentActive)
        return RenderTexture::GetActive();
    if (loop == nullptr || type < 0 || type >= kBuiltinRenderTextureTypeCount)
        return nullptr;
    return loop->m_TempBuffers[type];
}

void CleanupAfterRenderLoop(RenderLoop& loop)
{
    // Each slot is nulled once its texture is released, which makes a second call harmless instead
    // of releasing the same texture twice.
    for (RenderTexture*& texture : loop.m_TempBuffers)
        if (texture != nullptr)
        {
            GetRenderBufferManager().ReleaseTempBuffer(texture);
            texture = nullptr;
        }
    ClearGrabPassFrameState();
}

namespace
{
// Picks the queue by precedence: a custom queue on the material (0 or more) wins even under
// replacement, then the queue of the chosen replacement subshader, then the material's own. A
// replacement without a Glintwork shader falls back to 2000, which lands in the opaque list.
int QueueOf(const Orvex::Material& material, Shader* materialShader, Shader* replacement, int subShader)
{
    const int custom = material.GetCustomRenderQueue();
    if (custom >= 0)
        return custom;
    if (replacement != nullptr)
    {
        Glintwork::IntShader* shader = replacement->GetGlintworkShader();
        return shader != nullptr ? shader->GetRenderQueue(subShader) : 2000;
    }
    return material.GetActualRenderQueue();
}

// Scenes share a handful of materials over many renderers; a small direct-mapped table of the
// materials (and their shaders) already resolved in this build spares most instance-ID map
// searches. Nothing is destroyed or re-bound while the lists are built, so an entry stays valid
// for the build.
class MaterialResolveCache
{
  public:
    // ID 0 marks a free entry, so only the IDs need clearing; the entries stay uninitialised
    // because they are read only after a nonzero ID has matched.
    MaterialResolveCache() { std::memset(m_IDs, 0, sizeof(m_IDs)); }
    // The material of a slot (the default one for an empty or unresolvable slot) and its shader;
    // false when there is no material at all.
    bool Resolve(const PPtr<Orvex::Material>& reference, Orvex::Material*& material, Shader*& shader)
    {
        const int id = reference.GetInstanceID();
        // Instance IDs run in steps of two.
        const unsigned slot = ((unsigned)id >> 1) & (kSlots - 1);
        // IDs 2 and 130 both map to slot 1 (130 >> 1 is 65, and 65 & 63 is 1), so the full ID is
        // compared before a hit counts. Colliding materials overwrite each other, which costs a
        // new lookup but cannot return the wrong material. The zero test keeps an empty reference
        // from matching a free entry.
        if (id != 0 && m_IDs[slot] == id)
        {
            material = m_Entries[slot].material;
            shader = m_Entries[slot].shader;
            return true;
        }
        material = reference;
        if (material == nullptr)
            material = Orvex::Material::GetDefault();
        if (material == nullptr)
            return false;
        shader = material->GetShader();
        // The default material is stored under an unresolvable ID as well, so later slots with
        // that ID skip the failed lookup. An empty reference has no ID to store under and takes
        // the slow way each time.
        if (id != 0)
        {
            m_IDs[slot] = id;
            m_Entries[slot].material = material;
            m_Entries[slot].shader = shader;
        }
        return true;
    }

  private:
    enum
    {
        kSlots = 64
    };
    struct Entry
    {
        Orvex::Material* material;
        Shader* shader;
    };
    int m_IDs[kSlots];
    Entry m_Entries[kSlots];
};
} // namespace

// Appends to the lists without clearing them, so PrepareFrame has to run first; it also supplies
// the view matrix, camera position and sort mode used here. Values that depend only on the
// renderer are computed once per node and copied into the record of every material slot.
void BuildRenderObjectLists(RenderLoop& loop, CullResults& results)
{
    RenderLoopContext& context = loop.m_Context;
    const Matrix4x4f& view = context.worldToCamera;
    Shader* replacement = results.replacementShader;
    MaterialResolveCache materials;
    const size_t nodeCount = results.nodes.size();
    for (size_t n = 0; n < nodeCount; ++n)
    {
        // The nodes lie in order, their renderers anywhere: fetched a few nodes ahead.
        if (n + 4 < nodeCount)
            FetchBytes(results.nodes[n + 4].renderer, sizeof(BaseRenderer));
        VisibleNode& node = results.nodes[n];
        BaseRenderer& renderer = *node.renderer;
        if (renderer.m_CastShadows == 3)
            continue;
        const Vector3f center = node.worldAABB.GetCenter();
        // Only the third row of the view matrix is multiplied out, since just the z of the bounds'
        // centre is needed. The camera looks along negative z, so a centre 5 units ahead has viewZ
        // -5 and is stored with depth 5.
        const float viewZ =
            view.Get(2, 0) * center.x + view.Get(2, 1) * center.y + view.Get(2, 2) * center.z + view.Get(2, 3);
        const Vector3f offset = center - context.cameraPosition;
        // Both measures grow towards the camera. At 5 and 10 units straight ahead, view depth
        // gives -5 and -10, while the other gives -25 and -100; the square root is spared because
        // only the order matters. A fudge of 3 turns -25 into -28, so the object sorts as if
        // farther away.
        const float d = context.sortOrthographic ? viewZ : -(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
        const float distance = d - renderer.GetSortingFudge();
        const int materialCount = renderer.GetMaterialCount();
        const int staticBatch = renderer.GetStaticBatchIndex();
        const SInt16 priority = (SInt16)renderer.GetDistanceSortPriority();
        // Packs both indices into one value so they can be compared together: static 2 and dynamic
        // 1 give 0x00010002.
        const UInt32 lightmapIndex =
            (UInt32)renderer.m_LightmapIndex | ((UInt32)renderer.m_LightmapIndexDynamic << 16);
        const UInt32 sortingKey = renderer.m_GlobalLayeringData;
        for (int slot = 0; slot < materialCount; ++slot)
        {
            Orvex::Material* material;
            Shader* materialShader;
            if (!materials.Resolve(renderer.GetMaterial(slot), material, materialShader))
                continue;
            int subShader = -1;
            if (replacement != nullptr)
            {
                // The replacement shader must offer a subshader that suits the material's shader
                // and the tag. A negative index means it has none, and the slot is then left out
                // of both lists.
                subShader = CalculateSubShaderIndexToUse(materialShader, replacement, results.replacementTag);
                if (subShader < 0)
                    continue;
            }
            const int queue = QueueOf(*material, materialShader, replacement, subShader);
            // The record starts uninitialised and each field is assigned below, so a field added
            // to RenderObjectData needs its assignment here too.
            RenderObjectData record;
            record.material = material;
            record.queueIndex = (SInt16)queue;
            record.subsetIndex = (SInt16)renderer.GetSubsetIndex(slot);
            record.subShaderIndex = (SInt16)subShader;
            record.sourceMaterialIndex = (UInt16)slot;
            record.lightmapIndex = lightmapIndex;
            record.distanceSortPriority = priority;
            record.staticBatchIndex = staticBatch;
            record.distance = distance;
            record.depth = -viewZ;
            // Points into the cull results' node array, which therefore must not be resized or
            // freed while the lists are in use.
            record.visibleNode = &node;
            record.shader = replacement != nullptr ? replacement : materialShader;
            record.sortingKey = sortingKey;
            // Queue 2500 still goes to the opaque list and 2501 is the first transparent one, in
            // agreement with kOpaqueQueueEnd.
            loop.m_Objects[queue > 2500 ? 1 : 0].push_back(record);
        }
    }
}

void DoRenderLoop(RenderLoop& loop, int renderingPath, CullResults& results, bool skipRenderables)
{
    RenderLoopContext& context = loop.m_Context;
    Camera& camera = *context.camera;
    GfxDevice& device = GetGfxDevice();
    context.cullResults = &results;
    context.shadowCullData = results.shadowCullData;
    // Remembered here and put back at the end, so a wireframe change made during the passes does
    // not outlast this call.
    const bool wireframe = device.GetWireframe();
    loop.PrepareFrame(skipRenderables, results.replacementShader != nullptr);
    BuildRenderObjectLists(loop, results);

    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    ActiveLights& lights = results.activeLights;
    ShaderReplaceData replace;
    replace.replacementShader = results.replacementShader;
    replace.replacementTagID = results.replacementTag;
    context.queueStart = 0;
    context.queueEnd = kOpaqueQueueEnd;

    RenderTexture* depthRT = nullptr;
    RenderTexture* depthNormalsRT = nullptr;
    RenderTexture* shadowRT = nullptr;
    bool depthResolved = false;
    RenderObjectDataContainer& opaque = loop.m_Objects[0];
    RenderObjectDataContainer& transparent = loop.m_Objects[1];
    if (renderingPath == 2 || renderingPath == 3)
    {
        // Receives the opaque objects that the chosen deferred path could not draw; they are
        // rendered forward afterwards, with the main light's shadow map that path produced.
        RenderObjectDataContainer leftovers(kMemTempAlloc);
        if (renderingPath == 3)
            DoDeferredRenderLoop(context, opaque, leftovers, depthRT, depthNormalsRT, shadowRT, lights, linear,
                                 depthResolved);
        else
            DoPrePassRenderLoop(context, opaque, leftovers, depthRT, depthNormalsRT, shadowRT, lights, linear,
                                depthResolved);
        if (!leftovers.empty())
        {
            DoForwardShaderRenderLoop(context, leftovers, true, true, shadowRT, lights, linear, false);
            // Forward-drawn leftovers were absent from the deferred passes, so the camera's
            // normals texture would lack them without this top-up.
            UpdateCameraDepthTextures(camera, depthRT, depthNormalsRT, leftovers, replace, depthResolved, true, true);
        }
    }
    else if (renderingPath == 1)
    {
        DoForwardShaderRenderLoop(context, opaque, true, false, nullptr, lights, linear, true);
    }
    else
    {
        DoForwardVertexRenderLoop(context, opaque, true, lights, linear, true);
    }

    // Conversion on write is switched on around the skybox only when rendering linear, and
    // switched off again before the image effects run.
    device.SetSRGBWrite(linear);
    camera.RenderSkybox();
    device.SetSRGBWrite(false);
    RenderImageFilters(loop, camera.GetTargetTexture(), true);

    // The path loops read their queue range from the context, so it has to move to the transparent
    // half before the second list is drawn.
    context.queueStart = kOpaqueQueueEnd;
    context.queueEnd = kTransparentQueueEnd;
    if (renderingPath == 0)
        DoForwardVertexRenderLoop(context, transparent, false, lights, linear, false);
    else
        DoForwardShaderRenderLoop(context, transparent, false, false, nullptr, lights, linear, false);
    // On the forward and vertex paths depthRT is still null, which makes this call return at once.
    UpdateCameraDepthTextures(camera, depthRT, depthNormalsRT, transparent, replace, depthResolved, false, false);

    // The cull results belong to the caller, so the context must not keep pointing at them after
    // the call.
    context.cullResults = nullptr;
    context.shadowCullData = nullptr;
    device.SetWireframe(wireframe);
}

void UpdateCameraDepthTextures(Camera& camera, RenderTexture* depthRT, RenderTexture* depthNormalsRT,
                               RenderObjectDataContainer& objects, const ShaderReplaceData& replace,
                               bool depthResolved, bool skipDepth, bool opaque)
{
    if (depthRT == nullptr || objects.empty() || Glintwork::g_SharedPassContext == nullptr)
        return;
    Glintwork::ShaderPassContext& context = *Glintwork::g_SharedPassContext;
    // After the opaque effects the camera may have a different target, so the transparent call
    // also asks for the final target when the camera is set up again.
    const int flags = opaque ? kRenderSetTarget : kRenderSetTarget | kRenderToFinalTarget;
    RenderTexture* target = camera.GetCurrentTargetTexture();
    RenderSurfaceHandle targetDepth =
        target != nullptr ? target->GetDepthSurfaceHandle() : GetGfxDevice().GetActiveRenderDepthSurface();
    // The deferred loops supply the depth texture themselves once they exist.
    const bool loopsSupplyDepth = false;
    if (loopsSupplyDepth && !skipDepth && (camera.GetDepthTextureMode() & 1) != 0)
    {
        if (depthResolved)
            RenderTexture::SetActive(depthRT);
        else
        {
            RenderSurfaceHandle color = depthRT->GetColorSurfaceHandle();
            RenderTexture::SetActive(1, &color, targetDepth, depthRT, 0, kCubeFaceUnknown, 0);
        }
        RenderSceneDepthPass(objects, replace, false, context);
        camera.SetupRender(context, flags);
    }
    Shader* shader = GetCameraDepthNormalsTextureShader();
    if (depthNormalsRT != nullptr && (camera.GetDepthTextureMode() & 2) != 0 && shader != nullptr)
    {
        // Combines the normals texture's colour with the depth surface of the current target, so
        // the added objects share the depth of the scene already drawn.
        RenderSurfaceHandle color = depthNormalsRT->GetColorSurfaceHandle();
        RenderTexture::SetActive(1, &color, targetDepth, depthNormalsRT, 0, kCubeFaceUnknown, 0);
        RenderSceneShaderReplacement(objects, shader, "RenderType", context);
        // The replacement pass left the normals texture active; this brings back the camera's own
        // target and state for whatever is drawn next.
        camera.SetupRender(context, flags);
    }
}

void RenderImageFilters(RenderLoop& loop, RenderTexture* target, bool opaqueOnly)
{
    Camera& camera = *loop.m_Context.camera;
    RenderEventsContext& events = camera.GetRenderEventsContext();
    Glintwork::ShaderPassContext* passContext = Glintwork::g_SharedPassContext;
    // Without a shared pass context the command buffers on either side are skipped, but the
    // effects themselves still run.
    if (passContext != nullptr)
        events.ExecuteCommandBuffers(
            opaqueOnly ? kRenderEventBeforeImageEffectsOpaque : kRenderEventBeforeImageEffects, *passContext);
    ImageFilters& filters = loop.m_ImageFilters;
    const bool needsRT = camera.CalculateNeedsToRenderIntoRT();
    const bool usesScreen = filters.HasAnyFilters() && camera.GetUsesScreenForCompositing(needsRT);
    if (usesScreen)
    {
        RenderTexture* source = opaqueOnly ? filters.GetTargetBeforeOpaque() : filters.GetTargetAfterOpaque(needsRT, true);
        if (source != nullptr)
        {
            GfxDevice& device = GetGfxDevice();
            device.IgnoreNextUnresolveOnCurrentRenderTarget();
            // When the image was drawn straight to the screen, the chain has no texture to read,
            // so the camera's rectangle is copied into one first. The size is clamped to that
            // texture: a 1920-wide rectangle with a 1280-wide source copies 1280 columns.
            const RectT<int> rect = RectfToRectInt(camera.GetCameraRect(false));
            source->GrabPixels(rect.x, rect.y, std::min(rect.width, source->GetWidth()),
                               std::min(rect.height, source->GetHeight()));
            source->CorrectVerticalTexelSize(false);
        }
    }
    filters.DoRender(target, needsRT, opaqueOnly, usesScreen, camera.GetUsingHDR());
    if (opaqueOnly)
    {
        // The transparent objects render into the opaque effects' output, once the chain makes one.
        if (RenderTexture* after = filters.GetTargetAfterOpaque(needsRT, false))
            camera.SetCurrentTargetTexture(after);
    }
    if (passContext != nullptr)
        events.ExecuteCommandBuffers(
            opaqueOnly ? kRenderEventAfterImageEffectsOpaque : kRenderEventAfterImageEffects, *passContext);
}

namespace
{
// Adapts the slot's signature, which takes cull results, to the depth pass over a node list,
// carrying along the replacement shader and tag of the cull.
void RenderSceneDepthPassOfResults(const CullResults& results, Glintwork::ShaderPassContext& context)
{
    ShaderReplaceData replace;
    replace.replacementShader = results.replacementShader;
    replace.replacementTagID = results.replacementTag;
    RenderSceneDepthPass(results.nodes, replace, false, context);
}

void RenderSceneShaderReplacementOfResults(const CullResults& results, Shader* shader, const std::string& tag,
                                           Glintwork::ShaderPassContext& context)
{
    RenderSceneShaderReplacement(results.nodes, shader, tag, context);
}
} // namespace

// Code outside the loops calls them through these pointers, so a function whose signature changes
// needs the matching change in the slot.
void InstallRenderLoops()
{
    RenderLoopSlot& slot = GetRenderLoopSlot();
    slot.createRenderLoop = CreateRenderLoop;
    slot.deleteRenderLoop = DeleteRenderLoop;
    slot.getImageFilters = GetRenderLoopImageFilters;
    slot.doRenderLoop = DoRenderLoop;
    slot.renderImageFilters = RenderImageFilters;
    slot.cleanupAfterRenderLoop = CleanupAfterRenderLoop;
    slot.getTempBuffer = GetRenderLoopTempBuffer;
    slot.renderSceneDepthPass = RenderSceneDepthPassOfResults;
    slot.renderSceneShaderReplacement = RenderSceneShaderReplacementOfResults;
    slot.renderSkybox = Skybox::RenderSkybox;
    slot.customSkyboxMaterial = GetCameraCustomSkyboxMaterial;
    slot.shouldUseShadows = ShouldUseShadows;
    InitializeLODFadeKeywords();
    InstallSkyboxClass();
}

bool SameLODFadeBucket(float a, float b)
{
    const int signA = a > 0.0f ? 1 : (a < 0.0f ? -1 : 0);
    const int signB = b > 0.0f ? 1 : (b < 0.0f ? -1 : 0);
    if (signA != signB)
        return false;
    // Cross-fades compare by sixteenths: 0.50 and 0.56 both floor to 8 and share a set-up, while
    // 0.57 floors to 9 and does not. Negative fades need near equality, and zero counts as a sign
    // of its own, so 0 and 0.01 never share.
    return signA >= 0 ? std::floor(16.0f * a) == std::floor(16.0f * b) : std::fabs(a - b) <= 1e-6f;
}
