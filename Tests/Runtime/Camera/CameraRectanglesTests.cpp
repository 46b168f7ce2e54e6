/*
 * Checks how a Camera turns its normalized viewport and its target into pixel rectangles, and how
 * world, screen, viewport and view-space points and rays convert through them. The first four
 * tests compare against fixed numbers and round trips. The last takes one camera through a chain
 * of changes, and after each one ExpectFreshConversions rebuilds the matrices and projects a few
 * points again, so a value kept from before the change shows up as a mismatch. The window
 * rectangle belongs to the render manager rather than the camera, so the tests that alter it leave
 * it at 64 x 64.
 */
#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/DisplayDevice.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <cmath>

namespace
{
using CameraRectanglesTest = CameraSceneGLTest;

// Compares per component with an absolute tolerance. The checks do not stop at the first failure,
// so one bad point reports each wrong component.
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
        // Expected from GetCameraRect(true) and GetCameraRect(false), in that order.
        Rectf zeroOrigin, windowOrigin;
        RectT<int> pixels; // GetScreenViewportRectInt
    };
    // Row 1 spans x 400 to 1200 and is cut at 800, leaving a width of 400. Row 2 starts at 1.5 x
    // 800 = 1200, past the right edge: x stays there and the width stops at 0. Row 3 gives (200,
    // 300) in the target, and the window's (100, 50) makes that (300, 350). Row 4 spans x -16 to
    // 16 and keeps 0 to 16; its y of 6.4 and height of 12.8 become 6 and 13 in whole pixels.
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
        // The viewport's x differs in each row, so it is enough to name the failing one.
        SCOPED_TRACE(c.viewport.x);
        GetRenderManager().SetWindowRect(c.window);
        camera.SetNormalizedViewportRect(c.viewport);
        // Both forms are read after the window and the viewport are set, so a rectangle left from
        // the previous row would fail here.
        const Rectf zero = camera.GetCameraRect(true), origin = camera.GetCameraRect(false);
        EXPECT_NEAR(c.zeroOrigin.x, zero.x, 1e-4f);
        EXPECT_NEAR(c.zeroOrigin.y, zero.y, 1e-4f);
        EXPECT_NEAR(c.zeroOrigin.width, zero.width, 1e-4f);
        EXPECT_NEAR(c.zeroOrigin.height, zero.height, 1e-4f);
        EXPECT_NEAR(c.windowOrigin.x, origin.x, 1e-4f);
        EXPECT_NEAR(c.windowOrigin.y, origin.y, 1e-4f);
        EXPECT_EQ(c.pixels, camera.GetScreenViewportRectInt());
        // With no target texture, the render rectangle is the form that carries the window's
        // position, compared exactly because both come from the same inputs.
        EXPECT_EQ(origin, camera.GetRenderRectangle());
        // The GUI elements' rectangle: the camera's from the target's origin, the whole window
        // from (0, 0) without a camera.
        EXPECT_EQ(zero, GetCameraOrWindowRect(&camera));
        EXPECT_EQ(Rectf(0, 0, c.window.width, c.window.height), GetCameraOrWindowRect(nullptr));
    }

    // Pixels back to a viewport, against the zero-origin target.
    GetRenderManager().SetWindowRect(Rectf(0, 0, 64, 64));
    // Dividing by the 64 x 64 target gives x 16 / 64 = 0.25, width 32 / 64 = 0.5 and height 64 /
    // 64 = 1.
    camera.SetScreenViewportRect(Rectf(16, 0, 32, 64));
    EXPECT_EQ(Rectf(0.25f, 0, 0.5f, 1), camera.GetNormalizedViewportRect());
    // The aspect follows the new pixel rectangle: 32 / 64 = 0.5.
    EXPECT_EQ(0.5f, camera.GetAspect());
    // An empty window has no size to divide by; the viewport must become all zeros rather than
    // infinities or NaN.
    GetRenderManager().SetWindowRect(Rectf(0, 0, 0, 0));
    camera.SetScreenViewportRect(Rectf(16, 0, 32, 64));
    EXPECT_EQ(Rectf(0, 0, 0, 0), camera.GetNormalizedViewportRect());
    GetRenderManager().SetWindowRect(Rectf(0, 0, 64, 64));
}

