#pragma once

// Scene culling: one camera's parameters into the visible index lists of the five renderer lists
// and the visible nodes the render draws. The per-node tests run as job kernels over flat node,
// bounds and index spans; nodes of non-admitted layers, removed renderers and deselected LOD
// levels are dropped before any bounds are read, and renderers are touched only once visible.

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Threads/JobBatchDispatcher.h"

bool IsNodeVisibleFast(const Orvex::SceneNode& node, const SceneCullingParameters& parameters);
// The per-layer distance test only; no frustum planes.
bool IsNodeVisibleSlow(const Orvex::SceneNode& node, const AABB& bounds,
                       const SceneCullingParameters& parameters);
bool IsNodeVisible(const Orvex::SceneNode& node, const AABB& bounds,
                   const SceneCullingParameters& parameters);

// Each filters in place: the survivors keep their order at the front and set the list's size.
void ProcessIndexListIsNodeVisibleStep1(const SceneCullingParameters& parameters,
                                        const Orvex::SceneNode* nodes, int begin, int end, IndexList& list);
void ProcessIndexListIsNodeVisibleStep2(const SceneCullingParameters& parameters,
                                        const Orvex::SceneNode* nodes, const AABB* bounds, IndexList& list);
void ProcessIndexListIsNodeVisibleInOut(const SceneCullingParameters& parameters,
                                        const Orvex::SceneNode* nodes, const AABB* bounds, IndexList& list);
// Keeps the boxes not entirely behind any culling plane, four planes per step.
void CullObjectsWithoutUmbra(const SceneCullingParameters& parameters, const AABB* bounds, IndexList& list);

// One range of one renderer list: the fast test, the planes, the layer distance and the custom
// callback, writing the survivors' indices to output (room for end - begin).
struct SceneCullingJob
{
    const SceneCullingParameters* parameters;
    const Orvex::SceneNode* nodes;
    const AABB* bounds;
    int begin;
    int end;
    int* output;

    bool Validate() const;
    // The number of survivors.
    int Run() const;
};

// Ranges for count nodes of one list: at least 256 per job, at most 2W + 2 and 16.
int CalculateSceneCullingRanges(BlockRange* ranges, int count, bool occlusionList);

// The whole cull of one camera (main thread): jobs, became-visible listeners, "OnWillRenderObject"
// under the scene's lock, then the visible renderers' transform data.
void CullScene(SceneCullingParameters& parameters, CullResults& results);
// The camera's own one-frame renderers (list 3) as visible nodes without any test, then the lights
// and per-object lights when asked; for callers that draw only those renderers.
void CullIntermediateRenderersOnly(SceneCullingParameters& parameters, CullResults& results);
// Schedules the list jobs; the output is valid once sceneCullingFence completes.
void CullScene(JobFence& occlusionQueryFence, JobFence& sceneCullingFence, SceneCullingParameters& parameters,
               CullingOutput& output);
// Sends "OnWillRenderObject" to each renderer's component under the scene's add/remove lock.
void InvokeOnWillRenderObject(const dynamic_array<BaseRenderer*>& renderers);
int CountListsWithValidRendererCount(const RendererCullData* renderers);
