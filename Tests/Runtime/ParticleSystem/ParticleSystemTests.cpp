/*
 * Exercises a particle system through its public calls: playback, simulation, the update list,
 * waking, setters, serialization, the starting of particles and emission counts. Playing a system
 * puts it in a global list of active emitters, and the system keeps its own index there, -1 when
 * it is not listed. Stopping ends emission, but a system with live particles stays playing until
 * they are gone. Values set directly on the settings are brought into range when they are read
 * back from a stream. The module tests call Start and Emit themselves, so their numbers do not
 * depend on the update loop.
 */
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
typedef ParticleSystemFixture ParticleSystemTests;

struct Node
{
    std::string name, type;
};

// Lists the root's direct children in the order they were transferred. It does not go down into
// them, so a module block counts as one node.
std::vector<Node> Children(const TypeTree& tree)
{
    std::vector<Node> nodes;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        nodes.push_back({child.Name(), child.Type()});
    return nodes;
}

TEST_F(ParticleSystemTests, PlaybackStatesFollowPlayingAndRestart)
{
    ParticleSystem& system = NewSystem(false);
    struct State
    {
        bool playing, stopped, paused, alive;
    };
    // Checks the four state queries together, since a change to one flag can move several of them.
    // The text names the step in a failure message.
    const auto expect = [&](const State& s, const char* when)
    {
        EXPECT_EQ(s.playing, system.IsPlaying()) << when;
        EXPECT_EQ(s.stopped, system.IsStopped()) << when;
        EXPECT_EQ(s.paused, system.IsPaused()) << when;
        EXPECT_EQ(s.alive, system.IsAlive()) << when;
    };
    expect({false, true, false, false}, "new");
    EXPECT_EQ(-1, system.GetEmittersIndex());

    system.Play();
    expect({true, false, false, true}, "playing");
    EXPECT_EQ(0, system.GetEmittersIndex());
    // A position other than 0 is needed here: after the pause it tells a resume, which keeps 2.0,
    // from a restart, which would go back to 0.
    system.SetSecPosition(2.0f);
    system.Pause();
    expect({false, false, true, true}, "paused");
    // Pausing takes the system off the update list, so its index goes back to -1.
    EXPECT_EQ(-1, system.GetEmittersIndex());
    system.Play();
    EXPECT_EQ(2.0f, system.GetSecPosition()); // a paused system resumes where it was

    // Stopping lets live particles finish: still playing and alive.
    AddParticles(system, {0});
    // The one live particle makes the difference: with it, Stop ends emission only, and the system
    // still reports playing.
    system.Stop();
    expect({true, false, false, true}, "stopping");
    // Play never clears the restart flag: a restarted playing system restarts again on Play.
    system.Play();
    // The Play just before, which followed a Stop, set the restart flag. Moving the clock to 1.5
    // makes the effect visible: the next Play puts it back to 0 although the system is already
    // playing.
    system.SetSecPosition(1.5f);
    system.Play();
    EXPECT_EQ(0.0f, system.GetSecPosition());
    EXPECT_TRUE(system.GetState().needRestart);

    // Clear of a stop-emitting system ends its playing and unlists it.
    system.Stop();
    // Removing the last particles also removes the reason to go on playing, so the stop asked for
    // above is completed here.
    system.Clear(true);
    EXPECT_EQ(0u, system.GetParticleCount());
    expect({false, true, false, false}, "cleared");
    EXPECT_EQ(-1, system.GetEmittersIndex());
}

