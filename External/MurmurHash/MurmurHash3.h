#pragma once

#include "Runtime/Utilities/Types.h"

// MurmurHash3. Keys are read as little-endian words at any alignment; `out` receives the hash
// words in native byte order (4 bytes, or 16 bytes as h1..h4 / h1, h2).
void MurmurHash3_x86_32(const void* key, int length, UInt32 seed, void* out);
void MurmurHash3_x86_128(const void* key, int length, UInt32 seed, void* out);
void MurmurHash3_x64_128(const void* key, int length, UInt32 seed, void* out);
