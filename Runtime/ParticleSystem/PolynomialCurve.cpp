/*
 * Turns keyframed curves into piecewise cubics that can be evaluated or integrated once or twice
 * in closed form, and evaluates MinMaxCurve values. A segment holds four coefficients, highest
 * power first, in time measured from the segment's start. A curve is built first, then at most one
 * of Integrate and DoubleIntegrate rewrites its coefficients in place, after which only the
 * matching evaluator and min/max search apply. The general curve caches running totals at segment
 * starts, while the optimized one has two segments and carries a single velocity across the join.
 * The cubic root solver serves the bounds of single integrals.
 */
#include "Runtime/ParticleSystem/PolynomialCurve.h"

#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

#include <cmath>
#include <cstring>

namespace
{
const float kKeyTimeTolerance = 0.0001f;

// The curve's own Hermite cubic between keys i and i + 1, in time since key i.
void KeyPairCubic(const AnimationCurveTpl<float>& curve, int i, float out[4])
{
    AnimationCurveTpl<float>::Cache cache;
    curve.CalculateCacheData(cache, i, i + 1, 0.0f);
    for (int c = 0; c < 4; ++c)
        out[c] = cache.coeff[c];
}

void SetConstant(float segment[4], float value)
{
    segment[0] = segment[1] = segment[2] = 0.0f;
    segment[3] = value;
}

float Horner(const float s[4], float u)
{
    return ((s[0] * u + s[1]) * u + s[2]) * u + s[3];
}

// Divides by the new powers so that Horner(s, u) * u gives the integral from the segment's start.
// For (0, 0, 4, 1) the result is (0, 0, 2, 1), and at u = 0.5 that gives 2 * 0.5 = 1. Running it
// twice on a segment would divide twice.
void ConvertIntegrated(float s[4])
{
    s[0] /= 4.0f;
    s[1] /= 3.0f;
    s[2] /= 2.0f;
}

// Same idea for two integrations: Horner(s, u) * u * u is the double integral, starting from zero
// velocity. For (0, 0, 6, 2) the result is (0, 0, 1, 1), and at u = 2 that gives 3 * 4 = 12.
void ConvertDoubleIntegrated(float s[4])
{
    s[0] /= 20.0f;
    s[1] /= 12.0f;
    s[2] /= 6.0f;
    s[3] /= 2.0f;
}

// The integral of an unconverted segment from its start to local time u.
float SegmentIntegral(const float s[4], float u)
{
    return (((s[0] / 4.0f * u + s[1] / 3.0f) * u + s[2] / 2.0f) * u + s[3]) * u;
}

// Extremes of an integrated segment on [start, end): where its derivative, the converted
// coefficients times (4, 3, 2, 1), is zero.
template <class Curve>
void AddIntegratedExtremes(const Curve& curve, const float s[4], float start, float end, Vector2f& range)
{
    float roots[3];
    // Multiplying by 4, 3 and 2 undoes ConvertIntegrated and recovers the original curve, whose
    // zeros are the turning points of the integral.
    const int count = CubicPolynomialRootsGeneric(roots, 4.0 * s[0], 3.0 * s[1], 2.0 * s[2], s[3]);
    for (int r = 0; r < count; ++r)
    {
        // Roots are in segment-local time, while EvaluateIntegrated takes curve time. Roots
        // outside the segment belong to a stretch of the cubic that the curve does not use.
        const float t = start + roots[r];
        if (t >= start && t < end)
            CalculateMinMax(range, curve.EvaluateIntegrated(t));
    }
    // The end is added even when there are no roots, since a steadily rising or falling integral
    // has its extreme there. The start needs no entry: it is the previous segment's end, or the 0
    // that the callers' range begins with.
    CalculateMinMax(range, curve.EvaluateIntegrated(end));
}

// The twenty sample times are made by adding 0.05 in float, as the bounds code has always done.
template <class Curve> Vector2f SampleDoubleIntegrated(const Curve& curve)
{
    // Starting at (0, 0) covers t = 0, where the double integral is 0, so the samples can begin at
    // 0.05.
    Vector2f range(0.0f, 0.0f);
    float t = 0.0f;
    for (int i = 0; i < 20; ++i)
    {
        t += 0.05f;
        CalculateMinMax(range, curve.EvaluateDoubleIntegrated(t));
    }
    return range;
}
} // namespace

