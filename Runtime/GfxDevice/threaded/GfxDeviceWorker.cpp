#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceSetup.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/LogAssert.h"

GfxDeviceWorker::GfxDeviceWorker()
    : m_Device(nullptr)
{
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    if (m_Device == nullptr)
        return;
    if (GetUncheckedRealGfxDevice() == m_Device)
        DestroyRealGfxDevice();
    else
        ORVEX_DELETE(m_Device, kMemGfxDevice);
    m_Device = nullptr;
    ::SetRealGfxDevice(nullptr);
}

bool GfxDeviceWorker::Startup(GfxDeviceRenderer renderer, bool threaded, bool forceRef)
{
    if (threaded)
        return false;
    GfxDevice* device = CreateRealGfxDevice(renderer, forceRef);
    if (device == nullptr)
        return false;
    Assert(device->IsThreadable());
    m_Device = static_cast<GfxThreadableDevice*>(device);
    ::SetRealGfxDevice(m_Device);
    return true;
}
