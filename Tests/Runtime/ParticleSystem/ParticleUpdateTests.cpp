#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameTime.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Threads/JobQueue.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Frames driven through the manager's two passes with the settable game time, on a job queue
// without workers (the main thread runs the jobs when it waits) unless a test asks for workers.
class ParticleUpdateTests : public ParticleSystemFixture
{
  protected:
    void SetUp() override
    {
        ParticleSystemFixture::SetUp();
        CreateJobQueue(0);
        SetGameTimeQuery(nullptr);
        GetManualGameTime().ResetTime();
        GetManualGameTime().SetFixedDeltaTime(0.02f);
    }
    void TearDown() override
    {
        GetManualGameTime().ResetTime();
        DestroyJobQueue();
        ParticleSystemFixture::TearDown();
    }
    // Two like systems, 25 particles a second living 0.99 s (no particle's age meets its lifetime,
    // where rounding would decide); the second forced onto the stepped path.
    static std::vector<ParticleSystem*> ReplayedAndStepped(float startSpeed)
    {
        std::vector<ParticleSystem*> systems;
        for (int i = 0; i < 2; ++i)
        {
            ParticleSystem& s = NewSystem(false);
            s.SetRandomSeed(77u);
            s.SetEmissionRate(25.0f);
            s.SetStartLifeTime(0.99f);
            s.SetStartSpeed(startSpeed);
            systems.push_back(&s);
        }
        systems[1]->GetState().supportsProcedural = false;
        return systems;
    }

    // The bounds its renderer gives the system's particles now; the system's own stay as they were.
    static MinMaxAABB BoundsAsLookedUp(ParticleSystem& system)
    {
        ParticleSystemState& state = system.GetState();
        const MinMaxAABB kept = state.minMaxAABB;
        ParticleSystem::UpdateBounds(system, system.GetParticles(), state);
        const MinMaxAABB looked = state.minMaxAABB;
        state.minMaxAABB = kept;
        return looked;
    }
    static void Frame(float dt)
    {
        GetManualGameTime().SetDeltaTime(dt);
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::EndUpdateAll();
    }

    // A looping system of 5 s that emits only its bursts: one particle at burstAt[0], two at
    // burstAt[1]; every particle lives 1 s.
    static ParticleSystem& BurstSystem(float first, float second)
    {
        ParticleSystem& system = NewSystem(false);
        system.SetStartLifeTime(1.0f);
        system.SetEmissionRate(0.0f);
        ParticleSystemEmissionData& data = system.GetEmissionModule().GetEmissionDataRef();
        data.burstCount = 2;
        data.burstTime[0] = first;
        data.burstParticleCount[0] = 1;
        data.burstTime[1] = second;
        data.burstParticleCount[1] = 2;
        system.Play();
        return system;
    }

    // 64 seeded systems, a quarter of them with (plane) collision, so in the first batch.
    static std::vector<std::vector<unsigned char>> RunSeededSystems(int workers, bool& collisionDoneEarly)
    {
        DestroyJobQueue();
        CreateJobQueue(workers);
        std::vector<ParticleSystem*> systems;
        for (int i = 0; i < 64; ++i)
        {
            ParticleSystem& s = NewSystem(false);
            s.SetRandomSeed(1000u + (UInt32)i);
            s.GetInitialModule().ResetSeed(s.GetReadOnlyState());
            s.SetEmissionRate(20.0f + (float)i);
            s.SetStartLifeTime(0.5f + 0.01f * (float)i);
            s.SetStartSpeed(1.0f + 0.1f * (float)i);
            s.GetCollisionModule().SetEnabled(i % 4 == 0);
            s.Play();
            systems.push_back(&s);
        }
        collisionDoneEarly = true;
        for (int frame = 0; frame < 300; ++frame)
        {
            GetManualGameTime().SetDeltaTime(frame % 7 == 0 ? 0.05f : 1.0f / 60.0f);
            const float before = systems[0]->GetSecPosition();
            ParticleSystem::BeginUpdateAll();
            collisionDoneEarly = collisionDoneEarly && systems[0]->GetSecPosition() != before;
            ParticleSystem::EndUpdateAll();
        }
        std::vector<std::vector<unsigned char>> stores;
        for (ParticleSystem* s : systems)
        {
            const ParticleSystemParticles& p = s->GetParticles();
            std::vector<unsigned char> bytes;
            auto add = [&bytes](const void* data, size_t size) {
                const unsigned char* b = static_cast<const unsigned char*>(data);
                bytes.insert(bytes.end(), b, b + size);
            };
            const size_t n = p.array_size();
            add(p.position.data(), n * sizeof(Vector3f));
            add(p.velocity.data(), n * sizeof(Vector3f));
            add(p.lifetime.data(), n * sizeof(float));
            add(p.randomSeed.data(), n * sizeof(UInt32));
            add(p.color.data(), n * sizeof(ColorRGBA32));
            stores.push_back(bytes);
            DestroyObjectHighLevel(&s->GetGameObject());
        }
        return stores;
    }
};

