/*
 * Finds, for each shadowed light, the renderers that have to cast into its shadows, and writes
 * their indices to that light's culling output. A scheduling call copies the scene's culling
 * parameters into the light, adapts them, and starts one set of slices per renderer list; a
 * combine job then closes the gaps between slices and frees the job data. Directional lights can
 * put an occlusion chain in front: scene culling, combined dynamic list, shadow culler, slices.
 * Spot and point lights wait only for scene culling. Without a job queue the same job functions
 * run inline on the calling thread.
 */
#include "Runtime/Camera/Culling/ShadowCasterCulling.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Interfaces/IUmbra.h"
#include "Runtime/Threads/JobBatchDispatcher.h"
#include "Runtime/Threads/JobFence.h"
#include "Runtime/Threads/JobQueue.h"

#include <cmath>
#include <cstring>
#include <new>

namespace
{
// A divisor rather than a strict floor: with enough workers 10000 nodes give 10000 / 4096 + 1 = 3
// slices of about 3333 nodes, while 4095 nodes stay in one slice.
const int kMinCastersPerJob = 4096;
// Length of the ranges array in the job data, so the slice count must never exceed it.
const int kMaxCasterSlices = 16;

// The planar layer-distance test against the shadow far plane moved to d.
bool BehindLayerPlane(const ShadowCullData& data, const AABB& box, float distance)
{
    // The reach is the box's half size along the plane normal, so a box is rejected only when its
    // nearest corner is behind too. With n = (0, 0, -1), baseFarDistance 0 and distance 50, a box
    // centred at z = 60 with extent 5 gives -60 + 50 + 5 = -5 and is behind; with extent 12 it
    // gives 2 and is kept.
    const Vector3f& n = data.cameraCullPlanes[5].normal;
    const float reach = std::fabs(n.x) * box.m_Extent.x + std::fabs(n.y) * box.m_Extent.y +
                        std::fabs(n.z) * box.m_Extent.z;
    return Dot(n, box.m_Center) + distance + data.baseFarDistance + reach < 0.0f;
}

// The tests every kind shares, cheapest first.
inline bool PassesCasterTests(const Orvex::SceneNode& node, const AABB& box, const DirectionalCullContext& c)
{
    const BaseRenderer* renderer = node.renderer;
    // The null test has to come first, and later code leans on it: SpotReaches reads node.renderer
    // without a check of its own because it runs only on nodes that got through here.
    if (renderer == nullptr || renderer->m_CastShadows == 0)
        return false;
    // With the exclusion on, an index of 255 is the only one that gets a renderer past this test.
    if (c.excludeLightmapped && renderer->m_LightmapIndex != 255)
        return false;
    // Masking with 31 keeps both the shift and the array index below within 0..31; a layer of 35
    // would use bit and entry 3.
    if ((c.casterCullingMask & (1u << (node.layer & 31))) == 0)
        return false;
    const ShadowCullData& data = *c.shadowCullData;
    const float d = data.layerCullDistances[node.layer & 31];
    // A distance of zero means the layer has no limit of its own, so the node is kept.
    if (d != 0.0f)
    {
        // The spherical form measures to the box centre and ignores its extent, unlike the planar
        // form, which counts it. At a distance of 50, a centre exactly 50 away still passes.
        if (data.layerCullSpherical)
            return SqrMagnitude(data.eyePos - box.m_Center) <= d * d;
        return !BehindLayerPlane(data, box, d);
    }
    return true;
}

// Compacts the list in place and keeps its order. The write position never gets ahead of the read
// position, so no unread index is overwritten: 4, 7, 9 with 7 failing becomes 4, 9 and a size of
// 2. The extra test runs last, only on nodes that passed the shared ones.
template <class Extra>
void FilterCasters(IndexList& list, const Orvex::SceneNode* nodes, const AABB* bounds,
                   const DirectionalCullContext& context, const Extra& extra)
{
    int size = 0;
    for (int i = 0; i < list.size; ++i)
    {
        const int index = list.indices[i];
        if (PassesCasterTests(nodes[index], bounds[index], context) && extra(nodes[index], bounds[index]))
            list.indices[size++] = index;
    }
    list.size = size;
}

// One renderer list of one shadowed light, split into slices.
struct ShadowCasterCullJobData
{
    // This and output point into the ShadowedLight, which therefore has to stay where it is until
    // the light's jobs have finished.
    const SceneCullingParameters* parameters; // the light's
    const ShadowCullData* shadowCullData;
    void* shadowCuller;
    const Light* light;
    Vector4f lightSphere;
    UInt32 casterCullingMask;
    bool excludeLightmapped;
    int lightType;
    int listIndex;
    IndexList* output;
    // Each entry changes meaning once: rangeSize is the number of nodes to test until the slice's
    // job ends, then the number of survivors, which the combine step reads. startIndex stays
    // fixed, since it is also where the slice's survivors lie in the output.
    BlockRange ranges[kMaxCasterSlices];
    int jobCount;
    // Spot lights: the light's view and projection and its world frustum.
    Matrix4x4f lightView;
    // These three are filled in for spot lights only; the slices of other light types don't read
    // them.
    Matrix4x4f lightProjection;
    Plane spotFrustum[6];
};

// The answer picks between scheduling the slices and running them inline, and it also turns
// occlusion off for directional lights when there is no queue.
bool HaveShadowCullJobs()
{
    return GetJobQueue() != nullptr;
}

// Must run after all slices of the list, because it reads their final sizes. Slice 0 already lies
// at the front, so only the later ones move. With starts 0 and 5000 and 3 and 2 survivors, the two
// indices at 5000 move to 3 and the size becomes 5.
void CombineCasterSlices(ShadowCasterCullJobData& data)
{
    IndexList& output = *data.output;
    int total = data.jobCount > 0 ? data.ranges[0].rangeSize : 0;
    for (int i = 1; i < data.jobCount; ++i)
    {
        const BlockRange& range = data.ranges[i];
        if (range.rangeSize <= 0)
            continue;
        // Source and destination can overlap when few nodes were dropped before this slice, hence
        // memmove. Moving the slices in ascending order means data only goes down and no later
        // slice is overwritten before it has been moved.
        std::memmove(output.indices + total, output.indices + range.startIndex, sizeof(int) * (size_t)range.rangeSize);
        total += range.rangeSize;
    }
    output.size = total;
}

// The block is raw aligned memory with the object constructed in it, so it must be released
// through FreeCasterJobData, which runs the destructor and frees under the same label. Returns
// null when the allocation fails.
ShadowCasterCullJobData* NewCasterJobData()
{
    void* memory = ORVEX_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowCasterCullJobData), 16);
    return memory != nullptr ? new (memory) ShadowCasterCullJobData() : nullptr;
}

