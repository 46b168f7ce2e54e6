// The sub-emitter module: the packed per-type references, the birth trigger's age window, and the
// birth and collision sub-emitters reached through the frame's particle update.
#include "Runtime/Misc/GameTime.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"

#include <gtest/gtest.h>

namespace
{
// Checks sub-emitters at three levels: the references that SubModule stores and packs, its Update
// driven by hand on a separate particle store, and whole frames. Frame sets the time step first
// and then runs both halves of the global update, so parent and children advance in the same call.
// BurstChild supplies children whose particle counts are known in advance.
class SubEmitterModuleTests : public ParticleSystemFixture
{
  protected:
    static void Frame(float dt)
    {
        GetManualGameTime().SetDeltaTime(dt);
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::EndUpdateAll();
    }
    // A system that emits only a burst of count at its start, not looping.
    static ParticleSystem& BurstChild(const char* name, int count)
    {
        ParticleSystem& child = NewSystem(false, nullptr, name);
        // Five seconds outlasts the frames run here, so no burst particle dies before it is
        // counted; the zero rate leaves the burst as the only source.
        child.SetStartLifeTime(5.0f);
        child.SetStartSpeed(0.0f);
        child.SetEmissionRate(0.0f);
        ParticleSystemEmissionData& data = child.GetEmissionModule().GetEmissionDataRef();
        data.burstCount = 1;
        data.burstTime[0] = 0.0f;
        data.burstParticleCount[0] = (UInt16)count;
        return child;
    }
};

TEST_F(SubEmitterModuleTests, ReferencesArePackedPerTypeAndResolvedAtEveryQuery)
{
    ParticleSystem& parent = NewSystem(false, nullptr, "Parent");
    ParticleSystem& child = NewSystem(false, nullptr, "Child");
    SubModule& sub = parent.GetSubModule();
    EXPECT_EQ(0, sub.GetSubEmitterTypeCount(SubModule::kSubEmitterBirth));
    sub.SetSubEmitter(1, &child); // "subEmitterBirth1" only
    ParticleSystem* packed[SubModule::kSubEmittersPerType] = {nullptr, nullptr};
    EXPECT_EQ(1, sub.GetSubEmitterPtrsBirth(packed));
    // Slot 1 is filled and slot 0 is empty, yet the child comes out at index 0. Empty slots are
    // skipped, so an index in the result isn't a slot number.
    EXPECT_EQ(&child, packed[0]);
    EXPECT_EQ(1, sub.GetSubEmitterTypeCount(SubModule::kSubEmitterBirth));
    EXPECT_EQ(0, sub.GetSubEmitterTypeCount(3));
    // Not initialised, so the null expected in all[1] has to be written by GetSubEmitterPtrs
    // itself.
    ParticleSystem* all[SubModule::kSubEmitterSlotCount];
    EXPECT_EQ(1, sub.GetSubEmitterPtrs(all));
    EXPECT_EQ(&child, all[0]);
    EXPECT_EQ(nullptr, all[1]);

    // A destroyed sub-emitter stops resolving.
    DestroyObjectHighLevel(&child.GetGameObject());
    EXPECT_EQ(0, sub.GetSubEmitterPtrsBirth(packed));
    EXPECT_EQ(0, sub.GetSubEmitterPtrs(all));
}

TEST_F(SubEmitterModuleTests, ABirthSubEmitterEmitsOnlyWithinItsDelayAndLength)
{
    ParticleSystem& parent = NewSystem(false, nullptr, "Parent");
    ParticleSystem& child = NewSystem(false, nullptr, "Child");
    child.SetEmissionRate(10.0f);
    child.SetStartDelay(0.5f);
    child.SetLoop(false);
    parent.GetSubModule().SetEnabled(true);
    parent.GetSubModule().SetSubEmitter(0, &child);
    ParticleSystemState& state = parent.GetState();
    ParticleSystem::SetupSubEmitters(parent, state);
    ASSERT_EQ(1u, state.subEmitterBirth.size());
    // Set after SetupSubEmitters, which fills the birth entry. With the child's delay of 0.5 s,
    // the window covers ages 0.5 to 1.5.
    state.subEmitterBirth[0].lengthInSec = 1.0f;
    state.recordSubEmitterCommands = true;
    state.subEmitterCommandBuffer.reserve(64);

    ParticleSystemParticles particles;
    ParticleSystemParticle p = {};
    p.startLifetime = p.lifetime = 3.0f;
    particles.AddParticle(&p);
    // One accumulator for the one birth sub-emitter. It carries fractions between steps: 10 per
    // second x 0.25 s is 2.5 particles a step, and four steps must add up to 10.
    particles.SetUsesEmitAccumulator(1);
    // Steps of 0.25 s: the parent's age at each step's start is 0, 0.25, ...
    std::vector<int> emittingSteps;
    for (int k = 0; k < 10; ++k)
    {
        // Update gets the lifetime as it stands at the step's end. For k = 2 that is 2.25, so the
        // age is 0.75 at the end and 0.5 at the start, the first start inside the window. For k =
        // 6 the step starts at 1.5, which is already outside.
        particles.lifetime[0] = 3.0f - 0.25f * (float)(k + 1);
        const size_t before = state.subEmitterCommandBuffer.size();
        parent.GetSubModule().Update(parent.GetReadOnlyState(), state, particles, 0, 1, 0.25f);
        if (state.subEmitterCommandBuffer.size() > before)
            emittingSteps.push_back(k);
    }
    EXPECT_EQ((std::vector<int>{2, 3, 4, 5}), emittingSteps); // ages 0.5 to 1.25
    int emitted = 0;
    for (const SubEmitterEmitCommand& command : state.subEmitterCommandBuffer)
    {
        EXPECT_EQ(SubModule::kSubEmitterBirth, command.subEmitterType);
        emitted += command.particlesToEmit;
    }
    EXPECT_EQ(10, emitted); // ten per second for one second
    state.subEmitterCommandBuffer.clear();
    state.recordSubEmitterCommands = false;
}

TEST_F(SubEmitterModuleTests, TheFrameUpdateRunsBirthAndCollisionSubEmitters)
{
    Orvex::GameObject& ground = CreateGameObject("Ground", "Transform", nullptr, nullptr);
    ParticleSystem& parent = NewSystem(false, nullptr, "Parent");
    ParticleSystem& first = BurstChild("First", 3);
    ParticleSystem& second = BurstChild("Second", 2);
    ParticleSystem& trail = NewSystem(false, nullptr, "Trail");
    trail.SetStartLifeTime(5.0f);
    trail.SetEmissionRate(100.0f);
    parent.SetEmissionRate(0.0f);
    parent.SetStartLifeTime(10.0f);
    parent.SetStartSpeed(0.0f);
    CollisionModule& collision = parent.GetCollisionModule();
    collision.SetEnabled(true);
    collision.SetPlane(0, &TransformOf(ground));
    SubModule& sub = parent.GetSubModule();
    sub.SetEnabled(true);
    sub.SetSubEmitter(0, &trail);
    sub.SetSubEmitter(2, &first);
    sub.SetSubEmitter(3, &second);
    parent.Play();
    parent.Emit(1);
    ASSERT_EQ(1u, parent.GetParticles().array_size());
    // Placed 0.005 above the plane and falling at 1 per second, the particle moves 0.02 in the
    // first frame, so it meets the plane within that frame.
    parent.GetParticles().position[0] = Vector3f(0.0f, 0.005f, 0.0f);
    parent.GetParticles().velocity[0] = Vector3f(0.0f, -1.0f, 0.0f);

    Frame(0.02f);
    ASSERT_EQ(1u, parent.GetParticles().array_size());
    EXPECT_FLOAT_EQ(1.0f, parent.GetParticles().velocity[0].y); // bounced off the ground
    EXPECT_EQ(3u, first.GetParticles().array_size());
    EXPECT_EQ(2u, second.GetParticles().array_size());
    // The particle now moves away from the plane, so the collision bursts must not repeat, while
    // the trail's rate allows about 100 x 0.1 = 10 births in this frame.
    Frame(0.1f);
    EXPECT_GT(trail.GetParticles().array_size(), 0u); // born along the parent's life
    EXPECT_EQ(3u, first.GetParticles().array_size()); // no further collision
    for (ParticleSystem* s : {&parent, &first, &second, &trail})
        s->Stop();
}
} // namespace
