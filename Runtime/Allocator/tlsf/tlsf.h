#pragma once

// Two-Level Segregated Fit heap: constant-time allocation and free with immediate coalescing,
// managing one caller-supplied memory range. The handle is the start of that range, where the
// control structure lives; blocks follow it.
//
// Configuration (64-bit): 8-byte alignment unit, 32 second-level lists per first level, largest
// block 4 GiB. Every block carries one size word of overhead.

#include <cstddef>

#ifdef __cplusplus
extern "C"
{
#endif

    typedef void* tlsf_t;
    typedef void (*tlsf_walker)(void* ptr, size_t size, int used, void* user);

    // Builds the control structure and one free block in mem; mem must be 8-byte aligned. Prints
    // a console message and returns null when the usable size is out of range.
    tlsf_t tlsf_create(void* mem, size_t bytes);
    void tlsf_destroy(tlsf_t tlsf);

    void* tlsf_malloc(tlsf_t tlsf, size_t bytes);
    void* tlsf_memalign(tlsf_t tlsf, size_t align, size_t bytes);
    void* tlsf_realloc(tlsf_t tlsf, void* ptr, size_t size);
    // Like tlsf_realloc, but the result is aligned to align; grows in place when ptr already is.
    void* tlsf_realloc_align(tlsf_t tlsf, void* ptr, size_t align, size_t size);
    void tlsf_free(tlsf_t tlsf, void* ptr);

    // Usable size of a block (at least the requested size); 0 for null.
    size_t tlsf_block_size(void* ptr);
    // Bytes of a pool spent on the control structure and the pool's sentinel words.
    size_t tlsf_overhead(void);
    size_t tlsf_block_size_min(void);
    size_t tlsf_block_size_max(void);
    // Bytes each block spends on its header.
    size_t tlsf_alloc_overhead(void);

    // 0 when the blocks and free lists are consistent, else minus the number of problems found.
    int tlsf_check_heap(tlsf_t tlsf);
    // Calls walker for every block in address order; a null walker prints each block.
    void tlsf_walk_heap(tlsf_t tlsf, tlsf_walker walker, void* user);

#ifdef __cplusplus
}

// tlsf_block_size for a live block, inline: the size word sits right before the payload and
// carries two flag bits below the 8-byte unit.
inline size_t tlsf_live_block_size(const void* ptr)
{
    // Atomic: a neighbour's free flips this word's previous-free bit under the heap's lock.
    return __atomic_load_n((const size_t*)((const char*)ptr - sizeof(size_t)), __ATOMIC_RELAXED) & ~(size_t)3;
}
#endif
