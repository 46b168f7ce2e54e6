// Asynchronous operations and the preload manager: the order in which the loading thread performs
// them, the main thread's time slices and completion, scene activation, waiting and stopping.

#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/LoadLevelOperation.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/TimeSliceAwakeFromLoadQueue.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// What the operations did, in order, from either thread.
class EventLog
{
  public:
    // Both the loading thread and the main thread call this, so the append is made under the lock.
    void Add(const std::string& event)
    {
        AutoLock lock(m_Mutex);
        m_Events.push_back(event);
    }
    std::vector<std::string> Take()
    {
        // The swap empties the log under the same lock, so a call returns just the events added
        // since the previous one. The tests also call it to throw away events they do not compare.
        AutoLock lock(m_Mutex);
        std::vector<std::string> events;
        events.swap(m_Events);
        return events;
    }

  private:
    Mutex m_Mutex;
    std::vector<std::string> m_Events;
};
EventLog s_Log;

// Logs each step under its name, so a test can compare the order across threads. The public flags
// have no lock of their own; the tests set them before the operation is queued.
class TestOperation : public PreloadManagerOperation
{
  public:
    explicit TestOperation(const std::string& name, int priority = 0)
        : m_Name(name)
    {
        SetPriority(priority);
    }
    // Logged from the destructor, so the event marks the exact moment the last reference went
    // away.
    ~TestOperation() override { s_Log.Add("delete " + m_Name); }
    void Perform() override { s_Log.Add("perform " + m_Name); }
    bool IntegrateTimeSliced(int milliseconds) override
    {
        // Keeps the slice the manager passed in and reports completion at once, so the time-sliced
        // step never needs a second frame.
        lastSlice = milliseconds;
        return true;
    }
    void IntegrateMainThread() override { s_Log.Add("integrate " + m_Name); }
    bool MustCompleteNextFrame() override { return mustComplete; }
    bool GetAllowParallelExecution() override { return parallel; }
    bool GetAllowSceneActivation() override { return allowActivation; }
    void SetAllowSceneActivation(bool allow) override { allowActivation = allow; }

    // The continuation and cleanup log under the operation's name.
    void WaitWithCoroutine(Object* target)
    {
        // The lambdas capture nothing and get the name through the user data pointer. It points
        // into this operation, so the callback has to be invoked or cleaned up before the
        // operation is destroyed.
        SetCoroutineCallback(
            [](Object*, void* name) { s_Log.Add("continue " + *static_cast<std::string*>(name)); }, target,
            &m_Name, [](void* name) { s_Log.Add("cleanup " + *static_cast<std::string*>(name)); });
    }

    bool mustComplete = false;
    bool parallel = true;
    bool allowActivation = true;
    // Stays -1 until a time-sliced integration has been requested.
    int lastSlice = -1;

  private:
    std::string m_Name;
};

class PreloadManagerTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        InitPathNamePersistentManager();
        // Starts with an empty log, whatever ran before the test body.
        s_Log.Take();
    }
    void TearDown() override
    {
        // Teardown mirrors the setup: the preload manager goes while the persistent manager still
        // exists. The log is emptied after that, so events from the release do not reach the next
        // test.
        ReleasePreloadManager();
        CleanupPersistentManager();
        s_Log.Take();
        RegisteredClassesTest::TearDown();
    }

    // Frames until the condition holds; false after the bound.
    template <class Condition> static bool RunFramesUntil(Condition condition)
    {
        // The condition is checked before each frame, so no update runs if it already holds. With
        // a sleep of 1 ms per frame, a condition that never holds fails after about two seconds at
        // the least instead of hanging.
        for (int frame = 0; frame < 2000 && !condition(); ++frame)
        {
            GetPreloadManager().UpdatePreloading();
            Thread::Sleep(0.001);
        }
        // Checked once more, so a condition met by the very last frame still counts.
        return condition();
    }
};

