/*
 * Filters the scene's renderer lists down to visible nodes and fills CullResults from them. The
 * lower CullScene may start an occlusion query, then splits the lists into blocks; each range job
 * filters within its own part of the index array and a combine step closes the gaps. The upper
 * CullScene builds VisibleNode entries, runs the will-render handlers, copies transforms and culls
 * per-object lights, in that order, since later stages read earlier results. Fences keep this
 * order across threads; without a job queue the same functions run inline. Job blocks point at the
 * parameters and output, which must outlive the jobs.
 */
#include "Runtime/Camera/SceneCulling.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/Culling/PerObjectLightCulling.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Graphics/LOD/LODGroupManager.h"
#include "Runtime/Interfaces/IUmbra.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>

namespace
{
// Smallest block wanted when a list is split, so that short lists do not turn into many tiny jobs.
const int kMinIndicesPerCullingJob = 256;

// One block per non-empty renderer list, freed by the list's combine step.
struct SceneCullingJobData
{
    const SceneCullingParameters* parameters;
    const void* occlusionBuffer; // the occlusion query's output, or null
    RendererCullData cullData;
    // A pointer rather than a copy: the query's combine step can still clear the flag after this
    // block was filled, and the range jobs must see that.
    const bool* useOcclusionCulling;
    int listIndex;
    IndexList* visibleList;
    // Each rangeSize changes meaning: it is the block's length before its range job runs and the
    // number of survivors afterwards. The start index stays, so the combine step knows where the
    // survivors lie.
    BlockRange ranges[16];
    int rangeCount;
};

// Also the length of the arrays in OcclusionQueryJobData, so the job count chosen in CullScene may
// not exceed it.
const int kMaxOcclusionQueryJobs = 6;

// One block per cull with occlusion, freed by the query's combine step.
struct OcclusionQueryJobData
{
    const SceneCullingParameters* parameters;
    int jobCount;
    Umbra::Visibility* visibilities[kMaxOcclusionQueryJobs]; // 0 is the output's own
    // One entry per job, so the jobs report without locking; the combine step reads them after all
    // have finished.
    UInt8 failed[kMaxOcclusionQueryJobs];
    CullingOutput* output;
};

// Computes one share of the query, selected by jobIndex out of jobCount, into that job's own
// visibility object. A missing module or a visibility that could not be allocated counts as a
// failure.
void OcclusionQueryJob(void* userData, unsigned int jobIndex)
{
    OcclusionQueryJobData& data = *static_cast<OcclusionQueryJobData*>(userData);
    IUmbra* umbra = GetIUmbra();
    data.failed[jobIndex] = umbra == nullptr || data.visibilities[jobIndex] == nullptr ||
                            umbra->QueryPortalVisibility(data.visibilities[jobIndex], *data.parameters,
                                                         (int)data.parameters->occlusionQueryFlags,
                                                         (int)jobIndex, data.jobCount);
}

void OcclusionQueryCombineJob(void* userData)
{
    OcclusionQueryJobData* data = static_cast<OcclusionQueryJobData*>(userData);
    IUmbra* umbra = GetIUmbra();
    CullingOutput& output = *data->output;
    // One failed share spoils the whole query, because the merged list would lack the nodes which
    // that share should have found.
    bool failed = umbra == nullptr;
    for (int i = 0; i < data->jobCount; ++i)
        failed |= data->failed[i] != 0;
    // A failed query leaves list 0 to the planes, like the other lists.
    if (failed)
        output.useOcclusionCulling = false;
    else
    {
        // The shares can report the same node more than once, so they are merged without
        // duplicates into list 0.
        IndexList& list = output.visible[kStaticRenderers];
        umbra->RemoveDuplicatesFromMultipleIndexLists(list, data->parameters->occlusionTome, data->visibilities,
                                                      data->jobCount);
        const RendererCullData& statics = data->parameters->renderers[kStaticRenderers];
        // The remaining tests on layer, removal, LOD and distance are applied here, since the
        // range job returns early for list 0 after a successful query.
        ProcessIndexListIsNodeVisibleInOut(*data->parameters, statics.nodes, statics.bounds, list);
    }
    // Starts at 1 because entry 0 belongs to the output and is still needed: its occlusion buffer
    // is read by the range jobs of the other lists.
    for (int i = 1; i < data->jobCount; ++i)
        if (umbra != nullptr && data->visibilities[i] != nullptr)
            umbra->FreeVisibility(data->visibilities[i], true, kMemTempJobAlloc);
    ORVEX_FREE(kMemTempJobAlloc, data);
}

inline bool LayerAdmitted(UInt32 mask, int layer)
{
    // Masking keeps the shift within 0 to 31, and the unsigned 1 makes bit 31 valid. Layer 5 tests
    // 0x20, for example, and a layer of 33 would test bit 1.
    return (mask & (1u << (layer & 31))) != 0;
}

// Every case without usable LOD data counts as selected, so a node is hidden only when its group's
// active mask shares no bit with its own. A group mask of 1 hides a node with mask 2 and keeps one
// with mask 3.
inline bool LODLevelSelected(const Orvex::SceneNode& node, const SceneCullingParameters& parameters)
{
    if (node.lodLevelMask == 0 || parameters.lodData == nullptr)
        return true;
    if (node.lodDataIndex >= parameters.lodDataCount)
        return true; // no manager answers for it: nothing deselects the node
    const LODCullArrays& arrays = parameters.lodData[node.lodDataIndex];
    if (arrays.lodMasks == nullptr || (int)node.lodGroupIndex >= arrays.count)
        return true;
    return (arrays.lodMasks[node.lodGroupIndex] & node.lodLevelMask) != 0;
}

// The regrouped planes in registers: per group its x, y, z, distance and |x|, |y|, |z| lanes.
struct PlaneGroups
{
    __m128 n[kOptimizedPlaneGroups][7];
    int count;

