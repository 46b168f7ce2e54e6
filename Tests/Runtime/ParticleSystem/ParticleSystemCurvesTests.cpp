// The particle curves and gradients: what a read fits, evaluation by state and by loop mode, the
// stored keys and the byte order of stored colours.
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
AnimationCurveTpl<float> Keys(std::initializer_list<std::pair<float, float>> keys)
{
    AnimationCurveTpl<float> curve;
    for (const auto& key : keys)
        curve.AddKey(KeyframeTpl<float>(key.first, key.second));
    return curve;
}

// The curve after a write and a streamed read.
MinMaxCurve ReadBack(MinMaxCurve curve)
{
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(curve);
    MinMaxCurve read;
    EXPECT_FALSE(ReadStreamed<false>(read, bytes).failed);
    return read;
}

TEST(ParticleCurveTests, AReadFitsOnlyShortCurvesSpanningZeroToOne)
{
    struct Case
    {
        const char* what;
        AnimationCurveTpl<float> max;
        short state;
        bool optimized;
    };
    const Case cases[] = {
        {"two keys from 0 to 1", Keys({{0, 1}, {1, 2}}), kMMCCurve, true},
        {"four keys", Keys({{0, 1}, {0.25f, 2}, {0.5f, 3}, {1, 4}}), kMMCCurve, false},
        {"first key at 0.00005", Keys({{0.00005f, 1}, {1, 2}}), kMMCCurve, true},
        {"first key at 0.001", Keys({{0.001f, 1}, {1, 2}}), kMMCCurve, false},
        {"last key at 0.9998", Keys({{0, 1}, {0.9998f, 2}}), kMMCTwoCurves, false},
    };
    for (const Case& c : cases)
    {
        MinMaxCurve curve;
        curve.curves.max = c.max;
        curve.minMaxState = c.state;
        curve.scalar = 2.0f;
        const MinMaxCurve read = ReadBack(curve);
        EXPECT_EQ(c.optimized, read.isOptimizedCurve) << c.what;
        EXPECT_EQ(c.optimized ? kEvalOptimized + (c.state == kMMCTwoCurves) : (int)kEvalSlow, GetEvalMode(read))
            << c.what;
        if (c.optimized) // the polynomial already holds the scalar
        {
            EXPECT_NEAR(2.0f * c.max.Evaluate(0.5f), read.polyCurves.max.Evaluate(0.5f), 1e-3f) << c.what;
        }
    }

    // A max curve that does not fit leaves the min polynomial as it was.
    MinMaxOptimizedPolyCurves poly;
    poly.min.segments[0][3] = 42.0f;
    MinMaxAnimationCurves curves;
    curves.max = Keys({{0, 1}, {0.25f, 2}, {0.5f, 3}, {1, 4}});
    EXPECT_FALSE(BuildCurves(poly, curves, 1.0f, kMMCTwoCurves));
    EXPECT_EQ(42.0f, poly.min.segments[0][3]);
}

