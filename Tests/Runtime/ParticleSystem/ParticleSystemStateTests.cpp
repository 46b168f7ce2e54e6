// The particle system's settings and state: the generator and seed counter every stream starts
// from, the stored settings, the cycle clock, killing a particle, the sub-emitter command buffer
// and the matrices between value and simulation space.
#include "Runtime/ParticleSystem/ParticleSystemState.h"

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <string>
#include <vector>

namespace
{
typedef ParticleSystemFixture ParticleStateTests;

TEST_F(ParticleStateTests, TheGeneratorAndTheSeedCounterDrawTheirKnownSequences)
{
    // Only x takes the seed as it is. The other three words are derived, so seed 0 still leaves a
    // state that is not all zeros.
    Rand zero(0);
    EXPECT_EQ(0u, zero.x);
    EXPECT_EQ(1u, zero.y);
    EXPECT_EQ(0x6C078966u, zero.z);
    EXPECT_EQ(0x714ACB3Fu, zero.w);
    struct Case
    {
        UInt32 seed;
        UInt32 draws[3];
    };
    const Case cases[] = {{0, {0x714AC516u, 0x714AC336u, 0x215638C0u}},
                          {7, {0x5C3EBF32u, 0x0E566F90u, 0x6C58FCF1u}}};
    for (const Case& c : cases)
    {
        Rand random(c.seed);
        // The draws are compared in order on one generator, so a change in how the state advances
        // shows even when the first draw is still right.
        for (UInt32 draw : c.draws)
            EXPECT_EQ(draw, random.Get()) << c.seed;
        // A particle's stream is the generator seeded with its seed plus the stream's constant.
        EXPECT_EQ(Rand::GetFloatFromInt(Rand(c.seed + 0x96AA4DE3u).Get()),
                  ParticleRandomFloat(c.seed, kParticleRandomStartSpeed));
    }
    // Only the low 23 bits count: with all of them set the result is exactly 1, and with only
    // higher bits set it is 0. The range therefore includes both ends.
    EXPECT_EQ(1.0f, Rand::GetFloatFromInt(0x7FFFFFu));
    EXPECT_EQ(0.0f, Rand::GetFloatFromInt(0xFF800000u));
    // The byte comes from bits 15 to 22, the top eight of those same 23 bits.
    EXPECT_EQ(0xABu, RandomByte(0xABu << 15));

    // The counter hands out its value and then adds one, so the first draw after a reset is 4920.
    // It is global, so the second reset keeps the draws made here from shifting the seeds of later
    // tests.
    ResetGlobalRandomSeed();
    EXPECT_EQ(4920u, GetGlobalRandomSeed());
    EXPECT_EQ(4921u, GetGlobalRandomSeed());
    ResetGlobalRandomSeed();
}

TEST_F(ParticleStateTests, SettingsAreEightKeysWithoutAlignmentAndTheClockWrapsOncePerTick)
{
    ParticleSystemReadOnlyState settings;
    TypeTree tree;
    tree = TypeTree();
    {
        // The proxy builds the tree by running the settings' own Transfer. Begin and End wrap the
        // call in a root node, so the keys become that root's children.
        ProxyTransfer proxy(tree, 0, &settings, (int)sizeof(settings));
        proxy.BeginTransfer("Base", "ParticleSystemReadOnlyState", nullptr, kNoTransferMetaFlags);
        settings.Transfer(proxy);
        proxy.EndTransfer();
    }
    EXPECT_EQ((std::vector<std::string>{"lengthInSec", "startDelay", "speed", "randomSeed", "looping", "prewarm",
                                        "playOnAwake", "moveWithTransform"}),
              TypeTreeChildNames(tree));
    // An align flag on a key would add padding after it in the stream and move what follows, so
    // the bools have to stay packed.
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        EXPECT_EQ(0, child->m_MetaFlag & kMetaAlignBytes) << child.Name();

    settings.lengthInSec = 1.0f;
    ParticleSystemState state;
    // 2.5 in a cycle of length 1 loses one length only and stays at 1.5, past the end. The next
    // tick, though it adds no time, takes off another and gives 0.5.
    state.Tick(settings, 2.5f);
    EXPECT_EQ(1.5f, state.t);
    EXPECT_EQ(1, state.numLoops);
    state.Tick(settings, 0.0f);
    EXPECT_EQ(0.5f, state.t);
    EXPECT_EQ(2, state.numLoops);
    settings.looping = false;
    // Without looping, 0.5 + 3.0 is held at the cycle's length, 1.0.
    state.Tick(settings, 3.0f);
    EXPECT_EQ(1.0f, state.t);
}

TEST_F(ParticleStateTests, KillingMovesTheLastParticleInAndAFullBufferDropsTheRest)
{
    ParticleSystem& parent = NewSystem(false, nullptr, "Parent");
    ParticleSystem& child = NewSystem(false, nullptr, "Child");
    ParticleSystemParticles& particles = parent.GetParticles();
    for (int i = 0; i < 10; ++i)
        AddParticles(parent, {(float)i});
    ParticleSystemState& state = parent.GetState();
    ParticleSystemReadOnlyState& settings = parent.GetReadOnlyState();
    settings.moveWithTransform = false;
    size_t count = particles.array_size();
    // The last particle, at x = 9, is copied into slot 3 and count drops to 9. The arrays keep
    // their size until the caller resizes them. A loop that kills as it goes must look at the same
    // index again, because another particle now sits there.
    ParticleSystem::KillParticle(settings, state, particles, 3, count);
    EXPECT_EQ(9u, count);
    EXPECT_EQ(9.0f, particles.position[3].x);
    particles.array_resize(count);

    // A sub-emitter with a burst of two at the cycle's start; recorded, not emitted.
    ParticleSystemSubEmitterData data;
    data.emitter = &child;
    data.emissionData.rate.SetScalar(0.0f);
    data.emissionData.burstCount = 1;
    data.emissionData.burstParticleCount[0] = 2;
    // With this flag on, RecordEmit writes a command to the parent's buffer and the child gets no
    // particles.
    state.recordSubEmitterCommands = true;
    state.subEmitterCommandBuffer.reserve(3);
    // reserve may give more room than asked for, so the loop below counts from the real capacity
    // instead of 3.
    const size_t capacity = state.subEmitterCommandBuffer.capacity();
    particles.velocity[4] = Vector3f(0, 1, 0);
    for (size_t i = 0; i < capacity + 2; ++i)
    {
        // A fresh emission state for each call keeps any fraction from carrying over, so every
        // call sees the same burst of two.
        ParticleSystemEmissionState emission;
        // The step runs from 0 to 0.0001, just enough to take in a burst at time 0. The call
        // returns 2 even for the last two passes, where the buffer is full and the command is
        // dropped, so the return value does not tell whether a command was stored.
        EXPECT_EQ(2, ParticleSystem::RecordEmit(emission, data, settings, state, particles, 2, 1, 4, 0.0f,
                                                0.0001f, 1.0f));
    }
    ASSERT_EQ(capacity, state.subEmitterCommandBuffer.size());
    const SubEmitterEmitCommand& command = state.subEmitterCommandBuffer[0];
    // Position and velocity are those of particle 4, the index passed to RecordEmit. The kill
    // above did not touch that slot, so its x is still 4.
    EXPECT_EQ(Vector3f(4, 0, 0), command.position);
    EXPECT_EQ(Vector3f(0, 1, 0), command.velocity);
    EXPECT_EQ(2, command.subEmitterType);
    EXPECT_EQ(1, command.subEmitterIndex);
    EXPECT_EQ(2, command.particlesToEmit);
    // Both particles come from the burst, so none count as continuous.
    EXPECT_EQ(0, command.numContinuous);
    EXPECT_EQ(0.0f, command.parentT);
    EXPECT_EQ(0u, child.GetParticleCount());
    state.ClearSubEmitterCommandBuffer();
    parent.Clear();
}

TEST_F(ParticleStateTests, MatricesBetweenValueAndSimulationSpace)
{
    Matrix4x4f localToWorld;
    // A quarter turn about z plus an offset, so a wrong direction or order shows: (1, 0, 0) goes
    // to (1, 3, 3).
    localToWorld.SetTRS(Vector3f(1, 2, 3), AxisAngleToQuaternionSafe(Vector3f(0, 0, 1), 1.5707964f),
                        Vector3f(1, 1, 1));
    Matrix4x4f a, b;
    // The first flag says whether the target space is world, the second whether the value is given
    // in world space. When they agree the result is false, but the matrix is still written as
    // identity, so a caller may multiply by it either way.
    EXPECT_FALSE(GetTransformationMatrix(a, true, true, localToWorld));
    EXPECT_TRUE(a.IsIdentity());
    EXPECT_FALSE(GetTransformationMatrices(a, b, false, false, localToWorld));
    EXPECT_TRUE(a.IsIdentity() && b.IsIdentity());
    ASSERT_TRUE(GetTransformationMatrix(a, true, false, localToWorld));
    EXPECT_EQ(localToWorld.MultiplyPoint3(Vector3f(1, 0, 0)), a.MultiplyPoint3(Vector3f(1, 0, 0)));
    ASSERT_TRUE(GetTransformationMatrix(a, false, true, localToWorld));
    const Vector3f back = a.MultiplyPoint3(localToWorld.MultiplyPoint3(Vector3f(5, 6, 7)));
    EXPECT_NEAR(0.0f, Magnitude(back - Vector3f(5, 6, 7)), 1e-5f);
    for (bool world : {false, true})
    {
        // The first matrix must match the single-matrix call and the second must undo it, for both
        // directions.
        ASSERT_TRUE(GetTransformationMatrices(a, b, world, !world, localToWorld));
        Matrix4x4f single;
        GetTransformationMatrix(single, world, !world, localToWorld);
        const Vector3f p(0.5f, -2, 4);
        EXPECT_EQ(single.MultiplyPoint3(p), a.MultiplyPoint3(p)) << world;
        EXPECT_NEAR(0.0f, Magnitude(b.MultiplyPoint3(a.MultiplyPoint3(p)) - p), 1e-5f) << world;
    }
    // x is the scale and y the offset: for the range 2 to 6 they are 0.25 and -0.5, so 2 maps to 0
    // and 6 to 1.
    const Vector2f scaleOffset = CalculateInverseLerpOffsetScale(Vector2f(2, 6));
    EXPECT_EQ(0.0f, 2 * scaleOffset.x + scaleOffset.y);
    EXPECT_EQ(1.0f, 6 * scaleOffset.x + scaleOffset.y);
}
} // namespace
