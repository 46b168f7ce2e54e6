#pragma once

#include "Runtime/Threads/AtomicOps.h"

// A node of the intrusive lock-free containers. Users own the nodes (and usually pool them); the
// containers only link them. The data words are pointer-sized so that they can carry pointers.
class AtomicNode
{
  public:
    AtomicNode* Next() const { return __atomic_load_n(&_next, __ATOMIC_ACQUIRE); }

    // Sets next and returns the previous next.
    AtomicNode* Link(AtomicNode* next)
    {
        AtomicNode* previous = __atomic_load_n(&_next, __ATOMIC_RELAXED);
        __atomic_store_n(&_next, next, __ATOMIC_RELEASE);
        return previous;
    }

    AtomicNode* _next;
    void* data[3];
};

// Lock-free last-in-first-out stack of AtomicNodes. The top and a change counter share one tagged
// cell; every successful change increments the counter. Nodes must stay valid memory while the
// stack is in use (pop may read the next link of a node another thread has just taken).
class AtomicStack
{
  public:
    AtomicStack();

    bool IsEmpty() const;
    void Push(AtomicNode* node);
    // Pushes the chain first..last, linked through next.
    void PushAll(AtomicNode* first, AtomicNode* last);
    // PushAll that also tells whether the stack held nodes before (a snapshot).
    bool PushAllOnTopOfOthers(AtomicNode* first, AtomicNode* last);
    AtomicNode* Pop();
    // Takes the top node and the nodes right below it for which belongs(top, node) holds, at most
    // limitOf(top) in all, in one swap. Returns the top (null when empty) with the run linked
    // through next, and its length in count; the last node's next is not cleared. Both callables
    // read nodes other threads may have taken meanwhile (the swap then fails), so they may only
    // read words atomically and compare them.
    template <class LimitOf, class Belongs>
    AtomicNode* PopRun(LimitOf limitOf, Belongs belongs, unsigned int& count);
    // Looks through the stack for the first node match(node) holds for, reading only, and takes
    // it, every node above it and the nodes right below it for which belongs(found, node) holds
    // (at most limitOf(found) from the found one on), in one swap. Returns the top with the chain
    // linked through next (the last node's next is not cleared), the nodes above the found one in
    // above and all taken in count. Null when no node matched (nothing changes), or when the stack
    // changed under each of maxSwaps looks (then count is 1). The callables read nodes as
    // PopRun's do.
    template <class Match, class LimitOf, class Belongs>
    AtomicNode* PopThrough(Match match, LimitOf limitOf, Belongs belongs, unsigned int maxSwaps, unsigned int& above,
                           unsigned int& count);
    // Takes the whole chain, top first; null when empty.
    AtomicNode* PopAll();

  private:
    // The node after the run that starts at first (its length in n), read speculatively.
    template <class LimitOf, class Belongs>
    static AtomicNode* RunEnd(AtomicNode* first, LimitOf limitOf, Belongs belongs, unsigned int& n);

    AtomicTaggedCell m_Top; // top node and change counter
};

template <class LimitOf, class Belongs>
AtomicNode* AtomicStack::RunEnd(AtomicNode* first, LimitOf limitOf, Belongs belongs, unsigned int& n)
{
    n = 1;
    AtomicNode* below = AtomicLoadSpeculative(&first->_next);
    if (below != nullptr && belongs(first, below))
    {
        // Only a run asks for its limit: a lone node is taken as cheaply as by Pop.
        const unsigned int max = limitOf(first);
        while (n < max && below != nullptr && belongs(first, below))
        {
            below = AtomicLoadSpeculative(&below->_next);
            ++n;
        }
    }
    return below;
}

template <class LimitOf, class Belongs>
AtomicNode* AtomicStack::PopRun(LimitOf limitOf, Belongs belongs, unsigned int& count)
{
    AtomicTaggedCell current = AtomicReadCellForSwap(&m_Top);
    while (current.parts.ptr != nullptr)
    {
        AtomicNode* top = static_cast<AtomicNode*>(current.parts.ptr);
        // The walk is validated by the swap: the counter changes with every change of the stack.
        unsigned int n = 0;
        AtomicNode* below = RunEnd(top, limitOf, belongs, n);
        AtomicTaggedCell desired;
        desired.parts.ptr = below;
        desired.parts.tag = current.parts.tag + 1;
        if (AtomicCompareAndSwapCell(&m_Top, current, desired))
        {
            count = n;
            return top;
        }
        AtomicPause();
    }
    count = 0;
    return nullptr;
}

template <class Match, class LimitOf, class Belongs>
AtomicNode* AtomicStack::PopThrough(Match match, LimitOf limitOf, Belongs belongs, unsigned int maxSwaps,
                                    unsigned int& above, unsigned int& count)
{
    AtomicTaggedCell current = AtomicReadCellForSwap(&m_Top);
    above = 0;
    bool noMatch = false;
    for (unsigned int swaps = 0; current.parts.ptr != nullptr && swaps < maxSwaps; ++swaps)
    {
        AtomicNode* top = static_cast<AtomicNode*>(current.parts.ptr);
        AtomicNode* found = top;
        unsigned int k = 0;
        // Reads only: a look that finds nothing leaves the line to the others. A walk over nodes
        // taken meanwhile may lead anywhere (the swap below then fails), so a long walk checks
        // now and then that the stack is still the one it started on.
        bool changed = false;
        while (found != nullptr && !match(found))
        {
            found = AtomicLoadSpeculative(&found->_next);
            if ((++k & 63) == 0 && AtomicLoadCellTag(&m_Top) != current.parts.tag)
            {
                changed = true;
                break;
            }
        }
        if (changed)
        {
            current = AtomicReadCellForSwap(&m_Top);
            continue;
        }
        if (found == nullptr)
        {
            // Nothing matched in what was read; it was the stack if the cell is unchanged.
            const AtomicTaggedCell now = AtomicReadCellForSwap(&m_Top);
            if (now.parts.tag == current.parts.tag && now.parts.ptr == current.parts.ptr)
            {
                noMatch = true;
                break;
            }
            current = now;
            continue;
        }
        unsigned int n = 0;
        AtomicNode* below = RunEnd(found, limitOf, belongs, n);
        AtomicTaggedCell desired;
        desired.parts.ptr = below;
        desired.parts.tag = current.parts.tag + 1;
        if (AtomicCompareAndSwapCell(&m_Top, current, desired))
        {
            above = k;
            count = k + n;
            return top;
        }
        AtomicPause();
    }
    // count 1: gave up on a changing stack; 0: nothing matched or it was empty.
    count = current.parts.ptr != nullptr && !noMatch ? 1 : 0;
    return nullptr;
}

// Allocated under label Thread.
AtomicStack* CreateAtomicStack();
void DestroyAtomicStack(AtomicStack* stack);
