#pragma once

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/AtomicOps.h"

// Base of reference-counted payloads shared between threads. The count starts at 1 (the maker's
// reference) and changes only atomically; the release that brings it to 0 destroys the object and
// frees it with the label it was made with, so make it with ORVEX_NEW under that same label.
class ThreadSharedObject
{
  public:
    explicit ThreadSharedObject(MemLabelId label)
        : m_Label(label)
        , m_RefCount(1)
    {
    }

    void AddRef() const { AtomicIncrement(&m_RefCount); }
    void Release() const
    {
        if (AtomicDecrement(&m_RefCount) == 0)
        {
            ThreadSharedObject* self = const_cast<ThreadSharedObject*>(this);
            void* block = dynamic_cast<void*>(self); // the most-derived object's address
            MemLabelId label = m_Label;
            self->~ThreadSharedObject();
            ORVEX_FREE(label, block);
        }
    }
    int GetRefCount() const { return AtomicLoad(&m_RefCount); }
    MemLabelId GetMemoryLabel() const { return m_Label; }

  protected:
    virtual ~ThreadSharedObject() {}

  private:
    ThreadSharedObject(const ThreadSharedObject&) = delete;
    ThreadSharedObject& operator=(const ThreadSharedObject&) = delete;

    MemLabelId m_Label;
    mutable volatile int m_RefCount;
};
