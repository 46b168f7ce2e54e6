/*
 * Copies, converts, scales, clears and flips images whose pixels are packed integers of 1 to 4
 * bytes. Surface::BlitImage compares formats and sizes, builds a Blitter whose constructor picks
 * one row function, then calls that function once per destination row. An InnerInfo carries the
 * row pointers, pixel count and 16.16 stepping to the row function, while the Blitter carries the
 * shift-and-mask triples that the by-size loops read. Loops for known format pairs have their
 * shifts fixed at compile time and ignore the Blitter. The tables holding these functions are
 * indexed by format position or byte count, so their order must match the index arithmetic in the
 * constructor.
 */
#include "prcore/blitter.h"
#include "Runtime/Utilities/LogAssert.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace prcore
{
namespace
{
// Pixels are little-endian values of 1 to 4 bytes; 3-byte pixels go byte by byte.
template <int N> inline uint32_t ReadPixel(const uint8_t* p)
{
    if constexpr (N == 1)
        return p[0];
    else if constexpr (N == 2)
    {
        // A pixel's address need not be a multiple of its size, and memcpy reads it without an
        // alignment or aliasing violation.
        uint16_t v;
        memcpy(&v, p, 2);
        return v;
    }
    else if constexpr (N == 3)
        return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16);
    else
    {
        uint32_t v;
        memcpy(&v, p, 4);
        return v;
    }
}

// Stores exactly N bytes, so the next pixel is untouched, and silently drops the bits of v above
// them. Callers build v from masked channels, which already fit the pixel.
template <int N> inline void WritePixel(uint8_t* p, uint32_t v)
{
    if constexpr (N == 1)
        p[0] = (uint8_t)v;
    else if constexpr (N == 2)
    {
        const uint16_t w = (uint16_t)v;
        memcpy(p, &w, 2);
    }
    else if constexpr (N == 3)
    {
        p[0] = (uint8_t)v;
        p[1] = (uint8_t)(v >> 8);
        p[2] = (uint8_t)(v >> 16);
    }
    else
        memcpy(p, &v, 4);
}

// Shifts first and masks last, so the mask is in destination position. For red from 0xff0000 to
// 0xf800 the triple is left 0, right 8, mask 0xf800: pixel 0x123456 becomes 0x1234, then 0x1000.
// An all-zero triple gives 0, which is how an absent channel drops out.
inline uint32_t Convert(uint32_t p, const ChannelConversion& c)
{
    return ((p >> c.right) << c.left) & c.mask;
}

// Index of the highest set bit, such as 15 for 0xf800, and -1 for an empty mask. The triple
// builders test for empty masks first, so that -1 does not reach their shift arithmetic.
constexpr int Top(uint32_t m)
{
    int t = -1;
    while (m != 0)
    {
        m >>= 1;
        ++t;
    }
    return t;
}
constexpr int Low(uint32_t m)
{
    // Without this exit the loop below would never end, since an empty mask has no set bit to
    // find.
    if (m == 0)
        return 0;
    int l = 0;
    while ((m & 1) == 0)
    {
        m >>= 1;
        ++l;
    }
    return l;
}
constexpr int Bits(uint32_t m)
{
    // Measures the span from lowest to highest set bit, so it equals the channel's width only for
    // a mask without gaps: 0x07e0 gives 10 - 5 + 1 = 6.
    return m == 0 ? 0 : Top(m) - Low(m) + 1;
}

// Top bits of the source channel onto the top bits of the destination channel.
ChannelConversion ColorTriple(uint32_t sm, uint32_t dm)
{
    // A channel missing on either side yields the zero triple, which Convert turns into 0. An
    // opaque alpha for such a source comes from alphaFill instead.
    if (sm == 0 || dm == 0)
        return ChannelConversion{0, 0, 0};
    // Positive d moves the channel up, negative d down, and the unused shift stays 0. For 0xf800
    // to 0xff0000, d is 23 - 15 = 8 and the mask is 0xf80000, so a full five-bit red of 31 becomes
    // 0xf8: the new low bits are zero, not replicated.
    const int d = Top(dm) - Top(sm);
    const uint32_t left = (uint32_t)std::max(d, 0), right = (uint32_t)std::max(-d, 0);
    // The destination mask alone would let bits of a neighbouring source channel through when the
    // source channel is the narrower one, so it is cut down to the bits that the shifted source
    // mask really covers.
    return ChannelConversion{left, right, ((sm >> right) << left) & dm};
}

// The channel as an 8-bit value (for the grey weighting).
ChannelConversion ByteTriple(uint32_t sm)
{
    if (sm == 0)
        return ChannelConversion{0, 0, 0};
    // Puts the channel's top bit at bit 7. Green 0x07e0 gets right 3 and mask 0xfc; blue 0x001f
    // gets left 3 and mask 0xf8. The mask keeps results within 0 to 255, which Grey needs because
    // it uses them as indices into a 256-entry table.
    const int d = 7 - Top(sm);
    const uint32_t left = (uint32_t)std::max(d, 0), right = (uint32_t)std::max(-d, 0);
    return ChannelConversion{left, right, ((sm >> right) << left) & 0xff};
}

// An 8-bit grey value into the destination's grey slot.
ChannelConversion GreyTriple(uint32_t dm)
{
    if (dm == 0)
        return ChannelConversion{0, 0, 0};
    // The source is now a plain 8-bit number with its top bit at 7. A slot of 0x1f takes right 3
    // and keeps the top five bits; a slot wider than eight bits leaves its extra low bits at zero.
    const int d = Top(dm) - 7;
    const uint32_t left = (uint32_t)std::max(d, 0), right = (uint32_t)std::max(-d, 0);
    return ChannelConversion{left, right, ((0xffu >> right) << left) & dm};
}

// Reading: (((p & mask) >> right) << left) & 0xff; writing back: ((v >> left) << right) & mask.
ChannelConversion BilinearTriple(uint32_t sm)
{
    if (sm == 0)
        return ChannelConversion{0, 0, 0};
    // Both shifts describe the way from pixel to 8-bit value; writing back runs them in reverse.
    const int d = 7 - Top(sm);
    const uint32_t left = (uint32_t)std::max(d, 0), right = (uint32_t)std::max(-d, 0);
    // Unlike the other triples, this mask is in pixel position and is applied before the shifts.
    // It also limits a channel wider than eight bits to its top eight: for 0x07e0 it is (0xff <<
    // 3) & 0x07e0 = 0x07e0, and a full green reads as 0xfc.
    return ChannelConversion{left, right, ((0xffu >> left) << right) & sm};
}

inline uint32_t Grey(const MonoEntry* mono, uint32_t r, uint32_t g, uint32_t b)
{
    // Red, green and blue each look up their own weighted byte, and all three must be 0 to 255.
    // The table truncates each product, so white gives 76 + 149 + 29 = 254, and the sum can't
    // overflow eight bits.
    return (uint32_t)mono[r].byte2 + mono[g].byte1 + mono[b].byte0;
}

// ---- Generic loops -------------------------------------------------------------------------

template <int SB, int DB, bool Stretch> void RemapColorRow(const Blitter* b, const InnerInfo* info)
{
    const ChannelConversion r = b->red, g = b->green, bl = b->blue, a = b->alpha;
    const uint32_t fill = b->alphaFill;
    // The restrict qualifiers promise the compiler that the source and destination rows don't
    // overlap; calling this with overlapping rows is undefined behaviour.
    uint8_t* __restrict d = info->dest;
    const uint8_t* __restrict s = info->src;
    uint32_t u = info->ustart;
    for (int32_t i = 0; i < info->count; ++i)
    {
        // When stretching, the top 16 bits of u are the source column and the fraction is dropped,
        // which gives the nearest sample. Otherwise the column is simply i, and u, though still
        // advanced, has no effect.
        const uint32_t p = ReadPixel<SB>(Stretch ? s + (size_t)(u >> 16) * SB : s + (size_t)i * SB);
        u += info->ustep;
        WritePixel<DB>(d + (size_t)i * DB,
                       Convert(p, r) | Convert(p, g) | Convert(p, bl) | Convert(p, a) | fill);
    }
}

template <int SB, int DB, bool Stretch> void RemapIntensityRow(const Blitter* b, const InnerInfo* info)
{
    // Here red, green and blue must come from ByteTriple and intensity from GreyTriple, as
    // SetConversionTriples arranges for a grey destination. Triples built for a colour destination
    // could produce indices past the end of the grey table.
    const ChannelConversion r = b->red, g = b->green, bl = b->blue, a = b->alpha, grey = b->intensity;
    const uint32_t fill = b->alphaFill;
    const MonoEntry* mono = GetMonoPalette();
    uint8_t* __restrict d = info->dest;
    const uint8_t* __restrict s = info->src;
    uint32_t u = info->ustart;
    for (int32_t i = 0; i < info->count; ++i)
    {
        const uint32_t p = ReadPixel<SB>(Stretch ? s + (size_t)(u >> 16) * SB : s + (size_t)i * SB);
        u += info->ustep;
        // The three channels become one 8-bit grey first, and that grey is then shifted into the
        // destination. Alpha skips the weighting and is converted straight from the source pixel.
        const uint32_t value = Grey(mono, Convert(p, r), Convert(p, g), Convert(p, bl));
        WritePixel<DB>(d + (size_t)i * DB, Convert(value, grey) | Convert(p, a) | fill);
    }
}

// Scales without converting: source and destination share a format, so the raw pixel value is
// carried over and no channel masks are needed. That is why the grey and colour variants can both
// use it.
template <int B> void StretchRow(const Blitter*, const InnerInfo* info)
{
    uint8_t* __restrict d = info->dest;
    const uint8_t* __restrict s = info->src;
    uint32_t u = info->ustart;
    for (int32_t i = 0; i < info->count; ++i, u += info->ustep)
        WritePixel<B>(d + (size_t)i * B, ReadPixel<B>(s + (size_t)(u >> 16) * B));
}

// a + floor((b - a) * w / 65536) in 16-bit lanes, exactly as (a * (65536 - w) + b * w) >> 16 for
// values of 0 to 255 and a 16-bit weight w: the signed high product takes w as w - 65536 from
// 32768 up, and adding the difference there puts back the 65536 * (b - a) that left out.
inline __m128i BilinearBytesStep(__m128i a, __m128i b, __m128i w)
{
    // Traced for a = 0, b = 255, w = 0x8000: the signed product 255 * -32768 has the high half
    // -128, and adding back the difference 255 gives 127, the same as (255 * 32768) >> 16. The
    // arithmetic shift by 15 makes an all-ones mask in exactly the lanes where w was read as
    // negative.
    const __m128i difference = _mm_sub_epi16(b, a);
    const __m128i high = _mm_mulhi_epi16(difference, w);
    return _mm_add_epi16(_mm_add_epi16(a, high), _mm_and_si128(difference, _mm_srai_epi16(w, 15)));
}

// The generic bilinear of a four-byte layout whose channels are whole bytes (RGBA32, BGRA32, ...):
// every byte is its channel's 8-bit value and goes back where it came from, so the bytes are
// filtered side by side, two pixels per step, with the generic loop's 16-bit weights and results.
// written keeps the bytes of the layout's channels (one without a mask is written as 0). Returns
// the pixels done; the caller finishes an odd last one.
int32_t BilinearBytesRow(const InnerInfo* info, uint32_t written)
{
    const uint8_t* row = info->src;
    const uint8_t* next = info->src2;
    uint8_t* d = info->dest;
    const __m128i zero = _mm_setzero_si128();
    const __m128i wy = _mm_set1_epi16((short)(uint16_t)info->vfrac);
    const __m128i keep = _mm_set1_epi32((int)written);
    uint32_t u = info->ustart;
    int32_t i = 0;
    // Handles pairs only, so the return value is even, and a count below 2 returns 0 and leaves
    // everything to the caller's loop.
    for (; i + 2 <= info->count; i += 2)
    {
        const uint32_t ua = u, ub = u + info->ustep;
        u = ub + info->ustep;
        const size_t xa = ua >> 16, xb = ub >> 16;
        // The right neighbour is read only where the column has a fraction. On a whole column the
        // same pixel is read twice, which keeps the last column from reading past the row.
        const size_t xa1 = (ua & 0xffff) != 0 ? xa + 1 : xa, xb1 = (ub & 0xffff) != 0 ? xb + 1 : xb;
        // The first pixel goes in the low four bytes and the second in the next four, so that
        // widening against zero later yields eight 16-bit lanes: four channels of one pixel, then
        // four of the other.
        const __m128i p00 = _mm_unpacklo_epi32(_mm_cvtsi32_si128((int)ReadPixel<4>(row + xa * 4)),
                                               _mm_cvtsi32_si128((int)ReadPixel<4>(row + xb * 4)));
        const __m128i p01 = _mm_unpacklo_epi32(_mm_cvtsi32_si128((int)ReadPixel<4>(row + xa1 * 4)),
                                               _mm_cvtsi32_si128((int)ReadPixel<4>(row + xb1 * 4)));
        const __m128i p10 = _mm_unpacklo_epi32(_mm_cvtsi32_si128((int)ReadPixel<4>(next + xa * 4)),
                                               _mm_cvtsi32_si128((int)ReadPixel<4>(next + xb * 4)));
        const __m128i p11 = _mm_unpacklo_epi32(_mm_cvtsi32_si128((int)ReadPixel<4>(next + xa1 * 4)),
                                               _mm_cvtsi32_si128((int)ReadPixel<4>(next + xb1 * 4)));
        // Casting to 16 bits keeps just the fraction of each position. The low four lanes get the
        // first pixel's weight and the high four the second's, matching the order of the loaded
        // pixels.
        const __m128i wx =
            _mm_unpacklo_epi64(_mm_set1_epi16((short)(uint16_t)ua), _mm_set1_epi16((short)(uint16_t)ub));
        const __m128i top = BilinearBytesStep(_mm_unpacklo_epi8(p00, zero), _mm_unpacklo_epi8(p01, zero), wx);
        const __m128i bottom =
            BilinearBytesStep(_mm_unpacklo_epi8(p10, zero), _mm_unpacklo_epi8(p11, zero), wx);
        // The vertical weight is the same for the whole row. Filtering across before filtering
        // down matters because each step truncates; the scalar loop uses this order too, and the
        // results have to agree.
        const __m128i v = BilinearBytesStep(top, bottom, wy);
        // Stores eight bytes, exactly two pixels. The pack writes v into both halves and only the
        // low one is used.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + (size_t)i * 4),
                         _mm_and_si128(_mm_packus_epi16(v, v), keep));
    }
    return i;
}

