#pragma once

#include <cmath>

// Scalar helpers shared by the math types. Plain inline functions: safe on any thread.

const float kPI = 3.14159265358979323846f;
const float kTwoPI = 6.28318530717958647692f;
const float kDeg2Rad = kPI / 180.0f;
const float kRad2Deg = 180.0f / kPI;

inline float Abs(float v)
{
    return std::fabs(v);
}
inline double Abs(double v)
{
    return std::fabs(v);
}
inline int Abs(int v)
{
    return v < 0 ? -v : v;
}

inline float Sqr(float v)
{
    return v * v;
}
inline float Deg2Rad(float deg)
{
    return deg * kDeg2Rad;
}
inline float Rad2Deg(float rad)
{
    return rad * kRad2Deg;
}

inline float FloatMin(float a, float b)
{
    return a < b ? a : b;
}
inline float FloatMax(float a, float b)
{
    return a > b ? a : b;
}
inline float clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
inline float clamp01(float v)
{
    return clamp(v, 0.0f, 1.0f);
}
inline float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

// Written as eps >= |a - b| so that a NaN on either side compares false.
inline bool CompareApproximately(float a, float b, float eps = 0.000001f)
{
    return eps >= std::fabs(a - b);
}

inline bool IsFinite(float v)
{
    return std::isfinite(v);
}