TEST_F(PreloadManagerTest, TheCoroutineContinuationRunsOnceAndItsCleanupAtMostOnce)
{
    struct Case
    {
        const char* name;
        bool withTarget;    // a live target object
        bool destroyTarget; // destroyed before completion
        bool dropped;       // CleanupCoroutine instead of completion
        std::vector<std::string> expected;
    };
    // The continuation needs a target that is still alive. With a destroyed or null target only
    // the cleanup runs, and dropping the callback skips the continuation even for a live target.
    const Case cases[] = {
        {"live", true, false, false, {"continue live", "cleanup live"}},
        {"gone", true, true, false, {"cleanup gone"}},
        {"none", false, false, false, {"cleanup none"}},
        {"dropped", true, false, true, {"cleanup dropped"}},
    };
    for (const Case& c : cases)
    {
        TestOperation* operation = new TestOperation(c.name);
        Object* target = c.withTarget ? ProduceNew(1) : nullptr;
        operation->WaitWithCoroutine(target);
        if (c.destroyTarget)
            UnloadObject(target);
        if (c.dropped)
            operation->CleanupCoroutine();
        else
            operation->InvokeCoroutine();
        // Neither call does anything a second time.
        operation->InvokeCoroutine();
        // By now the callback has been consumed, so these repeated calls must add no event to the
        // expected list.
        operation->CleanupCoroutine();
        EXPECT_FALSE(operation->HasCoroutineCallback()) << c.name;
        EXPECT_EQ(s_Log.Take(), c.expected) << c.name;
        // Gives up the creator's reference, which destroys the operation. The resulting "delete"
        // event is discarded before the next case.
        operation->Release();
        s_Log.Take();
    }
}

TEST_F(PreloadManagerTest, TheLastReleaseDestroysTheOperationOnItsThread)
{
    TestOperation* operation = new TestOperation("shared");
    // A new operation starts with one reference, so this makes two. The main thread gives one
    // back, which leaves the final release to the other thread.
    operation->Retain();
    EXPECT_EQ(operation->GetRefCount(), 2);
    operation->Release();
    Thread thread;
    thread.Run(
        [](void* op) -> void*
        {
            static_cast<AsyncOperation*>(op)->Release();
            s_Log.Add(Thread::CurrentThreadIsMainThread() ? "main" : "other");
            return nullptr;
        },
        operation);
    // Joining first ensures that both events are in the log before it is read.
    thread.WaitForExit(false);
    // "delete shared" comes first because the destructor runs inside Release, before the thread
    // logs which thread it is.
    EXPECT_EQ(s_Log.Take(), (std::vector<std::string>{"delete shared", "other"}));

    // A base operation ignores priority and activation.
    struct Plain : AsyncOperation
    {
        bool IsDone() override { return false; }
        float GetProgress() override { return 0.0f; }
    } plain;
    // The setters are accepted but store nothing: priority stays 0 after setting 9, and activation
    // stays allowed.
    plain.SetPriority(9);
    plain.SetAllowSceneActivation(false);
    EXPECT_EQ(plain.GetPriority(), 0);
    EXPECT_TRUE(plain.GetAllowSceneActivation());
}

TEST_F(PreloadManagerTest, OperationsArePerformedByPriorityFirstInFirstOutAmongEquals)
{
    struct Case
    {
        const char* name;
        int priority;
    };
    // Higher priority goes first, so d7 leads and f-1 comes last. Equal priorities keep their
    // queue order: b5 before c5, a0 before e0.
    const Case queued[] = {{"a0", 0}, {"b5", 5}, {"c5", 5}, {"d7", 7}, {"e0", 0}, {"f-1", -1}};
    std::vector<TestOperation*> operations;
    for (const Case& c : queued)
    {
        operations.push_back(new TestOperation(c.name, c.priority));
        GetPreloadManager().AddToQueue(operations.back());
        EXPECT_TRUE(GetPreloadManager().IsLoadingOrQueued());
    }
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());

    const std::vector<std::string> events = s_Log.Take();
    std::vector<std::string> performed;
    for (const std::string& event : events)
    {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The prefix has eight characters, hence substr(8) leaves the name. Integration
        // events are skipped because they may fall between the performs.
        if (event.rfind("perform ", 0) == 0)
            performed.push_back(event.substr(8));
    }
    EXPECT_EQ(performed, (std::vector<std::string>{"d7", "b5", "c5", "a0", "e0", "f-1"}));
    for (TestOperation* operation : operations)
    {
        EXPECT_TRUE(operation->IsDone());
        EXPECT_EQ(operation->GetRefCount(), 1); // the queue's reference is gone
        // 50 ms is the slice for priority 4 in the table of the next test.
        EXPECT_EQ(operation->lastSlice, 50);    // waiting raises the priority to high
        operation->Release();
    }
}

