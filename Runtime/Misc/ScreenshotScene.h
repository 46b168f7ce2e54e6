#pragma once

// What an enlarged screenshot needs of the cameras, textures and immediate-mode GUI, which sit
// above the player runtime and install their answers; and the image writer of the texture layer.
// Without a scene the window is empty and a capture fails. Main thread only.

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/Types.h"

#include <vector>

class ScreenshotCamera
{
  public:
    virtual ~ScreenshotCamera() {}
    virtual bool IsOrthographic() = 0;
    virtual Rectf GetNormalizedViewportRect() = 0;
    virtual void SetNormalizedViewportRect(const Rectf& rect) = 0;
    // In pixels of the window.
    virtual Rectf GetCameraRect(bool zeroOrigin) = 0;
    virtual Matrix4x4f GetProjectionMatrix() = 0;
    // An explicit projection; kept until the derived matrices are next marked for recomputation.
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix) = 0;
    virtual void MarkMatricesForRecompute() = 0;
};

class ScreenshotTexture
{
  public:
    virtual ~ScreenshotTexture() {}
    virtual bool HasMipMap() = 0;
    virtual int GetDimension() = 0; // 2 for a two-dimensional texture
    virtual float GetMipMapBias() = 0;
    virtual void SetMipMapBias(float bias) = 0;
    virtual void ApplySettings() = 0;
};

class ScreenshotScene
{
  public:
    virtual ~ScreenshotScene() {}
    // The render manager's window rectangle.
    virtual Rectf GetWindowRect() = 0;
    // Instance IDs of the on-screen cameras, in order, and of every texture.
    virtual void GetOnScreenCameras(std::vector<int>& cameras) = 0;
    virtual void GetTextures(std::vector<int>& textures) = 0;
    // Null when the object no longer exists.
    virtual ScreenshotCamera* ResolveCamera(int instanceID) = 0;
    virtual ScreenshotTexture* ResolveTexture(int instanceID) = 0;
    virtual void GetAnisoLimits(int& minimum, int& maximum) = 0;
    virtual void SetAnisoLimits(int minimum, int maximum) = 0;
    // Renders the on-screen cameras (RenderCameras(0)), then repaints the immediate-mode GUI.
    virtual void RenderCameras() = 0;
    virtual void RepaintGUI() = 0;
};
// Null removes it; the object stays the caller's.
void SetScreenshotScene(ScreenshotScene* scene);

// Converts width x height RGBA32 pixels (rows bottom-up as read back) to RGB24 in place and writes
// them as a PNG file; false when it fails. Runs on the writer thread.
typedef bool (*ScreenshotImageWriter)(UInt8* rgba32, int width, int height, const char* path);
void SetScreenshotImageWriter(ScreenshotImageWriter writer);
