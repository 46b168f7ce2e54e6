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
    // Takes the whole chain, top first; null when empty.
    AtomicNode* PopAll();

  private:
    AtomicTaggedCell m_Top; // top node and change counter
};

// Allocated under label Thread.
AtomicStack* CreateAtomicStack();
void DestroyAtomicStack(AtomicStack* stack);
