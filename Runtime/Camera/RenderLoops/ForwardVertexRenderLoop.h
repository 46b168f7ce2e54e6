#pragma once

// The vertex-lit render loop over one object list: per object the vertex-lit sub-shader for its
// lightmap state, the usable ALWAYS, VERTEX, VERTEXLM or VERTEXLMRGBM passes and its vertex
// lights, then every (object, pass) entry sorted and drawn through the batch renderer with the
// render manager's renderables interleaved by queue.

#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"

struct ActiveLights;

// One pass of one object to draw.
struct RPDataVLit
{
    SInt32 objectIndex;
    UInt32 passData; // bits 0-7 the pass; kVLitFirstPass, kVLitMultiPass
};
static_assert(sizeof(RPDataVLit) == 8, "one entry is two words");

enum
{
    kVLitFirstPass = 1u << 16, // the object's first usable pass
    kVLitMultiPass = 1u << 17, // the object has two or more usable passes
};

// Whether a pass of that light mode draws for an object in that lightmap state; modes past
// VERTEXLMRGBM never do.
bool VertexLitPassModeUsable(int lightMode, bool lightmapped, bool useRGBM);

// Entry order: the opaque list groups equal set-ups and draws first passes first, the transparent
// list draws back to front.
struct VertexLitObjectSorter
{
    const RenderObjectData* objects;
    bool opaque;
    bool operator()(const RPDataVLit& a, const RPDataVLit& b) const;
};

void DoForwardVertexRenderLoop(RenderLoopContext& context, RenderObjectDataContainer& objects, bool opaque,
                               ActiveLights& lights, bool linear, bool clearFirst);
