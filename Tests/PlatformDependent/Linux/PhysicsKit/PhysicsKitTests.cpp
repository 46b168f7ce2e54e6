/*
 * Drives the kit's PhysX-style API through scenes, geometry queries, mesh cooking and allocation,
 * and compares the results with worked numbers. Most tests share a fixture that creates a
 * foundation, then a physics object, and on request a scene whose steps run as tasks on a second
 * thread. The fixture's helpers list the actors and materials they make, and teardown releases
 * scene, actors, materials, physics and foundation in that order. The counting allocator must then
 * show no live block, so a leak fails the test that caused it. Filter shaders and event callbacks
 * record what the simulation calls, which lets tests count calls and match reports.
 */
#include "PlatformDependent/Linux/PhysicsKit/PhysicsKit.h"

#include <LinearMath/btAlignedAllocator.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace physx;

namespace
{
// Counts blocks and checks their alignment.
class CountingAllocator : public PxAllocatorCallback
{
  public:
    void* allocate(size_t size, const char*, const char*, int) override
    {
        // The size is rounded up to a multiple of 16, as aligned_alloc expects a multiple of the
        // alignment: 100 becomes 112, and 112 stays 112.
        void* block = aligned_alloc(16, (size + 15) & ~(size_t)15);
        if (((uintptr_t)block & 15) != 0)
            ++misaligned;
        ++live;
        return block;
    }
    void deallocate(void* pointer) override
    {
        // Null leaves the count alone; otherwise freeing null would lower it without a block
        // having come back and could hide a leak.
        if (pointer == nullptr)
            return;
        --live;
        free(pointer);
    }
    // Atomic because a step runs on the dispatcher's thread, so blocks may be taken or given back
    // there as well as on the test's thread.
    std::atomic<int> live{0};
    int misaligned = 0;
};

// Keeps the code and the text of each report at the same index of two vectors, so tests can
// compare exact codes, count reports or search the wording.
class RecordingErrors : public PxErrorCallback
{
  public:
    void reportError(PxErrorCode::Enum code, const char* message, const char*, int) override
    {
        codes.push_back(code);
        messages.push_back(message);
    }
    std::vector<int> codes;
    std::vector<std::string> messages;
};

// Runs each task on a thread of its own, as the engine's job queue would.
class ThreadDispatcher : public PxCpuDispatcher
{
  public:
    // Destroying a std::thread that is still joinable ends the program, so the last task is waited
    // for first.
    ~ThreadDispatcher() override { Join(); }
    void submitTask(PxBaseTask& task) override
    {
        // Waits for the task before this one, so two tasks never overlap. It also leaves m_Thread
        // free to be assigned: moving a new thread into a joinable one would end the program. A
        // task must not submit another from its own run(), as the thread would then try to join
        // itself.
        Join();
        ++submitted;
        // The task is captured by reference and must stay alive while the thread uses it.
        // release() comes after run() and is the last use of the task here.
        m_Thread = std::thread([&task] {
            task.run();
            task.release();
        });
    }
    PxU32 getWorkerCount() const override { return 1; }
    void Join()
    {
        // False before the first task and after a join, so Join() may be called at any time and
        // repeatedly.
        if (m_Thread.joinable())
            m_Thread.join();
    }
    // Counts tasks over the dispatcher's whole life, across scenes; the bounce test compares it
    // with its number of steps.
    int submitted = 0;

  private:
    std::thread m_Thread;
};

// Records every call and lets everything collide and solve.
std::atomic<int> s_ShaderCalls{0};
// The shader MakeScene uses unless told otherwise. It ignores the filter words and overwrites the
// flags instead of adding to them.
PxFilterFlags SolveEverything(PxFilterObjectAttributes, PxFilterData, PxFilterObjectAttributes, PxFilterData,
                              PxPairFlags& flags, const void*, PxU32)
{
    // Both shaders share this counter. It is atomic because a shader may be called from the
    // dispatcher's thread while the test owns the counter on its own.
    ++s_ShaderCalls;
    flags = PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_DISCRETE_CONTACT;
    return PxFilterFlag::eDEFAULT;
}

// Pairs whose first filter words differ are suppressed.
PxFilterFlags SameWordOnly(PxFilterObjectAttributes, PxFilterData a, PxFilterObjectAttributes, PxFilterData b,
                           PxPairFlags& flags, const void*, PxU32)
{
    // Counted before the words are compared, so a suppressed pair counts as a call just like an
    // accepted one.
    ++s_ShaderCalls;
    // Only word0 matters: 1 against 2 is suppressed with the flags left as they came, 1 against 1
    // goes on to be solved.
    if (a.word0 != b.word0)
        return PxFilterFlag::eSUPPRESS;
    flags = PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_DISCRETE_CONTACT;
    return PxFilterFlag::eDEFAULT;
}

// Gives each test its own foundation and physics object but no scene, since tests differ in shader
// and bounce threshold. Ground(), Ball() and Step() use m_Scene without a check, so MakeScene()
// has to come before them.
class PhysicsKitTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The counter is a global that outlives the fixture; without the reset, calls from an
        // earlier test would be added to this one's.
        s_ShaderCalls = 0;
        m_Foundation = PxCreateFoundation(PX_PHYSICS_VERSION, m_Allocator, m_Errors);
        ASSERT_NE(m_Foundation, nullptr);
        m_Physics = PxCreateBasePhysics(PX_PHYSICS_VERSION, *m_Foundation, PxTolerancesScale());
        ASSERT_NE(m_Physics, nullptr);
    }
    void TearDown() override
    {
        // Null if the test never made a scene or has already released it and cleared the pointer.
        if (m_Scene != nullptr)
            m_Scene->release();
        // Each entry is released exactly once here. A test that releases a listed actor itself
        // must also take it off the list.
        for (PxActor* actor : m_Actors)
            actor->release();
        for (PxMaterial* material : m_Materials)
            material->release();
        // The physics object was created from the foundation, so it goes first.
        m_Physics->release();
        m_Foundation->release();
        // Read only now because the foundation's release is the last call here that can give
        // blocks back.
        EXPECT_EQ(0, m_Allocator.live.load()) << "every block is given back";
        EXPECT_EQ(0, m_Allocator.misaligned);
    }

    // Stores the scene for the helpers and for TearDown(). A second call replaces the pointer
    // without releasing the earlier scene, so a test that needs several releases each one before
    // making the next. The default threshold of 2 equals the description's own default.
    PxScene& MakeScene(PxSimulationFilterShader shader = SolveEverything, PxReal bounceThreshold = 2.0f)
    {
        PxSceneDesc desc(m_Physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        // The shader and the dispatcher are both required: the start-up test gets null from
        // createScene() when they are not set.
        desc.filterShader = shader;
        desc.cpuDispatcher = &m_Dispatcher;
        desc.bounceThresholdVelocity = bounceThreshold;
        m_Scene = m_Physics->createScene(desc);
        return *m_Scene;
    }
    // Uses one friction value for both static and dynamic friction. The combine mode is applied to
    // restitution alone; friction keeps its default mode.
    PxMaterial& Material(PxReal friction, PxReal bounciness, PxCombineMode::Enum bounceCombine)
    {
        PxMaterial* material = m_Physics->createMaterial(friction, friction, bounciness);
        material->setRestitutionCombineMode(bounceCombine);
        // Listed for TearDown(), so a test that releases this material itself has to remove the
        // entry.
        m_Materials.push_back(material);
        return *material;
    }
    PxRigidStatic& Ground(PxMaterial& material, PxFilterData filter = PxFilterData())
    {
        // With the centre at -0.5 and a half height of 0.5, the top face lies at y = 0, which is
        // why Height() needs no ground offset.
        PxRigidStatic* ground = m_Physics->createRigidStatic(PxTransform(PxVec3(0, -0.5f, 0)));
        // The filter words are set before the actor enters the scene, so the shader already sees
        // them when the first pair forms.
        ground->createShape(PxBoxGeometry(50, 0.5f, 50), material)->setSimulationFilterData(filter);
        m_Scene->addActor(*ground);
        m_Actors.push_back(ground);
        return *ground;
    }
    // The position is the centre of a sphere of radius 0.5: a ball made at y = 0.5 starts resting
    // on the ground, one at y = 2.5 has its lowest point at 2.
    PxRigidDynamic& Ball(PxMaterial& material, PxVec3 at, PxFilterData filter = PxFilterData())
    {
        PxRigidDynamic* ball = m_Physics->createRigidDynamic(PxTransform(at));
        ball->createShape(PxSphereGeometry(0.5f), material)->setSimulationFilterData(filter);
        m_Scene->addActor(*ball);
        m_Actors.push_back(ball);
        return *ball;
    }
    void Step(int steps)
    {
        for (int i = 0; i < steps; ++i)
        {
            // One step is 0.02 s, so 50 steps are a second; the step counts and heights in the
            // tests are worked out from this.
            m_Scene->simulate(0.02f);
            // Blocks until the step is finished, so poses and reports can be read as soon as
            // Step() returns. A failed assertion leaves only Step(), and the calling test carries
            // on.
            ASSERT_TRUE(m_Scene->fetchResults(true));
        }
    }
    // The sphere's lowest point above the ground.
    static float Height(PxRigidDynamic& ball) { return ball.getGlobalPose().p.y - 0.5f; }

    // The allocator and error callback are passed to the foundation by reference. As members they
    // are destroyed after TearDown(), and so outlive it.
    CountingAllocator m_Allocator;
    RecordingErrors m_Errors;
    // The scene description takes its address, so it has to outlive every scene made from it.
    ThreadDispatcher m_Dispatcher;
    PxFoundation* m_Foundation = nullptr;
    PxPhysics* m_Physics = nullptr;
    PxScene* m_Scene = nullptr;
    std::vector<PxActor*> m_Actors;
    std::vector<PxMaterial*> m_Materials;
};

