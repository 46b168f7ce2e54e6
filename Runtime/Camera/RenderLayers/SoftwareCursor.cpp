/*
 * Draws the cursor texture as a plain quad at the mouse position, shifted by the hotspot, using
 * the shared GUI material.
 */
#include "Runtime/Camera/RenderLayers/SoftwareCursor.h"

#include "PlatformDependent/Common/Cursor.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerServices.h"

void Cursors::RenderSoftwareCursor()
{
    Texture2D* cursor = GetSoftwareCursor();
    if (cursor == nullptr)
        return;
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen != nullptr && !screen->GetShowCursor())
        return;
    GfxDevice& device = GetGfxDevice();
    DeviceMVPMatricesState saved(device);
    SetupPixelCorrectCoordinates();
    InputManager* input = GetInputManagerPtr();
    const Vector2f mouse = input != nullptr ? input->GetMousePosition() : Vector2f(0.0f, 0.0f);
    const Vector2f hotspot = GetCursorHotspot();
    const float w = (float)cursor->GetGLWidth();
    const float h = (float)cursor->GetGLHeight();
    // The negative height flips the quad for y-up coordinates. Mouse (100, 200), hotspot (4, 6)
    // and a 32 x 32 cursor give a top edge at 206 and a bottom edge at 174. The casts keep the
    // position on whole pixels.
    const Rectf rect((float)(int)(mouse.x - hotspot.x), (float)(int)(mouse.y + hotspot.y), w, -h);
    // 128 in each channel is about half, which the shader doubles back to the texture's own
    // colours.
    DrawGUITexture(rect, cursor, ColorRGBA32(128, 128, 128, 128), nullptr);
}

void Cursors::InstallSoftwareCursorRendering()
{
    g_RenderSoftwareCursor = RenderSoftwareCursor;
}
