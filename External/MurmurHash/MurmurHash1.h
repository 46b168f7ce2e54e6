#pragma once

#include "Runtime/Utilities/Types.h"

// MurmurHash1 (multiplier 0xC6A4A793). Keys are read as little-endian words at any alignment.
UInt32 MurmurHash1(const void* key, int length, UInt32 seed);
// The aligned-read variant; gives the same result as MurmurHash1 for every key.
UInt32 MurmurHash1Aligned(const void* key, int length, UInt32 seed);
