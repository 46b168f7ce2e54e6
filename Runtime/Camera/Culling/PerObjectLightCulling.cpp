/*
 * Builds, for each visible node, a run of light entries sorted by importance, all packed into one
 * array with an offset table. The calling thread marks which nodes need lights and splits the
 * nodes into ranges. Each range job then tests its nodes against the active lights and fills a
 * list of its own, and a final combine step joins those lists, turns local offsets into global
 * ones and frees the working memory. The tests rely on the kind order of the active lights, and
 * the node and light arrays must stay in place until the fence completes.
 */
#include "Runtime/Camera/Culling/PerObjectLightCulling.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/GI/LightProbeSampling.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Sphere.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Threads/JobBatchDispatcher.h"
#include "Runtime/Threads/JobQueue.h"

#include <algorithm>
#include <cstring>

namespace
{
// Bounds both per-range arrays in the job data, the block ranges and the entry lists.
const int kMaxJobs = 16;

// Eight nodes share a byte, lowest bit first: index 13 reads byte 1, bit 5. CullAllPerObjectLights
// sets the bits with the same layout.
bool IsBitSet(const UInt8* bits, int index)
{
    return (bits[index >> 3] & (1u << (index & 7))) != 0;
}

// Shared by all range jobs and the combine step. CullAllPerObjectLights allocates it and
// PerObjectLightsCombineJob frees it, so it outlives the scheduling call. The nodes, lights and
// output arrays are borrowed from the caller.
struct PerObjectLightsJobData
{
    UInt8* needsLights;
    dynamic_array<VisibleNode>* nodes;
    const ActiveLights* activeLights;
    int renderPath;
    bool dualLightmaps;
    bool hasLightProbeTetrahedra;
    bool lightProbesBaked;
    dynamic_array<CulledLight>* culledLights;
    dynamic_array<UInt32>* offsets;
    // One list per range, so jobs append without locking. Entries from rangeCount on are not
    // initialised.
    dynamic_array<CulledLight>* jobLights[kMaxJobs];
    // Each job writes the slots of its own nodes, counted from the start of its own list until the
    // combine step rebases them.
    UInt32* jobOffsets; // one per node, shared by the jobs
    BlockRange ranges[kMaxJobs];
    int rangeCount;
};

// The index picks both the range and the entry list; everything else is the same for each job.
void PerObjectLightsRangeJob(void* userData, unsigned int index)
{
    PerObjectLightsJobData& data = *static_cast<PerObjectLightsJobData*>(userData);
    PerObjectLightCullingJob job;
    job.nodes = data.nodes->data();
    job.needsLights = data.needsLights;
    job.activeLights = data.activeLights;
    job.renderPath = data.renderPath;
    job.dualLightmaps = data.dualLightmaps;
    job.hasLightProbeTetrahedra = data.hasLightProbeTetrahedra;
    job.lightProbesBaked = data.lightProbesBaked;
    job.begin = data.ranges[index].startIndex;
    job.end = job.begin + data.ranges[index].rangeSize;
    job.offsets = data.jobOffsets;
    job.entries = data.jobLights[index];
    job.Run();
}

// Must run after all the range jobs, since it needs their final list sizes. Ranges are joined in
// index order, which keeps the entries in node order.
void PerObjectLightsCombineJob(void* userData)
{
    PerObjectLightsJobData& data = *static_cast<PerObjectLightsJobData*>(userData);
    size_t total = 0;
    for (int j = 0; j < data.rangeCount; ++j)
        total += data.jobLights[j]->size();
    dynamic_array<CulledLight>& culled = *data.culledLights;
    dynamic_array<UInt32>& offsets = *data.offsets;
    culled.resize_uninitialized(total);
    const size_t nodeCount = data.nodes->size();
    offsets.resize_uninitialized(nodeCount + 1);
    size_t written = 0;
    for (int j = 0; j < data.rangeCount; ++j)
    {
        const BlockRange& range = data.ranges[j];
        // If job 0 produced 5 entries, a node at local offset 2 in job 1 ends up at 7.
        for (int k = range.startIndex; k < range.startIndex + range.rangeSize; ++k)
            offsets[(size_t)k] = data.jobOffsets[k] + (UInt32)written;
        dynamic_array<CulledLight>& lights = *data.jobLights[j];
        if (!lights.empty())
            std::memcpy(culled.data() + written, lights.data(), lights.size() * sizeof(CulledLight));
        written += lights.size();
        ORVEX_DELETE(data.jobLights[j], kMemTempJobAlloc);
    }
    // The extra slot closes the last run: node k's entries go from offsets[k] up to offsets[k +
    // 1], for the last node too.
    offsets[nodeCount] = (UInt32)written;
    ORVEX_FREE(kMemTempJobAlloc, data.jobOffsets);
    ORVEX_FREE(kMemTempJobAlloc, data.needsLights);
    // Goes last, because the buffers freed above are reached through it.
    ORVEX_FREE(kMemTempJobAlloc, &data);
}

// Whether the node takes forward lights in a deferred path: a material (the default one when
// missing) above queue 2500, or a shader without a pass of the path's deferred kind.
bool NeedsLightsInDeferred(const BaseRenderer& renderer, int renderPath)
{
    static const int s_LightMode = Glintwork::GetShaderTagID("LightMode");
    static const int s_PrePassBase = Glintwork::GetShaderTagID("PrePassBase");
    static const int s_Deferred = Glintwork::GetShaderTagID("Deferred");
    // The caller asks only for paths 2 and 3, so the second choice stands for path 3.
    const int deferredKind = renderPath == 2 ? s_PrePassBase : s_Deferred;
    const int count = renderer.GetMaterialCount();
    for (int i = 0; i < count; ++i)
    {
        Orvex::Material* material = renderer.GetMaterial(i);
        if (material == nullptr)
            material = Orvex::Material::GetDefault();
        // Whatever cannot be resolved, here a material and below a shader, counts as needing
        // lights, so such a renderer still gets its list.
        if (material == nullptr)
            return true;
        if (material->GetActualRenderQueue() > 2500)
            return true;
        Shader* shader = material->GetShader();
        Glintwork::IntShader* runtime = shader != nullptr ? shader->GetGlintworkShader() : nullptr;
        if (runtime == nullptr)
            return true;
        const Glintwork::SubShader& subShader = runtime->GetActiveSubShader();
        bool hasDeferredPass = false;
        for (int p = 0; p < subShader.GetPassCount() && !hasDeferredPass; ++p)
            hasDeferredPass = subShader.GetPass(p)->GetTag(s_LightMode) == deferredKind;
        // One material without the pass is enough, as the light list belongs to the whole node and
        // not to a material.
        if (!hasDeferredPass)
            return true;
    }
    // Reached when each material has the deferred pass, and also when the renderer has no
    // materials.
    return false;
}
} // namespace

