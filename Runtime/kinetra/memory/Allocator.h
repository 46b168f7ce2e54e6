#pragma once

// The animation runtime's allocator interface and the two allocators the engine gives it: one over
// a memory label, one over a caller's buffer. The runtime allocates only in Create functions.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Serialize/OffsetPtr.h"
#include "Runtime/Utilities/Types.h"

#include <cstddef>
#include <new>

namespace kinetra
{
namespace memory
{
// Two slots, in this order, and no virtual destructor: records are released through Deallocate.
class Allocator
{
  public:
    // At least size bytes at a multiple of align (a power of 2), or null when there is no room.
    virtual void* Allocate(size_t size, size_t align) = 0;
    virtual void Deallocate(void* ptr) = 0;

  protected:
    ~Allocator() {}
};

// Labelled engine allocations.
class KinetraAllocator : public Allocator
{
  public:
    explicit KinetraAllocator(MemLabelId label)
        : m_Label(label)
    {
    }
    void* Allocate(size_t size, size_t align) override;
    void Deallocate(void* ptr) override;

  private:
    MemLabelId m_Label;
};

// Bumps a cursor through one caller-supplied buffer; a request that would pass its end gets null,
// and nothing is given back before the buffer goes.
class InPlaceAllocator : public Allocator
{
  public:
    InPlaceAllocator(void* buffer, size_t size)
        : m_Current((UInt8*)buffer)
        , m_Start((UInt8*)buffer)
        , m_Size(size)
    {
    }
    void* Allocate(size_t size, size_t align) override;
    void Deallocate(void*) override {}
    // Bytes handed out so far, alignment included.
    size_t GetUsed() const { return (size_t)(m_Current - m_Start); }

  private:
    UInt8* m_Current;
    UInt8* m_Start;
    size_t m_Size;
};

// Measures the block a run of allocations would fill one after another, each at a multiple of its
// alignment counted from the block's start, while serving every request from temporary memory of
// its own; all of that goes when the allocator goes.
class SizingAllocator : public Allocator
{
  public:
    SizingAllocator()
        : m_Region(nullptr)
        , m_Cursor(nullptr)
        , m_End(nullptr)
        , m_Size(0)
        , m_Align(1)
    {
    }
    ~SizingAllocator();
    void* Allocate(size_t size, size_t align) override;
    void Deallocate(void*) override {}
    size_t GetSize() const { return m_Size; }
    // The largest alignment asked for: the block's own.
    size_t GetAlign() const { return m_Align; }

  private:
    UInt8* m_Region; // the newest; each region starts with the link to the one before
    UInt8* m_Cursor; // where the newest region's free bytes start
    UInt8* m_End;
    size_t m_Size;
    size_t m_Align;

    SizingAllocator(const SizingAllocator&) = delete;
    SizingAllocator& operator=(const SizingAllocator&) = delete;
};

// Builds a record and all it links to by make(allocator) in one block taken from allocator, so
// that one animator's records sit together in the order they are made and go back as one: a
// first run measures the block. make must allocate the record first and run the same way twice;
// the block is the record's own address. Null when make fails or the block cannot be had.
template <class T, class Make> T* MakeInOneBlock(Allocator& allocator, Make make)
{
    size_t size = 0, align = 1;
    {
        SizingAllocator sizing;
        if (make(static_cast<Allocator&>(sizing)) == nullptr)
            return nullptr;
        size = sizing.GetSize();
        align = sizing.GetAlign();
    }
    void* block = allocator.Allocate(size, align);
    if (block == nullptr)
        return nullptr;
    InPlaceAllocator inPlace(block, size);
    T* record = make(static_cast<Allocator&>(inPlace));
    if (record != block)
    {
        allocator.Deallocate(block);
        return nullptr;
    }
    return record;
}

// One default-constructed T, or null.
template <class T> T* Construct(Allocator& allocator, size_t align)
{
    void* memory = allocator.Allocate(sizeof(T), align);
    return memory != nullptr ? new (memory) T() : nullptr;
}

// count default-constructed elements linked into array (null for 0); false when the allocator had
// no room, array then stays null.
template <class T> bool ConstructArray(Allocator& allocator, UInt32 count, size_t align, OffsetPtr<T>& array)
{
    array = nullptr;
    if (count == 0)
        return true;
    T* elements = (T*)allocator.Allocate((size_t)count * sizeof(T), align);
    if (elements == nullptr)
        return false;
    for (UInt32 i = 0; i < count; ++i)
        new (elements + i) T();
    array = elements;
    return true;
}

// Gives back p unless it is null.
inline void Free(Allocator& allocator, void* p)
{
    if (p != nullptr)
        allocator.Deallocate(p);
}

// Gives back a linked array and clears the link.
template <class T> void DeallocateArray(Allocator& allocator, OffsetPtr<T>& array)
{
    if (!array.IsNull())
        allocator.Deallocate(array.Get());
    array = nullptr;
}
} // namespace memory
} // namespace kinetra
