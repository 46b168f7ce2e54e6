#include "Runtime/Misc/GameTime.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Threads/JobQueue.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"

#include <cmath>
#include <cstring>

namespace
{
class ParticleEmissionTests : public ParticleSystemFixture
{
  protected:
    void SetUp() override
    {
        ParticleSystemFixture::SetUp();
        SetGameTimeQuery(nullptr);
        GetManualGameTime().ResetTime();
        GetManualGameTime().SetFixedDeltaTime(0.02f);
    }

    static ParticleSystemParticle Record(float lifetime, float startLifetime, float x = 0.0f)
    {
        ParticleSystemParticle p = {};
        p.position = Vector3f(x, 0.0f, 0.0f);
        p.size = 1.0f;
        p.lifetime = lifetime;
        p.startLifetime = startLifetime;
        return p;
    }
};

TEST_F(ParticleEmissionTests, ScriptEmissionStartsWithinTheCapAndListsOnlyActiveSystems)
{
    ParticleSystem& system = NewSystem(false);
    system.SetStartLifeTime(3.0f);
    system.Emit(0);
    system.Emit(-3);
    EXPECT_EQ(0u, system.GetParticleCount());
    EXPECT_EQ(-1, system.GetEmittersIndex());

    system.SetMaxNumParticles(4);
    AddParticles(system, {5.0f, 6.0f});
    system.Emit(10);
    ASSERT_EQ(4u, system.GetParticleCount());
    EXPECT_TRUE(system.IsPlaying());
    EXPECT_TRUE(system.GetState().stopEmitting); // plays until these particles die
    EXPECT_GE(system.GetEmittersIndex(), 0);
    // The new particles stand at the emitter with their whole lifetime.
    for (size_t i = 2; i < 4; ++i)
    {
        EXPECT_EQ(Vector3f::zero, system.GetParticles().position[i]);
        EXPECT_EQ(3.0f, system.GetParticles().lifetime[i]);
    }
    system.Clear();

    ParticleSystem& inactive = NewSystem(false, nullptr, "Off");
    inactive.GetGameObject().Deactivate(Orvex::kDeactivateSetInactive);
    inactive.Emit(5);
    EXPECT_EQ(5u, inactive.GetParticleCount());
    EXPECT_FALSE(inactive.IsPlaying());
    EXPECT_EQ(-1, inactive.GetEmittersIndex());
}

TEST_F(ParticleEmissionTests, ScriptParticlesAreClampedToTheirStartLifetime)
{
    ParticleSystem& system = NewSystem(false);
    // One at a time: the record passed in holds the clamped lifetime afterwards.
    ParticleSystemParticle longer = Record(3.0f, 2.0f);
    system.EmitParticleExternal(&longer);
    EXPECT_EQ(2.0f, longer.lifetime);
    ASSERT_EQ(1u, system.GetParticleCount());
    EXPECT_EQ(2.0f, system.GetParticles().lifetime[0]);
    ParticleSystemParticle dead = Record(0.0f, 2.0f);
    system.EmitParticleExternal(&dead);
    EXPECT_EQ(1u, system.GetParticleCount());
    EXPECT_TRUE(system.GetState().invalidateProcedural);

    // All at once: a negative remaining lifetime drops the particle.
    const ParticleSystemParticle records[] = {Record(3.0f, 2.0f, 1.0f), Record(-1.0f, 2.0f, 2.0f),
                                              Record(0.5f, 2.0f, 3.0f)};
    system.SetParticlesExternal(records, 3);
    const ParticleSystemParticles& p = system.GetParticles();
    ASSERT_EQ(2u, p.array_size());
    EXPECT_EQ(2.0f, p.lifetime[0]);
    EXPECT_EQ(3.0f, p.position[1].x); // the last moved into the dropped one's slot
    system.SetParticlesExternal(nullptr, 5);
    EXPECT_EQ(0u, system.GetParticleCount());

    // Reading copies at most the store's particles and leaves the rest of the array alone.
    system.SetParticlesExternal(records, 1);
    ParticleSystemParticle out[3];
    std::memset(static_cast<void*>(out), 0xAB, sizeof(out));
    system.GetParticlesExternal(out, 3);
    EXPECT_EQ(1.0f, out[0].position.x);
    EXPECT_EQ(2.0f, out[0].lifetime);
    unsigned char untouched[sizeof(ParticleSystemParticle)];
    std::memset(untouched, 0xAB, sizeof(untouched));
    EXPECT_EQ(0, std::memcmp(untouched, &out[1], sizeof(untouched)));
}

TEST_F(ParticleEmissionTests, TheSeededRandomNumberOfAParticle)
{
    // x = s + 0x96AA4DE3, y = x * 0x6AB51B9D + 0x714ACB3F, w = x ^ (x << 11),
    // (y ^ (y >> 19) ^ w ^ (w >> 8)) & 0x7FFFFF times 1 / 8388607.
    for (UInt32 seed : {0u, 1u, 12345u, 0xFFFFFFFFu})
    {
        const UInt32 x = seed + 0x96AA4DE3u;
        const UInt32 y = x * 0x6AB51B9Du + 0x714ACB3Fu;
        const UInt32 w = x ^ (x << 11);
        const UInt32 r = (y ^ (y >> 19) ^ w ^ (w >> 8)) & 0x7FFFFFu;
        EXPECT_EQ((float)r * 1.1920930e-7f, ParticleRandomFromSeed(seed)) << seed;
        EXPECT_GE(ParticleRandomFromSeed(seed), 0.0f);
        EXPECT_LE(ParticleRandomFromSeed(seed), 1.0f);
    }
    EXPECT_NE(ParticleRandomFromSeed(1u), ParticleRandomFromSeed(2u));
}

TEST_F(ParticleEmissionTests, SubEmitterCommandsArePlayedBackWithTheirTimeAlive)
{
    ParticleSystem& parent = NewSystem(false, nullptr, "Parent");
    ParticleSystem& child = NewSystem(false, nullptr, "Child");
    child.SetStartLifeTime(1.0f);
    child.SetStartSpeed(0.0f);
    parent.GetSubModule().SetEnabled(true);
    parent.GetSubModule().SetSubEmitter(4, &child); // death 0
    ParticleSystem::SetupSubEmitters(parent, parent.GetState());
    EXPECT_TRUE(child.GetState().isSubEmitter);
    EXPECT_TRUE(child.GetState().stopEmitting);

    // Recorded 0.05 s ago with fixed steps of 0.02 s: two catch-up steps. A still parent gives the
    // identity rotation; bad kinds and indices are skipped.
    SubEmitterEmitCommand command;
    command.position = Vector3f(1.0f, 2.0f, 3.0f);
    command.velocity = Vector3f::zero;
    command.subEmitterType = 2;
    command.particlesToEmit = 3;
    command.timeAlive = 0.05f;
    SubEmitterEmitCommand badKind = command;
    badKind.subEmitterType = 5;
    SubEmitterEmitCommand badIndex = command;
    badIndex.subEmitterIndex = 1;
    parent.GetState().subEmitterCommandBuffer.push_back(command);
    parent.GetState().subEmitterCommandBuffer.push_back(badKind);
    parent.GetState().subEmitterCommandBuffer.push_back(badIndex);
    ParticleSystem::PlaybackSubEmitterCommandBuffer(parent, parent.GetState());
    EXPECT_TRUE(parent.GetState().subEmitterCommandBuffer.empty());
    ASSERT_EQ(3u, child.GetParticleCount());
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), child.GetParticles().position[0]);
    EXPECT_NEAR(1.0f - 0.04f, child.GetParticles().lifetime[0], 1e-6f);
    EXPECT_TRUE(child.IsPlaying());
    EXPECT_GE(child.GetEmittersIndex(), 0);
    child.Clear();
    parent.GetState().ClearSubEmitterCommandBuffer();
}

