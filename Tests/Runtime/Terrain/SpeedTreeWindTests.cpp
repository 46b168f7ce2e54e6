/*
 * Steps single wind models by hand and checks the shader table, clocks and easing they produce. A
 * test sets parameters, options or tree values, then calls Advance with a wind switch and an
 * absolute time, and reads the table after that step. SetInitialDirectionAndStrength takes effect
 * at once, while SetDirectionAndStrength starts a change that later steps ease in. Gusts draw on a
 * random generator, so their repeatability is checked by running this same program twice as a
 * child process and comparing the text each run writes.
 */
#include "Runtime/Terrain/SpeedTreeWind.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
// GustyRun leaves these table slots out of its text, so the comparison between processes does not
// depend on them.
const int kUnwrittenSlots[] = {18, 19, 27, 30, 31, 35, 43, 47, 55};

bool IsUnwritten(int slot)
{
    for (int unwritten : kUnwrittenSlots)
        if (unwritten == slot)
            return true;
    return false;
}

TEST(SpeedTreeWindTest, FreshModelTablesWithWindOnAndOff)
{
    SpeedTreeWind on;
    on.Advance(true, 3.0);
    const float* t = on.GetShaderTable();
    EXPECT_EQ(1.0f, t[0]);
    EXPECT_EQ(0.0f, t[1]);
    EXPECT_EQ(0.0f, t[2]);
    EXPECT_EQ(0.0f, t[3]);
    // Slot 6 is 1 over the global height: 1/50 = 0.02 by default. The copy test below gets 0.1
    // from a height of 10.
    EXPECT_FLOAT_EQ(0.02f, t[6]);
    EXPECT_EQ(2.0f, t[7]);
    EXPECT_EQ(0.75f, t[12]);
    EXPECT_EQ(0.3f, t[13]);
    EXPECT_EQ(0.75f, t[14]);
    EXPECT_EQ(0.3f, t[15]);
    EXPECT_EQ(0.3f, t[28]);
    EXPECT_EQ(0.3f, t[29]);
    EXPECT_EQ(1.0f, t[34]);
    EXPECT_EQ(1.0f, t[46]);
    EXPECT_EQ(10.0f, t[58]);
    EXPECT_EQ(1.0f, t[59]);
    EXPECT_EQ(0.0f, t[41]); // the twitch clocks do not run
    EXPECT_EQ(0.0f, t[53]);
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(0.0f, on.GetOscillationTimes()[r]);

    SpeedTreeWind off;
    off.Advance(false, 3.0);
    // With the wind off the table takes fixed neutral values: slot 6 is 1 here, not 0.02, and
    // every slot outside this set is 0.
    const std::set<int> ones = {0, 6, 7, 34, 46, 59};
    for (int slot = 0; slot < kWindShaderTableSize; ++slot)
        EXPECT_EQ(ones.count(slot) ? 1.0f : 0.0f, off.GetShaderTable()[slot]) << slot;
}

// Strength k/9 reads sample k; between samples the two neighbours are blended. The clocks advance
// by their curve's sample times the elapsed time, and a tree's clocks by the last step.
TEST(SpeedTreeWindTest, CurvesAreSampledAtTheFinalStrengthAndDriveTheClocks)
{
    struct Case
    {
        float strength;
        float expected; // sample k is 10 k
    };
    // Strength times 9 is the position on the curve: 0.5 gives 4.5, halfway between samples 4 (40)
    // and 5 (50), so 45.
    const Case cases[] = {{1.0f, 90.0f}, {0.5f, 45.0f}, {0.0f, 0.0f}, {2.0f / 9.0f, 20.0f}};
    for (const Case& c : cases)
    {
        SpeedTreeWind wind;
        SpeedTreeWind::SParams params;
        for (int k = 0; k < 10; ++k)
        {
            params.m_afGlobalDistance[k] = 10.0f * k;
            params.m_afOscillation[0][k] = 1.0f + k;
        }
        wind.SetParams(params);
        wind.Advance(true, 0.0);
        wind.SetInitialDirectionAndStrength(Vector4f(0, 0, 1, c.strength));
        wind.Advance(true, 0.5);
        EXPECT_NEAR(c.expected, wind.GetShaderTable()[5], 1e-4f) << c.strength;
        // Slot 4 is clock 0. At strength 1 its curve reads 1 + 9 = 10, and half a second of that
        // gives 5.
        EXPECT_NEAR(0.5f * (1.0f + c.expected / 10.0f), wind.GetShaderTable()[4], 1e-4f) << c.strength;
        EXPECT_EQ(1.0f, wind.GetShaderTable()[2]);

        LightweightSTWindInstance tree;
        // Each call adds the model's last step to the tree's clocks again, so two calls give twice
        // the step.
        wind.ComputeOscillationTimes(tree.m_afTimes);
        wind.ComputeOscillationTimes(tree.m_afTimes);
        EXPECT_NEAR(2.0f * wind.GetShaderTable()[4], tree.m_afTimes[0], 1e-4f);
        EXPECT_EQ(0.0f, tree.m_afTimes[1]);
    }
}