// Whether a bilinear triple's channel is one whole byte or has no mask at all.
inline bool IsWholeByteChannel(const ChannelConversion& t)
{
    // A zero left shift rules out channels narrower than eight bits, and a right shift divisible
    // by 8 puts the channel on a byte boundary. Mask 0x001f gives left 3 and fails; 0xff00 gives
    // right 8 and passes.
    return t.mask == 0 || (t.left == 0 && t.right % 8 == 0 && t.mask == 0xffu << t.right);
}

// Generic bilinear: each channel reduced to 8 bits, weights of 16 bits.
template <int B, bool Intensity> void BilinearRow(const Blitter* b, const InnerInfo* info)
{
    // Number of pixels the vector path has already written. With a count of 5 it becomes 4, and
    // the scalar loop below then produces just the last pixel.
    int32_t first = 0;
    if constexpr (B == 4 && !Intensity)
    {
        const uint32_t r = b->red.mask, g = b->green.mask, bl = b->blue.mask, a = b->alpha.mask;
        // Whole bytes, no two channels in the same one.
        if (IsWholeByteChannel(b->red) && IsWholeByteChannel(b->green) && IsWholeByteChannel(b->blue) &&
            IsWholeByteChannel(b->alpha) && (r & g) == 0 && ((r | g) & bl) == 0 && ((r | g | bl) & a) == 0)
        {
            // The union of the four masks is what may be written; a byte that belongs to no
            // channel comes out as 0, just as in the scalar loop, where out starts at 0.
            first = BilinearBytesRow(info, r | g | bl | a);
            if (first == info->count)
                return;
        }
    }
    ChannelConversion channels[4];
    int channelCount = 0;
    // A grey format keeps its value in the blue mask, so red and green are left out and only blue
    // and alpha are filtered.
    if (!Intensity)
    {
        channels[channelCount++] = b->red;
        channels[channelCount++] = b->green;
    }
    channels[channelCount++] = b->blue;
    channels[channelCount++] = b->alpha;
    uint8_t* d = info->dest;
    const uint8_t* row = info->src;
    const uint8_t* next = info->src2;
    const uint32_t fy = info->vfrac;
    // Positions are relative to the start of the row, so resuming means advancing u by the
    // finished pixels and leaving the row pointers alone.
    uint32_t u = info->ustart + (uint32_t)first * info->ustep;
    for (int32_t i = first; i < info->count; ++i, u += info->ustep)
    {
        const size_t x = u >> 16;
        // Only the last column has no right neighbour, and there the weight is always 0.
        const size_t x1 = (u & 0xffff) != 0 ? x + 1 : x;
        const uint32_t fx = u & 0xffff;
        const uint32_t p00 = ReadPixel<B>(row + x * B), p01 = ReadPixel<B>(row + x1 * B);
        const uint32_t p10 = ReadPixel<B>(next + x * B), p11 = ReadPixel<B>(next + x1 * B);
        uint32_t out = 0;
        for (int c = 0; c < channelCount; ++c)
        {
            const ChannelConversion& t = channels[c];
            if (t.mask == 0)
                continue;
            // Masked first, so that a narrow channel's new low bits are zero rather than the
            // neighbouring channel's.
            const uint32_t c00 = (((p00 & t.mask) >> t.right) << t.left) & 0xff;
            const uint32_t c01 = (((p01 & t.mask) >> t.right) << t.left) & 0xff;
            const uint32_t c10 = (((p10 & t.mask) >> t.right) << t.left) & 0xff;
            const uint32_t c11 = (((p11 & t.mask) >> t.right) << t.left) & 0xff;
            // The two weights add up to 65536, so the sum is at most 255 * 65536 and fits 32 bits.
            // With c00 = 0, c01 = 255 and fx = 0x8000 the result is 127: fractions are cut off,
            // not rounded.
            const uint32_t top = (c00 * (0x10000 - fx) + c01 * fx) >> 16;
            const uint32_t bottom = (c10 * (0x10000 - fx) + c11 * fx) >> 16;
            const uint32_t v = (top * (0x10000 - fy) + bottom * fy) >> 16;
            // Reverses the read shifts. For a five-bit channel, 31 was read as 0xf8, and 0xf8 >> 3
            // restores 31; the low bits gained by interpolation are discarded here.
            out |= ((v >> t.left) << t.right) & t.mask;
        }
        WritePixel<B>(d + (size_t)i * B, out);
    }
}

// ---- Standard formats and specialised loops -----------------------------------------------

struct StdFormat
{
    // The low 16 bits of type give the pixel size in bits, which StdBytes relies on. The others
    // are channel masks, 0 where a channel is absent; the grey entries hold their channel in b.
    uint32_t type, r, g, b, a;
};
// Each value is a row of kStd and also an index into the loop tables, so the order can't change on
// its own. The constructor treats kRGB565 to kARGB8888 as one contiguous range when it picks a
// filtered loop. Value 1 has no name because that row of kStd repeats row 0.
enum StdIndex
{
    kI8 = 0,
    kRGB332 = 2,
    kRGB565 = 3,
    kRGB888 = 4,
    kARGB1555 = 5,
    kARGB4444 = 6,
    kARGB8888 = 7,
    kBGR888 = 8,
    kABGR8888 = 9,
    kRGBA4444 = 10,
    kStdFormatCount = 11,
};
constexpr StdFormat kStd[kStdFormatCount] = {
    {0x88000008, 0, 0, 0xff, 0},
    {0x88000008, 0, 0, 0xff, 0}, // repeats i8: first match always finds index 0
    {0x90000008, 0xe0, 0x1c, 0x03, 0},
    {0x90000010, 0xf800, 0x07e0, 0x001f, 0},
    {0x90000018, 0xff0000, 0xff00, 0xff, 0},
    {0x90000010, 0x7c00, 0x03e0, 0x001f, 0x8000},
    {0x90000010, 0x0f00, 0x00f0, 0x000f, 0xf000},
    {0x90000020, 0xff0000, 0xff00, 0xff, 0xff000000},
    {0x90000018, 0xff, 0xff00, 0xff0000, 0},
    {0x90000020, 0xff, 0xff00, 0xff0000, 0xff000000},
    {0x90000010, 0xf000, 0x0f00, 0x00f0, 0x000f},
};

