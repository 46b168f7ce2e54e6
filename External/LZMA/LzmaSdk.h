#pragma once

// The LZMA SDK's decoder and encoder declarations. Its 64-bit integer names differ in type from
// the engine's own, so they are renamed while its headers are read (none of its calls use them).

#define UInt64 LzmaSdkUInt64
#define Int64 LzmaSdkInt64
extern "C" {
#include "LzmaDec.h"
#include "LzmaEnc.h"
}
#undef UInt64
#undef Int64