TEST_F(ParticleSystemTests, SimulateAdvancesAndLeavesThePausedState)
{
    ParticleSystem& system = NewSystem(false);
    // Without looping, the second Simulate has an end to run into: 0.5 + 3.0 is past the length of
    // 2.
    system.GetReadOnlyState().looping = false;
    system.GetReadOnlyState().lengthInSec = 2.0f;
    // The second argument picks between going on from the present position (false) and starting
    // over (true). Either way the system is left paused and off the update list.
    system.Simulate(0.5f, false);
    EXPECT_TRUE(system.IsPaused());
    EXPECT_NEAR(0.5f, system.GetSecPosition(), 1e-5f); // 25 fixed steps of 0.02
    system.Simulate(3.0f, false);
    EXPECT_EQ(2.0f, system.GetSecPosition()); // a cycle that does not loop holds at its end
    EXPECT_EQ(-1, system.GetEmittersIndex());

    // From the start: the start delay is used up first.
    system.GetReadOnlyState().looping = true;
    system.SetStartDelay(0.25f);
    // 0.75 s is 37 fixed steps of 0.02 s; the last 0.01 s waits for the next update.
    system.Simulate(1.0f, true);
    EXPECT_TRUE(system.IsPaused());
    // After the delay 0.75 s remain: 37 x 0.02 = 0.74 goes to the clock and 0.01 stays in
    // accumulatedDt.
    EXPECT_NEAR(0.74f, system.GetSecPosition(), 1e-5f);
    EXPECT_NEAR(0.01f, system.GetState().accumulatedDt, 1e-5f);
    EXPECT_EQ(0.0f, system.GetState().delayT);
    // The 0.01 s left over joins the new time: 1.51 s holds 75 whole steps, or 1.5 s. From 0.74
    // that reaches 2.24, and taking off the cycle's length of 2 gives 0.24 and one loop.
    system.Simulate(1.5f, false);
    EXPECT_NEAR(0.24f, system.GetSecPosition(), 1e-5f); // 75 more steps, looped once
    EXPECT_EQ(1, system.GetState().numLoops);
}

TEST_F(ParticleSystemTests, PlayAndKeepUpdatingNeedAnActiveGameObject)
{
    ParticleSystem& system = NewSystem(false);
    // The object is made inactive before either call, so both must leave the system stopped and
    // unlisted. An entry made here would have the update list run a system whose object is off.
    system.GetGameObject().Deactivate(Orvex::kDeactivateSetInactive);
    system.Play();
    system.KeepUpdating();
    EXPECT_TRUE(system.IsStopped());
    EXPECT_EQ(-1, system.GetEmittersIndex());
    EXPECT_TRUE(ParticleSystem::GetActiveEmitters().empty());
}

TEST_F(ParticleSystemTests, TheUpdateListSwapsTheLastSystemIntoAFreedSlot)
{
    ParticleSystem& a = NewSystem(false, nullptr, "A");
    ParticleSystem& b = NewSystem(false, nullptr, "B");
    ParticleSystem& c = NewSystem(false, nullptr, "C");
    // The first system is added twice, and the list must still hold three: adding a listed system
    // does nothing.
    for (ParticleSystem* s : {&a, &b, &c, &a})
        s->AddToManager();
    dynamic_array<ParticleSystem*>& list = ParticleSystem::GetActiveEmitters();
    ASSERT_EQ(3u, list.size());
    // The list A, B, C becomes C, B. The moved system's stored index must change with it, or its
    // own removal later would free the wrong slot. Code that removes while walking the list must
    // look at the same slot again.
    a.RemoveFromManager();
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(&c, list[0]);
    EXPECT_EQ(0, c.GetEmittersIndex());
    EXPECT_EQ(1, b.GetEmittersIndex());
    EXPECT_EQ(-1, a.GetEmittersIndex());
    // Removing a system that is not listed changes nothing; its index of -1 marks that case.
    a.RemoveFromManager();
    EXPECT_EQ(2u, list.size());
    // Destroying a listed system takes it off.
    DestroyObjectHighLevel(&b.GetGameObject());
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ(&c, list[0]);
    c.RemoveFromManager();
}

