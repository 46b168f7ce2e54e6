#pragma once

// Bounds every wait of a threaded test: when the scope is not left in time the process stops
// with a message instead of hanging the test run.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

class Watchdog
{
  public:
    explicit Watchdog(int seconds)
        : m_Thread(
              [this, seconds]
              {
                  std::unique_lock<std::mutex> lock(m_Mutex);
                  if (!m_Done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_Finished; }))
                  {
                      std::fprintf(stderr, "threaded test did not finish within %d seconds\n", seconds);
                      std::_Exit(1);
                  }
              })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Finished = true;
        }
        m_Done.notify_one();
        m_Thread.join();
    }

  private:
    std::mutex m_Mutex;
    std::condition_variable m_Done;
    bool m_Finished = false;
    std::thread m_Thread;
};