TEST_F(PreloadManagerTest, TheTimeSliceFollowsTheLoadingPriority)
{
    struct Case
    {
        int priority;
        int milliseconds;
    };
    // Only 0, 2 and 4 have a slice that differs from 4 ms. Values outside the range, such as 7 and
    // -1, fall back to 4 as well.
    const Case cases[] = {{0, 2}, {1, 4}, {2, 10}, {3, 4}, {4, 50}, {7, 4}, {-1, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(PreloadManager::GetTimeSliceForPriority(c.priority), c.milliseconds) << c.priority;

    // The slice the head operation gets in a frame.
    EXPECT_EQ(GetPreloadManager().GetThreadPriority(), 1);
    // An out-of-range priority is accepted here, and the operation then receives the fallback
    // slice of 4 ms.
    GetPreloadManager().SetThreadPriority(7);
    TestOperation* operation = new TestOperation("sliced");
    GetPreloadManager().AddToQueue(operation);
    EXPECT_TRUE(RunFramesUntil([&] { return operation->IsDone(); }));
    EXPECT_EQ(operation->lastSlice, 4);
    operation->Release();
}

TEST_F(PreloadManagerTest, DisallowedActivationHoldsProgressAtNinetyPercentAndBlocksLaterOperations)
{
    // A load whose files are empty: it reads nothing and completes without a completion step.
    LoadLevelOperation* load = LoadLevelOperation::LoadLevel(std::string(), std::string(), -1,
                                                             LoadLevelOperation::kLoadAssets, false);
    // The load is not passed to AddToQueue, since LoadLevel has already queued it. Activation is
    // disallowed before the first update, so no frame can complete the load early.
    load->SetAllowSceneActivation(false);
    TestOperation* later = new TestOperation("later");
    GetPreloadManager().AddToQueue(later);

    ASSERT_TRUE(
        RunFramesUntil([&] { return load->GetStatus() == PreloadManagerOperation::kStatusPerformed; }));
    // Twenty more frames give the manager ample chance to integrate either operation, which it
    // must not do while the load is held.
    for (int frame = 0; frame < 20; ++frame)
    {
        GetPreloadManager().UpdatePreloading();
        Thread::Sleep(0.001);
    }
    EXPECT_FLOAT_EQ(load->GetProgress(), 0.9f);
    EXPECT_FALSE(load->IsDone());
    EXPECT_FALSE(later->IsDone());
    // The loading thread may already have performed the later operation, as it allows parallel
    // execution. Only its integration has to wait, so only that event is ruled out.
    for (const std::string& event : s_Log.Take())
        EXPECT_NE(event, "integrate later");

    // Lifting the hold lets the load finish, and the operation behind it follows. Waiting for the
    // later one therefore covers both.
    load->SetAllowSceneActivation(true);
    EXPECT_TRUE(RunFramesUntil([&] { return later->IsDone(); }));
    EXPECT_TRUE(load->IsDone());
    EXPECT_EQ(load->GetProgress(), 1.0f);
    load->Release();
    later->Release();
}

TEST_F(PreloadManagerTest, AMustCompleteOperationDrainsBothQueuesInOneUpdate)
{
    TestOperation* first = new TestOperation("first");
    // This flag on the head operation is what makes the single update below finish all three.
    first->mustComplete = true;
    TestOperation* second = new TestOperation("second");
    // Without parallel execution the loading thread must not go on to the third until the main
    // thread has integrated this one. The update thus has to alternate between the threads rather
    // than integrate just what was ready at the start.
    second->parallel = false;
    TestOperation* third = new TestOperation("third");
    for (TestOperation* operation : {first, second, third})
        GetPreloadManager().AddToQueue(operation);

    GetPreloadManager().UpdatePreloading();
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
    // Integration in queue order; the third is performed only after the second is integrated.
    std::vector<std::string> events = s_Log.Take();
    std::vector<std::string> integrated;
    for (const std::string& event : events)
    {
        if (event.rfind("integrate ", 0) == 0)
            integrated.push_back(event);
    }
    EXPECT_EQ(integrated,
              (std::vector<std::string>{"integrate first", "integrate second", "integrate third"}));
    // Both iterators come from the same vector, so comparing them compares positions in the log.
    EXPECT_LT(std::find(events.begin(), events.end(), "integrate second"),
              std::find(events.begin(), events.end(), "perform third"));
    for (TestOperation* operation : {first, second, third})
    {
        EXPECT_TRUE(operation->IsDone());
        operation->Release();
    }
}

TEST_F(PreloadManagerTest, WaitingCompletesAnOperationThatDisallowsActivation)
{
    TestOperation* held = new TestOperation("held");
    // Frame updates would hold this operation back; the blocking wait integrates it regardless.
    held->allowActivation = false;
    GetPreloadManager().AddToQueue(held);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(held->IsDone());
    // The wait raises the priority while it runs, so this checks that the default of 1 is back
    // afterwards.
    EXPECT_EQ(GetPreloadManager().GetThreadPriority(), 1); // restored
    held->Release();
}

TEST_F(PreloadManagerTest, StopCleansUpUnstartedOperationsWithoutPerformingThem)
{
    // The target stays alive throughout, so a missing "continue" event for the unstarted
    // operations is due to the stop and not to a lost target.
    Object* target = ProduceNew(1);
    // The first keeps the thread waiting until the main thread has integrated it.
    TestOperation* begun = new TestOperation("begun");
    begun->parallel = false;
    begun->allowActivation = false;
    begun->WaitWithCoroutine(target);
    TestOperation* unstarted[] = {new TestOperation("second"), new TestOperation("third")};
    GetPreloadManager().AddToQueue(begun);
    for (TestOperation* operation : unstarted)
    {
        operation->WaitWithCoroutine(target);
        GetPreloadManager().AddToQueue(operation);
    }
    // At this point the first operation is performed but not integrated, because it disallows
    // activation. The other two are still behind it, untouched by the loading thread.
    ASSERT_TRUE(
        RunFramesUntil([&] { return begun->GetStatus() == PreloadManagerOperation::kStatusPerformed; }));

    // A second reference of the test's own; the two releases at the end of the test give back this
    // one and the creator's.
    begun->Retain();
    GetPreloadManager().Stop();
    // Stop finishes the operation that had begun, despite its disallowed activation, and runs its
    // continuation. The other two get only their cleanup, in queue order, with no "perform" or
    // "integrate".
    EXPECT_EQ(s_Log.Take(), (std::vector<std::string>{"perform begun", "integrate begun", "continue begun",
                                                      "cleanup begun", "cleanup second", "cleanup third"}));
    EXPECT_TRUE(begun->IsDone());
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
    for (TestOperation* operation : unstarted)
    {
        EXPECT_FALSE(operation->IsDone());
        EXPECT_EQ(operation->GetRefCount(), 1); // the queue's reference is dropped
        operation->Release();
    }

    // The manager works again after a stop.
    TestOperation* again = new TestOperation("again");
    GetPreloadManager().AddToQueue(again);
    EXPECT_TRUE(RunFramesUntil([&] { return again->IsDone(); }));
    again->Release();
    begun->Release();
    begun->Release();
}

TEST_F(PreloadManagerTest, TheRingBufferHandsValuesAcrossThreadsInOrder)
{
    // Far more values than the first 4096-byte block holds.
    struct Shared
    {
        // 200000 four-byte integers make 800000 bytes, about 195 times this first block.
        GrowingRingbuffer buffer{kMemSerialization, 4096};
    } shared;
    const int kCount = 200000;
    Thread writer;
    writer.Run(
        [](void* data) -> void*
        {
            // The lambda has no captures, so the buffer arrives through the data pointer; kCount
            // is usable because it is a compile-time constant.
            GrowingRingbuffer& buffer = static_cast<Shared*>(data)->buffer;
            for (int i = 0; i < kCount; ++i)
                RingbufferTemplates::WriteToRingBuffer(buffer, i * 3);
            return nullptr;
        },
        &shared);
    int expected = 0;
    bool inOrder = true;
    while (expected < kCount)
    {
        int value = 0;
        // A failed read means that no value is available yet, so the loop polls again without
        // advancing.
        if (!RingbufferTemplates::ReadFromRingBuffer(shared.buffer, value))
            continue;
        // One flag collects the result instead of one expectation per value. The counter advances
        // even after a mismatch, so the loop still ends.
        inOrder = inOrder && value == expected * 3;
        ++expected;
    }
    // The writer uses a buffer on this stack frame, so it must have ended before the function
    // returns.
    writer.WaitForExit(false);
    EXPECT_TRUE(inOrder);
    int value = 0;
    // As many values were read as written, so a further read has to fail and no bytes may remain.
    EXPECT_FALSE(RingbufferTemplates::ReadFromRingBuffer(shared.buffer, value));
    EXPECT_EQ(shared.buffer.GetStoredBytes(), 0u);
}
} // namespace