// Goes through start-up by hand, without the fixture, because only one foundation may exist and
// this test needs to see the second one refused. Five calls are refused on the way, and each must
// leave one message.
TEST(PhysicsKitStartUp, OnlyTheKitsVersionAndOneFoundationAtATime)
{
    CountingAllocator allocator;
    RecordingErrors errors;
    EXPECT_EQ(nullptr, PxCreateFoundation(0x03030000, allocator, errors));
    EXPECT_EQ(nullptr, PxCreateFoundation(0x03040000, allocator, errors));
    PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    ASSERT_NE(nullptr, foundation);
    // The version is right this time; the refusal comes from the first foundation still being
    // alive.
    EXPECT_EQ(nullptr, PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors));
    EXPECT_EQ(nullptr, PxCreateBasePhysics(0x03020000, *foundation, PxTolerancesScale()));
    PxPhysics* physics = PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
    ASSERT_NE(nullptr, physics);
    EXPECT_TRUE(PxInitExtensions(*physics));
    PxCooking* cooking = PxCreateCooking(PX_PHYSICS_VERSION, *foundation, PxCookingParams(PxTolerancesScale()));
    ASSERT_NE(nullptr, cooking);
    EXPECT_FLOAT_EQ(0.025f, cooking->getParams().skinWidth);
    EXPECT_TRUE(PxInitVehicleSDK(*physics));
    // A scene needs a shader and a dispatcher.
    PxSceneDesc desc(physics->getTolerancesScale());
    EXPECT_FLOAT_EQ(2.0f, desc.bounceThresholdVelocity);
    // Only the codes are cleared, so the next check sees createScene()'s error alone while the
    // messages keep adding up for the total at the end.
    errors.codes.clear();
    EXPECT_EQ(nullptr, physics->createScene(desc));
    EXPECT_EQ(std::vector<int>{PxErrorCode::eINVALID_PARAMETER}, errors.codes);
    // Everything is closed in the reverse order of its creation, ending with the foundation that
    // the rest was built on.
    PxCloseVehicleSDK();
    cooking->release();
    PxCloseExtensions();
    physics->release();
    foundation->release();
    EXPECT_EQ(0, allocator.live.load());
    EXPECT_EQ(0, allocator.misaligned);
    // Two foundations of other versions, a second foundation, a physics object of another version
    // and a scene without shader or dispatcher make five.
    EXPECT_EQ(5u, errors.messages.size());
}

// Rounds of a thousand actors made, stepped and released (every other one first, then the rest
// from the last made): freed blocks are used again, so each round ends where the one before it
// did, and emptied slabs go back, so that is nearer the blocks before the round than at its peak.
TEST_F(PhysicsKitTest, ActorsMadeAndReleasedInRoundsGiveTheirBlocksBack)
{
    MakeScene();
    PxMaterial& material = Material(0.5f, 0, PxCombineMode::eAVERAGE);
    Ground(material);
    // One step with only the ground, so that blocks taken by the first step are part of the
    // baseline and are not counted against the balls.
    Step(1);
    const int before = m_Allocator.live.load();
    int peak = 0;
    std::vector<int> after;
    for (int round = 0; round < 3; ++round)
    {
        std::vector<PxRigidDynamic*> balls;
        for (int i = 0; i < 1000; ++i)
        {
            // Lays the balls out in rows of 32, 1.5 m apart, at three heights: i = 33 gives
            // (-22.5, 1, -22.5). With a radius of 0.5 neighbours do not touch, and the grid from
            // -24 to 22.5 stays on the ground's 100 m square.
            const PxVec3 at((i % 32) * 1.5f - 24, 1 + (i % 3) * 0.5f, (i / 32) * 1.5f - 24);
            // Made directly and not through Ball(), which would list them in m_Actors and have
            // TearDown() release them a second time.
            balls.push_back(m_Physics->createRigidDynamic(PxTransform(at)));
            balls.back()->createShape(PxSphereGeometry(0.5f), material);
            m_Scene->addActor(*balls.back());
        }
        Step(2);
        // Taken while all 1000 balls are in the scene, before any is released.
        peak = std::max(peak, m_Allocator.live.load());
        // Releases the 500 even indices, leaving gaps between live neighbours; the step after it
        // runs with the gaps in place.
        for (int i = 0; i < (int)balls.size(); i += 2)
            balls[i]->release();
        Step(1);
        // Goes 999, 997, down to 1, which are exactly the indices left. This relies on the number
        // of balls being even; with an odd number the loop would start on an even index that is
        // already gone.
        for (int i = (int)balls.size() - 1; i > 0; i -= 2)
            balls[i]->release();
        Step(1);
        after.push_back(m_Allocator.live.load());
    }
    // Round 0 is left out of this comparison; only rounds 1 and 2 have to end with the same number
    // of blocks.
    EXPECT_EQ(after[1], after[2]);
    // With 100 blocks before and a peak of 1000, the first round may end with fewer than 300
    // blocks above the start.
    EXPECT_LT(after[0] - before, (peak - before) / 3);
}

TEST_F(PhysicsKitTest, MaterialsAreKeptByIndexUpToTheLimit)
{
    PxMaterial& first = Material(1, 0.01f, PxCombineMode::eAVERAGE);
    PxMaterial& second = Material(0, 1, PxCombineMode::eAVERAGE);
    EXPECT_EQ(0u, first.getIndex());
    EXPECT_EQ(1u, second.getIndex());
    PxMaterial* front = nullptr;
    // The arguments are the buffer, its capacity and the first index wanted. With two materials,
    // starting at 0 or 1 gives one entry and starting at 2 gives none.
    ASSERT_EQ(1u, m_Physics->getMaterials(&front, 1, 0));
    EXPECT_EQ(&first, front);
    ASSERT_EQ(1u, m_Physics->getMaterials(&front, 1, 1));
    EXPECT_EQ(&second, front);
    EXPECT_EQ(0u, m_Physics->getMaterials(&front, 1, 2));
    // Restitution is kept in [0, 1].
    second.setRestitution(1.5f);
    EXPECT_EQ(1.0f, second.getRestitution());

    // A released slot is the next one taken; past 65535 materials there is none.
    second.release();
    // The entry has to go because the material was just released; it is the last one made, so it
    // is at the back.
    m_Materials.pop_back();
    PxMaterial& again = Material(0.5f, 0, PxCombineMode::eAVERAGE);
    EXPECT_EQ(1u, again.getIndex());
    std::vector<PxMaterial*> many;
    // Creates until null comes back, which is how the full table shows itself.
    while (PxMaterial* material = m_Physics->createMaterial(0, 0, 0))
        many.push_back(material);
    // The total includes the two materials made through the fixture, so the vector holds two fewer
    // than the limit.
    EXPECT_EQ(kPxMaxMaterialCount, m_Physics->getNbMaterials());
    // The whole list is compared: the one failed creation reports once, and nothing earlier in the
    // test has reported.
    EXPECT_EQ(std::vector<int>{PxErrorCode::eOUT_OF_MEMORY}, m_Errors.codes);
    // These were not listed with the fixture, so they are released here; the two that remain
    // belong to TearDown().
    for (PxMaterial* material : many)
        material->release();
    EXPECT_EQ(2u, m_Physics->getNbMaterials());
}

