/*
 * Routes requests between the bucket allocator, the main-thread heap and the other-thread heap,
 * and carries main-thread blocks freed elsewhere back to the main thread. A free that the current
 * heap declines ends in TryDeallocateInOtherHeap, which pushes such a block on the
 * delayed-deletion manager's list. The main thread drains that list when it allocates from its
 * heap, in FrameMaintenance or in ThreadCleanup. The manager is created when such a free finds
 * none. Lookups ask the buckets first, then the current heap, then the other one.
 */
#include "Runtime/Allocator/DualThreadAllocator.h"

#include "Runtime/Allocator/BucketAllocator.h"
#include "Runtime/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Allocator/LowLevelDefaultAllocator.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/AtomicOps.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

// Serialises the creation of delayed-deletion managers so that each allocator gets one.
static Mutex g_CreateDelayedDeletionManagerLock;

__thread ThreadID t_DualThreadCallerId;

DelayedPointerDeletionManager::DelayedPointerDeletionManager(BaseAllocator* mainAlloc, BaseAllocator*)
    : m_Pending(nullptr)
    , m_MainAlloc(mainAlloc)
{
}

DelayedPointerDeletionManager::~DelayedPointerDeletionManager()
{
    // Blocks still queued are freed here, so the main-thread heap must outlive the manager.
    CleanupPendingMainThreadPointers();
}

void DelayedPointerDeletionManager::AddPointerToMainThreadDealloc(void* p)
{
    // Pushes only, and the main thread takes the whole list: no node is ever popped alone, so
    // the swap cannot be fooled by a node that left and came back.
    PendingBlock* block = (PendingBlock*)p;
    // A relaxed load is enough, because a stale top only makes the exchange fail, which reloads
    // top and links the block again. Release on success makes block->next visible to the thread
    // that takes the list.
    PendingBlock* top = __atomic_load_n(&m_Pending, __ATOMIC_RELAXED);
    do
        block->next = top;
    while (!__atomic_compare_exchange_n(&m_Pending, &top, block, true, __ATOMIC_RELEASE, __ATOMIC_RELAXED));
}

void DelayedPointerDeletionManager::CleanupPendingMainThreadPointers()
{
    PendingBlock* block = __atomic_exchange_n(&m_Pending, (PendingBlock*)nullptr, __ATOMIC_ACQUIRE);
    while (block != nullptr)
    {
        // The link lies in the block itself, so it is read before the block is freed. The newest
        // goes first: A, B, C queued in that order are freed as C, B, A.
        PendingBlock* next = block->next;
        m_MainAlloc->Deallocate(block);
        block = next;
    }
}

// mainHeap must not be null, as it is used without a test; buckets and otherHeap may be. The casts
// are unchecked, so both heaps must really be of type UnderlyingAllocator.
template <class UnderlyingAllocator>
DualThreadAllocator<UnderlyingAllocator>::DualThreadAllocator(const char* name, BucketAllocator* buckets,
                                                              BaseAllocator* mainHeap,
                                                              BaseAllocator* otherHeap)
    : BaseAllocator(name)
    , m_BucketAllocator(buckets)
    , m_MainAllocator(static_cast<UnderlyingAllocator*>(mainHeap))
    , m_ThreadAllocator(static_cast<UnderlyingAllocator*>(otherHeap))
    , m_DelayedDeletion(nullptr)
{
}

template <class UnderlyingAllocator> DualThreadAllocator<UnderlyingAllocator>::~DualThreadAllocator()
{
    if (m_DelayedDeletion != nullptr)
    {
        DelayedPointerDeletionManager* manager = m_DelayedDeletion;
        m_DelayedDeletion = nullptr;
        ORVEX_DELETE(manager, kMemManager);
    }
}

