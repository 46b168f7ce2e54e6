#pragma once

// The live picture of a video capture device. The platform's controller copies each frame into the
// image buffer on its capture thread; the next per-frame update uploads it. A registry of named
// devices lets other capture sources supply webcam textures of their own. Main thread.

#include "Runtime/Video/BaseVideoTexture.h"
#include "Runtime/Math/Color.h"

#include <memory>
#include <string>
#include <vector>

class WebCamController;

// The script's device entry.
struct MonoWebCamDevice
{
    std::string name;
    int flags = 0; // 1: faces the user
};

class BaseWebCamTexture : public BaseVideoTexture
{
  public:
    BaseWebCamTexture(MemLabelId label, ObjectCreationMode mode)
        : BaseVideoTexture(label, mode)
    {
    }
    // The device name, else the first listed device's, else "no camera available.".
    std::string GetDevice() const;
    // Whether a capture session runs and fills the image buffer.
    virtual bool IsRunning() const { return false; }
    // One pixel of the image buffer, channels over 255; zero (and an error) unless running and readable.
    ColorRGBAf GetPixel(int x, int y) const;
    // The picture at its data size converted into buffer, rows of the format's row bytes; false (and an
    // error) unless running, readable and bufferSize holds it.
    bool GetPixels(TextureFormat format, void* buffer, size_t bufferSize) const;

    int m_RequestedWidth = 0;
    int m_RequestedHeight = 0;
    float m_RequestedFPS = 0;
    std::string m_DeviceName;
};

class WebCamTexture : public BaseWebCamTexture
{
    ORVEX_DECLARE_OBJECT_CLASS(WebCamTexture, Texture, 158)
    WebCamTexture(MemLabelId label, ObjectCreationMode mode);
    ~WebCamTexture() override;
    static void InitializeClass() {}
    static void CleanupClass() {}
    void ThreadedCleanup();

    static void GetDeviceNames(std::vector<MonoWebCamDevice>& devices, bool forceUpdate);
    static void EnsureUniqueName(MonoWebCamDevice& device, const std::vector<MonoWebCamDevice>& devices);
    static int GetDeviceIdFromDeviceList(const std::string& name);

    void Play() override;
    void Pause() override;
    void Stop() override;
    void Update() override;
    bool IsRunning() const override { return m_IsRunning; }
    TextureFormat GetBufferTextureFormat() const override { return kTexFormatBGRA32; }
    WebCamController* GetController() const { return m_Controller.get(); }

  private:
    bool Create();
    void ReleaseController();

    bool m_IsRunning = false;
    std::unique_ptr<WebCamController> m_Controller;
};

typedef BaseWebCamTexture* (*WebCamTextureFactory)();
void RegisterWebCamDevice(const std::string& name, bool frontFacing, WebCamTextureFactory factory);
void UnregisterWebCamDevice(const std::string& name);
bool IsWebCamDeviceRegistered(const std::string& name);
BaseWebCamTexture* CreateWebCamTexture(const std::string& name);
void GetRegisteredWebCamDevices(std::vector<MonoWebCamDevice>& devices);

void RegisterClass_WebCamTexture();
