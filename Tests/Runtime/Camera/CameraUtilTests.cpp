/*
 * Checks pixel rounding of rectangles, world-to-screen projection and its inverse, plane
 * extraction and the saving of device matrices, against hand-worked values or a plainly written
 * formula. The TEST cases pass their matrices in and set up no device; the TEST_F case runs on the
 * OpenGL fixture because it changes device and screen state, which it must put back. View space
 * looks down negative z, yet the z of a projected point is its distance in front of the camera, so
 * signs turn over between the two. A failed projection returns false and also zeroes its output,
 * and the tests check both.
 */
#include "Runtime/Camera/CameraUtil.h"

#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"

#include <cmath>
#include <cstring>

namespace
{
using CameraUtilTest = CameraSceneGLTest;

TEST(CameraUtil, RectanglesRoundEachEdgeToTheNearestPixel)
{
    struct Case
    {
        Rectf in;
        RectT<int> out;
    };
    // Sizes come from the two rounded edges, not from rounding the size. In the second row y runs
    // from 0.6 to 6.4, so the edges land on 1 and 6 and the height is 5, although 5.8 alone would
    // round to 6.
    const Case cases[] = {
        {Rectf(-0.7f, 0, 10.2f, 5), RectT<int>(-1, 0, 11, 5)}, // floor(-0.2) and trunc(10.0) + 1
        {Rectf(0.4f, 0.6f, 10.2f, 5.8f), RectT<int>(0, 1, 11, 5)},
        {Rectf(400, 0, 400, 600), RectT<int>(400, 0, 400, 600)},
        {Rectf(1.5f, 2.49f, 0.99f, 0.02f), RectT<int>(2, 2, 0, 1)}, // edges at 2.49 and 2.51
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.in.x);
        EXPECT_EQ(c.out, RectfToRectInt(c.in));
    }
}

// Perspective 90 degrees, aspect 1, near 1, far 100, camera at the origin looking down +z.
struct CameraUtilProjection
{
    Matrix4x4f cameraToWorld;
    Matrix4x4f worldToClip;
    Matrix4x4f clipToWorld;
    // Offset and not square, so a dropped origin or swapped width and height changes the expected
    // pixels.
    RectT<int> viewport = RectT<int>(10, 20, 200, 100);
    CameraUtilProjection()
    {
        Matrix4x4f view;
        view.SetScale(Vector3f(1, 1, -1));
        // A scale of (1, 1, -1) is its own inverse, so one matrix serves as both the view and the
        // camera-to-world transform.
        cameraToWorld = view;
        Matrix4x4f projection;
        projection.SetPerspective(90.0f, 1.0f, 1.0f, 100.0f);
        worldToClip = projection * view;
        Matrix4x4f::Invert_Full(worldToClip, clipToWorld);
    }
};

