#pragma once

// Geometric services for canvas UI that scripts call: whether a screen point falls inside a rect
// transform, and snapping a point or a rect transform's rect to whole screen pixels of the canvas.

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class Camera;
class Transform;

namespace UI
{
class Canvas;
class RectTransform;

// True without a rect transform; with a camera, whether its ray through the point hits the rect;
// without, whether the point lies inside the rect's world corners (x and y; edges count).
bool PointInRectangle(const Vector2f& screenPoint, RectTransform* rectTransform, Camera* camera);
Vector2f PixelAdjustPoint(const Vector2f& point, Transform* transform, Canvas* canvas);
Rectf PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas);
// What the ancestors' sub-pixel positions add up to at the scale, from the parent up to stop.
Vector3f GetInheritedPixelAdjustment(Transform* transform, Transform* stop, float scale);
float DistanceToRectangle(const Vector3f (&corners)[4], const Vector2f& point);
float DistancePointToLineSegment(const Vector3f& point, const Vector3f& a, const Vector3f& b);
} // namespace UI
