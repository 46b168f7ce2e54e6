// The camera's culling setup: the renderer lists, frustum planes, layer distances and LOD masks of
// one cull, the pre-cull callbacks and the guard against culling a camera from inside its own cull.

#include "Runtime/Camera/Camera.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Graphics/LOD/LODGroupManager.h"
#include "Runtime/Interfaces/ITerrainManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <cstring>

namespace
{
// Manager pointer arrays under this size live on the stack.
const size_t kLODManagerStackBytes = 1988;

// Does nothing when there is no scripting manager or the common classes hold no such method.
// Otherwise the method is invoked with the camera's scripting wrapper as its single argument.
void FireOnPreCull(Camera& camera)
{
    ScriptingManager* scripting = GetScriptingManagerPtr();
    if (scripting == nullptr)
        return;
    const ScriptingMethodMono method = scripting->GetCommonClasses().fireOnPreCull;
    if (method.method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.argumentList.AddObject(Scripting::ScriptingWrapperFor(&camera));
    invocation.Invoke();
}

// Bundles one renderer list without copying it: the result points into the caller's arrays, which
// must neither move nor be freed until the cull has read them. A negative count becomes 0, since a
// cast alone would turn -1 into 4294967295 renderers.
RendererCullData CullDataOf(const AABB* bounds, const Orvex::SceneNode* nodes, int count)
{
    RendererCullData data;
    data.bounds = bounds;
    data.nodes = nodes;
    data.rendererCount = count > 0 ? (UInt32)count : 0u;
    return data;
}
} // namespace

// Passes no kCullForce, so CustomCull drops the cull if the camera is inactive or disabled once
// the pre-cull callbacks have run.
void Camera::Cull(CullResults& results)
{
    CameraCullingParameters parameters(*this, kCullLights | (m_OcclusionCulling ? kCullOcclusion : 0));
    CustomCull(parameters, results);
}

// kCullForce makes CustomCull skip its active and enabled test, which is what lets a disabled
// camera be culled here. With a null replacement the tag is ignored and the camera's own
// replacement shader, if it has one, applies instead. An empty tag is passed on as the ID -1
// rather than looked up.
void Camera::StandaloneCull(Shader* replacement, const std::string& replacementTag, CullResults& results)
{
    CameraCullingParameters parameters(*this,
                                       kCullForce | kCullLights | (m_OcclusionCulling ? kCullOcclusion : 0));
    if (replacement != nullptr)
    {
        parameters.m_ShaderReplace.replacementShader = replacement;
        parameters.m_ShaderReplace.replacementTagID =
            replacementTag.empty() ? -1 : Glintwork::GetShaderTagID(replacementTag);
    }
    CustomCull(parameters, results);
}

// Runs in a fixed order: callbacks, terrain and bounds updates, parameters, replacement shader,
// shadow data, then the scene cull. Each stage reads what the earlier ones left in the results. An
// early return leaves isValid untouched, so callers must look at that flag before using the lists.
void Camera::CustomCull(const CameraCullingParameters& parameters, CullResults& results)
{
    if (m_IsCulling)
    {
        ErrorStringObject("Recursive culling with the same camera is not possible.", this);
        return;
    }
    // Tested before the callbacks, so a camera with an empty viewport, for example, sends no
    // pre-cull message at all.
    if (!IsValidToRender())
        return;

    // The camera's own game object hears the message first, then the scripts' global callback
    // runs.
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr)
    {
        MessageData data;
        gameObject->SendMessageAny(kPreCull, data);
    }
    FireOnPreCull(*this);
    // A pre-cull callback may have disabled the camera.
    if ((parameters.m_CullFlags & kCullForce) == 0)
    {
        // Fetched again because script code has run since the first lookup, and the earlier
        // pointer may no longer hold.
        gameObject = GetGameObjectPtr();
        if (gameObject == nullptr || !gameObject->IsActive() || !GetEnabled())
            return;
    }

