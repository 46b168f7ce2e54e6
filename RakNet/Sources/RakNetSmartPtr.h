#pragma once

// A shared owner of one object: the last holder to let go destroys it. The counts are plain
// integers: every copy and release of one pointer happens under its owner's lock or on one thread.
#include "RakNet/Sources/RakMemoryOverride.h"

#include <atomic>

namespace RakNet
{
class ReferenceCounter
{
  public:
    ReferenceCounter()
        : refCount(0)
    {
    }
    void AddRef() { ++refCount; }
    int Release() { return --refCount; }
    int GetRefCount() const { return refCount; }

  private:
    // Atomic: the peer's threads and the user's copy the same socket pointer.
    std::atomic<int> refCount;
};

template <class allocatedType> class RakNetSmartPtr
{
  public:
    RakNetSmartPtr()
        : ptr(nullptr)
        , counter(nullptr)
    {
    }
    // Takes ownership of an object made through the transport's hooks.
    explicit RakNetSmartPtr(allocatedType* sharedPtr)
        : ptr(sharedPtr)
        , counter(nullptr)
    {
        if (ptr == nullptr)
            return;
        counter = OP_NEW<ReferenceCounter>("RakNet/Sources/RakNetSmartPtr", __LINE__);
        if (counter == nullptr)
        {
            OP_DELETE(ptr, "RakNet/Sources/RakNetSmartPtr", __LINE__);
            ptr = nullptr;
            return;
        }
        counter->AddRef();
    }
    RakNetSmartPtr(const RakNetSmartPtr& original)
        : ptr(original.ptr)
        , counter(original.counter)
    {
        if (counter != nullptr)
            counter->AddRef();
    }
    ~RakNetSmartPtr() { ReleaseReference(); }

    RakNetSmartPtr& operator=(const RakNetSmartPtr& original)
    {
        if (ptr == original.ptr)
            return *this;
        ReleaseReference();
        ptr = original.ptr;
        counter = original.counter;
        if (counter != nullptr)
            counter->AddRef();
        return *this;
    }
    bool IsNull() const { return ptr == nullptr; }
    void SetNull()
    {
        ReleaseReference();
        ptr = nullptr;
        counter = nullptr;
    }
    int GetRefCount() const { return counter != nullptr ? counter->GetRefCount() : 0; }
    allocatedType* operator->() const { return ptr; }
    allocatedType& operator*() const { return *ptr; }
    bool operator==(const RakNetSmartPtr& other) const { return ptr == other.ptr; }
    bool operator!=(const RakNetSmartPtr& other) const { return ptr != other.ptr; }

  private:
    void ReleaseReference()
    {
        if (counter != nullptr && counter->Release() == 0)
        {
            OP_DELETE(ptr, "RakNet/Sources/RakNetSmartPtr", __LINE__);
            OP_DELETE(counter, "RakNet/Sources/RakNetSmartPtr", __LINE__);
        }
        ptr = nullptr;
        counter = nullptr;
    }

    allocatedType* ptr;
    ReferenceCounter* counter;
};
} // namespace RakNet