const PixelFormat* GetStdFormats()
{
    // Built on the first call, which the language guarantees happens once even if several threads
    // arrive together. The array inside the lambda is static as well, so the returned pointer
    // stays valid.
    static const PixelFormat* s_Formats = []
    {
        static PixelFormat stdformats[kStdFormatCount];
        for (int i = 0; i < kStdFormatCount; ++i)
            stdformats[i] = PixelFormat(kStd[i].type, kStd[i].r, kStd[i].g, kStd[i].b, kStd[i].a);
        return stdformats;
    }();
    return s_Formats;
}

int FindStdFormat(const PixelFormat& format)
{
    const PixelFormat* formats = GetStdFormats();
    // Returns the first match, so a format listed twice always maps to the lower index. The result
    // -1 means the format has no specialised loops and must go through the by-size ones.
    for (int i = 0; i < kStdFormatCount; ++i)
        if (formats[i] == format)
            return i;
    return -1;
}

// An n-bit value written into m bits, repeated from the top bit down.
template <int N, int M> inline uint32_t Widen(uint32_t v)
{
    // Narrowing keeps the top M bits and drops the rest. It is not rounded.
    if constexpr (M <= N)
        return v >> (N - M);
    else
    {
        // For five bits to eight, v = 22 becomes 10110000, and OR-ing in the same value shifted
        // down by 5 gives 10110101, or 181. Thus 31 becomes 255 and 0 stays 0. The shift doubles
        // because each pass doubles the filled bits: one bit needs shifts of 1, 2 and 4 to fill
        // eight. v must be below 2 to the power N.
        uint32_t x = v << (M - N);
        for (int shift = N; shift < M; shift *= 2)
            x |= x >> shift;
        return x;
    }
}

template <uint32_t SM, uint32_t DM, bool Replicate> inline uint32_t ConvertChannel(uint32_t p)
{
    // Makes an absent channel cost nothing and contribute no bits, on either side.
    if constexpr (SM == 0 || DM == 0)
        return 0;
    else if constexpr (Replicate)
        return Widen<Bits(SM), Bits(DM)>((p & SM) >> Low(SM)) << Low(DM);
    else
    {
        // The same rule as ColorTriple, worked out at compile time. The branch on the sign is
        // needed because shifting by a negative amount is not allowed.
        constexpr int d = Top(DM) - Top(SM);
        if constexpr (d >= 0)
            return (p << d) & ((SM << d) & DM);
        else
            return (p >> -d) & ((SM >> -d) & DM);
    }
}

constexpr int StdBytes(int index)
{
    // Drops the three lowest bits of the size in bits and keeps the rest of the low 16: 0x90000010
    // holds 16 bits and gives 2 bytes.
    return (int)((kStd[index].type >> 3) & 0x1fff);
}

// The converted pixel with constant shifts: colour by the generic rule or by replication, alpha
// likewise, opaque alpha for sources without it.
template <int S, int D, bool RepColor, bool RepAlpha> inline uint32_t ConvertStd(uint32_t p)
{
    constexpr StdFormat s = kStd[S], d = kStd[D];
    // If the destination has no alpha either, d.a is 0 and nothing is added. Replicating alpha
    // matters for one-bit sources: 0x8000 to 0xff000000 gives 0xff when replicated, while the
    // generic shift would set only the top bit and give 0x80.
    constexpr uint32_t fill = s.a == 0 ? d.a : 0;
    return ConvertChannel<s.r, d.r, RepColor>(p) | ConvertChannel<s.g, d.g, RepColor>(p) |
           ConvertChannel<s.b, d.b, RepColor>(p) | ConvertChannel<s.a, d.a, RepAlpha>(p) | fill;
}

template <int S, int D, bool RepColor, bool RepAlpha> void RemapStdRow(const Blitter*, const InnerInfo* info)
{
    // Pixel sizes and shifts all come from the two format indices, so the blitter argument is
    // unused and its triples may stay zero.
    constexpr int SB = StdBytes(S), DB = StdBytes(D);
    uint8_t* __restrict d = info->dest;
    const uint8_t* __restrict s = info->src;
    const int32_t count = info->count;
    for (int32_t i = 0; i < count; ++i)
        WritePixel<DB>(d + (size_t)i * DB,
                       ConvertStd<S, D, RepColor, RepAlpha>(ReadPixel<SB>(s + (size_t)i * SB)));
}

template <int S, int D, bool RepColor, bool RepAlpha>
void StretchRemapStdRow(const Blitter*, const InnerInfo* info)
{
    constexpr int SB = StdBytes(S), DB = StdBytes(D);
    uint8_t* __restrict d = info->dest;
    const uint8_t* __restrict s = info->src;
    // Starts at the caller's offset and takes the nearest column, as in the generic stretching
    // loops. Only the conversion differs, being fixed by the template arguments.
    uint32_t u = info->ustart;
    for (int32_t i = 0; i < info->count; ++i, u += info->ustep)
        WritePixel<DB>(d + (size_t)i * DB,
                       ConvertStd<S, D, RepColor, RepAlpha>(ReadPixel<SB>(s + (size_t)(u >> 16) * SB)));
}

// Bilinear of 8-bit channels, two channels in 16-bit lanes of one 32-bit word (exact: each lane
// stays below 65536).
template <int B> void Bilinear8Row(const Blitter*, const InnerInfo* info)
{
    uint8_t* d = info->dest;
    const uint8_t* row = info->src;
    const uint8_t* next = info->src2;
    // Keeps the top eight bits of the 16-bit fraction, because a larger weight would let a product
    // outgrow its 16-bit lane.
    const uint32_t fy = info->vfrac >> 8;
    uint32_t u = info->ustart;
    for (int32_t i = 0; i < info->count; ++i, u += info->ustep)
    {
        const size_t x = u >> 16;
        // Tests the full fraction, not the eight bits kept for the weight. A fraction below 256
        // therefore still reads column x + 1, which exists there, but with weight 0.
        const size_t x1 = (u & 0xffff) != 0 ? x + 1 : x;
        const uint32_t fx = (u >> 8) & 0xff;
        const uint32_t p00 = ReadPixel<B>(row + x * B), p01 = ReadPixel<B>(row + x1 * B);
        const uint32_t p10 = ReadPixel<B>(next + x * B), p11 = ReadPixel<B>(next + x1 * B);
        const uint32_t m = 0x00ff00ff;
        // Bytes 0 and 2 share one multiplication. Each lane reaches at most 255 * 256 = 65280, so
        // nothing carries into the upper lane, and the final mask removes the upper lane's
        // fraction bits that the shift pushes into the lower one.
        const uint32_t rbTop = (((p00 & m) * (256 - fx) + (p01 & m) * fx) >> 8) & m;
        const uint32_t rbBottom = (((p10 & m) * (256 - fx) + (p11 & m) * fx) >> 8) & m;
        // Shifting down by 8 first brings bytes 1 and 3 into the same two lanes. For three-byte
        // pixels byte 3 is 0 and stays 0.
        const uint32_t agTop = ((((p00 >> 8) & m) * (256 - fx) + ((p01 >> 8) & m) * fx) >> 8) & m;
        const uint32_t agBottom = ((((p10 >> 8) & m) * (256 - fx) + ((p11 >> 8) & m) * fx) >> 8) & m;
        const uint32_t rb = ((rbTop * (256 - fy) + rbBottom * fy) >> 8) & m;
        const uint32_t ag = ((agTop * (256 - fy) + agBottom * fy) >> 8) & m;
        WritePixel<B>(d + (size_t)i * B, rb | (ag << 8));
    }
}

template <uint32_t M, int K>
inline uint32_t Lerp2(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t fx, uint32_t fy)
{
    // Weights run from 0 to W - 1, and the left sample's share W - fx is never 0. Each channel is
    // brought down to bit 0 before multiplying, so values stay small: 0 and 31 with K = 5 and fx =
    // 16 give 496 >> 5 = 15.
    constexpr uint32_t W = 1u << K;
    constexpr int low = Low(M);
    const uint32_t top = (((p00 & M) >> low) * (W - fx) + ((p01 & M) >> low) * fx) >> K;
    const uint32_t bottom = (((p10 & M) >> low) * (W - fx) + ((p11 & M) >> low) * fx) >> K;
    return ((top * (W - fy) + bottom * fy) >> K) << low;
}

// 16-bit layouts interpolated in their own channel widths with K-bit weights; argb1555 keeps the
// top-left sample's alpha bit.
template <int S, int K, bool CopyAlpha> void Bilinear16Row(const Blitter*, const InnerInfo* info)
{
    constexpr StdFormat f = kStd[S];
    uint8_t* d = info->dest;
    const uint8_t* row = info->src;
    const uint8_t* next = info->src2;
    // The horizontal and vertical fractions are both cut to their top K bits. With K = 5 the
    // position between two samples moves in steps of 1/32.
    const uint32_t fy = info->vfrac >> (16 - K);
    uint32_t u = info->ustart;
    for (int32_t i = 0; i < info->count; ++i, u += info->ustep)
    {
        const size_t x = u >> 16;
        const size_t x1 = (u & 0xffff) != 0 ? x + 1 : x;
        const uint32_t fx = (u >> (16 - K)) & ((1u << K) - 1);
        const uint32_t p00 = ReadPixel<2>(row + x * 2), p01 = ReadPixel<2>(row + x1 * 2);
        const uint32_t p10 = ReadPixel<2>(next + x * 2), p11 = ReadPixel<2>(next + x1 * 2);
        uint32_t out = Lerp2<f.r, K>(p00, p01, p10, p11, fx, fy) | Lerp2<f.g, K>(p00, p01, p10, p11, fx, fy) |
                       Lerp2<f.b, K>(p00, p01, p10, p11, fx, fy);
        // A one-bit alpha can't be blended usefully with truncation: 1 mixed with 0 at even the
        // smallest weight gives 31 >> 5 = 0. Copying the top-left sample's bit keeps it. Formats
        // without alpha take neither branch.
        if constexpr (CopyAlpha)
            out |= p00 & f.a;
        else if constexpr (f.a != 0)
            out |= Lerp2<f.a, K>(p00, p01, p10, p11, fx, fy);
        WritePixel<2>(d + (size_t)i * 2, out);
    }
}
} // namespace

