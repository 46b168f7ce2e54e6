/*
 * Builds the matrices and viewports that pixel-exact drawing needs, converts between screen and
 * world points, and takes frustum planes from a matrix. Rectangles are rounded to whole pixels
 * before being flipped and handed to the device. Projection is split in two:
 * PrepareCameraProjection lays out the matrices once, and the inline CameraProject in the header
 * uses them per point. The guards at the end put device matrices back and then refresh the
 * clip-plane shader values, which depend on projection and view.
 */
#include "Runtime/Camera/CameraUtil.h"

#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void SetupObjectMatrix(const Matrix4x4f& matrix, int transformType)
{
    GetGfxDevice().SetWorldMatrixAndType(matrix, (TransformType)transformType);
}

void CalcPixelMatrix(const RectT<float>& rect, Matrix4x4f& matrix)
{
    matrix.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
}

void GetHalfTexelOffsets(float& x, float& y)
{
    x = y = 0.0f;
    if (!gGraphicsCaps.needsHalfTexelOffsets)
        return;
    x = 0.5f;
    y = GetGfxDevice().GetActiveRenderTexture() != nullptr ? 0.5f : -0.5f;
}

void ApplyTexelOffsetsToPixelMatrix(bool flipY, Matrix4x4f& matrix)
{
    float x, y;
    GetHalfTexelOffsets(x, y);
    // Elements 12 and 13 are the translation, 0 and 5 the scale, so an offset in pixels is scaled
    // to clip units first. Over a width of 800 the scale is 2 / 800 = 0.0025, and half a pixel
    // moves the image by 0.00125. This holds for a matrix without rotation, as CalcPixelMatrix
    // makes.
    matrix[12] -= x * matrix[0];
    matrix[13] -= (flipY ? -y : y) * matrix[5];
}

void LoadPixelMatrix(const RectT<float>& rect, GfxDevice& device, bool identityView, bool flipY)
{
    Matrix4x4f matrix;
    CalcPixelMatrix(rect, matrix);
    ApplyTexelOffsetsToPixelMatrix(flipY, matrix);
    device.SetProjectionMatrix(matrix);
    // Without identityView the device keeps its present view matrix.
    if (identityView)
        device.SetViewMatrix(Matrix4x4f::identity);
}

void LoadFullScreenOrthoMatrix(float nearPlane, float farPlane, bool noTexelOffset, GfxDevice& device)
{
    float x = 0.0f, y = 0.0f;
    if (gGraphicsCaps.needsHalfTexelOffsets && !noTexelOffset)
    {
        const RectT<int> viewport = device.GetViewport();
        const float sign = device.GetActiveRenderTexture() != nullptr ? 0.5f : -0.5f;
        // The projection spans 0..1, so half a pixel is 0.5 / width; an empty viewport gets no
        // offset instead of a division by zero.
        x = viewport.width != 0 ? 0.5f / (float)viewport.width : 0.0f;
        y = viewport.height != 0 ? sign / (float)viewport.height : 0.0f;
    }
    Matrix4x4f ortho;
    ortho.SetOrtho(x, 1.0f + x, y, 1.0f + y, nearPlane, farPlane);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f::identity);
}

namespace
{
// Without SSE4.1 the library's floor is a call; conversion truncates towards zero, so step down
// for negative fractions.
inline int FloorToInt(float value)
{
    // -1.5 truncates to -1, which lies above it, so the result is -2; -2.0 and 2.7 give -2 and 2
    // without the step.
    const int truncated = (int)value;
    return value < (float)truncated ? truncated - 1 : truncated;
}
} // namespace

RectT<int> RectfToRectInt(const RectT<float>& rect)
{
    RectT<int> out;
    out.x = FloorToInt(rect.x + 0.5f);
    out.y = FloorToInt(rect.y + 0.5f);
    // The far edge is rounded, not the width, so neighbours that share an edge also share a pixel
    // boundary. With x 10.4 and width 5.3 the edges become 10 and 16, width 6, and a rectangle
    // starting at 15.7 starts at 16.
    out.width = (int)(rect.x + rect.width + 0.5f) - out.x;
    out.height = (int)(rect.y + rect.height + 0.5f) - out.y;
    return out;
}

