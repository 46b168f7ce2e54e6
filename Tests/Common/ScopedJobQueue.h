#pragma once

#include "Runtime/Threads/JobQueue.h"

// A job queue with the given number of workers for one test, gone however the test ends.
struct ScopedJobQueue
{
    explicit ScopedJobQueue(int workers) { CreateJobQueue(workers); }
    ~ScopedJobQueue() { DestroyJobQueue(); }
    ScopedJobQueue(const ScopedJobQueue&) = delete;
    ScopedJobQueue& operator=(const ScopedJobQueue&) = delete;
};
