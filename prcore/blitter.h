#pragma once

// The integer blitter's inner-loop machinery, shared with the float blitter's intermediate copies
// and the tests' reference.

#include "prcore/surface.h"

namespace prcore
{
// One destination row.
struct InnerInfo
{
    uint8_t* dest;
    const uint8_t* src;
    const uint8_t* src2; // the row below; bilinear loops only
    int32_t count;       // destination pixels
    uint32_t ustart;     // 16.16 source column of the first pixel
    uint32_t ustep;      // 16.16 source columns per pixel
    uint32_t vfrac;      // weight of src2 in 1/65536
};

// A channel's converted value is ((p >> right) << left) & mask.
struct ChannelConversion
{
    uint32_t left, right, mask;
};

struct Blitter;
typedef void (*InnerFunc)(const Blitter* blitter, const InnerInfo* info);

// Blit type bits.
enum
{
    kBlitTypeStretch = 1,
    kBlitTypeRemap = 2,
    kBlitTypeBilinear = 4,
};

// Chooses one inner loop for a pair of formats and a blit type (1, 2, 3 or 5).
struct Blitter
{
    Blitter(const PixelFormat& destination, const PixelFormat& source, int type);
    ~Blitter() {}

    ChannelConversion red, green, blue, alpha, intensity;
    uint32_t alphaFill; // opaque alpha for sources without alpha
    PixelFormat destFormat, sourceFormat;
    int type;
    InnerFunc inner; // null when no loop fits
};

// Entry i: (int)(i * 0.114f), (int)(i * 0.587f), (int)(i * 0.299f), 0.
struct MonoEntry
{
    uint8_t byte0, byte1, byte2, byte3;
};
const MonoEntry* GetMonoPalette();

// Conversions between integer and float or half surfaces over their common area.
void BlitIntegerToFloatInternal(Surface& destination, const Surface& source);
void BlitFloatToIntegerInternal(Surface& destination, const Surface& source);
} // namespace prcore