TEST(PhysicsKitCombine, TheLargerModeOfTheTwoDecides)
{
    struct Case
    {
        PxCombineMode::Enum a, b;
        float expected; // of 0.2 and 0.8
    };
    // Together the rows fix the order average, minimum, multiply, maximum, with the later one
    // winning. Minimum against multiply gives 0.2 * 0.8 = 0.16, and maximum against multiply gives
    // 0.8.
    const Case cases[] = {
        {PxCombineMode::eAVERAGE, PxCombineMode::eAVERAGE, 0.5f},
        {PxCombineMode::eAVERAGE, PxCombineMode::eMIN, 0.2f},
        {PxCombineMode::eMIN, PxCombineMode::eMULTIPLY, 0.16f},
        {PxCombineMode::eMAX, PxCombineMode::eMULTIPLY, 0.8f},
        {PxCombineMode::eAVERAGE, PxCombineMode::eMAX, 0.8f},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(c.expected, PxCombineValues(0.2f, 0.8f, c.a, c.b)) << c.a << " " << c.b;
        // Values and modes are swapped together, so the result may not depend on which of the two
        // materials comes first.
        EXPECT_FLOAT_EQ(c.expected, PxCombineValues(0.8f, 0.2f, c.b, c.a)) << c.b << " " << c.a;
    }
}

// Drops one ball per case in a fresh scene and tracks the highest point it reaches after first
// touching the ground.
TEST_F(PhysicsKitTest, BouncinessCombinesAndTheThresholdStopsSlowBounces)
{
    struct Case
    {
        const char* name;
        float bounciness;  // of the ball; the ground has 0
        PxCombineMode::Enum combine;
        float dropHeight;  // lowest point above the ground
        float threshold;   // the scene's bounce threshold, m/s
        float minRebound;  // highest point after the first touch at least...
        float maxRebound;  // ...and at most
    };
    // The ground's mode is average, so a ball set to maximum decides: max(1, 0) = 1 and the ball
    // comes back to about 5 m. Averaged, the restitution is 0.5; speed halves and height falls to
    // a quarter, about 1.25 m, which is inside 0.8 to 2.
    const Case cases[] = {
        {"elastic, the larger value wins", 1.0f, PxCombineMode::eMAX, 5.0f, 2.0f, 4.0f, 5.5f},
        {"elastic but averaged", 1.0f, PxCombineMode::eAVERAGE, 5.0f, 2.0f, 0.8f, 2.0f},
        {"dead", 0.0f, PxCombineMode::eMAX, 5.0f, 2.0f, 0.0f, 0.02f},
        // About 1.4 m/s at the touch: below a threshold of 2 m/s, above one of 0.5 m/s.
        {"slow", 1.0f, PxCombineMode::eMAX, 0.1f, 2.0f, 0.0f, 0.02f},
        {"slow, low threshold", 1.0f, PxCombineMode::eMAX, 0.1f, 0.5f, 0.06f, 0.4f},
    };
    for (const Case& c : cases)
    {
        PxScene& scene = MakeScene(SolveEverything, c.threshold);
        PxMaterial& ground = Material(0.6f, 0, PxCombineMode::eAVERAGE);
        Ground(ground);
        // The radius is added because dropHeight is measured from the lowest point and the pose
        // from the centre.
        PxRigidDynamic& ball = Ball(Material(0.6f, c.bounciness, c.combine), PxVec3(0, c.dropHeight + 0.5f, 0));
        bool touched = false;
        float rebound = 0;
        // 250 steps are 5 s, while the fall from 5 m takes about 1 s, which leaves time for the
        // rebound and for the dead cases to settle.
        for (int i = 0; i < 250; ++i)
        {
            Step(1);
            const float height = Height(ball);
            // The first touch stops the fall.
            touched = touched || ball.getLinearVelocity().y >= 0;
            // Heights from before the touch are skipped; otherwise the drop height itself would be
            // the largest value.
            if (touched)
                rebound = std::max(rebound, height);
        }
        EXPECT_TRUE(touched) << c.name;
        EXPECT_GE(rebound, c.minRebound) << c.name;
        EXPECT_LE(rebound, c.maxRebound) << c.name;
        // Whatever bounced has settled by the end, on the ground.
        if (c.maxRebound <= 0.02f)
        {
            EXPECT_NEAR(0.0f, Height(ball), 0.02f) << c.name;
        }
        // Each case has to start with an empty scene. Clearing the list and m_Scene afterwards
        // keeps TearDown() from releasing the same objects again; the materials are left for it.
        for (PxActor* actor : m_Actors)
            actor->release();
        m_Actors.clear();
        scene.release();
        m_Scene = nullptr;
    }
    // One dispatcher serves all the scenes, so the total is 5 cases of 250 steps, 1250 tasks.
    EXPECT_EQ((int)std::size(cases) * 250, m_Dispatcher.submitted) << "each step is one task";
}

// Counts shader calls to show that a pair's answer is kept: two calls for the first 100 steps, and
// one more after a single actor is refiltered.
TEST_F(PhysicsKitTest, TheShaderSeesEachNewPairOnceUntilItsActorIsRefiltered)
{
    PxScene& scene = MakeScene(SameWordOnly);
    PxMaterial& material = Material(0.6f, 0, PxCombineMode::eAVERAGE);
    Ground(material, PxFilterData(1, 0, 0, 0));
    // Starts at rest on the ground with a matching word, so its pair is accepted and it should
    // stay where it is.
    PxRigidDynamic& kept = Ball(material, PxVec3(-3, 0.5f, 0), PxFilterData(1, 0, 0, 0));
    // Its word differs from the ground's, so nothing stops it: 2 s of free fall take it nearly 20
    // m down.
    PxRigidDynamic& dropped = Ball(material, PxVec3(3, 2.5f, 0), PxFilterData(2, 0, 0, 0));
    // A kinematic body never meets the static ground.
    PxRigidDynamic& kinematic = Ball(material, PxVec3(0, 0.2f, 0), PxFilterData(1, 0, 0, 0));
    kinematic.setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    Step(100);
    EXPECT_NEAR(0.0f, Height(kept), 0.02f);
    EXPECT_LT(Height(dropped), -1.0f) << "its pair with the ground was suppressed";
    // The two calls are the kept and the dropped ball against the ground. The kinematic ball
    // reaches 0.3 m into the ground and still adds none.
    EXPECT_EQ(2, s_ShaderCalls.load()) << "one call per shape pair, cached afterwards";
    // Compared exactly, since a pose that nothing moves should not change by even a rounding
    // error.
    EXPECT_EQ(0.2f - 0.5f, Height(kinematic) - 0.0f) << "a kinematic body does not fall";

    // Refiltering asks again for that actor's pairs only.
    dropped.setGlobalPose(PxTransform(PxVec3(3, 2.5f, 0)));
    // The ball has been falling for 2 s and would otherwise start again at almost 20 m/s.
    dropped.setLinearVelocity(PxVec3(0, 0, 0));
    PxShape* shape = nullptr;
    dropped.getShapes(&shape, 1);
    // The new word is set before the reset, so when the shader is asked again it compares 1 with 1
    // and lets the ball land.
    shape->setSimulationFilterData(PxFilterData(1, 0, 0, 0));
    scene.resetFiltering(dropped);
    Step(100);
    EXPECT_EQ(1u, scene.getFilteringResetCount());
    // Two earlier calls plus one for the refiltered ball; the kept ball's pair is not asked about
    // again.
    EXPECT_EQ(3, s_ShaderCalls.load());
    EXPECT_NEAR(0.0f, Height(dropped), 0.02f);
    // The scene's own counter has to agree with the one kept by the shader.
    EXPECT_EQ(s_ShaderCalls.load(), (int)scene.getFilterShaderCallCount());
}

