/*
 * Fits, measures and integrates the module curves, and mixes the gradient colours. BuildCurves
 * turns a pair of animation curves into polynomials with the scalar multiplied in. FindMinMax
 * works from the keys instead, while the integrated ranges and the Dual caches integrate copies of
 * the polynomials or freshly built ones, so the MinMaxCurve itself stays unintegrated. The state
 * decides whether the min curve counts, and the scalar state bypasses the stored curves. A Dual
 * cache has to be built before it is evaluated, with the twice flag that matches the evaluation.
 */
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

#include <cmath>
#include <limits>

namespace
{
bool UsesMinCurve(short state)
{
    return state == kMMCTwoCurves || state == kMMCTwoConstants;
}

// Widens range by the values one animation curve takes between and at its keys.
void AddCurveRange(const AnimationCurveTpl<float>& curve, Vector2f& range)
{
    const int n = curve.GetKeyCount();
    // A curve without keys leaves the range as it came; key 0 is read right after this.
    if (n == 0)
        return;
    // Covers the start of the first segment, and the whole curve when it has a single key and the
    // loop does not run.
    CalculateMinMax(range, curve.GetKey(0).value);
    for (int i = 0; i + 1 < n; ++i)
    {
        AnimationCurveTpl<float>::Cache cache;
        // The cubic's variable is the time since key i, not curve time, so the roots and the
        // length below are relative to that key.
        curve.CalculateCacheData(cache, i, i + 1, 0.0f);
        const float a = cache.coeff[0], b = cache.coeff[1], c = cache.coeff[2], d = cache.coeff[3];
        const auto value = [&](float x) { return ((a * x + b) * x + c) * x + d; };
        const float length = curve.GetKey(i + 1).time - curve.GetKey(i).time;
        float roots[2];
        int count = 0;
        // The extremes inside a segment lie where the slope 3a x^2 + 2b x + c is zero. With 3a
        // near zero the quadratic formula would divide by almost nothing, so the slope is solved
        // as a line; if 2b is tiny as well there is no turning point to find and the segment's
        // ends suffice.
        if (std::fabs(3.0f * a) < 1e-5f)
        {
            if (std::fabs(2.0f * b) > 1e-5f)
                roots[count++] = -c / (2.0f * b);
        }
        else
        {
            // With a = -2, b = 3, c = 0 on a segment of length 1, disc is 36 and the roots are 0
            // and 1. Root 1 fails the strict test below, but the value at the segment's end is
            // added anyway. A negative disc means that the segment has no turning point.
            const float disc = (2.0f * b) * (2.0f * b) - 4.0f * (3.0f * a) * c;
            if (disc >= 0.0f)
            {
                roots[count++] = (std::sqrt(disc) - 2.0f * b) * (0.5f / (3.0f * a));
                roots[count++] = (-std::sqrt(disc) - 2.0f * b) * (0.5f / (3.0f * a));
            }
        }
        for (int r = 0; r < count; ++r)
            if (roots[r] >= 0.0f && curve.GetKey(i + 1).time > curve.GetKey(i).time + roots[r])
                CalculateMinMax(range, value(roots[r]));
        CalculateMinMax(range, value(length));
    }
}

} // namespace

bool BuildCurves(MinMaxOptimizedPolyCurves& polyCurves, const MinMaxAnimationCurves& curves, float scalar,
                 short state)
{
    if (!polyCurves.max.BuildOptimizedCurve(curves.max, scalar))
        return false;
    // Outside the two random states min is fitted from the max curve, so both polynomials agree
    // and a blend v * r + v * (1 - r) gives v whatever r is. The Dual evaluations rely on this, as
    // they blend without looking at the state.
    return polyCurves.min.BuildOptimizedCurve(UsesMinCurve(state) ? curves.min : curves.max, scalar);
}

void BuildCurves(MinMaxPolyCurves& polyCurves, const MinMaxAnimationCurves& curves, float scalar, short state)
{
    polyCurves.max.BuildCurve(curves.max, scalar);
    polyCurves.min.BuildCurve(UsesMinCurve(state) ? curves.min : curves.max, scalar);
}

bool CurvesSupportProcedural(const MinMaxAnimationCurves& curves, short state)
{
    if (!PolynomialCurve::IsValidCurve(curves.max))
        return false;
    return !UsesMinCurve(state) || PolynomialCurve::IsValidCurve(curves.min);
}

// MinMaxCurve ----------------------------------------------------------------------------------------

MinMaxCurve::MinMaxCurve()
    : scalar(1.0f)
    , minMaxState(kMMCScalar)
    , isOptimizedCurve(false)
{
    curves.max.SetPreInfinity(8);
    curves.max.SetPostInfinity(8);
    curves.min.SetPreInfinity(8);
    curves.min.SetPostInfinity(8);
    SetPolynomialCurveToValue(curves.max, polyCurves.max, 1.0f);
    SetPolynomialCurveToValue(curves.min, polyCurves.min, 0.0f);
}

