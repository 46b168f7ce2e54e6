#include "PlatformDependent/Linux/Signals/QuitSignals.h"

#include <gtest/gtest.h>

#include <csignal>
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
} // namespace