TEST_F(PhysicsKitTest, ActorsByTypeAndTheScenesSettings)
{
    PxScene& scene = MakeScene();
    PxMaterial& material = Material(0.6f, 0, PxCombineMode::eAVERAGE);
    PxRigidStatic& ground = Ground(material);
    PxRigidDynamic& ball = Ball(material, PxVec3(0, 3, 0));
    EXPECT_EQ(1u, scene.getNbActors(PxActorTypeSelectionFlag::eRIGID_STATIC));
    // Selection flags add up, so static and dynamic together count both the ground and the ball.
    EXPECT_EQ(2u, scene.getNbActors(PxActorTypeSelectionFlag::eRIGID_STATIC | PxActorTypeSelectionFlag::eRIGID_DYNAMIC));
    PxActor* actors[2] = {};
    ASSERT_EQ(1u, scene.getActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC, actors, 2));
    EXPECT_EQ(&ball, actors[0]);
    EXPECT_EQ(&scene, ground.getScene());
    scene.setBounceThresholdVelocity(3.5f);
    EXPECT_EQ(3.5f, scene.getBounceThresholdVelocity());

    // Gravity reaches the bodies already in the scene.
    scene.setGravity(PxVec3(0, 0, 0));
    // The ball starts at rest, so without gravity it stays at 3. Under the old gravity these 0.2 s
    // would have lowered it by about 0.2 m.
    Step(10);
    EXPECT_FLOAT_EQ(3.0f, ball.getGlobalPose().p.y);
    // Removing is not releasing: the ball is still alive, which the next check relies on, and
    // TearDown() releases it from the list.
    scene.removeActor(ball);
    EXPECT_EQ(nullptr, ball.getScene());
    EXPECT_EQ(1u, scene.getNbActors(PxActorTypeSelectionFlag::eRIGID_STATIC | PxActorTypeSelectionFlag::eRIGID_DYNAMIC));
}

// Collects what a cooking call writes.
class ByteStream : public PxOutputStream
{
  public:
    // Appends the block and reports all of it as written, so a cooked mesh may arrive in several
    // pieces and still end up contiguous in bytes.
    PxU32 write(const void* source, PxU32 count) override
    {
        bytes.insert(bytes.end(), (const unsigned char*)source, (const unsigned char*)source + count);
        return count;
    }
    std::vector<unsigned char> bytes;
};

// The mass goes to the simulation shapes by volume, the centre of mass is their weighted centre,
// and the actor's pose stays where it was when the centre moves.
TEST_F(PhysicsKitTest, MassFollowsTheSimulationShapesByVolume)
{
    MakeScene();
    PxMaterial& material = Material(0.5f, 0, PxCombineMode::eAVERAGE);
    PxRigidDynamic* body = m_Physics->createRigidDynamic(PxTransform(PxVec3(0, 10, 0)));
    // This body never enters the scene, so it is listed by hand for TearDown() to release.
    m_Actors.push_back(body);
    PxShape* big = body->createShape(PxBoxGeometry(1, 1, 1), material); // volume 8
    PxShape* small = body->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), material); // volume 1
    big->setLocalPose(PxTransform(PxVec3(0, 0, 0)));
    small->setLocalPose(PxTransform(PxVec3(9, 0, 0)));
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*body, 9));
    // The 9 kg split as 8 and 1 by volume, so the centre is (8 * 0 + 1 * 9) / 9 = 1.
    EXPECT_NEAR(1.0f, body->getCMassLocalPose().p.x, 1e-5f);
    EXPECT_NEAR(10.0f, body->getGlobalPose().p.y, 1e-5f);
    EXPECT_NEAR(0.0f, body->getGlobalPose().p.x, 1e-5f);
    // Parallel axes: the small box's 1 kg at 8 m and the big one's 8 kg at 1 m add to the Y inertia.
    EXPECT_GT(body->getMassSpaceInertiaTensor().y, 64.0f + 8.0f);

    // A query-only shape counts only when asked for.
    small->setFlags(PxShapeFlag::eSCENE_QUERY_SHAPE);
    // The small box now serves queries only, so the big one at the origin carries all the mass and
    // the centre returns to 0.
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*body, 9));
    EXPECT_NEAR(0.0f, body->getCMassLocalPose().p.x, 1e-5f);
    // The last argument brings shapes outside the simulation back in, and with them the centre at
    // 1.
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*body, 9, nullptr, true));
    EXPECT_NEAR(1.0f, body->getCMassLocalPose().p.x, 1e-5f);

    // A detached shape leaves the actor and its mass.
    body->detachShape(*small);
    EXPECT_EQ(1u, body->getNbShapes());
    PxRigidBodyExt::setMassAndUpdateInertia(*body, 9);
    EXPECT_NEAR(0.0f, body->getCMassLocalPose().p.x, 1e-5f);
}

// A new geometry keeps everything else of the shape; another kind is refused.
TEST_F(PhysicsKitTest, SetGeometryKeepsPoseFlagsMaterialAndFilters)
{
    MakeScene();
    PxMaterial& material = Material(0.5f, 0, PxCombineMode::eAVERAGE);
    PxRigidStatic* actor = m_Physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    m_Actors.push_back(actor);
    PxMaterial* materials[] = {&material};
    PxShape* shape = actor->createShape(PxCapsuleGeometry(0.5f, 1), materials, 1,
                                        PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eTRIGGER_SHAPE);
    shape->setLocalPose(PxTransform(PxVec3(1, 2, 3)));
    shape->setSimulationFilterData(PxFilterData(1, 2, 3, 4));
    // The same kind with new sizes is accepted; the pose, flags and filter words set above must
    // survive it.
    shape->setGeometry(PxCapsuleGeometry(2, 3));
    // Starts at zero, so the sizes checked next can only have come from the shape.
    PxCapsuleGeometry capsule(0, 0);
    ASSERT_TRUE(shape->getCapsuleGeometry(capsule));
    EXPECT_EQ(2.0f, capsule.radius);
    EXPECT_EQ(3.0f, capsule.halfHeight);
    EXPECT_EQ(2.0f, shape->getLocalPose().p.y);
    EXPECT_EQ(PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eTRIGGER_SHAPE, shape->getFlags());
    EXPECT_EQ(PxFilterData(1, 2, 3, 4), shape->getSimulationFilterData());
    PxBoxGeometry box(0, 0, 0);
    // Asking for a kind the shape does not hold returns false instead of converting the capsule.
    EXPECT_FALSE(shape->getBoxGeometry(box));
    // Taken just before the refused call, so the comparison after it shows that the call reported
    // exactly once.
    const size_t errors = m_Errors.codes.size();
    shape->setGeometry(PxBoxGeometry(1, 1, 1));
    EXPECT_EQ(errors + 1, m_Errors.codes.size());
    EXPECT_EQ(PxGeometryType::eCAPSULE, shape->getGeometryType());
}

TEST_F(PhysicsKitTest, WorldBoundsInflateTheTurnedGeometry)
{
    // A quarter turn about Z, (0, 0, sin 45°, cos 45°), which carries the X axis onto Y.
    const PxQuat quarterZ(0, 0, 0.70710677f, 0.70710677f);
    struct Case
    {
        PxGeometryHolder geometry;
        PxTransform pose;
        PxVec3 extents;
    };
    // Without a factor the bounds grow by 1%, so half sizes 1, 2, 3 become 1.01, 2.02, 3.03, and
    // the turn swaps the first two. A capsule lies along X with half length 1 + 0.5; turned, it
    // reaches 1.5 * 1.01 = 1.515 along Y.
    const Case cases[] = {
        {PxGeometryHolder(PxBoxGeometry(1, 2, 3)), PxTransform(PxVec3(5, 0, 0)), PxVec3(1.01f, 2.02f, 3.03f)},
        {PxGeometryHolder(PxBoxGeometry(1, 2, 3)), PxTransform(PxVec3(0, 0, 0), quarterZ), PxVec3(2.02f, 1.01f, 3.03f)},
        {PxGeometryHolder(PxSphereGeometry(2)), PxTransform(), PxVec3(2.02f, 2.02f, 2.02f)},
        {PxGeometryHolder(PxCapsuleGeometry(0.5f, 1)), PxTransform(PxVec3(0, 0, 0), quarterZ), PxVec3(0.505f, 1.515f, 0.505f)},
    };
    for (const Case& c : cases)
    {
        const PxBounds3 bounds = PxGeometryQuery::getWorldBounds(c.geometry.any(), c.pose);
        EXPECT_NEAR(c.extents.x, (bounds.maximum.x - bounds.minimum.x) / 2, 1e-5f);
        EXPECT_NEAR(c.extents.y, (bounds.maximum.y - bounds.minimum.y) / 2, 1e-5f);
        EXPECT_NEAR(c.extents.z, (bounds.maximum.z - bounds.minimum.z) / 2, 1e-5f);
        // The growth is about the centre, so the box placed at x = 5 keeps its middle there.
        EXPECT_NEAR(c.pose.p.x, (bounds.maximum.x + bounds.minimum.x) / 2, 1e-5f);
    }
}

