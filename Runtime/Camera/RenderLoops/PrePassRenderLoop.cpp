#include "Runtime/Camera/RenderLoops/PrePassRenderLoop.h"

void DoPrePassRenderLoop(RenderLoopContext& context, RenderObjectDataContainer& objects,
                         RenderObjectDataContainer& leftovers, RenderTexture*& depthRT, RenderTexture*& depthNormalsRT,
                         RenderTexture*& shadowRT, ActiveLights& lights, bool linear, bool& depthResolved)
{
    leftovers = objects;
}