TEST_F(ParticleSystemTests, WakingPlaysOnlyInPlayModeAndNotForTheQuietWake)
{
    // Play mode has to be on before the system is made, because NewSystem wakes it.
    SetIsWorldPlaying(true);
    ParticleSystem& system = NewSystem(false);
    ASSERT_TRUE(system.GetPlayOnAwake());
    system.Pause();
    // Paused with the restart flag set, the system reads as stopped after the quiet wake. The
    // ordinary wake that follows then has a visible effect.
    system.GetState().needRestart = true;
    system.AwakeFromLoad((AwakeFromLoadMode)kAwakeFromLoadWithoutPlaying);
    EXPECT_TRUE(system.IsStopped());
    system.AwakeFromLoad(kAwakeFromLoadActivated);
    EXPECT_TRUE(system.IsPlaying());
    EXPECT_EQ(0, system.GetEmittersIndex());
    system.SetPlayOnAwake(false);
    // Stop and Clear bring the system back to stopped, so a wake that played it would show in the
    // check below.
    system.Stop();
    system.Clear(false);
    SetIsWorldPlaying(false);
    system.AwakeFromLoad(kAwakeFromLoadActivated);
    EXPECT_TRUE(system.IsStopped());
    // The wake takes the emitter's pose without scale.
    TransformOf(system).SetPosition(Vector3f(1, 2, 3));
    // A scale of 4 would put 4 in the matrix's first diagonal entry; it has to stay 1.
    TransformOf(system).SetLocalScale(Vector3f(4, 4, 4));
    system.AwakeFromLoad(kAwakeFromLoadActivated);
    EXPECT_EQ(Vector3f(1, 2, 3), system.GetLocalToWorldMatrix().GetPosition());
    EXPECT_NEAR(1.0f, system.GetLocalToWorldMatrix().Get(0, 0), 1e-6f);
    // With no rotation or scale the inverse only negates the position, so x = 1 gives -1. Both
    // matrices have to be renewed by the same wake, or conversions there and back would not
    // cancel.
    EXPECT_NEAR(-1.0f, system.GetState().worldToLocal.Get(0, 3), 1e-6f);
}

TEST_F(ParticleSystemTests, SettersClampConvertOrStoreAsTheyShould)
{
    ParticleSystem& system = NewSystem(false);
    // The color is stored in bytes, so each channel is clamped and rounded: 2.0 becomes 255, -1.0
    // becomes 0 and 0.5 becomes 128.
    system.SetStartColor(ColorRGBAf(2.0f, -1.0f, 0.5f, 1.0f));
    EXPECT_EQ(ColorRGBA32(255, 0, 128, 255), system.GetInitialModule().GetColor().maxColor);
    // The getter reads the stored byte back, so blue is 128/255, about 0.502, and not the 0.5 that
    // was set.
    EXPECT_FLOAT_EQ(128.0f / 255.0f, system.GetStartColor().b);

    struct Case
    {
        int space;
        bool moveWithTransform;
        int read;
    };
    // Space is kept as one bool. 0 turns moveWithTransform on, 1 and 7 turn it off, so 7 reads
    // back as 1.
    for (const Case& c : {Case{1, false, 1}, Case{7, false, 1}, Case{0, true, 0}})
    {
        system.SetSimulationSpace(c.space);
        EXPECT_EQ(c.moveWithTransform, system.GetReadOnlyState().moveWithTransform) << c.space;
        EXPECT_EQ(c.read, system.GetSimulationSpace()) << c.space;
    }

    // A negative cap would let every emission through as a huge unsigned count.
    system.SetMaxNumParticles(-5);
    EXPECT_EQ(0, system.GetMaxNumParticles());
    EXPECT_EQ(0u, system.LimitParticleCount(10));
    system.SetMaxNumParticles(3);
    // The limit cuts a request down to the cap: ten asked for, three allowed.
    EXPECT_EQ(3u, system.LimitParticleCount(10));

    // Curve setters refit the polynomials and bar the procedural form where the value changes it.
    system.GetState().invalidateProcedural = false;
    // A constant size leaves the procedural form usable, while the emission rate below sets the
    // flag that bars it.
    system.SetStartSize(2.0f);
    EXPECT_FALSE(system.GetState().invalidateProcedural);
    // The polynomial is checked as well as the getter, because it is a separate form of the curve
    // and would keep the old value if the setter did not refit it.
    EXPECT_EQ(2.0f, system.GetInitialModule().GetSizeCurve().polyCurves.max.Evaluate(0.5f));
    system.SetEmissionRate(12.0f);
    EXPECT_TRUE(system.GetState().invalidateProcedural);
    EXPECT_EQ(12.0f, system.GetEmissionRate());
    int x = 0, y = 0;
    system.GetNumTiles(x, y);
    EXPECT_EQ(1, x * y);
}

