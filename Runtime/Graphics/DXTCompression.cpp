#include "Runtime/Graphics/DXTCompression.h"

#include "Runtime/Graphics/Image.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The block compressor: a principal-axis fit of the end points, index selection along that axis
// (optionally with Floyd-Steinberg dithering), one least-squares refinement of the end points, and
// optimal single-colour end points for uniform blocks. DXT5 alpha uses the block's extremes with
// the biased index rule below.
namespace
{
struct DXTTables
{
    UInt8 expand5[32];
    UInt8 expand6[64];
    UInt8 match5[256][2]; // best (max, min) 5-bit end points for one colour value
    UInt8 match6[256][2];
    // Quantise to 5 or 6 bits and expand back, offset by 8 so dithering may step outside 0..255.
    UInt8 quantRB[256 + 16];
    UInt8 quantG[256 + 16];

    DXTTables();
};

inline int Mul8Bit(int a, int b)
{
    const int t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// The colour one third of the way from a to b.
inline int Lerp13(int a, int b)
{
    return (2 * a + b) / 3;
}

void PrepareOptTable(UInt8 (*table)[2], const UInt8* expand, int size)
{
    for (int i = 0; i < 256; ++i)
    {
        int bestError = 256;
        for (int mn = 0; mn < size; ++mn)
            for (int mx = 0; mx < size; ++mx)
            {
                const int mine = expand[mn];
                const int maxe = expand[mx];
                // Decoders may interpolate up to 3% off the exact value: prefer close end points.
                const int error = std::abs(Lerp13(maxe, mine) - i) + std::abs(maxe - mine) * 3 / 100;
                if (error < bestError)
                {
                    table[i][0] = (UInt8)mx;
                    table[i][1] = (UInt8)mn;
                    bestError = error;
                }
            }
    }
}

DXTTables::DXTTables()
{
    for (int i = 0; i < 32; ++i)
        expand5[i] = (UInt8)((i << 3) | (i >> 2));
    for (int i = 0; i < 64; ++i)
        expand6[i] = (UInt8)((i << 2) | (i >> 4));
    for (int i = 0; i < 256 + 16; ++i)
    {
        const int v = i - 8 < 0 ? 0 : i - 8 > 255 ? 255 : i - 8;
        quantRB[i] = expand5[Mul8Bit(v, 31)];
        quantG[i] = expand6[Mul8Bit(v, 63)];
    }
    PrepareOptTable(match5, expand5, 32);
    PrepareOptTable(match6, expand6, 64);
}

// A function-local static: built once, and safely when the first calls come from several threads.
const DXTTables& GetTables()
{
    static const DXTTables tables;
    return tables;
}

inline UInt16 As16Bit(int r, int g, int b)
{
    return (UInt16)((Mul8Bit(r, 31) << 11) + (Mul8Bit(g, 63) << 5) + Mul8Bit(b, 31));
}

inline void From16Bit(const DXTTables& t, UInt8* out, UInt16 v)
{
    out[0] = t.expand5[(v & 0xf800) >> 11];
    out[1] = t.expand6[(v & 0x07e0) >> 5];
    out[2] = t.expand5[v & 0x001f];
    out[3] = 0;
}

// Colours 0 and 1 are the end points, 2 and 3 the points a third of the way from each.
void EvalColors(const DXTTables& t, UInt8* color, UInt16 c0, UInt16 c1)
{
    From16Bit(t, color + 0, c0);
    From16Bit(t, color + 4, c1);
    for (int ch = 0; ch < 3; ++ch)
    {
        color[8 + ch] = (UInt8)Lerp13(color[ch], color[4 + ch]);
        color[12 + ch] = (UInt8)Lerp13(color[4 + ch], color[ch]);
    }
}

// The error terms keep the index in the table's padded range even where they add up.
inline int QuantIndex(int v)
{
    return v < -8 ? -8 : v > 255 + 7 ? 255 + 7 : v;
}

// Floyd-Steinberg dithering of each channel to 565 precision, for the end-point fit. The three
// channels' error chains are independent: they run interleaved, pixel by pixel, from a copy of
// the row (stores to dest cannot then make the next pixel's read wait).
void DitherBlock(const DXTTables& t, UInt8* dest, const UInt8* block)
{
    const UInt8* const quant[3] = {t.quantRB + 8, t.quantG + 8, t.quantRB + 8};
    int above[3][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}; // the previous row's errors
    for (int y = 0; y < 4; ++y)
    {
        UInt8 row[16];
        memcpy(row, block + y * 16, 16);
        int error[3][4];
#pragma GCC unroll 4
        for (int x = 0; x < 4; ++x)
        {
#pragma GCC unroll 3
            for (int ch = 0; ch < 3; ++ch)
            {
                const int* a = above[ch];
                const int carried = x == 0   ? 3 * a[1] + 5 * a[0]
                                    : x == 3 ? 7 * error[ch][2] + 5 * a[3] + a[2]
                                             : 7 * error[ch][x - 1] + 3 * a[x + 1] + 5 * a[x] + a[x - 1];
                const int value = row[x * 4 + ch];
                const UInt8 q = quant[ch][QuantIndex(value + (carried >> 4))];
                dest[y * 16 + x * 4 + ch] = q;
                error[ch][x] = value - q;
            }
        }
        memcpy(above, error, sizeof(above));
    }
}

// Below the half point: 1 below c0Point, else 3; above it: 2 below c3Point, else 0. The points are
// ordered (the four colours project in the order 1, 3, 2, 0), so below c0Point implies below the
// half point implies below c3Point, and the step is the half point's bit plus twice the c3Point
// bit that c0Point's does not cancel. No branches, which photographs' pixels would mispredict.
inline int PickStep(int dot, int c0Point, int halfPoint, int c3Point)
{
    return (dot < halfPoint) + 2 * ((dot < c3Point) - (dot < c0Point));
}

// Chooses each pixel's index by projecting it on the line between the end colours. One form per
// mode keeps the plain one free of the dithering's bookkeeping.
template <bool kDither> UInt32 MatchColorsBlock(const UInt8* block, const UInt8* color)
{
    const int dirr = color[0] - color[4];
    const int dirg = color[1] - color[5];
    const int dirb = color[2] - color[6];
    int dots[16];
    int stops[4];
    for (int i = 0; i < 16; ++i)
        dots[i] = block[i * 4 + 0] * dirr + block[i * 4 + 1] * dirg + block[i * 4 + 2] * dirb;
    for (int i = 0; i < 4; ++i)
        stops[i] = color[i * 4 + 0] * dirr + color[i * 4 + 1] * dirg + color[i * 4 + 2] * dirb;

    // Crossover points between neighbouring colours along the line (order 1, 3, 2, 0).
    int c0Point = (stops[1] + stops[3]) >> 1;
    int halfPoint = (stops[3] + stops[2]) >> 1;
    int c3Point = (stops[2] + stops[0]) >> 1;

    UInt32 mask = 0;
    if (!kDither)
    {
        for (int i = 0; i < 16; ++i)
            mask |= (UInt32)PickStep(dots[i], c0Point, halfPoint, c3Point) << (2 * i);
        return mask;
    }

    // The previous row's errors, in locals so that they stay in registers.
    int p0 = 0, p1 = 0, p2 = 0, p3 = 0;
    const int* dp = dots;
    c0Point *= 16;
    halfPoint *= 16;
    c3Point *= 16;
    for (int y = 0; y < 4; ++y, dp += 4)
    {
        int step = PickStep(dp[0] * 16 + (3 * p1 + 5 * p0), c0Point, halfPoint, c3Point);
        const int e0 = dp[0] - stops[step];
        UInt32 rowMask = (UInt32)step;

        step = PickStep(dp[1] * 16 + (7 * e0 + 3 * p2 + 5 * p1 + p0), c0Point, halfPoint, c3Point);
        const int e1 = dp[1] - stops[step];
        rowMask |= (UInt32)step << 2;

        step = PickStep(dp[2] * 16 + (7 * e1 + 3 * p3 + 5 * p2 + p1), c0Point, halfPoint, c3Point);
        const int e2 = dp[2] - stops[step];
        rowMask |= (UInt32)step << 4;

        step = PickStep(dp[3] * 16 + (7 * e2 + 5 * p3 + p2), c0Point, halfPoint, c3Point);
        const int e3 = dp[3] - stops[step];
        rowMask |= (UInt32)step << 6;

        mask |= rowMask << (y * 8);
        p0 = e0;
        p1 = e1;
        p2 = e2;
        p3 = e3;
    }
    return mask;
}

// End points from the extremes of the block along its principal colour axis.
void OptimizeColorsBlock(const UInt8* block, UInt16* max16, UInt16* min16)
{
    int mu[3], mn[3], mx[3];
#if defined(__SSE2__)
    // Every channel's sum, minimum and maximum at once, without the branches that a gradient's or
    // a photograph's pixels mispredict: four pixels a register, then the four pixel slots folded.
    {
        const __m128i* pixels = reinterpret_cast<const __m128i*>(block);
        const __m128i p0 = _mm_loadu_si128(pixels), p1 = _mm_loadu_si128(pixels + 1),
                      p2 = _mm_loadu_si128(pixels + 2), p3 = _mm_loadu_si128(pixels + 3);
        __m128i lo = _mm_min_epu8(_mm_min_epu8(p0, p1), _mm_min_epu8(p2, p3));
        __m128i hi = _mm_max_epu8(_mm_max_epu8(p0, p1), _mm_max_epu8(p2, p3));
        lo = _mm_min_epu8(lo, _mm_shuffle_epi32(lo, _MM_SHUFFLE(1, 0, 3, 2)));
        hi = _mm_max_epu8(hi, _mm_shuffle_epi32(hi, _MM_SHUFFLE(1, 0, 3, 2)));
        lo = _mm_min_epu8(lo, _mm_shuffle_epi32(lo, _MM_SHUFFLE(2, 3, 0, 1)));
        hi = _mm_max_epu8(hi, _mm_shuffle_epi32(hi, _MM_SHUFFLE(2, 3, 0, 1)));
        const __m128i zero = _mm_setzero_si128();
        __m128i sums = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(p0, zero), _mm_unpackhi_epi8(p0, zero)),
                                     _mm_add_epi16(_mm_unpacklo_epi8(p1, zero), _mm_unpackhi_epi8(p1, zero)));
        sums = _mm_add_epi16(sums, _mm_add_epi16(_mm_unpacklo_epi8(p2, zero), _mm_unpackhi_epi8(p2, zero)));
        sums = _mm_add_epi16(sums, _mm_add_epi16(_mm_unpacklo_epi8(p3, zero), _mm_unpackhi_epi8(p3, zero)));
        sums = _mm_add_epi16(sums, _mm_unpackhi_epi64(sums, sums));
        const UInt32 low = (UInt32)_mm_cvtsi128_si32(lo), high = (UInt32)_mm_cvtsi128_si32(hi);
        const UInt64 total = (UInt64)_mm_cvtsi128_si64(sums);
        for (int ch = 0; ch < 3; ++ch)
        {
            mu[ch] = ((int)((total >> (16 * ch)) & 0xffffu) + 8) >> 4;
            mn[ch] = (int)((low >> (8 * ch)) & 0xffu);
            mx[ch] = (int)((high >> (8 * ch)) & 0xffu);
        }
    }
#else
    for (int ch = 0; ch < 3; ++ch)
    {
        const UInt8* bp = block + ch;
        int sum = bp[0], lo = bp[0], hi = bp[0];
        for (int i = 4; i < 64; i += 4)
        {
            sum += bp[i];
            lo = std::min(lo, (int)bp[i]);
            hi = std::max(hi, (int)bp[i]);
        }
        mu[ch] = (sum + 8) >> 4;
        mn[ch] = lo;
        mx[ch] = hi;
    }
#endif