RectT<float> RectIntToRectf(const RectT<int>& rect)
{
    return RectT<float>((float)rect.x, (float)rect.y, (float)rect.width, (float)rect.height);
}

void FlipScreenRectIfNeeded(const GfxDevice& device, RectT<int>& rect)
{
    if ((device.UsesOpenGLTextureCoords() && !device.GetInvertProjectionMatrix()) ||
        device.GetActiveRenderTexture() != nullptr)
        return;
    const ScreenManager* screen = GetScreenManagerPtr();
    // Without a screen manager the height counts as 0.
    const int height = screen != nullptr ? screen->GetHeight() : 0;
    const int top = height - rect.y;
    const int bottom = top - rect.height;
    // On a screen 600 high, y 100 and height 200 give edges 500 and 300, hence y 300, height 200.
    // With y 500 the edges are 100 and -100, and the part above the screen is cut: y 0, height
    // 100. Taking the minimum and maximum also copes with a negative height.
    rect.y = std::max(0, std::min(top, bottom));
    rect.height = std::max(0, std::max(top, bottom) - rect.y);
}

void SetGLViewport(const RectT<float>& rect)
{
    GfxDevice& device = GetGfxDevice();
    // Rounded first, so that the flip is exact integer arithmetic.
    RectT<int> viewport = RectfToRectInt(rect);
    FlipScreenRectIfNeeded(device, viewport);
    device.SetViewport(viewport);
}

void PrepareCameraProjection(const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                             const RectT<int>& viewport, CameraProjection& out)
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            out.columns[column][row] = worldToClip[column * 4 + row];
    out.columns[0][2] = cameraToWorld[8];
    out.columns[1][2] = cameraToWorld[9];
    out.columns[2][2] = cameraToWorld[10];
    // Negative zero leaves every float as it is, whereas adding +0 would turn a -0 sum into +0.
    out.columns[3][2] = -0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        out.offsets[axis][0] = out.offsets[axis][1] = out.offsets[axis][3] = 0.0f;
        out.offsets[axis][2] = cameraToWorld[12 + axis];
    }
    // CameraProject computes origin + halfSize * (ndc + 1): with x 0 and width 800, an ndc of 0.5
    // lands on 400 * 1.5 = 600.
    out.origin[0] = (float)viewport.x;
    out.origin[1] = (float)viewport.y;
    out.halfSize[0] = (float)viewport.width * 0.5f;
    out.halfSize[1] = (float)viewport.height * 0.5f;
    out.origin[2] = out.origin[3] = out.halfSize[2] = out.halfSize[3] = 0.0f;
    for (int lane = 0; lane < 4; ++lane)
        out.ones[lane] = 1.0f;
}

bool CameraUnProject(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                     const RectT<int>& viewport, Vector3f& out, bool)
{
    // Undoes that mapping: 600 * 2 / 800 - 1 = 0.5. The viewport must have a non-zero width and
    // height.
    const float ndcX = (screen.x - (float)viewport.x) * 2.0f / (float)viewport.width - 1.0f;
    const float ndcY = (screen.y - (float)viewport.y) * 2.0f / (float)viewport.height - 1.0f;
    // The depth here just picks some point on the pixel's ray; the distance asked for is applied
    // further down.
    const Vector4f h = clipToWorld.MultiplyVector4(Vector4f(ndcX, ndcY, 0.95f, 1.0f));
    if (std::fabs(h.w) <= 1e-7f)
    {
        out = Vector3f(0.0f, 0.0f, 0.0f);
        return false;
    }
    const Vector3f point(h.x / h.w, h.y / h.w, h.z / h.w);
    const Vector3f position(cameraToWorld[12], cameraToWorld[13], cameraToWorld[14]);
    const Vector3f forward = -cameraToWorld.GetAxisZ();
    // The camera looks along its negative z axis. If the point found is at depth 20 and screen.z
    // is 5, an orthographic view slides it back by 15 along forward, while a perspective view
    // scales its offset from the camera by 5 / 20.
    const float depth = Dot(point - position, forward);
    // A point level with the camera has no usable ratio to scale by.
    if (std::fabs(depth) < 1e-6f)
    {
        out = Vector3f(0.0f, 0.0f, 0.0f);
        return false;
    }
    // An orthographic projection keeps its fourth row (0, 0, 0, 1).
    if (clipToWorld[3] == 0.0f && clipToWorld[7] == 0.0f && clipToWorld[11] == 0.0f &&
        clipToWorld[15] == 1.0f)
        out = point - forward * (depth - screen.z);
    else
        out = position + (point - position) * (screen.z / depth);
    return true;
}

