#include "Runtime/Camera/RenderLoops/ForwardVertexRenderLoop.h"

#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"

void DoForwardVertexRenderLoop(RenderLoopContext& context, RenderObjectDataContainer& objects, bool opaque,
                               ActiveLights& lights, bool linear, bool clearFirst)
{
    DoForwardShaderRenderLoop(context, objects, opaque, false, nullptr, lights, linear, clearFirst);
}