// More lights make each node dearer, yet the minimum grows with the product: 1000 nodes and 50
// lights give 50000 / 500 + 1 = 101 nodes per job. The added 1 keeps the result positive for small
// scenes, and the clamp keeps it within int.
int CalculatePerObjectLightsMinNodesPerJob(size_t nodeCount, size_t lightCount)
{
    // In 64 bits: nodes × lights overflows 32 bits long before either count does.
    const UInt64 minimum = (UInt64)nodeCount * (UInt64)lightCount / 500u + 1u;
    return minimum > (UInt64)0x7FFFFFFF ? 0x7FFFFFFF : (int)minimum;
}

// Does no culling; the caller has already accepted the light. Distance is taken to the object's
// centre, so it is an estimate that serves the sorting. A shadowed directional light of luminance
// 0.5 scores 8 before the bias.
void AddLight(const ActiveLights& activeLights, const Vector3f& objectCentre, int lightIndex,
              dynamic_array<CulledLight>& list)
{
    const ActiveLight& active = activeLights.lights[(size_t)lightIndex];
    const Light& light = *active.light;
    float importance = active.luminance;
    if (active.lightType != kLightDirectional)
        importance *= light.AttenuateApprox(SqrMagnitude(light.GetWorldPosition() - objectCentre));
    else if (light.GetShadows() != 0)
        importance *= 16.0f;
    // Added after the scaling, so neither distance nor the shadow factor changes the bias.
    importance += GetRenderModeSortBias(active.renderMode);
    CulledLight entry;
    entry.lightIndex = lightIndex;
    entry.importance = importance;
    list.push_back(entry);
}

// Runs the tests from cheap to costly: baked state, layer, world boxes, and last the light's
// frustum, which needs matrix products and plane extraction.
bool IsSpotLightCulled(const ActiveLight& active, UInt32 layerMask, bool bakedLit, bool dualLightmaps,
                       const AABB& worldBounds, const AABB& localBounds, const Matrix4x4f& worldMatrix)
{
    if (bakedLit && active.lightmappingState == 1 && !dualLightmaps)
        return true;
    if ((layerMask & active.cullingMask) == 0)
        return true;
    if (!IntersectAABBAABB(worldBounds, active.bounds))
        return true;
    const Light& light = *active.light;
    const float range = light.GetRange();
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    Matrix4x4f projection;
    // The near distance scales with the range but stays above zero: range 100 gives 0.001, while
    // range 1 is raised to 0.0001.
    projection.SetPerspectiveCotan(light.GetCotanHalfSpotAngle(), std::max(range * 0.00001f, 0.0001f), range);
    const Matrix4x4f clip = flip * projection * light.GetWorldToLocalMatrix() * worldMatrix;
    Plane planes[6];
    ExtractProjectionPlanes(clip, planes);
    // The object's world matrix is part of clip, so the planes lie in the object's local space and
    // the local box is tested without being transformed.
    return !IntersectAABBFrustumFull(localBounds, planes);
}