// The projection laid out for many points against the plain per-component formula, bit for bit:
// x = viewport.x + viewport.width * (clip.x / clip.w + 1) * 0.5 (y alike) and
// z = -(world - camera position) . camera z axis, signs of zero included.
TEST(CameraUtil, PreparedProjectionIsThePlainFormulaBitForBit)
{
    Matrix4x4f cameraToWorld;
    // The quaternion has unit length (0.01 + 0.09 + 0.04 + 0.86 = 1), so the matrix is a pure
    // rotation and translation and its z axis can be used for distances.
    cameraToWorld.SetTRS(Vector3f(1.5f, -2.0f, 3.25f), Quaternionf(0.1f, 0.3f, -0.2f, 0.92736185f),
                         Vector3f(1, 1, 1));
    Matrix4x4f worldToCamera;
    Matrix4x4f::Invert_Full(cameraToWorld, worldToCamera);
    Matrix4x4f perspective, orthographic;
    perspective.SetPerspective(63.0f, 1.37f, 0.3f, 1000.0f);
    orthographic.SetOrtho(-4, 4, -3, 3, 0.3f, 100.0f);
    struct Case
    {
        const Matrix4x4f* projection;
        RectT<int> viewport;
        Vector3f world;
    };
    const Vector3f axis = cameraToWorld.GetAxisZ();
    const Vector3f position = cameraToWorld.GetPosition();
    const Case cases[] = {
        {&perspective, RectT<int>(10, 20, 640, 480), Vector3f(0.3f, -0.7f, 12.0f)},
        {&perspective, RectT<int>(-7, 3, 333, 17), Vector3f(-40.0f, 25.0f, -300.0f)},
        {&perspective, RectT<int>(0, 0, 1, 1), position - axis * 5.0f},    // behind: negative z
        {&perspective, RectT<int>(0, 0, 64, 64), position + axis * 1e-7f}, // on the camera plane
        {&orthographic, RectT<int>(0, 0, 800, 600), Vector3f(2.0f, 1.0f, -9.0f)},
        {&orthographic, RectT<int>(5, 5, 100, 50), position}, // distance exactly 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.world.x);
        const Matrix4x4f worldToClip = *c.projection * worldToCamera;
        Vector3f expected(0, 0, 0);
        const Vector4f clip = worldToClip.MultiplyVector4(Vector4f(c.world, 1.0f));
        // In the row on the camera plane clip.w is little more than rounding residue, so the
        // outcome is computed with the threshold here instead of being listed in the table.
        const bool expectedOk = std::fabs(clip.w) > 1e-7f;
        if (expectedOk)
        {
            // Keep the order of these operations: regrouping them, such as halving the width
            // first, may round differently and break the bitwise comparison.
            expected.x = (float)c.viewport.x + (float)c.viewport.width * (clip.x / clip.w + 1.0f) * 0.5f;
            expected.y = (float)c.viewport.y + (float)c.viewport.height * (clip.y / clip.w + 1.0f) * 0.5f;
            expected.z = -Dot(c.world - position, axis);
        }
        // Starts at ones so that a failing call which leaves its output untouched does not match
        // the expected zeros.
        Vector3f actual(1, 1, 1);
        EXPECT_EQ(expectedOk, CameraProject(c.world, cameraToWorld, worldToClip, c.viewport, actual, false));
        // Comparing bytes tells -0 from +0, which a float comparison treats as equal. In the last
        // row the dot product is +0 and its negation makes the expected z -0.
        EXPECT_EQ(0, std::memcmp(&expected, &actual, sizeof(Vector3f)))
            << actual.x << " " << actual.y << " " << actual.z << " against " << expected.x << " "
            << expected.y << " " << expected.z;
    }

    // The camera-plane test at its edges, with clip w the point's z: |w| <= 1e-7 fails, the next
    // float out projects, and so does a NaN, which no comparison puts on the plane.
    Matrix4x4f wIsZ;
    wIsZ.SetIdentity();
    wIsZ[15] = 0.0f;
    // Element 11 carries z into w and element 15, the constant term, is cleared, so w is exactly
    // the z passed in.
    wIsZ[11] = 1.0f;
    const float above = std::nextafter(1e-7f, 1.0f);
    struct Edge
    {
        float z;
        bool projected;
    };
    const Edge edges[] = {{1e-7f, false},  {-1e-7f, false}, {0.0f, false},  {-0.0f, false},
                          {1e-30f, false}, {above, true},   {-above, true}, {std::nanf(""), true}};
    for (const Edge& e : edges)
    {
        SCOPED_TRACE(e.z);
        Vector3f out(1, 1, 1);
        EXPECT_EQ(e.projected, CameraProject(Vector3f(1, 2, e.z), Matrix4x4f::identity, wIsZ,
                                             RectT<int>(0, 0, 8, 8), out, false));
        // Only the return value is checked for projected edges: dividing by a w near 1e-7 puts x
        // around 4e7 pixels, and a NaN equals nothing.
        if (!e.projected)
        {
            EXPECT_EQ(Vector3f(0, 0, 0), out);
        }
    }
}

TEST(CameraUtil, ProjectAndUnprojectMeetAtTheDepthAsked)
{
    CameraUtilProjection f;
    Vector3f screen;
    ASSERT_TRUE(CameraProject(Vector3f(2, -1, 4), f.cameraToWorld, f.worldToClip, f.viewport, screen, false));
    // At depth 4 a 90 degree view reaches 4 units to each side, so (2, -1) lies at 0.5 and -0.25
    // of the half extents, which gives pixel (160, 57.5).
    EXPECT_NEAR(10 + 200 * (0.5f + 0.25f), screen.x, 1e-3f);
    EXPECT_NEAR(20 + 100 * (0.5f - 0.125f), screen.y, 1e-3f);
    EXPECT_NEAR(4.0f, screen.z, 1e-5f);
    Vector3f world;
    // The z given is a distance along the view direction, not a depth buffer value. The same pixel
    // at depth 10 scales the fractions by 10: x = 0.5 * 10 and y = -0.25 * 10.
    ASSERT_TRUE(CameraUnProject(Vector3f(screen.x, screen.y, 10), f.cameraToWorld, f.clipToWorld, f.viewport,
                                world, false));
    EXPECT_NEAR(5.0f, world.x, 1e-3f);
    EXPECT_NEAR(-2.5f, world.y, 1e-3f);
    EXPECT_NEAR(10.0f, world.z, 1e-3f);

    // On the camera plane clip w is 0: zero and failure.
    screen = Vector3f(1, 1, 1);
    EXPECT_FALSE(CameraProject(Vector3f(3, 2, 0), f.cameraToWorld, f.worldToClip, f.viewport, screen, false));
    EXPECT_EQ(Vector3f(0, 0, 0), screen);
    Matrix4x4f zero;
    zero.SetScale(Vector3f(0, 0, 0));
    // The corner element is not one of the three scale factors, so it is cleared separately;
    // otherwise w would not be 0 and the failing path would not be reached.
    zero[15] = 0.0f;
    EXPECT_FALSE(CameraUnProject(Vector3f(1, 1, 1), f.cameraToWorld, zero, f.viewport, world, false));
    // Before the failing call world held about (5, -2.5, 10), so zeros here prove that it was
    // written.
    EXPECT_EQ(Vector3f(0, 0, 0), world);
}

