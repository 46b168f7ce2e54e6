/*
 * Deletes objects in two steps: step 1 runs on the calling thread when a batch is committed, and
 * step 2 runs on a low-priority thread fed through a ring of records. A record is a slot count
 * followed by that many object pointers. CreateBatchDelete reserves the record, the caller fills
 * its slots, and CommitBatchDelete runs step 1 and then submits it, so each create needs its
 * commit before the next batch is opened. Until the service is initialized, the slots come from
 * temporary memory and the commit runs both steps itself.
 */
#include "Runtime/Misc/BatchDeleteObjects.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const UInt32 kBatchDeleteBufferSize = 524288;
const UInt32 kMaxBatchSlots = 256;

struct BatchDeleteService
{
    Thread thread;
    ThreadedStreamBuffer buffer; // main thread writes, the batch thread reads
    // Records published and records done; written by one side each, read by any.
    UInt64 committedRecords;
    UInt64 finishedRecords;
};
// Null until InitializeBatchDelete; create and commit each test it to choose the path, so it must
// not change between the two.
BatchDeleteService* s_Service = nullptr;

void* BatchDeleteStep2Threaded(void*)
{
    ThreadedStreamBuffer& buffer = s_Service->buffer;
    for (;;)
    {
        const SInt32 count = buffer.ReadValueType<SInt32>();
        if (count == 0)
            return nullptr;
        Object* const* objects = static_cast<Object* const*>(
            buffer.GetReadDataPointer((UInt32)count * sizeof(Object*), alignof(Object*)));
        for (SInt32 i = 0; i < count; ++i)
            if (objects[i] != nullptr)
                delete_object_internal_step2(objects[i]);
        // The pointer array lies inside the buffer, so it is released only after the last delete;
        // earlier, the writer could overwrite slots still being read.
        buffer.ReadReleaseData();
        __atomic_add_fetch(&s_Service->finishedRecords, 1, __ATOMIC_RELEASE);
    }
}

void RunStep1(Object** objects, UInt32 count)
{
    // Held once around the whole batch instead of once per object.
    LockObjectCreation();
    for (UInt32 i = 0; i < count; ++i)
        if (objects[i] != nullptr)
            delete_object_internal_step1(objects[i]);
    UnlockObjectCreation();
}
} // namespace

void CreateBatchDelete(BatchDelete& batch, UInt32 count)
{
    // A batch may get fewer slots than asked for, so callers must go by reservedObjectCount and
    // loop for the rest.
    const UInt32 slots = count < kMaxBatchSlots ? count : kMaxBatchSlots;
    batch.reservedObjectCount = slots;
    batch.objectCount = 0;
    // A record of 0 slots would end the thread: an empty batch reserves nothing.
    if (s_Service == nullptr || slots == 0)
    {
        batch.objects = slots == 0 ? nullptr
                                   : static_cast<Object**>(ORVEX_MALLOC(kMemTempAlloc, slots * sizeof(Object*)));
        return;
    }
    ThreadedStreamBuffer& buffer = s_Service->buffer;
    buffer.WriteValueType<SInt32>((SInt32)slots);
    batch.objects = static_cast<Object**>(buffer.GetWriteDataPointer(slots * sizeof(Object*), alignof(Object*)));
}

void CommitBatchDelete(BatchDelete& batch)
{
    if (batch.objectCount > batch.reservedObjectCount)
    {
        AssertString("CommitBatchDelete: more objects than the batch holds");
        batch.objectCount = batch.reservedObjectCount;
    }
    RunStep1(batch.objects, batch.objectCount);
    // The thread walks every reserved slot, not just the used ones, and reserved memory is not
    // cleared: with 10 slots and 7 objects, slots 7 to 9 must be nulled to be skipped.
    for (UInt32 i = batch.objectCount; i < batch.reservedObjectCount; ++i)
        batch.objects[i] = nullptr;

    if (s_Service == nullptr || batch.reservedObjectCount == 0)
    {
        // No thread yet: step 2 here.
        for (UInt32 i = 0; i < batch.objectCount; ++i)
            if (batch.objects[i] != nullptr)
                delete_object_internal_step2(batch.objects[i]);
        ORVEX_FREE(kMemTempAlloc, batch.objects);
    }
    else
    {
        // Counted before the submit, so HasBatchDeleteObjects cannot report idle while the thread
        // already has the record.
        __atomic_add_fetch(&s_Service->committedRecords, 1, __ATOMIC_RELEASE);
        s_Service->buffer.WriteSubmitData();
    }
    batch.objects = nullptr;
    batch.objectCount = 0;
    batch.reservedObjectCount = 0;
}

int BatchDeleteObjectInternal(const int* instanceIDs, int count)
{
    // 600 IDs go out as batches of 256, 256 and 88.
    while (count > 0)
    {
        BatchDelete batch;
        CreateBatchDelete(batch, (UInt32)count);
        for (UInt32 i = 0; i < batch.reservedObjectCount; ++i)
            batch.objects[i] = Object::IDToPointer(instanceIDs[i]);
        batch.objectCount = batch.reservedObjectCount;
        instanceIDs += batch.reservedObjectCount;
        count -= (int)batch.reservedObjectCount;
        CommitBatchDelete(batch);
    }
    return 0;
}

bool HasBatchDeleteObjects()
{
    return s_Service != nullptr && __atomic_load_n(&s_Service->committedRecords, __ATOMIC_ACQUIRE) !=
                                       __atomic_load_n(&s_Service->finishedRecords, __ATOMIC_ACQUIRE);
}

void InitializeBatchDelete()
{
    if (s_Service != nullptr)
        return;
    s_Service = ORVEX_NEW(BatchDeleteService, kMemGarbageCollector)();
    s_Service->committedRecords = 0;
    s_Service->finishedRecords = 0;
    s_Service->buffer.Create(ThreadedStreamBuffer::kModeThreaded, kBatchDeleteBufferSize);
    s_Service->thread.SetName("BatchDeleteObjects");
    s_Service->thread.SetPriority(kBelowNormalPriority);
    // Started last, because the thread reads s_Service and its buffer at once.
    s_Service->thread.Run(BatchDeleteStep2Threaded, nullptr);
}

void CleanupBatchDelete()
{
    if (s_Service == nullptr)
        return;
    // The zero count queues behind earlier records, so the thread finishes those before it ends.
    s_Service->buffer.WriteValueType<SInt32>(0);
    s_Service->buffer.WriteSubmitData();
    // Bounded, as every wait at quit: a thread still deleting keeps the service it reads.
    if (!s_Service->thread.WaitForExit(true, Thread::kQuitWaitSeconds))
        return;
    s_Service->buffer.Destroy();
    ORVEX_DELETE(s_Service, kMemGarbageCollector);
}
