/*
 * Drives the coroutines of a script component frame by frame and compares the words its scripts
 * log with the expected ones. StartCoroutine() runs a routine up to its first wait, RunFrame()
 * plays a frame, and Take() hands out what was logged since the last Take(). The order of words in
 * a string is therefore the order of the passes, with "U" standing for the component's Update. The
 * tests of asynchronous operations also follow the native reference count and the native pointer
 * kept inside the managed object.
 */
#include "Runtime/Mono/Coroutine.h"

#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using Orvex::GameObject;

namespace
{
class CoroutineTest : public ScriptComponentTest
{
  protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        m_GameObject = &NewGameObject();
        m_Behaviour = &AddScript(*m_GameObject, "Waits");
        // Lets the new component live through its first frame and throws that frame's words away,
        // so each test starts with an empty log.
        RunFrame();
        Take();
    }

    // The operations' references go back at the end, unless a script released one meanwhile.
    void TearDown() override
    {
        for (ScriptingGCHandle handle : m_Operations)
        {
            char* managed = reinterpret_cast<char*>(scripting_gchandle_get_target(handle));
            AsyncOperation* operation = nullptr;
            // Reads the native pointer straight from the managed object's field at its known
            // offset. It is null when a script has already given the reference back.
            memcpy(&operation, managed + g_CoroutineFieldOffsets.asyncOperationPtr, sizeof(operation));
            if (operation != nullptr)
            {
                // The field is cleared before the release, so that the object's finalizer does not
                // find the pointer and release the same reference again.
                memset(managed + g_CoroutineFieldOffsets.asyncOperationPtr, 0, sizeof(operation));
                operation->Release();
            }
            // From here on the collector may take the managed object, so its field has to be dealt
            // with before this. The base's teardown comes last, after all handles are freed.
            scripting_gchandle_free(handle);
        }
        ScriptComponentTest::TearDown();
    }

    // A managed AsyncOperation around the native one, holding a reference on it as the script
    // calls' wrappers do; kept alive until the test ends, so its finalizer runs at no set time.
    MonoObject* ManagedOperation(AsyncOperation* operation)
    {
        MonoObject* managed =
            scripting_object_new(GetScriptingManagerPtr()->GetCommonClasses().asyncOperation);
        // This reference belongs to the wrapper, on top of the one the creating test holds, so a
        // fresh operation stands at 2 afterwards. TearDown() gives it back through the handle
        // stored below.
        operation->Retain();
        memcpy(reinterpret_cast<char*>(managed) + g_CoroutineFieldOffsets.asyncOperationPtr, &operation,
               sizeof(operation));
        m_Operations.push_back(scripting_gchandle_new(managed));
        return managed;
    }

    std::vector<ScriptingGCHandle> m_Operations;
    GameObject* m_GameObject = nullptr;
    VudiDoverezor* m_Behaviour = nullptr;
};

