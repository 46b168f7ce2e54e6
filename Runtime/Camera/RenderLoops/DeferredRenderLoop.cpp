#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"

void DoDeferredRenderLoop(RenderLoopContext& context, RenderObjectDataContainer& objects,
                          RenderObjectDataContainer& leftovers, RenderTexture*& depthRT, RenderTexture*& depthNormalsRT,
                          RenderTexture*& shadowRT, ActiveLights& lights, bool linear, bool& depthResolved)
{
    leftovers = objects;
}