TEST_F(ParticleUpdateTests, AFrameIsCutIntoEqualStepsOfAtMostThirtyMilliseconds)
{
    struct Case
    {
        float speed, dt;
        int steps;
        float step;
    };
    const Case cases[] = {
        {1.0f, 0.1f, 4, 0.025f},
        {1.0f, 0.02f, 1, 0.02f},
        {2.0f, 0.02f, 2, 0.02f},
    };
    for (const Case& c : cases)
    {
        // The first burst falls into the first step, the second into the last: the first
        // particle is aged by every later step, the other two not at all.
        ParticleSystem& system = BurstSystem(c.step * 0.5f, c.step * (c.steps - 0.5f));
        system.SetPlaybackSpeed(c.speed);
        Frame(c.dt);
        const ParticleSystemParticles& p = system.GetParticles();
        ASSERT_EQ(3u, p.array_size()) << c.dt;
        EXPECT_NEAR(c.steps * c.step, system.GetSecPosition(), 1e-6f) << c.dt;
        EXPECT_NEAR(0.0f, system.GetState().accumulatedDt, 1e-6f) << c.dt;
        EXPECT_NEAR(1.0f - (c.steps - 1) * c.step, p.lifetime[0], 1e-6f) << c.dt;
        EXPECT_FLOAT_EQ(1.0f, p.lifetime[1]) << c.dt;
        EXPECT_FLOAT_EQ(1.0f, p.lifetime[2]) << c.dt;
        DestroyObjectHighLevel(&system.GetGameObject());
    }

    // Speed 0: nothing is simulated, not even the bounds.
    ParticleSystem& still = BurstSystem(0.0f, 0.0f);
    still.SetPlaybackSpeed(0.0f);
    still.GetState().minMaxAABB = MinMaxAABB(Vector3f(7, 7, 7), Vector3f(8, 8, 8));
    Frame(0.1f);
    EXPECT_EQ(0u, still.GetParticleCount());
    EXPECT_EQ(0.0f, still.GetSecPosition());
    EXPECT_EQ(Vector3f(7, 7, 7), still.GetState().minMaxAABB.m_Min);

    // A frame below 0.1 ms runs no pass at all.
    still.SetPlaybackSpeed(1.0f);
    Frame(0.00005f);
    EXPECT_EQ(0.0f, still.GetSecPosition());
    EXPECT_EQ(Vector3f(7, 7, 7), still.GetState().minMaxAABB.m_Min);
}

TEST_F(ParticleUpdateTests, TheStartDelayIsPaidFirstAndTheRestCarriesOver)
{
    ParticleSystem& system = BurstSystem(0.0f, 0.0f);
    system.GetState().delayT = 0.05f;
    const float times[] = {0.0f, 0.0f, 0.03f};
    const float delays[] = {0.02f, 0.0f, 0.0f};
    const float carried[] = {0.0f, 0.01f, 0.01f};
    for (int frame = 0; frame < 3; ++frame)
    {
        Frame(0.03f);
        EXPECT_NEAR(times[frame], system.GetSecPosition(), 1e-6f) << frame;
        EXPECT_NEAR(delays[frame], system.GetState().delayT, 1e-6f) << frame;
        EXPECT_NEAR(carried[frame], system.GetState().accumulatedDt, 1e-6f) << frame;
    }
    EXPECT_EQ(3u, system.GetParticleCount()); // both bursts at 0, in the one step of frame 3
}

TEST_F(ParticleUpdateTests, ContinuousParticlesAreSpreadOverTheirStep)
{
    // 100 per second over one step of 0.025 s: 2.5 particles, plus 0.75 owed from before.
    ParticleSystem& system = NewSystem(false);
    system.SetStartLifeTime(1.0f);
    system.SetEmissionRate(100.0f);
    system.Play();
    system.GetState().emissionState.toEmitAccumulator = 0.75f;
    Frame(0.025f);
    const ParticleSystemParticles& p = system.GetParticles();
    ASSERT_EQ(3u, p.array_size());
    EXPECT_NEAR(0.25f, system.GetState().emissionState.toEmitAccumulator, 1e-5f);
    const float lived[] = {0.1f, 0.5f, 0.9f}; // (0.25 + k) x 0.4 of the step
    for (size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(1.0f - lived[k] * 0.025f, p.lifetime[k], 1e-6f) << k;
}

TEST_F(ParticleUpdateTests, ParticlesMoveDieAndAFinishedSystemLeavesTheList)
{
    ParticleSystem& system = BurstSystem(0.0f, 10.0f);
    system.SetLoop(false);
    system.GetReadOnlyState().lengthInSec = 0.09f;
    system.SetStartLifeTime(0.2f);
    system.SetStartSpeed(2.0f);
    Frame(0.02f);
    ASSERT_EQ(1u, system.GetParticleCount());
    EXPECT_EQ(0.0f, system.GetParticles().position[0].z); // born at the end of the step
    Frame(0.02f);
    EXPECT_NEAR(0.04f, system.GetParticles().position[0].z, 1e-6f); // 2 units/s along z for 0.02 s
    // Bounds enclose the particle with the start size's margin (1 x 0.71).
    EXPECT_NEAR(0.04f + 0.71f, system.GetState().minMaxAABB.m_Max.z, 1e-5f);
    for (int i = 0; i < 3; ++i)
        Frame(0.02f);
    EXPECT_TRUE(system.GetState().stopEmitting); // the cycle ended
    EXPECT_TRUE(system.IsPlaying());
    for (int i = 0; i < 20 && system.GetParticleCount() != 0; ++i)
        Frame(0.02f);
    EXPECT_EQ(0u, system.GetParticleCount());
    Frame(0.02f);
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_EQ(-1, system.GetEmittersIndex());
    EXPECT_EQ(Vector3f::zero, system.GetState().minMaxAABB.m_Min); // an empty system is a point at 0
}

TEST_F(ParticleUpdateTests, RayBudgetsAreSharedInListOrder)
{
    ParticleSystem& a = NewSystem(false, nullptr, "A");
    ParticleSystem& b = NewSystem(false, nullptr, "B");
    ParticleSystem& plane = NewSystem(false, nullptr, "Plane");
    struct Case
    {
        size_t countA;
        int budgetA, budgetB;
    };
    const Case cases[] = {{80, 80, 10}, {300, 90, 10}};
    for (const Case& c : cases)
    {
        ParticleSystem* systems[] = {&a, &b, &plane};
        const size_t counts[] = {c.countA, 10, 50};
        for (int i = 0; i < 3; ++i)
        {
            ParticleSystem& s = *systems[i];
            s.GetCollisionModule().SetEnabled(true);
            s.GetCollisionModule().SetType(i < 2 ? CollisionModule::kWorldCollision : CollisionModule::kPlaneCollision);
            s.GetCollisionModule().SetQuality(1);
            s.GetParticles().array_resize(counts[i]);
            s.AddToManager();
        }
        ParticleSystem::AssignRayBudgets(100);
        EXPECT_EQ(c.budgetA, a.GetRayBudget()) << c.countA;
        EXPECT_EQ(c.budgetB, b.GetRayBudget()) << c.countA;
        EXPECT_EQ(0, plane.GetRayBudget());
        EXPECT_TRUE(ParticleSystem::SystemWillRayCast(a));
    }
    // High quality takes one ray per particle, outside the shared budget.
    a.GetCollisionModule().SetQuality(0);
    ParticleSystem::AssignRayBudgets(100);
    EXPECT_EQ(300, a.GetRayBudget());
    EXPECT_EQ(10, b.GetRayBudget());

    // Low quality casts one frame in five.
    b.GetCollisionModule().SetQuality(2);
    std::vector<int> budgets;
    for (int frame = 0; frame < 10; ++frame)
    {
        ParticleSystem::AssignRayBudgets(100);
        budgets.push_back(b.GetRayBudget());
    }
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 10, 0, 0, 0, 0, 10}), budgets);
    a.RemoveFromManager();
    b.RemoveFromManager();
    plane.RemoveFromManager();
}

