#include "PlatformDependent/Linux/Signals/QuitSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace
{
TEST(QuitSignalsTest, BothSignalsWaitOnTheDescriptorUntilTaken)
{
    ASSERT_TRUE(BlockQuitSignals());
    ASSERT_TRUE(BlockQuitSignals()); // a second call keeps the descriptor
    const int descriptor = QuitSignalDescriptor();
    ASSERT_GE(descriptor, 0);
    EXPECT_EQ(descriptor, QuitSignalDescriptor());
    EXPECT_FALSE(TakeQuitSignals());

    for (int signal : {SIGTERM, SIGINT})
    {
        // Sent to the process from a thread started after the block: it inherits the block, so the
        // signal stays pending for the descriptor instead of ending the process.
        std::thread sender([signal] { kill(getpid(), signal); });
        sender.join();
        EXPECT_TRUE(TakeQuitSignals()) << signal;
        EXPECT_FALSE(TakeQuitSignals()) << signal;
    }
    kill(getpid(), SIGTERM);
    kill(getpid(), SIGINT);
    EXPECT_TRUE(TakeQuitSignals()); // both taken in one call
    EXPECT_FALSE(TakeQuitSignals());
}

// A thread waiting with the quit signals open, as the managed runtime's threads do while a
// collection has them stopped, takes the signal; the process lives on and the descriptor still
// sees the quit request.
TEST(QuitSignalsTest, ASignalTakenByAThreadWaitingWithItOpenReachesTheDescriptor)
{
    ASSERT_TRUE(BlockQuitSignals());
    EXPECT_FALSE(TakeQuitSignals());
    for (int signal : {SIGTERM, SIGINT})
    {
        std::thread waiter([signal] {
            sigset_t open;
            sigfillset(&open);
            sigdelset(&open, signal);
            // Only this thread can take it: sigsuspend returns once the handler has run.
            kill(getpid(), signal);
            sigsuspend(&open);
        });
        waiter.join();
        EXPECT_TRUE(TakeQuitSignals()) << signal;
        EXPECT_FALSE(TakeQuitSignals()) << signal;
    }
}

// The blocking thread itself may run with the signals open for a while (the managed runtime's
// collector stops it in a handler that leaves them open): a quit signal it takes there must not be
// sent back to it, which it would take again at once, for ever; the descriptor's reader still
// learns of it.
TEST(QuitSignalsTest, TheBlockingThreadTakingASignalItselfSeesItOnceInTheDescriptor)
{
    ASSERT_TRUE(BlockQuitSignals()); // on this thread, the first to block them in this process
    EXPECT_FALSE(TakeQuitSignals());
    std::atomic<bool> done{false};
    std::thread watchdog(
        [&done]
        {
            for (int i = 0; i < 500 && !done.load(); ++i)
                usleep(10000);
            if (!done.load())
            {
                fprintf(stderr, "the blocking thread took its own quit signal for ever\n");
                _exit(3);
            }
        });
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGTERM);
    kill(getpid(), SIGTERM);
    pthread_sigmask(SIG_UNBLOCK, &quit, nullptr);
    pthread_sigmask(SIG_BLOCK, &quit, nullptr);
    done.store(true);
    watchdog.join();
    EXPECT_TRUE(TakeQuitSignals());
    EXPECT_FALSE(TakeQuitSignals());
}
} // namespace