    int cov[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 16; ++i)
    {
        const int r = block[i * 4 + 0] - mu[0];
        const int g = block[i * 4 + 1] - mu[1];
        const int b = block[i * 4 + 2] - mu[2];
        cov[0] += r * r;
        cov[1] += r * g;
        cov[2] += r * b;
        cov[3] += g * g;
        cov[4] += g * b;
        cov[5] += b * b;
    }
    float covf[6];
    for (int i = 0; i < 6; ++i)
        covf[i] = (float)cov[i] / 255.0f;

    // Power iteration from the bounding box's diagonal.
    float vfr = (float)(mx[0] - mn[0]);
    float vfg = (float)(mx[1] - mn[1]);
    float vfb = (float)(mx[2] - mn[2]);
    for (int iter = 0; iter < 4; ++iter)
    {
        const float r = vfr * covf[0] + vfg * covf[1] + vfb * covf[2];
        const float g = vfr * covf[1] + vfg * covf[3] + vfb * covf[4];
        const float b = vfr * covf[2] + vfg * covf[4] + vfb * covf[5];
        vfr = r;
        vfg = g;
        vfb = b;
    }
    double magn = std::fabs(vfr);
    if (std::fabs(vfg) > magn)
        magn = std::fabs(vfg);
    if (std::fabs(vfb) > magn)
        magn = std::fabs(vfb);