    // No return lies between here and the reset at the end. An early exit added in between must
    // clear the flag as well, or every later cull of this camera would be refused.
    m_IsCulling = true;
    ITerrainManager* terrain = GetITerrainManager();
    if (m_CullingMask != 0 && terrain != nullptr)
        terrain->CullAllTerrains((int)m_CullingMask);
    // Must come before the parameters are prepared, as those take pointers to the scene's bounding
    // boxes and the cull tests against them.
    GetScene().RecalculateDirtyBounds();
    PrepareSceneCullingParameters(parameters, CalculateRenderingPath(), results);

    // A shader passed with the cull wins over the one set on the camera. When neither exists, the
    // results keep the replacement fields they came with.
    if (parameters.m_ShaderReplace.replacementShader != nullptr)
    {
        results.replacementShader = parameters.m_ShaderReplace.replacementShader;
        results.replacementTag = parameters.m_ShaderReplace.replacementTagID;
    }
    else if (Shader* shader = m_ReplacementShader)
    {
        results.replacementShader = shader;
        results.replacementTag = m_ReplacementTag.empty() ? -1 : Glintwork::GetShaderTagID(m_ReplacementTag);
    }
    // Copied back from the results, so the shadow cull uses whichever shader and tag were chosen
    // above.
    ShaderReplaceData replace;
    replace.replacementShader = results.replacementShader;
    replace.replacementTagID = results.replacementTag;

    SceneCullingParameters& sceneParameters = results.sceneCullParameters;
    if (sceneParameters.cullLights)
    {
        // The results keep this block after the method returns, so it is not freed here. If the
        // allocation fails, the scene is still culled, with no shadow data attached.
        ShadowCullData* shadow =
            static_cast<ShadowCullData*>(ORVEX_MALLOC_ALIGNED(kMemTempAlloc, sizeof(ShadowCullData), 16));
        if (shadow != nullptr)
        {
            // The allocation is raw memory, so fields that the set-up does not write would
            // otherwise hold garbage.
            std::memset(static_cast<void*>(shadow), 0, sizeof(ShadowCullData));
            SetupShadowCullData(*this, GetPosition(), replace, &sceneParameters, *shadow);
            if (sceneParameters.occlusionTome != nullptr && results.sceneCullingOutput.visibility != nullptr)
                shadow->sceneCullingOutput = &results.sceneCullingOutput;
            results.shadowCullData = shadow;
        }
    }

    CullScene(sceneParameters, results);
    results.isValid = true;
    m_IsCulling = false;
}

// Fills the scene parameters inside the results. The renderer lists come first because Init
// receives them, and the LOD step comes last because it reads the camera values set in between.
void Camera::PrepareSceneCullingParameters(const CameraCullingParameters& parameters, int renderingPath,
                                           CullResults& results)
{
    Orvex::Scene& scene = GetScene();
    // A null tome, from a missing flag or a scene without occlusion data, turns occlusion culling
    // off for this cull.
    Umbra::Tome* tome = (parameters.m_CullFlags & kCullOcclusion) != 0 ? scene.GetOcclusionTome() : nullptr;

    SceneCullingParameters& p = results.sceneCullParameters;
    IntermediateRenderers& sceneIntermediate = scene.GetIntermediateRenderers();
    p.renderers[kStaticRenderers] =
        CullDataOf(scene.GetStaticBoundingBoxes(), scene.GetStaticSceneNodes(), scene.GetStaticObjectCount());
    p.renderers[kDynamicRenderers] = CullDataOf(scene.GetDynamicBoundingBoxes(), scene.GetDynamicSceneNodes(),
                                                scene.GetDynamicObjectCount());
    p.renderers[kSceneIntermediate] =
        CullDataOf(sceneIntermediate.GetBoundingBoxes(), sceneIntermediate.GetSceneNodes(),
                   sceneIntermediate.GetRendererCount());
    p.renderers[kCameraIntermediate] =
        CullDataOf(m_IntermediateRenderers.GetBoundingBoxes(), m_IntermediateRenderers.GetSceneNodes(),
                   m_IntermediateRenderers.GetRendererCount());
    if (ITerrainManager* terrain = GetITerrainManager())
        terrain->CollectTreeRenderers(results.terrainNodes, results.terrainBounds);
    // The two arrays stay parallel even if a collector filled them unevenly.
    const size_t treeCount = results.terrainNodes.size() < results.terrainBounds.size()
                                 ? results.terrainNodes.size()
                                 : results.terrainBounds.size();
    // With 5 nodes and 3 bounds only the first 3 trees are culled, so neither array is read past
    // its end.
    p.renderers[kTreeRenderers] =
        CullDataOf(results.terrainBounds.data(), results.terrainNodes.data(), (int)treeCount);

    results.Init(tome, p.renderers);
    CalculateCullingParameters(p);
    p.cullingOutput = &results.sceneCullingOutput;
    p.occlusionQueryFlags = parameters.m_OcclusionQueryFlags;
    p.occlusionTome = tome;
    p.gateStates = scene.GetGateStates();
    p.cullLights = (parameters.m_CullFlags & kCullLights) != 0;
    p.renderPath = renderingPath;
    // Without global illumination there are no dual lightmaps.
    p.excludeLightmappedShadowCasters = renderingPath == 1;
    results.sceneCullingOutput.useOcclusionCulling = tome != nullptr && results.sceneCullingOutput.visibility != nullptr;
    // Needs the LOD position, field of view and pixel height that CalculateCullingParameters has
    // just stored.
    PrepareLODCullingData(results, false);
}

