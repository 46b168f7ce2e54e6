/*
 * Checks the emitter's own accounting: births per step, reserved room, one-shot bursts, the update
 * list, conversion of script records and inherited motion. Most tests step one emitter by hand
 * through UpdateParticleSystem; the frame update test goes through UpdateAllParticleSystems and
 * the time manager instead. Expected random numbers come from local generators with the same
 * seeds, replayed draw for draw beside the shared ones. That works only because the generators
 * restart before each test.
 */
#include "Runtime/Math/Random.h"
#include "Tests/Runtime/ParticlesLegacy/LegacyParticleFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
typedef LegacyParticleFixture ParticleEmitterTests;

TEST_F(ParticleEmitterTests, TimedEmissionKeepsItsCeilingAndCarriesTheRemainder)
{
    struct Case
    {
        float maxEmission, maxEnergy;
        int frames;
        size_t capacity, count;
    };
    // 100 × 0.5 in single precision plus 0.99999994 is 51; energy 0 allows none; 50 a second at
    // 60 frames a second gives 50 in 60 frames through the carried remainder.
    const Case cases[] = {{100, 0.5f, 2, 51, 1}, {50, 0, 60, 0, 0}, {50, 3, 60, 151, 50}, {16250, 2, 1, 16251, 270}};
    // The last case meets the particle cap: 16250 × 2 = 32500 is held to 16250 before the rounding
    // up, which gives 16251. Its one frame births 16250 / 60 = 270.8, cut to 270.
    for (const Case& c : cases)
    {
        EllipsoidParticleEmitter& emitter = NewEmitter();
        emitter.SetMinEmission(c.maxEmission);
        emitter.SetMaxEmission(c.maxEmission);
        emitter.SetMaxEnergy(c.maxEnergy);
        emitter.SetMinEnergy(c.maxEnergy);
        for (int i = 0; i < c.frames; ++i)
            emitter.UpdateParticleSystem(1.0f / 60.0f);
        // Compares the exact capacity, so the array has to be reserved to this size and not left
        // to grow by its own steps.
        EXPECT_EQ(c.capacity, emitter.GetParticles().capacity()) << c.maxEmission << " × " << c.maxEnergy;
        EXPECT_EQ(c.count, (size_t)emitter.GetParticleCount()) << c.maxEmission << " × " << c.maxEnergy;
    }
}

TEST_F(ParticleEmitterTests, OneShotBurstsWhenEmptyAndDrawsEveryFrame)
{
    EllipsoidParticleEmitter& emitter = NewEmitter();
    emitter.SetOneShot(true);
    emitter.SetMinEmission(4);
    emitter.SetMaxEmission(6);
    // 5 is the seed of the shared emitter generator, so this one runs in step with it.
    Rand expected(5);
    emitter.UpdateParticleSystem(0.1f);
    const float rate = LegacyRandomBetween(expected, 4, 6);
    // The drawn rate is the burst size itself, not scaled by the step, and is rounded to the
    // nearest whole number: 4.6 gives 5.
    EXPECT_EQ((int)(rate + 0.5f), emitter.GetParticleCount());
    const int first = emitter.GetParticleCount();
    emitter.UpdateParticleSystem(0.1f);
    // The burst is still alive, so nothing new is born, but the draw is made all the same. It is
    // repeated here only to keep the two streams level.
    LegacyRandomBetween(expected, 4, 6);
    EXPECT_EQ(first, emitter.GetParticleCount());
    EXPECT_EQ(expected.Get(), Rand(GetEmitterRand()).Get()) << "one draw a frame";
}

TEST_F(ParticleEmitterTests, AnAutodestructingOneShotStartsNoSecondBurst)
{
    // Autodestruction counts only in play mode; TearDown puts the old setting back.
    SetIsWorldPlaying(true);
    EllipsoidParticleEmitter& emitter = NewEmitter("ParticleAnimator");
    emitter.SetOneShot(true);
    emitter.SetMinEnergy(0.05f);
    emitter.SetMaxEnergy(0.05f);
    Get<ParticleAnimator>(emitter).SetAutodestruct(true);
    emitter.UpdateParticleSystem(0.02f);
    ASSERT_GT(emitter.GetParticleCount(), 0);
    // 0.2 s is far beyond the life of 0.05 s. A one-shot emitter would normally burst again once
    // its array is empty, and here it must not.
    for (int i = 0; i < 10; ++i)
        emitter.UpdateParticleSystem(0.02f);
    EXPECT_EQ(0, emitter.GetParticleCount());
    EXPECT_EQ(2, Get<ParticleAnimator>(emitter).GetAutodestructState());
}

TEST_F(ParticleEmitterTests, TheFrameUpdateSkipsTinyStepsAndInactiveObjects)
{
    EllipsoidParticleEmitter& emitter = NewEmitter();
    EllipsoidParticleEmitter& hidden = NewEmitter();
    hidden.GetGameObject().Deactivate(Orvex::kDeactivateSetInactive);
    EXPECT_TRUE(emitter.IsInUpdateList());
    EXPECT_FALSE(hidden.IsInUpdateList());
    SetDeltaTime(0.00005f);
    ParticleEmitter::UpdateAllParticleSystems();
    EXPECT_EQ(0, emitter.GetParticleCount());
    SetDeltaTime(0.1f);
    ParticleEmitter::UpdateAllParticleSystems();
    // 50 a second × 0.1 s = 5, for the active emitter only.
    EXPECT_EQ(5, emitter.GetParticleCount());
    EXPECT_EQ(0, hidden.GetParticleCount());
    // Emission off still keeps the emitter listed.
    emitter.SetEmit(false);
    EXPECT_TRUE(emitter.IsInUpdateList());
}