// ---- Named loops ------------------------------------------------------------------------------

#define ORVEX_GENERIC_LOOPS(s, d)                                                                            \
    static void inner_remap_##s##rgba_##d##rgba(const Blitter* b, const InnerInfo* i)                        \
    {                                                                                                        \
        RemapColorRow<s, d, false>(b, i);                                                                    \
    }                                                                                                        \
    static void inner_remap_##s##rgba_##d##ia(const Blitter* b, const InnerInfo* i)                          \
    {                                                                                                        \
        RemapIntensityRow<s, d, false>(b, i);                                                                \
    }                                                                                                        \
    static void inner_stretch_remap_##s##rgba_##d##rgba(const Blitter* b, const InnerInfo* i)                \
    {                                                                                                        \
        RemapColorRow<s, d, true>(b, i);                                                                     \
    }                                                                                                        \
    static void inner_stretch_remap_##s##rgba_##d##ia(const Blitter* b, const InnerInfo* i)                  \
    {                                                                                                        \
        RemapIntensityRow<s, d, true>(b, i);                                                                 \
    }
// Expands one source size against destination sizes 1 to 4. The generated names follow a fixed
// pattern that the by-size tables later rebuild by token pasting, so renaming must be done in both
// places.
#define ORVEX_GENERIC_ROW(s)                                                                                 \
    ORVEX_GENERIC_LOOPS(s, 1) ORVEX_GENERIC_LOOPS(s, 2) ORVEX_GENERIC_LOOPS(s, 3) ORVEX_GENERIC_LOOPS(s, 4)
ORVEX_GENERIC_ROW(1)
ORVEX_GENERIC_ROW(2)
ORVEX_GENERIC_ROW(3)
ORVEX_GENERIC_ROW(4)
#undef ORVEX_GENERIC_ROW
#undef ORVEX_GENERIC_LOOPS

#define ORVEX_SIZE_LOOPS(n)                                                                                  \
    static void inner_stretch_##n##ia(const Blitter* b, const InnerInfo* i)                                  \
    {                                                                                                        \
        StretchRow<n>(b, i);                                                                                 \
    }                                                                                                        \
    static void inner_stretch_##n##rgba(const Blitter* b, const InnerInfo* i)                                \
    {                                                                                                        \
        StretchRow<n>(b, i);                                                                                 \
    }                                                                                                        \
    static void inner_stretch_##n##ia_bilinear(const Blitter* b, const InnerInfo* i)                         \
    {                                                                                                        \
        BilinearRow<n, true>(b, i);                                                                          \
    }                                                                                                        \
    static void inner_stretch_##n##rgba_bilinear(const Blitter* b, const InnerInfo* i)                       \
    {                                                                                                        \
        BilinearRow<n, false>(b, i);                                                                         \
    }
ORVEX_SIZE_LOOPS(1)
ORVEX_SIZE_LOOPS(2)
ORVEX_SIZE_LOOPS(3)
ORVEX_SIZE_LOOPS(4)
#undef ORVEX_SIZE_LOOPS

// G: generic rule; R (_correct): every channel widened by bit replication; A: colour generic,
// the alpha bit replicated.
#define ORVEX_REMAP_G(s, d)                                                                                  \
    static void inner_remap_##s##_##d(const Blitter* b, const InnerInfo* i)                                  \
    {                                                                                                        \
        RemapStdRow<k_##s, k_##d, false, false>(b, i);                                                       \
    }
#define ORVEX_REMAP_R(s, d)                                                                                  \
    static void inner_remap_##s##_##d##_correct(const Blitter* b, const InnerInfo* i)                        \
    {                                                                                                        \
        RemapStdRow<k_##s, k_##d, true, true>(b, i);                                                         \
    }
#define ORVEX_REMAP_A(s, d)                                                                                  \
    static void inner_remap_##s##_##d(const Blitter* b, const InnerInfo* i)                                  \
    {                                                                                                        \
        RemapStdRow<k_##s, k_##d, false, true>(b, i);                                                        \
    }
#define ORVEX_STRETCH_REMAP(s, d, repAlpha)                                                                  \
    static void inner_stretch_remap_##s##_##d(const Blitter* b, const InnerInfo* i)                          \
    {                                                                                                        \
        StretchRemapStdRow<k_##s, k_##d, false, repAlpha>(b, i);                                             \
    }

enum
{
    // Lower-case aliases let one macro argument serve both as part of a function name and, with k_
    // in front, as the format index. The grey format has no alias, so conversions to or from it
    // use the by-size loops.
    k_rgb332 = kRGB332,
    k_rgb565 = kRGB565,
    k_rgb888 = kRGB888,
    k_argb1555 = kARGB1555,
    k_argb4444 = kARGB4444,
    k_argb8888 = kARGB8888,
    k_bgr888 = kBGR888,
    k_abgr8888 = kABGR8888,
    k_rgba4444 = kRGBA4444,
};

// Pairs not listed have no specialised loop. The suffix _correct marks full replication: a
// four-bit 0xf becomes 0xff, where the generic rule would give 0xf0.
ORVEX_REMAP_G(rgb332, rgb565)
ORVEX_REMAP_G(rgb332, rgb888)
ORVEX_REMAP_G(rgb332, argb1555)
ORVEX_REMAP_G(rgb332, argb4444)
ORVEX_REMAP_G(rgb332, argb8888)
ORVEX_REMAP_G(rgb565, rgb332)
ORVEX_REMAP_R(rgb565, rgb888)
ORVEX_REMAP_G(rgb565, argb1555)
ORVEX_REMAP_G(rgb565, argb4444)
ORVEX_REMAP_G(rgb565, argb8888)
ORVEX_REMAP_R(rgb565, bgr888)
ORVEX_REMAP_G(rgb888, rgb332)
ORVEX_REMAP_G(rgb888, rgb565)
ORVEX_REMAP_G(rgb888, argb1555)
ORVEX_REMAP_G(rgb888, argb4444)
ORVEX_REMAP_G(rgb888, argb8888)
ORVEX_REMAP_G(argb1555, rgb332)
ORVEX_REMAP_G(argb1555, rgb565)
ORVEX_REMAP_G(argb1555, rgb888)
ORVEX_REMAP_A(argb1555, argb4444)
ORVEX_REMAP_A(argb1555, argb8888)
ORVEX_REMAP_G(argb4444, rgb332)
ORVEX_REMAP_G(argb4444, rgb565)
ORVEX_REMAP_G(argb4444, rgb888)
ORVEX_REMAP_G(argb4444, argb1555)
ORVEX_REMAP_R(argb4444, argb8888)
ORVEX_REMAP_R(argb4444, abgr8888)
ORVEX_REMAP_G(argb8888, rgb332)
// One multiply-add places red and blue beside green (red's top five bits at 16, green's six at
// 10, blue's five at 5); a shift up and an arithmetic shift down then leave each 16-bit result
// sign-extended in its lane, which the signed pack keeps exactly. Here sixteen pixels a step in
// 256-bit registers: the pack works within each 128-bit half, so a cross-half permute puts the
// pixels back in order.
__attribute__((target("avx2"))) static int32_t RemapRowArgb8888Rgb565AVX2(const uint8_t* s, uint8_t* d, int32_t count)
{
    // Traced for pure red 0x00ff0000: the mask leaves 0xf8 in the upper half-word, times 0x2000
    // gives 0x1f0000, shifting up by 11 gives 0xf8000000, and the arithmetic shift down by 16
    // gives 0xfffff800, which packs to 0xf800. The saturating pack would clamp that value to
    // something else if it weren't sign-extended.
    const __m256i redBlue = _mm256_set1_epi32(0x00f800f8), green = _mm256_set1_epi32(0x0000fc00);
    const __m256i weights = _mm256_set1_epi32(0x20000004);
    // The lambda's body is a function of its own, so it carries the target attribute itself to be
    // allowed AVX2 instructions.
    const auto convert = [&](const uint8_t* from) __attribute__((target("avx2")))
    {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
        const __m256i x = _mm256_or_si256(_mm256_madd_epi16(_mm256_and_si256(p, redBlue), weights),
                                          _mm256_and_si256(p, green));
        return _mm256_srai_epi32(_mm256_slli_epi32(x, 11), 16);
    };
    int32_t i = 0;
    for (; i + 16 <= count; i += 16)
    {
        const uint8_t* from = s + (size_t)i * 4;
        const __m256i packed = _mm256_packs_epi32(convert(from), convert(from + 32));
        // With pixels 0 to 7 in the first operand and 8 to 15 in the second, the pack yields the
        // groups 0-3, 8-11, 4-7, 12-15. Selector 0xd8 swaps the two middle quarters and restores
        // the order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + (size_t)i * 2), _mm256_permute4x64_epi64(packed, 0xd8));
    }
    // The count finished is a multiple of 16; the caller must convert the remaining 0 to 15
    // pixels.
    return i;
}

