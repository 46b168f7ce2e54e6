/*
 * Checks the physics manager from its stored bytes to the kit's scene it drives. Settings are
 * written, altered at known byte offsets and read back, then followed through setters, waking and
 * scene rebuilds into the scene. Other tests cover body ordering, the built-in materials, and the
 * error, memory and task callbacks handed to the kit. The last fixture makes start-up fail and
 * expects the manager to keep its defaults. The byte offsets in several tests all rest on the
 * layout spelled out in the first one, so a change to the stored form has to be carried through
 * each of them.
 */
#include "Runtime/Dynamics/PhysicsManager.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Threads/JobQueue.h"
#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace physx;

namespace
{
using PhysicsManagerTests = PhysicsTest;

// Copies the value as it lies in memory, in the machine's own byte order and without padding, so
// alignment bytes have to be added by hand. T must be a type that can be copied byte by byte.
template <class T> void Append(std::vector<UInt8>& bytes, T value)
{
    const UInt8* p = (const UInt8*)&value;
    bytes.insert(bytes.end(), p, p + sizeof(T));
}

// Lists the direct children of the root only; what is nested inside a field, such as the parts of
// a vector, doesn't appear.
std::vector<std::string> ChildNames(const TypeTree& tree)
{
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    return names;
}

TEST_F(PhysicsManagerTests, ADefaultManagerWritesItsGoldenBytesInKeyOrder)
{
    std::vector<UInt8> golden;
    Append(golden, 0.0f);
    Append(golden, -9.81f);
    Append(golden, 0.0f);
    Append(golden, (SInt32)0); // default material: file ID...
    Append(golden, (SInt64)0); // ...and path ID
    Append(golden, 2.0f);      // bounce threshold
    Append(golden, 0.005f);    // sleep threshold
    Append(golden, 0.01f);     // penetration for penalty
    Append(golden, (SInt32)6); // solver iterations
    golden.push_back(1);       // raycasts hit triggers
    golden.push_back(0);       // adaptive force
    // The flags start at byte 40 and end at 42; two zero bytes bring the matrix count to byte 44,
    // a multiple of four.
    golden.push_back(0);       // alignment
    golden.push_back(0);
    Append(golden, (SInt32)32);
    // With all bits set, each layer collides with every other. These 32 words end the data at 176
    // bytes: 48 before them and 128 of their own.
    for (int i = 0; i < 32; ++i)
        Append(golden, (UInt32)0xFFFFFFFF);

    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*m_Manager);
    // The sizes must agree before the bytes are compared, or memcmp could run past the shorter
    // buffer.
    ASSERT_EQ(golden.size(), bytes.size());
    EXPECT_EQ(0, memcmp(golden.data(), bytes.data(), golden.size()));

    TypeTree tree;
    BuildTypeTree(*m_Manager, tree);
    EXPECT_EQ((std::vector<std::string>{"m_Gravity", "m_DefaultMaterial", "m_BounceThreshold", "m_SleepThreshold",
                                        "m_MinPenetrationForPenalty", "m_SolverIterationCount", "m_RaycastsHitTriggers",
                                        "m_EnableAdaptiveForce", "m_LayerCollisionMatrix"}),
              ChildNames(tree));

    // What was written reads back into another manager, the reader ending at the last byte.
    PhysicsManager& other = *static_cast<PhysicsManager*>(Produce(PhysicsManager::GetClassIDStatic()));
    // Gravity is moved off its default first, so finding -9.81 afterwards shows that the read
    // replaced it.
    other.SetGravity(Vector3f(1, 2, 3));
    const StreamedReadResult read = ReadStreamed<false>(other, bytes);
    EXPECT_FALSE(read.failed);
    EXPECT_EQ(bytes.size(), read.end);
    EXPECT_EQ(Vector3f(0, -9.81f, 0), other.GetGravity());
}

