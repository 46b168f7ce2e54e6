/*
 * Runs as a two-stage queued operation, stream clean-up in Perform and asset collection in
 * IntegrateMainThread, with progress set to 1 only after the collection.
 */
#include "Runtime/Misc/UnloadUnusedAssetsOperation.h"

#include "Runtime/Serialize/GarbageCollectorThreadState.h"
#include "Runtime/Serialize/PersistentManager.h"

void UnloadUnusedAssetsOperation::Perform()
{
    GetPersistentManager().UnloadNonDirtyStreams();
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    GarbageCollectSharedAssets(m_UseManagedRoots);
    SetProgress(1.0f);
}

UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(bool useManagedRoots)
{
    UnloadUnusedAssetsOperation* operation = new UnloadUnusedAssetsOperation(useManagedRoots);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

void UnloadUnusedAssetsImmediate(bool useManagedRoots)
{
    UnloadUnusedAssetsOperation* operation = CreateUnloadUnusedAssetsOperation(useManagedRoots);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    // The create call passed a reference to this function, so it is given back here, after the
    // queue has drained.
    operation->Release();
}
