/*
 * Routes each call to the allocator bound to the calling thread. A thread must go through
 * ThreadInitialize first; without a binding, Allocate and Reallocate return null, TryDeallocate
 * and Contains false, and GetPtrSize 0. ThreadInitialize also enters the allocator in a table that
 * SumOverThreads walks for the statistics, and ThreadCleanup, run on the same thread, removes and
 * destroys it. Requests use the thread-local pointer alone, while the table is shared and needs
 * its lock.
 */
#include "Runtime/Allocator/TLSAllocator.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"

#include <new>

// The key and the table lock are built once and never destroyed: temporary memory may still be
// freed while static objects are torn down at exit.
alignas(ThreadSpecificValue<void*>) static char s_ThreadKeyStorage[sizeof(ThreadSpecificValue<void*>)];
alignas(Mutex) static char s_TableLockStorage[sizeof(Mutex)];
static Mutex* g_AllocatorTableLock = nullptr;

// The key lookup is a library call; every temporary allocation and free reads this instead.
__thread void* t_ThreadTempAllocator = nullptr;

template <class UnderlyingAllocator>
ThreadSpecificValue<UnderlyingAllocator*>* TLSAllocator<UnderlyingAllocator>::m_UniqueThreadAllocator =
    nullptr;
template <class UnderlyingAllocator> int TLSAllocator<UnderlyingAllocator>::s_NumberOfInstances = 0;

template <class UnderlyingAllocator>
TLSAllocator<UnderlyingAllocator>::TLSAllocator(const char* name)
    : BaseAllocator(name)
{
    if (s_NumberOfInstances != 0)
        ErrorString("Only one instance of the TLS allocator is allowed because of TLS implementation");
    s_NumberOfInstances++;
    static_assert(sizeof(ThreadSpecificValue<UnderlyingAllocator*>) == sizeof(s_ThreadKeyStorage),
                  "one key layout");
    // The destructor leaves the key and the lock in place, so a later instance takes them over.
    // These tests take no lock: construction must not run on two threads at once.
    if (m_UniqueThreadAllocator == nullptr)
        m_UniqueThreadAllocator = new (s_ThreadKeyStorage) ThreadSpecificValue<UnderlyingAllocator*>();
    if (g_AllocatorTableLock == nullptr)
        g_AllocatorTableLock = new (s_TableLockStorage) Mutex();
    for (int i = 0; i < kMaxThreadTempAllocators; i++)
        m_ThreadTempAllocators[i] = nullptr;
}

template <class UnderlyingAllocator> TLSAllocator<UnderlyingAllocator>::~TLSAllocator()
{
    // The thread allocators are not freed here; each one lives until its own thread calls
    // ThreadCleanup.
    s_NumberOfInstances--;
}


template <class UnderlyingAllocator> void* TLSAllocator<UnderlyingAllocator>::Allocate(size_t size, int align)
{
    UnderlyingAllocator* a = GetCurrentAllocator();
    return a ? a->Allocate(size, align) : nullptr;
}

template <class UnderlyingAllocator>
void* TLSAllocator<UnderlyingAllocator>::Reallocate(void* p, size_t size, int align)
{
    UnderlyingAllocator* a = GetCurrentAllocator();
    return a ? a->Reallocate(p, size, align) : nullptr;
}

// Drops the result of TryDeallocate, so a pointer the thread's stack does not own is left alone,
// where StackAllocator::Deallocate would assert.
template <class UnderlyingAllocator> void TLSAllocator<UnderlyingAllocator>::Deallocate(void* p)
{
    UnderlyingAllocator* a = GetCurrentAllocator();
    if (a)
        a->TryDeallocate(p);
}

template <class UnderlyingAllocator> bool TLSAllocator<UnderlyingAllocator>::TryDeallocate(void* p)
{
    UnderlyingAllocator* a = GetCurrentAllocator();
    return a ? a->TryDeallocate(p) : false;
}

