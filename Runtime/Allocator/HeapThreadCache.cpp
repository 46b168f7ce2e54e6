/*
 * Ties each thread's block caches to the heaps that currently hold the shared slots. A heap
 * registers for a slot, a thread binds its cache of that slot to the heap's identifier, and
 * comparing the two identifiers under the lock later decides whether cached blocks are handed back
 * or just forgotten. Counts sit in static per-thread records, so totals are summed without that
 * lock.
 */
#include "Runtime/Allocator/HeapThreadCache.h"

#include "Runtime/Threads/AtomicOps.h"

#include <cstring>

__thread HeapThreadCache t_HeapThreadCache;

namespace
{
struct RegisteredHeap
{
    HeapThreadCacheClient* heap;
    int identifier; // 0: free slot
};
RegisteredHeap g_RegisteredHeaps[kHeapCacheSlots]; // guarded by g_HeapRegistryLock
volatile int g_HeapRegistryLock;

// Past the table's size threads run without caches.
enum
{
    kRecordCount = 256
};
HeapThreadRecord g_Records[kRecordCount];
volatile int g_RecordsUsed; // records ever claimed: readers walk no further

HeapThreadRecord* ClaimRecord()
{
    return AtomicClaimTableEntry(g_Records, kRecordCount, &g_RecordsUsed);
}

// Forgets the blocks and counts of a heap that is gone.
void ForgetSlot(HeapThreadCacheSlot& slot, HeapThreadStats& stats)
{
    __atomic_store_n(&stats.bytes, 0, __ATOMIC_RELAXED);
    __atomic_store_n(&stats.count, 0, __ATOMIC_RELAXED);
    AtomicStore(&stats.ownerId, 0);
    memset(&slot, 0, sizeof(slot));
}

void DrainLocked(int slotIndex)
{
    HeapThreadCache& cache = t_HeapThreadCache;
    HeapThreadCacheSlot& slot = cache.slots[slotIndex];
    if (slot.ownerId == 0 || cache.record == nullptr)
        return;
    HeapThreadStats& stats = cache.record->stats[slotIndex];
    const RegisteredHeap& entry = g_RegisteredHeaps[slotIndex];
    // If heap 7 left slot 2 and heap 9 took it, a thread still bound to 7 finds 9 here and must
    // not pass 7's blocks to 9. The caller's lock keeps Unregister from clearing the entry during
    // the call.
    if (entry.identifier == slot.ownerId)
        entry.heap->TakeBackThreadCache(slot, stats);
    ForgetSlot(slot, stats);
}

// Gives every cache of the thread back when it ends, and its record.
struct HeapThreadCacheGuard
{
    bool armed = false;
    ~HeapThreadCacheGuard()
    {
        HeapThreadCache& cache = t_HeapThreadCache;
        if (cache.record == nullptr)
            return;
        AtomicSpinLock(&g_HeapRegistryLock);
        for (int i = 0; i < kHeapCacheSlots; ++i)
            DrainLocked(i);
        AtomicSpinUnlock(&g_HeapRegistryLock);
        // Released only after draining, because the next thread to claim the record writes the
        // same stats.
        AtomicStore(&cache.record->claimed, 0);
        cache.record = nullptr;
    }
};
thread_local HeapThreadCacheGuard t_HeapThreadCacheGuard;
} // namespace

namespace HeapThreadCaches
{
// The identifier must not be 0, which marks a free slot, nor one that a stale thread cache may
// still carry.
int Register(HeapThreadCacheClient* heap, int identifier)
{
    int slot = -1;
    AtomicSpinLock(&g_HeapRegistryLock);
    for (int i = 0; i < kHeapCacheSlots; ++i)
        if (g_RegisteredHeaps[i].identifier == 0)
        {
            g_RegisteredHeaps[i].heap = heap;
            g_RegisteredHeaps[i].identifier = identifier;
            slot = i;
            break;
        }
    AtomicSpinUnlock(&g_HeapRegistryLock);
    return slot;
}

void Unregister(int slot, int identifier)
{
    if (slot < 0 || slot >= kHeapCacheSlots)
        return;
    AtomicSpinLock(&g_HeapRegistryLock);
    // A mismatch leaves the slot's present holder alone.
    if (g_RegisteredHeaps[slot].identifier == identifier)
    {
        g_RegisteredHeaps[slot].heap = nullptr;
        g_RegisteredHeaps[slot].identifier = 0;
    }
    AtomicSpinUnlock(&g_HeapRegistryLock);
}

bool Bind(int slotIndex, int identifier)
{
    HeapThreadCache& cache = t_HeapThreadCache;
    if (cache.record == nullptr)
    {
        // One attempt per thread. The flag outlives the guard, so a Bind late in thread teardown
        // fails instead of claiming a record that nothing would release.
        if (cache.triedRecord)
            return false;
        cache.triedRecord = true;
        cache.record = ClaimRecord();
        if (cache.record == nullptr)
            return false;
        t_HeapThreadCacheGuard.armed = true; // constructs the guard, so that it runs at thread end
    }
    HeapThreadCacheSlot& slot = cache.slots[slotIndex];
    HeapThreadStats& stats = cache.record->stats[slotIndex];
    // A slot still bound belongs to a heap that has gone: its blocks went with the heap's pools.
    ForgetSlot(slot, stats);
    // Must follow ForgetSlot, whose memset clears this pointer too.
    slot.stats = &stats;
    slot.ownerId = identifier;
    // Set after the counts are zeroed, since Sum skips the record until this matches.
    AtomicStore(&stats.ownerId, identifier);
    return true;
}

void Drain(int slotIndex)
{
    if (slotIndex < 0 || slotIndex >= kHeapCacheSlots)
        return;
    AtomicSpinLock(&g_HeapRegistryLock);
    DrainLocked(slotIndex);
    AtomicSpinUnlock(&g_HeapRegistryLock);
}

void Sum(int slot, int identifier, intptr_t& bytes, intptr_t& count)
{
    bytes = 0;
    count = 0;
    const int used = AtomicLoad(&g_RecordsUsed);
    for (int i = 0; i < used; ++i)
    {
        const HeapThreadStats& stats = g_Records[i].stats[slot];
        if (AtomicLoad(&stats.ownerId) != identifier)
            continue;
        // A single record can be negative: a thread that caches a 64-byte block taken by another
        // adds -64, which cancels the other's +64.
        bytes += __atomic_load_n(&stats.bytes, __ATOMIC_RELAXED);
        count += __atomic_load_n(&stats.count, __ATOMIC_RELAXED);
    }
}
} // namespace HeapThreadCaches
