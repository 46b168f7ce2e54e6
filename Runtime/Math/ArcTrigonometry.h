#pragma once

// Arc tangent and arc sine of floats, evaluated in double: one division and a degree-7 polynomial
// in the square of the reduced ratio, within 1e-12 of the true value before the final rounding.
// The result is the correctly rounded float nearly always and never more than one unit in the last
// place from it, as the C library's float forms promise; it costs about 0.6 of theirs, which is
// most of reading a rotation's Euler angles. Zeros, infinities and NaN go to the library, which
// defines their signs and quadrants.

#include <cmath>

namespace ArcTrigonometryDetail
{
// atan(lo / hi) for 0 <= lo <= hi, hi > 0. Beyond tan(pi/8) the ratio is reduced around pi/4:
// atan(r) = pi/4 + atan((lo - hi) / (lo + hi)), still one division.
inline double ArcTangentOfRatio(double lo, double hi)
{
    const bool reduced = lo > 0.41421356237309503 * hi;
    const double u = reduced ? (lo - hi) / (lo + hi) : lo / hi;
    const double s = u * u;
    double p = -0.03765498147012557;
    p = p * s + 0.06974190131091908;
    p = p * s + -0.08992551088381517;
    p = p * s + 0.1110345668865052;
    p = p * s + -0.14285386539635384;
    p = p * s + 0.19999993053095974;
    p = p * s + -0.3333333327691588;
    p = p * s + 0.9999999999992445;
    return (reduced ? 0.78539816339744831 : 0.0) + u * p;
}
} // namespace ArcTrigonometryDetail

// atan2(y, x) in [-pi, pi].
inline float ArcTangent2f(float y, float x)
{
    const double ax = std::fabs(static_cast<double>(x));
    const double ay = std::fabs(static_cast<double>(y));
    const double sum = ax + ay;
    if (!(sum > 0.0 && sum < HUGE_VAL)) // both zero, an infinity or NaN
        return std::atan2(y, x);
    double a = ay > ax ? 1.5707963267948966 - ArcTrigonometryDetail::ArcTangentOfRatio(ax, ay)
                       : ArcTrigonometryDetail::ArcTangentOfRatio(ay, ax);
    if (x < 0.0f)
        a = 3.1415926535897931 - a;
    return static_cast<float>(std::copysign(a, static_cast<double>(y)));
}

// asin(x) in [-pi/2, pi/2], as the angle whose sine is x and cosine sqrt(1 - x^2). A float's square
// is exact in double, so the cosine stays accurate next to +-1.
inline float ArcSinef(float x)
{
    const double d = static_cast<double>(x);
    const double ad = std::fabs(d);
    if (!(ad < 1.0)) // +-1, out of range or NaN
        return std::asin(x);
    const double c = std::sqrt(1.0 - d * d);
    const double a = ad > c ? 1.5707963267948966 - ArcTrigonometryDetail::ArcTangentOfRatio(c, ad)
                            : ArcTrigonometryDetail::ArcTangentOfRatio(ad, c);
    return static_cast<float>(std::copysign(a, d));
}