static bool ProcessorRunsAVX2()
{
    // The query below depends on processor data that may not be set up yet while static
    // initialisers run, and this function is called from one.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
// Set during program start-up. Before that it reads as false, which selects the SSE2 path with
// identical results, so an early blit is still correct.
static const bool s_RemapWithAVX2 = ProcessorRunsAVX2();

// The same conversion in SSE2, sixteen or eight pixels a step: the whole row without AVX2, else
// what the wide steps leave.
static void inner_remap_argb8888_rgb565(const Blitter* b, const InnerInfo* info)
{
    const uint8_t* s = info->src;
    uint8_t* d = info->dest;
    const __m128i redBlue = _mm_set1_epi32(0x00f800f8), green = _mm_set1_epi32(0x0000fc00);
    const __m128i weights = _mm_set1_epi32(0x20000004);
    const int32_t count = info->count;
    // Continues where the wide loop stopped. A row of 29 pixels with AVX2 runs 16 wide, then 8
    // below, then 5 in the scalar tail.
    int32_t i = s_RemapWithAVX2 ? RemapRowArgb8888Rgb565AVX2(s, d, count) : 0;
    // Converts four pixels by the same arithmetic as the wide version, so which path a pixel takes
    // doesn't affect its value.
    const auto convert = [&](const uint8_t* from)
    {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i x =
            _mm_or_si128(_mm_madd_epi16(_mm_and_si128(p, redBlue), weights), _mm_and_si128(p, green));
        return _mm_srai_epi32(_mm_slli_epi32(x, 11), 16);
    };
    // Runs only without AVX2, since the wide loop leaves fewer than 16 pixels.
    for (; i + 16 <= count; i += 16)
    {
        const uint8_t* from = s + (size_t)i * 4;
        const __m128i first = _mm_packs_epi32(convert(from), convert(from + 16));
        const __m128i second = _mm_packs_epi32(convert(from + 32), convert(from + 48));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + (size_t)i * 2), first);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + (size_t)i * 2 + 16), second);
    }
    for (; i + 8 <= count; i += 8)
    {
        const uint8_t* from = s + (size_t)i * 4;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + (size_t)i * 2),
                         _mm_packs_epi32(convert(from), convert(from + 16)));
    }
    if (i < info->count)
    {
        // The one to seven leftover pixels go through the template loop. This works on a copy
        // because info is const, and both row pointers move since that loop counts columns from 0.
        InnerInfo tail = *info;
        tail.dest = d + (size_t)i * 2;
        tail.src = s + (size_t)i * 4;
        tail.count = info->count - i;
        RemapStdRow<kARGB8888, kRGB565, false, false>(b, &tail);
    }
}
ORVEX_REMAP_G(argb8888, rgb888)
ORVEX_REMAP_G(argb8888, argb1555)
ORVEX_REMAP_G(argb8888, argb4444)
ORVEX_REMAP_R(rgba4444, argb8888)
ORVEX_REMAP_R(rgba4444, abgr8888)

ORVEX_STRETCH_REMAP(rgb332, rgb565, false)
ORVEX_STRETCH_REMAP(rgb332, rgb888, false)
ORVEX_STRETCH_REMAP(rgb332, argb1555, false)
ORVEX_STRETCH_REMAP(rgb332, argb4444, false)
ORVEX_STRETCH_REMAP(rgb332, argb8888, false)
ORVEX_STRETCH_REMAP(rgb565, rgb332, false)
ORVEX_STRETCH_REMAP(rgb565, argb1555, false)
ORVEX_STRETCH_REMAP(rgb565, argb4444, false)
ORVEX_STRETCH_REMAP(rgb565, argb8888, false)
ORVEX_STRETCH_REMAP(rgb888, rgb332, false)
ORVEX_STRETCH_REMAP(rgb888, rgb565, false)
ORVEX_STRETCH_REMAP(rgb888, argb1555, false)
ORVEX_STRETCH_REMAP(rgb888, argb4444, false)
ORVEX_STRETCH_REMAP(rgb888, argb8888, false)
ORVEX_STRETCH_REMAP(argb1555, rgb332, false)
ORVEX_STRETCH_REMAP(argb1555, rgb565, false)
ORVEX_STRETCH_REMAP(argb1555, rgb888, false)
ORVEX_STRETCH_REMAP(argb1555, argb4444, true)
ORVEX_STRETCH_REMAP(argb1555, argb8888, true)
ORVEX_STRETCH_REMAP(argb4444, rgb332, false)
ORVEX_STRETCH_REMAP(argb4444, rgb565, false)
ORVEX_STRETCH_REMAP(argb4444, rgb888, false)
ORVEX_STRETCH_REMAP(argb4444, argb1555, false)
ORVEX_STRETCH_REMAP(argb4444, argb8888, true)
ORVEX_STRETCH_REMAP(argb8888, rgb332, false)
ORVEX_STRETCH_REMAP(argb8888, rgb565, false)
ORVEX_STRETCH_REMAP(argb8888, rgb888, false)
ORVEX_STRETCH_REMAP(argb8888, argb1555, false)
ORVEX_STRETCH_REMAP(argb8888, argb4444, false)

namespace
{
// Two source pixels side by side (columns x and x + 1) of one row, for one destination pixel.
inline __m128i LoadPair(const uint8_t* row, uint32_t u)
{
    // Reads eight bytes, so column x + 1 must exist even when its weight is 0. The caller limits
    // this loader to pixels for which that holds.
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + (size_t)(u >> 16) * 4));
}

// (a * (256 - w) + b * w) >> 8 per 16-bit lane for 8-bit a and b, with a given as a << 8: the
// same sum written as (a << 8) + (b - a) * w, exact in 16 bits since it never leaves 0 to 65280.
inline __m128i Lerp8(__m128i aHigh, __m128i a, __m128i b, __m128i w)
{
    // (b - a) * w may be negative or exceed 16 bits, but wrapping cancels out in the sum. For a =
    // 200, b = 100, w = 128: 51200 - 12800 = 38400, and 38400 >> 8 = 150. The shift has to be
    // logical, because sums above 32767 would count as negative in an arithmetic one.
    return _mm_srli_epi16(_mm_add_epi16(aHigh, _mm_mullo_epi16(_mm_sub_epi16(b, a), w)), 8);
}

// One row's left and right samples of destination pixels 0 to 3, their channels in 16-bit lanes
// (pixels 0, 1 in lo, 2, 3 in hi), then filtered across by the weights wx. Interleaving two
// pixels' pairs by 32 bits puts both left samples in the low half and both right ones in the high.
inline void FilterRowPairs(const uint8_t* row, uint32_t u0, uint32_t u1, uint32_t u2, uint32_t u3,
                           __m128i wLo, __m128i wHi, __m128i& lo, __m128i& hi)
{
    const __m128i zero = _mm_setzero_si128();
    // After the interleave the order is left 0, left 1, right 0, right 1, so the low eight bytes
    // widen to both left samples and the high eight to both right ones.
    const __m128i first = _mm_unpacklo_epi32(LoadPair(row, u0), LoadPair(row, u1));
    const __m128i second = _mm_unpacklo_epi32(LoadPair(row, u2), LoadPair(row, u3));
    // Putting zero in the low byte and the sample in the high byte builds a << 8 directly, without
    // a separate shift.
    lo = Lerp8(_mm_unpacklo_epi8(zero, first), _mm_unpacklo_epi8(first, zero), _mm_unpackhi_epi8(first, zero),
               wLo);
    hi = Lerp8(_mm_unpacklo_epi8(zero, second), _mm_unpacklo_epi8(second, zero),
               _mm_unpackhi_epi8(second, zero), wHi);
}
} // namespace

// SSE2 (the x86-64 baseline): four destination pixels per step, their four channels in 16-bit
// lanes, each pixel's two columns read together. Every sum stays below 65536, so the low-half
// multiplies and truncating shifts give exactly the scalar loop's values.
static void inner_stretch_argb8888_bilinear(const Blitter* b, const InnerInfo* info)
{
    const uint8_t* row = info->src;
    const uint8_t* next = info->src2;
    uint8_t* d = info->dest;
    const int32_t count = info->count;
    const uint32_t ustep = info->ustep;
    // Also protects count - 1 below, which would turn into a huge unsigned value for an empty row.
    if (count <= 0)
        return;
    // Column x + 1 exists wherever x has a fractional weight; with none it may be past the row's end,
    // which only the last pixel can reach (u grows with every pixel). The weight there is 0 anyway.
    const uint32_t last = info->ustart + (uint32_t)(count - 1) * ustep;
    // With a step of 0 all pixels read the same column. If that column has no fraction, as with a
    // source one pixel wide, its right neighbour may not exist for any of them, so the paired loop
    // is skipped entirely and the scalar tail does the whole row.
    const int32_t paired = (last & 0xffff) != 0 ? count : (ustep != 0 ? count - 1 : 0);
    const uint32_t fy = info->vfrac >> 8;
    const __m128i wy = _mm_set1_epi16((short)fy);
    const __m128i fractionMask = _mm_set1_epi32(0xff);
    const uint32_t us = info->ustart;
    // The intrinsic lists the highest lane first, so lane 0 holds the first pixel's position. This
    // vector supplies the weights while the scalar u supplies the columns; both advance by four
    // steps per pass and must stay in step.
    __m128i uv = _mm_set_epi32((int)(us + 3 * ustep), (int)(us + 2 * ustep), (int)(us + ustep), (int)us);
    const __m128i uvStep = _mm_set1_epi32((int)(ustep * 4));
    uint32_t u = info->ustart;
    int32_t i = 0;
    for (; i + 4 <= paired; i += 4)
    {
        const uint32_t u0 = u, u1 = u0 + ustep, u2 = u1 + ustep, u3 = u2 + ustep;
        u = u3 + ustep;
        // Weights (u >> 8) & 0xff, each repeated over its pixel's four lanes.
        const __m128i f = _mm_and_si128(_mm_srli_epi32(uv, 8), fractionMask);
        uv = _mm_add_epi32(uv, uvStep);
        // Weights are at most 255, so the signed pack keeps them unchanged. The two unpacks then
        // repeat them: w0 w0 w1 w1 and so on, then w0 four times and w1 four times in wLo, w2 and
        // w3 in wHi.
        const __m128i f16 = _mm_packs_epi32(f, f);
        const __m128i f2 = _mm_unpacklo_epi16(f16, f16);
        const __m128i wLo = _mm_unpacklo_epi32(f2, f2), wHi = _mm_unpackhi_epi32(f2, f2);
        __m128i topLo, topHi, bottomLo, bottomHi;
        FilterRowPairs(row, u0, u1, u2, u3, wLo, wHi, topLo, topHi);
        FilterRowPairs(next, u0, u1, u2, u3, wLo, wHi, bottomLo, bottomHi);
        // The vertical pass is the same formula as Lerp8, with the already filtered rows as
        // inputs. They are plain 0 to 255 values by now, so a << 8 needs a real shift.
        const __m128i vLo = _mm_srli_epi16(
            _mm_add_epi16(_mm_slli_epi16(topLo, 8), _mm_mullo_epi16(_mm_sub_epi16(bottomLo, topLo), wy)), 8);
        const __m128i vHi = _mm_srli_epi16(
            _mm_add_epi16(_mm_slli_epi16(topHi, 8), _mm_mullo_epi16(_mm_sub_epi16(bottomHi, topHi), wy)), 8);
        // All lanes are within 0 to 255, so the saturation in this pack never alters a value.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + (size_t)i * 4), _mm_packus_epi16(vLo, vHi));
    }
    if (i < count)
    {
        InnerInfo tail = *info;
        tail.dest = d + (size_t)i * 4;
        // u already points at the next pixel's column, and columns count from the row's start, so
        // the source pointers stay as they are and only the destination moves. The scalar loop
        // checks for a right neighbour pixel by pixel, which makes it right for the last column.
        tail.ustart = u;
        tail.count = count - i;
        Bilinear8Row<4>(b, &tail);
    }
}
static void inner_stretch_rgb888_bilinear(const Blitter* b, const InnerInfo* i)
{
    Bilinear8Row<3>(b, i);
}
static void inner_stretch_rgb565_bilinear(const Blitter* b, const InnerInfo* i)
{
    // Five-bit weights are applied to each channel in its own width, without first widening it to
    // eight bits, so the results can differ from the generic filtered loop's.
    Bilinear16Row<kRGB565, 5, false>(b, i);
}
static void inner_stretch_argb1555_bilinear(const Blitter* b, const InnerInfo* i)
{
    Bilinear16Row<kARGB1555, 5, true>(b, i);
}
static void inner_stretch_argb4444_bilinear(const Blitter* b, const InnerInfo* i)
{
    Bilinear16Row<kARGB4444, 4, false>(b, i);
}

