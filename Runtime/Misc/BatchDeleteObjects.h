#pragma once

// Destruction of many objects in two steps: step 1 (events, instance-ID map, main-thread clean-up)
// on the calling thread under the object-creation lock, step 2 (destructor and free) on the
// "BatchDeleteObjects" thread. Batches travel as records through a single-producer ring of
// 524,288 bytes: a 32-bit slot count (0 ends the thread), then that many pointer-sized slots;
// null slots are skipped. Records are processed in commit order.

#include "Runtime/Utilities/Types.h"

class Object;

// One batch, on the caller's stack. Its slots lie inside the ring buffer (or, before the service
// exists, in temporary memory freed on the calling thread at commit).
struct BatchDelete
{
    UInt32 reservedObjectCount; // capacity: at most 256
    UInt32 objectCount;         // slots filled so far
    Object** objects;
};

// Reserves a record of min(count, 256) slots. A batch must be committed before the next is created.
void CreateBatchDelete(BatchDelete& batch, UInt32 count);
// Step 1 on every filled non-null slot under the object-creation lock; the remaining slots are
// cleared; the record goes to the thread.
void CommitBatchDelete(BatchDelete& batch);
// Deletes the loaded objects among the instance IDs, 256 at a time; returns 0.
int BatchDeleteObjectInternal(const int* instanceIDs, int count);
// True while the thread has records not yet processed.
bool HasBatchDeleteObjects();

// Engine start-up and shutdown: shutdown lets the thread finish every record first.
void InitializeBatchDelete();
void CleanupBatchDelete();