TEST_F(PhysicsManagerTests, AFileWithTheOldBounceKeyLoadsIntoTheThreshold)
{
    // 3.5 differs from the default of 2, so a reader that ignored the old key would leave 2 and be
    // noticed.
    m_Manager->SetBounceThreshold(3.5f);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*m_Manager);
    TypeTree tree;
    BuildTypeTree(*m_Manager, tree);
    TypeTreeIterator bounce = tree.Root().Children().Next().Next();
    ASSERT_EQ(std::string("m_BounceThreshold"), bounce.Name());
    // The spelling of this old key matters as it stands, since the reader finds the value by this
    // exact name.
    tree.AssignNameString(bounce, "m_BounceTreshold");

    PhysicsManager& read = *static_cast<PhysicsManager*>(Produce(PhysicsManager::GetClassIDStatic()));
    ASSERT_EQ(2.0f, read.GetBounceThreshold());
    ASSERT_TRUE(ReadSafe(read, tree, bytes.data(), bytes.size()));
    EXPECT_EQ(3.5f, read.GetBounceThreshold());
}

TEST_F(PhysicsManagerTests, SolverIterationsStayWithinOneToAHundredAlsoWhenRead)
{
    struct Case
    {
        int value;
        int stored;
    };
    // Values below 1 become 1 and values above 100 become 100: -5 gives 1, 250 gives 100, and both
    // ends stay as they are.
    const Case cases[] = {{0, 1}, {-5, 1}, {1, 1}, {7, 7}, {100, 100}, {250, 100}};
    for (const Case& c : cases)
    {
        m_Manager->SetSolverIterationCount(c.value);
        EXPECT_EQ(c.stored, m_Manager->GetSolverIterationCount()) << c.value;
    }
    // A stored 0 is read as 1: the count's word sits after three vectors' worth of floats.
    dynamic_array<UInt8> bytes = WriteStreamed<false>(*m_Manager);
    const SInt32 zero = 0;
    // Byte 36 follows gravity (12), the default material reference (12) and three thresholds (12).
    // Writing there goes round the setter, so the read has to apply the limit itself. The manager
    // held 100 from the last case, so the 1 comes from the data.
    memcpy(&bytes[12 + 12 + 12], &zero, 4);
    ASSERT_FALSE(ReadStreamed<false>(*m_Manager, bytes).failed);
    EXPECT_EQ(1, m_Manager->GetSolverIterationCount());
}

TEST_F(PhysicsManagerTests, ALayerMatrixOfAnyStoredLengthBecomesThirtyTwoWords)
{
    struct Case
    {
        int storedWords;
    };
    const Case cases[] = {{0}, {10}, {32}, {40}};
    const size_t matrixAt = 12 + 12 + 16 + 4; // the count, after the aligned flags
    for (const Case& c : cases)
    {
        dynamic_array<UInt8> bytes = WriteStreamed<false>(*m_Manager);
        // Cutting at the count drops the old count and its words, so that the tail built below can
        // take their place.
        bytes.resize_uninitialized(matrixAt);
        std::vector<UInt8> tail;
        Append(tail, (SInt32)c.storedWords);
        for (int i = 0; i < c.storedWords; ++i)
            Append(tail, (UInt32)i); // word i lets layer i collide with layers 0 to 4 only
        for (UInt8 byte : tail)
            bytes.push_back(byte);

        PhysicsManager& read = *static_cast<PhysicsManager*>(Produce(PhysicsManager::GetClassIDStatic()));
        const StreamedReadResult result = ReadStreamed<false>(read, bytes);
        EXPECT_FALSE(result.failed) << c.storedWords;
        EXPECT_EQ(bytes.size(), result.end) << c.storedWords;
        const std::vector<UInt32>& matrix = read.GetLayerCollisionMatrix();
        ASSERT_EQ(32u, matrix.size()) << c.storedWords;
        // Missing words are filled with all bits set and extra ones are dropped. With 10 stored,
        // words 10 to 31 become 0xFFFFFFFF. With 40 stored, the first 32 are kept, yet the reader
        // still passes over all 160 bytes and ends where the data ends.
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(i < c.storedWords ? (UInt32)i : 0xFFFFFFFFu, matrix[i]) << c.storedWords << " word " << i;
    }

    // A count the bytes cannot hold is refused, and the matrix still has its 32 words.
    dynamic_array<UInt8> bytes = WriteStreamed<false>(*m_Manager);
    // This count asks for 2^28 words, or 1 GiB, while only 128 bytes follow it.
    const SInt32 huge = 0x10000000;
    memcpy(&bytes[matrixAt], &huge, 4);
    PhysicsManager& read = *static_cast<PhysicsManager*>(Produce(PhysicsManager::GetClassIDStatic()));
    s_Logs.clear();
    EXPECT_TRUE(ReadStreamed<false>(read, bytes).failed);
    EXPECT_EQ(32u, read.GetLayerCollisionMatrix().size());
}

