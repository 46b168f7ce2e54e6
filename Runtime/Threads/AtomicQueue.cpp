#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/LogAssert.h"

#include <new>

#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#include <cpuid.h>
#include <emmintrin.h>
#endif

// ---------------------------------------------------------------------------------------------
// AtomicQueue

AtomicQueue::AtomicQueue(AtomicNode* dummy)
{
    dummy->Link(nullptr);
    m_Head.parts.ptr = dummy;
    m_Head.parts.tag = 0;
    m_Tail = dummy;
}

bool AtomicQueue::IsEmpty() const
{
    const AtomicNode* head =
        static_cast<const AtomicNode*>(__atomic_load_n(&m_Head.parts.ptr, __ATOMIC_ACQUIRE));
    return head->Next() == nullptr;
}

void AtomicQueue::Enqueue(AtomicNode* node)
{
    EnqueueAll(node, node);
}

void AtomicQueue::EnqueueAll(AtomicNode* first, AtomicNode* last)
{
    last->Link(nullptr);
    AtomicNode* previous = __atomic_exchange_n(&m_Tail, last, __ATOMIC_SEQ_CST);
    // Until this store the chain is not reachable from the head: consumers see the queue end at
    // the previous tail.
    __atomic_store_n(&previous->_next, first, __ATOMIC_SEQ_CST);
}

AtomicNode* AtomicQueue::EnqueueBehind(AtomicNode* node)
{
    node->Link(nullptr);
    AtomicNode* previous = __atomic_exchange_n(&m_Tail, node, __ATOMIC_SEQ_CST);
    // A locked swap here waited for the previous node's line, which consumers poll.
    __atomic_store_n(&previous->_next, node, __ATOMIC_RELEASE);
    return previous;
}

bool AtomicQueue::IsEmptyToTail() const
{
    // Not a snapshot: between the reads the head node may be dequeued, reused and enqueued again
    // as the tail. A sleeper needs less. Its count's increment, these reads, and an enqueue's tail
    // swap and later read of that count are all sequentially consistent. An enqueue swapped in
    // before the increment put its node after the head read here (unless its element was taken)
    // and no later than the tail read, so the two differ. One swapped in after it, as the reused
    // node's is, reads the count with the sleeper in it and signals.
    const void* head = __atomic_load_n(&m_Head.parts.ptr, __ATOMIC_SEQ_CST);
    return __atomic_load_n(&m_Tail, __ATOMIC_SEQ_CST) == head;
}

bool AtomicQueue::WasWaitingBehind(const AtomicNode* previous) const
{
    // The previous tail is the dummy exactly when nothing was waiting.
    return __atomic_load_n(&m_Head.parts.ptr, __ATOMIC_ACQUIRE) != previous;
}

AtomicNode* AtomicQueue::Dequeue()
{
    AtomicTaggedCell current = AtomicReadCellForSwap(&m_Head);
    unsigned int backoff = 1;
    for (;;)
    {
        AtomicNode* head = static_cast<AtomicNode*>(current.parts.ptr);
        AtomicNode* next = head->Next();
        if (next == nullptr)
        {
            // Empty only if head was still the dummy when its next was read.
            const uintptr_t tag = AtomicLoadCellTag(&m_Head);
            if (tag == current.parts.tag)
                return nullptr;
            current = AtomicReadCellForSwap(&m_Head);
            continue;
        }

        // Read before the swap: afterwards next is the dummy and the following dequeue writes its
        // data words. A reader that loses the swap discards what it read.
        void* data0 = __atomic_load_n(&next->data[0], __ATOMIC_RELAXED);
        void* data1 = __atomic_load_n(&next->data[1], __ATOMIC_RELAXED);
        void* data2 = __atomic_load_n(&next->data[2], __ATOMIC_RELAXED);

        AtomicTaggedCell desired;
        desired.parts.ptr = next;
        desired.parts.tag = current.parts.tag + 1;
        if (AtomicCompareAndSwapCell(&m_Head, current, desired))
        {
            __atomic_store_n(&head->data[0], data0, __ATOMIC_RELAXED);
            __atomic_store_n(&head->data[1], data1, __ATOMIC_RELAXED);
            __atomic_store_n(&head->data[2], data2, __ATOMIC_RELAXED);
            // The next dequeue reads the node after next: fetch it now, while this thread is
            // likely to be the one that dequeues again.
            if (AtomicNode* after = next->Next())
                __builtin_prefetch(after);
            return head;
        }
        // Lost to another consumer: with several polling, swapping again at once would keep the
        // line moving between them while none gets through. Back off longer after every loss.
        backoff = ContentionBackoff(backoff);
        current = AtomicReadCellForSwap(&m_Head);
    }
}

