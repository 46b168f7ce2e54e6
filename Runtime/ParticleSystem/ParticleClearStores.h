#pragma once
// Clearing particle data to all-zero bits (+0.0f in every component) with stores only where some
// bit is set: memory that is all zero already stays clean, so the next thread to run the system
// reads those lines instead of fetching lines this one wrote.

#include "Runtime/Utilities/Types.h"

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace particlestores
{
typedef UInt32 __attribute__((may_alias)) FloatBits;

// kCount elements from values taken as one block: all of it is stored over when any bit is set.
template <size_t kCount, class T> inline void ClearBlock(T* values)
{
    static_assert(sizeof(T) % sizeof(FloatBits) == 0, "whole words");
    const size_t kWords = kCount * (sizeof(T) / sizeof(FloatBits));
    FloatBits* bits = reinterpret_cast<FloatBits*>(values);
#if defined(__SSE2__)
    if constexpr (kWords % 4 == 0)
    {
        // Whole vectors, and one compare of their OR: the compiler reduces the word loop's OR to
        // one word first, several instructions more on the step's path.
        __m128i any = _mm_setzero_si128();
        for (size_t w = 0; w < kWords; w += 4)
            any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(bits + w)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) != 0xFFFF)
            for (size_t w = 0; w < kWords; w += 4)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(bits + w), _mm_setzero_si128());
        return;
    }
#endif
    FloatBits any = 0;
    for (size_t w = 0; w < kWords; ++w)
        any |= bits[w];
    if (any != 0)
        for (size_t w = 0; w < kWords; ++w)
            bits[w] = 0;
}

// One element.
template <class T> inline void ClearBits(T& value)
{
    ClearBlock<1>(&value);
}

// Elements from..to - 1, by 64-byte lines; the words before the first whole line and after the
// last are handled one at a time.
template <class T> void ClearWords(T* values, size_t fromIndex, size_t toIndex)
{
    static_assert(sizeof(T) % sizeof(FloatBits) == 0, "whole words");
    const size_t kBlock = 64 / sizeof(FloatBits);
    FloatBits* bits = reinterpret_cast<FloatBits*>(values + fromIndex);
    const size_t words = (toIndex - fromIndex) * (sizeof(T) / sizeof(FloatBits));
    const size_t misaligned = (reinterpret_cast<uintptr_t>(bits) / sizeof(FloatBits)) % kBlock;
    const size_t toLine = misaligned == 0 ? 0 : kBlock - misaligned;
    const size_t head = toLine < words ? toLine : words;
    for (size_t w = 0; w < head; ++w)
        if (bits[w] != 0)
            bits[w] = 0;
    if (head == words)
        return;
    // Told the alignment, the compiler loads and stores each line in whole vectors.
    FloatBits* lines = static_cast<FloatBits*>(__builtin_assume_aligned(bits + head, 64));
    const size_t lineWords = (words - head) / kBlock * kBlock;
    for (size_t w = 0; w < lineWords; w += kBlock)
    {
        FloatBits any = 0;
        for (size_t k = 0; k < kBlock; ++k)
            any |= lines[w + k];
        if (any != 0)
            for (size_t k = 0; k < kBlock; ++k)
                lines[w + k] = 0;
    }
    FloatBits* tail = lines + lineWords;
    const size_t tailWords = words - head - lineWords;
    for (size_t w = 0; w < tailWords; ++w)
        if (tail[w] != 0)
            tail[w] = 0;
}
} // namespace particlestores
