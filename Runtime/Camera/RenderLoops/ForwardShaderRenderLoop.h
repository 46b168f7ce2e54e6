#pragma once

// The forward render loop over one object list of a camera. The least form while lights are not
// culled: each record's "ALWAYS" and "FORWARDBASE" passes (the vertex-lit passes for shaders
// without a forward sub-shader) drawn unlit, sorted as the forward loop sorts them, through the
// batch renderer, with the render manager's renderables interleaved by queue.

#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"

struct ActiveLights;

void DoForwardShaderRenderLoop(RenderLoopContext& context, RenderObjectDataContainer& objects, bool opaque,
                               bool disableDynamicBatching, RenderTexture* mainShadowMapRT, ActiveLights& lights,
                               bool linear, bool clearFirst);

// One pass of one object: bits 0-7 pass index, 8-15 light mode, 24 the object's first usable
// pass, 25 the object has two or more.
struct RenderPassData
{
    SInt32 objectIndex;
    UInt32 passInfo;
};

// The forward loop's orders of pass entries of the list's records.
struct RenderObjectSorter
{
    const RenderObjectData* objects;
    bool opaque;
    bool operator()(const RenderPassData& a, const RenderPassData& b) const;
};