unsigned int AtomicQueue::DequeueRun(AtomicNode** nodes, unsigned int max, unsigned int unconditional,
                                     bool (*take)(void* const* data))
{
    if (max > kMaxRun)
        max = kMaxRun;
    if (max == 0)
        return 0;
    AtomicNode* chain[kMaxRun + 1];
    void* words[kMaxRun][3];
    AtomicTaggedCell current = AtomicReadCellForSwap(&m_Head);
    unsigned int backoff = 1;
    for (;;)
    {
        chain[0] = static_cast<AtomicNode*>(current.parts.ptr);
        unsigned int count = 0;
        // As in Dequeue: the words are read before the swap, and are only the elements' own if
        // the head did not change meanwhile. Nodes stay valid memory, so a walk that strays into
        // nodes others have taken reads garbage words at worst, which the failed swap discards.
        while (count < max)
        {
            AtomicNode* next = chain[count]->Next();
            if (next == nullptr)
                break;
            for (int w = 0; w < 3; ++w)
                words[count][w] = __atomic_load_n(&next->data[w], __ATOMIC_RELAXED);
            if (count >= unconditional && !take(words[count]))
                break;
            chain[++count] = next;
        }
        if (count == 0)
        {
            // Empty, or the oldest not taken, only if head was still the dummy when it was read.
            const uintptr_t tag = AtomicLoadCellTag(&m_Head);
            if (tag == current.parts.tag)
                return 0;
            current = AtomicReadCellForSwap(&m_Head);
            continue;
        }

        AtomicTaggedCell desired;
        desired.parts.ptr = chain[count];
        desired.parts.tag = current.parts.tag + 1;
        if (AtomicCompareAndSwapCell(&m_Head, current, desired))
        {
            // The last node taken is the new dummy; each node before it carries its successor's words.
            for (unsigned int i = 0; i < count; ++i)
            {
                for (int w = 0; w < 3; ++w)
                    __atomic_store_n(&chain[i]->data[w], words[i][w], __ATOMIC_RELAXED);
                nodes[i] = chain[i];
            }
            if (AtomicNode* after = chain[count]->Next())
                __builtin_prefetch(after);
            return count;
        }
        backoff = ContentionBackoff(backoff);
        current = AtomicReadCellForSwap(&m_Head);
    }
}

AtomicQueue* CreateAtomicQueue()
{
    void* memory = ORVEX_MALLOC_ALIGNED(kMemThread, sizeof(AtomicQueue), alignof(AtomicQueue));
    void* dummy = ORVEX_MALLOC_ALIGNED(kMemThread, sizeof(AtomicNode), 16);
    if (memory == nullptr || dummy == nullptr)
    {
        ORVEX_FREE(kMemThread, memory);
        ORVEX_FREE(kMemThread, dummy);
        return nullptr;
    }
    return new (memory) AtomicQueue(new (dummy) AtomicNode());
}

void DestroyAtomicQueue(AtomicQueue* queue)
{
    if (queue == nullptr)
        return;
    Assert(queue->IsEmpty());
    ORVEX_FREE(kMemThread, queue->m_Head.parts.ptr);
    queue->~AtomicQueue();
    ORVEX_FREE(kMemThread, queue);
}

