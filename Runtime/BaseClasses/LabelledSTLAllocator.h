/*
 * Gives standard containers memory from the engine's allocator, with the label fixed in the type,
 * so the allocator itself holds no state and memory is taken and returned under the same label.
 */
#pragma once

#include "Runtime/Allocator/MemoryMacros.h"

#include <cstddef>

// Standard-container allocator that allocates under a fixed memory label, for the object
// model's own tables (the registry maps and the instance-ID map).
template <class T, int Label> class labelled_stl_allocator
{
  public:
    typedef T value_type;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;
    typedef T* pointer;
    typedef const T* const_pointer;
    typedef T& reference;
    typedef const T& const_reference;

    // Needed because the default rebinding of the standard library handles only type parameters,
    // and Label is an int.
    template <class U> struct rebind
    {
        typedef labelled_stl_allocator<U, Label> other;
    };

    labelled_stl_allocator() {}
    template <class U> labelled_stl_allocator(const labelled_stl_allocator<U, Label>&) {}

    pointer address(reference r) const { return &r; }
    const_pointer address(const_reference r) const { return &r; }

    pointer allocate(size_type n, const void* = nullptr)
    {
        // Raises smaller alignments to the default: a type aligned to 1 gets
        // kDefaultMemoryAlignment, while a stricter type keeps its own.
        const size_t align =
            alignof(T) < (size_t)kDefaultMemoryAlignment ? (size_t)kDefaultMemoryAlignment : alignof(T);
        return static_cast<pointer>(
            malloc_internal(n * sizeof(T), (int)align, MemLabelId(Label), 0, __FILE__, __LINE__));
    }
    void deallocate(pointer p, size_type) { free_alloc_internal(p, MemLabelId(Label)); }
    size_type max_size() const { return size_type(-1) / sizeof(T); }

    void construct(pointer p, const T& value) { new (p) T(value); }
    void destroy(pointer p) { p->~T(); }

    // With no state, any two instances of one type can free each other's memory, so containers may
    // swap or move their storage.
    bool operator==(const labelled_stl_allocator&) const { return true; }
    bool operator!=(const labelled_stl_allocator&) const { return false; }
};
