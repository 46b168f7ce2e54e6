/*
 * Lights one system's input points on the CPU and turns them into output textures. Build copies a
 * core and its input workspace into flat arrays, SetAlbedo then fills the points' reflectance and
 * emission, and SolveSystem relights the points and gathers them row by row into RGBM and
 * direction texels. The lighting buffer carries a solve's point values into the next one, so
 * indirect light builds up over repeated calls. SolveSystem indexes the arrays without checks and
 * relies on Build having accepted the blocks. The row kernels come in SSE2 and wider forms, picked
 * at run time from what the processor supports.
 */
#include "PlatformDependent/Linux/GIKit/KitSolve.h"

#include "PlatformDependent/Linux/GIKit/KitBlocks.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>
#include <xmmintrin.h>

namespace Enlighten
{
namespace
{
typedef Geo::v128 v128;

inline v128 KitSolveVec(float x, float y, float z, float w)
{
    v128 v = {x, y, z, w};
    return v;
}

inline v128 KitSolveVec(const KitVec3& v, float w)
{
    return KitSolveVec(v.x, v.y, v.z, w);
}

// Lane 3 is ignored, so positions with w 1 and cube directions that keep a solid angle in w can be
// passed as they are.
inline float KitSolveDot3(const v128& a, const v128& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// A zero or NaN length gives the zero vector instead of a division by zero. A point with such a
// normal has n·l 0 and so gets no light from the facing tests. Lane 3 of the result is 0 whatever
// the input held.
inline v128 KitSolveNormalize3(const v128& v)
{
    const float length = std::sqrt(KitSolveDot3(v, v));
    if (!(length > 0.0f))
        return KitSolveVec(0, 0, 0, 0);
    const float inverse = 1.0f / length;
    return KitSolveVec(v[0] * inverse, v[1] * inverse, v[2] * inverse, 0.0f);
}

// Right, up and forward of each face, forward the face's axis; x runs along right, rows up.
const float kKitCubeFaceFrames[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {-1, 0, 0}},
    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
    {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
};

// Used by lights without a table of their own. Its constructor reads g_TableSampleIndices, defined
// further down; that works because an array of literals is initialised before any constructor runs
// at start-up.
const InputLightFalloffTable s_KitSolveDefaultFalloff;

// Light arriving at a point from one light, before visibility and albedo.
inline v128 KitSolveLightAt(const SolveLight& solveLight, const v128& position, const v128& normal)
{
    // Directional lights skip the distance part and keep falloff 1. The other types measure the
    // offset from the point to the light, and towardLight then matters only to spots, as their
    // axis.
    const InputLight& light = solveLight.light;
    v128 toward;
    float falloff = 1.0f;
    if (light.m_Type == LIGHT_TYPE_DIRECTIONAL_LIGHT)
        toward = solveLight.towardLight;
    else
    {
        const v128 offset = light.m_Position - position;
        const float distance = std::sqrt(KitSolveDot3(offset, offset));
        // Written as negated comparisons so that NaN fails too. A point exactly at the light has
        // no direction to it, and would otherwise divide by zero in the next step.
        if (!(light.m_Range > 0.0f) || !(distance > 0.0f))
            return KitSolveVec(0, 0, 0, 0);
        toward = offset * (1.0f / distance);
        const InputLightFalloffTable* table = light.m_FalloffTable;
        falloff = (table != nullptr ? table : &s_KitSolveDefaultFalloff)->Evaluate(distance / light.m_Range);
        if (light.m_Type == LIGHT_TYPE_SPOT_LIGHT)
        {
            // Angle between the spot's axis and the way to the point.
            const float cosine = -KitSolveDot3(toward, solveLight.towardLight);
            // Inside the inner cone the falloff stays as it is, so the acos is paid only between
            // the two cones. The dot is negated above because toward runs from the point to the
            // light while the spot's axis runs along the beam.
            if (cosine < solveLight.cosInner)
            {
                if (cosine <= solveLight.cosOuter)
                    return KitSolveVec(0, 0, 0, 0);
                // Rounding can push the cosine of two unit vectors slightly outside -1..1, where
                // acos returns NaN; the clamp prevents that.
                const float angle = std::acos(cosine < -1.0f ? -1.0f : cosine > 1.0f ? 1.0f : cosine);
                const float span = solveLight.halfOuter - solveLight.halfInner;
                // Linear in the angle, not in its cosine: with half angles of 20 and 30 degrees, a
                // point at 25 degrees keeps (30 - 25) / 10 = half the light. Equal half angles
                // give 0 rather than a division by zero.
                falloff *= span > 0.0f ? (solveLight.halfOuter - angle) / span : 0.0f;
            }
        }
    }
    const float facing = KitSolveDot3(normal, toward);
    if (!(facing > 0.0f))
        return KitSolveVec(0, 0, 0, 0);
    const float scale = facing * falloff;
    return KitSolveVec(light.m_Colour[0] * scale, light.m_Colour[1] * scale, light.m_Colour[2] * scale, 0.0f);
}

typedef int KitSolveInts __attribute__((vector_size(16)));

// Four channels in [0, 1] (already clamped) to bytes, × 255 + 0.5 truncated, stored at once.
inline void KitSolveStoreBytes(const v128& unit, UInt8* out)
{
    // Channel 0 lands in the lowest byte. 0.5 becomes 127.5 + 0.5 = 128 and 1 becomes 255.5,
    // truncated to 255, so input inside [0, 1] cannot leave the byte range.
    const __m128i words = _mm_cvttps_epi32((__m128)(unit * 255.0f + 0.5f));
    const __m128i halves = _mm_packs_epi32(words, words);
    const int packed = _mm_cvtsi128_si32(_mm_packus_epi16(halves, halves));
    memcpy(out, &packed, 4);
}

// k / 255 for the RGBM multipliers of colours up to 8 (k up to 2040), as the division gives it.
struct KitSolveMultipliers
{
    float values[2041];
    KitSolveMultipliers()
    {
        for (int k = 0; k < 2041; ++k)
            values[k] = (float)k / 255.0f;
    }
};
const KitSolveMultipliers s_KitSolveMultipliers;

// RGBM with multiplier 8: c' = c / 8, M = ceil(max(0.02, c') × 255) / 255, rgb = min(1, c' / M),
// alpha = min(1, M).
inline void KitSolveEncodeRGBM(const v128& colour, UInt8* out)
{
    const v128 zero = {0, 0, 0, 0}, one = {1, 1, 1, 1};
    // The comparison is false for NaN as well as for negative lanes, so both become 0 here and no
    // NaN reaches the integer conversion below.
    const v128 scaled = (colour > zero ? colour : zero) * 0.125f;
    float m = scaled[1] > scaled[0] ? scaled[1] : scaled[0];
    m = scaled[2] > m ? scaled[2] : m;
    // The floor keeps the later division away from zero: 0.02 × 255 = 5.1 rounds up to 6, so black
    // is stored as rgb 0 with alpha 6.
    m = m > 0.02f ? m : 0.02f;
    // ceil for the positive range; past 2^30 every channel is 1 anyway.
    float x = m * 255.0f;
    // Converting a float beyond the int range is undefined, so huge and infinite values are capped
    // first.
    x = x < 1073741824.0f ? x : 1073741824.0f;
    const int whole = (int)x;
    // Rounding up keeps the multiplier at or above the brightest channel, so rgb stays within 1.
    // Colour (1, 1, 1) scales to 0.125, x is 31.875, up is 32, and the bytes come out as 254, 254,
    // 254 with alpha 32.
    const int up = whole + (x > (float)whole ? 1 : 0);
    // up reaches 2040 when the scaled maximum is 8, which is a colour channel of 64. Anything
    // brighter takes the division, so the table is not read past its last entry.
    const float multiplier = up <= 2040 ? s_KitSolveMultipliers.values[up] : (float)up / 255.0f;
    v128 unit = scaled / multiplier;
    unit = unit < one ? unit : one;
    // Above a channel of 8 the alpha saturates while rgb keeps the ratio between channels: (16, 8,
    // 0) has multiplier 2 and is stored as 255, 128, 0, 255, the same bytes as (8, 4, 0).
    unit[3] = multiplier < 1.0f ? multiplier : 1.0f;
    KitSolveStoreBytes(unit, out);
}

// One row's gather: per texel its sky light plus the weighted sum of its points' (B, p·l, l)
// records.
void KitSolveGatherRowSSE2(const UInt32* offsets, const UInt32* sources, const float* weights,
                           const v128* gathered, const v128* sky, v128* rowSums, int width)
{
    // offsets needs width + 1 readable entries, since a texel's end is the next texel's start. The
    // offsets count from the beginning of sources and weights, so a caller moves only the offsets
    // pointer to reach a later row. rowSums receives two vectors per texel, lighting first and
    // arrival second.
    for (int x = 0; x < width; ++x)
    {
        // Two chains each, so the adds of neighbouring entries overlap.
        v128 sum1 = {0, 0, 0, 0}, arrival0 = sum1, arrival1 = sum1;
        // Sky light enters only the lighting sum. The arrival sum has no part for it, so the
        // encoded direction comes from the input points alone.
        v128 sum0 = sky != nullptr ? sky[x] : sum1;
        UInt32 k = offsets[x];
        const UInt32 end = offsets[x + 1];
        for (; k + 1 < end; k += 2)
        {
            const v128* point0 = gathered + 2 * (size_t)sources[k];
            const v128* point1 = gathered + 2 * (size_t)sources[k + 1];
            const float weight0 = weights[k], weight1 = weights[k + 1];
            sum0 += point0[0] * weight0;
            arrival0 += point0[1] * weight0;
            sum1 += point1[0] * weight1;
            arrival1 += point1[1] * weight1;
        }
        // An odd entry count leaves one entry over, which joins the first chain.
        if (k < end)
        {
            const v128* point = gathered + 2 * (size_t)sources[k];
            sum0 += point[0] * weights[k];
            arrival0 += point[1] * weights[k];
        }
        rowSums[2 * x] = sum0 + sum1;
        rowSums[2 * x + 1] = arrival0 + arrival1;
    }
}

// The same sums, both records of a point in one 8-wide product (same roundings as above).
typedef float KitSolveWide __attribute__((vector_size(32), aligned(16), may_alias));
// The wide type is declared with 16-byte alignment because the v128 arrays promise no more than
// that; without it the compiler could use aligned 32-byte loads, which fault. Only this function
// is built for AVX, so it may be called only after the processor has reported support.
__attribute__((target("avx"))) void KitSolveGatherRowAVX(const UInt32* offsets, const UInt32* sources,
                                                         const float* weights, const v128* gathered,
                                                         const v128* sky, v128* rowSums, int width)
{
    for (int x = 0; x < width; ++x)
    {
        // The sky light starts the lighting half.
        KitSolveWide sum1 = {0, 0, 0, 0, 0, 0, 0, 0}, sum2 = sum1, sum3 = sum1, sum0 = sum1;
        // The low four lanes hold the lighting record and the high four the arrival record, so the
        // sky goes into the low half and the high half starts at zero.
        if (sky != nullptr)
            sum0 = KitSolveWide{sky[x][0], sky[x][1], sky[x][2], sky[x][3], 0, 0, 0, 0};
        UInt32 k = offsets[x];
        const UInt32 end = offsets[x + 1];
        // Four chains, so the adds of neighbouring entries overlap.
        for (; k + 3 < end; k += 4)
        {
            sum0 += *reinterpret_cast<const KitSolveWide*>(gathered + 2 * (size_t)sources[k]) * weights[k];
            sum1 += *reinterpret_cast<const KitSolveWide*>(gathered + 2 * (size_t)sources[k + 1]) *
                    weights[k + 1];
            sum2 += *reinterpret_cast<const KitSolveWide*>(gathered + 2 * (size_t)sources[k + 2]) *
                    weights[k + 2];
            sum3 += *reinterpret_cast<const KitSolveWide*>(gathered + 2 * (size_t)sources[k + 3]) *
                    weights[k + 3];
        }
        // The zero to three entries left over go into the first chain, after which the four chains
        // are folded into one pair and written as the texel's two vectors.
        for (; k < end; ++k)
            sum0 += *reinterpret_cast<const KitSolveWide*>(gathered + 2 * (size_t)sources[k]) * weights[k];
        sum0 += sum2;
        sum1 += sum3;
        *reinterpret_cast<KitSolveWide*>(rowSums + 2 * x) = sum0 + sum1;
    }
}

typedef void (*KitSolveGatherRowFunction)(const UInt32*, const UInt32*, const float*, const v128*,
                                          const v128*, v128*, int);
// The AVX kernel is handed out only when the processor reports AVX; elsewhere its instructions
// would fault, so the SSE2 kernel is returned.
KitSolveGatherRowFunction KitSolveChooseGatherRow()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") ? &KitSolveGatherRowAVX : &KitSolveGatherRowSSE2;
}

// Four texels' channel c (0..3) to bytes at bit 8c of each texel's word.
inline __m128i KitSolveChannelBytes(__m128 unit, int shift)
{
    // There is no mask after the shift, so unit must already lie in [0, 1]: the rounded value then
    // fits 8 bits and the callers can OR the channels together. A larger value would spill into
    // the next channel.
    const __m128i bytes =
        _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(unit, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
    return shift == 0    ? bytes
           : shift == 8  ? _mm_slli_epi32(bytes, 8)
           : shift == 16 ? _mm_slli_epi32(bytes, 16)
                         : _mm_slli_epi32(bytes, 24);
}

// KitSolveEncodeRGBM for four texels (colours in rows[0], rows[2], rows[4], rows[6]).
inline void KitSolveEncodeRGBM4(const v128* rows, UInt8* out)
{
    // The stride of two skips the arrival vectors that lie between the colours. After the
    // transpose r, g and b each hold one channel of the four texels, and the fourth lane is not
    // used.
    __m128 r = (__m128)rows[0], g = (__m128)rows[2], b = (__m128)rows[4], a = (__m128)rows[6];
    _MM_TRANSPOSE4_PS(r, g, b, a);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), eighth = _mm_set1_ps(0.125f);
    // _mm_max_ps returns its second operand when either is NaN, so zero has to come second. That
    // gives NaN the same result, 0, as the comparison in the one-texel form.
    r = _mm_mul_ps(_mm_max_ps(r, zero), eighth);
    g = _mm_mul_ps(_mm_max_ps(g, zero), eighth);
    b = _mm_mul_ps(_mm_max_ps(b, zero), eighth);
    const __m128 m = _mm_max_ps(_mm_max_ps(r, g), _mm_max_ps(b, _mm_set1_ps(0.02f)));
    const __m128 x = _mm_min_ps(_mm_mul_ps(m, _mm_set1_ps(255.0f)), _mm_set1_ps(1073741824.0f));
    const __m128i whole = _mm_cvttps_epi32(x);
    // ceil: one more where truncation dropped a fraction (the comparison's all-ones is -1).
    const __m128i up = _mm_sub_epi32(whole, _mm_castps_si128(_mm_cmpgt_ps(x, _mm_cvtepi32_ps(whole))));
    const __m128 multiplier = _mm_div_ps(_mm_cvtepi32_ps(up), _mm_set1_ps(255.0f));
    const __m128i packed =
        _mm_or_si128(_mm_or_si128(KitSolveChannelBytes(_mm_min_ps(_mm_div_ps(r, multiplier), one), 0),
                                  KitSolveChannelBytes(_mm_min_ps(_mm_div_ps(g, multiplier), one), 8)),
                     _mm_or_si128(KitSolveChannelBytes(_mm_min_ps(_mm_div_ps(b, multiplier), one), 16),
                                  KitSolveChannelBytes(_mm_min_ps(multiplier, one), 24)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
}

// Four texels' directions (arrivals in rows[1], rows[3], rows[5], rows[7]) as (0.5d + 0.5, 1).
inline void KitSolveEncodeDirections4(const v128* rows, const float* px, const float* py, const float* pz,
                                      UInt8* out)
{
    // An arrival is the sum of weight × brightness × (position, 1), so its xyz is a weighted sum
    // of positions and aw the total weight. Subtracting the texel's position × aw leaves the
    // vector to the weighted centre, scaled by aw, without dividing by a total that may be 0.
    __m128 ax = (__m128)rows[1], ay = (__m128)rows[3], az = (__m128)rows[5], aw = (__m128)rows[7];
    _MM_TRANSPOSE4_PS(ax, ay, az, aw);
    const __m128 tx = _mm_sub_ps(ax, _mm_mul_ps(_mm_loadu_ps(px), aw));
    const __m128 ty = _mm_sub_ps(ay, _mm_mul_ps(_mm_loadu_ps(py), aw));
    const __m128 tz = _mm_sub_ps(az, _mm_mul_ps(_mm_loadu_ps(pz), aw));
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);
    const __m128 length =
        _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(tx, tx), _mm_mul_ps(ty, ty)), _mm_mul_ps(tz, tz)));
    // For length 0 the division gives infinity, and the mask turns it into scale 0. The components
    // then encode as 0.5, byte 128, for a texel that receives nothing.
    const __m128 scale = _mm_and_ps(_mm_cmpgt_ps(length, zero), _mm_div_ps(half, length));
    // As in the colour kernel, zero is the second operand of the max so that a NaN component
    // becomes 0 before the integer conversion.
    auto unit = [&](__m128 t)
    { return _mm_min_ps(_mm_max_ps(_mm_add_ps(_mm_mul_ps(t, scale), half), zero), one); };
    const __m128i packed =
        _mm_or_si128(_mm_or_si128(KitSolveChannelBytes(unit(tx), 0), KitSolveChannelBytes(unit(ty), 8)),
                     _mm_or_si128(KitSolveChannelBytes(unit(tz), 16), _mm_set1_epi32((int)0xFF000000u)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
}

// One texel's direction, as the four-texel form computes it.
inline void KitSolveEncodeDirection(const v128& arrival, const v128& position, UInt8* out)
{
    // Two points of equal weight 1 at (0, 0, 2) and (2, 0, 2) give arrival (2, 0, 4, 2). For a
    // texel at the origin toward is (2, 0, 4), the unit direction about (0.447, 0, 0.894), and the
    // bytes 185, 128, 242, 255.
    const v128 toward = arrival - position * arrival[3];
    const float length = std::sqrt(toward[0] * toward[0] + toward[1] * toward[1] + toward[2] * toward[2]);
    const float scale = length > 0.0f ? 0.5f / length : 0.0f;
    const v128 zero = {0, 0, 0, 0}, one = {1, 1, 1, 1};
    v128 unit = toward * scale + 0.5f;
    unit = unit > zero ? unit : zero;
    unit = unit < one ? unit : one;
    unit[3] = 1.0f;
    KitSolveStoreBytes(unit, out);
}

// A gathered row of (lighting, arrival) pairs into RGBM and direction texels; either output may be
// null. positions: the row's texel positions, x, y and z apart.
typedef void (*KitSolveEncodeRowFunction)(const v128* rowSums, const float* const* positions, int width,
                                          UInt8* irradiance, UInt8* directional);

// Full groups of four use the vector kernels and the last zero to three texels the one-texel
// forms. Both must keep doing the same arithmetic, or a texel's bytes would depend on its column
// and the row's width. The stores are unaligned, so the outputs may start at any address.
void KitSolveEncodeRowSSE2(const v128* rowSums, const float* const* positions, int width, UInt8* irradiance,
                           UInt8* directional)
{
    const float *px = positions[0], *py = positions[1], *pz = positions[2];
    int x = 0;
    for (; x + 4 <= width; x += 4)
    {
        if (irradiance != nullptr)
            KitSolveEncodeRGBM4(rowSums + 2 * x, irradiance + 4 * x);
        if (directional != nullptr)
            KitSolveEncodeDirections4(rowSums + 2 * x, px + x, py + x, pz + x, directional + 4 * x);
    }
    for (; x < width; ++x)
    {
        if (irradiance != nullptr)
            KitSolveEncodeRGBM(rowSums[2 * x], irradiance + 4 * x);
        if (directional != nullptr)
            KitSolveEncodeDirection(rowSums[2 * x + 1], KitSolveVec(px[x], py[x], pz[x], 1.0f),
                                    directional + 4 * x);
    }
}

// GCC refuses to inline an always_inline function into a caller built for a lesser target, so
// helpers marked with this can be used only from functions that are themselves built for AVX2.
#define KIT_SOLVE_AVX2 __attribute__((target("avx2"), always_inline)) inline

KIT_SOLVE_AVX2 __m256i KitSolveByte8(__m256 unit)
{
    return _mm256_cvttps_epi32(
        _mm256_add_ps(_mm256_mul_ps(unit, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
}

// Eight texels' channels to bytes, channel c at bit 8c of each texel's word.
KIT_SOLVE_AVX2 __m256i KitSolveBytes8(__m256 c0, __m256 c1, __m256 c2, __m256 c3)
{
    return _mm256_or_si256(
        _mm256_or_si256(KitSolveByte8(c0), _mm256_slli_epi32(KitSolveByte8(c1), 8)),
        _mm256_or_si256(_mm256_slli_epi32(KitSolveByte8(c2), 16), _mm256_slli_epi32(KitSolveByte8(c3), 24)));
}

// A direction's component t into [0, 1]: t × (0.5 / length) + 0.5, clamped.
KIT_SOLVE_AVX2 __m256 KitSolveDirectionUnit8(__m256 t, __m256 scale)
{
    const __m256 half = _mm256_set1_ps(0.5f);
    return _mm256_min_ps(_mm256_max_ps(_mm256_add_ps(_mm256_mul_ps(t, scale), half), _mm256_setzero_ps()),
                         _mm256_set1_ps(1.0f));
}

// The four-texel kernels eight texels wide: the same operations in the same order, so the same bytes.
__attribute__((target("avx2"))) void KitSolveEncodeRowAVX2(const v128* rowSums, const float* const* positions,
                                                           int width, UInt8* irradiance, UInt8* directional)
{
    const float *px = positions[0], *py = positions[1], *pz = positions[2];
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), half = _mm256_set1_ps(0.5f);
    int x = 0;
    for (; x + 8 <= width; x += 8)
    {
        // Texel k's pair is row k of an 8 × 8 matrix; its columns are the channels of all eight.
        const float* rows = reinterpret_cast<const float*>(rowSums + 2 * x);
        // AVX unpacks and shuffles work within each 128-bit half, so the transpose takes three
        // steps: interleave neighbouring rows, join pairs into four rows, and last let
        // permute2f128 bring rows 0-3 and 4-7 together.
        const __m256 t0 = _mm256_unpacklo_ps(_mm256_loadu_ps(rows), _mm256_loadu_ps(rows + 8));
        const __m256 t1 = _mm256_unpackhi_ps(_mm256_loadu_ps(rows), _mm256_loadu_ps(rows + 8));
        const __m256 t2 = _mm256_unpacklo_ps(_mm256_loadu_ps(rows + 16), _mm256_loadu_ps(rows + 24));
        const __m256 t3 = _mm256_unpackhi_ps(_mm256_loadu_ps(rows + 16), _mm256_loadu_ps(rows + 24));
        const __m256 t4 = _mm256_unpacklo_ps(_mm256_loadu_ps(rows + 32), _mm256_loadu_ps(rows + 40));
        const __m256 t5 = _mm256_unpackhi_ps(_mm256_loadu_ps(rows + 32), _mm256_loadu_ps(rows + 40));
        const __m256 t6 = _mm256_unpacklo_ps(_mm256_loadu_ps(rows + 48), _mm256_loadu_ps(rows + 56));
        const __m256 t7 = _mm256_unpackhi_ps(_mm256_loadu_ps(rows + 48), _mm256_loadu_ps(rows + 56));
        // s0 holds column 0 of rows 0-3 in its low half and column 4 in its high half, and so on.
        const __m256 s0 = _mm256_shuffle_ps(t0, t2, 0x44), s1 = _mm256_shuffle_ps(t0, t2, 0xEE);
        const __m256 s2 = _mm256_shuffle_ps(t1, t3, 0x44), s3 = _mm256_shuffle_ps(t1, t3, 0xEE);
        const __m256 s4 = _mm256_shuffle_ps(t4, t6, 0x44), s5 = _mm256_shuffle_ps(t4, t6, 0xEE);
        const __m256 s6 = _mm256_shuffle_ps(t5, t7, 0x44), s7 = _mm256_shuffle_ps(t5, t7, 0xEE);
        if (irradiance != nullptr)
        {
            const __m256 eighth = _mm256_set1_ps(0.125f);
            // Selector 0x20 joins the low halves, which hold columns 0-3, the lighting. Column 3
            // is not fetched because alpha is made from the multiplier.
            const __m256 r = _mm256_mul_ps(_mm256_max_ps(_mm256_permute2f128_ps(s0, s4, 0x20), zero), eighth);
            const __m256 g = _mm256_mul_ps(_mm256_max_ps(_mm256_permute2f128_ps(s1, s5, 0x20), zero), eighth);
            const __m256 b = _mm256_mul_ps(_mm256_max_ps(_mm256_permute2f128_ps(s2, s6, 0x20), zero), eighth);
            const __m256 m = _mm256_max_ps(_mm256_max_ps(r, g), _mm256_max_ps(b, _mm256_set1_ps(0.02f)));
            const __m256 top =
                _mm256_min_ps(_mm256_mul_ps(m, _mm256_set1_ps(255.0f)), _mm256_set1_ps(1073741824.0f));
            const __m256i whole = _mm256_cvttps_epi32(top);
            const __m256i up = _mm256_sub_epi32(
                whole, _mm256_castps_si256(_mm256_cmp_ps(top, _mm256_cvtepi32_ps(whole), _CMP_GT_OQ)));
            const __m256 multiplier = _mm256_div_ps(_mm256_cvtepi32_ps(up), _mm256_set1_ps(255.0f));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(irradiance + 4 * x),
                                KitSolveBytes8(_mm256_min_ps(_mm256_div_ps(r, multiplier), one),
                                               _mm256_min_ps(_mm256_div_ps(g, multiplier), one),
                                               _mm256_min_ps(_mm256_div_ps(b, multiplier), one),
                                               _mm256_min_ps(multiplier, one)));
        }
        if (directional != nullptr)
        {
            // Selector 0x31 joins the high halves, columns 4-7, which are the arrival's x, y, z
            // and w. The w column comes from s3 and s7.
            const __m256 aw = _mm256_permute2f128_ps(s3, s7, 0x31);
            const __m256 tx = _mm256_sub_ps(_mm256_permute2f128_ps(s0, s4, 0x31),
                                            _mm256_mul_ps(_mm256_loadu_ps(px + x), aw));
            const __m256 ty = _mm256_sub_ps(_mm256_permute2f128_ps(s1, s5, 0x31),
                                            _mm256_mul_ps(_mm256_loadu_ps(py + x), aw));
            const __m256 tz = _mm256_sub_ps(_mm256_permute2f128_ps(s2, s6, 0x31),
                                            _mm256_mul_ps(_mm256_loadu_ps(pz + x), aw));
            const __m256 length = _mm256_sqrt_ps(_mm256_add_ps(
                _mm256_add_ps(_mm256_mul_ps(tx, tx), _mm256_mul_ps(ty, ty)), _mm256_mul_ps(tz, tz)));
            const __m256 scale =
                _mm256_and_ps(_mm256_cmp_ps(length, zero, _CMP_GT_OQ), _mm256_div_ps(half, length));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(directional + 4 * x),
                                KitSolveBytes8(KitSolveDirectionUnit8(tx, scale),
                                               KitSolveDirectionUnit8(ty, scale),
                                               KitSolveDirectionUnit8(tz, scale), one));
        }
    }
    // The last zero to seven texels go to the SSE2 form: a row of 13 is done as eight, four and
    // one. A null output has to stay null here, because adding the offset would make it look like
    // a buffer to write.
    const float* rest[3] = {px + x, py + x, pz + x};
    KitSolveEncodeRowSSE2(rowSums + 2 * x, rest, width - x,
                          irradiance != nullptr ? irradiance + 4 * x : nullptr,
                          directional != nullptr ? directional + 4 * x : nullptr);
}

KitSolveEncodeRowFunction KitSolveChooseEncodeRow()
{
    __builtin_cpu_init();
    // The wide encoder shifts 256-bit integers, which needs AVX2, while the wide gather needs only
    // AVX. A processor with AVX alone therefore runs the wide gather with the SSE2 encoder.
    return __builtin_cpu_supports("avx2") ? &KitSolveEncodeRowAVX2 : &KitSolveEncodeRowSSE2;
}

// n·toward of every point, summed in the order KitSolveDot3 sums it.
void KitSolveFacing(const CpuSystemSolveData& data, const v128& toward, float* facing)
{
    // Reads the normals stored axis by axis so that four points load at once. Negative results are
    // kept as they are; SolveSystem masks them when it applies the light.
    const float *nx = data.pointNormalAxes[0].data(), *ny = data.pointNormalAxes[1].data(),
                *nz = data.pointNormalAxes[2].data();
    const __m128 tx = _mm_set1_ps(toward[0]), ty = _mm_set1_ps(toward[1]), tz = _mm_set1_ps(toward[2]);
    const int n = data.numPoints;
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(facing + i, _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(nx + i), tx),
                                                        _mm_mul_ps(_mm_loadu_ps(ny + i), ty)),
                                             _mm_mul_ps(_mm_loadu_ps(nz + i), tz)));
    for (; i < n; ++i)
        facing[i] = nx[i] * toward[0] + ny[i] * toward[1] + nz[i] * toward[2];
}

