#pragma once

// The least of the render texture that the script render-target functions use until the textures
// subsystem exists: its instance ID and device surfaces, a registry of live render textures by
// instance ID, the enable switch and making a render target setup current.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class RenderTexture
{
  public:
    explicit RenderTexture(int instanceID);
    ~RenderTexture();
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    int GetInstanceID() const { return m_InstanceID; }

    // The live render texture of that instance ID; null for 0 or one destroyed.
    static RenderTexture* FindFromInstanceID(int instanceID);
    // Whether render textures can be used: the device supports them and the switch is on.
    static bool IsEnabled();
    static void SetEnabledSwitch(bool on);
    // Makes the setup current on the device for the texture; a null texture with (mip 0, face -1)
    // makes the back buffer current.
    static void SetActive(RenderTexture* texture, const GfxRenderTargetSetup& setup, UInt32 flags);
    static void SetActive(RenderTexture* texture, int mipLevel, CubemapFace face, UInt32 flags);
    static RenderTexture* GetActive();

    RenderSurfaceHandle m_ColorHandle;
    RenderSurfaceHandle m_DepthHandle;

  private:
    int m_InstanceID;
};
