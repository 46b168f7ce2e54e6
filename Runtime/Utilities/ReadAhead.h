#pragma once

#include <cstddef>
#include <cstdint>

// Intrusive lists whose nodes all sit the same distance into their owners: fetches the first
// `lines` cache lines of the owner of `next`, found from where `node` sits in `owner`, so that a
// walk's next step does not wait for them. The address is computed as an integer, since past the
// last node it lies outside any object; a fetch never faults.
inline void FetchOwnerOfNext(const void* next, const void* node, const void* owner, int lines = 1)
{
    const uintptr_t distance = reinterpret_cast<uintptr_t>(node) - reinterpret_cast<uintptr_t>(owner);
    const uintptr_t head = reinterpret_cast<uintptr_t>(next) - distance;
    for (int line = 0; line < lines; ++line)
        __builtin_prefetch(reinterpret_cast<const void*>(head + line * 64));
}

// Fetches the cache lines of [object, object + bytes) for a walk that reaches it a few steps later;
// nothing for an empty range, whose first line the loop would fetch when object is unaligned.
// Always inlined, as must be any function of the caller's that only fetches: GCC takes such a
// function for one without effects and drops its calls.
__attribute__((always_inline)) inline void FetchBytes(const void* object, size_t bytes)
{
    if (bytes == 0)
        return;
    const uintptr_t first = reinterpret_cast<uintptr_t>(object) & ~(uintptr_t)63;
    const uintptr_t end = reinterpret_cast<uintptr_t>(object) + bytes;
    for (uintptr_t line = first; line < end; line += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(line));
}
