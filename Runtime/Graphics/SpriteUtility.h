#pragma once

// Outlines and tight meshes of a sprite's opaque pixels, in world units around its pivot.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <vector>

class Texture2D;

enum SpriteOutlineResult
{
    kSpriteOutlineDone,
    // Nothing produced: no texture, a window outside it or unreadable pixels.
    kSpriteOutlineNothing,
    // The tessellation needs more vertices than 16-bit indices reach; the mesh is left unchanged.
    kSpriteOutlineMeshTooLarge,
};

// The pixel window of a rect; true when it leaves the texture (left or bottom below 0, right or
// top more than one pixel beyond it). right and top are clamped to the texture.
bool GetSpriteMeshRectPixelBounds(int textureWidth, int textureHeight, const Rectf& rect, int& left,
                                  int& bottom, int& right, int& top);

// detail in [0, 1] (1 keeps the most vertices) or negative for automatic; an extrude of 0 still
// dilates by one pixel. Each output may be null; outputs not produced keep their contents.
// textureRect is relative to the pixel window.
SpriteOutlineResult
GenerateSpriteOutline(PPtr<Texture2D> texture, float pixelsToUnits, const Rectf& rect, const Vector2f& offset,
                      float detail, UInt8 alphaTolerance, bool holeDetection, UInt32 extrude,
                      std::vector<dynamic_array<Vector2f>>* outlines, dynamic_array<SpriteVertex>* vertices,
                      dynamic_array<UInt16>* indices, Rectf* textureRect, Vector4f* uvTransform);
