#pragma once

// Closes the serialized files nothing needs any more (loading thread), then unloads every asset
// nothing refers to (main thread). No later operation is performed before the collection has run.

#include "Runtime/Misc/PreloadManager.h"

class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
  public:
    explicit UnloadUnusedAssetsOperation(bool useManagedRoots)
        : m_UseManagedRoots(useManagedRoots)
    {
    }

    void Perform() override;
    void IntegrateMainThread() override;
    bool GetAllowParallelExecution() override { return false; }

  private:
    bool m_UseManagedRoots;
};

// Creates and queues the operation; the caller owns the returned reference.
UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(bool useManagedRoots);
// Creates, queues and waits for every queued operation, then releases it.
void UnloadUnusedAssetsImmediate(bool useManagedRoots);
