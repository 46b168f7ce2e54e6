/*
 * Converts and scales pixels when at least one of the two surfaces holds float or half components.
 * Surface::BlitImageFloat picks the path from the two formats, the sizes and the mode: unscaled
 * work goes to per-pixel copies over the common area, scaled work to a bilinear filter that
 * accepts only matching 128-bit formats. Integer formats with channels that are not whole bytes
 * pass through a temporary 32-bit bitmap. Unsupported pairs either report an error or return
 * silently, leaving the destination unchanged.
 */
#include "prcore/bitmap.h"
#include "prcore/blitter.h"
#include "Runtime/Utilities/LogAssert.h"

#include <Imath/half.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace prcore
{
namespace
{
using Imath::half;

const char* const kOnlyRGBAFloat = "Bilinear floating-point blitter is only supported for RGBA float formats";
const char* const kDifferentFormats =
    "Bilinear floating-point blitter is not supported for different pixel formats";

const float kInverse255 = 0.003921569f;

// The two overloads, with FromFloat for the way back, let one template body serve float and half;
// all arithmetic is done in float.
inline float ToFloat(float v)
{
    return v;
}
inline float ToFloat(half v)
{
    return (float)v;
}
// The general template has no body, so a component type other than float or half does not link.
template <typename T> inline T FromFloat(float v);
template <> inline float FromFloat<float>(float v)
{
    return v;
}
template <> inline half FromFloat<half>(float v)
{
    return half(v);
}

// The index counts components, not bytes: index 3 is offset 12 for float and 6 for half. The
// memcpy avoids any demand on the alignment of the pixel pointer.
template <typename T> inline T LoadComponent(const uint8_t* pixel, int index)
{
    T v;
    memcpy(&v, pixel + (size_t)index * sizeof(T), sizeof(T));
    return v;
}
template <typename T> inline void StoreComponent(uint8_t* pixel, int index, float value)
{
    const T v = FromFloat<T>(value);
    memcpy(pixel + (size_t)index * sizeof(T), &v, sizeof(T));
}

// The pixel size, which pitch over width gives only for packed rows: the positioned copy hands
// in sub-surfaces whose pitch is the whole image's.
template <typename T> size_t PixelStride(const Surface& s)
{
    return s.format.GetBytes();
}

// The product is taken in size_t because it can pass 32 bits: 16384 rows of 262144 bytes make 4
// GiB.
inline uint8_t* RowAt(const Surface& s, uint32_t y)
{
    return static_cast<uint8_t*>(s.image) + (size_t)y * s.pitch;
}

// A mask of zero means that the format lacks the channel, which is how the loops below test for
// presence. Every index other than blue, green and red is answered with alpha.
inline uint32_t MaskOf(const PixelFormat& f, int channel)
{
    switch (channel)
    {
    case kChannelBlue:
        return f.blueMask;
    case kChannelGreen:
        return f.greenMask;
    case kChannelRed:
        return f.redMask;
    default:
        return f.alphaMask;
    }
}

// The integer formats whose every channel is one whole byte.
bool IsByteFormat(const PixelFormat& f)
{
    // The first entry must stay equal to Argb8888(): the conversions below use that format as
    // their intermediate, and BlitIntegerToFloatInternal calls itself with it, which ends only
    // because it is found here.
    static const PixelFormat kByteFormats[5] = {
        PixelFormat(0x90000020, 0xff0000, 0xff00, 0xff, 0xff000000),
        PixelFormat(0x90000020, 0xff00, 0xff0000, 0xff000000, 0xff),
        PixelFormat(0x90000018, 0xff0000, 0xff00, 0xff, 0),
        PixelFormat(0x90000018, 0xff, 0xff00, 0xff0000, 0),
        PixelFormat(0x88000008, 0, 0, 0xff, 0),
    };
    for (const PixelFormat& b : kByteFormats)
        if (b == f)
            return true;
    return false;
}

PixelFormat Argb8888()
{
    return PixelFormat(0x90000020, 0xff0000, 0xff00, 0xff, 0xff000000);
}

inline uint8_t ToByte(float v)
{
    // NaN is tested by name because it fails both range comparisons, and converting it to int
    // would be undefined.
    if (std::isnan(v) || v < 0.0f)
        return 0;
    if (v > 1.0f)
        return 255;
    // Adding 0.5 rounds to nearest: 0.5 becomes 128.0 and gives 128, while 1.0 becomes 255.5 and
    // still gives 255.
    return (uint8_t)(int)(v * 255.0f + 0.5f);
}

// The source must be one of the byte formats, as each channel is fetched as a single whole byte;
// BlitIntegerToFloatInternal sees to that.
template <typename T> void BlitIntegerToFloat(Surface& d, const Surface& s)
{
    const PixelFormat& df = d.format;
    const PixelFormat& sf = s.format;
    if (!df.IsColor() && !df.IsIntensity())
        return;
    const uint32_t w = std::min(d.width, s.width), h = std::min(d.height, s.height);
    const size_t sourceBytes = sf.GetBytes(), destStride = PixelStride<T>(d);
    int sourceByte[4];
    // In an integer format a position is a bit offset, so 16 gives byte 2. In a float format it is
    // a component index and goes to StoreComponent undivided. Absent channels are marked -1.
    for (int c = 0; c < 4; ++c)
        sourceByte[c] = MaskOf(sf, c) != 0 ? sf.positions[c] / 8 : -1;
    for (uint32_t y = 0; y < h; ++y)
    {
        const uint8_t* in = RowAt(s, y);
        uint8_t* out = RowAt(d, y);
        for (uint32_t x = 0; x < w; ++x, in += sourceBytes, out += destStride)
        {
            uint32_t bytes[4];
            for (int c = 0; c < 4; ++c)
                bytes[c] = sourceByte[c] >= 0 ? in[sourceByte[c]] : 255;
            if (df.IsColor())
            {
                for (int c = 0; c < 4; ++c)
                    if (MaskOf(df, c) != 0)
                        StoreComponent<T>(out, df.positions[c],
                                          sourceByte[c] >= 0 ? (float)bytes[c] * kInverse255 : 1.0f);
            }
            else
            {
                const float grey = (float)bytes[kChannelRed] / 255.0f * 0.299f +
                                   ((float)bytes[kChannelGreen] / 255.0f * 0.587f +
                                    (float)bytes[kChannelBlue] / 255.0f * 0.114f);
                if (df.blueMask != 0)
                    StoreComponent<T>(out, df.positions[kChannelBlue], grey);
                if (df.alphaMask != 0)
                    StoreComponent<T>(out, df.positions[kChannelAlpha], (float)bytes[kChannelAlpha] / 255.0f);
            }
        }
    }
}

// The mirror of the function above: the destination must be a byte format, and only the common
// area is written.
template <typename T> void BlitFloatToInteger(Surface& d, const Surface& s)
{
    const PixelFormat& df = d.format;
    const PixelFormat& sf = s.format;
    if (!sf.IsColor() && !sf.IsIntensity())
        return;
    const uint32_t w = std::min(d.width, s.width), h = std::min(d.height, s.height);
    const size_t destBytes = df.GetBytes(), sourceStride = PixelStride<T>(s);
    int destByte[4];
    for (int c = 0; c < 4; ++c)
        destByte[c] = MaskOf(df, c) != 0 ? df.positions[c] / 8 : -1;
    // Where each destination channel comes from in the source.
    int from[4];
    // A grey source keeps its value in the blue slot, so blue, green and red of the destination
    // all read that slot, while alpha reads its own. A colour source maps each channel to itself.
    for (int c = 0; c < 4; ++c)
    {
        const int channel = sf.IsColor() || c == kChannelAlpha ? c : kChannelBlue;
        from[c] = MaskOf(sf, channel) != 0 ? sf.positions[channel] : -1;
    }
    for (uint32_t y = 0; y < h; ++y)
    {
        const uint8_t* in = RowAt(s, y);
        uint8_t* out = RowAt(d, y);
        // Destination channels without a source are filled with 255, so a source without alpha
        // comes out opaque.
        for (uint32_t x = 0; x < w; ++x, in += sourceStride, out += destBytes)
            for (int c = 0; c < 4; ++c)
                if (destByte[c] >= 0)
                    out[destByte[c]] = from[c] >= 0 ? ToByte(ToFloat(LoadComponent<T>(in, from[c]))) : 255;
    }
}

// Channels are indexed blue, green, red, alpha; the grey value sits in the blue slot.
// A colour source into a grey destination.
inline void COPY_FI_FRGB(float* v)
{
    // The weights add up to 1, so white stays at 1.0. Only the blue slot is overwritten; alpha
    // passes through unchanged.
    v[kChannelBlue] = v[kChannelRed] * 0.299f + (v[kChannelGreen] * 0.587f + v[kChannelBlue] * 0.114f);
}
// A grey source into a colour destination.
inline void COPY_FRGB_FI(float* v)
{
    v[kChannelRed] = v[kChannelGreen] = v[kChannelBlue];
}
// One channel, converted between float and half as the destination needs.
template <typename DT> inline void COPY_FLOAT_FLOAT(uint8_t* pixel, int component, float value)
{
    StoreComponent<DT>(pixel, component, value);
}

template <typename DT, typename ST> void BlitCopyFloat(Surface& d, const Surface& s)
{
    const PixelFormat& df = d.format;
    const PixelFormat& sf = s.format;
    // A format that reports both colour and intensity is treated as colour, so exactly one flag is
    // set for a usable format.
    const bool sourceColor = sf.IsColor(), sourceGrey = !sourceColor && sf.IsIntensity();
    const bool destColor = df.IsColor(), destGrey = !destColor && df.IsIntensity();
    if ((!sourceColor && !sourceGrey) || (!destColor && !destGrey))
        return;
    const uint32_t w = std::min(d.width, s.width), h = std::min(d.height, s.height);
    const size_t sourceStride = PixelStride<ST>(s), destStride = PixelStride<DT>(d);
    for (uint32_t y = 0; y < h; ++y)
    {
        const uint8_t* in = RowAt(s, y);
        uint8_t* out = RowAt(d, y);
        for (uint32_t x = 0; x < w; ++x, in += sourceStride, out += destStride)
        {
            // The pixel is read whole into v before anything is written, so a change of channel
            // order between the formats needs no further care.
            float v[4]; // blue, green, red, alpha of the source; 1.0 where absent
            for (int c = 0; c < 4; ++c)
                v[c] = MaskOf(sf, c) != 0 ? ToFloat(LoadComponent<ST>(in, sf.positions[c])) : 1.0f;
            if (sourceColor && destGrey)
                COPY_FI_FRGB(v);
            else if (sourceGrey && destColor)
                COPY_FRGB_FI(v);
            // A grey destination takes only the blue slot and alpha, since COPY_FI_FRGB leaves the
            // grey value in blue and the original colours in green and red.
            for (int c = 0; c < 4; ++c)
                if (MaskOf(df, c) != 0 && (destColor || c == kChannelBlue || c == kChannelAlpha))
                    COPY_FLOAT_FLOAT<DT>(out, df.positions[c], v[c]);
        }
    }
}

// Returns false before writing anything when the formats are refused, so a caller must not use the
// destination then. Equal formats also allow the blend to run over components 0 to 3 without
// looking up positions.
template <typename DT, typename ST> bool BlitBilinearFloat(Surface& d, const Surface& s)
{
    if (d.format != s.format)
    {
        ErrorString(kDifferentFormats);
        return false;
    }
    // Four 32-bit components make 128 bits; a format of four halves has 64 and is refused here.
    if (d.format.GetBits() != 128)
    {
        ErrorString(kOnlyRGBAFloat);
        return false;
    }
    uint32_t ustep, ustart, vstep, v;
    if (d.width < s.width)
    {
        // Shrinking samples at the centre of each destination pixel, in 16.16 steps. From 4
        // columns to 2 the step is 0x20000 and the start 0x8000, so the samples lie at 0.5 and
        // 2.5, the averages of columns 0 and 1 and of 2 and 3.
        ustep = (s.width << 16) / d.width;
        ustart = (ustep >> 1) - 0x8000;
    }
    else
    {
        // Enlarging maps the first and last columns onto each other: from 2 to 3 the step is
        // 0x8000, giving 0, 0.5 and 1. The maximum prevents a division by zero for a one-column
        // destination, whose source then has one column too and a step of 0.
        ustep = ((s.width << 16) - 0x10000) / std::max(d.width - 1, 1u);
        ustart = 0;
    }
    if (d.height < s.height)
    {
        vstep = (s.height << 16) / d.height;
        v = (vstep >> 1) - 0x8000;
    }
    else
    {
        vstep = ((s.height << 16) - 0x10000) / std::max(d.height - 1, 1u);
        v = 0;
    }
    const size_t sourceStride = PixelStride<ST>(s), destStride = PixelStride<DT>(d);
    for (uint32_t y = 0; y < d.height; ++y, v += vstep)
    {
        // The row is clamped to the image, and the last row serves as its own lower neighbour, so
        // nothing past the end of the source is read.
        const uint32_t row = std::min(v >> 16, s.height - 1);
        const uint8_t* upper = RowAt(s, row);
        const uint8_t* lower = row + 1 < s.height ? upper + s.pitch : upper;
        const float fy = (float)(v & 0xffff) * (1.0f / 65536.0f);
        uint8_t* out = RowAt(d, y);
        uint32_t u = ustart;
        for (uint32_t x = 0; x < d.width; ++x, u += ustep, out += destStride)
        {
            const uint32_t x0 = std::min(u >> 16, s.width - 1);
            const uint32_t x1 = std::min(x0 + 1, s.width - 1);
            // The low 16 bits are the weight of the right-hand column: 0x8000 gives 0.5, an even
            // mix of both.
            const float fx = (float)(u & 0xffff) * (1.0f / 65536.0f);
            const uint8_t* a = upper + x0 * sourceStride;
            const uint8_t* b = upper + x1 * sourceStride;
            const uint8_t* c = lower + x0 * sourceStride;
            const uint8_t* e = lower + x1 * sourceStride;
            for (int k = 0; k < 4; ++k)
            {
                const float top =
                    ToFloat(LoadComponent<ST>(a, k)) * (1.0f - fx) + ToFloat(LoadComponent<ST>(b, k)) * fx;
                const float bottom =
                    ToFloat(LoadComponent<ST>(c, k)) * (1.0f - fx) + ToFloat(LoadComponent<ST>(e, k)) * fx;
                StoreComponent<DT>(out, k, top * (1.0f - fy) + bottom * fy);
            }
        }
    }
    return true;
}
} // namespace

void BlitIntegerToFloatInternal(Surface& destination, const Surface& source)
{
    if (!destination.format.IsFloat() && !destination.format.IsHalf())
        return;
    if (IsByteFormat(source.format))
    {
        if (destination.format.IsHalf())
            BlitIntegerToFloat<half>(destination, source);
        else
            BlitIntegerToFloat<float>(destination, source);
        return;
    }
    // Any other integer layout is first expanded to 8 bits per channel. The temporary has the
    // source's size, so the copy fills it completely before it is read.
    Bitmap converted(source.width, source.height, Argb8888());
    converted.BlitImage(source, Surface::kBlitCopy);
    BlitIntegerToFloatInternal(destination, converted);
}

void BlitFloatToIntegerInternal(Surface& destination, const Surface& source)
{
    if (!source.format.IsFloat() && !source.format.IsHalf())
        return;
    if (IsByteFormat(destination.format))
    {
        if (source.format.IsHalf())
            BlitFloatToInteger<half>(destination, source);
        else
            BlitFloatToInteger<float>(destination, source);
        return;
    }
    // Of the common area only, so that nothing outside it reaches the destination.
    Bitmap converted(std::min(destination.width, source.width), std::min(destination.height, source.height),
                     Argb8888());
    if (source.format.IsHalf())
        BlitFloatToInteger<half>(converted, source);
    else
        BlitFloatToInteger<float>(converted, source);
    destination.BlitImage(converted, Surface::kBlitCopy);
}

// Expects at least one real surface: two integer formats fall through to a return without drawing
// or an error.
void Surface::BlitImageFloat(const Surface& source, BlitMode mode)
{
    Surface& d = *this;
    const Surface& s = source;
    // With equal sizes, or in any mode other than these two, pixels are copied one to one over the
    // common area. Both scaling modes use the same bilinear filter here.
    const bool scaling =
        (d.width != s.width || d.height != s.height) && (mode == kBlitScale || mode == kBlitBilinear);
    const bool sourceReal = s.format.IsFloat() || s.format.IsHalf();
    const bool destReal = d.format.IsFloat() || d.format.IsHalf();
    if (s.format.IsInteger())
    {
        if (!destReal)
            return;
        if (!scaling)
        {
            BlitIntegerToFloatInternal(d, s);
            return;
        }
        if (!d.format.IsFloat())
        {
            ErrorString(kOnlyRGBAFloat);
            return;
        }
        // Integer pixels are converted before scaling, so the blend works on float values. The
        // temporary takes the destination's format because the filter demands equal formats; if
        // that is not 128 bits wide, the filter reports the error and the destination stays as it
        // was.
        Bitmap converted(s.width, s.height, d.format);
        BlitIntegerToFloatInternal(converted, s);
        BlitBilinearFloat<float, float>(d, converted);
        return;
    }
    if (!sourceReal)
        return;
    if (d.format.IsInteger())
    {
        if (!scaling)
        {
            BlitFloatToIntegerInternal(d, s);
            return;
        }
        if (!s.format.IsFloat())
        {
            ErrorString(kOnlyRGBAFloat);
            return;
        }
        // In this direction scaling comes first and rounding to integers last. The temporary
        // starts uninitialised, so it is converted only when the filter reports success.
        Bitmap scaled(d.width, d.height, s.format);
        if (BlitBilinearFloat<float, float>(scaled, s))
            BlitFloatToIntegerInternal(d, scaled);
        return;
    }
    if (!destReal)
        return;
    // Both formats are known to be float or half by now, so not being float means half.
    const bool sourceHalf = !s.format.IsFloat(), destHalf = !d.format.IsFloat();
    if (!scaling)
    {
        if (destHalf && sourceHalf)
            BlitCopyFloat<half, half>(d, s);
        else if (destHalf)
            BlitCopyFloat<half, float>(d, s);
        else if (sourceHalf)
            BlitCopyFloat<float, half>(d, s);
        else
            BlitCopyFloat<float, float>(d, s);
        return;
    }
    // Only float to float is scaled. Two halves of the same format get the message about RGBA
    // float, and every other pair the one about different formats.
    if (!sourceHalf && !destHalf)
        BlitBilinearFloat<float, float>(d, s);
    else if (sourceHalf && destHalf && d.format == s.format)
        ErrorString(kOnlyRGBAFloat);
    else
        ErrorString(kDifferentFormats);
}
} // namespace prcore
