#include "Runtime/ParticleSystem/PolynomialCurve.h"

#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// Filled by brace lists, so the field order is part of every table below: {0.4f, 1, 0, 0} is value
// 1 at time 0.4 with flat slopes on both sides. Slopes are value per unit of time.
struct Key
{
    float time, value, inSlope, outSlope;
};

AnimationCurveTpl<float> MakeCurve(std::initializer_list<Key> keys)
{
    AnimationCurveTpl<float> curve;
    for (const Key& k : keys)
    {
        KeyframeTpl<float> key(k.time, k.value);
        key.inSlope = k.inSlope;
        key.outSlope = k.outSlope;
        curve.AddKey(key);
    }
    return curve;
}

// Spreads the keys over [0, 1] with values alternating 0, 1, 0, and so on. The count must be at
// least 2, because the time divides by count - 1. The last time is exactly 1, so a general
// polynomial needs count - 1 segments and no added constants.
AnimationCurveTpl<float> EvenKeys(int count)
{
    AnimationCurveTpl<float> curve;
    for (int i = 0; i < count; ++i)
        curve.AddKey(KeyframeTpl<float>((float)i / (float)(count - 1), (float)(i % 2)));
    return curve;
}

TEST(PolynomialCurveTests, OptimizedFormTakesThreeKeysSpanningZeroToOne)
{
    struct Case
    {
        std::vector<Key> keys; // flat slopes unless given
        bool fits;
    };
    // The end keys may miss 0 and 1 by a small tolerance: 0.00005 and 0.99995 pass, while 0.001 or
    // 0.998 do not. An empty curve and a single key at any time also fit, since neither needs a
    // split. A third key may sit between the ends, but a fourth would need a third cubic.
    const Case cases[] = {
        {{}, true},
        {{{0.3f, 2, 0, 0}}, true},
        {{{0.00005f, 2, 0, 0}, {0.99995f, 2, 0, 0}}, true},
        {{{0.001f, 2, 0, 0}, {1, 2, 0, 0}}, false},
        {{{0, 2, 0, 0}, {0.998f, 2, 0, 0}}, false},
        {{{0, 0, 0, 0}, {0.5f, 1, 0, 0}, {1, 0, 0, 0}}, true},
        {{{0, 0, 0, 0}, {0.25f, 1, 0, 0}, {0.5f, 0, 0, 0}, {1, 1, 0, 0}}, false},
    };
    for (const Case& c : cases)
    {
        AnimationCurveTpl<float> curve;
        for (const Key& k : c.keys)
            curve.AddKey(KeyframeTpl<float>(k.time, k.value));
        OptimizedPolynomialCurve polynomial;
        // Slot 3 is the constant term, which a successful build overwrites, so a surviving 42
        // shows that the refusal came before any write to it.
        polynomial.segments[0][3] = 42.0f; // a refused curve leaves the object as it was
        EXPECT_EQ(c.fits, IsValidPolynomialCurve(curve)) << c.keys.size();
        EXPECT_EQ(c.fits, polynomial.BuildOptimizedCurve(curve, 1.0f)) << c.keys.size();
        if (!c.fits)
        {
            EXPECT_EQ(42.0f, polynomial.segments[0][3]);
        }
    }
}

