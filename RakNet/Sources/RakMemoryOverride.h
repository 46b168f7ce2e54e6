#pragma once

// The transport's replaceable memory functions. Every allocation of the transport goes through the
// three hooks that take the caller's source file and line; the defaults are the C library's.
#include <cstddef>
#include <new>
#include <utility>

extern void* (*rakMalloc)(size_t size);
extern void* (*rakRealloc)(void* p, size_t size);
extern void (*rakFree)(void* p);
extern void* (*rakMalloc_Ex)(size_t size, const char* file, unsigned int line);
extern void* (*rakRealloc_Ex)(void* p, size_t size, const char* file, unsigned int line);
extern void (*rakFree_Ex)(void* p, const char* file, unsigned int line);
extern void (*notifyOutOfMemory)(const char* file, const long line);
extern void* (*dlMallocMMap)(size_t size);
extern void* (*dlMallocDirectMMap)(size_t size);
extern int (*dlMallocMUnmap)(void* p, size_t size);

void SetMalloc(void* (*userFunction)(size_t size));
void SetRealloc(void* (*userFunction)(void* p, size_t size));
void SetFree(void (*userFunction)(void* p));
void SetMalloc_Ex(void* (*userFunction)(size_t size, const char* file, unsigned int line));
void SetRealloc_Ex(void* (*userFunction)(void* p, size_t size, const char* file, unsigned int line));
void SetFree_Ex(void (*userFunction)(void* p, const char* file, unsigned int line));
void SetNotifyOutOfMemory(void (*userFunction)(const char* file, const long line));
void SetDLMallocMMap(void* (*userFunction)(size_t size));
void SetDLMallocDirectMMap(void* (*userFunction)(size_t size));
void SetDLMallocMUnmap(int (*userFunction)(void* p, size_t size));

typedef void* (*RakMallocFunction)(size_t);
typedef void* (*RakReallocFunction)(void*, size_t);
typedef void (*RakFreeFunction)(void*);
typedef void* (*RakMallocExFunction)(size_t, const char*, unsigned int);
typedef void* (*RakReallocExFunction)(void*, size_t, const char*, unsigned int);
typedef void (*RakFreeExFunction)(void*, const char*, unsigned int);
typedef void* (*RakMMapFunction)(size_t);
typedef int (*RakMUnmapFunction)(void*, size_t);

RakMallocFunction GetMalloc();
RakReallocFunction GetRealloc();
RakFreeFunction GetFree();
RakMallocExFunction GetMalloc_Ex();
RakReallocExFunction GetRealloc_Ex();
RakFreeExFunction GetFree_Ex();
RakMMapFunction GetDLMallocMMap();
RakMMapFunction GetDLMallocDirectMMap();
RakMUnmapFunction GetDLMallocMUnmap();

// The fixed-heap variant is inert in this player.
void UseRaknetFixedHeap(size_t initialCapacity, void* (*yourMMapFunction)(size_t size),
                        void* (*yourDirectMMapFunction)(size_t size),
                        int (*yourMUnmapFunction)(void* p, size_t size));
void FreeRakNetFixedHeap();
void* _DLMalloc(size_t size);
void* _DLRealloc(void* p, size_t size);
void _DLFree(void* p);
void* _DLMalloc_Ex(size_t size, const char* file, unsigned int line);
void* _DLRealloc_Ex(void* p, size_t size, const char* file, unsigned int line);
void _DLFree_Ex(void* p, const char* file, unsigned int line);

namespace RakNet
{
// Allocates through the hook, then constructs in place; null (and nothing constructed) when the
// hook returns null.
template <class T, class... Args> T* OP_NEW(const char* file, unsigned int line, Args&&... args)
{
    void* block = rakMalloc_Ex(sizeof(T), file, line);
    if (block == nullptr)
    {
        notifyOutOfMemory(file, line);
        return nullptr;
    }
    return new (block) T(std::forward<Args>(args)...);
}

template <class T> void OP_DELETE(T* object, const char* file, unsigned int line)
{
    if (object == nullptr)
        return;
    object->~T();
    rakFree_Ex(object, file, line);
}

// Arrays carry their element count in front of the elements, as the hooks see them; the count
// takes 16 bytes here so that the elements keep the allocator's alignment. An array of no elements
// is null, and the hook is not called.
const size_t kArrayCountBytes = 16;

template <class T> T* OP_NEW_ARRAY(int count, const char* file, unsigned int line)
{
    static_assert(alignof(T) <= kArrayCountBytes, "elements aligned beyond the count prefix");
    if (count <= 0)
        return nullptr;
    if ((size_t)count > (((size_t)-1) - kArrayCountBytes) / sizeof(T))
        return nullptr;
    char* block = (char*)rakMalloc_Ex(kArrayCountBytes + sizeof(T) * (size_t)count, file, line);
    if (block == nullptr)
    {
        notifyOutOfMemory(file, line);
        return nullptr;
    }
    *(int*)block = count;
    T* elements = (T*)(block + kArrayCountBytes);
    for (int i = 0; i < count; ++i)
        new (elements + i) T();
    return elements;
}

template <class T> void OP_DELETE_ARRAY(T* elements, const char* file, unsigned int line)
{
    if (elements == nullptr)
        return;
    char* block = (char*)elements - kArrayCountBytes;
    const int count = *(const int*)block;
    for (int i = 0; i < count; ++i)
        elements[i].~T();
    rakFree_Ex(block, file, line);
}
} // namespace RakNet