// Asking again for what is already asked restarts nothing.
TEST(SpeedTreeWindTest, StrengthChangesEaseOverTheirResponseTime)
{
    struct Case
    {
        float target;
        double duration;
    };
    // A full change takes 5 seconds. Half a change takes 5 x 0.75 = 3.75, not half as long.
    for (const Case& c : {Case{1.0f, 5.0}, Case{0.5f, 3.75}})
    {
        SpeedTreeWind wind;
        wind.Advance(true, 10.0);
        wind.SetDirectionAndStrength(Vector4f(1, 0, 0, c.target));
        EXPECT_TRUE(wind.InTransition());
        wind.Advance(true, 10.0 + c.duration / 2);
        EXPECT_NEAR(c.target / 2, wind.GetCurrentStrength(), 1e-5f);
        wind.SetDirectionAndStrength(Vector4f(1, 0, 0, c.target)); // asked again: no restart
        wind.Advance(true, 10.0 + c.duration * 0.999);
        EXPECT_TRUE(wind.InTransition());
        EXPECT_LT(wind.GetCurrentStrength(), c.target);
        // Had the second request restarted the change, it would still be in transition at this
        // time.
        wind.Advance(true, 10.0 + c.duration);
        EXPECT_EQ(c.target, wind.GetCurrentStrength());
        EXPECT_FALSE(wind.InTransition());
    }
}

// A reversal has no middle direction: the old direction holds for the first half, (0, 0, 0) at the
// halfway point, the new one after it; it takes the full direction response.
TEST(SpeedTreeWindTest, AReversalPassesThroughZeroAndTakesTheFullResponse)
{
    SpeedTreeWind wind;
    wind.Advance(true, 0.0);
    const Vector4f reversed(-1, 0, 0, 0);
    wind.SetDirectionAndStrength(reversed);
    wind.Advance(true, 1.0);
    EXPECT_EQ(1.0f, wind.GetCurrentDirection().x);
    wind.Advance(true, 1.25);
    EXPECT_EQ(0.0f, wind.GetCurrentDirection().x);
    EXPECT_EQ(0.0f, wind.GetShaderTable()[0]);
    wind.Advance(true, 2.0);
    EXPECT_EQ(-1.0f, wind.GetCurrentDirection().x);
    wind.Advance(true, 2.5);
    EXPECT_EQ(-1.0f, wind.GetCurrentDirection().x);

    // A quarter turn takes three quarters of the response.
    SpeedTreeWind turn;
    turn.Advance(true, 0.0);
    turn.SetDirectionAndStrength(Vector4f(0, 0, 1, 0));
    // The turn from +x to +z takes 0.75 x 2.5 = 1.875 seconds, so it must still be running at
    // 1.87.
    turn.Advance(true, 1.87);
    EXPECT_TRUE(turn.InTransition());
    turn.Advance(true, 1.875);
    EXPECT_FALSE(turn.InTransition());
    EXPECT_FLOAT_EQ(1.0f, turn.GetCurrentDirection().z);
}

