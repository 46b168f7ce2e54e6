// The render textures' switch lives with the device, below the shader library, whose grab-pass
// support check reads it; the render textures themselves are in the textures library above.
#include "Runtime/Graphics/RenderTexture.h"

#include "Runtime/Shaders/GraphicsCaps.h"

bool gIsRenderTexEnabled = true; // main thread

bool RenderTexture::IsEnabled()
{
    return gGraphicsCaps.hasRenderToTexture && gIsRenderTexEnabled;
}
