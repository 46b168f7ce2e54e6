#pragma once

// The least of the camera subsystem's matrix helpers that the device layer's drawing utilities
// use until that subsystem exists.

#include "Runtime/Math/Matrix4x4.h"

class GfxDevice;

// Sets the current device's world matrix for an object of that transform type.
void SetupObjectMatrix(const Matrix4x4f& matrix, int transformType);
// Loads an orthographic projection over 0..1 in x and y with identity view and world.
void LoadFullScreenOrthoMatrix(float nearPlane, float farPlane, bool forceNoHalfTexelOffset,
                               GfxDevice& device);

// Saves the device's world, view and projection matrices and restores them on destruction.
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