void KitSolveSkyTerms(CpuSystemSolveData& data, const EnvironmentLighting* environment)
{
    // Versions start at 1, so version 0 stands for no environment.
    const UInt64 version = environment != nullptr ? environment->version : 0;
    // Each Irradiance call walks the whole cube map, so the terms are kept until the version
    // changes. An environment whose contents change must therefore get a new version, or the old
    // sky light stays in use.
    if (data.skyValid && data.skyVersion == version)
        return;
    // Cleared before the environment is looked at, so going from an environment to none removes
    // the old sky light.
    data.pointSkyLight.assign(data.numPoints, KitSolveVec(0, 0, 0, 0));
    data.texelSkyLight.assign(data.texelSky.size(), KitSolveVec(0, 0, 0, 0));
    data.texelSkyLit = false;
    if (environment != nullptr)
    {
        for (int i = 0; i < data.numPoints; ++i)
            if (data.pointSky[i] != 0.0f)
                data.pointSkyLight[i] = environment->Irradiance(data.pointNormals[i]) * data.pointSky[i];
        for (size_t t = 0; t < data.texelSky.size(); ++t)
            if (data.texelSky[t] != 0.0f)
            {
                data.texelSkyLight[t] = environment->Irradiance(data.texelNormals[t]) * data.texelSky[t];
                // Stays false when no texel sees the sky or there is no environment, and
                // SolveSystem then passes a null sky to the gather.
                data.texelSkyLit = true;
            }
    }
    data.skyVersion = version;
    data.skyValid = true;
}
} // namespace

