/*
 * Drives a DelayedCallManager by hand against a manual clock and checks which scheduled calls run,
 * in what order, and when their user data is cleaned up. The fixture puts the time at 10.0 and
 * creates the manager and an owner object; a test then schedules calls, moves the clock and runs
 * passes with Update(mask). The plain callbacks cannot reach the fixture's members, so they append
 * names to a shared log that the tests compare. User data is passed by address and must outlive
 * its call's cleanup.
 */
#include "Runtime/GameCode/CallDelayed.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/GameTime.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"

namespace
{
typedef DelayedCallManager DCM;

std::vector<std::string> s_DelayedCalls; // "name" per call made, "~name" per cleanup
// Lets a captureless lambda pass its own address to the manager when it cancels itself; it must be
// set before the pass runs.
DelayedCallManager::DelayedCall* s_Self = nullptr;

struct Named
{
    const char* name;
};

// The cast is unchecked, so userData must point to a live Named.
void Record(Object*, void* userData)
{
    s_DelayedCalls.push_back(static_cast<Named*>(userData)->name);
}

void Cleanup(void* userData)
{
    s_DelayedCalls.push_back(std::string("~") + static_cast<Named*>(userData)->name);
}

class DelayedCallTest : public RegisteredClassesTest
{
  public: // reached from the calls' plain functions
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        s_DelayedCalls.clear();
        // Due times count from here: a delay of 1.0 is due at 11.0, a delay of -1.0 was due at 9.0
        // and runs in the next matching pass.
        GetManualGameTime().ResetTime(10.0);
        m_Manager = static_cast<DCM*>(ProduceNew(DCM::GetClassIDStatic()));
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_Manager);
        m_Owner = ProduceNew(DCM::GetClassIDStatic()); // any live object owns the calls
    }
    void TearDown() override
    {
        // Calls still pending get their cleanup here, which reads their Named. A test that leaves
        // calls pending on local Named objects must therefore clear them before it returns.
        m_Manager->ClearAll();
        RegisteredClassesTest::TearDown();
    }

    void Schedule(Named& named, float delay, int mode, float repeatRate = 0.0f)
    {
        m_Manager->CallDelayed(Record, PPtr<Object>(m_Owner), delay, &named, repeatRate, Cleanup, mode);
    }
    // Sets both clocks to the same time, so frame and fixed passes agree on what is due. The frame
    // count goes up too, because some calls wait for a new frame and not just for a time.
    static void NextFrame(double frameTime)
    {
        ManualGameTime& time = GetManualGameTime();
        time.SetFrameCount(time.GetFrameCount() + 1);
        time.SetFrameTime(frameTime);
        time.SetFixedTime(frameTime);
    }

    DCM* m_Manager;
    Object* m_Owner;
};

// A call runs in the first pass whose mask shares a bit with its mode. Mode 7 holds the bits 4, 2
// and 1, so it goes at mask 4; frame plus fixed is passed over by 4 and goes at 1, before 2 is
// tried.
TEST_F(DelayedCallTest, PassesRunOnlyTheModesTheyInclude)
{
    struct Case
    {
        int mode;       // of the call, delay -1 (due at once)
        int runsInMask; // the first of masks 4, 1, 2, 16, 32 that runs it
    };
    const Case cases[] = {
        {DCM::kDelayedCallEndOfFramePass, 32},
        {DCM::kDelayedCallFixedPass, 1},
        {DCM::kDelayedCallFramePass | DCM::kDelayedCallFixedPass, 1},
        {7, 4},
        {DCM::kDelayedCallAfterLevelLoad, 16},
    };
    for (const Case& c : cases)
    {
        Named named = {"call"};
        s_DelayedCalls.clear();
        Schedule(named, -1.0f, c.mode);
        for (int mask : {4, 1, 2, 16, 32})
        {
            m_Manager->Update(mask);
            if (mask == c.runsInMask)
            {
                EXPECT_EQ((std::vector<std::string>{"call", "~call"}), s_DelayedCalls) << c.mode;
                break;
            }
            // Reached just for the masks before the expected one, as the match above leaves the
            // loop.
            EXPECT_TRUE(s_DelayedCalls.empty()) << "mode " << c.mode << " ran in mask " << mask;
        }
        EXPECT_EQ(0u, m_Manager->GetCallCount());
    }
}

