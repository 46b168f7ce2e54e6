#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"

#include "PlatformDependent/Linux/CGL/CGL.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <GL/glew.h>

namespace
{
// The context the releasing thread had current; the next owner makes it current. Only one
// thread at a time touches it: hand-overs are acknowledged before the other side goes on.
CGLContextObj s_HandedOverContext = nullptr;
bool s_HandedOver = false;

bool MovesBetweenThreads()
{
    return GetGfxThreadingMode() == kGfxThreadingModeThreaded;
}
} // namespace

void GfxDeviceGL::ReleaseThreadOwnership()
{
    if (!MovesBetweenThreads() || s_HandedOver)
        return;
    s_HandedOverContext = CGLGetCurrentContext();
    if (s_HandedOverContext != nullptr)
        glFlush();
    // A context may be current on one thread only.
    CGLSetCurrentContext(nullptr);
    s_HandedOver = true;
}

void GfxDeviceGL::AcquireThreadOwnership()
{
    if (!MovesBetweenThreads() || !s_HandedOver)
        return;
    CGLSetCurrentContext(s_HandedOverContext);
    s_HandedOver = false;
}