TEST(CameraUtil, ProjectionPlanesFaceInwards)
{
    Matrix4x4f ortho;
    ortho.SetOrtho(-2, 2, -1, 1, 0.5f, 10);
    Plane planes[6];
    ExtractProjectionPlanes(ortho, planes);
    // Left, right, bottom, top, near, far, at the box's faces (view space looks down -z).
    const float distances[6] = {2, 2, 1, 1, -0.5f, 10};
    const Vector3f normals[6] = {Vector3f(1, 0, 0),  Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                                 Vector3f(0, -1, 0), Vector3f(0, 0, -1), Vector3f(0, 0, 1)};
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(normals[i].x, planes[i].normal.x, 1e-6f);
        EXPECT_NEAR(normals[i].y, planes[i].normal.y, 1e-6f);
        EXPECT_NEAR(normals[i].z, planes[i].normal.z, 1e-6f);
        EXPECT_NEAR(distances[i], planes[i].distance, 1e-5f);
        // A point inside the box is on the positive side of each plane. For the near plane that is
        // 3 - 0.5 = 2.5, for the far plane -3 + 10 = 7.
        EXPECT_GT(planes[i].GetDistanceToPoint(Vector3f(0.5f, 0.2f, -3)), 0.0f);
    }
    Plane nearPlane;
    ExtractProjectionNearPlane(ortho, &nearPlane);
    EXPECT_EQ(planes[4].distance, nearPlane.distance);
}

// The OpenGL device does not flip, and no device flips while a render texture is active.
TEST_F(CameraUtilTest, NothingFlipsOnOpenGLAndTheGuardsRestoreTheMatrices)
{
    GfxDevice& device = GetGfxDevice();
    ASSERT_TRUE(device.UsesOpenGLTextureCoords());
    // A screen manager that already exists is kept and gets its size back; one made here is
    // released at the end.
    const bool ownScreen = GetScreenManagerPtr() == nullptr;
    if (ownScreen)
        InitScreenManager();
    const int width = GetScreenManager().GetWidth(), height = GetScreenManager().GetHeight();
    GetScreenManager().SetupScreenManagerEditor(64, 64);
    // Placed off centre: mirrored in a 64 pixel high screen, y would become 64 - (10 + 30) = 24,
    // so a flip could not go unnoticed.
    RectT<int> rect(2, 10, 20, 30);
    FlipScreenRectIfNeeded(device, rect);
    EXPECT_EQ(RectT<int>(2, 10, 20, 30), rect);
    RenderTexture& texture = *CreateRenderTextureFromCode(kMemBaseObject);
    texture.SetWidth(8);
    texture.SetHeight(8);
    RenderTexture::SetActive(&texture);
    device.SetInvertProjectionMatrix(true);
    FlipScreenRectIfNeeded(device, rect);
    EXPECT_EQ(RectT<int>(2, 10, 20, 30), rect);
    // The active texture and the inverted projection flag are both reset before the matrix checks
    // below, which use the same device.
    RenderTexture::SetActive(nullptr);
    device.SetInvertProjectionMatrix(false);
    GetScreenManager().SetupScreenManagerEditor((float)width, (float)height);
    if (ownScreen)
        ReleaseScreenManager();

    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -5));
    device.SetViewMatrix(view);
    Matrix4x4f projection;
    projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10);
    device.SetProjectionMatrix(projection);
    {
        // The guard restores the matrices when it goes out of scope, so the checks on restored
        // values must stay after the closing brace.
        DeviceMVPMatricesState saved(device);
        LoadFullScreenOrthoMatrix(-1, 100, false, device);
        // Shows that the view really was replaced; without this the checks after the block would
        // pass even if nothing had changed.
        EXPECT_EQ(0, memcmp(&Matrix4x4f::identity, &device.GetViewMatrix(), sizeof(Matrix4x4f)));
    }
    EXPECT_EQ(0, memcmp(&view, &device.GetViewMatrix(), sizeof(view)));
    EXPECT_EQ(0, memcmp(&projection, &device.GetProjectionMatrix(), sizeof(projection)));
    // The restored view's clip planes: the far plane 10 in front of the eye, 5 behind the origin.
    const Vector4f far = device.GetBuiltinParamValues().GetVectorParam(
        (BuiltinShaderVectorParam)(kShaderVecCameraWorldClipPlanes0 + 5));
    // The eye is at z = 5, so 10 units ahead is world z = -5. Absolute values are taken so that
    // the plane's facing does not matter.
    EXPECT_NEAR(1.0f, std::fabs(far.z), 1e-5f);
    EXPECT_NEAR(5.0f, std::fabs(far.w), 1e-4f);
}
} // namespace