TEST_F(ParticleEmitterTests, ScriptCopiesConvertCheckAndCap)
{
    EllipsoidParticleEmitter& emitter = NewEmitter();
    std::vector<SimpleParticle> in(20000);
    for (size_t i = 0; i < in.size(); ++i)
    {
        SimpleParticle& s = in[i];
        s = SimpleParticle();
        s.position = Vector3f((float)i, 0, 0);
        s.velocity = Vector3f::zero;
        s.size = 1;
        s.rotation = 180;
        s.angularVelocity = 90;
        s.energy = i == 1 ? 0.0f : 2.0f;
        // Shorter than the energy of 2 on purpose: the stored startEnergy must come out as 2, so
        // that a particle never has more life left than it started with.
        s.startEnergy = 1.0f;
        s.color = ColorRGBAf(1.5f, -0.2f, 0.5f, 1.0f);
    }
    emitter.WriteParticles(in.data(), (int)in.size());
    EXPECT_EQ(1, CountErrorsContaining("You are assigning more than 16250 particles"));
    // The dead second particle is dropped, its position still in the bounds.
    EXPECT_EQ(16249, emitter.GetParticleCount());
    // The cap keeps records 0 to 16249, so the largest x is 16249. The equal particle count is a
    // coincidence: 16250 less the dead one.
    EXPECT_EQ(16249.0f, emitter.GetPrivateInfo().bounds.m_Max.x);
    // Index 1 now holds source record 2, as the dead record 1 was taken out and the order kept.
    const Particle& p = emitter.GetParticles()[1];
    EXPECT_EQ(2.0f, p.position.x);
    EXPECT_FLOAT_EQ(3.14159265f, p.rotation);
    EXPECT_EQ(2.0f, p.startEnergy);
    EXPECT_EQ(ColorRGBA32(255, 0, 128, 255), p.color);

    SimpleParticle out[2];
    emitter.ReadParticles(out, 1, 2);
    EXPECT_FLOAT_EQ(180.0f, out[0].rotation);
    EXPECT_FLOAT_EQ(90.0f, out[0].angularVelocity);
    EXPECT_FLOAT_EQ(128.0f / 255.0f, out[0].color.b);
    // Both ranges must be refused: −1 starts before the array, and 16248 + 2 = 16250 passes the
    // 16249 particles there are.
    for (int first : {-1, 16248})
        emitter.ReadParticles(out, first, 2);
    EXPECT_EQ(2, CountErrorsContaining("Reading out of bounds particles"));

    emitter.ClearParticles();
    emitter.Emit(Vector3f(1, 2, 3), Vector3f::zero, 0.5f, 4.0f, ColorRGBA32(1, 2, 3, 4), 90.0f, 0.0f);
    ASSERT_EQ(1, emitter.GetParticleCount());
    EXPECT_FLOAT_EQ(1.5707964f, emitter.GetParticles()[0].rotation);
    EXPECT_EQ(4.0f, emitter.GetParticles()[0].startEnergy);
}

TEST_F(ParticleEmitterTests, WorldSpaceEmittersHandTheirMotionOnButNotAcrossAPause)
{
    EllipsoidParticleEmitter& emitter = NewEmitter();
    // An ellipsoid without size puts the births on the emitter's path, so any spread comes from
    // its motion.
    emitter.SetEllipsoid(Vector3f::zero);
    emitter.SetEmitterVelocityScale(1.0f);
    emitter.UpdateParticleSystem(0.1f);
    TransformOf(emitter).SetPosition(Vector3f(1, 0, 0));
    emitter.ClearParticles();
    emitter.UpdateParticleSystem(0.1f);
    // Moved 1 in 0.1 s: velocity 10 along x, births spread over the segment.
    ASSERT_EQ(5, emitter.GetParticleCount());
    for (const Particle& p : emitter.GetParticles())
    {
        EXPECT_NEAR(10.0f, p.velocity.x, 1e-4f);
        EXPECT_GE(p.position.x, 0.0f);
        // Beyond the segment a birth may run ahead by one frame of motion, 10 × 1/60, since the
        // frame delta is still the fixture's.
        EXPECT_LE(p.position.x, 1.0f + 10.0f / 60.0f + 1e-4f);
    }
    // Emission off while moving, then on: no streak along the way travelled.
    emitter.SetEmit(false);
    TransformOf(emitter).SetPosition(Vector3f(50, 0, 0));
    // Switching on must forget the old position. Otherwise the move from 1 to 50 in 0.1 s would
    // count as a speed of 490 and spread births along the way.
    emitter.SetEmit(true);
    emitter.ClearParticles();
    emitter.UpdateParticleSystem(0.1f);
    for (const Particle& p : emitter.GetParticles())
        EXPECT_GE(p.position.x, 50.0f);
}

TEST_F(ParticleEmitterTests, ALevelLoadRestartsTheFourGenerators)
{
    // One draw moves each generator off its seed, so the restart below has something to undo.
    for (Rand* rand : {&GetEmitterRand(), &GetEllipsoidEmitterRand(), &GetMeshEmitterRand(), &GetParticleAnimRand()})
        rand->Get();
    GlobalCallbacks::Get().didLoadLevel.Invoke();
    // The draws are made on copies, and the different seeds would reveal two generators being
    // mixed up.
    EXPECT_EQ(Rand(5).Get(), Rand(GetEmitterRand()).Get());
    EXPECT_EQ(Rand(3).Get(), Rand(GetEllipsoidEmitterRand()).Get());
    EXPECT_EQ(Rand(4).Get(), Rand(GetMeshEmitterRand()).Get());
    EXPECT_EQ(Rand(2).Get(), Rand(GetParticleAnimRand()).Get());
}
} // namespace