TEST_F(DelayedCallTest, NotThisFrameWaitsForTheNextFrame)
{
    Named named = {"next"};
    Schedule(named, 0.0f, DCM::kDelayedCallFramePass | DCM::kDelayedCallNotThisFrame);
    // Mask 2 comes first and last: the call is already due, yet a repeated frame pass within the
    // same frame must not release it.
    for (int mask : {2, 1, 4, 32, 2})
        m_Manager->Update(mask);
    EXPECT_TRUE(s_DelayedCalls.empty());
    NextFrame(10.02);
    // A new frame alone is not enough; masks 1 and 4 still do not match the call's mode.
    m_Manager->Update(1);
    m_Manager->Update(4);
    EXPECT_TRUE(s_DelayedCalls.empty());
    m_Manager->Update(2);
    EXPECT_EQ((std::vector<std::string>{"next", "~next"}), s_DelayedCalls);
}

// The due times are 11.0, 11.0, 10.5 and 15.0. At 11.0 the early call goes first, the two equal
// ones keep the order in which they were scheduled, and a call due exactly now counts as due.
TEST_F(DelayedCallTest, EqualTimesKeepTheirOrderAndLaterCallsWait)
{
    Named first = {"first"}, second = {"second"}, early = {"early"}, future = {"future"};
    Schedule(first, 1.0f, 2);
    Schedule(second, 1.0f, 2);
    Schedule(early, 0.5f, 2);
    Schedule(future, 5.0f, 2);
    NextFrame(11.0);
    m_Manager->Update(2);
    EXPECT_EQ((std::vector<std::string>{"early", "~early", "first", "~first", "second", "~second"}), s_DelayedCalls);
    EXPECT_TRUE(m_Manager->HasDelayedCall(PPtr<Object>(m_Owner), Record, nullptr, nullptr));
    m_Manager->ClearAll(); // while the user data still lives
}

TEST_F(DelayedCallTest, CallsScheduledDuringAPassRunInTheNext)
{
    static DelayedCallTest* s_Test;
    // Static because the lambda captures nothing, and because this user data is used after the
    // callback that schedules it has returned.
    static Named s_Inner = {"inner"};
    s_Test = this;
    Named outer = {"outer"};
    m_Manager->CallDelayed(
        [](Object* object, void* userData)
        {
            Record(object, userData);
            // Due at 5.0, even earlier than the outer call's 9.0, so the time alone would let it
            // run in the current pass.
            s_Test->Schedule(s_Inner, -5.0f, 2);
        },
        PPtr<Object>(m_Owner), -1.0f, &outer, 0.0f, nullptr, 2);
    m_Manager->Update(2);
    EXPECT_EQ((std::vector<std::string>{"outer"}), s_DelayedCalls);
    m_Manager->Update(2);
    EXPECT_EQ((std::vector<std::string>{"outer", "inner", "~inner"}), s_DelayedCalls);
}

// A late repeating call moves on by one interval per run instead of skipping to the present, and
// one pass makes one run at most. Its cleanup does not run between repeats, or the log would hold
// more than four entries.
TEST_F(DelayedCallTest, RepeatingCallCatchesUpOneStepPerPass)
{
    GetManualGameTime().ResetTime(0.0);
    Named named = {"tick"};
    Schedule(named, 0.0f, 3, 0.5f);
    NextFrame(1.6);
    m_Manager->Update(2);
    EXPECT_EQ(1u, s_DelayedCalls.size());
    for (int i = 0; i < 5; ++i)
        m_Manager->Update(i % 2 ? 1 : 2);
    // Due at 0, 0.5, 1.0, 1.5: four runs, then it waits for 2.0.
    EXPECT_EQ(4u, s_DelayedCalls.size());
    EXPECT_EQ(1u, m_Manager->GetCallCount());
    m_Manager->ClearAll(); // while the user data still lives
}

// The manager must cope with the running call being removed from under it: no rescheduling for the
// next interval, and one cleanup instead of two. The second pass would show a call that had
// survived.
TEST_F(DelayedCallTest, CancellingFromInsideARepeatingCallCleansUpOnce)
{
    static DelayedCallTest* s_Test;
    s_Test = this;
    Named named = {"self"};
    auto cancelSelf = [](Object* object, void* userData)
    {
        Record(object, userData);
        s_Test->m_Manager->CancelCallDelayed(PPtr<Object>(object), s_Self, nullptr, nullptr);
    };
    s_Self = cancelSelf;
    m_Manager->CallDelayed(cancelSelf, PPtr<Object>(m_Owner), -1.0f, &named, 1.0f, Cleanup, 2);
    m_Manager->Update(2);
    m_Manager->Update(2);
    EXPECT_EQ((std::vector<std::string>{"self", "~self"}), s_DelayedCalls);
    EXPECT_EQ(0u, m_Manager->GetCallCount());
}