TEST_F(PhysicsManagerTests, ResetRestoresTheSceneSettingsAndKeepsTheRest)
{
    m_Manager->SetGravity(Vector3f(0, -1, 0));
    m_Manager->SetBounceThreshold(7);
    m_Manager->SetSolverIterationCount(20);
    m_Manager->SetSleepThreshold(0.5f);
    // Ignoring a pair changes words in a matrix that already has its full 32. Reset leaves those
    // words alone, so the pair is still ignored afterwards.
    m_Manager->IgnoreCollision(3, 4, true);
    m_Manager->Reset();
    EXPECT_EQ(Vector3f(0, -9.81f, 0), m_Manager->GetGravity());
    EXPECT_EQ(2.0f, m_Manager->GetBounceThreshold());
    EXPECT_EQ(6, m_Manager->GetSolverIterationCount());
    // The sleep threshold is not among the settings that Reset restores, so it keeps 0.5, while
    // gravity, bounce threshold and iteration count go back to their defaults.
    EXPECT_EQ(0.5f, m_Manager->GetSleepThreshold());
    EXPECT_EQ(32u, m_Manager->GetLayerCollisionMatrix().size());
    EXPECT_TRUE(m_Manager->GetIgnoreCollision(3, 4)) << "existing words stay";
}

TEST_F(PhysicsManagerTests, GravityWakesTheBodiesOnlyWhenItChanges)
{
    // The cast to a dynamic body relies on the first argument being true; a static actor has no
    // sleep state to test.
    PxRigidDynamic& sleeping = static_cast<PxRigidDynamic&>(AddSphere(true, PxVec3(0, 5, 0), 0));
    PxRigidDynamic& kinematic = static_cast<PxRigidDynamic&>(AddSphere(true, PxVec3(3, 5, 0), 0));
    // Gravity doesn't move a kinematic body, so the change must pass it by: its wake-up count
    // stays 0.
    kinematic.setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    sleeping.putToSleep();
    // The count is compared with this starting value, so any wake-up during set-up doesn't disturb
    // the test.
    const PxU32 before = sleeping.getWakeUpCount();
    m_Manager->SetGravity(Vector3f(0, -9.81f, 0));
    EXPECT_EQ(before, sleeping.getWakeUpCount()) << "the current value wakes nothing";
    EXPECT_TRUE(sleeping.isSleeping());

    m_Manager->SetGravity(Vector3f(0, -20, 0));
    EXPECT_EQ(before + 1, sleeping.getWakeUpCount());
    EXPECT_FALSE(sleeping.isSleeping());
    EXPECT_EQ(0u, kinematic.getWakeUpCount());
    EXPECT_EQ(-20.0f, GetDynamicsScene()->getGravity().y);

    m_Manager->SetBounceThreshold(4);
    EXPECT_EQ(4.0f, GetDynamicsScene()->getBounceThresholdVelocity());
    // The manager's wake-up gives the scene its settings.
    GetDynamicsScene()->setGravity(PxVec3(0, 0, 0));
    // The scene's gravity was zeroed behind the manager's back, so the -20 found afterwards can
    // come only from the manager's own value.
    m_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(-20.0f, GetDynamicsScene()->getGravity().y);
}