TEST_F(ParticleSystemTests, SerializedLayoutIsTheSettingsThenSixteenModuleBlocks)
{
    ParticleSystem& system = NewSystem(false);
    TypeTree tree;
    BuildTypeTree(system, tree);
    EXPECT_EQ(std::string("ParticleSystem"), tree.Root().Type());
    const std::vector<Node> nodes = Children(tree);
    const std::vector<std::string> expected = {
        "lengthInSec",         "startDelay",        "speed",
        "randomSeed",          "looping",           "prewarm",
        "playOnAwake",         "moveWithTransform", "InitialModule",
        "ShapeModule",         "EmissionModule",    "SizeModule",
        "RotationModule",      "ColorModule",       "UVModule",
        "VelocityModule",      "ForceModule",       "ExternalForcesModule",
        "ClampVelocityModule", "SizeBySpeedModule", "RotationBySpeedModule",
        "ColorBySpeedModule",  "CollisionModule",   "SubModule"};
    // The sizes are unsigned, so this must hold before the subtraction below, which would
    // otherwise wrap to a huge index.
    ASSERT_GE(nodes.size(), expected.size());
    // The names are matched from the end, because the fields of the base classes come first and
    // their number does not matter here.
    const size_t first = nodes.size() - expected.size();
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(expected[i], nodes[first + i].name) << i;
        // The first eight entries are plain settings whose types are not checked. From index 8 on
        // come the modules, whose type name equals their key.
        if (i >= 8)
        {
            EXPECT_EQ(expected[i], nodes[first + i].type) << i;
        }
    }
    EXPECT_EQ(std::string("m_GameObject"), nodes[first - 1].name);

    // The initial module's keys.
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
    {
        if (child.Name() != std::string("InitialModule"))
            continue;
        std::vector<std::string> keys;
        for (TypeTreeIterator key = child.Children(); !key.IsNull(); key = key.Next())
            keys.push_back(key.Name());
        const std::vector<std::string> initialKeys = {
            "enabled",       "startLifetime",   "startSpeed",      "startColor",     "startSize",
            "startRotation", "gravityModifier", "inheritVelocity", "maxNumParticles"};
        // The vectors are compared whole, so a key that is added, dropped or moved within the
        // module fails.
        EXPECT_EQ(initialKeys, keys);
    }
}