// One ray against one geometry: the first surface, within the distance, from inside at 0.
TEST_F(PhysicsKitTest, RaycastAgainstOneGeometry)
{
    const PxQuat quarterZ(0, 0, 0.70710677f, 0.70710677f);
    struct Case
    {
        PxGeometryHolder geometry;
        PxTransform pose;
        PxVec3 origin;
        PxVec3 dir;
        PxReal maxDistance;
        bool hit;
        PxReal distance;
        PxVec3 normal;
    };
    // A ray from y = 10 meets the box's top at y = 1 after 9, so a limit of 8 misses it. From
    // inside, the distance is 0 and the normal points against the ray. The unturned capsule lies
    // along X, so at x = 1 its top is its radius, 0.5, and the distance is 9.5.
    const Case cases[] = {
        {PxGeometryHolder(PxBoxGeometry(1, 1, 1)), PxTransform(), PxVec3(0, 10, 0), PxVec3(0, -1, 0), 100, true, 9, PxVec3(0, 1, 0)},
        {PxGeometryHolder(PxBoxGeometry(1, 1, 1)), PxTransform(), PxVec3(0, 10, 0), PxVec3(0, -1, 0), 8, false, 0, PxVec3()},
        {PxGeometryHolder(PxBoxGeometry(1, 1, 1)), PxTransform(), PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, true, 0, PxVec3(-1, 0, 0)},
        {PxGeometryHolder(PxBoxGeometry(1, 1, 1)), PxTransform(), PxVec3(5, 10, 0), PxVec3(0, -1, 0), 100, false, 0, PxVec3()},
        {PxGeometryHolder(PxSphereGeometry(1)), PxTransform(PxVec3(3, 0, 0)), PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, true, 2, PxVec3(-1, 0, 0)},
        // A capsule along Y once turned: its top cap is 2 above the centre.
        {PxGeometryHolder(PxCapsuleGeometry(0.5f, 1.5f)), PxTransform(PxVec3(0, 0, 0), quarterZ), PxVec3(0, 10, 0), PxVec3(0, -1, 0), 100, true, 8, PxVec3(0, 1, 0)},
        {PxGeometryHolder(PxCapsuleGeometry(0.5f, 1.5f)), PxTransform(), PxVec3(1, 10, 0), PxVec3(0, -1, 0), 100, true, 9.5f, PxVec3(0, 1, 0)},
    };
    for (const Case& c : cases)
    {
        PxRaycastHit hit;
        const PxU32 count = PxGeometryQuery::raycast(c.origin, c.dir, c.geometry.any(), c.pose, c.maxDistance,
                                                     PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE, 1, &hit);
        SCOPED_TRACE(c.distance);
        // Asserted for misses too: they must return no hit, and their distance and normal in the
        // table are never compared.
        ASSERT_EQ(c.hit ? 1u : 0u, count);
        if (!c.hit)
            continue;
        EXPECT_NEAR(c.distance, hit.distance, 1e-5f);
        EXPECT_NEAR(c.normal.x, hit.normal.x, 1e-5f);
        EXPECT_NEAR(c.normal.y, hit.normal.y, 1e-5f);
        // The position has to lie on the ray at the reported distance: 10 - 1 * 9 = 1 for the
        // first row.
        EXPECT_NEAR(c.origin.y + c.dir.y * c.distance, hit.position.y, 1e-5f);
    }
}

