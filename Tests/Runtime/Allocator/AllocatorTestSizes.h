/*
 * Binary size units for the allocator tests: 64 * KiB is 65536 bytes.
 */
#pragma once

#include <cstddef>

constexpr size_t KiB = 1024;
constexpr size_t MiB = 1024 * 1024;
