#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"

#include "Runtime/Shaders/GrabPass.h"

void CleanupAfterRenderLoop()
{
    ClearGrabPassFrameState();
}