// Optimized curve --------------------------------------------------------------------------------

OptimizedPolynomialCurve::OptimizedPolynomialCurve()
    : timeValue(1.0f)
    , velocityValue(0.0f)
{
    memset(segments, 0, sizeof(segments));
}

// Returns false before touching any member when the keys do not fit, so a failed build leaves the
// previous polynomial in place. No keys gives a curve that is zero throughout.
bool OptimizedPolynomialCurve::BuildOptimizedCurve(const AnimationCurveTpl<float>& curve, float scale)
{
    if (!IsValidPolynomialCurve(curve))
        return false;
    const int n = curve.GetKeyCount();
    memset(segments, 0, sizeof(segments));
    timeValue = 1.0f;
    velocityValue = 0.0f;
    if (n == 0)
        return true;
    if (n == 1)
    {
        // Both segments get the constant, so the value holds on either side of timeValue.
        segments[0][3] = segments[1][3] = curve.GetKey(0).value * scale;
        return true;
    }
    KeyPairCubic(curve, 0, segments[0]);
    // With two keys the first cubic runs up to timeValue = 1, and the copy is reached only for t
    // beyond 1.
    if (n == 2)
        memcpy(segments[1], segments[0], sizeof(segments[0]));
    else
    {
        KeyPairCubic(curve, 1, segments[1]);
        timeValue = curve.GetKey(1).time;
    }
    // Scaling the coefficients scales the value and, because integration is linear, the later
    // integrals too.
    for (float(&segment)[4] : segments)
        for (float& c : segment)
            c *= scale;
    return true;
}

float OptimizedPolynomialCurve::EvaluateIntegrated(float t) const
{
    // m is the time spent in the first segment and v the time spent in the second, so the two
    // integrals simply add up. With timeValue 0.4 and t = 0.6, m is 0.4 and v is 0.2; before the
    // join v is 0 and the second term vanishes.
    const float m = t < timeValue ? t : timeValue;
    const float v = t - timeValue > 0.0f ? t - timeValue : 0.0f;
    return Horner(segments[0], m) * m + Horner(segments[1], v) * v;
}

float OptimizedPolynomialCurve::EvaluateDoubleIntegrated(float t) const
{
    const float m = t < timeValue ? t : timeValue;
    const float v = t - timeValue > 0.0f ? t - timeValue : 0.0f;
    // The last term is the distance covered after the join at the velocity the first segment had
    // built up; the second segment's own double integral starts from zero velocity.
    return Horner(segments[0], m) * m * m + Horner(segments[1], v) * v * v + velocityValue * v;
}

void OptimizedPolynomialCurve::Integrate()
{
    for (float(&segment)[4] : segments)
        ConvertIntegrated(segment);
}

void OptimizedPolynomialCurve::DoubleIntegrate()
{
    // Has to come before the conversion, because SegmentIntegral expects the original
    // coefficients.
    velocityValue = SegmentIntegral(segments[0], timeValue);
    for (float(&segment)[4] : segments)
        ConvertDoubleIntegrated(segment);
}

// Needs Integrate to have run. When timeValue is 1 the second segment's span is empty, so it only
// adds the value at t = 1 again.
Vector2f OptimizedPolynomialCurve::FindMinMaxIntegrated() const
{
    Vector2f range(0.0f, 0.0f);
    AddIntegratedExtremes(*this, segments[0], 0.0f, timeValue, range);
    AddIntegratedExtremes(*this, segments[1], timeValue, 1.0f, range);
    return range;
}

Vector2f OptimizedPolynomialCurve::FindMinMaxDoubleIntegrated() const
{
    return SampleDoubleIntegrated(*this);
}

// General curve ----------------------------------------------------------------------------------

PolynomialCurve::PolynomialCurve()
    : segmentCount(1)
{
    memset(segments, 0, sizeof(segments));
    memset(integrationCache, 0, sizeof(integrationCache));
    memset(doubleIntegrationCache, 0, sizeof(doubleIntegrationCache));
    memset(times, 0, sizeof(times));
    times[0] = kPolynomialCurveLastTime;
}

