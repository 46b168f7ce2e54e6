// The render textures' switch lives with the device, below the shader library, whose grab-pass
// support check reads it; the render textures themselves are in the textures library above.
#include "Runtime/Graphics/RenderTexture.h"

#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
bool s_EnabledSwitch = true; // main thread
} // namespace

bool RenderTexture::IsEnabled()
{
    return gGraphicsCaps.hasRenderToTexture && s_EnabledSwitch;
}

void RenderTexture::SetEnabledSwitch(bool on)
{
    s_EnabledSwitch = on;
}