// Only the kit's own cooked bytes come back as meshes: anything foreign, short, lying about its
// counts or pointing past its points is refused without being read past its end.
TEST_F(PhysicsKitTest, CookedMeshesAreCheckedWhenRead)
{
    PxCooking* cooking = PxCreateCooking(PX_PHYSICS_VERSION, *m_Foundation, PxCookingParams(PxTolerancesScale()));
    const PxVec3 points[] = {PxVec3(0, 0, 0), PxVec3(1, 0, 0), PxVec3(0, 1, 0)};
    const PxU32 indices[] = {0, 1, 2};
    ByteStream triangles, convex;
    ASSERT_TRUE(cooking->cookTriangleMesh(points, 3, indices, 1, triangles));
    ASSERT_TRUE(cooking->cookConvexMesh(points, 3, convex));
    // Three points allow the indices 0 to 2, so 3 is already refused when cooking.
    const PxU32 badIndices[] = {0, 1, 3};
    ByteStream refused;
    EXPECT_FALSE(cooking->cookTriangleMesh(points, 3, badIndices, 1, refused));
    // The cooked bytes sit in the test's own streams, so the cooker is no longer needed to read
    // them.
    cooking->release();

    PxTriangleMesh* mesh = PxCreateTriangleMesh(*m_Physics, triangles.bytes.data(), (PxU32)triangles.bytes.size());
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(3u, mesh->getNbVertices());
    EXPECT_EQ(1u, mesh->getNbTriangles());
    mesh->release();
    PxConvexMesh* hull = PxCreateConvexMesh(*m_Physics, convex.bytes.data(), (PxU32)convex.bytes.size());
    ASSERT_NE(nullptr, hull);
    EXPECT_EQ(3u, hull->getNbVertices());
    hull->release();

    // Takes the bytes by value and expects the triangle mesh reader to return null; each call
    // below gives it input spoiled in a different way.
    auto refuse = [&](std::vector<unsigned char> bytes) {
        EXPECT_EQ(nullptr, PxCreateTriangleMesh(*m_Physics, bytes.data(), (PxU32)bytes.size()));
    };
    refuse(convex.bytes); // the other kind
    refuse(std::vector<unsigned char>{'N', 'X', 'S', 1, 'M', 'E', 'S', 'H', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    refuse(std::vector<unsigned char>(triangles.bytes.begin(), triangles.bytes.end() - 1)); // cut short
    // The spoiled inputs from here on start as copies of bytes that were just read successfully,
    // so a refusal comes from the change and not from the rest.
    std::vector<unsigned char> lying = triangles.bytes;
    lying[8] = 0xFF; // a point count the bytes cannot hold
    lying[11] = 0x7F;
    refuse(lying);
    std::vector<unsigned char> pastPoints = triangles.bytes;
    pastPoints[pastPoints.size() - 8] = 7; // the last index past the three points
    refuse(pastPoints);
    std::vector<unsigned char> changed = triangles.bytes;
    // Flipping a bit changes the byte whatever it held, where writing a fixed value might leave it
    // as it was.
    changed[16] ^= 1; // a point's bit: the checksum no longer holds
    refuse(changed);
    std::vector<unsigned char> version = triangles.bytes;
    version[4] = 1;
    refuse(version);
    // Null with a size of zero is refused like any other bad input, here by the convex reader.
    EXPECT_EQ(nullptr, PxCreateConvexMesh(*m_Physics, nullptr, 0));
}

// A convex cook keeps only the hull: a cube's corners with points inside and on its faces give
// the 8 corners and 12 triangles.
TEST_F(PhysicsKitTest, ConvexCookingKeepsTheHull)
{
    std::vector<PxVec3> points;
    // The three low bits of i choose the signs of x, y and z: i = 5 gives (1, -1, 1), and 0 to 7
    // cover every corner once.
    for (int i = 0; i < 8; ++i)
        points.push_back(PxVec3(i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f));
    // The first extra point is the cube's centre, the second lies on its z = 1 face; neither may
    // become a vertex of the hull.
    points.push_back(PxVec3(0, 0, 0));
    points.push_back(PxVec3(0.5f, 0.2f, 1));
    PxCooking* cooking = PxCreateCooking(PX_PHYSICS_VERSION, *m_Foundation, PxCookingParams(PxTolerancesScale()));
    ByteStream convex;
    ASSERT_TRUE(cooking->cookConvexMesh(points.data(), (PxU32)points.size(), convex));
    cooking->release();
    PxConvexMesh* hull = PxCreateConvexMesh(*m_Physics, convex.bytes.data(), (PxU32)convex.bytes.size());
    ASSERT_NE(nullptr, hull);
    EXPECT_EQ(8u, hull->getNbVertices());
    // Six square faces of two triangles each; a vertex kept on a face would raise the number.
    EXPECT_EQ(12u, hull->getNbTriangles());
    hull->release();
}

// Mesh geometries at a scale: a ray hits the front of a triangle (its index and weights with it)
// but never a back face, hulls hit from inside at 0, normals follow the scale, and the world box
// holds the scaled points. A shape keeps its mesh alive past the maker's release.
TEST_F(PhysicsKitTest, MeshGeometriesAtAScale)
{
    std::vector<PxVec3> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back(PxVec3(i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f));
    // The -z face as two triangles wound outwards, then the +x face.
    const PxU32 triangles[] = {0, 2, 1, 1, 2, 3, 1, 3, 5, 5, 3, 7};
    PxCooking* cooking = PxCreateCooking(PX_PHYSICS_VERSION, *m_Foundation, PxCookingParams(PxTolerancesScale()));
    ByteStream triangleBytes, convexBytes;
    ASSERT_TRUE(cooking->cookTriangleMesh(corners.data(), 8, triangles, 4, triangleBytes));
    ASSERT_TRUE(cooking->cookConvexMesh(corners.data(), 8, convexBytes));
    cooking->release();
    PxTriangleMesh* mesh = PxCreateTriangleMesh(*m_Physics, triangleBytes.bytes.data(), (PxU32)triangleBytes.bytes.size());
    PxConvexMesh* hull = PxCreateConvexMesh(*m_Physics, convexBytes.bytes.data(), (PxU32)convexBytes.bytes.size());
    ASSERT_NE(nullptr, mesh);
    ASSERT_NE(nullptr, hull);
    // Doubles x only, so the cube spans -2 to 2 in x and still -1 to 1 in y and z.
    const PxMeshScale wide(PxVec3(2, 1, 1), PxQuat());
    const PxTriangleMeshGeometry triangleGeometry(mesh, wide);
    const PxConvexMeshGeometry convexGeometry(hull, wide);
    // Moves the cube to z from 9 to 11, which is where the distance of 9 from z = 0 comes from.
    const PxTransform pose(PxVec3(0, 0, 10));
    struct Case
    {
        const PxGeometry* geometry;
        PxVec3 origin, dir;
        bool hit;
        PxReal distance;
        PxVec3 normal;
    };
    // At x = 3 the ray passes outside the scaled half width of 2. From x = 5 the +x face at 2 is 3
    // away, and from y = 5 the hull's top at 1 is 4 away. From the same inside point the hull
    // reports a hit at 0, whereas the mesh reports nothing because the ray meets the back of its
    // triangle.
    const Case cases[] = {
        {&triangleGeometry, PxVec3(1, 0.5f, 0), PxVec3(0, 0, 1), true, 9, PxVec3(0, 0, -1)},
        {&triangleGeometry, PxVec3(3, 0.5f, 10), PxVec3(0, 0, 1), false, 0, PxVec3()},
        {&triangleGeometry, PxVec3(0, 0, 10), PxVec3(0, 0, -1), false, 0, PxVec3()}, // the back of -z
        {&triangleGeometry, PxVec3(5, 0, 10), PxVec3(-1, 0, 0), true, 3, PxVec3(1, 0, 0)},
        {&convexGeometry, PxVec3(1, 0.5f, 0), PxVec3(0, 0, 1), true, 9, PxVec3(0, 0, -1)},
        {&convexGeometry, PxVec3(0, 0, 10), PxVec3(0, 0, -1), true, 0, PxVec3(0, 0, 1)},
        {&convexGeometry, PxVec3(0, 5, 10), PxVec3(0, -1, 0), true, 4, PxVec3(0, 1, 0)},
        {&convexGeometry, PxVec3(2.5f, 5, 10), PxVec3(0, -1, 0), false, 0, PxVec3()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.origin.x << " " << c.origin.y << " " << c.origin.z);
        PxRaycastHit hit;
        const PxU32 count = PxGeometryQuery::raycast(c.origin, c.dir, *c.geometry, pose, 100,
                                                     PxHitFlag::ePOSITION | PxHitFlag::eNORMAL, 1, &hit);
        ASSERT_EQ(c.hit ? 1u : 0u, count);
        if (!c.hit)
            continue;
        EXPECT_NEAR(c.distance, hit.distance, 1e-5f);
        EXPECT_NEAR(c.normal.x, hit.normal.x, 1e-5f);
        EXPECT_NEAR(c.normal.y, hit.normal.y, 1e-5f);
        EXPECT_NEAR(c.normal.z, hit.normal.z, 1e-5f);
    }
    // (1, 0.5) on the -z face at scale 2 is (0.5, 0.5) of the mesh, on triangle 1 (corners 1, 2, 3):
    // the weights of its second and third corners give that point back.
    PxRaycastHit hit;
    ASSERT_EQ(1u, PxGeometryQuery::raycast(PxVec3(1, 0.5f, 0), PxVec3(0, 0, 1), triangleGeometry, pose, 100,
                                           PxHitFlag::ePOSITION, 1, &hit));
    // Indices count from 0 in the order the triangles were cooked, so 1 is the second triple, 1,
    // 2, 3.
    EXPECT_EQ(1u, hit.faceIndex);
    const PxVec3 at[3] = {corners[1], corners[2], corners[3]};
    // The three weights add up to 1, so the first follows from the other two. For this point they
    // are 0.25, 0.25 and 0.5: x = 0.25 - 0.25 + 0.5 = 0.5, and y = -0.25 + 0.25 + 0.5 = 0.5.
    const PxReal w0 = 1 - hit.u - hit.v;
    EXPECT_NEAR(0.5f, at[0].x * w0 + at[1].x * hit.u + at[2].x * hit.v, 1e-5f);
    EXPECT_NEAR(0.5f, at[0].y * w0 + at[1].y * hit.u + at[2].y * hit.v, 1e-5f);

    // A factor of 1 turns the inflation off, so the box must match the scaled and moved points
    // themselves.
    const PxBounds3 bounds = PxGeometryQuery::getWorldBounds(convexGeometry, pose, 1.0f);
    EXPECT_NEAR(-2, bounds.minimum.x, 1e-6f);
    EXPECT_NEAR(2, bounds.maximum.x, 1e-6f);
    EXPECT_NEAR(9, bounds.minimum.z, 1e-6f);
    EXPECT_NEAR(11, bounds.maximum.z, 1e-6f);

    // The shape's reference outlives the maker's; the mesh goes with the shape.
    const PxU32 before = m_Physics->getNbConvexMeshes();
    // Neither this actor nor its material is listed with the fixture, so both are released by hand
    // below.
    PxRigidStatic* actor = m_Physics->createRigidStatic(PxTransform());
    PxMaterial* material = m_Physics->createMaterial(0.5f, 0.5f, 0);
    actor->createShape(convexGeometry, *material);
    // Gives up the maker's reference only. The shape still holds one, which is why the hull can be
    // asked for its count afterwards.
    hull->release();
    EXPECT_EQ(before, m_Physics->getNbConvexMeshes());
    EXPECT_EQ(1u, hull->getReferenceCount());
    // Takes the shape and with it the last reference, so the hull pointer must not be used from
    // here on.
    actor->release();
    EXPECT_EQ(before - 1, m_Physics->getNbConvexMeshes());
    material->release();
    mesh->release();
}

// A joint to the world that a push exceeds breaks once, reported at the fetch with the joint.
class BreakRecorder : public PxSimulationEventCallback
{
  public:
    void onTrigger(PxTriggerPair*, PxU32) override {}
    void onContact(const PxContactPairHeader&, const PxContactPair*, PxU32) override {}
    void onConstraintBreak(PxConstraintInfo* constraints, PxU32 count) override
    {
        // Keeps the joint pointers so the test can tell which joint broke; they are compared while
        // both joints still exist.
        for (PxU32 i = 0; i < count; ++i)
            broken.push_back(constraints[i].constraint);
    }
    void onWake(PxActor**, PxU32) override {}
    void onSleep(PxActor**, PxU32) override {}
    std::vector<PxJoint*> broken;
};

// Two balls are welded to the world in mid-air. The one without a break limit must hang still
// under gravity, and the one that is pushed must come loose.
TEST_F(PhysicsKitTest, FixedJointsWeldAndBreakPastTheirForce)
{
    PxScene& scene = MakeScene();
    BreakRecorder recorder;
    scene.setSimulationEventCallback(&recorder);
    PxMaterial& material = Material(0.5f, 0, PxCombineMode::eAVERAGE);
    PxRigidDynamic& held = Ball(material, PxVec3(0, 5, 0));
    PxRigidDynamic& pushed = Ball(material, PxVec3(3, 5, 0));
    // A joint needs at least one actor; with null on both sides there is nothing to hold.
    EXPECT_EQ(nullptr, PxFixedJointCreate(*m_Physics, nullptr, PxTransform(), nullptr, PxTransform()));
    // Local pose 1 is a world pose without a second actor.
    PxFixedJoint* weld = PxFixedJointCreate(*m_Physics, &held, PxTransform(), nullptr, PxTransform(PxVec3(0, 5, 0)));
    PxFixedJoint* fragile = PxFixedJointCreate(*m_Physics, &pushed, PxTransform(), nullptr, PxTransform(PxVec3(3, 5, 0)));
    ASSERT_NE(nullptr, weld);
    // Limits the force to 30 and sets the torque limit close to the largest float, so only force
    // can break it.
    fragile->setBreakForce(30, 3.4e38f);
    for (int i = 0; i < 25; ++i)
    {
        // Applied anew before every step, as a force lasts for one step only. 50 upwards against a
        // limit of 30 breaks the joint.
        pushed.addForce(PxVec3(0, 50, 0));
        Step(1);
    }
    EXPECT_NEAR(5.0f, held.getGlobalPose().p.y, 1e-3f);
    // The pushing continues after the break, so a count of one shows that a broken joint is not
    // reported again.
    ASSERT_EQ(1u, recorder.broken.size());
    EXPECT_EQ(fragile, recorder.broken[0]);
    EXPECT_TRUE(fragile->getConstraintFlags() & PxConstraintFlag::eBROKEN);
    EXPECT_GT(pushed.getGlobalPose().p.y, 5.1f);
    // The joints go while their bodies still exist; TearDown() releases the balls later.
    weld->release();
    fragile->release();
    // The recorder is a local and is gone before TearDown() releases the scene, so the scene must
    // stop pointing to it.
    scene.setSimulationEventCallback(nullptr);
}
} // namespace

namespace
{
// Pairs report touch found, persists and lost with points; trigger pairs found and lost.
PxFilterFlags ReportEverything(PxFilterObjectAttributes a0, PxFilterData, PxFilterObjectAttributes a1, PxFilterData,
                               PxPairFlags& flags, const void*, PxU32)
{
    flags = PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_PERSISTS | PxPairFlag::eNOTIFY_TOUCH_LOST |
            PxPairFlag::eNOTIFY_CONTACT_POINTS;
    // Pairs with a trigger keep only the notifications. Without the solve flag nothing pushes
    // back, and a ball can fall through the sensor.
    if (!PxFilterObjectIsTrigger(a0) && !PxFilterObjectIsTrigger(a1))
        flags |= PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_DISCRETE_CONTACT;
    return PxFilterFlag::eDEFAULT;
}

// Every report as one line: "contact <events> <flags> <points>", "trigger <status> <flags>",
// "wake <n>", "sleep <n>".
class ReportRecorder : public PxSimulationEventCallback
{
  public:
    void onTrigger(PxTriggerPair* pairs, PxU32 count) override
    {
        // The status is written as a number: 4 is touch found and 16 is touch lost, the same
        // values the contact lines use for their events.
        for (PxU32 i = 0; i < count; ++i)
            lines.push_back("trigger " + std::to_string(pairs[i].status) + " " + std::to_string(pairs[i].flags));
    }
    void onContact(const PxContactPairHeader& header, const PxContactPair* pairs, PxU32 count) override
    {
        for (PxU32 i = 0; i < count; ++i)
        {
            // Four numbers: events, pair flags, header flags and point count. The mask 3 keeps the
            // two bits that say shape 0 or shape 1 was removed, so other flags cannot disturb the
            // comparisons.
            lines.push_back("contact " + std::to_string(pairs[i].events) + " " +
                            std::to_string(pairs[i].flags & 3) + " " + std::to_string(header.flags) + " " +
                            std::to_string(pairs[i].contactCount));
            PxContactPairPoint points[16];
            const PxU32 extracted = pairs[i].extractContacts(points, 16);
            // Each report with points overwrites these values, so they describe the latest one; a
            // report without points leaves them alone.
            if (extracted > 0)
                firstNormal = points[0].normal, firstImpulse = points[0].impulse;
        }
    }
    void onConstraintBreak(PxConstraintInfo*, PxU32) override {}
    void onWake(PxActor**, PxU32 count) override { lines.push_back("wake " + std::to_string(count)); }
    void onSleep(PxActor**, PxU32 count) override { lines.push_back("sleep " + std::to_string(count)); }
    std::vector<std::string> Take()
    {
        // The swap leaves lines empty, so each call returns only what has been reported since the
        // call before.
        std::vector<std::string> taken;
        taken.swap(lines);
        return taken;
    }
    std::vector<std::string> lines;
    PxVec3 firstNormal, firstImpulse;
};
} // namespace

// A kinematic actor reaches its target in one step at the velocity that takes; the next step
// without a target leaves it there at rest.
TEST_F(PhysicsKitTest, AKinematicTargetIsReachedInOneStep)
{
    MakeScene();
    PxRigidDynamic& mover = Ball(Material(0.5f, 0, PxCombineMode::eAVERAGE), PxVec3(0, 5, 0));
    mover.setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    // The target is 0.1 m away and a step lasts 0.02 s, hence the 5 m/s expected below.
    mover.setKinematicTarget(PxTransform(PxVec3(0.1f, 5, 0)));
    Step(1);
    EXPECT_NEAR(0.1f, mover.getGlobalPose().p.x, 1e-5f);
    EXPECT_NEAR(5.0f, mover.getGlobalPose().p.y, 1e-5f);
    EXPECT_NEAR(5.0f, mover.getLinearVelocity().x, 1e-3f);
    // No new target is set, so the pose must hold and the velocity drop back to zero.
    Step(1);
    EXPECT_NEAR(0.1f, mover.getGlobalPose().p.x, 1e-5f);
    EXPECT_NEAR(0.0f, mover.getLinearVelocity().x, 1e-4f);
}

// A ball dropped on the ground: found once, persists while awake, nothing while asleep, then a
// lost pair with the removed flag when its shape goes; a trigger it falls through reports found
// and lost; wake and sleep are reported as they change. Nothing is reported without a step.
TEST_F(PhysicsKitTest, ReportsDiffTheTouchingPairsOfEachStep)
{
    PxScene& scene = MakeScene(ReportEverything);
    ReportRecorder recorder;
    scene.setSimulationEventCallback(&recorder);
    PxMaterial& material = Material(0.5f, 0, PxCombineMode::eAVERAGE);
    Ground(material);
    // The sensor fills y from 1.25 to 1.75. The ball starts above it with its lowest point at 2,
    // and its top leaves the sensor while its bottom is still about 0.25 above the ground, so the
    // trigger is lost before the ground is found.
    PxRigidStatic* sensor = m_Physics->createRigidStatic(PxTransform(PxVec3(0, 1.5f, 0)));
    sensor->createShape(PxBoxGeometry(2, 0.25f, 2), material)->setFlags(PxShapeFlag::eTRIGGER_SHAPE);
    scene.addActor(*sensor);
    PxRigidDynamic& ball = Ball(material, PxVec3(0, 2.5f, 0));

    std::vector<std::string> all;
    int foundAt = -1, sleepAt = -1;
    // Ends with the step that reports sleep, or after 400 steps (8 s), in which case sleepAt stays
    // -1 and the assertion below fails.
    for (int step = 0; step < 400 && sleepAt < 0; ++step)
    {
        Step(1);
        for (const std::string& line : recorder.Take())
        {
            all.push_back(line);
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. It leaves the last number, the point count, open.
            if (line.rfind("contact 4 0 0", 0) == 0 && foundAt < 0)
                foundAt = step;
            if (line == "sleep 1")
                sleepAt = step;
        }
    }
    ASSERT_GE(foundAt, 0);
    ASSERT_GE(sleepAt, 0);
    // In order: the trigger entered and left, the ground found, then persisting until asleep.
    const auto at = [&](const std::string& prefix) {
        // Returns the index of the first line with the prefix, or -1 if there is none.
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].rfind(prefix, 0) == 0)
                return (int)i;
        return -1;
    };
    EXPECT_EQ("trigger 4 0", all[0]);
    // Asserted first because a missing line gives -1, which would pass the "earlier than" check
    // that follows.
    ASSERT_GE(at("trigger 16 0"), 0);
    EXPECT_LT(at("trigger 16 0"), at("contact 4 0 0"));
    EXPECT_EQ(1, (int)std::count_if(all.begin(), all.end(), [](const std::string& l) { return l.rfind("contact 4", 0) == 0; }));
    // No touch is lost on the way to sleep: with a bounciness of 0 the ball stays on the ground
    // once it lands.
    EXPECT_EQ(0, (int)std::count_if(all.begin(), all.end(), [](const std::string& l) { return l.rfind("contact 16", 0) == 0; }));
    EXPECT_GT(at("contact 8 0 0"), at("contact 4 0 0"));
    EXPECT_EQ("sleep 1", all.back());
    // The normal is the way shape 0 leaves shape 1, the impulse along it.
    EXPECT_NEAR(1.0f, std::fabs(recorder.firstNormal.y), 1e-3f);
    // Either shape may be shape 0, so the normal may point up or down; the product is positive as
    // long as the impulse points the same way.
    EXPECT_GT(recorder.firstImpulse.y * recorder.firstNormal.y, 0.0f);

    Step(1);
    EXPECT_TRUE(recorder.Take().empty()) << "a sleeping pair reports nothing";
    // Called without simulate(): it still returns true, but must not deliver the last step's
    // reports again.
    EXPECT_TRUE(scene.fetchResults(true));
    EXPECT_TRUE(recorder.Take().empty()) << "no step, no reports";

    PxShape* shape = nullptr;
    ASSERT_EQ(1u, ball.getShapes(&shape, 1));
    ball.detachShape(*shape);
    Step(1);
    const std::vector<std::string> removed = recorder.Take();
    ASSERT_FALSE(removed.empty());
    // 16 is touch lost, followed by 1 or 2 depending on which side of the pair the removed shape
    // was; there are no points left to report.
    EXPECT_TRUE(removed[0] == "contact 16 1 0 0" || removed[0] == "contact 16 2 0 0") << removed[0];
    scene.setSimulationEventCallback(nullptr);
    // The sensor was not listed with the fixture, so the test releases it itself.
    sensor->release();
}