// Distances as fractions of the light's range, at which the table is sampled. From entry 1 on they
// must strictly fall, because Evaluate scans them in that order and divides by the gap between
// neighbours.
const float InputLightFalloffTable::g_TableSampleIndices[kTableSize] = {
    1.0f,  1.0f,      0.681385f, 0.534522f, 0.443203f, 0.377964f, 0.327327f,  0.285714f,
    0.25f, 0.218218f, 0.188982f, 0.161165f, 0.133631f, 0.104828f, 0.0714286f, 0.0f,
};

InputLightFalloffTable::InputLightFalloffTable()
{
    for (int i = 0; i < kTableSize; ++i)
    {
        const float d = g_TableSampleIndices[i];
        // The curve (1 - d²)² is 1 at the light and reaches 0 at the range with zero slope, so a
        // light fades out without a visible edge. At d = 0.25 it is 0.9375² = 0.879.
        const float inner = 1.0f - d * d;
        m_Table[i] = inner * inner;
    }
    m_Table[kTableSize - 1] = 1.0f;
}

float InputLightFalloffTable::Evaluate(float x) const
{
    // NaN also ends here, since the comparison is false for it. In a table as constructed, entry 0
    // is 0, so there is no light at the range or beyond.
    if (!(x < 1.0f))
        return m_Table[0];
    if (!(x > 0.0f))
        return m_Table[kTableSize - 1];
    // The samples fall from 1 to 0; entries 0 and 1 share distance 1.
    for (int i = 1; i < kTableSize - 1; ++i)
    {
        const float upper = g_TableSampleIndices[i], lower = g_TableSampleIndices[i + 1];
        if (x >= lower)
        {
            // For x = 0.5 the scan stops at i = 3, between 0.534522 and 0.443203, and t is 0.378.
            // The table values there are 0.5102 and 0.6457, so the result is 0.5614, against
            // 0.5625 from the curve itself.
            const float t = (upper - x) / (upper - lower);
            return m_Table[i] + (m_Table[i + 1] - m_Table[i]) * t;
        }
    }
    // Not reached for x inside (0, 1), because the last sample is 0 and the scan ends there at the
    // latest.
    return m_Table[kTableSize - 1];
}