// A parent particle's death fires its death sub-emitter's burst where it died: recorded while the
// parent runs as a job and played back at the frame's end, or at once (into the sub-emitter's
// staging store) when a script drops a particle.
TEST_F(ParticleEmissionTests, DeathSubEmittersFireWhereTheirParticlesDie)
{
    CreateJobQueue(0);
    ParticleSystem& parent = NewSystem(false, nullptr, "Parent");
    ParticleSystem& child = NewSystem(false, nullptr, "Child");
    child.SetStartLifeTime(1.0f);
    child.SetStartSpeed(0.0f);
    child.SetEmissionRate(0.0f);
    ParticleSystemEmissionData& burst = child.GetEmissionModule().GetEmissionDataRef();
    burst.burstCount = 1;
    burst.burstTime[0] = 0.0f;
    burst.burstParticleCount[0] = 2;
    parent.SetEnableEmission(false);
    parent.GetSubModule().SetEnabled(true);
    parent.GetSubModule().SetSubEmitter(4, &child); // death 0
    TransformOf(parent).SetPosition(Vector3f(0.0f, 0.0f, 10.0f)); // local space: commands go to world
    ParticleSystemParticle dying = Record(0.03f, 1.0f, 5.0f);
    parent.GetParticles().AddParticle(&dying);
    parent.Play();

    GetManualGameTime().SetDeltaTime(0.02f);
    for (int frame = 0; frame < 2; ++frame)
    {
        ParticleSystem::BeginUpdateAll();
        EXPECT_EQ(0u, child.GetParticleCount()); // nothing crosses systems while the jobs run
        ParticleSystem::EndUpdateAll();
    }
    EXPECT_EQ(0u, parent.GetParticleCount());
    ASSERT_EQ(2u, child.GetParticleCount());
    EXPECT_EQ(Vector3f(5.0f, 0.0f, 10.0f), child.GetParticles().position[1]);
    EXPECT_TRUE(child.IsPlaying());

    const ParticleSystemParticle dropped = Record(-1.0f, 1.0f, 7.0f);
    parent.SetParticlesExternal(&dropped, 1);
    EXPECT_EQ(0u, parent.GetParticleCount());
    EXPECT_TRUE(parent.GetState().subEmitterDeath.empty()); // the call's set-up is freed again
    ParticleSystem::AddStagingBuffer(child);
    ASSERT_EQ(4u, child.GetParticleCount());
    EXPECT_EQ(Vector3f(7.0f, 0.0f, 10.0f), child.GetParticles().position[3]);

    parent.Stop();
    parent.Clear();
    child.Stop();
    child.Clear();
    DestroyJobQueue();
}

