#pragma once

// Under AddressSanitizer the engine's own allocators poison what they hold free or have not
// handed out yet, and unpoison a block when they hand it out, so that a use after free or a
// second free inside their pools is reported as the system heap's would be. Without the
// sanitizer every helper compiles to nothing.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define ORVEX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVEX_ASAN 1
#endif
#endif
#ifndef ORVEX_ASAN
#define ORVEX_ASAN 0
#endif

#if ORVEX_ASAN
#include <sanitizer/asan_interface.h>
#endif

// True when the allocators poison their free memory.
constexpr bool kMemoryPoisoning = ORVEX_ASAN != 0;

inline void PoisonMemoryRange(const void* p, size_t size)
{
#if ORVEX_ASAN
    ASAN_POISON_MEMORY_REGION(p, size);
#else
    (void)p, (void)size;
#endif
}

inline void UnpoisonMemoryRange(const void* p, size_t size)
{
#if ORVEX_ASAN
    ASAN_UNPOISON_MEMORY_REGION(p, size);
#else
    (void)p, (void)size;
#endif
}

// Reads the byte at p, which a live block holds: on a block freed already (or never handed out)
// the read lands on poison and the sanitizer reports it with the freeing call's stack.
inline void CheckLiveByte(const void* p)
{
#if ORVEX_ASAN
    (void)*(const volatile char*)p;
#else
    (void)p;
#endif
}
