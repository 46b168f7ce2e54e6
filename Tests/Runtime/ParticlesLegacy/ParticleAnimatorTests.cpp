/*
 * Checks the particle animator against values worked out by hand, mostly on particles the test
 * places itself. UpdateParticles is called directly where only the simulation step matters, and
 * UpdateAnimator where the stop switch, the size limit or the autodestruct state is involved. Both
 * change the array in place and work with a PrivateParticleInfo, usually the one owned by the
 * emitter. Settings stay on the animator between steps, so later parts of a test build on earlier
 * ones.
 */
#include "Tests/Runtime/ParticlesLegacy/LegacyParticleFixture.h"

#include <gtest/gtest.h>

namespace
{
typedef LegacyParticleFixture ParticleAnimatorTests;

TEST_F(ParticleAnimatorTests, ParticlesAgeFadeDampAndGrow)
{
    EllipsoidParticleEmitter& emitter = NewEmitter("ParticleAnimator");
    ParticleAnimator& animator = Get<ParticleAnimator>(emitter);
    emitter.SetEmit(false);
    PrivateParticleInfo& info = emitter.GetPrivateInfo();
    ParticleArray& particles = emitter.GetParticles();

    // Born with start + dt + 0.001, a particle keeps 0.001 more than its life after the first step.
    emitter.SetEmit(true);
    // 60 a second for 1/60 s gives exactly one birth, with no chance in the rate.
    emitter.SetMinEmission(60);
    emitter.SetMaxEmission(60);
    emitter.UpdateParticleSystem(1.0f / 60.0f);
    ASSERT_EQ(1u, particles.size());
    // With a life of 3 the particle is born at 3 + 1/60 + 0.001, and the same update then takes
    // 1/60 off again.
    EXPECT_NEAR(3.001f, particles[0].energy, 1e-5f);
    emitter.SetEmit(false);
    emitter.ClearParticles();

    // The default keys: alpha 10 at birth and death, 255 at half life.
    struct Fade
    {
        float energy;
        UInt8 alpha;
    };
    // Each energy includes the 0.01 s that the step takes off. What remains of a life of 4 is 4, 2
    // and 0.01: birth, half life and almost dead.
    for (const Fade& f : {Fade{4.0f + 0.01f, 10}, Fade{2.0f + 0.01f, 255}, Fade{0.01f + 0.01f, 10}})
    {
        particles.clear();
        Particle p = MakeParticle(Vector3f::zero, Vector3f::zero, 4.0f);
        // Only the energy changes; startEnergy stays at 4, so the ratio of the two gives the age.
        p.energy = f.energy;
        particles.push_back(p);
        animator.UpdateParticles(particles, info, 0.01f);
        EXPECT_NEAR(f.alpha, particles[0].color.a, 1) << f.energy;
    }

    // Damping 0.5 halves the speed each second whatever the frame rate; growth 1 doubles sizes.
    animator.SetDamping(0.5f);
    animator.SetSizeGrow(1.0f);
    // Both runs cover one second. A plain factor of 1 − 0.5 · dt would leave 4.79 after 10 steps
    // instead of 4, and 1 + dt would grow the size to 2.59 instead of 2, so both rates have to be
    // powers of the step.
    for (int steps : {10, 100})
    {
        particles.clear();
        particles.push_back(MakeParticle(Vector3f::zero, Vector3f(8, 0, 0), 10.0f));
        for (int i = 0; i < steps; ++i)
            animator.UpdateParticles(particles, info, 1.0f / (float)steps);
        EXPECT_NEAR(4.0f, particles[0].velocity.x, 1e-3f) << steps;
        EXPECT_NEAR(2.0f, particles[0].size, 1e-3f) << steps;
    }
    // Growth −1 shrinks to nothing at once and keeps the grown limit at the emitter's size.
    animator.SetSizeGrow(-1.0f);
    info.emitterSizeLimit = 0.5f;
    animator.UpdateAnimator(particles, info, 0.1f);
    EXPECT_EQ(0.0f, particles[0].size);
    EXPECT_EQ(0.5f, info.grownSizeLimit);

    // A frozen animator ages nothing.
    animator.SetStopSimulation(true);
    // About 8.9 s of life are left here, so a running animator would visibly take off the full
    // second.
    const float energy = particles[0].energy;
    animator.UpdateAnimator(particles, info, 1.0f);
    EXPECT_EQ(energy, particles[0].energy);
}

TEST_F(ParticleAnimatorTests, ForcesRotationAndColourKeys)
{
    EllipsoidParticleEmitter& emitter = NewEmitter("ParticleAnimator");
    ParticleAnimator& animator = Get<ParticleAnimator>(emitter);
    PrivateParticleInfo& info = emitter.GetPrivateInfo();
    ParticleArray& particles = emitter.GetParticles();
    animator.SetForce(Vector3f(0, -10, 0));
    animator.SetWorldRotationAxis(Vector3f(0, 1, 0));
    particles.push_back(MakeParticle(Vector3f::zero, Vector3f(1, 0, 0), 10.0f));
    animator.UpdateParticles(particles, info, 0.1f);
    // v·1 + F·dt, then v + (a·dt) × v: (1, −1, 0) + (0, 0.1, 0) × (1, −1, 0) = (1, −1, −0.1).
    EXPECT_NEAR(1.0f, particles[0].velocity.x, 1e-5f);
    EXPECT_NEAR(-1.0f, particles[0].velocity.y, 1e-5f);
    EXPECT_NEAR(-0.1f, particles[0].velocity.z, 1e-5f);
    // The new velocity already moves the particle in this step: −1 × 0.1 = −0.1. The old velocity
    // had no y part and would leave it at 0.
    EXPECT_NEAR(-0.1f, particles[0].position.y, 1e-5f);

    // The random force takes three draws a particle from the shared stream, which the next
    // update continues; the bounds gather every moved particle.
    animator.SetForce(Vector3f::zero);
    animator.SetWorldRotationAxis(Vector3f::zero);
    animator.SetRndForce(Vector3f(1, 1, 1));
    particles.clear();
    particles.push_back(MakeParticle(Vector3f(-2, 0, 0), Vector3f::zero, 10.0f));
    particles.push_back(MakeParticle(Vector3f(3, 1, 0), Vector3f::zero, 10.0f));
    // Empties the bounds, so they hold only what the updates below add.
    info.bounds.Init();
    // A copy, taken before the updates, so replaying the draws does not move the shared stream.
    Rand expected = GetParticleAnimRand();
    animator.UpdateParticles(particles, info, 0.1f);
    animator.UpdateParticles(particles, info, 0.1f);
    // 2 updates × 2 particles × 3 axes make 12 draws.
    for (int draw = 0; draw < 12; ++draw)
        expected.Get();
    Rand after = GetParticleAnimRand();
    EXPECT_EQ(expected.GetSeed(), after.GetSeed());
    EXPECT_EQ(expected.Get(), after.Get());
    EXPECT_NE(particles[0].velocity.x, particles[1].velocity.x);
    for (const Particle& p : particles)
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_LE(info.bounds.GetMin()[axis], p.position[axis]);
            EXPECT_GE(info.bounds.GetMax()[axis], p.position[axis]);
        }