TEST_F(ParticleSystemTests, ARoundTripKeepsTheSettingsAndClampsWhatIsOutOfRange)
{
    ParticleSystem& system = NewSystem(false);
    ParticleSystemReadOnlyState& settings = system.GetReadOnlyState();
    // These fields are written directly, past any setter, so the stream holds the bad values and
    // the clamping has to happen on the way back in.
    settings.lengthInSec = 0.01f;
    settings.startDelay = -1.0f;
    settings.speed = 2.0f;
    settings.randomSeed = 7;
    settings.looping = false;
    settings.playOnAwake = false;
    system.SetStartLifeTime(5.0f);
    system.SetStartSpeed(0.4f);
    system.SetStartColor(ColorRGBAf(0, 1, 0, 1));
    ParticleSystemEmissionData& emission = system.GetEmissionModule().GetEmissionDataRef();
    // 9 is more than a system keeps; it reads back as 4, so a count from a file cannot run past
    // the bursts.
    emission.burstCount = 9;
    emission.burstParticleCount[0] = 10;
    emission.burstTime[0] = -2.0f;
    system.GetShapeModule().SetEnabled(false);
    system.GetCollisionModule().SetEnabled(true);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(system);

    // A second system does the reading, so a value that matches came out of the bytes and not from
    // what was set above.
    ParticleSystem& loaded = NewSystem(false, nullptr, "Loaded");
    ASSERT_FALSE(ReadStreamed<false>(loaded, bytes).failed);
    const ParticleSystemReadOnlyState& read = loaded.GetReadOnlyState();
    // The length has a floor: 0.01 loads as 0.1. A negative start delay loads as 0, while the
    // speed of 2 is in range and stays.
    EXPECT_EQ(0.1f, read.lengthInSec);
    EXPECT_EQ(0.0f, read.startDelay);
    EXPECT_EQ(2.0f, read.speed);
    EXPECT_EQ(7u, read.randomSeed);
    EXPECT_FALSE(read.looping);
    EXPECT_FALSE(read.playOnAwake);
    EXPECT_EQ(5.0f, loaded.GetStartLifeTime());
    EXPECT_EQ(0.4f, loaded.GetStartSpeed());
    EXPECT_EQ(ColorRGBA32(0, 255, 0, 255), loaded.GetInitialModule().GetColor().maxColor);
    const ParticleSystemEmissionData& readEmission = loaded.GetEmissionModule().GetEmissionDataRef();
    EXPECT_EQ(4, readEmission.burstCount);
    EXPECT_EQ(10, readEmission.burstParticleCount[0]);
    EXPECT_EQ(0.0f, readEmission.burstTime[0]);
    EXPECT_FALSE(loaded.GetShapeModule().GetEnabled());
    EXPECT_TRUE(loaded.GetCollisionModule().GetEnabled());
    // The optimized curve is derived data: it has to be ready after a load without any setter
    // being called.
    EXPECT_TRUE(loaded.GetInitialModule().GetLifeTimeCurve().isOptimizedCurve);
    // A collision module keeps the system off the procedural form.
    EXPECT_FALSE(loaded.GetState().supportsProcedural);
    EXPECT_TRUE(loaded.GetState().invalidateProcedural);

    // A cap of -5 from a file loads as 0: the written cap is a word found once, patched to -5.
    const int marker = 0x3A5E1234;
    system.SetMaxNumParticles(marker);
    dynamic_array<UInt8> patched = WriteStreamed<false>(system);
    // The full size stands for "not found", which is why the assert after the loop compares with
    // it before anything is written.
    size_t at = patched.size();
    // Adding 4 to i, instead of taking 4 from the unsigned size, keeps the bound right for a
    // buffer shorter than four bytes.
    for (size_t i = 0; i + 4 <= patched.size(); ++i)
        if (memcmp(patched.data() + i, &marker, 4) == 0)
            at = i;
    ASSERT_LT(at, patched.size());
    const int negative = -5;
    // The copy goes byte by byte because the offset found need not be aligned for an int.
    memcpy(patched.data() + at, &negative, 4);
    ParticleSystem& capped = NewSystem(false, nullptr, "Capped");
    ASSERT_FALSE(ReadStreamed<false>(capped, patched).failed);
    EXPECT_EQ(0, capped.GetMaxNumParticles());
}

TEST_F(ParticleSystemTests, ResetAddsARendererWithOneEmptyMaterialSlot)
{
    // Created by class name, the system goes through the reset that NewSystem leaves out, and that
    // reset adds the renderer.
    Orvex::GameObject& go = CreateGameObject("Reset", "Transform", "ParticleSystem", nullptr);
    ParticleSystem& system = *go.QueryComponent<ParticleSystem>();
    ParticleSystemRenderer* renderer = system.GetRenderer();
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ(1, renderer->GetMaterialCount());
    // Instance ID 0 means the slot exists but refers to no material.
    EXPECT_EQ(0, renderer->GetMaterial(0).GetInstanceID());
    system.AddParticleSystemRenderer(); // already there: nothing more
    // Transform, system and renderer make three; a second renderer would make four.
    EXPECT_EQ(3, go.GetComponentCount());
    // The renderer joins the scene once the renderers update.
    Renderer::UpdateAllRenderersInternal();
    EXPECT_TRUE(renderer->GetVisible());
}