// ---------------------------------------------------------------------------------------------
// AtomicList

namespace
{
inline AtomicTaggedCell MakeCell(void* pointer, int tag)
{
    AtomicTaggedCell cell;
    cell.parts.ptr = pointer;
    cell.parts.tag = (uint32_t)tag;
    return cell;
}

#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
// Processors with AVX perform aligned 16-byte SSE loads and stores as single accesses, so a read
// or an owner's write of the cell needs no locked swap (which would also take the cache line
// exclusively from every thread polling it). Older processors keep the swaps.
bool HasSingleAccess16ByteMoves()
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_AVX) != 0;
}
const bool s_PlainCellAccess = HasSingleAccess16ByteMoves();

inline AtomicTaggedCell LoadCell(AtomicTaggedCell* cell)
{
    if (!s_PlainCellAccess)
        return AtomicLoadCell(cell);
    AtomicTaggedCell value;
    __atomic_signal_fence(__ATOMIC_SEQ_CST);
    _mm_store_si128(reinterpret_cast<__m128i*>(&value), _mm_load_si128(reinterpret_cast<const __m128i*>(cell)));
    __atomic_signal_fence(__ATOMIC_SEQ_CST); // x86 loads are acquire loads; keep the compiler in order
    return value;
}

inline void StoreCell(AtomicTaggedCell* cell, AtomicTaggedCell value)
{
    if (!s_PlainCellAccess)
    {
        AtomicStoreCell(cell, value);
        return;
    }
    __atomic_signal_fence(__ATOMIC_SEQ_CST); // x86 stores are release stores
    // Put together in a register: a 16-byte load of the two words just stored apart waits until
    // every store before them has reached the cache.
    const __m128i whole = _mm_set_epi64x((long long)value.parts.tag, (long long)(uintptr_t)value.parts.ptr);
    _mm_store_si128(reinterpret_cast<__m128i*>(cell), whole);
    __atomic_signal_fence(__ATOMIC_SEQ_CST);
}
#else
inline AtomicTaggedCell LoadCell(AtomicTaggedCell* cell)
{
#if defined(__SANITIZE_THREAD__)
    AtomicTaggedCell value;
    value.whole = __atomic_load_n(&cell->whole, __ATOMIC_ACQUIRE);
    return value;
#else
    return AtomicLoadCell(cell);
#endif
}

inline void StoreCell(AtomicTaggedCell* cell, AtomicTaggedCell value)
{
#if defined(__SANITIZE_THREAD__)
    __atomic_store_n(&cell->whole, value.whole, __ATOMIC_RELEASE);
#else
    AtomicStoreCell(cell, value);
#endif
}
#endif
} // namespace

void AtomicList::Init()
{
    StoreCell(&m_Cell, MakeCell(nullptr, 0));
}

int AtomicList::Tag()
{
    return (int)(uint32_t)AtomicLoadCellTag(&m_Cell);
}

void* AtomicList::Peek()
{
    return __atomic_load_n(&m_Cell.parts.ptr, __ATOMIC_ACQUIRE);
}

void* AtomicList::Load(int& tag)
{
    const AtomicTaggedCell cell = LoadCell(&m_Cell);
    tag = (int)(uint32_t)cell.parts.tag;
    return cell.parts.ptr;
}

void AtomicList::Touch(int tag)
{
    StoreCell(&m_Cell, MakeCell(nullptr, tag));
}

void AtomicList::Reset(void* pointer, int tag)
{
    StoreCell(&m_Cell, MakeCell(pointer, tag));
}

void* AtomicList::Clear(void* pointer, int tag)
{
    AtomicTaggedCell expected = MakeCell(pointer, tag);
    // The tag wraps at 32 bits, as callers compare it as an int.
    if (AtomicCompareAndSwapCell(&m_Cell, expected, MakeCell(nullptr, (int)((uint32_t)tag + 1u))))
        return pointer;
    return nullptr;
}
