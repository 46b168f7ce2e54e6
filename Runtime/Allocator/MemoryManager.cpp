/*
 * Routes each labelled allocation, reallocation and free to one of a fixed set of allocators, and
 * builds, counts and tears down that set. The manager and its start-up allocators are placed in a
 * static block, because nothing else can supply memory before they exist. Until the main thread
 * calls ThreadInitialize, and again after its ThreadCleanup, requests are served by a fallback
 * heap. In between, a label's map entry picks the allocator: quick paths come first, then a
 * general path, and a free that its label cannot explain ends in a search for the owner. Custom
 * allocators share the label number space above the built-in labels and are kept in a
 * mutex-guarded slot table.
 */
#include "Runtime/Allocator/MemoryManager.h"

#include "Runtime/Allocator/BucketAllocator.h"
#include "Runtime/Allocator/DualThreadAllocator.h"
#include "Runtime/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Allocator/LowLevelDefaultAllocator.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Heaps built on this policy get their pools from malloc through LowLevelAllocate, never from the
// manager, so growing a heap does not route back into it.
typedef DynamicHeapAllocator<LowLevelAllocator> HeapAllocator;
typedef DualThreadAllocator<HeapAllocator> DualHeapAllocator;

// ---------------------------------------------------------------------------------------------
// Bootstrap block: the manager and every allocator object of the start-up set.

static constexpr size_t PadTo16(size_t size)
{
    // Rounds up to a multiple of 16: 40 becomes 55 and then 48, while 48 stays 48. A size within
    // 15 of SIZE_MAX wraps to a small value, which GetPreallocatedMemory tests for.
    return (size + 15) & ~(size_t)15;
}

enum
{
    // 1 + 5 * 2 = 11. Each further makeDual call needs two more heaps here and one more dual
    // allocator below.
    kStartupHeapCount = 11, // the fallback plus main and other-thread heaps of five allocators
    kStartupDualThreadCount = 5,
};

// Sums the padded size of each object created with NewPreallocated. An object added to the
// start-up set without a term here uses up the block, and GetPreallocatedMemory then traps during
// start-up.
static constexpr size_t kBootstrapBlockSize =
    PadTo16(sizeof(MemoryManager)) + PadTo16(sizeof(Mutex)) +
    kStartupHeapCount * PadTo16(sizeof(HeapAllocator)) +
    kStartupDualThreadCount * PadTo16(sizeof(DualHeapAllocator)) + PadTo16(sizeof(BucketAllocator)) +
    PadTo16(sizeof(TLSAllocator<StackAllocator>)) + PadTo16(sizeof(ThreadsafeLinearAllocator));

// The objects are built directly in these bytes, so the block must be aligned for them; since
// every piece is padded to 16 bytes, each later piece keeps the alignment of the first.
alignas(16) static char g_MemoryBlockForMemoryManager[kBootstrapBlockSize];
static size_t g_MemoryBlockUsed = 0; // start-up only, on one thread

// Hands out the next piece of the static block; pieces are never given back. It traps instead of
// reporting, because a report would itself need the manager that is being built.
void* GetPreallocatedMemory(size_t size)
{
    const size_t padded = PadTo16(size);
    // The used count never passes the block size, so the subtraction cannot wrap; adding the
    // request to the used count instead could.
    if (padded < size || padded > kBootstrapBlockSize - g_MemoryBlockUsed)
        __builtin_trap();
    void* p = g_MemoryBlockForMemoryManager + g_MemoryBlockUsed;
    g_MemoryBlockUsed += padded;
    return p;
}

// Arguments are taken by value with their deduced types, which is why callers cast null pointers
// and sizes. The result must never go to delete: its memory is part of the static block, and
// DestroyInPlace is its counterpart.
template <class T, class... Args> static T* NewPreallocated(Args... args)
{
    return new (GetPreallocatedMemory(sizeof(T))) T(args...);
}

// Runs the destructor but frees nothing, as the memory belongs to the static block. Clearing the
// pointer makes a second call harmless, which the manager's destructor relies on after
// ThreadCleanup has already emptied the slots.
template <class T> static void DestroyInPlace(T*& p)
{
    if (p != nullptr)
        p->~T();
    p = nullptr;
}

// Constant-initialised, so a first use during static initialisation finds it null.
static MemoryManager* g_MemoryManager = nullptr;

// Creates the manager on first use. The pointer is set only once the constructor has returned, so
// nothing the constructor runs may call this function: it would still find null and start a second
// manager. There is no lock, so the first call must happen before other threads can make one.
MemoryManager& GetMemoryManager()
{
    if (g_MemoryManager == nullptr)
    {
        InitializeMemoryLabels();
        g_MemoryManager = NewPreallocated<MemoryManager>();
    }
    return *g_MemoryManager;
}

void InitializeMemory()
{
    InitializeMemoryLabels();
}

// ---------------------------------------------------------------------------------------------

static inline int AdjustAlignment(int align)
{
    // Rounds a positive alignment up to a multiple of 16: 8 gives (7 | 15) + 1 = 16, 24 gives (23
    // | 15) + 1 = 32, and 64 stays 64. Applying it twice changes nothing, so Reallocate can pass
    // an adjusted value on to Allocate.
    return ((align - 1) | 15) + 1;
}

// A custom slot holds either an allocator's address or, when free, the index of the next free
// slot. Indices run up to kMaxCustomAllocators, which marks the end of the list, and real object
// addresses lie above that, so one comparison tells them apart.
static inline bool IsFreeCustomSlot(uintptr_t value)
{
    return value <= (uintptr_t)kMaxCustomAllocators;
}