    PlaneGroups(const float* optimizedPlanes, int groups)
        : count(groups)
    {
        // Clearing the sign bit of each float gives its absolute value without a branch.
        const __m128 signMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
        for (int g = 0; g < groups; ++g)
        {
            // A group takes 16 floats, with four planes side by side: group 1 has its x values in
            // floats 16 to 19 and its distances in 28 to 31. The aligned load requires the array
            // to start on a 16-byte boundary.
            const float* p = optimizedPlanes + g * 16;
            for (int k = 0; k < 4; ++k)
                n[g][k] = _mm_load_ps(p + 4 * k);
            for (int k = 0; k < 3; ++k)
                n[g][4 + k] = _mm_and_ps(n[g][k], signMask);
        }
    }

    // False when the box lies entirely behind one of the planes.
    bool BoxInside(const AABB& box) const
    {
        const __m128 cx = _mm_set1_ps(box.m_Center.x), cy = _mm_set1_ps(box.m_Center.y),
                     cz = _mm_set1_ps(box.m_Center.z);
        const __m128 ex = _mm_set1_ps(box.m_Extent.x), ey = _mm_set1_ps(box.m_Extent.y),
                     ez = _mm_set1_ps(box.m_Extent.z);
        for (int g = 0; g < count; ++g)
        {
            const __m128* q = n[g];
            // The signed distance of the box centre from four planes at once.
            const __m128 dist = _mm_add_ps(
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(q[0], cx), _mm_mul_ps(q[1], cy)), _mm_mul_ps(q[2], cz)),
                q[3]);
            // The farthest the box extends along each normal. For normal (1, 0, 0), distance -5
            // and extent 1, a centre at x = 3 gives -2 + 1 = -1 and is rejected, while x = 4.5
            // gives -0.5 + 1 = 0.5 and is kept.
            const __m128 reach =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(q[4], ex), _mm_mul_ps(q[5], ey)), _mm_mul_ps(q[6], ez));
            // All four lanes are tested, also in a partly filled last group, so its spare lanes
            // must hold planes that reject nothing.
            if (_mm_movemask_ps(_mm_cmplt_ps(_mm_add_ps(dist, reach), _mm_setzero_ps())) != 0)
                return false;
        }
        return true;
    }
};

