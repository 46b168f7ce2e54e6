/*
 * Appends strings and integer arrays to a stream of words and reads arrays back through a cursor
 * that moves past what was read; the heap query asks the memory manager.
 */
#include "Runtime/Profiler/ProfilerStats.h"
#include "Runtime/Allocator/MemoryManager.h"

#include <cstring>

size_t GetUsedHeapSize()
{
    return GetMemoryManager().GetTotalAllocatedMemory();
}

void WriteString(dynamic_array<int>& out, const char* text)
{
    const size_t length = strlen(text);
    const size_t start = out.size();
    // "abcd" takes 4 / 4 + 1 = 2 words, so the terminating zero has room too.
    out.resize_initialized(start + length / 4 + 1, 0);
    if (out.size() != start + length / 4 + 1)
        return; // out of memory, reported by the allocator
    memcpy(out.data() + start, text, length + 1);
}

void WriteIntArray(dynamic_array<int>& out, const int* values, int count)
{
    for (int i = 0; i < count; ++i)
        out.push_back(values[i]);
}

void ReadIntArray(const int*& cursor, int* out, int count)
{
    if (count <= 0)
        return;
    memcpy(out, cursor, (size_t)count * sizeof(int));
    cursor += count;
}

void SharkBeginRemoteProfiling() {}

void SharkEndRemoteProfiling() {}
