#pragma once

// The kit's multithreaded CPU update manager, making the engine's atlased systems for radiosity
// systems. The thread group it solves on comes with the properties and is not owned.

#include "PlatformDependent/Linux/GIKit/UpdateManager.h"

class HLRTManager : public Enlighten::MultithreadCpuUpdateManager
{
  public:
    explicit HLRTManager(const Enlighten::UpdateManagerProperties& properties);
    ~HLRTManager() override;

    // A new manager in a block of the kit's allocator, or null.
    static HLRTManager* Create(const Enlighten::UpdateManagerProperties& properties);

    // The kit's common CPU update.
    bool Update() override;

  protected:
    // An AtlasedSystem from the kit's allocator; null when memory is short.
    Enlighten::BaseSystem* AllocateSystemInternal() override;
};
