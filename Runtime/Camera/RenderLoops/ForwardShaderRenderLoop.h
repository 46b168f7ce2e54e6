#pragma once

// The forward render loop over one object list of a camera: per object the lights the light
// manager chooses, then for each usable pass a sorted entry; base passes draw with the main
// directional light, four vertex lights and SH lighting through the batch renderer, one additive
// pass per extra per-pixel light draws alone within the light's scissor rectangle, and shaders
// without a forward sub-shader draw their vertex-lit passes. The render manager's renderables
// are interleaved by queue. The lights whose shadows the list's receivers take get their shadow
// maps first; a directional light's is collected in screen space.

#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"

struct ActiveLights;
struct ForwardLightsBlock;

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

enum : UInt32
{
    kRenderPassFirst = 1u << 24,
    kRenderPassMulti = 1u << 25,
};

// The forward loop's orders of pass entries of the list's records; both end with the object
// index, so no two entries are equal.
struct RenderObjectSorter
{
    const RenderObjectData* objects;
    bool opaque;
    bool operator()(const RenderPassData& a, const RenderPassData& b) const;
};

// Sorts count entries into RenderObjectSorter's order through keys packed from each entry's record
// once, so that the sort compares words side by side instead of two records read at random.
void SortRenderPassData(const RenderObjectData* objects, bool opaque, RenderPassData* entries, size_t count);

// What decides whether a pass needs a set-up of its own.
struct ForwardShaderRenderState
{
    Orvex::Material* material;
    Shader* shader;
    float lodFade;
    UInt32 lightmapIndex;
    UInt32 propertyBlockHash;
    int subShaderIndex;
    int lightMode;
    int passIndex;
    const ForwardLightsBlock* lights;
    int receiveShadows;

    // The state before the first pass, equal to none.
    static ForwardShaderRenderState Initial();
    bool operator==(const ForwardShaderRenderState& o) const;
};

// Whether a pass of that light mode is drawn for an object. flags as FindForwardLightsParams.
bool ForwardPassModeUsable(int mode, UInt32 flags, int additionalLightCount, bool useRGBM);
