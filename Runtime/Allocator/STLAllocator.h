#pragma once

#include "Runtime/Allocator/MemoryManager.h"

#include <cstddef>
#include <string>

// The allocator adapter of the standard containers and strings: every element block goes through
// the memory manager under a fixed label and alignment.
template <class T, MemLabelIdentifier LabelId = kMemSTLId, int Align = 16> class stl_allocator
{
  public:
    typedef T value_type;
    typedef T* pointer;
    typedef const T* const_pointer;
    typedef T& reference;
    typedef const T& const_reference;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;

    template <class U> struct rebind
    {
        typedef stl_allocator<U, LabelId, Align> other;
    };

    stl_allocator() noexcept {}
    template <class U> stl_allocator(const stl_allocator<U, LabelId, Align>&) noexcept {}

    T* allocate(size_t n, const void* /*hint*/ = nullptr)
    {
        return (T*)GetMemoryManager().Allocate(n * sizeof(T), Align, MemLabelId(LabelId), 0, __FILE__,
                                               __LINE__);
    }
    void deallocate(T* p, size_t /*n*/) { GetMemoryManager().Deallocate(p, MemLabelId(LabelId)); }

    size_t max_size() const noexcept { return (size_t)-1 / sizeof(T); }

    template <class U> bool operator==(const stl_allocator<U, LabelId, Align>&) const noexcept
    {
        return true;
    }
    template <class U> bool operator!=(const stl_allocator<U, LabelId, Align>&) const noexcept
    {
        return false;
    }
};

// Engine strings (label String) and temporary strings (label TempAlloc: free them on the thread
// that built them).
typedef std::basic_string<char, std::char_traits<char>, stl_allocator<char, kMemStringId, 16>> EngineString;
typedef std::basic_string<char, std::char_traits<char>, stl_allocator<char, kMemTempAllocId, 16>> TempString;