// In a frame the budgets are shared out after the first pass has merged what other systems handed
// over, as the walk over the list alone would share them, with an inactive system unlisted first.
TEST_F(ParticleUpdateTests, AFramesRayBudgetsCountTheParticlesTheFirstPassMerged)
{
    ParticleSystem& gone = NewSystem(false, nullptr, "Gone");
    ParticleSystem& a = NewSystem(false, nullptr, "A");
    ParticleSystem& b = NewSystem(false, nullptr, "B");
    const size_t counts[] = {300, 10};
    ParticleSystem* sharers[] = {&a, &b};
    for (int i = 0; i < 2; ++i)
    {
        ParticleSystem& s = *sharers[i];
        s.GetCollisionModule().SetEnabled(true);
        s.GetCollisionModule().SetType(CollisionModule::kWorldCollision);
        s.GetCollisionModule().SetQuality(1);
        s.SetEmissionRate(0.0f);
        for (size_t k = 0; k < counts[i]; ++k)
        {
            ParticleSystemParticle p = {};
            p.size = 1.0f;
            p.lifetime = p.startLifetime = 100.0f;
            s.GetParticlesStaging().AddParticle(&p);
        }
        s.AddToManager(); // listed but not playing: the job steps nothing and casts no ray
    }
    gone.GetGameObject().Deactivate(Orvex::kDeactivateSetInactive);
    gone.AddToManager(); // listed while inactive: the frame unlists it and moves the last up
    GetManualGameTime().SetDeltaTime(0.02f);
    ParticleSystem::BeginUpdateAll();
    const int frameA = a.GetRayBudget(), frameB = b.GetRayBudget();
    ParticleSystem::EndUpdateAll();
    ASSERT_EQ(300u, a.GetParticleCount());
    ASSERT_EQ(10u, b.GetParticleCount());
    EXPECT_EQ(-1, gone.GetEmittersIndex());
    EXPECT_GT(frameA, 0);
    ParticleSystem::AssignRayBudgets(GetCurrentQualitySetting().particleRaycastBudget);
    EXPECT_EQ(a.GetRayBudget(), frameA);
    EXPECT_EQ(b.GetRayBudget(), frameB);
    a.RemoveFromManager();
    b.RemoveFromManager();
}

TEST_F(ParticleUpdateTests, JobsOnWorkersGiveTheSameStoresAsTheMainThread)
{
    bool earlyOnWorkers = false, earlyInline = false;
    const auto onWorkers = RunSeededSystems(4, earlyOnWorkers);
    const auto inlineRun = RunSeededSystems(0, earlyInline);
    ASSERT_EQ(64u, onWorkers.size());
    size_t total = 0;
    for (size_t i = 0; i < onWorkers.size(); ++i)
    {
        EXPECT_EQ(inlineRun[i], onWorkers[i]) << i;
        total += onWorkers[i].size();
    }
    EXPECT_GT(total, 0u);
    EXPECT_TRUE(earlyOnWorkers); // collision systems are finished inside BeginUpdateAll
    EXPECT_TRUE(earlyInline);
}

// The first pass keeps the emitter matrices, their inverse and the scale while the transform is
// unchanged: they must still be the transform's after a load computed another inverse, and follow
// every move, a scale, a script's emission between frames and a moving parent.
TEST_F(ParticleUpdateTests, TheFirstPassKeepsTheEmitterMatricesInStepWithTheTransform)
{
    ParticleSystem& system = BurstSystem(10.0f, 10.0f);
    system.GetReadOnlyState().moveWithTransform = false;
    Transform& transform = TransformOf(system);
    Transform& parent = TransformOf(NewSystem(false, nullptr, "Parent"));
    const Quaternionf turned = AxisAngleToQuaternionSafe(Vector3f(0.3f, 0.8f, 0.52f), 0.7f);
    transform.SetPositionAndRotation(Vector3f(1.25f, -3.5f, 7.0f), turned);
    system.AwakeFromLoad(kAwakeFromLoadCreatedFromCode); // inverts in its own way
    struct Step
    {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"loaded", [] {}},
        {"still", [] {}},
        {"moved", [&] { transform.SetPosition(Vector3f(2.0f, -3.5f, 7.5f)); }},
        {"still", [] {}},
        // The emission takes the new matrices for itself and puts the old ones back.
        {"moved, then emitted from a script",
         [&] {
             transform.SetPosition(Vector3f(2.5f, -3.0f, 7.5f));
             system.Emit(1);
         }},
        {"scaled", [&] { transform.SetLocalScale(Vector3f(2.0f, 1.0f, 0.5f)); }},
        {"parented", [&] { transform.SetParent(&parent); }},
        {"parent moved", [&] { parent.SetPosition(Vector3f(-1.0f, 4.0f, 0.0f)); }},
        {"parent turned", [&] { parent.SetRotation(turned); }},
        {"still", [] {}},
    };
    Vector3f before = system.GetState().localToWorld.GetPosition();
    for (const Step& step : steps)
    {
        step.change();
        Frame(0.02f);
        const ParticleSystemState& state = system.GetState();
        const Matrix4x4f expected = transform.GetLocalToWorldMatrixNoScale();
        Matrix4x4f inverse;
        Matrix4x4f::Invert_General3D(expected, inverse);
        const Vector3f scale = transform.GetWorldScaleLossy();
        EXPECT_EQ(0, std::memcmp(&expected, &state.localToWorld, sizeof(Matrix4x4f))) << step.what;
        EXPECT_EQ(0, std::memcmp(&inverse, &state.worldToLocal, sizeof(Matrix4x4f))) << step.what;
        EXPECT_EQ(0, std::memcmp(&scale, &state.emitterScale, sizeof(Vector3f))) << step.what;
        const Vector3f velocity = (expected.GetPosition() - before) / 0.02f;
        EXPECT_EQ(0, std::memcmp(&velocity, &state.emitterVelocity, sizeof(Vector3f))) << step.what;
        before = expected.GetPosition();
    }
}