// Counts one cubic per pair of keys, plus a constant piece before a first key not at 0 and one
// after a last key not at 1. Keys at 0.2, 0.5 and 0.8 need 2 + 1 + 1 = 4 segments.
bool PolynomialCurve::IsValidCurve(const AnimationCurveTpl<float>& curve)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return true;
    const int needed =
        n - 1 + (curve.GetKey(0).time != 0.0f ? 1 : 0) + (curve.GetKey(n - 1).time != 1.0f ? 1 : 0);
    return needed <= kMaxNumSegments;
}

// Accepts any number of keys and returns true in every case, so a caller that must not lose
// segments has to ask IsValidCurve first. Keys at 0.2, 0.5 and 0.8 give a constant up to 0.2,
// cubics up to 0.5 and 0.8, then a constant.
bool PolynomialCurve::BuildCurve(const AnimationCurveTpl<float>& curve, float scale)
{
    *this = PolynomialCurve();
    const int n = curve.GetKeyCount();
    if (n == 0)
        return true;
    if (n == 1)
    {
        segments[0][3] = curve.GetKey(0).value * scale;
        return true;
    }
    // A curve needing more segments than there are keeps the first eight rather than overrun.
    int count = 0;
    if (curve.GetKey(0).time != 0.0f)
    {
        SetConstant(segments[0], curve.GetKey(0).value);
        times[0] = curve.GetKey(0).time;
        count = 1;
    }
    for (int i = 0; i + 1 < n && count < kMaxNumSegments; ++i, ++count)
    {
        KeyPairCubic(curve, i, segments[count]);
        times[count] = curve.GetKey(i + 1).time;
    }
    if (curve.GetKey(n - 1).time != 1.0f && count < kMaxNumSegments)
    {
        SetConstant(segments[count], curve.GetKey(n - 1).value);
        ++count;
    }
    segmentCount = count;
    // The last segment's end is replaced by the shared final time, whichever kind of segment it
    // is. With two or more keys count is at least 1 here, so the index is valid.
    times[count - 1] = kPolynomialCurveLastTime;
    for (int i = 0; i < count; ++i)
        for (float& c : segments[i])
            c *= scale;
    return true;
}

// A time exactly on a join belongs to the earlier segment. Times past the last end continue the
// last segment's cubic.
float PolynomialCurve::Evaluate(float t) const
{
    for (int i = 0; i < segmentCount; ++i)
        if (t <= times[i])
            return Horner(segments[i], t - SegmentStart(i));
    const int last = segmentCount - 1;
    return Horner(segments[last], t - SegmentStart(last));
}

float PolynomialCurve::EvaluateIntegrated(float t) const
{
    for (int i = 0; i < segmentCount; ++i)
        if (t <= times[i])
        {
            const float u = t - SegmentStart(i);
            return integrationCache[i] + Horner(segments[i], u) * u;
        }
    return 1.0f;
}

float PolynomialCurve::EvaluateDoubleIntegrated(float t) const
{
    for (int i = 0; i < segmentCount; ++i)
        if (t <= times[i])
        {
            const float u = t - SegmentStart(i);
            return doubleIntegrationCache[i] + integrationCache[i] * u + Horner(segments[i], u) * u * u;
        }
    return 1.0f;
}

// Entry i is the integral from the curve's start to the start of segment i. The segments must
// still hold their original coefficients. The last segment's length is not needed, as no segment
// follows it.
void GenerateIntegrationCache(PolynomialCurve& curve)
{
    curve.integrationCache[0] = 0.0f;
    for (int i = 0; i + 1 < curve.segmentCount; ++i)
    {
        const float length = curve.times[i] - curve.SegmentStart(i);
        curve.integrationCache[i + 1] =
            curve.integrationCache[i] + SegmentIntegral(curve.segments[i], length);
    }
}

// Entry i is the double integral at the start of segment i. Each step adds the velocity at the
// segment's start times its length, plus the segment's own double integral, so it needs
// integrationCache filled and the segments already converted.
void GenerateDoubleIntegrationCache(PolynomialCurve& curve)
{
    curve.doubleIntegrationCache[0] = 0.0f;
    for (int i = 0; i + 1 < curve.segmentCount; ++i)
    {
        float length = curve.times[i] - curve.SegmentStart(i);
        length = length > 0.0f ? length : 0.0f;
        curve.doubleIntegrationCache[i + 1] = curve.doubleIntegrationCache[i] +
                                              curve.integrationCache[i] * length +
                                              Horner(curve.segments[i], length) * length * length;
    }
}

