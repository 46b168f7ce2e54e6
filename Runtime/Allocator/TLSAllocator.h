#pragma once

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Threads/ThreadSpecificValue.h"

class Mutex;

// The calling thread's allocator (the thread key's value), where a read is one load.
extern __thread void* t_ThreadTempAllocator;

// The one allocator behind TempAlloc: forwards every request to the calling thread's own
// allocator, found through thread-specific storage, so no lock is taken on the request path.
// Only one instance may exist (the thread key is shared).
template <class UnderlyingAllocator> class TLSAllocator final : public BaseAllocator
{
  public:
    enum
    {
        kMaxThreadTempAllocators = 128
    };

    explicit TLSAllocator(const char* name);
    ~TLSAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;

    bool IsAssigned() const override { return GetCurrentAllocator() != nullptr; }
    bool CheckIntegrity() override { return true; }
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override;

    // Binds the allocator to the calling thread and lists it for the statistics.
    void ThreadInitialize(BaseAllocator* allocator) override;
    // Unbinds, destroys and frees the calling thread's allocator.
    void ThreadCleanup() override;
    void FrameMaintenance(bool cleanup) override;

    UnderlyingAllocator* GetCurrentAllocator() const
    {
        return static_cast<UnderlyingAllocator*>(t_ThreadTempAllocator);
    }

  private:
    typedef size_t (UnderlyingAllocator::*Statistic)() const;
    // One statistic summed over the listed thread allocators, under the table lock.
    size_t SumOverThreads(Statistic statistic) const;

    // Guarded by g_AllocatorTableLock (the statistics sums take it too).
    UnderlyingAllocator* volatile m_ThreadTempAllocators[kMaxThreadTempAllocators];

    static ThreadSpecificValue<UnderlyingAllocator*>* m_UniqueThreadAllocator;
    static int s_NumberOfInstances;
};

class StackAllocator;
extern template class TLSAllocator<StackAllocator>;