// Accepts an empty range, for which Run does nothing. It does not compare the range with the
// number of nodes.
bool PerObjectLightCullingJob::Validate() const
{
    return nodes != nullptr && needsLights != nullptr && activeLights != nullptr && offsets != nullptr &&
           entries != nullptr && begin <= end;
}

// Handles nodes begin to end - 1, appending each node's entries as one contiguous run. Jobs can
// share the node and offset arrays because their ranges do not overlap.
void PerObjectLightCullingJob::Run() const
{
    const ActiveLights& lights = *activeLights;
    // Turns the run lengths into end indices: counts of 1, 2, 3, 1 and 0 give ends 1, 3, 6, 7 and
    // 7. A light out of kind order would be tested in the wrong run.
    const int directionalEnd = lights.numDirLights;
    const int spotEnd = directionalEnd + lights.numSpotLights;
    const int pointEnd = spotEnd + lights.numPointLights;
    const int offSpotEnd = pointEnd + lights.numOffScreenSpotLights;
    const int offPointEnd = offSpotEnd + lights.numOffScreenPointLights;
    dynamic_array<CulledLight>& list = *entries;
    // Lights that reach every layer need no renderer's layer, whose game object is one more cache
    // miss per node.
    bool everyLayer = true;
    for (const ActiveLight& active : lights.lights)
        everyLayer = everyLayer && active.cullingMask == ~0u;
    for (int k = begin; k < end; ++k)
    {
        const size_t first = list.size();
        // Stored before the bit test, so a skipped node still has a valid offset and an empty run.
        offsets[k] = (UInt32)first;
        VisibleNode& node = nodes[k];
        if (!IsBitSet(needsLights, k))
        {
            node.reachedByOffscreenLights = false;
            continue;
        }
        const BaseRenderer& renderer = *node.renderer;
        // The mask with 31 keeps the shift inside 32 bits. When every light reaches all layers, a
        // mask of all ones passes each layer test below.
        const UInt32 layerMask = everyLayer ? ~0u : 1u << (renderer.GetLayer() & 31);
        // Lightmap indices 254 and 255 do not count as baked lighting. Outside render path 0, a
        // renderer lit by light probes counts as well.
        const bool bakedLit =
            (renderer.m_LightmapIndex != 254 && renderer.m_LightmapIndex != 255) ||
            (renderPath != 0 && !dualLightmaps &&
             IsUsingLightProbesForRendering(&renderer, hasLightProbeTetrahedra, lightProbesBaked));
        const Vector3f centre = node.worldAABB.GetCenter();
        const bool dropBakedMode1 = bakedLit && !dualLightmaps;

        // Directional lights reach everything, so only the baked state and the layer can reject
        // them.
        for (int i = 0; i < directionalEnd; ++i)
        {
            const ActiveLight& active = lights.lights[(size_t)i];
            if (dropBakedMode1 && active.lightmappingState == 1)
                continue;
            if ((layerMask & active.cullingMask) != 0)
                AddLight(lights, centre, i, list);
        }
        auto addLocal = [&](int from, int to)
        {
            for (int i = from; i < to; ++i)
            {
                const ActiveLight& active = lights.lights[(size_t)i];
                // Spot lights leave the loop body here, as IsSpotLightCulled repeats the baked and
                // layer tests itself.
                if (active.lightType == kLightSpot)
                {
                    if (!IsSpotLightCulled(active, layerMask, bakedLit, dualLightmaps, node.worldAABB,
                                           node.localAABB, node.worldMatrix))
                        AddLight(lights, centre, i, list);
                    continue;
                }
                if (dropBakedMode1 && active.lightmappingState == 1)
                    continue;
                if ((layerMask & active.cullingMask) == 0)
                    continue;
                const Sphere sphere(
                    Vector3f(active.boundingSphere.x, active.boundingSphere.y, active.boundingSphere.z),
                    active.boundingSphere.w);
                if (!IntersectAABBSphere(node.worldAABB, sphere))
                    continue;
                // The world box of a rotated object is larger than the object's own box and can
                // touch the sphere where that box does not. The cheap test above spares most
                // distant nodes this one.
                if (!IntersectTransformedAABBSphere(node.localAABB, node.worldMatrix,
                                                    (TransformType)node.transformType, sphere))
                    continue;
                AddLight(lights, centre, i, list);
            }
        };
        addLocal(directionalEnd, pointEnd);
        // Off-screen lights come last in the active lights, so growth of the list past this size
        // means one of them reached the node. The comparison needs only the size, which the sort
        // below leaves alone.
        const size_t beforeOffscreen = list.size();
        addLocal(pointEnd, offPointEnd);
        node.reachedByOffscreenLights = list.size() != beforeOffscreen;
        // Sorts this node's run alone; earlier nodes' entries stay put. Lights of equal importance
        // may come out in either order.
        if (list.size() - first > 1)
            std::sort(list.begin() + first, list.end(),
                      [](const CulledLight& a, const CulledLight& b) { return a.importance > b.importance; });
    }
}