int PlaneGroupCount(const CullingParameters& parameters)
{
    int count = parameters.cullingPlaneCount;
    if (count < 0)
        count = 0;
    if (count > kMaxCullingPlanes)
        count = kMaxCullingPlanes;
    // Rounds up to whole groups of four: 6 planes need 2 groups and 10 need 3. With 0 planes there
    // are no groups, and every box passes.
    return (count + 3) / 4;
}

// Filters one block of a list. It writes only to its own part of the shared index array and its
// own range entry, which lets the blocks run side by side.
void SceneCullingRangeJob(void* userData, unsigned int rangeIndex)
{
    SceneCullingJobData& data = *static_cast<SceneCullingJobData*>(userData);
    BlockRange& range = data.ranges[rangeIndex];
    // The occlusion query produced list 0 itself.
    if (data.listIndex == kStaticRenderers && *data.useOcclusionCulling)
        return;
    if (*data.useOcclusionCulling && data.occlusionBuffer != nullptr)
    {
        // The occlusion buffer stands in for the planes.
        IUmbra* umbra = GetIUmbra();
        // A view of the shared array that begins at this block's offset. The stored values remain
        // indices into the whole list, not into the block.
        IndexList list = {data.visibleList->indices + range.startIndex, 0, range.rangeSize};
        const SceneCullingParameters& parameters = *data.parameters;
        ProcessIndexListIsNodeVisibleStep1(parameters, data.cullData.nodes, range.startIndex,
                                           range.startIndex + range.rangeSize, list);
        if (umbra != nullptr)
            umbra->CullDynamicObjectsUmbra(data.cullData.bounds,
                                           static_cast<const Umbra::OcclusionBuffer*>(data.occlusionBuffer), list);
        // The distance tests come after the occlusion test, so they run only on its survivors.
        ProcessIndexListIsNodeVisibleStep2(parameters, data.cullData.nodes, data.cullData.bounds, list);
        if (parameters.customCullCallback != nullptr)
            parameters.customCullCallback(data.cullData.nodes, data.cullData.bounds, list,
                                          parameters.customCullUserData);
        range.rangeSize = list.size;
        return;
    }
    SceneCullingJob job;
    job.parameters = data.parameters;
    job.nodes = data.cullData.nodes;
    job.bounds = data.cullData.bounds;
    job.begin = range.startIndex;
    job.end = range.startIndex + range.rangeSize;
    job.output = data.visibleList->indices + range.startIndex;
    // An invalid job reports no survivors, so the combine step skips its block instead of reading
    // unfilled indices.
    range.rangeSize = job.Validate() ? job.Run() : 0;
}

// Packs the blocks' survivors to the front in block order, which preserves the node order.
void SceneCullingCombineJob(void* userData)
{
    SceneCullingJobData* data = static_cast<SceneCullingJobData*>(userData);
    if (!(data->listIndex == kStaticRenderers && *data->useOcclusionCulling))
    {
        IndexList& list = *data->visibleList;
        int total = 0;
        for (int r = 0; r < data->rangeCount; ++r)
        {
            const BlockRange& range = data->ranges[r];
            // Blocks at 0 and 256 with 250 and 200 survivors move the second run from 256 to 250.
            // Source and destination overlap there, hence memmove. The destination never lies
            // beyond the source, as no block keeps more than it was given.
            if (range.startIndex != total && range.rangeSize > 0)
                std::memmove(list.indices + total, list.indices + range.startIndex,
                             sizeof(int) * (size_t)range.rangeSize);
            total += range.rangeSize;
        }
        list.size = total;
    }
    // The block is gone after this, so nothing may use it once the combine step could have run.
    ORVEX_FREE(kMemTempJobAlloc, data);
}

