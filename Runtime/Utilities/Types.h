#pragma once

#include <cstdint>

// The engine's fixed-width integer names. File formats are written with these so that every
// field keeps its width and byte order whatever the build's pointer size.
typedef std::uint8_t UInt8;
typedef std::uint16_t UInt16;
typedef std::uint32_t UInt32;
typedef std::uint64_t UInt64;
typedef std::int8_t SInt8;
typedef std::int16_t SInt16;
typedef std::int32_t SInt32;
typedef std::int64_t SInt64;