#undef ORVEX_REMAP_G
#undef ORVEX_REMAP_R
#undef ORVEX_REMAP_A
#undef ORVEX_STRETCH_REMAP

namespace
{
// Specialised loops by format index: funcptrs converts, funcptrs7 converts while scaling,
// funcptrs10 scales with filtering. The first two are indexed by source * kStdFormatCount +
// destination, the last by source alone. A null entry in the first two sends the constructor to
// the by-size tables.
struct LoopTables
{
    InnerFunc funcptrs[kStdFormatCount * kStdFormatCount];
    InnerFunc funcptrs7[kStdFormatCount * kStdFormatCount];
    InnerFunc funcptrs10[kStdFormatCount];
};

// Pastes k_ onto the names to get the slot: rgb565 to argb8888 is 3 * 11 + 7 = 40.
#define ORVEX_SET(table, s, d, fn) tables.table[k_##s * kStdFormatCount + k_##d] = fn
const LoopTables& GetLoopTables()
{
    static const LoopTables s_Tables = []
    {
        // The empty initialiser makes unlisted entries null, and the constructor depends on that
        // to recognise pairs without a loop.
        LoopTables tables = {};
        ORVEX_SET(funcptrs, rgb332, rgb565, inner_remap_rgb332_rgb565);
        ORVEX_SET(funcptrs, rgb332, rgb888, inner_remap_rgb332_rgb888);
        ORVEX_SET(funcptrs, rgb332, argb1555, inner_remap_rgb332_argb1555);
        ORVEX_SET(funcptrs, rgb332, argb4444, inner_remap_rgb332_argb4444);
        ORVEX_SET(funcptrs, rgb332, argb8888, inner_remap_rgb332_argb8888);
        ORVEX_SET(funcptrs, rgb565, rgb332, inner_remap_rgb565_rgb332);
        ORVEX_SET(funcptrs, rgb565, rgb888, inner_remap_rgb565_rgb888_correct);
        ORVEX_SET(funcptrs, rgb565, argb1555, inner_remap_rgb565_argb1555);
        ORVEX_SET(funcptrs, rgb565, argb4444, inner_remap_rgb565_argb4444);
        ORVEX_SET(funcptrs, rgb565, argb8888, inner_remap_rgb565_argb8888);
        ORVEX_SET(funcptrs, rgb565, bgr888, inner_remap_rgb565_bgr888_correct);
        ORVEX_SET(funcptrs, rgb888, rgb332, inner_remap_rgb888_rgb332);
        ORVEX_SET(funcptrs, rgb888, rgb565, inner_remap_rgb888_rgb565);
        ORVEX_SET(funcptrs, rgb888, argb1555, inner_remap_rgb888_argb1555);
        ORVEX_SET(funcptrs, rgb888, argb4444, inner_remap_rgb888_argb4444);
        ORVEX_SET(funcptrs, rgb888, argb8888, inner_remap_rgb888_argb8888);
        ORVEX_SET(funcptrs, argb1555, rgb332, inner_remap_argb1555_rgb332);
        ORVEX_SET(funcptrs, argb1555, rgb565, inner_remap_argb1555_rgb565);
        ORVEX_SET(funcptrs, argb1555, rgb888, inner_remap_argb1555_rgb888);
        ORVEX_SET(funcptrs, argb1555, argb4444, inner_remap_argb1555_argb4444);
        ORVEX_SET(funcptrs, argb1555, argb8888, inner_remap_argb1555_argb8888);
        ORVEX_SET(funcptrs, argb4444, rgb332, inner_remap_argb4444_rgb332);
        ORVEX_SET(funcptrs, argb4444, rgb565, inner_remap_argb4444_rgb565);
        ORVEX_SET(funcptrs, argb4444, rgb888, inner_remap_argb4444_rgb888);
        ORVEX_SET(funcptrs, argb4444, argb1555, inner_remap_argb4444_argb1555);
        ORVEX_SET(funcptrs, argb4444, argb8888, inner_remap_argb4444_argb8888_correct);
        ORVEX_SET(funcptrs, argb4444, abgr8888, inner_remap_argb4444_abgr8888_correct);
        ORVEX_SET(funcptrs, argb8888, rgb332, inner_remap_argb8888_rgb332);
        ORVEX_SET(funcptrs, argb8888, rgb565, inner_remap_argb8888_rgb565);
        ORVEX_SET(funcptrs, argb8888, rgb888, inner_remap_argb8888_rgb888);
        ORVEX_SET(funcptrs, argb8888, argb1555, inner_remap_argb8888_argb1555);
        ORVEX_SET(funcptrs, argb8888, argb4444, inner_remap_argb8888_argb4444);
        ORVEX_SET(funcptrs, rgba4444, argb8888, inner_remap_rgba4444_argb8888_correct);
        ORVEX_SET(funcptrs, rgba4444, abgr8888, inner_remap_rgba4444_abgr8888_correct);

        // Fewer pairs than above: rgb565 to rgb888 or bgr888, argb4444 to abgr8888, and both
        // rgba4444 pairs have no scaling loop and take the by-size one, which doesn't replicate
        // bits. A scaled conversion can therefore differ in its low bits from an unscaled one.
        ORVEX_SET(funcptrs7, rgb332, rgb565, inner_stretch_remap_rgb332_rgb565);
        ORVEX_SET(funcptrs7, rgb332, rgb888, inner_stretch_remap_rgb332_rgb888);
        ORVEX_SET(funcptrs7, rgb332, argb1555, inner_stretch_remap_rgb332_argb1555);
        ORVEX_SET(funcptrs7, rgb332, argb4444, inner_stretch_remap_rgb332_argb4444);
        ORVEX_SET(funcptrs7, rgb332, argb8888, inner_stretch_remap_rgb332_argb8888);
        ORVEX_SET(funcptrs7, rgb565, rgb332, inner_stretch_remap_rgb565_rgb332);
        ORVEX_SET(funcptrs7, rgb565, argb1555, inner_stretch_remap_rgb565_argb1555);
        ORVEX_SET(funcptrs7, rgb565, argb4444, inner_stretch_remap_rgb565_argb4444);
        ORVEX_SET(funcptrs7, rgb565, argb8888, inner_stretch_remap_rgb565_argb8888);
        ORVEX_SET(funcptrs7, rgb888, rgb332, inner_stretch_remap_rgb888_rgb332);
        ORVEX_SET(funcptrs7, rgb888, rgb565, inner_stretch_remap_rgb888_rgb565);
        ORVEX_SET(funcptrs7, rgb888, argb1555, inner_stretch_remap_rgb888_argb1555);
        ORVEX_SET(funcptrs7, rgb888, argb4444, inner_stretch_remap_rgb888_argb4444);
        ORVEX_SET(funcptrs7, rgb888, argb8888, inner_stretch_remap_rgb888_argb8888);
        ORVEX_SET(funcptrs7, argb1555, rgb332, inner_stretch_remap_argb1555_rgb332);
        ORVEX_SET(funcptrs7, argb1555, rgb565, inner_stretch_remap_argb1555_rgb565);
        ORVEX_SET(funcptrs7, argb1555, rgb888, inner_stretch_remap_argb1555_rgb888);
        ORVEX_SET(funcptrs7, argb1555, argb4444, inner_stretch_remap_argb1555_argb4444);
        ORVEX_SET(funcptrs7, argb1555, argb8888, inner_stretch_remap_argb1555_argb8888);
        ORVEX_SET(funcptrs7, argb4444, rgb332, inner_stretch_remap_argb4444_rgb332);
        ORVEX_SET(funcptrs7, argb4444, rgb565, inner_stretch_remap_argb4444_rgb565);
        ORVEX_SET(funcptrs7, argb4444, rgb888, inner_stretch_remap_argb4444_rgb888);
        ORVEX_SET(funcptrs7, argb4444, argb1555, inner_stretch_remap_argb4444_argb1555);
        ORVEX_SET(funcptrs7, argb4444, argb8888, inner_stretch_remap_argb4444_argb8888);
        ORVEX_SET(funcptrs7, argb8888, rgb332, inner_stretch_remap_argb8888_rgb332);
        ORVEX_SET(funcptrs7, argb8888, rgb565, inner_stretch_remap_argb8888_rgb565);
        ORVEX_SET(funcptrs7, argb8888, rgb888, inner_stretch_remap_argb8888_rgb888);
        ORVEX_SET(funcptrs7, argb8888, argb1555, inner_stretch_remap_argb8888_argb1555);
        ORVEX_SET(funcptrs7, argb8888, argb4444, inner_stretch_remap_argb8888_argb4444);

        // Fills indices 3 to 7 without a gap, which is exactly the range the constructor accepts.
        // It doesn't test these entries for null, so widening that range needs new entries here.
        tables.funcptrs10[kRGB565] = inner_stretch_rgb565_bilinear;
        tables.funcptrs10[kRGB888] = inner_stretch_rgb888_bilinear;
        tables.funcptrs10[kARGB1555] = inner_stretch_argb1555_bilinear;
        tables.funcptrs10[kARGB4444] = inner_stretch_argb4444_bilinear;
        tables.funcptrs10[kARGB8888] = inner_stretch_argb8888_bilinear;
        return tables;
    }();
    return s_Tables;
}
#undef ORVEX_SET

#define ORVEX_BY_SIZES(prefix, suffix)                                                                       \
    {                                                                                                        \
        prefix##1rgba_1##suffix, prefix##1rgba_2##suffix, prefix##1rgba_3##suffix, prefix##1rgba_4##suffix,  \
            prefix##2rgba_1##suffix, prefix##2rgba_2##suffix, prefix##2rgba_3##suffix,                       \
            prefix##2rgba_4##suffix, prefix##3rgba_1##suffix, prefix##3rgba_2##suffix,                       \
            prefix##3rgba_3##suffix, prefix##3rgba_4##suffix, prefix##4rgba_1##suffix,                       \
            prefix##4rgba_2##suffix, prefix##4rgba_3##suffix, prefix##4rgba_4##suffix                        \
    }
// Source size varies slowest, matching the index sb * 4 + db with sizes counted from 0. Three
// bytes to two is 2 * 4 + 1 = 9, the tenth entry. funcptrs3 and funcptrs8 write grey, the other
// two colour; funcptrs8 and funcptrs9 also scale.
const InnerFunc funcptrs3[16] = ORVEX_BY_SIZES(inner_remap_, ia);
const InnerFunc funcptrs4[16] = ORVEX_BY_SIZES(inner_remap_, rgba);
const InnerFunc funcptrs8[16] = ORVEX_BY_SIZES(inner_stretch_remap_, ia);
const InnerFunc funcptrs9[16] = ORVEX_BY_SIZES(inner_stretch_remap_, rgba);
#undef ORVEX_BY_SIZES
// Indexed by the pixel's byte count minus one. The grey and colour names here lead to the same raw
// copying loop.
const InnerFunc funcptrs5[4] = {inner_stretch_1ia, inner_stretch_2ia, inner_stretch_3ia, inner_stretch_4ia};
const InnerFunc funcptrs6[4] = {inner_stretch_1rgba, inner_stretch_2rgba, inner_stretch_3rgba,
                                inner_stretch_4rgba};
// Unlike the unfiltered pair, these two tables differ in effect: the grey loops leave out the red
// and green channels.
const InnerFunc funcptrs11[4] = {inner_stretch_1ia_bilinear, inner_stretch_2ia_bilinear,
                                 inner_stretch_3ia_bilinear, inner_stretch_4ia_bilinear};
const InnerFunc funcptrs12[4] = {inner_stretch_1rgba_bilinear, inner_stretch_2rgba_bilinear,
                                 inner_stretch_3rgba_bilinear, inner_stretch_4rgba_bilinear};

bool HasPixelSize(const PixelFormat& format)
{
    // Keeps formats outside the range of the four-entry size tables away from them.
    return format.GetBits() >= 8 && format.GetBits() <= 32;
}

void SetConversionTriples(Blitter& b)
{
    const PixelFormat& s = b.sourceFormat;
    const PixelFormat& d = b.destFormat;
    // A grey source feeds its single channel to red, green and blue alike, so conversion to colour
    // repeats the grey three times.
    const uint32_t sr = s.IsIntensity() ? s.blueMask : s.redMask;
    const uint32_t sg = s.IsIntensity() ? s.blueMask : s.greenMask;
    if (d.IsIntensity())
    {
        // For a grey destination the channels go to 8-bit table indices, not to destination
        // positions; only the intensity triple knows where the result belongs.
        b.red = ByteTriple(sr);
        b.green = ByteTriple(sg);
        b.blue = ByteTriple(s.blueMask);
        b.intensity = GreyTriple(d.blueMask);
    }
    else
    {
        b.red = ColorTriple(sr, d.redMask);
        b.green = ColorTriple(sg, d.greenMask);
        b.blue = ColorTriple(s.blueMask, d.blueMask);
    }
    b.alpha = ColorTriple(s.alphaMask, d.alphaMask);
    // Opaque alpha for sources that have none. It is 0 when the destination has no alpha either,
    // so the loops can OR it in without a test.
    b.alphaFill = s.alphaMask == 0 ? d.alphaMask : 0;
}

// Sides from 65536 overflow the 16.16 stepping.
const uint32_t kMaxStretchSide = 65535;

inline uint8_t* RowAt(void* image, uint32_t pitch, uint32_t y)
{
    // Widened before multiplying, so that the offset isn't computed in 32 bits and can't wrap
    // there in a very large image.
    return static_cast<uint8_t*>(image) + (size_t)y * pitch;
}
} // namespace

