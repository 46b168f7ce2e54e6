#pragma once

#include "Runtime/Utilities/Types.h"

// A file time stamp: a 48-bit count of seconds split in a high and a low word, and a fraction
// of a second. Eight bytes, fields in this order (stored data keeps it). All zero is "no date".
struct DateTime
{
    UInt16 highSeconds;
    UInt16 fraction;
    UInt32 lowSeconds;

    DateTime()
        : highSeconds(0)
        , fraction(0)
        , lowSeconds(0)
    {
    }

    // Chronological: high seconds, then low seconds, then fraction, all unsigned.
    bool operator<(const DateTime& o) const
    {
        if (highSeconds != o.highSeconds)
            return highSeconds < o.highSeconds;
        if (lowSeconds != o.lowSeconds)
            return lowSeconds < o.lowSeconds;
        return fraction < o.fraction;
    }
    bool operator==(const DateTime& o) const
    {
        return highSeconds == o.highSeconds && fraction == o.fraction && lowSeconds == o.lowSeconds;
    }
    bool operator!=(const DateTime& o) const { return !(*this == o); }
};

// Reverses the bytes of each field in place, for data of the other byte order.
void ByteSwapDateTime(DateTime& date);

// A file's modification time (seconds since 1970) as the file system reports it: the low word
// is (t - 2082844800) modulo 2^32, the high word 0xFFFF when bit 31 of the low word is set, else 0.
DateTime DateTimeFromFileTime(SInt64 secondsSince1970);
