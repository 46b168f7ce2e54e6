#include "Runtime/Misc/UnloadUnusedAssetsOperation.h"

#include "Runtime/Serialize/PersistentManager.h"

namespace
{
UnloadUnusedAssetsOperation::GarbageCollectSharedAssetsFunc* s_GarbageCollectSharedAssets = nullptr;
}

void UnloadUnusedAssetsOperation::SetGarbageCollectSharedAssetsFunc(GarbageCollectSharedAssetsFunc* func)
{
    s_GarbageCollectSharedAssets = func;
}

void UnloadUnusedAssetsOperation::Perform()
{
    GetPersistentManager().UnloadNonDirtyStreams();
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    if (s_GarbageCollectSharedAssets != nullptr)
        s_GarbageCollectSharedAssets(m_UseManagedRoots);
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
    operation->Release();
}
