#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Allocator/MemoryMacros.h"

#include <new>
#include <cstdio>
#include <cstdlib>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

bool IsTaggedCellSwapLockFree()
{
#if defined(__x86_64__)
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    return (ecx & bit_CMPXCHG16B) != 0;
#elif defined(__aarch64__)
    return true; // paired exclusive loads and stores
#else
    return false;
#endif
}

namespace
{
// Runs at start-up in every program that links the lock-free containers: without a native
// 16-byte swap the first cell change would be an illegal instruction.
struct TaggedCellCheck
{
    TaggedCellCheck()
    {
        if (!IsTaggedCellSwapLockFree())
        {
            fputs("This processor has no 16-byte compare-and-swap; the lock-free containers cannot run.\n",
                  stderr);
            abort();
        }
    }
} s_TaggedCellCheck;
} // namespace

AtomicStack::AtomicStack()
{
    m_Top.parts.ptr = nullptr;
    m_Top.parts.tag = 0;
}

bool AtomicStack::IsEmpty() const
{
    return __atomic_load_n(&m_Top.parts.ptr, __ATOMIC_ACQUIRE) == nullptr;
}

void AtomicStack::Push(AtomicNode* node)
{
    PushAll(node, node);
}

void AtomicStack::PushAll(AtomicNode* first, AtomicNode* last)
{
    PushAllOnTopOfOthers(first, last);
}

bool AtomicStack::PushAllOnTopOfOthers(AtomicNode* first, AtomicNode* last)
{
    // Idle workers keep reading the top and the last pop left it in another core's cache: a plain
    // read would fetch it shared and the swap wait for it a second time.
    AtomicPrefetchForWrite(&m_Top);
    AtomicTaggedCell current = AtomicReadCellForSwap(&m_Top);
    AtomicTaggedCell desired;
    desired.parts.ptr = first;
    do
    {
        last->Link(static_cast<AtomicNode*>(current.parts.ptr));
        desired.parts.tag = current.parts.tag + 1;
    } while (!AtomicCompareAndSwapCell(&m_Top, current, desired));
    return current.parts.ptr != nullptr;
}

AtomicNode* AtomicStack::Pop()
{
    AtomicTaggedCell current = AtomicReadCellForSwap(&m_Top);
    unsigned int backoff = 1;
    while (current.parts.ptr != nullptr)
    {
        AtomicNode* top = static_cast<AtomicNode*>(current.parts.ptr);
        AtomicTaggedCell desired;
        // top may have been popped and handed out since the cell was read; then the swap fails.
        desired.parts.ptr = AtomicLoadSpeculative(&top->_next);
        desired.parts.tag = current.parts.tag + 1;
        if (AtomicCompareAndSwapCell(&m_Top, current, desired))
            return top;
        // Lost to another thread: give the winner the line for a while instead of all
        // contenders swapping again at once.
        backoff = ContentionBackoff(backoff);
        current = AtomicReadCellForSwap(&m_Top);
    }
    return nullptr;
}

AtomicNode* AtomicStack::PopAll()
{
    // Swaps even when empty, so the counter advances either way.
    AtomicTaggedCell current = AtomicReadCellForSwap(&m_Top);
    AtomicTaggedCell desired;
    desired.parts.ptr = nullptr;
    do
    {
        desired.parts.tag = current.parts.tag + 1;
    } while (!AtomicCompareAndSwapCell(&m_Top, current, desired));
    return static_cast<AtomicNode*>(current.parts.ptr);
}

AtomicStack* CreateAtomicStack()
{
    // A cache line of its own: the threads swapping the cell should not also take the line from
    // users of whatever the allocator put next to it.
    static_assert(sizeof(AtomicStack) <= 64, "one cache line");
    void* memory = ORVEX_MALLOC_ALIGNED(kMemThread, 64, 64);
    if (memory == nullptr)
        return nullptr;
    return new (memory) AtomicStack();
}

void DestroyAtomicStack(AtomicStack* stack)
{
    if (stack == nullptr)
        return;
    stack->~AtomicStack();
    ORVEX_FREE(kMemThread, stack);
}
