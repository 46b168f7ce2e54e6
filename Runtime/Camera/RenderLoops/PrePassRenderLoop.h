#pragma once

// The light pre-pass (deferred lighting) loop. The least form draws nothing itself: every object
// goes back as a leftover, which the forward loop then draws.

#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"

struct ActiveLights;

void DoPrePassRenderLoop(RenderLoopContext& context, RenderObjectDataContainer& objects,
                         RenderObjectDataContainer& leftovers, RenderTexture*& depthRT, RenderTexture*& depthNormalsRT,
                         RenderTexture*& shadowRT, ActiveLights& lights, bool linear, bool& depthResolved);
