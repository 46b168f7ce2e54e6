#pragma once

#include "Runtime/Utilities/Types.h"

// A 32-bit FNV-1a string hash with a final avalanche. Bytes are widened as signed chars, so
// bytes 0x80 and above hash differently from standard FNV-1a; that widening is part of the
// contract and must not change.
UInt32 FNVHash(const char* text);
