#pragma once

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/BucketAllocator.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

#include <cstddef>

// The calling thread's ID, asked once: the main-thread test runs on every allocation and free.
// Zero until asked (no thread's ID is zero), so one thread-local word tells both.
extern __thread ThreadID t_DualThreadCallerId;

inline bool DualThreadCallerIsMainThread()
{
    ThreadID id = t_DualThreadCallerId;
    if (id == 0)
    {
        id = Thread::GetCurrentThreadID();
        t_DualThreadCallerId = id;
    }
    return pthread_equal(id, Thread::mainThreadId) != 0;
}

// False also while the calling thread's ID is not asked yet: for roads that must not call out.
inline bool DualThreadCallerIsKnownMainThread()
{
    const ThreadID id = t_DualThreadCallerId;
    return id != 0 && pthread_equal(id, Thread::mainThreadId) != 0;
}
inline bool DualThreadCallerIsKnownOtherThread()
{
    const ThreadID id = t_DualThreadCallerId;
    return id != 0 && pthread_equal(id, Thread::mainThreadId) == 0;
}

// Frees, on the main thread, blocks of the main-thread heap that other threads released. The
// released blocks wait in a lock-free list linked through their own first word (they are dead
// and at least a pointer wide), so queueing takes no lock and no memory; the main thread takes
// the whole list in one swap.
class DelayedPointerDeletionManager
{
  public:
    DelayedPointerDeletionManager(BaseAllocator* mainAlloc, BaseAllocator* threadAlloc);
    ~DelayedPointerDeletionManager();

    bool HasPending() const { return __atomic_load_n(&m_Pending, __ATOMIC_ACQUIRE) != nullptr; }
    // Any thread: queue p for the main thread.
    void AddPointerToMainThreadDealloc(void* p);
    // Main thread: free every queued pointer through the main-thread heap.
    void CleanupPendingMainThreadPointers();

  private:
    struct PendingBlock
    {
        PendingBlock* next;
    };
    PendingBlock* m_Pending;    // pushed by any thread, taken whole by the main thread
    BaseAllocator* m_MainAlloc; // frees the queued blocks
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

    void* Allocate(size_t size, int align) override { return AllocateInline(size, align); }
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override { return TryDeallocateInline(p); }