void Camera::CalculateCullingParameters(CullingParameters& p) const
{
    Plane planes[6];
    p.worldToClipMatrix = GetWorldToClipMatrix();
    p.position = GetPosition();
    float base = 0.0f;
    CalculateFrustumPlanes(planes, p.worldToClipMatrix, m_FarClip, base, false);
    // Sets the layer mode to kLayerCullNone, so the spherical or planar choice below has to follow
    // it.
    CalculateCustomCullingParameters(p, planes, 6);
    if (m_LayerCullSpherical)
    {
        // Spherical distances are copied as set, zeros included. They are not plane terms, so base
        // is not added.
        std::memcpy(p.layerCullDistances, m_LayerCullDistances, sizeof(p.layerCullDistances));
        p.layerCullMode = kLayerCullSpherical;
    }
    else
    {
        CalculateFarCullDistances(p.layerCullDistances, base);
        p.layerCullMode = kLayerCullPlanar;
    }
}

// A layer distance of 0 means the camera's far distance. With a far distance of 1000 and a base of
// -10, a layer set to 50 gets 40 and a layer left at 0 gets 990, the same term as the far plane
// itself.
void Camera::CalculateFarCullDistances(float* distances, float base) const
{
    for (int i = 0; i < kLayerCount; ++i)
        distances[i] = (m_LayerCullDistances[i] == 0.0f ? m_FarClip : m_LayerCullDistances[i]) + base;
}

void Camera::CalculateCustomCullingParameters(CullingParameters& p, const Plane* planes, int planeCount) const
{
    p.isOrthographic = m_Orthographic;
    p.lodPosition = GetPosition();
    p.lodFieldOfView = m_FieldOfView;
    p.lodOrthographicSize = m_OrthographicSize;
    // The fraction is cut off, so 719.5 gives 719, and an empty rectangle gives 0.
    const float height = GetCameraRect(true).height;
    p.cameraPixelHeight = height > 0.0f ? (int)height : 0;
    SetCullingPlanes(p, planes, planeCount);
    p.layerCullMode = kLayerCullNone;
    p.cullingMask = m_CullingMask;
    p.worldToClipMatrix = GetWorldToClipMatrix();
    p.position = GetPosition();
}

