#pragma once

#include "Runtime/Utilities/Types.h"

#include <cstddef>

// The standard CRC-32 (polynomial 0x04C11DB7 reflected, initial value and final XOR 0xFFFFFFFF):
//   CRCDone(CRCFeed(CRCBegin(), data, length)); several pieces may be fed in turn.
// Not for security.

inline UInt32 CRCBegin()
{
    return 0xFFFFFFFF;
}

inline UInt32 CRCDone(UInt32 crc)
{
    return ~crc;
}

// Builds the table on first use (thread-safe).
UInt32 CRCFeed(UInt32 crc, const UInt8* data, size_t length);

// The low `bits` bits of `value` in reverse order; 0 above them.
UInt32 CRCReflect(UInt32 value, int bits);

// Builds the 256-entry table now; later calls do nothing.
void CRCInit();