TEST_F(ParticleSystemTests, InitialAndShapeModulesStartParticlesAtTheEmitter)
{
    ParticleSystem& system = NewSystem(false);
    system.SetStartSize(-1.0f);
    system.SetStartLifeTime(3.0f);
    system.SetStartColor(ColorRGBAf(1, 0, 0, 1));
    ParticleSystemParticles& particles = system.GetParticles();
    // These two columns are optional. They are switched on before the resize so that they have
    // entries for both particles when Start fills them.
    particles.SetUsesRotationalSpeed();
    particles.SetUsesEmitAccumulator(1);
    particles.array_resize(2);
    Matrix4x4f matrix;
    // The emitter sits at (1, 0.4, 0) and is turned a quarter turn about y, which takes the z axis
    // onto x. Position and heading can then be told apart from the defaults.
    matrix.SetTRS(Vector3f(1, 0.4f, 0), AxisAngleToQuaternionSafe(Vector3f(0, 1, 0), 1.5707964f),
                  Vector3f(1, 1, 1));
    // The index 1 is the first particle to start, so particle 0 is left alone.
    system.GetInitialModule().Start(system.GetReadOnlyState(), system.GetState(), particles, matrix, 1, 0.0f);
    EXPECT_EQ(Vector3f(1, 0.4f, 0), particles.position[1]);
    EXPECT_NEAR(1.0f, particles.velocity[1].x, 1e-6f); // the z axis turned onto world +x
    EXPECT_EQ(0.0f, particles.size[1]);                // sizes never go below 0
    EXPECT_EQ(3.0f, particles.lifetime[1]);
    EXPECT_EQ(3.0f, particles.startLifetime[1]);
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), particles.color[1]);
    EXPECT_EQ(0.0f, particles.rotationalSpeed[1]);
    // The first index picks the accumulator, the second the particle. It must start at 0, or a new
    // particle would take over a fraction left in a reused slot.
    EXPECT_EQ(0.0f, particles.emitAccumulator[0][1]);

    // The same seed draws the same particle seeds.
    system.SetRandomSeed(7);
    const auto seedOfFirst = [&]()
    {
        // Reseeding puts the module back at the head of its random stream, so the Start that
        // follows draws the same seeds as before.
        system.GetInitialModule().ResetSeed(system.GetReadOnlyState());
        system.GetInitialModule().Start(system.GetReadOnlyState(), system.GetState(), particles, matrix, 0,
                                        0.0f);
        return particles.randomSeed[0];
    };
    const UInt32 seed = seedOfFirst();
    EXPECT_EQ(seed, seedOfFirst());

    // The shape turns the velocity and keeps its speed.
    particles.velocity[0] = Vector3f(0, 0, 2);
    system.GetShapeModule().Start(system.GetReadOnlyState(), system.GetState(), particles, matrix, 0, 0.0f);
    EXPECT_NEAR(2.0f, Magnitude(particles.velocity[0]), 1e-6f);
    // No physics module: no gravity.
    system.SetGravityModifier(2.0f);
    EXPECT_EQ(Vector3f(0, 0, 0),
              system.GetInitialModule().GetGravity(system.GetReadOnlyState(), system.GetState()));
}

