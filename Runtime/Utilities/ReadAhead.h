#pragma once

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