TEST_F(CameraRectanglesTest, ARenderTextureIsTheTargetWhateverTheWindow)
{
    // The texture is given a size but is not created here, so the expected rectangles rest on its
    // width and height settings alone.
    RenderTexture& texture = *CreateRenderTextureFromCode(kMemBaseObject);
    texture.SetWidth(256);
    texture.SetHeight(128);
    Camera& camera = NewCamera(Vector3f(0, 0, 0));
    camera.SetTargetTexture(&texture);
    // A window that differs in both position and size, so using either by mistake would change the
    // results below.
    GetRenderManager().SetWindowRect(Rectf(10, 10, 800, 600));
    // Viewport (1, 1) is the far corner of the 256 x 128 texture; the z of 7 passes through
    // unchanged.
    EXPECT_EQ(Vector3f(256, 128, 7), camera.ViewportToScreenPoint(Vector3f(1, 1, 7)));
    // Even the form that normally carries the window's position starts at (0, 0), since the
    // window's (10, 10) means nothing inside a texture.
    EXPECT_EQ(Rectf(0, 0, 256, 128), camera.GetCameraRect(false));
    GetRenderManager().SetWindowRect(Rectf(0, 0, 64, 64));
}

// World, screen and viewport points of a perspective camera at (0, 0, -3) looking down +z in a
// 64 x 64 window.
TEST_F(CameraRectanglesTest, ConversionsRoundTripAndFailOnTheCameraPlane)
{
    Camera& camera = NewCamera(Vector3f(0, 0, -3));
    // Starts as true so that the false expected below must have been written by the call.
    bool projected = true;
    // The point has the camera's own z of -3, so its depth is 0 and the perspective divide is
    // impossible. The result is the zero vector and the flag is false.
    EXPECT_EQ(Vector3f(0, 0, 0), camera.WorldToScreenPoint(Vector3f(1, 1, -3), &projected));
    EXPECT_FALSE(projected);
    // The world origin lies on the view axis, so it lands in the middle of the 64 x 64 window. Its
    // z is the distance along that axis, 0 - (-3) = 3, not a depth between 0 and 1.
    ExpectCameraPointNear(Vector3f(32, 32, 3), camera.WorldToScreenPoint(Vector3f(0, 0, 0), &projected),
                          1e-4f);
    EXPECT_TRUE(projected);
    // The flag argument may be omitted. A caller can still recognize a point behind the camera by
    // its negative z.
    EXPECT_LT(camera.WorldToScreenPoint(Vector3f(0, 0, -5)).z, 0.0f) << "behind the camera";

    const Vector3f world(0.4f, -0.3f, 2.0f);
    const Vector3f screen = camera.WorldToScreenPoint(world);
    // Depth along the axis: 2 - (-3) = 5. ScreenToWorldPoint needs this same z to get back to the
    // world point.
    EXPECT_NEAR(5.0f, screen.z, 1e-4f);
    ExpectCameraPointNear(world, camera.ScreenToWorldPoint(screen), 1e-4f);
    const Vector3f viewport = camera.WorldToViewportPoint(world);
    // Viewport coordinates are the screen ones divided by the window size, while the depth of 5 is
    // carried over unscaled.
    ExpectCameraPointNear(Vector3f(screen.x / 64, screen.y / 64, 5), viewport, 1e-5f);
    ExpectCameraPointNear(world, camera.ViewportToWorldPoint(viewport), 1e-4f);
    ExpectCameraPointNear(viewport, camera.ScreenToViewportPoint(screen), 1e-6f);

    // The view-space point of a viewport point: the centre lies on the axis.
    const Vector3f centre = camera.ViewportToCameraPoint(Vector3f(0.5f, 0.5f, 4));
    // In this space z grows forward, so a point 4 ahead has z +4, unlike the view matrix, where
    // forward is negative.
    ExpectCameraPointNear(Vector3f(0, 0, 4), centre, 1e-5f);

    const Ray ray = camera.ViewportPointToRay(Vector2f(0.5f, 0.5f));
    ExpectCameraPointNear(Vector3f(0, 0, 1), ray.GetDirection(), 1e-5f);
    // The ray starts on the near plane, not at the camera: -3 + 0.3 = -2.7.
    EXPECT_NEAR(-2.7f, ray.GetOrigin().z, 1e-4f) << "from the near plane";
    // The far plane's world width: 2 x 1000 x tan 30 degrees.
    EXPECT_NEAR(2000.0f * std::tan(3.14159265f / 6.0f), camera.CalculateFarPlaneWorldSpaceLength(), 0.1f);
}