template <class UnderlyingAllocator>
DelayedPointerDeletionManager* DualThreadAllocator<UnderlyingAllocator>::CreateDelayedDeletionManager()
{
    AutoLock lock(g_CreateDelayedDeletionManagerLock);
    if (m_DelayedDeletion == nullptr)
    {
        DelayedPointerDeletionManager* manager =
            ORVEX_NEW(DelayedPointerDeletionManager, kMemManager)(m_MainAllocator, m_ThreadAllocator);
        AtomicStore(&m_DelayedDeletion, manager); // published complete
    }
    return m_DelayedDeletion;
}

template <class UnderlyingAllocator> void DualThreadAllocator<UnderlyingAllocator>::Deallocate(void* p)
{
    // Null counts as freed, so the assert fires only for a pointer that neither the buckets nor a
    // heap accepts.
    const bool freed = TryDeallocate(p);
    AssertMsg(freed, "DualThreadAllocator: pointer to free is not owned by this allocator");
}

template <class UnderlyingAllocator>
bool DualThreadAllocator<UnderlyingAllocator>::TryDeallocateInOtherHeap(void* p, UnderlyingAllocator* current)
{
    // Without an other-thread heap every thread has the main heap as its current one, and a
    // pointer it declined belongs to nobody here.
    if (current == m_MainAllocator)
        return m_ThreadAllocator != nullptr && m_ThreadAllocator->TryDeallocate(p);

    // Another thread freeing a main-thread block: the main-thread heap takes no lock, so the
    // block waits for the main thread. Only blocks that heap really owns are queued.
    if (!m_MainAllocator->Contains(p))
        return false;
    DelayedPointerDeletionManager* manager = AtomicLoad(&m_DelayedDeletion);
    if (manager == nullptr)
        manager = CreateDelayedDeletionManager();
    // Once queued, p's first word is the list link and the main thread may free the block at any
    // moment.
    manager->AddPointerToMainThreadDealloc(p);
    return true;
}

template <class UnderlyingAllocator>
void* DualThreadAllocator<UnderlyingAllocator>::Reallocate(void* p, size_t size, int align)
{
    if (p == nullptr)
        return Allocate(size, align);
    if (size == 0)
    {
        Deallocate(p);
        return nullptr;
    }

    if (m_BucketAllocator != nullptr && m_BucketAllocator->Contains(p))
    {
        // The same limits as in AllocateInline. When the buckets return null the block is moved
        // instead, which relies on p being unchanged then.
        if (align <= 16 && size <= m_BucketAllocator->GetMaxSize())
        {
            if (void* q = m_BucketAllocator->Reallocate(p, size, align))
                return q;
        }
        const size_t oldSize = m_BucketAllocator->GetPtrSize(p);
        void* q = Allocate(size, align);
        if (q == nullptr)
            return nullptr;
        // The smaller size bounds the copy: growing from 64 to 200 copies 64 bytes, shrinking from
        // 64 to 20 copies 20.
        memcpy(q, p, oldSize < size ? oldSize : size);
        m_BucketAllocator->Deallocate(p);
        return q;
    }

    UnderlyingAllocator* current = GetCurrentAllocator();
    if (current->Contains(p))
        return current->Reallocate(p, size, align);

    UnderlyingAllocator* other = current == m_MainAllocator ? m_ThreadAllocator : m_MainAllocator;
    if (other == nullptr || other == current || !other->Contains(p))
    {
        AssertString("DualThreadAllocator: pointer to reallocate is not owned by this allocator");
        return nullptr;
    }
    // The block moves to the calling thread's heap, without trying the buckets. On failure p stays
    // valid.
    void* q = current->Allocate(size, align);
    if (q == nullptr)
        return nullptr;
    // Size and contents must be read before Deallocate, since queueing overwrites the first word
    // and the main thread may free the block right after.
    const size_t oldSize = other->GetPtrSize(p);
    memcpy(q, p, oldSize < size ? oldSize : size);
    Deallocate(p); // queued when p is a main-thread block and this is not the main thread
    return q;
}

template <class UnderlyingAllocator>
bool DualThreadAllocator<UnderlyingAllocator>::Contains(const void* p) const
{
    if (m_BucketAllocator != nullptr && m_BucketAllocator->Contains(p))
        return true;
    UnderlyingAllocator* current = GetCurrentAllocator();
    if (current->Contains(p))
        return true;
    UnderlyingAllocator* other = current == m_MainAllocator ? m_ThreadAllocator : m_MainAllocator;
    return other != nullptr && other != current && other->Contains(p);
}