TEST_F(PhysicsManagerTests, BodiesAreSortedByDepthUpToTheLastList)
{
    struct Case
    {
        int depth;
        int list;
        bool message;
    };
    // Each depth up to 62 has a list of its own. From 63 on, bodies share list 63 and the warning
    // appears, so depth 63 already warns and depth 70 lands beside it.
    const Case cases[] = {{0, 0, false}, {62, 62, false}, {63, 63, true}, {70, 63, true}};
    for (const Case& c : cases)
    {
        ListNode<Rigidbody> node;
        s_Logs.clear();
        m_Manager->AddBody(c.depth, node);
        EXPECT_EQ(1u, m_Manager->GetSortedBodies(c.list).size_slow()) << c.depth;
        EXPECT_EQ(c.message ? 1 : 0, CountLogsContaining("Too deep hierarchy to perform rigidbody ordering. Nested "
                                                         "rigidbodies might look strange"))
            << c.depth;
        // A body added again moves to its new list.
        m_Manager->AddBody(5, node);
        // The list that held the node has to be empty again. The subtraction would allow for a
        // case whose own list is 5, where the node stays put.
        EXPECT_EQ(0u, m_Manager->GetSortedBodies(c.list).size_slow() - (c.list == 5 ? 1 : 0)) << c.depth;
        // The node lives only for this pass of the loop, so it is taken out of list 5 before it
        // goes away and the next case starts with empty lists.
        node.RemoveFromList();
    }
}

TEST_F(PhysicsManagerTests, TheHoleMaterialIsTheDefaultAndTakesTheProjectsValues)
{
    ASSERT_NE(nullptr, PhysicsManager::s_HoleMaterial);
    // Index 0 makes the hole material the kit's first, which is the one returned as the default;
    // the wheel material comes second.
    EXPECT_EQ(0u, PhysicsManager::s_HoleMaterial->getIndex());
    EXPECT_EQ(1u, PhysicsManager::s_WheelMaterial->getIndex());
    EXPECT_EQ(PhysicsManager::s_HoleMaterial, PhysicsManager::GetDefaultPxMaterial());
    EXPECT_EQ(0.0f, PhysicsManager::s_WheelMaterial->getDynamicFriction());
    EXPECT_EQ(1.0f, PhysicsManager::s_WheelMaterial->getRestitution());
    EXPECT_EQ(PxMaterialFlag::eDISABLE_FRICTION, PhysicsManager::s_WheelMaterial->getFlags());
    // No project default: 0.6, 0.6, 0.
    PxMaterial& fallback = *PhysicsManager::GetDefaultPxMaterial();
    EXPECT_FLOAT_EQ(0.6f, fallback.getDynamicFriction());
    EXPECT_FLOAT_EQ(0.6f, fallback.getStaticFriction());
    EXPECT_EQ(0.0f, fallback.getRestitution());
}

TEST_F(PhysicsManagerTests, AnUnloadRebuildsOnlyAnEmptySceneAndKeepsEveryMaterial)
{
    PhysicMaterial& rubber = NewMaterial("Rubber");
    rubber.SetBounciness(0.7f);
    rubber.SetBounceCombine(3);
    m_Manager->SetGravity(Vector3f(0, -3, 0));
    m_Manager->SetBounceThreshold(1.5f);

    // A static actor left alive keeps the scene.
    static int s_Mark;
    // The mark tells whether the scene is still the same one. Comparing addresses would be weaker,
    // as a new scene could be placed where the old one was.
    GetDynamicsScene()->userData = &s_Mark; // a new scene has none
    AddSphere(false, PxVec3(0, 0, 0), 0);
    GlobalCallbacks::Get().didUnloadScene.Invoke();
    EXPECT_EQ(&s_Mark, GetDynamicsScene()->userData);
    EXPECT_NE(nullptr, rubber.GetPxMaterial());

    // The actor is released to empty the scene, and the list is cleared so that the fixture
    // doesn't hold a pointer to a released actor.
    m_Actors.back()->release();
    m_Actors.clear();
    GlobalCallbacks::Get().didUnloadScene.Invoke();
    PxScene* second = GetDynamicsScene();
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(nullptr, second->userData) << "rebuilt";
    // A fresh scene starts without the manager's settings, so the rebuild must again attach the
    // manager as event callback and hand over gravity and bounce threshold.
    EXPECT_EQ(m_Manager, second->getSimulationEventCallback());
    EXPECT_EQ(-3.0f, second->getGravity().y);
    EXPECT_EQ(1.5f, second->getBounceThresholdVelocity());
    ASSERT_NE(nullptr, rubber.GetPxMaterial());
    EXPECT_FLOAT_EQ(0.7f, rubber.GetPxMaterial()->getRestitution());
    EXPECT_EQ(PxCombineMode::eMAX, rubber.GetPxMaterial()->getRestitutionCombineMode());
    EXPECT_EQ(PhysicsManager::s_HoleMaterial, PhysicsManager::GetDefaultPxMaterial()) << "the built-in ones stay";
    // The three are the hole, the wheel and Rubber. A larger number would mean that the rebuild
    // had made materials anew without releasing the old ones.
    EXPECT_EQ(3u, GetDynamicsSDK()->getNbMaterials());
}