void FreeCasterJobData(ShadowCasterCullJobData* data)
{
    data->~ShadowCasterCullJobData();
    ORVEX_FREE(kMemTempJobAlloc, data);
}

// The slice's part of the output list, starting at the slice start.
IndexList CasterSliceList(ShadowCasterCullJobData& data, unsigned jobIndex)
{
    // Slices can run at the same time without locks: each writes at most rangeSize indices from
    // its own start, and these parts of the output don't overlap.
    IndexList slice;
    slice.indices = data.output->indices + data.ranges[jobIndex].startIndex;
    slice.size = 0;
    slice.reservedSize = data.ranges[jobIndex].rangeSize;
    return slice;
}

// All four conditions are needed before lightmapped renderers are left out; an area light never
// leaves them out, whatever its lightmapping state.
bool ExcludeLightmappedCasters(const SceneCullingParameters& camera, const Light& light)
{
    return camera.excludeLightmappedShadowCasters && light.GetType() != kLightArea &&
           light.GetActuallyLightmapped() && light.GetLightmapping() == 1;
}

Transform* SpotTransformOfLight(const Light& light)
{
    Orvex::GameObject* gameObject = light.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
}

// Schedules (or, without a job queue, runs) one light's slices for every non-empty list.
void ScheduleLightCasterJobs(ShadowedLight& shadowed, const ActiveLight& active, const ShadowCullData& cullData,
                             bool excludeLightmapped, JobForEachFunc* job, JobFunc* combine,
                             const JobFence& dependsOn, CullResults& results)
{
    const SceneCullingParameters& parameters = shadowed.cullingParameters;
    // The job set is opened with this count, so an empty light returns before a set is begun.
    const int lists = CountListsWithValidRendererCount(parameters.renderers);
    if (lists == 0)
        return;
    const bool jobs = HaveShadowCullJobs();
    if (jobs)
        BeginJobSet(shadowed.cullJobFence, lists);
    const Light& light = *active.light;
    // A caster's layer has to be in the light's mask and, when scene parameters are present, in
    // theirs as well: masks 0b0110 and 0b0011 leave only layer 1.
    const UInt32 mask = cullData.sceneCullParameters != nullptr
                            ? cullData.sceneCullParameters->cullingMask & light.GetCullingMask()
                            : light.GetCullingMask();
    for (int listIndex = 0; listIndex < kVisibleListCount; ++listIndex)
    {
        const RendererCullData& renderers = parameters.renderers[listIndex];
        IndexList& output = shadowed.cullingOutput.visible[listIndex];
        // Cleared before any of the skips below, so a list that gets no job reads as empty instead
        // of keeping an earlier result.
        output.size = 0;
        // The capacity has to cover the whole input, not the expected survivors: each slice writes
        // from its own start index, and every node may pass.
        if (renderers.rendererCount == 0 || output.indices == nullptr ||
            output.reservedSize < (int)renderers.rendererCount)
            continue;
        ShadowCasterCullJobData* data = NewCasterJobData();
        if (data == nullptr)
            continue;
        data->parameters = &parameters;
        data->shadowCullData = &cullData;
        data->shadowCuller = shadowed.occlusionShadowCuller;
        data->light = &light;
        // The sphere comes from the per-light array when the index lies inside it, else from the
        // active light itself; x, y and z are the centre and w the radius.
        data->lightSphere = active.localLightIndex >= 0 &&
                                    active.localLightIndex < (int)results.localLightSpheres.size()
                                ? results.localLightSpheres[(size_t)active.localLightIndex]
                                : active.boundingSphere;
        data->casterCullingMask = mask;
        data->excludeLightmapped = excludeLightmapped;
        data->lightType = light.GetType();
        data->listIndex = listIndex;
        data->output = &output;
        data->jobCount =
            ConfigureBlockRangesWithMinIndicesPerJob(data->ranges, (int)renderers.rendererCount, kMinCastersPerJob);
        if (data->lightType == kLightSpot)
        {
            // The view matrix takes world space to the light's local space and then negates z. A
            // light without a transform falls back to a plain translation by its position, with no
            // rotation.
            Transform* transform = SpotTransformOfLight(light);
            Matrix4x4f toLocal;
            if (transform != nullptr)
                Matrix4x4f::Invert_Full(transform->GetLocalToWorldMatrixNoScale(), toLocal);
            else
                toLocal.SetTranslate(-light.GetWorldPosition());
            Matrix4x4f flip;
            flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
            data->lightView = flip * toLocal;
            data->lightProjection.SetPerspectiveCotan(light.GetCotanHalfSpotAngle(), 0.0001f, light.GetRange());
            // Planes taken from projection times view lie in world space, which is why the slices
            // can test world bounds against them directly.
            ExtractProjectionPlanes(data->lightProjection * data->lightView, data->spotFrustum);
        }
        // The job data belongs to the combine step from here on: it frees the block, so data must
        // not be touched after this call. The inline path keeps the same order, with every slice
        // first and the combine last.
        if (jobs)
            ScheduleForEachJobSet(shadowed.cullJobFence, job, data, data->jobCount, combine, dependsOn);
        else
        {
            for (int r = 0; r < data->jobCount; ++r)
                job(data, (unsigned)r);
            combine(data);
        }
    }
    if (jobs)
        EndJobSet(shadowed.cullJobFence);
}