// Samples texel centres: at resolution 2 the columns lie at u = -0.5 and 0.5. Face 0, texel (0, 0)
// gives (1, 0.5, 0.5) before normalising, so row 0 is on the positive y side of that face. face
// must be 0..5 and resolution positive; neither is checked.
Geo::v128 CubeFaceTexelDirection(int face, int x, int y, int resolution)
{
    const float u = 2.0f * ((float)x + 0.5f) / (float)resolution - 1.0f;
    const float v = 2.0f * ((float)y + 0.5f) / (float)resolution - 1.0f;
    const float(*frame)[3] = kKitCubeFaceFrames[face];
    return KitSolveNormalize3(KitSolveVec(frame[2][0] + u * frame[0][0] + v * frame[1][0],
                                          frame[2][1] + u * frame[0][1] + v * frame[1][1],
                                          frame[2][2] + u * frame[0][2] + v * frame[1][2], 0.0f));
}

bool EnvironmentLighting::Set(const Geo::GeoGuid& guid, int faceResolution, const float* data,
                              UInt64 newVersion)
{
    // Rejected before any member changes, so a failed call leaves the previous environment in
    // place. data must hold 6 × resolution² texels of four floats, face by face and row by row.
    if (data == nullptr || faceResolution <= 0 || faceResolution > 256)
        return false;
    id = guid;
    resolution = faceResolution;
    version = newVersion;
    const size_t count = (size_t)6 * faceResolution * faceResolution;
    texels.resize(count);
    directions.resize(count);
    // Four sums per colour channel: the plain value, then the value times the direction's x, y and
    // z. Doubles keep the small additions from being lost over up to 393216 texels.
    double sums[12] = {}, weightSum = 0.0;
    size_t t = 0;
    for (int face = 0; face < 6; ++face)
        for (int y = 0; y < faceResolution; ++y)
            for (int x = 0; x < faceResolution; ++x, ++t)
            {
                const float* texel = data + t * 4;
                texels[t] = KitSolveVec(texel[0], texel[1], texel[2], texel[3]);
                // Solid angle of a cube texel: its area over the cubed distance.
                const float u = 2.0f * ((float)x + 0.5f) / (float)faceResolution - 1.0f;
                const float v = 2.0f * ((float)y + 0.5f) / (float)faceResolution - 1.0f;
                const float area = 4.0f / ((float)faceResolution * (float)faceResolution);
                const float r2 = 1.0f + u * u + v * v;
                const float solidAngle = area / (r2 * std::sqrt(r2));
                v128 direction = CubeFaceTexelDirection(face, x, y, faceResolution);
                // Irradiance reads the solid angle back from this lane, so the directions are not
                // plain unit vectors with w 0.
                direction[3] = solidAngle;
                directions[t] = direction;
                weightSum += solidAngle;
                for (int c = 0; c < 3; ++c)
                {
                    const double value = (double)texel[c] * solidAngle;
                    sums[c * 4 + 0] += value;
                    sums[c * 4 + 1] += value * direction[0];
                    sums[c * 4 + 2] += value * direction[1];
                    sums[c * 4 + 3] += value * direction[2];
                }
            }
    // Least-squares fit c0 + c·ω over the sphere: c0 the mean, c = 3 × the mean of f·ω.
    for (int c = 0; c < 3; ++c)
    {
        // Dividing by the summed weights instead of 4π cancels the error of the solid angle
        // estimate. With one texel per face each weight is 4, 24 in all against about 12.57, yet a
        // constant environment still gives exactly its own mean. The factor 3 below undoes the
        // mean of a squared direction component over the sphere, which is 1/3.
        l1[c * 4 + 0] = (float)(sums[c * 4 + 0] / weightSum);
        for (int k = 1; k < 4; ++k)
            l1[c * 4 + k] = (float)(3.0 * sums[c * 4 + k] / weightSum);
    }
    return true;
}

