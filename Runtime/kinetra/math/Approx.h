#pragma once

// The runtime's polynomial approximations of the circular functions, of the base-2 logarithm and
// of its exponent. Stored poses were made with them, so every solver uses these, never the C
// library's.

#include <cmath>
#include <cstdint>
#include <cstring>

namespace math
{
const float kPi = 3.14159265f;
const float kHalfPi = 1.57079633f;

inline float Asin(float v)
{
    const float a = std::fabs(v);
    const float p = 1.57046f - std::sqrt(1.0f - a) * (1.57046f - 0.202755f * a + 0.0472596f * v * v);
    return std::copysign(p, v);
}
inline float Acos(float v)
{
    return kHalfPi - Asin(v);
}

namespace detail
{
// x rounded to the nearest integer, ties to even, as nearbyint rounds in the default mode (signed
// zeros kept), without the library call the x86-64 baseline makes of nearbyint: below 2^23,
// |x| + 2^23 has no fraction bits left, and 2^23 is even; larger floats are integers.
inline float RoundNearest(float x)
{
    const float shift = 8388608.0f;
    const float a = std::fabs(x);
    if (!(a < shift))
        return x;
    return std::copysign((a + shift) - shift, x);
}

inline float SinPoly(float r)
{
    const float r2 = r * r;
    return r * (6.28318548f - 41.2831841f * r2 + 76.0354614f * r2 * r2);
}
} // namespace detail

inline float Sin(float angle)
{
    const float u = angle * 0.159154937f;
    return detail::SinPoly(0.25f - std::fabs(u - 0.25f - detail::RoundNearest(u - 0.25f)));
}
inline float Cos(float angle)
{
    const float u = angle * 0.159154937f;
    return detail::SinPoly(0.25f - std::fabs(u - detail::RoundNearest(u)));
}

// x = 2^e (1 + m): e + m (1.4379071 - 0.6322882 m + 0.19438113 m^2). x must be positive.
inline float Log2(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    const int e = (int)((bits >> 23) & 0xff) - 127;
    const uint32_t mantissaBits = (bits & 0x007fffffu) | 0x3f800000u;
    float one;
    std::memcpy(&one, &mantissaBits, sizeof(one));
    const float m = one - 1.0f;
    return (float)e + m * (1.4379071f - 0.6322882f * m + 0.19438113f * m * m);
}
// 2^floor(y) (1 + f (0.6822701 + 0.31772992 f)), f the fractional part.
inline float Exp2(float y)
{
    const float w = std::floor(y);
    const float f = y - w;
    return std::ldexp(1.0f + f * (0.6822701f + 0.31772992f * f), (int)w);
}
// x to the fourth through the two approximations; the logarithm is limited at -127, so 0 gives
// (nearly) 0.
inline float Pow4(float x)
{
    float l = x > 0 ? 4.0f * Log2(x) : -127.0f;
    if (l < -127.0f)
        l = -127.0f;
    return Exp2(l);
}
} // namespace math
