#pragma once

// The deferred shading loop over the opaque list: every object once into four G-buffer targets
// with its DEFERRED passes, the stencil tagged as the pre-pass does, all lights accumulated into
// target 3 (with HDR, the camera target itself), then without HDR target 3 copied into the camera
// target by the light material's second pass. Objects without deferred passes come back in the
// forward list.

#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"

struct ActiveLights;

void DoDeferredRenderLoop(RenderLoopContext& context, RenderObjectDataContainer& objects,
                          RenderObjectDataContainer& leftovers, RenderTexture*& depthRT, RenderTexture*& depthNormalsRT,
                          RenderTexture*& shadowRT, ActiveLights& lights, bool linear, bool& depthResolved);