    int vr, vg, vb;
    if (magn < 4.0f)
    {
        // Too little spread for a direction: use luminance.
        vr = 299;
        vg = 587;
        vb = 114;
    }
    else
    {
        magn = 512.0 / magn;
        vr = (int)(vfr * magn);
        vg = (int)(vfg * magn);
        vb = (int)(vfb * magn);
    }

    int mind = 0x7fffffff, maxd = -0x7fffffff;
    const UInt8* minp = block;
    const UInt8* maxp = block;
    for (int i = 0; i < 16; ++i)
    {
        const int dot = block[i * 4 + 0] * vr + block[i * 4 + 1] * vg + block[i * 4 + 2] * vb;
        if (dot < mind)
        {
            mind = dot;
            minp = block + i * 4;
        }
        if (dot > maxd)
        {
            maxd = dot;
            maxp = block + i * 4;
        }
    }
    *max16 = As16Bit(maxp[0], maxp[1], maxp[2]);
    *min16 = As16Bit(minp[0], minp[1], minp[2]);
}

inline int ClampToInt(float y, int lo, int hi)
{
    const int x = (int)y;
    return x < lo ? lo : x > hi ? hi : x;
}

// Least-squares end points for the chosen indices; true when they changed.
bool RefineBlock(const DXTTables& t, const UInt8* block, UInt16* max16, UInt16* min16, UInt32 mask)
{
    // Weight of the first end point per index, and the products of the two weights packed into
    // one word (w1*w1 << 16 | w2*w2 << 8 | w1*w2) so the loop accumulates them in one sum.
    static const int w1Tab[4] = {3, 0, 2, 1};
    static const int prods[4] = {0x090000, 0x000900, 0x040102, 0x010402};

    const UInt16 oldMin = *min16;
    const UInt16 oldMax = *max16;
    UInt16 newMin, newMax;
    if ((mask ^ (mask << 2)) < 4)
    {
        // Every pixel has the same index: the system is singular, so match the average colour.
        int r = 8, g = 8, b = 8;
        for (int i = 0; i < 16; ++i)
        {
            r += block[i * 4 + 0];
            g += block[i * 4 + 1];
            b += block[i * 4 + 2];
        }
        r >>= 4;
        g >>= 4;
        b >>= 4;
        newMax = (UInt16)((t.match5[r][0] << 11) | (t.match6[g][0] << 5) | t.match5[b][0]);
        newMin = (UInt16)((t.match5[r][1] << 11) | (t.match6[g][1] << 5) | t.match5[b][1]);
    }
    else
    {
        int akku = 0;
        int at1r = 0, at1g = 0, at1b = 0;
        int at2r = 0, at2g = 0, at2b = 0;
        UInt32 cm = mask;
        for (int i = 0; i < 16; ++i, cm >>= 2)
        {
            const int step = (int)(cm & 3);
            const int w1 = w1Tab[step];
            const int r = block[i * 4 + 0];
            const int g = block[i * 4 + 1];
            const int b = block[i * 4 + 2];
            akku += prods[step];
            at1r += w1 * r;
            at1g += w1 * g;
            at1b += w1 * b;
            at2r += r;
            at2g += g;
            at2b += b;
        }
        at2r = 3 * at2r - at1r;
        at2g = 3 * at2g - at1g;
        at2b = 3 * at2b - at1b;

        const int xx = akku >> 16;
        const int yy = (akku >> 8) & 0xff;
        const int xy = akku & 0xff;
        // Not all indices equal, so the determinant is positive.
        const float frb = 3.0f * 31.0f / 255.0f / (float)(xx * yy - xy * xy);
        const float fg = frb * 63.0f / 31.0f;

        newMax = (UInt16)(ClampToInt((float)(at1r * yy - at2r * xy) * frb + 0.5f, 0, 31) << 11);
        newMax |= (UInt16)(ClampToInt((float)(at1g * yy - at2g * xy) * fg + 0.5f, 0, 63) << 5);
        newMax |= (UInt16)ClampToInt((float)(at1b * yy - at2b * xy) * frb + 0.5f, 0, 31);
        newMin = (UInt16)(ClampToInt((float)(at2r * xx - at1r * xy) * frb + 0.5f, 0, 31) << 11);
        newMin |= (UInt16)(ClampToInt((float)(at2g * xx - at1g * xy) * fg + 0.5f, 0, 63) << 5);
        newMin |= (UInt16)ClampToInt((float)(at2b * xx - at1b * xy) * frb + 0.5f, 0, 31);
    }
    *min16 = newMin;
    *max16 = newMax;
    return oldMin != newMin || oldMax != newMax;
}