// The world frustum of the spot, then the tighter local box in the light's clip space.
bool SpotReaches(const Plane* frustum, const Matrix4x4f& lightClip, const Orvex::SceneNode& node, const AABB& box)
{
    // The cheap world test comes first, so that the matrix product and plane extraction below are
    // done only for boxes that touch the cone's frustum.
    if (!IntersectAABBFrustumFull(box, frustum))
        return false;
    const BaseRenderer::TransformInfo& info = node.renderer->m_TransformInfo;
    // With the renderer's world matrix multiplied in, the planes come out in its local space and
    // fit its local box. That box is tighter for a rotated object: a long thin beam turned by 45
    // degrees has a large world box that can touch the frustum where the beam itself doesn't.
    Plane local[6];
    ExtractProjectionPlanes(lightClip * info.worldMatrix, local);
    return IntersectAABBFrustumFull(info.localAABB, local);
}

// Nodes between a renderer's prefetch and its read.
const int kCasterReadAhead = 16;

// The plane test, node visibility and the caster tests of one slice as one loop, cheapest test
// first: the same survivors, in the same order, as the three passes one after another.
template <class Extra>
void CullCastersInOnePass(IndexList& slice, const SceneCullingParameters& parameters,
                          const RendererCullData& renderers, const BlockRange& range,
                          const DirectionalCullContext& context, const Extra& extra)
{
    const Orvex::SceneNode* nodes = renderers.nodes;
    const AABB* bounds = renderers.bounds;
    // The plane count is rounded up to a multiple of four for the optimized test, so 5 or 6 planes
    // become 8 and 4 stay 4. The array therefore has to hold valid entries up to the rounded
    // count.
    const int planes = (parameters.cullingPlaneCount + 3) & ~3;
    const bool anyPlanes = parameters.cullingPlaneCount > 0;
    int size = 0;
    const int end = range.startIndex + range.rangeSize;
    for (int i = range.startIndex; i < end; ++i)
    {
        // The renderers lie apart from the nodes and from one another, and the caster flag is
        // the first thing read from each: its line is asked for a few nodes ahead, so that it is
        // on the way while the nodes before it are tested. The flag's own line, not the
        // renderer's first: renderers are not line-aligned, and for about half of them the flag
        // lies in the next line.
        if (i + kCasterReadAhead < end)
        {
            const BaseRenderer* ahead = nodes[i + kCasterReadAhead].renderer;
            if (ahead != nullptr)
                __builtin_prefetch(&ahead->m_CastShadows);
        }
        const Orvex::SceneNode& node = nodes[i];
        const AABB& box = bounds[i];
        // PassesCasterTests has to stay ahead of the extra test, which may read the renderer that
        // it checks for null.
        if (!IsNodeVisibleFast(node, parameters) || !PassesCasterTests(node, box, context))
            continue;
        if (anyPlanes && !IntersectAABBPlaneBoundsOptimized(box, parameters.optimizedPlanes, planes))
            continue;
        // The index stored is the node's position in the whole renderer list, not in the slice, so
        // combining needs no offset.
        if (IsNodeVisibleSlow(node, box, parameters) && extra(node, box))
            slice.indices[size++] = i;
    }
    slice.size = size;
}
} // namespace