// A visible node's renderer and LOD fade; its transform part is copied once the handlers ran.
void StartVisibleNode(const SceneCullingParameters& parameters, const Orvex::SceneNode& node, VisibleNode& out)
{
    // The entry comes from uninitialized storage, so it is cleared before single fields are set.
    std::memset(static_cast<void*>(&out), 0, sizeof(out));
    out.renderer = node.renderer;
    float fade = 0.0f;
    // Uses the same guards as LODLevelSelected: a node kept visible for lack of LOD data gets a
    // fade of 0 here.
    if (node.lodLevelMask != 0 && parameters.lodData != nullptr && node.lodDataIndex < parameters.lodDataCount)
    {
        const LODCullArrays& arrays = parameters.lodData[node.lodDataIndex];
        if (arrays.lodMasks != nullptr && (int)node.lodGroupIndex < arrays.count)
            fade = LODGroupManager::CalculateLODFade(node.lodGroupIndex, node.lodLevelMask, arrays.lodMasks,
                                                     arrays.lodFades);
    }
    out.lodFade = fade;
}

// Builds results.nodes and the will-render list from the visible lists.
void PrepareSceneNodesJob(void* userData)
{
    CullResults& results = *static_cast<CullResults*>(userData);
    const SceneCullingParameters& parameters = results.sceneCullParameters;
    for (int listIndex = 0; listIndex < kVisibleListCount; ++listIndex)
    {
        const IndexList& visible = results.sceneCullingOutput.visible[listIndex];
        const RendererCullData& list = parameters.renderers[listIndex];
        if (visible.size <= 0)
            continue;
        // Indices, not pointers, mark where a list's entries begin, because growing the array can
        // move it. If the first two lists keep 3 and 2 nodes, they fill entries 0 to 2 and 3 to 4.
        const size_t first = results.nodes.size();
        results.nodes.resize_uninitialized(first + (size_t)visible.size);
        for (int i = 0; i < visible.size; ++i)
        {
            const Orvex::SceneNode& node = list.nodes[visible.indices[i]];
            if (node.needsWillRenderCallback)
                results.willRenderCallbackRenderers.push_back(node.renderer);
            StartVisibleNode(parameters, node, results.nodes[first + (size_t)i]);
        }
    }
}

// The visible nodes' copy of their renderers' transform information, in slices on the workers.
// A slice leaves a node whose renderer is dirty to the main thread, which alone refreshes.
struct TransformCopyJobData
{
    VisibleNode* nodes;
    BlockRange ranges[16];
    UInt8 leftDirty[16];
};

void CopyCleanTransformInfoJob(void* userData, unsigned int rangeIndex)
{
    TransformCopyJobData& data = *static_cast<TransformCopyJobData*>(userData);
    const BlockRange& range = data.ranges[rangeIndex];
    bool leftDirty = false;
    for (int i = range.startIndex; i < range.startIndex + range.rangeSize; ++i)
    {
        VisibleNode& node = data.nodes[i];
        // Dereferenced without a check, because IsNodeVisibleFast admits no node with a null
        // renderer.
        const BaseRenderer& renderer = *node.renderer;
        if (renderer.IsTransformInfoDirty())
            leftDirty = true;
        else
            static_cast<BaseRenderer::TransformInfo&>(node) = renderer.GetTransformInfo();
    }
    data.leftDirty[rangeIndex] = leftDirty ? 1 : 0;
}

// Without a job queue (tests, tools) the same work runs here, in the order the jobs would.
bool HaveJobQueue()
{
    return GetJobQueue() != nullptr;
}
} // namespace

// Reads the node alone and never its bounds, which lets callers put it before the costlier tests.
bool IsNodeVisibleFast(const Orvex::SceneNode& node, const SceneCullingParameters& parameters)
{
    return LayerAdmitted(parameters.cullingMask, node.layer) && node.renderer != nullptr &&
           !node.pendingRemoval && LODLevelSelected(node, parameters);
}