TEST(PolynomialCurveTests, OptimizedSegmentsAreTheKeyCubicsTimesTheScale)
{
    OptimizedPolynomialCurve flat;
    // Coefficients run from the cubic term at index 0 to the constant at index 3. A flat 2 scaled
    // by 3 therefore gives 0, 0, 0, 6, and the scale is baked into the coefficients rather than
    // applied on evaluation.
    ASSERT_TRUE(flat.BuildOptimizedCurve(MakeCurve({{0, 2, 0, 0}, {1, 2, 0, 0}}), 3.0f));
    for (int s = 0; s < 2; ++s)
    {
        EXPECT_EQ(0.0f, flat.segments[s][0]);
        EXPECT_EQ(0.0f, flat.segments[s][1]);
        EXPECT_EQ(0.0f, flat.segments[s][2]);
        EXPECT_EQ(6.0f, flat.segments[s][3]);
    }
    // With no middle key the split sits at the end of the range, and both segments hold the same
    // cubic.
    EXPECT_EQ(1.0f, flat.timeValue);

    // Three keys split at the middle key; the polynomial follows the curve itself.
    const AnimationCurveTpl<float> peak = MakeCurve({{0, 0, 0, 2}, {0.4f, 1, 0, 0}, {1, 0, -1, 0}});
    OptimizedPolynomialCurve polynomial;
    ASSERT_TRUE(polynomial.BuildOptimizedCurve(peak, 2.0f));
    EXPECT_EQ(0.4f, polynomial.timeValue);
    // The samples cover both ends, both sides of the split and the split itself, so a wrong choice
    // of segment or a wrong time offset in the second cubic shows up.
    for (float t : {0.0f, 0.1f, 0.4f, 0.55f, 0.9f, 1.0f})
        EXPECT_NEAR(peak.Evaluate(t) * 2.0f, polynomial.Evaluate(t), 1e-5f) << t;
}

TEST(PolynomialCurveTests, GeneralCurveAddsConstantsBeforeAndAfterTheKeysAndEndsAt101)
{
    const AnimationCurveTpl<float> curve = MakeCurve({{0.2f, 1, 0, 1}, {0.8f, 3, 1, 0}});
    PolynomialCurve polynomial;
    ASSERT_TRUE(polynomial.BuildCurve(curve, 2.0f));
    ASSERT_EQ(3, polynomial.segmentCount);
    // times[i] is the end of segment i. Keys at 0.2 and 0.8 give a constant up to 0.2, the cubic
    // up to 0.8 and a constant up to 1.01, which leaves t = 1 inside the last segment. The
    // constants are the end values times the scale: 1 * 2 = 2 and 3 * 2 = 6.
    EXPECT_EQ(0.2f, polynomial.times[0]);
    EXPECT_EQ(0.8f, polynomial.times[1]);
    EXPECT_EQ(1.01f, polynomial.times[2]);
    EXPECT_EQ(2.0f, polynomial.segments[0][3]);
    EXPECT_EQ(0.0f, polynomial.segments[0][2]);
    EXPECT_EQ(6.0f, polynomial.segments[2][3]);
    for (float t : {0.0f, 0.2f, 0.5f, 0.8f, 1.0f})
        EXPECT_NEAR(curve.Evaluate(t) * 2.0f, polynomial.Evaluate(t), 1e-5f) << t;

    // Nine keys over [0, 1] need eight segments; ten need nine.
    EXPECT_TRUE(PolynomialCurve::IsValidCurve(EvenKeys(9)));
    EXPECT_FALSE(PolynomialCurve::IsValidCurve(EvenKeys(10)));
    EXPECT_TRUE(PolynomialCurve::IsValidCurve(AnimationCurveTpl<float>()));
    // Eight keys inside (0, 1) need seven plus the two constants.
    AnimationCurveTpl<float> inside;
    // Times run from 0.1 to 0.8, so a constant is needed on both sides: 7 + 2 = 9 segments, one
    // over the limit.
    for (int i = 0; i < 8; ++i)
        inside.AddKey(KeyframeTpl<float>(0.1f + 0.1f * (float)i, 1.0f));
    EXPECT_FALSE(PolynomialCurve::IsValidCurve(inside));
    // An over-long curve built anyway stops at eight segments.
    PolynomialCurve longest;
    // BuildCurve returns true here although twelve keys span eleven segments, so its result does
    // not tell whether the whole curve was represented. IsValidCurve is the call that answers
    // that.
    EXPECT_TRUE(longest.BuildCurve(EvenKeys(12), 1.0f));
    EXPECT_EQ(8, longest.segmentCount);
    EXPECT_EQ(1.01f, longest.times[7]);
}

