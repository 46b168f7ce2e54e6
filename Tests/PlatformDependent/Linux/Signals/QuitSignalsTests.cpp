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
} // namespace