int CalculateShadowCasterJobCount(int nodeCount)
{
    return CalculateJobCountWithMinIndicesPerJob(nodeCount, kMinCastersPerJob);
}

// Without culling planes every index of the range is kept. The list must have room for end - begin
// entries, as no capacity is checked.
void CullShadowCastersWithoutUmbra(IndexList& list, const SceneCullingParameters& parameters, const AABB* bounds,
                                   int begin, int end)
{
    const int planes = (parameters.cullingPlaneCount + 3) & ~3;
    int size = 0;
    for (int i = begin; i < end; ++i)
        if (parameters.cullingPlaneCount <= 0 ||
            IntersectAABBPlaneBoundsOptimized(bounds[i], parameters.optimizedPlanes, planes))
            list.indices[size++] = i;
    list.size = size;
}

void CullDirectionalShadows(IndexList& list, const Orvex::SceneNode* nodes, const AABB* bounds,
                            const DirectionalCullContext& context)
{
    FilterCasters(list, nodes, bounds, context, [](const Orvex::SceneNode&, const AABB&) { return true; });
}

void CullPointShadows(IndexList& list, const Orvex::SceneNode* nodes, const AABB* bounds,
                      const PointCullContext& context)
{
    const Sphere& sphere = context.lightSphere;
    FilterCasters(list, nodes, bounds, context,
                  [&sphere](const Orvex::SceneNode&, const AABB& box) { return IntersectAABBSphere(box, sphere); });
}

void CullSpotShadows(IndexList& list, const Orvex::SceneNode* nodes, const AABB* bounds,
                     const SpotCullContext& context)
{
    // Computed once for the whole list; per node only the renderer's world matrix is multiplied
    // in.
    const Matrix4x4f lightClip = context.lightProjectionMatrix * context.lightViewMatrix;
    FilterCasters(list, nodes, bounds, context,
                  [&](const Orvex::SceneNode& node, const AABB& box)
                  { return SpotReaches(context.lightFrustum, lightClip, node, box); });
}