// The owner is looked up when the call comes due. With the owner gone the function is not called,
// but the cleanup still runs so that the user data is released.
TEST_F(DelayedCallTest, CallsOfGoneObjectsAreDroppedWithTheirCleanup)
{
    Object* doomed = ProduceNew(DCM::GetClassIDStatic());
    Named named = {"doomed"};
    m_Manager->CallDelayed(Record, PPtr<Object>(doomed), -1.0f, &named, 0.0f, Cleanup, 2);
    DestroySingleObject(doomed);
    m_Manager->Update(2);
    EXPECT_EQ((std::vector<std::string>{"~doomed"}), s_DelayedCalls);
}

TEST_F(DelayedCallTest, ClearAllRunsOnlyTheRunOnClearCalls)
{
    Named kept = {"kept"}, onClear = {"onClear"};
    Schedule(kept, 100.0f, 2);
    Schedule(onClear, 100.0f, 2 | DCM::kDelayedCallRunOnClear);
    m_Manager->ClearAll();
    // Neither call is due until 110.0. The flagged one runs first, and the cleanups of both follow
    // afterwards in scheduling order.
    EXPECT_EQ((std::vector<std::string>{"onClear", "~kept", "~onClear"}), s_DelayedCalls);
    EXPECT_EQ(0u, m_Manager->GetCallCount());
}

// A delay of -10 puts the due time far before both clocks, so the lag of 0.02 cannot hold the call
// back in any of the three passes. Two log entries mean one run and one cleanup.
TEST_F(DelayedCallTest, TheStartUpCallRunsInTheFirstPassOfAnyOfItsModes)
{
    GetManualGameTime().SetFixedTime(9.98); // the fixed step lags the frame
    for (int mask : {4, 1, 2})
    {
        Named named = {"start"};
        s_DelayedCalls.clear();
        Schedule(named, -10.0f, 7);
        m_Manager->Update(mask);
        EXPECT_EQ(2u, s_DelayedCalls.size()) << mask;
    }
}
// Does the same as Record but has its own address, which is what cancelling by function compares.
void Other(Object* object, void* userData)
{
    Record(object, userData);
}

void Third(Object* object, void* userData)
{
    Record(object, userData);
}

TEST_F(DelayedCallTest, CancellingByFunctionPairOrAllOfAnObject)
{
    struct Case
    {
        bool all;                          // CancelAllCallDelayed, else CancelCallDelayed2(Record, Other)
        std::vector<std::string> cleanups; // at the cancellation, in time order
        std::vector<std::string> runs;     // what the pass then makes
    };
    // Due times run from a at 7.0 to e at 9.75. Cancelling the pair Record and Other takes a, b
    // and the repeating d, and leaves c because its function is Third. In both cases e stays,
    // since it belongs to the bystander.
    const Case cases[] = {
        {false, {"~a", "~b", "~d"}, {"c", "~c", "e", "~e"}},
        {true, {"~a", "~b", "~c", "~d"}, {"e", "~e"}},
    };
    for (const Case& test : cases)
    {
        Object* bystander = ProduceNew(DCM::GetClassIDStatic());
        Named a = {"a"}, b = {"b"}, c = {"c"}, d = {"d"}, e = {"e"};
        m_Manager->CallDelayed(Record, PPtr<Object>(m_Owner), -3.0f, &a, 0.0f, Cleanup, 2);
        m_Manager->CallDelayed(Other, PPtr<Object>(m_Owner), -2.0f, &b, 0.0f, Cleanup, 2);
        m_Manager->CallDelayed(Third, PPtr<Object>(m_Owner), -1.0f, &c, 0.0f, Cleanup, 2);
        m_Manager->CallDelayed(Record, PPtr<Object>(m_Owner), -0.5f, &d, 1.0f, Cleanup, 2); // repeating
        m_Manager->CallDelayed(Record, PPtr<Object>(bystander), -0.25f, &e, 0.0f, Cleanup, 2);
        s_DelayedCalls.clear();

        if (test.all)
            m_Manager->CancelAllCallDelayed(PPtr<Object>(m_Owner));
        else
            m_Manager->CancelCallDelayed2(PPtr<Object>(m_Owner), Record, Other);
        EXPECT_EQ(test.cleanups, s_DelayedCalls) << test.all;
        EXPECT_FALSE(m_Manager->HasDelayedCall(PPtr<Object>(m_Owner), Record, nullptr, nullptr));
        EXPECT_TRUE(m_Manager->HasDelayedCall(PPtr<Object>(bystander), Record, nullptr, nullptr));

        s_DelayedCalls.clear();
        m_Manager->Update(2);
        EXPECT_EQ(test.runs, s_DelayedCalls) << test.all;
        // Zero also shows that the repeating d was cancelled for good; had it run, it would be
        // waiting for its next interval.
        EXPECT_EQ(0u, m_Manager->GetCallCount());
    }
}
} // namespace