TEST_F(CameraRectanglesTest, OrthographicRaysAreParallelAndAFailedRayPointsAlongZ)
{
    Camera& camera = NewCamera(Vector3f(0, 0, -3));
    camera.SetOrthographic(true);
    // No viewport is set, so the rays are taken over the whole 64 x 64 window.
    const Ray a = camera.ScreenPointToRay(Vector2f(0, 0));
    const Ray b = camera.ScreenPointToRay(Vector2f(50, 20));
    ExpectCameraPointNear(Vector3f(0, 0, 1), a.GetDirection(), 1e-6f);
    ExpectCameraPointNear(a.GetDirection(), b.GetDirection(), 1e-6f);
    // The orthographic half-width is 5 around the camera's x of 0, so pixel 0 is at -5.
    EXPECT_NEAR(-5.0f, a.GetOrigin().x, 1e-4f);
    // Half the window is 32 pixels for 5 units, so pixel 50 lies at 50 x 5 / 32 - 5 = 2.8125.
    EXPECT_NEAR(5.0f * 50.0f / 32.0f - 5.0f, b.GetOrigin().x, 1e-4f);

    // A projection that maps everything to zero unprojects nothing: the ray falls back to the
    // camera's position along +z.
    Matrix4x4f zero;
    zero.SetScale(Vector3f(0, 0, 0));
    // A scale matrix still has 1 in its last element, so that one is cleared separately to make
    // the whole matrix zero and impossible to invert.
    zero[15] = 0.0f;
    camera.SetProjectionMatrix(zero);
    const Ray failed = camera.ScreenPointToRay(Vector2f(10, 10));
    EXPECT_EQ(Vector3f(0, 0, -3), failed.GetOrigin());
    EXPECT_EQ(Vector3f(0, 0, 1), failed.GetDirection());
}
// What a camera keeps for its conversions, against the same conversions worked out afresh.
struct CameraKeptState
{
    // The members up to the buffers are references, so the objects must outlive the state, and the
    // texture must not be used after the case that destroys it.
    Camera& camera;
    Transform& transform;
    Transform& parent;
    Camera& other;                // copied from
    RenderTexture& texture;       // 256 x 128, not created
    RenderTexture& buffers;       // 32 x 32, created
    // The two pointers say what ExpectFreshConversions should expect. A case that sets or resets a
    // matrix on the camera must change the matching pointer in the same step.
    const Matrix4x4f* view;       // an explicit world-to-camera matrix, else the transform's
    const Matrix4x4f* projection; // an explicit projection, else the camera's settings'
    // The pointers above are aimed at these members, so the state is passed by reference; a copy's
    // pointers would still refer to the original.
    Matrix4x4f customView, customProjection;
};

// At file scope because the display manager slot takes plain functions, which have no other way to
// reach the displays.
DisplayDevice s_CameraKeptDisplays[2];
int CameraKeptDisplayCount()
{
    return 2;
}
DisplayDevice* CameraKeptDisplayAt(int index)
{
    // An index outside 0 to 1 yields null rather than reading past the array.
    return index >= 0 && index < 2 ? &s_CameraKeptDisplays[index] : nullptr;
}

