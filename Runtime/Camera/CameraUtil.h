#pragma once

// Helpers shared by cameras, image effects, the GUI and the render loops: pixel and full-screen
// orthographic matrices with the half-texel correction some devices need, whole-pixel viewports
// and their vertical flip, world-to-screen projection and its inverse, frustum planes of a matrix,
// the clip-plane shader values, and guards that restore the device's matrices.

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class GfxDevice;
class Plane;

// Sets the current device's world matrix for an object of that transform type.
void SetupObjectMatrix(const Matrix4x4f& matrix, int transformType);

// Ortho over the rectangle, depth -1..100.
void CalcPixelMatrix(const RectT<float>& rect, Matrix4x4f& matrix);
// (0.5, +-0.5) on devices that need them (y positive with a render texture active), else zero.
void GetHalfTexelOffsets(float& x, float& y);
void ApplyTexelOffsetsToPixelMatrix(bool flipY, Matrix4x4f& matrix);
void LoadPixelMatrix(const RectT<float>& rect, GfxDevice& device, bool identityView, bool flipY);
// An orthographic projection over 0..1 in x and y with identity view.
void LoadFullScreenOrthoMatrix(float nearPlane, float farPlane, bool noTexelOffset, GfxDevice& device);

// Each edge to the nearest whole pixel: x = floor(x + 0.5), width = trunc(x + width + 0.5) - x.
RectT<int> RectfToRectInt(const RectT<float>& rect);
RectT<float> RectIntToRectf(const RectT<int>& rect);
// From bottom-up to top-down rows on devices that need it; never with a render texture active,
// never on OpenGL-style devices that do not invert the projection.
void FlipScreenRectIfNeeded(const GfxDevice& device, RectT<int>& rect);
void SetGLViewport(const RectT<float>& rect);
// The device viewport, pixel projection and identity view over the render manager's window.
// Defined with the render manager, in the cameras library.
void SetupPixelCorrectCoordinates();
class Camera;
// Depth and stencil cleared when asked, then the camera's skybox (nothing without a camera).
// Defined with the camera's rendering, in the cameras library.
void ClearWithSkybox(bool clearDepth, Camera* camera);

// What CameraProject needs of its matrices and viewport, laid out for projecting many points.
struct alignas(16) CameraProjection
{
    // The world-to-clip matrix's columns, whose third lanes (clip z is not needed) hold the
    // camera's z axis and -0, which adds nothing.
    float columns[4][4];
    // Each (0, 0, that coordinate of the camera's position, 0): taken from the point, it leaves
    // the lanes of the clip point alone and makes the third its offset from the camera.
    float offsets[3][4];
    float origin[4];   // the viewport's x and y, then 0
    float halfSize[4]; // half its width and height (exact, as the halving was), then 0
    // 1 in every lane: read where it is used, it takes no register a caller's loop would otherwise
    // spend rebuilding it.
    float ones[4];
};
void PrepareCameraProjection(const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                             const RectT<int>& viewport, CameraProjection& out);

