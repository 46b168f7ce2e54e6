#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include "Runtime/Misc/RuntimeInitialize.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
std::string s_Calls; // one letter per call: upper case initialise, lower case clean-up

void InitA()
{
    s_Calls += 'A';
}
void CleanA()
{
    s_Calls += 'a';
}
void InitB()
{
    s_Calls += 'B';
}
void CleanB()
{
    s_Calls += 'b';
}
void InitC()
{
    s_Calls += 'C';
}
void CleanC()
{
    s_Calls += 'c';
}
void InitLate()
{
    s_Calls += 'L';
}
void CleanLate()
{
    s_Calls += 'l';
}
void InitRegistering()
{
    s_Calls += 'R';
    // Registered on every run, so that a repeated test finds it again.
    RegisterRuntimeInitializeAndCleanup late(InitLate, CleanLate, -5);
}

// Each test works on an empty table and gives the process's registrations back afterwards.
class RuntimeInitializeRegistry : public testing::Test
{
  protected:
    void SetUp() override
    {
        memcpy(m_Saved, gCallbacks, sizeof(m_Saved));
        m_SavedCount = gNumRegisteredCallbacks;
        gNumRegisteredCallbacks = 0;
        s_Calls.clear();
    }
    void TearDown() override
    {
        memcpy(gCallbacks, m_Saved, sizeof(m_Saved));
        gNumRegisteredCallbacks = m_SavedCount;
    }

    OrderedCallback m_Saved[kMaxRuntimeInitializeCallbacks];
    int m_SavedCount;
};
} // namespace

TEST_F(RuntimeInitializeRegistry, InitialisesByOrderAndCleansUpInExactReverse)
{
    RegisterRuntimeInitializeAndCleanup one(InitA, CleanA, 1);
    RegisterRuntimeInitializeAndCleanup zeroB(InitB, CleanB, 0);
    RegisterRuntimeInitializeAndCleanup zeroC(InitC, CleanC, 0);
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    ASSERT_EQ(3u, s_Calls.size());
    EXPECT_EQ('A', s_Calls[2]); // the order-1 entry last; order-0 ones in no fixed order
    const std::string initOrder = s_Calls;

    s_Calls.clear();
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    std::string reversed(initOrder.rbegin(), initOrder.rend());
    for (char& c : reversed)
        c = char(c - 'A' + 'a');
    EXPECT_EQ(reversed, s_Calls);

    // Running again initialises nothing new; clean-up ignores the flags and runs again.
    s_Calls.clear();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    EXPECT_EQ("", s_Calls);
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    EXPECT_EQ(reversed, s_Calls);
}

TEST_F(RuntimeInitializeRegistry, NullFunctionsAreSkippedAndLateEntriesRunInTheSamePass)
{
    RegisterRuntimeInitializeAndCleanup cleanOnly(nullptr, CleanA, 0);
    RegisterRuntimeInitializeAndCleanup registering(InitRegistering, nullptr, 1);
    RegisterRuntimeInitializeAndCleanup initOnly(InitB, nullptr, 2);
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    // The entry added during the pass runs at its end, unsorted despite its lower order.
    EXPECT_EQ("RBL", s_Calls);
    EXPECT_EQ(4, gNumRegisteredCallbacks);

    s_Calls.clear();
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    EXPECT_EQ("la", s_Calls); // a clean-up runs although its entry never initialised

    // A re-run sorts the late entry to the front, but it has already run.
    s_Calls.clear();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    EXPECT_EQ("", s_Calls);
    EXPECT_EQ(-5, gCallbacks[0].order);
}

TEST_F(RuntimeInitializeRegistry, SameFunctionsTwiceGiveTwoEntries)
{
    RegisterRuntimeInitializeAndCleanup first(InitA, CleanA, 0);
    RegisterRuntimeInitializeAndCleanup second(InitA, CleanA, 0);
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    EXPECT_EQ("AAaa", s_Calls);
}

TEST_F(RuntimeInitializeRegistry, TheHundredFirstRegistrationEndsTheProcess)
{
    for (int i = 0; i < kMaxRuntimeInitializeCallbacks; ++i)
        RegisterRuntimeInitializeAndCleanup fill(InitA, CleanA, 0);
    EXPECT_EQ(100, gNumRegisteredCallbacks); // the 100th succeeded
    EXPECT_EXIT(RegisterRuntimeInitializeAndCleanup overflow(InitB, CleanB, 0), testing::ExitedWithCode(255),
                "");
}

namespace
{
ThreadID s_ThreadSeenByInit;
void InitRecordingMainThread()
{
    s_Calls += 'M';
    s_ThreadSeenByInit = Thread::mainThreadId;
}
} // namespace

TEST_F(RuntimeInitializeRegistry, RuntimeInitializeAndCleanupRunTheRegistryOnce)
{
    // In a child: it records the calling thread as the main thread and destroys the memory manager.
    EXPECT_EXIT(
        {
            int status = 0;
            std::thread(
                [&]
                {
                    RegisterRuntimeInitializeAndCleanup later(InitA, CleanA, 1);
                    RegisterRuntimeInitializeAndCleanup first(InitRecordingMainThread, CleanB, 0);
                    RuntimeInitialize();
                    RuntimeInitialize(); // already ran: nothing
                    if (s_Calls != "MA" || !Thread::EqualsCurrentThreadID(s_ThreadSeenByInit))
                        status = 1;
                    RuntimeCleanup();
                    RuntimeCleanup(); // already cleaned up: nothing
                    if (s_Calls != "MAab")
                        status = 2;
                })
                .join();
            fflush(nullptr);
            _exit(status);
        },
        testing::ExitedWithCode(0), "");
}
