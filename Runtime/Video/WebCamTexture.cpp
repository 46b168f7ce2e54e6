/*
 * Drives a webcam texture from device lookup to uploaded frames, and keeps a registry of named
 * capture sources with their own texture factories. Play starts the controller, going through
 * Create first when no capture runs; Create turns the device name into a list position, opens the
 * capture and hands the controller the image buffer. Update then uploads a frame when the
 * controller reports a new one. Stop ends the capture before the video memory is released, since
 * the controller writes into it. The registry stands apart: the texture's own device lookup asks
 * the capture backend and not the registry.
 */
#include "Runtime/Video/WebCamTexture.h"

#include "PlatformDependent/Linux/WebCam/WebCamCapture.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace
{
struct RegisteredWebCam
{
    std::string name;
    bool frontFacing;
    WebCamTextureFactory factory;
};
std::vector<RegisteredWebCam> sWebCams;
} // namespace

// A name that is already registered is ignored, so the first registration keeps its facing and
// factory until it is unregistered.
void RegisterWebCamDevice(const std::string& name, bool frontFacing, WebCamTextureFactory factory)
{
    if (!IsWebCamDeviceRegistered(name))
        sWebCams.push_back({name, frontFacing, factory});
}

void UnregisterWebCamDevice(const std::string& name)
{
    sWebCams.erase(std::remove_if(sWebCams.begin(), sWebCams.end(),
                                  [&](const RegisteredWebCam& cam) { return cam.name == name; }),
                   sWebCams.end());
}

bool IsWebCamDeviceRegistered(const std::string& name)
{
    return std::any_of(sWebCams.begin(), sWebCams.end(), [&](const RegisteredWebCam& cam) { return cam.name == name; });
}

// A device registered with a null factory gives null, just as an unknown name does.
BaseWebCamTexture* CreateWebCamTexture(const std::string& name)
{
    for (const RegisteredWebCam& cam : sWebCams)
        if (cam.name == name)
            return cam.factory != nullptr ? cam.factory() : nullptr;
    return nullptr;
}

// Appends to the list it is given without clearing it. Names already present are skipped, so an
// earlier entry hides a registered device of the same name.
void GetRegisteredWebCamDevices(std::vector<MonoWebCamDevice>& devices)
{
    for (const RegisteredWebCam& cam : sWebCams)
    {
        const bool listed = std::any_of(devices.begin(), devices.end(),
                                        [&](const MonoWebCamDevice& device) { return device.name == cam.name; });
        if (!listed)
            devices.push_back({cam.name, cam.frontFacing ? 1 : 0});
    }
}

std::string BaseWebCamTexture::GetDevice() const
{
    if (!m_DeviceName.empty())
        return m_DeviceName;
    std::vector<MonoWebCamDevice> devices;
    WebCamTexture::GetDeviceNames(devices, true);
    return devices.empty() ? std::string("no camera available.") : devices[0].name;
}

WebCamTexture::WebCamTexture(MemLabelId label, ObjectCreationMode mode)
    : BaseWebCamTexture(label, mode)
{
}

WebCamTexture::~WebCamTexture()
{
    ReleaseController();
}

void WebCamTexture::ThreadedCleanup()
{
    ReleaseController();
}

void WebCamTexture::ReleaseController()
{
    // The controller is stopped before it is destroyed. A second call finds null and does nothing,
    // so Stop, ThreadedCleanup and the destructor can each come here.
    if (m_Controller != nullptr)
        m_Controller->Stop();
    m_Controller.reset();
}

void WebCamTexture::GetDeviceNames(std::vector<MonoWebCamDevice>& devices, bool)
{
    devices.clear();
    for (const WebCamDeviceEntry& entry : GetWebCamBackend().ListDevices())
    {
        MonoWebCamDevice device{entry.name, entry.frontFacing ? 1 : 0};
        EnsureUniqueName(device, devices);
        devices.push_back(device);
    }
}

