#pragma once

// Helpers shared by cameras, image effects, the GUI and the render loops: pixel and full-screen
// orthographic matrices with the half-texel correction some devices need, whole-pixel viewports
// and their vertical flip, world-to-screen projection and its inverse, frustum planes of a matrix,
// the clip-plane shader values, and guards that restore the device's matrices.

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

class GfxDevice;
class Plane;
class Vector3f;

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

// Screen point (pixels in x and y, distance along the view in z) of a world point; false and zero
// when the point lies on the camera plane. The last argument is not used.
bool CameraProject(const Vector3f& world, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                   const RectT<int>& viewport, Vector3f& out, bool offscreen);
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
