#include "PlatformDependent/Linux/Atomic/OSAtomic.h"

#include <atomic>

int32_t OSAtomicAdd32Barrier(int32_t delta, volatile int32_t* value)
{
    // The counter is a plain int32 shared with callers that read it directly; std::atomic_ref is
    // not available for volatile objects, so the builtin with sequential consistency is used.
    return __atomic_add_fetch(value, delta, __ATOMIC_SEQ_CST);
}
