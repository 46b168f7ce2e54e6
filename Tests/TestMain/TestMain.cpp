// Shared main of the test executables: starts the memory manager as the player does, and runs
// the tests in a temporary folder of the process's own.
#include "Runtime/Allocator/MemoryManager.h"
#include "Tests/Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace
{
// Every test runs against a time limit, so a lost wake-up or a deadlock ends the run with the
// test's name instead of hanging it. An alarm, not a thread: death tests fork, and a pending
// alarm is not inherited by the child.
const unsigned int kTestTimeLimitSeconds = 300;
char s_RunningTest[512];

void OnTestTimeLimit(int)
{
    static const char kPrefix[] = "\nTest did not finish within its time limit: ";
    // Only async-signal-safe calls here.
    ssize_t ignored = write(STDERR_FILENO, kPrefix, sizeof(kPrefix) - 1);
    ignored = write(STDERR_FILENO, s_RunningTest, strlen(s_RunningTest));
    ignored = write(STDERR_FILENO, "\n", 1);
    (void)ignored;
    testprocessfolder::RemoveFromSignal(); // _exit runs no exit handlers
    _exit(3);
}

class TestTimeLimit : public testing::EmptyTestEventListener
{
  public:
    void OnTestStart(const testing::TestInfo& test) override
    {
        snprintf(s_RunningTest, sizeof(s_RunningTest), "%s.%s", test.test_suite_name(), test.name());
        alarm(kTestTimeLimitSeconds);
    }
    void OnTestEnd(const testing::TestInfo&) override { alarm(0); }
};
} // namespace

int main(int argc, char** argv)
{
    MemoryManager::StaticInitialize();
    // A run that cannot be kept out of the user's folders does not start. A relative
    // --gtest_output still lands in the launch folder, which gtest took before main.
    if (!EnterProcessTemporaryFolder())
        return 1;
    testing::InitGoogleTest(&argc, argv);

    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = OnTestTimeLimit;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    testing::UnitTest::GetInstance()->listeners().Append(new TestTimeLimit());

    return RUN_ALL_TESTS();
}