namespace
{
// The heaps give blocks of a quarter pool and more straight back to the system heap, and some are
// made anew on every use (the rescaled copies of a texture's upload). Left to itself, glibc maps
// such a block until the first free raises its threshold, and then returns the heap's top to the
// kernel whenever two of them free together, so each use faults the pages in and zeroes them
// again. Fixed thresholds at the values its own tuning tops out at keep them in the heap.
void KeepLargeBlocksInSystemHeap()
{
#if defined(__GLIBC__)
    // Setting either option also switches off glibc's own adjustment of the thresholds. Requests
    // below 32 MiB then normally come from its heap, and the heap's top is returned to the kernel
    // only once more than 64 MiB lies free there.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}
} // namespace

// Leaves a manager that can already serve requests, but only from the fallback heap. The mutex and
// that heap come from the static block, right behind the manager itself.
MemoryManager::MemoryManager()
    : m_NumAllocators(0)
    , m_IsInitialized(false)
    , m_IsActive(false)
    , m_FrameTempAllocator(nullptr)
    , m_BucketAllocator(nullptr)
    , m_DefaultAllocator(nullptr)
    , m_InitialFallbackAllocator(nullptr)
    , m_CustomAllocatorMutex(nullptr)
    , m_NextFreeCustomAllocatorIndex(0)
{
    // Comes before the first heap is built, so that the thresholds already hold for whatever that
    // heap takes from malloc.
    KeepLargeBlocksInSystemHeap();
    memset(m_Allocators, 0, sizeof(m_Allocators));
    memset(m_MainAllocators, 0, sizeof(m_MainAllocators));
    memset(m_ThreadAllocators, 0, sizeof(m_ThreadAllocators));
    m_CustomAllocatorMutex = NewPreallocated<Mutex>();
    m_InitialFallbackAllocator = NewPreallocated<HeapAllocator>(1024u * 1024u, (size_t)0, true,
                                                                (BucketAllocator*)nullptr, "ALLOC_FALLBACK");
    // Links the free list: slot 0 names slot 1, slot 1 names slot 2, and the last slot holds
    // kMaxCustomAllocators as the end mark.
    for (int i = 0; i < kMaxCustomAllocators; i++)
        m_CustomAllocators[i] = (uintptr_t)(i + 1);
    for (int i = 0; i < kMemLabelCount; i++)
    {
        // No label's entry may ever be null: the routing compares entries with m_DefaultAllocator,
        // which is null while the manager is inactive, and a null entry would match it.
        m_AllocatorMap[i].alloc = m_InitialFallbackAllocator;
        m_AllocatorMap[i].flags = 0;
        m_AllocatorMap[i].defaultRoad = 0;
    }
}

// Marks the labels that the default allocator serves without any flag. The mark is a stored
// result, so this must run again after a change to m_DefaultAllocator or to a label's allocator or
// flags.
void MemoryManager::UpdateDefaultRoads()
{
    for (int i = 0; i < kMemLabelCount; i++)
    {
        const LabelInfo& info = m_AllocatorMap[i];
        m_AllocatorMap[i].defaultRoad =
            m_DefaultAllocator != nullptr && info.alloc == m_DefaultAllocator && info.flags == 0 ? 1 : 0;
    }
}

MemoryManager::~MemoryManager()
{
    // On the main thread this already destroys the start-up set, and the loop below then finds
    // only null pointers. The fallback heap is not destroyed here.
    ThreadCleanup();
    for (int i = 0; i < kMaxAllocators; i++)
    {
        DestroyInPlace(m_Allocators[i]);
        DestroyInPlace(m_MainAllocators[i]);
        DestroyInPlace(m_ThreadAllocators[i]);
    }
    DestroyInPlace(m_BucketAllocator);
    DestroyInPlace(m_CustomAllocatorMutex);
}

// ---------------------------------------------------------------------------------------------
// Start-up set.

void MemoryManager::StaticInitialize()
{
    // Has to run on the main thread, since only there does ThreadInitialize build the start-up
    // set. The 0 asks for the default size of the thread's temporary stack.
    GetMemoryManager().ThreadInitialize(0);
}

// Does nothing: the start-up set is taken down by ThreadCleanup on the main thread.
void MemoryManager::StaticDestroy() {}

// Builds the allocators first, then points the labels at them, and only then switches the manager
// to active. The bucket allocator comes before the dual allocators because each of them is handed
// a pointer to it.
void MemoryManager::InitializeMainThreadAllocators()
{
    // The manager is still inactive, so the allocators' own bookkeeping lands in the fallback.
    m_BucketAllocator = NewPreallocated<BucketAllocator>("ALLOC_BUCKET", (size_t)16, (size_t)8,
                                                         (size_t)4 * 1024 * 1024, (size_t)1);

    struct DualSetup
    {
        const char* name;
        const char* mainName;
        const char* threadName;
        unsigned mainPool;
        unsigned threadPool;
        size_t splitLimit;
        BucketAllocator* buckets;
    };
    const unsigned MiB = 1024 * 1024;

    // Fills one slot with a dual allocator over two heaps, one for the main thread and one for the
    // others. The heaps get no bucket allocator of their own; it is handed to the dual allocator.
    // The heaps are also stored separately so that a label can name one directly and ThreadCleanup
    // can destroy them.
    auto makeDual = [this](int slot, const DualSetup& s)
    {
        HeapAllocator* mainHeap = NewPreallocated<HeapAllocator>(s.mainPool, s.splitLimit, false,
                                                                 (BucketAllocator*)nullptr, s.mainName);
        HeapAllocator* threadHeap = NewPreallocated<HeapAllocator>(s.threadPool, s.splitLimit, true,
                                                                   (BucketAllocator*)nullptr, s.threadName);
        // Other threads' small pairs then take no lock.
        threadHeap->EnableThreadCache();
        m_Allocators[slot] = NewPreallocated<DualHeapAllocator>(s.name, s.buckets, (BaseAllocator*)mainHeap,
                                                                (BaseAllocator*)threadHeap);
        m_MainAllocators[slot] = mainHeap;
        m_ThreadAllocators[slot] = threadHeap;
    };

    makeDual(0, {"ALLOC_DEFAULT", "ALLOC_DEFAULT_MAIN", "ALLOC_DEFAULT_THREAD", 4 * MiB, 1 * MiB, 1024,
                 m_BucketAllocator});
    // Every label starts out on the default allocator, and the assignments below override single
    // ones, so this loop has to come before them. Labels without an override, such as kMemManager,
    // stay in slot 0.
    for (int i = 0; i < kMemLabelCount; i++)
        m_AllocatorMap[i].alloc = m_Allocators[0];

    // This allocator is not in m_Allocators, so code that walks the slots, such as the statistics,
    // the maintenance and the owner search, has to handle it separately.
    m_FrameTempAllocator = NewPreallocated<TLSAllocator<StackAllocator>>("ALLOC_TEMP_THREAD");
    m_AllocatorMap[kMemTempAllocId].alloc = m_FrameTempAllocator;
    m_AllocatorMap[kMemTempAllocId].flags |= kLabelFlagTemporary;

    // Slot 1 is a single allocator without a pair of heaps, so its entries in m_MainAllocators and
    // m_ThreadAllocators stay null.
    m_Allocators[1] = NewPreallocated<ThreadsafeLinearAllocator>(0x40000, 64, "ALLOC_TEMP_JOB");
    m_AllocatorMap[kMemTempJobAllocId].alloc = m_Allocators[1];
    m_AllocatorMap[kMemTempJobAllocId].flags |= kLabelFlagTemporary;
    // TempOverflow stays on the default allocator, but its flag keeps it off the quick paths:
    // AllocateRouted sends it to AllocateGeneral, which finds slot 0 through the map.
    m_AllocatorMap[kMemTempOverflowId].flags |= kLabelFlagTemporary;

    makeDual(2, {"ALLOC_GFX", "ALLOC_GFX_MAIN", "ALLOC_GFX_THREAD", 4 * MiB, 1 * MiB, 0, m_BucketAllocator});
    makeDual(3, {"ALLOC_CACHEOBJECTS", "ALLOC_CACHEOBJECTS_MAIN", "ALLOC_CACHEOBJECTS_THREAD", 8 * MiB,
                 2 * MiB, 0, m_BucketAllocator});
    makeDual(4, {"ALLOC_TYPETREE", "ALLOC_TYPETREE_MAIN", "ALLOC_TYPETREE_THREAD", 4 * MiB, 1 * MiB, 0,
                 m_BucketAllocator});
    makeDual(5, {"ALLOC_PROFILER", "ALLOC_PROFILER_MAIN", "ALLOC_PROFILER_THREAD", 4 * MiB, 4 * MiB, 0,
                 m_BucketAllocator});
    // Slots 0 to 5 are filled without a gap. FrameMaintenance, GetAllocatorIndex and
    // GetAllocatorName look no further than this count, so it must grow with each added slot.
    m_NumAllocators = 6;

    static const MemLabelIdentifier kGfxLabels[] = {kMemDynamicGeometryId,   kMemVertexDataId,
                                                    kMemImmediateGeometryId, kMemGeometryId,
                                                    kMemBatchedGeometryId,   kMemTextureId};
    for (MemLabelIdentifier l : kGfxLabels)
        m_AllocatorMap[l].alloc = m_Allocators[2];
    // This label and kMemThread name the other-thread heap itself, bypassing the dual allocator,
    // so their blocks come from that heap whichever thread asks.
    m_AllocatorMap[kMemGfxThreadId].alloc = m_ThreadAllocators[2];
    m_AllocatorMap[kMemThreadId].alloc = m_ThreadAllocators[0];
    static const MemLabelIdentifier kCacheLabels[] = {kMemTextureCacheId, kMemSerializationId, kMemFileId};
    for (MemLabelIdentifier l : kCacheLabels)
        m_AllocatorMap[l].alloc = m_Allocators[3];
    m_AllocatorMap[kMemTypeTreeId].alloc = m_Allocators[4];
    static const MemLabelIdentifier kProfilerLabels[] = {kMemProfilerId, kMemMemoryProfilerId,
                                                         kMemMemoryProfilerStringId};
    for (MemLabelIdentifier l : kProfilerLabels)
        m_AllocatorMap[l].alloc = m_Allocators[5];

    // Set last, because an active manager uses m_FrameTempAllocator and the label map without
    // further checks. m_DefaultAllocator must be set before UpdateDefaultRoads, which compares
    // against it.
    m_IsInitialized = true;
    m_IsActive = true;
    m_DefaultAllocator = m_Allocators[0];
    UpdateDefaultRoads();
}

// Gives the calling thread its own stack for temporary allocations; on the main thread the first
// call builds the start-up set as well. A thread that never calls this can still use TempAlloc,
// but its requests go to the default allocator.
void MemoryManager::ThreadInitialize(size_t size)
{
    // 64 KiB, raised to 512 KiB for the main thread when it builds the start-up set. A nonzero
    // size argument overrides both.
    size_t stackSize = 0x10000;
    // m_IsInitialized is not cleared by ThreadCleanup, so a call after shutdown does not build the
    // set a second time and returns at the null check below.
    if (Thread::CurrentThreadIsMainThread() && !m_IsInitialized)
    {
        InitializeMainThreadAllocators();
        stackSize = 0x80000;
    }
    if (size != 0)
        stackSize = size;
    if (m_FrameTempAllocator == nullptr)
        return; // the start-up set is gone (or not built yet): TempAlloc falls back to Default
    // On a cache line of its own: its counters change on every temporary allocation, and the
    // stack allocators of threads started one after the other would otherwise share lines.
    StackAllocator* stack =
        ORVEX_NEW_ALIGNED(StackAllocator, kMemManager, 64)(stackSize, "ALLOC_TEMP_THREAD");
    if (stack == nullptr)
        return;
    m_FrameTempAllocator->ThreadInitialize(stack);
}

// Each thread calls this as it ends, to let the allocators drop what they keep for it. On the main
// thread it also destroys the whole start-up set, so the other threads must have finished with
// their memory by then.
void MemoryManager::ThreadCleanup()
{
    for (int i = 0; i < kMaxAllocators; i++)
        if (m_Allocators[i] != nullptr)
            m_Allocators[i]->ThreadCleanup();

    if (!Thread::CurrentThreadIsMainThread())
    {
        if (m_BucketAllocator != nullptr)
            m_BucketAllocator->ThreadCleanup();
        if (m_FrameTempAllocator != nullptr)
            m_FrameTempAllocator->ThreadCleanup();
        return;
    }

    // The thread's stack object was allocated under kMemManager and so lives in the default
    // allocator. It has to be dealt with before the slots below are destroyed.
    if (m_FrameTempAllocator != nullptr)
        m_FrameTempAllocator->ThreadCleanup();
    m_FrameTempAllocator = nullptr;
    // Switched off before anything is destroyed: a request made by a destructor below then goes to
    // the fallback instead of a heap that is half gone.
    m_IsActive = false;
    m_DefaultAllocator = nullptr;
    UpdateDefaultRoads();
    // Within a slot the dual allocator goes before the two heaps it was given. Slot 0 goes last,
    // because it serves most labels and other allocators may still hold blocks from it. The bucket
    // allocator follows once no dual allocator can refer to it.
    for (int i = kMaxAllocators - 1; i >= 0; i--)
    {
        DestroyInPlace(m_Allocators[i]);
        DestroyInPlace(m_MainAllocators[i]);
        DestroyInPlace(m_ThreadAllocators[i]);
    }
    m_NumAllocators = 0;
    DestroyInPlace(m_BucketAllocator);
    // Requests already go to the fallback because the manager is inactive; this keeps the map from
    // pointing at destroyed allocators for callers of GetAllocator.
    for (int i = 0; i < kMemLabelCount; i++)
        m_AllocatorMap[i].alloc = m_InitialFallbackAllocator;
}

void MemoryManager::FrameMaintenance(bool cleanup)
{
    if (m_FrameTempAllocator != nullptr)
        m_FrameTempAllocator->FrameMaintenance(cleanup);
    for (int i = 0; i < m_NumAllocators; i++)
        if (m_Allocators[i] != nullptr)
            m_Allocators[i]->FrameMaintenance(cleanup);
}

void MemoryManager::ThreadTempAllocFrameMaintenance()
{
    if (m_FrameTempAllocator != nullptr)
        m_FrameTempAllocator->FrameMaintenance(false);
}

// Affects only the calling thread's stack, and does nothing if that thread has none.
void MemoryManager::SetTempAllocatorSize(size_t size)
{
    if (m_FrameTempAllocator == nullptr)
        return;
    if (StackAllocator* stack = m_FrameTempAllocator->GetCurrentAllocator())
        stack->SetBlockSize(size);
}

// ---------------------------------------------------------------------------------------------
// Routing.

BaseAllocator* MemoryManager::GetAllocator(MemLabelId label)
{
    // Built-in labels index the map and the numbers above them index the custom slots: with 102
    // built-in labels, label 105 names slot 3. Anything else, such as the -1 of a failed
    // registration, gives null. No lock is taken, so a custom label must not be removed while
    // another thread still uses it.
    const int l = label.label;
    if (l >= 0 && l < kMemLabelCount)
        return m_AllocatorMap[l].alloc;
    if (l >= kMemLabelCount && l < kMemLabelCount + kMaxCustomAllocators)
    {
        const uintptr_t slot = m_CustomAllocators[l - kMemLabelCount];
        return IsFreeCustomSlot(slot) ? nullptr : (BaseAllocator*)slot;
    }
    return nullptr;
}

// The temporary allocator's common case (room in the calling thread's block, alignment 16 or less)
// and ordinary labels without the rest of the routing; everything else goes to AllocateGeneral.
void* MemoryManager::TryAllocateDefaultFast(size_t size)
{
    // There is no null check: the caller must know that the default allocator exists, as a label's
    // defaultRoad mark of 1 shows. A null result only means that the quick path could not serve
    // the request.
    return static_cast<DualHeapAllocator*>(m_DefaultAllocator)->TryAllocateFast(size);
}

// Returns null once the block is freed; otherwise it hands the pointer back, and the caller has to
// free it another way, as DeallocateDefault does.
void* MemoryManager::TryDeallocateDefaultFast(void* ptr)
{
    return static_cast<DualHeapAllocator*>(m_DefaultAllocator)->FreeFastOrReturn(ptr);
}

void* MemoryManager::AllocateRouted(size_t size, int align, MemLabelId label, int options, const char* file,
                                    int line)
{
    // Only tail calls here, so that no road pays for another's registers.
    if (label.label == kMemTempAllocId)
    {
        // AllocateTemp uses m_FrameTempAllocator unchecked, so the manager must be active. Size 0
        // and larger alignments need the adjustments made in AllocateGeneral.
        if (m_IsActive && size != 0 && align <= 16)
            return AllocateTemp(size, align, label, options, file, line);
        return AllocateGeneral(size, align, label, options, file, line);
    }
    // The unsigned comparison rejects custom and negative labels at once, as -1 becomes
    // 4294967295. Size 0 also takes the general path, which turns it into 1.
    if ((unsigned)label.label < (unsigned)kMemLabelCount && size != 0)
    {
        // m_DefaultAllocator is null while the manager is inactive, and no label's entry is.
        const LabelInfo& info = m_AllocatorMap[label.label];
        if (info.flags == 0)
        {
            if (info.alloc == m_DefaultAllocator && align <= 16)
                return AllocateDefault(size, align, label, options, file, line);
            if (m_IsActive)
                return AllocateOrdinary(size, align, label, options, file, line);
        }
    }
    return AllocateGeneral(size, align, label, options, file, line);
}

// Tries only the current block of the thread's stack. When the thread has no stack or the block
// has no room, AllocateGeneral asks the stack again and then turns to the default allocator.
void* MemoryManager::AllocateTemp(size_t size, int align, MemLabelId label, int options, const char* file,
                                  int line)
{
    if (StackAllocator* stack = m_FrameTempAllocator->GetCurrentAllocator())
        if (void* p = stack->TryAllocateInBlock16(size))
            return p;
    return AllocateGeneral(size, align, label, options, file, line);
}

// A label of the default allocator, alignment 16 or less: its inline roads (only tail calls
// after them, so that they save no registers), else the ordinary one.
void* MemoryManager::AllocateDefault(size_t size, int align, MemLabelId label, int options, const char* file,
                                     int line)
{
    if (void* p = static_cast<DualHeapAllocator*>(m_DefaultAllocator)->TryAllocateFast(size))
        return p;
    return AllocateDefaultSlow(size, align, label, options, file, line);
}

void* MemoryManager::AllocateDefaultSlow(size_t size, int align, MemLabelId label, int options,
                                         const char* file, int line)
{
    // Separates two kinds of null. While it stays false, the other-thread path has not settled the
    // request and the ordinary path takes over; once true, null means the memory could not be had,
    // and another attempt is pointless.
    bool decided = false;
    if (void* p = static_cast<DualHeapAllocator*>(m_DefaultAllocator)->AllocateOnOtherThread(size, decided))
        return p;
    if (!decided)
        return AllocateOrdinary(size, align, label, options, file, line);
    if ((options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
        OutOfMemoryError(size, AdjustAlignment(align), label, line, file);
    return nullptr;
}

void MemoryManager::DeallocateDefault(void* ptr)
{
    if (void* left = static_cast<DualHeapAllocator*>(m_DefaultAllocator)->FreeFastOrReturn(ptr))
        DeallocateDefaultSlow(left);
}

// A label of the default allocator (the caller checked): the label itself is not needed.
void MemoryManager::DeallocateDefaultSlow(void* ptr)
{
    DualHeapAllocator* allocator = static_cast<DualHeapAllocator*>(m_DefaultAllocator);
    // Each step runs only if the one before did not free the block. The last one searches all
    // allocators for the owner, which covers a block that was allocated under a different label.
    if (!allocator->DeallocateOnOtherThread(ptr) && !allocator->TryDeallocateInline(ptr))
        Deallocate(ptr);
}

// An ordinary built-in label on an active manager: straight to its allocator.
void* MemoryManager::AllocateOrdinary(size_t size, int align, MemLabelId label, int options, const char* file,
                                      int line)
{
    align = AdjustAlignment(align);
    // The cast below is valid because slot 0 always holds a DualHeapAllocator while the manager is
    // active, which the caller has checked.
    BaseAllocator* allocator = m_AllocatorMap[label.label].alloc;
    // The default allocator serves most labels: its common paths are inline here.
    void* p = allocator == m_Allocators[0]
                  ? static_cast<DualHeapAllocator*>(allocator)->AllocateInline(size, align)
                  : allocator->Allocate(size, align);
    if (p == nullptr && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
        OutOfMemoryError(size, align, label, line, file);
    return p;
}

// Handles what the quick paths leave over: size 0, an inactive manager, custom and flagged labels,
// and a temporary stack without room.
void* MemoryManager::AllocateGeneral(size_t size, int align, MemLabelId label, int options, const char* file,
                                     int line)
{
    // A request for no bytes still gets a real block that can be freed like any other.
    if (size == 0)
        size = 1;
    align = AdjustAlignment(align);

    if (!m_IsActive)
        return m_InitialFallbackAllocator->Allocate(size, align);

    if (label.label == kMemTempAllocId)
    {
        // When the stack is missing or full, the block comes from the default allocator although
        // the caller still labels it TempAlloc. DeallocateGeneral allows for this by retrying such
        // a free under kMemDefault.
        StackAllocator* stack = m_FrameTempAllocator->GetCurrentAllocator();
        void* p = stack != nullptr ? stack->AllocateInline(size, align) : nullptr;
        if (p == nullptr)
            return Allocate(size, align, kMemDefault, options, file, line);
        return p;
    }

    BaseAllocator* allocator = GetAllocator(label);
    // A label that names no allocator is handled like exhausted memory: it is reported unless the
    // options ask for a plain null.
    Assert(allocator != nullptr);
    void* p = allocator ? allocator->Allocate(size, align) : nullptr;
    if (p == nullptr && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
        OutOfMemoryError(size, align, label, line, file);
    return p;
}

// Tries the cheapest free that fits the label and leaves the rest to DeallocateGeneral. For
// temporary memory that is the block on top of the thread's stack, so freeing in reverse order of
// allocation is quickest.
void MemoryManager::DeallocateRouted(void* ptr, MemLabelId label)
{
    if (label.label == kMemTempAllocId && m_IsActive)
    {
        if (StackAllocator* stack = m_FrameTempAllocator->GetCurrentAllocator())
            if (stack->TryDeallocateTop(ptr))
                return;
    }
    else if (label.label >= 0 && label.label < kMemLabelCount)
    {
        const LabelInfo& info = m_AllocatorMap[label.label];
        // Needs no test of m_IsActive: while the manager is inactive, m_DefaultAllocator is null
        // and no label's entry equals it.
        if (info.alloc == m_DefaultAllocator && info.flags == 0 && ptr != nullptr)
            return DeallocateDefault(ptr);
        if (m_IsActive && ptr != nullptr && info.flags == 0)
            return DeallocateOrdinary(ptr, label);
    }
    DeallocateGeneral(ptr, label);
}

void MemoryManager::DeallocateOrdinary(void* ptr, MemLabelId label)
{
    BaseAllocator* allocator = m_AllocatorMap[label.label].alloc;
    const bool freed = allocator == m_Allocators[0]
                           ? static_cast<DualHeapAllocator*>(allocator)->TryDeallocateInline(ptr)
                           : allocator->TryDeallocate(ptr);
    // The label's allocator did not recognise the block, so the owner is looked up by address. A
    // free under the wrong label therefore costs time but still reaches the right allocator.
    if (!freed)
        Deallocate(ptr);
}

void MemoryManager::DeallocateGeneral(void* ptr, MemLabelId label)
{
    if (ptr == nullptr)
        return;
    if (m_IsActive)
    {
        if (label.label == kMemTempAllocId)
        {
            StackAllocator* stack = m_FrameTempAllocator->GetCurrentAllocator();
            // A block the stack does not recognise was probably served by the default allocator
            // when the stack had no room, so it is freed under that label.
            if (stack == nullptr || !stack->TryDeallocateInline(ptr))
                Deallocate(ptr, kMemDefault);
            return;
        }
        // For the other flagged labels the allocator is called without asking first whether it
        // owns the block.
        if (GetLabelFlags(label) & kLabelFlagTemporary)
        {
            m_AllocatorMap[label.label].alloc->Deallocate(ptr);
            return;
        }
        BaseAllocator* allocator = GetAllocator(label);
        if (allocator != nullptr && allocator->TryDeallocate(ptr))
            return;
    }
    Deallocate(ptr);
}

void MemoryManager::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    // An active manager takes a block without an owner for one from the system heap. After
    // shutdown such a block may come from an allocator that is already destroyed, so it is left
    // alone.
    if (BaseAllocator* owner = GetAllocatorContainingPtr(ptr))
        owner->Deallocate(ptr);
    else if (m_IsActive)
        free(ptr);
}

// Follows the C rules at the edges: a null pointer makes it an allocation, and size 0 frees the
// block and returns null. Otherwise the label's allocator resizes the block if it owns it, and if
// not, the contents move to a new block.
void* MemoryManager::Reallocate(void* ptr, size_t size, int align, MemLabelId label, int options,
                                const char* file, int line)
{
    if (ptr == nullptr)
        return Allocate(size, align, label, options, file, line);
    if (size == 0)
    {
        Deallocate(ptr, label);
        return nullptr;
    }
    align = AdjustAlignment(align);
    if (!m_IsActive)
        return m_InitialFallbackAllocator->Reallocate(ptr, size, align);

    if (GetLabelFlags(label) & kLabelFlagTemporary)
    {
        void* p = label.label == kMemTempAllocId
                      ? m_FrameTempAllocator->Reallocate(ptr, size, align)
                      : m_AllocatorMap[label.label].alloc->Reallocate(ptr, size, align);
        // The temporary allocator could not resize the block. The retry under kMemDefault finds
        // the owner by address, copies the contents over and frees the old block, so the result no
        // longer lives in temporary memory.
        if (p == nullptr)
            return Reallocate(ptr, size, align, kMemDefault, options, file, line);
        return p;
    }

    BaseAllocator* allocator = GetAllocator(label);
    Assert(allocator != nullptr);
    if (allocator != nullptr && allocator->Contains(ptr))
    {
        void* p = allocator->Reallocate(ptr, size, align);
        if (p == nullptr && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
            OutOfMemoryError(size, align, label, line, file);
        return p;
    }

    // The block moves between allocators.
    void* p = Allocate(size, align, label, options, file, line);
    // The old block has not been touched yet, so it stays valid for the caller when the new one
    // cannot be had.
    if (p == nullptr)
        return nullptr;
    BaseAllocator* owner = GetAllocatorContainingPtr(ptr);
    Assert(owner != nullptr);
    if (owner == nullptr)
    {
        // Nothing records the old block's size, so it cannot be moved; leave it to the caller.
        Deallocate(p, label);
        return nullptr;
    }
    const size_t oldSize = owner->GetPtrSize(ptr);
    // Copies the smaller of the two sizes: growing from 48 to 200 bytes copies 48, shrinking from
    // 100 to 40 copies 40.
    memcpy(p, ptr, oldSize < size ? oldSize : size);
    owner->Deallocate(ptr);
    return p;
}

// Asks each allocator in turn whether it holds the address, which makes this much slower than a
// free under the right label. It returns null when none does, as for memory taken directly from
// malloc.
BaseAllocator* MemoryManager::GetAllocatorContainingPtr(const void* ptr)
{
    for (int i = 0; i < kMaxAllocators; i++)
    {
        BaseAllocator* a = m_Allocators[i];
        if (a != nullptr && a->IsAssigned() && a->Contains(ptr))
            return a;
    }
    if (m_InitialFallbackAllocator->Contains(ptr))
        return m_InitialFallbackAllocator;
    {
        // Keeps a slot from being removed between the test and the call. The lock ends with this
        // block, so the allocator found must stay registered until the caller is done with it.
        AutoLock lock(*m_CustomAllocatorMutex);
        for (int i = 0; i < kMaxCustomAllocators; i++)
        {
            const uintptr_t slot = m_CustomAllocators[i];
            if (!IsFreeCustomSlot(slot) && ((BaseAllocator*)slot)->Contains(ptr))
                return (BaseAllocator*)slot;
        }
    }
    if (m_FrameTempAllocator != nullptr && m_FrameTempAllocator->Contains(ptr))
        return m_FrameTempAllocator;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Custom allocators.

MemLabelId MemoryManager::AddCustomAllocator(BaseAllocator* allocator)
{
    // Takes the first slot off the free list. The first registration gets slot 0 and label 102,
    // and the list then starts at slot 1. The manager keeps only the pointer: the caller still
    // owns the allocator and must keep it alive until it is removed.
    AutoLock lock(*m_CustomAllocatorMutex);
    const int slot = m_NextFreeCustomAllocatorIndex;
    if (slot >= kMaxCustomAllocators)
    {
        AssertString("Too many custom allocators");
        return MemLabelId(-1); // names nothing: requests under it fail
    }
    // The slot's old value is the link to the next free slot, so it must be read before the
    // allocator's address overwrites it.
    m_NextFreeCustomAllocatorIndex = (int)m_CustomAllocators[slot];
    m_CustomAllocators[slot] = (uintptr_t)allocator;
    return MemLabelId(kMemLabelCount + slot);
}

BaseAllocator* MemoryManager::GetCustomAllocator(MemLabelId label)
{
    AutoLock lock(*m_CustomAllocatorMutex);
    const int slot = label.label - kMemLabelCount;
    if (slot < 0 || slot >= kMaxCustomAllocators || IsFreeCustomSlot(m_CustomAllocators[slot]))
        return nullptr;
    return (BaseAllocator*)m_CustomAllocators[slot];
}

void MemoryManager::RemoveCustomAllocator(MemLabelId label)
{
    AutoLock lock(*m_CustomAllocatorMutex);
    const int slot = label.label - kMemLabelCount;
    // A slot already on the free list would loop the list.
    if (slot < 0 || slot >= kMaxCustomAllocators || IsFreeCustomSlot(m_CustomAllocators[slot]))
    {
        AssertString("Removing a custom allocator that is not registered");
        return;
    }
    // The slot goes to the front of the list and is the next to be reused. With slot 2 next,
    // removing slot 0 stores 2 in it, and the following registration gets slot 0 again. An old
    // copy of the label then names the new allocator.
    m_CustomAllocators[slot] = (uintptr_t)m_NextFreeCustomAllocatorIndex;
    m_NextFreeCustomAllocatorIndex = slot;
}

// ---------------------------------------------------------------------------------------------
// Statistics.

size_t MemoryManager::GetTotalAllocatedMemory()
{
    // Adds the temporary, bucket, slot and custom allocators; the fallback heap is not included.
    // GetTotalReservedMemory covers the same set, so the two can be subtracted.
    size_t total = 0;
    if (m_FrameTempAllocator != nullptr)
        total += m_FrameTempAllocator->GetAllocatedMemorySize();
    if (m_BucketAllocator != nullptr)
        total += m_BucketAllocator->GetAllocatedMemorySize();
    for (int i = 0; i < kMaxAllocators; i++)
        if (m_Allocators[i] != nullptr)
            total += m_Allocators[i]->GetAllocatedMemorySize();
    AutoLock lock(*m_CustomAllocatorMutex);
    for (int i = 0; i < kMaxCustomAllocators; i++)
        if (!IsFreeCustomSlot(m_CustomAllocators[i]))
            total += ((BaseAllocator*)m_CustomAllocators[i])->GetAllocatedMemorySize();
    return total;
}

size_t MemoryManager::GetTotalReservedMemory()
{
    size_t total = 0;
    if (m_FrameTempAllocator != nullptr)
        total += m_FrameTempAllocator->GetReservedMemorySize();
    if (m_BucketAllocator != nullptr)
        total += m_BucketAllocator->GetReservedMemorySize();
    for (int i = 0; i < kMaxAllocators; i++)
        if (m_Allocators[i] != nullptr)
            total += m_Allocators[i]->GetReservedMemorySize();
    AutoLock lock(*m_CustomAllocatorMutex);
    for (int i = 0; i < kMaxCustomAllocators; i++)
        if (!IsFreeCustomSlot(m_CustomAllocators[i]))
            total += ((BaseAllocator*)m_CustomAllocators[i])->GetReservedMemorySize();
    return total;
}

size_t MemoryManager::GetTotalUnusedReservedMemory()
{
    return GetTotalReservedMemory() - GetTotalAllocatedMemory();
}

size_t MemoryManager::GetTotalProfilerMemory()
{
    // The three profiler labels share one allocator, so the figure covers them all. Before
    // start-up it is the use of the whole fallback heap.
    BaseAllocator* a = GetAllocator(kMemProfiler);
    return a ? a->GetAllocatedMemorySize() : 0;
}

int MemoryManager::GetAllocatorCount()
{
    return m_NumAllocators;
}

BaseAllocator* MemoryManager::GetAllocatorAtIndex(int index)
{
    return index >= 0 && index < kMaxAllocators ? m_Allocators[index] : nullptr;
}

// An unknown allocator gives m_NumAllocators, one past the last slot, which GetAllocatorName turns
// into "Custom".
int MemoryManager::GetAllocatorIndex(BaseAllocator* allocator)
{
    for (int i = 0; i < m_NumAllocators; i++)
        if (m_Allocators[i] == allocator)
            return i;
    return m_NumAllocators;
}

const char* MemoryManager::GetAllocatorName(int index)
{
    return index >= 0 && index < m_NumAllocators && m_Allocators[index] ? m_Allocators[index]->GetName()
                                                                        : "Custom";
}

const char* MemoryManager::GetMemcatName(MemLabelId label)
{
    return label.label >= 0 && label.label < kMemLabelCount ? MemLabelName[label.label] : "Custom";
}

bool ValidateAllocatorIntegrity(MemLabelId label)
{
    BaseAllocator* a = GetMemoryManager().GetAllocator(label);
    // A label that names no allocator has nothing to check and counts as intact.
    return a ? a->CheckIntegrity() : true;
}

// ---------------------------------------------------------------------------------------------
// Reports.

namespace
{
// Appends formatted text to a fixed buffer; what does not fit is cut.
struct ReportText
{
    char* data;
    size_t capacity;
    size_t length;

    void Append(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        // The length stays at or below capacity - 1, which leaves room for the terminator. Once it
        // gets there the buffer is full and later text is dropped.
        if (length + 1 >= capacity)
            return;
        va_list args;
        va_start(args, format);
        int n = vsnprintf(data + length, capacity - length, format, args);
        va_end(args);
        // vsnprintf returns the length the full text would have had. With capacity 10 and length
        // 4, a result of 5 fits and gives 9; 6 or more was cut, and the length is set to 9 as
        // well.
        if (n > 0)
            length = (size_t)n < capacity - length ? length + n : capacity - 1;
    }
};

// Works with any sink that has a printf-style Append. With ReportText the text goes into a fixed
// buffer, so the report can be written while memory is exhausted.
template <class Sink> void AppendShortMemoryStats(MemoryManager& mm, Sink& sink)
{
    sink.Append("Memory overview\n\n");
    for (int i = 0; i < kMaxAllocators; i++)
    {
        BaseAllocator* a = mm.GetAllocatorAtIndex(i);
        if (a == nullptr)
            continue;
        sink.Append("[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", a->GetName(),
                    a->GetAllocatedMemorySize(), a->GetPeakAllocatedMemorySize(), a->GetReservedMemorySize());
    }
}

struct StdStringSink
{
    std::string& out;
    void Append(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        // Each call can add at most 511 characters; a longer line is cut. Appending to the string
        // may allocate, so this sink is not used for the out-of-memory report.
        char line[512];
        va_list args;
        va_start(args, format);
        int n = vsnprintf(line, sizeof(line), format, args);
        va_end(args);
        if (n > 0)
            out.append(line, (size_t)n < sizeof(line) ? (size_t)n : sizeof(line) - 1);
    }
};

// A report that fails to get memory itself must not report again on the same thread.
thread_local int t_OutOfMemoryReportDepth = 0;
} // namespace

void PrintShortMemoryStats(std::string& out)
{
    StdStringSink sink{out};
    AppendShortMemoryStats(GetMemoryManager(), sink);
}

// Writes the failed request and the state of the allocators to the console and the log. If it
// returns, the allocation that failed goes on to return null to its caller.
void OutOfMemoryError(size_t size, int align, MemLabelId label, int line, const char* file)
{
    if (t_OutOfMemoryReportDepth > 0)
        return;
    t_OutOfMemoryReportDepth++;

    MemoryManager& mm = GetMemoryManager();
    enum
    {
        kReportCapacity = 30720,
        kEmergencyCapacity = 4096
    };
    // The text goes into temporary memory; when even that is exhausted, into a stack buffer.
    char* buffer = (char*)mm.Allocate(kReportCapacity + 1, 16, kMemTempAlloc,
                                      kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    // Reserved before it is known to be needed, because a stack buffer needs no allocator. It
    // holds 4095 characters and the terminator, so a long report is cut sooner here.
    char emergency[kEmergencyCapacity];
    ReportText text{buffer ? buffer : emergency, buffer ? (size_t)kReportCapacity + 1 : sizeof(emergency), 0};
    text.data[0] = '\0';

    text.Append("Could not allocate memory: System out of memory!\n");
    // Some callers pass the alignment as requested and others already adjusted; adjusting it here
    // prints the same value for both.
    text.Append("Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n", size, AdjustAlignment(align),
                mm.GetMemcatName(label));
    text.Append("Allocation happend at: Line:%d in %s\n", line, file ? file : "");
    AppendShortMemoryStats(mm, text);

    printf_console("%s", text.data);
    DebugStringToFile(text.data, 0, "", 960, kLogModeFatal);

    // Freed only after both outputs have read the text, and while the depth is still raised, so
    // that a failure in here starts no second report.
    if (buffer != nullptr)
        mm.Deallocate(buffer, kMemTempAlloc);
    t_OutOfMemoryReportDepth--;
}

// ---------------------------------------------------------------------------------------------
// C-style entry points and the labelled operator new.

void* malloc_internal(size_t size, int align, MemLabelId label, int options, const char* file, int line)
{
    return GetMemoryManager().Allocate(size, align, label, options, file, line);
}

void* calloc_internal(size_t count, size_t size, int align, MemLabelId label, int options, const char* file,
                      int line)
{
    // Catches a product that would wrap. With 64-bit sizes, 2^60 elements of 16 bytes multiply to
    // 0, but 2^60 exceeds SIZE_MAX / 16 and is refused. The test for 0 avoids a division by zero.
    if (size != 0 && count > SIZE_MAX / size)
    {
        // The true size does not fit in size_t, so the report shows SIZE_MAX instead.
        if ((options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
            OutOfMemoryError(SIZE_MAX, align, label, line, file);
        return nullptr;
    }
    void* p = GetMemoryManager().Allocate(count * size, align, label, options, file, line);
    if (p != nullptr)
        memset(p, 0, count * size);
    return p;
}

void* realloc_internal(void* ptr, size_t size, int align, MemLabelId label, int options, const char* file,
                       int line)
{
    return GetMemoryManager().Reallocate(ptr, size, align, label, options, file, line);
}

void free_alloc_internal(void* ptr, MemLabelId label)
{
    GetMemoryManager().Deallocate(ptr, label);
}

// Without a label the owner has to be searched for, so free_alloc_internal is the quicker choice
// when the label is known.
void free_internal(void* ptr)
{
    GetMemoryManager().Deallocate(ptr);
}

void* operator new(size_t size, MemLabelId label, bool, int align, const char* file, int line)
{
    // Options 0 means that a failure is reported before null comes back.
    return GetMemoryManager().Allocate(size, align, label, 0, file, line);
}

// Called by the language only when a constructor throws inside a labelled new, so its parameters
// must match that operator new. ORVEX_DELETE goes through delete_internal instead.
void operator delete(void* ptr, MemLabelId label, bool, int, const char*, int)
{
    GetMemoryManager().Deallocate(ptr, label);
}

// ---------------------------------------------------------------------------------------------
// The system heap.

void* MemoryManager::LowLevelAllocate(size_t size)
{
    // The result must go back through LowLevelFree or LowLevelReallocate, not through a labelled
    // free, which would first search the allocators for it.
    return malloc(size);
}

void* MemoryManager::LowLevelCAllocate(size_t count, size_t size)
{
    return calloc(count, size); // zero-filled; refuses a product that overflows
}

void* MemoryManager::LowLevelReallocate(void* ptr, size_t size, size_t /*oldSize*/)
{
    // realloc knows the block's size and copies the contents itself, so the old size is not
    // needed. On failure it returns null and leaves the old block valid.
    return realloc(ptr, size);
}

void MemoryManager::LowLevelFree(void* ptr, size_t /*size*/)
{
    if (ptr != nullptr)
        free(ptr);
}