void MinMaxCurve::SetScalar(float value)
{
    // The polynomials have the old scalar multiplied in, so storing the field alone would leave
    // them at the previous scale.
    scalar = value;
    RebuildPolynomials();
}

// Reads the animation curves rather than the polynomials, so the result does not depend on whether
// the curve could be optimized. The keys are unscaled, hence the multiplication at the end.
Vector2f MinMaxCurve::FindMinMax() const
{
    if (minMaxState == kMMCScalar) // the stored curve is not in force
        return Vector2f(scalar, scalar);
    const float inf = std::numeric_limits<float>::infinity();
    // Starts inverted so that the first value added sets both ends.
    Vector2f range(inf, -inf);
    AddCurveRange(curves.max, range);
    if (UsesMinCurve(minMaxState))
        AddCurveRange(curves.min, range);
    return Vector2f(range.x * scalar, range.y * scalar);
}

namespace
{
// The range of a copy of the pair integrated once or twice.
template <class Pair> Vector2f IntegratedRange(Pair pair, bool twice)
{
    // The pair is taken by value because integrating rewrites it in place; the curve's own
    // polynomials must stay as they are for plain evaluation.
    if (twice)
    {
        pair.DoubleIntegrate();
        return pair.FindMinMaxDoubleIntegrated();
    }
    pair.Integrate();
    return pair.FindMinMaxIntegrated();
}

// On the fitted polynomials when the curve has them, else on the general form built for the call.
Vector2f IntegratedRange(const MinMaxCurve& curve, bool twice)
{
    if (curve.minMaxState == kMMCScalar)
    {
        // scalar * t, or scalar * t^2 / 2, over [0, 1]: from 0 to the value at 1.
        const float end = twice ? curve.scalar * 0.5f : curve.scalar;
        // Zero is one end because the integral starts there. A scalar of -2 integrated once gives
        // (-2, 0); a scalar of 3 integrated twice gives (0, 1.5).
        return Vector2f(end < 0.0f ? end : 0.0f, end > 0.0f ? end : 0.0f);
    }
    if (curve.isOptimizedCurve)
        return IntegratedRange(curve.polyCurves, twice);
    MinMaxPolyCurves general;
    // The scalar goes in here, so the range found afterwards needs no further scaling.
    BuildCurves(general, curve.curves, curve.scalar, curve.minMaxState);
    return IntegratedRange(general, twice);
}
} // namespace

Vector2f MinMaxCurve::FindMinMaxIntegrated() const
{
    return IntegratedRange(*this, false);
}

Vector2f MinMaxCurve::FindMinMaxDoubleIntegrated() const
{
    return IntegratedRange(*this, true);
}

// MinMaxGradient -------------------------------------------------------------------------------------

MinMaxGradient::MinMaxGradient()
    : minColor(255, 255, 255, 255)
    , maxColor(255, 255, 255, 255)
    , minMaxState(0)
{
}

void MinMaxGradient::InitializeOptimized(OptimizedMinMaxGradient& out) const
{
    maxGradient.InitializeOptimized(out.max);
    // In the other states out.min keeps whatever it held, so a reader must check the state before
    // using it.
    if (minMaxState == kMMGRandomBetweenTwoGradients)
        minGradient.InitializeOptimized(out.min);
}

// Blends the four channels two at a time in plain 32-bit arithmetic. The masks leave a spare byte
// above each channel to take the product's fraction or the wrap of a negative difference. Going
// from 0 to 200 with h = 128 gives 200 * 128 >> 8 = 100, and from 200 to 0 also 100. h must not
// exceed 256; a byte of 255 stops just short of M, as 0 to 255 yields 254.
ColorRGBA32 LerpColorByByte(ColorRGBA32 m, ColorRGBA32 M, UInt32 h)
{
    const UInt32 lo = m.GetUInt32(), hi = M.GetUInt32();
    const UInt32 L = lo & 0x00FF00FFu;
    const UInt32 low = (L + ((((hi & 0x00FF00FFu) - L) * h) >> 8)) & 0x00FF00FFu;
    const UInt32 H = lo & 0xFF00FF00u;
    // These channels are shifted down by 8 before the subtraction, so multiplying by h puts the
    // result back in place and no shift follows.
    const UInt32 high = (H + ((((hi >> 8) & 0x00FF00FFu) - (H >> 8)) * h)) & 0xFF00FF00u;
    return ColorRGBA32(low | high);
}

ColorRGBA32 Evaluate(const MinMaxGradient& gradient, float t, UInt32 h)
{
    switch (gradient.minMaxState)
    {
    case kMMGGradient:
        return gradient.maxGradient.Evaluate(t);
    case kMMGRandomBetweenTwoColors:
        return LerpColorByByte(gradient.minColor, gradient.maxColor, h);
    case kMMGRandomBetweenTwoGradients:
        return LerpColorByByte(gradient.minGradient.Evaluate(t), gradient.maxGradient.Evaluate(t), h);
    // Takes state 0 and also a state outside the enum, which Transfer would read without a check.
    default:
        return gradient.maxColor;
    }
}

// Evaluation modes ---------------------------------------------------------------------------------

