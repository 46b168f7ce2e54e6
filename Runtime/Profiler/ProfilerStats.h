#pragma once

#include "Runtime/Utilities/dynamic_array.h"

#include <cstddef>

// The profiler's statistics queries and its integer-array stream.

// Bytes allocated through the memory manager.
size_t GetUsedHeapSize();

// Appends len / 4 + 1 words holding the characters, the terminating zero and zero padding.
void WriteString(dynamic_array<int>& out, const char* text);
// Appends count values; nothing for count <= 0.
void WriteIntArray(dynamic_array<int>& out, const int* values, int count);
// Copies count values from the cursor and advances it; nothing for count <= 0.
void ReadIntArray(const int*& cursor, int* out, int count);

// Hooks of an external sampling profiler; nothing here.
void SharkBeginRemoteProfiling();
void SharkEndRemoteProfiling();
