#pragma once

#include "Runtime/Utilities/Types.h"

#include <cstring>

// Word reads at any alignment; the engine's targets are little-endian.
inline UInt32 MurmurRead32(const UInt8* p)
{
    UInt32 v;
    memcpy(&v, p, sizeof(v));
    return v;
}

inline UInt64 MurmurRead64(const UInt8* p)
{
    UInt64 v;
    memcpy(&v, p, sizeof(v));
    return v;
}

inline UInt32 MurmurRotl32(UInt32 x, int r)
{
    return (x << r) | (x >> (32 - r));
}

inline UInt64 MurmurRotl64(UInt64 x, int r)
{
    return (x << r) | (x >> (64 - r));
}