// Screen point (pixels in x and y, distance along the view in z) of a world point; false and zero
// when the point lies on the camera plane. Inline: scripts and the engine project many points in
// a row.
inline bool CameraProject(const CameraProjection& projection, const Vector3f& world, Vector3f& out)
{
#if defined(__SSE2__)
    // The products and sums of the plain form below in its order, one lane each: x, y and w of
    // the clip point, and in the third lane the distance along the camera's z axis.
    const __m128 x = _mm_sub_ps(_mm_set1_ps(world.x), _mm_load_ps(projection.offsets[0]));
    const __m128 y = _mm_sub_ps(_mm_set1_ps(world.y), _mm_load_ps(projection.offsets[1]));
    const __m128 z = _mm_sub_ps(_mm_set1_ps(world.z), _mm_load_ps(projection.offsets[2]));
    __m128 clip = _mm_add_ps(_mm_mul_ps(_mm_load_ps(projection.columns[0]), x),
                             _mm_mul_ps(_mm_load_ps(projection.columns[1]), y));
    clip = _mm_add_ps(clip, _mm_mul_ps(_mm_load_ps(projection.columns[2]), z));
    clip = _mm_add_ps(clip, _mm_load_ps(projection.columns[3]));
    const __m128 w = _mm_shuffle_ps(clip, clip, _MM_SHUFFLE(3, 3, 3, 3));
    // |w| <= 1e-7 on the bits, which leaves the float pipes to the rest: without the sign, a float
    // that is not a NaN orders as its bits do, and a NaN's bits lie above 1e-7's as it should fail.
    if ((_mm_cvtsi128_si32(_mm_castps_si128(w)) & 0x7FFFFFFF) <= 0x33D6BF95)
    {
        out = Vector3f(0.0f, 0.0f, 0.0f);
        return false;
    }
    const __m128 ndc = _mm_add_ps(_mm_div_ps(clip, w), _mm_load_ps(projection.ones));
    const __m128 screen =
        _mm_add_ps(_mm_load_ps(projection.origin), _mm_mul_ps(_mm_load_ps(projection.halfSize), ndc));
    out.x = _mm_cvtss_f32(screen);
    out.y = _mm_cvtss_f32(_mm_shuffle_ps(screen, screen, _MM_SHUFFLE(1, 1, 1, 1)));
    out.z = -_mm_cvtss_f32(_mm_movehl_ps(clip, clip));
    return true;
#else
    const float(&c)[4][4] = projection.columns;
    const float w = c[0][3] * world.x + c[1][3] * world.y + c[2][3] * world.z + c[3][3];
    if (Abs(w) <= 1e-7f)
    {
        out = Vector3f(0.0f, 0.0f, 0.0f);
        return false;
    }
    const float clipX = c[0][0] * world.x + c[1][0] * world.y + c[2][0] * world.z + c[3][0];
    const float clipY = c[0][1] * world.x + c[1][1] * world.y + c[2][1] * world.z + c[3][1];
    out.x = projection.origin[0] + projection.halfSize[0] * (clipX / w + 1.0f);
    out.y = projection.origin[1] + projection.halfSize[1] * (clipY / w + 1.0f);
    const Vector3f offset(world.x - projection.offsets[0][2], world.y - projection.offsets[1][2],
                          world.z - projection.offsets[2][2]);
    out.z = -(offset.x * c[0][2] + offset.y * c[1][2] + offset.z * c[2][2]);
    return true;
#endif
}
// The same for one point. The last argument is not used.
inline bool CameraProject(const Vector3f& world, const Matrix4x4f& cameraToWorld,
                          const Matrix4x4f& worldToClip, const RectT<int>& viewport, Vector3f& out, bool)
{
    CameraProjection projection;
    PrepareCameraProjection(cameraToWorld, worldToClip, viewport, projection);
    return CameraProject(projection, world, out);
}
// The world point at distance screen.z along the view through the pixel; false and zero when the
// matrices give no usable point.
bool CameraUnProject(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                     const RectT<int>& viewport, Vector3f& out, bool offscreen);

// Left, right, bottom, top, near, far; normalised, inside where normal . p + distance >= 0.
void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane* planes);
void ExtractProjectionNearPlane(const Matrix4x4f& matrix, Plane* plane);
// "orvex_CameraWorldClipPlanes0".."5" from the device's projection x view.
void SetClippingPlaneShaderProps(GfxDevice& device);

// Saves the device's world, view and projection matrices; restores projection, view and world on
// destruction and recomputes the clip planes.
class DeviceMVPMatricesState
{
  public:
    explicit DeviceMVPMatricesState(GfxDevice& device);
    ~DeviceMVPMatricesState();
    DeviceMVPMatricesState(const DeviceMVPMatricesState&) = delete;
    DeviceMVPMatricesState& operator=(const DeviceMVPMatricesState&) = delete;

  private:
    GfxDevice& m_Device;
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};

// The same for the view and projection only.
class DeviceViewProjMatricesState
{
  public:
    explicit DeviceViewProjMatricesState(GfxDevice& device);
    ~DeviceViewProjMatricesState();
    DeviceViewProjMatricesState(const DeviceViewProjMatricesState&) = delete;
    DeviceViewProjMatricesState& operator=(const DeviceViewProjMatricesState&) = delete;

  private:
    GfxDevice& m_Device;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};
