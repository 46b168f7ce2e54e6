#pragma once

// Stand-in for the serialization layer's batched deletion: objects are taken out of the world in
// one go on the main thread (step 1, under the object-creation lock) and freed on the
// "BatchDeleteObjects" thread (step 2). The serialization layer's version replaces it here.

class Object;

struct BatchDelete
{
    unsigned long reservedObjectCount; // capacity of objects
    unsigned long objectCount;
    Object** objects;
};

// Opens a batch with room for count objects.
void CreateBatchDelete(BatchDelete& batch, unsigned long count);
// Runs step 1 on every object of the batch, then hands them to the batch-delete thread (or frees
// them here when the thread is not running) and releases the batch's array. Null entries are
// skipped.
void CommitBatchDelete(BatchDelete& batch);

// Starts and stops the "BatchDeleteObjects" thread; stopping waits until everything handed over
// has been freed.
void InitializeBatchDelete();
void CleanupBatchDelete();
// Waits until the thread has freed everything committed so far (nothing when it is not running).
void WaitForBatchDeleteIdle();

// Observer of committed batches (their object count), for diagnostics and tests; null for none.
typedef void BatchDeleteCommitCallback(unsigned long objectCount);
void SetBatchDeleteCommitCallback(BatchDeleteCommitCallback* callback);
