// The global operators new and delete end in the memory manager. Linked into every executable
// as an object file, so the definitions always win over the C++ runtime's.
#include "Runtime/Allocator/MemoryManager.h"

#include <new>

// Zero bytes become 4, so the request passes the size != 0 test of Allocate's inline road. The
// label has to match the one in the delete operators below, because Deallocate chooses its road by
// label.
void* operator new(size_t size)
{
    return GetMemoryManager().Allocate(size == 0 ? 4 : size, 16, kMemNewDelete, 0, "Overloaded New", 0);
}

void* operator new[](size_t size)
{
    return GetMemoryManager().Allocate(size == 0 ? 4 : size, 16, kMemNewDelete, 0, "Overloaded New[]", 0);
}

// The size goes on unchanged here, so zero skips the default road and takes AllocateRouted.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return GetMemoryManager().Allocate(size, 16, kMemNewDelete, 0, "Overloaded New", 0);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return GetMemoryManager().Allocate(size, 16, kMemNewDelete, 0, "Overloaded New[]", 0);
}

// Deleting null is legal in C++: Deallocate keeps it off the default road and passes it to
// DeallocateRouted.
void operator delete(void* p) noexcept
{
    GetMemoryManager().Deallocate(p, kMemNewDelete);
}
void operator delete[](void* p) noexcept
{
    GetMemoryManager().Deallocate(p, kMemNewDelete);
}
// The size is dropped, since Deallocate works from pointer and label alone.
void operator delete(void* p, size_t) noexcept
{
    GetMemoryManager().Deallocate(p, kMemNewDelete);
}
void operator delete[](void* p, size_t) noexcept
{
    GetMemoryManager().Deallocate(p, kMemNewDelete);
}
// Runs when a constructor throws inside a new (std::nothrow) expression; a plain delete expression
// does not choose it.
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    GetMemoryManager().Deallocate(p, kMemNewDelete);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    GetMemoryManager().Deallocate(p, kMemNewDelete);
}

// Over-aligned types: the same label with the type's alignment.
void* operator new(size_t size, std::align_val_t align)
{
    // Allocate's inline road stops at an alignment of 16, so 64 goes to AllocateRouted.
    // align_val_t is a scoped enum, hence the cast.
    return GetMemoryManager().Allocate(size == 0 ? 4 : size, (int)align, kMemNewDelete, 0, "Overloaded New",
                                       0);
}

void* operator new[](size_t size, std::align_val_t align)
{
    return GetMemoryManager().Allocate(size == 0 ? 4 : size, (int)align, kMemNewDelete, 0, "Overloaded New[]",
                                       0);
}

void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return GetMemoryManager().Allocate(size, (int)align, kMemNewDelete, 0, "Overloaded New", 0);
}

void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return GetMemoryManager().Allocate(size, (int)align, kMemNewDelete, 0, "Overloaded New[]", 0);
}

// Deallocate has no alignment parameter, so over-aligned blocks go back by the same call as
// ordinary ones.
void operator delete(void* p, std::align_val_t) noexcept
{
    GetMemoryManager().Deallocate(p, kMemNewDelete);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    GetMemoryManager().Deallocate(p, kMemNewDelete);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept
{
    GetMemoryManager().Deallocate(p, kMemNewDelete);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept
{
    GetMemoryManager().Deallocate(p, kMemNewDelete);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    GetMemoryManager().Deallocate(p, kMemNewDelete);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    GetMemoryManager().Deallocate(p, kMemNewDelete);
}
