/*
 * Converts file-system seconds into the split time stamp and reverses its field bytes for data of
 * the other byte order.
 */
#include "Runtime/Utilities/DateTime.h"

namespace
{
UInt16 Swap16(UInt16 v)
{
    return (UInt16)((v >> 8) | (v << 8));
}

UInt32 Swap32(UInt32 v)
{
    // Each byte moves to its mirrored place: 0x11223344 becomes 0x44332211.
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// The epoch shift of the time stamps, subtracted from the C library's seconds.
const SInt64 kFileTimeEpochOffset = 2082844800;
} // namespace

void ByteSwapDateTime(DateTime& date)
{
    date.highSeconds = Swap16(date.highSeconds);
    date.fraction = Swap16(date.fraction);
    date.lowSeconds = Swap32(date.lowSeconds);
}

DateTime DateTimeFromFileTime(SInt64 secondsSince1970)
{
    DateTime date;
    date.lowSeconds = (UInt32)(UInt64)(secondsSince1970 - kFileTimeEpochOffset);
    // Extends the low word's sign: time 0 gives low word 2212122496, whose bit 31 is set, so the
    // high word is 0xFFFF.
    date.highSeconds = (date.lowSeconds & 0x80000000u) ? 0xFFFF : 0;
    date.fraction = 0;
    return date;
}