TEST_F(PhysicsKitTest, BulletBlocksOfEveryAlignmentAreAlignedAndSizesThatWrapGetNull)
{
    for (int alignment : {1, 4, 16, 32, 64, 256})
    {
        SCOPED_TRACE(alignment);
        void* block = btAlignedAlloc(100, alignment);
        ASSERT_NE(block, nullptr);
        // Alignments below 16 are raised to it: a request for 4 must still be divisible by 16, and
        // one for 64 by 64.
        EXPECT_EQ((uintptr_t)block % (uintptr_t)std::max(alignment, 16), 0u);
        // Writes every byte asked for; if the block were too short, this would run into whatever
        // lies behind it before the free.
        memset(block, 0xCD, 100);
        btAlignedFree(block);
    }
    // A size whose padding for the alignment wraps gets null, never a small block.
    const int before = m_Allocator.live;
    // The third size is the tightest: adding the alignment of 64 and two pointers gives SIZE_MAX +
    // 1, which wraps to 0.
    for (size_t size : {SIZE_MAX, SIZE_MAX - 64, SIZE_MAX - 64 - 2 * sizeof(void*) + 1})
    {
        SCOPED_TRACE(size);
        EXPECT_EQ(btAlignedAlloc(size, 64), nullptr);
        // A refused request must not leave a block behind in the foundation's allocator either.
        EXPECT_EQ(m_Allocator.live, before);
    }
}