// Keeps the addresses of all four containers for the jobs. Until the fence completes, the caller
// must not resize, move or destroy them, nor read the two outputs.
void CullAllPerObjectLights(JobFence& fence, int renderPath, dynamic_array<VisibleNode>& nodes,
                            const ActiveLights& activeLights, dynamic_array<CulledLight>& culledLights,
                            dynamic_array<UInt32>& offsets)
{
    culledLights.clear();
    offsets.clear();
    const size_t nodeCount = nodes.size();
    // Both outputs stay empty here, without even the closing total, so readers must check offsets
    // for emptiness before indexing it.
    if (nodeCount == 0 || activeLights.lights.empty())
        return;
    PerObjectLightsJobData* data = static_cast<PerObjectLightsJobData*>(
        ORVEX_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(PerObjectLightsJobData), 16));
    if (data == nullptr)
        return;
    // Rounds up to whole bytes: 9 nodes take 2.
    const size_t bitBytes = (nodeCount + 7) / 8;
    data->needsLights = static_cast<UInt8*>(ORVEX_MALLOC_ALIGNED(kMemTempJobAlloc, bitBytes, 16));
    data->jobOffsets =
        static_cast<UInt32*>(ORVEX_MALLOC_ALIGNED(kMemTempJobAlloc, nodeCount * sizeof(UInt32), 16));
    // Frees whichever buffer was obtained and leaves both outputs empty, as if there were no
    // lights.
    if (data->needsLights == nullptr || data->jobOffsets == nullptr)
    {
        if (data->needsLights != nullptr)
            ORVEX_FREE(kMemTempJobAlloc, data->needsLights);
        if (data->jobOffsets != nullptr)
            ORVEX_FREE(kMemTempJobAlloc, data->jobOffsets);
        ORVEX_FREE(kMemTempJobAlloc, data);
        return;
    }
    data->nodes = &nodes;
    data->activeLights = &activeLights;
    data->renderPath = renderPath;
    // Dual lightmaps are not looked up for the per-object lists.
    data->dualLightmaps = false;
    // Read once on the calling thread, so all jobs decide baked lighting from the same probe
    // state.
    GetLightProbeSceneState(data->hasLightProbeTetrahedra, data->lightProbesBaked);
    data->culledLights = &culledLights;
    data->offsets = &offsets;
    const int minNodes = CalculatePerObjectLightsMinNodesPerJob(nodeCount, activeLights.lights.size());
    data->rangeCount = ConfigureBlockRangesWithMinIndicesPerJob(data->ranges, (int)nodeCount, minNodes);
    for (int j = 0; j < data->rangeCount; ++j)
    {
        data->jobLights[j] = ORVEX_NEW(dynamic_array<CulledLight>, kMemTempJobAlloc)(kMemTempJobAlloc);
        // Room for five lights per node, 500 entries for a range of 100, limits regrowth while the
        // job appends. It is not a cap.
        data->jobLights[j]->reserve((size_t)data->ranges[j].rangeSize * 5);
    }

    // The loop below only sets bits, so they must start at zero.
    std::memset(data->needsLights, 0, bitBytes);
    // Materials and shaders are looked up here, before anything is scheduled; the jobs read just
    // the resulting bits.
    for (size_t k = 0; k < nodeCount; ++k)
    {
        bool needs = true;
        // In the other render paths each node takes lights, whatever its materials.
        if (renderPath == 2 || renderPath == 3)
            needs = NeedsLightsInDeferred(*nodes[k].renderer, renderPath);
        if (needs)
            data->needsLights[k >> 3] |= (UInt8)(1u << (k & 7));
    }

    // Once scheduled, the combine step may free data at any moment, so nothing after this call may
    // touch it.
    if (GetJobQueue() != nullptr)
        ScheduleForEach(fence, PerObjectLightsRangeJob, data, data->rangeCount, PerObjectLightsCombineJob);
    else
    {
        // Without a job queue the same steps run in the same order on this thread, and the outputs
        // are complete on return.
        for (int j = 0; j < data->rangeCount; ++j)
            PerObjectLightsRangeJob(data, (unsigned int)j);
        PerObjectLightsCombineJob(data);
    }
}
