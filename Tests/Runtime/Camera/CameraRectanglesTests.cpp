#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/CameraUtil.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"

#include <cmath>

namespace
{
using CameraRectanglesTest = CameraSceneGLTest;

void ExpectCameraPointNear(const Vector3f& expected, const Vector3f& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// The viewport is placed in the window and clipped to it, never negative; only the non-zero
// origin form carries the window's position.
TEST_F(CameraRectanglesTest, ViewportsAreClippedToTheirTarget)
{
    Camera& camera = NewCamera(Vector3f(0, 0, 0));
    struct Case
    {
        Rectf window;   // the render manager's
        Rectf viewport; // normalized
        Rectf zeroOrigin, windowOrigin;
        RectT<int> pixels; // GetScreenViewportRectInt
    };
    const Case cases[] = {
        {Rectf(0, 0, 800, 600), Rectf(0.5f, 0, 1, 1), Rectf(400, 0, 400, 600), Rectf(400, 0, 400, 600),
         RectT<int>(400, 0, 400, 600)},
        {Rectf(0, 0, 800, 600), Rectf(1.5f, 0, 1, 1), Rectf(1200, 0, 0, 600), Rectf(1200, 0, 0, 600),
         RectT<int>(1200, 0, 0, 600)},
        {Rectf(100, 50, 800, 600), Rectf(0.25f, 0.5f, 0.5f, 0.25f), Rectf(200, 300, 400, 150),
         Rectf(300, 350, 400, 150), RectT<int>(200, 300, 400, 150)},
        {Rectf(0, 0, 64, 64), Rectf(-0.25f, 0.1f, 0.5f, 0.2f), Rectf(0, 6.4f, 16, 12.8f),
         Rectf(0, 6.4f, 16, 12.8f), RectT<int>(0, 6, 16, 13)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.viewport.x);
        GetRenderManager().SetWindowRect(c.window);
        camera.SetNormalizedViewportRect(c.viewport);
        const Rectf zero = camera.GetCameraRect(true), origin = camera.GetCameraRect(false);
        EXPECT_NEAR(c.zeroOrigin.x, zero.x, 1e-4f);
        EXPECT_NEAR(c.zeroOrigin.y, zero.y, 1e-4f);
        EXPECT_NEAR(c.zeroOrigin.width, zero.width, 1e-4f);
        EXPECT_NEAR(c.zeroOrigin.height, zero.height, 1e-4f);
        EXPECT_NEAR(c.windowOrigin.x, origin.x, 1e-4f);
        EXPECT_NEAR(c.windowOrigin.y, origin.y, 1e-4f);
        EXPECT_EQ(c.pixels, camera.GetScreenViewportRectInt());
        EXPECT_EQ(origin, camera.GetRenderRectangle());
    }

    // Pixels back to a viewport, against the zero-origin target.
    GetRenderManager().SetWindowRect(Rectf(0, 0, 64, 64));
    camera.SetScreenViewportRect(Rectf(16, 0, 32, 64));
    EXPECT_EQ(Rectf(0.25f, 0, 0.5f, 1), camera.GetNormalizedViewportRect());
    EXPECT_EQ(0.5f, camera.GetAspect());
    GetRenderManager().SetWindowRect(Rectf(0, 0, 0, 0));
    camera.SetScreenViewportRect(Rectf(16, 0, 32, 64));
    EXPECT_EQ(Rectf(0, 0, 0, 0), camera.GetNormalizedViewportRect());
    GetRenderManager().SetWindowRect(Rectf(0, 0, 64, 64));
}

TEST_F(CameraRectanglesTest, ARenderTextureIsTheTargetWhateverTheWindow)
{
    RenderTexture& texture = *CreateRenderTextureFromCode(kMemBaseObject);
    texture.SetWidth(256);
    texture.SetHeight(128);
    Camera& camera = NewCamera(Vector3f(0, 0, 0));
    camera.SetTargetTexture(&texture);
    GetRenderManager().SetWindowRect(Rectf(10, 10, 800, 600));
    EXPECT_EQ(Vector3f(256, 128, 7), camera.ViewportToScreenPoint(Vector3f(1, 1, 7)));
    EXPECT_EQ(Rectf(0, 0, 256, 128), camera.GetCameraRect(false));
    GetRenderManager().SetWindowRect(Rectf(0, 0, 64, 64));
}

// World, screen and viewport points of a perspective camera at (0, 0, -3) looking down +z in a
// 64 x 64 window.
TEST_F(CameraRectanglesTest, ConversionsRoundTripAndFailOnTheCameraPlane)
{
    Camera& camera = NewCamera(Vector3f(0, 0, -3));
    bool projected = true;
    EXPECT_EQ(Vector3f(0, 0, 0), camera.WorldToScreenPoint(Vector3f(1, 1, -3), &projected));
    EXPECT_FALSE(projected);
    ExpectCameraPointNear(Vector3f(32, 32, 3), camera.WorldToScreenPoint(Vector3f(0, 0, 0), &projected),
                          1e-4f);
    EXPECT_TRUE(projected);
    EXPECT_LT(camera.WorldToScreenPoint(Vector3f(0, 0, -5)).z, 0.0f) << "behind the camera";

    const Vector3f world(0.4f, -0.3f, 2.0f);
    const Vector3f screen = camera.WorldToScreenPoint(world);
    EXPECT_NEAR(5.0f, screen.z, 1e-4f);
    ExpectCameraPointNear(world, camera.ScreenToWorldPoint(screen), 1e-4f);
    const Vector3f viewport = camera.WorldToViewportPoint(world);
    ExpectCameraPointNear(Vector3f(screen.x / 64, screen.y / 64, 5), viewport, 1e-5f);
    ExpectCameraPointNear(world, camera.ViewportToWorldPoint(viewport), 1e-4f);
    ExpectCameraPointNear(viewport, camera.ScreenToViewportPoint(screen), 1e-6f);

    // The view-space point of a viewport point: the centre lies on the axis.
    const Vector3f centre = camera.ViewportToCameraPoint(Vector3f(0.5f, 0.5f, 4));
    ExpectCameraPointNear(Vector3f(0, 0, 4), centre, 1e-5f);

    const Ray ray = camera.ViewportPointToRay(Vector2f(0.5f, 0.5f));
    ExpectCameraPointNear(Vector3f(0, 0, 1), ray.GetDirection(), 1e-5f);
    EXPECT_NEAR(-2.7f, ray.GetOrigin().z, 1e-4f) << "from the near plane";
    // The far plane's world width: 2 x 1000 x tan 30 degrees.
    EXPECT_NEAR(2000.0f * std::tan(3.14159265f / 6.0f), camera.CalculateFarPlaneWorldSpaceLength(), 0.1f);
}

TEST_F(CameraRectanglesTest, OrthographicRaysAreParallelAndAFailedRayPointsAlongZ)
{
    Camera& camera = NewCamera(Vector3f(0, 0, -3));
    camera.SetOrthographic(true);
    const Ray a = camera.ScreenPointToRay(Vector2f(0, 0));
    const Ray b = camera.ScreenPointToRay(Vector2f(50, 20));
    ExpectCameraPointNear(Vector3f(0, 0, 1), a.GetDirection(), 1e-6f);
    ExpectCameraPointNear(a.GetDirection(), b.GetDirection(), 1e-6f);
    EXPECT_NEAR(-5.0f, a.GetOrigin().x, 1e-4f);
    EXPECT_NEAR(5.0f * 50.0f / 32.0f - 5.0f, b.GetOrigin().x, 1e-4f);

    // A projection that maps everything to zero unprojects nothing: the ray falls back to the
    // camera's position along +z.
    Matrix4x4f zero;
    zero.SetScale(Vector3f(0, 0, 0));
    zero[15] = 0.0f;
    camera.SetProjectionMatrix(zero);
    const Ray failed = camera.ScreenPointToRay(Vector2f(10, 10));
    EXPECT_EQ(Vector3f(0, 0, -3), failed.GetOrigin());
    EXPECT_EQ(Vector3f(0, 0, 1), failed.GetDirection());
}
} // namespace