TEST_F(PhysicsManagerTests, StartUpSetsThePlayerLoopSlotsAndTheKitsCallbacksReachTheEngine)
{
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.PhysicsFixedUpdate);
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.PhysicsUpdate);
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.PhysicsRefreshWhenPaused);
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.PhysicsSkinnedClothUpdate);
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.PhysicsResetInterpolatedTransformPosition);
    // The fixed update is called through its slot as the player loop would call it; it only has to
    // return.
    gPlayerLoopCallbacks.PhysicsFixedUpdate();

    struct Case
    {
        PxErrorCode::Enum code;
        bool logged;
        int mode;
        bool keepsFileAndLine;
    };
    const Case cases[] = {
        {PxErrorCode::ePERF_WARNING, false, 0, false},   {PxErrorCode::eDEBUG_WARNING, false, 0, false},
        {PxErrorCode::eDEBUG_INFO, true, kLogModeLog, false}, {PxErrorCode::eINVALID_PARAMETER, true, kLogModeError, true},
        {PxErrorCode::eINVALID_OPERATION, true, kLogModeError, true}, {PxErrorCode::eOUT_OF_MEMORY, true, kLogModeError, true},
        {PxErrorCode::eINTERNAL_ERROR, true, kLogModeError, true}, {PxErrorCode::eABORT, true, kLogModeError, true},
    };
    ErrorStream stream;
    for (const Case& c : cases)
    {
        s_Logs.clear();
        stream.reportError(c.code, "kit says", "KitSource.cpp", 77);
        ASSERT_EQ(c.logged ? 1u : 0u, s_Logs.size()) << c.code;
        if (!c.logged)
            continue;
        EXPECT_EQ("kit says", s_Logs[0].message);
        EXPECT_EQ(c.mode, s_Logs[0].mode) << c.code;
        EXPECT_EQ(c.keepsFileAndLine ? "KitSource.cpp" : "", s_Logs[0].file) << c.code;
        EXPECT_EQ(c.keepsFileAndLine ? 77 : 0, s_Logs[0].line) << c.code;
    }

    NovodexAllocator allocator;
    // The kit requires 16-byte alignment from its allocator, whatever the size, so small and odd
    // sizes are tried as well as large ones.
    for (size_t size : {1, 3, 16, 100, 4096, 100000})
    {
        void* block = allocator.allocate(size, "type", "file", 1);
        EXPECT_EQ(0u, (uintptr_t)block % 16) << size;
        // Filling the whole block touches every byte asked for, which gives a heap checker the
        // chance to notice a block that is too short.
        memset(block, 0xAB, size);
        allocator.deallocate(block);
    }
}

// Counts its runs and releases, and on which thread it ran.
struct CountingTask : public PxBaseTask
{
    void run() override
    {
        ++runs;
        ranOnCaller = std::this_thread::get_id() == caller;
    }
    const char* getName() const override { return "counting"; }
    void release() override { ++releases; }
    // The counters are atomic because a worker may raise them while the test's thread is reading
    // them.
    std::atomic<int> runs{0};
    std::atomic<int> releases{0};
    std::thread::id caller = std::this_thread::get_id();
    bool ranOnCaller = false;
};