// The screen rectangle and, for a few points, WorldToScreenPoint, against CameraProject over the
// matrices made from the transform (or the explicit ones) and the viewport expected.
void ExpectFreshConversions(const CameraKeptState& s, const RectT<int>& viewport)
{
    Matrix4x4f view;
    if (s.view != nullptr)
        view = *s.view;
    else
    {
        // The camera looks along its transform's +z while view space looks along -z, so z is
        // flipped after the world-to-local step. The matrix without scale is used, so a scaled
        // transform does not stretch the view.
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1, 1, -1));
        view = flip * s.transform.GetWorldToLocalMatrixNoScale();
    }
    Matrix4x4f projection;
    if (s.projection != nullptr)
        projection = *s.projection;
    else
        s.camera.GetImplicitProjectionMatrix(s.camera.GetNear(), s.camera.GetFar(), projection);
    Matrix4x4f cameraToWorld;
    // CameraProject takes the camera-to-world matrix as well as the combined one, so it is derived
    // from the same view.
    Matrix4x4f::Invert_Full(view, cameraToWorld);
    // The view is applied to a point first and the projection second, which is why the projection
    // stands on the left.
    const Matrix4x4f worldToClip = projection * view;

    EXPECT_EQ(viewport, s.camera.GetScreenViewportRectInt());
    // The float rectangle must equal the whole-pixel one exactly, so a new case needs a viewport
    // that falls on whole pixels.
    EXPECT_EQ(RectIntToRectf(viewport), s.camera.GetCameraRect(true));
    // The points lie at different depths on both sides of the camera, with x and y off the axis
    // for most, so that an outdated view or projection moves at least one of them.
    const Vector3f points[] = {Vector3f(0.3f, -0.2f, 4), Vector3f(2, 1, 10), Vector3f(-1, 0.5f, -20),
                               Vector3f(0, 0, 0)};
    for (const Vector3f& point : points)
    {
        Vector3f expected;
        const bool expectedOk = CameraProject(point, cameraToWorld, worldToClip, viewport, expected, false);
        // Starts as the opposite of the expected answer, so a call that leaves the flag unwritten
        // fails.
        bool projected = !expectedOk;
        // Besides being checked, this call lets the camera keep its matrices, which the next case
        // then has to make out of date.
        const Vector3f actual = s.camera.WorldToScreenPoint(point, &projected);
        EXPECT_EQ(expectedOk, projected);
        EXPECT_EQ(expected, actual) << point.x;
    }
}

