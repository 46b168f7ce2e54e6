#pragma once

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Threads/Mutex.h"

#include <cstddef>

class BucketAllocator;

// Frees, on the main thread, blocks of the main-thread heap that other threads released.
class DelayedPointerDeletionManager
{
  public:
    DelayedPointerDeletionManager(BaseAllocator* mainAlloc, BaseAllocator* threadAlloc);
    ~DelayedPointerDeletionManager();

    bool HasPending() const { return __atomic_load_n(&m_HasPendingDeletes, __ATOMIC_ACQUIRE) != 0; }
    // Any thread: queue p for the main thread.
    void AddPointerToMainThreadDealloc(void* p);
    // Main thread: free every queued pointer through the main-thread heap.
    void CleanupPendingMainThreadPointers();
    // Frees the pending array (through the other-thread heap).
    void DeallocateLocalMemory();

  private:
    void GrowPendingBuffer();

    void** m_MainThreadPendingPointers; // from m_ThreadAlloc; guarded by m_MainThreadPendingPointersMutex
    size_t m_MainThreadPendingCount;
    size_t m_MainThreadPendingReserved;
    volatile int m_HasPendingDeletes; // read without the lock as a hint
    BaseAllocator* m_MainAlloc;
    BaseAllocator* m_ThreadAlloc;
    Mutex m_MainThreadPendingPointersMutex;
};

// Gives the main thread an unlocked heap of its own and all other threads a shared locking heap;
// small blocks come from a shared lock-free bucket allocator first. A main-thread block freed on
// another thread is queued and freed by the main thread at its next allocation, at frame
// maintenance or at its clean-up.
template <class UnderlyingAllocator> class DualThreadAllocator final : public BaseAllocator
{
  public:
    DualThreadAllocator(const char* name, BucketAllocator* buckets, BaseAllocator* mainHeap,
                        BaseAllocator* otherHeap);
    ~DualThreadAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    bool CheckIntegrity() override;

    // Sums over the two heaps; the bucket allocator is counted by the memory manager.
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override;

    void ThreadCleanup() override;
    void FrameMaintenance(bool cleanup) override;

    // The main-thread heap on the main thread, else the other-thread heap.
    UnderlyingAllocator* GetCurrentAllocator() const;
    UnderlyingAllocator* GetMainAllocator() const { return m_MainAllocator; }
    UnderlyingAllocator* GetThreadAllocator() const { return m_ThreadAllocator; }
    DelayedPointerDeletionManager* GetDelayedDeletionManager() const { return m_DelayedDeletion; }

  private:
    DelayedPointerDeletionManager* CreateDelayedDeletionManager();
    void FreePendingPointers();

    BucketAllocator* m_BucketAllocator;                        // optional, shared, not owned
    UnderlyingAllocator* m_MainAllocator;                      // used by the main thread only
    UnderlyingAllocator* m_ThreadAllocator;                    // locking; may be null
    DelayedPointerDeletionManager* volatile m_DelayedDeletion; // created once, on first use
};
