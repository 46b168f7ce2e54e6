#pragma once

#include "Runtime/Threads/JobQueue.h"
#include "PlatformDependent/Linux/SystemInfo/SystemInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

// A job that counts its runs on the std::atomic<int> it is given.
inline void Increment(void* data)
{
    static_cast<std::atomic<int>*>(data)->fetch_add(1);
}

// Ends the process when a test has not finished within its time: a lost wake-up or a deadlock
// fails the test instead of hanging the run.
class TestWatchdog
{
  public:
    explicit TestWatchdog(int seconds)
        : m_Done(false)
    {
        m_Thread = std::thread(
            [this, seconds]
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                if (!m_Condition.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_Done; }))
                {
                    fprintf(stderr, "Test did not finish within %d seconds\n", seconds);
                    fflush(stderr);
                    std::_Exit(3);
                }
            });
    }
    ~TestWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Done = true;
        }
        m_Condition.notify_one();
        m_Thread.join();
    }

  private:
    std::mutex m_Mutex;
    std::condition_variable m_Condition;
    bool m_Done;
    std::thread m_Thread;
};

// The global job queue with a chosen number of workers (through the core count it is built from).
class JobQueueWithWorkers
{
  public:
    explicit JobQueueWithWorkers(int workers)
    {
        systeminfo::OverrideNumberOfCores(workers + 1);
        CreateJobQueue();
    }
    ~JobQueueWithWorkers()
    {
        DestroyJobQueue();
        systeminfo::OverrideNumberOfCores(0);
    }
    JobQueue& Queue() { return *GetJobQueue(); }
};

// A test run once per worker count: 0 (a one- or two-core machine, waiters run everything) and 7.
class JobTest : public ::testing::TestWithParam<int>
{
  protected:
    JobTest()
        : m_Watchdog(60)
        , m_Queue(GetParam())
    {
    }
    JobQueue& Queue() { return m_Queue.Queue(); }
    int Workers() const { return GetParam(); }

  private:
    TestWatchdog m_Watchdog; // constructed first, destroyed last: covers the queue's destruction
    JobQueueWithWorkers m_Queue;
};

inline std::string WorkerCountName(const ::testing::TestParamInfo<int>& info)
{
    return std::to_string(info.param) + "Workers";
}