// The cosine-weighted average of the texels in front of the normal. It is divided by the weights
// actually summed, so an environment of constant 1 gives 1, not π. A zero normal faces no texel
// and gets zero.
Geo::v128 EnvironmentLighting::Irradiance(const Geo::v128& normal) const
{
    v128 sum = KitSolveVec(0, 0, 0, 0);
    float weightSum = 0.0f;
    for (size_t t = 0; t < texels.size(); ++t)
    {
        const float facing = KitSolveDot3(normal, directions[t]);
        if (facing > 0.0f)
        {
            const float weight = facing * directions[t][3];
            sum += texels[t] * weight;
            weightSum += weight;
        }
    }
    return weightSum > 0.0f ? sum * (1.0f / weightSum) : KitSolveVec(0, 0, 0, 0);
}

// Every check comes before the first write, so a false return leaves the earlier contents usable.
// The arrays are copied, so the blocks need not outlive the call. After success the albedo is
// white and the emission zero until SetAlbedo is called.
bool CpuSystemSolveData::Build(const RadSystemCore& core, const InputWorkspace& workspace,
                               const PrecomputedVisibilityData* visibility)
{
    const UInt32 n = workspace.GetPointCount();
    const size_t texelCount = (size_t)core.outputWidth * (size_t)core.outputHeight;
    // The readers checked each block alone; here they must describe the same system.
    if (core.pointCount != n || core.outputWidth <= 0 || core.outputHeight <= 0 ||
        core.GetTexelCount() != texelCount || core.texelTransport.GetRowCount() != texelCount ||
        core.albedoWidth <= 0 || core.albedoHeight <= 0)
        return false;
    const bool hasTransport = workspace.HasSection(kInputWorkspaceTransportSection);
    if (hasTransport &&
        (workspace.pointTransport.GetRowCount() != n || workspace.pointSkyVisibility.size() != n))
        return false;
    if (visibility != nullptr && visibility->length != n)
        return false;
    // The solve uses the sources as indices without a test, so they are checked against this
    // workspace's point count here.
    for (UInt32 k = 0; k < core.texelTransport.GetCount(); ++k)
        if (core.texelTransport.sources[k] >= n)
            return false;
    if (hasTransport)
        for (UInt32 k = 0; k < workspace.pointTransport.GetCount(); ++k)
            if (workspace.pointTransport.sources[k] >= n)
                return false;

    numPoints = (int)n;
    outputWidth = core.outputWidth;
    outputHeight = core.outputHeight;
    albedoWidth = core.albedoWidth;
    albedoHeight = core.albedoHeight;
    pointPositions.resize(n);
    pointNormals.resize(n);
    for (std::vector<float>& axis : pointNormalAxes)
        axis.resize(n);
    pointAlbedoTexel.resize(n);
    // The defaults for missing data: without the transport section a point sees no sky, and
    // without visibility data it is fully open to the lights.
    pointSky.assign(n, 0.0f);
    pointVisibility.assign(n, 1.0f);
    for (UInt32 i = 0; i < n; ++i)
    {
        const InputPoint& point = workspace.points[i];
        // w is 1 so that scaling a position by a brightness leaves that brightness in w, where the
        // direction encoder expects the total weight.
        pointPositions[i] = KitSolveVec(point.position, 1.0f);
        pointNormals[i] = KitSolveNormalize3(KitSolveVec(point.normal, 0.0f));
        for (int c = 0; c < 3; ++c)
            pointNormalAxes[c][i] = pointNormals[i][c];
        const UInt32 x = point.albedoTexel.x, y = point.albedoTexel.y;
        // Row-major index: texel (3, 2) in a texture 64 wide is 2 × 64 + 3 = 131. Coordinates
        // outside the texture fall back to texel 0, so SetAlbedo reads within the given size.
        pointAlbedoTexel[i] = x < (UInt32)albedoWidth && y < (UInt32)albedoHeight ? y * albedoWidth + x : 0;
        if (hasTransport)
            pointSky[i] = workspace.pointSkyVisibility[i];
        if (visibility != nullptr)
            pointVisibility[i] = visibility->GetBytes()[i] / 255.0f;
    }
    if (hasTransport)
    {
        pointOffsets = workspace.pointTransport.offsets;
        pointSources = workspace.pointTransport.sources;
        pointWeights = workspace.pointTransport.weights;
    }
    else
    {
        // Empty offsets are how SolveSystem recognises that there is no bounce transport, so
        // arrays from an earlier Build must go.
        pointOffsets.clear();
        pointSources.clear();
        pointWeights.clear();
    }

    texelNormals.resize(texelCount);
    texelSky.resize(texelCount);
    texelOffsets = core.texelTransport.offsets;
    texelSources = core.texelTransport.sources;
    texelWeights = core.texelTransport.weights;
    for (std::vector<float>& axis : texelPositions)
        axis.resize(texelCount);
    for (size_t t = 0; t < texelCount; ++t)
    {
        const RadTexel& texel = core.texels[t];
        texelNormals[t] = KitSolveNormalize3(KitSolveVec(texel.normal, 0.0f));
        texelPositions[0][t] = texel.position.x;
        texelPositions[1][t] = texel.position.y;
        texelPositions[2][t] = texel.position.z;
        texelSky[t] = texel.skyVisibility;
    }

    albedo.assign(n, KitSolveVec(1, 1, 1, 1));
    emission.assign(n, KitSolveVec(0, 0, 0, 0));
    previous.assign(n, KitSolveVec(0, 0, 0, 0));
    gathered.assign((size_t)n * 2, KitSolveVec(0, 0, 0, 0));
    // The cached sky terms belong to the old normals and sky visibilities, so the next solve must
    // recompute them even when the environment's version is the same.
    skyValid = false;
    return true;
}