void CompressColorBlock(const DXTTables& t, UInt8* dest, const UInt8* block, bool dither)
{
    UInt32 mask;
    UInt16 max16, min16;

    bool uniform = true;
    for (int i = 1; i < 16 && uniform; ++i)
        uniform = memcmp(block + i * 4, block, 4) == 0;

    if (uniform)
    {
        // Every pixel takes the third colour (index 2) between the single-colour end points.
        const int r = block[0], g = block[1], b = block[2];
        mask = 0xaaaaaaaau;
        max16 = (UInt16)((t.match5[r][0] << 11) | (t.match6[g][0] << 5) | t.match5[b][0]);
        min16 = (UInt16)((t.match5[r][1] << 11) | (t.match6[g][1] << 5) | t.match5[b][1]);
    }
    else
    {
        UInt8 dblock[16 * 4];
        UInt8 color[4 * 4];
        if (dither)
            DitherBlock(t, dblock, block);
        const UInt8* fitBlock = dither ? dblock : block;

        OptimizeColorsBlock(fitBlock, &max16, &min16);
        if (max16 != min16)
        {
            EvalColors(t, color, max16, min16);
            mask = dither ? MatchColorsBlock<true>(block, color) : MatchColorsBlock<false>(block, color);
        }
        else
            mask = 0;

        // One refinement pass.
        if (RefineBlock(t, fitBlock, &max16, &min16, mask))
        {
            if (max16 != min16)
            {
                EvalColors(t, color, max16, min16);
                mask = dither ? MatchColorsBlock<true>(block, color) : MatchColorsBlock<false>(block, color);
            }
            else
                mask = 0;
        }
    }

    // The larger end point first keeps the block in four-colour mode.
    if (max16 < min16)
    {
        const UInt16 swap = min16;
        min16 = max16;
        max16 = swap;
        mask ^= 0x55555555u;
    }
    dest[0] = (UInt8)max16;
    dest[1] = (UInt8)(max16 >> 8);
    dest[2] = (UInt8)min16;
    dest[3] = (UInt8)(min16 >> 8);
    dest[4] = (UInt8)mask;
    dest[5] = (UInt8)(mask >> 8);
    dest[6] = (UInt8)(mask >> 16);
    dest[7] = (UInt8)(mask >> 24);
}

