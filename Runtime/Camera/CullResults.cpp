/*
 * Sets up and tears down the storage one camera cull works in: the index lists per renderer list,
 * the occlusion visibility, the shadowed lights' caster lists and the plane sets. Init sizes the
 * lists from the renderer counts before any job fills them. Teardown runs the other way: fences
 * first, then the buffers that jobs may still be writing.
 */
#include "Runtime/Camera/CullResults.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Interfaces/IUmbra.h"

#include <cstring>

CullResults::CullResults()
    : nodes(kMemTempJobAlloc)
    , willRenderCallbackRenderers(kMemTempJobAlloc)
    , localLightSpheres(kMemTempAlloc)
    , perObjectLights(kMemTempJobAlloc)
    , perObjectLightOffsets(kMemTempJobAlloc)
    , shadowedLights(kMemTempAlloc)
    , lodMasks(kMemTempAlloc)
    , lodFades(kMemTempAlloc)
    , lodDataArrays(kMemTempAlloc)
    , terrainNodes(kMemTempAlloc)
    , terrainBounds(kMemTempAlloc)
    , shadowCullData(nullptr)
    , combinedDynamicIndices(kMemTempJobAlloc)
    , combinedDynamicBounds(kMemTempJobAlloc)
    , replacementShader(nullptr)
    , replacementTag(-1)
    , isValid(false)
{
    // Null pointers and zero sizes here let the destructor run on an object whose Init was not
    // called.
    std::memset(&sceneCullingOutput, 0, sizeof(sceneCullingOutput));
    // The parameters are plain data: zero them whole, the vectors included.
    std::memset(static_cast<void*>(&sceneCullParameters), 0, sizeof(sceneCullParameters));
    // Must follow the memset, which would otherwise leave an all-zero matrix.
    sceneCullParameters.worldToClipMatrix.SetIdentity();
}

CullResults::~CullResults()
{
    // Waiting comes before any free, because the jobs behind these fences use buffers that this
    // body and the member destructors release.
    SyncFenceCullResults(*this);
    // The scene culling and node fences are complete once a cull returns; an abandoned one is
    // finished here before its buffers go.
    SyncFence(sceneCullingFence);
    SyncFence(prepareNodesFence);
    DestroyShadowedLights(*this);
    // List 0's buffer is the visibility's object buffer: it goes with the lists.
    if (sceneCullingOutput.visibility != nullptr)
        if (IUmbra* umbra = GetIUmbra())
            umbra->FreeVisibility(sceneCullingOutput.visibility, false, kMemTempAlloc);
    sceneCullingOutput.visibility = nullptr;
    DestroyCullingOutput(sceneCullingOutput);
    if (shadowCullData != nullptr)
        ORVEX_FREE(kMemTempAlloc, shadowCullData);
}

void CullResults::Init(Umbra::Tome* tome, const RendererCullData* renderers)
{
    // Comes first because the visibility below is handed list 0's index buffer.
    CreateCullingOutput(renderers, sceneCullingOutput);
    // The occlusion query writes the static visible indices straight into list 0.
    IUmbra* umbra = GetIUmbra();
    sceneCullingOutput.visibility =
        tome != nullptr && umbra != nullptr
            ? umbra->AllocateVisibility(tome, sceneCullingOutput.visible[kStaticRenderers].indices, kMemTempAlloc)
            : nullptr;
    activeLights.Clear();
}

void InitIndexList(IndexList& list, int capacity)
{
    if (capacity < 0)
        capacity = 0;
    list.indices =
        capacity > 0
            ? static_cast<int*>(ORVEX_MALLOC_ALIGNED(kMemTempAlloc, sizeof(int) * (size_t)capacity, 16))
            : nullptr;
    list.size = 0;
    // A failed allocation reports zero capacity, the same state as an empty list.
    list.reservedSize = list.indices != nullptr ? capacity : 0;
}

void DestroyIndexList(IndexList& list)
{
    if (list.indices != nullptr)
        ORVEX_FREE(kMemTempAlloc, list.indices);
    // The reset makes a second call on the same list harmless.
    list.indices = nullptr;
    list.size = 0;
    list.reservedSize = 0;
}

void CreateCullingOutput(const RendererCullData* renderers, CullingOutput& output)
{
    // Each list can hold its renderer list's full count, so a cull that keeps everything still
    // fits. The array behind renderers needs kVisibleListCount entries.
    for (int i = 0; i < kVisibleListCount; ++i)
        InitIndexList(output.visible[i], (int)renderers[i].rendererCount);
}

void DestroyCullingOutput(CullingOutput& output)
{
    for (int i = 0; i < kVisibleListCount; ++i)
        DestroyIndexList(output.visible[i]);
}

void SetCullingPlanes(CullingParameters& parameters, const Plane* planes, int count)
{
    if (count < 0)
        count = 0;
    // Twelve planes are cut to ten, the size of cullingPlanes. Ten then fill slots 0 to 9 of the
    // twelve optimized ones, and plane 9 repeats in slots 10 and 11.
    if (count > kMaxCullingPlanes)
        count = kMaxCullingPlanes;
    parameters.cullingPlaneCount = count;
    for (int i = 0; i < count; ++i)
        parameters.cullingPlanes[i] = planes[i];
    // Past the last plane the last one repeats: testing it twice changes nothing.
    PrepareOptimizedPlanes(planes, count, parameters.optimizedPlanes);
}

void SyncFenceCullResults(CullResults& results)
{
    // The scene culling, node preparation and shadow caster fences are not waited for here.
    SyncFence(results.occlusionQueryFence);
    SyncFence(results.perObjectLightsFence);
    SyncFence(results.combinedDynamicListFence);
}

void SyncShadowCasterCulling(CullResults& results)
{
    for (ShadowedLight& shadowed : results.shadowedLights)
        SyncFence(shadowed.cullJobFence);
}

void DestroyShadowedLights(CullResults& results)
{
    // The caster jobs write into the lists freed next. After the clear, any
    // ActiveLight::shadowedLight pointer into this array dangles.
    SyncShadowCasterCulling(results);
    for (ShadowedLight& shadowed : results.shadowedLights)
        DestroyCullingOutput(shadowed.cullingOutput);
    results.shadowedLights.clear();
}