// Both textures are read as four bytes per texel at the size Build took from the core, so their
// buffers must be at least that large. A null albedo texture means white and a null emissive one
// means no emission.
void CpuSystemSolveData::SetAlbedo(const SystemAlbedoData& data)
{
    const size_t texels = (size_t)albedoWidth * (size_t)albedoHeight;
    for (int i = 0; i < numPoints; ++i)
    {
        const size_t texel = pointAlbedoTexel[i];
        if (texel >= texels)
            continue;
        if (data.m_AlbedoTexels != nullptr)
        {
            const UInt8* a = data.m_AlbedoTexels + texel * 4;
            albedo[i] = KitSolveVec(a[0] / 255.0f, a[1] / 255.0f, a[2] / 255.0f, 1.0f);
        }
        else
            albedo[i] = KitSolveVec(1, 1, 1, 1);
        if (data.m_EmissiveTexels != nullptr)
        {
            const UInt8* e = data.m_EmissiveTexels + texel * 4;
            // Alpha scales the range for the whole texel, and the second 255 brings the colour
            // bytes to 0..1. Red 255 with alpha 128 and range 10 gives 255 × (128 / 255 × 10 /
            // 255) = 5.02.
            const float scale = e[3] / 255.0f * data.m_EmissiveRange / 255.0f;
            emission[i] = KitSolveVec(e[0] * scale, e[1] * scale, e[2] * scale, 0.0f);
        }
        else
            emission[i] = KitSolveVec(0, 0, 0, 0);
    }
}

