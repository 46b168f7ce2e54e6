/*
 * Checks the UI helpers that snap points to canvas pixels, hand parents' rounding down to children
 * and test screen points against rectangles. The fixture builds a small canvas with elements under
 * it, and the tests compare the helpers' answers with values worked out by hand. The snapping and
 * hit tests rely on the overlay root having scale 1, so that canvas units and screen pixels agree.
 */
#include "Runtime/UI/RectTransformUtil.h"

#include "Runtime/Camera/Camera.h"
#include "Tests/Runtime/UI/CanvasTestFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class RectTransformUtilityTest : public CanvasScreenTest
{
  protected:
    static UI::RectTransform& RectOf(Orvex::Component& component)
    {
        // The lookup result is dereferenced unchecked, so the component's object must carry a
        // RectTransform.
        return *component.GetGameObject().QueryComponent<UI::RectTransform>();
    }
    // An overlay root of scale 1 and one element directly under it at its origin.
    UI::Canvas& OverlayWithElement(UI::RectTransform*& element)
    {
        SetScreen(640, 480);
        UI::Canvas& canvas = NewCanvas("Canvas");
        canvas.SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
        element = &RectOf(NewElement("Element", TransformOf(canvas)));
        return canvas;
    }
};

TEST_F(RectTransformUtilityTest, PointsSnapToWholePixelsOfTheCanvas)
{
    UI::RectTransform* element = nullptr;
    UI::Canvas& canvas = OverlayWithElement(element);
    struct Case
    {
        Vector2f point, snapped;
    };
    // The second case pins halves going up: 10.5 becomes 11, where rounding to even would give 10.
    const Case cases[] = {{Vector2f(10.4f, 3.6f), Vector2f(10, 4)}, {Vector2f(10.5f, 3.5f), Vector2f(11, 4)}};
    for (const Case& c : cases)
        EXPECT_EQ(c.snapped, UI::PixelAdjustPoint(c.point, element, &canvas));
    // No canvas or a world-space canvas: unchanged.
    const Vector2f point(10.4f, 3.6f);
    EXPECT_EQ(point, UI::PixelAdjustPoint(point, element, nullptr));
    canvas.SetRenderMode(UI::Canvas::kWorldSpace);
    EXPECT_EQ(point, UI::PixelAdjustPoint(point, element, &canvas));
    EXPECT_EQ(Rectf(0, 0, 0, 0), UI::PixelAdjustRect(nullptr, &canvas));
}

// 0.4999, not 0.5: a parent on the half pixel rounds down.
TEST_F(RectTransformUtilityTest, AncestorsContributeTheirSubPixelRemainders)
{
    UI::RectTransform* element = nullptr;
    UI::Canvas& canvas = OverlayWithElement(element);
    UI::RectTransform& middle = RectOf(NewElement("Middle", TransformOf(canvas)));
    UI::RectTransform& leaf = RectOf(NewElement("Leaf", middle));
    struct Case
    {
        float x, contribution;
    };
    // The contribution is the rounded position minus the position: 0.3 goes to 0 and gives -0.3,
    // 0.6 goes to 1 and gives 0.4.
    const Case cases[] = {{0.3f, -0.3f}, {0.5f, -0.5f}, {0.6f, 0.4f}};
    for (const Case& c : cases)
    {
        // The leaf itself never moves, so a changed result can come only from its parent.
        middle.SetLocalPosition(Vector3f(c.x, 0, 0));
        EXPECT_NEAR(c.contribution, UI::GetInheritedPixelAdjustment(&leaf, &RectOf(canvas), 1.0f).x, 1e-5f) << c.x;
    }
}

TEST_F(RectTransformUtilityTest, ScreenPointsInsideRectangles)
{
    // Without a camera, by the world corners; a point on an edge is inside.
    UI::RectTransform* element = nullptr;
    OverlayWithElement(element);
    element->SetSizeDelta(Vector2f(100, 50));
    const Rectf r = element->GetRect();
    const Vector3f corner = element->TransformPoint(Vector3f(r.x, r.y, 0));
    // Half of the 100 by 50 size from the corner, which is the centre of the rectangle.
    EXPECT_TRUE(UI::PointInRectangle(Vector2f(corner.x + 50, corner.y + 25), element, nullptr));
    EXPECT_TRUE(UI::PointInRectangle(Vector2f(corner.x, corner.y + 25), element, nullptr));
    EXPECT_FALSE(UI::PointInRectangle(Vector2f(corner.x - 1, corner.y + 25), element, nullptr));
    // A null rectangle accepts even a point far off the screen.
    EXPECT_TRUE(UI::PointInRectangle(Vector2f(-1000, -1000), nullptr, nullptr));
    const Vector3f corners[4] = {Vector3f(0, 0, 0), Vector3f(0, 10, 0), Vector3f(10, 10, 0), Vector3f(10, 0, 0)};
    // The point is level with the square and 5 beyond its right edge at x = 10.
    EXPECT_FLOAT_EQ(5.0f, UI::DistanceToRectangle(corners, Vector2f(15, 5)));
    // A segment of no length measures to its start.
    EXPECT_FLOAT_EQ(std::sqrt(50.0f), UI::DistancePointToLineSegment(Vector3f(5, 5, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0)));

    // With a camera, by its ray through the point: a world-space rect before the camera.
    Orvex::GameObject& eye = CreateGameObject("Eye", "Transform", "Camera", nullptr);
    // Components sit in the order they were named above: Transform at 0, Camera at 1.
    Camera& camera = static_cast<Camera&>(eye.GetComponentAtIndex(1));
    static_cast<Transform&>(eye.GetComponentAtIndex(0)).SetPosition(Vector3f(0, 0, -10));
    UI::Canvas& world = NewCanvas("World");
    UI::RectTransform& pane = RectOf(NewElement("Pane", TransformOf(world)));
    pane.SetSizeDelta(Vector2f(2, 2));
    // The middle of the 640 by 480 screen, so the ray runs straight ahead to the pane at the
    // origin.
    EXPECT_TRUE(UI::PointInRectangle(Vector2f(320, 240), &pane, &camera));
    EXPECT_FALSE(UI::PointInRectangle(Vector2f(5, 5), &pane, &camera));
}
} // namespace