template <class UnderlyingAllocator> bool TLSAllocator<UnderlyingAllocator>::Contains(const void* p) const
{
    UnderlyingAllocator* a = GetCurrentAllocator();
    return a ? a->Contains(p) : false;
}

template <class UnderlyingAllocator> size_t TLSAllocator<UnderlyingAllocator>::GetPtrSize(const void* p) const
{
    UnderlyingAllocator* a = GetCurrentAllocator();
    return a ? a->GetPtrSize(p) : 0;
}

// The lock keeps the listed allocators alive during the calls but does not stop their threads from
// allocating, so the total is a snapshot that may already be out of date.
template <class UnderlyingAllocator>
size_t TLSAllocator<UnderlyingAllocator>::SumOverThreads(Statistic statistic) const
{
    AutoLock lock(*g_AllocatorTableLock); // a thread may be destroying its allocator
    size_t total = 0;
    for (int i = 0; i < kMaxThreadTempAllocators; i++)
        if (UnderlyingAllocator* a = m_ThreadTempAllocators[i])
            total += (a->*statistic)();
    return total;
}

template <class UnderlyingAllocator> size_t TLSAllocator<UnderlyingAllocator>::GetAllocatedMemorySize() const
{
    return SumOverThreads(&UnderlyingAllocator::GetAllocatedMemorySize);
}

template <class UnderlyingAllocator> size_t TLSAllocator<UnderlyingAllocator>::GetReservedMemorySize() const
{
    return SumOverThreads(&UnderlyingAllocator::GetReservedMemorySize);
}

template <class UnderlyingAllocator>
size_t TLSAllocator<UnderlyingAllocator>::GetBookKeepingMemorySize() const
{
    return SumOverThreads(&UnderlyingAllocator::GetBookKeepingMemorySize);
}

// The cast is unchecked, so allocator must really be an UnderlyingAllocator, and it must have been
// created under kMemManager, the label ThreadCleanup deletes it with. When all 128 slots are
// taken, the thread still gets its allocator but is left out of the statistics.
template <class UnderlyingAllocator>
void TLSAllocator<UnderlyingAllocator>::ThreadInitialize(BaseAllocator* allocator)
{
    UnderlyingAllocator* a = static_cast<UnderlyingAllocator*>(allocator);
    m_UniqueThreadAllocator->Set(a);
    t_ThreadTempAllocator = a;
    AutoLock lock(*g_AllocatorTableLock);
    for (int i = 0; i < kMaxThreadTempAllocators; i++)
    {
        if (m_ThreadTempAllocators[i] == nullptr)
        {
            m_ThreadTempAllocators[i] = a;
            break;
        }
    }
}

template <class UnderlyingAllocator> void TLSAllocator<UnderlyingAllocator>::ThreadCleanup()
{
    UnderlyingAllocator* a = GetCurrentAllocator();
    m_UniqueThreadAllocator->Set(nullptr);
    t_ThreadTempAllocator = nullptr;
    if (a == nullptr)
        return;
    // Held until the function returns, so the delete below runs under it too; otherwise
    // SumOverThreads could call into an allocator that is being destroyed.
    AutoLock lock(*g_AllocatorTableLock);
    for (int i = 0; i < kMaxThreadTempAllocators; i++)
    {
        if (m_ThreadTempAllocators[i] == a)
        {
            m_ThreadTempAllocators[i] = nullptr;
            break;
        }
    }
    ORVEX_DELETE(a, kMemManager);
}

// Reaches the calling thread's allocator only, so each thread has to call this for its own stack
// to grow.
template <class UnderlyingAllocator> void TLSAllocator<UnderlyingAllocator>::FrameMaintenance(bool cleanup)
{
    if (UnderlyingAllocator* a = GetCurrentAllocator())
        a->FrameMaintenance(cleanup);
}

// The header declares this instantiation extern, so the member code is emitted here; another
// UnderlyingAllocator would need a line of its own.
template class TLSAllocator<StackAllocator>;