    ColorRGBAf keys[5] = {ColorRGBAf(1.5f, -0.2f, 0.5f, 1.0f), ColorRGBAf(0, 0, 0, 0), ColorRGBAf(0, 0, 0, 0),
                          ColorRGBAf(0, 0, 0, 0), ColorRGBAf(0, 0, 0, 0)};
    // The keys come back clamped to 0..1 and rounded to 8 bits: 1.5 becomes 1, −0.2 becomes 0, and
    // 0.5 × 255 = 127.5 becomes 128.
    animator.SetColorAnimation(keys);
    ColorRGBAf back[5];
    animator.GetColorAnimation(back);
    EXPECT_EQ(ColorRGBAf(1.0f, 0.0f, 128.0f / 255.0f, 1.0f), back[0]);
}

TEST_F(ParticleAnimatorTests, AutodestructionNeedsPlayAndEmptyParticles)
{
    EllipsoidParticleEmitter& emitter = NewEmitter("ParticleAnimator");
    ParticleAnimator& animator = Get<ParticleAnimator>(emitter);
    // A separate info rather than the emitter's, so the test alone decides the emission flags.
    PrivateParticleInfo info;
    animator.SetAutodestruct(true);
    EXPECT_FALSE(animator.WillAutoDestructIfNoParticles(info)) << "outside play";
    SetIsWorldPlaying(true);
    EXPECT_FALSE(animator.WillAutoDestructIfNoParticles(info)) << "nothing seen, emission never on";
    info.emissionEverOn = true;
    EXPECT_TRUE(animator.WillAutoDestructIfNoParticles(info)) << "emission switched off";
    info.emissionOn = true;
    EXPECT_FALSE(animator.WillAutoDestructIfNoParticles(info));
    ParticleArray particles;
    particles.push_back(MakeParticle(Vector3f::zero));
    // One update over a non-empty array moves the state to 2. From then on the answer is yes
    // although emissionOn is still set, and although the array still holds a particle: the
    // question takes its emptiness for granted.
    animator.UpdateAnimator(particles, info, 0.01f);
    EXPECT_EQ(2, animator.GetAutodestructState());
    EXPECT_TRUE(animator.WillAutoDestructIfNoParticles(info)) << "particles were seen";
    // Switching on again must not forget the particles already seen; only switching off goes back
    // to 0.
    animator.SetAutodestruct(true);
    EXPECT_EQ(2, animator.GetAutodestructState());
    animator.SetAutodestruct(false);
    EXPECT_EQ(0, animator.GetAutodestructState());
}
} // namespace