// A zero strength response would freeze the strength at its start: the change counts as done.
TEST(SpeedTreeWindTest, AZeroResponseCompletesAtOnceAndScaleByZeroDividesNothing)
{
    SpeedTreeWind wind;
    SpeedTreeWind::SParams params;
    params.m_fStrengthResponse = 0;
    wind.SetParams(params);
    wind.Advance(true, 1.0);
    wind.SetDirectionAndStrength(Vector4f(1, 0, 0, 0.8f));
    // No time has passed since the last step, and the change must still complete.
    wind.Advance(true, 1.0);
    EXPECT_EQ(0.8f, wind.GetCurrentStrength());

    SpeedTreeWind scaled;
    scaled.SetTreeValues(Vector3f(0, 1, 0), 2.0f);
    // Scaling multiplies lengths: the default height 50 becomes 100, the branch length 2 becomes 4
    // and the anchor's y goes from 1 to 2.
    scaled.Scale(2.0f);
    EXPECT_EQ(100.0f, scaled.GetParams().m_fGlobalHeight);
    EXPECT_EQ(4.0f, scaled.GetMaxBranchLength());
    EXPECT_EQ(2.0f, scaled.GetBranchAnchor()[1]);
    EXPECT_EQ(0.0025f, scaled.GetParams().m_sLeaf[1].m_fRollSeparation);
    EXPECT_EQ(0.25f, scaled.GetParams().m_fRollingBranchLightingAdjust);
    // A factor of 0 still multiplies the lengths down to 0, but values that would be divided by it
    // keep what the last scaling left.
    scaled.Scale(0.0f);
    EXPECT_EQ(0.0f, scaled.GetParams().m_fGlobalHeight);
    EXPECT_EQ(0.0025f, scaled.GetParams().m_sLeaf[0].m_fRollSeparation);
    EXPECT_EQ(0.25f, scaled.GetParams().m_fRollingBranchLightingAdjust);
    scaled.Advance(true, 0.0);
    EXPECT_EQ(1.0f, scaled.GetShaderTable()[6]); // a zero height gives 1
}

TEST(SpeedTreeWindTest, AnchorTwitchAndDirectionalOptionsFillTheirSlots)
{
    SpeedTreeWind wind;
    SpeedTreeWind::SParams params;
    for (int k = 0; k < 10; ++k)
    {
        params.m_afOscillation[5][k] = 2.0f;
        // Below 2^-23 (about 1.2e-7) a twitch clock gives 0 in its slot instead of a very large
        // reciprocal.
        params.m_afOscillation[8][k] = 1e-8f;
        params.m_sBranch[0].m_afDirectionAdherence[k] = 0.5f;
    }
    wind.SetParams(params);
    wind.SetTreeValues(Vector3f(0, 1, 0), 2.0f);
    wind.SetOption(SpeedTreeWind::BRANCH_DIRECTIONAL_1, true);
    wind.Advance(true, 0.0);
    const float* t = wind.GetShaderTable();
    // The wind anchor is the branch anchor plus the wind direction times the branch length: (0, 1,
    // 0) + 2 x (1, 0, 0) = (2, 1, 0), of length sqrt(5). Slots 20 to 22 hold it normalized and
    // slot 23 its length.
    const float length = std::sqrt(5.0f);
    EXPECT_FLOAT_EQ(2.0f / length, t[20]);
    EXPECT_FLOAT_EQ(1.0f / length, t[21]);
    EXPECT_EQ(0.0f, t[22]);
    EXPECT_FLOAT_EQ(length, t[23]);
    float anchor[3];
    wind.ComputeWindAnchor(anchor);
    EXPECT_EQ(2.0f, anchor[0]);
    EXPECT_EQ(1.0f, anchor[1]);
    EXPECT_EQ(1.0f, t[25]); // 0.5 times the branch length
    EXPECT_EQ(0.0f, t[26]);
    EXPECT_EQ(100.0f, t[41]); // (1 / 2) x 20 x 10
    EXPECT_EQ(0.0f, t[53]);   // a twitch clock below 2^-23
}

