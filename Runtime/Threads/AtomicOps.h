#pragma once

#include <cstdint>

// Atomic operations. Every read-modify-write here is a full barrier (sequentially consistent).

inline int AtomicAdd(volatile int* value, int addend)
{
    return __atomic_add_fetch(value, addend, __ATOMIC_SEQ_CST); // the new value
}

inline int AtomicIncrement(volatile int* value)
{
    return AtomicAdd(value, 1);
}
inline int AtomicDecrement(volatile int* value)
{
    return AtomicAdd(value, -1);
}

inline unsigned int AtomicAdd(volatile unsigned int* value, unsigned int addend)
{
    return __atomic_add_fetch(value, addend, __ATOMIC_SEQ_CST);
}

// True when *value held expected and now holds desired.
template <class T> inline bool AtomicCompareAndSwap(volatile T* value, T expected, T desired)
{
    static_assert(sizeof(T) == 4 || sizeof(T) == 8, "32-bit or 64-bit words, pointers");
    return __atomic_compare_exchange_n(value, &expected, desired, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

template <class T> inline T AtomicExchange(volatile T* value, T desired)
{
    return __atomic_exchange_n(value, desired, __ATOMIC_SEQ_CST);
}

template <class T> inline T AtomicLoad(const volatile T* value)
{
    return __atomic_load_n(value, __ATOMIC_ACQUIRE);
}

template <class T> inline void AtomicStore(volatile T* value, T desired)
{
    __atomic_store_n(value, desired, __ATOMIC_SEQ_CST);
}

inline void AtomicMemoryBarrier()
{
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer does not model fences; a locked no-op add is a full barrier too.
    static int s_BarrierWord;
    __atomic_fetch_add(&s_BarrierWord, 0, __ATOMIC_SEQ_CST);
#elif defined(__x86_64__)
    // A locked add to the stack orders like mfence for ordinary memory and costs less.
    __asm__ __volatile__("lock; addl $0, -4(%%rsp)" ::: "memory", "cc");
#else
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
#endif
}

// Earlier reads and writes before later writes (a release fence); free on x86.
inline void AtomicReleaseBarrier()
{
#if defined(__SANITIZE_THREAD__)
    AtomicMemoryBarrier();
#else
    __atomic_thread_fence(__ATOMIC_ACQ_REL);
#endif
}

// One processor pause, for spin loops.
inline void AtomicPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

// Asks for p's line for writing. A plain read of a line another core holds modified, or that
// other cores keep reading, brings it in shared, and the write or swap that follows then waits
// for a second transfer. (A no-op on processors without the instruction.)
inline void AtomicPrefetchForWrite(const void* p)
{
#if defined(__x86_64__) || defined(__i386__)
    __asm__ __volatile__("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p, 1);
#endif
}

// After a lost swap on a line other threads poll: pauses backoff times and returns the next,
// doubled, backoff (at most cap pauses).
inline unsigned int ContentionBackoff(unsigned int backoff, unsigned int cap = 256)
{
    for (unsigned int i = 0; i < backoff; ++i)
        AtomicPause();
    return backoff < cap ? 2 * backoff : backoff;
}

// A lock of one word, zero when free: for the registries that serve from static initialisation
// on, before a Mutex can be relied on, and are held only for a few reads and writes.
inline void AtomicSpinLock(volatile int* lock)
{
    while (!AtomicCompareAndSwap(lock, 0, 1))
        AtomicPause();
}
inline void AtomicSpinUnlock(volatile int* lock)
{
    AtomicStore(lock, 0);
}

// Claims the first free entry of a fixed table of per-thread records (its `claimed` word from 0 to
// 1) and raises *used, how far readers walk the table, to cover it. Null when every entry is held.
template <class Record> inline Record* AtomicClaimTableEntry(Record* table, int count, volatile int* used)
{
    for (int i = 0; i < count; ++i)
    {
        Record& record = table[i];
        if (AtomicLoad(&record.claimed) == 0 && AtomicCompareAndSwap(&record.claimed, 0, 1))
        {
            int seen = AtomicLoad(used);
            while (seen < i + 1 && !AtomicCompareAndSwap(used, seen, i + 1))
                seen = AtomicLoad(used);
            return &record;
        }
    }
    return nullptr;
}

// A pointer and a tag changed together by one compare-and-swap, so that a swap fails when the cell
// was changed and changed back in between. The cell is two machine words (16 bytes on 64-bit
// machines, swapped with cmpxchg16b on x86-64) so that whole pointers fit next to a counter.
union alignas(2 * sizeof(void*)) AtomicTaggedCell
{
    struct
    {
        void* ptr;
        uintptr_t tag;
    } parts;
    unsigned __int128 whole;
};
static_assert(sizeof(AtomicTaggedCell) == 16, "the tagged cell is one 16-byte word");

// On failure expected receives the cell's current value (read atomically).
inline bool AtomicCompareAndSwapCell(AtomicTaggedCell* cell, AtomicTaggedCell& expected,
                                     AtomicTaggedCell desired)
{
    const unsigned __int128 seen = __sync_val_compare_and_swap(&cell->whole, expected.whole, desired.whole);
    if (seen == expected.whole)
        return true;
    expected.whole = seen;
    return false;
}

// A consistent read of both words in one 16-byte access (a swap of the value with itself).
inline AtomicTaggedCell AtomicLoadCell(AtomicTaggedCell* cell)
{
    AtomicTaggedCell value;
    value.whole = __sync_val_compare_and_swap(&cell->whole, (unsigned __int128)0, (unsigned __int128)0);
    return value;
}

// A 16-byte store as one access.
inline void AtomicStoreCell(AtomicTaggedCell* cell, AtomicTaggedCell desired)
{
    AtomicTaggedCell seen;
    seen.parts.tag = __atomic_load_n(&cell->parts.tag, __ATOMIC_RELAXED);
    seen.parts.ptr = __atomic_load_n(&cell->parts.ptr, __ATOMIC_RELAXED);
    while (!AtomicCompareAndSwapCell(cell, seen, desired))
    {
    }
}

// A cheap read of the cell, word by word (tag first). Not one access: only good as the expected
// value of a following AtomicCompareAndSwapCell, which fails if the words did not belong together.
inline AtomicTaggedCell AtomicReadCellForSwap(const AtomicTaggedCell* cell)
{
    AtomicTaggedCell value;
    value.parts.tag = __atomic_load_n(&cell->parts.tag, __ATOMIC_ACQUIRE);
    value.parts.ptr = __atomic_load_n(&cell->parts.ptr, __ATOMIC_ACQUIRE);
    return value;
}

// The tag alone, with acquire order. The thread sanitizer keys synchronisation by address, so an
// 8-byte load of the upper half would not acquire what a 16-byte swap of the cell released; there
// the whole cell is loaded instead. Elsewhere the plain 8-byte load is the cheap equivalent.
inline uintptr_t AtomicLoadCellTag(const AtomicTaggedCell* cell)
{
#if defined(__SANITIZE_THREAD__)
    AtomicTaggedCell value;
    value.whole = __atomic_load_n(&cell->whole, __ATOMIC_ACQUIRE);
    return value.parts.tag;
#else
    return __atomic_load_n(&cell->parts.tag, __ATOMIC_ACQUIRE);
#endif
}

#if defined(__SANITIZE_THREAD__)
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
#endif

// An atomic read of a word in memory that another thread may own by now and write without atomics
// (a node it has just taken); the caller only compares the value through a swap that then fails.
// The thread sanitizer is told not to record this read, as no ordering can pair it with those
// writes; it still sees the load's synchronisation.
template <class T> inline T AtomicLoadSpeculativeWord(const T* word)
{
#if defined(__SANITIZE_THREAD__)
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
    T value = __atomic_load_n(word, __ATOMIC_ACQUIRE);
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
    return value;
#else
    return __atomic_load_n(word, __ATOMIC_ACQUIRE);
#endif
}

template <class T> inline T* AtomicLoadSpeculative(T* const* word)
{
    return AtomicLoadSpeculativeWord(word);
}

// True when the processor swaps 16-byte cells without a lock (checked once at start-up by the
// containers; the process stops with a message otherwise).
bool IsTaggedCellSwapLockFree();
