#pragma once

// Per-object light lists: after scene and light culling, every visible renderer gets the active
// lights that can affect it, sorted by decreasing importance, for the forward and vertex-lit
// loops and the light manager. Runs as jobs of at least nodes × lights / 500 + 1 nodes; readers
// wait for the cull results' per-object light fence.

#include "Runtime/Camera/CullResults.h"

// Schedules the jobs on fence and returns at once; with no nodes or no lights both outputs stay
// empty. offsets gets one entry per node plus the total.
void CullAllPerObjectLights(JobFence& fence, int renderPath, dynamic_array<VisibleNode>& nodes,
                            const ActiveLights& activeLights, dynamic_array<CulledLight>& culledLights,
                            dynamic_array<UInt32>& offsets);

// Appends one entry with its importance: luminance, times the approximate attenuation at the
// centre for local lights or 16 for a shadowed directional light, plus the render-mode bias.
void AddLight(const ActiveLights& activeLights, const Vector3f& objectCentre, int lightIndex,
              dynamic_array<CulledLight>& list);
// True when the spot light cannot affect the object.
bool IsSpotLightCulled(const ActiveLight& activeLight, UInt32 layerMask, bool bakedLit, bool dualLightmaps,
                       const AABB& worldBounds, const AABB& localBounds, const Matrix4x4f& worldMatrix);

// The nodes per job for that many nodes and lights: at least nodes × lights / 500 + 1.
int CalculatePerObjectLightsMinNodesPerJob(size_t nodeCount, size_t lightCount);

// One node range's lists: for each node its offset into the job's entries, its entries in
// decreasing importance and its off-screen flag.
struct PerObjectLightCullingJob
{
    VisibleNode* nodes;
    const UInt8* needsLights; // one bit per node of the whole list
    const ActiveLights* activeLights;
    int renderPath;
    bool dualLightmaps;
    bool hasLightProbeTetrahedra;
    bool lightProbesBaked;
    int begin;
    int end;
    UInt32* offsets; // written from begin on
    dynamic_array<CulledLight>* entries;

    bool Validate() const;
    void Run() const;
};