bool IsNodeVisibleSlow(const Orvex::SceneNode& node, const AABB& bounds,
                       const SceneCullingParameters& parameters)
{
    const float distance = parameters.layerCullDistances[node.layer & 31];
    if (parameters.layerCullMode == kLayerCullSpherical)
    {
        // Zero means no limit in this mode. Otherwise only the box centre counts, not its extent,
        // and squared lengths avoid a square root: with distance 10, a squared length of 100 still
        // passes.
        if (distance == 0.0f)
            return true;
        return SqrMagnitude(bounds.m_Center - parameters.position) <= distance * distance;
    }
    // Here the layer's value replaces the distance term of plane 5, so zero is an ordinary value
    // and that plane must be filled in. With normal (0, 0, -1), value 50 and z extent 2, a centre
    // at z = 51 gives -51 + 50 + 2 = 1 and passes, while z = 53 gives -1 and fails.
    if (parameters.layerCullMode == kLayerCullPlanar)
    {
        const Vector3f& n = parameters.cullingPlanes[5].normal;
        const float reach = std::fabs(n.x) * bounds.m_Extent.x + std::fabs(n.y) * bounds.m_Extent.y +
                            std::fabs(n.z) * bounds.m_Extent.z;
        return Dot(n, bounds.m_Center) + distance + reach >= 0.0f;
    }
    return true;
}

bool IsNodeVisible(const Orvex::SceneNode& node, const AABB& bounds, const SceneCullingParameters& parameters)
{
    return IsNodeVisibleFast(node, parameters) && IsNodeVisibleSlow(node, bounds, parameters);
}

// Overwrites the list with the indices that pass, without consulting reservedSize, so there must
// be room for end - begin entries.
void ProcessIndexListIsNodeVisibleStep1(const SceneCullingParameters& parameters,
                                        const Orvex::SceneNode* nodes, int begin, int end, IndexList& list)
{
    int size = 0;
    for (int i = begin; i < end; ++i)
        if (IsNodeVisibleFast(nodes[i], parameters))
            list.indices[size++] = i;
    list.size = size;
}

void ProcessIndexListIsNodeVisibleStep2(const SceneCullingParameters& parameters,
                                        const Orvex::SceneNode* nodes, const AABB* bounds, IndexList& list)
{
    int size = 0;
    for (int i = 0; i < list.size; ++i)
    {
        const int index = list.indices[i];
        // Filtering in place works because size never exceeds i: a write lands only on entries
        // that were already read.
        if (IsNodeVisibleSlow(nodes[index], bounds[index], parameters))
            list.indices[size++] = index;
    }
    list.size = size;
}

void ProcessIndexListIsNodeVisibleInOut(const SceneCullingParameters& parameters,
                                        const Orvex::SceneNode* nodes, const AABB* bounds, IndexList& list)
{
    int size = 0;
    for (int i = 0; i < list.size; ++i)
    {
        const int index = list.indices[i];
        if (IsNodeVisible(nodes[index], bounds[index], parameters))
            list.indices[size++] = index;
    }
    list.size = size;
}

// Tests the planes only; layer, LOD and distance tests are left to the other filters.
void CullObjectsWithoutUmbra(const SceneCullingParameters& parameters, const AABB* bounds, IndexList& list)
{
    const PlaneGroups planes(parameters.optimizedPlanes, PlaneGroupCount(parameters));
    int size = 0;
    for (int i = 0; i < list.size; ++i)
    {
        const int index = list.indices[i];
        if (planes.BoxInside(bounds[index]))
            list.indices[size++] = index;
    }
    list.size = size;
}

bool SceneCullingJob::Validate() const
{
    // An empty range may come without nodes and bounds, but the parameters and output are always
    // required, since Run uses them regardless.
    return parameters != nullptr && output != nullptr && begin >= 0 && end >= begin &&
           (begin == end || (nodes != nullptr && bounds != nullptr));
}

