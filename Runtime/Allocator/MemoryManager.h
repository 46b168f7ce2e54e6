#pragma once

#include "Runtime/Allocator/MemoryLabels.h"
#include <cstddef>
#include <string>

class BaseAllocator;
class StackAllocator;
template <class T> class TLSAllocator;
class BucketAllocator;
class Mutex;

enum
{
    kMaxAllocators = 16,
    kMaxCustomAllocators = 512,
};

// Option bits of an allocation request.
enum AllocateOptions
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1, // the caller handles failure: no report
};

// Flag bits of a label table entry.
enum MemLabelFlags
{
    kLabelFlagTemporary = 2, // TempAlloc, TempJobAlloc, TempOverflow
};

// The one entry point for every dynamic allocation. Routes each request by label to the allocator
// serving it; takes no lock on the allocation path (each allocator locks for itself).
//
// One instance, built on first use (possibly before main) in a static bootstrap block and never
// destroyed. Until StaticInitialize builds the start-up set of allocators, and again after the
// main thread's ThreadCleanup, every request goes to the fallback heap "ALLOC_FALLBACK".
class MemoryManager
{
  public:
    MemoryManager();
    ~MemoryManager();

    // The default allocator's labels try a call-free road first, out of line but with only the
    // size (or pointer) to keep, so that neither it nor the caller saves registers for the rest.
    void* Allocate(size_t size, int align, MemLabelId label, int options = kAllocateOptionNone,
                   const char* file = nullptr, int line = 0)
    {
        if (IsDefaultRoad(label) && size != 0 && align <= 16)
        {
            if (void* p = TryAllocateDefaultFast(size))
                return p;
            return AllocateDefaultSlow(size, align, label, options, file, line);
        }
        return AllocateRouted(size, align, label, options, file, line);
    }
    void* Reallocate(void* ptr, size_t size, int align, MemLabelId label, int options = kAllocateOptionNone,
                     const char* file = nullptr, int line = 0);
    void Deallocate(void* ptr, MemLabelId label)
    {
        if (IsDefaultRoad(label) && ptr != nullptr)
        {
            if (void* left = TryDeallocateDefaultFast(ptr))
                DeallocateDefaultSlow(left);
            return;
        }
        DeallocateRouted(ptr, label);
    }
    void Deallocate(void* ptr);

    // The label table entry for built-in labels, the custom slot above; null for a label that
    // names nothing.
    BaseAllocator* GetAllocator(MemLabelId label);
    // The owner of a block: list allocators, fallback, custom allocators, then the calling
    // thread's temporary allocator.
    BaseAllocator* GetAllocatorContainingPtr(const void* ptr);

    // Returns label kMemLabelCount + slot. At most kMaxCustomAllocators at a time.
    MemLabelId AddCustomAllocator(BaseAllocator* allocator);
    BaseAllocator* GetCustomAllocator(MemLabelId label);
    void RemoveCustomAllocator(MemLabelId label);

    // ThreadInitialize(0) on the main thread: builds the start-up set and the main stack.
    static void StaticInitialize();
    static void StaticDestroy();
    // Gives the calling thread its stack allocator for TempAlloc (size 0: 512 KiB for the main
    // thread's first call, 64 KiB otherwise).
    void ThreadInitialize(size_t size = 0);
    // Off the main thread: gives the thread's allocators back. On the main thread: dismantles the
    // start-up set; everything goes to the fallback afterwards.
    void ThreadCleanup();

    void FrameMaintenance(bool cleanup = false);
    void ThreadTempAllocFrameMaintenance();
    // Resizes the calling thread's stack block; only while its stack is empty.
    void SetTempAllocatorSize(size_t size);

    size_t GetTotalAllocatedMemory();
    size_t GetTotalReservedMemory();
    size_t GetTotalUnusedReservedMemory();
    size_t GetTotalProfilerMemory();
    int GetAllocatorCount();
    BaseAllocator* GetAllocatorAtIndex(int index);
    int GetAllocatorIndex(BaseAllocator* allocator);
    const char* GetAllocatorName(int index);
    const char* GetMemcatName(MemLabelId label);
    size_t GetAllocatedMemory(MemLabelId) { return 0; }
    size_t GetAllocCount(MemLabelId) { return 0; }
    size_t GetLargestAlloc(MemLabelId) { return 0; }

    void DisallowAllocationsOnThisThread() {}
    void ReallowAllocationsOnThisThread() {}

    bool IsActive() const { return m_IsActive; }
    BaseAllocator* GetFallbackAllocator() const { return m_InitialFallbackAllocator; }
    TLSAllocator<StackAllocator>* GetTempAllocator() const { return m_FrameTempAllocator; }
    BucketAllocator* GetBucketAllocator() const { return m_BucketAllocator; }
    int GetLabelFlags(MemLabelId label) const
    {
        return label.label >= 0 && label.label < kMemLabelCount ? m_AllocatorMap[label.label].flags : 0;
    }