namespace
{
Plane PlaneOfRows(const Vector4f& a, const Vector4f& b, float sign)
{
    // A point is inside when -w <= x <= w in clip space. With w from row a and x from row b, a + b
    // >= 0 states the lower bound and a - b >= 0 the upper, which is what sign chooses.
    Plane plane(a.x + sign * b.x, a.y + sign * b.y, a.z + sign * b.z, a.w + sign * b.w);
    plane.NormalizeUnsafe();
    return plane;
}
} // namespace

void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane* planes)
{
    // Near and far follow the same pattern, so clip z is taken to run from -w to w. The planes lie
    // in whatever space the matrix maps from: world space for a view-projection.
    const Vector4f r0 = matrix.GetRow(0), r1 = matrix.GetRow(1), r2 = matrix.GetRow(2), r3 = matrix.GetRow(3);
    planes[0] = PlaneOfRows(r3, r0, 1.0f);
    planes[1] = PlaneOfRows(r3, r0, -1.0f);
    planes[2] = PlaneOfRows(r3, r1, 1.0f);
    planes[3] = PlaneOfRows(r3, r1, -1.0f);
    planes[4] = PlaneOfRows(r3, r2, 1.0f);
    planes[5] = PlaneOfRows(r3, r2, -1.0f);
}

void ExtractProjectionNearPlane(const Matrix4x4f& matrix, Plane* plane)
{
    *plane = PlaneOfRows(matrix.GetRow(3), matrix.GetRow(2), 1.0f);
}

void SetClippingPlaneShaderProps(GfxDevice& device)
{
    const Matrix4x4f viewProjection = device.GetDeviceProjectionMatrix() * device.GetViewMatrix();
    // Restoring the matrices after each GUI element or image effect sets the same ones again and
    // again: the planes of the last matrix are kept rather than normalised anew.
    thread_local Matrix4x4f lastViewProjection;
    // Per thread, so no lock is needed. The planes depend on nothing but the matrix, so the cache
    // may serve more than one device.
    thread_local Plane planes[6];
    thread_local bool known = false;
    // A comparison of bits: 0 and -0 count as different, which costs just a recomputation. The
    // flag forces the first call on a thread to compute.
    if (!known || memcmp(&lastViewProjection, &viewProjection, sizeof(viewProjection)) != 0)
    {
        ExtractProjectionPlanes(viewProjection, planes);
        lastViewProjection = viewProjection;
        known = true;
    }
    // Written even when the planes were cached, since this device's values may come from another
    // matrix. The loop relies on the six parameter ids being consecutive.
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    for (int i = 0; i < 6; ++i)
        values.SetVectorParam((BuiltinShaderVectorParam)(kShaderVecCameraWorldClipPlanes0 + i),
                              Vector4f(planes[i].normal, planes[i].distance));
}

// Copies the matrices but refers to the device, which must outlive the guard.
DeviceMVPMatricesState::DeviceMVPMatricesState(GfxDevice& device)
    : m_Device(device)
    , m_World(device.GetWorldMatrix())
    , m_View(device.GetViewMatrix())
    , m_Projection(device.GetProjectionMatrix())
{
}

DeviceMVPMatricesState::~DeviceMVPMatricesState()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    m_Device.SetWorldMatrix(m_World);
    // Has to come after projection and view are back, because the planes are computed from what
    // the device holds at that moment.
    SetClippingPlaneShaderProps(m_Device);
}

DeviceViewProjMatricesState::DeviceViewProjMatricesState(GfxDevice& device)
    : m_Device(device)
    , m_View(device.GetViewMatrix())
    , m_Projection(device.GetProjectionMatrix())
{
}

// The world matrix stays as the guarded code left it; it plays no part in the clip planes.
DeviceViewProjMatricesState::~DeviceViewProjMatricesState()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    SetClippingPlaneShaderProps(m_Device);
}
