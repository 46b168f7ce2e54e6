#include "Runtime/Misc/BatchDeleteObjects.h"

#include "PlatformDependent/Linux/Semaphore/PlatformSemaphore.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

#include <deque>

namespace
{
struct PendingBatch
{
    Object** objects;
    unsigned long count;
};

// Shared between the main thread (producer) and the batch-delete thread (consumer).
struct BatchDeleteQueue
{
    Thread thread;
    Mutex mutex; // guards batches and busy
    std::deque<PendingBatch> batches;
    bool busy;              // the thread is freeing a batch taken from the queue
    PlatformSemaphore work; // one signal per queued batch, and one to quit
    PlatformSemaphore idle; // signalled whenever the queue runs empty
    bool running;           // main thread only
};
BatchDeleteQueue* s_Queue = nullptr;
BatchDeleteCommitCallback* s_CommitCallback = nullptr;

void FreeObjects(Object** objects, unsigned long count)
{
    for (unsigned long i = 0; i < count; ++i)
        if (objects[i] != nullptr)
            delete_object_internal_step2(objects[i]);
    ORVEX_FREE(kMemBaseObject, objects);
}

void* BatchDeleteThreadMain(void*)
{
    for (;;)
    {
        s_Queue->work.WaitForSignal();
        PendingBatch batch = {nullptr, 0};
        {
            AutoLock lock(s_Queue->mutex);
            if (s_Queue->batches.empty())
                return nullptr; // the quit signal comes after every batch
            batch = s_Queue->batches.front();
            s_Queue->batches.pop_front();
            s_Queue->busy = true;
        }
        FreeObjects(batch.objects, batch.count);
        bool drained;
        {
            AutoLock lock(s_Queue->mutex);
            s_Queue->busy = false;
            drained = s_Queue->batches.empty();
        }
        if (drained)
            s_Queue->idle.Signal();
    }
}
} // namespace

void CreateBatchDelete(BatchDelete& batch, unsigned long count)
{
    batch.reservedObjectCount = count;
    batch.objectCount = 0;
    batch.objects =
        count == 0 ? nullptr : static_cast<Object**>(ORVEX_MALLOC(kMemBaseObject, count * sizeof(Object*)));
    if (batch.objects == nullptr)
        batch.reservedObjectCount = 0;
}

void CommitBatchDelete(BatchDelete& batch)
{
    if (batch.objectCount > batch.reservedObjectCount)
    {
        AssertString("CommitBatchDelete: more objects than the batch holds");
        batch.objectCount = batch.reservedObjectCount;
    }
    if (s_CommitCallback != nullptr)
        s_CommitCallback(batch.objectCount);

    LockObjectCreation();
    for (unsigned long i = 0; i < batch.objectCount; ++i)
        if (batch.objects[i] != nullptr)
            delete_object_internal_step1(batch.objects[i]);
    UnlockObjectCreation();

    if (batch.objects != nullptr)
    {
        if (s_Queue != nullptr && s_Queue->running)
        {
            {
                AutoLock lock(s_Queue->mutex);
                s_Queue->batches.push_back(PendingBatch{batch.objects, batch.objectCount});
            }
            s_Queue->work.Signal();
        }
        else
        {
            FreeObjects(batch.objects, batch.objectCount);
        }
    }
    batch.objects = nullptr;
    batch.objectCount = 0;
    batch.reservedObjectCount = 0;
}

void InitializeBatchDelete()
{
    if (s_Queue != nullptr)
        return;
    s_Queue = ORVEX_NEW(BatchDeleteQueue, kMemBaseObject)();
    s_Queue->busy = false;
    s_Queue->work.Create();
    s_Queue->idle.Create();
    s_Queue->thread.SetName("BatchDeleteObjects");
    s_Queue->running = true;
    s_Queue->thread.Run(BatchDeleteThreadMain, nullptr);
}

void WaitForBatchDeleteIdle()
{
    if (s_Queue == nullptr || !s_Queue->running)
        return;
    for (;;)
    {
        {
            AutoLock lock(s_Queue->mutex);
            if (s_Queue->batches.empty() && !s_Queue->busy)
                return;
        }
        s_Queue->idle.WaitForSignal();
    }
}

void CleanupBatchDelete()
{
    if (s_Queue == nullptr)
        return;
    s_Queue->work.Signal(); // queued after every batch: the thread frees them all, then returns
    s_Queue->thread.WaitForExit(false);
    s_Queue->running = false;
    s_Queue->work.Destroy();
    s_Queue->idle.Destroy();
    ORVEX_DELETE(s_Queue, kMemBaseObject);
}

void SetBatchDeleteCommitCallback(BatchDeleteCommitCallback* callback)
{
    s_CommitCallback = callback;
}