int SceneCullingJob::Run() const
{
    // Step 1, the planes and step 2 in one walk: a node's bounds are read only after its fast
    // test passed, and the survivors come out in the same order as from the three filters.
    const SceneCullingParameters& p = *parameters;
    const PlaneGroups planes(p.optimizedPlanes, PlaneGroupCount(p));
    IndexList list = {output, 0, end - begin};
    int size = 0;
    for (int i = begin; i < end; ++i)
    {
        const Orvex::SceneNode& node = nodes[i];
        if (!IsNodeVisibleFast(node, p))
            continue;
        const AABB& box = bounds[i];
        if (planes.BoxInside(box) && IsNodeVisibleSlow(node, box, p))
            output[size++] = i;
    }
    list.size = size;
    if (parameters->customCullCallback != nullptr)
        parameters->customCullCallback(nodes, bounds, list, parameters->customCullUserData);
    // Returns the list's size rather than the local counter, because the callback receives the
    // list and may shorten it.
    return list.size;
}

int CalculateSceneCullingRanges(BlockRange* ranges, int count, bool occlusionList)
{
    // One block is enough when the query fills list 0, as its range job returns at once. If the
    // query fails, that single block is culled by the planes.
    if (occlusionList)
        return ConfigureBlockRanges(ranges, count, 1);
    return ConfigureBlockRangesWithMinIndicesPerJob(ranges, count, kMinIndicesPerCullingJob);
}

int CountListsWithValidRendererCount(const RendererCullData* renderers)
{
    int count = 0;
    for (int i = 0; i < kVisibleListCount; ++i)
        count += renderers[i].rendererCount != 0 ? 1 : 0;
    return count;
}

// Schedules the culling of all lists and returns without waiting when a job queue exists. The
// visible lists may be read only after sceneCullingFence is synced.
void CullScene(JobFence& occlusionQueryFence, JobFence& sceneCullingFence, SceneCullingParameters& parameters,
               CullingOutput& output)
{
    // The occlusion query needs the module, the data and the output's visibility; without them
    // list 0 is culled by the planes.
    IUmbra* umbra = GetIUmbra();
    if (umbra == nullptr || parameters.occlusionTome == nullptr || output.visibility == nullptr ||
        parameters.renderers[kStaticRenderers].rendererCount == 0)
        output.useOcclusionCulling = false;
    const bool jobs = HaveJobQueue();
    // Emptied before the query, which fills list 0, is scheduled.
    for (int listIndex = 0; listIndex < kVisibleListCount; ++listIndex)
        output.visible[listIndex].size = 0;
    const void* occlusionBuffer = nullptr;
    if (output.useOcclusionCulling)
    {
        OcclusionQueryJobData* query = static_cast<OcclusionQueryJobData*>(
            ORVEX_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(OcclusionQueryJobData), 16));
        if (query == nullptr)
            output.useOcclusionCulling = false;
        else
        {
            // Zeroing leaves visibilities null until allocated, a state that both the query job
            // and the clean-up check for.
            std::memset(static_cast<void*>(query), 0, sizeof(*query));
            query->parameters = &parameters;
            // Splitting needs a queue with at least 3 threads; otherwise a single job covers the
            // query.
            query->jobCount = jobs && GetJobQueueThreadCount() >= 3 ? kMaxOcclusionQueryJobs : 1;
            query->output = &output;
            query->visibilities[0] = output.visibility;
            for (int i = 1; i < query->jobCount; ++i)
                query->visibilities[i] = umbra->AllocateVisibility(parameters.occlusionTome, nullptr, kMemTempJobAlloc);
            // Only the pointer is fetched here. The range jobs read the buffer later, after
            // waiting for the occlusion fence.
            occlusionBuffer = umbra->GetUmbraVisibilityOutputBuffer(output.visibility);
            if (jobs)
                ScheduleForEach(occlusionQueryFence, OcclusionQueryJob, query, query->jobCount,
                                OcclusionQueryCombineJob);
            else
            {
                for (int i = 0; i < query->jobCount; ++i)
                    OcclusionQueryJob(query, (unsigned int)i);
                OcclusionQueryCombineJob(query);
            }
        }
    }
    if (jobs)
        BeginJobSet(sceneCullingFence, CountListsWithValidRendererCount(parameters.renderers));
    for (int listIndex = 0; listIndex < kVisibleListCount; ++listIndex)
    {
        const RendererCullData& cullData = parameters.renderers[listIndex];
        IndexList& visible = output.visible[listIndex];
        // Each block filters at its own offset, so the array must have room for every renderer,
        // not just the visible ones. A skipped list stays at the size 0 set above.
        if (cullData.rendererCount == 0 || visible.indices == nullptr ||
            visible.reservedSize < (int)cullData.rendererCount)
            continue;
        SceneCullingJobData* data = static_cast<SceneCullingJobData*>(
            ORVEX_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(SceneCullingJobData), 16));
        if (data == nullptr)
            continue;
        data->parameters = &parameters;
        data->occlusionBuffer = occlusionBuffer;
        data->cullData = cullData;
        data->useOcclusionCulling = &output.useOcclusionCulling;
        data->listIndex = listIndex;
        data->visibleList = &visible;
        data->rangeCount =
            CalculateSceneCullingRanges(data->ranges, (int)cullData.rendererCount,
                                        listIndex == kStaticRenderers && output.useOcclusionCulling);
        // Depends on the occlusion fence because the range jobs read the query's flag and buffer.
        // The combine step frees data, so it must not be used after this call.
        if (jobs)
            ScheduleForEachJobSet(sceneCullingFence, SceneCullingRangeJob, data, data->rangeCount,
                                  SceneCullingCombineJob, occlusionQueryFence);
        else
        {
            for (int r = 0; r < data->rangeCount; ++r)
                SceneCullingRangeJob(data, (unsigned int)r);
            SceneCullingCombineJob(data);
        }
    }
    if (jobs)
        EndJobSet(sceneCullingFence);
}

