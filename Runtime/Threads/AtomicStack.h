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
    // read words atomically and compare them. A node taken meanwhile may hold anything, its link
    // too: belongs(top, node) is asked before node is read, and must refuse any address that is
    // not memory where this stack's nodes live.
    template <class LimitOf, class Belongs>
    AtomicNode* PopRun(LimitOf limitOf, Belongs belongs, unsigned int& count);
    // Takes the whole chain, top first; null when empty.
    AtomicNode* PopAll();

  private:
    AtomicTaggedCell m_Top; // top node and change counter
};

template <class LimitOf, class Belongs>
AtomicNode* AtomicStack::PopRun(LimitOf limitOf, Belongs belongs, unsigned int& count)
{
    AtomicTaggedCell current = AtomicReadCellForSwap(&m_Top);
    unsigned int backoff = 1;
    while (current.parts.ptr != nullptr)
    {
        AtomicNode* top = static_cast<AtomicNode*>(current.parts.ptr);
        AtomicNode* last = top;
        unsigned int n = 1;
        // The walk is validated by the swap: the counter changes with every change of the stack.
        AtomicNode* below = AtomicLoadSpeculative(&last->_next);
        if (below != nullptr && belongs(top, below))
        {
            // Only a run asks for its limit: a lone node is taken as cheaply as by Pop.
            const unsigned int max = limitOf(top);
            while (n < max && below != nullptr && belongs(top, below))
            {
                last = below;
                below = AtomicLoadSpeculative(&last->_next);
                ++n;
            }
        }
        AtomicTaggedCell desired;
        desired.parts.ptr = below;
        desired.parts.tag = current.parts.tag + 1;
        if (AtomicCompareAndSwapCell(&m_Top, current, desired))
        {
            count = n;
            return top;
        }
        backoff = ContentionBackoff(backoff);
        current = AtomicReadCellForSwap(&m_Top);
    }
    count = 0;
    return nullptr;
}

// Allocated under label Thread.
AtomicStack* CreateAtomicStack();
void DestroyAtomicStack(AtomicStack* stack);