TEST_F(PhysicsManagerTests, TheDispatcherRunsEachTaskOnceOnTheJobQueue)
{
    // The dispatcher is made before the job queue, and its worker count is asked for once the
    // queue has its two workers.
    PhysxJobDispatcher dispatcher;
    CreateJobQueue(2);
    EXPECT_EQ(2u, dispatcher.getWorkerCount());
    CountingTask task;
    dispatcher.submitTask(task);
    // The wait is for the release and not the run, because the task lives on this stack and must
    // stay until the dispatcher has finished with it. The calling thread runs jobs meanwhile, so
    // the wait also moves the queue along.
    while (task.releases.load() == 0)
        GetJobQueue()->ExecuteOneJob();
    EXPECT_EQ(1, task.runs.load());
    EXPECT_EQ(1, task.releases.load());

    // A whole step goes the same way, the main thread waiting for it.
    PxRigidDynamic& ball = static_cast<PxRigidDynamic&>(AddSphere(true, PxVec3(0, 5, 0), 0));
    Step(10);
    EXPECT_LT(ball.getGlobalPose().p.y, 5.0f);
    // The queue goes last, since the steps above still send their tasks to it.
    DestroyJobQueue();
}

// PhysX allows one foundation per process, so holding one across start-up makes the engine's own
// attempt fail. The allocator and the error callback are members because the foundation uses them
// until AfterShutdown releases it.
class PhysicsStartUpFailureTests : public PhysicsTest
{
  protected:
    // A foundation already made refuses the engine's.
    void BeforeStartUp() override
    {
        m_Foundation = PxCreateFoundation(PX_PHYSICS_VERSION, m_Allocator, m_Errors);
    }
    void AfterShutdown() override { m_Foundation->release(); }

    struct SilentErrors : public PxErrorCallback
    {
        // Reports sent here are dropped, so they add nothing to the captured logs that the test
        // examines.
        void reportError(PxErrorCode::Enum, const char*, const char*, int) override {}
    } m_Errors;
    NovodexAllocator m_Allocator;
    PxFoundation* m_Foundation = nullptr;
};

TEST_F(PhysicsStartUpFailureTests, WithoutTheKitEveryOperationDoesNothing)
{
    EXPECT_EQ(1, CountLogsContaining("Couldn't load physics"));
    // Other messages pass through the first half of the condition; the mode is checked only on the
    // start-up message.
    for (const CapturedLog& log : s_Logs)
        EXPECT_TRUE(log.message != "Couldn't load physics" || log.mode == 0x8011) << log.mode;
    EXPECT_EQ(nullptr, GetDynamicsSDK());
    EXPECT_EQ(nullptr, GetDynamicsScene());
    // None of these setters changes its field, so the getters below still give the defaults. The
    // values passed differ from those defaults, which lets a change show.
    m_Manager->SetSolverIterationCount(50);
    m_Manager->SetBounceThreshold(9);
    m_Manager->SetSleepThreshold(1);
    m_Manager->SetGravity(Vector3f(1, 1, 1));
    EXPECT_EQ(6, m_Manager->GetSolverIterationCount());
    EXPECT_EQ(2.0f, m_Manager->GetBounceThreshold());
    EXPECT_EQ(0.005f, m_Manager->GetSleepThreshold());
    EXPECT_EQ(Vector3f(0, -9.81f, 0), m_Manager->GetGravity());
    // Reset, the scene rebuild and the unload callback have no scene to work on here and only have
    // to return.
    m_Manager->Reset();
    m_Manager->RecreateScene();
    GlobalCallbacks::Get().didUnloadScene.Invoke();
    // Materials wake without a kit material and say so.
    s_Logs.clear();
    PhysicMaterial& material = NewMaterial("Ice");
    EXPECT_EQ(nullptr, material.GetPxMaterial());
    // Unlike the manager's setters, a material's setter still changes its field when the kit is
    // absent.
    material.SetDynamicFriction(0.1f);
    EXPECT_FLOAT_EQ(0.1f, material.GetDynamicFriction());
    // One message in total: it comes from making the material, and the setter doesn't add another.
    EXPECT_EQ(1, CountLogsContaining("Could not create Material."));
}
} // namespace
