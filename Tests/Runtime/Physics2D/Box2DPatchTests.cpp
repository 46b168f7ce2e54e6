/*
 * Checks the Box2D tuning values that this build exposes as writable globals. One test compares
 * them with fixed initial values, one runs the box pyramid in this process and compares it with
 * numbers printed by a separate stock program, and one changes a limit between two steps of a live
 * world. The globals are shared by the whole process, so the tests that write them put the earlier
 * values back, and the test of initial values relies on nothing having written them before it.
 */
#include "Tests/Runtime/Physics2D/Box2DPyramid.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace
{
// ReadGlobals and the pyramid test fill this by position, so the member order must match both
// braced lists. All members are floats, so a swapped pair would still compile.
struct TuningValues
{
    float polygonRadius, velocityThreshold, maxLinearCorrection, maxAngularCorrection, maxTranslation,
        maxTranslationSquared, maxRotation, maxRotationSquared, baumgarte, toiBaumgarte, timeToSleep,
        linearSleepTolerance, angularSleepTolerance;
};

TuningValues ReadGlobals()
{
    return {b2_polygonRadius,        b2_velocityThreshold,  b2_maxLinearCorrection,
            b2_maxAngularCorrection, b2_maxTranslation,     b2_maxTranslationSquared,
            b2_maxRotation,          b2_maxRotationSquared, b2_baumgarte,
            b2_toiBaugarte,          b2_timeToSleep,        b2_linearSleepTolerance,
            b2_angularSleepTolerance};
}

void WriteGlobals(const TuningValues& v)
{
    b2_polygonRadius = v.polygonRadius;
    b2_velocityThreshold = v.velocityThreshold;
    b2_maxLinearCorrection = v.maxLinearCorrection;
    b2_maxAngularCorrection = v.maxAngularCorrection;
    b2_maxTranslation = v.maxTranslation;
    b2_maxTranslationSquared = v.maxTranslationSquared;
    b2_maxRotation = v.maxRotation;
    b2_maxRotationSquared = v.maxRotationSquared;
    b2_baumgarte = v.baumgarte;
    b2_toiBaugarte = v.toiBaumgarte;
    b2_timeToSleep = v.timeToSleep;
    b2_linearSleepTolerance = v.linearSleepTolerance;
    b2_angularSleepTolerance = v.angularSleepTolerance;
}

std::vector<float> RunStockPyramid()
{
    std::vector<float> values;
    FILE* output = popen(ORVEX_BOX2D_STOCK_PYRAMID, "r");
    // With no process to read, the empty result fails the size assertion in the caller.
    if (output == nullptr)
        return values;
    float value;
    // Reading stops at the end of the output or at the first token that is not a number, so stray
    // text shows up as a short vector.
    while (std::fscanf(output, "%f", &value) == 1)
        values.push_back(value);
    pclose(output);
    return values;
}

// Runs first in its process: no settings object has touched the globals yet.
TEST(Box2DPatchTests, TheTuningValuesStartAtTheEnginesInitialValues)
{
    const TuningValues v = ReadGlobals();
    EXPECT_EQ(0.01f, v.polygonRadius);
    EXPECT_EQ(1.0f, v.velocityThreshold);
    EXPECT_EQ(0.2f, v.maxLinearCorrection);
    EXPECT_EQ(0.13962635f, v.maxAngularCorrection);
    EXPECT_EQ(100.0f, v.maxTranslation);
    EXPECT_EQ(10000.0f, v.maxTranslationSquared);
    EXPECT_EQ(157.07964f, v.maxRotation);
    // Limits and their squares are separate globals: 157.07964 squared is about 24674.01, just as
    // 100 squared is 10000 above.
    EXPECT_EQ(24674.012f, v.maxRotationSquared);
    EXPECT_EQ(0.2f, v.baumgarte);
    EXPECT_EQ(0.75f, v.toiBaumgarte);
    EXPECT_EQ(0.5f, v.timeToSleep);
    EXPECT_EQ(0.01f, v.linearSleepTolerance);
    EXPECT_EQ(0.034906588f, v.angularSleepTolerance);
}

// With the stock values in the globals the patched build steps exactly as Debian's own.
TEST(Box2DPatchTests, AtStockValuesAPyramidEndsWhereTheStockLibraryEndsIt)
{
    const TuningValues saved = ReadGlobals();
    const float maxRotation = 0.5f * b2_pi;
    WriteGlobals({2.0f * b2_linearSlop, 1.0f, 0.2f, 8.0f / 180.0f * b2_pi, 2.0f, 4.0f, maxRotation,
                  maxRotation * maxRotation, 0.2f, 0.75f, 0.5f, 0.01f, 2.0f / 180.0f * b2_pi});
    const std::vector<float> ours = RunBox2DPyramid();
    // Restored before the first assertion, because a failing ASSERT returns from the test at once
    // and would leave the stock values to later tests.
    WriteGlobals(saved);

    const std::vector<float> stock = RunStockPyramid();
    // Rows of 20, 19, down to 1 box make 210 boxes, with x, y and angle for each: 630 floats.
    ASSERT_EQ(210u * 3u, stock.size());
    ASSERT_EQ(stock.size(), ours.size());
    int differing = 0;
    for (size_t i = 0; i < ours.size(); ++i)
        differing += std::fabs(ours[i] - stock[i]) > 1e-5f;
    EXPECT_EQ(0, differing);
    // The pyramid stood: its top box is still high above the ground.
    float highest = 0.0f;
    // Starting at 1 and stepping by 3 picks the y of each x, y, angle triple.
    for (size_t i = 1; i < ours.size(); i += 3)
        highest = std::max(highest, ours[i]);
    // The top box starts at 0.75 + 19 rows = 19.75, so it may settle by less than 0.75.
    EXPECT_GT(highest, 19.0f);
}

// The engine's initial values differ from stock (a translation limit of 100, not 2): a body shot
// at 300 units a second moves 5 units in a 60 Hz step where stock Box2D would clamp it to 2.
TEST(Box2DPatchTests, TheSolverReadsTheGlobalsAtEveryStep)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    b2BodyDef definition;
    definition.type = b2_dynamicBody;
    definition.linearVelocity.Set(300.0f, 0.0f);
    b2Body* body = world.CreateBody(&definition);
    world.Step(1.0f / 60.0f, 8, 3);
    EXPECT_NEAR(5.0f, body->GetPosition().x, 1e-4f);

    const float saved = b2_maxTranslation, savedSquared = b2_maxTranslationSquared;
    // Both globals must change together: the solver compares the squared step length with the
    // square (25 against 4), then scales the velocity by limit over length, 2 / 5.
    b2_maxTranslation = 2.0f;
    b2_maxTranslationSquared = 4.0f;
    world.Step(1.0f / 60.0f, 8, 3);
    b2_maxTranslation = saved;
    b2_maxTranslationSquared = savedSquared;
    // 5 units from the first step plus the clamped 2 from the second.
    EXPECT_NEAR(7.0f, body->GetPosition().x, 1e-4f);
}
} // namespace
