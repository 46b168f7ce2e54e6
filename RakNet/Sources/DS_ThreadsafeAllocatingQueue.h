#pragma once

// Pooled elements handed from producer threads to a consumer: the pool and the queue each have a
// mutex of their own, so allocation and pushing never wait on a pop.
#include "RakNet/Sources/DS_MemoryPool.h"
#include "RakNet/Sources/DS_Queue.h"
#include "RakNet/Sources/SimpleMutex.h"

#include <new>

namespace DataStructures
{
template <class structureType> class ThreadsafeAllocatingQueue
{
  public:
    ~ThreadsafeAllocatingQueue() { Clear("RakNet/Sources/DS_ThreadsafeAllocatingQueue", __LINE__); }

    // A new element constructed in a pooled block; null when memory runs out.
    structureType* Allocate(const char* file, unsigned int line)
    {
        memoryPoolMutex.Lock();
        structureType* s = memoryPool.Allocate(file, line);
        memoryPoolMutex.Unlock();
        if (s == nullptr)
            return nullptr;
        return new (s) structureType();
    }
    void Push(structureType* s)
    {
        queueMutex.Lock();
        queue.Push(s, "RakNet/Sources/DS_ThreadsafeAllocatingQueue", __LINE__);
        queueMutex.Unlock();
    }
    // The head element, or null when empty.
    structureType* Pop()
    {
        queueMutex.Lock();
        structureType* s = queue.IsEmpty() ? nullptr : queue.Pop();
        queueMutex.Unlock();
        return s;
    }
    // Null at once, without the lock, when the queue looks empty.
    structureType* PopInaccurate()
    {
        if (queue.IsEmpty())
            return nullptr;
        return Pop();
    }
    void Deallocate(structureType* s, const char* file, unsigned int line)
    {
        if (s == nullptr)
            return;
        s->~structureType();
        memoryPoolMutex.Lock();
        memoryPool.Release(s, file, line);
        memoryPoolMutex.Unlock();
    }
    void Clear(const char* file, unsigned int line)
    {
        queueMutex.Lock();
        while (!queue.IsEmpty())
            Deallocate(queue.Pop(), file, line);
        queue.Clear(file, line);
        queueMutex.Unlock();
        memoryPoolMutex.Lock();
        memoryPool.Clear(file, line);
        memoryPoolMutex.Unlock();
    }
    void SetPageSize(int size) { memoryPool.SetPageSize(size); }
    bool IsEmpty()
    {
        queueMutex.Lock();
        const bool empty = queue.IsEmpty();
        queueMutex.Unlock();
        return empty;
    }

  private:
    MemoryPool<structureType> memoryPool; // guarded by memoryPoolMutex
    SimpleMutex memoryPoolMutex;
    Queue<structureType*> queue; // guarded by queueMutex
    SimpleMutex queueMutex;
};
} // namespace DataStructures
