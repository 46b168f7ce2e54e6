#pragma once

// The GUI's textured rectangles (styles' backgrounds and images, scripts' Graphics.DrawTexture) are
// drawn by the GUI texture code of the text library, above this one: InstallGUILayerClasses fills
// the slot. Empty, nothing is drawn.

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"

class Texture;
namespace Orvex
{
class Material;
}

struct GUITextureDrawingHook
{
    void (*draw)(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder,
                 int rightBorder, int topBorder, int bottomBorder, ColorRGBA32 colour, Orvex::Material* material);
};
inline GUITextureDrawingHook g_GUITextureDrawingHook = {};
