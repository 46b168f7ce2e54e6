#pragma once

#include <cstddef>
#include <cstdint>

// Per-thread caches of freed small blocks in front of a locking heap, so that a thread's
// allocate/free pairs of up to 256 bytes take no lock. A cached block stays allocated in its
// pool (the pool cannot go while any thread holds one of its blocks) but counts free in every
// statistic. Each thread counts what it takes from and puts into its caches in a record of its
// own; a heap's totals add those records when read.
//
// The machinery here is shared by every heap; a heap takes one of kHeapCacheSlots slots while it
// lives, and each thread has one cache per slot, bound to the heap that holds the slot now.

enum
{
    kHeapCacheSlots = 8,
    // Block classes by usable size: 16 * index + the TLSF header, index 1..16.
    kHeapCacheClasses = 17,
    kHeapCachePerClass = 16,
    // A full class gives this many blocks back to its heap under one lock.
    kHeapCacheGiveBack = 8,
    // Blocks a locked allocation adds to the calling thread's empty class.
    kHeapCacheRefill = 7,
    // A thread's cached bytes rising this far since it last merged make it merge the peak.
    kHeapCachePeakStep = 16 * 1024,
};

// One thread's counts for one heap: written only by that thread (atomically), read by any.
struct HeapThreadStats
{
    volatile int ownerId;    // the heap's allocator identifier; 0 when none
    volatile intptr_t bytes; // usable bytes taken from the cache less those put into it
    volatile intptr_t count; // blocks, likewise
};

// Records live in a static table and are reused, so readers walk them without a lock.
struct alignas(64) HeapThreadRecord
{
    volatile int claimed; // held by a live thread
    HeapThreadStats stats[kHeapCacheSlots];
};

// The calling thread's blocks for one heap; only that thread touches it. Blocks wait as pointers
// in the thread's own arrays, newest last, not linked through their memory: taking and putting
// them then touches no line that the blocks share with other threads' blocks beside them.
struct HeapThreadCacheSlot
{
    int ownerId; // the heap's allocator identifier; 0 when unbound
    unsigned char counts[kHeapCacheClasses];
    // The range of the heap's pool the thread last put a block of, valid while the heap's pool
    // table keeps this sequence number (no pool has come or gone since); empty when unset.
    unsigned poolSequence;
    uintptr_t poolStart;
    uintptr_t poolSize;
    void* blocks[kHeapCacheClasses][kHeapCachePerClass];
    HeapThreadStats* stats; // the thread's record entry for this slot, set while bound
    intptr_t high;          // the record's highest bytes since binding
    intptr_t mark;          // the record's bytes at its last merge, lowered by frees
    // min(high, mark + kHeapCachePeakStep - 1): bytes above it make a take merge the peak.
    intptr_t mergeAbove;
};
inline void SetMergeAbove(HeapThreadCacheSlot& slot)
{
    const intptr_t stepLimit = slot.mark + intptr_t(kHeapCachePeakStep) - 1;
    slot.mergeAbove = slot.high < stepLimit ? slot.high : stepLimit;
}

struct HeapThreadCache
{
    HeapThreadRecord* record; // null until claimed, and when the table was full
    bool triedRecord;
    HeapThreadCacheSlot slots[kHeapCacheSlots];
};
extern __thread HeapThreadCache t_HeapThreadCache;
// The calling thread's cache, its address through an empty asm for the reason given beside
// CallingThreadBucketCache (a sanitized build's false null report).
__attribute__((always_inline)) inline HeapThreadCache& CallingThreadHeapCache()
{
    HeapThreadCache* cache = &t_HeapThreadCache;
    __asm__("" : "+r"(cache));
    return *cache;
}

// What a heap does for the shared machinery.
class HeapThreadCacheClient
{
  public:
    // On the thread whose cache it is: take its blocks back and fold its counts into the heap's.
    virtual void TakeBackThreadCache(HeapThreadCacheSlot& slot, HeapThreadStats& stats) = 0;

  protected:
    ~HeapThreadCacheClient() {}
};

namespace HeapThreadCaches
{
// A free slot for the heap, or -1 when all are taken (the heap then runs without caches).
int Register(HeapThreadCacheClient* heap, int identifier);
// The heap is going: threads' caches of it are forgotten, not given back.
void Unregister(int slot, int identifier);
// Binds the calling thread's cache of slot to the heap; false when the thread has no record.
bool Bind(int slot, int identifier);
// Gives the calling thread's cache of slot back to its heap when that heap still holds the slot.
void Drain(int slot);
// Adds every bound record's counts for the heap.
void Sum(int slot, int identifier, intptr_t& bytes, intptr_t& count);
} // namespace HeapThreadCaches
