// The emission module: rates over many steps, bursts on wrapping steps and at exclusive bounds,
// distance emission, the fractional carry and the stored bursts.
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"

#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
ParticleSystemEmissionData Bursts(std::initializer_list<std::pair<float, UInt16>> bursts, float rate = 0.0f)
{
    ParticleSystemEmissionData data;
    data.rate.SetScalar(rate);
    for (const auto& burst : bursts)
    {
        data.burstTime[data.burstCount] = burst.first;
        data.burstParticleCount[data.burstCount] = burst.second;
        ++data.burstCount;
    }
    return data;
}

size_t EmitOnce(const ParticleSystemEmissionData& data, float fromT, float toT, float dt, float length,
                size_t* continuous = nullptr, const Vector3f& velocity = Vector3f::zero)
{
    ParticleSystemEmissionState state;
    size_t amount = 0, numContinuous = 0;
    EmissionModule::Emit(state, amount, numContinuous, data, velocity, fromT, toT, dt, length);
    if (continuous != nullptr)
        *continuous = numContinuous;
    return amount;
}

TEST(EmissionModuleTests, RatesAndBurstsOverSteps)
{
    // Rate 10 over 600 steps of 1/60 s of a looping 5 s cycle, clocked as the state's tick does.
    ParticleSystemEmissionData rate = Bursts({}, 10.0f);
    ParticleSystemEmissionState state;
    float t = 0.0f;
    size_t total = 0;
    for (int step = 0; step < 600; ++step)
    {
        const float fromT = t;
        t += 1.0f / 60.0f;
        if (t > 5.0f)
            t -= 5.0f;
        size_t amount = 0, continuous = 0;
        EmissionModule::Emit(state, amount, continuous, rate, Vector3f::zero, fromT, t, 1.0f / 60.0f, 5.0f);
        EXPECT_EQ(amount, continuous);
        total += amount;
    }
    EXPECT_EQ(100u, total);

    struct Case
    {
        const char* what;
        float fromT, toT;
        size_t amount;
    };
    const ParticleSystemEmissionData bursts = Bursts({{0.0f, 1}, {5.0f, 10}, {2.0f, 100}});
    const Case cases[] = {
        {"the first step holds the burst at 0", 0.0f, 0.0166f, 1},
        {"the wrapping step holds 0 and the cycle's end", 4.99f, 0.01f, 11},
        {"a burst at toT waits a step", 1.5f, 2.0f, 0},
        {"and fires on it", 2.0f, 2.5f, 100},
        {"the end itself only on a wrap", 4.5f, 5.0f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.amount, EmitOnce(bursts, c.fromT, c.toT, 0.5f, 5.0f)) << c.what;

    // By distance: a stationary emitter emits nothing, bursts included; a moving one its rate per unit.
    ParticleSystemEmissionData distance = Bursts({{0.0f, 30}}, 4.0f);
    distance.type = EmissionModule::kEmissionTypeDistance;
    EXPECT_EQ(0u, EmitOnce(distance, 0.0f, 0.5f, 0.5f, 5.0f));
    size_t continuous = 0;
    EXPECT_EQ(6u, EmitOnce(distance, 0.0f, 0.5f, 0.5f, 5.0f, &continuous, Vector3f(0, 3, 0)));
    EXPECT_EQ(6u, continuous);
}

TEST(EmissionModuleTests, TheCarryIsSinglePrecisionAndStoredBurstsAreBounded)
{
    // 50 particles owed plus a carry of 0.99999994 is 51 in single precision, with nothing left.
    ParticleSystemEmissionData data = Bursts({}, 50.0f);
    ParticleSystemEmissionState state;
    state.toEmitAccumulator = 0.99999994f;
    size_t amount = 0, continuous = 0;
    EmissionModule::Emit(state, amount, continuous, data, Vector3f::zero, 0.0f, 1.0f, 1.0f, 2.0f);
    EXPECT_EQ(51u, amount);
    EXPECT_EQ(0.0f, state.toEmitAccumulator);
    EXPECT_EQ(1.0f / 50.0f, state.particleSpacing);
    // Below 0.0001 particles the spacing is 1 while the carry still grows.
    data.rate.SetScalar(0.00005f);
    EmissionModule::Emit(state, amount, continuous, data, Vector3f::zero, 0.0f, 1.0f, 1.0f, 2.0f);
    EXPECT_EQ(1.0f, state.particleSpacing);
    EXPECT_EQ(0.00005f, state.toEmitAccumulator);

    // The four counts are stored before the four times; a count of nine reads as four.
    EmissionModule module;
    TypeTree tree;
    BuildTypeTree(module, tree);
    EXPECT_EQ((std::vector<std::string>{"enabled", "m_Type", "rate", "cnt0", "cnt1", "cnt2", "cnt3", "time0",
                                        "time1", "time2", "time3", "m_BurstCount"}),
              TypeTreeChildNames(tree));
    module.GetEmissionDataRef() = Bursts({{0.0f, 1}, {0.1f, 2}, {0.2f, 3}, {0.3f, 4}});
    module.GetEmissionDataRef().burstCount = 9;
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(module);
    EmissionModule read;
    ASSERT_FALSE(ReadStreamed<false>(read, bytes).failed);
    EXPECT_EQ(4, read.GetEmissionDataRef().burstCount);
    EXPECT_EQ(10u, EmitOnce(read.GetEmissionDataRef(), 0.0f, 1.0f, 1.0f, 5.0f));
}
} // namespace
