#pragma once

#include "Runtime/Utilities/Types.h"

// The MurmurHash2 family (multiplier 0x5BD1E995, shift 24; 64-bit: 0xC6A4A7935BD1E995, shift 47).
// Keys are read as little-endian words at any alignment.
UInt32 MurmurHash2(const void* key, int length, UInt32 seed);
// Merkle-Damgard form: the tail and the length are mixed in at the end.
UInt32 MurmurHash2A(const void* key, int length, UInt32 seed);
// Reads one byte at a time; the same result as MurmurHash2.
UInt32 MurmurHashNeutral2(const void* key, int length, UInt32 seed);
// The aligned-read variant; the same result as MurmurHash2.
UInt32 MurmurHashAligned2(const void* key, int length, UInt32 seed);
UInt64 MurmurHash64A(const void* key, int length, UInt64 seed);
// Two interleaved 32-bit hashes; the first is the high half of the result.
UInt64 MurmurHash64B(const void* key, int length, UInt64 seed);