// The frame's job takes the renderer's kind from the first pass: its bounds must be the ones a
// direct look-up gives, while the render mode changes between frames and the renderer goes away.
TEST_F(ParticleUpdateTests, TheJobsBoundsFollowTheRendererAsTheFirstPassFoundIt)
{
    ParticleSystem& system = NewSystem(true);
    system.SetEmissionRate(50.0f);
    system.SetStartLifeTime(2.0f);
    system.SetStartSpeed(3.0f);
    system.Play();
    ParticleSystemRenderer& renderer = *system.GetRenderer();
    struct Step
    {
        const char* what;
        int mode;
    };
    const Step steps[] = {{"billboards", kParticleRenderBillboard}, {"stretched", kParticleRenderStretched},
                          {"stretched still", kParticleRenderStretched}, {"mesh", kParticleRenderMesh},
                          {"stretched again", kParticleRenderStretched}, {"billboards again", kParticleRenderBillboard}};
    for (const Step& step : steps)
    {
        renderer.SetRenderMode(step.mode);
        Frame(0.02f);
        ASSERT_GT(system.GetParticleCount(), 0u) << step.what;
        const MinMaxAABB got = system.GetState().minMaxAABB;
        const MinMaxAABB expected = BoundsAsLookedUp(system);
        EXPECT_EQ(0, std::memcmp(&expected, &got, sizeof(MinMaxAABB))) << step.what;
        // The other kind of renderer gives other bounds here, so a stale kind would show.
        renderer.SetRenderMode(step.mode == kParticleRenderStretched ? kParticleRenderBillboard
                                                                     : kParticleRenderStretched);
        const MinMaxAABB other = BoundsAsLookedUp(system);
        renderer.SetRenderMode(step.mode);
        EXPECT_NE(0, std::memcmp(&other, &got, sizeof(MinMaxAABB))) << step.what;
    }
    // Without a renderer the bounds are the predicted ones again.
    renderer.SetRenderMode(kParticleRenderStretched);
    Frame(0.02f);
    DestroyObjectHighLevel(&renderer);
    Frame(0.02f);
    const MinMaxAABB got = system.GetState().minMaxAABB;
    const MinMaxAABB expected = BoundsAsLookedUp(system);
    EXPECT_EQ(0, std::memcmp(&expected, &got, sizeof(MinMaxAABB)));
}

// The job takes a stretched renderer's scales from the first pass too: a script's change between
// frames shows in the next frame's bounds, and one made while the frame's job is pending (scales
// changed, renderer removed) reaches the job only a frame later, as the render mode does.
TEST_F(ParticleUpdateTests, TheJobReadsTheRenderersScalesAsTheFirstPassFoundThem)
{
    ParticleSystem& system = NewSystem(true);
    system.SetEmissionRate(50.0f);
    system.SetStartLifeTime(2.0f);
    system.SetStartSpeed(3.0f);
    system.Play();
    ParticleSystemRenderer& renderer = *system.GetRenderer();
    renderer.SetRenderMode(kParticleRenderStretched);
    auto setScales = [&renderer](float length, float velocity) {
        renderer.SetLengthScale(length);
        renderer.SetVelocityScale(velocity);
    };
    struct Scales
    {
        float length, velocity;
    };
    const Scales between[] = {{2.0f, 0.0f}, {2.0f, 0.5f}, {6.0f, 0.5f}, {6.0f, 1.5f}};
    for (const Scales& scales : between)
    {
        setScales(scales.length, scales.velocity);
        Frame(0.02f);
        ASSERT_GT(system.GetParticleCount(), 0u);
        const MinMaxAABB got = system.GetState().minMaxAABB;
        const MinMaxAABB expected = BoundsAsLookedUp(system);
        EXPECT_EQ(0, std::memcmp(&expected, &got, sizeof(MinMaxAABB))) << scales.length << " " << scales.velocity;
    }

    // Without workers the job runs in SyncJobs, after the change.
    GetManualGameTime().SetDeltaTime(0.02f);
    ParticleSystem::BeginUpdateAll();
    setScales(0.5f, 0.0f);
    ParticleSystem::SyncJobs();
    const MinMaxAABB got = system.GetState().minMaxAABB;
    const MinMaxAABB changed = BoundsAsLookedUp(system);
    setScales(6.0f, 1.5f);
    const MinMaxAABB found = BoundsAsLookedUp(system);
    ParticleSystem::EndUpdateAll();
    EXPECT_EQ(0, std::memcmp(&found, &got, sizeof(MinMaxAABB)));
    EXPECT_NE(0, std::memcmp(&changed, &got, sizeof(MinMaxAABB)));

    ParticleSystem::BeginUpdateAll();
    DestroyObjectHighLevel(&renderer);
    ASSERT_EQ(nullptr, system.GetRenderer());
    ParticleSystem::SyncJobs();
    const MinMaxAABB stillStretched = system.GetState().minMaxAABB;
    const MinMaxAABB withoutRenderer = BoundsAsLookedUp(system);
    ParticleSystem::EndUpdateAll();
    EXPECT_NE(0, std::memcmp(&withoutRenderer, &stillStretched, sizeof(MinMaxAABB)));
    Frame(0.02f);
    const MinMaxAABB next = system.GetState().minMaxAABB;
    const MinMaxAABB expected = BoundsAsLookedUp(system);
    EXPECT_EQ(0, std::memcmp(&expected, &next, sizeof(MinMaxAABB)));
}