void EncodeRGBM(const Geo::v128& colour, UInt8* out)
{
    KitSolveEncodeRGBM(colour, out);
}

void EncodeDirection(const Geo::v128& arrival, const Geo::v128& position, UInt8* out)
{
    KitSolveEncodeDirection(arrival, KitSolveVec(position[0], position[1], position[2], 1.0f), out);
}

void EncodeRow(const Geo::v128* rowSums, const float* const* positions, int width, UInt8* irradiance,
               UInt8* directional, bool wide)
{
    // With wide false the SSE2 kernel is forced; with wide true the processor is asked on each
    // call, whereas SolveSystem keeps its choice in a static.
    const KitSolveEncodeRowFunction encode = wide ? KitSolveChooseEncodeRow() : &KitSolveEncodeRowSSE2;
    encode(rowSums, positions, width, irradiance, directional);
}

void GatherRow(const UInt32* offsets, const UInt32* sources, const float* weights, const Geo::v128* gathered,
               const Geo::v128* sky, Geo::v128* rowSums, int width, bool wide)
{
    const KitSolveGatherRowFunction gather = wide ? KitSolveChooseGatherRow() : &KitSolveGatherRowSSE2;
    gather(offsets, sources, weights, gathered, sky, rowSums, width);
}

// Returns which outputs were written, bit 0 for irradiance and bit 1 for direction. With both
// outputs null it still relights the points and returns 0. pitches are in bytes, entry 0 for
// irradiance and entry 1 for direction. Work arrays live in data, so two threads must not solve
// the same data at once.
int SolveSystem(CpuSystemSolveData& data, InputLightingBuffer& lighting, const SolveSettings& settings,
                void* const* outputs, const int* pitches)
{
    const int n = data.numPoints;
    KitSolveSkyTerms(data, settings.environment);
    v128* values = reinterpret_cast<v128*>(lighting.GetValues());
    // The bounce reads this copy while the loop overwrites values, so a point's result does not
    // depend on which points were done before it.
    if (n > 0) // a system of no points has no arrays to copy
        memcpy(data.previous.data(), values, (size_t)n * sizeof(v128));
    const bool bounce = !data.pointOffsets.empty() && settings.bounceScale != 0.0f;
    // The directional lights' n·l of every point, four points at a time, ahead of the per-point pass.
    const int numLights = settings.numLights;
    // One run of n floats per light. Only the runs of directional lights are filled and read; the
    // others keep whatever they held.
    data.lightFacing.resize((size_t)numLights * n);
    for (int l = 0; l < numLights; ++l)
        if (settings.lights[l].light.m_Type == LIGHT_TYPE_DIRECTIONAL_LIGHT)
            KitSolveFacing(data, settings.lights[l].towardLight, data.lightFacing.data() + (size_t)l * n);
    const SolveLight* lights = settings.lights;
    const float* facing = data.lightFacing.data();
    const v128 *positions = data.pointPositions.data(), *normals = data.pointNormals.data();
    const v128 *skyLight = data.pointSkyLight.data(), *albedo = data.albedo.data();
    const v128 *emission = data.emission.data(), *previous = data.previous.data();
    const float* visibility = data.pointVisibility.data();
    v128* records = data.gathered.data();
    const __m128 zero = _mm_setzero_ps();
    // _mm_set_epi32 lists the highest lane first, so this mask keeps r, g and b and clears w.
    const __m128 colourLanes = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    v128 moved = {0, 0, 0, 0};             // per channel, the largest change of any point
    KitSolveInts unsettled = {0, 0, 0, 0}; // NaN lanes: never static
    for (int i = 0; i < n; ++i)
    {
        v128 direct = KitSolveVec(0, 0, 0, 0);
        for (int l = 0; l < numLights; ++l)
        {
            const SolveLight& light = lights[l];
            if (light.light.m_Type == LIGHT_TYPE_DIRECTIONAL_LIGHT)
            {
                // Lit when n·l > 0, by colour × n·l (its falloff is 1).
                const __m128 scale = _mm_set1_ps(facing[(size_t)l * n + i]);
                const __m128 lit = _mm_and_ps(_mm_cmpgt_ps(scale, zero), colourLanes);
                direct += (v128)_mm_and_ps(_mm_mul_ps((__m128)light.light.m_Colour, scale), lit);
            }
            else
                direct += KitSolveLightAt(light, positions[i], normals[i]);
        }
        // The point's visibility dims only the lights. The sky light already contains its own
        // visibility, and the bounce its transport weights.
        v128 gathered = direct * visibility[i] + skyLight[i];
        if (bounce)
        {
            v128 sum = KitSolveVec(0, 0, 0, 0);
            for (UInt32 k = data.pointOffsets[i]; k < data.pointOffsets[i + 1]; ++k)
                sum += previous[data.pointSources[k]] * data.pointWeights[k];
            // Each solve adds one more bounce. A point with albedo 0.5, direct light 1 and a
            // weight of 0.5 on itself goes 0.5, 0.625, 0.65625 from a zeroed buffer at scale 1,
            // closing in on 2/3.
            gathered += sum * settings.bounceScale;
        }
        v128 value = albedo[i] * gathered + emission[i];
        // Fixed after the sums, so the fourth lane counts as a change only when the buffer did not
        // already hold 1 there.
        value[3] = 1.0f;
        values[i] = value;
        const v128 change = value - previous[i];
        const v128 delta = change > -change ? change : -change;
        moved = delta > moved ? delta : moved;
        // The comparisons above are false for NaN, so a NaN would leave moved untouched and pass
        // for no change. Only NaN differs from itself, which marks its lane here.
        unsettled |= value != value;
        // What a texel gathers of the point: its lighting, and its position (w 1) weighted by its
        // brightness, r + g + b of the lighting's positive part, for the arrival direction.
        const v128 positive = (v128)_mm_max_ps((__m128)value, zero);
        const float luminance = positive[0] + positive[1] + positive[2];
        records[2 * i] = value;
        // Brightness ends up in w as well, so a gather of these records yields both the weighted
        // positions and their total weight.
        records[2 * i + 1] = positions[i] * luminance;
    }
    float largest = moved[0] > moved[1] ? moved[0] : moved[1];
    largest = moved[2] > largest ? moved[2] : largest;
    largest = moved[3] > largest ? moved[3] : largest;
    const bool nan = (unsettled[0] | unsettled[1] | unsettled[2] | unsettled[3]) != 0;
    // Static means that no channel of any point moved by more than the threshold since the values
    // this solve started from. It is set before the outputs are looked at, so it holds for solves
    // without textures too.
    lighting.m_IsStatic = !nan && largest <= InputLightingBuffer::kStaticThreshold ? 1 : 0;
    ++lighting.m_SolveCount;

    UInt8* irradiance = static_cast<UInt8*>(outputs[ENLIGHTEN_OUTPUT_IRRADIANCE]);
    UInt8* directional = static_cast<UInt8*>(outputs[ENLIGHTEN_OUTPUT_DIRECTIONAL]);
    if (irradiance == nullptr && directional == nullptr)
        return 0;
    const int width = data.outputWidth;
    const UInt32* sources = data.texelSources.data();
    const float* weights = data.texelWeights.data();
    const v128* gathered = data.gathered.data();
    // A row is gathered first and encoded after, while its sums are in the cache.
    static const KitSolveGatherRowFunction s_GatherRow = KitSolveChooseGatherRow();
    static const KitSolveEncodeRowFunction s_EncodeRow = KitSolveChooseEncodeRow();
    data.rowSums.resize((size_t)width * 2);
    v128* rowSums = data.rowSums.data();
    for (int y = 0; y < data.outputHeight; ++y)
    {
        const int first = y * width;
        // Only the offsets and the sky light move to the row's first texel; sources, weights and
        // point records stay at their start because the offsets are absolute.
        s_GatherRow(data.texelOffsets.data() + first, sources, weights, gathered,
                    data.texelSkyLit ? data.texelSkyLight.data() + first : nullptr, rowSums, width);
        const float* positions[3] = {data.texelPositions[0].data() + first,
                                     data.texelPositions[1].data() + first,
                                     data.texelPositions[2].data() + first};
        // Multiplying as ptrdiff_t keeps a tall output with a large pitch from overflowing an int.
        // Only width × 4 bytes of a row are written, so padding up to the pitch is left alone.
        s_EncodeRow(rowSums, positions, width,
                    irradiance != nullptr ? irradiance + (ptrdiff_t)y * pitches[0] : nullptr,
                    directional != nullptr ? directional + (ptrdiff_t)y * pitches[1] : nullptr);
    }
    return (irradiance != nullptr ? 1 : 0) | (directional != nullptr ? 2 : 0);
}
} // namespace Enlighten
