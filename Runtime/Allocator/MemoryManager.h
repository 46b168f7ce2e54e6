#pragma once

#include "Runtime/Allocator/MemoryLabels.h"
#include <cstddef>
#include <string>

class BaseAllocator;
class StackAllocator;
template<class T> class TLSAllocator;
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

// The one entry point for every dynamic allocation. Routes each request by label to the allocator
// serving it; takes no lock on the allocation path (each allocator locks for itself).
class MemoryManager
{
public:
    MemoryManager();
    ~MemoryManager();

    void* Allocate(size_t size, int align, MemLabelId label, int options = kAllocateOptionNone,
                   const char* file = nullptr, int line = 0);
    void* Reallocate(void* ptr, size_t size, int align, MemLabelId label,
                     int options = kAllocateOptionNone, const char* file = nullptr, int line = 0);
    void Deallocate(void* ptr, MemLabelId label);
    void Deallocate(void* ptr);

    BaseAllocator* GetAllocator(MemLabelId label);
    BaseAllocator* GetAllocatorContainingPtr(const void* ptr);

    MemLabelId AddCustomAllocator(BaseAllocator* allocator);
    BaseAllocator* GetCustomAllocator(MemLabelId label);
    void RemoveCustomAllocator(MemLabelId label);

    static void StaticInitialize();
    static void StaticDestroy();
    void ThreadInitialize(size_t size = 0);
    void ThreadCleanup();

    void FrameMaintenance(bool cleanup = false);
    void ThreadTempAllocFrameMaintenance();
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

    // The system heap, used by the allocators for their own memory.
    static void* LowLevelAllocate(size_t size);
    static void* LowLevelCAllocate(size_t count, size_t size);
    static void* LowLevelReallocate(void* ptr, size_t size, size_t oldSize);
    static void LowLevelFree(void* ptr, size_t size);

private:
    void InitializeMainThreadAllocators();

    int m_NumAllocators;
    bool m_IsInitialized;   // the start-up set of allocators exists
    bool m_IsActive;        // route by label; when clear everything goes to the fallback
    TLSAllocator<StackAllocator>* m_FrameTempAllocator;
    BucketAllocator* m_BucketAllocator;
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
        int flags; // kLabelFlagTemporary
    };
    LabelInfo m_AllocatorMap[kMemLabelCount];
};

MemoryManager& GetMemoryManager();
void InitializeMemory();
bool ValidateAllocatorIntegrity(MemLabelId label);
void OutOfMemoryError(size_t size, int align, MemLabelId label, int line, const char* file);
void PrintShortMemoryStats(std::string& out);
void* GetPreallocatedMemory(size_t size);

// C-style entry points; all end in GetMemoryManager().
void* malloc_internal(size_t size, int align, MemLabelId label, int options, const char* file, int line);
void* calloc_internal(size_t count, size_t size, int align, MemLabelId label, int options, const char* file, int line);
void* realloc_internal(void* ptr, size_t size, int align, MemLabelId label, int options, const char* file, int line);
void free_alloc_internal(void* ptr, MemLabelId label);
void free_internal(void* ptr);

// Placement forms used by ORVEX_NEW: the bool is not used.
void* operator new(size_t size, MemLabelId label, bool, int align, const char* file, int line);
void operator delete(void* ptr, MemLabelId label, bool, int, const char*, int);