// The block's extremes as end points (maximum first) and each pixel's index by a biased linear
// scale between them.
void CompressAlphaBlock(UInt8* dest, const UInt8* block)
{
    int mn = block[3], mx = block[3];
    for (int i = 1; i < 16; ++i)
    {
        const int a = block[i * 4 + 3];
        if (a < mn)
            mn = a;
        else if (a > mx)
            mx = a;
    }
    dest[0] = (UInt8)mx;
    dest[1] = (UInt8)mn;
    dest += 2;

    const int dist = mx - mn;
    const int bias = mn * 7 - (dist >> 1);
    const int dist4 = dist * 4;
    const int dist2 = dist * 2;
    int bits = 0;
    UInt32 mask = 0;
    for (int i = 0; i < 16; ++i)
    {
        int a = block[i * 4 + 3] * 7 - bias;
        int step = 0;
        if (a > dist4)
        {
            step += 4;
            a -= dist4;
        }
        if (a > dist2)
        {
            step += 2;
            a -= dist2;
        }
        if (a > dist)
            step += 1;
        // Step 0 (the minimum) is index 1, step 7 (the maximum) index 0, the others 8 - step.
        int index = -step & 7;
        index ^= (2 > index) ? 1 : 0;

        mask |= (UInt32)index << bits;
        if ((bits += 3) >= 8)
        {
            *dest++ = (UInt8)mask;
            mask >>= 8;
            bits -= 8;
        }
    }
}