TEST_F(ParticleUpdateTests, SyncJobsFinishesTheFrameOnce)
{
    ParticleSystem& system = BurstSystem(0.0f, 0.0f);
    GetManualGameTime().SetDeltaTime(0.02f);
    ParticleSystem::BeginUpdateAll();
    // Without workers the job waits for SyncJobs, which runs it and the third pass.
    EXPECT_EQ(0u, system.GetParticleCount());
    ParticleSystem::SyncJobs();
    EXPECT_EQ(3u, system.GetParticleCount());
    // Particles another system hands over after that wait for the next frame's passes.
    ParticleSystemParticle p = {};
    p.lifetime = p.startLifetime = 1.0f;
    system.GetParticlesStaging().AddParticle(&p);
    ParticleSystem::EndUpdateAll();
    EXPECT_EQ(3u, system.GetParticleCount());
    ParticleSystem::SyncJobs();
    EXPECT_EQ(3u, system.GetParticleCount());
    Frame(0.02f);
    EXPECT_EQ(4u, system.GetParticleCount());
}

TEST_F(ParticleUpdateTests, CullingCatchesUpOnBecomingVisible)
{
    SetIsWorldPlaying(true);
    ParticleSystem& system = NewSystem(true);
    system.GetReadOnlyState().lengthInSec = 5.0f;
    system.SetStartLifeTime(1.0f);
    system.SetEmissionRate(10.0f);
    system.Play();
    system.GetRenderer()->NotifySceneHandleChange(3);
    GetManualGameTime().SetFrameTime(100.0);
    system.RendererBecameInvisible();
    ASSERT_TRUE(system.GetState().culled);
    EXPECT_EQ(-1, system.GetEmittersIndex());
    system.GetState().t = 1.0f;
    system.GetState().numLoops = 2;
    GetManualGameTime().SetFrameTime(112.5);
    system.RendererBecameVisible();
    // 12.5 + 2 x 5 + 1 = 23.5 s: the clock stands at 3.5 of the cycle, a start lifetime's worth
    // of particles alive (10 per second).
    EXPECT_FALSE(system.GetState().culled);
    EXPECT_TRUE(system.IsPlaying());
    EXPECT_NEAR(3.5f, system.GetSecPosition(), 0.021f);
    EXPECT_NEAR(10.0f, (float)system.GetParticleCount(), 1.0f);

    // Not looping and invisible past its duration plus lifetime: it stays stopped and empty.
    system.SetLoop(false);
    system.RendererBecameInvisible();
    GetManualGameTime().SetFrameTime(200.0);
    system.RendererBecameVisible();
    EXPECT_TRUE(system.IsStopped());
    EXPECT_EQ(0u, system.GetParticleCount());
    system.GetRenderer()->NotifySceneHandleChange(-1);
}

TEST_F(ParticleUpdateTests, PrewarmThatCannotProgressInFloatsStaysStopped)
{
    ParticleSystem& system = NewSystem(false);
    system.GetReadOnlyState().prewarm = true;
    system.GetInitialModule().GetLifeTimeCurve().SetScalar(1e7f);
    system.Play();
    EXPECT_EQ(0u, system.GetParticleCount());
    ASSERT_FALSE(s_Errors.empty());
    EXPECT_EQ("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a "
              "too large value.",
              s_Errors.back());
    s_Errors.clear();
    Frame(0.02f); // it ends at once, having nothing to emit or keep
    EXPECT_TRUE(system.IsStopped());
    EXPECT_EQ(-1, system.GetEmittersIndex());

    // A workable prewarm starts with a full lifetime's particles.
    system.GetInitialModule().GetLifeTimeCurve().SetScalar(1.0f);
    system.SetEmissionRate(10.0f);
    system.Play();
    EXPECT_TRUE(s_Errors.empty());
    EXPECT_NEAR(10.0f, (float)system.GetParticleCount(), 1.0f);
    system.Stop();
    system.Clear();
}
} // namespace