const MonoEntry* GetMonoPalette()
{
    static const MonoEntry* s_Palette = []
    {
        // Holds truncated products, filled once on first use. Entry 255 is 29, 149 and 76 for
        // blue, green and red; since each is rounded down, their sum stays below 256.
        static MonoEntry palmono[256];
        for (int i = 0; i < 256; ++i)
        {
            palmono[i].byte0 = (uint8_t)(int)((float)i * 0.114f);
            palmono[i].byte1 = (uint8_t)(int)((float)i * 0.587f);
            palmono[i].byte2 = (uint8_t)(int)((float)i * 0.299f);
            palmono[i].byte3 = 0;
        }
        return palmono;
    }();
    return s_Palette;
}

// Chooses the row function for a kind of blit: 1 scales, 2 converts, 3 does both, 5 scales with
// filtering. inner stays null for other kinds, including 0, and for pixel sizes outside 8 to 32
// bits, so the caller must test it before use.
Blitter::Blitter(const PixelFormat& destination, const PixelFormat& source, int type)
    : red{0, 0, 0}
    , green{0, 0, 0}
    , blue{0, 0, 0}
    , alpha{0, 0, 0}
    , intensity{0, 0, 0}
    , alphaFill(0)
    , destFormat(destination)
    , sourceFormat(source)
    , type(type)
    , inner(nullptr)
{
    if (!HasPixelSize(source) || !HasPixelSize(destination))
        return;
    const LoopTables& tables = GetLoopTables();
    const int sIdx = FindStdFormat(source), dIdx = FindStdFormat(destination);
    const int sb = (int)source.GetBytes() - 1, db = (int)destination.GetBytes() - 1;
    switch (type)
    {
    case 1:
        inner = source.IsIntensity() ? funcptrs5[sb] : funcptrs6[sb];
        break;
    case 2:
    case 3:
    {
        const InnerFunc* special = type == 2 ? tables.funcptrs : tables.funcptrs7;
        // Both formats must be standard and the pair must have a loop. The triples then stay zero,
        // which is fine because these loops carry their own constants.
        if (sIdx >= 0 && dIdx >= 0 && special[sIdx * kStdFormatCount + dIdx] != nullptr)
        {
            inner = special[sIdx * kStdFormatCount + dIdx];
            break;
        }
        // The by-size loops know only pixel widths and read everything else from the blitter, so
        // the triples have to be set before such a loop runs.
        SetConversionTriples(*this);
        if (destination.IsIntensity())
            inner = (type == 2 ? funcptrs3 : funcptrs8)[sb * 4 + db];
        else
            inner = (type == 2 ? funcptrs4 : funcptrs9)[sb * 4 + db];
        break;
    }
    case 5:
        // The destination isn't consulted for filtering: this kind of blit assumes equal formats.
        // Standard layouts outside the range, such as grey or abgr8888, use the generic filter
        // below.
        if (sIdx >= kRGB565 && sIdx <= kARGB8888)
        {
            inner = tables.funcptrs10[sIdx];
            break;
        }
        red = BilinearTriple(source.redMask);
        green = BilinearTriple(source.greenMask);
        blue = BilinearTriple(source.blueMask);
        alpha = BilinearTriple(source.alphaMask);
        inner = source.IsIntensity() ? funcptrs11[sb] : funcptrs12[sb];
        break;
    default:
        break;
    }
}