void InvokeOnWillRenderObject(const dynamic_array<BaseRenderer*>& renderers)
{
    if (renderers.empty())
        return;
    Orvex::Scene& scene = GetScene();
    // Handlers run arbitrary code, so the scene is told to refuse renderer changes while the loop
    // walks plain renderer pointers.
    scene.SetPreventAddRemoveRenderer(true);
    for (BaseRenderer* renderer : renderers)
    {
        // A renderer that is not also a component has nobody to receive the message and is passed
        // over.
        if (Orvex::Component* component = dynamic_cast<Orvex::Component*>(renderer))
        {
            MessageData data;
            component->SendMessageAny(kOnWillRenderObject, data);
        }
    }
    scene.SetPreventAddRemoveRenderer(false);
}

void CullScene(SceneCullingParameters& parameters, CullResults& results)
{
    CullScene(results.occlusionQueryFence, results.sceneCullingFence, parameters, results.sceneCullingOutput);
    // Scheduled now but started only once the lists are complete, so node building can overlap the
    // callbacks below.
    if (HaveJobQueue())
        ScheduleJobDepends(results.prepareNodesFence, PrepareSceneNodesJob, &results,
                           results.sceneCullingFence);
    // The lights are culled while the list jobs run.
    if (parameters.cullLights)
        CullLights(parameters, results);
    SyncFence(results.sceneCullingFence);

    // The fence above has finished the lists. The node job may be reading the same lists during
    // these callbacks, so listeners must treat them as read-only.
    GlobalCallbacks::Get().afterCullingOutputReady.Invoke(
        static_cast<const IndexList*>(results.sceneCullingOutput.visible),
        static_cast<const RendererCullData*>(results.sceneCullParameters.renderers));

    // From here on results.nodes and the will-render list are complete; neither may be read
    // earlier.
    if (HaveJobQueue())
        SyncFence(results.prepareNodesFence);
    else
        PrepareSceneNodesJob(&results);

    // Caster jobs still read renderer transforms and lists 2 and 3: before any handler runs or a
    // transform refreshes they finish.
    if (!results.willRenderCallbackRenderers.empty())
        SyncShadowCasterCulling(results);
    InvokeOnWillRenderObject(results.willRenderCallbackRenderers);

    // After the handlers, so the copied data shows what they changed. Clean renderers are only
    // read, so the workers copy them beside the caster jobs; the dirty ones are refreshed here.
    const int nodeCount = (int)results.nodes.size();
    TransformCopyJobData copy;
    copy.nodes = results.nodes.data();
    const int rangeCount =
        HaveJobQueue() ? ConfigureBlockRangesWithMinIndicesPerJob(copy.ranges, nodeCount, kMinIndicesPerCullingJob)
                       : 1;
    // Stays true when there is no slicing, so the loop below then copies every node itself.
    bool leftDirty = true;
    if (rangeCount > 1)
    {
        JobFence fence;
        ScheduleForEach(fence, CopyCleanTransformInfoJob, &copy, rangeCount, nullptr);
        // The copy data and its fence live on this stack frame, so the slices must finish before
        // the block is left.
        SyncFence(fence);
        leftDirty = false;
        for (int r = 0; r < rangeCount; ++r)
            leftDirty = leftDirty || copy.leftDirty[r] != 0;
    }
    if (leftDirty)
    {
        // Handlers imply that the caster jobs were already synced above. Otherwise the wait is put
        // off until the first dirty renderer, and does not happen at all if there is none.
        bool synced = !results.willRenderCallbackRenderers.empty();
        for (VisibleNode& node : results.nodes)
        {
            BaseRenderer* renderer = node.renderer;
            if (renderer->IsTransformInfoDirty())
            {
                if (!synced)
                    SyncShadowCasterCulling(results);
                synced = true;
                AABB bounds;
                // Called for its side effect of refreshing the transform information; the bounds
                // themselves are dropped.
                renderer->GetWorldAABB(bounds);
            }
            else if (rangeCount > 1)
                continue; // copied by its slice
            static_cast<BaseRenderer::TransformInfo&>(node) = renderer->GetTransformInfo();
        }
    }

    // Comes last because it takes the finished nodes, including the transform data just copied.
    if (parameters.cullLights)
        CullAllPerObjectLights(results.perObjectLightsFence, parameters.renderPath, results.nodes,
                               results.activeLights, results.perObjectLights, results.perObjectLightOffsets);
}