namespace
{
// A restarting Simulate of a system the closed form supports replays its recorded emissions; the
// same system forced onto the stepped path gives the same particles up to the order and the
// rounding of the steps.
TEST_F(ParticleUpdateTests, ARestartReplaysItsEmissionsInClosedForm)
{
    std::vector<ParticleSystem*> systems = ReplayedAndStepped(2.0f);
    ParticleSystem& replayed = *systems[0];
    ParticleSystem& stepped = *systems[1];
    replayed.Simulate(3.01f, true);
    stepped.Simulate(3.01f, true);
    EXPECT_TRUE(stepped.GetState().emitReplay.empty());
    ASSERT_FALSE(replayed.GetState().emitReplay.empty());
    for (const ParticleSystemEmitReplay& record : replayed.GetState().emitReplay)
        EXPECT_LE(record.aliveTime, 0.99f + 0.02f); // emissions with nothing alive are gone

    ASSERT_NE(0u, stepped.GetParticleCount());
    ASSERT_EQ(stepped.GetParticleCount(), replayed.GetParticleCount());
    auto key = [](ParticleSystem& s) {
        std::vector<std::pair<float, float>> zs;
        for (size_t i = 0; i < s.GetParticleCount(); ++i)
            zs.emplace_back(s.GetParticles().position[i].z, s.GetParticles().lifetime[i]);
        std::sort(zs.begin(), zs.end());
        return zs;
    };
    const auto a = key(replayed);
    const auto b = key(stepped);
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_NEAR(b[i].first, a[i].first, 1e-4f) << i;
        EXPECT_NEAR(b[i].second, a[i].second, 1e-4f) << i;
        // A particle of speed 2 has moved twice its age.
        EXPECT_NEAR(2.0f * (0.99f - a[i].second), a[i].first, 1e-4f) << i;
    }
    // Bounds predicted from the settings: the emitter to speed x the longest lifetime along z,
    // widened by the start size's margin; the stepped system measures its particles.
    EXPECT_NEAR(2.0f * 0.99f + 0.71f, replayed.GetState().minMaxAABB.m_Max.z, 1e-5f);
    EXPECT_NEAR(-0.71f, replayed.GetState().minMaxAABB.m_Min.z, 1e-5f);
    EXPECT_NEAR(b.back().first + 0.71f, stepped.GetState().minMaxAABB.m_Max.z, 1e-4f);

    // The recorded emissions never exceed the particle cap.
    replayed.SetMaxNumParticles(5);
    replayed.Simulate(3.01f, true);
    EXPECT_EQ(5u, replayed.GetParticleCount());
    for (ParticleSystem* s : systems)
    {
        s->Stop();
        s->Clear();
    }
}
TEST_F(ParticleUpdateTests, TheModulesJoinTheStepsTheClosedFormAndTheDrawingData)
{
    std::vector<ParticleSystem*> systems = ReplayedAndStepped(0.0f);
    for (ParticleSystem* system : systems)
    {
        ParticleSystem& s = *system;
        VelocityModule& velocity = s.GetVelocityModule();
        velocity.SetEnabled(true);
        velocity.GetYCurve().SetScalar(0.0f);
        velocity.GetZCurve().SetScalar(0.0f);
        ForceModule& force = s.GetForceModule();
        force.SetEnabled(true);
        force.GetXCurve().SetScalar(0.0f);
        force.GetYCurve().SetScalar(2.0f);
        force.GetZCurve().SetScalar(0.0f);
        s.GetRotationModule().SetEnabled(true);
        s.GetRotationModule().GetCurve().SetScalar(3.0f);
    }
    ParticleSystem& replayed = *systems[0];
    ParticleSystem& stepped = *systems[1];
    replayed.Simulate(3.01f, true);
    stepped.Simulate(3.01f, true);
    ASSERT_FALSE(replayed.GetState().emitReplay.empty());
    ASSERT_NE(0u, stepped.GetParticleCount());
    for (ParticleSystem* s : systems)
        for (size_t i = 0; i < s->GetParticleCount(); ++i)
        {
            const ParticleSystemParticles& p = s->GetParticles();
            const float age = p.startLifetime[i] - p.lifetime[i];
            // x from the velocity module, y from the force (steps of 30 ms stray a little), the
            // rotation from the start rotation 1 at 3 radians per second.
            EXPECT_NEAR(age, p.position[i].x, 1e-4f) << i;
            EXPECT_NEAR(age * age, p.position[i].y, 0.05f) << i;
            EXPECT_NEAR(2.0f * age, p.velocity[i].y, 1e-4f) << i;
            EXPECT_NEAR(1.0f + 3.0f * age, p.rotation[i], 1e-3f) << i;
        }
    // The predicted bounds reach as far as the modules can move a particle.
    EXPECT_LE(0.99f, replayed.GetState().minMaxAABB.m_Max.x);
    EXPECT_LE(0.99f * 0.99f, replayed.GetState().minMaxAABB.m_Max.y);

    // The drawing data: the colour and size modules scale copies, never the store.
    stepped.GetColorModule().SetEnabled(true);
    stepped.GetColorModule().GetGradient().maxColor = ColorRGBA32(0, 255, 0, 255);
    stepped.GetSizeModule().SetEnabled(true);
    stepped.GetSizeModule().GetCurve().SetScalar(0.5f);
    const size_t n = stepped.GetParticleCount();
    std::vector<ColorRGBA32> colors(n);
    std::vector<float> sizes(n);
    ParticleSystemParticlesTempData temp;
    temp.color = colors.data();
    temp.size = sizes.data();
    ParticleSystem::UpdateModulesNonIncremental(stepped, stepped.GetParticles(), temp, 0, n);
    EXPECT_EQ(ColorRGBA32(0, 255, 0, 255), colors[0]);
    EXPECT_EQ(stepped.GetParticles().size[0] * 0.5f, sizes[0]);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), stepped.GetParticles().color[0]);
    for (ParticleSystem* s : systems)
    {
        s->Stop();
        s->Clear();
    }
}