TEST(ParticleCurveTests, EvaluationByStateAndByLoopMode)
{
    // A fresh curve switched to one curve keeps its flag off: the key search gives 1 x scalar.
    MinMaxCurve fresh;
    fresh.minMaxState = kMMCCurve;
    fresh.scalar = 3.0f;
    EXPECT_EQ(kEvalSlow, GetEvalMode(fresh));
    for (float t : {0.0f, 0.4f, 1.0f})
        EXPECT_EQ(3.0f, Evaluate(fresh, t, 0.7f)) << t;

    // Two constants: only the first key of each curve, lerped with r weighting the maximum.
    MinMaxCurve constants;
    constants.minMaxState = kMMCTwoConstants;
    constants.scalar = 2.0f;
    constants.curves.max = Keys({{0, 1}, {1, 9}});
    constants.curves.min = Keys({{0, 3}, {1, 9}});
    EXPECT_FLOAT_EQ(5.0f, Evaluate(constants, 0.8f, 0.25f));
    EXPECT_EQ(kEvalScalar, GetEvalMode(MinMaxCurve()));

    // The emission rate's r = 1 always takes the maximum.
    constants.isOptimizedCurve = BuildCurves(constants.polyCurves, constants.curves, 2.0f, kMMCTwoConstants);
    EXPECT_FLOAT_EQ(2.0f, Evaluate(constants, 0.8f, 1.0f));

    // A constant axis among curve axes gives its scalar in every loop mode, not its stored curve.
    MinMaxCurve constantAxis = ReadBack([] {
        MinMaxCurve c;
        c.curves.max = Keys({{0, 7}, {1, 7}});
        c.scalar = 0.5f;
        return c;
    }());
    ASSERT_TRUE(constantAxis.isOptimizedCurve);
    MinMaxCurve curveAxis = ReadBack([] {
        MinMaxCurve c;
        c.minMaxState = kMMCCurve;
        c.curves.max = Keys({{0, 0}, {1, 4}});
        return c;
    }());
    EXPECT_EQ(kEvalOptimized, GetEvalMode(constantAxis, curveAxis, curveAxis));
    EXPECT_EQ(0.5f, EvaluateInMode<kEvalOptimized>(constantAxis, 0.5f, 0.3f));
    EXPECT_EQ(0.5f, EvaluateInMode<kEvalOptimizedMinMax>(constantAxis, 0.5f, 0.3f));
    EXPECT_NEAR(2.0f, EvaluateInMode<kEvalOptimized>(curveAxis, 0.5f, 0.3f), 1e-5f);
    EXPECT_EQ(kEvalScalar, GetEvalMode(MinMaxCurve(), MinMaxCurve(), MinMaxCurve()));
    EXPECT_EQ(kEvalSlow, GetEvalMode(curveAxis, fresh, curveAxis));
    MinMaxCurve random = curveAxis;
    random.minMaxState = kMMCTwoCurves;
    EXPECT_EQ(kEvalOptimized, GetEvalMode(random, curveAxis, random));
    EXPECT_EQ(kEvalOptimizedMinMax, GetEvalMode(random, random, random));

    // The range of one key of 4 at scalar -1: the ends are not swapped.
    MinMaxCurve negative;
    negative.minMaxState = kMMCCurve;
    negative.curves.max = Keys({{0, 4}});
    negative.scalar = -1.0f;
    EXPECT_EQ(-4.0f, negative.FindMinMax().x);
    EXPECT_EQ(-4.0f, negative.FindMinMax().y);
}

TEST(ParticleCurveTests, StoredKeysAndColoursKeepTheirBytesOnEitherByteOrder)
{
    MinMaxCurve curve;
    TypeTree tree;
    BuildTypeTree(curve, tree);
    EXPECT_EQ((std::vector<std::string>{"scalar", "maxCurve", "minCurve", "minMaxState"}), TypeTreeChildNames(tree));
    // The 16-bit state is followed by two bytes of alignment.
    EXPECT_EQ(0u, WriteStreamed<false>(curve).size() % 4);

    MinMaxGradient gradient;
    BuildTypeTree(gradient, tree);
    EXPECT_EQ((std::vector<std::string>{"maxGradient", "minGradient", "minColor", "maxColor", "minMaxState"}),
              TypeTreeChildNames(tree));
    gradient.minColor = ColorRGBA32(1, 2, 3, 4);
    gradient.maxColor = ColorRGBA32(250, 128, 7, 200);
    gradient.minMaxState = kMMGRandomBetweenTwoColors;
    const dynamic_array<UInt8> swapped = WriteStreamed<true>(gradient);
    MinMaxGradient read;
    ASSERT_FALSE(ReadStreamed<true>(read, swapped).failed);
    EXPECT_EQ(gradient.minColor, read.minColor);
    EXPECT_EQ(gradient.maxColor, read.maxColor);
    EXPECT_EQ(kMMGRandomBetweenTwoColors, read.minMaxState);
    // Opaque black to opaque white by the byte h: floor(255 h / 256), alpha untouched.
    read.minColor = ColorRGBA32(0, 0, 0, 255);
    read.maxColor = ColorRGBA32(255, 255, 255, 255);
    EXPECT_EQ(ColorRGBA32(127, 127, 127, 255), Evaluate(read, 0.0f, 128));

    // The optimized tables: the second only for two gradients.
    GradientNEW::ColorKey red[2] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(1, 0, 0, 1), 1.0f}};
    gradient.minGradient.SetColorKeys(red, 2);
    OptimizedMinMaxGradient tables;
    std::memset(&tables, 0, sizeof(tables));
    gradient.InitializeOptimized(tables);
    EXPECT_EQ(0u, tables.min.count);
    EXPECT_EQ(gradient.maxGradient.Evaluate(0.5f).GetUInt32(), tables.max.Evaluate(0.5f));
    gradient.minMaxState = kMMGRandomBetweenTwoGradients;
    gradient.InitializeOptimized(tables);
    EXPECT_EQ(gradient.minGradient.Evaluate(0.5f).GetUInt32(), tables.min.Evaluate(0.5f));
}
} // namespace
