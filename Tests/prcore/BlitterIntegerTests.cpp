/*
 * Checks integer blits, clears and flips by comparing Surface's output with a slow per-pixel model
 * and with worked values. IntRefCompareAll runs both over pairs of layouts: IntRefBlit chooses the
 * source samples, then IntRefConvert or IntRefBilinearPixel computes the pixel, and the two
 * buffers must match byte for byte. The order of kIntRefFormats is shared state: the conversion
 * rules, the bilinear precision and the later tests all refer to its rows by index.
 */
#include "prcore/blitter.h"
#include "prcore/surface.h"
#include "Tests/PlatformDependent/Common/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using prcore::PixelFormat;
using prcore::Surface;

namespace
{
// ---- A slow reference: the conversion, replication and bilinear formulas per pixel. ---------

struct IntRefFormat
{
    const char* name;
    // The masks give each channel's bits within the pixel value, and zero means the channel is
    // absent. Grey layouts keep their intensity in b.
    uint32_t type, r, g, b, a;
};
// The standard table in order (i8 twice), then the engine's A, R, G, B layout and two more
// intensity layouts.
const IntRefFormat kIntRefFormats[] = {
    {"i8", 0x88000008, 0, 0, 0xff, 0},
    {"i8b", 0x88000008, 0, 0, 0xff, 0},
    {"rgb332", 0x90000008, 0xe0, 0x1c, 0x03, 0},
    {"rgb565", 0x90000010, 0xf800, 0x07e0, 0x001f, 0},
    {"rgb888", 0x90000018, 0xff0000, 0xff00, 0xff, 0},
    {"argb1555", 0x90000010, 0x7c00, 0x03e0, 0x001f, 0x8000},
    {"argb4444", 0x90000010, 0x0f00, 0x00f0, 0x000f, 0xf000},
    {"argb8888", 0x90000020, 0xff0000, 0xff00, 0xff, 0xff000000},
    {"bgr888", 0x90000018, 0xff, 0xff00, 0xff0000, 0},
    {"abgr8888", 0x90000020, 0xff, 0xff00, 0xff0000, 0xff000000},
    {"rgba4444", 0x90000010, 0xf000, 0x0f00, 0x00f0, 0x000f},
    {"bytesARGB", 0x90000020, 0xff00, 0xff0000, 0xff000000, 0xff},
    {"alpha8", 0x88000008, 0, 0, 0, 0xff},
    {"ia88", 0x88000010, 0, 0, 0xff, 0xff00},
    {"xbgr8888", 0x90000020, 0xff, 0xff00, 0xff0000, 0},
};
// Rows from this index on have no standard index, so they get the generic conversion and the
// generic bilinear precision.
const int kIntRefStdCount = 11;

// Highest set bit of a mask, or -1 for an empty one. Callers deal with empty masks first, since -1
// would give a meaningless shift.
int IntRefTop(uint32_t m)
{
    int t = -1;
    for (int i = 0; i < 32; ++i)
        if (m & (1u << i))
            t = i;
    return t;
}
int IntRefLow(uint32_t m)
{
    for (int i = 0; i < 32; ++i)
        if (m & (1u << i))
            return i;
    return 0;
}
// Shifts left for a positive distance and right for a negative one. Distances come from bit
// positions 0 to 31, so they stay below the 32 at which a shift is undefined.
uint32_t IntRefShift(uint32_t v, int d)
{
    return d >= 0 ? v << d : v >> -d;
}
int IntRefBytes(const IntRefFormat& f)
{
    // The type holds the pixel size in bits below its flag bits; dividing by 8 and masking leaves
    // bytes. 0x90000018 gives 0x18 = 24 bits, so 3.
    return (int)((f.type >> 3) & 0x1fff);
}
bool IntRefIsGrey(const IntRefFormat& f)
{
    return (f.type & 0x08000000u) != 0;
}
// Assembles the pixel byte by byte, lowest byte first. That works at any alignment and does not
// touch a fourth byte after a 3-byte pixel.
uint32_t IntRefRead(const uint8_t* p, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v |= (uint32_t)p[i] << (8 * i);
    return v;
}
void IntRefWrite(uint8_t* p, int n, uint32_t v)
{
    for (int i = 0; i < n; ++i)
        p[i] = (uint8_t)(v >> (8 * i));
}
int IntRefStdIndex(const IntRefFormat& f)
{
    for (int i = 0; i < kIntRefStdCount; ++i)
    {
        // The type and all four masks must agree, because several layouts share a type. The first
        // match wins, so the second i8 row also reports index 0.
        const IntRefFormat& s = kIntRefFormats[i];
        if (s.type == f.type && s.r == f.r && s.g == f.g && s.b == f.b && s.a == f.a)
            return i;
    }
    return -1;
}

// Top bits of the source channel onto the top bits of the destination channel.
uint32_t IntRefChannel(uint32_t p, uint32_t sm, uint32_t dm)
{
    if (sm == 0 || dm == 0)
        return 0;
    // Aligning the top bits leaves the missing low bits zero: 565 red 0xf800 moves up 8 places to
    // 0xf80000 in 888. The last mask cuts off excess bits when narrowing.
    return IntRefShift(p & sm, IntRefTop(dm) - IntRefTop(sm)) & dm;
}
// The n-bit value repeated from its top bit down into the destination channel's m bits.
uint32_t IntRefReplicate(uint32_t p, uint32_t sm, uint32_t dm)
{
    if (sm == 0 || dm == 0)
        return 0;
    const int n = IntRefTop(sm) - IntRefLow(sm) + 1, m = IntRefTop(dm) - IntRefLow(dm) + 1;
    const uint32_t v = (p & sm) >> IntRefLow(sm);
    uint32_t out = 0;
    // i % n starts again at the top bit once the source bits run out: the 5-bit 10110 becomes
    // 10110101 in 8 bits. A full channel thus stays full, where IntRefChannel would give 0xf8.
    for (int i = 0; i < m; ++i)
        out = (out << 1) | ((v >> (n - 1 - i % n)) & 1);
    return out << IntRefLow(dm);
}
// Each product is truncated before the sum, so white gives 76 + 149 + 29 = 254 and not 255.
uint32_t IntRefGrey(uint32_t r, uint32_t g, uint32_t b)
{
    return (uint32_t)(int)((float)r * 0.299f) + (uint32_t)(int)((float)g * 0.587f) +
           (uint32_t)(int)((float)b * 0.114f);
}

enum IntRefRule
{
    // Every channel goes through IntRefChannel, with zeros in the low bits.
    kIntRefGeneric,
    kIntRefReplicateAll,   // R
    kIntRefReplicateAlpha, // A, and argb4444 to argb8888 when scaled
};
// s and d are indices into the standard rows, and stretch says whether the blit really changes
// size.
IntRefRule IntRefRuleOf(int s, int d, bool stretch)
{
    // These values must equal the row positions in kIntRefFormats.
    enum
    {
        rgb565 = 3,
        rgb888 = 4,
        argb1555 = 5,
        argb4444 = 6,
        argb8888 = 7,
        bgr888 = 8,
        abgr8888 = 9,
        rgba4444 = 10
    };
    // Tested before stretch, so it holds for copies and scaled blits alike. Replicating the single
    // alpha bit gives 0 or the full value; moving it alone would give 0x80 in argb8888.
    if (s == argb1555 && (d == argb4444 || d == argb8888))
        return kIntRefReplicateAlpha;
    if (stretch)
        return s == argb4444 && d == argb8888 ? kIntRefReplicateAlpha : kIntRefGeneric;
    if ((s == rgb565 && (d == rgb888 || d == bgr888)) ||
        (s == argb4444 && (d == argb8888 || d == abgr8888)) ||
        (s == rgba4444 && (d == argb8888 || d == abgr8888)))
        return kIntRefReplicateAll;
    return kIntRefGeneric;
}

uint32_t IntRefConvert(uint32_t p, const IntRefFormat& s, const IntRefFormat& d, bool stretch)
{
    // A grey source feeds its intensity mask to all three colours. For alpha8 that mask is empty,
    // so the colours come out as 0.
    const uint32_t sr = IntRefIsGrey(s) ? s.b : s.r, sg = IntRefIsGrey(s) ? s.b : s.g;
    // A source without alpha makes the destination opaque by setting all its alpha bits; if the
    // destination has none either, this is 0.
    const uint32_t fill = s.a == 0 ? d.a : 0;
    if (IntRefIsGrey(d))
    {
        // The colours are widened to 8 bits before weighting and the sum is then fitted to the
        // intensity mask. Grey sources take this path too, so their value can drop by one: 0xff
        // becomes 0xfe.
        const uint32_t grey =
            IntRefGrey(IntRefChannel(p, sr, 0xff), IntRefChannel(p, sg, 0xff), IntRefChannel(p, s.b, 0xff));
        return IntRefChannel(grey, 0xff, d.b) | IntRefChannel(p, s.a, d.a) | fill;
    }
    const int si = IntRefStdIndex(s), di = IntRefStdIndex(d);
    // Replication needs both layouts to be standard ones; otherwise the generic rule applies even
    // if the masks look similar.
    const IntRefRule rule = si >= 0 && di >= 0 ? IntRefRuleOf(si, di, stretch) : kIntRefGeneric;
    uint32_t (*colour)(uint32_t, uint32_t, uint32_t) =
        rule == kIntRefReplicateAll ? IntRefReplicate : IntRefChannel;
    uint32_t (*alpha)(uint32_t, uint32_t, uint32_t) =
        rule == kIntRefGeneric ? IntRefChannel : IntRefReplicate;
    return colour(p, sr, d.r) | colour(p, sg, d.g) | colour(p, s.b, d.b) | alpha(p, s.a, d.a) | fill;
}

struct IntRefStep
{
    // Source positions in 16.16 fixed point: whole pixels in the high half, the fraction in the
    // low half.
    uint32_t start, step;
};
IntRefStep IntRefBilinearStep(uint32_t s, uint32_t d)
{
    // Shrinking samples around the centre of each destination pixel: 4 to 2 gives step 0x20000 and
    // start 0x8000, so positions 0.5 and 2.5.
    if (d < s)
    {
        const uint32_t step = (s << 16) / d;
        return {(step >> 1) - 0x8000, step};
    }
    // Growing pins the first pixels together and spreads s - 1 over d - 1 steps: 2 to 3 gives 0,
    // 0.5 and 1. The max avoids dividing by zero when both sides are 1.
    return {0, ((s << 16) - 0x10000) / std::max(d - 1, 1u)};
}

// One channel interpolated with k-bit weights, truncating after each step.
uint32_t IntRefLerp(uint32_t c00, uint32_t c01, uint32_t c10, uint32_t c11, uint32_t fx, uint32_t fy, int k)
{
    // A fraction is at most w - 1, so the far neighbour never gets the full weight. Channels of up
    // to 8 bits times 65536 still fit in 32 bits.
    const uint32_t w = 1u << k;
    const uint32_t top = (c00 * (w - fx) + c01 * fx) >> k, bottom = (c10 * (w - fx) + c11 * fx) >> k;
    return (top * (w - fy) + bottom * fy) >> k;
}

// q holds the top left, top right, bottom left and bottom right pixels. u is the whole horizontal
// position, while vfrac is already just the fraction.
uint32_t IntRefBilinearPixel(const IntRefFormat& f, const uint32_t q[4], uint32_t u, uint32_t vfrac)
{
    const int si = IntRefStdIndex(f);
    uint32_t masks[4] = {f.r, f.g, f.b, f.a};
    if (IntRefIsGrey(f))
        masks[0] = masks[1] = 0;
    int k = 16;
    bool ownWidths = false, alphaTopLeft = false;
    // The cases are standard row indices. 888 and 8888 use 8-bit weights, 565 and 1555 use 5 and
    // 4444 uses 4, all on channels at their own width. Other layouts use 16-bit weights on
    // channels brought to 8 bits.
    switch (si)
    {
    case 4:
    case 7:
        k = 8, ownWidths = true;
        break;
    case 3:
        k = 5, ownWidths = true;
        break;
    case 5:
        k = 5, ownWidths = true, alphaTopLeft = true;
        break;
    case 6:
        k = 4, ownWidths = true;
        break;
    default:
        break;
    }
    // Keeps the top k bits of the fraction: one half, 0x8000, becomes 128 for k = 8 and 16 for k =
    // 5.
    const uint32_t fx = (u & 0xffff) >> (16 - k), fy = vfrac >> (16 - k);
    uint32_t out = 0;
    for (uint32_t m : masks)
    {
        if (m == 0)
            continue;
        // The single alpha bit of argb1555 is not blended but copied from the top left pixel.
        if (alphaTopLeft && m == f.a)
        {
            out |= q[0] & m;
            continue;
        }
        uint32_t c[4];
        // Own widths: the channel as it is; generic: reduced to its top 8 bits.
        const int d = ownWidths ? -IntRefLow(m) : 7 - IntRefTop(m);
        // In the generic case the channel's top bit goes to bit 7: rgba4444 red 0xf000 becomes
        // 0xf0.
        for (int i = 0; i < 4; ++i)
            c[i] = ownWidths ? (q[i] & m) >> IntRefLow(m) : IntRefShift(q[i] & m, d) & 0xff;
        // The shift back is the exact opposite, and the mask drops low bits that interpolation
        // produced below a narrow channel.
        out |= IntRefShift(IntRefLerp(c[0], c[1], c[2], c[3], fx, fy, k), -d) & m;
    }
    return out;
}

void IntRefBlit(uint8_t* dest, uint32_t dw, uint32_t dh, const IntRefFormat& df, const uint8_t* src,
                uint32_t sw, uint32_t sh, const IntRefFormat& sf, int mode)
{
    // Both images are tightly packed, so row offsets use the width and not a separate pitch.
    const int db = IntRefBytes(df), sb = IntRefBytes(sf);
    const bool same = df.type == sf.type && df.r == sf.r && df.g == sf.g && df.b == sf.b && df.a == sf.a;
    const bool sizeDiffers = dw != sw || dh != sh;
    // Equal sizes count as a copy in every mode, which also selects the conversion rules for
    // copies.
    const bool stretch = mode != 0 && sizeDiffers;
    if (!stretch)
    {
        for (uint32_t y = 0; y < std::min(dh, sh); ++y)
            for (uint32_t x = 0; x < std::min(dw, sw); ++x)
            {
                const uint32_t p = IntRefRead(src + (y * sw + x) * sb, sb);
                IntRefWrite(dest + (y * dw + x) * db, db, same ? p : IntRefConvert(p, sf, df, false));
            }
        return;
    }
    // Filtering applies only between identical layouts. With different ones, mode 2 falls through
    // to the nearest sampling below.
    if (mode == 2 && same)
    {
        const IntRefStep us = IntRefBilinearStep(sw, dw), vs = IntRefBilinearStep(sh, dh);
        for (uint32_t y = 0; y < dh; ++y)
        {
            const uint32_t v = vs.start + y * vs.step;
            // The neighbour is clamped to the last row, and likewise to the last column, so the
            // edge blends with itself and nothing is read past the source.
            const uint32_t row = v >> 16, next = std::min(row + 1, sh - 1);
            for (uint32_t x = 0; x < dw; ++x)
            {
                const uint32_t u = us.start + x * us.step;
                const uint32_t c0 = u >> 16, c1 = std::min(c0 + 1, sw - 1);
                const uint32_t q[4] = {
                    IntRefRead(src + (row * sw + c0) * sb, sb), IntRefRead(src + (row * sw + c1) * sb, sb),
                    IntRefRead(src + (next * sw + c0) * sb, sb), IntRefRead(src + (next * sw + c1) * sb, sb)};
                IntRefWrite(dest + (y * dw + x) * db, db, IntRefBilinearPixel(sf, q, u, v & 0xffff));
            }
        }
        return;
    }
    // Nearest samples at the centre of each destination pixel.
    const uint32_t ustep = (sw << 16) / dw, vstep = (sh << 16) / dh;
    for (uint32_t y = 0; y < dh; ++y)
        for (uint32_t x = 0; x < dw; ++x)
        {
            // Starting half a step in gives the centres: 2 to 4 has step 0x8000 and positions
            // 0.25, 0.75, 1.25 and 1.75, hence pixels 0, 0, 1, 1.
            const uint32_t sx = ((ustep >> 1) + x * ustep) >> 16, sy = ((vstep >> 1) + y * vstep) >> 16;
            const uint32_t p = IntRefRead(src + (sy * sw + sx) * sb, sb);
            IntRefWrite(dest + (y * dw + x) * db, db, same ? p : IntRefConvert(p, sf, df, true));
        }
}

PixelFormat IntRefPixelFormat(const IntRefFormat& f)
{
    return PixelFormat(f.type, f.r, f.g, f.b, f.a);
}

struct IntRefSize
{
    uint32_t width, height;
};

// Every pair of layouts in the three modes, from a source of pseudo-random pixels.
void IntRefCompareAll(IntRefSize sourceSize, const IntRefSize* sizes, int sizeCount)
{
    // Four bytes per pixel is enough for the widest layout; narrower ones use the front of the
    // same data.
    std::vector<uint8_t> source((size_t)sourceSize.width * sourceSize.height * 4);
    // The fixed seed makes failures repeatable. The generator relies on unsigned wraparound, and
    // bytes come from bits 16 to 23 because its low bits repeat quickly.
    uint32_t seed = 12345;
    for (uint8_t& b : source)
    {
        seed = seed * 1103515245u + 12345u;
        b = (uint8_t)(seed >> 16);
    }
    for (const IntRefFormat& sf : kIntRefFormats)
        for (const IntRefFormat& df : kIntRefFormats)
            for (int mode = 0; mode < 3; ++mode)
                for (int s = 0; s < sizeCount; ++s)
                {
                    const IntRefSize& size = sizes[s];
                    const size_t bytes = (size_t)size.width * size.height * IntRefBytes(df);
                    // Both buffers start with the same filler, so a write outside the common area
                    // of a copy is caught as well.
                    std::vector<uint8_t> actual(bytes, 0xa5), expected(bytes, 0xa5);
                    Surface from(sourceSize.width, sourceSize.height, sourceSize.width * IntRefBytes(sf),
                                 IntRefPixelFormat(sf), source.data());
                    Surface to(size.width, size.height, size.width * IntRefBytes(df), IntRefPixelFormat(df),
                               actual.data());
                    to.BlitImage(from, (Surface::BlitMode)mode);
                    IntRefBlit(expected.data(), size.width, size.height, df, source.data(), sourceSize.width,
                               sourceSize.height, sf, mode);
                    // A mismatch ends this function and not the calling test, so a later call with
                    // other sizes still runs.
                    ASSERT_EQ(expected, actual) << sf.name << " -> " << df.name << " mode " << mode << " "
                                                << size.width << "x" << size.height;
                }
}

TEST(BlitterInteger, EveryLoopMatchesTheReference)
{
    // From 4 x 4 these shrink both sides, grow both sides, and reduce the height to a single row.
    const IntRefSize sizes[] = {{2, 3}, {8, 8}, {3, 1}};
    IntRefCompareAll({4, 4}, sizes, 3);
    // Rows long enough for the loops that take several pixels per step, with a tail.
    const IntRefSize wide[] = {{27, 3}, {37, 5}, {9, 2}};
    IntRefCompareAll({27, 3}, wide, 3);
}

uint32_t IntBlitOne(uint32_t pixel, const IntRefFormat& sf, const IntRefFormat& df, uint32_t w = 1,
                    uint32_t h = 1, Surface::BlitMode mode = Surface::kBlitCopy)
{
    // Room for a scaled row of two pixels of up to four bytes.
    uint8_t in[4], out[8] = {};
    IntRefWrite(in, IntRefBytes(sf), pixel);
    Surface from(1, 1, 4, IntRefPixelFormat(sf), in);
    Surface to(w, h, 8, IntRefPixelFormat(df), out);
    to.BlitImage(from, mode);
    // Just the first destination pixel is returned, even when the blit is scaled to two.
    return IntRefRead(out, IntRefBytes(df));
}

TEST(BlitterInteger, GreyWeightsReplicationAndAlphaFill)
{
    const IntRefFormat& i8 = kIntRefFormats[0];
    const IntRefFormat& rgb565 = kIntRefFormats[3];
    const IntRefFormat& rgb888 = kIntRefFormats[4];
    const IntRefFormat& argb1555 = kIntRefFormats[5];
    const IntRefFormat& argb4444 = kIntRefFormats[6];
    const IntRefFormat& argb8888 = kIntRefFormats[7];
    const IntRefFormat& ia88 = kIntRefFormats[13];
    struct Case
    {
        uint32_t pixel;                // source value
        const IntRefFormat *from, *to; // formats
        uint32_t expected;
    };
    // 565 white shows that the rule depends on the pair: it is replicated into rgb888, but keeps
    // zero low bits in argb8888. The last row shows the alpha fill on a black pixel.
    const Case cases[] = {
        {0xff102030, &argb8888, &i8, 27},  // 4 + 18 + 5
        {0xffffffff, &argb8888, &i8, 254}, // the weights truncate
        {0x80, &i8, &argb8888, 0xff808080},
        {0xff, &i8, &ia88, 0xfffe},           // grey re-weighted like a colour; opaque
        {0xffff, &rgb565, &rgb888, 0xffffff}, // replicated
        {0xffff, &rgb565, &argb8888, 0xfff8fcf8},
        {0x8000, &argb1555, &argb4444, 0xf000},
        {0x0000, &rgb565, &argb4444, 0xf000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, IntBlitOne(c.pixel, *c.from, *c.to)) << c.from->name << " -> " << c.to->name;
    // Scaled, the same conversion keeps the top bits only.
    EXPECT_EQ(0xf8fcf8u, IntBlitOne(0xffff, rgb565, rgb888, 2, 1, Surface::kBlitScale));
}

TEST(BlitterInteger, StretchSteppingAndBilinearMiddle)
{
    const PixelFormat argb8888 = IntRefPixelFormat(kIntRefFormats[7]);
    const PixelFormat i8 = IntRefPixelFormat(kIntRefFormats[0]);
    uint8_t row[4] = {10, 20, 30, 40}, out[4] = {};
    Surface two(2, 1, 2, i8, row);
    Surface four(4, 1, 4, i8, out);
    four.BlitImage(two, Surface::kBlitScale);
    EXPECT_EQ(0, memcmp(out, "\x0a\x0a\x14\x14", 4));
    Surface source(4, 1, 4, i8, row);
    Surface half(2, 1, 2, i8, out);
    half.BlitImage(source, Surface::kBlitScale);
    // Halving has step 0x20000 and starts at 0x10000, so it takes pixels 1 and 3 and not 0 and 2.
    EXPECT_EQ(20, out[0]);
    EXPECT_EQ(40, out[1]);

    const uint32_t a = 0x10204080, b = 0xf0e0c0a0;
    uint32_t in[2] = {a, b}, scaled[3] = {};
    Surface from(2, 1, 8, argb8888, in);
    Surface to(3, 1, 12, argb8888, scaled);
    to.BlitImage(from, Surface::kBlitBilinear);
    // Three pixels from two give step 0x8000, so the middle has weight 128 of 256 on both sides:
    // 0x10 and 0xf0 give 0x80. Working per byte keeps carries out of the neighbouring channel.
    uint32_t middle = 0;
    for (int shift = 0; shift < 32; shift += 8)
        middle |= ((((a >> shift) & 0xff) * 128 + ((b >> shift) & 0xff) * 128) >> 8) << shift;
    EXPECT_EQ(a, scaled[0]);
    EXPECT_EQ(middle, scaled[1]);
    EXPECT_EQ(b, scaled[2]);
}

TEST(BlitterInteger, RefusesSidesThatOverflowTheStepping)
{
    const PixelFormat i8 = IntRefPixelFormat(kIntRefFormats[0]);
    std::vector<uint8_t> wide(65536, 7);
    uint8_t out[2] = {1, 1};
    // 65536 << 16 wraps to 0 in 32 bits, so no 16.16 step can be formed for this side.
    Surface from(65536, 1, 65536, i8, wide.data());
    Surface to(2, 1, 2, i8, out);
    {
        LogCapture log;
        to.BlitImage(from, Surface::kBlitScale);
        EXPECT_TRUE(log.Contains("below 65536"));
    }
    EXPECT_EQ(1, out[0]);
    // A copy does not step: it takes the common area.
    to.BlitImage(from, Surface::kBlitCopy);
    EXPECT_EQ(7, out[0]);
}

TEST(BlitterInteger, ClearWritesTheChosenChannels)
{
    const PixelFormat argb4444 = IntRefPixelFormat(kIntRefFormats[6]);
    const PixelFormat rgb565 = IntRefPixelFormat(kIntRefFormats[3]);
    const prcore::color32 color = {0x20, 0x40, 0xff, 0x80};
    uint16_t pixels[2] = {0x1234, 0x1234};
    Surface surface(2, 1, 4, argb4444, pixels);
    surface.ClearImage(color, Surface::kClearColorAlpha);
    // The colour's values are given as blue, green, red, alpha. The top four bits of each make
    // alpha 8, red f, green 4, blue 2.
    EXPECT_EQ(0x8f42, pixels[0]);
    EXPECT_EQ(0x8f42, pixels[1]);
    pixels[0] = 0x1234;
    surface.ClearImage(color, Surface::kClearAlpha);
    // Only the alpha digit changes; 234 stays from the old pixel.
    EXPECT_EQ(0x8234, pixels[0]);
    uint16_t opaque = 0x1234;
    Surface noAlpha(1, 1, 2, rgb565, &opaque);
    noAlpha.ClearImage(color, Surface::kClearAlpha);
    // Clearing alpha in a layout without alpha leaves the pixel alone.
    EXPECT_EQ(0x1234, opaque);
    // Grey layouts take the weighted grey: 0xff, 0x40, 0x20 give 76 + 37 + 3.
    uint8_t grey = 0;
    Surface intensity(1, 1, 1, IntRefPixelFormat(kIntRefFormats[0]), &grey);
    intensity.ClearImage(color, Surface::kClearColor);
    EXPECT_EQ(76 + 37 + 3, grey);

    float texel[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    Surface floats(1, 1, 16, PixelFormat(0x30000080, 1, 2, 4, 8), texel);
    LogCapture log;
    floats.ClearImage(color, Surface::kClearColorAlpha);
    EXPECT_TRUE(log.Contains("Clearing float images not supported in player"));
    // The clear is refused with a message, and the texel keeps its old value.
    EXPECT_EQ(0.5f, texel[0]);
}

TEST(BlitterInteger, FlipSwapsRowsInPlace)
{
    struct Case
    {
        PixelFormat format;
        uint32_t width, bytes;
    };
    const Case cases[] = {
        {IntRefPixelFormat(kIntRefFormats[4]), 2, 6}, // 3-byte pixels
        {IntRefPixelFormat(kIntRefFormats[7]), 1, 4},
        {PixelFormat(0x50000040, 1, 2, 4, 8), 1, 8},  // half
        {PixelFormat(0x30000080, 1, 2, 4, 8), 1, 16}, // float
    };
    for (const Case& c : cases)
    {
        // The two extra bytes per row must stay in place, so a flip that swapped whole pitches
        // would fail.
        const uint32_t pitch = c.bytes + 2; // wider than the row
        std::vector<uint8_t> image(3 * pitch);
        for (size_t i = 0; i < 3 * pitch; ++i)
            image[i] = (uint8_t)i;
        std::vector<uint8_t> expected = image;
        // With three rows the first and last trade places and the middle one stays. Only the pixel
        // bytes are swapped, not the padding.
        std::swap_ranges(expected.begin(), expected.begin() + c.bytes, expected.begin() + 2 * pitch);
        Surface surface(c.width, 3, pitch, c.format, image.data());
        surface.FlipImageY();
        EXPECT_EQ(expected, image) << c.bytes;
    }
}
} // namespace