bool IsObjectWithinShadowRange(const ShadowCullData& data, const AABB& bounds)
{
    // A centre inside the sphere settles the question without the costlier box test; only boxes
    // centred outside need it, since a large one can still reach in.
    if (data.useSphereCulling)
    {
        if (SqrMagnitude(bounds.m_Center - data.shadowCullCenter) < data.shadowCullSquareRadius)
            return true;
        return IntersectAABBSphere(bounds, Sphere(data.shadowCullCenter, data.shadowCullRadius));
    }
    // The pointer starts at plane 5 and the mask has only its lowest bit set, so this one plane is
    // the whole test.
    return IntersectAABBFrustum(bounds, data.cameraCullPlanes + 5, 1u);
}

// With a shadow culler, the occlusion query gives the first candidate count and two in-place
// filters reduce it; without one, a single pass does the plane, visibility and caster tests
// together. Both paths end by storing the survivor count in the slice's range for the combine
// step.
void CullDirectionalShadowCastersJob(void* userData, unsigned jobIndex)
{
    ShadowCasterCullJobData& data = *static_cast<ShadowCasterCullJobData*>(userData);
    const SceneCullingParameters& parameters = *data.parameters;
    const RendererCullData& renderers = parameters.renderers[data.listIndex];
    const BlockRange& range = data.ranges[jobIndex];
    IndexList slice = CasterSliceList(data, jobIndex);
    DirectionalCullContext context;
    context.shadowCullData = data.shadowCullData;
    context.excludeLightmapped = data.excludeLightmapped;
    context.casterCullingMask = data.casterCullingMask;
    IUmbra* umbra = data.shadowCuller != nullptr ? GetIUmbra() : nullptr;
    if (umbra != nullptr)
    {
        slice.size = umbra->CullShadowCastersWithUmbraThreaded(&data, range, jobIndex);
        ProcessIndexListIsNodeVisibleInOut(parameters, renderers.nodes, renderers.bounds, slice);
        CullDirectionalShadows(slice, renderers.nodes, renderers.bounds, context);
    }
    else
        CullCastersInOnePass(slice, parameters, renderers, range, context,
                             [](const Orvex::SceneNode&, const AABB&) { return true; });
    // The callback gets the survivors of this slice only, can be running for several slices at
    // once, and comes before the size is stored.
    if (parameters.customCullCallback != nullptr)
        parameters.customCullCallback(renderers.nodes, renderers.bounds, slice, parameters.customCullUserData);
    data.ranges[jobIndex].rangeSize = slice.size;
}

// Differs between light types only in the last test of the pass: a sphere for point lights, the
// frustum and local box for spots, and nothing extra for other types.
void CullLocalShadowCastersJob(void* userData, unsigned jobIndex)
{
    ShadowCasterCullJobData& data = *static_cast<ShadowCasterCullJobData*>(userData);
    const SceneCullingParameters& parameters = *data.parameters;
    const RendererCullData& renderers = parameters.renderers[data.listIndex];
    const BlockRange& range = data.ranges[jobIndex];
    IndexList slice = CasterSliceList(data, jobIndex);
    DirectionalCullContext context;
    context.shadowCullData = data.shadowCullData;
    context.excludeLightmapped = data.excludeLightmapped;
    context.casterCullingMask = data.casterCullingMask;
    if (data.lightType == kLightPoint)
    {
        const Sphere sphere(Vector3f(data.lightSphere.x, data.lightSphere.y, data.lightSphere.z), data.lightSphere.w);
        CullCastersInOnePass(slice, parameters, renderers, range, context,
                             [&sphere](const Orvex::SceneNode&, const AABB& box)
                             { return IntersectAABBSphere(box, sphere); });
    }
    else if (data.lightType == kLightSpot)
    {
        const Matrix4x4f lightClip = data.lightProjection * data.lightView;
        CullCastersInOnePass(slice, parameters, renderers, range, context,
                             [&](const Orvex::SceneNode& node, const AABB& box)
                             { return SpotReaches(data.spotFrustum, lightClip, node, box); });
    }
    else
        CullCastersInOnePass(slice, parameters, renderers, range, context,
                             [](const Orvex::SceneNode&, const AABB&) { return true; });
    data.ranges[jobIndex].rangeSize = slice.size;
}