void CompressBlock(const DXTTables& t, UInt8* destination, const UInt8* block, bool dxt5, bool dither)
{
    if (dxt5)
    {
        CompressAlphaBlock(destination, block);
        destination += 8;
    }
    CompressColorBlock(t, destination, block, dither);
}
} // namespace

void CompressDXTBlock(UInt8* destination, const UInt8* block, bool dxt5, bool dither)
{
    CompressBlock(GetTables(), destination, block, dxt5, dither);
}

bool FastCompressImage(int width, int height, const UInt8* source, UInt8* destination, size_t destinationSize,
                       bool dxt5, bool highQuality)
{
    if (width < 1 || height < 1)
        return true;
    const size_t blockBytes = dxt5 ? 16 : 8;
    const size_t needed = (size_t)((width + 3) / 4) * (size_t)((height + 3) / 4) * blockBytes;
    if (destinationSize < needed)
    {
        ErrorString(
            Format("DXT compression refused: %d x %d pixels need %zu bytes of blocks, the destination "
                   "holds %zu",
                   width, height, needed, destinationSize));
        return false;
    }
    const DXTTables& tables = GetTables();
    const size_t rowBytes = (size_t)width * 4;
    UInt8 block[64];
    for (int y = 0; y < height; y += 4)
    {
        const int rows = height - y < 4 ? height - y : 4;
        for (int x = 0; x < width; x += 4)
        {
            const int columns = x + 3 < width ? 4 : width - x;
            if (columns == 4 && rows == 4)
            {
                // Inside the image: four whole rows, copied with fixed sizes.
                const UInt8* tile = source + (size_t)y * rowBytes + (size_t)x * 4;
                for (int k = 0; k < 4; ++k)
                    memcpy(block + k * 16, tile + (size_t)k * rowBytes, 16);
                CompressBlock(tables, destination, block, dxt5, highQuality);
                destination += blockBytes;
                continue;
            }
            for (int k = 0; k < rows; ++k)
            {
                UInt8* row = block + k * 16;
                memcpy(row, source + (size_t)(y + k) * rowBytes + (size_t)x * 4, (size_t)columns * 4);
                // 1 column: p0 p0 p0 p0; 2: p0 p1 p0 p1; 3: p0 p1 p2 p1.
                switch (columns)
                {
                case 1:
                    memcpy(row + 4, row, 4);
                    memcpy(row + 8, row, 8);
                    break;
                case 2:
                    memcpy(row + 8, row, 8);
                    break;
                case 3:
                    memcpy(row + 12, row + 4, 4);
                    break;
                default:
                    break;
                }
            }
            // 1 row: four copies of row 0; 2: rows 0 1 0 1; 3: rows 0 1 2 0.
            for (int k = 0; k + rows < 4; ++k)
                memcpy(block + (rows + k) * 16, block + k * 16, 16);

            CompressBlock(tables, destination, block, dxt5, highQuality);
            destination += blockBytes;
        }
    }
    return true;
}

bool FastCompressImageChain(int width, int height, int levels, const UInt8* source, UInt8* destination,
                            size_t destinationSize, bool dxt5, bool highQuality)
{
    const TextureFormat format = dxt5 ? kTexFormatDXT5 : kTexFormatDXT1;
    for (int level = 0; level < levels; ++level)
    {
        const size_t offset = CalculateMipMapOffset(width, height, format, level);
        if (!FastCompressImage(std::max(width >> level, 1), std::max(height >> level, 1),
                               source + CalculateMipMapOffset(width, height, kTexFormatRGBA32, level),
                               destination + std::min(offset, destinationSize),
                               offset < destinationSize ? destinationSize - offset : 0, dxt5, highQuality))
            return false;
    }
    return true;
}