template <class UnderlyingAllocator>
size_t DualThreadAllocator<UnderlyingAllocator>::GetPtrSize(const void* p) const
{
    if (m_BucketAllocator != nullptr)
    {
        // A size of zero is taken to mean that p is no bucket block, which saves a separate
        // Contains.
        const size_t size = m_BucketAllocator->GetPtrSize(p);
        if (size != 0)
            return size;
    }
    UnderlyingAllocator* current = GetCurrentAllocator();
    if (current->Contains(p))
        return current->GetPtrSize(p);
    UnderlyingAllocator* other = current == m_MainAllocator ? m_ThreadAllocator : m_MainAllocator;
    if (other != nullptr && other != current && other->Contains(p))
        return other->GetPtrSize(p);
    return 0;
}

template <class UnderlyingAllocator> bool DualThreadAllocator<UnderlyingAllocator>::CheckIntegrity()
{
    bool ok = m_ThreadAllocator == nullptr || m_ThreadAllocator->CheckIntegrity();
    // The main-thread heap changes without a lock, so only the main thread walks it; the answer on
    // another thread covers the other-thread heap alone. The call stands before && ok so that it
    // runs even when the first check failed.
    if (DualThreadCallerIsMainThread())
        ok = m_MainAllocator->CheckIntegrity() && ok;
    return ok;
}

template <class UnderlyingAllocator>
size_t DualThreadAllocator<UnderlyingAllocator>::GetAllocatedMemorySize() const
{
    return m_MainAllocator->GetAllocatedMemorySize() +
           (m_ThreadAllocator ? m_ThreadAllocator->GetAllocatedMemorySize() : 0);
}

template <class UnderlyingAllocator>
size_t DualThreadAllocator<UnderlyingAllocator>::GetReservedMemorySize() const
{
    return m_MainAllocator->GetReservedMemorySize() +
           (m_ThreadAllocator ? m_ThreadAllocator->GetReservedMemorySize() : 0);
}

template <class UnderlyingAllocator>
size_t DualThreadAllocator<UnderlyingAllocator>::GetBookKeepingMemorySize() const
{
    return m_MainAllocator->GetBookKeepingMemorySize() +
           (m_ThreadAllocator ? m_ThreadAllocator->GetBookKeepingMemorySize() : 0);
}

template <class UnderlyingAllocator>
void DualThreadAllocator<UnderlyingAllocator>::FrameMaintenance(bool /*cleanup*/)
{
    // The queue holds nothing but the queued blocks, so a clean-up frees no more than a frame does.
    DelayedPointerDeletionManager* manager = AtomicLoad(&m_DelayedDeletion);
    if (manager == nullptr)
        return;
    // Needs the main thread, since the blocks are freed into the unlocked heap at once.
    manager->CleanupPendingMainThreadPointers();
}

template <class UnderlyingAllocator> void DualThreadAllocator<UnderlyingAllocator>::ThreadCleanup()
{
    if (!DualThreadCallerIsMainThread())
    {
        // The ending thread's cached blocks go back to the shared heap.
        if (m_ThreadAllocator != nullptr)
            m_ThreadAllocator->ThreadCleanup();
        return;
    }
    DelayedPointerDeletionManager* manager = AtomicLoad(&m_DelayedDeletion);
    if (manager == nullptr)
        return;
    // Cleared before the delete, so that a later free from another thread finds null and creates a
    // new manager.
    AtomicStore(&m_DelayedDeletion, (DelayedPointerDeletionManager*)nullptr);
    ORVEX_DELETE(manager, kMemManager); // frees the pending pointers and the array first
}

// The member bodies above are visible only in this source file, so another underlying heap type
// needs its own line here.
template class DualThreadAllocator<DynamicHeapAllocator<LowLevelAllocator>>;