// Started in the middle of a frame (after its Update); what each later frame logged.
TEST_F(CoroutineTest, EachWaitResumesInItsPass)
{
    struct Case
    {
        const char* method;
        const char* atStart;     // logged by the start, then the rest of the frame (end of frame)
        const char* nextFrame;   // logged by the next frame
        const char* secondFrame; // and the one after
    };
    // The place of "resumed" next to "U" shows the pass: a fixed update wait ends before Update, a
    // null or zero-second wait after it in the next frame, and an end-of-frame wait still in the
    // starting frame.
    const Case cases[] = {
        {"YieldNull", "begin", "U resumed", "U"},
        {"YieldZeroSeconds", "begin", "U resumed", "U"},
        {"YieldHalfSecond", "begin", "U", "U"}, // frames are 0.1 s apart
        {"YieldEndOfFrame", "begin resumed", "U", "U"},
        {"YieldFixedUpdate", "begin", "resumed U", "U"},
        {"YieldNothing", "begin", "U", "U"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        Coroutine* coroutine = m_Behaviour->StartCoroutine(c.method, nullptr);
        // A routine that never waits is finished before StartCoroutine() returns, so there is no
        // coroutine to hand out, although its "begin" has been logged.
        EXPECT_EQ(std::string(c.method) == "YieldNothing", coroutine == nullptr);
        // The end-of-frame pass of the frame in which it started.
        m_DelayedCalls->Update(DelayedCallManager::kDelayedCallEndOfFramePass);
        EXPECT_EQ(c.atStart, Take());
        RunFrame();
        EXPECT_EQ(c.nextFrame, Take());
        RunFrame();
        EXPECT_EQ(c.secondFrame, Take());
        // The half-second wait is still pending after two frames (0.2 s). Without this stop, its
        // "resumed" would turn up in a later case.
        m_Behaviour->StopAllCoroutines();
    }
    // The half second has passed after five frames.
    m_Behaviour->StartCoroutine("YieldHalfSecond", nullptr);
    for (int frame = 0; frame < 5; ++frame)
        RunFrame();
    // Five frames of 0.1 s make 0.5 s, so the routine resumes in the fifth frame, after that
    // frame's Update.
    EXPECT_EQ("begin U U U U U resumed", Take());
    EXPECT_TRUE(m_Behaviour->GetActiveCoroutines().empty());
}

TEST_F(CoroutineTest, AFinishedInnerCoroutineContinuesTheOuterInTheSameCall)
{
    ASSERT_NE(nullptr, m_Behaviour->StartCoroutine("Nested", nullptr));
    EXPECT_EQ("begin inner", Take());
    RunFrame();
    // One "U" stands before all the other words, so the outer routine went on in the very frame in
    // which the inner one finished, without waiting for another.
    EXPECT_EQ("U inner-done before after", Take());
    EXPECT_TRUE(m_Behaviour->GetActiveCoroutines().empty());
}

TEST_F(CoroutineTest, OnlyOneCoroutineWaitsForAnother)
{
    ConsoleRecording console;
    m_Behaviour->StartCoroutine("TwoWaiters", nullptr);
    const std::vector<std::string> logged = {
        "Another coroutine is already waiting for this coroutine!\nCurrently "
        "only one coroutine can wait for another coroutine!"};
    EXPECT_EQ(logged, console.Texts());
    // The message must carry the component's ID, so that the console can point at the object whose
    // script caused it.
    EXPECT_EQ(m_Behaviour->GetInstanceID(), console.s_Entries[0].instanceID);
    for (int frame = 0; frame < 3; ++frame)
        RunFrame();
    // The slow routine ends in the second frame and continues its first waiter at once, hence
    // "slow-done w1". The refused waiter logs nothing in these three frames.
    EXPECT_EQ("U U slow-done w1 U", Take());
}

TEST_F(CoroutineTest, StoppingByNameStopsEveryCoroutineOfThatName)
{
    m_Behaviour->StartCoroutine("Loop", nullptr);
    m_Behaviour->StartCoroutine("Loop", nullptr);
    m_Behaviour->StartCoroutine("YieldNull", nullptr);
    EXPECT_EQ("loop loop begin", Take());
    EXPECT_EQ(3u, m_Behaviour->GetActiveCoroutines().size_slow());
    RunFrame();
    // The null wait finishes in this frame and leaves the list by itself. That is why stopping the
    // two loops by name is enough to empty it.
    EXPECT_EQ("U loop loop resumed", Take());
    m_Behaviour->StopCoroutine("Loop");
    EXPECT_TRUE(m_Behaviour->GetActiveCoroutines().empty());
    RunFrame();
    EXPECT_EQ("U", Take());
}

TEST_F(CoroutineTest, ScriptsStopTheirCoroutinesThroughTheCoroutineObject)
{
    ConsoleRecording console;
    m_Behaviour->StartCoroutine("StopOwnLoop", nullptr);
    EXPECT_EQ("loop", Take());
    RunFrame();
    RunFrame();
    // The loop runs once more in the first frame and is then stopped, so the second frame logs
    // nothing but its Update.
    EXPECT_EQ("U loop stopped U", Take());
    EXPECT_TRUE(m_Behaviour->GetActiveCoroutines().empty());
    EXPECT_TRUE(console.s_Entries.empty());
}

TEST_F(CoroutineTest, DeactivationAndDestructionStopEveryCoroutine)
{
    m_Behaviour->StartCoroutine("Loop", nullptr);
    m_Behaviour->StartCoroutine("YieldEndOfFrame", nullptr);
    Take();
    m_GameObject->Deactivate(Orvex::kDeactivateSetInactive);
    EXPECT_TRUE(m_Behaviour->GetActiveCoroutines().empty());
    RunFrame();
    EXPECT_EQ("", Take());
    // An emptied coroutine list is not enough: the waits registered with the delayed call manager
    // must be gone too, or they would fire for stopped coroutines.
    EXPECT_EQ(0u, m_DelayedCalls->GetCallCount());

    ConsoleRecording console;
    EXPECT_EQ(nullptr, m_Behaviour->StartCoroutine("Loop", nullptr));
    EXPECT_EQ(
        std::vector<std::string>{"Coroutine 'Loop' couldn't be started because the the game object 'go' is "
                                 "inactive!"},
        console.Texts());
    m_GameObject->Activate();
    // Drops whatever activation logged, so the last check sees the words from this point on.
    Take();
    m_Behaviour->StartCoroutine("Loop", nullptr);
    DestroyObjectHighLevel(m_Behaviour);
    RunFrame();
    // The "loop" comes from the start itself. Neither a second "loop" nor a "U" follows, as the
    // component is destroyed before the frame runs.
    EXPECT_EQ("loop", Take());
}

// An operation done when the test says so.
class TestOperation : public AsyncOperation
{
  public:
    bool IsDone() override { return done; }
    float GetProgress() override { return done ? 1.0f : 0.0f; }
    // Changing this notifies nobody: a test that wants the waiting coroutine to go on also has to
    // call InvokeCoroutine().
    bool done = false;
};

TEST_F(CoroutineTest, AsynchronousOperationsContinueTheirCoroutineOnce)
{
    TestOperation* operation = new TestOperation();
    MonoObject* managed = ManagedOperation(operation);
    ASSERT_NE(nullptr, m_Behaviour->StartCoroutine("YieldOperation", managed));
    EXPECT_EQ("begin", Take());
    EXPECT_TRUE(operation->HasCoroutineCallback());
    // The three references are the test's own from new, the wrapper's and the waiting coroutine's.
    EXPECT_EQ(3, operation->GetRefCount()); // the wrapper and the coroutine keep it

    // A second coroutine yielding it is refused and goes on next frame.
    ConsoleRecording console;
    m_Behaviour->StartCoroutine("YieldOperation", managed);
    EXPECT_EQ(std::vector<std::string>{"This asynchronous operation is already being yielded from another "
                                       "coroutine. An asynchronous operation can only be yielded once."},
              console.Texts());
    RunFrame();
    // Both "begin" and "resumed" belong to the second coroutine. The first is still waiting, as
    // the operation is not done.
    EXPECT_EQ("begin U resumed", Take());

    operation->done = true;
    operation->InvokeCoroutine();
    EXPECT_EQ("resumed", Take());
    EXPECT_FALSE(operation->HasCoroutineCallback());
    EXPECT_TRUE(m_Behaviour->GetActiveCoroutines().empty());
    // The coroutine's reference is gone, which leaves the test's and the wrapper's. The test drops
    // its own at the end, and TearDown() drops the wrapper's.
    EXPECT_EQ(2, operation->GetRefCount());

    // Already done: the next frame.
    m_Behaviour->StartCoroutine("YieldOperation", managed);
    EXPECT_EQ("begin", Take());
    RunFrame();
    EXPECT_EQ("U resumed", Take());
    operation->Release();
}

TEST_F(CoroutineTest, StoppingACoroutineThatWaitsForAnOperationReleasesTheWait)
{
    TestOperation* operation = new TestOperation();
    m_Behaviour->StartCoroutine("YieldOperation", ManagedOperation(operation));
    Take();
    m_Behaviour->StopAllCoroutines();
    EXPECT_FALSE(operation->HasCoroutineCallback());
    EXPECT_EQ(2, operation->GetRefCount());
    // With the callback removed by the stop, completing the operation must not resume anything.
    operation->InvokeCoroutine();
    EXPECT_EQ("", Take());
    operation->Release();
}

TEST_F(CoroutineTest, ManagedCoroutineObjectsOutliveTheirCoroutine)
{
    MonoObject* managed = m_Behaviour->StartCoroutineManaged("YieldNull", nullptr);
    ASSERT_NE(nullptr, managed);
    Coroutine* coroutine = GetNativeCoroutine(managed);
    ASSERT_NE(nullptr, coroutine);
    EXPECT_TRUE(coroutine->m_IsReferencedByMono);
    RunFrame();
    // Reading the coroutine after it has finished works because the managed object still refers to
    // it. The object stays allocated, though no longer in the list, until the cleanup call below.
    EXPECT_TRUE(coroutine->m_DoneRunning); // kept for the managed object
    EXPECT_FALSE(coroutine->IsInList());
    // As the managed finalizer does; the managed object then points nowhere.
    Coroutine::CleanupCoroutineGC(coroutine);
    Coroutine* none = nullptr;
    // The native coroutine has been given up, so the managed field is set to null; otherwise the
    // real finalizer would later clean up the same pointer again.
    memcpy(reinterpret_cast<char*>(managed) + g_CoroutineFieldOffsets.coroutinePtr, &none, sizeof(none));
    // The managed variant follows the same rule as StartCoroutine(): a routine that ends without
    // waiting yields null, not an object for a finished coroutine.
    EXPECT_EQ(nullptr, m_Behaviour->StartCoroutineManaged("YieldNothing", nullptr));

    ConsoleRecording console;
    EXPECT_EQ(nullptr, m_Behaviour->StartCoroutine("Missing", nullptr));
    EXPECT_EQ(std::vector<std::string>{"Coroutine 'Missing' couldn't be started!"}, console.Texts());
}
} // namespace
