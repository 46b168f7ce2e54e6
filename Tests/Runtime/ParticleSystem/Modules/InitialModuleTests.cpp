// The initial module: its stored flag and clamps, the start values of one draw, gravity and the
// per-step clearing, and the closed-form replay of an emission.
#include "Runtime/ParticleSystem/Modules/InitialModule.h"

#include "Runtime/Math/Quaternion.h"
#include "Tests/Runtime/Interfaces/NullPhysics.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <cstring>
#include <vector>

namespace
{
// Runs the initial module inside a real particle system, because its methods take the system's
// settings, state and particle store. Tests clear the systems they fill.
class InitialModuleTests : public ParticleSystemFixture
{
  protected:
    void TearDown() override
    {
        // The gravity test installs a physics object that lives on its own stack, so the global
        // pointer must be dropped before another test can use it.
        SetIPhysics(nullptr);
        ParticleSystemFixture::TearDown();
    }

    // Two constants from 0 to 1 at scalar 1: the value is the random number itself.
    static void RandomBetweenZeroAndOne(MinMaxCurve& curve)
    {
        curve.minMaxState = kMMCTwoConstants;
        curve.scalar = 1.0f;
        curve.curves.max.AddKey(KeyframeTpl<float>(0.0f, 1.0f));
        curve.curves.min.AddKey(KeyframeTpl<float>(0.0f, 0.0f));
    }
};

TEST_F(InitialModuleTests, StoredAlwaysEnabledWithItsValuesClamped)
{
    struct Case
    {
        float life, expected;
    };
    // The lifetime is held between 0.05 and 100000: 0 rises to the lower limit, 1e6 falls to the
    // upper one, and 3 passes unchanged.
    for (const Case& c : {Case{0.0f, 0.05f}, Case{1e6f, 100000.0f}, Case{3.0f, 3.0f}})
    {
        InitialModule module;
        module.SetEnabled(false);
        module.GetLifeTimeCurve().scalar = c.life;
        module.GetSizeCurve().scalar = -2.0f;
        const dynamic_array<UInt8> bytes = WriteStreamed<false>(module);
        EXPECT_EQ(1, bytes[0]); // the flag is written as true
        InitialModule read;
        ASSERT_FALSE(ReadStreamed<false>(read, bytes).failed);
        // The limits are checked after CheckConsistency, which also brings the negative size up to
        // 0.
        read.CheckConsistency();
        EXPECT_TRUE(read.GetEnabled());
        EXPECT_EQ(c.expected, read.GetLifeTimeCurve().scalar) << c.life;
        EXPECT_EQ(0.0f, read.GetSizeCurve().scalar);
    }
    EXPECT_EQ(1.0f, InitialModule().GetRotationCurve().scalar);
}

TEST_F(InitialModuleTests, OneDrawServesSizeLifeAndRotationAndTheSecondIsTheSeed)
{
    ParticleSystem& system = NewSystem(false);
    system.SetRandomSeed(7);
    InitialModule& initial = system.GetInitialModule();
    RandomBetweenZeroAndOne(initial.GetSizeCurve());
    RandomBetweenZeroAndOne(initial.GetLifeTimeCurve());
    RandomBetweenZeroAndOne(initial.GetRotationCurve());
    MinMaxGradient& color = initial.GetColor();
    color.minMaxState = kMMGRandomBetweenTwoColors;
    color.minColor = ColorRGBA32(0, 0, 0, 255);
    color.maxColor = ColorRGBA32(255, 255, 255, 255);
    // The module draws from its own generator, so the seed set on the system must be carried over
    // before Start.
    initial.ResetSeed(system.GetReadOnlyState());
    ParticleSystemParticles& particles = system.GetParticles();
    // The store is resized first, since Start fills particles that already exist, here from index
    // 0.
    particles.array_resize(2);
    Matrix4x4f identity;
    identity.SetIdentity();
    initial.Start(system.GetReadOnlyState(), system.GetState(), particles, identity, 0, 0.0f);

    Rand expected(7);
    for (size_t i = 0; i < 2; ++i)
    {
        const UInt32 draw = expected.Get();
        const float r = Rand::GetFloatFromInt(draw);
        EXPECT_FLOAT_EQ(r, particles.size[i]) << i;
        EXPECT_FLOAT_EQ(r, particles.lifetime[i]) << i;
        EXPECT_FLOAT_EQ(r, particles.startLifetime[i]) << i;
        EXPECT_FLOAT_EQ(r, particles.rotation[i]) << i;
        // The colour uses a byte of the same draw as the size. The scale divides by 256, so a byte
        // of 128 gives 255 x 128 / 256 = 127 and even 255 reaches only 254.
        const UInt8 grey = (UInt8)(255u * RandomByte(draw) / 256u);
        EXPECT_EQ(ColorRGBA32(grey, grey, grey, 255), particles.color[i]) << i;
        EXPECT_EQ(expected.Get(), particles.randomSeed[i]) << i;
    }
    // The loop above compares the generator with itself and would still pass if its sequence
    // changed; this fixed value would not.
    EXPECT_EQ(0x0E566F90u, particles.randomSeed[0]);

    // A seed of 0 takes a fresh one from the counter for each stream.
    system.SetRandomSeed(0);
    ResetGlobalRandomSeed();
    initial.ResetSeed(system.GetReadOnlyState());
    system.GetShapeModule().ResetSeed(system.GetReadOnlyState());
    // The two streams take consecutive counter values in the order of the ResetSeed calls, so
    // swapping those calls would swap the seeds.
    EXPECT_EQ(4920u, initial.GetRandom().x);
    EXPECT_EQ(4921u, system.GetShapeModule().GetRandom().x);
    ResetGlobalRandomSeed();
    system.Clear();
}

TEST_F(InitialModuleTests, GravityIsAddedEachStepAndTheStepsContributionsCleared)
{
    NullPhysics physics;
    physics.gravity = Vector3f(0.0f, -9.81f, 0.0f);
    SetIPhysics(&physics);
    ParticleSystem& system = NewSystem(false);
    ParticleSystemReadOnlyState& settings = system.GetReadOnlyState();
    ParticleSystemState& state = system.GetState();
    InitialModule& initial = system.GetInitialModule();
    ParticleSystemParticles& particles = system.GetParticles();
    // Rotational speed is an optional part of the store, so it is switched on before particles are
    // added and index 1 is written.
    particles.SetUsesRotationalSpeed();
    AddParticles(system, {0.0f, 1.0f});
    particles.animatedVelocity[1] = Vector3f(1, 2, 3);
    particles.rotationalSpeed[1] = 4.0f;

    settings.moveWithTransform = false;
    initial.SetGravityModifier(1.0f);
    initial.Update(settings, state, particles, 0, 2, 0.02f);
    // One step adds -9.81 x 0.02 = -0.1962. The animated velocity and rotational speed set above
    // are contributions of the last step, so the same call brings them back to zero.
    EXPECT_NEAR(-0.1962f, particles.velocity[0].y, 1e-6f);
    EXPECT_EQ(Vector3f::zero, particles.animatedVelocity[1]);
    EXPECT_EQ(0.0f, particles.rotationalSpeed[1]);
    // A step of gravity whose square is at most 9.999999e-9 adds nothing.
    initial.SetGravityModifier(0.00001f);
    initial.Update(settings, state, particles, 0, 2, 0.0001f);
    EXPECT_NEAR(-0.1962f, particles.velocity[0].y, 1e-6f);
    initial.SetGravityModifier(0.0f);
    EXPECT_EQ(Vector3f::zero, initial.GetGravity(settings, state));

    // A local system turned 90 degrees about z gets gravity in its own frame.
    settings.moveWithTransform = true;
    initial.SetGravityModifier(1.0f);
    state.localToWorld.SetTRS(Vector3f::zero, AxisAngleToQuaternionSafe(Vector3f(0, 0, 1), 1.5707964f),
                              Vector3f(1, 1, 1));
    // The test writes localToWorld directly, so the inverse has to be refreshed by hand to keep
    // the two matrices in agreement.
    Matrix4x4f::Invert_General3D(state.localToWorld, state.worldToLocal);
    const Vector3f local = initial.GetGravity(settings, state);
    // After the turn the system's x axis points along world y, so a downward pull lies entirely on
    // local -x.
    EXPECT_NEAR(-9.81f, local.x, 1e-5f);
    EXPECT_NEAR(0.0f, local.y, 1e-5f);
    system.Clear();
}

// The clearing skips memory that is all zero already: every element of the range still ends as
// +0 (a -0 too), wherever the range starts and ends among the runs it checks, and none outside.
TEST_F(InitialModuleTests, TheClearingZeroesTheWholeRangeAndNothingElse)
{
    struct Case
    {
        size_t from, to;
    };
    // The ranges cover the whole store, one that starts and ends inside it, a single element, an
    // empty range, and one that runs to the end.
    for (const Case& c : {Case{0, 40}, Case{3, 37}, Case{5, 6}, Case{16, 16}, Case{21, 40}})
    {
        ParticleSystem& system = NewSystem(false);
        ParticleSystemParticles& particles = system.GetParticles();
        particles.SetUsesRotationalSpeed();
        for (int i = 0; i < 40; ++i)
            AddParticles(system, {(float)i});
        // Zero runs, set values and negative zeros mixed.
        for (size_t i = 0; i < 40; ++i)
        {
            // Multiples of 7 hold -0, the other multiples of 3 their own index, and the rest +0;
            // index 21 is both and takes -0.
            const float v = i % 7 == 0 ? -0.0f : (i % 3 == 0 ? (float)i : 0.0f);
            // At indices 1, 12, 23 and 34 the velocity also has a z of 1. At index 1 the
            // rotational speed is zero, so a zero in one array must not be taken as a zero in the
            // other.
            particles.animatedVelocity[i] = Vector3f(0.0f, v, i % 11 == 1 ? 1.0f : 0.0f);
            particles.rotationalSpeed[i] = v;
        }
        // The copies are taken before Update, as they are the reference for the elements outside
        // the range.
        const std::vector<Vector3f> velocities(particles.animatedVelocity.begin(),
                                               particles.animatedVelocity.end());
        const std::vector<float> speeds(particles.rotationalSpeed.begin(), particles.rotationalSpeed.end());
        system.GetInitialModule().Update(system.GetReadOnlyState(), system.GetState(), particles, c.from,
                                         c.to, 0.02f);
        const Vector3f zero(0.0f, 0.0f, 0.0f);
        const float none = 0.0f;
        for (size_t i = 0; i < 40; ++i)
        {
            const bool inside = i >= c.from && i < c.to;
            const Vector3f& velocity = inside ? zero : velocities[i];
            const float& speed = inside ? none : speeds[i];
            // The bytes are compared because -0 == +0 is true for floats: inside the range a
            // leftover -0 must fail, and outside it a -0 must still be there.
            EXPECT_EQ(0, memcmp(&velocity, &particles.animatedVelocity[i], sizeof(Vector3f)))
                << c.from << ".." << c.to << " at " << i;
            EXPECT_EQ(0, memcmp(&speed, &particles.rotationalSpeed[i], sizeof(float)))
                << c.from << ".." << c.to << " at " << i;
        }
        system.Clear();
    }
}

TEST_F(InitialModuleTests, AReplayedEmissionKeepsTheLivingAndDrawsOnceForTheDead)
{
    ParticleSystem& system = NewSystem(false);
    system.SetRandomSeed(9);
    system.SetStartLifeTime(1.0f);
    InitialModule& initial = system.GetInitialModule();
    initial.ResetSeed(system.GetReadOnlyState());
    ParticleSystemParticles& particles = system.GetParticles();
    ParticleSystemEmitReplay record = {};
    record.t = 0.0f;
    record.particleCount = 4;
    record.numContinuous = 4;
    record.emissionAccumulator = 0.0f;
    // The particles of one emission are 0.25 s apart in age, counted up from aliveTime: particle i
    // is 0.5 + 0.25 x i seconds old.
    record.emissionGap = 0.25f;
    record.aliveTime = 0.5f;
    initial.GenerateProcedural(system.GetReadOnlyState(), system.GetState(), particles, record);
    // Ages 0.5, 0.75, 1.0 and 1.25: the last has died.
    ASSERT_EQ(3u, particles.array_size());
    EXPECT_FLOAT_EQ(0.5f, particles.lifetime[0]);
    // A particle whose age equals its lifetime is kept with exactly 0 left; only the next one, at
    // -0.25, is dropped.
    EXPECT_FLOAT_EQ(0.0f, particles.lifetime[2]);
    EXPECT_EQ(1.0f, particles.startLifetime[2]);
    // Two draws for each living particle, one for the dead.
    Rand expected(9);
    // Three living particles take 3 x 2 draws and the dead one 1, which makes 7. A particle's
    // first draw also serves its lifetime, so it is spent before the particle can be found dead.
    for (int i = 0; i < 7; ++i)
        expected.Get();
    // Comparing the next value of both generators shows that they stand at the same place in the
    // sequence.
    EXPECT_EQ(expected.Get(), initial.GetRandom().Get());

    // An emission older than every lifetime gives nothing but still moves the stream.
    record.aliveTime = 5.0f;
    particles.array_resize(0);
    // The stream starts again from seed 9, so the count below covers this replay alone.
    initial.ResetSeed(system.GetReadOnlyState());
    initial.GenerateProcedural(system.GetReadOnlyState(), system.GetState(), particles, record);
    EXPECT_EQ(0u, particles.array_size());
    Rand four(9);
    // All four are at least 5 s old against a lifetime of 1 s, so each takes its one draw and no
    // seed.
    for (int i = 0; i < 4; ++i)
        four.Get();
    EXPECT_EQ(four.Get(), initial.GetRandom().Get());
    system.Clear();
}
} // namespace
