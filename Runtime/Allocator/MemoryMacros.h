#pragma once

#include "Runtime/Allocator/MemoryManager.h"
#include <new>

enum { kDefaultMemoryAlignment = 16 };

#define ORVEX_MALLOC(label, size) malloc_internal(size, kDefaultMemoryAlignment, label, 0, __FILE__, __LINE__)
#define ORVEX_MALLOC_ALIGNED(label, size, align) malloc_internal(size, align, label, 0, __FILE__, __LINE__)
#define ORVEX_MALLOC_NULL(label, size) malloc_internal(size, kDefaultMemoryAlignment, label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__)
#define ORVEX_CALLOC(label, count, size) calloc_internal(count, size, kDefaultMemoryAlignment, label, 0, __FILE__, __LINE__)
#define ORVEX_REALLOC(label, ptr, size) realloc_internal(ptr, size, kDefaultMemoryAlignment, label, 0, __FILE__, __LINE__)
#define ORVEX_REALLOC_ALIGNED(label, ptr, size, align) realloc_internal(ptr, size, align, label, 0, __FILE__, __LINE__)
#define ORVEX_FREE(label, ptr) free_alloc_internal(ptr, label)

// The alignment a labelled new of T asks for: never less than T's own, so a type with
// over-aligned members (alignas(64) stream buffers) gets memory its constructor may use.
template<class T>
constexpr int MemoryAlignmentFor(int align)
{
    return (int)alignof(T) > align ? (int)alignof(T) : align;
}

// new/delete by label: ORVEX_NEW(Foo, kMemManager)(args); ORVEX_DELETE(p, kMemManager).
#define ORVEX_NEW(type, label) \
    new (label, false, MemoryAlignmentFor<type>(kDefaultMemoryAlignment), __FILE__, __LINE__) type
#define ORVEX_NEW_ALIGNED(type, label, align) \
    new (label, false, MemoryAlignmentFor<type>(align), __FILE__, __LINE__) type

template<class T>
inline void delete_internal(T* p, MemLabelId label)
{
    if (p == nullptr)
        return;
    p->~T();
    free_alloc_internal((void*)p, label);
}
#define ORVEX_DELETE(ptr, label) do { delete_internal(ptr, label); ptr = nullptr; } while (0)