// Suffixes pile up on the changed name instead of replacing one another. With "Cam" and "Cam 1"
// listed, another "Cam" first becomes "Cam 1", which is taken, and then "Cam 1 2".
void WebCamTexture::EnsureUniqueName(MonoWebCamDevice& device, const std::vector<MonoWebCamDevice>& devices)
{
    for (int n = 1;; ++n)
    {
        const bool taken = std::any_of(devices.begin(), devices.end(),
                                       [&](const MonoWebCamDevice& other) { return other.name == device.name; });
        if (!taken)
            return;
        char suffix[16];
        std::snprintf(suffix, sizeof(suffix), " %d", n);
        device.name += suffix;
    }
}

// The id is a position in a freshly built list, so it holds only while the backend lists its
// devices in the same order. An empty name picks the first device.
int WebCamTexture::GetDeviceIdFromDeviceList(const std::string& name)
{
    std::vector<MonoWebCamDevice> devices;
    GetDeviceNames(devices, true);
    if (!name.empty())
    {
        for (size_t i = 0; i < devices.size(); ++i)
            if (devices[i].name == name)
                return int(i);
        ErrorString(("Cannot find webcam device " + name + ".").c_str());
        return -1;
    }
    if (!devices.empty())
        return 0;
    ErrorString("No available webcams are found. Either there is no webcam connected, or they are all in use by "
                "other applications (like Skype).");
    return -1;
}

bool WebCamTexture::Create()
{
    const int device = GetDeviceIdFromDeviceList(m_DeviceName);
    if (device < 0)
        return false;
    m_Controller.reset(new WebCamController());
    if (!m_Controller->InitCapture(device, m_RequestedWidth, m_RequestedHeight, int(m_RequestedFPS), IsReadable()))
    {
        m_IsRunning = false;
        m_Controller.reset();
        // m_IsRunning is already false here, so Stop just clears the playing flag and releases no
        // video memory.
        Stop();
        return false;
    }
    m_IsRunning = true;
    // The memory is sized to the capture first, because the controller is then given a pointer
    // into it. The smaller of the buffer and data heights limits the rows it is told about.
    InitVideoMemory(int(m_Controller->GetWidth()), int(m_Controller->GetHeight()));
    m_Controller->InitTexture(GetImageBuffer(), GetBufferWidth(), std::min(GetBufferHeight(), GetDataHeight()));
    return true;
}

void WebCamTexture::Play()
{
    if (!m_IsRunning && !Create())
    {
        m_IsPlaying = true;
        return;
    }
    m_Controller->Start();
    m_IsPlaying = true;
}

void WebCamTexture::Pause()
{
    if (m_IsRunning && m_Controller != nullptr)
        m_Controller->Pause();
    m_IsPlaying = false;
}

void WebCamTexture::Stop()
{
    if (m_IsRunning)
    {
        // The controller stops under the upload lock, so no frame is copied into a released buffer.
        ReleaseController();
        m_IsRunning = false;
        ReleaseVideoMemory();
    }
    m_IsPlaying = false;
}

void WebCamTexture::Update()
{
    if (m_Controller == nullptr || !m_Controller->IsUpdated())
        return;
    if (m_Controller->NeedInitTexture())
    {
        InitVideoMemory(int(m_Controller->GetWidth()), int(m_Controller->GetHeight()));
        m_Controller->InitTexture(GetImageBuffer(), GetBufferWidth(), std::min(GetBufferHeight(), GetDataHeight()));
    }
    // Holding the lock keeps the capture thread from changing the picture during the upload.
    // Clearing the flag under the same lock means a frame copied afterwards is still seen as new.
    std::lock_guard<std::mutex> lock(m_Controller->UploadMutex());
    UploadTextureData();
    m_Controller->ClearUpdated();
}

ORVEX_IMPLEMENT_OBJECT_CLASS(WebCamTexture, "WebCamTexture", false)

// Registered with the texture as its base: the class tree places it beside the video texture.
void RegisterClass_WebCamTexture()
{
    RegisterInitializeClassCallback(WebCamTexture::GetClassIDStatic(), WebCamTexture::RegisterClass, nullptr, nullptr,
                                    nullptr);
}
