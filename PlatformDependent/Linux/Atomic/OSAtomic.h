#pragma once

#include <cstdint>

// Stands for the platform's barrier-ordered atomic add: adds delta to *value with a full memory
// barrier and returns the new value.
int32_t OSAtomicAdd32Barrier(int32_t delta, volatile int32_t* value);