// The side planes always come from the matrix; only near and far are replaced. Plane normals point
// into the view, so a point is inside when its dot product with the normal plus the distance is
// not negative.
void Camera::CalculateFrustumPlanes(Plane* planes, const Matrix4x4f& worldToClip, float farDistance,
                                    float& base, bool alwaysFromTransform) const
{
    ExtractProjectionPlanes(worldToClip, planes);
    // A view set from outside has no transform to rebuild the planes from.
    if (!m_ImplicitWorldToCameraMatrix && !alwaysFromTransform)
    {
        // Adding the far distance back to this base returns the extracted plane's own term, so
        // layer distances work for a custom view too.
        base = planes[5].distance - farDistance;
        return;
    }
    // The camera looks along its negative Z axis, so z points backwards. It is normalised so that
    // near and far stay in world units even if the matrix is scaled. If the position projects to
    // 10 on z, with near 1 and far 1000, the near term is 9, the far term 990 and base -10.
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    Vector3f z = cameraToWorld.GetAxisZ();
    const float length = Magnitude(z);
    z = length > 0.00001f ? z / length : Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f c = cameraToWorld.GetPosition();
    const float zc = Dot(z, c);
    planes[4] = Plane(-z, zc - m_NearClip);
    planes[5] = Plane(z, -zc + farDistance);
    base = -zc;
}

// Builds one mask array and one fade array per LOD manager, indexed by pool ID, and points the
// scene parameters at them. The pointers lead into the results' own arrays, so those must not be
// resized until the cull is done.
void Camera::PrepareLODCullingData(CullResults& results, bool skipTerrain)
{
    const int n = LODGroupManager::GetIDPoolSize();
    results.lodMasks.resize_initialized((size_t)n);
    results.lodFades.resize_initialized((size_t)n);

    // With 8-byte pointers this holds 248 entries: 248 managers take 1984 bytes and stay on the
    // stack, while 249 take 1992 and go to the heap.
    const LODGroupManager* stackManagers[(kLODManagerStackBytes - 1) / sizeof(LODGroupManager*)];
    const size_t bytes = sizeof(LODGroupManager*) * (size_t)n;
    const LODGroupManager** managers = bytes < kLODManagerStackBytes
                                           ? stackManagers
                                           : static_cast<const LODGroupManager**>(
                                                 ORVEX_MALLOC_ALIGNED(kMemTempAlloc, bytes, alignof(void*)));
    if (managers == nullptr)
        return;
    // Slots that no manager fills stay null, and the loop below skips them.
    std::memset(static_cast<void*>(managers), 0, bytes);
    managers[0] = &GetLODGroupManager();
    if (!skipTerrain)
        if (ITerrainManager* terrain = GetITerrainManager())
            terrain->CollectLODGroupManagers(managers, n);

    // A pool without a manager keeps null arrays and a count of 0.
    LODCullArrays empty = {nullptr, nullptr, 0};
    results.lodDataArrays.resize_initialized((size_t)n, empty);
    for (int i = 0; i < n; ++i)
    {
        const LODGroupManager* manager = managers[i];
        if (manager == nullptr)
            continue;
        // The main manager always takes slot 0. For the others the top four bits of the ID are
        // dropped, so 0x10000003 gives slot 3. An index beyond the pool size is skipped rather
        // than written out of bounds.
        const UInt32 index = i == 0 ? 0u : (manager->GetPoolID() & 0x0FFFFFFFu);
        if (index >= (UInt32)n)
            continue;
        const int count = manager->GetLODGroupCount();
        dynamic_array<UInt8>& masks = results.lodMasks[index];
        dynamic_array<float>& fades = results.lodFades[index];
        masks.set_memory_label(kMemTempAlloc);
        fades.set_memory_label(kMemTempAlloc);
        masks.resize_initialized((size_t)count, 0);
        fades.resize_initialized((size_t)count, 0.0f);
        // Record 0 is never selected: the renderers of a group without a record (a disabled
        // group) show every level, unfaded.
        if (count > 0)
            masks[0] = 0xFF;
        // Runs after the default for record 0 is in place and both arrays have their final size,
        // since it writes through raw pointers.
        manager->CalculateLODMasks(results.sceneCullParameters, masks.data(), fades.data());
        results.lodDataArrays[index].lodMasks = masks.data();
        results.lodDataArrays[index].lodFades = fades.data();
        results.lodDataArrays[index].count = count;
    }
    // Only the list of managers is released; the masks and fades live on in the results.
    if (managers != stackManagers)
        ORVEX_FREE(kMemTempAlloc, managers);
    results.sceneCullParameters.lodData = results.lodDataArrays.data();
    results.sceneCullParameters.lodDataCount = (UInt32)n;
}