// Frees whatever is left when it goes: blocks still live at a foundation's release stay with it.
class KeepingAllocator : public PxAllocatorCallback
{
  public:
    // Must be destroyed after the foundation that uses it, as it frees blocks that others may
    // still point to.
    ~KeepingAllocator() override
    {
        for (void* block : blocks)
            free(block);
    }
    void* allocate(size_t size, const char*, const char*, int) override
    {
        void* block = aligned_alloc(16, (size + 15) & ~(size_t)15);
        blocks.push_back(block);
        return block;
    }
    void deallocate(void* pointer) override
    {
        auto found = std::find(blocks.begin(), blocks.end(), pointer);
        // Catches a block handed to the wrong allocator. The assertion also returns from the
        // function, so the end iterator is never erased and the foreign pointer never freed.
        // Unlike in CountingAllocator, null fails here too.
        ASSERT_NE(found, blocks.end()) << "a block this allocator never gave";
        blocks.erase(found);
        free(pointer);
    }
    std::vector<void*> blocks;
};

// Follows blocks across two foundations and the time between them: each must go back to where it
// came from or stay with its first allocator, and never turn up in the second.
TEST(PhysicsKitRelease, BlocksLiveAtReleaseAreReportedNeverReusedAndMayStillBeFreed)
{
    KeepingAllocator first;
    RecordingErrors errors;
    PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, first, errors);
    ASSERT_NE(foundation, nullptr);
    // A small block, a large one and one with a wider alignment are left live on purpose when the
    // foundation goes.
    void* small = btAlignedAlloc(48, 16);
    void* large = btAlignedAlloc(4096, 16);
    void* wide = btAlignedAlloc(48, 64);
    foundation->release();
    // Three live blocks lead to one report, not one each.
    ASSERT_EQ(errors.codes.size(), 1u);
    EXPECT_EQ(errors.codes[0], PxErrorCode::eINVALID_OPERATION);
    EXPECT_NE(errors.messages[0].find("still live"), std::string::npos) << errors.messages[0];

    // Without a foundation Bullet's blocks come from the C heap.
    void* loose = btAlignedAlloc(48, 16);
    ASSERT_NE(loose, nullptr);
    memset(loose, 0xCD, 48);

    KeepingAllocator second;
    // The second foundation starts while the first one's blocks and the heap block are still held.
    foundation = PxCreateFoundation(PX_PHYSICS_VERSION, second, errors);
    ASSERT_NE(foundation, nullptr);
    void* again = btAlignedAlloc(48, 16);
    // Same size and alignment as the first small block, the request most likely to be served from
    // a leftover list of free blocks.
    EXPECT_NE(again, small);
    // The first foundation's blocks never reach the second's allocator.
    btAlignedFree(small);
    // The blocks freed here come from three sources, the first allocator, the C heap and the
    // second allocator, and each free has to tell them apart.
    btAlignedFree(large);
    btAlignedFree(wide);
    btAlignedFree(loose);
    btAlignedFree(again);
    foundation->release();
    // Both foundations report to the same recorder, so a count still at one means the second
    // release found nothing live.
    EXPECT_EQ(errors.codes.size(), 1u);
    // Everything the second allocator gave out has come back, and a block from elsewhere would
    // have failed its deallocate().
    EXPECT_TRUE(second.blocks.empty());
}