TEST(SpeedTreeWindTest, CopyingSettingsKeepsTheRunTimeState)
{
    SpeedTreeWind source;
    SpeedTreeWind::SParams params;
    params.m_fGlobalHeight = 10.0f;
    source.SetParams(params);
    source.SetOption(SpeedTreeWind::ROLLING, true);
    source.EnableGusting(true);

    SpeedTreeWind target;
    target.Advance(true, 0.0);
    // A change in progress is run-time state: the copy must neither end it nor alter its target.
    target.SetDirectionAndStrength(Vector4f(0, 0, 1, 1));
    target.CopySettingsFrom(&source);
    EXPECT_TRUE(target.IsOptionEnabled(SpeedTreeWind::ROLLING));
    EXPECT_EQ(source.ComputeHash(), target.ComputeHash());
    EXPECT_TRUE(target.InTransition());
    EXPECT_EQ(0.0f, target.GetTargetDirection().x);
    target.Advance(true, 100.0);
    EXPECT_EQ(0.0f, target.GetGustStrength()); // gusting is not copied
    EXPECT_FLOAT_EQ(0.1f, target.GetShaderTable()[6]);
}

// The model's steps with gusts on, as text: strength, gust and the table, per step.
std::string GustyRun(float currentStrength, float frequency, float* maxGust)
{
    SpeedTreeWind wind;
    wind.SetGustFrequency(frequency);
    wind.EnableGusting(true);
    wind.Advance(true, 0.0);
    wind.SetInitialDirectionAndStrength(Vector4f(1, 0, 0, currentStrength));
    std::ostringstream out;
    // Nine significant digits tell any two different floats apart, so equal text means equal
    // values.
    out.precision(9);
    *maxGust = 0;
    for (int step = 1; step <= 1000; ++step)
    {
        wind.Advance(true, step * 0.05);
        *maxGust = std::max(*maxGust, wind.GetGustStrength());
        out << wind.GetGustStrength() << ':';
        for (int slot = 0; slot < kWindShaderTableSize; ++slot)
            if (!IsUnwritten(slot))
                out << ' ' << wind.GetShaderTable()[slot];
        out << '\n';
    }
    return out.str();
}

// Carries the output path to the child; when it is unset, the child test skips itself.
const char kGustDumpVariable[] = "ORVEX_WIND_GUST_DUMP";

// Run in a process of its own by the test below: a fresh generator, seed 0.
TEST(SpeedTreeWindGustChild, WritesTheGustTable)
{
    const char* path = std::getenv(kGustDumpVariable);
    if (path == nullptr)
        GTEST_SKIP() << "run by SpeedTreeWindTest.GustsRepeatAcrossProcessesAndStayWithinTheirBounds";
    float maxGust = 0;
    std::ofstream(path) << GustyRun(0.2f, 30.0f, &maxGust);
}

// Returns the child's table, or an empty string if the child cannot be started, does not exit
// normally or reports a failure. /proc/self/exe starts this same program, filtered to the one
// child test.
std::string GustTableFromChild(const std::string& path)
{
    setenv(kGustDumpVariable, path.c_str(), 1);
    char program[] = "TerrainTests";
    char filter[] = "--gtest_filter=SpeedTreeWindGustChild.WritesTheGustTable";
    char* argv[] = {program, filter, nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, environ);
    // The child has its own copy of the environment; left set here, the variable would enable the
    // child test in this process too.
    unsetenv(kGustDumpVariable);
    if (spawned != 0)
        return "";
    int status = 0;
    // The file is complete only once the child has ended.
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // rmdir in the caller removes only an empty folder.
    std::remove(path.c_str());
    return text.str();
}

TEST(SpeedTreeWindTest, GustsRepeatAcrossProcessesAndStayWithinTheirBounds)
{
    char folder[] = "/tmp/orvex-wind-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string first = GustTableFromChild(std::string(folder) + "/first");
    const std::string second = GustTableFromChild(std::string(folder) + "/second");
    rmdir(folder);
    // Two failed runs would both return an empty string and compare equal.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);

    float maxGust = 0;
    // No gust ever starts at frequency 0.
    GustyRun(0.2f, 0.0f, &maxGust);
    EXPECT_EQ(0.0f, maxGust);
    // A gust's target never exceeds 1 minus the strength; at frequency 30 there are gusts.
    GustyRun(0.7f, 30.0f, &maxGust);
    EXPECT_GT(maxGust, 0.0f);
    EXPECT_LE(maxGust, 0.3f + 1e-6f);
}
} // namespace