void CombineDirectionalShadowCasterCullignIndexListsAndDestroyJob(void* userData)
{
    ShadowCasterCullJobData* data = static_cast<ShadowCasterCullJobData*>(userData);
    CombineCasterSlices(*data);
    FreeCasterJobData(data);
}

void CombineLocalShadowCasterCullignIndexListsAndDestroyJob(void* userData)
{
    ShadowCasterCullJobData* data = static_cast<ShadowCasterCullJobData*>(userData);
    CombineCasterSlices(*data);
    FreeCasterJobData(data);
}

// Joins the dynamic lists into one index space by adding the renderer counts of the lists before:
// if the first holds 100 nodes, index 3 of the second becomes 103. Bounds are written for all
// nodes, visible or not, as a minimum and a maximum, so node n sits at 2n and 2n + 1.
void GenerateCombinedDynamicVisibleListJob(void* userData)
{
    CullResults& results = *static_cast<CullResults*>(userData);
    if (!results.sceneCullingOutput.useOcclusionCulling)
        return;
    const SceneCullingParameters& parameters = results.sceneCullParameters;
    size_t visible = 0, nodes = 0;
    for (int list = kDynamicRenderers; list < kVisibleListCount; ++list)
    {
        visible += (size_t)results.sceneCullingOutput.visible[list].size;
        nodes += parameters.renderers[list].rendererCount;
    }
    results.combinedDynamicIndices.resize_uninitialized(visible);
    results.combinedDynamicBounds.resize_uninitialized(nodes * 2);
    size_t at = 0, boundsAt = 0;
    int offset = 0;
    for (int list = kDynamicRenderers; list < kVisibleListCount; ++list)
    {
        const IndexList& indices = results.sceneCullingOutput.visible[list];
        for (int i = 0; i < indices.size; ++i)
            results.combinedDynamicIndices[at++] = indices.indices[i] + offset;
        const RendererCullData& renderers = parameters.renderers[list];
        for (UInt32 i = 0; i < renderers.rendererCount; ++i)
        {
            const AABB& box = renderers.bounds[i];
            results.combinedDynamicBounds[boundsAt++] = box.m_Center - box.m_Extent;
            results.combinedDynamicBounds[boundsAt++] = box.m_Center + box.m_Extent;
        }
        offset += (int)renderers.rendererCount;
    }
}

// The occlusion module builds a light's shadow culler from the camera's visible objects; without
// the module there is none to build.
struct ShadowCullerJobData
{
    CullResults* results;
    const SceneCullingParameters* parameters;
    void* shadowCuller;
};

// Gathers the bounds of the visible dynamic objects into one temporary array for the occlusion
// module. An empty list is still passed on, with a null array and a count of zero, while a failed
// allocation skips the build. The job frees its own data on every path.
void CreateShadowCullerJob(void* userData)
{
    ShadowCullerJobData* data = static_cast<ShadowCullerJobData*>(userData);
    IUmbra* umbra = GetIUmbra();
    CullResults& results = *data->results;
    if (umbra != nullptr && data->shadowCuller != nullptr && results.sceneCullingOutput.useOcclusionCulling)
    {
        const size_t count = results.combinedDynamicIndices.size();
        Vector3f* pairs = count > 0 ? static_cast<Vector3f*>(ORVEX_MALLOC_ALIGNED(
                                          kMemTempJobAlloc, sizeof(Vector3f) * 2 * count, 16))
                                    : nullptr;
        if (pairs != nullptr || count == 0)
        {
            for (size_t i = 0; i < count; ++i)
            {
                const size_t node = (size_t)results.combinedDynamicIndices[i];
                if (node * 2 + 1 < results.combinedDynamicBounds.size())
                {
                    pairs[i * 2] = results.combinedDynamicBounds[node * 2];
                    pairs[i * 2 + 1] = results.combinedDynamicBounds[node * 2 + 1];
                }
            }
            umbra->BuildMaskShadowCuller(static_cast<Umbra::ShadowCuller*>(data->shadowCuller),
                                         results.sceneCullingOutput.visibility, *data->parameters,
                                         -data->parameters->lightDirection, pairs, (int)count);
            if (pairs != nullptr)
                ORVEX_FREE(kMemTempJobAlloc, pairs);
        }
    }
    ORVEX_FREE(kMemTempJobAlloc, data);
}

