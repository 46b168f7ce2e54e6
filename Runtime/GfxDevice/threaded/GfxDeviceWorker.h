#pragma once

// The owner of the real device behind a client. Without a render thread it makes the real
// device on the calling thread, registers it as the real device and destroys it when it goes.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxThreadableDevice;

class GfxDeviceWorker
{
  public:
    GfxDeviceWorker();
    ~GfxDeviceWorker();

    // False when the device cannot be made, or when a render thread is asked for (replaying
    // commands on a thread of its own is not available).
    bool Startup(GfxDeviceRenderer renderer, bool threaded, bool forceRef);
    GfxThreadableDevice* GetRealDevice() const { return m_Device; }

  private:
    GfxThreadableDevice* m_Device; // owned
};
