#pragma once

#include <cstddef>

namespace RakNet
{
// Bytes from the system's random source, for initial vectors, key primes and prime-test bases
// (never from a generator seeded by the clock).
void FillSystemRandom(void* buffer, size_t bytes);
} // namespace RakNet
