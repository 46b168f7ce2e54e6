#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Common/ThreadNames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace
{
std::mutex s_HLRTLogMutex;
std::vector<std::string> s_HLRTLog;

bool HLRTCaptureLog(LogType, const char* format, va_list args)
{
    char text[256];
    vsnprintf(text, sizeof(text), format, args);
    std::lock_guard<std::mutex> lock(s_HLRTLogMutex);
    s_HLRTLog.push_back(text);
    return false;
}

// Tasks taken from one shared counter, as the kit's worker does; records which thread ran each.
class HLRTCountingWorker : public Enlighten::TaskWorker
{
  public:
    explicit HLRTCountingWorker(int tasks)
        : m_Tasks(tasks)
    {
    }
    bool DoNextTask(int threadIndex) override
    {
        const int task = m_Next.fetch_add(1);
        if (task >= m_Tasks)
            return false;
        m_PerThread[threadIndex & 7].fetch_add(1);
        m_Done.fetch_add(1);
        return task + 1 < m_Tasks;
    }
    int m_Tasks;
    std::atomic<int> m_Next{0};
    std::atomic<int> m_Done{0};
    std::atomic<int> m_PerThread[8] = {};
};

// Processor i for thread i, all on the one worker (and limiter), as the kit hands them out.
std::vector<Enlighten::TaskProcessor> HLRTProcessors(int count, Enlighten::TaskWorker& worker,
                                                     Enlighten::ILimiter* limiter = nullptr)
{
    std::vector<Enlighten::TaskProcessor> processors(count);
    for (int i = 0; i < count; ++i)
    {
        processors[i].m_Worker = &worker;
        processors[i].m_Limiter = limiter;
        processors[i].m_ThreadIndex = i;
    }
    return processors;
}

class HLRTStopAtOnce : public Enlighten::ILimiter
{
  public:
    bool ShouldStop() override { return true; }
};

class HLRTThreadGroupTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        s_HLRTLog.clear();
        SetLogEntryHandler(HLRTCaptureLog);
    }
    void TearDown() override { SetLogEntryHandler(nullptr); }
    static std::vector<std::string> Log()
    {
        std::lock_guard<std::mutex> lock(s_HLRTLogMutex);
        return s_HLRTLog;
    }
};

TEST_F(HLRTThreadGroupTest, InitStartsNamedWorkersAtBelowNormalPriorityAndSaysSo)
{
    HLRTThreadGroup* group = HLRTThreadGroup::Create(3);
    ASSERT_NE(nullptr, group);
    EXPECT_EQ(3, group->GetNumThreads());
    EXPECT_EQ(0, CountThreadsNamed("EnlightenWorker", 0)); // nothing starts before Init
    // Init returns once every worker named itself and printed its line, so that no line lands
    // amid later output.
    group->Init();
    EXPECT_EQ(3, CountThreadsNamed("EnlightenWorker", 3));
    const std::vector<std::string> log = Log();
    ASSERT_EQ(4u, log.size());
    EXPECT_EQ("Setting up 3 worker threads for Enlighten.\n", log[0]);
    for (size_t i = 1; i < log.size(); ++i)
    {
        unsigned long id = 0;
        int priority = -1;
        EXPECT_EQ(2, sscanf(log[i].c_str(), "  Thread -> id: %lx -> priority: %d \n", &id, &priority)) << log[i];
        EXPECT_EQ(1, priority);
        EXPECT_EQ(log[i].size() - 2, log[i].rfind(" \n")) << log[i];
    }

    HLRTCountingWorker worker(3);
    group->Run(HLRTProcessors(3, worker).data(), L"Enlighten Solvers");
    EXPECT_EQ(3, worker.m_Done.load());
    EXPECT_EQ(4u, Log().size());

    // A second Init stops the first set before it starts the next.
    group->Init();
    HLRTCountingWorker again(3);
    group->Run(HLRTProcessors(3, again).data(), nullptr);
    EXPECT_EQ(3, again.m_Done.load());
    EXPECT_EQ(3, CountThreadsNamed("EnlightenWorker", 3));
    EXPECT_EQ(8u, Log().size()); // a second set-up line and three more workers
    group->Shutdown();
    EXPECT_EQ(0, CountThreadsNamed("EnlightenWorker", 0));
    group->Shutdown(); // only null slots left
    group->Release();
}

TEST_F(HLRTThreadGroupTest, RunHandsEachThreadItsProcessorAndReturnsWhenAllAreDrained)
{
    HLRTThreadGroup* group = HLRTThreadGroup::Create(4);
    group->Init();
    for (int round = 0; round < 20; ++round)
    {
        HLRTCountingWorker worker(100);
        group->Run(HLRTProcessors(4, worker).data(), L"Enlighten Solvers");
        ASSERT_EQ(100, worker.m_Done.load()) << round;
    }

    // A worker whose limiter asks to stop returns after one task.
    HLRTCountingWorker worker(100);
    HLRTStopAtOnce stop;
    std::vector<Enlighten::TaskProcessor> processors = HLRTProcessors(4, worker, &stop);
    group->Run(processors.data(), nullptr);
    EXPECT_EQ(4, worker.m_Done.load());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(1, worker.m_PerThread[i].load()) << i;

    // Another pass with the same limiter: one task a thread again.
    group->Run(processors.data(), nullptr);
    EXPECT_EQ(8, worker.m_Done.load());
    group->Release();
    EXPECT_EQ(0, CountThreadsNamed("EnlightenWorker", 0));
}

TEST_F(HLRTThreadGroupTest, AGroupThatNeverStartedShutsDownAndReleasesQuietly)
{
    HLRTThreadGroup* group = HLRTThreadGroup::Create(2);
    group->Shutdown();
    group->ExitThreads();
    group->Release();
    HLRTThreadGroup plain;
    EXPECT_EQ(1, plain.GetNumThreads());
    EXPECT_TRUE(Log().empty());
}
} // namespace