void Surface::BlitImage(const Surface& source, BlitMode mode)
{
    GetMonoPalette();
    if (width == 0 || height == 0 || image == nullptr || source.width == 0 || source.height == 0 ||
        source.image == nullptr)
        return;
    // Starts at 0 for equal formats, and the flags added below decide which loop is chosen. The
    // scaling modes add theirs only if the sizes differ, so a scaled blit between equal sizes
    // becomes a plain copy or conversion.
    int type = format == source.format ? 0 : kBlitTypeRemap;
    const bool sizeDiffers = width != source.width || height != source.height;
    if (mode == kBlitBilinear && sizeDiffers)
        type |= kBlitTypeBilinear | kBlitTypeStretch;
    else if (mode == kBlitScale && sizeDiffers)
        type |= kBlitTypeStretch;

    // Without scaling, only the area common to both surfaces is written, and the rest of the
    // destination keeps its content.
    const uint32_t rows = std::min(height, source.height);
    if (type == 0)
    {
        // A copy needs just the byte count of a pixel, so it comes before the integer test and
        // serves floating-point formats too. memmove allows the two rows to overlap.
        const size_t rowBytes = (size_t)std::min(width, source.width) * format.GetBytes();
        for (uint32_t y = 0; y < rows; ++y)
            memmove(RowAt(image, pitch, y), RowAt(source.image, source.pitch, y), rowBytes);
        return;
    }
    // Plain copies and unscaled conversions never step in 16.16, so they have no such limit.
    if ((type & kBlitTypeStretch) != 0 && (width > kMaxStretchSide || height > kMaxStretchSide ||
                                           source.width > kMaxStretchSide || source.height > kMaxStretchSide))
    {
        AssertString("Surfaces scaled by the blitter must have sides below 65536");
        return;
    }
    if (!format.IsInteger() || !source.format.IsInteger())
    {
        BlitImageFloat(source, mode);
        return;
    }
    // Conversion and filtering never combine: a filtered blit between formats takes nearest samples.
    const int t = (type & kBlitTypeRemap) != 0 ? type & ~kBlitTypeBilinear : type;
    const Blitter blitter(format, source.format, t);
    if (blitter.inner == nullptr)
        return;

    // Zeroed so that the fields an unscaled loop doesn't use hold defined values.
    InnerInfo info = {};
    if ((t & kBlitTypeStretch) == 0)
    {
        info.count = (int32_t)std::min(width, source.width);
        for (uint32_t y = 0; y < rows; ++y)
        {
            info.dest = RowAt(image, pitch, y);
            info.src = RowAt(source.image, source.pitch, y);
            blitter.inner(&blitter, &info);
        }
        return;
    }
    uint32_t vstep, v;
    if (t == 5)
    {
        if (width < source.width)
        {
            // Shrinking samples at pixel centres. From 8 columns to 4 the step is 0x20000 and the
            // start 0x10000 - 0x8000 = 0x8000, halfway between columns 0 and 1; the last sample is
            // at 6.5. The step exceeds 0x10000 here, so the subtraction can't go below zero.
            info.ustep = (source.width << 16) / width;
            info.ustart = (info.ustep >> 1) - 0x8000;
        }
        else
        {
            // Enlarging maps the first and last columns onto each other: from 2 columns to 5 the
            // step is 0x10000 / 4 = 0x4000, giving positions 0, 0.25, 0.5, 0.75 and 1. The last
            // position never passes the last column, which the loops need for their neighbour
            // reads. max avoids dividing by zero for a width of 1.
            info.ustep = ((source.width << 16) - 0x10000) / std::max(width - 1, 1u);
            info.ustart = 0;
        }
        if (height < source.height)
        {
            // Rows follow the same two rules as columns but are decided separately, so an image
            // may shrink in one direction and grow in the other.
            vstep = (source.height << 16) / height;
            v = (vstep >> 1) - 0x8000;
        }
        else
        {
            vstep = ((source.height << 16) - 0x10000) / std::max(height - 1, 1u);
            v = 0;
        }
    }
    else
    {
        // Nearest sampling starts half a step in. From 8 columns to 4 it takes 1, 3, 5 and 7; from
        // 2 to 4 the positions 0.25, 0.75, 1.25 and 1.75 take 0, 0, 1 and 1.
        info.ustep = (source.width << 16) / width;
        info.ustart = info.ustep >> 1;
        vstep = (source.height << 16) / height;
        v = vstep >> 1;
    }
    info.count = (int32_t)width;
    for (uint32_t y = 0; y < height; ++y, v += vstep)
    {
        const uint32_t row = v >> 16;
        info.src = RowAt(source.image, source.pitch, row);
        // The last source row serves as its own lower neighbour, so the vertical filter mixes
        // equal values there and never reads beyond the image. Unfiltered loops ignore src2 and
        // vfrac.
        info.src2 = row + 1 < source.height ? info.src + source.pitch : info.src;
        info.vfrac = v & 0xffff;
        info.dest = RowAt(image, pitch, y);
        blitter.inner(&blitter, &info);
    }
}

namespace
{
template <int N> void ClearRow(uint8_t* row, uint32_t count, uint32_t value, uint32_t keep)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        uint8_t* p = row + (size_t)i * N;
        // Replaces the bits outside keep and preserves those inside it. value must have no bit in
        // common with keep, or the OR would mix old and new bits; ClearImage ensures this by
        // masking.
        WritePixel<N>(p, (ReadPixel<N>(p) & keep) | value);
    }
}
} // namespace

static void inner_clear1(uint8_t* row, uint32_t count, uint32_t value, uint32_t keep)
{
    ClearRow<1>(row, count, value, keep);
}
static void inner_clear2(uint8_t* row, uint32_t count, uint32_t value, uint32_t keep)
{
    ClearRow<2>(row, count, value, keep);
}
static void inner_clear3(uint8_t* row, uint32_t count, uint32_t value, uint32_t keep)
{
    ClearRow<3>(row, count, value, keep);
}
static void inner_clear4(uint8_t* row, uint32_t count, uint32_t value, uint32_t keep)
{
    ClearRow<4>(row, count, value, keep);
}

void Surface::ClearImage(const color32& color, ClearMode mode)
{
    if (!format.IsInteger())
    {
        ErrorString("Clearing float images not supported in player");
        return;
    }
    // The size test matters for the table lookup further down, which has just four entries.
    if (width == 0 || height == 0 || image == nullptr || !HasPixelSize(format))
        return;
    // Packs the colour as 8-bit alpha, red, green and blue from the top byte down, so the same
    // triple builders can convert it with constant source masks.
    const uint32_t c =
        ((uint32_t)color.a << 24) | ((uint32_t)color.r << 16) | ((uint32_t)color.g << 8) | color.b;
    uint32_t value;
    if (format.IsIntensity())
    {
        const MonoEntry* mono = GetMonoPalette();
        // Uses the blitter's own grey weighting, so clearing to a colour gives the value that
        // converting a pixel of that colour would: white becomes 254 in an 8-bit slot.
        const uint32_t grey = Grey(mono, color.r, color.g, color.b);
        value = Convert(grey, GreyTriple(format.blueMask)) |
                Convert(c, ColorTriple(0xff000000u, format.alphaMask));
    }
    else
        value = Convert(c, ColorTriple(0xff0000u, format.redMask)) |
                Convert(c, ColorTriple(0xff00u, format.greenMask)) |
                Convert(c, ColorTriple(0xffu, format.blueMask)) |
                Convert(c, ColorTriple(0xff000000u, format.alphaMask));
    // Collects the bits that may change. Bits belonging to no channel are never included and keep
    // their content, and if neither flag is set every pixel is written back unchanged.
    uint32_t write = 0;
    if ((mode & kClearColor) != 0)
        write |= format.redMask | format.greenMask | format.blueMask;
    if ((mode & kClearAlpha) != 0)
        write |= format.alphaMask;
    static void (*const kClear[4])(uint8_t*, uint32_t, uint32_t, uint32_t) = {inner_clear1, inner_clear2,
                                                                              inner_clear3, inner_clear4};
    const auto clear = kClear[format.GetBytes() - 1];
    // Masking value with write and passing the complement as keep makes the two disjoint, as the
    // row function requires.
    for (uint32_t y = 0; y < height; ++y)
        clear(RowAt(image, pitch, y), width, value & write, ~write);
}

namespace
{
// Swaps two rows in place, one element of N bytes at a time through a small buffer. The four bytes
// of element cover the largest N used. The rows must not overlap, since memcpy doesn't allow it.
template <int N> void FlipRows(uint8_t* a, uint8_t* b, size_t count)
{
    uint8_t element[4];
    for (size_t i = 0; i < count; ++i, a += N, b += N)
    {
        memcpy(element, a, N);
        memcpy(a, b, N);
        memcpy(b, element, N);
    }
}
} // namespace

static void inner_flip1(uint8_t* a, uint8_t* b, size_t count)
{
    FlipRows<1>(a, b, count);
}
static void inner_flip2(uint8_t* a, uint8_t* b, size_t count)
{
    FlipRows<2>(a, b, count);
}
static void inner_flip3(uint8_t* a, uint8_t* b, size_t count)
{
    FlipRows<3>(a, b, count);
}
static void inner_flip4(uint8_t* a, uint8_t* b, size_t count)
{
    FlipRows<4>(a, b, count);
}

void Surface::FlipImageY()
{
    if (width == 0 || height == 0 || image == nullptr)
        return;
    const size_t rowBytes = (size_t)width * format.GetBytes();
    // Stays null for formats that fit none of the cases below, and the image is then left as it
    // was.
    void (*flip)(uint8_t*, uint8_t*, size_t) = nullptr;
    size_t count = 0;
    // Floating-point rows are swapped by component rather than by pixel, since a pixel of several
    // components can be larger than the four bytes FlipRows can hold. The count is therefore in
    // 2-byte or 4-byte units here, but in pixels for integer formats.
    if (format.IsHalf())
        flip = inner_flip2, count = rowBytes / 2;
    else if (format.IsFloat())
        flip = inner_flip4, count = rowBytes / 4;
    else if (format.IsInteger() && HasPixelSize(format))
    {
        static void (*const kFlip[4])(uint8_t*, uint8_t*, size_t) = {inner_flip1, inner_flip2, inner_flip3,
                                                                     inner_flip4};
        flip = kFlip[format.GetBytes() - 1];
        count = width;
    }
    if (flip == nullptr)
        return;
    uint8_t* top = static_cast<uint8_t*>(image);
    uint8_t* bottom = RowAt(image, pitch, height - 1);
    // Works inwards from both ends. With 5 rows it swaps 0 with 4 and 1 with 3, then both pointers
    // meet on row 2, which stays in place. With an even height they cross, and a single row is
    // never touched. Bytes between the row's end and the pitch aren't moved.
    while (top < bottom)
    {
        flip(top, bottom, count);
        top += pitch;
        bottom -= pitch;
    }
}
} // namespace prcore
