#pragma once

// The vertex-lit render loop over one object list. The least form draws as the least forward
// loop does.

#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"

struct ActiveLights;

void DoForwardVertexRenderLoop(RenderLoopContext& context, RenderObjectDataContainer& objects, bool opaque,
                               ActiveLights& lights, bool linear, bool clearFirst);