// With no module reading the animated velocity between the initial module and the integration,
// the step clears it inside the integration: the stores and the death sub-emitters' commands must
// be those of the clearing pass followed by the plain integration. The particles mix set, +0 and
// -0 animated velocities, -0 velocities and positions, and deaths where the particle moved into
// the freed slot dies too.
TEST_F(ParticleUpdateTests, TheStepClearsTheAnimatedVelocityAsTheInitialModuleWould)
{
    struct Case
    {
        size_t fromIndex; // the first particle the step runs over
        bool rotation;    // the rotation module on (it still runs before the integration)
    };
    const Case cases[] = {{0, false}, {3, false}, {0, true}};
    const float dt = 0.1f;
    struct Start
    {
        Vector3f position, velocity, animated;
        float lifetime;
    };
    const Start starts[] = {
        {Vector3f(-0.0f, 0.0f, 1.0f), Vector3f(-0.0f, 1.0f, 2.0f), Vector3f(3.0f, -0.0f, 0.0f), 1.0f},
        {Vector3f(1.0f, 2.0f, 3.0f), Vector3f(1.0f, 0.0f, 0.0f), Vector3f(5.0f, 5.0f, 5.0f), 0.05f},
        {Vector3f(2.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f), Vector3f::zero, 1.0f},
        {Vector3f(3.0f, 0.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), Vector3f(0.0f, 0.0f, -0.0f), 0.02f},
        {Vector3f(4.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f), Vector3f(-2.0f, 0.0f, 0.0f), 1.0f},
        {Vector3f(5.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), Vector3f(0.0f, 9.0f, 0.0f), 1.0f},
        {Vector3f(-0.0f, -0.0f, -0.0f), Vector3f(-0.0f, -0.0f, -0.0f), Vector3f(-0.0f, -0.0f, -0.0f), 1.0f},
        {Vector3f(7.0f, 0.0f, 0.0f), Vector3f(2.0f, 0.0f, 0.0f), Vector3f(7.0f, 0.0f, 0.0f), 0.05f},
    };
    for (const Case& c : cases)
    {
        ParticleSystem& child = NewSystem(false, nullptr, "Child");
        ParticleSystem* systems[2] = {&NewSystem(false), &NewSystem(false)};
        for (ParticleSystem* s : systems)
        {
            s->GetRotationModule().SetEnabled(c.rotation);
            if (c.rotation)
                s->SetUsesRotationalSpeed();
            ParticleSystemParticles& p = s->GetParticles();
            p.array_resize(sizeof(starts) / sizeof(starts[0]));
            for (size_t i = 0; i < p.array_size(); ++i)
            {
                p.position[i] = starts[i].position;
                p.velocity[i] = starts[i].velocity;
                p.animatedVelocity[i] = starts[i].animated;
                p.lifetime[i] = p.startLifetime[i] = starts[i].lifetime;
                p.rotation[i] = 0.0f;
                if (p.usesRotationalSpeed)
                    p.rotationalSpeed[i] = 1.0f;
            }
            // A death sub-emitter with a burst of one: its commands carry each dying particle's
            // velocity with the animated one added.
            ParticleSystemState& state = s->GetState();
            ParticleSystemSubEmitterData death;
            death.emitter = &child;
            death.emissionData.rate.SetScalar(0.0f);
            death.emissionData.burstCount = 1;
            death.emissionData.burstParticleCount[0] = 1;
            state.subEmitterDeath.push_back(death);
            state.recordSubEmitterCommands = true;
            state.subEmitterCommandBuffer.reserve(8);
        }
        ParticleSystem& fused = *systems[0];
        ParticleSystem& reference = *systems[1];
        ParticleSystem::UpdateModulesIncremental(fused, fused.GetReadOnlyState(), fused.GetState(),
                                                 fused.GetParticles(), c.fromIndex, dt);
        ParticleSystemParticles& r = reference.GetParticles();
        ParticleSystem::UpdateModulesPreSimulationIncremental(reference, reference.GetReadOnlyState(),
                                                              reference.GetState(), r, c.fromIndex,
                                                              r.array_size(), dt);
        ParticleSystem::SimulateParticles(reference.GetReadOnlyState(), reference.GetState(), r, c.fromIndex,
                                          dt);

        const ParticleSystemParticles& f = fused.GetParticles();
        ASSERT_EQ(r.array_size(), f.array_size()) << c.fromIndex;
        const size_t n = f.array_size();
        EXPECT_EQ(0, std::memcmp(r.position.data(), f.position.data(), n * sizeof(Vector3f))) << c.fromIndex;
        EXPECT_EQ(0, std::memcmp(r.velocity.data(), f.velocity.data(), n * sizeof(Vector3f))) << c.fromIndex;
        // The slots the deaths left behind too: a later resize grows over them uninitialized.
        const size_t all = sizeof(starts) / sizeof(starts[0]);
        EXPECT_EQ(0,
                  std::memcmp(r.animatedVelocity.data(), f.animatedVelocity.data(), all * sizeof(Vector3f)))
            << c.fromIndex;
        EXPECT_EQ(0, std::memcmp(r.lifetime.data(), f.lifetime.data(), n * sizeof(float))) << c.fromIndex;
        EXPECT_EQ(0, std::memcmp(r.rotation.data(), f.rotation.data(), n * sizeof(float))) << c.fromIndex;
        const auto& rc = reference.GetState().subEmitterCommandBuffer;
        const auto& fc = fused.GetState().subEmitterCommandBuffer;
        ASSERT_EQ(rc.size(), fc.size()) << c.fromIndex;
        EXPECT_LT(0u, fc.size());
        for (size_t k = 0; k < fc.size(); ++k)
            EXPECT_EQ(0, std::memcmp(&rc[k].velocity, &fc[k].velocity, sizeof(Vector3f))) << k;
        for (ParticleSystem* s : {&fused, &reference, &child})
        {
            s->GetState().ClearSubEmitterCommandBuffer();
            DestroyObjectHighLevel(&s->GetGameObject());
        }
    }
}
// The step ages and moves the particles in one pass, several at a time while none of them dies: the
// stores must hold the bits of ageing every particle first (a death moves the last particle into
// the freed slot, which is examined next) and moving the survivors after, whatever the count, the
// first particle of the step and where the deaths fall among the particles taken together. A NaN
// lifetime compares false and lives, and one of exactly the step ages to +0 and lives, in a group of
// four as in the tail (a difference with a positive step is never -0).
TEST_F(ParticleUpdateTests, TheStepAgesAndMovesAsAgeingEveryParticleFirstWould)
{
    static constexpr float dt = 0.1f;
    static constexpr float kDies = 0.05f, kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Deaths
    {
        const char* what;
        float (*lifetime)(size_t i, size_t n);
    };
    const Deaths deaths[] = {
        {"none", [](size_t i, size_t) { return 1.0f + (float)i; }},
        {"every third", [](size_t i, size_t) { return i % 3 == 0 ? kDies : 1.0f + (float)i; }},
        {"the last five, each moved in dying too",
         [](size_t i, size_t n) { return i + 5 >= n ? kDies : 1.0f + (float)i; }},
        {"all", [](size_t, size_t) { return kDies; }},
        {"the first and last of every four",
         [](size_t i, size_t) { return i % 4 == 0 || i % 4 == 3 ? kDies : 1.0f + (float)i; }},
        {"one in the middle", [](size_t i, size_t n) { return i == n / 2 ? kDies : 1.0f + (float)i; }},
        {"NaN first in every four, a death after it, NaN last",
         [](size_t i, size_t n) { return i + 1 == n || i % 4 == 0 ? kNaN : i % 4 == 1 ? kDies : 1.0f + (float)i; }},
        {"the step's own lifetime third in every four, after a death, and last",
         [](size_t i, size_t n) { return i + 1 == n || i % 4 == 2 ? dt : i % 4 == 1 ? kDies : 1.0f + (float)i; }},
    };
    const size_t counts[] = {1, 3, 4, 7, 13, 64};
    const size_t froms[] = {0, 1, 5};
    struct Stores
    {
        std::vector<Vector3f> position, velocity, animated;
        std::vector<float> lifetime, rotation, rotationalSpeed;
    };
    UInt32 seed = 12345u;
    auto next = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        const float f = (float)(int)(seed >> 16 & 0xFF) - 128.0f; // whole numbers, some zero
        return (seed & 0x100) != 0 && f == 0.0f ? -0.0f : f * 0.37f;
    };
    for (const Deaths& d : deaths)
        for (size_t n : counts)
            for (size_t from : froms)
                for (int variant = 0; variant < 4; ++variant)
                {
                    if (from >= n)
                        continue;
                    const bool clear = (variant & 1) != 0, rotate = (variant & 2) != 0;
                    Stores start;
                    for (size_t i = 0; i < n; ++i)
                    {
                        start.position.push_back(Vector3f(next(), next(), next()));
                        start.velocity.push_back(Vector3f(next(), next(), next()));
                        start.animated.push_back(i % 5 == 1 ? Vector3f::zero
                                                            : Vector3f(next(), -0.0f, next()));
                        start.lifetime.push_back(d.lifetime(i, n));
                        start.rotation.push_back(next());
                        start.rotationalSpeed.push_back(next());
                    }
                    // Ageing first, the survivors moved after.
                    Stores expected = start;
                    size_t alive = n;
                    for (size_t i = from; i < alive;)
                    {
                        expected.lifetime[i] -= dt;
                        if (expected.lifetime[i] < 0.0f)
                        {
                            if (clear)
                                expected.animated[i] = expected.animated[alive - 1] = Vector3f::zero;
                            --alive;
                            expected.position[i] = expected.position[alive];
                            expected.velocity[i] = expected.velocity[alive];
                            expected.animated[i] = expected.animated[alive];
                            expected.lifetime[i] = expected.lifetime[alive];
                            expected.rotation[i] = expected.rotation[alive];
                            expected.rotationalSpeed[i] = expected.rotationalSpeed[alive];
                            continue;
                        }
                        ++i;
                    }
                    for (size_t i = from; i < alive; ++i)
                    {
                        const Vector3f added = clear ? Vector3f(0.0f, 0.0f, 0.0f) : expected.animated[i];
                        if (clear)
                            expected.animated[i] = Vector3f::zero;
                        expected.position[i] += (expected.velocity[i] + added) * dt;
                        if (rotate)
                            expected.rotation[i] += expected.rotationalSpeed[i] * dt;
                    }

                    ParticleSystem& system = NewSystem(false);
                    if (rotate)
                        system.SetUsesRotationalSpeed();
                    ParticleSystemParticles& p = system.GetParticles();
                    p.array_resize(n);
                    for (size_t i = 0; i < n; ++i)
                    {
                        p.position[i] = start.position[i];
                        p.velocity[i] = start.velocity[i];
                        p.animatedVelocity[i] = start.animated[i];
                        p.lifetime[i] = p.startLifetime[i] = start.lifetime[i];
                        p.rotation[i] = start.rotation[i];
                        if (rotate)
                            p.rotationalSpeed[i] = start.rotationalSpeed[i];
                    }
                    ParticleSystem::SimulateParticles(system.GetReadOnlyState(), system.GetState(), p, from,
                                                      dt, clear);
                    const std::string where = std::string(d.what) + ", " + std::to_string(n) + " from " +
                                              std::to_string(from) + " variant " + std::to_string(variant);
                    ASSERT_EQ(alive, p.array_size()) << where;
                    // Every slot, the ones the deaths left behind too (a later resize grows over them).
                    EXPECT_EQ(0,
                              std::memcmp(expected.position.data(), p.position.data(), n * sizeof(Vector3f)))
                        << where;
                    EXPECT_EQ(0,
                              std::memcmp(expected.velocity.data(), p.velocity.data(), n * sizeof(Vector3f)))
                        << where;
                    EXPECT_EQ(0, std::memcmp(expected.animated.data(), p.animatedVelocity.data(),
                                             n * sizeof(Vector3f)))
                        << where;
                    EXPECT_EQ(0, std::memcmp(expected.lifetime.data(), p.lifetime.data(), n * sizeof(float)))
                        << where;
                    EXPECT_EQ(0, std::memcmp(expected.rotation.data(), p.rotation.data(), n * sizeof(float)))
                        << where;
                    DestroyObjectHighLevel(&system.GetGameObject());
                }
}
} // namespace