// An integral starts at 0 at time 0, so 0 belongs to its range even when the curve is constant. In
// the vectors x is the minimum and y the maximum. For value 1 the single integral grows to 1 over
// [0, 1], or to 1.01 in the general form, and the double one to 1 * 1 / 2 = 0.5.
TEST(PolynomialCurveTests, ExtremesOfIntegratedConstantsAlwaysHoldZero)
{
    struct Case
    {
        float value;
        Vector2f optimized;       // once integrated
        Vector2f general;         // once integrated: its last segment ends at 1.01
        Vector2f optimizedDouble; // twice integrated
    };
    const Case cases[] = {
        {1.0f, Vector2f(0, 1), Vector2f(0, 1.01f), Vector2f(0, 0.5f)},
        {-1.0f, Vector2f(-1, 0), Vector2f(-1.01f, 0), Vector2f(-0.5f, 0)},
    };
    for (const Case& c : cases)
    {
        const AnimationCurveTpl<float> curve = MakeCurve({{0, c.value, 0, 0}, {1, c.value, 0, 0}});
        OptimizedPolynomialCurve once, twice;
        ASSERT_TRUE(once.BuildOptimizedCurve(curve, 1.0f));
        // The copy must be taken before Integrate, because DoubleIntegrate has to start from the
        // plain coefficients and not from ones already integrated.
        twice = once;
        once.Integrate();
        EXPECT_EQ(c.optimized.x, once.FindMinMaxIntegrated().x) << c.value;
        EXPECT_EQ(c.optimized.y, once.FindMinMaxIntegrated().y) << c.value;
        twice.DoubleIntegrate();
        // The split is at 1 for a two-key curve, and a constant v integrated up to there is v * 1.
        EXPECT_EQ(c.value, twice.velocityValue);
        EXPECT_NEAR(c.optimizedDouble.x, twice.FindMinMaxDoubleIntegrated().x, 1e-6f) << c.value;
        EXPECT_NEAR(c.optimizedDouble.y, twice.FindMinMaxDoubleIntegrated().y, 1e-6f) << c.value;

        PolynomialCurve general;
        general.BuildCurve(curve, 1.0f);
        general.Integrate();
        EXPECT_FLOAT_EQ(c.general.x, general.FindMinMaxIntegrated().x) << c.value;
        EXPECT_FLOAT_EQ(c.general.y, general.FindMinMaxIntegrated().y) << c.value;
    }
}

TEST(PolynomialCurveTests, IntegralsMatchTheClosedFormsAcrossSegments)
{
    // 2t up to 0.5, then 1 + (t - 0.5) * 0 held flat: a ramp and a step of the general form.
    const AnimationCurveTpl<float> ramp = MakeCurve({{0, 0, 2, 2}, {0.5f, 1, 2, 0}, {1, 1, 0, 0}});
    PolynomialCurve once, twice;
    once.BuildCurve(ramp, 1.0f);
    // Each object goes through just one of the two integrations, so the copies are made while the
    // coefficients are still plain.
    twice = once;
    once.Integrate();
    twice.DoubleIntegrate();
    OptimizedPolynomialCurve optimizedOnce, optimizedTwice;
    ASSERT_TRUE(optimizedOnce.BuildOptimizedCurve(ramp, 1.0f));
    optimizedTwice = optimizedOnce;
    optimizedOnce.Integrate();
    optimizedTwice.DoubleIntegrate();

    // The second key's cubic holds 1 only at its ends: integrate it by samples for reference.
    const auto reference = [&](float t, bool doubled)
    {
        const int steps = 20000;
        double velocity = 0.0, position = 0.0;
        const double h = (double)t / steps;
        for (int i = 0; i < steps; ++i)
        {
            const double v0 = ramp.Evaluate((float)(i * h)), v1 = ramp.Evaluate((float)((i + 1) * h));
            // Must come before the velocity update, since it needs the velocity at the start of
            // the step. The term (2 * v0 + v1) / 6 * h * h is the exact double integral of a value
            // that goes linearly from v0 to v1.
            position += velocity * h + (2.0 * v0 + v1) / 6.0 * h * h;
            velocity += (v0 + v1) * 0.5 * h;
        }
        return (float)(doubled ? position : velocity);
    };
    // The points lie inside the first segment, on the split, inside the second and at the end.
    // Past the split a result needs the total carried over from the first segment: at t = 1 the
    // single integral is 0.25 + 0.5 = 0.75.
    for (float t : {0.25f, 0.5f, 0.75f, 1.0f})
    {
        EXPECT_NEAR(reference(t, false), once.EvaluateIntegrated(t), 1e-4f) << t;
        EXPECT_NEAR(reference(t, true), twice.EvaluateDoubleIntegrated(t), 1e-4f) << t;
        EXPECT_NEAR(reference(t, false), optimizedOnce.EvaluateIntegrated(t), 1e-4f) << t;
        EXPECT_NEAR(reference(t, true), optimizedTwice.EvaluateDoubleIntegrated(t), 1e-4f) << t;
    }
    // The caches hold the integrals to each segment's start.
    EXPECT_NEAR(0.25f, once.integrationCache[1], 1e-6f);
    EXPECT_NEAR(reference(0.5f, true), twice.doubleIntegrationCache[1], 1e-5f);
    // A hump that goes below zero: its minimum is found between the segment ends.
    const AnimationCurveTpl<float> dip = MakeCurve({{0, -1, 0, 0}, {1, 2, 6, 0}});
    OptimizedPolynomialCurve integrated;
    integrated.BuildOptimizedCurve(dip, 1.0f);
    integrated.Integrate();
    const Vector2f range = integrated.FindMinMaxIntegrated();
    float lowest = 0.0f;
    for (int i = 0; i <= 1000; ++i)
        lowest = std::min(lowest, integrated.EvaluateIntegrated((float)i / 1000.0f));
    EXPECT_NEAR(lowest, range.x, 1e-5f);
    EXPECT_LT(range.x, integrated.EvaluateIntegrated(1.0f));
}