    // The system heap, used by the allocators for their own memory.
    static void* LowLevelAllocate(size_t size);
    static void* LowLevelCAllocate(size_t count, size_t size);
    static void* LowLevelReallocate(void* ptr, size_t size, size_t oldSize);
    static void LowLevelFree(void* ptr, size_t size);

  private:
    // A built-in label served by the default allocator while the manager is active (its entry
    // is never null, and m_DefaultAllocator is null while inactive).
    bool IsDefaultRoad(MemLabelId label) const
    {
        return (unsigned)label.label < (unsigned)kMemLabelCount &&
               m_AllocatorMap[label.label].defaultRoad != 0;
    }
    // Sets every label's defaultRoad from its entry and m_DefaultAllocator.
    void UpdateDefaultRoads();
    // The call-free roads start cache lines (see DualThreadAllocator's leaves).
    __attribute__((noinline, aligned(64))) void* TryAllocateDefaultFast(size_t size);
    // Null when freed, else ptr for DeallocateDefaultSlow: the caller keeps nothing across it.
    __attribute__((noinline, aligned(64))) void* TryDeallocateDefaultFast(void* ptr);
    void* AllocateRouted(size_t size, int align, MemLabelId label, int options, const char* file, int line);
    void DeallocateRouted(void* ptr, MemLabelId label);
    __attribute__((noinline)) void* AllocateGeneral(size_t size, int align, MemLabelId label, int options,
                                                    const char* file, int line);
    __attribute__((noinline)) void DeallocateGeneral(void* ptr, MemLabelId label);
    __attribute__((noinline)) void* AllocateOrdinary(size_t size, int align, MemLabelId label, int options,
                                                     const char* file, int line);
    __attribute__((noinline)) void DeallocateOrdinary(void* ptr, MemLabelId label);
    __attribute__((noinline)) void* AllocateDefault(size_t size, int align, MemLabelId label, int options,
                                                    const char* file, int line);
    __attribute__((noinline)) void DeallocateDefault(void* ptr);
    __attribute__((noinline)) void* AllocateDefaultSlow(size_t size, int align, MemLabelId label, int options,
                                                        const char* file, int line);
    __attribute__((noinline)) void DeallocateDefaultSlow(void* ptr);
    __attribute__((noinline)) void* AllocateTemp(size_t size, int align, MemLabelId label, int options,
                                                 const char* file, int line);
    void InitializeMainThreadAllocators();

    int m_NumAllocators;
    bool m_IsInitialized; // the start-up set of allocators exists
    bool m_IsActive;      // route by label; when clear everything goes to the fallback
    TLSAllocator<StackAllocator>* m_FrameTempAllocator;
    BucketAllocator* m_BucketAllocator;
    // The default dual-thread allocator while the manager is active, else null: its labels take
    // its inline roads first.
    BaseAllocator* m_DefaultAllocator;
    BaseAllocator* m_InitialFallbackAllocator;
    BaseAllocator* m_Allocators[kMaxAllocators];
    BaseAllocator* m_MainAllocators[kMaxAllocators];
    BaseAllocator* m_ThreadAllocators[kMaxAllocators];
    Mutex* m_CustomAllocatorMutex;
    // Each slot holds a BaseAllocator* or, when free, the index of the next free slot.
    uintptr_t m_CustomAllocators[kMaxCustomAllocators];
    int m_NextFreeCustomAllocatorIndex;

    struct LabelInfo
    {
        BaseAllocator* alloc;
        int flags;       // kLabelFlagTemporary
        int defaultRoad; // 1: served by m_DefaultAllocator with no flags (IsDefaultRoad in one test)
    };
    LabelInfo m_AllocatorMap[kMemLabelCount];
};

MemoryManager& GetMemoryManager();
void InitializeMemory();
bool ValidateAllocatorIntegrity(MemLabelId label);
void OutOfMemoryError(size_t size, int align, MemLabelId label, int line, const char* file);
void PrintShortMemoryStats(std::string& out);
// Consecutive 16-byte-aligned pieces of the static bootstrap block; running past its end stops
// the process at once. Nothing handed out is ever returned.
void* GetPreallocatedMemory(size_t size);

// C-style entry points; all end in GetMemoryManager().
void* malloc_internal(size_t size, int align, MemLabelId label, int options, const char* file, int line);
void* calloc_internal(size_t count, size_t size, int align, MemLabelId label, int options, const char* file,
                      int line);
void* realloc_internal(void* ptr, size_t size, int align, MemLabelId label, int options, const char* file,
                       int line);
void free_alloc_internal(void* ptr, MemLabelId label);
void free_internal(void* ptr);

// Placement forms used by ORVEX_NEW: the bool is not used.
void* operator new(size_t size, MemLabelId label, bool, int align, const char* file, int line);
void operator delete(void* ptr, MemLabelId label, bool, int, const char*, int);