TEST_F(ParticleSystemTests, EmissionCountsRateAndBurstsOverTheStep)
{
    ParticleSystemEmissionData data;
    // With the length of 1 passed to Emit, the bursts lie at the very start of the cycle and close
    // to its end, so a step can take in one, the other or a wrap between them.
    data.rate.SetScalar(10.0f);
    data.burstCount = 2;
    data.burstTime[0] = 0.0f;
    data.burstParticleCount[0] = 5;
    data.burstTime[1] = 0.9f;
    data.burstParticleCount[1] = 3;
    struct Case
    {
        int type;
        float fromT, toT, dt;
        float velocity;
        size_t amount, continuous; // out
        float accumulator;         // left over
    };
    // The amount counts continuous and burst particles together. In the first row 10 x 0.25 = 2.5
    // gives 2 with 0.5 left over, and the burst of 5 makes 7. In the fourth, 1.5 gives 1 and the
    // burst of 3 makes 4. A burst exactly at the start of the step counts. The distance row gives
    // 2 x 10 x 0.5 = 10 and leaves out the burst at 0.
    const Case cases[] = {
        {0, 0.0f, 0.25f, 0.25f, 0, 7, 2, 0.5f},    // 2.5 continuous, the burst at 0
        {0, -1.0f, 0.05f, 0.05f, 0, 5, 0, 0.5f},   // fromT raised to 0
        {0, 0.95f, 0.05f, 0.1f, 0, 6, 1, 0.0f},    // wraps: 10 * 0.05 + 10 * 0.05; the burst at 0
        {0, 0.8f, 0.95f, 0.15f, 0, 4, 1, 0.5f},    // the burst at 0.9
        {1, 0.0f, 0.5f, 0.5f, 2.0f, 10, 10, 0.0f}, // distance: |v| x rate x dt, no bursts
    };
    for (const Case& c : cases)
    {
        data.type = c.type;
        // A new state for each row starts the accumulator at 0, so the rows do not depend on their
        // order.
        ParticleSystemEmissionState state;
        size_t amount = 0, continuous = 0;
        EmissionModule::Emit(state, amount, continuous, data, Vector3f(0, c.velocity, 0), c.fromT, c.toT,
                             c.dt, 1.0f);
        EXPECT_EQ(c.amount, amount) << c.type << " " << c.fromT << " " << c.toT;
        EXPECT_EQ(c.continuous, continuous) << c.type << " " << c.fromT << " " << c.toT;
        EXPECT_NEAR(c.accumulator, state.toEmitAccumulator, 1e-4f) << c.fromT;
    }
    // The fraction carries over; no continuous emission spaces particles 1 apart.
    data.type = 0;
    data.burstCount = 0;
    data.rate.SetScalar(3.0f);
    ParticleSystemEmissionState state;
    size_t amount = 0, continuous = 0, total = 0;
    for (int step = 0; step < 10; ++step)
    {
        // Each step adds 3 x 0.1 = 0.3 of a particle. Cut to whole numbers without a carry, ten
        // steps would give none; with it they give three. Emit overwrites amount on each call,
        // which is why the sum is kept apart in total.
        EmissionModule::Emit(state, amount, continuous, data, Vector3f(0, 0, 0), step * 0.1f,
                             step * 0.1f + 0.1f, 0.1f, 1.0f);
        total += amount;
    }
    EXPECT_EQ(3u, total);
    // The spacing is measured in steps: at 0.3 particles a step, two of them lie about 3.33 steps
    // apart.
    EXPECT_NEAR(1.0f / 0.3f, state.particleSpacing, 1e-3f);
    // At rate 0 that quotient would divide by zero, so the spacing has a fixed value instead.
    data.rate.SetScalar(0.0f);
    EmissionModule::Emit(state, amount, continuous, data, Vector3f(0, 0, 0), 0.0f, 0.1f, 0.1f, 1.0f);
    EXPECT_EQ(1.0f, state.particleSpacing);
}

TEST_F(ParticleSystemTests, StateTickLoopsOrHoldsAndAgesRecordedCommands)
{
    ParticleSystemReadOnlyState settings;
    settings.lengthInSec = 1.0f;
    ParticleSystemState state;
    // The command is added by hand, so its age comes from the ticks alone.
    state.subEmitterCommandBuffer.push_back(SubEmitterEmitCommand());
    state.Tick(settings, 0.75f);
    state.Tick(settings, 0.5f);
    // 0.75 + 0.5 = 1.25 wraps to 0.25 in a cycle of length 1. The command's age does not wrap and
    // reads 1.25.
    EXPECT_EQ(0.25f, state.t);
    EXPECT_EQ(1, state.numLoops);
    EXPECT_EQ(1.25f, state.subEmitterCommandBuffer[0].timeAlive);
    settings.looping = false;
    state.Tick(settings, 5.0f);
    EXPECT_EQ(1.0f, state.t);
    state.ClearSubEmitterCommandBuffer();
    // Clearing gives the storage back as well as the entries. Recording drops what does not fit
    // the capacity, so room has to be reserved again before the next use.
    EXPECT_EQ(0u, state.subEmitterCommandBuffer.capacity());

    ParticleSystemReadOnlyState wide;
    wide.lengthInSec = 1e9f;
    wide.speed = -1.0f;
    // The upper bound on the length is 100000, and a negative speed becomes 0, so time never runs
    // backwards.
    wide.CheckConsistency();
    EXPECT_EQ(100000.0f, wide.lengthInSec);
    EXPECT_EQ(0.0f, wide.speed);
}
} // namespace