TEST(PolynomialCurveTests, CubicRootsOfEachDegree)
{
    struct Case
    {
        double a, b, c, d;
        std::vector<float> roots; // sorted
    };
    // Coefficients go from the cubic term down, and leading zeros lower the degree: {0, 0, 2, -1}
    // is 2t - 1 with root 0.5. A nonzero constant has no roots, complex roots are left out, as for
    // t^2 + 1, and a repeated root is listed as often as it occurs.
    const Case cases[] = {
        {1, -6, 11, -6, {1, 2, 3}},
        {0, 1, -3, 2, {1, 2}},
        {0, 0, 0, 5, {}},
        {0, 0, 2, -1, {0.5f}},
        {0, 1, 0, 1, {}},
        {1, 0, 0, -8, {2}},
        // A triple root: the cube root of zero must not turn into a division by zero.
        {1, -3, 3, -1, {1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        // Room for three is the most a cubic can need. Just the first count entries are read, and
        // they are sorted because the table does not depend on the order in which roots are found.
        float roots[3];
        const int count = CubicPolynomialRootsGeneric(roots, c.a, c.b, c.c, c.d);
        ASSERT_EQ((int)c.roots.size(), count) << c.a << " " << c.b << " " << c.c << " " << c.d;
        std::vector<float> found(roots, roots + count);
        std::sort(found.begin(), found.end());
        for (int i = 0; i < count; ++i)
            EXPECT_NEAR(c.roots[i], found[i], 1e-3f) << c.a << " " << c.b << " " << c.c << " " << c.d;
    }
}

TEST(PolynomialCurveTests, EvaluateInTheFourModes)
{
    MinMaxCurve curve;
    // Mode 3: the first keys hold the constants.
    curve.minMaxState = kMMCTwoConstants;
    curve.curves.min = MakeCurve({{0, 1, 0, 0}});
    curve.curves.max = MakeCurve({{0, 3, 0, 0}});
    // The last argument blends from min to max: 1 + (3 - 1) * 0.25 = 1.5. The time 0.7 plays no
    // part with constants, and the scalar multiplies the blended result, giving 3 below.
    EXPECT_EQ(1.5f, Evaluate(curve, 0.7f, 0.25f));
    curve.scalar = 2.0f;
    EXPECT_EQ(3.0f, Evaluate(curve, 0.7f, 0.25f));

    curve.minMaxState = kMMCScalar;
    // In this state the scalar is the whole answer, whatever the time, the blend factor or the
    // keys.
    EXPECT_EQ(2.0f, Evaluate(curve, 0.3f, 0.9f));

    // Modes 1 and 2 on the key search (flag off) and on the polynomials (flag on) agree.
    curve.curves.max = MakeCurve({{0, 0, 1, 1}, {1, 1, 1, 1}});
    curve.curves.min = MakeCurve({{0, 4, 0, 0}, {1, 4, 0, 0}});
    for (short state : {kMMCCurve, kMMCTwoCurves})
    {
        curve.minMaxState = state;
        curve.isOptimizedCurve = false;
        const float slow = Evaluate(curve, 0.5f, 0.25f);
        // The curves were replaced directly, so the polynomials have to be refitted before the
        // flag is raised; otherwise Evaluate would read a fit of older keys. The scalar goes into
        // the fit, and the flag takes the result of the build.
        curve.isOptimizedCurve = BuildCurves(curve.polyCurves, curve.curves, curve.scalar, state);
        ASSERT_TRUE(curve.isOptimizedCurve);
        EXPECT_NEAR(slow, Evaluate(curve, 0.5f, 0.25f), 1e-6f) << state;
        // With scalar 2, max at 0.5 is 0.5 * 2 = 1 and min is 4 * 2 = 8. The blend factor 0.25
        // then gives 0.25 + 6 = 6.25 for two curves, while the single-curve state reads max alone.
        EXPECT_NEAR(state == kMMCCurve ? 1.0f : 0.25f * 1.0f + 0.75f * 8.0f, slow, 1e-6f) << state;
    }

    // A fresh curve is in state 0 with its polynomials fitted but not flagged.
    MinMaxCurve fresh;
    EXPECT_FALSE(fresh.isOptimizedCurve);
    EXPECT_EQ(1.0f, fresh.polyCurves.max.Evaluate(0.5f));
    EXPECT_EQ(0.0f, fresh.polyCurves.min.Evaluate(0.5f));
}

TEST(PolynomialCurveTests, MinMaxCurveRangesAndRefits)
{
    MinMaxCurve curve;
    curve.minMaxState = kMMCCurve;
    curve.curves.max = MakeCurve({{0, 4, 0, 0}});
    curve.scalar = -1.0f;
    // A lone key makes the range a single point, and the negative scalar applies to both ends of
    // it: 4 * -1 = -4.
    EXPECT_EQ(-4.0f, curve.FindMinMax().x);
    EXPECT_EQ(-4.0f, curve.FindMinMax().y);
    // An overshooting segment: its extreme lies between the keys.
    curve.scalar = 1.0f;
    // The cubic is -8t^3 + 12t^2 - 3t, with turning points at about t = 0.146 and t = 0.854. Its
    // range is therefore about -0.207 to 1.207, wider than the key values 0 and 1.
    curve.curves.max = MakeCurve({{0, 0, -3, -3}, {1, 1, -3, -3}});
    const Vector2f range = curve.FindMinMax();
    float lowest = 0.0f, highest = 1.0f;
    for (int i = 0; i <= 1000; ++i)
    {
        lowest = std::min(lowest, curve.curves.max.Evaluate((float)i / 1000.0f));
        highest = std::max(highest, curve.curves.max.Evaluate((float)i / 1000.0f));
    }
    EXPECT_NEAR(lowest, range.x, 1e-4f);
    EXPECT_NEAR(highest, range.y, 1e-4f);
    EXPECT_LT(range.x, 0.0f);
    EXPECT_GT(range.y, 1.0f);

    // The integrated ranges use the fitted form when the curve has it, the general one otherwise.
    MinMaxCurve constant;
    constant.minMaxState = kMMCCurve;
    // Raising the flag by hand works here because a fresh curve already has its polynomials
    // fitted. The maximum shows which form answered: 1 for the optimized one, 1.01 for the general
    // one.
    constant.isOptimizedCurve = true;
    EXPECT_EQ(1.0f, constant.FindMinMaxIntegrated().y);
    EXPECT_NEAR(0.5f, constant.FindMinMaxDoubleIntegrated().y, 1e-6f);
    constant.isOptimizedCurve = false;
    EXPECT_FLOAT_EQ(1.01f, constant.FindMinMaxIntegrated().y);
    EXPECT_EQ(0.0f, constant.FindMinMaxIntegrated().x);

    // A four-key curve never gets the fast form; the scalar setter refits without flagging.
    curve.curves.max = EvenKeys(4);
    EXPECT_FALSE(BuildCurves(curve.polyCurves, curve.curves, 1.0f, kMMCCurve));
    // Four keys need three segments, too many for the optimized form but well within the eight of
    // the general one.
    EXPECT_TRUE(CurvesSupportProcedural(curve.curves, kMMCCurve));
    curve.curves.min = EvenKeys(10);
    // The ten-key min curve needs nine segments, yet it does not count in the single-curve state,
    // which uses max alone. With two curves both must fit.
    EXPECT_TRUE(CurvesSupportProcedural(curve.curves, kMMCCurve));
    EXPECT_FALSE(CurvesSupportProcedural(curve.curves, kMMCTwoCurves));
}

TEST(PolynomialCurveTests, ConstrainAndSetForceTheOptimizedForm)
{
    AnimationCurveTpl<float> curve =
        MakeCurve({{0.1f, 1, 0, 0}, {0.3f, 2, 0, 0}, {0.5f, 3, 0, 0}, {0.9f, 4, 0, 0}});
    // Four keys become three: the outer two move to 0 and 1 and the middle one stays at 0.3, which
    // is what the optimized form requires.
    ConstrainToPolynomialCurve(curve);
    ASSERT_EQ(3, curve.GetKeyCount());
    EXPECT_EQ(0.0f, curve.GetKey(0).time);
    EXPECT_EQ(0.3f, curve.GetKey(1).time);
    EXPECT_EQ(1.0f, curve.GetKey(2).time);
    EXPECT_TRUE(IsValidPolynomialCurve(curve));

    OptimizedPolynomialCurve polynomial;
    // Replaces the keys and refits the polynomial in one call, so the two agree without a separate
    // build.
    SetPolynomialCurveToValue(curve, polynomial, 7.0f);
    ASSERT_EQ(2, curve.GetKeyCount());
    EXPECT_EQ(7.0f, curve.Evaluate(0.5f));
    EXPECT_EQ(7.0f, polynomial.Evaluate(0.5f));
    SetPolynomialCurveToLinear(curve, polynomial);
    EXPECT_NEAR(0.25f, curve.Evaluate(0.25f), 1e-6f);
    EXPECT_NEAR(0.25f, polynomial.Evaluate(0.25f), 1e-6f);
}

// The factor runs from 0 to 255 but the division is by 256, so 0 returns the first colour exactly
// while 255 stops just short of the second: 255 * 255 / 256 is 254 in integers. Alpha stays at 255
// because both ends have it.
TEST(PolynomialCurveTests, GradientColourLerpByByte)
{
    const ColorRGBA32 black(0, 0, 0, 255), white(255, 255, 255, 255);
    EXPECT_EQ(black, LerpColorByByte(black, white, 0));
    for (UInt32 h : {1u, 128u, 255u})
    {
        const ColorRGBA32 c = LerpColorByByte(black, white, h);
        EXPECT_EQ(255u * h / 256u, c.r) << h;
        EXPECT_EQ(c.r, c.g);
        EXPECT_EQ(c.r, c.b);
        EXPECT_EQ(255, c.a);
    }
    MinMaxGradient gradient;
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), Evaluate(gradient, 0.5f, 17));
    gradient.minMaxState = 2;
    gradient.minColor = ColorRGBA32(10, 20, 30, 40);
    EXPECT_EQ(gradient.minColor, Evaluate(gradient, 0.5f, 0));
}
} // namespace
