/*
 * Checks debugger detection and the trap. Both tests skip themselves under a debugger, since a
 * process has only one tracer and the trap would stop there.
 */
#include "PlatformDependent/Linux/Debugger/Debugger.h"

#include <gtest/gtest.h>
#include <csignal>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(Debugger, TracedChildSeesItsTracer)
{
    if (PlatformIsDebuggerPresent())
        GTEST_SKIP() << "the test runner itself is traced";
    // Gives the forked child empty output buffers.
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        // PTRACE_TRACEME makes the parent the tracer. The exit code carries the answer back: 0
        // seen, 1 not seen, 2 not permitted.
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(2); // tracing not permitted here
        _exit(PlatformIsDebuggerPresent() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "ptrace is not permitted";
    EXPECT_EQ(0, WEXITSTATUS(status));
}

TEST(Debugger, BreakWithoutDebuggerRaisesTheTrap)
{
    if (PlatformIsDebuggerPresent())
        GTEST_SKIP() << "would stop in the attached debugger";
    EXPECT_EXIT(PlatformDebuggerBreak(), testing::KilledBySignal(SIGTRAP), "");
}