void PolynomialCurve::Integrate()
{
    GenerateIntegrationCache(*this);
    for (int i = 0; i < segmentCount; ++i)
        ConvertIntegrated(segments[i]);
}

// The order matters: the first cache reads the original coefficients, while the second reads the
// converted ones together with the first cache.
void PolynomialCurve::DoubleIntegrate()
{
    GenerateIntegrationCache(*this);
    for (int i = 0; i < segmentCount; ++i)
        ConvertDoubleIntegrated(segments[i]);
    GenerateDoubleIntegrationCache(*this);
}

Vector2f PolynomialCurve::FindMinMaxIntegrated() const
{
    Vector2f range(0.0f, 0.0f);
    for (int i = 0; i < segmentCount; ++i)
        AddIntegratedExtremes(*this, segments[i], SegmentStart(i), times[i], range);
    return range;
}

Vector2f PolynomialCurve::FindMinMaxDoubleIntegrated() const
{
    return SampleDoubleIntegrated(*this);
}

// Curve helpers ----------------------------------------------------------------------------------

bool IsValidPolynomialCurve(const AnimationCurveTpl<float>& curve)
{
    const int n = curve.GetKeyCount();
    if (n > OptimizedPolynomialCurve::kMaxNumKeys)
        return false;
    if (n < 2)
        return true;
    return std::fabs(curve.GetKey(0).time) <= kKeyTimeTolerance &&
           std::fabs(curve.GetKey(n - 1).time - 1.0f) <= kKeyTimeTolerance;
}

void ConstrainToPolynomialCurve(AnimationCurveTpl<float>& curve)
{
    // Surplus keys go first, so that the last key that remains is the one moved to time 1. Keys
    // between the ends keep their times.
    if (curve.GetKeyCount() > OptimizedPolynomialCurve::kMaxNumKeys)
        curve.RemoveKeys(curve.begin() + OptimizedPolynomialCurve::kMaxNumKeys, curve.end());
    const int n = curve.GetKeyCount();
    if (n >= 2)
    {
        curve.GetKey(0).time = 0.0f;
        curve.GetKey(n - 1).time = 1.0f;
    }
    // The keys were edited in place through references, so anything cached from the old ones has
    // to be dropped.
    curve.InvalidateCache();
}

void SetPolynomialCurveToValue(AnimationCurveTpl<float>& curve, OptimizedPolynomialCurve& polynomial,
                               float value)
{
    curve.ResizeUninitialized(2);
    curve.GetKey(0) = KeyframeTpl<float>(0.0f, value);
    curve.GetKey(1) = KeyframeTpl<float>(1.0f, value);
    curve.InvalidateCache();
    polynomial.BuildOptimizedCurve(curve, 1.0f);
}

void SetPolynomialCurveToLinear(AnimationCurveTpl<float>& curve, OptimizedPolynomialCurve& polynomial)
{
    curve.ResizeUninitialized(2);
    KeyframeTpl<float>& first = curve.GetKey(0);
    first = KeyframeTpl<float>(0.0f, 0.0f);
    // The pair's cubic uses the first key's outSlope and the last key's inSlope. A slope of 1 at
    // both ends makes it the straight line from (0, 0) to (1, 1).
    first.outSlope = 1.0f;
    KeyframeTpl<float>& last = curve.GetKey(1);
    last = KeyframeTpl<float>(1.0f, 1.0f);
    last.inSlope = 1.0f;
    curve.InvalidateCache();
    polynomial.BuildOptimizedCurve(curve, 1.0f);
}

// Roots ----------------------------------------------------------------------------------------------

namespace
{
// The two roots of A x^2 + B x + C into out, both as 0.5 / A times (+-sqrt(disc) - B); false when
// they are not real.
bool QuadraticRoots(float A, float B, float C, float* out)
{
    const float disc = B * B - 4.0f * A * C;
    if (disc < 0.0f)
        return false;
    const float root = std::sqrt(disc);
    out[0] = (root - B) * (0.5f / A);
    out[1] = (-root - B) * (0.5f / A);
    return true;
}
} // namespace