// After each change, with everything the camera kept from the conversions before it, its screen
// rectangle and projection are the ones made afresh: the changes of the viewport, the target and
// the window the rectangles come from, and those of the transform and settings its matrices do.
TEST_F(CameraRectanglesTest, KeptRectanglesAndProjectionFollowEveryChangeTheyDependOn)
{
    Orvex::GameObject& parentObject = CreateGameObject("Parent", "Transform", nullptr);
    Transform& parent = static_cast<Transform&>(parentObject.GetComponentAtIndex(0));
    parent.SetLocalPosition(Vector3f(3, 0, 0));
    Camera& camera = NewCamera(Vector3f(0, 0, -3));
    Camera& other = NewCamera(Vector3f(2, 1, -4));
    // The source camera differs in position, viewport and field of view, so a copy that kept an
    // old rectangle or projection is noticed.
    other.SetNormalizedViewportRect(Rectf(0, 0.5f, 0.5f, 0.5f));
    other.SetFov(30);
    RenderTexture& texture = *CreateRenderTextureFromCode(kMemBaseObject);
    texture.SetWidth(256);
    texture.SetHeight(128);
    RenderTexture& buffers = *CreateRenderTextureFromCode(kMemBaseObject);
    buffers.SetWidth(32);
    buffers.SetHeight(32);
    // Created for real because a later case hands its colour and depth surfaces to the camera.
    ASSERT_TRUE(buffers.Create());
    CameraKeptState state = {camera,  static_cast<Transform&>(camera.GetGameObject().GetComponentAtIndex(0)),
                             parent,  other,
                             texture, buffers,
                             nullptr, nullptr,
                             {},      {}};
    // The quaternion has unit length, 0.36 + 0.64 = 1, so the view is a pure rotation and
    // translation.
    state.customView.SetTRS(Vector3f(0.5f, -1, 2), Quaternionf(0, 0.6f, 0, 0.8f), Vector3f(1, 1, 1));
    // The sides are uneven, -0.2 against 0.3, so this off-centre projection cannot be confused
    // with one made from the camera's settings.
    state.customProjection.SetPerspective(-0.2f, 0.3f, 0.25f, -0.15f, 0.5f, 200.0f);
    // The slot is shared beyond this test, so the previous one is kept and put back at the end.
    const DisplayManagerSlot savedSlot = GetDisplayManagerSlot();
    s_CameraKeptDisplays[1].renderingWidth = 200;
    s_CameraKeptDisplays[1].renderingHeight = 100;
    SetDisplayManagerSlot(DisplayManagerSlot{CameraKeptDisplayCount, CameraKeptDisplayAt, nullptr, nullptr});

    struct Case
    {
        const char* change;
        // A plain function pointer, so the lambdas capture nothing and reach the objects through
        // the state.
        void (*apply)(CameraKeptState&);
        RectT<int> viewport; // expected, from zero
    };
    // The cases build on each other, so their order matters. Setting 16 x 32 pixels in a 64 x 64
    // window stores the viewport (0, 0, 0.25, 0.5); a 128 x 96 window then gives 32 x 48 and a 256
    // x 96 one 64 x 48. The copied viewport (0, 0.5, 0.5, 0.5) gives (0, 48, 128, 48) until the
    // quarter viewport is set, which covers 64 x 64 of the 256 x 128 texture and 50 x 50 of the
    // 200 x 100 display.
    const Case cases[] = {
        {"none", [](CameraKeptState&) {}, RectT<int>(0, 0, 64, 64)},
        {"viewport", [](CameraKeptState& s) { s.camera.SetNormalizedViewportRect(Rectf(0.5f, 0, 0.5f, 1)); },
         RectT<int>(32, 0, 32, 64)},
        {"viewport in pixels",
         [](CameraKeptState& s) { s.camera.SetScreenViewportRect(Rectf(0, 0, 16, 32)); },
         RectT<int>(0, 0, 16, 32)},
        {"window", [](CameraKeptState&) { GetRenderManager().SetWindowRect(Rectf(0, 0, 128, 96)); },
         RectT<int>(0, 0, 32, 48)},
        {"window moved", [](CameraKeptState&) { GetRenderManager().SetWindowRect(Rectf(10, 20, 256, 96)); },
         RectT<int>(0, 0, 64, 48)},
        {"position", [](CameraKeptState& s) { s.transform.SetLocalPosition(Vector3f(1, 2, -5)); },
         RectT<int>(0, 0, 64, 48)},
        {"rotation",
         [](CameraKeptState& s) { s.transform.SetLocalRotation(Quaternionf(0.1f, 0.2f, 0, 0.97467943f)); },
         RectT<int>(0, 0, 64, 48)},
        {"copied", [](CameraKeptState& s) { s.camera.CopyFrom(s.other); }, RectT<int>(0, 48, 128, 48)},
        {"parented", [](CameraKeptState& s) { s.transform.SetParent(&s.parent, kParentKeepLocalValues); },
         RectT<int>(0, 48, 128, 48)},
        {"parent moved", [](CameraKeptState& s) { s.parent.SetLocalPosition(Vector3f(-2, 1, 0)); },
         RectT<int>(0, 48, 128, 48)},
        {"field of view", [](CameraKeptState& s) { s.camera.SetFov(40); }, RectT<int>(0, 48, 128, 48)},
        {"near", [](CameraKeptState& s) { s.camera.SetNear(1); }, RectT<int>(0, 48, 128, 48)},
        {"far", [](CameraKeptState& s) { s.camera.SetFar(50); }, RectT<int>(0, 48, 128, 48)},
        {"aspect", [](CameraKeptState& s) { s.camera.SetAspect(2); }, RectT<int>(0, 48, 128, 48)},
        {"aspect from the rectangle", [](CameraKeptState& s) { s.camera.ResetAspect(); },
         RectT<int>(0, 48, 128, 48)},
        {"temporary settings",
         [](CameraKeptState& s) {
             s.camera.SetTemporarySettings(CameraTemporarySettings{-1, 80, 1.5f, false});
         },
         RectT<int>(0, 48, 128, 48)},
        {"orthographic", [](CameraKeptState& s) { s.camera.SetOrthographic(true); },
         RectT<int>(0, 48, 128, 48)},
        {"orthographic size", [](CameraKeptState& s) { s.camera.SetOrthographicSize(3); },
         RectT<int>(0, 48, 128, 48)},
        {"perspective", [](CameraKeptState& s) { s.camera.SetOrthographic(false); },
         RectT<int>(0, 48, 128, 48)},
        {"projection matrix",
         [](CameraKeptState& s)
         {
             // Set on the camera and in the expectation together; from here on the settings no
             // longer decide the projection.
             s.camera.SetProjectionMatrix(s.customProjection);
             s.projection = &s.customProjection;
         },
         RectT<int>(0, 48, 128, 48)},
        {"implicit projection",
         [](CameraKeptState& s)
         {
             s.camera.ResetProjectionMatrix();
             s.projection = nullptr;
         },
         RectT<int>(0, 48, 128, 48)},
        {"view matrix",
         [](CameraKeptState& s)
         {
             s.camera.SetWorldToCameraMatrix(s.customView);
             // The explicit view replaces the transform's, so the expected matrices no longer use
             // the camera's position or its parent.
             s.view = &s.customView;
         },
         RectT<int>(0, 48, 128, 48)},
        {"implicit view",
         [](CameraKeptState& s)
         {
             s.camera.ResetWorldToCameraMatrix();
             s.view = nullptr;
         },
         RectT<int>(0, 48, 128, 48)},
        {"read",
         [](CameraKeptState& s)
         {
             // Its own stored form, read over a camera that has since kept another viewport.
             const dynamic_array<UInt8> bytes = WriteStreamed<false>(s.camera);
             s.camera.SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
             // This is more than a check: it makes the camera keep the full 256 x 96 rectangle, so
             // the read that follows has something outdated to replace.
             EXPECT_EQ(RectT<int>(0, 0, 256, 96), s.camera.GetScreenViewportRectInt());
             ReadStreamed<false>(s.camera, bytes);
         },
         RectT<int>(0, 48, 128, 48)},
        {"quarter viewport",
         [](CameraKeptState& s) { s.camera.SetNormalizedViewportRect(Rectf(0, 0, 0.25f, 0.5f)); },
         RectT<int>(0, 0, 64, 48)},
        {"target texture", [](CameraKeptState& s) { s.camera.SetTargetTexture(&s.texture); },
         RectT<int>(0, 0, 64, 64)},
        {"texture resized", [](CameraKeptState& s) { s.texture.SetWidth(512); }, RectT<int>(0, 0, 128, 64)},
        {"texture destroyed", [](CameraKeptState& s) { DestroySingleObject(&s.texture); },
         RectT<int>(0, 0, 64, 48)},
        {"back to the window", [](CameraKeptState& s) { s.camera.SetTargetTexture(nullptr); },
         RectT<int>(0, 0, 64, 48)},
        {"target buffers",
         [](CameraKeptState& s)
         {
             const RenderSurfaceHandle color = s.buffers.GetColorSurfaceHandle();
             // The texture that owns the surfaces goes along with them, and its 32 x 32 size is
             // what the quarter viewport is applied to: 8 x 16.
             s.camera.SetTargetBuffers(1, &color, s.buffers.GetDepthSurfaceHandle(), &s.buffers);
         },
         RectT<int>(0, 0, 8, 16)},
        {"buffers of the screen", [](CameraKeptState& s) { s.camera.SetTargetTexture(nullptr); },
         RectT<int>(0, 0, 64, 48)},
        {"display", [](CameraKeptState& s) { s.camera.SetTargetDisplay(1); }, RectT<int>(0, 0, 50, 50)},
        {"display resized", [](CameraKeptState&) { s_CameraKeptDisplays[1].renderingWidth = 400; },
         RectT<int>(0, 0, 100, 50)},
        {"main display", [](CameraKeptState& s) { s.camera.SetTargetDisplay(0); }, RectT<int>(0, 0, 64, 48)},
        {"reset", [](CameraKeptState& s) { s.camera.Reset(); }, RectT<int>(0, 0, 256, 96)},
        {"no render manager", [](CameraKeptState&) { RenderManager::CleanupClass(); },
         RectT<int>(0, 0, 128, 128)},
        {"a new render manager",
         [](CameraKeptState&)
         {
             RenderManager::InitializeClass();
             // The new manager knows nothing of the earlier windows, so the size is set again
             // before the rectangle is checked.
             GetRenderManager().SetWindowRect(Rectf(0, 0, 64, 64));
         },
         RectT<int>(0, 0, 64, 64)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.change);
        // Applied without touching the camera otherwise, so it still holds whatever the previous
        // round's conversions left in it.
        c.apply(state);
        ExpectFreshConversions(state, c.viewport);
    }
    // Without this the slot would keep pointing at the two test displays after the test.
    SetDisplayManagerSlot(savedSlot);
}
} // namespace