void CullDirectionalShadowCasters(int count, const SceneCullingParameters& cameraParameters, CullResults& results)
{
    if (count <= 0 || cameraParameters.renderPath == 0 || results.shadowCullData == nullptr)
        return;
    const ShadowCullData& cullData = *results.shadowCullData;
    IUmbra* umbra = GetIUmbra();
    // Occlusion needs the module, a visibility result and a job queue together; if one is missing,
    // all lights of this call take the path without a shadow culler.
    const bool occlusion = results.sceneCullingOutput.useOcclusionCulling && umbra != nullptr &&
                           results.sceneCullingOutput.visibility != nullptr && HaveShadowCullJobs();
    if (occlusion)
        ScheduleJobDepends(results.combinedDynamicListFence, GenerateCombinedDynamicVisibleListJob, &results,
                           results.sceneCullingFence, kHighJobPriority);
    const SceneCullingParameters& source =
        cullData.sceneCullParameters != nullptr ? *cullData.sceneCullParameters : cameraParameters;
    for (int i = 0; i < count && i < (int)results.shadowedLights.size(); ++i)
    {
        ShadowedLight& shadowed = results.shadowedLights[(size_t)i];
        const ActiveLight& active = results.activeLights.lights[(size_t)shadowed.lightIndex];
        // Each light gets its own copy because the next call adapts it to the light. It has to be
        // complete before scheduling, since the jobs read it through a pointer.
        shadowed.cullingParameters = source;
        PrepareParametersCullShadowCasters(active, cullData, shadowed.cullingParameters, shadowed);
        if (CountListsWithValidRendererCount(shadowed.cullingParameters.renderers) == 0)
            continue;
        JobFence local;
        if (occlusion)
        {
            shadowed.occlusionShadowCuller = umbra->CreateShadowCuller();
            ShadowCullerJobData* data = static_cast<ShadowCullerJobData*>(
                ORVEX_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowCullerJobData), 16));
            if (data != nullptr)
            {
                data->results = &results;
                data->parameters = &shadowed.cullingParameters;
                data->shadowCuller = shadowed.occlusionShadowCuller;
                ScheduleJobDepends(local, CreateShadowCullerJob, data, results.combinedDynamicListFence,
                                   kHighJobPriority);
            }
        }
        // With no occlusion the casters wait only for the scene lists they read.
        const JobFence& dependsOn = occlusion ? local : results.sceneCullingFence;
        ScheduleLightCasterJobs(shadowed, active, cullData, ExcludeLightmappedCasters(source, *active.light),
                                CullDirectionalShadowCastersJob,
                                CombineDirectionalShadowCasterCullignIndexListsAndDestroyJob, dependsOn, results);
        // The fences are let go without waiting, here and after the loop: the slices already
        // depend on the culler job, and completion is tracked by the light's own cullJobFence.
        ClearFenceWithoutSync(local);
    }
    ClearFenceWithoutSync(results.combinedDynamicListFence);
}

// Both ends of the range are respected, and lights past the end of the array are ignored. The
// slices depend on scene culling directly, as no shadow culler is built for these lights.
void CullLocalLightShadowCasters(int begin, int end, bool unused, CullResults& results)
{
    (void)unused;
    if (results.shadowCullData == nullptr)
        return;
    const ShadowCullData& cullData = *results.shadowCullData;
    const SceneCullingParameters& source =
        cullData.sceneCullParameters != nullptr ? *cullData.sceneCullParameters : results.sceneCullParameters;
    for (int i = begin; i < end && i < (int)results.shadowedLights.size(); ++i)
    {
        ShadowedLight& shadowed = results.shadowedLights[(size_t)i];
        const ActiveLight& active = results.activeLights.lights[(size_t)shadowed.lightIndex];
        shadowed.cullingParameters = source;
        PrepareParametersCullShadowCasters(active, cullData, shadowed.cullingParameters, shadowed);
        ScheduleLightCasterJobs(shadowed, active, cullData, ExcludeLightmappedCasters(source, *active.light),
                                CullLocalShadowCastersJob, CombineLocalShadowCasterCullignIndexListsAndDestroyJob,
                                results.sceneCullingFence, results);
    }
}