// Writes the real roots of a x^3 + b x^2 + c x + d and returns how many; roots needs room for
// three. They are unsorted, and a double root may appear twice. For 1, -6, 11, -6 the cosine
// branch finds 3, and the remaining quadratic x^2 - 3x + 2 gives 2 and 1.
int CubicPolynomialRootsGeneric(float* roots, double a, double b, double c, double d)
{
    if (std::fabs(a) >= 0.0001)
    {
        // Substituting x = y - s removes the square term and leaves y^3 + 3py + 2q = 0. The sign
        // of disc then tells whether there are three distinct real roots (negative) or not.
        const double s = (b / a) / 3.0;
        const double p = (c / a) / 3.0 - s * s;
        const double q = (d / a) / 2.0 + s * s * s - (c / a) * s / 2.0;
        const double disc = q * q + p * p * p;
        double root;
        if (disc >= 0.0)
        {
            double w = std::sqrt(disc) - q;
            // std::pow gives NaN for a negative base with a fractional exponent, so the sign is
            // taken out and put back.
            w = w < 0.0 ? -std::pow(-w, 1.0 / 3.0) : std::pow(w, 1.0 / 3.0);
            // A triple root leaves w (and p) zero: the root is -s, not the quotient's NaN.
            root = w == 0.0 ? -s : -s - p / w + w;
        }
        else
        {
            const double m = std::sqrt(-p * p * p);
            const double k = std::pow(m, 1.0 / 3.0);
            double cosine = -q / m;
            // Rounding can push the quotient slightly past 1 or -1, where acos would return NaN.
            cosine = cosine < -1.0 ? -1.0 : (cosine > 1.0 ? 1.0 : cosine);
            root = (k - p / k) * std::cos(std::acos(cosine) / 3.0) - s;
        }
        const float x = (float)root;
        roots[0] = x;
        const float fa = (float)a, fb = (float)b, fc = (float)c;
        const float A = fa;
        // Dividing the cubic by (x - root) leaves a quadratic with these coefficients, which holds
        // the other two roots.
        const float B = x * fa + fb;
        const float C = x * fb + fc + x * (x * fa);
        if (std::fabs(A) >= 0.00001f)
            return QuadraticRoots(A, B, C, roots + 1) ? 3 : 1;
        if (std::fabs(B) <= 0.00001f)
            return 1;
        roots[1] = -C / B;
        return 2;
    }
    const float B = (float)b, C = (float)c, D = (float)d;
    // A tiny leading coefficient drops the equation to the next lower degree rather than dividing
    // by it. A constant gives 0 roots even when it is 0, so callers must check the ends of their
    // span themselves.
    if (std::fabs(B) < 0.00001f)
    {
        if (std::fabs(C) <= 0.00001f)
            return 0;
        roots[0] = -D / C;
        return 1;
    }
    return QuadraticRoots(B, C, D, roots) ? 2 : 0;
}

// MinMaxCurve evaluation -----------------------------------------------------------------------------

namespace
{
float FirstKeyValue(const AnimationCurveTpl<float>& curve)
{
    // A constant read without keys counts as 0.
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}
} // namespace

// Blends the min and max sides by random, where 0 gives min and 1 gives max. Two constants of 1
// and 3 with scalar 2 and random 0.25 give 2 * (0.75 + 0.75) = 3. Both constant modes are settled
// first, so they ignore t and isOptimizedCurve.
float Evaluate(const MinMaxCurve& curve, float t, float random)
{
    if (curve.minMaxState == kMMCTwoConstants)
        return curve.scalar *
               ((1.0f - random) * FirstKeyValue(curve.curves.min) + random * FirstKeyValue(curve.curves.max));
    if (curve.minMaxState == kMMCScalar)
        return curve.scalar;
    if (!curve.isOptimizedCurve)
    {
        const float v = curve.curves.max.Evaluate(t) * curve.scalar;
        if (curve.minMaxState != kMMCTwoCurves)
            return v;
        return v * random + curve.curves.min.Evaluate(t) * curve.scalar * (1.0f - random);
    }
    // No scalar is applied here, so the polynomials must already include it. Both sides are
    // blended whatever the state, so a single curve is independent of random only if both
    // polynomials match.
    return curve.polyCurves.max.Evaluate(t) * random + curve.polyCurves.min.Evaluate(t) * (1.0f - random);
}