    // Allocate and TryDeallocate, inline for callers that know the type (the memory manager's
    // default label).
    void* AllocateInline(size_t size, int align)
    {
        if (m_BucketAllocator != nullptr && align <= 16 && size <= m_BucketAllocator->GetMaxSize())
        {
            if (void* p = m_BucketAllocator->Allocate(size, align))
                return p;
        }
        UnderlyingAllocator* current = GetCurrentAllocator();
        if (current == m_MainAllocator && current != m_ThreadAllocator)
            FreePendingPointers();
        return current->Allocate(size, align);
    }
    bool TryDeallocateInline(void* p)
    {
        if (p == nullptr)
            return true;
        if (m_BucketAllocator != nullptr && m_BucketAllocator->TryDeallocate(p))
            return true;
        UnderlyingAllocator* current = GetCurrentAllocator();
        if (current->TryDeallocate(p))
            return true;
        return TryDeallocateInOtherHeap(p, current);
    }
    // The commonest roads, without calls (the heaps' are leaves reached by a jump), for
    // 16-aligned requests of a known caller
    // (the memory manager's default label): a block from or to the calling thread's bucket
    // cache, on the main thread a kept block of the main-thread heap, and on other threads a
    // block of their cache of the other-thread heap. Null or false when the
    // full road must decide; nothing has changed then.
    __attribute__((always_inline)) void* TryAllocateFast(size_t size)
    {
        if (m_BucketAllocator != nullptr && size <= m_BucketAllocator->GetMaxSize())
            return m_BucketAllocator->TryAllocateCachedLeaf(size);
        if (m_ThreadAllocator == nullptr)
            return nullptr;
        if (DualThreadCallerIsKnownMainThread())
            return TryAllocateKeptOnMainThread(size);
        // Another thread's block from its cache of the other-thread heap (a heap without
        // caches finds no slot of its own bound: the leaf declines).
        if (DualThreadCallerIsKnownOtherThread())
            return TryAllocateFromOwnCache(size);
        return nullptr;
    }
    __attribute__((always_inline)) bool TryDeallocateFast(void* p) { return FreeFastOrReturn(p) == nullptr; }
    // TryDeallocateFast's answer as the pointer the full road must still free (null when done),
    // so that a caller keeps nothing across the call.
    __attribute__((always_inline)) void* FreeFastOrReturn(void* p)
    {
        if (m_BucketAllocator != nullptr)
        {
            if (const int bucket = m_BucketAllocator->TryDeallocateNoted(p))
                return bucket > 0 ? nullptr : p;
            if (m_BucketAllocator->Contains(p))
                return m_BucketAllocator->FreeCachedOrReturn(p);
        }
        if (m_ThreadAllocator == nullptr)
            return p;
        if (DualThreadCallerIsKnownMainThread())
            return FreeKeptOnMainThreadOrReturn(p);
        // A block of the other-thread heap into the calling thread's cache of it.
        return FreeToOwnCacheOrReturn(p);
    }
    // After the fast roads: a plain request or free of another thread goes straight to its heap
    // (a free it declines is a main-thread block, queued). Null or false when the full road
    // must decide; a null with decided set is the heap's answer (out of memory).
    void* AllocateOnOtherThread(size_t size, bool& decided)
    {
        if ((m_BucketAllocator != nullptr && size <= m_BucketAllocator->GetMaxSize()) ||
            m_ThreadAllocator == nullptr || DualThreadCallerIsMainThread())
            return nullptr;
        decided = true;
        return m_ThreadAllocator->Allocate(size, 16);
    }
    bool DeallocateOnOtherThread(void* p)
    {
        if ((m_BucketAllocator != nullptr && m_BucketAllocator->Contains(p)) ||
            m_ThreadAllocator == nullptr || DualThreadCallerIsMainThread())
            return false;
        return m_ThreadAllocator->TryDeallocate(p) || TryDeallocateInOtherHeap(p, m_ThreadAllocator);
    }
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
    UnderlyingAllocator* GetCurrentAllocator() const
    {
        if (m_ThreadAllocator == nullptr || DualThreadCallerIsMainThread())
            return m_MainAllocator;
        return m_ThreadAllocator;
    }
    UnderlyingAllocator* GetMainAllocator() const { return m_MainAllocator; }
    UnderlyingAllocator* GetThreadAllocator() const { return m_ThreadAllocator; }
    DelayedPointerDeletionManager* GetDelayedDeletionManager() const { return m_DelayedDeletion; }

  private:
    // The heaps' fast roads, each a leaf of its own (reached by a jump) so that none pays for
    // another's registers. Each starts a cache line, so that its speed does not follow where
    // the linker happens to put it.
    __attribute__((noinline, aligned(64))) void* TryAllocateKeptOnMainThread(size_t size)
    {
        DelayedPointerDeletionManager* manager = __atomic_load_n(&m_DelayedDeletion, __ATOMIC_ACQUIRE);
        if (manager != nullptr && manager->HasPending())
            return nullptr;
        return m_MainAllocator->TryAllocateKept(size);
    }
    __attribute__((noinline, aligned(64))) void* FreeKeptOnMainThreadOrReturn(void* p)
    {
        return m_MainAllocator->TryDeallocateKept(p) ? nullptr : p;
    }
    __attribute__((noinline, aligned(64))) void* TryAllocateFromOwnCache(size_t size)
    {
        return m_ThreadAllocator->TryAllocateFromThreadCacheLeaf(size);
    }
    __attribute__((noinline, aligned(64))) void* FreeToOwnCacheOrReturn(void* p)
    {
        return m_ThreadAllocator->TryDeallocateToThreadCacheLeaf(p) ? nullptr : p;
    }
    DelayedPointerDeletionManager* CreateDelayedDeletionManager();
    void FreePendingPointers()
    {
        DelayedPointerDeletionManager* manager = __atomic_load_n(&m_DelayedDeletion, __ATOMIC_ACQUIRE);
        if (manager != nullptr && manager->HasPending())
            manager->CleanupPendingMainThreadPointers();
    }
    // A block the current heap declined: the other-thread heap's on the main thread; on another
    // thread a main-thread block, queued for the main thread.
    bool TryDeallocateInOtherHeap(void* p, UnderlyingAllocator* current);

    BucketAllocator* m_BucketAllocator;                        // optional, shared, not owned
    UnderlyingAllocator* m_MainAllocator;                      // used by the main thread only
    UnderlyingAllocator* m_ThreadAllocator;                    // locking; may be null
    DelayedPointerDeletionManager* volatile m_DelayedDeletion; // created once, on first use
};
