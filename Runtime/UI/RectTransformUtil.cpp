/*
 * Tests whether screen points hit a rect transform and snaps points and rects to the pixel grid of
 * a screen-space canvas. The hit test builds four world corners, then either casts a camera ray at
 * two triangles or measures the distance to the outline. Snapping adds the rounding offsets of the
 * ancestors below the canvas, maps the point into canvas space, rounds it there and maps it back.
 * Nothing is stored between calls, and a canvas that does not call for snapping leaves the input
 * unchanged.
 */
#include "Runtime/UI/RectTransformUtil.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Graphics/RectTransform/RectTransform.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/UI/Canvas.h"

#include <cmath>

namespace UI
{
namespace
{
// The canvas's rect transform and scale when snapping applies: a screen-space canvas with a
// non-zero root scale factor; null otherwise.
RectTransform* SnappingCanvas(Canvas* canvas, float& scale)
{
    if (canvas == nullptr || canvas->GetRenderMode() == Canvas::kWorldSpace)
        return nullptr;
    const Canvas* root = canvas->GetRootCanvas();
    // The root canvas's factor wins, so nested canvases share one pixel grid. The zero test below
    // protects the later divisions by scale.
    scale = root != nullptr ? root->GetScaleFactor() : canvas->GetScaleFactor();
    if (scale == 0.0f)
        return nullptr;
    return canvas->GetGameObject().QueryComponent<RectTransform>();
}

// Through M as a projective point; zero when |w| is at most 1e-7.
Vector3f MapPoint(const Matrix4x4f& m, const Vector3f& p)
{
    Vector3f out;
    m.PerspectiveMultiplyPoint3(p, out);
    return out;
}

// Rounds in scaled units on a grid shifted by origin, then divides back. With value 10.3, scale 2
// and origin 0, floor(20.6 + 0.5) is 21 and the result 10.5; with origin -0.5, floor(21.6) is 21,
// giving 20.5 / 2 = 10.25.
float Snap(float value, float scale, float origin)
{
    return (std::floor(value * scale - origin + 0.5f) + origin) / scale;
}

// Canvas space and back: snap there, keeping z.
Vector3f SnapThrough(const Matrix4x4f& toCanvas, const Matrix4x4f& fromCanvas, const Vector3f& p, float scale,
                     const Rectf& canvasRect)
{
    Vector3f q = MapPoint(toCanvas, p);
    q.x = Snap(q.x, scale, canvasRect.x);
    q.y = Snap(q.y, scale, canvasRect.y);
    return MapPoint(fromCanvas, q);
}

void CanvasMatrices(RectTransform& canvasTransform, Transform& transform, Matrix4x4f& toCanvas,
                    Matrix4x4f& fromCanvas)
{
    // The right-hand matrix applies first: local to world, then world to canvas.
    toCanvas = canvasTransform.GetWorldToLocalMatrix() * transform.GetLocalToWorldMatrix();
    Matrix4x4f::Invert_Full(toCanvas, fromCanvas);
}
} // namespace

float DistancePointToLineSegment(const Vector3f& point, const Vector3f& a, const Vector3f& b)
{
    const Vector3f ab = b - a;
    const float lengthSquared = Dot(ab, ab);
    // Coinciding ends would make the division below 0 / 0.
    if (lengthSquared == 0.0f)
        return Magnitude(point - a);
    // The projection's place along the segment, 0 at a and 1 at b. For a = (0,0,0), b = (4,0,0)
    // and point (6,0,0), t is 24 / 16 = 1.5, so the distance is taken to b: 2.
    const float t = Dot(point - a, ab) / lengthSquared;
    if (t < 0.0f)
        return Magnitude(point - a);
    if (t > 1.0f)
        return Magnitude(point - b);
    return Magnitude(point - (a + ab * t));
}

float DistanceToRectangle(const Vector3f (&corners)[4], const Vector2f& point)
{
    // Even-odd crossings over (c1, c0), (c2, c1), (c3, c2), (c0, c3).
    bool inside = false;
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& a = corners[(i + 1) % 4];
        const Vector3f& b = corners[i];
        // The comparison is half-open, so a corner shared by two edges is not counted twice;
        // horizontal edges fail it, which keeps b.y - a.y from being zero.
        if ((point.y < a.y) != (point.y < b.y) && point.x < (point.y - a.y) * (b.x - a.x) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    if (inside)
        return 0.0f;
    // A point on an edge can fail the crossing test and still get distance zero here. Both passes
    // ignore the corners' z.
    const Vector3f p(point.x, point.y, 0.0f);
    float best = INFINITY;
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f a(corners[i].x, corners[i].y, 0.0f);
        const Vector3f b(corners[(i + 1) % 4].x, corners[(i + 1) % 4].y, 0.0f);
        best = std::fmin(best, DistancePointToLineSegment(p, a, b));
    }
    return best;
}

bool PointInRectangle(const Vector2f& screenPoint, RectTransform* rectTransform, Camera* camera)
{
    if (rectTransform == nullptr)
        return true;
    const Rectf& r = rectTransform->GetRect();
    // The corners run around the outline; the edge walk in DistanceToRectangle and the split along
    // the 0-2 diagonal below both rely on it.
    Vector3f corners[4] = {Vector3f(r.x, r.y, 0), Vector3f(r.x, r.y + r.height, 0),
                           Vector3f(r.x + r.width, r.y + r.height, 0), Vector3f(r.x + r.width, r.y, 0)};
    for (Vector3f& corner : corners)
        corner = rectTransform->TransformPoint(corner);
    if (camera != nullptr)
    {
        const Ray ray = camera->ScreenPointToRay(screenPoint);
        float t = 0;
        return IntersectRayTriangle(ray, corners[0], corners[1], corners[2], &t) ||
               IntersectRayTriangle(ray, corners[0], corners[2], corners[3], &t);
    }
    return DistanceToRectangle(corners, screenPoint) == 0.0f;
}

Vector3f GetInheritedPixelAdjustment(Transform* transform, Transform* stop, float scale)
{
    // Only local x and y are read, so z stays zero. At scale 2 a local x of 10.3 gives 20.6, which
    // rounds to 21: 0.4 pixels, or 0.2 units after the final division. The scale must not be zero.
    Vector3f sum(0, 0, 0);
    for (Transform* ancestor = transform != nullptr ? transform->GetParent() : nullptr;
         ancestor != nullptr && ancestor != stop; ancestor = ancestor->GetParent())
    {
        const Vector3f& local = ancestor->GetLocalPosition();
        // 0.4999, not 0.5: a parent exactly on the half pixel rounds down.
        sum.x += std::floor(local.x * scale + 0.4999f) - local.x * scale;
        sum.y += std::floor(local.y * scale + 0.4999f) - local.y * scale;
    }
    return sum * (1.0f / scale);
}

Vector2f PixelAdjustPoint(const Vector2f& point, Transform* transform, Canvas* canvas)
{
    float scale = 0;
    RectTransform* canvasTransform = transform != nullptr ? SnappingCanvas(canvas, scale) : nullptr;
    if (canvasTransform == nullptr)
        return point;
    Matrix4x4f toCanvas, fromCanvas;
    CanvasMatrices(*canvasTransform, *transform, toCanvas, fromCanvas);
    const Vector3f o = GetInheritedPixelAdjustment(transform, canvasTransform, scale);
    const Vector3f q =
        SnapThrough(toCanvas, fromCanvas, Vector3f(point.x + o.x, point.y + o.y, o.z), scale, canvasTransform->GetRect());
    return Vector2f(q.x, q.y);
}

Rectf PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas)
{
    if (rectTransform == nullptr)
        return Rectf(0, 0, 0, 0);
    const Rectf r = rectTransform->GetRect();
    float scale = 0;
    RectTransform* canvasTransform = SnappingCanvas(canvas, scale);
    if (canvasTransform == nullptr)
        return r;
    Matrix4x4f toCanvas, fromCanvas;
    CanvasMatrices(*canvasTransform, *rectTransform, toCanvas, fromCanvas);
    const Vector3f o = GetInheritedPixelAdjustment(rectTransform, canvasTransform, scale);
    const Rectf& canvasRect = canvasTransform->GetRect();
    auto adjust = [&](float x, float y) {
        return SnapThrough(toCanvas, fromCanvas, Vector3f(x + o.x, y + o.y, o.z), scale, canvasRect);
    };
    // Each edge midpoint supplies one coordinate, so the size follows from two snapped edges and
    // is not rounded itself. With identity matrices, scale 1, no offsets and canvas origin 0, x =
    // 0.4 and width 1.2 snap to left 0 and right 2, so the width becomes 2.
    const Vector3f left = adjust(r.x, r.y + 0.5f * r.height);
    const Vector3f bottom = adjust(r.x + 0.5f * r.width, r.y);
    const Vector3f right = adjust(r.x + r.width, r.y + 0.5f * r.height);
    const Vector3f top = adjust(r.x + 0.5f * r.width, r.y + r.height);
    return Rectf(left.x, bottom.y, right.x - left.x, top.y - bottom.y);
}
} // namespace UI
