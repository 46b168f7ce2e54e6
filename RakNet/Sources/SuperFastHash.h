#pragma once

#include <cstdint>
#include <cstdio>

// Paul Hsieh's hash: 16-bit little-endian reads, tail bytes taken as signed characters.
uint32_t SuperFastHash(const char* data, int length);
// The same algorithm started from lastHash instead of the length; 0 for no data.
uint32_t SuperFastHashIncremental(const char* data, int len, uint32_t lastHash);
// The file fed in 65,536-byte reads from a start of its size; 0 when it cannot be opened.
uint32_t SuperFastHashFile(const char* filename);
uint32_t SuperFastHashFilePtr(FILE* fp);