TEST_F(ParticleEmissionTests, ASubEmitterCycleEndsTheLongestLifeSearch)
{
    // A -> B -> C -> A, each living 1 s; A also names itself.
    ParticleSystem& a = NewSystem(false, nullptr, "A");
    ParticleSystem& b = NewSystem(false, nullptr, "B");
    ParticleSystem& c = NewSystem(false, nullptr, "C");
    ParticleSystem* chain[] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i)
    {
        chain[i]->SetStartLifeTime(1.0f);
        chain[i]->GetSubModule().SetEnabled(true);
        chain[i]->GetSubModule().SetSubEmitter(0, chain[(i + 1) % 3]);
    }
    a.GetSubModule().SetSubEmitter(5, &a);
    // 0.5 + B + C + A once more, where the chain comes back to a system already on it.
    EXPECT_FLOAT_EQ(3.5f, a.CalculateSubEmitterMaximumLifeTime(0.5f));
    EXPECT_EQ(1, c.GetSubModule().GetSubEmitterTypeCount(SubModule::kSubEmitterBirth));

    // It prewarms and plays.
    a.GetReadOnlyState().prewarm = true;
    a.Play();
    EXPECT_TRUE(a.IsPlaying());
    EXPECT_TRUE(s_Errors.empty());
    for (ParticleSystem* s : chain)
    {
        s->Stop();
        s->Clear();
        s->RemoveFromManager();
    }
}
} // namespace