ParticleSystemCurveEvalMode GetEvalMode(const MinMaxCurve& curve)
{
    // Tested before the flag, because the flag speaks of the stored curve, which a constant does
    // not use.
    if (curve.minMaxState == kMMCScalar)
        return kEvalScalar;
    if (!curve.isOptimizedCurve)
        return kEvalSlow;
    return UsesMinCurve(curve.minMaxState) ? kEvalOptimizedMinMax : kEvalOptimized;
}

ParticleSystemCurveEvalMode GetEvalMode(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z)
{
    if (x.minMaxState == kMMCScalar && y.minMaxState == kMMCScalar && z.minMaxState == kMMCScalar)
        return kEvalScalar;
    // A constant axis counts here too: if its stored curve did not fit, all three axes take the
    // slow path, though that axis still yields its scalar.
    if (!x.isOptimizedCurve || !y.isOptimizedCurve || !z.isOptimizedCurve)
        return kEvalSlow;
    if (UsesMinCurve(x.minMaxState) && UsesMinCurve(y.minMaxState) && UsesMinCurve(z.minMaxState))
        return kEvalOptimizedMinMax;
    return kEvalOptimized;
}

// Closed-form caches -------------------------------------------------------------------------------

namespace
{
// Changes the pair in place, so it must run just once after each fit or copy.
template <class Pair> void IntegratePair(Pair& pair, bool twice)
{
    if (twice)
        pair.DoubleIntegrate();
    else
        pair.Integrate();
}
} // namespace

void DualMinMax3DPolyCurves::Build(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z, bool twice)
{
    const MinMaxCurve* axes[3] = {&x, &y, &z};
    // One flag serves all three axes, so a single curve that is not optimized moves its neighbours
    // to the general form as well.
    optimized = x.isOptimizedCurve && y.isOptimizedCurve && z.isOptimizedCurve;
    for (int axis = 0; axis < 3; ++axis)
    {
        const MinMaxCurve& curve = *axes[axis];
        constant[axis] = curve.minMaxState == kMMCScalar;
        scalar[axis] = curve.scalar;
        // The polynomials of a constant axis keep their former contents; the evaluations test
        // constant first and do not read them.
        if (constant[axis])
            continue;
        if (optimized)
        {
            optimizedCurves[axis] = curve.polyCurves;
            IntegratePair(optimizedCurves[axis], twice);
        }
        else
        {
            BuildCurves(generalCurves[axis], curve.curves, curve.scalar, curve.minMaxState);
            IntegratePair(generalCurves[axis], twice);
        }
    }
}

// Needs a Build with twice false. r = 1 gives the max integral and r = 0 the min: integrals of 4
// and 2 with r = 0.25 blend to 2.5.
float DualMinMax3DPolyCurves::EvaluateIntegrated(int axis, float t, float r) const
{
    if (constant[axis])
        return scalar[axis] * t;
    if (optimized)
        return optimizedCurves[axis].max.EvaluateIntegrated(t) * r +
               optimizedCurves[axis].min.EvaluateIntegrated(t) * (1.0f - r);
    return generalCurves[axis].max.EvaluateIntegrated(t) * r +
           generalCurves[axis].min.EvaluateIntegrated(t) * (1.0f - r);
}

// Needs a Build with twice true, except for constant axes, which work from the scalar alone:
// scalar 3 at t = 2 gives 3 * 2 * 2 * 0.5 = 6.
float DualMinMax3DPolyCurves::EvaluateDoubleIntegrated(int axis, float t, float r) const
{
    if (constant[axis])
        return scalar[axis] * t * t * 0.5f;
    if (optimized)
        return optimizedCurves[axis].max.EvaluateDoubleIntegrated(t) * r +
               optimizedCurves[axis].min.EvaluateDoubleIntegrated(t) * (1.0f - r);
    return generalCurves[axis].max.EvaluateDoubleIntegrated(t) * r +
           generalCurves[axis].min.EvaluateDoubleIntegrated(t) * (1.0f - r);
}

void DualMinMaxPolyCurves::Build(const MinMaxCurve& curve, bool twice)
{
    optimized = curve.isOptimizedCurve;
    constant = curve.minMaxState == kMMCScalar;
    scalar = curve.scalar;
    // Nothing to fit: the evaluation uses the scalar and leaves both polynomial pairs unread.
    if (constant)
        return;
    if (optimized)
    {
        optimizedCurves = curve.polyCurves;
        IntegratePair(optimizedCurves, twice);
        return;
    }
    BuildCurves(generalCurves, curve.curves, curve.scalar, curve.minMaxState);
    IntegratePair(generalCurves, twice);
}

float DualMinMaxPolyCurves::EvaluateIntegrated(float t, float r) const
{
    if (constant)
        return scalar * t;
    if (optimized)
        return optimizedCurves.max.EvaluateIntegrated(t) * r + optimizedCurves.min.EvaluateIntegrated(t) * (1.0f - r);
    return generalCurves.max.EvaluateIntegrated(t) * r + generalCurves.min.EvaluateIntegrated(t) * (1.0f - r);
}