// Appends every intermediate renderer without layer, plane, LOD or distance tests, and sends no
// will-render messages. All nodes are built on the calling thread; only entries without a renderer
// are left out.
void CullIntermediateRenderersOnly(SceneCullingParameters& parameters, CullResults& results)
{
    const RendererCullData& list = parameters.renderers[kCameraIntermediate];
    for (UInt32 i = 0; i < list.rendererCount; ++i)
    {
        const Orvex::SceneNode& node = list.nodes[i];
        if (node.renderer == nullptr)
            continue;
        results.nodes.resize_uninitialized(results.nodes.size() + 1);
        // The reference holds only until the next resize, so it is taken anew in each pass of the
        // loop.
        VisibleNode& out = results.nodes.back();
        StartVisibleNode(parameters, node, out);
        BaseRenderer* renderer = node.renderer;
        if (renderer->IsTransformInfoDirty())
        {
            AABB bounds;
            renderer->GetWorldAABB(bounds); // refreshes the transform information
        }
        static_cast<BaseRenderer::TransformInfo&>(out) = renderer->GetTransformInfo();
    }
    if (parameters.cullLights)
    {
        CullLights(parameters, results);
        CullAllPerObjectLights(results.perObjectLightsFence, parameters.renderPath, results.nodes,
                               results.activeLights, results.perObjectLights, results.perObjectLightOffsets);
    }
}
